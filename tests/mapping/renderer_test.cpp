// The renderer without GL: its parameter tree, the listeners, syncParameters, the quad list and
// the layout. The renderer is a sized root here, so its quads have the size of a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ofAppRunner.h"
#include "ofConstants.h"
#include "qzStubWindow.h"
#include "renderer_support.h"

using namespace renderertest;

namespace {

using Keys = std::vector<float>;
const Keys kDefaultKeys{1.0f, 0.75f, 0.5f, 0.25f, 0.0f};

// Fixture that owns a renderer of 1000 x 800 whose quads each have their own unit 0..1 layout
// space; each test can rebuild it with another row and column count.
class RendererTest : public ::testing::Test {
protected:
    // Replacing the unique_ptr destroys the old renderer first, so no earlier quad or listener
    // outlives a rebuild.
    void make(int rows, int cols) {
        renderer = std::make_unique<qzHomoRendererUI>(rows, cols);
        renderer->setSize(ofVec2f(1000, 800));
    }
    // Every test starts from a single quad, which is also the current quad.
    void SetUp() override { make(1, 1); }
    // at() throws on a bad index, so a quad that is missing fails the test instead of reading past
    // the list.
    qzHomoUI* homo(int i) const { return renderer->getHomos().at(i); }
    // Each assignment of true to add makes one quad; the renderer's listener sets the flag back to
    // false, so assigning true again adds another.
    void addQuads(int n) {
        for (int i = 0; i < n; ++i)
            renderer->add = true;
    }

    std::unique_ptr<qzHomoRendererUI> renderer;
};

// One expected parameter: its name, its default as toString prints it, and whether it is saved
// with the settings.
struct Entry {
    std::string name;
    std::string text; // toString of the default value
    bool serializable;
};

// Checks a subgroup's name, size and every entry in order.
void expectGroup(const ofParameterGroup& group, const std::string& name, const std::vector<Entry>& entries) {
    SCOPED_TRACE(name);
    EXPECT_EQ(group.getName(), name);
    // ASSERT rather than EXPECT, so a group of the wrong size stops before entries[i] or
    // group.get(i) is read out of range.
    ASSERT_EQ(group.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(group.get(i).getName(), entries[i].name);
        EXPECT_EQ(group.get(i).toString(), entries[i].text);
        EXPECT_EQ(group.get(i).isSerializable(), entries[i].serializable);
    }
}

} // namespace

