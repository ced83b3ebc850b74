#pragma once
// Scalar helpers.

//! value limited to min..max: below min gives min, above max gives max (min is tested first).
inline float ofClamp(float value, float min, float max) {
    return value < min ? min : value > max ? max : value;
}

//! value carried linearly from inputMin..inputMax to outputMin..outputMax, optionally clamped
//! to the output range; an empty input range gives outputMin.
float ofMap(float value, float inputMin, float inputMax, float outputMin, float outputMax,
            bool clamp = false);

float ofDegToRad(float degrees);
float ofRadToDeg(float radians);
