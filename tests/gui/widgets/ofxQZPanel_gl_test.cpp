/*
 * Drives an ofxQZPanel built over the shared RendererTree parameters with pressed, moved and
 * released mouse events. A press on the header grabs the panel and drags it with its elements;
 * presses below the header reach the elements. The load and save icons read and write settings.xml
 * only when they are shown, and a release on the panel does not reach the app. The fixture makes a
 * fresh panel per test, shows it and draws one frame; TearDown hides every shown widget before the
 * window fixture's own teardown. Other tests check the icon stencils and boxes, the header
 * blending, and a snapshot drawn into a frame buffer.
 */
#include "GuiWindowTest.h"
#include "WidgetTestSupport.h"

#include "ofFbo.h"
#include "ofFileUtils.h"
#include "ofGraphics.h"
#include "ofxQZPanel.h"
#include "ofxToggle.h"

#include <pugixml.hpp>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Counts firings of a void event. It registers in the constructor and unregisters in the
// destructor, so it must not outlive the event it refers to.
struct VoidCounter {
    explicit VoidCounter(ofEvent<void>& e_) : e(e_) { ofAddListener(e, this, &VoidCounter::on); }
    ~VoidCounter() { ofRemoveListener(e, this, &VoidCounter::on); }
    void on() { ++count; }
    ofEvent<void>& e;
    int count = 0;
};

// Expected stencils for the two static icons, compared in IconStencilsAndTheirBoxes: 72 bits each,
// for a 9 × 8 image.
const unsigned char loadBits[9] = {0x38, 0x88, 0x0A, 0x06, 0x7E, 0x60, 0x50, 0x11, 0x1C};
const unsigned char saveBits[9] = {0xFF, 0x4A, 0x95, 0xEA, 0x15, 0xA8, 0x57, 0xA9, 0x7F};

class PanelTest : public GuiWindowTest {
protected:
    // Shown widgets are hidden while the panel still exists, before the window fixture tears down.
    void TearDown() override {
        hideAll();
        GuiWindowTest::TearDown();
    }
    // Replaces any earlier panel. showIcons is set ahead of setup, and one frame is drawn before
    // the panel is handed back.
    ofxQZPanel& makePanel(bool icons) {
        panel = std::make_unique<ofxQZPanel>();
        panel->showIcons = icons;
        panel->setup(tree.root, "settings.xml", 10, 10);
        show(panel.get());
        frame();
        return *panel;
    }
    // x chooses the horizontal centre; false gives the vertical one.
    float centre(const ofRectangle& r, bool x) const {
        return x ? r.x + r.width * 0.5f : r.y + r.height * 0.5f;
    }
    // Resolved through ofToDataPath, the same data-folder path as the name passed to setup.
    bool fileExists() const { return std::filesystem::exists(ofToDataPath("settings.xml")); }

    RendererTree tree;
    std::unique_ptr<ofxQZPanel> panel;
};

} // namespace

TEST_F(PanelTest, HeaderGrabDragsThePanelWithItsElements) {
    ofxQZPanel& p = makePanel(false);
    ofxBaseGui* first = p.getControl("Monitor Mode");
    const ofRectangle firstBefore = first->getShape();
    // (100, 15) is 5 pixels below the panel's top at y 10, inside its header row.
    press(100, 15);
    EXPECT_TRUE(p.isGrabbed());
    for (int step = 1; step <= 5; ++step) {
        // Each step moves 10 right and 6 down, so after step k the panel sits at (10 + 10k, 10 +
        // 6k); step 5 ends at (60, 40).
        moveTo(100 + 10 * step, 15 + 6 * step);
        // The grab point stays under the mouse.
        EXPECT_FLOAT_EQ(p.getShape().x, 10 + 10 * step);
        EXPECT_FLOAT_EQ(p.getShape().y, 10 + 6 * step);
    }
    // Released at the last point, 50 right of and 30 below the press, so the elements have moved
    // by the same offset.
    release(150, 45);
    EXPECT_FALSE(p.isGrabbed());
    EXPECT_FLOAT_EQ(first->getShape().x, firstBefore.x + 50);
    EXPECT_FLOAT_EQ(first->getShape().y, firstBefore.y + 30);
    moveTo(300, 300);
    EXPECT_FLOAT_EQ(p.getShape().x, 60) << "no drag after the release";
}

