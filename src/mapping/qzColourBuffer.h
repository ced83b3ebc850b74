#pragma once
// The frame buffers the mapping draws into: a quad's faded copy and the renderer's output.
#include "ofFbo.h"
#include "qzglqueries.h"

// An RGB8 colour-only frame buffer of `width` x `height`, sampled linearly.
inline ofFbo::Settings qzColourBufferSettings(int width, int height) {
    ofFbo::Settings s;
    s.width = width;
    s.height = height;
    s.internalformat = GL_RGB8;
    s.useDepth = false;
    s.useStencil = false;
    s.depthStencilAsTexture = false;
    s.minFilter = GL_LINEAR;
    s.maxFilter = GL_LINEAR;
    return s;
}

// The renderer's output buffer: RGBA in the window buffers' own texel order (BGRA), so that a
// frame that keeps it reaches the window by a memory copy. The renderer holds its alpha at 1:
// it is as opaque as an RGB8 buffer.
inline ofFbo::Settings qzOutputBufferSettings(int width, int height) {
    ofFbo::Settings s = qzColourBufferSettings(width, height);
    s.internalformat = GL_RGBA;
    s.pixelFormat = GL_BGRA;
    return s;
}

// begin on `fbo`, and whether drawing now goes into it: begin does nothing for a buffer that is
// not allocated or belongs to another GL context, and whatever is bound then must not be drawn
// over. end is for a begin that bound it.
inline bool qzBeginDrawing(ofFbo& fbo, bool setupScreen) {
    if (!fbo.isAllocated()) return false;
    fbo.begin(setupScreen);
    return qz_gl_draw_framebuffer() == fbo.getId();
}
