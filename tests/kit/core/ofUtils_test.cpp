// Text conversions read the leading value; the elapsed clock runs from process start.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ofUtils.h"

namespace {

// One input text with the int and float values it is expected to read as.
struct NumberCase {
    std::string text;
    int asInt;
    float asFloat;
};

TEST(ofUtils, NumbersAreReadFromTheStartOfTheText) {
    // Only the leading number counts. "3.75" reads as int 3, "1e2" stops at 'e' for int 1 but
    // gives 100 as a float, "0.5 0.25" reads only 0.5, and text with no number reads as 0. Each
    // expected value is exact in float, so the double check can reuse it.
    const NumberCase cases[] = {
        {"42", 42, 42.0f},    {"  -7 ", -7, -7.0f}, {"3.75", 3, 3.75f},
        {"12abc", 12, 12.0f}, {"1e2", 1, 100.0f},   {"abc", 0, 0.0f},
        {"", 0, 0.0f},        {"+5", 5, 5.0f},      {"0.5 0.25", 0, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(ofToInt(c.text), c.asInt);
        EXPECT_EQ(ofFromString<int>(c.text), c.asInt);
        EXPECT_FLOAT_EQ(ofToFloat(c.text), c.asFloat);
        EXPECT_DOUBLE_EQ(ofToDouble(c.text), double(c.asFloat));
    }
}

TEST(ofUtils, TextOfValues) {
    EXPECT_EQ(ofToString(7), "7");
    EXPECT_EQ(ofToString(0.1f), "0.1");
    EXPECT_EQ(ofToString(1280.5), "1280.5");
    EXPECT_EQ(ofToString(1.0 / 3.0), "0.333333");
    EXPECT_EQ(ofToString(2.5, 3), "2.500");
    EXPECT_EQ(ofToString(true), "1");
    EXPECT_EQ(ofToString(std::string("two words")), "two words");
    EXPECT_EQ(ofFromString<std::string>("  two  words "), "  two  words ");
}

TEST(ofUtils, BooleansFromText) {
    // Any non-zero number is true, so "2" is true. "true" and "false" are read regardless of case
    // ("FALSE"), and any other word, such as "yes", is false.
    const std::pair<std::string, bool> cases[] = {
        {"1", true}, {"0", false}, {"true", true}, {"FALSE", false}, {"2", true}, {"", false}, {"yes", false},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ofFromString<bool>(text), value) << text;
        EXPECT_EQ(ofToBool(text), value) << text;
    }
}

// Elapsed milliseconds must grow by at least the 20 ms slept. Microseconds, read after millis,
// must be at least millis × 1000.
TEST(ofUtils, ElapsedTimeAdvances) {
    const uint64_t before = ofGetElapsedTimeMillis();
    const float beforeSeconds = ofGetElapsedTimef();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(ofGetElapsedTimeMillis(), before + 20);
    EXPECT_GT(ofGetElapsedTimef(), beforeSeconds);
    const uint64_t millis = ofGetElapsedTimeMillis();
    EXPECT_GE(ofGetElapsedTimeMicros(), millis * 1000);
}

} // namespace
