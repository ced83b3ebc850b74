/*
 * Draws the panel as a border, a translucent header band with the group's name and two icons, and
 * then its widgets. It handles the mouse itself: a press in the header starts a grab that later
 * drags follow, a press on an icon loads or saves the panel's file, and a release ends the grab.
 * The icons are two static images filled from bit stencils, released through the GL cache and
 * refilled by a later setup.
 */
#include "ofxQZPanel.h"

#include "ofGLObjects.h"
#include "ofGraphics.h"

namespace {

// One bit per pixel of a 9 × 8 icon, row-major, least significant bit first.
const unsigned char loadStencil[9] = {0x38, 0x88, 0x0A, 0x06, 0x7E, 0x60, 0x50, 0x11, 0x1C};
const unsigned char saveStencil[9] = {0xFF, 0x4A, 0x95, 0xEA, 0x15, 0xA8, 0x57, 0xA9, 0x7F};

// Edges are excluded: a press exactly on the border line, e.g. x == r.x, is outside.
bool strictlyInside(const ofRectangle& r, float x, float y) {
    return x > r.x && x < r.x + r.width && y > r.y && y < r.y + r.height;
}

} // namespace

ofImage ofxQZPanel::loadIcon;
ofImage ofxQZPanel::saveIcon;

ofxQZPanel::ofxQZPanel() {
    // The panel draws its header at the top and leaves the separating gap below.
    headerGapAbove = false;
}

ofxQZPanel::~ofxQZPanel() = default;

void ofxQZPanel::loadIcons() {
    static const bool released = [] { // at the end of the GL session, made again by the next setup
        ofAddGLCache([] {
            loadIcon.clear();
            saveIcon.clear();
        });
        return true;
    }();
    (void)released;
    // Each call reallocates both images at 9 × 8 RGBA and refills them from the stencils.
    loadIcon.allocate(9, 8, OF_IMAGE_COLOR_ALPHA);
    saveIcon.allocate(9, 8, OF_IMAGE_COLOR_ALPHA);
    loadStencilFromHex(loadIcon, loadStencil);
    loadStencilFromHex(saveIcon, saveStencil);
    // Nearest filtering keeps the icons' pixels sharp when they are drawn scaled to the header.
    loadIcon.getTexture().setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
    saveIcon.getTexture().setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
}

ofxQZGuiGroup* ofxQZPanel::setup(const ofParameterGroup& parameters, const std::string& file, float x,
                                 float y) {
    // Filled only when missing, e.g. for the first panel or after the GL cache has released the
    // images.
    if (!loadIcon.isAllocated() || !saveIcon.isAllocated()) loadIcons();
    registerMouseEvents();
    return ofxQZGuiGroup::setup(parameters, file, x, y);
}

void ofxQZPanel::generateDraw() {
    border.clear();
    border.setStrokeColor(thisBorderColor);
    border.setStrokeWidth(1);
    border.setFilled(false);
    // One pixel wider, and short by the gap below the panel, so the border ends at the last
    // widget.
    border.rectangle(b.x, b.y, b.width + 1, b.height - spacingNextElement);

    headerBg.clear();
    // Alpha 180 of 255 lets what lies beneath show through the header.
    headerBg.setFillColor(ofColor(thisHeaderBackgroundColor, 180));
    headerBg.setFilled(true);
    headerBg.rectangle(b.x, b.y + 1, b.width, header);

    const float iconHeight = header * 0.5f;
    // Until the icons exist the aspect is taken as 9/8. E.g. header 18: icons 9 tall and 10.125
    // wide, with a gap of int(5.06) = 5.
    const float aspect = loadIcon.getHeight() > 0 ? loadIcon.getWidth() / loadIcon.getHeight() : 9.0f / 8.0f;
    const float iconWidth = aspect * iconHeight;
    const float iconSpacing = static_cast<int>(iconWidth * 0.5f);
    // Right-aligned, textPadding in from the right edge: load, the gap, then save.
    loadBox.set(b.x + b.width - (2 * iconWidth + iconSpacing + textPadding),
                b.y + header * 0.5f - iconHeight * 0.5f, iconWidth, iconHeight);
    saveBox = loadBox;
    saveBox.x += iconWidth + iconSpacing;

    textMesh = getTextMesh(getName(), b.x + textPadding, b.y + header * 0.5f + 4);
}

void ofxQZPanel::render() {
    border.draw();
    headerBg.draw();

    const ofScopedStyle style; // the colour and blending, the style's and GL's, come back
    // The font is drawn with alpha blending; the scoped style restores the previous mode
    // afterwards.
    if (ofGetStyle().blendingMode != OF_BLENDMODE_ALPHA) ofEnableBlendMode(OF_BLENDMODE_ALPHA);
    ofSetColor(thisTextColor);
    const ofTexture& font = getFontTexture();
    font.bind();
    textMesh.draw();
    font.unbind();

    if (showIcons) {
        // The edge hack is off while the icons draw and is set back to its previous state
        // afterwards.
        const bool hack = ofIsTextureEdgeHackEnabled();
        ofDisableTextureEdgeHack();
        loadIcon.draw(loadBox.x, loadBox.y, loadBox.width, loadBox.height);
        saveIcon.draw(saveBox.x, saveBox.y, saveBox.width, saveBox.height);
        if (hack) ofEnableTextureEdgeHack();
    }

    for (ofxBaseGui* e : collection)
        e->draw();
}

bool ofxQZPanel::setValue(float mx, float my, bool check) {
    if (!isGuiDrawing()) {
        bGrabbed = false;
        bGuiActive = false;
        return false;
    }
    if (check) {
        // Presses outside the panel are not taken, so other handlers can use them.
        if (!strictlyInside(b, mx, my)) return false;
        bGuiActive = true;
        // A press in the header band, y in (b.y, b.y + header], starts a grab. grabPt keeps the
        // offset so the panel does not jump to the cursor.
        if (my > b.y && my <= b.y + header) {
            bGrabbed = true;
            grabPt.set(mx - b.x, my - b.y, 0);
        } else {
            bGrabbed = false;
        }
        if (showIcons) {
            // Load or save first; listeners hear of it afterwards and cannot prevent it.
            if (loadBox.inside(mx, my)) {
                loadFromFile(filename);
                ofNotifyEvent(loadPressedE, this);
                return true;
            }
            if (saveBox.inside(mx, my)) {
                saveToFile(filename);
                ofNotifyEvent(savePressedE, this);
                return true;
            }
        }
        // A press in the header or body returns false even when a grab began.
        return false;
    }
    // A drag (check false) moves a grabbed panel by the saved offset, e.g. grabbed 30 px from its
    // left edge at mx = 200, it moves to x = 170.
    if (bGrabbed) {
        setPosition(mx - grabPt.x, my - grabPt.y);
        return true;
    }
    return false;
}

bool ofxQZPanel::mouseReleased(ofMouseEventArgs& args) {
    // The grab ends before the group sees the release, so no later drag moves the panel.
    bGrabbed = false;
    if (ofxGuiGroup::mouseReleased(args)) return true;
    // A release over a drawn panel counts as used even when no widget took it.
    return isGuiDrawing() && strictlyInside(b, args.x, args.y);
}
