/*
 * Allocates and releases frame buffers and switches drawing into them. allocate first checks the
 * size and the context, reserves a share of the frame memory budget, then makes the colour
 * texture, the frame buffer and an optional depth/stencil render buffer, and records the context
 * and a registry entry. destroy deletes the frame buffer name in that recorded context and removes
 * the entry, and ofReleaseFramebuffers walks the registry when a context closes. begin stores the
 * bindings, viewport and fixed-function matrices it finds, and end loads them again.
 */
#include "ofFbo.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ofAllocationCheck.h"
#include "ofGLObjects.h"
#include "ofGraphics.h"
#include "ofLog.h"

namespace {

// Keeps whatever frame buffers are bound (a buffer being drawn into stays the target while
// another one is allocated or released).
class ScopedFramebufferBinding {
public:
    // glBindFramebuffer(GL_FRAMEBUFFER) replaces both the draw and the read binding, so both are
    // saved, together with the render buffer binding that allocate changes.
    ScopedFramebufferBinding() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    }
    ~ScopedFramebufferBinding() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    }
    ScopedFramebufferBinding(const ScopedFramebufferBinding&) = delete;
    ScopedFramebufferBinding& operator=(const ScopedFramebufferBinding&) = delete;

private:
    GLint draw = 0;
    GLint read = 0;
    GLint renderbuffer = 0;
};

const char* statusName(GLenum status) {
    switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "incomplete attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "missing attachment";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "unsupported format";
    default:
        return "incomplete";
    }
}

// Bytes a texel of a colour format takes (what llvmpipe keeps in main memory).
std::uint64_t bytesPerTexel(GLint format) {
    // The 16-bit formats take 8 bytes and the 32-bit float ones 16; every other format, unsized
    // GL_RGBA included, is counted as 4.
    switch (format) {
    case GL_RGBA16:
    case GL_RGBA16F:
    case GL_RGB16:
    case GL_RGB16F:
        return 8;
    case GL_RGBA32F:
    case GL_RGB32F:
        return 16;
    default:
        return 4;
    }
}

// Every allocated frame buffer, so that a closing context can release its own.
std::vector<ofFbo*>& liveFbos() {
    static std::vector<ofFbo*>* list = new std::vector<ofFbo*>;
    return *list; // never destroyed: buffers released at exit still look for it
}

void forget(ofFbo* fbo) {
    auto& list = liveFbos();
    // Removes every entry for fbo, and does nothing when it is not listed.
    list.erase(std::remove(list.begin(), list.end(), fbo), list.end());
}

} // namespace

void ofReleaseFramebuffers(const void* context) {
    if (context == nullptr) return;
    // Matches are copied out first, because destroy calls forget, which erases from the list being
    // walked.
    std::vector<ofFbo*> owned;
    for (ofFbo* fbo : liveFbos()) {
        if (fbo->getContext() == context) owned.push_back(fbo);
    }
    for (ofFbo* fbo : owned)
        fbo->destroy();
}

std::uint64_t ofFbo::memoryCost(const Settings& s) {
    if (s.width <= 0 || s.height <= 0) return 0;
    // 64-bit products keep large sizes from overflowing int. For example 1920 x 1080 RGBA with
    // depth costs 1920 * 1080 * (4 + 4) = 16,588,800 bytes; a size of zero or below costs 0.
    return std::uint64_t(s.width) * std::uint64_t(s.height) *
           (bytesPerTexel(s.internalformat) + (s.useDepth || s.useStencil ? 4 : 0));
}

ofFbo::ofFbo(ofFbo&& other) noexcept {
    *this = std::move(other);
}

ofFbo& ofFbo::operator=(ofFbo&& other) noexcept {
    if (this == &other) return *this;
    destroy();
    settings = other.settings;
    fboId = std::exchange(other.fboId, 0);
    context = std::exchange(other.context, nullptr);
    if (fboId != 0) {
        // The registry is only updated when other owned a name; its entry then points at this
        // object, so other's destructor finds nothing to delete.
        std::replace(liveFbos().begin(), liveFbos().end(), &other, this);
    }
    depthBuffer = std::exchange(other.depthBuffer, 0);
    texture = std::move(other.texture);
    memory = std::move(other.memory);
    other.settings = Settings();
    return *this;
}

ofFbo::~ofFbo() {
    destroy();
}

void ofFbo::allocate(int width, int height, GLint internalformat, int numSamples) {
    Settings s;
    s.width = width;
    s.height = height;
    s.internalformat = internalformat;
    s.numSamples = numSamples;
    allocate(s);
}

