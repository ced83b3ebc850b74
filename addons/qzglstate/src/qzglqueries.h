#pragma once
// Questions about the current GL state that decide how a frame buffer may reach the bound target
// (drawn, copied, or its content drawn there directly), and the frame buffer copy itself. They
// read state and change none, except the copy, which puts its read binding back. All of it runs
// on the thread whose GL context is current.

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

// Where a width x height rectangle drawn at the origin lands in window coordinates.
struct qzGLPixelRect {
    GLint x = 0, y = 0; // the pixels it covers inside the viewport
    GLsizei width = 0, height = 0;
    GLint left = 0, bottom = 0;  // where its (0, 0) corner lands, unclipped
    bool flip_x = false;         // texel columns run against window x
    bool flip_y = false;         // texel rows run against window y
    bool whole_viewport = false; // the pixels covered are exactly the viewport
};

// Whether the current matrices and viewport put a width x height rectangle drawn at the origin
// exactly onto whole pixels, one pixel per unit, without rotation: then nearest sampling of a
// texture of that size gives the pixels linear sampling gives, and its content drawn there
// directly lands on the same pixels. `rect` gets where it lands.
inline bool qz_gl_draws_one_to_one(float width, float height, qzGLPixelRect& rect) {
    GLfloat p[16], m[16];
    GLint viewport[4];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Column-major: the window position of (x, y, 0, 1).
    const auto window = [&](float x, float y, float& wx, float& wy) {
        float e[4], c[4];
        for (int r = 0; r < 4; ++r)
            e[r] = m[r] * x + m[4 + r] * y + m[12 + r];
        for (int r = 0; r < 4; ++r)
            c[r] = p[r] * e[0] + p[4 + r] * e[1] + p[8 + r] * e[2] + p[12 + r] * e[3];
        if (c[3] == 0) return false;
        wx = viewport[0] + (c[0] / c[3] + 1) * 0.5f * viewport[2];
        wy = viewport[1] + (c[1] / c[3] + 1) * 0.5f * viewport[3];
        return true;
    };
    float x0, y0, x1, y1, xw, yw, xh, yh;
    if (!window(0, 0, x0, y0) || !window(width, 0, xw, yw) || !window(0, height, xh, yh) ||
        !window(width, height, x1, y1))
        return false;
    const auto whole = [](float v) { return std::fabs(v - std::round(v)) < 1e-3f; };
    const auto same = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    if (!(whole(x0) && whole(y0) && same(yw, y0) && same(xh, x0) && same(std::fabs(xw - x0), width) &&
          same(std::fabs(yh - y0), height) && same(x1, xw) && same(y1, yh)))
        return false;
    const GLint left = static_cast<GLint>(std::round(std::min(x0, xw)));
    const GLint bottom = static_cast<GLint>(std::round(std::min(y0, yh)));
    rect.left = left;
    rect.bottom = bottom;
    rect.flip_x = xw < x0;
    rect.flip_y = yh < y0;
    rect.x = std::max(left, viewport[0]);
    rect.y = std::max(bottom, viewport[1]);
    rect.width = std::max(
        0, std::min(left + static_cast<GLint>(std::round(width)), viewport[0] + viewport[2]) - rect.x);
    rect.height = std::max(
        0, std::min(bottom + static_cast<GLint>(std::round(height)), viewport[1] + viewport[3]) - rect.y);
    rect.whole_viewport = rect.x == viewport[0] && rect.y == viewport[1] && rect.width == viewport[2] &&
                          rect.height == viewport[3];
    return true;
}

// Whether the blend equations and factors change nothing for an opaque source drawn in the
// current colour: source factors that give 1 and destination factors that give 0 at source
// alpha 1, added, and a current alpha of 1. Reads the settings whether blending is on or not.
inline bool qz_gl_blending_is_identity() {
    GLint equation_rgb = 0, equation_alpha = 0, src_rgb = 0, src_alpha = 0, dst_rgb = 0, dst_alpha = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation_rgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equation_alpha);
    glGetIntegerv(GL_BLEND_SRC_RGB, &src_rgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &src_alpha);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst_rgb);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dst_alpha);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    const auto one = [](GLint f) { return f == GL_ONE || f == GL_SRC_ALPHA; };
    const auto zero = [](GLint f) { return f == GL_ZERO || f == GL_ONE_MINUS_SRC_ALPHA; };
    return equation_rgb == GL_FUNC_ADD && equation_alpha == GL_FUNC_ADD && one(src_rgb) && one(src_alpha) &&
           zero(dst_rgb) && zero(dst_alpha) && colour[3] == 1.0f;
}

// Whether a draw of an opaque texture would write its texels unchanged into every pixel it
// covers: the current colour white, blending off or an identity, no test or mask that drops or
// keeps a pixel, no logic operation. Then the texture's content drawn there directly over opaque
// black, or a frame buffer copy, gives the same pixels as the texture drawn.
inline bool qz_gl_writes_texels_unchanged() {
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i)
        if (colour[i] != 1.0f || mask[i] != GL_TRUE) return false;
    for (GLenum test : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_COLOR_LOGIC_OP})
        if (glIsEnabled(test)) return false;
    return !glIsEnabled(GL_BLEND) || qz_gl_blending_is_identity();
}

// Whether a frame buffer copy into the bound draw frame buffer gives what a draw that writes
// texels unchanged gives: no shader program in use, no sRGB conversion, no multisampled target,
// rasterising on. The source must be a frame buffer of the current context; that is the
// caller's to know.
inline bool qz_gl_can_copy_framebuffer() {
    GLint program = 0, sample_buffers = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sample_buffers);
    return program == 0 && sample_buffers == 0 && !glIsEnabled(GL_FRAMEBUFFER_SRGB) &&
           !glIsEnabled(GL_RASTERIZER_DISCARD);
}

// Copies the texels of frame buffer `source` (width x height, as large as the drawn rectangle)
// onto `rect` of the bound draw frame buffer, as a 1:1 nearest draw that writes texels unchanged
// would place them, mirrored as `rect` says. The read binding is put back.
inline void qz_gl_copy_framebuffer(GLuint source, GLint width, GLint height, const qzGLPixelRect& rect) {
    if (rect.width <= 0 || rect.height <= 0) return;
    // Texel column of window column X: X - left, or counted from the far end when flipped.
    const GLint x0 = rect.x, x1 = rect.x + rect.width, y0 = rect.y, y1 = rect.y + rect.height;
    const GLint sx0 = rect.flip_x ? rect.left + width - x1 : x0 - rect.left;
    const GLint sy0 = rect.flip_y ? rect.bottom + height - y1 : y0 - rect.bottom;
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBlitFramebuffer(sx0, sy0, sx0 + rect.width, sy0 + rect.height, rect.flip_x ? x1 : x0,
                      rect.flip_y ? y1 : y0, rect.flip_x ? x0 : x1, rect.flip_y ? y0 : y1,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
}

// The frame buffer drawing goes into now (0 for the window's).
inline GLuint qz_gl_draw_framebuffer() {
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    return static_cast<GLuint>(target);
}
