/*
 * Builds a group's widgets by matching each parameter's type string against typeid names of
 * ofParameter<T>, in a fixed chain. Ints and floats get sliders; other kit types use the base
 * group's typed add; strings, rectangles and enums get this system's widgets; nested groups
 * recurse into a new group of this class. Setup resets the geometry and empties the group first,
 * then adds the widgets, and only then adopts the caller's parameter group, registers for mouse
 * events and generates the drawing.
 */
#include "ofxQZGuiGroup.h"

#include "ofLog.h"
#include "ofxQZDropDownList.h"
#include "ofxQZROISlider.h"
#include "ofxQZTextInput.h"
#include "ofxSlider.h"

#include <typeinfo>

namespace {

// Typeid names depend on the compiler, so the match holds only against type strings from the same
// build.
template <class T> const char* typeName() {
    return typeid(ofParameter<T>).name();
}

} // namespace

ofxQZGuiGroup::ofxQZGuiGroup() = default;

// Set before setup, because setup reads parent to choose its width; with none it uses
// defaultWidth.
ofxQZGuiGroup::ofxQZGuiGroup(const ofParameterGroup& group, const std::string& file, float x, float y) {
    minimized = false;
    parent = nullptr;
    setup(group, file, x, y);
}

ofxQZGuiGroup::~ofxQZGuiGroup() = default;

ofxQZGuiGroup* ofxQZGuiGroup::setup(const ofParameterGroup& group, const std::string& file, float x,
                                    float y) {
    b.x = x;
    b.y = y;
    header = defaultHeight;
    spacing = 1;
    spacingNextElement = 3;
    // A child group takes its parent's width; a top-level group takes the default.
    b.width = parent != nullptr ? parent->getWidth() : defaultWidth;
    // Detached before clearing: a group set up before shares the caller's list, and
    // clearing that would empty the caller's parameter group.
    parameters = ofParameterGroup();
    ofxGuiGroup::clear();
    filename = file;
    bGuiActive = false;

    // Widgets are added in the parameter group's order, so the layout follows that order.
    for (std::size_t i = 0; i < group.size(); ++i) {
        ofAbstractParameter& p = group.get(i);
        const std::string type = group.getType(i);
        if (type == typeName<int>()) {
            // The int and float sliders get the default width, not the group's width.
            ofxGuiGroup::add(new ofxSlider<int>(p.cast<int>(), defaultWidth, defaultHeight));
        } else if (type == typeName<float>()) {
            ofxGuiGroup::add(new ofxSlider<float>(p.cast<float>(), defaultWidth, defaultHeight));
        } else if (type == typeName<bool>()) {
            ofxGuiGroup::add(p.cast<bool>());
        } else if (type == typeName<ofVec2f>()) {
            ofxGuiGroup::add(p.cast<ofVec2f>());
        } else if (type == typeName<ofVec3f>()) {
            ofxGuiGroup::add(p.cast<ofVec3f>());
        } else if (type == typeName<ofVec4f>()) {
            ofxGuiGroup::add(p.cast<ofVec4f>());
        } else if (type == typeName<ofColor>()) {
            ofxGuiGroup::add(p.cast<ofColor>());
        } else if (type == typeName<ofShortColor>()) {
            ofxGuiGroup::add(p.cast<ofShortColor>());
        } else if (type == typeName<ofFloatColor>()) {
            ofxGuiGroup::add(p.cast<ofFloatColor>());
        } else if (type == typeName<std::string>()) {
            addTextInput(p.cast<std::string>());
        } else if (type == typeName<ofRectangle>()) {
            addROISlider(p.cast<ofRectangle>());
        } else if (type == typeid(ofParameterGroup).name()) {
            // A nested group gets a fixed file name and position, and the same type dispatch
            // applies at every depth.
            ofxGuiGroup::add(new ofxQZGuiGroup(group.getGroup(i), "settings.xml", 10, 10));
        } else if (auto view = p.viewAs(typeid(ofParameter<ofxEnumBase>))) {
            addDropDownList(static_cast<ofParameter<ofxEnumBase>&>(*view));
        } else {
            ofLogWarning("") << "ofxBaseGroup; no control for parameter of type " << type;
        }
    }

    // Comes after the loop because each add above also puts its parameter into the group's list.
    // This assignment replaces that list with the caller's group.
    parameters = group;
    registerMouseEvents();
    generateDraw();
    return this;
}

void ofxQZGuiGroup::addTextInput(ofParameter<std::string> p) {
    ofxGuiGroup::add(new ofxQZTextInput(p, b.width, defaultHeight));
}

void ofxQZGuiGroup::addROISlider(ofParameter<ofRectangle> p) {
    ofxGuiGroup::add(new ofxQZROISlider(p, b.width, defaultHeight));
}

void ofxQZGuiGroup::addDropDownList(ofParameter<ofxEnumBase> p) {
    auto* list = new ofxQZDropDownList(p, b.width, defaultHeight);
    ofxGuiGroup::add(list);
    // Closed at once, so a new list shows only its header.
    list->minimize();
}
