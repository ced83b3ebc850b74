#pragma once
// A rectangle parameter as a collapsible group of four float sliders "x", "y", "width",
// "height". A slider writes its component into the rectangle; a change of the rectangle
// from elsewhere moves the sliders.
#include "ofxGuiGroup.h"
#include "ofxSlider.h"

#include "ofRectangle.h"

class ofxQZROISlider : public ofxGuiGroup {
public:
    //! A slider group over `parameter` (shared); each slider `width` × `height`.
    ofxQZROISlider(ofParameter<ofRectangle> parameter, float width, float height);
    //! Removes every listener it registered and deletes its four sliders.
    ~ofxQZROISlider() override;

    //! Builds the four sliders from the rectangle's value and limits.
    ofxQZROISlider* setup(ofParameter<ofRectangle> parameter, float width, float height);

    //! The rectangle parameter (not the group of its components).
    ofAbstractParameter& getParameter() override { return value; }

    //! A slider changed (the sender is its float parameter): writes that component.
    void changeSlider(const void* sender, float& v);
    //! The rectangle changed: moves the four sliders, unless a slider is writing it.
    void changeValue(ofRectangle& r);

protected:
    //! Drops the sliders and their listeners.
    void releaseSliders();

    ofParameter<ofRectangle> value;    //!< the edited rectangle
    bool sliderChanging = false;       //!< a slider's change is being written
    ofParameter<float> components[4];  //!< x, y, width, height
    ofxSlider<float>* sliders[4] = {}; //!< owned by this widget
};
