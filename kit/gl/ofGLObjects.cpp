/*
 * Keeps process-wide tallies of live GL objects per kind, a list of release callbacks for
 * process-wide caches, and the window layer's context-switch hook. Code that makes or deletes GL
 * names reports through countGLObjects, and ofGetGLObjectCounts hands back a copy of the tallies.
 * ofReleaseGLCaches runs the registered releases in registration order, but only while
 * ofIsGLContextCurrent answers true. inContext borrows the installed switch to run work under
 * another context, then returns to the one found current.
 */
#include "ofGLObjects.h"

#include <vector>

#include "ofGraphics.h"

namespace {

// Every field starts at zero and changes only through countGLObjects.
ofGLObjectCounts live;
// Null until ofSetGLContextSwitch; while null, inContext runs nothing and answers false.
void (*contextSwitch)(const void*) = nullptr;

// Built on first call, so a registration made during another file's static initialisation still
// finds the list constructed.
std::vector<std::function<void()>>& caches() {
    static std::vector<std::function<void()>>* list = new std::vector<std::function<void()>>;
    return *list; // never destroyed: objects released at exit may still look for it
}

} // namespace

bool ofGLObjectCounts::operator==(const ofGLObjectCounts& o) const {
    return textures == o.textures && frameBuffers == o.frameBuffers && renderBuffers == o.renderBuffers &&
           shaders == o.shaders && programs == o.programs && buffers == o.buffers;
}

std::ostream& operator<<(std::ostream& out, const ofGLObjectCounts& c) {
    return out << "textures " << c.textures << ", frame buffers " << c.frameBuffers << ", render buffers "
               << c.renderBuffers << ", shaders " << c.shaders << ", programs " << c.programs << ", buffers "
               << c.buffers;
}

ofGLObjectCounts ofGetGLObjectCounts() {
    return live;
}

void ofAddGLCache(std::function<void()> release) {
    caches().push_back(std::move(release));
}

// With no context current, or after ofSetGLShutDown, no release runs. Entries are never removed,
// so each release runs again at every later call.
void ofReleaseGLCaches() {
    if (!ofIsGLContextCurrent()) return;
    for (const auto& release : caches())
        release();
}

void ofSetGLContextSwitch(void (*makeCurrent)(const void*)) {
    contextSwitch = makeCurrent;
}

namespace kitgl {

// A negative delta records deletions: (Texture, 2) then (Texture, -1) leaves textures at 1.
// Nothing clamps a count below zero.
void countGLObjects(GLObjectKind kind, int delta) {
    switch (kind) {
    case GLObjectKind::Texture:
        live.textures += delta;
        break;
    case GLObjectKind::FrameBuffer:
        live.frameBuffers += delta;
        break;
    case GLObjectKind::RenderBuffer:
        live.renderBuffers += delta;
        break;
    case GLObjectKind::Shader:
        live.shaders += delta;
        break;
    case GLObjectKind::Program:
        live.programs += delta;
        break;
    case GLObjectKind::Buffer:
        live.buffers += delta;
        break;
    }
}

// `previous` is what ofGetCurrentGLContext answered beforehand, null when none was current, and it
// is handed back to the switch unchanged.
bool inContext(const void* context, const std::function<void()>& f) {
    if (contextSwitch == nullptr) return false;
    const void* previous = ofGetCurrentGLContext();
    contextSwitch(context);
    f();
    contextSwitch(previous);
    return true;
}

} // namespace kitgl