void ofFbo::allocate(const Settings& s) {
    destroy();
    // Every check comes before any GL object or budget share is made, so a refusal leaves the
    // object fully empty.
    if (!kitgl::canAllocate("ofFbo", s.width, s.height, s.textureTarget)) return;
    if (!memory.reset(memoryCost(s), "ofFbo",
                      "allocate(): frame buffer " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                          " refused, left unallocated")) {
        return;
    }
    if (s.numSamples > 0) {
        ofLogWarning("ofFbo") << "allocate(): multisampling is not supported; using 1 sample";
    }
    if (s.depthStencilAsTexture) {
        ofLogWarning("ofFbo") << "allocate(): depth/stencil as a texture is not supported; "
                                 "using a render buffer";
    }
    settings = s;
    ScopedFramebufferBinding keep;

    texture.allocate(s.width, s.height, s.internalformat, s.textureTarget, s.pixelFormat);
    texture.setTextureMinMagFilter(s.minFilter, s.maxFilter);
    texture.setTextureWrap(s.wrapModeHorizontal, s.wrapModeVertical);

    // Frame buffer names belong to one context, so it is stored for destroy, begin and
    // ofReleaseFramebuffers.
    context = ofGetCurrentGLContext();
    glGenFramebuffers(1, &fboId);
    kitgl::countGLObjects(kitgl::GLObjectKind::FrameBuffer, 1);
    // Registered as soon as the name exists, so the destroy on the incomplete-status path also
    // forgets it.
    liveFbos().push_back(this);
    glBindFramebuffer(GL_FRAMEBUFFER, fboId);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, s.textureTarget,
                           texture.getTextureData().textureID, 0);
    if (s.useDepth || s.useStencil) {
        glGenRenderbuffers(1, &depthBuffer);
        kitgl::countGLObjects(kitgl::GLObjectKind::RenderBuffer, 1);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        GLenum format =
            s.useStencil ? GL_DEPTH24_STENCIL8 : static_cast<GLenum>(s.depthStencilInternalFormat);
        glRenderbufferStorage(GL_RENDERBUFFER, format, s.width, s.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  s.useStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depthBuffer);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        ofLogError("ofFbo") << "allocate(): frame buffer " << s.width << "x" << s.height << " "
                            << statusName(status);
        // destroy releases the texture, the render buffer and the budget share along with the
        // name.
        destroy();
        return;
    }
    // Start transparent black; the clear colour is put back.
    GLfloat clearColor[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glClearColor(0, 0, 0, 0);
    // Only the buffers that are attached are cleared.
    glClear(GL_COLOR_BUFFER_BIT | ((s.useDepth || s.useStencil) ? GL_DEPTH_BUFFER_BIT : 0) |
            (s.useStencil ? GL_STENCIL_BUFFER_BIT : 0));
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
}

void ofFbo::destroy() {
    if (fboId != 0 || depthBuffer != 0) {
        const void* current = ofGetCurrentGLContext();
        // With no current context, nothing can be deleted; the names are then only dropped below.
        if (current != nullptr) {
            ScopedFramebufferBinding keep;
            // Render buffers are shared between contexts, frame buffer objects are not: one
            // of another context is deleted there, with that context made current for it.
            if (fboId != 0) {
                const auto remove = [this] {
                    glDeleteFramebuffers(1, &fboId);
                    kitgl::countGLObjects(kitgl::GLObjectKind::FrameBuffer, -1);
                };
                if (current == context) {
                    remove();
                } else {
                    // inContext makes the recorded context current for the call; keepThere puts
                    // back that context's own bindings.
                    kitgl::inContext(context, [&remove] {
                        ScopedFramebufferBinding keepThere;
                        remove();
                    });
                }
            }
            if (depthBuffer != 0) {
                glDeleteRenderbuffers(1, &depthBuffer);
                kitgl::countGLObjects(kitgl::GLObjectKind::RenderBuffer, -1);
            }
        }
    }
    // Only a frame buffer that has a name was registered, so only then is it searched for.
    if (fboId != 0) forget(this);
    fboId = 0;
    context = nullptr;
    depthBuffer = 0;
    texture.clear();
    memory.release();
    // Dropping begun without restoring means a later end does nothing.
    begun = false;
}

void ofFbo::begin(bool setupScreen) {
    if (!isAllocated()) return;
    if (begun) {
        ofLogError("ofFbo") << "begin(): already drawing into this frame buffer";
        return;
    }
    // The name is only valid in its own context, so binding it in another would target a different
    // object.
    if (ofGetCurrentGLContext() != context) {
        ofLogError("ofFbo") << "begin(): the frame buffer belongs to another GL context";
        return;
    }
    begun = true;
    // Saved separately, because end rebinds draw and read on their own; each frame buffer keeps
    // its own copy, which is why begin/end pairs on different buffers nest.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedDrawBinding);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &savedReadBinding);
    glGetIntegerv(GL_VIEWPORT, savedViewport);
    glGetIntegerv(GL_MATRIX_MODE, &savedMatrixMode);
    glGetFloatv(GL_PROJECTION_MATRIX, savedProjection);
    glGetFloatv(GL_MODELVIEW_MATRIX, savedModelview);

    glBindFramebuffer(GL_FRAMEBUFFER, fboId);
    glViewport(0, 0, settings.width, settings.height);
    if (setupScreen) {
        ofSetupScreenOrtho(static_cast<float>(settings.width), static_cast<float>(settings.height), true);
        // The matrix mode in force before begin is set again after the ortho setup.
        glMatrixMode(static_cast<GLenum>(savedMatrixMode));
    }
}

void ofFbo::end() {
    if (!begun) return;
    begun = false;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(savedDrawBinding));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(savedReadBinding));
    glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    // Both matrices are loaded before the saved mode is set again, because glLoadMatrixf acts on
    // the current mode.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(savedProjection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(savedModelview);
    glMatrixMode(static_cast<GLenum>(savedMatrixMode));
}

void ofFbo::draw(float x, float y) const {
    // The colour texture holds row 0 at its top, so drawing it shows what was drawn upright.
    texture.draw(x, y);
}

void ofFbo::draw(float x, float y, float width, float height) const {
    texture.draw(x, y, width, height);
}
