#pragma once
// An axis-aligned rectangle: position (x, y) and size (width, height), in whatever units the
// owner uses (pixels, or normalised texture coordinates for regions of interest).
#include <algorithm>
#include <istream>
#include <ostream>

#include "ofComponentText.h"
#include "ofVec3f.h"

class ofRectangle {
public:
    ofRectangle() = default;
    ofRectangle(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    ofRectangle(const ofPoint& p, float w, float h) : x(p.x), y(p.y), width(w), height(h) {}

    void set(float x_, float y_, float w, float h) {
        x = x_;
        y = y_;
        width = w;
        height = h;
    }
    void set(const ofPoint& p, float w, float h) { set(p.x, p.y, w, h); }
    void setX(float x_) { x = x_; }
    void setY(float y_) { y = y_; }
    void setWidth(float w) { width = w; }
    void setHeight(float h) { height = h; }
    void setPosition(float x_, float y_) {
        x = x_;
        y = y_;
    }
    void setPosition(const ofPoint& p) { setPosition(p.x, p.y); }
    void setSize(float w, float h) {
        width = w;
        height = h;
    }

    float getX() const { return x; }
    float getY() const { return y; }
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    //! (x, y, 0).
    ofPoint getPosition() const { return {x, y, 0.0f}; }
    ofPoint getCenter() const { return {x + width * 0.5f, y + height * 0.5f, 0.0f}; }
    //! Edges, also for a negative width or height.
    float getMinX() const { return std::min(x, x + width); }
    float getMaxX() const { return std::max(x, x + width); }
    float getMinY() const { return std::min(y, y + height); }
    float getMaxY() const { return std::max(y, y + height); }

    //! True when the point lies in the rectangle, all four edges included.
    bool inside(float px, float py) const {
        return px >= getMinX() && px <= getMaxX() && py >= getMinY() && py <= getMaxY();
    }
    bool inside(const ofPoint& p) const { return inside(p.x, p.y); }

    bool operator==(const ofRectangle& r) const {
        return x == r.x && y == r.y && width == r.width && height == r.height;
    }
    bool operator!=(const ofRectangle& r) const { return !(*this == r); }

    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

//! Text form "x, y, width, height".
inline std::ostream& operator<<(std::ostream& os, const ofRectangle& r) {
    return os << r.x << ", " << r.y << ", " << r.width << ", " << r.height;
}
//! Reads the "x, y, width, height" text form (the commas may be left out).
inline std::istream& operator>>(std::istream& is, ofRectangle& r) {
    float* const parts[] = {&r.x, &r.y, &r.width, &r.height};
    return ofComponentText::read(is, parts, 4);
}
