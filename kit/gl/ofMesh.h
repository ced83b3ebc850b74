#pragma once
// Vertex data drawn from client arrays: positions, optional texture coordinates, colours and
// indices. Drawing binds no buffer object (nothing stays bound to GL_ARRAY_BUFFER or
// GL_ELEMENT_ARRAY_BUFFER) and puts the client-array state back as it found it.
#include <GL/glew.h>

#include <vector>

#include "ofColor.h"
#include "ofVec2f.h"
#include "ofVec3f.h"

enum ofPrimitiveMode {
    OF_PRIMITIVE_TRIANGLES,
    OF_PRIMITIVE_TRIANGLE_STRIP,
    OF_PRIMITIVE_TRIANGLE_FAN,
    OF_PRIMITIVE_LINES,
    OF_PRIMITIVE_LINE_STRIP,
    OF_PRIMITIVE_LINE_LOOP,
    OF_PRIMITIVE_POINTS,
};

using ofIndexType = unsigned int;

class ofMesh {
public:
    ofMesh() = default;
    explicit ofMesh(ofPrimitiveMode mode) : mode(mode) {}
    virtual ~ofMesh() = default;

    void setMode(ofPrimitiveMode m) { mode = m; }
    ofPrimitiveMode getMode() const { return mode; }
    //! Empties every array (the mode stays).
    void clear();
    void addVertex(const ofVec3f& v) { vertices.push_back(v); }
    void addVertices(const std::vector<ofVec3f>& vs);
    void addTexCoord(const ofVec2f& t) { texCoords.push_back(t); }
    void addTexCoords(const std::vector<ofVec2f>& ts);
    void addColor(const ofFloatColor& c) { colors.push_back(c); }
    void addIndex(ofIndexType i) { indices.push_back(i); }
    void addIndices(const std::vector<ofIndexType>& is);
    //! Appends another mesh's data; its indices are moved past this mesh's vertices.
    void append(const ofMesh& other);
    std::vector<ofVec3f>& getVertices() { return vertices; }
    const std::vector<ofVec3f>& getVertices() const { return vertices; }
    std::vector<ofVec2f>& getTexCoords() { return texCoords; }
    const std::vector<ofVec2f>& getTexCoords() const { return texCoords; }
    std::vector<ofFloatColor>& getColors() { return colors; }
    const std::vector<ofFloatColor>& getColors() const { return colors; }
    std::vector<ofIndexType>& getIndices() { return indices; }
    const std::vector<ofIndexType>& getIndices() const { return indices; }
    size_t getNumVertices() const { return vertices.size(); }
    size_t getNumIndices() const { return indices.size(); }
    bool hasTexCoords() const { return !texCoords.empty(); }
    //! Draws in the mode; texture coordinates are used when there is one per vertex and
    //! colours likewise (the GL current colour is kept either way). Indices when present.
    void draw() const;

private:
    ofPrimitiveMode mode = OF_PRIMITIVE_TRIANGLES;
    std::vector<ofVec3f> vertices;
    std::vector<ofVec2f> texCoords;
    std::vector<ofFloatColor> colors;
    std::vector<ofIndexType> indices;
};
