/*
 * Tests the GUI kit in a real window from GuiWindowTest. It covers XML save and load of a
 * parameter tree, group layout arithmetic, mouse handling of sliders, toggles and group headers,
 * and widget events running ahead of the app's priority. It also covers stencil image loading and
 * which window mouse listeners attach to. Mouse tests show() the group and drive input through the
 * fixture, so events take the window's GLFW path. Layout numbers assume 200-wide elements, 18-high
 * rows with a gap of 1, and a bare group height of 23.
 */
#include "GuiTestCounters.h"
#include "GuiWindowTest.h"

#include "ofAppRunner.h"
#include "ofFileUtils.h"
#include "ofImage.h"
#include "ofxGui.h"
#include "qzFileSizeLimit.h"

#include <GLFW/glfw3.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The vertical middle of a widget's row, where the mouse tests aim their presses.
float centreY(const ofxBaseGui& w) {
    return w.getShape().y + w.getHeight() * 0.5f;
}

// Reads the whole file as raw bytes; a missing file yields an empty string, which still compares.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

using ofxGuiTest = GuiWindowTest;
namespace fs = std::filesystem;

// ---- the parameter tree as XML ----

TEST(ofxGuiXml, EscapedNamesAreElementSafe) {
    // Each pair is a name and its expected element name. Spaces, '&' and parentheses become '_', a
    // leading digit gains '_', an empty name becomes '_', and '.' is kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Lock Hotkey", "Lock_Hotkey"},
        {"ROI & Overlay", "ROI___Overlay"},
        {"V Sync.", "V_Sync."},
        {"(tab)", "_tab_"},
        {"3D", "_3D"},
        {"", "_"},
        {"plain", "plain"},
    };
    for (const auto& [name, escaped] : cases)
        EXPECT_EQ(ofxBaseGui::escapeName(name), escaped) << name;
}

TEST_F(ofxGuiTest, SaveAndLoadRoundTripTheParameterTree) {
    ofParameter<bool> lock("Lock Hotkey", false);
    ofParameter<int> fps("Target FPS", 60, 0, 120);
    ofParameter<int> current("Current FPS", 60, 0, 120);
    current.setSerializable(false);
    ofParameter<float> half("Half Left Overlap", 0.25f, 0, 1);
    ofParameter<std::string> note("Note", "two words");
    ofParameterGroup inner("ROI & Overlay", half, note);
    ofParameterGroup root("Seamless Settings", lock, fps, current, inner);

    ofxGuiGroup gui(root, "gui.xml");
    // The file goes into this test's temporary data folder, so tests never share a saved file.
    ASSERT_TRUE(gui.saveToFile("gui.xml"));

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(ofToDataPath("gui.xml").c_str()));
    // The root element is the group's escaped name, and sub-groups nest as child elements under
    // their own escaped names.
    const pugi::xml_node top = doc.child("Seamless_Settings");
    ASSERT_TRUE(top);
    EXPECT_EQ(std::string(top.child("Lock_Hotkey").text().get()), lock.toString());
    EXPECT_EQ(std::string(top.child("Target_FPS").text().get()), "60");
    EXPECT_FALSE(top.child("Current_FPS")) << "non-serialisable parameters stay out";
    EXPECT_EQ(std::string(top.child("ROI___Overlay").child("Half_Left_Overlap").text().get()),
              half.toString());
    EXPECT_EQ(std::string(top.child("ROI___Overlay").child("Note").text().get()), "two words");

    // Every value is changed, the unsaved one included, so the load can be seen to restore only
    // what the file holds.
    lock = true;
    fps = 30;
    current = 7;
    half = 0.5f;
    note = "changed";
    ASSERT_TRUE(gui.loadFromFile("gui.xml"));
    EXPECT_FALSE(lock.get());
    EXPECT_EQ(fps.get(), 60);
    EXPECT_EQ(current.get(), 7) << "a parameter left out of the file keeps its value";
    EXPECT_FLOAT_EQ(half.get(), 0.25f);
    EXPECT_EQ(note.get(), "two words");
}

