/*
 * Tests the easing function table. Each entry of easingFunctions is called as f(t, b, c, d) and
 * compared, at a quarter and three quarters of d, with the closed form of the normalized curve,
 * scaled as b + c·y. Further tests check that time is clamped, that the ends are exact except for
 * the exponential curves, which are checked on their own, that in-out curves meet at half time,
 * and the strings of easingNames and colorDistanceNames.
 */
#include "ofxQZEasing.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

// Start, change and duration chosen so that mixing up b, c and d shows.
constexpr float B = 2.0f, C = 3.0f, D = 4.0f;

// Indexes the function table by int. Callers keep type within 0..EASING_COUNT-1.
float ease(int type, float t) {
    return easingFunctions[type](t, B, C, D);
}

struct Curve {
    EasingType type;
    const char* name;
    double atQuarter;       // eased fraction at t = d/4 (b = 0, c = 1)
    double atThreeQuarters; // at t = 3d/4
};

// Rows are in enum order, and the first test checks that row i holds type i and easingNames[i].
// For example, QUAD_IN at t = d/4 gives (1/4)^2 = 0.0625, so ease returns 2 + 3·0.0625 = 2.1875.
const Curve curves[] = {
    {NONE, "NONE", 0.0, 0.0},
    {LINEAR, "LINEAR", 0.25, 0.75},
    {QUAD_IN, "QUAD_IN", 0.0625, 0.5625},
    {QUAD_OUT, "QUAD_OUT", 0.4375, 0.9375},
    {QUAD_INOUT, "QUAD_INOUT", 0.125, 0.875},
    {CUBIC_IN, "CUBIC_IN", 0.015625, 0.421875},
    {CUBIC_OUT, "CUBIC_OUT", 0.578125, 0.984375},
    {CUBIC_INOUT, "CUBIC_INOUT", 0.0625, 0.9375},
    {QUART_IN, "QUART_IN", 0.00390625, 0.31640625},
    {QUART_OUT, "QUART_OUT", 0.68359375, 0.99609375},
    {QUART_INOUT, "QUART_INOUT", 0.03125, 0.96875},
    {QUINT_IN, "QUINT_IN", 0.0009765625, 0.2373046875},
    {QUINT_OUT, "QUINT_OUT", 0.7626953125, 0.9990234375},
    {QUINT_INOUT, "QUINT_INOUT", 0.015625, 0.984375},
    {SINE_IN, "SINE_IN", 1 - std::cos(M_PI / 8), 1 - std::cos(3 * M_PI / 8)},
    {SINE_OUT, "SINE_OUT", std::sin(M_PI / 8), std::sin(3 * M_PI / 8)},
    {SINE_INOUT, "SINE_INOUT", (1 - std::cos(M_PI / 4)) / 2, (1 - std::cos(3 * M_PI / 4)) / 2},
    {EXPO_IN, "EXPO_IN", std::pow(2.0, -7.5), std::pow(2.0, -2.5)},
    {EXPO_OUT, "EXPO_OUT", 1 - std::pow(2.0, -2.5), 1 - std::pow(2.0, -7.5)},
    {EXPO_INOUT, "EXPO_INOUT", 0.5 * std::pow(2.0, -5.0), 1 - 0.5 * std::pow(2.0, -5.0)},
    {CIRC_IN, "CIRC_IN", 1 - std::sqrt(0.9375), 1 - std::sqrt(0.4375)},
    {CIRC_OUT, "CIRC_OUT", std::sqrt(0.4375), std::sqrt(0.9375)},
    {CIRC_INOUT, "CIRC_INOUT", (1 - std::sqrt(0.75)) / 2, (1 + std::sqrt(0.75)) / 2},
};

} // namespace

TEST(Easing, TableOrderNamesAndCurveValues) {
    // A row added to or dropped from either table fails the build here.
    static_assert(sizeof(curves) / sizeof(curves[0]) == EASING_COUNT);
    for (int i = 0; i < EASING_COUNT; ++i) {
        const Curve& curve = curves[i];
        SCOPED_TRACE(curve.name);
        EXPECT_EQ(curve.type, i);
        EXPECT_EQ(std::string(easingNames[i]), curve.name);
        // NONE returns the start b at every time, so the 0.0 in its row is not used.
        const double expectQuarter = curve.type == NONE ? B : B + C * curve.atQuarter;
        const double expectThreeQuarters = curve.type == NONE ? B : B + C * curve.atThreeQuarters;
        EXPECT_NEAR(ease(i, D / 4), expectQuarter, 1e-5);
        EXPECT_NEAR(ease(i, 3 * D / 4), expectThreeQuarters, 1e-5);
    }
}

TEST(Easing, TimeIsClampedAndEndsAreExact) {
    for (int i = 0; i < EASING_COUNT; ++i) {
        SCOPED_TRACE(easingNames[i]);
        // Times before 0 or after d give exactly the end values, so the curves clamp and do not
        // extrapolate.
        EXPECT_EQ(ease(i, -1.0f), ease(i, 0.0f));
        EXPECT_EQ(ease(i, -1e9f), ease(i, 0.0f));
        EXPECT_EQ(ease(i, D + 1.0f), ease(i, D));
        EXPECT_EQ(ease(i, 1e9f), ease(i, D));
        if (i == NONE) {
            EXPECT_EQ(ease(i, 0.0f), B);
            EXPECT_EQ(ease(i, D), B);
        } else if (i != EXPO_IN && i != EXPO_OUT && i != EXPO_INOUT) {
            EXPECT_NEAR(ease(i, 0.0f), B, 1e-6);
            EXPECT_NEAR(ease(i, D), B + C, 1e-6);
        }
    }
}

TEST(Easing, ExponentialEndsHaveNoSpecialCase) {
    // At t = 0 EXPO_IN gives b + c·2^-10, not b, since the formula has no branch for the ends.
    // EXPO_INOUT's ends are halved to 2^-11.
    EXPECT_FLOAT_EQ(ease(EXPO_IN, 0.0f), B + C * std::ldexp(1.0f, -10));
    EXPECT_FLOAT_EQ(ease(EXPO_IN, D), B + C);
    EXPECT_FLOAT_EQ(ease(EXPO_OUT, 0.0f), B);
    EXPECT_FLOAT_EQ(ease(EXPO_OUT, D), B + C * (1 - std::ldexp(1.0f, -10)));
    EXPECT_FLOAT_EQ(ease(EXPO_INOUT, 0.0f), B + C * std::ldexp(1.0f, -11));
    EXPECT_FLOAT_EQ(ease(EXPO_INOUT, D), B + C * (1 - std::ldexp(1.0f, -11)));
}

// Each in-out curve joins its two halves at d/2, at b + c/2 = 3.5.
TEST(Easing, InOutCurvesMeetAtHalfTime) {
    EXPECT_FLOAT_EQ(ease(QUAD_INOUT, D / 2), B + C / 2);
    for (int i : {CUBIC_INOUT, QUART_INOUT, QUINT_INOUT, SINE_INOUT, EXPO_INOUT, CIRC_INOUT}) {
        SCOPED_TRACE(easingNames[i]);
        EXPECT_NEAR(ease(i, D / 2), B + C / 2, 1e-5);
    }
}

TEST(Easing, ColourDistanceNames) {
    const char* expected[] = {"sRGB", "sRGB_WEIGHTED", "CIE_LABDE_76", "CIE_LABDE_94"};
    // Only the first four entries are checked, a fixed count not tied to any enum.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::string(colorDistanceNames[i]), expected[i]);
}
