#pragma once
// The check the GL resources make before allocate() touches GL.
#include "ofGraphics.h"
#include "ofLog.h"

namespace kitgl {

// The largest side the GL takes for a texture on `target`; a context must be current.
inline int maxTextureSize(GLenum target) {
    GLint size = 0;
    glGetIntegerv(target == GL_TEXTURE_RECTANGLE ? GL_MAX_RECTANGLE_TEXTURE_SIZE : GL_MAX_TEXTURE_SIZE,
                  &size);
    return size;
}

// True when a `width` x `height` resource on `target` can be made now; otherwise logs why
// under `module`. A side beyond the GL's limit would leave the storage undefined while the
// resource looked allocated.
inline bool canAllocate(const char* module, int width, int height, GLenum target) {
    if (width <= 0 || height <= 0) {
        ofLogError(module) << "allocate(): size " << width << "x" << height << " is empty";
        return false;
    }
    if (!ofIsGLContextCurrent()) {
        ofLogError(module) << "allocate(): no GL context is current";
        return false;
    }
    const int limit = maxTextureSize(target);
    if (width > limit || height > limit) {
        ofLogError(module) << "allocate(): size " << width << "x" << height
                           << " passes the GL texture limit of " << limit;
        return false;
    }
    return true;
}

} // namespace kitgl
