#pragma once
// Reading of the comma-separated text form shared by vectors, rectangles and colours.
#include <istream>

namespace ofComponentText {
//! Reads n numbers separated by a comma or blanks into parts, in order.
template <typename T> std::istream& read(std::istream& is, T* const* parts, int n) {
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            is >> std::ws;
            if (is.peek() == ',') is.get();
        }
        is >> *parts[i];
    }
    return is;
}
} // namespace ofComponentText
