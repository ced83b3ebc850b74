/*
 * Wraps a GL buffer name: setData makes it on first use and uploads, while clear and the move
 * operations pass or drop ownership.
 */
#include "ofBufferObject.h"

#include <utility>

#include "ofGLObjects.h"
#include "ofGraphics.h"

ofBufferObject::ofBufferObject(ofBufferObject&& other) noexcept
    : id(std::exchange(other.id, 0)), bytes(std::exchange(other.bytes, 0)) {}

ofBufferObject& ofBufferObject::operator=(ofBufferObject&& other) noexcept {
    if (this != &other) {
        clear();
        id = std::exchange(other.id, 0);
        bytes = std::exchange(other.bytes, 0);
    }
    return *this;
}

bool ofBufferObject::setData(const void* data, std::size_t size) {
    if (!ofIsGLContextCurrent()) {
        clear();
        return false;
    }
    // The name is made lazily and added to the kit's GL object count.
    if (id == 0) {
        glGenBuffers(1, &id);
        if (id == 0) return false;
        kitgl::countGLObjects(kitgl::GLObjectKind::Buffer, 1);
    }
    GLint previous = 0;
    // The caller's GL_ARRAY_BUFFER binding is saved and then put back, so uploading never disturbs
    // vertex setup that is in progress.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
    glBindBuffer(GL_ARRAY_BUFFER, id);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), data, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous));
    bytes = size;
    return true;
}

void ofBufferObject::clear() {
    // Without a current context, nothing is deleted and the name is only forgotten.
    if (id != 0 && ofIsGLContextCurrent()) {
        glDeleteBuffers(1, &id);
        kitgl::countGLObjects(kitgl::GLObjectKind::Buffer, -1);
    }
    id = 0;
    bytes = 0;
}
