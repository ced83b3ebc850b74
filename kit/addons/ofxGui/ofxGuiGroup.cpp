/*
 * Builds a collapsible group of widgets: setup makes a fresh empty group, then creates one kit
 * widget per parameter by trying each supported type in turn, and add stacks each element below
 * the previous ones and becomes its parent. Every change of size or position ends in
 * sizeChangedCB, which restacks the elements, recomputes the height and calls the parent's
 * sizeChangedCB, so a change climbs to the top of the tree. The stacking flag stops the callbacks
 * that elements send back while the group is moving them. A press or drag is first tested against
 * the header, which opens or closes the group, and is then offered to the elements in order.
 */
#include "ofxGuiGroup.h"

#include "ofGraphics.h"
#include "ofLog.h"
#include "ofxColorSlider.h"
#include "ofxLabel.h"
#include "ofxSlider.h"
#include "ofxToggle.h"
#include "ofxVecSlider.h"

ofxGuiGroup::ofxGuiGroup() = default;

ofxGuiGroup::ofxGuiGroup(const ofParameterGroup& group, const std::string& file, float x, float y) {
    setup(group, file, x, y);
}

ofxGuiGroup::~ofxGuiGroup() = default;

ofxGuiGroup* ofxGuiGroup::setup(const std::string& collectionName, const std::string& file, float x,
                                float y) {
    // The header height must be set before closedHeight is used for the shape below.
    header = defaultHeight;
    spacing = 1;
    spacingNextElement = 3;
    // A fresh group first: clearing the old one would empty a caller's group it shared.
    parameters = ofParameterGroup();
    clear();
    parameters.setName(collectionName);
    filename = file;
    bGuiActive = false;
    minimized = false;
    // A group with a parent takes the parent's width. With a header of 18 the closed height is 18
    // + 1 + 3 + 1 = 23.
    b.set(x, y, parent != nullptr ? parent->getWidth() : defaultWidth, closedHeight());
    // When this group is added to another group, add unregisters it again and the outer group
    // forwards events to it.
    registerMouseEvents();
    setNeedsRedraw();
    return this;
}

ofxGuiGroup* ofxGuiGroup::setup(const ofParameterGroup& group, const std::string& file, float x, float y) {
    setup(group.getName(), file, x, y);
    // The first type that matches wins. Nested parameter groups recurse through add(const
    // ofParameterGroup&), and a type with no match gets only a warning.
    for (std::size_t i = 0; i < group.size(); ++i) {
        ofAbstractParameter& p = group.get(i);
        if (auto* q = dynamic_cast<ofParameterGroup*>(&p))
            add(*q);
        else if (auto* q = dynamic_cast<ofParameter<int>*>(&p))
            add(*q);
        else if (auto* q = dynamic_cast<ofParameter<float>*>(&p))
            add(*q);
        else if (auto* q = dynamic_cast<ofParameter<bool>*>(&p))
            add(*q);
        else if (auto* q = dynamic_cast<ofParameter<std::string>*>(&p))
            add(*q);
        else if (auto* q = dynamic_cast<ofParameter<ofVec2f>*>(&p))
            add(*q);
        else if (auto* q = dynamic_cast<ofParameter<ofVec3f>*>(&p))
            add(*q);
        else if (auto* q = dynamic_cast<ofParameter<ofVec4f>*>(&p))
            add(*q);
        else if (auto* q = dynamic_cast<ofParameter<ofColor>*>(&p))
            add(*q);
        else if (auto* q = dynamic_cast<ofParameter<ofShortColor>*>(&p))
            add(*q);
        else if (auto* q = dynamic_cast<ofParameter<ofFloatColor>*>(&p))
            add(*q);
        else
            ofLogWarning("ofxGui") << "no control for parameter of type " << p.type();
    }
    // The group's parameters are the caller's group itself, shared.
    parameters = group;
    return this;
}

// ---- elements ----

void ofxGuiGroup::add(ofxBaseGui* element) {
    if (element == nullptr) return;
    // The element must not also receive window events directly, or it would see each event twice.
    element->unregisterMouseEvents();
    element->setParent(this);
    auto* sub = dynamic_cast<ofxGuiGroup*>(element);
    if (sub != nullptr) {
        sub->filename = filename;
        // The sub-group's elements get 0.98 of this group's width, so each nesting level is
        // slightly narrower.
        sub->setWidthElements(b.width * 0.98f);
    } else if (parent != nullptr) {
        element->setSize(b.width * 0.98f, element->getHeight());
    }
    const bool rightAligned = sub != nullptr || parent != nullptr;
    // Right alignment example: a group at x 10 with width 200 places an element of width 196 at x
    // 14. The y is computed before the push, so it is the bottom of the existing elements.
    element->setPosition(rightAligned ? b.x + b.width - element->getWidth() : b.x, elementsBottom());
    collection.push_back(element);
    parameters.add(element->getParameter());
    // The new height counts every element, closed or not.
    b.height = openHeight();
    setNeedsRedraw();
    // The parent must grow too; the call climbs up the tree.
    if (parent != nullptr) parent->sizeChangedCB();
}

