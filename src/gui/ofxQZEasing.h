#pragma once
// Easing curves for tweening a value from b to b + c over a duration d (Penner's equations,
// plus a constant and a linear curve), picked from a table by EasingType.

//! The easing curves, in table order.
enum EasingType {
    NONE,
    LINEAR,
    QUAD_IN,
    QUAD_OUT,
    QUAD_INOUT,
    CUBIC_IN,
    CUBIC_OUT,
    CUBIC_INOUT,
    QUART_IN,
    QUART_OUT,
    QUART_INOUT,
    QUINT_IN,
    QUINT_OUT,
    QUINT_INOUT,
    SINE_IN,
    SINE_OUT,
    SINE_INOUT,
    EXPO_IN,
    EXPO_OUT,
    EXPO_INOUT,
    CIRC_IN,
    CIRC_OUT,
    CIRC_INOUT,
};

//! Number of easing curves.
constexpr int EASING_COUNT = 23;

//! An easing curve: value at time t for start b, change c and duration d (d > 0, not checked).
//! Every curve but NONE clamps t into [0, d] first.
using EasingFunction = float (*)(float t, float b, float c, float d);

//! The curves indexed by EasingType.
extern const EasingFunction easingFunctions[EASING_COUNT];

//! The enumerator names ("NONE" .. "CIRC_INOUT") indexed by EasingType.
extern const char* const easingNames[EASING_COUNT];

//! Names of the colour-distance measures, index 0 to 3; nothing is built on them.
extern const char* const colorDistanceNames[4];
