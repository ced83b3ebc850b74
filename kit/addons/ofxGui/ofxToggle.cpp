/*
 * A check box row over a bool parameter: a press inside the row flips the value and marks the
 * gesture, so the matching drags and release also report it as handled. Any value change only
 * flags a redraw; generateDraw rebuilds the background, box outline, check mark and name, and
 * render draws them, the mark only while on.
 */
#include "ofxToggle.h"

#include "ofGraphics.h"

ofxToggle::ofxToggle(ofParameter<bool> v, float width, float height) {
    setup(v, width, height);
}

ofxToggle::~ofxToggle() {
    ofRemoveListener(value, this, &ofxToggle::valueChanged, OF_EVENT_ORDER_AFTER_APP);
}

ofxToggle* ofxToggle::setup(ofParameter<bool> v, float width, float height) {
    rebindParameter(value, v, this, &ofxToggle::valueChanged);
    b.width = width;
    b.height = height;
    registerMouseEvents();
    setNeedsRedraw();
    return this;
}

ofxToggle* ofxToggle::setup(const std::string& name, bool v, float width, float height) {
    ofParameter<bool> p;
    p.set(name, v);
    return setup(p, width, height);
}

bool ofxToggle::operator=(bool v) {
    value.set(v);
    return v;
}

void ofxToggle::valueChanged(bool&) {
    setNeedsRedraw();
}

bool ofxToggle::setValue(float mx, float my, bool check) {
    // Calls with check false, and presses outside the row, change nothing, so only one flip
    // happens per press.
    if (!isGuiDrawing() || !check || !b.inside(mx, my)) return false;
    value.set(!value.get());
    return true;
}

bool ofxToggle::mousePressed(ofMouseEventArgs& args) {
    bGuiActive = setValue(args.x, args.y, true);
    return bGuiActive;
}

bool ofxToggle::mouseReleased(ofMouseEventArgs&) {
    // Reports the release as handled only when its press flipped the value.
    const bool used = bGuiActive;
    bGuiActive = false;
    return used;
}

bool ofxToggle::mouseDragged(ofMouseEventArgs&) {
    return bGuiActive;
}
bool ofxToggle::mouseMoved(ofMouseEventArgs&) {
    return false;
}
bool ofxToggle::mouseScrolled(ofMouseEventArgs&) {
    return false;
}

void ofxToggle::generateDraw() {
    bg.clear();
    bg.setFillColor(thisBackgroundColor);
    bg.setFilled(true);
    bg.rectangle(b);

    // A square box at the left end, two pixels inside the row.
    const float side = b.height - 4;
    box.clear();
    box.setStrokeColor(thisFillColor);
    box.setStrokeWidth(1);
    box.setFilled(false);
    box.rectangle(b.x + 2, b.y + 2, side, side);

    check.clear();
    check.setFillColor(thisFillColor);
    check.setFilled(true);
    // With b.height 20 the box is 16 pixels at offset 2 and the mark 12 pixels at offset 4,
    // leaving a 2 pixel gap inside the outline.
    if (value.get()) check.rectangle(b.x + 4, b.y + 4, side - 4, side - 4);

    textMesh = getTextMesh(getName(), b.x + side + 2 + textPadding * 2, b.y + b.height * 0.5f + 4);
}

void ofxToggle::render() {
    const ofColor previous = ofGetStyle().color;
    bg.draw();
    box.draw();
    if (value.get()) check.draw();
    renderText(textMesh, thisTextColor);
    ofSetColor(previous);
}
