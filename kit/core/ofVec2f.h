#pragma once
// A two-component float vector: points, sizes and offsets in pixels or normalised units.
#include <cmath>
#include <istream>
#include <ostream>

#include "ofComponentText.h"

class ofVec3f;

class ofVec2f {
public:
    //! The number of components.
    static constexpr int DIM = 2;

    ofVec2f() = default;
    //! Both components set to the same value.
    explicit ofVec2f(float scalar) : x(scalar), y(scalar) {}
    ofVec2f(float x_, float y_) : x(x_), y(y_) {}
    //! Drops z (defined in ofVec3f.h).
    ofVec2f(const ofVec3f& v);

    //! Sets both components.
    void set(float x_, float y_) {
        x = x_;
        y = y_;
    }
    //! Components by index: 0 is x, 1 is y.
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }
    //! The two components as a contiguous array.
    float* getPtr() { return &x; }
    const float* getPtr() const { return &x; }

    ofVec2f operator+(const ofVec2f& v) const { return {x + v.x, y + v.y}; }
    ofVec2f operator-(const ofVec2f& v) const { return {x - v.x, y - v.y}; }
    //! Component-wise product and quotient.
    ofVec2f operator*(const ofVec2f& v) const { return {x * v.x, y * v.y}; }
    ofVec2f operator/(const ofVec2f& v) const { return {x / v.x, y / v.y}; }
    ofVec2f operator+(float f) const { return {x + f, y + f}; }
    ofVec2f operator-(float f) const { return {x - f, y - f}; }
    ofVec2f operator*(float f) const { return {x * f, y * f}; }
    ofVec2f operator/(float f) const { return {x / f, y / f}; }
    ofVec2f operator-() const { return {-x, -y}; }

    ofVec2f& operator+=(const ofVec2f& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    ofVec2f& operator-=(const ofVec2f& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    ofVec2f& operator*=(const ofVec2f& v) {
        x *= v.x;
        y *= v.y;
        return *this;
    }
    ofVec2f& operator/=(const ofVec2f& v) {
        x /= v.x;
        y /= v.y;
        return *this;
    }
    ofVec2f& operator+=(float f) {
        x += f;
        y += f;
        return *this;
    }
    ofVec2f& operator-=(float f) {
        x -= f;
        y -= f;
        return *this;
    }
    ofVec2f& operator*=(float f) {
        x *= f;
        y *= f;
        return *this;
    }
    ofVec2f& operator/=(float f) {
        x /= f;
        y /= f;
        return *this;
    }

    //! Exact component equality.
    bool operator==(const ofVec2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const ofVec2f& v) const { return !(*this == v); }
    //! Equality within an absolute tolerance per component.
    bool match(const ofVec2f& v, float tolerance = 0.0001f) const {
        return std::fabs(x - v.x) < tolerance && std::fabs(y - v.y) < tolerance;
    }

    //! Euclidean length.
    float length() const { return std::sqrt(x * x + y * y); }
    float lengthSquared() const { return x * x + y * y; }
    //! Euclidean distance to another point.
    float distance(const ofVec2f& v) const { return (*this - v).length(); }
    float squareDistance(const ofVec2f& v) const { return (*this - v).lengthSquared(); }
    float dot(const ofVec2f& v) const { return x * v.x + y * v.y; }
    //! This vector scaled to length 1; a zero vector stays zero.
    ofVec2f getNormalized() const {
        float len = length();
        return len > 0.0f ? *this / len : ofVec2f();
    }
    ofVec2f& normalize() { return *this = getNormalized(); }

    float x = 0.0f;
    float y = 0.0f;
};

inline ofVec2f operator+(float f, const ofVec2f& v) {
    return v + f;
}
inline ofVec2f operator*(float f, const ofVec2f& v) {
    return v * f;
}

//! Text form "x, y".
inline std::ostream& operator<<(std::ostream& os, const ofVec2f& v) {
    return os << v.x << ", " << v.y;
}
//! Reads the "x, y" text form (the comma may be left out).
inline std::istream& operator>>(std::istream& is, ofVec2f& v) {
    float* const parts[] = {&v.x, &v.y};
    return ofComponentText::read(is, parts, 2);
}
