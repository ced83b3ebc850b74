#pragma once
// A 4x4 float matrix in the row-vector convention: a point is a row vector multiplied on the
// left (p' = p * M), so the translation sits in the last row, M(3, 0..2), and A * B applies A
// first, then B. Stored row by row, which is the order glLoadMatrixf/glMultMatrixf read as
// their column-major layout: handing getPtr() to fixed-function GL gives the same mapping.
#include "ofVec3f.h"
#include "ofVec4f.h"

class ofMatrix4x4 {
public:
    //! The identity.
    ofMatrix4x4() { makeIdentityMatrix(); }
    //! From 16 values, row by row.
    explicit ofMatrix4x4(const float* values) { set(values); }
    ofMatrix4x4(float a00, float a01, float a02, float a03, float a10, float a11, float a12, float a13,
                float a20, float a21, float a22, float a23, float a30, float a31, float a32, float a33);

    //! Sets all 16 values, row by row.
    void set(const float* values);
    void set(float a00, float a01, float a02, float a03, float a10, float a11, float a12, float a13,
             float a20, float a21, float a22, float a23, float a30, float a31, float a32, float a33);
    //! One element by row and column.
    float& operator()(int row, int col) { return _mat[row][col]; }
    float operator()(int row, int col) const { return _mat[row][col]; }
    //! The 16 values, row by row: what glLoadMatrixf and glMultMatrixf expect.
    float* getPtr() { return &_mat[0][0]; }
    const float* getPtr() const { return &_mat[0][0]; }

    void makeIdentityMatrix();
    //! Replaces the matrix by a scaling.
    void makeScaleMatrix(const ofVec3f& s) { makeScaleMatrix(s.x, s.y, s.z); }
    void makeScaleMatrix(float sx, float sy, float sz);
    //! Replaces the matrix by a translation.
    void makeTranslationMatrix(const ofVec3f& t) { makeTranslationMatrix(t.x, t.y, t.z); }
    void makeTranslationMatrix(float tx, float ty, float tz);
    //! Replaces the matrix by the inverse of m; false (matrix unchanged) when m is singular.
    bool makeInvertOf(const ofMatrix4x4& m);
    //! The inverse; the identity when this matrix is singular.
    ofMatrix4x4 getInverse() const;

    //! Steps applied after the current mapping: M := M * step.
    void translate(const ofVec3f& t) { translate(t.x, t.y, t.z); }
    void translate(float tx, float ty, float tz);
    void scale(const ofVec3f& s) { scale(s.x, s.y, s.z); }
    void scale(float sx, float sy, float sz);
    //! Steps applied before the current mapping, as glTranslatef/glScalef do: M := step * M.
    void glTranslate(const ofVec3f& t) { glTranslate(t.x, t.y, t.z); }
    void glTranslate(float tx, float ty, float tz);
    void glScale(const ofVec3f& s) { glScale(s.x, s.y, s.z); }
    void glScale(float sx, float sy, float sz);

    //! The translation: the first three values of the last row.
    ofVec3f getTranslation() const { return {_mat[3][0], _mat[3][1], _mat[3][2]}; }
    //! Replaces the translation, keeping the rest.
    void setTranslation(const ofVec3f& t) { setTranslation(t.x, t.y, t.z); }
    void setTranslation(float tx, float ty, float tz);

    //! The row vector times this matrix: (v, 1) * M, divided by the resulting w unless it is 0.
    ofVec3f preMult(const ofVec3f& v) const;
    //! The row vector times this matrix: v * M.
    ofVec4f preMult(const ofVec4f& v) const;
    //! This matrix times the column vector: M * (v, 1), divided by the resulting w unless it is 0.
    ofVec3f postMult(const ofVec3f& v) const;
    //! This matrix times the column vector: M * v.
    ofVec4f postMult(const ofVec4f& v) const;

    //! Matrix product: the mapping of this matrix followed by that of m.
    ofMatrix4x4 operator*(const ofMatrix4x4& m) const;
    ofMatrix4x4& operator*=(const ofMatrix4x4& m) { return *this = *this * m; }
    bool operator==(const ofMatrix4x4& m) const;
    bool operator!=(const ofMatrix4x4& m) const { return !(*this == m); }

private:
    float _mat[4][4];
};

//! A point through the matrix, row-vector order: m.preMult(v).
inline ofVec3f operator*(const ofVec3f& v, const ofMatrix4x4& m) {
    return m.preMult(v);
}
inline ofVec4f operator*(const ofVec4f& v, const ofMatrix4x4& m) {
    return m.preMult(v);
}
//! Column-vector order: m.postMult(v).
inline ofVec3f operator*(const ofMatrix4x4& m, const ofVec3f& v) {
    return m.postMult(v);
}
inline ofVec4f operator*(const ofMatrix4x4& m, const ofVec4f& v) {
    return m.postMult(v);
}
