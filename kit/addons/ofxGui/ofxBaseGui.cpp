/*
 * Base of the GUI controls: a shape rectangle, per-control colours, a redraw flag, mouse listeners
 * and saving and loading the control's parameter tree as XML. Every shape setter ends in setShape,
 * which calls sizeChangedCB, which marks a redraw; draw then runs generateDraw once before render.
 * Saving builds a pugixml document from the parameter tree and writes its text through
 * ofxXmlSettings. Loading reads the file through ofxXmlSettings, reparses the text with pugixml
 * and walks the same tree. Mouse listeners are added to the app's core events before the app's own
 * and removed on destruction.
 */
#include "ofxBaseGui.h"

#include "ofAppRunner.h"
#include "ofBitmapFont.h"
#include "ofFileUtils.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofxXmlSettings.h"

#include <pugixml.hpp>

#include <sstream>

float ofxBaseGui::defaultWidth = 200;
float ofxBaseGui::defaultHeight = 18;
float ofxBaseGui::textPadding = 4;
ofColor ofxBaseGui::headerBackgroundColor(70, 70, 76);
ofColor ofxBaseGui::backgroundColor(24, 24, 28);
ofColor ofxBaseGui::borderColor(110, 110, 120, 200);
ofColor ofxBaseGui::textColor(255);
ofColor ofxBaseGui::fillColor(110, 110, 120);

// The instance colours are copied from the class-wide defaults here, so changing a default later
// affects only controls built afterwards.
ofxBaseGui::ofxBaseGui()
    : thisHeaderBackgroundColor(headerBackgroundColor), thisBackgroundColor(backgroundColor),
      thisBorderColor(borderColor), thisTextColor(textColor), thisFillColor(fillColor) {}

// Removes the listeners so that no mouse event reaches a destroyed control.
ofxBaseGui::~ofxBaseGui() {
    unregisterMouseEvents();
}

// ---- shape ----

void ofxBaseGui::setPosition(const ofPoint& p) {
    setPosition(p.x, p.y);
}

void ofxBaseGui::setPosition(float x, float y) {
    setShape(x, y, b.width, b.height);
}

void ofxBaseGui::setSize(float w, float h) {
    setShape(b.x, b.y, w, h);
}

void ofxBaseGui::setShape(ofRectangle r) {
    setShape(r.x, r.y, r.width, r.height);
}

// The other shape setters end here, so a move or a resize also marks a redraw through
// sizeChangedCB.
void ofxBaseGui::setShape(float x, float y, float w, float h) {
    b.set(x, y, w, h);
    sizeChangedCB();
}

void ofxBaseGui::sizeChangedCB() {
    setNeedsRedraw();
}

bool ofxBaseGui::mouseEntered(ofMouseEventArgs&) {
    return false;
}

bool ofxBaseGui::mouseExited(ofMouseEventArgs&) {
    return false;
}

// ---- drawing ----

void ofxBaseGui::draw() {
    // Recorded for isGuiDrawing, even when nothing has to be regenerated.
    lastDrawnFrame = ofGetFrameNum();
    if (needsRedraw) {
        // Cleared first: generateDraw may itself ask for another redraw.
        needsRedraw = false;
        generateDraw();
    }
    render();
}

void ofxBaseGui::setNeedsRedraw() {
    needsRedraw = true;
}

bool ofxBaseGui::isGuiDrawing() const {
    // UINT64_MAX is taken to mean the control was never drawn.
    if (lastDrawnFrame == UINT64_MAX) return false;
    const uint64_t now = ofGetFrameNum();
    // True when drawn in this frame or the previous one: last drawn 100, now 101 gives true, now
    // 102 gives false. A frame number below the recorded one gives false, and the unsigned
    // subtraction is never reached.
    return now >= lastDrawnFrame && now - lastDrawnFrame <= 1;
}

std::string ofxBaseGui::getName() const {
    // getParameter is not const, hence the cast.
    return const_cast<ofxBaseGui*>(this)->getParameter().getName();
}

ofVboMesh ofxBaseGui::getTextMesh(const std::string& text, float x, float y) {
    return ofBitmapFont::getMesh(text, x, y);
}

const ofTexture& ofxBaseGui::getFontTexture() {
    return ofBitmapFont::getTexture();
}

void ofxBaseGui::loadStencilFromHex(ofImage& img, const unsigned char* data) {
    const int w = static_cast<int>(img.getWidth());
    const int h = static_cast<int>(img.getHeight());
    ofPixels& pixels = img.getPixels();
    for (int i = 0; i < w * h; ++i) {
        // One bit per pixel, least significant bit first, row after row: pixel 10 reads bit 2 of
        // byte 1. A set bit gives opaque white and a clear bit transparent white.
        const bool set = (data[i / 8] >> (i % 8)) & 1;
        pixels.setColor(i % w, i / w, ofColor(255, set ? 255 : 0));
    }
    img.update();
}

// ---- mouse ----