TEST_F(RendererTest, ParameterTreeHasItsNamesOrderDefaultsAndPanelFlags) {
    const ofParameterGroup& root = renderer->getParameters();
    // Eleven plain parameters come first, then the three subgroups at indices 11, 12 and 13.
    ASSERT_EQ(root.size(), 14u);
    // Only the frame-rate readout and the two one-shot Add and Remove switches are kept out of the
    // saved settings among the plain entries.
    std::vector<Entry> first{
        {"Monitor Mode", "0", true}, {"Lock Hotkey", "0", true}, {"Miltiwindow Fullscreen", "0", true},
        {"Fullscreen", "0", true},   {"Hide Cursor", "0", true}, {"V Sync.", "1", true},
        {"Flip Y", "0", true},       {"Target FPS", "60", true}, {"Current FPS", "60", false},
        {"Add", "0", false},         {"Remove", "0", false}};
    EXPECT_EQ(root.getName(), "Seamless Settings");
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(first[i].name);
        EXPECT_EQ(root.get(i).getName(), first[i].name);
        EXPECT_EQ(root.get(i).toString(), first[i].text);
        EXPECT_EQ(root.get(i).isSerializable(), first[i].serializable);
    }
    expectGroup(root.getGroup(11), "ROI & Overlay",
                {{"ROI", "0, 0, 1, 1", true},
                 {"Half Left Overlap", "0", true},
                 {"Half Right Overlap", "0", true},
                 {"Half Top Overlap", "0", true},
                 {"Half Bottom Overlap", "0", true}});
    expectGroup(root.getGroup(12), "Color Key",
                {{"Global Applying", "1", true},
                 {"Border", "ALL_BORDER", true},
                 {"Color Key 1", "1", true},
                 {"Color Key 2", "0.75", true},
                 {"Color Key 3", "0.5", true},
                 {"Color Key 4", "0.25", true},
                 {"Color Key 5", "0", true}});
    // None of the hot-key texts is saved; each entry pairs a key with what it does.
    expectGroup(root.getGroup(13), "Hot Keys",
                {{"(tab)", "next homography", false},
                 {"(alt+arrow)", "next control point", false},
                 {"(ctrl+arrow)", "small move", false},
                 {"(arrow)", "normal move", false},
                 {"(shift+arrow)", "large move", false},
                 {"(o)", "display current homo only", false},
                 {"(t)", "toggle texture visiable", false},
                 {"(h)", "horizontal split", false},
                 {"(v)", "vertical split", false},
                 {"(l)", "load setting", false},
                 {"(s)", "save setting", false},
                 {"(r)", "reset setting", false},
                 {"(F11)", "toggle fullscreen", false},
                 {"(F12)", "toggle hide cursor", false}});

    // Both frame-rate sliders run from 0 to 120.
    for (const ofParameter<int>* p : {&renderer->targetFPS, &renderer->currentFPS}) {
        EXPECT_EQ(p->getMin(), 0);
        EXPECT_EQ(p->getMax(), 120);
    }
    for (const ofParameter<float>* p :
         {&renderer->halfLeftOverlap, &renderer->halfRightOverlap, &renderer->halfTopOverlap,
          &renderer->halfBottomOverlap, &renderer->colorKeys[0], &renderer->colorKeys[4]}) {
        EXPECT_EQ(p->getMin(), 0.0f);
        EXPECT_EQ(p->getMax(), 1.0f);
    }
    // The ROI slider's minimum and maximum are rectangles whose every field is 0 and 1.
    EXPECT_EQ(renderer->roi.getMin(), ofRectangle(0, 0, 0, 0));
    EXPECT_EQ(renderer->roi.getMax(), ofRectangle(1, 1, 1, 1));
    // The five sliders start as the default colour-key list 1, 0.75, 0.5, 0.25, 0.
    EXPECT_EQ(renderer->getSliderValues(), kDefaultKeys);
}

TEST_F(RendererTest, ConstructionCountsAreAProductOfQuads) {
    // A 2 x 3 renderer makes 2 * 3 = 6 quads, each also a child, and the first becomes current.
    make(2, 3);
    EXPECT_EQ(renderer->getHomos().size(), 6u);
    EXPECT_EQ(renderer->getCurrentHomo(), homo(0));
    EXPECT_EQ(renderer->getChildren().size(), 6u);

    // Zero rows give 0 * 5 = 0 quads and no current quad; the parameters still hold their
    // defaults.
    make(0, 5);
    EXPECT_TRUE(renderer->getHomos().empty());
    EXPECT_EQ(renderer->getCurrentHomo(), nullptr);
    EXPECT_EQ(renderer->getParameters().get(7).toString(), "60");
    EXPECT_EQ(renderer->getSliderValues(), kDefaultKeys);
}

