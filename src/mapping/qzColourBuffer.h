#pragma once
// The frame buffers the mapping draws into: a quad's faded copy and the renderer's output.
#include "ofFbo.h"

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