// Elements stack from just under the header whether or not anything restacked them since
// they were added, and the last one ends a pixel above the border's bottom edge.
TEST_F(PanelTest, ElementsStackUnderTheHeaderAndEndInsideTheBorder) {
    ofxQZPanel& p = makePanel(false);
    float y = p.getShape().y + 1 + 18 + 1; // a pixel above the header, the header, the spacing
    for (std::size_t i = 0; i < p.getNumControls(); ++i) {
        const ofRectangle r = p.getControl(i)->getShape();
        EXPECT_FLOAT_EQ(r.y, y) << p.getControl(i)->getName();
        // Each element's height plus one pixel of spacing gives the next element's top.
        y += r.height + 1;
    }
    // The border ends spacingNextElement (3) above the panel's bottom.
    EXPECT_FLOAT_EQ(p.getShape().getMaxY() - 3, y);
}

TEST_F(PanelTest, PressBelowTheHeaderGoesToTheElements) {
    ofxQZPanel& p = makePanel(false);
    ofxBaseGui* toggle = p.getControl("Monitor Mode");
    // A press 40 pixels into the toggle at its vertical centre switches Monitor Mode on at the
    // press itself, with no release yet.
    press(toggle->getShape().x + 40, centre(toggle->getShape(), false));
    EXPECT_FALSE(p.isGrabbed());
    EXPECT_TRUE(tree.monitorMode.get());
    // Moving and releasing after a press on an element leaves the panel at x 10, because no grab
    // began.
    moveTo(300, 300);
    release(300, 300);
    EXPECT_FLOAT_EQ(p.getShape().x, 10);
}

TEST_F(PanelTest, WithoutIconsTheirPlaceOnlyGrabs) {
    ofxQZPanel& p = makePanel(false);
    VoidCounter loads(p.loadPressedE), saves(p.savePressedE);
    // With icons hidden, the boxes still have a place in the header, and a press there counts as a
    // header press. A frame is drawn before each press.
    for (const ofRectangle& box : {p.getLoadBox(), p.getSaveBox()}) {
        frame();
        press(centre(box, true), centre(box, false));
        EXPECT_TRUE(p.isGrabbed());
        release(centre(box, true), centre(box, false));
    }
    // Neither event fired, and no file was written.
    EXPECT_EQ(loads.count + saves.count, 0);
    EXPECT_FALSE(fileExists());
}