TEST_F(RendererTest, AddAndRemoveSwitchThemselvesOff) {
    // After two adds there are three quads, so the layout becomes a 2 x 2 grid with the third quad
    // in the lower left cell: cell 0..0.5 by 0.5..1, middle half starting at 0.125, 0.625 with
    // size 0.25.
    addQuads(2);
    EXPECT_EQ(renderer->getHomos().size(), 3u);
    EXPECT_FALSE(renderer->add);
    EXPECT_EQ(renderer->getCurrentHomo(), homo(0));
    EXPECT_EQ(layoutRect(homo(2)), ofRectangle(0.125f, 0.625f, 0.25f, 0.25f));

    qzHomoUI* third = homo(2);
    // Remove takes the last quad, drops it from the children, and the flag switches itself off.
    renderer->remove = true;
    EXPECT_FALSE(renderer->remove);
    ASSERT_EQ(renderer->getHomos().size(), 2u);
    EXPECT_EQ(std::count(renderer->getChildren().begin(), renderer->getChildren().end(), third), 0);
    // With two quads left, the layout goes back to two cells side by side; the second cell's
    // middle half starts at 0.5 + 0.125 = 0.625.
    EXPECT_EQ(layoutRect(homo(1)), ofRectangle(0.625f, 0.25f, 0.25f, 0.5f));

    // Two more removes empty the list and leave no current quad.
    renderer->remove = true;
    renderer->remove = true;
    EXPECT_TRUE(renderer->getHomos().empty());
    EXPECT_EQ(renderer->getCurrentHomo(), nullptr);
    EXPECT_FALSE(renderer->remove);

    renderer->remove = true; // nothing left to remove: stays on
    EXPECT_TRUE(renderer->remove);
}

// Each half slider is doubled onto the current quad's overlap and clamped to 0..1: 0.3 gives 0.6,
// 0.7 gives 1.4 and so 1, 0.1 gives 0.2, 0.5 gives 1.
TEST_F(RendererTest, HalfOverlapsDoubleAndClampOnTheCurrentQuadOnly) {
    addQuads(1);
    const struct {
        ofParameter<float>* half;
        float value;
        qzHomoOverlap expected;
    } cases[] = {
        {&renderer->halfLeftOverlap, 0.3f, {0.6f, 0, 0, 0}},
        {&renderer->halfRightOverlap, 0.7f, {0.6f, 1, 0, 0}},
        {&renderer->halfTopOverlap, 0.1f, {0.6f, 1, 0.2f, 0}},
        {&renderer->halfBottomOverlap, 0.5f, {0.6f, 1, 0.2f, 1}},
    };
    // The cases run in order and the expected overlaps accumulate, so each one also checks that
    // setting one side leaves the sides set earlier unchanged.
    for (const auto& c : cases) {
        *c.half = c.value;
        const qzHomoOverlap o = homo(0)->getSeamlessUnit().getOverlap();
        EXPECT_FLOAT_EQ(o.left, c.expected.left);
        EXPECT_FLOAT_EQ(o.right, c.expected.right);
        EXPECT_FLOAT_EQ(o.top, c.expected.top);
        EXPECT_FLOAT_EQ(o.bottom, c.expected.bottom);
        // The grid of the quad gets the same overlap as its seamless unit.
        EXPECT_FLOAT_EQ(homo(0)->getGrid().getOverlap().top, c.expected.top);
    }
    // The second quad is not current, so none of its four sides is touched.
    const qzHomoOverlap other = homo(1)->getSeamlessUnit().getOverlap();
    EXPECT_EQ(other.left + other.right + other.top + other.bottom, 0.0f);
}

TEST_F(RendererTest, ROIGoesToTheCurrentQuadClamped) {
    // The rectangle is cut to the unit square: x -0.1 becomes 0, the right edge 1.4 becomes 1, the
    // bottom edge 0.5 + 0.8 = 1.3 becomes 1, leaving height 0.5.
    renderer->roi = ofRectangle(-0.1f, 0.5f, 1.5f, 0.8f);
    EXPECT_EQ(homo(0)->getSeamlessUnit().getROI(), ofRectangle(0, 0.5f, 1, 0.5f));
}