TEST_F(ofxGuiTest, UnreadableFilesChangeNothing) {
    ofParameter<int> fps("Target FPS", 60, 0, 120);
    ofParameterGroup root("Settings", fps);
    ofxGuiGroup gui(root, "gui.xml");
    {
        // The document has no closing root tag, so parsing it must fail.
        std::ofstream bad(ofToDataPath("bad.xml"));
        bad << "<Settings><Target_FPS>5</Target_FPS>";
    }
    fps = 42;
    // A missing file and a malformed one both report false, and fps keeps 42 rather than taking
    // the 5 in bad.xml.
    EXPECT_FALSE(gui.loadFromFile("missing.xml"));
    EXPECT_FALSE(gui.loadFromFile("bad.xml"));
    EXPECT_EQ(fps.get(), 42);
}

TEST_F(ofxGuiTest, ASaveCutShortLeavesThePreviousFileWhole) {
    ofParameter<std::string> note("Note", "short");
    ofParameterGroup root("Settings", note);
    ofxGuiGroup gui(root, "gui.xml");
    ASSERT_TRUE(gui.saveToFile("gui.xml"));
    const std::string before = readFile(ofToDataPath("gui.xml"));

    // 65536 characters, far more than the 4096-byte limit applied below, so the write cannot
    // finish.
    note = std::string(1 << 16, 'x');
    bool saved = true;
    // The save runs under the helper with a 4096 limit. The checks that follow require it to fail,
    // the old file to stay byte for byte, and no extra file to remain.
    ASSERT_NO_FATAL_FAILURE(qztest::underFileSizeLimit(4096, [&] { saved = gui.saveToFile("gui.xml"); }));
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(ofToDataPath("gui.xml")), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dataDir()), fs::directory_iterator()), 1)
        << "no temporary file left";

    // The kept file still loads and restores the short value.
    ASSERT_TRUE(gui.loadFromFile("gui.xml"));
    EXPECT_EQ(note.get(), "short");
}

// ---- layout ----

TEST_F(ofxGuiTest, GroupStacksFitsAndClosesWithoutMovingElements) {
    ofParameter<float> a("a", 0, 0, 1), c("c", 0, 0, 1);
    ofParameter<bool> t("t", false);
    ofParameterGroup innerParams("inner", t);
    ofParameterGroup params("outer", a, innerParams, c);
    ofxGuiGroup gui(params, "gui.xml", 10, 10);

    // The height of a group showing no elements: 23. It is what a minimized group and a cleared
    // group both measure.
    const float closed = 18 + 1 + 3 + 1;
    ASSERT_EQ(gui.getNumControls(), 3u);
    ofxBaseGui* sliderA = gui.getControl("a");
    auto* inner = dynamic_cast<ofxGuiGroup*>(gui.getControl("inner"));
    ofxBaseGui* sliderC = gui.getControl("c");
    ASSERT_TRUE(sliderA && inner && sliderC);
    ofxBaseGui* toggle = inner->getControl("t");
    ASSERT_TRUE(toggle);

    // Top level: the group has no parent, so plain elements keep their own width at the left.
    EXPECT_EQ(sliderA->getShape(), ofRectangle(10, 10 + closed, 200, 18));
    // A sub-group keeps its width; its elements are fitted to 0.98 of this group's width, at the
    // sub-group's right edge.
    EXPECT_FLOAT_EQ(inner->getWidth(), 200);
    EXPECT_FLOAT_EQ(inner->getShape().x, 10);
    EXPECT_FLOAT_EQ(toggle->getWidth(), 200 * 0.98f);
    EXPECT_FLOAT_EQ(toggle->getShape().x + toggle->getWidth(), 10 + 200);
    // An open sub-group is its 23 plus one 18-high row with its gap of 1: 42.
    EXPECT_FLOAT_EQ(inner->getHeight(), closed + 18 + 1);
    EXPECT_FLOAT_EQ(sliderC->getShape().y, inner->getShape().y + inner->getHeight() + 1);
    // Outer total: 23, plus 19 for a, plus 43 for inner and its gap, plus 19 for c, giving 104.
    EXPECT_FLOAT_EQ(gui.getHeight(), closed + (18 + 1) + (inner->getHeight() + 1) + (18 + 1));

    const ofRectangle toggleBefore = toggle->getShape();
    const float outerOpen = gui.getHeight();
    inner->minimize();
    EXPECT_FLOAT_EQ(inner->getHeight(), closed);
    EXPECT_EQ(toggle->getShape(), toggleBefore) << "closing moves no element";
    // Minimizing shrinks inner from 42 to 23, so the outer group shrinks by the same 19 and c
    // moves up.
    EXPECT_FLOAT_EQ(gui.getHeight(), outerOpen - (18 + 1)) << "the parent is told";
    EXPECT_FLOAT_EQ(sliderC->getShape().y, inner->getShape().y + closed + 1);
    inner->maximize();
    EXPECT_FLOAT_EQ(gui.getHeight(), outerOpen);
    EXPECT_EQ(toggle->getShape(), toggleBefore);

    gui.clear();
    EXPECT_EQ(gui.getNumControls(), 0u);
    // After clear only the bare group height is left: 23.
    EXPECT_FLOAT_EQ(gui.getHeight(), closed);
}