TEST_F(PanelTest, IconsSaveAndLoadTheParameterTree) {
    ofxQZPanel& p = makePanel(true);
    VoidCounter loads(p.loadPressedE), saves(p.savePressedE);
    // Values are moved away from the defaults so the saved file and the later load can be told
    // apart.
    tree.vSync = false;
    tree.targetFPS = 30;
    tree.halfLeft = 0.25f;
    tree.border = ofxEnum<TestBorder>(RIGHT_BORDER);
    tree.roi = ofRectangle(0.1f, 0.2f, 0.3f, 0.4f);

    // A click is a press and a release on the save box; the save and its event happen within it.
    click(centre(p.getSaveBox(), true), centre(p.getSaveBox(), false));
    EXPECT_EQ(saves.count, 1);
    EXPECT_EQ(loads.count, 0);
    EXPECT_FALSE(p.isGrabbed()) << "the release ends the grab";
    ASSERT_TRUE(fileExists());

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(ofToDataPath("settings.xml").c_str()));
    const pugi::xml_node root = doc.child("Seamless_Settings");
    ASSERT_TRUE(root);
    for (const char* absent : {"Current_FPS", "Add", "Remove"})
        EXPECT_FALSE(root.child(absent)) << absent;
    EXPECT_FALSE(root.child("Hot_Keys").first_child()) << "hot keys are not serialisable";
    // The enum is stored by its name, not its number.
    EXPECT_STREQ(root.child("Color_Key").child("Border").text().get(), "RIGHT_BORDER");
    EXPECT_STREQ(root.child("Target_FPS").text().get(), "30");

    // Every value is moved away from the saved one, so the load has something to restore.
    tree.vSync = true;
    tree.targetFPS = 99;
    tree.halfLeft = 0.75f;
    tree.border = ofxEnum<TestBorder>(LEFT_BORDER);
    tree.roi = ofRectangle(0, 0, 1, 1);
    // Attached only now, so it sees the load's change alone and not the assignments above.
    ChangeCounter<ofxEnum<TestBorder>> borderChanges(tree.border);
    // Runs inside loadPressedE and records whether the saved values are already in place when the
    // event fires.
    struct Check {
        RendererTree* tree;
        bool loaded = false;
        void on() { loaded = !tree->vSync.get() && tree->targetFPS.get() == 30; }
    } check{&tree};
    ofAddListener(p.loadPressedE, &check, &Check::on);
    click(centre(p.getLoadBox(), true), centre(p.getLoadBox(), false));
    ofRemoveListener(p.loadPressedE, &check, &Check::on);
    EXPECT_EQ(loads.count, 1);
    EXPECT_TRUE(check.loaded) << "the file is read before the event";
    EXPECT_FALSE(tree.vSync.get());
    EXPECT_EQ(tree.targetFPS.get(), 30);
    EXPECT_FLOAT_EQ(tree.halfLeft.get(), 0.25f);
    EXPECT_EQ(tree.border->value, RIGHT_BORDER);
    // The enum's count of values is still 5 after the load, not only its selected value.
    EXPECT_EQ(tree.border->count, 5u);
    // The load changes the border once, from LEFT_BORDER to RIGHT_BORDER, and gives exactly one
    // notification.
    EXPECT_EQ(borderChanges.count, 1);
    EXPECT_EQ(tree.roi.get(), ofRectangle(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FALSE(p.isGrabbed());
}

TEST_F(PanelTest, ReleaseOnThePanelIsUsed) {
    makePanel(false);
    AppCounter<ofMouseEventArgs> app(window->events().mouseReleased);
    // (100, 15) is in the header, so the panel uses the release; (700, 500) is off the panel, so
    // the app's listener sees that release.
    click(100, 15);
    EXPECT_EQ(app.count(), 0);
    click(700, 500);
    EXPECT_EQ(app.count(), 1);
}

TEST_F(PanelTest, IconStencilsAndTheirBoxes) {
    ofxQZPanel& p = makePanel(true);
    // Both icons are static members of ofxQZPanel, shared by every panel.
    for (const auto& [img, bits] :
         {std::pair{&ofxQZPanel::loadIcon, loadBits}, std::pair{&ofxQZPanel::saveIcon, saveBits}}) {
        ASSERT_EQ(img->getWidth(), 9);
        ASSERT_EQ(img->getHeight(), 8);
        for (int i = 0; i < 72; ++i) {
            // Bit i is bit i % 8 of byte i / 8, least significant first. Pixel i sits at column i
            // % 9 and row i / 9, so the 9-pixel rows cross byte boundaries. For example, i = 9 is
            // row 1, column 0, taken from bit 1 of byte 1.
            const bool set = (bits[i / 8] >> (i % 8)) & 1;
            // A set bit is opaque white, a clear bit fully transparent white.
            EXPECT_EQ(img->getColor(i % 9, i / 9), ofColor(255, 255, 255, set ? 255 : 0)) << i;
        }
    }
    // First rows: the load icon's pixels 3 to 5; every save pixel but the ninth.
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(ofxQZPanel::loadIcon.getColor(x, 0).a, (x >= 3 && x <= 5) ? 255 : 0) << x;
        EXPECT_EQ(ofxQZPanel::saveIcon.getColor(x, 0).a, x < 8 ? 255 : 0) << x;
    }

    // iconHeight 9, iconWidth 9 / 8 × 9 = 10.125, spacing 5, padding 4, width 200.
    const float w = 10.125f;
    // 2w + 5 + 4 = 29.25, so the load box starts at x = 210 − 29.25 = 180.75, and y = 10 + 9 − 4.5
    // = 14.5 centres the 9-pixel box on y 19. The save box follows at 180.75 + 10.125 + 5 =
    // 195.875.
    EXPECT_EQ(p.getLoadBox(), ofRectangle(10 + 200 - (2 * w + 5 + 4), 10 + 9 - 4.5f, w, 9));
    EXPECT_EQ(p.getSaveBox(), ofRectangle(10 + 200 - (2 * w + 5 + 4) + w + 5, 10 + 9 - 4.5f, w, 9));

    // The header background is the header colour at alpha 180 over what lies below.
    const ofColor below = pixel(700, 500), header = p.getHeaderBackgroundColor(),
                  seen = pixel(10 + 160, 10 + 5);
    // The expected colour is 180/255 of the header colour plus 75/255 of the pixel read at (700,
    // 500), within 2 per channel. (170, 15) lies in the header, left of the load box.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(seen[c], (header[c] * 180 + below[c] * 75) / 255.0, 2) << "channel " << c;

    // On screen, nearest filtering: a set stencil pixel is white, a clear one shows the header.
    const ofRectangle box = p.getSaveBox();
    // One stencil pixel covers 10.125 / 9 = 1.125 screen pixels across and 9 / 8 = 1.125 down.
    // Sampling the centres of columns 4 and 8 in row 0 reads a set and a clear pixel of the save
    // icon's first row.
    const float sx = box.width / 9, sy = box.height / 8;
    EXPECT_EQ(pixel(int(box.x + 4.5f * sx), int(box.y + 0.5f * sy)), ofColor(255));
    EXPECT_NE(pixel(int(box.x + 8.5f * sx), int(box.y + 0.5f * sy)), ofColor(255));

    // The load icon's texture id is taken before a second panel is set up, to compare with after.
    const GLuint loadTexture = ofxQZPanel::loadIcon.getTexture().getTextureData().textureID;
    ofxQZPanel second;
    second.setup(tree.colorKey, "other.xml", 300, 10);
    EXPECT_EQ(ofxQZPanel::loadIcon.getTexture().getTextureData().textureID, loadTexture)
        << "a second panel does not rebuild the icons";
}

