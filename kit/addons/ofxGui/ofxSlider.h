#pragma once
// A horizontal slider over a number parameter: a press or drag sets the value from the x
// position within the parameter's range.
#include "ofxBaseGui.h"

#include "ofPath.h"

template <typename Type> class ofxSlider : public ofxBaseGui {
public:
    ofxSlider() = default;
    //! A slider over `value` (shared), `width` × `height`.
    explicit ofxSlider(ofParameter<Type> value, float width = defaultWidth, float height = defaultHeight);
    //! Removes its listener from the parameter.
    ~ofxSlider() override;

    ofxSlider* setup(ofParameter<Type> value, float width = defaultWidth, float height = defaultHeight);
    //! A slider over a new parameter with that name, value and range.
    ofxSlider* setup(const std::string& name, Type value, Type min, Type max, float width = defaultWidth,
                     float height = defaultHeight);

    Type getMin() const { return value.getMin(); }
    Type getMax() const { return value.getMax(); }
    //! Sets the value through the parameter (its listeners run).
    Type operator=(Type v);
    operator const Type&() const { return value.get(); }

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
    void valueChanged(Type& v);

    ofParameter<Type> value; //!< the edited parameter
    bool bGuiActive = false; //!< a press started on the slider; drags move it
    ofPath bg;               //!< background
    ofPath bar;              //!< filled part up to the value
    ofVboMesh textMesh;      //!< name on the left, value on the right
};

using ofxFloatSlider = ofxSlider<float>;
using ofxIntSlider = ofxSlider<int>;
