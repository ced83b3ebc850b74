#pragma once
// The kit's buffer-object mesh. The system draws from client arrays only, so this is an
// ofMesh that can be assigned from one (a text mesh, say) and draws the same way.
#include "ofMesh.h"

class ofVboMesh : public ofMesh {
public:
    ofVboMesh() = default;
    ofVboMesh(const ofMesh& mesh) : ofMesh(mesh) {}
    ofVboMesh& operator=(const ofMesh& mesh) {
        ofMesh::operator=(mesh);
        return *this;
    }
};
