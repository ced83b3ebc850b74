#pragma once
// A group of float sliders, one per component of a vector or colour parameter. Moving a slider
// sets that component; a change of the whole value from elsewhere moves the sliders.
#include "ofxGuiGroup.h"
#include "ofxSlider.h"

#include <string>

//! Components of a value type: count, names and access as floats; specialised below.
template <typename T> struct ofxComponentTraits;

template <typename T> class ofxComponentSlider_ : public ofxGuiGroup {
public:
    using Traits = ofxComponentTraits<T>;

    ofxComponentSlider_() = default;
    //! A group named like `value` (shared) with one slider per component, each `width` × `height`.
    ofxComponentSlider_(ofParameter<T> value, float width = defaultWidth, float height = defaultHeight) {
        setup(value, width, height);
    }
    //! Removes its listeners from the value and the component parameters; deletes its sliders.
    ~ofxComponentSlider_() override {
        ofRemoveListener(value, this, &ofxComponentSlider_::changeValue, OF_EVENT_ORDER_AFTER_APP);
        for (std::size_t i = 0; i < Traits::count; ++i) {
            ofRemoveListener(components[i], this, &ofxComponentSlider_::changeSlider,
                             OF_EVENT_ORDER_AFTER_APP);
            delete sliders[i];
        }
    }

    ofxComponentSlider_* setup(ofParameter<T> v, float width = defaultWidth, float height = defaultHeight) {
        ofxGuiGroup::setup(v.getName(), "", 0, 0);
        parameters.clear();
        rebindParameter(value, v, this, &ofxComponentSlider_::changeValue);
        const T current = value.get(), min = value.getMin(), max = value.getMax();
        for (std::size_t i = 0; i < Traits::count; ++i) {
            ofRemoveListener(components[i], this, &ofxComponentSlider_::changeSlider,
                             OF_EVENT_ORDER_AFTER_APP);
            delete sliders[i];
            components[i] = ofParameter<float>();
            components[i].set(Traits::names[i], Traits::get(current, i), Traits::get(min, i),
                              Traits::get(max, i));
            sliders[i] = new ofxSlider<float>(components[i], width, height);
            add(sliders[i]);
            ofAddListener(components[i], this, &ofxComponentSlider_::changeSlider, OF_EVENT_ORDER_AFTER_APP);
        }
        sliderChanging = false;
        return this;
    }

    //! The whole value, not the group of components.
    ofAbstractParameter& getParameter() override { return value; }

protected:
    //! A slider moved (the sender is the float parameter it set): writes that component.
    void changeSlider(const void* sender, float& v) {
        if (sender == nullptr) return;
        const std::string name = static_cast<const ofParameter<float>*>(sender)->getName();
        T copy = value.get();
        for (std::size_t i = 0; i < Traits::count; ++i)
            if (components[i].getName() == name) Traits::set(copy, i, v);
        sliderChanging = true;
        value.set(copy);
        sliderChanging = false;
    }
    //! The value changed from elsewhere: moves the sliders.
    void changeValue(T& v) {
        if (sliderChanging) return;
        const T copy = v;
        for (std::size_t i = 0; i < Traits::count; ++i)
            components[i].set(Traits::get(copy, i));
    }

    ofParameter<T> value;                          //!< the edited parameter
    ofParameter<float> components[Traits::count];  //!< one per component
    ofxSlider<float>* sliders[Traits::count] = {}; //!< owned by this group
    bool sliderChanging = false;                   //!< a slider's change is being written
};

template <> struct ofxComponentTraits<ofVec2f> {
    static constexpr std::size_t count = 2;
    static constexpr const char* names[] = {"x", "y"};
    static float get(const ofVec2f& v, std::size_t i) { return v[int(i)]; }
    static void set(ofVec2f& v, std::size_t i, float f) { v[int(i)] = f; }
};
template <> struct ofxComponentTraits<ofVec3f> {
    static constexpr std::size_t count = 3;
    static constexpr const char* names[] = {"x", "y", "z"};
    static float get(const ofVec3f& v, std::size_t i) { return v[int(i)]; }
    static void set(ofVec3f& v, std::size_t i, float f) { v[int(i)] = f; }
};
template <> struct ofxComponentTraits<ofVec4f> {
    static constexpr std::size_t count = 4;
    static constexpr const char* names[] = {"x", "y", "z", "w"};
    static float get(const ofVec4f& v, std::size_t i) { return v[int(i)]; }
    static void set(ofVec4f& v, std::size_t i, float f) { v[int(i)] = f; }
};
template <typename C> struct ofxComponentTraits<ofColor_<C>> {
    static constexpr std::size_t count = 4;
    static constexpr const char* names[] = {"r", "g", "b", "a"};
    static float get(const ofColor_<C>& c, std::size_t i) { return static_cast<float>(c[i]); }
    static void set(ofColor_<C>& c, std::size_t i, float f) { c[i] = static_cast<C>(f); }
};
