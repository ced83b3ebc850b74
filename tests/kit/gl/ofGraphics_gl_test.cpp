/*
 * Checks the kit's style, matrix, clear, mesh and path calls against the state GL actually holds.
 * Each ofGraphicsTest draws into a 32 x 32 fbo that SetUp begins and clears to opaque black and
 * TearDown ends. Tests compare what ofGetStyle reports with what glInt and currentColor read from
 * GL, and check drawn pixels with fboPixel. Several tests set raw GL state apart from the style,
 * to show which calls write the style into GL, which restore GL as they found it, and which leave
 * it alone.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "ofFbo.h"
#include "ofGraphics.h"
#include "ofPath.h"
#include "ofVboMesh.h"
#include "qzGLTest.h"

using qzgltest::fboPixel;
using qzgltest::near;
using qzgltest::RGBA;

namespace {

GLint glInt(GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

// Rounds each float component to the nearest of 0..255: 40 is stored near 0.1569, and 0.1569 * 255
// + 0.5 = 40.5 truncates to 40.
RGBA currentColor() {
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    return RGBA{int(c[0] * 255 + 0.5f), int(c[1] * 255 + 0.5f), int(c[2] * 255 + 0.5f),
                int(c[3] * 255 + 0.5f)};
}

} // namespace

class ofGraphicsTest : public qzGLTest {
protected:
    void SetUp() override {
        qzGLTest::SetUp();
        // When the base SetUp skips, there is no context to allocate in, so the fbo stays
        // unallocated and TearDown skips its end.
        if (IsSkipped()) return;
        fbo.allocate(32, 32, GL_RGBA8);
        fbo.begin();
        ofClear(0, 255);
    }
    void TearDown() override {
        if (fbo.isAllocated()) fbo.end();
        qzGLTest::TearDown();
    }
    ofFbo fbo;
};

// One row of the blend table: the mode, whether GL_BLEND should be on, and the RGB equation and
// factors expected. The last three go unchecked when blending is off.
struct BlendCase {
    ofBlendMode mode;
    bool enabled;
    GLint equation, source, destination;
};

class ofBlendModeTest : public ofGraphicsTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(ofBlendModeTest, SetsGLAndTheStylesCopy) {
    const BlendCase& c = GetParam();
    // The style's copy of the mode and GL's blend state are checked together, so a call that sets
    // only one of them fails.
    ofEnableBlendMode(c.mode);
    EXPECT_EQ(ofGetStyle().blendingMode, c.mode);
    EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.enabled);
    if (c.enabled) {
        EXPECT_EQ(glInt(GL_BLEND_EQUATION_RGB), c.equation);
        EXPECT_EQ(glInt(GL_BLEND_SRC_RGB), c.source);
        EXPECT_EQ(glInt(GL_BLEND_DST_RGB), c.destination);
    }
    EXPECT_NO_GL_ERROR();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ofBlendModeTest,
    ::testing::Values(BlendCase{OF_BLENDMODE_DISABLED, false, 0, 0, 0},
                      BlendCase{OF_BLENDMODE_ALPHA, true, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                      BlendCase{OF_BLENDMODE_ADD, true, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE},
                      BlendCase{OF_BLENDMODE_SUBTRACT, true, GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE},
                      BlendCase{OF_BLENDMODE_MULTIPLY, true, GL_FUNC_ADD, GL_DST_COLOR,
                                GL_ONE_MINUS_SRC_ALPHA},
                      BlendCase{OF_BLENDMODE_SCREEN, true, GL_FUNC_ADD, GL_ONE_MINUS_DST_COLOR, GL_ONE}));

// Runs after SetUp's begin and clear, so neither may change the starting blend mode or colour.
TEST_F(ofGraphicsTest, AWindowStartsWithAlphaBlendingAndWhite) {
    EXPECT_EQ(ofGetStyle().blendingMode, OF_BLENDMODE_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(currentColor(), (RGBA{255, 255, 255, 255}));
}

TEST_F(ofGraphicsTest, PopStylePutsColourFillLineWidthAndBlendingBackIntoGL) {
    // These are the values the pop below must write back, into both the style and GL.
    ofSetColor(10, 20, 30, 40);
    ofEnableBlendMode(OF_BLENDMODE_ADD);
    ofSetLineWidth(1);
    ofPushStyle();
    ofSetColor(200);
    ofNoFill();
    ofSetLineWidth(3);
    ofEnableBlendMode(OF_BLENDMODE_DISABLED);
    EXPECT_EQ(currentColor(), (RGBA{200, 200, 200, 255}));
    ofPopStyle();
    EXPECT_EQ(currentColor(), (RGBA{10, 20, 30, 40}));
    EXPECT_TRUE(ofGetStyle().bFill);
    EXPECT_EQ(ofGetStyle().blendingMode, OF_BLENDMODE_ADD);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glInt(GL_BLEND_DST_RGB), GL_ONE);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);
    ofPopStyle(); // an unmatched pop changes nothing
    EXPECT_EQ(ofGetStyle().blendingMode, OF_BLENDMODE_ADD);
    EXPECT_NO_GL_ERROR();
}

// Where ofPopStyle writes the style into GL, a scoped style puts GL back as it was, also where
// raw GL had left it apart from the style, and the style as it was.
TEST_F(ofGraphicsTest, ScopedStylePutsGLAndTheStyleBackEachAsTheyWere) {
    ofSetColor(10, 20, 30, 40);
    ofEnableBlendMode(OF_BLENDMODE_ADD);
    ofSetLineWidth(1);
    glColor4f(0, 1, 0, 1); // GL apart from the style
    glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX);
    glLineWidth(2);
    {
        const ofScopedStyle style;
        ofSetColor(200);
        ofNoFill();
        ofSetLineWidth(3);
        ofEnableBlendMode(OF_BLENDMODE_DISABLED);
    }
    // GL comes back as raw GL left it: green, GL_MAX for the alpha equation, and line width 2. The
    // style comes back as it was: colour (10, 20, 30, 40), width 1, ADD. The two now disagree, as
    // they did before the scope.
    EXPECT_EQ(currentColor(), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(ofGetStyle().color, ofColor(10, 20, 30, 40));
    EXPECT_TRUE(ofGetStyle().bFill);
    EXPECT_EQ(ofGetStyle().lineWidth, 1.0f);
    EXPECT_EQ(ofGetStyle().blendingMode, OF_BLENDMODE_ADD);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glInt(GL_BLEND_DST_RGB), GL_ONE);
    // GL_MAX was set only through raw GL, so keeping it shows the blend equation was restored
    // rather than rewritten from the ADD mode.
    EXPECT_EQ(glInt(GL_BLEND_EQUATION_ALPHA), GL_MAX);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 2.0f);
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofGraphicsTest, RawGLColourIsSharedButTheStylesCopyIsNot) {
    ofSetColor(255, 0, 0);
    glColor4f(0, 1, 0, 1); // raw GL draws in green, the style still says red
    EXPECT_EQ(ofGetStyle().color, ofColor(255, 0, 0));
    // The rectangle lands green, so ofDrawRectangle draws in GL's current colour, not the style's
    // red.
    ofDrawRectangle(0, 0, 8, 8);
    EXPECT_TRUE(near(fboPixel(fbo, 4, 4), RGBA{0, 255, 0, 255}));
}

TEST_F(ofGraphicsTest, RectanglesAreFilledOrOutlined) {
    // Blending is off so the yellow is written unchanged.
    ofEnableBlendMode(OF_BLENDMODE_DISABLED);
    ofSetColor(255, 255, 0);
    ofFill();
    ofDrawRectangle(ofRectangle(2, 2, 10, 10));
    ofNoFill();
    // The half-pixel offset puts the one-pixel outline on pixel centres: it runs down column 16,
    // and the inside from 17 to 25 stays black.
    ofDrawRectangle(16.5f, 16.5f, 10, 10);
    EXPECT_TRUE(near(fboPixel(fbo, 7, 7), RGBA{255, 255, 0, 255}));
    // (13, 7) lies just right of the filled square, which covers 2 to 12.
    EXPECT_TRUE(near(fboPixel(fbo, 13, 7), RGBA{0, 0, 0, 255}));
    EXPECT_TRUE(near(fboPixel(fbo, 16, 20), RGBA{255, 255, 0, 255})) << "outline";
    EXPECT_TRUE(near(fboPixel(fbo, 21, 21), RGBA{0, 0, 0, 255})) << "not filled";
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofGraphicsTest, MatrixFunctionsActOnModelViewAndKeepTheMode) {
    // Projection is selected on purpose: the matrix calls must act on model-view anyway and leave
    // projection selected.
    glMatrixMode(GL_PROJECTION);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    ofPushMatrix();
    ofMatrix4x4 shift;
    // A shift of 20 in x, so the 4 x 4 rectangle below covers x 20..24: (22, 2) turns white and
    // (2, 2) stays black.
    shift.makeTranslationMatrix(20, 0, 0);
    ofMultMatrix(shift);
    EXPECT_EQ(glInt(GL_MATRIX_MODE), GL_PROJECTION);
    glMatrixMode(GL_MODELVIEW);
    ofSetColor(255);
    ofDrawRectangle(0, 0, 4, 4); // lands at x 20..24
    glMatrixMode(GL_PROJECTION);
    ofPopMatrix();
    EXPECT_EQ(glInt(GL_MATRIX_MODE), GL_PROJECTION);
    GLfloat after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    EXPECT_TRUE(std::equal(projection, projection + 16, after));
    glMatrixMode(GL_MODELVIEW);
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // In GL's column-major layout, element 12 is the x translation.
    EXPECT_EQ(modelview[12], 0.0f) << "the translation was popped";
    EXPECT_TRUE(near(fboPixel(fbo, 22, 2), RGBA{255, 255, 255, 255}));
    EXPECT_TRUE(near(fboPixel(fbo, 2, 2), RGBA{0, 0, 0, 255}));
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofGraphicsTest, ClearPutsTheClearColourBack) {
    glClearColor(0.5f, 0.25f, 0.0f, 1.0f);
    // Fills white with alpha 0, then must put back the clear colour set above.
    ofClear(255, 0);
    GLfloat c[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    // 0.5 and 0.25 are exact in float, so exact equality holds.
    EXPECT_EQ(c[0], 0.5f);
    EXPECT_EQ(c[1], 0.25f);
    EXPECT_TRUE(near(fboPixel(fbo, 0, 0), RGBA{255, 255, 255, 0}));
}

TEST_F(ofGraphicsTest, MeshesDrawFromClientArraysAndPutTheArrayStateBack) {
    ofVboMesh mesh;
    EXPECT_EQ(mesh.getMode(), OF_PRIMITIVE_TRIANGLES);
    mesh.addVertex(ofVec3f(0, 0, 0));
    mesh.addVertex(ofVec3f(16, 0, 0));
    mesh.addVertex(ofVec3f(16, 16, 0));
    mesh.addVertex(ofVec3f(0, 16, 0));
    for (int i = 0; i < 4; ++i)
        mesh.addColor(ofFloatColor(0, 0, 1, 1));
    // Two triangles, 0-1-2 and 2-3-0, cover the 16 x 16 square, so (8, 8) is inside it.
    mesh.addIndices({0, 1, 2, 2, 3, 0});
    // The per-vertex blue must win while drawing, and red must be current again afterwards.
    glColor4f(1, 0, 0, 1);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY); // left as found, even though unused here
    mesh.draw();
    EXPECT_TRUE(near(fboPixel(fbo, 8, 8), RGBA{0, 0, 255, 255}));
    // After draw, no buffer stays bound and the arrays draw used are disabled again, while the
    // texture-coordinate array the test enabled stays on.
    EXPECT_EQ(glInt(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(glInt(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    EXPECT_EQ(currentColor(), (RGBA{255, 0, 0, 255})) << "the GL colour survives a colour array";
    ofVboMesh fan;
    // A copy keeps the index list, and changing its mode keeps all 6 indices.
    fan = mesh;
    fan.setMode(OF_PRIMITIVE_TRIANGLE_FAN);
    EXPECT_EQ(fan.getNumIndices(), 6u);
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofGraphicsTest, PathsFillAndStrokeInTheirColoursAndPutTheGLColourBack) {
    ofEnableBlendMode(OF_BLENDMODE_DISABLED);
    ofPath path;
    path.setFillColor(ofColor(0, 255, 0));
    path.setStrokeColor(ofColor(255, 0, 0));
    path.setStrokeWidth(1);
    // The half-pixel offset puts the one-pixel stroke on column 4: (4, 9) is stroke red and (9,
    // 9), inside, is fill green.
    path.rectangle(4.5f, 4.5f, 10, 10);
    // Blue is made current after the path's colours are set, and draw must leave blue current.
    glColor4f(0, 0, 1, 1);
    path.draw();
    EXPECT_TRUE(near(fboPixel(fbo, 9, 9), RGBA{0, 255, 0, 255}));
    EXPECT_TRUE(near(fboPixel(fbo, 4, 9), RGBA{255, 0, 0, 255}));
    EXPECT_EQ(currentColor(), (RGBA{0, 0, 255, 255}));

    ofPath outline;
    outline.setColor(ofColor(255, 255, 255));
    // With fill off, the colour from setColor is what the outline draws in: column 20 turns white,
    // and (24, 24), inside, stays black.
    outline.setFilled(false);
    outline.setStrokeWidth(1);
    outline.rectangle(20.5f, 20.5f, 8, 8);
    outline.draw();
    EXPECT_TRUE(near(fboPixel(fbo, 20, 24), RGBA{255, 255, 255, 255}));
    EXPECT_TRUE(near(fboPixel(fbo, 24, 24), RGBA{0, 0, 0, 255}));
    EXPECT_NO_GL_ERROR();
}
