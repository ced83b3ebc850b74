#pragma once
// An off-screen drawing target: a GL frame buffer with one colour texture and optionally a
// depth/stencil buffer. Frame buffers are not shared between contexts: use one in the
// context that allocated it. Released in another context, it is deleted in its own (made
// current for that); when its context ends (ofReleaseFramebuffers, called by the window layer
// before a window's context goes) it is released and reads unallocated. A default-constructed
// frame buffer makes no GL call.
//
// `begin` saves the binding, viewport and matrices it finds and `end` puts them back, so
// begin/end pairs nest, also across frame buffers. Drawing at y = 0 lands in texture row 0,
// the texture's top row, so `draw` shows the content upright.
#include <GL/glew.h>

#include <cstdint>

#include "ofFrameMemory.h"
#include "ofTexture.h"

class ofFbo {
public:
    //! How to allocate a frame buffer; the defaults are the kit's.
    struct Settings {
        int width = 0;                               //!< in pixels
        int height = 0;                              //!< in pixels
        int numColorbuffers = 1;                     //!< only one colour texture is made
        GLint internalformat = GL_RGBA;              //!< colour texture format
        GLenum textureTarget = GL_TEXTURE_RECTANGLE; //!< colour texture target
        bool useDepth = false;                       //!< add a depth buffer
        bool useStencil = false;                     //!< add a stencil buffer (with depth)
        bool depthStencilAsTexture = false;          //!< not supported: always a render buffer
        GLint depthStencilInternalFormat = GL_DEPTH_COMPONENT24;
        GLint wrapModeHorizontal = GL_CLAMP_TO_EDGE;
        GLint wrapModeVertical = GL_CLAMP_TO_EDGE;
        GLint minFilter = GL_LINEAR;
        GLint maxFilter = GL_LINEAR; //!< magnification filter
        int numSamples = 0;          //!< multisampling is not supported: 0
        //! Client layout the colour texture is specified in; 0 takes it from internalformat.
        //! GL_BGRA with an unsized GL_RGBA stores the texels in the order of Mesa's window
        //! buffers, so that a 1:1 frame buffer copy to a window is a memory copy there.
        GLenum pixelFormat = 0;
    };

    ofFbo() = default;
    ofFbo(const ofFbo&) = delete;
    ofFbo& operator=(const ofFbo&) = delete;
    ofFbo(ofFbo&& other) noexcept;
    ofFbo& operator=(ofFbo&& other) noexcept;
    ~ofFbo();

    //! Releases what it had, then allocates; the new buffer is cleared to (0, 0, 0, 0). A size
    //! of 0, a buffer beyond the process's frame memory budget (ofFrameMemory) or an
    //! incomplete buffer is logged and leaves it unallocated. The frame buffer bound before
    //! stays bound.
    void allocate(const Settings& settings);
    void allocate(int width, int height, GLint internalformat = GL_RGBA, int numSamples = 0);
    //! Releases the GL objects (this copy's reference to the texture included). The frame
    //! buffer name is deleted in its own context, made current for it when another one is.
    void destroy();
    //! The same as destroy.
    void clear() { destroy(); }
    bool isAllocated() const { return fboId != 0; }
    float getWidth() const { return static_cast<float>(settings.width); }
    float getHeight() const { return static_cast<float>(settings.height); }
    GLuint getId() const { return fboId; }
    //! The context it was allocated in (null while unallocated).
    const void* getContext() const { return context; }

    //! Draws into this buffer from now on, viewport its full size. With `setupScreen` the
    //! projection is the buffer's pixels (y down) and the model-view the identity; otherwise
    //! the matrices stay. Does nothing while unallocated, and logs and does nothing when
    //! another context than the one that allocated it is current.
    void begin(bool setupScreen = true);
    //! Back to the target, viewport, matrices and matrix mode found by begin.
    void end();
    //! Draws the colour texture, top-left at (x, y), at its size or into a rectangle.
    void draw(float x, float y) const;
    void draw(float x, float y, float width, float height) const;
    ofTexture& getTexture() { return texture; }
    const ofTexture& getTexture() const { return texture; }

    //! The resident bytes a frame buffer of `settings` costs the process, as the frame memory
    //! budget counts it.
    static std::uint64_t memoryCost(const Settings& settings);

private:
    Settings settings;
    GLuint fboId = 0;
    GLuint depthBuffer = 0;
    const void* context = nullptr; // the context fboId belongs to
    ofTexture texture;
    ofFrameMemory::Share memory; // its bytes of the frame memory budget
    // What begin found, put back by end.
    bool begun = false;
    GLint savedDrawBinding = 0;
    GLint savedReadBinding = 0;
    GLint savedViewport[4] = {0, 0, 0, 0};
    GLint savedMatrixMode = GL_MODELVIEW;
    GLfloat savedProjection[16] = {};
    GLfloat savedModelview[16] = {};
};

//! Releases every frame buffer allocated in `context`, which must be current: the window layer
//! calls it before the context goes, so no frame buffer outlives its context.
void ofReleaseFramebuffers(const void* context);
