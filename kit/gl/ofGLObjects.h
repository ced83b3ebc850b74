#pragma once
// The GL objects the kit has alive, per kind, and the process-wide GL caches.
//
// Every texture, frame buffer, render buffer, shader, program and buffer name the kit makes is counted
// until the kit deletes it. A name the kit leaves to the driver (released while no context was
// current, or a frame buffer whose own context could not be made current) stays counted, so a
// count that does not come back down is a lost object. Tests read the counts.
//
// Process-wide objects made on first use (the bitmap font's texture, shared programs) register
// a release with ofAddGLCache; the main loop runs them all when its last window has closed, and
// each is made again on its next use.
#include <functional>
#include <ostream>

//! Live GL objects by kind.
struct ofGLObjectCounts {
    int textures = 0;      //!< texture names
    int frameBuffers = 0;  //!< frame buffer objects
    int renderBuffers = 0; //!< render buffers (depth and stencil of frame buffers)
    int shaders = 0;       //!< shader stage objects
    int programs = 0;      //!< linked or unlinked programs
    int buffers = 0;       //!< buffer objects (vertex and index data)

    bool operator==(const ofGLObjectCounts& other) const;
    bool operator!=(const ofGLObjectCounts& other) const { return !(*this == other); }
};
std::ostream& operator<<(std::ostream& out, const ofGLObjectCounts& counts);

//! The GL objects alive now.
ofGLObjectCounts ofGetGLObjectCounts();

//! Registers the release of one process-wide GL object; it runs at every ofReleaseGLCaches.
void ofAddGLCache(std::function<void()> release);
//! Runs every registered release (with a context current). The main loop calls it when its
//! last window has closed.
void ofReleaseGLCaches();

//! Installed by the window layer: makes a context current (one that ofGetCurrentGLContext has
//! answered and that still lives; null for the window layer's own hidden context).
void ofSetGLContextSwitch(void (*makeCurrent)(const void* context));

namespace kitgl {

enum class GLObjectKind { Texture, FrameBuffer, RenderBuffer, Shader, Program, Buffer };

//! Counts `delta` objects of `kind` made (+) or deleted (-).
void countGLObjects(GLObjectKind kind, int delta);
//! Runs `f` with `context` current and puts the context current before back; false, without
//! running `f`, when no context switch is installed.
bool inContext(const void* context, const std::function<void()>& f);

} // namespace kitgl
