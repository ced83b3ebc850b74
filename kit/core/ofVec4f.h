#pragma once
// A four-component float vector: homogeneous points (x, y, z, w) through a matrix.
#include <cmath>
#include <istream>
#include <ostream>

#include "ofComponentText.h"

#include "ofVec3f.h"

class ofVec4f {
public:
    //! The number of components.
    static constexpr int DIM = 4;

    ofVec4f() = default;
    //! All components set to the same value.
    explicit ofVec4f(float scalar) : x(scalar), y(scalar), z(scalar), w(scalar) {}
    ofVec4f(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    //! A 3-D vector with the given w.
    ofVec4f(const ofVec3f& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    //! Sets the components.
    void set(float x_, float y_, float z_, float w_) {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    //! Components by index: 0 is x, 1 is y, 2 is z, 3 is w.
    float& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    //! The four components as a contiguous array.
    float* getPtr() { return &x; }
    const float* getPtr() const { return &x; }

    ofVec4f operator+(const ofVec4f& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
    ofVec4f operator-(const ofVec4f& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
    //! Component-wise product.
    ofVec4f operator*(const ofVec4f& v) const { return {x * v.x, y * v.y, z * v.z, w * v.w}; }
    ofVec4f operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
    ofVec4f operator/(float f) const { return {x / f, y / f, z / f, w / f}; }
    ofVec4f operator-() const { return {-x, -y, -z, -w}; }

    ofVec4f& operator+=(const ofVec4f& v) { return *this = *this + v; }
    ofVec4f& operator-=(const ofVec4f& v) { return *this = *this - v; }
    ofVec4f& operator*=(float f) { return *this = *this * f; }
    ofVec4f& operator/=(float f) { return *this = *this / f; }

    //! Exact component equality.
    bool operator==(const ofVec4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const ofVec4f& v) const { return !(*this == v); }
    //! Equality within an absolute tolerance per component.
    bool match(const ofVec4f& v, float tolerance = 0.0001f) const {
        return std::fabs(x - v.x) < tolerance && std::fabs(y - v.y) < tolerance &&
               std::fabs(z - v.z) < tolerance && std::fabs(w - v.w) < tolerance;
    }

    //! Euclidean length over all four components.
    float length() const { return std::sqrt(x * x + y * y + z * z + w * w); }
    float dot(const ofVec4f& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

inline ofVec4f operator*(float f, const ofVec4f& v) {
    return v * f;
}

//! Text form "x, y, z, w".
inline std::ostream& operator<<(std::ostream& os, const ofVec4f& v) {
    return os << v.x << ", " << v.y << ", " << v.z << ", " << v.w;
}
//! Reads the "x, y, z, w" text form (the commas may be left out).
inline std::istream& operator>>(std::istream& is, ofVec4f& v) {
    float* const parts[] = {&v.x, &v.y, &v.z, &v.w};
    return ofComponentText::read(is, parts, 4);
}
