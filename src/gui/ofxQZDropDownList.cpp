/*
 * Implements the enum drop-down. Each row is a string parameter that holds one enum name, and
 * pressing a row sets that value again so its listeners fire. The list listens on every row's
 * value event and turns a press into a new enum value in the shared parameter. A change of the
 * parameter only marks the rows for rebuilding and redraws the header; the rows are rebuilt at the
 * next render. Pressing the header opens or closes the list and announces it through a static
 * event. A static registry tracks every live list.
 */
#include "ofxQZDropDownList.h"

#include "ofGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

// ---- row ----

ofxQZDropDownLabel::~ofxQZDropDownLabel() {
    // Drops only the row's own redraw listener. The parameter may be shared and may outlive this
    // row.
    ofRemoveListener(label, this, &ofxQZDropDownLabel::valueChanged, OF_EVENT_ORDER_AFTER_APP);
}

// Name and value are the same text, e.g. a row for "LINEAR" shows and holds "LINEAR". The list
// parses that text back into the enum.
ofxQZDropDownLabel* ofxQZDropDownLabel::setup(const std::string& name, float width, float height) {
    label.setName(name);
    label.set(name);
    return setup(label, width, height);
}

ofxQZDropDownLabel* ofxQZDropDownLabel::setup(ofParameter<std::string> p, float width, float height) {
    // Moves the redraw listener onto `p`. The width and height set the row's bounds, and the
    // redraw flag makes the next render rebuild the background and text.
    rebindParameter(label, p, this, &ofxQZDropDownLabel::valueChanged);
    b.width = width;
    b.height = height;
    setNeedsRedraw();
    return this;
}

void ofxQZDropDownLabel::valueChanged(std::string&) {
    setNeedsRedraw();
}

// Every mouse handler goes through this test, so a row that is not drawn takes no mouse event.
bool ofxQZDropDownLabel::hit(const ofMouseEventArgs& args) const {
    return isGuiDrawing() && b.inside(args.x, args.y);
}

bool ofxQZDropDownLabel::mouseMoved(ofMouseEventArgs& args) {
    return hit(args);
}

bool ofxQZDropDownLabel::mouseDragged(ofMouseEventArgs& args) {
    return hit(args);
}

bool ofxQZDropDownLabel::mousePressed(ofMouseEventArgs& args) {
    if (!hit(args)) return false;
    // Setting the same value again is what raises the parameter's event. The list's
    // onLabelClicked, registered on it, does the actual selection.
    const std::string value = label.get();
    label.set(value);
    return true;
}

void ofxQZDropDownLabel::generateDraw() {
    bg.clear();
    bg.setFillColor(thisBackgroundColor);
    bg.setFilled(true);
    bg.rectangle(b);
    // The text baseline is the vertical centre plus 4, e.g. a row at y = 100 with height 20 puts
    // its text at y = 114.
    textMesh = getTextMesh(label.get(), b.x + textPadding, b.y + b.height * 0.5f + 4);
}

void ofxQZDropDownLabel::render() {
    // The colour in effect before the row is saved here and set again after it, so later drawing
    // keeps it.
    const ofColor previous = ofGetStyle().color;
    bg.draw();
    renderText(textMesh, thisTextColor);
    ofSetColor(previous);
}

// ---- list ----

std::vector<ofxQZDropDownList*>& ofxQZDropDownList::getInstances() {
    // This is a function-local static, built on first use and shared by every list; it holds raw
    // pointers and owns nothing.
    static std::vector<ofxQZDropDownList*> instances;
    return instances;
}

ofEvent<const ofxQZDropDownList*>& ofxQZDropDownList::getOpenedEvent() {
    static ofEvent<const ofxQZDropDownList*> opened;
    return opened;
}

ofxQZDropDownList::ofxQZDropDownList(ofParameter<ofxEnumBase> p, float width, float height) {
    getInstances().push_back(this);
    setup(p, width, height);
}

ofxQZDropDownList::~ofxQZDropDownList() {
    auto& instances = getInstances();
    // Erase–remove drops this list and keeps the others in order.
    instances.erase(std::remove(instances.begin(), instances.end(), this), instances.end());
    ofRemoveListener(parameter, this, &ofxQZDropDownList::onValueChanged, OF_EVENT_ORDER_AFTER_APP);
    // Each row loses the list's listener before it is deleted, because the row's parameter could
    // otherwise still call into this dead list.
    for (ofxQZDropDownLabel* row : labels) {
        row->removeListener(this, &ofxQZDropDownList::onLabelClicked);
        delete row;
    }
}

// The width and height arguments are ignored. The group is set up at 0,0 under the parameter's
// name, with no file.
ofxQZDropDownList* ofxQZDropDownList::setup(ofParameter<ofxEnumBase> p, float, float) {
    ofxGuiGroup::setup(p.getName(), "", 0, 0);
    parameters.clear();
    rebindParameter(parameter, p, this, &ofxQZDropDownList::onValueChanged);
    rebuildLabels();
    return this;
}