TEST_F(RendererTest, GlobalApplyingDecidesWhichQuadsAKeyReaches) {
    addQuads(2);
    // Only the left border is chosen, so each pass also checks that a key change leaves the right
    // border alone.
    renderer->border = Border(qzHomoOverlap::LEFT_BORDER);
    for (bool global : {false, true}) {
        SCOPED_TRACE(global);
        renderer->globalApplying = global;
        // Every quad gets the default keys again, so the second pass does not start from the first
        // pass's change.
        for (int i = 0; i < 3; ++i)
            homo(i)->getSeamlessUnit().setColorKeys(Border(qzHomoOverlap::ALL_BORDER), kDefaultKeys);
        // Setting the third slider changes the third key of the chosen border: 0.5 becomes 0.4.
        renderer->colorKeys[2] = 0.4f;
        const Keys changed{1.0f, 0.75f, 0.4f, 0.25f, 0.0f};
        EXPECT_EQ(keysOf(homo(0), qzHomoOverlap::LEFT_BORDER), changed);
        EXPECT_EQ(keysOf(homo(0), qzHomoOverlap::RIGHT_BORDER), kDefaultKeys);
        // The other quads follow the change only when global applying is on.
        for (int i = 1; i < 3; ++i)
            EXPECT_EQ(keysOf(homo(i), qzHomoOverlap::LEFT_BORDER), global ? changed : kDefaultKeys);
    }
}

TEST_F(RendererTest, ChoosingABorderLoadsThatBordersList) {
    addQuads(1);
    const Keys left{0.9f, 0.1f};
    // A list of seven keys, longer than the five sliders, still comes back whole from
    // getSliderValues.
    const Keys right{1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.1f, 0.05f};
    for (int i = 0; i < 2; ++i) {
        homo(i)->getSeamlessUnit().setColorKeys(Border(qzHomoOverlap::LEFT_BORDER), left);
        homo(i)->getSeamlessUnit().setColorKeys(Border(qzHomoOverlap::RIGHT_BORDER), right);
    }
    homo(1)->getSeamlessUnit().setColorKeys(Border(qzHomoOverlap::TOP_BORDER), Keys{0.5f, 0.5f, 0.5f});

    renderer->border = Border(qzHomoOverlap::RIGHT_BORDER);
    EXPECT_EQ(renderer->getSliderValues(), right);
    // The fifth slider shows the fifth key of the right list, 0.2.
    EXPECT_EQ(renderer->colorKeys[4].get(), 0.2f);
    EXPECT_EQ(keysOf(homo(0), qzHomoOverlap::RIGHT_BORDER), right);
    EXPECT_EQ(keysOf(homo(0), qzHomoOverlap::LEFT_BORDER), left);

    // Back to a shorter list: the sliders past its end change nothing.
    renderer->border = Border(qzHomoOverlap::LEFT_BORDER);
    EXPECT_EQ(renderer->getSliderValues(), left);
    EXPECT_EQ(renderer->colorKeys[1].get(), 0.1f);
    // The left list has two keys, so the fourth slider has no key to write, and the list stays
    // unchanged.
    renderer->colorKeys[3] = 0.7f;
    EXPECT_EQ(keysOf(homo(0), qzHomoOverlap::LEFT_BORDER), left);

    // With global applying, the chosen border's list of the current quad goes to every quad.
    renderer->border = Border(qzHomoOverlap::TOP_BORDER);
    // Global applying is on by default, so choosing the top border copies the current quad's
    // default top list over the second quad's 0.5, 0.5, 0.5.
    EXPECT_EQ(keysOf(homo(1), qzHomoOverlap::TOP_BORDER), kDefaultKeys);
}

