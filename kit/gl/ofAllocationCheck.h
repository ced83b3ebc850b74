#pragma once
// The check the GL resources make before allocate() touches GL.
#include "ofGraphics.h"
#include "ofLog.h"

namespace kitgl {

// True when a `width` x `height` resource can be made now; otherwise logs why under `module`.
inline bool canAllocate(const char* module, int width, int height) {
    if (width <= 0 || height <= 0) {
        ofLogError(module) << "allocate(): size " << width << "x" << height << " is empty";
        return false;
    }
    if (!ofIsGLContextCurrent()) {
        ofLogError(module) << "allocate(): no GL context is current";
        return false;
    }
    return true;
}

}  // namespace kitgl
