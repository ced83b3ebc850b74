/*
 * A horizontal slider over an int or float parameter: a press inside the row starts a gesture and
 * sets the value from x, drags keep setting it while bGuiActive holds, and release ends it. Any
 * value change only flags a redraw; generateDraw then rebuilds the background, the fill bar and
 * the name and value text, which render draws.
 */
#include "ofxSlider.h"

#include "ofGraphics.h"
#include "ofUtils.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

template <typename Type> ofxSlider<Type>::ofxSlider(ofParameter<Type> v, float width, float height) {
    setup(v, width, height);
}

template <typename Type> ofxSlider<Type>::~ofxSlider() {
    ofRemoveListener(value, this, &ofxSlider::valueChanged, OF_EVENT_ORDER_AFTER_APP);
}

template <typename Type>
ofxSlider<Type>* ofxSlider<Type>::setup(ofParameter<Type> v, float width, float height) {
    rebindParameter(value, v, this, &ofxSlider::valueChanged);
    b.width = width;
    b.height = height;
    // A rebind drops any gesture in progress.
    bGuiActive = false;
    registerMouseEvents();
    setNeedsRedraw();
    return this;
}

template <typename Type>
ofxSlider<Type>* ofxSlider<Type>::setup(const std::string& name, Type v, Type min, Type max, float width,
                                        float height) {
    ofParameter<Type> p;
    p.set(name, v, min, max);
    return setup(p, width, height);
}

template <typename Type> Type ofxSlider<Type>::operator=(Type v) {
    value.set(v);
    return v;
}

template <typename Type> void ofxSlider<Type>::valueChanged(Type&) {
    setNeedsRedraw();
}

template <typename Type> bool ofxSlider<Type>::setValue(float mx, float my, bool check) {
    if (!isGuiDrawing()) {
        bGuiActive = false;
        return false;
    }
    // Only a press decides whether the gesture began inside; drags reuse that, so dragging past
    // either end pins the value at min or max.
    if (check) bGuiActive = b.inside(mx, my);
    if (!bGuiActive) return false;
    // With b.x 10, width 200 and mx 110, t is 0.5; over 0..10 that sets 5. A zero width yields t 0
    // instead of dividing by zero.
    const double t = b.width > 0 ? std::clamp((mx - b.x) / double(b.width), 0.0, 1.0) : 0.0;
    const double v = double(getMin()) + t * (double(getMax()) - double(getMin()));
    // Integers round to nearest, so 4.6 sets 5 rather than 4.
    if constexpr (std::is_integral_v<Type>)
        value.set(static_cast<Type>(std::lround(v)));
    else
        value.set(static_cast<Type>(v));
    return true;
}

template <typename Type> bool ofxSlider<Type>::mousePressed(ofMouseEventArgs& args) {
    // A press outside clears the gesture, so later drags are ignored.
    if (!b.inside(args.x, args.y)) {
        bGuiActive = false;
        return false;
    }
    return setValue(args.x, args.y, true);
}

template <typename Type> bool ofxSlider<Type>::mouseDragged(ofMouseEventArgs& args) {
    return bGuiActive && setValue(args.x, args.y, false);
}

template <typename Type> bool ofxSlider<Type>::mouseReleased(ofMouseEventArgs&) {
    const bool used = bGuiActive;
    bGuiActive = false;
    return used;
}

template <typename Type> bool ofxSlider<Type>::mouseMoved(ofMouseEventArgs&) {
    return false;
}

template <typename Type> bool ofxSlider<Type>::mouseScrolled(ofMouseEventArgs&) {
    return false;
}

template <typename Type> void ofxSlider<Type>::generateDraw() {
    bg.clear();
    bg.setFillColor(thisBackgroundColor);
    bg.setFilled(true);
    bg.rectangle(b);

    const double range = double(getMax()) - double(getMin());
    // A zero range leaves the bar empty; min 0, max 10 and value 2.5 fill a quarter of the width.
    const double t =
        range != 0 ? std::clamp((double(value.get()) - double(getMin())) / range, 0.0, 1.0) : 0.0;
    bar.clear();
    bar.setFillColor(thisFillColor);
    bar.setFilled(true);
    bar.rectangle(b.x, b.y, float(b.width * t), b.height);

    const float textY = b.y + b.height * 0.5f + 4;
    textMesh = getTextMesh(getName(), b.x + textPadding, textY);
    const std::string text = ofToString(value.get());
    // Right-aligns the value by assuming 8 pixels per character, so "0.5" starts 24 pixels plus
    // padding left of the right edge.
    textMesh.append(getTextMesh(text, b.x + b.width - textPadding - text.size() * 8, textY));
}

template <typename Type> void ofxSlider<Type>::render() {
    const ofColor previous = ofGetStyle().color;
    bg.draw();
    bar.draw();
    renderText(textMesh, thisTextColor);
    ofSetColor(previous);
}

template class ofxSlider<int>;
template class ofxSlider<float>;