TEST_F(RendererTest, FocusSyncsTheSlidersAndAllBorderFallsBackToTheDefaultKeys) {
    addQuads(1);
    const Keys odd{1.0f, 0.3f, 0.0f};
    homo(1)->getSeamlessUnit().setColorKeys(Border(qzHomoOverlap::BOTTOM_BORDER), odd);
    homo(1)->getSeamlessUnit().setROI(ofRectangle(0.5f, 0, 0.5f, 1));
    homo(1)->setOverlap(qzHomoOverlap(0.2f, 0, 0, 0.4f));

    HomoUIFocusEventArgs focus;
    focus.homoUI = homo(1);
    // Raising the quad's focused event makes it current and copies its ROI, halved overlaps and
    // keys into the sliders.
    ofNotifyEvent(homo(1)->focused, focus, homo(1));
    EXPECT_EQ(renderer->getCurrentHomo(), homo(1));
    EXPECT_EQ(renderer->roi.get(), ofRectangle(0.5f, 0, 0.5f, 1));
    // The quad's overlap 0.2 on the left and 0.4 at the bottom show as halves 0.1 and 0.2.
    EXPECT_FLOAT_EQ(renderer->halfLeftOverlap, 0.1f);
    EXPECT_FLOAT_EQ(renderer->halfBottomOverlap, 0.2f);
    // The chosen border is still ALL_BORDER, so the sliders show the default keys, and those
    // overwrite the quad's bottom list of 1, 0.3, 0.
    EXPECT_EQ(renderer->getSliderValues(), kDefaultKeys);
    EXPECT_EQ(keysOf(homo(1), qzHomoOverlap::BOTTOM_BORDER), kDefaultKeys);

    // Pressing the other quad with a bottom border chosen hands its list to every quad.
    renderer->border = Border(qzHomoOverlap::BOTTOM_BORDER);
    homo(0)->getSeamlessUnit().setColorKeys(Border(qzHomoOverlap::BOTTOM_BORDER), odd);
    focus.homoUI = homo(0);
    ofNotifyEvent(homo(0)->focused, focus, homo(0));
    // Focusing the first quad with the bottom border chosen sends its bottom list to every quad,
    // so the second quad ends with it too.
    EXPECT_EQ(keysOf(homo(1), qzHomoOverlap::BOTTOM_BORDER), odd);
}

TEST_F(RendererTest, FlipYReachesExistingQuadsOnly) {
    // The flag is handed only to the quads that exist when it is set, so the quad added afterwards
    // is not flipped.
    renderer->flipY = true;
    addQuads(1);
    EXPECT_TRUE(homo(0)->getSeamlessUnit().yFlip);
    EXPECT_FALSE(homo(1)->getSeamlessUnit().yFlip);
    // Assigning the same value again still reaches every quad, including the new one.
    renderer->flipY = true;
    EXPECT_TRUE(homo(1)->getSeamlessUnit().yFlip);
}

TEST_F(RendererTest, FullscreenAndCursorWaitForTheFrameStep) {
    EXPECT_FALSE(renderer->isFullscreenDirty());
    // Hiding the cursor alone does not mark the fullscreen state dirty.
    renderer->hideCursor = true;
    EXPECT_FALSE(renderer->isFullscreenDirty());
    renderer->fullscreen = true;
    EXPECT_TRUE(renderer->isFullscreenDirty());
    // The frame step carries out the pending fullscreen change and clears the flag.
    renderer->refresh();
    EXPECT_FALSE(renderer->isFullscreenDirty());
}

TEST_F(RendererTest, QuadMouseEventsAreRaisedAgainByTheRenderer) {
    MouseRecorder pressed, dragged, released;
    ofAddListener(renderer->texPressed, &pressed, &MouseRecorder::onEvent);
    ofAddListener(renderer->texDragged, &dragged, &MouseRecorder::onEvent);
    ofAddListener(renderer->texReleased, &released, &MouseRecorder::onEvent);
    qzMouseEventArgs args;
    args.container = homo(0);
    args.x = 0.25f;
    args.y = 0.5f;
    // The button and scroll values are set on the quad's event so the test can check which of them
    // the renderer passes on.
    args.button = 2;
    args.scrollX = 3;
    ofNotifyEvent(homo(0)->texPressed, args, homo(0));
    ofNotifyEvent(homo(0)->texDragged, args, homo(0));
    ofNotifyEvent(homo(0)->texReleased, args, homo(0));
    for (MouseRecorder* r : {&pressed, &dragged, &released}) {
        ASSERT_EQ(r->events.size(), 1u);
        const qzMouseEventArgs& e = r->events[0];
        // The re-raised event names the renderer as its container, with the coordinates and button
        // unchanged.
        EXPECT_EQ(e.container, renderer.get());
        EXPECT_EQ(e.x, 0.25f);
        EXPECT_EQ(e.y, 0.5f);
        EXPECT_EQ(e.button, 2);
        // The scroll values are not passed on: 3 arrives as 0.
        EXPECT_EQ(e.scrollX, 0.0f);
        EXPECT_EQ(e.scrollY, 0.0f);
    }
    // clearHomos empties both the quad list and the children and clears the current quad.
    renderer->clearHomos();
    EXPECT_TRUE(renderer->getChildren().empty());
    EXPECT_TRUE(renderer->getHomos().empty());
    EXPECT_EQ(renderer->getCurrentHomo(), nullptr);
}

