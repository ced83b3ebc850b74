#pragma once
// GLSL sources of the edge-blend pass of qzSeamlessUnit ("#version 420 compatibility", rectangle
// textures in texels). The pass draws one full-viewport fan whose texture coordinates span the
// widened region "_roi" (x, y, width, height in texels). Each band is "_*_ov" wide (a fraction
// of the widened region) against one edge and is cut into key count - 1 equal segments, key 0 at
// its inner edge and the last key at the outer edge; the pixel's gain is the product of the
// piecewise-linear gain of every band it lies in.

//! Vertex stage: passes the texel coordinate (mirrored within the widened region when "_y_flip"
//! is set, the bands staying put), the position 0..1 across the widened region, and per band
//! (left, right, top, bottom) its segment count and the linear map from that position to the
//! distance from the band's inner edge counted in segments; a band with a zero width or fewer
//! than 2 keys gets no segments.
inline constexpr const char* qzSeamlessVertexShader = R"GLSL(#version 420 compatibility
const int MAX_KEY_NUM = 20;
uniform bool _y_flip = false;
uniform vec4 _roi;
uniform float _left_ov;
uniform float _right_ov;
uniform float _up_ov;
uniform float _down_ov;
uniform int _left_key_num;
uniform int _right_key_num;
uniform int _down_key_num;
uniform int _up_key_num;

out vec2 _tex_uv;
noperspective out vec2 _mask_uv;
flat out vec4 _segments;
flat out vec4 _band_scale;
flat out vec4 _band_offset;

// Band `b` of width o with n keys; a far band (right, bottom) lies against position 1.
void band(int b, float o, int n, bool far_side) {
    // Widths below this would overflow segments / o; no pixel centre lies in such a band.
    if (o > 1e-30 && n >= 2) {
        float segments = float(min(n, MAX_KEY_NUM) - 1);
        float s = segments / o;
        _segments[b] = segments;
        _band_scale[b] = far_side ? s : -s;
        _band_offset[b] = far_side ? (o - 1.0) * s : segments;
    } else {
        _segments[b] = 0.0;
        _band_scale[b] = 0.0;
        _band_offset[b] = -1.0;
    }
}

void main() {
    _tex_uv = gl_MultiTexCoord0.xy;
    _mask_uv = (gl_MultiTexCoord0.xy - _roi.xy) / _roi.zw;
    if (_y_flip) _tex_uv.y = 2.0 * _roi.y + _roi.w - _tex_uv.y;
    band(0, _left_ov, _left_key_num, false);
    band(1, _right_ov, _right_key_num, true);
    band(2, _up_ov, _up_key_num, false);
    band(3, _down_ov, _down_key_num, true);
    gl_Position = gl_ProjectionMatrix * gl_ModelViewMatrix * gl_Vertex;
}
)GLSL";

//! Fragment stage: the input texel times the product of the band gains. A band whose distance t
//! lies in [0, segments) reads the two keys of segment floor(t) and interpolates between them;
//! elsewhere (inside the region, and on the widened region's outermost line) it leaves the gain.
inline constexpr const char* qzSeamlessFragmentShader = R"GLSL(#version 420 compatibility
const int MAX_KEY_NUM = 20;
uniform sampler2DRect _tex;
uniform float _left_color_key[MAX_KEY_NUM];
uniform float _right_color_key[MAX_KEY_NUM];
uniform float _down_color_key[MAX_KEY_NUM];
uniform float _up_color_key[MAX_KEY_NUM];

in vec2 _tex_uv;
noperspective in vec2 _mask_uv;
flat in vec4 _segments;
flat in vec4 _band_scale;
flat in vec4 _band_offset;
out vec4 _frag_colour;

// One test and one pair of keys per band: cheaper than walking the segments.
#define BAND(t, segments, keys) \
    if (t >= 0.0 && t < segments) { \
        int i = int(t); \
        weight *= mix(keys[i], keys[i + 1], t - float(i)); \
    }

void main() {
    vec4 colour = texture(_tex, _tex_uv);
    vec4 t = _mask_uv.xxyy * _band_scale + _band_offset;
    float weight = 1.0;
    BAND(t.x, _segments.x, _left_color_key)
    BAND(t.y, _segments.y, _right_color_key)
    BAND(t.z, _segments.z, _up_color_key)
    BAND(t.w, _segments.w, _down_color_key)
    _frag_colour = vec4(colour.rgb * weight, colour.a);
}
)GLSL";
