/*
 * Checks qzHomoOverlap's four border widths and its BorderType. The constructor clamps each width
 * into 0..1. set writes the field a border's number picks, or all four for ALL_BORDER or a number
 * of -1. BorderType wrapped in ofxEnum works as a parameter value that resolves names against its
 * own table.
 */
#include "qzHomoOverlap.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Border = ofxEnum<qzHomoOverlap::BorderType>;

// Floats are compared exactly, since every expected width is either a value passed through
// unchanged or a clamp bound.
void expectOverlap(const qzHomoOverlap& o, float left, float right, float top, float bottom) {
    EXPECT_EQ(o.left, left);
    EXPECT_EQ(o.right, right);
    EXPECT_EQ(o.top, top);
    EXPECT_EQ(o.bottom, bottom);
}

} // namespace

TEST(Overlap, ConstructorClampsEachWidth) {
    expectOverlap(qzHomoOverlap(), 0, 0, 0, 0);
    // -0.2 clamps to 0 and 1.5 to 1; the in-range values pass unchanged.
    expectOverlap(qzHomoOverlap(-0.2f, 1.5f, 0.3f, 0.0f), 0, 1, 0.3f, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN and negative infinity both land on 0, and positive infinity lands on 1.
    expectOverlap(qzHomoOverlap(nan, inf, -inf, 0.25f), 0, 1, 0, 0.25f);
}

TEST(Overlap, SetGoesByTheBorderNumber) {
    const qzHomoOverlap start(0.1f, 0.2f, 0.3f, 0.4f);
    const struct {
        Border border;
        float value;
        qzHomoOverlap expected;
    } cases[] = {
        {qzHomoOverlap::LEFT_BORDER, 0.5f, {0.5f, 0.2f, 0.3f, 0.4f}},
        {qzHomoOverlap::RIGHT_BORDER, 0.5f, {0.1f, 0.5f, 0.3f, 0.4f}},
        // Enumerators run left, right, bottom, top; fields left, right, top, bottom.
        {qzHomoOverlap::TOP_BORDER, 0.4f, {0.1f, 0.2f, 0.4f, 0.4f}},
        {qzHomoOverlap::BOTTOM_BORDER, 0.9f, {0.1f, 0.2f, 0.3f, 0.9f}},
        {qzHomoOverlap::ALL_BORDER, 2.0f, {1, 1, 1, 1}},
        {qzHomoOverlap::LEFT_BORDER, -3.0f, {0, 0.2f, 0.3f, 0.4f}},
        // A name no enumerator matched has number -1: like ALL_BORDER.
        {Border(ofxEnumBase("NOT_A_BORDER")), 0.6f, {0.6f, 0.6f, 0.6f, 0.6f}},
        {Border(ofxEnumBase("TOP_BORDER")), 0.7f, {0.7f, 0.7f, 0.7f, 0.7f}}, // bare: number -1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ofToString(c.border) + " " + std::to_string(c.value));
        // Every case starts from the same widths, so any field but the chosen one must keep its
        // start value.
        qzHomoOverlap o = start;
        o.set(c.border, c.value);
        expectOverlap(o, c.expected.left, c.expected.right, c.expected.top, c.expected.bottom);
    }
}

TEST(Overlap, BorderTypeAsAnEnumValue) {
    const Border all = qzHomoOverlap::ALL_BORDER;
    EXPECT_EQ(all.getNames(), (std::vector<std::string>{"ALL_BORDER", "LEFT_BORDER", "RIGHT_BORDER",
                                                        "BOTTOM_BORDER", "TOP_BORDER"}));
    // With no values array, each enumerator's number is its index into the names, which the loop
    // checks for all five.
    EXPECT_EQ(all.values, nullptr);
    for (int i = 0; i < 5; ++i) {
        const Border b = static_cast<qzHomoOverlap::BorderType>(i);
        EXPECT_EQ(b.value, i);
        EXPECT_EQ(b.name, all.names[i]);
        EXPECT_EQ(b.count, 5u);
    }

    // Text read back into the "Border" parameter resolves by name, keeping the table.
    ofParameter<Border> border("Border", qzHomoOverlap::ALL_BORDER);
    // Parsed alone, the text has no table to look up, so it comes back with number -1 and count 0.
    const Border read = ofFromString<Border>("RIGHT_BORDER");
    EXPECT_EQ(read.value, -1);
    EXPECT_EQ(read.count, 0u);
    // Set on the parameter, the name resolves against the parameter's table, which gives back the
    // number and the shared names.
    border.set(read);
    EXPECT_STREQ(border.get().name, "RIGHT_BORDER");
    EXPECT_EQ(border.get().value, qzHomoOverlap::RIGHT_BORDER);
    EXPECT_EQ(border.get().names, all.names);
    // Names match case by case: a lowercase name finds nothing and prints as "(Null)".
    border.fromString("right_border");
    EXPECT_EQ(border.get().value, -1);
    EXPECT_EQ(border.toString(), "(Null)");
    border.fromString("TOP_BORDER LEFT_BORDER");
    EXPECT_EQ(border.get().value, qzHomoOverlap::TOP_BORDER);

    // A drop-down list edits it through the base view; the typed listener sees the change.
    struct Listener {
        // Starts at -2, so a call that passes an unmatched -1 still shows.
        int last = -2;
        void onBorder(Border& b) { last = b.value; }
    } listener;
    border.addListener(&listener, &Listener::onBorder);
    // A view of the same parameter as its base type; its set reaches the listeners added to
    // border.
    ofParameter<ofxEnumBase> view = border;
    ofxEnumBase choice = view.get();
    std::istringstream("BOTTOM_BORDER") >> choice;
    view.set(choice);
    EXPECT_EQ(listener.last, qzHomoOverlap::BOTTOM_BORDER);
    EXPECT_EQ(border.get().value, qzHomoOverlap::BOTTOM_BORDER);
}