void ofxGuiGroup::add(const ofParameterGroup& group) {
    auto* sub = new ofxGuiGroup();
    sub->setup(group, filename, 0, 0);
    add(sub);
}

void ofxGuiGroup::add(ofParameter<int>& p) {
    // The widget starts at this group's full width; add may then shrink it and right-align it.
    add(new ofxSlider<int>(p, b.width, defaultHeight));
}
void ofxGuiGroup::add(ofParameter<float>& p) {
    add(new ofxSlider<float>(p, b.width, defaultHeight));
}
void ofxGuiGroup::add(ofParameter<bool>& p) {
    add(new ofxToggle(p, b.width, defaultHeight));
}
void ofxGuiGroup::add(ofParameter<std::string>& p) {
    add(new ofxLabel(p, b.width, defaultHeight));
}
void ofxGuiGroup::add(ofParameter<ofVec2f>& p) {
    add(new ofxVec2Slider(p, b.width, defaultHeight));
}
void ofxGuiGroup::add(ofParameter<ofVec3f>& p) {
    add(new ofxVec3Slider(p, b.width, defaultHeight));
}
void ofxGuiGroup::add(ofParameter<ofVec4f>& p) {
    add(new ofxVec4Slider(p, b.width, defaultHeight));
}
void ofxGuiGroup::add(ofParameter<ofColor>& p) {
    add(new ofxColorSlider(p, b.width, defaultHeight));
}
void ofxGuiGroup::add(ofParameter<ofShortColor>& p) {
    add(new ofxShortColorSlider(p, b.width, defaultHeight));
}
void ofxGuiGroup::add(ofParameter<ofFloatColor>& p) {
    add(new ofxFloatColorSlider(p, b.width, defaultHeight));
}

void ofxGuiGroup::clear() {
    // The elements are only forgotten, never deleted.
    collection.clear();
    parameters.clear();
    b.height = closedHeight();
    setNeedsRedraw();
    if (parent != nullptr) parent->sizeChangedCB();
}

void ofxGuiGroup::minimize() {
    minimized = true;
    // The elements keep their positions, but render skips them while the group is minimized.
    b.height = closedHeight();
    setNeedsRedraw();
    if (parent != nullptr) parent->sizeChangedCB();
}

void ofxGuiGroup::maximize() {
    minimized = false;
    b.height = openHeight();
    setNeedsRedraw();
    if (parent != nullptr) parent->sizeChangedCB();
}

ofxBaseGui* ofxGuiGroup::getControl(const std::string& name) {
    // This is a linear search, and the first element with that name is returned.
    for (ofxBaseGui* e : collection)
        if (e->getName() == name) return e;
    return nullptr;
}

ofxBaseGui* ofxGuiGroup::getControl(std::size_t index) {
    return index < collection.size() ? collection[index] : nullptr;
}

void ofxGuiGroup::setWidthElements(float w) {
    // Each nested setWidthElements calls back into this group's sizeChangedCB. The flag makes
    // those calls return early, and the single call at the end restacks once.
    stacking = true;
    for (ofxBaseGui* e : collection) {
        e->setSize(w, e->getHeight());
        e->setPosition(b.x + b.width - w, e->getPosition().y);
        if (auto* sub = dynamic_cast<ofxGuiGroup*>(e)) sub->setWidthElements(w * 0.98f);
    }
    stacking = false;
    sizeChangedCB();
}

// ---- layout ----

float ofxGuiGroup::closedHeight() const {
    // This height is also the base that openHeight adds the element heights to.
    return header + spacing + spacingNextElement + 1;
}

float ofxGuiGroup::elementsTop() const {
    // With the gap above the header and a header of 18: 3 + 1 + 18 + 1 = 23.
    return (headerGapAbove ? spacingNextElement : 0) + 1 + header + spacing;
}

float ofxGuiGroup::openHeight() const {
    float h = closedHeight();
    // Two elements of height 18 with a 23 base give 23 + 19 + 19 = 61.
    for (const ofxBaseGui* e : collection)
        h += e->getHeight() + spacing;
    return h;
}

float ofxGuiGroup::elementsBottom() const {
    float y = b.y + elementsTop();
    for (const ofxBaseGui* e : collection)
        y += e->getHeight() + spacing;
    return y;
}

void ofxGuiGroup::stackElements() {
    stacking = true;
    float y = b.y + elementsTop();
    for (ofxBaseGui* e : collection) {
        // Only elements whose y differs are moved. Any callback from a moved element is ignored
        // because stacking is set.
        if (e->getPosition().y != y) e->setPosition(e->getPosition().x, y);
        y += e->getHeight() + spacing;
    }
    stacking = false;
}

