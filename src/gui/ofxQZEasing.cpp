/*
 * Implements the easing table. Each curve but NONE clamps the time to [0, d], scales it and maps
 * it to a value from b at t = 0 to b + c at t = d; the exponential curves miss one end by 2^-10 of
 * c. The two exported arrays run in parallel in EasingType order, so one EasingType value indexes
 * the curve and its name.
 */
#include "ofxQZEasing.h"

#include <cmath>

namespace {

constexpr double HALF_PI = 1.57079632679489661923;
constexpr double PI = 3.14159265358979323846;

// A tween past its end holds its final value, e.g. t = 1.5 with d = 1 becomes 1. A negative t
// becomes 0.
float clampTime(float t, float d) {
    if (t < 0.0f) return 0.0f;
    if (t > d) return d;
    return t;
}

// NONE ignores time and change and always returns the start value.
float none(float, float b, float, float) {
    return b;
}

float linear(float t, float b, float c, float d) {
    t = clampTime(t, d);
    return c * t / d + b;
}

float quadIn(float t, float b, float c, float d) {
    t = clampTime(t, d) / d;
    return c * t * t + b;
}
float quadOut(float t, float b, float c, float d) {
    t = clampTime(t, d) / d;
    return -c * t * (t - 2.0f) + b;
}
float quadInOut(float t, float b, float c, float d) {
    // InOut curves scale t to 0..2. Below 1 the first half eases in over c/2, and from 1 the
    // second half eases out. E.g. t = d/2 gives 1: second branch, t = 0, value b + c/2.
    t = clampTime(t, d) / (d / 2.0f);
    if (t < 1.0f) return c / 2.0f * t * t + b;
    t -= 1.0f;
    return -c / 2.0f * (t * (t - 2.0f) - 1.0f) + b;
}

float cubicIn(float t, float b, float c, float d) {
    t = clampTime(t, d) / d;
    return c * t * t * t + b;
}
float cubicOut(float t, float b, float c, float d) {
    // Out curves shift t to −1..0 and mirror the in curve: t = 0 gives (−1)^3 + 1 = 0, so b; t = d
    // gives b + c.
    t = clampTime(t, d) / d - 1.0f;
    return c * (t * t * t + 1.0f) + b;
}
float cubicInOut(float t, float b, float c, float d) {
    t = clampTime(t, d) / (d / 2.0f);
    if (t < 1.0f) return c / 2.0f * t * t * t + b;
    // The second half is shifted to −1..0, so at the end t = 0 and c/2·(0 + 2) = c.
    t -= 2.0f;
    return c / 2.0f * (t * t * t + 2.0f) + b;
}

float quartIn(float t, float b, float c, float d) {
    t = clampTime(t, d) / d;
    return c * t * t * t * t + b;
}
float quartOut(float t, float b, float c, float d) {
    t = clampTime(t, d) / d - 1.0f;
    // Even powers need the sign flip: t^4 − 1 runs from −1 to 0 and is negated to rise to c.
    return -c * (t * t * t * t - 1.0f) + b;
}
float quartInOut(float t, float b, float c, float d) {
    t = clampTime(t, d) / (d / 2.0f);
    if (t < 1.0f) return c / 2.0f * t * t * t * t + b;
    t -= 2.0f;
    return -c / 2.0f * (t * t * t * t - 2.0f) + b;
}

float quintIn(float t, float b, float c, float d) {
    t = clampTime(t, d) / d;
    return c * t * t * t * t * t + b;
}
float quintOut(float t, float b, float c, float d) {
    t = clampTime(t, d) / d - 1.0f;
    return c * (t * t * t * t * t + 1.0f) + b;
}
float quintInOut(float t, float b, float c, float d) {
    t = clampTime(t, d) / (d / 2.0f);
    if (t < 1.0f) return c / 2.0f * t * t * t * t * t + b;
    t -= 2.0f;
    return c / 2.0f * (t * t * t * t * t + 2.0f) + b;
}

// The trigonometric curves run in double and are narrowed on return.
float sineIn(float t, float b, float c, float d) {
    t = clampTime(t, d);
    // −c·cos(...) + c runs from 0 at t = 0 to c at t = d, since the cosine of a quarter turn is 0.
    return static_cast<float>(-c * std::cos(t / d * HALF_PI) + c + b);
}
float sineOut(float t, float b, float c, float d) {
    t = clampTime(t, d);
    return static_cast<float>(c * std::sin(t / d * HALF_PI) + b);
}
float sineInOut(float t, float b, float c, float d) {
    t = clampTime(t, d);
    // Half a cosine period: t = d/2 gives −c/2·(0 − 1) = c/2.
    return static_cast<float>(-c / 2.0f * (std::cos(PI * t / d) - 1.0) + b);
}

// No special cases at the ends: EXPO_IN starts at b + c * 2^-10, EXPO_OUT ends 2^-10 short.
float expoIn(float t, float b, float c, float d) {
    t = clampTime(t, d);
    return c * std::pow(2.0f, 10.0f * (t / d - 1.0f)) + b;
}
float expoOut(float t, float b, float c, float d) {
    t = clampTime(t, d);
    return c * (-std::pow(2.0f, -10.0f * t / d) + 1.0f) + b;
}
float expoInOut(float t, float b, float c, float d) {
    t = clampTime(t, d) / (d / 2.0f);
    // The halves meet at b + c/2: t = d/2 takes the second branch, t = 0, and c/2·(−1 + 2) = c/2.
    if (t < 1.0f) return c / 2.0f * std::pow(2.0f, 10.0f * (t - 1.0f)) + b;
    t -= 1.0f;
    return c / 2.0f * (-std::pow(2.0f, -10.0f * t) + 2.0f) + b;
}

float circIn(float t, float b, float c, float d) {
    t = clampTime(t, d) / d;
    // A quarter circle: t = 1 gives sqrt(0) − 1 = −1, which is negated to c.
    return -c * (std::sqrt(1.0f - t * t) - 1.0f) + b;
}
float circOut(float t, float b, float c, float d) {
    t = clampTime(t, d) / d - 1.0f;
    return c * std::sqrt(1.0f - t * t) + b;
}
float circInOut(float t, float b, float c, float d) {
    t = clampTime(t, d) / (d / 2.0f);
    if (t < 1.0f) return -c / 2.0f * (std::sqrt(1.0f - t * t) - 1.0f) + b;
    t -= 2.0f;
    return c / 2.0f * (std::sqrt(1.0f - t * t) + 1.0f) + b;
}

} // namespace

