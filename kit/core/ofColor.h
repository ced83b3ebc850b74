#pragma once
// RGBA colours over three component types. Each type has a limit, the value of a full
// component: ofColor (unsigned char) 255, ofShortColor (unsigned short) 65535, ofFloatColor 1.
// Conversions between them scale by the ratio of the limits.
#include <cmath>
#include <cstddef>
#include <istream>
#include <limits>
#include <ostream>
#include <type_traits>

#include "ofComponentText.h"

template <typename T> class ofColor_ {
public:
    //! Opaque white.
    ofColor_() : r(limitValue()), g(limitValue()), b(limitValue()), a(limitValue()) {}
    //! Components in this type's range; integer types clamp and round.
    ofColor_(float red, float green, float blue, float alpha = limit())
        : r(fromFloat(red)), g(fromFloat(green)), b(fromFloat(blue)), a(fromFloat(alpha)) {}
    //! A grey level.
    explicit ofColor_(float gray, float alpha = limit()) : ofColor_(gray, gray, gray, alpha) {}
    //! The colour with another alpha.
    ofColor_(const ofColor_& color, float alpha) : ofColor_(color) { a = fromFloat(alpha); }
    //! From another component type, scaled by the ratio of the limits.
    template <typename U, typename = std::enable_if_t<!std::is_same<U, T>::value>>
    ofColor_(const ofColor_<U>& c)
        : r(convert(c.r, ofColor_<U>::limit())), g(convert(c.g, ofColor_<U>::limit())),
          b(convert(c.b, ofColor_<U>::limit())), a(convert(c.a, ofColor_<U>::limit())) {}
    ofColor_(const ofColor_&) = default;
    ofColor_& operator=(const ofColor_&) = default;

    //! The value of a full component.
    static float limit() { return static_cast<float>(limitValue()); }

    void set(float red, float green, float blue, float alpha = limit()) {
        *this = ofColor_(red, green, blue, alpha);
    }
    void set(float gray, float alpha = limit()) { *this = ofColor_(gray, alpha); }
    void set(const ofColor_& color) { *this = color; }

    //! Components by index: 0 r, 1 g, 2 b, 3 a.
    T& operator[](std::size_t i) { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
    const T& operator[](std::size_t i) const { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
    //! The four components as a contiguous array (glColor4ubv/glColor4fv order).
    T* getPtr() { return &r; }
    const T* getPtr() const { return &r; }

    bool operator==(const ofColor_& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ofColor_& c) const { return !(*this == c); }

    T r, g, b, a;

private:
    static constexpr T limitValue() {
        if constexpr (std::is_floating_point<T>::value)
            return T(1);
        else
            return std::numeric_limits<T>::max();
    }
    static T fromFloat(double v) {
        if constexpr (std::is_floating_point<T>::value) {
            return static_cast<T>(v);
        } else {
            if (!(v > 0.0)) return T(0); // also NaN
            if (v >= limitValue()) return limitValue();
            return static_cast<T>(std::lround(v));
        }
    }
    template <typename U> static T convert(U v, float fromLimit) {
        return fromFloat(static_cast<double>(v) * limitValue() / fromLimit);
    }
};

using ofColor = ofColor_<unsigned char>;
using ofShortColor = ofColor_<unsigned short>;
using ofFloatColor = ofColor_<float>;

//! Text form "r, g, b, a", components as numbers.
template <typename T> std::ostream& operator<<(std::ostream& os, const ofColor_<T>& c) {
    using Out = std::conditional_t<std::is_floating_point<T>::value, T, int>;
    return os << Out(c.r) << ", " << Out(c.g) << ", " << Out(c.b) << ", " << Out(c.a);
}

//! Reads the "r, g, b, a" text form (the commas may be left out); integer types clamp.
template <typename T> std::istream& operator>>(std::istream& is, ofColor_<T>& c) {
    float v[4] = {0, 0, 0, 0};
    float* const parts[] = {&v[0], &v[1], &v[2], &v[3]};
    if (ofComponentText::read(is, parts, 4)) c.set(v[0], v[1], v[2], v[3]);
    return is;
}
