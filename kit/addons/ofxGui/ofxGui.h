#pragma once
// The GUI addon: widgets over kit parameters, grouped in collapsible groups.
#include "ofxBaseGui.h"
#include "ofxColorSlider.h"
#include "ofxGuiGroup.h"
#include "ofxLabel.h"
#include "ofxSlider.h"
#include "ofxToggle.h"
#include "ofxVecSlider.h"
