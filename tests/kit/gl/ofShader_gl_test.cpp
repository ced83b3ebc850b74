#include <GL/glew.h>
#include <gtest/gtest.h>

#include "ofBitmapFont.h"
#include "ofFbo.h"
#include "ofGLObjects.h"
#include "ofGraphics.h"
#include "ofShader.h"
#include "ofTexture.h"
#include "qzGLTest.h"

using qzgltest::fboPixel;
using qzgltest::near;
using qzgltest::RGBA;

namespace {

// Passes the fixed-function position and texel coordinate through.
const char* vertexSource = R"(#version 420 compatibility
out vec2 uv;
void main() {
    uv = gl_MultiTexCoord0.xy;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
)";

// Samples a rectangle texture in texels and scales it by uniforms of every setter's kind.
const char* fragmentSource = R"(#version 420 compatibility
uniform sampler2DRect _tex;
uniform int _index;
uniform float _gain[3];
uniform float _scale;
uniform vec4 _tint;
in vec2 uv;
void main() {
    vec4 c = texture(_tex, uv);
    float width = float(textureSize(_tex).x);
    gl_FragColor = vec4(c.rgb * _gain[_index] * _scale * (width / 4.0), 1.0) * _tint;
}
)";

} // namespace

class ofShaderTest : public qzGLTest {};

TEST_F(ofShaderTest, ARectangleTextureProgramCompilesLinksAndSamplesInTexels) {
    // Four texels: red, green, blue, white.
    const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    ofTexture texture;
    texture.loadData(texels, 4, 1, GL_RGBA);
    texture.setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);

    ofShader shader;
    ASSERT_TRUE(shader.setupShaderFromSource(GL_VERTEX_SHADER, vertexSource, ""));
    ASSERT_TRUE(shader.setupShaderFromSource(GL_FRAGMENT_SHADER, fragmentSource, ""));
    ASSERT_TRUE(shader.linkProgram());
    EXPECT_TRUE(shader.isLoaded());

    ofFbo fbo;
    fbo.allocate(8, 8, GL_RGBA8);
    fbo.begin(false);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GLint programBefore = 0;
    shader.begin();
    const float gains[3] = {0.25f, 1.0f, 0.0f};
    shader.setUniform1i("_tex", 0);
    shader.setUniform1i("_index", 1);
    shader.setUniform1fv("_gain[0]", gains, 3);
    shader.setUniform1f("_scale", 1.0f);
    shader.setUniform4f("_tint", 1.0f, 1.0f, 1.0f, 1.0f);
    shader.setUniform1f("_absent", 1.0f); // unknown names are ignored
    texture.bind(0);
    // The quad covers the buffer; texture coordinates in texels, texel 2..4 across it.
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(2, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(4, 0);
    glVertex2f(1, -1);
    glTexCoord2f(4, 1);
    glVertex2f(1, 1);
    glTexCoord2f(2, 1);
    glVertex2f(-1, 1);
    glEnd();
    texture.unbind(0);
    shader.end();
    glGetIntegerv(GL_CURRENT_PROGRAM, &programBefore);
    EXPECT_EQ(programBefore, 0) << "end puts the previous program back";
    fbo.end();

    EXPECT_TRUE(near(fboPixel(fbo, 1, 4), RGBA{0, 0, 255, 255}));
    EXPECT_TRUE(near(fboPixel(fbo, 6, 4), RGBA{255, 255, 255, 255}));
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofShaderTest, CompileAndLinkErrorsGoToTheLogAndReturnFalse) {
    ofShader broken;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(
        broken.setupShaderFromSource(GL_FRAGMENT_SHADER, "#version 420 compatibility\nvoid main( {"));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ofShader"), std::string::npos) << log;

    ofShader unlinked; // a fragment stage that calls a function no stage defines
    ASSERT_TRUE(unlinked.setupShaderFromSource(
        GL_FRAGMENT_SHADER,
        "#version 420 compatibility\nvec4 missing();\nvoid main() { gl_FragColor = missing(); }\n"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(unlinked.linkProgram());
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(unlinked.isLoaded());
    unlinked.begin(); // usable without ending the frame: GL just draws nothing useful
    unlinked.end();
    glGetError(); // using an unlinked program is a GL error, which is the point here
}

// Every GL name the kit makes is counted until it deletes it: stages replaced, failed and
// unloaded, programs, textures shared by copies.
TEST_F(ofShaderTest, TheKitCountsTheGLObjectsItHasAlive) {
    const ofGLObjectCounts start = ofGetGLObjectCounts();
    {
        ofShader shader;
        ASSERT_TRUE(shader.setupShaderFromSource(GL_VERTEX_SHADER, vertexSource));
        ASSERT_TRUE(shader.setupShaderFromSource(GL_VERTEX_SHADER, vertexSource)); // replaces the stage
        testing::internal::CaptureStderr();
        EXPECT_FALSE(
            shader.setupShaderFromSource(GL_FRAGMENT_SHADER, "#version 420 compatibility\nvoid main( {"));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(ofGetGLObjectCounts().shaders, start.shaders + 1);
        EXPECT_EQ(ofGetGLObjectCounts().programs, start.programs + 1);

        ofTexture texture;
        texture.allocate(4, 4, GL_RGBA8);
        ofTexture copy = texture; // one name for both
        EXPECT_EQ(ofGetGLObjectCounts().textures, start.textures + 1);
        texture.clear();
        EXPECT_EQ(ofGetGLObjectCounts().textures, start.textures + 1);

        ofFbo fbo;
        ofFbo::Settings s;
        s.width = s.height = 4;
        s.useDepth = true;
        fbo.allocate(s);
        EXPECT_EQ(ofGetGLObjectCounts().frameBuffers, start.frameBuffers + 1);
        EXPECT_EQ(ofGetGLObjectCounts().renderBuffers, start.renderBuffers + 1);
        EXPECT_EQ(ofGetGLObjectCounts().textures, start.textures + 2);
    }
    EXPECT_EQ(ofGetGLObjectCounts(), start);
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofShaderTest, ProcessWideCachesAreReleasedAndMadeAgain) {
    ofBitmapFont::getTexture();
    const ofGLObjectCounts made = ofGetGLObjectCounts();
    ofReleaseGLCaches();
    EXPECT_EQ(ofGetGLObjectCounts().textures, made.textures - 1);
    EXPECT_TRUE(ofBitmapFont::getTexture().isAllocated()) << "made again on its next use";
    EXPECT_EQ(ofGetGLObjectCounts(), made);
}