TEST_F(RendererTest, DestroyedRendererLeavesNoListenerOnItsParameters) {
    addQuads(2);
    // The copied group and the new references share the renderer's parameters, so they outlive the
    // renderer.
    ofParameterGroup tree = renderer->getParameters();
    std::vector<std::shared_ptr<ofAbstractParameter>> kept;
    for (const auto& p : tree)
        kept.push_back(p->newReference());
    ofParameterGroup sub = tree.getGroup(11);
    ofParameter<float> half = sub.get<float>("Half Left Overlap");
    // Before the renderer is destroyed, its listeners are still on the overlap slider.
    EXPECT_GT(half.getNumListeners(), 0u);
    ofParameter<bool> addCopy = renderer->add;
    // Destroying the renderer must detach every listener; otherwise setting a kept parameter would
    // call into freed memory.
    renderer.reset();
    EXPECT_EQ(half.getNumListeners(), 0u);
    EXPECT_EQ(addCopy.getNumListeners(), 0u);
    half = 0.4f; // the panel may still change them
    addCopy = true;
    EXPECT_TRUE(addCopy);
}

TEST_F(RendererTest, TabCyclesThroughTheQuadsInCreationOrder) {
    addQuads(2);
    // nextHomo moves along the list in creation order.
    renderer->nextHomo();
    EXPECT_EQ(renderer->getCurrentHomo(), homo(1));
    renderer->nextHomo();
    EXPECT_EQ(renderer->getCurrentHomo(), homo(2));
    // From the last quad it wraps to the first, and the selection moves with it.
    renderer->nextHomo();
    EXPECT_EQ(renderer->getCurrentHomo(), homo(0));
    EXPECT_TRUE(homo(0)->isSelected());
    EXPECT_FALSE(homo(2)->isSelected());

    // With no quads, nextHomo leaves the current quad empty.
    make(0, 0);
    renderer->nextHomo();
    EXPECT_EQ(renderer->getCurrentHomo(), nullptr);
}

struct LayoutCase {
    int quads;
    std::vector<ofRectangle> rects;
};

// The same fixture, run once for each quad count listed below.
class RendererLayoutTest : public RendererTest, public ::testing::WithParamInterface<LayoutCase> {};

// A renderer of n rows by 1 column has n quads; reset lays them out on a near-square grid and puts
// each quad in the middle half of its cell.
TEST_P(RendererLayoutTest, ResetPlacesEveryQuadInTheMiddleHalfOfItsCell) {
    const LayoutCase& c = GetParam();
    make(c.quads, 1);
    ASSERT_EQ(renderer->getHomos().size(), c.rects.size());
    for (std::size_t i = 0; i < c.rects.size(); ++i) {
        SCOPED_TRACE(i);
        const ofRectangle r = layoutRect(homo(static_cast<int>(i)));
        EXPECT_NEAR(r.x, c.rects[i].x, 1e-6);
        EXPECT_NEAR(r.y, c.rects[i].y, 1e-6);
        EXPECT_NEAR(r.width, c.rects[i].width, 1e-6);
        EXPECT_NEAR(r.height, c.rects[i].height, 1e-6);
        const qzHomoUI* q = homo(static_cast<int>(i));
        // Each quad is reset to a 1 x 1 grid with four control points and a 25 x 25 texture
        // subdivision.
        EXPECT_EQ(q->getGrid().getRows(), 1);
        EXPECT_EQ(q->getGrid().getNumPoints(), 4);
        EXPECT_EQ(q->getTexRows(), 25);
        EXPECT_EQ(q->getTexCols(), 25);
        EXPECT_TRUE(q->isCtrlPntRearrangedByHomo());
    }
    EXPECT_EQ(renderer->getCurrentHomo(), homo(0));
}