void ofxQZDropDownList::rebuildLabels() {
    // Empties the group's collection first, so it never holds pointers to the rows deleted next.
    ofxGuiGroup::clear();
    for (ofxQZDropDownLabel* row : labels) {
        row->removeListener(this, &ofxQZDropDownList::onLabelClicked);
        delete row;
    }
    labels.clear();
    // One row per name, in table order, e.g. a table of 3 names yields 3 rows. An empty table
    // leaves only the header.
    for (std::size_t i = 0; i < parameter.get().getNames().size(); ++i) {
        auto* row = new ofxQZDropDownLabel();
        row->setup(parameter.get().getNames()[i], defaultWidth, defaultHeight);
        ofxGuiGroup::add(row);
        row->addListener(this, &ofxQZDropDownList::onLabelClicked);
        labels.push_back(row);
    }
}

// Only a flag here. This runs inside a row's event (via onLabelClicked), and deleting rows now
// would destroy the row whose event is still being delivered.
void ofxQZDropDownList::onValueChanged(ofxEnumBase&) {
    needsRebuild = true;
    generateDraw();
}

void ofxQZDropDownList::onLabelClicked(const void*, std::string& text) {
    std::printf("%s\n", parameter.type().c_str());
    std::fflush(stdout);
    // Starts from a copy of the current value and reads the row's text into it. Storing the copy
    // raises the parameter's event, which reaches onValueChanged.
    ofxEnumBase copy = parameter.get();
    std::istringstream in(text);
    in >> copy;
    parameter.set(copy);
}

bool ofxQZDropDownList::setValue(float mx, float my, bool check) {
    // A list that is not being drawn clears its active flag and takes no press.
    if (!isGuiDrawing()) {
        bGuiActive = false;
        return false;
    }
    if (check && b.inside(mx, my)) {
        bGuiActive = true;
        bool used;
        if (minimized) {
            ofxGuiGroup::maximize();
            used = true;
        } else {
            ofxGuiGroup::minimize();
            used = false;
        }
        // Raised after the toggle, on opening and closing alike, so listeners see the new state.
        ofNotifyEvent(getOpenedEvent(), this);
        return used;
    }
    return false;
}

void ofxQZDropDownList::generateDraw() {
    ofxGuiGroup::generateDraw();
    const float H = header;
    const float s = spacingNextElement;
    textMesh = getTextMesh(getName() + ": " + ofToString(parameter.get()), b.x + textPadding,
                           b.y + H * 0.5f + 4 + s);

    // The arrow's centre lies half a header in from the right edge, snapped to a pixel centre.
    // E.g. H = 18, b.x = 10, width 200: trunc(200.5) + 0.5 + 1 = 201.5.
    const float cx = std::trunc(b.x + b.width - H * 0.5f - 0.5f) + 0.5f + 1;
    const float cy = std::trunc(b.y + 1 + s + H * 0.5f - 0.5f) + 0.5f;
    // `w` is always even, e.g. H = 18 gives 2·trunc(4.5) = 8. `q` is the height of an equilateral
    // triangle of side H/2.
    const float w = 2 * std::trunc(H * 0.25f);
    const float q = static_cast<float>(std::sqrt(3.0) * (H * 0.5) * 0.5);
    // `t` rounds `q` down to a multiple of 3 so its thirds are whole, e.g. q ≈ 7.79 gives t = 6.
    const float t = 3 * std::trunc(q / 3);

    arrowMesh.clear();
    arrowMesh.setMode(OF_PRIMITIVE_TRIANGLES);
    // The triangle points down: its base lies t/3 above the centre and its tip 2t/3 below, so its
    // centroid sits on (cx, cy).
    arrowMesh.addVertex(ofVec3f(cx - w / 2, cy - t / 3, 0));
    arrowMesh.addVertex(ofVec3f(cx + w / 2, cy - t / 3, 0));
    arrowMesh.addVertex(ofVec3f(cx, cy + 2 * t / 3, 0));

    arrowBox.clear();
    arrowBox.setColor(ofColor(255, 255, 255, 255));
    arrowBox.setFilled(false);
    arrowBox.setStrokeColor(ofColor(255, 255, 255, 255));
    arrowBox.setStrokeWidth(1);
    // The box is centred on the same point, e.g. with w = 8 and t = 6 it is 16 × 16, starting 8
    // left of and 8 above the centre.
    arrowBox.rectangle(cx - w, cy - 4 * t / 3, 2 * w, 8 * t / 3);
}

void ofxQZDropDownList::render() {
    // The deferred rebuild happens here, outside any row's event.
    if (needsRebuild) {
        rebuildLabels();
        needsRebuild = false;
    }
    // Rebuilt rows give a closed list its full height back: close it to the header again.
    if (minimized && !(b.height == closedHeight())) ofxGuiGroup::minimize();
    if (needsRedraw) {
        needsRedraw = false;
        generateDraw();
    }
    ofxGuiGroup::render();
    arrowMesh.draw();
    // The arrow is always drawn; the box only while the list is open.
    if (!minimized) arrowBox.draw();
}
