/*
 * Shows a string parameter as a read-only row: setup binds the parameter with valueChanged and
 * sets the size, and each change only flags a redraw. generateDraw then rebuilds the background
 * and text mesh, which render draws.
 */
#include "ofxLabel.h"

#include "ofGraphics.h"

ofxLabel::ofxLabel(ofParameter<std::string> p, float width, float height) {
    setup(p, width, height);
}

ofxLabel::~ofxLabel() {
    // Detaches valueChanged, so a shared parameter that outlives this label no longer calls into
    // it.
    ofRemoveListener(label, this, &ofxLabel::valueChanged, OF_EVENT_ORDER_AFTER_APP);
}

ofxLabel* ofxLabel::setup(ofParameter<std::string> p, float width, float height) {
    rebindParameter(label, p, this, &ofxLabel::valueChanged);
    b.width = width;
    b.height = height;
    setNeedsRedraw();
    return this;
}

ofxLabel* ofxLabel::setup(const std::string& name, const std::string& text, float width, float height) {
    ofParameter<std::string> p;
    p.set(name, text);
    return setup(p, width, height);
}

void ofxLabel::valueChanged(std::string&) {
    setNeedsRedraw();
}

void ofxLabel::generateDraw() {
    bg.clear();
    bg.setFillColor(thisBackgroundColor);
    bg.setFilled(true);
    bg.rectangle(b);
    const std::string name = label.getName();
    // An empty name shows only the value; name "fps" with value "60" shows "fps: 60".
    textMesh = getTextMesh(name.empty() ? label.get() : name + ": " + label.get(), b.x + textPadding,
                           b.y + b.height * 0.5f + 4);
}

void ofxLabel::render() {
    const ofColor previous = ofGetStyle().color;
    bg.draw();
    renderText(textMesh, thisTextColor);
    ofSetColor(previous);
}
