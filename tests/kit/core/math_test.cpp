// Vectors, matrices, rectangles, colours and scalar helpers of the kit core.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ofColor.h"
#include "ofMath.h"
#include "ofMatrix4x4.h"
#include "ofRectangle.h"
#include "ofVec2f.h"
#include "ofVec3f.h"
#include "ofVec4f.h"

namespace {

// A component-wise check on x, y and z, since float products differ in the last bits.
void expectNear(const ofVec3f& actual, const ofVec3f& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The desktop preview: identity, then translate, scale and translate, each applied after the
// earlier ones, so that the desktop's centre lands on the window's centre.
ofMatrix4x4 previewMatrix(float W, float H, const ofRectangle& desktop) {
    const float dx = desktop.x, dy = desktop.y, dw = desktop.width, dh = desktop.height;
    // 25 pixels of margin on each side (the 50), and the scale follows the tighter axis: for
    // 1280x960 over 3840x1080, min(960/1130, 1280/3890) = 0.329.
    const float s = std::min(H / (dh + 50), W / (dw + 50));
    ofMatrix4x4 m;
    m.makeIdentityMatrix();
    // The first step moves the padded desktop's centre to the origin: for {0,0,3840,1080} it is
    // (-1920, -540), so point (0,0) ends at -1920*0.329+640 = 8.23 and -540*0.329+480 = 302.31.
    m.translate(25 - ((dw + 50) * 0.5f + dx), 25 - ((dh + 50) * 0.5f + dy), 0);
    m.scale(s, s, 1);
    m.translate(W * 0.5f, H * 0.5f, 0);
    return m;
}

TEST(Matrix, PostAppliedChainMapsDesktopOntoWindowAndInverseMapsBack) {
    struct Case {
        float W, H;
        ofRectangle desktop;
        ofVec3f point, expected;
    };
    // Width limits the first desktop, so the expected points use 1280/3890 directly.
    const float s1 = 1280.0f / 3890.0f;
    // The smaller of the two ratios, as previewMatrix computes for a 3200-wide desktop.
    const float s2 = 960.0f / 1130.0f < 1280.0f / 3250.0f ? 960.0f / 1130.0f : 1280.0f / 3250.0f;
    // For {-1280,-200,4480,1280} the padded size is 4530x1330, so the width ratio 1280/4530 wins
    // and the centre is (4530/2-1280-25, 1330/2-200-25) = (960, 440).
    const Case cases[] = {
        {1280, 960, {0, 0, 3840, 1080}, {0, 0, 0}, {8.226f, 302.31f, 0}},
        {1280, 960, {0, 0, 3840, 1080}, {3840, 1080, 0}, {1271.77f, 657.69f, 0}},
        {1280,
         960,
         {0, 0, 3840, 1080},
         {1000, 200, 0},
         {s1 * (1000 - 1920) + 640, s1 * (200 - 540) + 480, 0}},
        {1280,
         960,
         {-1280, -200, 4480, 1280},
         {1920, 0, 0},
         {1280.0f / 4530.0f * (1920 - 960) + 640, 1280.0f / 4530.0f * (0 - 440) + 480, 0}},
        {1280, 960, {0, 0, 3200, 1080}, {3200, 0, 0}, {s2 * (3200 - 1600) + 640, s2 * (0 - 540) + 480, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktop << " point " << c.point);
        const ofMatrix4x4 m = previewMatrix(c.W, c.H, c.desktop);
        // preMult and the row-vector product must agree, since both apply the matrix to a point on
        // its left.
        expectNear(m.preMult(c.point), c.expected, 0.01f);
        expectNear(c.point * m, c.expected, 0.01f);
        expectNear(m.getInverse().preMult(c.expected), c.point, 0.05f);
    }
}

TEST(Matrix, StepsAndGlStepsComposeOnOppositeSides) {
    const ofVec3f p(1, 2, 0);
    struct Case {
        const char* name;
        void (*build)(ofMatrix4x4&);
        ofVec3f expected;
    };
    const Case cases[] = {
        // translate then scale: (p + t) * s
        {"translate, scale",
         [](ofMatrix4x4& m) {
             m.translate(10, 20, 0);
             m.scale(2, 3, 1);
         },
         {22, 66, 0}},
        // the gl steps apply before what is there, as glTranslatef/glScalef do: p * s + t
        {"glTranslate, glScale",
         [](ofMatrix4x4& m) {
             m.glTranslate(10, 20, 0);
             m.glScale(2, 3, 1);
         },
         {12, 26, 0}},
        {"scale, glTranslate",
         [](ofMatrix4x4& m) {
             // glTranslate after scale still applies first: (1+10)*2 = 22 and (2+20)*3 = 66, the
             // same as the first case.
             m.scale(2, 3, 1);
             m.glTranslate(10, 20, 0);
         },
         {22, 66, 0}},
        {"makeTranslation, glScale",
         [](ofMatrix4x4& m) {
             // makeTranslationMatrix replaces the matrix, then glScale applies before it: 1*2+5 =
             // 7, 2*2+6 = 10, 0*2+7 = 7.
             m.makeTranslationMatrix(5, 6, 7);
             m.glScale(2, 2, 2);
         },
         {7, 10, 7}},
        {"makeScale, translate",
         [](ofMatrix4x4& m) {
             // makeScale then translate applies the translation after: 1*4+1 = 5, 2*5+1 = 11.
             m.makeScaleMatrix(ofVec3f(4, 5, 1));
             m.translate(ofVec3f(1, 1, 0));
         },
         {5, 11, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofMatrix4x4 m;
        c.build(m);
        expectNear(m.preMult(p), c.expected, 1e-5f);
    }
}

TEST(Matrix, ProductAppliesLeftOperandFirstAndTranslationSitsInLastRow) {
    ofMatrix4x4 a, b;
    a.makeTranslationMatrix(3, 4, 0);
    b.makeScaleMatrix(2, 2, 1);
    // Row-vector convention: the left operand acts first, so (1,1) is moved to (4,5) and then
    // scaled to (8,10).
    expectNear(ofVec3f(1, 1, 0) * (a * b), (ofVec3f(1, 1, 0) * a) * b, 1e-6f);
    expectNear(ofVec3f(1, 1, 0) * (a * b), {8, 10, 0}, 1e-6f);

    // Translation in row 3, which getPtr hands out at 12..14 (GL's column-major translation).
    EXPECT_EQ(a(3, 0), 3);
    EXPECT_EQ(a(3, 1), 4);
    EXPECT_EQ(a.getPtr()[12], 3);
    EXPECT_EQ(a.getPtr()[13], 4);
    // getPtr is row-major: element r*4+c is (r, c).
    EXPECT_EQ(a.getPtr()[1 * 4 + 2], a(1, 2));

    ofMatrix4x4 c = b;
    // setTranslation replaces only row 3, so with scale (2,2,1) the point (1,1,1) becomes (2+7,
    // 2+8, 1+9) = (9,10,10).
    c.setTranslation(7, 8, 9);
    EXPECT_EQ(c.getTranslation(), ofVec3f(7, 8, 9));
    EXPECT_EQ(c(0, 0), 2); // the rest is kept
    expectNear(c.preMult(ofVec3f(1, 1, 1)), {9, 10, 10}, 1e-6f);
}

TEST(Matrix, HomographyFormProjectsWithDivisionByW) {
    // Column-vector homography h0..h8 stored as rows h0 h3 0 h6 / h1 h4 0 h7 / 0 0 1 0 / h2 h5 0 h8.
    const float h[9] = {2.0f, 0.1f, 5.0f, -0.2f, 1.5f, 3.0f, 0.01f, 0.02f, 1.0f};
    const ofMatrix4x4 m(h[0], h[3], 0, h[6], h[1], h[4], 0, h[7], 0, 0, 1, 0, h[2], h[5], 0, h[8]);
    const float x = 3, y = 4;
    // For (3,4): xp = 6+0.4+5 = 11.4, yp = -0.6+6+3 = 8.4, wp = 0.03+0.08+1 = 1.11.
    const float xp = h[0] * x + h[1] * y + h[2], yp = h[3] * x + h[4] * y + h[5],
                wp = h[6] * x + h[7] * y + h[8];
    const ofVec4f q = ofVec4f(x, y, 0, 1) * m;
    EXPECT_FLOAT_EQ(q.x, xp);
    EXPECT_FLOAT_EQ(q.y, yp);
    EXPECT_FLOAT_EQ(q.z, 0);
    EXPECT_FLOAT_EQ(q.w, wp);
    // preMult divides by w, giving about (10.27, 7.57).
    expectNear(m.preMult(ofVec3f(x, y, 0)), {xp / wp, yp / wp, 0}, 1e-5f);

    // Back through the inverse, and M * M^-1 is the identity.
    expectNear(m.getInverse().preMult(ofVec3f(xp / wp, yp / wp, 0)), {x, y, 0}, 1e-4f);
    const ofMatrix4x4 id = m * m.getInverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(id(r, c), r == c ? 1.0f : 0.0f, 1e-5f);

    // w = 0: no division.
    const ofMatrix4x4 flat(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
    // With w = 0 the point comes back undivided rather than as infinities.
    EXPECT_EQ(flat.preMult(ofVec3f(3, 4, 0)), ofVec3f(3, 4, 0));
    // Column-vector order is the transpose's mapping.
    EXPECT_EQ(m.postMult(ofVec4f(1, 0, 0, 0)), ofVec4f(m(0, 0), m(1, 0), m(2, 0), m(3, 0)));
}

TEST(Matrix, SingularMatrixHasNoInverse) {
    ofMatrix4x4 singular;
    singular.makeScaleMatrix(1, 0, 1);
    ofMatrix4x4 target;
    target.makeTranslationMatrix(1, 2, 3);
    const ofMatrix4x4 before = target;
    // A zero scale on y makes the matrix singular: makeInvertOf reports false and leaves target
    // untouched.
    EXPECT_FALSE(target.makeInvertOf(singular));
    EXPECT_EQ(target, before);
    // getInverse falls back to a default-constructed matrix.
    EXPECT_EQ(singular.getInverse(), ofMatrix4x4());
}

// Text forms, as parameters write and read them.
template <typename T> void expectTextRoundTrip(const T& value, const std::string& text) {
    // Writes with operator<<, compares the text, then reads it back with operator>> and requires
    // the same value.
    std::ostringstream out;
    out << value;
    EXPECT_EQ(out.str(), text);
    T back;
    std::istringstream in(text);
    in >> back;
    EXPECT_FALSE(in.fail()) << text;
    EXPECT_EQ(back, value) << text;
}

TEST(TextForm, CommaSeparatedComponentsRoundTrip) {
    expectTextRoundTrip(ofVec2f(1, -2.5f), "1, -2.5");
    expectTextRoundTrip(ofVec3f(0.25f, 3, -7), "0.25, 3, -7");
    expectTextRoundTrip(ofVec4f(1, 2, 3, 4), "1, 2, 3, 4");
    expectTextRoundTrip(ofRectangle(0.1f, 0.2f, 0.3f, 0.4f), "0.1, 0.2, 0.3, 0.4");
    expectTextRoundTrip(ofColor(255, 92, 0, 180), "255, 92, 0, 180");
    // Three components get the type's full alpha, which the text form then shows as 65535.
    expectTextRoundTrip(ofShortColor(65535, 0, 1000), "65535, 0, 1000, 65535");
    expectTextRoundTrip(ofFloatColor(1, 0.5f, 0.25f, 1), "1, 0.5, 0.25, 1");

    ofRectangle r;
    // Reading also accepts space-separated components, not only the comma form that is written.
    std::istringstream spaced("1 2 3 4");
    spaced >> r;
    EXPECT_EQ(r, ofRectangle(1, 2, 3, 4));
}

TEST(Colour, ConversionsScaleByTheLimitsAndIntegerTypesClampAndRound) {
    EXPECT_EQ(ofColor::limit(), 255.0f);
    EXPECT_EQ(ofShortColor::limit(), 65535.0f);
    EXPECT_EQ(ofFloatColor::limit(), 1.0f);

    // Scaled by 255 and rounded: 0.5*255 = 127.5 gives 128, and 0.2*255 = 51.
    EXPECT_EQ(ofColor(ofFloatColor(1, 0.5f, 0, 0.2f)), ofColor(255, 128, 0, 51));
    // Out-of-range floats clamp (2 to 255, -1 to 0), and 0.999*255 = 254.7 rounds up to 255.
    EXPECT_EQ(ofColor(ofFloatColor(2, -1, 0.999f)), ofColor(255, 0, 255, 255));
    // Going from 8 to 16 bits multiplies by 257: 51 becomes 13107 and 1 becomes 257.
    EXPECT_EQ(ofShortColor(ofColor(255, 0, 51, 1)), ofShortColor(65535, 0, 13107, 257));
    // Going back down divides by 257 and rounds: 257 gives 1 and 128 gives 0.
    EXPECT_EQ(ofColor(ofShortColor(65535, 257, 128)), ofColor(255, 1, 0));
    const ofFloatColor f = ofColor(255, 51, 0, 0);
    EXPECT_FLOAT_EQ(f.g, 0.2f);
    EXPECT_FLOAT_EQ(f.r, 1.0f);

    // The float constructor clamps 300 and -5 and rounds 127.6 to 128.
    EXPECT_EQ(ofColor(300, -5, 127.6f), ofColor(255, 0, 128));
    EXPECT_EQ(ofColor(ofColor(1, 2, 3), 180).a, 180);
    EXPECT_EQ(ofColor(), ofColor(255, 255, 255, 255));
    EXPECT_EQ(ofColor(92), ofColor(92, 92, 92, 255));
    EXPECT_EQ(ofFloatColor(0.3f, 0.5f), ofFloatColor(0.3f, 0.3f, 0.3f, 0.5f));
}

TEST(Rectangle, InsideIncludesEveryEdgeAndHandlesNegativeSizes) {
    const ofRectangle r(10, 20, 30, 40);
    struct Case {
        float x, y;
        bool inside;
    };
    // Both corners count: the far edges are 10+30 = 40 and 20+40 = 60.
    const Case cases[] = {{10, 20, true},    {40, 60, true},     {25, 40, true},
                          {9.9f, 30, false}, {40.1f, 30, false}, {20, 60.1f, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(r.inside(c.x, c.y), c.inside) << c.x << ", " << c.y;
        EXPECT_EQ(r.inside(ofPoint(c.x, c.y)), c.inside) << c.x << ", " << c.y;
    }
    const ofRectangle flipped(40, 60, -30, -40);
    // Negative sizes are read from the far corner: min x is 40-30 = 10, and max y stays 60.
    EXPECT_EQ(flipped.getMinX(), 10);
    EXPECT_EQ(flipped.getMaxY(), 60);
    EXPECT_TRUE(flipped.inside(25, 40));

    ofRectangle moved = r;
    moved.setPosition(ofPoint(1, 2));
    EXPECT_EQ(moved, ofRectangle(1, 2, 30, 40));
    EXPECT_EQ(moved.getPosition(), ofPoint(1, 2, 0));
    // The centre is the position plus half the size: (1+15, 2+20).
    EXPECT_EQ(ofVec2f(moved.getCenter()), ofVec2f(16, 22));
}

TEST(Scalar, ClampTestsMinFirstAndMapCarriesRanges) {
    struct ClampCase {
        float value, min, max, expected;
    };
    const ClampCase clamps[] = {
        {-0.5f, 0, 1, 0},
        {1.5f, 0, 1, 1},
        {0.25f, 0, 1, 0.25f},
        // a handle wider than its parent: min above max, min wins below it, max above it
        {-20, -10, -15, -10},
        {0, -10, -15, -15},
    };
    // The results show min is tested first: -20 < -10 gives -10, and 0 lies above -15 so it gives
    // -15.
    for (const ClampCase& c : clamps)
        EXPECT_EQ(ofClamp(c.value, c.min, c.max), c.expected) << c.value;

    struct MapCase {
        float value, inMin, inMax, outMin, outMax;
        bool clamp;
        float expected;
    };
    // Reversed output ranges still clamp (15 maps to -50, clamped to 0), and a zero-width input
    // range 2..2 returns outMin 7 instead of dividing by zero.
    const MapCase maps[] = {
        {5, 0, 10, 0, 100, false, 50}, {15, 0, 10, 0, 100, false, 150}, {15, 0, 10, 0, 100, true, 100},
        {15, 0, 10, 100, 0, true, 0},  {-5, 0, 10, 100, 0, true, 100},  {3, 2, 2, 7, 9, false, 7},
    };
    for (const MapCase& m : maps)
        EXPECT_FLOAT_EQ(ofMap(m.value, m.inMin, m.inMax, m.outMin, m.outMax, m.clamp), m.expected) << m.value;
    EXPECT_FLOAT_EQ(ofRadToDeg(ofDegToRad(90)), 90);
}

} // namespace
