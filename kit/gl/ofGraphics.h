#pragma once
// Drawing state and immediate drawing on the fixed-function pipeline.
//
// The kit draws through the same GL state as raw GL code: the current colour, the matrices
// and the blend state are GL's own. It keeps its own copy of two things only, the style
// colour and the blend mode (`ofGetStyle`); they follow `ofSetColor` and `ofEnableBlendMode`
// (and `ofPopStyle`), not raw glColor / glBlendFunc calls. Each window keeps its own copy.
#include <GL/glew.h>

#include <string>
#include <vector>

#include "ofColor.h"
#include "ofMatrix4x4.h"
#include "ofRectangle.h"

//! Blend modes, numbered as the GL-state scopes expect.
enum ofBlendMode {
    OF_BLENDMODE_DISABLED = 0,
    OF_BLENDMODE_ALPHA = 1,
    OF_BLENDMODE_ADD = 2,
    OF_BLENDMODE_SUBTRACT = 3,
    OF_BLENDMODE_MULTIPLY = 4,
    OF_BLENDMODE_SCREEN = 5,
};

//! The kit's own copy of the drawing style.
struct ofStyle {
    ofColor color{255, 255, 255, 255};             //!< last colour given to ofSetColor
    bool bFill = true;                             //!< shapes filled (true) or outlined
    float lineWidth = 1.0f;                        //!< last width given to ofSetLineWidth
    ofBlendMode blendingMode = OF_BLENDMODE_ALPHA; //!< last mode given to ofEnableBlendMode
};

//! One GL context's kit state: its style and the style stack. The window layer owns one per
//! window and makes it current together with the window's context.
struct ofGraphicsState {
    ofStyle style;                   //!< the current style
    std::vector<ofStyle> styleStack; //!< saved by ofPushStyle
};

//! Makes `state` the one the style functions use; null selects the process default.
void ofSetCurrentGraphicsState(ofGraphicsState* state);
//! The state the style functions use now.
ofGraphicsState& ofGetCurrentGraphicsState();
//! Puts a state's style into GL (colour, line width, blend mode): done when a window is set up.
void ofApplyStyle(const ofStyle& style);

//! Sets the style colour and the GL current colour (0..255 per channel).
void ofSetColor(int gray);
void ofSetColor(int r, int g, int b, int a = 255);
void ofSetColor(const ofColor& color);
void ofSetColor(const ofColor& color, int alpha);
//! Shapes drawn by the kit are filled from now on.
void ofFill();
//! Shapes drawn by the kit are outlined from now on.
void ofNoFill();
//! Line width for outlines and lines (glLineWidth).
void ofSetLineWidth(float width);
//! Switches GL blending to one of the kit's modes and remembers it in the style.
void ofEnableBlendMode(ofBlendMode mode);
void ofDisableBlendMode();
void ofEnableAlphaBlending();
void ofDisableAlphaBlending();
//! The kit's copy of the style (colour and blend mode as last set through the kit).
const ofStyle& ofGetStyle();
//! Saves the style; ofPopStyle restores it and puts it back into GL.
void ofPushStyle();
void ofPopStyle();

//! Saves the style and the GL state it stands for (current colour, line width, blending: flag,
//! equations, factors) and puts both back when it ends: GL as it was, also where raw GL calls
//! had left it apart from the style. Code in its block may use the style calls freely. It lives
//! on the stack of one window's drawing and is not copied.
class ofScopedStyle {
public:
    ofScopedStyle();
    ~ofScopedStyle();
    ofScopedStyle(const ofScopedStyle&) = delete;
    ofScopedStyle& operator=(const ofScopedStyle&) = delete;

private:
    ofStyle style;          //!< the kit's copy at the start
    GLfloat color[4];       //!< GL's current colour
    GLfloat lineWidth;      //!< GL's line width
    GLboolean blend;        //!< GL_BLEND on
    GLint blendEquation[2]; //!< RGB, alpha
    GLint blendFunc[4];     //!< source RGB, destination RGB, source alpha, destination alpha
};

//! Saves the model-view matrix (the matrix mode is left as it is).
void ofPushMatrix();
//! Restores the model-view matrix saved by ofPushMatrix.
void ofPopMatrix();
//! Multiplies the model-view matrix by `m` (applied before what is already there).
void ofMultMatrix(const ofMatrix4x4& m);
void ofLoadMatrix(const ofMatrix4x4& m);
void ofTranslate(float x, float y, float z = 0.0f);
void ofScale(float x, float y, float z = 1.0f);
//! Pixel projection for a target of width x height with y growing downwards: y = 0 is the
//! window's top row, or texture row 0 when drawing into a texture (`intoTexture`), so that
//! textures keep row 0 as their top row. Model-view becomes the identity and is selected.
void ofSetupScreenOrtho(float width, float height, bool intoTexture);

//! Clears colour and depth to a grey level and alpha (0..255); the clear colour is put back.
void ofClear(float gray, float alpha = 0.0f);
void ofClear(float r, float g, float b, float a);
void ofClear(const ofColor& color);

//! A rectangle in the style's fill mode, in the GL current colour.
void ofDrawRectangle(float x, float y, float width, float height);
void ofDrawRectangle(const ofRectangle& r);
//! A line in the GL current colour.
void ofDrawLine(float x1, float y1, float x2, float y2);

//! Text in the kit's bitmap font, first baseline at (x, y), in the GL current colour.
void ofDrawBitmapString(const std::string& text, float x, float y, float z = 0.0f);

//! The texture edge hack: when on (the default), GL_TEXTURE_2D textures are drawn with their
//! coordinates pulled in by half a texel, so filtering never reads past the image's edge.
//! Rectangle textures (the kit's default) are drawn texel-exact either way.
void ofEnableTextureEdgeHack();
void ofDisableTextureEdgeHack();
bool ofIsTextureEdgeHackEnabled();

//! Whether GL may be called now: a context is current and the process is not shutting down.
//! GL objects released when this is false leave their names to the driver.
bool ofIsGLContextCurrent();
//! An identity of the current context (null when none, or after shutdown): frame buffers
//! belong to the context they were made in.
const void* ofGetCurrentGLContext();
//! Installed by the window layer: answers which context is current (null for none).
void ofSetGLContextQuery(const void* (*query)());
//! Marks the end of GL use for the process (the window layer calls it at exit).
void ofSetGLShutDown();