// clang-format off
const EasingFunction easingFunctions[EASING_COUNT] = {
    none,
    linear,
    quadIn, quadOut, quadInOut,
    cubicIn, cubicOut, cubicInOut,
    quartIn, quartOut, quartInOut,
    quintIn, quintOut, quintInOut,
    sineIn, sineOut, sineInOut,
    expoIn, expoOut, expoInOut,
    circIn, circOut, circInOut,
};

// Only position ties these names to easingFunctions and EasingType, so all three must keep the
// same order.
const char* const easingNames[EASING_COUNT] = {
    "NONE",
    "LINEAR",
    "QUAD_IN", "QUAD_OUT", "QUAD_INOUT",
    "CUBIC_IN", "CUBIC_OUT", "CUBIC_INOUT",
    "QUART_IN", "QUART_OUT", "QUART_INOUT",
    "QUINT_IN", "QUINT_OUT", "QUINT_INOUT",
    "SINE_IN", "SINE_OUT", "SINE_INOUT",
    "EXPO_IN", "EXPO_OUT", "EXPO_INOUT",
    "CIRC_IN", "CIRC_OUT", "CIRC_INOUT",
};
// clang-format on

const char* const colorDistanceNames[4] = {"sRGB", "sRGB_WEIGHTED", "CIE_LABDE_76", "CIE_LABDE_94"};