void ofxGuiGroup::setShape(float x, float y, float w, float h) {
    // The elements move by the same offset as the group. Moving from (10, 10) to (50, 10) shifts
    // each element 40 to the right.
    const float dx = x - b.x;
    const float dy = y - b.y;
    if (dx != 0 || dy != 0) {
        stacking = true;
        for (ofxBaseGui* e : collection)
            e->setPosition(e->getPosition().x + dx, e->getPosition().y + dy);
        stacking = false;
    }
    b.set(x, y, w, h);
    // The height passed in is replaced by the computed one inside sizeChangedCB.
    sizeChangedCB();
}

void ofxGuiGroup::sizeChangedCB() {
    // An element that moves while this group restacks reports back here; nothing to do then.
    if (stacking) return;
    stackElements();
    b.height = minimized ? closedHeight() : openHeight();
    setNeedsRedraw();
    if (parent != nullptr) parent->sizeChangedCB();
}

// ---- mouse ----

bool ofxGuiGroup::setValue(float mx, float my, bool check) {
    if (!isGuiDrawing()) {
        // A group not drawn in this frame or the previous one takes no presses and drops its
        // active state.
        bGuiActive = false;
        return false;
    }
    if (check && b.inside(mx, my)) {
        bGuiActive = true;
        // Only the header band, from the top down to elementsTop, toggles the group open or
        // closed.
        if (my <= b.y + elementsTop()) {
            if (minimized)
                maximize();
            else
                minimize();
            return true;
        }
    }
    return false;
}

bool ofxGuiGroup::forward(bool (ofxBaseGui::*handler)(ofMouseEventArgs&), ofMouseEventArgs& args) {
    // A copy: an element's handler may change this group's elements.
    const std::vector<ofxBaseGui*> elements = collection;
    // The first element that uses the event stops the loop, so elements listed earlier take
    // priority.
    for (ofxBaseGui* e : elements)
        if ((e->*handler)(args)) return true;
    return false;
}

bool ofxGuiGroup::mousePressed(ofMouseEventArgs& args) {
    if (setValue(args.x, args.y, true)) return true;
    return bGuiActive && forward(&ofxBaseGui::mousePressed, args);
}

bool ofxGuiGroup::mouseDragged(ofMouseEventArgs& args) {
    // With check false the header test never runs, so this returns true only in no case. It does
    // reset bGuiActive when the group is no longer drawn.
    if (setValue(args.x, args.y, false)) return true;
    return bGuiActive && forward(&ofxBaseGui::mouseDragged, args);
}

bool ofxGuiGroup::mouseReleased(ofMouseEventArgs& args) {
    return bGuiActive && forward(&ofxBaseGui::mouseReleased, args);
}

bool ofxGuiGroup::mouseMoved(ofMouseEventArgs& args) {
    // Moves reach the elements whether or not a press activated the group.
    return forward(&ofxBaseGui::mouseMoved, args);
}

bool ofxGuiGroup::mouseScrolled(ofMouseEventArgs& args) {
    // Scrolling is offered to the elements only over the group's shape.
    return isGuiDrawing() && b.inside(args.x, args.y) && forward(&ofxBaseGui::mouseScrolled, args);
}

ofAbstractParameter& ofxGuiGroup::getParameter() {
    return parameters;
}

// ---- drawing ----

void ofxGuiGroup::generateDraw() {
    const float gap = headerGapAbove ? spacingNextElement : 0;
    border.clear();
    border.setStrokeColor(thisBorderColor);
    border.setStrokeWidth(1);
    border.setFilled(false);
    // The outline starts below the separating gap and is 1 pixel wider than the shape.
    border.rectangle(b.x, b.y + gap, b.width + 1, b.height - gap);

    headerBg.clear();
    headerBg.setFillColor(thisHeaderBackgroundColor);
    headerBg.setFilled(true);
    headerBg.rectangle(b.x, b.y + 1 + gap, b.width, header);

    // With a header of 18 and a gap of 3, the baseline is 16 pixels below the group's top.
    const float textY = b.y + header * 0.5f + 4 + gap;
    textMesh = getTextMesh(getName(), b.x + textPadding, textY);
    // The open or closed mark at the header's right end.
    ofVboMesh mark = getTextMesh(minimized ? "+" : "-", b.x + b.width - textPadding - 8, textY);
    textMesh.append(mark);
}

void ofxGuiGroup::render() {
    // The style colour is saved because the elements' draw calls can change it.
    const ofColor previous = ofGetStyle().color;
    border.draw();
    headerBg.draw();
    renderText(textMesh, thisTextColor);
    // Skipping the elements' draw means isGuiDrawing stops being true for them while the group is
    // minimized.
    if (!minimized)
        for (ofxBaseGui* e : collection)
            e->draw();
    ofSetColor(previous);
}