void ofxBaseGui::registerMouseEvents() {
    ofCoreEvents& events = ofEvents();
    // If the control was registered with another events object, it is removed from that one first.
    // Registering twice with the same object adds the listeners again.
    if (mouseEvents != nullptr && mouseEvents != &events) unregisterMouseEvents();
    mouseEvents = &events;
    ofAddListener(events.mouseMoved, this, &ofxBaseGui::mouseMoved, OF_EVENT_ORDER_BEFORE_APP);
    ofAddListener(events.mousePressed, this, &ofxBaseGui::mousePressed, OF_EVENT_ORDER_BEFORE_APP);
    ofAddListener(events.mouseDragged, this, &ofxBaseGui::mouseDragged, OF_EVENT_ORDER_BEFORE_APP);
    ofAddListener(events.mouseReleased, this, &ofxBaseGui::mouseReleased, OF_EVENT_ORDER_BEFORE_APP);
    ofAddListener(events.mouseScrolled, this, &ofxBaseGui::mouseScrolled, OF_EVENT_ORDER_BEFORE_APP);
    ofAddListener(events.mouseEntered, this, &ofxBaseGui::mouseEntered, OF_EVENT_ORDER_BEFORE_APP);
    ofAddListener(events.mouseExited, this, &ofxBaseGui::mouseExited, OF_EVENT_ORDER_BEFORE_APP);
}

void ofxBaseGui::unregisterMouseEvents() {
    if (mouseEvents == nullptr) return;
    ofCoreEvents& events = *mouseEvents;
    // Cleared before the removals, so a second call returns at once.
    mouseEvents = nullptr;
    ofRemoveListener(events.mouseMoved, this, &ofxBaseGui::mouseMoved, OF_EVENT_ORDER_BEFORE_APP);
    ofRemoveListener(events.mousePressed, this, &ofxBaseGui::mousePressed, OF_EVENT_ORDER_BEFORE_APP);
    ofRemoveListener(events.mouseDragged, this, &ofxBaseGui::mouseDragged, OF_EVENT_ORDER_BEFORE_APP);
    ofRemoveListener(events.mouseReleased, this, &ofxBaseGui::mouseReleased, OF_EVENT_ORDER_BEFORE_APP);
    ofRemoveListener(events.mouseScrolled, this, &ofxBaseGui::mouseScrolled, OF_EVENT_ORDER_BEFORE_APP);
    ofRemoveListener(events.mouseEntered, this, &ofxBaseGui::mouseEntered, OF_EVENT_ORDER_BEFORE_APP);
    ofRemoveListener(events.mouseExited, this, &ofxBaseGui::mouseExited, OF_EVENT_ORDER_BEFORE_APP);
}

// ---- the parameter tree as XML ----

std::string ofxBaseGui::escapeName(const std::string& name) {
    // For example, "3 dB" becomes "3_dB" and then "_3_dB".
    if (name.empty()) return "_";
    std::string out = name;
    for (char& c : out) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.';
        if (!ok) c = '_';
    }
    // An XML name may not start with a digit, '-' or '.'.
    if ((out[0] >= '0' && out[0] <= '9') || out[0] == '-' || out[0] == '.') out.insert(0, "_");
    return out;
}

namespace {

// A parameter that is not serializable is skipped together with its whole subtree. A group becomes
// an element holding its children, and any other parameter becomes an element holding its string
// value.
void serialize(pugi::xml_node& node, ofAbstractParameter& parameter) {
    if (!parameter.isSerializable()) return;
    pugi::xml_node child = node.append_child(ofxBaseGui::escapeName(parameter.getName()).c_str());
    if (auto* group = dynamic_cast<ofParameterGroup*>(&parameter)) {
        for (std::size_t i = 0; i < group->size(); ++i)
            serialize(child, group->get(i));
    } else {
        child.text().set(parameter.toString().c_str());
    }
}

void deserialize(const pugi::xml_node& node, ofAbstractParameter& parameter) {
    if (!parameter.isSerializable()) return;
    pugi::xml_node child = node.child(ofxBaseGui::escapeName(parameter.getName()).c_str());
    // A missing element leaves the parameter and its subtree unchanged. When two siblings escape
    // to the same name, both read the first matching element.
    if (!child) return;
    if (auto* group = dynamic_cast<ofParameterGroup*>(&parameter)) {
        for (std::size_t i = 0; i < group->size(); ++i)
            deserialize(child, group->get(i));
    } else {
        parameter.fromString(child.text().get());
    }
}

} // namespace

void ofxBaseGui::saveTo(pugi::xml_node& node) {
    serialize(node, getParameter());
}

void ofxBaseGui::loadFrom(pugi::xml_node& node) {
    deserialize(node, getParameter());
}

bool ofxBaseGui::saveToFile(const std::string& filename) {
    pugi::xml_document doc;
    saveTo(doc);
    // Saved through the XML settings, which replace the old file only with a complete new one.
    std::ostringstream text;
    doc.save(text);
    ofxXmlSettings settings;
    return settings.loadFromBuffer(text.str()) && settings.saveFile(filename);
}

bool ofxBaseGui::loadFromFile(const std::string& filename) {
    // Read through the XML settings, which take only a regular file within their size and depth.
    ofxXmlSettings settings;
    if (!settings.loadFile(filename)) return false;
    std::string text;
    settings.copyXmlToString(text);
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) return false;
    loadFrom(doc);
    return true;
}

void ofxBaseGui::renderText(const ofVboMesh& mesh, const ofColor& color) {
    const ofScopedStyle style; // the colour and blending, the style's and GL's, come back
    // The blend mode is switched only when it is not already alpha.
    if (ofGetStyle().blendingMode != OF_BLENDMODE_ALPHA) ofEnableBlendMode(OF_BLENDMODE_ALPHA);
    ofSetColor(color);
    const ofTexture& font = getFontTexture();
    font.bind();
    mesh.draw();
    font.unbind();
}
