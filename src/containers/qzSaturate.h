#pragma once
// A float the user or a file can make anything (a NaN, an infinity, a huge value) as an int.
#include <climits>
#include <cmath>

//! `v` truncated toward zero once clamped into the int range; a NaN reads 0.
inline int qzSaturatedInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}
