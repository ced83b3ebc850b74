/*
 * Holds a 4x4 float matrix in _mat row by row, with the translation in the last row (_mat[3]).
 * Points are therefore row vectors: preMult computes v*M and postMult computes M*v. translate and
 * scale multiply on the right (M*T, M*S), while glTranslate and glScale multiply on the left (T*M,
 * S*M). makeInvertOf writes _mat only after the whole inversion succeeds, and getInverse falls
 * back to the identity.
 */
#include "ofMatrix4x4.h"

#include <cmath>
#include <utility>

ofMatrix4x4::ofMatrix4x4(float a00, float a01, float a02, float a03, float a10, float a11, float a12,
                         float a13, float a20, float a21, float a22, float a23, float a30, float a31,
                         float a32, float a33) {
    set(a00, a01, a02, a03, a10, a11, a12, a13, a20, a21, a22, a23, a30, a31, a32, a33);
}

void ofMatrix4x4::set(const float* values) {
    // values is in row-major order: i/4 is the row and i%4 the column.
    for (int i = 0; i < 16; ++i)
        _mat[i / 4][i % 4] = values[i];
}

void ofMatrix4x4::set(float a00, float a01, float a02, float a03, float a10, float a11, float a12, float a13,
                      float a20, float a21, float a22, float a23, float a30, float a31, float a32,
                      float a33) {
    const float values[16] = {a00, a01, a02, a03, a10, a11, a12, a13, a20, a21, a22, a23, a30, a31, a32, a33};
    set(values);
}

void ofMatrix4x4::makeIdentityMatrix() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            _mat[r][c] = r == c ? 1.0f : 0.0f;
}

void ofMatrix4x4::makeScaleMatrix(float sx, float sy, float sz) {
    makeIdentityMatrix();
    _mat[0][0] = sx;
    _mat[1][1] = sy;
    _mat[2][2] = sz;
}

void ofMatrix4x4::makeTranslationMatrix(float tx, float ty, float tz) {
    makeIdentityMatrix();
    setTranslation(tx, ty, tz);
}

bool ofMatrix4x4::makeInvertOf(const ofMatrix4x4& m) {
    // Gauss-Jordan elimination with partial pivoting, in double: homographies mix entries of
    // very different magnitudes.
    double a[4][8];
    // The source is copied first, so m may be *this.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m._mat[r][c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // A zero, NaN or infinite pivot means the matrix is singular or unusable; _mat is left
        // unchanged.
        if (!(std::fabs(a[pivot][col]) > 0.0) || !std::isfinite(a[pivot][col])) return false;
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
                std::swap(a[pivot][c], a[col][c]);
        // Scales the pivot row so that its pivot becomes 1.
        const double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] *= inv;
        for (int r = 0; r < 4; ++r) {
            // Rows whose entry in this column is already zero need no elimination.
            if (r == col || a[r][col] == 0.0) continue;
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // A nearly singular matrix can still overflow to infinity here; such a result is
            // refused.
            if (!std::isfinite(a[r][c + 4])) return false;
        }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            _mat[r][c] = static_cast<float>(a[r][c + 4]);
    return true;
}

ofMatrix4x4 ofMatrix4x4::getInverse() const {
    ofMatrix4x4 inverse;
    // A singular matrix gives the identity, so callers can't tell failure from an identity input.
    if (!inverse.makeInvertOf(*this)) inverse.makeIdentityMatrix();
    return inverse;
}

void ofMatrix4x4::translate(float tx, float ty, float tz) {
    // M * T only adds t times the last column to every row.
    for (int r = 0; r < 4; ++r) {
        _mat[r][0] += _mat[r][3] * tx;
        _mat[r][1] += _mat[r][3] * ty;
        _mat[r][2] += _mat[r][3] * tz;
    }
}

void ofMatrix4x4::scale(float sx, float sy, float sz) {
    for (int r = 0; r < 4; ++r) {
        _mat[r][0] *= sx;
        _mat[r][1] *= sy;
        _mat[r][2] *= sz;
    }
}

void ofMatrix4x4::glTranslate(float tx, float ty, float tz) {
    // T * M adds a combination of the first three rows to the last.
    for (int c = 0; c < 4; ++c)
        _mat[3][c] += tx * _mat[0][c] + ty * _mat[1][c] + tz * _mat[2][c];
}

void ofMatrix4x4::glScale(float sx, float sy, float sz) {
    for (int c = 0; c < 4; ++c) {
        _mat[0][c] *= sx;
        _mat[1][c] *= sy;
        _mat[2][c] *= sz;
    }
}

void ofMatrix4x4::setTranslation(float tx, float ty, float tz) {
    _mat[3][0] = tx;
    _mat[3][1] = ty;
    _mat[3][2] = tz;
}

ofVec4f ofMatrix4x4::preMult(const ofVec4f& v) const {
    ofVec4f out;
    for (int c = 0; c < 4; ++c)
        out[c] = v.x * _mat[0][c] + v.y * _mat[1][c] + v.z * _mat[2][c] + v.w * _mat[3][c];
    return out;
}

ofVec4f ofMatrix4x4::postMult(const ofVec4f& v) const {
    ofVec4f out;
    for (int r = 0; r < 4; ++r)
        out[r] = _mat[r][0] * v.x + _mat[r][1] * v.y + _mat[r][2] * v.z + _mat[r][3] * v.w;
    return out;
}

namespace {
ofVec3f divideByW(const ofVec4f& h) {
    // With w of 0 (a direction, not a point) the coordinates are returned undivided.
    if (h.w == 0.0f) return {h.x, h.y, h.z};
    return {h.x / h.w, h.y / h.w, h.z / h.w};
}
} // namespace

ofVec3f ofMatrix4x4::preMult(const ofVec3f& v) const {
    // The vector is treated as a point with w = 1, then divided by the resulting w.
    return divideByW(preMult(ofVec4f(v, 1.0f)));
}

ofVec3f ofMatrix4x4::postMult(const ofVec3f& v) const {
    return divideByW(postMult(ofVec4f(v, 1.0f)));
}

ofMatrix4x4 ofMatrix4x4::operator*(const ofMatrix4x4& m) const {
    ofMatrix4x4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            // Accumulates in float, unlike the double used by makeInvertOf.
            for (int k = 0; k < 4; ++k)
                sum += _mat[r][k] * m._mat[k][c];
            out._mat[r][c] = sum;
        }
    return out;
}

// Exact comparison: 0 equals -0, and a matrix holding NaN never equals anything, itself included.
bool ofMatrix4x4::operator==(const ofMatrix4x4& m) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (_mat[r][c] != m._mat[r][c]) return false;
    return true;
}
