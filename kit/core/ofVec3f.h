#pragma once
// A three-component float vector; ofPoint is its other name. Positions with z = 0 in this system.
#include <cmath>
#include <istream>
#include <ostream>

#include "ofComponentText.h"
#include "ofVec2f.h"

class ofVec3f {
public:
    //! The number of components.
    static constexpr int DIM = 3;

    ofVec3f() = default;
    //! All components set to the same value.
    explicit ofVec3f(float scalar) : x(scalar), y(scalar), z(scalar) {}
    ofVec3f(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
    //! A 2-D vector with z = 0.
    ofVec3f(const ofVec2f& v) : x(v.x), y(v.y), z(0.0f) {}

    //! Sets the components.
    void set(float x_, float y_, float z_ = 0.0f) {
        x = x_;
        y = y_;
        z = z_;
    }
    //! Components by index: 0 is x, 1 is y, 2 is z.
    float& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
    //! The three components as a contiguous array.
    float* getPtr() { return &x; }
    const float* getPtr() const { return &x; }

    ofVec3f operator+(const ofVec3f& v) const { return {x + v.x, y + v.y, z + v.z}; }
    ofVec3f operator-(const ofVec3f& v) const { return {x - v.x, y - v.y, z - v.z}; }
    //! Component-wise product and quotient.
    ofVec3f operator*(const ofVec3f& v) const { return {x * v.x, y * v.y, z * v.z}; }
    ofVec3f operator/(const ofVec3f& v) const { return {x / v.x, y / v.y, z / v.z}; }
    ofVec3f operator+(float f) const { return {x + f, y + f, z + f}; }
    ofVec3f operator-(float f) const { return {x - f, y - f, z - f}; }
    ofVec3f operator*(float f) const { return {x * f, y * f, z * f}; }
    ofVec3f operator/(float f) const { return {x / f, y / f, z / f}; }
    ofVec3f operator-() const { return {-x, -y, -z}; }

    ofVec3f& operator+=(const ofVec3f& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    ofVec3f& operator-=(const ofVec3f& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    ofVec3f& operator*=(const ofVec3f& v) {
        x *= v.x;
        y *= v.y;
        z *= v.z;
        return *this;
    }
    ofVec3f& operator/=(const ofVec3f& v) {
        x /= v.x;
        y /= v.y;
        z /= v.z;
        return *this;
    }
    ofVec3f& operator+=(float f) {
        x += f;
        y += f;
        z += f;
        return *this;
    }
    ofVec3f& operator-=(float f) {
        x -= f;
        y -= f;
        z -= f;
        return *this;
    }
    ofVec3f& operator*=(float f) {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    ofVec3f& operator/=(float f) {
        x /= f;
        y /= f;
        z /= f;
        return *this;
    }

    //! Exact component equality.
    bool operator==(const ofVec3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const ofVec3f& v) const { return !(*this == v); }
    //! Equality within an absolute tolerance per component.
    bool match(const ofVec3f& v, float tolerance = 0.0001f) const {
        return std::fabs(x - v.x) < tolerance && std::fabs(y - v.y) < tolerance &&
               std::fabs(z - v.z) < tolerance;
    }

    //! Euclidean length.
    float length() const { return std::sqrt(lengthSquared()); }
    float lengthSquared() const { return x * x + y * y + z * z; }
    //! Euclidean distance to another point.
    float distance(const ofVec3f& v) const { return (*this - v).length(); }
    float squareDistance(const ofVec3f& v) const { return (*this - v).lengthSquared(); }
    float dot(const ofVec3f& v) const { return x * v.x + y * v.y + z * v.z; }
    ofVec3f getCrossed(const ofVec3f& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    //! This vector scaled to length 1; a zero vector stays zero.
    ofVec3f getNormalized() const {
        float len = length();
        return len > 0.0f ? *this / len : ofVec3f();
    }
    ofVec3f& normalize() { return *this = getNormalized(); }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

using ofPoint = ofVec3f;

inline ofVec2f::ofVec2f(const ofVec3f& v) : x(v.x), y(v.y) {}

inline ofVec3f operator+(float f, const ofVec3f& v) {
    return v + f;
}
inline ofVec3f operator*(float f, const ofVec3f& v) {
    return v * f;
}

//! Text form "x, y, z".
inline std::ostream& operator<<(std::ostream& os, const ofVec3f& v) {
    return os << v.x << ", " << v.y << ", " << v.z;
}
//! Reads the "x, y, z" text form (the commas may be left out).
inline std::istream& operator>>(std::istream& is, ofVec3f& v) {
    float* const parts[] = {&v.x, &v.y, &v.z};
    return ofComponentText::read(is, parts, 3);
}
