/*
 * Draws an ofMesh from client-side arrays. draw compares each optional array's length with the
 * vertex count to decide which to feed, sets the pointers, then issues glDrawArrays, or
 * glDrawElements when there are indices. Two scoped helpers wrap the call: one unbinds any array
 * or element buffer object so the pointers are read as client addresses, the other enables a
 * client array and disables it afterwards only if it was off before. append shifts the other
 * mesh's indices by this mesh's earlier vertex count so they still name the same vertices.
 */
#include "ofMesh.h"

namespace {

// A value outside the enum falls through the switch to the final return and is drawn as triangles.
GLenum glMode(ofPrimitiveMode mode) {
    switch (mode) {
    case OF_PRIMITIVE_TRIANGLES:
        return GL_TRIANGLES;
    case OF_PRIMITIVE_TRIANGLE_STRIP:
        return GL_TRIANGLE_STRIP;
    case OF_PRIMITIVE_TRIANGLE_FAN:
        return GL_TRIANGLE_FAN;
    case OF_PRIMITIVE_LINES:
        return GL_LINES;
    case OF_PRIMITIVE_LINE_STRIP:
        return GL_LINE_STRIP;
    case OF_PRIMITIVE_LINE_LOOP:
        return GL_LINE_LOOP;
    case OF_PRIMITIVE_POINTS:
        return GL_POINTS;
    }
    return GL_TRIANGLES;
}

// Unbinds a buffer from `target` for client-pointer drawing and binds it again afterwards.
class ScopedNoBuffer {
public:
    // With a buffer object bound, the pointer given to glVertexPointer or glDrawElements is taken
    // as an offset into that buffer, so it is unbound here; the binding read first is the one the
    // destructor restores.
    ScopedNoBuffer(GLenum target_, GLenum query) : target(target_) {
        glGetIntegerv(query, &previous);
        if (previous != 0) glBindBuffer(target, 0);
    }
    ~ScopedNoBuffer() {
        if (previous != 0) glBindBuffer(target, static_cast<GLuint>(previous));
    }
    ScopedNoBuffer(const ScopedNoBuffer&) = delete;
    ScopedNoBuffer& operator=(const ScopedNoBuffer&) = delete;

private:
    GLenum target;
    GLint previous = 0;
};

// Enables one client array for the draw and puts its enable state back.
class ScopedClientArray {
public:
    // When use is false, neither constructor nor destructor makes a GL call; an array already
    // enabled before the draw is left enabled.
    ScopedClientArray(GLenum array_, bool use_) : array(array_), use(use_) {
        if (!use) return;
        wasEnabled = glIsEnabled(array);
        glEnableClientState(array);
    }
    ~ScopedClientArray() {
        if (use && !wasEnabled) glDisableClientState(array);
    }
    ScopedClientArray(const ScopedClientArray&) = delete;
    ScopedClientArray& operator=(const ScopedClientArray&) = delete;

private:
    GLenum array;
    bool use;
    GLboolean wasEnabled = GL_FALSE;
};

} // namespace

void ofMesh::clear() {
    vertices.clear();
    texCoords.clear();
    colors.clear();
    indices.clear();
}

void ofMesh::addVertices(const std::vector<ofVec3f>& vs) {
    vertices.insert(vertices.end(), vs.begin(), vs.end());
}

void ofMesh::addTexCoords(const std::vector<ofVec2f>& ts) {
    texCoords.insert(texCoords.end(), ts.begin(), ts.end());
}

void ofMesh::addIndices(const std::vector<ofIndexType>& is) {
    indices.insert(indices.end(), is.begin(), is.end());
}

void ofMesh::append(const ofMesh& other) {
    // Taken before anything is added. Example: this mesh has 4 vertices, so the other mesh's index
    // 2 becomes 6.
    auto base = static_cast<ofIndexType>(vertices.size());
    addVertices(other.vertices);
    addTexCoords(other.texCoords);
    // Texture coordinates and colours are joined as they are, so a mesh with vertices but none of
    // them, followed by one with them, ends with fewer than one per vertex, and draw then skips
    // that array.
    colors.insert(colors.end(), other.colors.begin(), other.colors.end());
    for (ofIndexType i : other.indices)
        indices.push_back(base + i);
}

void ofMesh::draw() const {
    if (vertices.empty()) return;
    // The arrays are passed with stride 0, so each element must be exactly its floats with no
    // padding.
    static_assert(sizeof(ofVec3f) == 3 * sizeof(float), "vertices must be packed floats");
    static_assert(sizeof(ofVec2f) == 2 * sizeof(float), "texture coordinates must be packed");
    static_assert(sizeof(ofFloatColor) == 4 * sizeof(float), "colours must be packed floats");
    // All or nothing: 3 texture coordinates for 4 vertices means no texture coordinates are used.
    bool useTex = texCoords.size() == vertices.size();
    bool useColor = colors.size() == vertices.size();
    ScopedNoBuffer noArrayBuffer(GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING);
    ScopedNoBuffer noElementBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING);
    GLfloat currentColor[4];
    // Drawing with a colour array can leave the current colour set from the array, so it is read
    // here and put back after the draw.
    if (useColor) glGetFloatv(GL_CURRENT_COLOR, currentColor);
    {
        // The inner scope ends the client-array guards before the colour is restored and before
        // the buffer guards rebind their buffers.
        ScopedClientArray vertexArray(GL_VERTEX_ARRAY, true);
        ScopedClientArray texArray(GL_TEXTURE_COORD_ARRAY, useTex);
        ScopedClientArray colorArray(GL_COLOR_ARRAY, useColor);
        glVertexPointer(3, GL_FLOAT, 0, vertices.data());
        if (useTex) glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
        if (useColor) glColorPointer(4, GL_FLOAT, 0, colors.data());
        if (indices.empty()) {
            glDrawArrays(glMode(mode), 0, static_cast<GLsizei>(vertices.size()));
        } else {
            // Indices are 32-bit unsigned, and each must be below the vertex count, since GL reads
            // the client arrays at those positions.
            glDrawElements(glMode(mode), static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                           indices.data());
        }
    }
    if (useColor) glColor4fv(currentColor);
}
