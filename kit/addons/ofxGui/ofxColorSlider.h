#pragma once
// Sliders for the components r, g, b, a of a colour parameter, each over 0 .. the type's limit
// unless the parameter's range says otherwise.
#include "ofxComponentSlider.h"

template <typename ColorType> using ofxColorSlider_ = ofxComponentSlider_<ofColor_<ColorType>>;

using ofxColorSlider = ofxColorSlider_<unsigned char>;
using ofxShortColorSlider = ofxColorSlider_<unsigned short>;
using ofxFloatColorSlider = ofxColorSlider_<float>;
