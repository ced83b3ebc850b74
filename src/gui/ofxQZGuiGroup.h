#pragma once
// A GUI group that builds one widget per parameter of a parameter group: the kit's sliders,
// toggles and vector and colour sliders, and this system's text input for strings, rectangle
// slider for rectangles and drop-down list for enum values. Nested groups become groups of
// this class again, so the same choice holds at every depth.
#include "ofxEnum.h"
#include "ofxGuiGroup.h"

#include "ofRectangle.h"

#include <string>

class ofxQZGuiGroup : public ofxGuiGroup {
public:
    //! An empty group; setup builds it.
    ofxQZGuiGroup();
    //! An open group without a parent, built over `parameters`.
    ofxQZGuiGroup(const ofParameterGroup& parameters, const std::string& filename, float x, float y);
    //! The widgets stay: the group never deletes them.
    ~ofxQZGuiGroup() override;

    //! Builds the widgets of every parameter, in order, and takes `parameters` (shared) as
    //! the group's parameter group. An unsupported type gets no widget and one warning.
    ofxQZGuiGroup* setup(const ofParameterGroup& parameters, const std::string& filename, float x, float y);

    //! A text input with the group's width and the default height.
    void addTextInput(ofParameter<std::string> parameter);
    //! A rectangle slider with the group's width and the default height.
    void addROISlider(ofParameter<ofRectangle> parameter);
    //! A drop-down list with the group's width and the default height, added closed.
    void addDropDownList(ofParameter<ofxEnumBase> parameter);
};
