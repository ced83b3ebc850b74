/*
 * Presents an ofRectangle parameter as a group of four float sliders, one each for x, y, width and
 * height, and keeps both sides in step. setup binds the rectangle and gives each component its own
 * float parameter, taking the rectangle's current value, minimum and maximum. It then builds a
 * slider over that parameter and listens to it. changeSlider writes the moved component back into
 * the rectangle, and changeValue pushes a rectangle set from elsewhere into the four sliders. The
 * shared sliderChanging flag stops a slider's own write from echoing back into the sliders.
 */
#include "ofxQZROISlider.h"

namespace {

const char* const componentNames[4] = {"x", "y", "width", "height"};

// Indices 0 to 3 pick x, y, width and height, and any other index falls through to height.
float component(const ofRectangle& r, std::size_t i) {
    switch (i) {
    case 0:
        return r.x;
    case 1:
        return r.y;
    case 2:
        return r.width;
    default:
        return r.height;
    }
}

} // namespace

ofxQZROISlider::ofxQZROISlider(ofParameter<ofRectangle> p, float width, float height) {
    setup(p, width, height);
}

ofxQZROISlider::~ofxQZROISlider() {
    ofRemoveListener(value, this, &ofxQZROISlider::changeValue, OF_EVENT_ORDER_AFTER_APP);
    releaseSliders();
}

void ofxQZROISlider::releaseSliders() {
    for (std::size_t i = 0; i < 4; ++i) {
        ofRemoveListener(components[i], this, &ofxQZROISlider::changeSlider, OF_EVENT_ORDER_AFTER_APP);
        delete sliders[i];
        sliders[i] = nullptr;
    }
}

ofxQZROISlider* ofxQZROISlider::setup(ofParameter<ofRectangle> p, float width, float height) {
    ofxGuiGroup::setup(p.getName(), "", 0, 0);
    parameters.clear();
    // A repeated setup drops the previous four sliders and their listeners before building new
    // ones, so no old slider is left listening or leaked.
    releaseSliders();

    rebindParameter(value, p, this, &ofxQZROISlider::changeValue);

    const ofRectangle current = value.get(), min = value.getMin(), max = value.getMax();
    for (std::size_t i = 0; i < 4; ++i) {
        components[i] = ofParameter<float>(componentNames[i], component(current, i), component(min, i),
                                           component(max, i));
        sliders[i] = new ofxSlider<float>(components[i], width, height);
        add(sliders[i]);
        ofAddListener(components[i], this, &ofxQZROISlider::changeSlider, OF_EVENT_ORDER_AFTER_APP);
    }
    sliderChanging = false;
    return this;
}

void ofxQZROISlider::changeSlider(const void* sender, float& v) {
    sliderChanging = true;
    // The moved component is found by matching the sender's name against the group's parameter
    // names. For a null sender or an unknown name the index stays -1, so the rectangle is set
    // again unchanged.
    int index = -1;
    if (sender != nullptr) {
        const std::string name = static_cast<const ofParameter<float>*>(sender)->getName();
        for (std::size_t i = 0; i < parameters.size(); ++i)
            if (parameters.getName(i) == name) {
                index = static_cast<int>(i);
                break;
            }
    }
    ofRectangle r = value.get();
    switch (index) {
    case 0:
        r.x = v;
        break;
    case 1:
        r.y = v;
        break;
    case 2:
        r.width = v;
        break;
    case 3:
        r.height = v;
        break;
    default:
        break;
    }
    value.set(r);
    sliderChanging = false;
}

void ofxQZROISlider::changeValue(ofRectangle& r) {
    if (sliderChanging) return;
    // Copied first: each slider's set writes its component back into the rectangle.
    const ofRectangle copy = r;
    for (std::size_t i = 0; i < 4 && i < parameters.size(); ++i)
        parameters.get(i).cast<float>().set(component(copy, i));
}