TEST_F(ofxGuiTest, MovingAGroupMovesItsElements) {
    ofParameter<float> a("a", 0, 0, 1);
    ofParameterGroup params("g", a);
    ofxGuiGroup gui(params, "gui.xml", 10, 10);
    const ofRectangle before = gui.getControl("a")->getShape();
    // Moving from (10, 10) to (110, 60) must shift every element by (100, 50).
    gui.setPosition(110, 60);
    ofRectangle expected = before;
    expected.x += 100;
    expected.y += 50;
    EXPECT_EQ(gui.getControl("a")->getShape(), expected);
}

// ---- mouse ----

TEST_F(ofxGuiTest, SliderFollowsPressAndDragWithinItsRange) {
    ofParameter<int> fps("fps", 60, 0, 120);
    ofParameter<float> gain("gain", 0.5f, 0, 1);
    ofParameterGroup params("g", fps, gain);
    ofxGuiGroup gui(params, "gui.xml", 10, 10);
    show(&gui);
    ofxBaseGui* intSlider = gui.getControl("fps");
    ofxBaseGui* floatSlider = gui.getControl("gain");

    struct Case {
        float pressAt, dragTo; // fractions of the width; outside 0..1 clamps
        int fps;
        float gain;
    };
    // First case: press at half the width, drag to a quarter, giving fps 30 of 0..120 and gain
    // 0.25. Drags to 1.5 or -0.5 clamp to the top or bottom of the range.
    const std::vector<Case> cases = {
        {0.5f, 0.25f, 30, 0.25f}, {0.1f, 1.5f, 120, 1.0f}, {0.9f, -0.5f, 0, 0.0f}, {0.75f, 0.75f, 90, 0.75f}};
    for (const Case& c : cases) {
        for (ofxBaseGui* s : {intSlider, floatSlider}) {
            const ofRectangle r = s->getShape();
            // A frame before each press, so the slider counts as drawn; widgets only take input
            // while on screen.
            frame();
            press(r.x + r.width * c.pressAt, centreY(*s));
            moveTo(r.x + r.width * c.dragTo, centreY(*s) + 40); // drags need not stay on the row
            release(r.x + r.width * c.dragTo, centreY(*s) + 40);
        }
        EXPECT_EQ(fps.get(), c.fps) << c.pressAt << " -> " << c.dragTo;
        // A tolerance of 0.005 on gain's 0..1 range.
        EXPECT_NEAR(gain.get(), c.gain, 1.0f / 200) << c.pressAt << " -> " << c.dragTo;
    }
}

TEST_F(ofxGuiTest, TogglePressFlipsAndDragsDoNot) {
    ofParameter<bool> a("a", false), b("b", false);
    ofParameterGroup params("g", a, b);
    ofxGuiGroup gui(params, "gui.xml", 10, 10);
    show(&gui);
    ofxBaseGui* ta = gui.getControl("a");
    ofxBaseGui* tb = gui.getControl("b");
    // x + 50 lands well inside the 200-wide toggle row.
    click(ta->getShape().x + 50, centreY(*ta));
    EXPECT_TRUE(a.get());
    EXPECT_FALSE(b.get());
    // Press on a (now true, so it flips back to false), drag to b and release there. The release
    // over b must not flip it.
    frame();
    press(ta->getShape().x + 50, centreY(*ta));
    moveTo(tb->getShape().x + 50, centreY(*tb));
    release(tb->getShape().x + 50, centreY(*tb));
    EXPECT_FALSE(a.get());
    EXPECT_FALSE(b.get()) << "dragging onto a toggle does not flip it";
}

