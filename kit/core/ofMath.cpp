/*
 * Implements the value mapping and angle conversions declared in ofMath.h.
 */
#include "ofMath.h"

#include <cfloat>
#include <cmath>

float ofMap(float value, float inputMin, float inputMax, float outputMin, float outputMax, bool clamp) {
    // A near-empty input range would divide by about zero.
    if (std::fabs(inputMax - inputMin) < FLT_EPSILON) return outputMin;
    float out = (value - inputMin) / (inputMax - inputMin) * (outputMax - outputMin) + outputMin;
    if (clamp) {
        // For example, mapping 15 from 0..10 to 100..0 gives -50, which is clamped into 0..100
        // with the bounds swapped, giving 0.
        if (outputMin < outputMax)
            out = ofClamp(out, outputMin, outputMax);
        else
            out = ofClamp(out, outputMax, outputMin);
    }
    return out;
}

namespace {
constexpr double kPi = 3.14159265358979323846;
}

float ofDegToRad(float degrees) {
    return static_cast<float>(degrees * (kPi / 180.0));
}

float ofRadToDeg(float radians) {
    return static_cast<float>(radians * (180.0 / kPi));
}
