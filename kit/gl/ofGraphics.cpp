// Sections: context query and shutdown; style state; matrices; clearing; shapes; text.
#include "ofGraphics.h"

#include "ofBitmapFont.h"

namespace {

// Null until ofSetGLContextQuery; until then ofGetCurrentGLContext answers null, so no context
// ever counts as current.
const void* (*contextQuery)() = nullptr;
// One-way: set by ofSetGLShutDown and never cleared.
bool shutDown = false;
// Starts on and is only read through ofIsTextureEdgeHackEnabled.
bool edgeHack = true;

ofGraphicsState& defaultState() {
    // Never destroyed: styles may be touched by objects released at exit.
    static ofGraphicsState* state = new ofGraphicsState;
    return *state;
}

// Stored as given and not owned; the caller keeps the state alive while it is current.
ofGraphicsState* currentState = nullptr;

// Only changes GL; callers store the mode in the style themselves. ALPHA blends the alpha channel
// with its own factors: a source alpha of 0.5 over a destination alpha of 0.5 gives 0.5 + 0.5 *
// 0.5 = 0.75. A value outside the six cases leaves GL untouched.
void applyBlendMode(ofBlendMode mode) {
    switch (mode) {
    case OF_BLENDMODE_DISABLED:
        glDisable(GL_BLEND);
        return;
    case OF_BLENDMODE_ALPHA:
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        return;
    case OF_BLENDMODE_ADD:
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        return;
    case OF_BLENDMODE_SUBTRACT:
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        return;
    case OF_BLENDMODE_MULTIPLY:
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
        return;
    case OF_BLENDMODE_SCREEN:
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
        return;
    }
}

// Runs `f` with the model-view matrix selected, then selects the mode found before.
template <class F> void onModelview(F f) {
    // Starts as GL_MODELVIEW, so if the query leaves it unwritten, no mode switch is made.
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    if (mode != GL_MODELVIEW) glMatrixMode(GL_MODELVIEW);
    f();
    // Callers that had GL_PROJECTION or another mode selected get it back.
    if (mode != GL_MODELVIEW) glMatrixMode(static_cast<GLenum>(mode));
}

} // namespace

// --- context query and shutdown ---

const void* ofGetCurrentGLContext() {
    // Shutdown is checked first, so after ofSetGLShutDown the installed query is never called
    // again.
    return (shutDown || contextQuery == nullptr) ? nullptr : contextQuery();
}
bool ofIsGLContextCurrent() {
    return ofGetCurrentGLContext() != nullptr;
}
void ofSetGLContextQuery(const void* (*query)()) {
    contextQuery = query;
}
void ofSetGLShutDown() {
    shutDown = true;
}

// --- style state ---

void ofSetCurrentGraphicsState(ofGraphicsState* state) {
    currentState = state;
}

ofGraphicsState& ofGetCurrentGraphicsState() {
    return currentState != nullptr ? *currentState : defaultState();
}

// Writes GL only and leaves the stored style alone. bFill has no GL state and is read per shape.
void ofApplyStyle(const ofStyle& style) {
    glColor4ub(style.color.r, style.color.g, style.color.b, style.color.a);
    glLineWidth(style.lineWidth);
    applyBlendMode(style.blendingMode);
}

void ofSetColor(int gray) {
    ofSetColor(gray, gray, gray, 255);
}

// Each channel is cast to unsigned char and so wraps modulo 256: 300 becomes 44, and -1 becomes
// 255.
void ofSetColor(int r, int g, int b, int a) {
    ofColor c(static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b),
              static_cast<unsigned char>(a));
    ofSetColor(c);
}

void ofSetColor(const ofColor& color) {
    ofGetCurrentGraphicsState().style.color = color;
    glColor4ub(color.r, color.g, color.b, color.a);
}

// Keeps the RGB of `color` and replaces only its alpha.
void ofSetColor(const ofColor& color, int alpha) {
    ofSetColor(color.r, color.g, color.b, alpha);
}

// No GL call here; ofDrawRectangle reads the flag when it draws.
void ofFill() {
    ofGetCurrentGraphicsState().style.bFill = true;
}
void ofNoFill() {
    ofGetCurrentGraphicsState().style.bFill = false;
}

void ofSetLineWidth(float width) {
    ofGetCurrentGraphicsState().style.lineWidth = width;
    glLineWidth(width);
}

// The style is stored before GL is changed, so ofGetStyle agrees with GL as soon as this returns.
void ofEnableBlendMode(ofBlendMode mode) {
    ofGetCurrentGraphicsState().style.blendingMode = mode;
    applyBlendMode(mode);
}

void ofDisableBlendMode() {
    ofEnableBlendMode(OF_BLENDMODE_DISABLED);
}
void ofEnableAlphaBlending() {
    ofEnableBlendMode(OF_BLENDMODE_ALPHA);
}
void ofDisableAlphaBlending() {
    ofEnableBlendMode(OF_BLENDMODE_DISABLED);
}

// The reference points into the state current at the call and keeps pointing there after
// ofSetCurrentGraphicsState switches states.
const ofStyle& ofGetStyle() {
    return ofGetCurrentGraphicsState().style;
}

// Pushes a copy and sends nothing to GL.
void ofPushStyle() {
    auto& s = ofGetCurrentGraphicsState();
    s.styleStack.push_back(s.style);
}

