#pragma once
// A GL buffer object (vertex or index data kept by the driver), move only. No GL call until
// data is given; deleted with the object while a context is current (else left to the driver,
// like every kit object). Buffer objects are shared between the contexts of the kit's windows.
#include <GL/glew.h>

#include <cstddef>

class ofBufferObject {
public:
    ofBufferObject() = default;
    ~ofBufferObject() { clear(); }
    ofBufferObject(const ofBufferObject&) = delete;
    ofBufferObject& operator=(const ofBufferObject&) = delete;
    ofBufferObject(ofBufferObject&& other) noexcept;
    ofBufferObject& operator=(ofBufferObject&& other) noexcept;

    //! Replaces the whole contents with `bytes` bytes from `data` (GL_STATIC_DRAW), making the
    //! name on first use. The GL_ARRAY_BUFFER binding is put back. False, holding nothing, while
    //! no context is current.
    bool setData(const void* data, std::size_t bytes);
    //! Deletes the name (see above); empty afterwards.
    void clear();
    bool isAllocated() const { return id != 0; }
    GLuint getId() const { return id; }
    std::size_t size() const { return bytes; }

private:
    GLuint id = 0;
    std::size_t bytes = 0;
};