namespace {

// Builds the expected rectangles row by row, left to right, and stops at n, so a last row that is
// only partly filled has no rectangles for its empty cells.
std::vector<ofRectangle> gridRects(std::vector<float> xs, std::vector<float> ys, float w, float h, int n) {
    std::vector<ofRectangle> out;
    for (float y : ys)
        for (float x : xs)
            if (static_cast<int>(out.size()) < n) out.emplace_back(x, y, w, h);
    return out;
}

} // namespace

// Five quads use 3 x 2 cells: a cell is 1/3 wide, its middle half is 1/6 wide and starts 1/12 in,
// giving x = 1/12, 5/12, 2/3 + 1/12 = 0.75; ten quads use 4 x 3 cells in the same way.
INSTANTIATE_TEST_SUITE_P(
    Counts, RendererLayoutTest,
    ::testing::Values(LayoutCase{1, {{0.25f, 0.25f, 0.5f, 0.5f}}},
                      LayoutCase{2, {{0.125f, 0.25f, 0.25f, 0.5f}, {0.625f, 0.25f, 0.25f, 0.5f}}},
                      LayoutCase{3, gridRects({0.125f, 0.625f}, {0.125f, 0.625f}, 0.25f, 0.25f, 3)},
                      LayoutCase{
                          5, gridRects({1 / 12.0f, 5 / 12.0f, 0.75f}, {0.125f, 0.625f}, 1 / 6.0f, 0.25f, 5)},
                      LayoutCase{10, gridRects({0.0625f, 0.3125f, 0.5625f, 0.8125f},
                                               {1 / 12.0f, 5 / 12.0f, 0.75f}, 0.125f, 1 / 6.0f, 10)}));

TEST_F(RendererTest, ResetKeepsKeysAndFlipButRestoresTheRest) {
    addQuads(1);
    // Global applying is turned off, so the second quad's own key list is not overwritten by
    // another quad's.
    renderer->globalApplying = false;
    homo(1)->getSeamlessUnit().setColorKeys(Border(qzHomoOverlap::TOP_BORDER), Keys{0.2f, 0.1f});
    homo(1)->getSeamlessUnit().yFlip = true;
    homo(1)->getSeamlessUnit().setROI(ofRectangle(0.1f, 0.1f, 0.5f, 0.5f));
    homo(1)->setOverlap(qzHomoOverlap(0.3f, 0.3f, 0, 0));
    homo(1)->setTexSubdivision(3, 4);
    homo(1)->splitHorizontal();
    // Reset restores the ROI, the overlap, the grid and the subdivision, but keeps the colour keys
    // and the y flip.
    renderer->resetSetting();
    EXPECT_EQ(keysOf(homo(1), qzHomoOverlap::TOP_BORDER), (Keys{0.2f, 0.1f}));
    EXPECT_TRUE(homo(1)->getSeamlessUnit().yFlip);
    EXPECT_EQ(homo(1)->getSeamlessUnit().getROI(), ofRectangle(0, 0, 1, 1));
    EXPECT_EQ(homo(1)->getSeamlessUnit().getOverlap().left, 0.0f);
    EXPECT_EQ(homo(1)->getGrid().getRows(), 1);
    EXPECT_EQ(homo(1)->getTexRows(), 25);
    EXPECT_TRUE(homo(1)->isCtrlPntRearrangedByHomo());
}

TEST_F(RendererTest, DisplayFlagsFollowTheCurrentQuad) {
    addQuads(2);
    renderer->ctrlRectsVisible = true;
    renderer->textureVisible = false;
    // syncParameters pushes the display flags to every quad; only the current quad is selected.
    for (bool currentOnly : {false, true}) {
        SCOPED_TRACE(currentOnly);
        renderer->showCurrentOnly = currentOnly;
        renderer->syncParameters();
        for (int i = 0; i < 3; ++i) {
            const bool current = i == 0;
            EXPECT_EQ(homo(i)->isSelected(), current);
            // With showCurrentOnly on, only the current quad shows its control rectangles;
            // otherwise every quad shows them.
            EXPECT_EQ(homo(i)->isCtrlRectsVisible(), currentOnly ? current : true);
            EXPECT_FALSE(homo(i)->isTextureVisible());
        }
    }
}

