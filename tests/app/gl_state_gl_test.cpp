// The main window's whole pass (the quads, the panel over them, and in Monitor Mode the desktop
// preview) leaves the GL state as it found it: what the pass changes it puts back, whether the
// kit's style agreed with GL before or not. Each state is read with glGet* before and after.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app_harness.h"
#include "ofGraphics.h"
#include "ofxBaseGui.h"
#include "qzGLTest.h"

namespace {

using Snapshot = std::map<std::string, std::vector<double>>;

// Reads `count` values of an integer or float state.
std::vector<double> integers(GLenum query, int count) {
    GLint v[16] = {};
    glGetIntegerv(query, v);
    return std::vector<double>(v, v + count);
}
std::vector<double> floats(GLenum query, int count) {
    GLfloat v[16] = {};
    glGetFloatv(query, v);
    return std::vector<double>(v, v + count);
}

// The filters and wrap modes of `texture`, read through a binding that is put back.
std::vector<double> textureParameters(const ofTexture& texture) {
    const ofTextureData& data = texture.getTextureData();
    if (!texture.isAllocated()) return {};
    const GLenum binding =
        data.textureTarget == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_RECTANGLE;
    GLint previous = 0;
    glGetIntegerv(binding, &previous);
    glBindTexture(data.textureTarget, data.textureID);
    std::vector<double> values;
    for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
        GLint v = 0;
        glGetTexParameteriv(data.textureTarget, p, &v);
        values.push_back(v);
    }
    glBindTexture(data.textureTarget, static_cast<GLuint>(previous));
    return values;
}

// The fixed-function state a draw may touch, and the kit's style.
Snapshot snapshot(const std::vector<const ofTexture*>& textures) {
    Snapshot s;
    s["blend flag"] = {static_cast<double>(glIsEnabled(GL_BLEND))};
    s["blend equations"] = integers(GL_BLEND_EQUATION_RGB, 1);
    s["blend equations"].push_back(integers(GL_BLEND_EQUATION_ALPHA, 1)[0]);
    for (GLenum q : {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA})
        s["blend factors"].push_back(integers(q, 1)[0]);
    s["current colour"] = floats(GL_CURRENT_COLOR, 4);
    s["clear colour"] = floats(GL_COLOR_CLEAR_VALUE, 4);
    s["line width"] = floats(GL_LINE_WIDTH, 1);
    s["polygon mode"] = integers(GL_POLYGON_MODE, 2);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    s["colour mask"] = {double(mask[0]), double(mask[1]), double(mask[2]), double(mask[3])};
    s["scissor"] = integers(GL_SCISSOR_BOX, 4);
    s["scissor"].push_back(glIsEnabled(GL_SCISSOR_TEST));
    s["viewport"] = integers(GL_VIEWPORT, 4);
    s["matrix mode"] = integers(GL_MATRIX_MODE, 1);
    s["model-view matrix"] = floats(GL_MODELVIEW_MATRIX, 16);
    s["projection matrix"] = floats(GL_PROJECTION_MATRIX, 16);
    s["texture matrix"] = floats(GL_TEXTURE_MATRIX, 16);
    s["active texture unit"] = integers(GL_ACTIVE_TEXTURE, 1);
    s["bound textures"] = integers(GL_TEXTURE_BINDING_2D, 1);
    s["bound textures"].push_back(integers(GL_TEXTURE_BINDING_RECTANGLE, 1)[0]);
    s["texture targets on"] = {double(glIsEnabled(GL_TEXTURE_2D)), double(glIsEnabled(GL_TEXTURE_RECTANGLE))};
    s["client arrays"] = {double(glIsEnabled(GL_VERTEX_ARRAY)), double(glIsEnabled(GL_TEXTURE_COORD_ARRAY))};
    s["program"] = integers(GL_CURRENT_PROGRAM, 1);
    s["frame buffers"] = integers(GL_DRAW_FRAMEBUFFER_BINDING, 1);
    s["frame buffers"].push_back(integers(GL_READ_FRAMEBUFFER_BINDING, 1)[0]);
    for (std::size_t i = 0; i < textures.size(); ++i)
        s["texture parameters " + std::to_string(i)] = textureParameters(*textures[i]);
    const ofStyle& style = ofGetStyle();
    s["style"] = {double(style.color.r),     double(style.color.g), double(style.color.b),
                  double(style.color.a),     double(style.bFill),   double(style.lineWidth),
                  double(style.blendingMode)};
    return s;
}

class GLStateAfterPassTest : public AppTest {};

// The pass starts by setting the colour white (GL and style); every other state comes back.
TEST_F(GLStateAfterPassTest, TheMainWindowsPassPutsBackTheStateItFound) {
    testing::internal::CaptureStdout();
    start();
    ASSERT_FALSE(HasFatalFailure());
    key(GLFW_KEY_F1); // the panel shown over the quads
    pass(2);
    ASSERT_TRUE(app->panelUI->isVisible());

    struct Before {
        const char* name;
        bool preview;        // Monitor Mode's preview drawn first
        bool styleOutOfStep; // raw GL calls left GL apart from the kit's style
    };
    const Before cases[] = {
        {"quads and panel, the style in step", false, false},
        {"quads and panel, the style out of step", false, true},
        {"preview, quads and panel, the style in step", true, false},
        {"preview, quads and panel, the style out of step", true, true},
    };
    for (const Before& c : cases) {
        SCOPED_TRACE(c.name);
        window->makeCurrent();
        ofGetMainLoop()->setCurrentWindow(window);
        window->beginDraw();
        ofSetColor(255);
        ofEnableBlendMode(OF_BLENDMODE_ALPHA);
        ofSetLineWidth(1);
        glClearColor(0.125f, 0.25f, 0.5f, 0.75f);
        glScissor(3, 4, 50, 60);
        if (c.styleOutOfStep) {
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX);
            glLineWidth(2.5f);
        }
        const std::vector<const ofTexture*> textures{
            &app->renderer->getTexture(), &inputTextures.get(0)->getTexture(), &ofxBaseGui::getFontTexture()};
        const Snapshot before = snapshot(textures);
        app->renderer->monitorMode.set(c.preview); // no pass: the preview is drawn in this window
        app->draw();
        app->renderer->monitorMode.set(false);
        const Snapshot after = snapshot(textures);
        for (const auto& [name, values] : before) {
            EXPECT_EQ(after.at(name), values) << name;
        }
        EXPECT_NO_GL_ERROR();
    }
    testing::internal::GetCapturedStdout();
}

} // namespace
