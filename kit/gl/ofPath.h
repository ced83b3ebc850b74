#pragma once
// A shape made of rectangles, drawn filled in its fill colour and/or outlined in its stroke
// colour. Each rectangle is filled on its own (overlaps are not cut out). Drawing puts the GL
// current colour and line width back as it found them.
#include <vector>

#include "ofColor.h"
#include "ofRectangle.h"

class ofPath {
public:
    //! Forgets the rectangles (colours and modes stay).
    void clear() { rectangles.clear(); }
    void rectangle(float x, float y, float width, float height);
    void rectangle(const ofRectangle& r);
    //! Filled (the default) or not.
    void setFilled(bool filled) { bFill = filled; }
    bool isFilled() const { return bFill; }
    void setFillColor(const ofColor& c) { fillColor = c; }
    void setStrokeColor(const ofColor& c) { strokeColor = c; }
    //! Both colours.
    void setColor(const ofColor& c) {
        fillColor = c;
        strokeColor = c;
    }
    const ofColor& getFillColor() const { return fillColor; }
    const ofColor& getStrokeColor() const { return strokeColor; }
    //! Outline width in pixels; 0 (the default) draws no outline.
    void setStrokeWidth(float width) { strokeWidth = width; }
    float getStrokeWidth() const { return strokeWidth; }
    const std::vector<ofRectangle>& getRectangles() const { return rectangles; }
    //! Fill when filled, then the outline when the stroke width is above 0.
    void draw() const;
    //! The same, moved by (x, y).
    void draw(float x, float y) const;

private:
    std::vector<ofRectangle> rectangles;
    ofColor fillColor{255, 255, 255, 255};
    ofColor strokeColor{255, 255, 255, 255};
    float strokeWidth = 0.0f;
    bool bFill = true;
};