TEST(RendererFrameRate, ReadoutRoundsHalfUp) {
    // The readout rounds half up (59.5 gives 60), clamps a huge value at the largest int and shows
    // NaN as 0.
    const struct {
        float fps;
        int shown;
    } cases[] = {{59.6f, 60}, {59.4f, 59}, {59.5f, 60}, {0.0f, 0}, {1e20f, 2147483647}, {NAN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(qzHomoRendererUI::frameRateReadout(c.fps), c.shown) << c.fps;
}

// What the quads show after the hand-out is the GL test's (renderer_gl_test.cpp).
TEST_F(RendererTest, NewTexturesWaitForTheNextFrameStep) {
    qzTextureSet none;
    renderer->refresh();
    ASSERT_FALSE(renderer->isTexturesDirty());
    // Handing over a texture set only marks it dirty; the set is given to the quads at the next
    // frame step.
    renderer->setTextures(none);
    EXPECT_TRUE(renderer->isTexturesDirty());
    renderer->refresh();
    EXPECT_FALSE(renderer->isTexturesDirty());
}

namespace {

// A window that reports what the test sets and records what the renderer asks of it.
struct FakeWindow : qztest::StubWindow {
    // The reported starting window rectangle is 10, 20 with size 800 x 600.
    FakeWindow() {
        position.set(10, 20);
        size.set(800, 600);
    }
    // Each call the renderer makes is recorded as text, so the test can compare the calls and
    // their order.
    void setWindowPosition(int x, int y) override {
        calls.push_back("position " + std::to_string(x) + " " + std::to_string(y));
    }
    void setWindowShape(int w, int h) override {
        calls.push_back("shape " + std::to_string(w) + " " + std::to_string(h));
    }
    void setFullscreen(bool on) override { calls.push_back(on ? "fullscreen" : "windowed"); }

    std::vector<std::string> calls;
};

} // namespace

TEST(RendererWindowRect, AMinimisedWindowAndEmptySizesAreNeverTaken) {
    TempDataRoot data;
    auto fake = std::make_shared<FakeWindow>();
    {
        qzHomoRendererUI renderer(1, 1, fake);
        EXPECT_EQ(renderer.getWindowRect(), ofRectangle(10, 20, 800, 600));
        // A size of 0 x 0 must not replace the remembered rectangle at the next frame step.
        fake->size.set(0, 0); // minimised
        fake->position.set(-32000, -32000);
        renderer.refresh();
        EXPECT_EQ(renderer.getWindowRect(), ofRectangle(10, 20, 800, 600));

        fake->calls.clear();
        // X is far off any screen, Y has a fraction, W is zero and H is valid.
        data.write("w.xml", "<X>5e9</X><Y>-7.9</Y><W>0</W><H>480</H>");
        renderer.loadSetting("w.xml"); // a position past any screen is clamped; W 0 keeps 800
        // The X value is clamped to 16384, -7.9 is cut to -7, and the zero width keeps the
        // remembered 800.
        EXPECT_EQ(fake->calls, (std::vector<std::string>{"position 16384 -7", "shape 800 480"}));

        fake->calls.clear();
        renderer.keyPressed(OF_KEY_F11); // on: nothing moves yet
        renderer.keyPressed(OF_KEY_F11); // off: back to the remembered rectangle
        EXPECT_EQ(fake->calls, (std::vector<std::string>{"position 16384 -7", "shape 800 480"}));
        renderer.refresh();
        // Leaving fullscreen is done by the next frame step, and its last call switches the window
        // back to windowed mode.
        EXPECT_EQ(fake->calls.back(), "windowed");
    }
}