TEST_F(ofxGuiTest, HeaderClickClosesAndOpensTheGroup) {
    ofParameter<bool> a("a", false);
    ofParameterGroup params("g", a);
    ofxGuiGroup gui(params, "gui.xml", 10, 10);
    show(&gui);
    // y 23 falls in the group's header, above the first element.
    const float headerY = 10 + 3 + 1 + 9;
    click(60, headerY);
    EXPECT_TRUE(gui.isMinimized());
    EXPECT_FLOAT_EQ(gui.getHeight(), 18 + 1 + 3 + 1);
    click(60, headerY);
    EXPECT_FALSE(gui.isMinimized());
    EXPECT_FALSE(a.get()) << "header clicks reach no element";
}

TEST_F(ofxGuiTest, WidgetsListenBeforeTheAppAndOnlyWhileDrawn) {
    ofParameter<bool> a("a", false);
    auto toggle = std::make_unique<ofxToggle>(a, 200, 18);
    toggle->setPosition(10, 10);
    // Counts presses that reach the app's priority, which means presses no widget used.
    AppCounter<ofMouseEventArgs> app(window->events().mousePressed);
    show(toggle.get());

    // y 19 is the middle of the toggle placed at y 10 with height 18.
    click(50, 19);
    EXPECT_TRUE(a.get());
    EXPECT_EQ(app.count(), 0) << "a used press stops before the app";
    // y 100 misses the toggle, so the press passes to the app.
    click(50, 100);
    EXPECT_EQ(app.count(), 1) << "a missed press goes on";

    // Drawn two frames ago: no longer on screen.
    hideAll();
    // After two frames with the toggle not drawn, it ignores the press: a stays true and the app's
    // count rises to 2.
    frame(2);
    press(50, 19);
    release(50, 19);
    EXPECT_TRUE(a.get());
    EXPECT_EQ(app.count(), 2);

    show(toggle.get());
    toggle->unregisterMouseEvents();
    // Drawn again but unregistered, the toggle ignores the click, and the app's count becomes 3.
    click(50, 19);
    EXPECT_TRUE(a.get()) << "unregistered widgets hear nothing";

    toggle->registerMouseEvents();
    // The listener count while registered, so the destructor can be seen to remove exactly one.
    const std::size_t listening = window->events().mousePressed.size();
    hideAll();
    toggle.reset();
    EXPECT_EQ(window->events().mousePressed.size(), listening - 1) << "a destroyed widget stops listening";
    click(50, 19);
    // With the toggle gone, the fourth press reaches the app.
    EXPECT_EQ(app.count(), 4);
}

TEST_F(ofxGuiTest, VectorAndColourSlidersFollowTheirValueBothWays) {
    ofParameter<ofVec2f> pos("pos", ofVec2f(0.25f, 0.5f), ofVec2f(0, 0), ofVec2f(1, 1));
    ofParameter<ofColor> tint("tint", ofColor(10, 20, 30, 255), ofColor(0, 0, 0, 0),
                              ofColor(255, 255, 255, 255));
    ofParameterGroup params("g", pos, tint);
    ofxGuiGroup gui(params, "gui.xml", 10, 10);
    show(&gui);
    ChangeCounter<ofVec2f> posChanges(pos);

    auto* vec = dynamic_cast<ofxVec2Slider*>(gui.getControl("pos"));
    auto* colour = dynamic_cast<ofxColorSlider*>(gui.getControl("tint"));
    ASSERT_TRUE(vec && colour);
    // Both sliders are groups whose components are float sliders, looked up by name.
    auto* y = dynamic_cast<ofxSlider<float>*>(vec->getControl("y"));
    auto* green = dynamic_cast<ofxSlider<float>*>(colour->getControl("g"));
    ASSERT_TRUE(y && green);
    EXPECT_FLOAT_EQ(*y, 0.5f);
    EXPECT_FLOAT_EQ(*green, 20);

    // A click three quarters along y moves only y, to 0.75, and the parameter fires one change.
    click(y->getShape().x + y->getWidth() * 0.75f, centreY(*y));
    EXPECT_NEAR(pos->y, 0.75f, 0.01f);
    EXPECT_FLOAT_EQ(pos->x, 0.25f);
    EXPECT_EQ(posChanges.count, 1);

    // Setting the parameter moves the slider too and counts as a second change; the colour does
    // the same through green.
    pos = ofVec2f(0.1f, 0.2f);
    EXPECT_FLOAT_EQ(*y, 0.2f);
    EXPECT_EQ(posChanges.count, 2);
    tint = ofColor(1, 2, 3, 4);
    EXPECT_FLOAT_EQ(*green, 2);
}

