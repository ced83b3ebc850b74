#pragma once
// A check box over a bool parameter: a press inside flips the value.
#include "ofxBaseGui.h"

#include "ofPath.h"

class ofxToggle : public ofxBaseGui {
public:
    ofxToggle() = default;
    //! A toggle over `value` (shared), `width` × `height`.
    explicit ofxToggle(ofParameter<bool> value, float width = defaultWidth, float height = defaultHeight);
    //! Removes its listener from the parameter.
    ~ofxToggle() override;

    ofxToggle* setup(ofParameter<bool> value, float width = defaultWidth, float height = defaultHeight);
    ofxToggle* setup(const std::string& name, bool value, float width = defaultWidth,
                     float height = defaultHeight);

    //! Sets the value through the parameter (its listeners run).
    bool operator=(bool v);
    operator const bool&() const { return value.get(); }

    bool mouseMoved(ofMouseEventArgs& args) override;
    bool mousePressed(ofMouseEventArgs& args) override;
    bool mouseDragged(ofMouseEventArgs& args) override;
    bool mouseReleased(ofMouseEventArgs& args) override;
    bool mouseScrolled(ofMouseEventArgs& args) override;

    ofAbstractParameter& getParameter() override { return value; }

protected:
    void render() override;
    bool setValue(float mx, float my, bool check) override;
    void generateDraw() override;
    void valueChanged(bool& v);

    ofParameter<bool> value; //!< the edited parameter
    bool bGuiActive = false; //!< the press landed on the toggle; its release is used too
    ofPath bg;               //!< background
    ofPath box;              //!< the check box outline
    ofPath check;            //!< the filled mark while on
    ofVboMesh textMesh;      //!< the name
};
