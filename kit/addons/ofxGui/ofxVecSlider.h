#pragma once
// Sliders for the components x, y (z, w) of a vector parameter.
#include "ofxComponentSlider.h"

template <typename VecType> using ofxVecSlider_ = ofxComponentSlider_<VecType>;

using ofxVec2Slider = ofxVecSlider_<ofVec2f>;
using ofxVec3Slider = ofxVecSlider_<ofVec3f>;
using ofxVec4Slider = ofxVecSlider_<ofVec4f>;
