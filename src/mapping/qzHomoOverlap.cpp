/*
 * Clamps the four overlap band widths into 0..1, turning a NaN into 0, both when an overlap is
 * built and when one edge is set.
 */
#include "qzHomoOverlap.h"

#include <cmath>

#include "ofMath.h"

namespace {

// A NaN would pass the clamp and later feed border counts; it means no overlap.
float clampOverlap(float v) {
    return std::isnan(v) ? 0.0f : ofClamp(v, 0.0f, 1.0f);
}

} // namespace

qzHomoOverlap::qzHomoOverlap(float left_, float right_, float top_, float bottom_)
    : left(clampOverlap(left_)), right(clampOverlap(right_)), top(clampOverlap(top_)),
      bottom(clampOverlap(bottom_)) {}

void qzHomoOverlap::set(const ofxEnum<BorderType>& border, float value) {
    value = clampOverlap(value);
    // Dispatches on the raw number, so a value outside 1..4, such as 7, falls to default like
    // ALL_BORDER.
    switch (border.value) {
    case LEFT_BORDER:
        left = value;
        break;
    case RIGHT_BORDER:
        right = value;
        break;
    case BOTTOM_BORDER:
        bottom = value;
        break;
    case TOP_BORDER:
        top = value;
        break;
    default:
        // All four get the same clamped value, e.g. 1.5 stores 1 on every edge.
        left = right = top = bottom = value;
        break;
    }
}