// A colour parameter made without limits spans each component's whole range: a click a
// quarter of the way along a component's slider sets it to a quarter of the limit.
TEST_F(ofxGuiTest, UnrangedColourSlidersSpanEveryComponentsRange) {
    ofParameter<ofColor> bytes("bytes", ofColor(10, 20, 30, 40));
    ofParameter<ofShortColor> shorts("shorts", ofShortColor(10, 20, 30, 40));
    ofParameter<ofFloatColor> floats("floats", ofFloatColor(0.1f, 0.2f, 0.3f, 0.4f));
    ofParameterGroup params("g", bytes, shorts, floats);
    ofxGuiGroup gui(params, "gui.xml", 10, 10);
    show(&gui);

    struct Case {
        const char* name;
        float limit;
        std::function<float()> green;
    };
    // Each limit is the full range of that colour type's component: 255 for bytes, 65535 for
    // shorts, 1 for floats.
    const std::vector<Case> cases = {
        {"bytes", 255, [&] { return float(bytes->g); }},
        {"shorts", 65535, [&] { return float(shorts->g); }},
        {"floats", 1, [&] { return floats->g; }},
    };
    for (const Case& c : cases) {
        auto* colour = dynamic_cast<ofxGuiGroup*>(gui.getControl(c.name));
        ASSERT_NE(colour, nullptr) << c.name;
        for (std::size_t i = 0; i < 4; ++i) {
            // All four components, by index, must span 0 to the limit.
            auto* component = dynamic_cast<ofxSlider<float>*>(colour->getControl(i));
            ASSERT_NE(component, nullptr) << c.name << " " << i;
            EXPECT_EQ(component->getMin(), 0) << c.name << " " << component->getName();
            EXPECT_EQ(component->getMax(), c.limit) << c.name << " " << component->getName();
        }
        const ofxBaseGui* green = colour->getControl(1);
        click(green->getShape().x + green->getWidth() * 0.25f, centreY(*green));
        // A quarter along gives, for bytes, 63.75 within 2.55, which is 1% of the limit.
        EXPECT_NEAR(c.green(), c.limit * 0.25f, c.limit / 100) << c.name;
    }
}

// ---- images ----

TEST_F(ofxGuiTest, StencilBitsBecomeOpaqueOrTransparentWhite) {
    // Pixel i uses bit i % 8 of byte i / 8, in rows of 6. So 0x05 sets pixels 0 and 2, 0x80 sets
    // pixel 15 at (3, 2), and 0x01 sets pixel 16 at (4, 2).
    const unsigned char bits[3] = {0x05, 0x80, 0x01}; // 6 × 4 pixels use 24 bits
    ofImage img;
    img.allocate(6, 4, OF_IMAGE_COLOR_ALPHA);
    ofxBaseGui::loadStencilFromHex(img, bits);
    for (int i = 0; i < 24; ++i) {
        const bool set = (bits[i / 8] >> (i % 8)) & 1;
        const ofColor c = img.getColor(i % 6, i / 6);
        EXPECT_EQ(c, ofColor(255, 255, 255, set ? 255 : 0)) << "pixel " << i;
    }
}

TEST_F(ofxGuiTest, MouseListenersLeaveTheWindowTheyWereRegisteredOn) {
    std::shared_ptr<ofAppGLFWWindow> other = openOtherWindow();
    ASSERT_TRUE(other);
    ofParameter<bool> a("a", false);
    // Listener counts before the toggle exists; constructing it adds one on the current window.
    const std::size_t here = window->events().mousePressed.size(),
                      there = other->events().mousePressed.size();
    auto toggle = std::make_unique<ofxToggle>(a, 200, 18);
    EXPECT_EQ(window->events().mousePressed.size(), here + 1);

    // The current window switches before the unregister. The count check requires the toggle to
    // leave the window it registered on, not the current one.
    ofGetMainLoop()->setCurrentWindow(other);
    toggle->unregisterMouseEvents();
    EXPECT_EQ(window->events().mousePressed.size(), here);
    toggle->registerMouseEvents(); // now on the other window
    ofGetMainLoop()->setCurrentWindow(window);
    EXPECT_EQ(other->events().mousePressed.size(), there + 1);
    // Destroying the toggle removes its listener from the other window only; the first window's
    // count is unchanged.
    toggle.reset();
    EXPECT_EQ(other->events().mousePressed.size(), there);
    EXPECT_EQ(window->events().mousePressed.size(), here);
    // The test closes the second window itself, as openOtherWindow expects.
    other->close();
}