// Renders a panel over the renderer-shaped tree into an image. With QZ_GUI_SNAPSHOT set
// to a file name, the image is written there as a PNG for a look by eye.
TEST_F(PanelTest, SnapshotOfThePanelOverTheRendererTree) {
    // The default width is saved and put back around setup, so only this panel is 250 wide.
    const float width = ofxBaseGui::getDefaultWidth();
    ofxBaseGui::setDefaultWidth(250);
    panel = std::make_unique<ofxQZPanel>();
    panel->showIcons = true;
    panel->setup(tree.root, "settings.xml", 10, 10);
    ofxBaseGui::setDefaultWidth(width);

    // 280 leaves room beside the 250-wide panel at x 10; the height adds 10 pixels above and 10
    // below the panel.
    const int w = 280, h = int(panel->getHeight()) + 20;
    ofFbo fbo;
    fbo.allocate(w, h, GL_RGBA8);
    fbo.begin(true);
    // An opaque dark background, so the white pixels of the name stand out in the count below.
    ofClear(40, 40, 60, 255);
    panel->draw();
    fbo.end();
    ofPixels pixels;
    ASSERT_TRUE(fbo.getTexture().readToPixels(pixels));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The header row holds the panel's name in white.
    int white = 0;
    // Counts pure white pixels from x 14 to 149 and y 12 to 26, inside the header row.
    for (int x = 14; x < 14 + 17 * 8; ++x)
        for (int y = 12; y < 27; ++y)
            white += pixels.getColor(x, y) == ofColor(255);
    EXPECT_GT(white, 50);

    if (const char* out = std::getenv("QZ_GUI_SNAPSHOT")) {
        // The row stride is w × 4 bytes for four-channel pixels.
        EXPECT_TRUE(stbi_write_png(out, w, h, 4, pixels.getData(), w * 4));
    }
}
