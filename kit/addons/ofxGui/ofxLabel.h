#pragma once
// A read-only row showing a string parameter as "name: value".
#include "ofxBaseGui.h"

#include "ofPath.h"

class ofxLabel : public ofxBaseGui {
public:
    ofxLabel() = default;
    //! A label over `label` (shared), `width` × `height`.
    explicit ofxLabel(ofParameter<std::string> label, float width = defaultWidth,
                      float height = defaultHeight);
    //! Removes its listener from the parameter.
    ~ofxLabel() override;

    ofxLabel* setup(ofParameter<std::string> label, float width = defaultWidth, float height = defaultHeight);
    ofxLabel* setup(const std::string& name, const std::string& label, float width = defaultWidth,
                    float height = defaultHeight);

    //! Labels take no mouse input.
    bool mouseMoved(ofMouseEventArgs&) override { return false; }
    bool mousePressed(ofMouseEventArgs&) override { return false; }
    bool mouseDragged(ofMouseEventArgs&) override { return false; }
    bool mouseReleased(ofMouseEventArgs&) override { return false; }
    bool mouseScrolled(ofMouseEventArgs&) override { return false; }

    ofAbstractParameter& getParameter() override { return label; }

protected:
    void render() override;
    bool setValue(float, float, bool) override { return false; }
    void generateDraw() override;
    void valueChanged(std::string& v);

    ofParameter<std::string> label; //!< the shown parameter
    ofPath bg;                      //!< background
    ofVboMesh textMesh;             //!< the text
};
