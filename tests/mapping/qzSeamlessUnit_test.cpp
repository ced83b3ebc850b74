// The seamless unit's bookkeeping without GL: region clamping, the widened region, key lists,
// and a unit without input. Pixels are in qzSeamlessUnit_gl_test.cpp.
#include "qzSeamlessUnit.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

using Border = ofxEnum<qzHomoOverlap::BorderType>;
using Keys = std::vector<float>;

// Quiet NaN used both as rectangle fields, where the cases expect it to read as 0, and as a colour
// key, where a list holding it reads back as the defaults.
const float NaN = std::numeric_limits<float>::quiet_NaN();
// The five keys defaultColorKeys returns and that every border starts with; lists too short to use
// also read back as this.
const Keys defaults{1.0f, 0.75f, 0.5f, 0.25f, 0.0f};

// EXPECT_FLOAT_EQ allows a few units in the last place, so products such as 0.5f * 1.3f can be
// compared without matching bit for bit.
void expectRect(const ofRectangle& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

// The widened region as the unit computed it, read back through mapToTexture.
ofRectangle widened(const qzSeamlessUnit& unit) {
    // The mapping is affine: the origin lands on the region's corner and (1, 1) on the opposite
    // corner, so the differences are its width and height.
    const ofVec2f a = unit.mapToTexture(ofVec2f(0, 0));
    const ofVec2f b = unit.mapToTexture(ofVec2f(1, 1));
    return ofRectangle(a.x, a.y, b.x - a.x, b.y - a.y);
}

} // namespace