void ofPopStyle() {
    auto& s = ofGetCurrentGraphicsState();
    // A pop without a matching push is ignored, leaving the style and GL as they are.
    if (s.styleStack.empty()) return;
    s.style = s.styleStack.back();
    s.styleStack.pop_back();
    // Re-sent to GL, which also overrides any colour, width or blend changes made since the push.
    ofApplyStyle(s.style);
}

// Reads GL from the context current at construction; the destructor writes back into whichever
// context is current when it runs.
ofScopedStyle::ofScopedStyle() : style(ofGetStyle()), blend(glIsEnabled(GL_BLEND)) {
    glGetFloatv(GL_CURRENT_COLOR, color);
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquation[0]);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquation[1]);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendFunc[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendFunc[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendFunc[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendFunc[3]);
}

// Equations and factors are written back even when blending was off, so a later glEnable(GL_BLEND)
// finds them as they were.
ofScopedStyle::~ofScopedStyle() {
    ofGetCurrentGraphicsState().style = style;
    glColor4f(color[0], color[1], color[2], color[3]);
    glLineWidth(lineWidth);
    if (blend) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    glBlendEquationSeparate(static_cast<GLenum>(blendEquation[0]), static_cast<GLenum>(blendEquation[1]));
    glBlendFuncSeparate(static_cast<GLenum>(blendFunc[0]), static_cast<GLenum>(blendFunc[1]),
                        static_cast<GLenum>(blendFunc[2]), static_cast<GLenum>(blendFunc[3]));
}

// --- matrices ---

void ofPushMatrix() {
    onModelview([] { glPushMatrix(); });
}
void ofPopMatrix() {
    onModelview([] { glPopMatrix(); });
}
void ofMultMatrix(const ofMatrix4x4& m) {
    onModelview([&] { glMultMatrixf(m.getPtr()); });
}
void ofLoadMatrix(const ofMatrix4x4& m) {
    onModelview([&] { glLoadMatrixf(m.getPtr()); });
}
void ofTranslate(float x, float y, float z) {
    onModelview([&] { glTranslatef(x, y, z); });
}
void ofScale(float x, float y, float z) {
    onModelview([&] { glScalef(x, y, z); });
}

// Leaves GL_MODELVIEW selected with an identity matrix; z outside -1000..1000 is clipped.
void ofSetupScreenOrtho(float width, float height, bool intoTexture) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With height 100 in a window, y = 0 maps to the top of clip space and y = 100 to the bottom.
    // Into a texture the mapping is reversed, because GL's texture row 0 is the bottom of clip
    // space.
    if (intoTexture) {
        glOrtho(0.0, width, 0.0, height, -1000.0, 1000.0);
    } else {
        glOrtho(0.0, width, height, 0.0, -1000.0, 1000.0);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// --- clearing ---

void ofClear(float gray, float alpha) {
    ofClear(gray, gray, gray, alpha);
}

// Channels are on a 0..255 scale: ofClear(128, 255) clears to about 0.502 grey with alpha 1. Depth
// is cleared too.
void ofClear(float r, float g, float b, float a) {
    GLfloat previous[4];
    // Saved and put back afterwards, so a clear colour set by raw GL survives this call.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

void ofClear(const ofColor& c) {
    ofClear(c.r, c.g, c.b, c.a);
}

// --- shapes ---

void ofDrawRectangle(float x, float y, float width, float height) {
    // Filled draws a fan over the four corners, which makes two triangles; outlined draws a loop
    // that closes back to (x, y). A negative width or height only mirrors the corners.
    glBegin(ofGetStyle().bFill ? GL_TRIANGLE_FAN : GL_LINE_LOOP);
    glVertex2f(x, y);
    glVertex2f(x + width, y);
    glVertex2f(x + width, y + height);
    glVertex2f(x, y + height);
    glEnd();
}

void ofDrawRectangle(const ofRectangle& r) {
    ofDrawRectangle(r.x, r.y, r.width, r.height);
}

void ofDrawLine(float x1, float y1, float x2, float y2) {
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
}

void ofEnableTextureEdgeHack() {
    edgeHack = true;
}
void ofDisableTextureEdgeHack() {
    edgeHack = false;
}
bool ofIsTextureEdgeHackEnabled() {
    return edgeHack;
}

// --- text ---

void ofDrawBitmapString(const std::string& text, float x, float y, float z) {
    // Returns before the font texture is fetched or any GL state is touched.
    if (text.empty()) return;
    ofMesh mesh = ofBitmapFont::getMesh(text, x, y);
    // The vertices are rewritten only when z is non-zero, and each one gets the same z.
    if (z != 0.0f) {
        for (auto& v : mesh.getVertices())
            v.z = z;
    }
    // An alpha test draws the glyph texels whatever the blend state; it is put back after.
    GLboolean alphaTest = glIsEnabled(GL_ALPHA_TEST);
    // These defaults stand if the queries leave the variables unwritten.
    GLint alphaFunc = GL_ALWAYS;
    GLfloat alphaRef = 0.0f;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunc);
    glGetFloatv(GL_ALPHA_TEST_REF, &alphaRef);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f); // glyph texels have alpha 1, the rest 0
    const ofTexture& font = ofBitmapFont::getTexture();
    font.bind(0);
    mesh.draw();
    font.unbind(0);
    // The function and reference are restored first, then the enable flag, so the alpha test ends
    // as it was found.
    glAlphaFunc(static_cast<GLenum>(alphaFunc), alphaRef);
    if (!alphaTest) glDisable(GL_ALPHA_TEST);
}