TEST(SeamlessUnit, ClampROIKeepsTheRegionInsideTheUnitSquare) {
    // Each case is clamped both directly and through setROI. For example, {-0.1, 0.5, 1.5, 0.8}
    // has its left edge raised to 0 and its right edge, 1.4, cut to 1, giving width 1. Its bottom
    // edge, 1.3, is cut to 1, giving height 0.5. A negative size becomes 0 with the origin kept,
    // not a flipped rectangle.
    const struct {
        ofRectangle in;
        ofRectangle out;
    } cases[] = {
        {{-0.1f, 0.5f, 1.5f, 0.8f}, {0, 0.5f, 1, 0.5f}},
        {{0.25f, 0.25f, 0.5f, 0.5f}, {0.25f, 0.25f, 0.5f, 0.5f}},
        {{1.5f, 2.0f, 0.3f, 0.3f}, {1, 1, 0, 0}},
        {{0.2f, 0.3f, -0.5f, -1.0f}, {0.2f, 0.3f, 0, 0}},
        // NaN would reach the frame-buffer size; it counts as 0.
        {{NaN, 0.5f, NaN, 0.25f}, {0, 0.5f, 0, 0.25f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ofToString(c.in));
        expectRect(qzSeamlessUnit::clampROI(c.in), c.out.x, c.out.y, c.out.width, c.out.height);
        // A fresh unit each time, so the ROI read back comes only from this case's setROI.
        qzSeamlessUnit unit;
        unit.setROI(c.in);
        expectRect(unit.getROI(), c.out.x, c.out.y, c.out.width, c.out.height);
    }
}

TEST(SeamlessUnit, WidenedRegionGrowsByHalfOfEachOverlap) {
    qzSeamlessUnit unit;
    // Getting the overlap refreshes the unit; before that the widened region is all zeros.
    expectRect(widened(unit), 0, 0, 0, 0); // nothing computed before the first refresh
    EXPECT_FLOAT_EQ(unit.getOverlap().left, 0.0f);
    expectRect(widened(unit), 0, 0, 1, 1);

    unit.setROI({0.25f, 0.25f, 0.5f, 0.5f});
    unit.setOverlap(qzHomoOverlap(0.25f, 0, 0, 0));
    // setOverlap alone recomputes nothing; getTexture or getOverlap does.
    expectRect(widened(unit), 0, 0, 1, 1); // stale until the next refresh
    unit.getTexture();
    const ofRectangle e = widened(unit);
    // Half of each overlap, taken as a fraction of the ROI's size, is added on its side. A left
    // overlap of 0.25 gives 0.125 * 0.5 = 0.0625, so x is 0.25 - 0.0625 = 0.1875 and the width is
    // 0.5625. These values are exact in binary, so EXPECT_EQ holds.
    EXPECT_EQ(e.x, 0.1875f);
    EXPECT_EQ(e.y, 0.25f);
    EXPECT_EQ(e.width, 0.5625f);
    EXPECT_EQ(e.height, 0.5f);

    // Left 0.2 moves x by 0.5 * 0.1 = 0.05. The third value, 1.0, moves y by 0.25, to 0. The width
    // grows by (0.2 + 0.4) / 2 = 0.3, to 0.65, and the height by (1.0 + 0.6) / 2 = 0.8, to 0.9.
    unit.setOverlap(qzHomoOverlap(0.2f, 0.4f, 1.0f, 0.6f));
    unit.getOverlap();
    expectRect(widened(unit), 0.25f - 0.05f, 0.25f - 0.25f, 0.5f * 1.3f, 0.5f * 1.8f);
    // A grid source position lands in the input through the widened region.
    const ofVec2f p = unit.mapToTexture(ofVec2f(0.5f, 0.25f));
    // x is 0.2 + 0.5 * 0.65 = 0.525; y is 0 + 0.25 * 0.9 = 0.225.
    EXPECT_FLOAT_EQ(p.x, 0.2f + 0.5f * 0.65f);
    EXPECT_FLOAT_EQ(p.y, 0.25f * 0.9f);
}

TEST(SeamlessUnit, KeyListsAreStoredPerBorderByName) {
    const Keys a{1, 0}, b{0.5f, 0.25f, 0}, c{1, 1, 0};
    qzSeamlessUnit unit;
    // The static defaults match before any unit is changed, and each border, ALL_BORDER included,
    // reads them.
    EXPECT_EQ(qzSeamlessUnit::defaultColorKeys(), defaults);
    for (Border border : {qzHomoOverlap::ALL_BORDER, qzHomoOverlap::LEFT_BORDER, qzHomoOverlap::RIGHT_BORDER,
                          qzHomoOverlap::BOTTOM_BORDER, qzHomoOverlap::TOP_BORDER}) {
        EXPECT_EQ(unit.getColorKeys(border), defaults);
    }

    unit.setColorKeys(qzHomoOverlap::TOP_BORDER, a);
    EXPECT_EQ(unit.getColorKeys(qzHomoOverlap::TOP_BORDER), a);
    EXPECT_EQ(unit.getColorKeys(qzHomoOverlap::BOTTOM_BORDER), defaults);
    EXPECT_EQ(unit.getColorKeys(qzHomoOverlap::ALL_BORDER), defaults); // lists differ

    // Writing ALL_BORDER sets all four lists, so the combined read finds them equal and returns
    // that list.
    unit.setColorKeys(qzHomoOverlap::ALL_BORDER, a);
    EXPECT_EQ(unit.getColorKeys(qzHomoOverlap::ALL_BORDER), a);

    unit.setColorKeys(qzHomoOverlap::LEFT_BORDER, b);
    unit.setColorKeys(qzHomoOverlap::RIGHT_BORDER, c);
    // A two-key list is long enough to be stored as given, unlike the one-key list in the next
    // test.
    unit.setColorKeys(qzHomoOverlap::BOTTOM_BORDER, Keys{0.1f, 0.2f});
    EXPECT_EQ(unit.getColorKeys(qzHomoOverlap::LEFT_BORDER), b);
    EXPECT_EQ(unit.getColorKeys(qzHomoOverlap::RIGHT_BORDER), c);
    EXPECT_EQ(unit.getColorKeys(qzHomoOverlap::BOTTOM_BORDER), (Keys{0.1f, 0.2f}));
    // TOP still holds a, from both the TOP write and the ALL write; writing the other three leaves
    // it alone.
    EXPECT_EQ(unit.getColorKeys(qzHomoOverlap::TOP_BORDER), a);

    // A name no enumerator matched (number -1) addresses all four, like ALL_BORDER.
    unit.setColorKeys(Border(ofxEnumBase("LEFT_BORDER")), c);
    for (Border border : {qzHomoOverlap::LEFT_BORDER, qzHomoOverlap::RIGHT_BORDER,
                          qzHomoOverlap::BOTTOM_BORDER, qzHomoOverlap::TOP_BORDER}) {
        EXPECT_EQ(unit.getColorKeys(border), c);
    }
    // Reading with an unmatched name behaves like ALL_BORDER: the four lists now agree, so it
    // gives c.
    EXPECT_EQ(unit.getColorKeys(Border(ofxEnumBase("nothing"))), c);
}

TEST(SeamlessUnit, ShortListsBecomeTheDefaultAndNaNListsNeverMatch) {
    qzSeamlessUnit unit;
    unit.setColorKeys(qzHomoOverlap::ALL_BORDER, Keys{0.5f, 0.0f});
    // A single key is stored as the defaults, not as the {0.5, 0} written through ALL_BORDER just
    // before.
    unit.setColorKeys(qzHomoOverlap::LEFT_BORDER, Keys{1.0f});
    EXPECT_EQ(unit.getColorKeys(qzHomoOverlap::LEFT_BORDER), defaults);
    unit.setColorKeys(qzHomoOverlap::RIGHT_BORDER, Keys{});
    EXPECT_EQ(unit.getColorKeys(qzHomoOverlap::RIGHT_BORDER), defaults);

    // Lists longer than the shader takes are stored whole.
    const Keys longList(27, 0.5f);
    unit.setColorKeys(qzHomoOverlap::ALL_BORDER, longList);
    EXPECT_EQ(unit.getColorKeys(qzHomoOverlap::ALL_BORDER), longList);

    const Keys withNaN{1.0f, NaN};
    // NaN compares unequal to itself, so four lists holding {1, NaN} never count as equal, and the
    // ALL_BORDER read falls back to the defaults.
    unit.setColorKeys(qzHomoOverlap::ALL_BORDER, withNaN);
    EXPECT_EQ(unit.getColorKeys(qzHomoOverlap::ALL_BORDER), defaults);
}

TEST(SeamlessUnit, WithoutInputNothingIsDrawnOrAllocated) {
    qzSeamlessUnit unit;
    // With no input, render does nothing and leaves the frame buffer unallocated.
    unit.render();
    EXPECT_FALSE(unit.getTexture().isAllocated());
    const qzSeamlessUnit& constUnit = unit;
    // The const and non-const getTexture return the same object.
    EXPECT_EQ(&constUnit.getTexture(), &unit.getTexture());
    EXPECT_TRUE(unit.isUsingTexture());

    // A wrapper of an unallocated texture is an input without pixels: the same.
    qzTextureSet set;
    set.add(ofTexture());
    // The unit takes the set's wrapper pointer; the set must outlive this use of it.
    unit.setTexture(set.get(0));
    unit.setOverlap(qzHomoOverlap(0.3f, 0.3f, 0.3f, 0.3f));
    unit.render();
    EXPECT_FALSE(unit.getTexture().isAllocated());
    // Passing nullptr removes the input again; render then still allocates nothing.
    unit.setTexture(nullptr);
    unit.render();
    EXPECT_FALSE(unit.getTexture().isAllocated());
}

// What a render (or getTexture, asking for the buffer) does, as a table of the facts it can meet.
TEST(SeamlessUnit, EachPassStepFollowsFromItsFacts) {
    using Facts = qzSeamlessUnit::PassFacts;
    using Step = qzSeamlessUnit::PassStep;
    // inPlace: the quad could draw the pass from the input, with its program loaded.
    enum { No, InPlace, ProgramMissing };
    // The three-way inPlace value sets two flags. No leaves both false, InPlace sets both, and
    // ProgramMissing sets inPlace without programLoaded.
    const auto facts = [](bool input, bool current, bool buffered, int inPlace, bool wanted) {
        Facts f;
        f.input = input;
        f.current = current;
        f.buffered = buffered;
        f.inPlace = inPlace != No;
        f.programLoaded = inPlace == InPlace;
        f.bufferWanted = wanted;
        return f;
    };
    // In these rows, Draw comes from a stale input that cannot be drawn in place with its program,
    // or from a current pass left to the quad once the buffer is wanted. StandIn comes only from a
    // new input the quad can draw with its loaded program. With no input the step is always None.
    const struct {
        const char* what;
        Facts facts;
        Step step;
    } cases[] = {
        {"no input", facts(false, false, false, No, false), Step::None},
        {"no input, buffer wanted", facts(false, false, false, No, true), Step::None},
        {"a new input", facts(true, false, false, No, false), Step::Draw},
        {"a new input, drawn in place", facts(true, false, false, InPlace, false), Step::StandIn},
        {"a new input, the in-place program missing", facts(true, false, false, ProgramMissing, false),
         Step::Draw},
        {"drawn and current", facts(true, true, true, No, false), Step::None},
        {"left to the quad and current", facts(true, true, false, InPlace, false), Step::None},
        {"left to the quad, buffer wanted", facts(true, true, false, InPlace, true), Step::Draw},
        {"drawn, buffer wanted", facts(true, true, true, InPlace, true), Step::None},
        {"stale, buffer wanted", facts(true, false, false, No, true), Step::None},
        {"stale, drawn in place, buffer wanted", facts(true, false, false, InPlace, true), Step::None},
        {"back from a pass left to the quad to the pass the buffer holds",
         facts(true, false, true, No, false), Step::Draw},
        {"the buffer holds it, the in-place program missing", facts(true, false, true, ProgramMissing, false),
         Step::Draw},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Steps are compared as ints so that a failure prints their numbers.
        EXPECT_EQ(static_cast<int>(qzSeamlessUnit::choosePass(c.facts)), static_cast<int>(c.step));
    }
}

// How the quad may draw a pass from the input itself: one copying whole texels one for one into
// a buffer of the region's size samples them; any other pass without overlap from an input the
// quad samples as the pass does is resampled; the rest keep their buffer.
TEST(SeamlessUnit, APassWithoutOverlapIsCopiedOrResampledByTheQuad) {
    using InPlace = qzSeamlessUnit::InPlace;
    // Only the size is set; every other field keeps its ofTextureData default.
    const auto input = [](float w, float h) {
        ofTextureData d;
        d.width = w;
        d.height = h;
        return d;
    };
    // Edits a copy, so hd itself stays unchanged for the other cases.
    const auto with = [](ofTextureData d, void (*edit)(ofTextureData&)) {
        edit(d);
        return d;
    };
    // 1920 x 1080 lets whole-texel cases be traced. The 2 x 2 tile starts at texel 960 and spans
    // 960 columns. The 16 x 12 tile is 120 columns by 90 rows, starting at (120, 270). A sixteenth
    // of 1080 is 67.5 rows, and 0.1234 * 1920 is 236.928, so both of those are resampled.
    const ofTextureData hd = input(1920, 1080);
    const qzHomoOverlap none;
    const struct {
        const char* what;
        ofTextureData input;
        ofRectangle widened;
        qzHomoOverlap overlap;
        bool yFlip;
        InPlace how;
    } cases[] = {
        {"the whole input", hd, ofRectangle(0, 0, 1, 1), none, false, InPlace::Texels},
        {"a 2 x 2 tile", hd, ofRectangle(0.5f, 0.5f, 0.5f, 0.5f), none, false, InPlace::Texels},
        {"a 16 x 12 tile", hd, ofRectangle(0.0625f, 0.25f, 0.0625f, 1.0f / 12), none, false, InPlace::Texels},
        {"a 16 x 16 tile: 67.5 rows", hd, ofRectangle(0.0625f, 0.25f, 0.0625f, 0.0625f), none, false,
         InPlace::Resampled},
        {"starting between texels", hd, ofRectangle(0.1234f, 0, 0.5f, 0.5f), none, false, InPlace::Resampled},
        {"a partial texel wide", input(64, 48), ofRectangle(0, 0, 0.45f, 0.5f), none, false,
         InPlace::Resampled},
        {"less than a texel", input(64, 48), ofRectangle(0.5f, 0.5f, 0.001f, 0.001f), none, false,
         InPlace::Resampled},
        {"no texels", hd, ofRectangle(0.5f, 0.5f, 0, 0.5f), none, false, InPlace::No},
        {"an overlap", hd, ofRectangle(0, 0, 1, 1), qzHomoOverlap(0.1f, 0, 0, 0), false, InPlace::No},
        {"an overlap between texels", hd, ofRectangle(0.1234f, 0, 0.5f, 0.5f), qzHomoOverlap(0, 0, 0, 0.2f),
         false, InPlace::No},
        {"flipped: mirrored texels", hd, ofRectangle(0, 0, 0.5f, 0.5f), none, true, InPlace::Resampled},
        {"flipped between texels", hd, ofRectangle(0.1234f, 0, 0.5f, 0.5f), none, true, InPlace::Resampled},
        {"sampled nearest", with(hd, [](ofTextureData& d) { d.magFilter = GL_NEAREST; }),
         ofRectangle(0, 0, 1, 1), none, false, InPlace::No},
        {"minified nearest", with(hd, [](ofTextureData& d) { d.minFilter = GL_NEAREST; }),
         ofRectangle(0, 0, 1, 1), none, false, InPlace::No},
        {"sampled nearest between texels", with(hd, [](ofTextureData& d) { d.magFilter = GL_NEAREST; }),
         ofRectangle(0.1234f, 0, 0.5f, 0.5f), none, false, InPlace::No},
        {"float texels", with(hd, [](ofTextureData& d) { d.glInternalFormat = GL_RGBA32F; }),
         ofRectangle(0, 0, 1, 1), none, false, InPlace::No},
        {"float texels between texels", with(hd, [](ofTextureData& d) { d.glInternalFormat = GL_RGBA16F; }),
         ofRectangle(0.1234f, 0, 0.5f, 0.5f), none, false, InPlace::No},
        {"RGB", with(hd, [](ofTextureData& d) { d.glInternalFormat = GL_RGB8; }), ofRectangle(0, 0, 1, 1),
         none, false, InPlace::Texels},
        {"a 2-D texture", with(hd, [](ofTextureData& d) { d.textureTarget = GL_TEXTURE_2D; }),
         ofRectangle(0, 0, 1, 1), none, false, InPlace::No},
        {"a 2-D texture between texels", with(hd, [](ofTextureData& d) { d.textureTarget = GL_TEXTURE_2D; }),
         ofRectangle(0.1234f, 0, 0.5f, 0.5f), none, false, InPlace::No},
        {"repeating: sampling is clamped to the part anyway",
         with(hd, [](ofTextureData& d) { d.wrapModeHorizontal = GL_REPEAT; }), ofRectangle(0, 0, 0.5f, 0.5f),
         none, false, InPlace::Texels},
        {"repeating between texels: sampled with the pass's own wrap",
         with(hd, [](ofTextureData& d) { d.wrapModeVertical = GL_REPEAT; }),
         ofRectangle(0, 0.1234f, 0.5f, 0.5f), none, false, InPlace::Resampled},
    };
    // Streaming c.what names the failing case.
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(qzSeamlessUnit::inPlaceDraw(c.input, c.widened, c.overlap, c.yFlip)),
                  static_cast<int>(c.how))
            << c.what;
    }
}
