#pragma once
// The edge-blend shader in its literal loop form: every segment of every band is tested in
// turn. Slow, but a line-by-line reading of the pass, so the production shader is checked
// against it. Its y-flip mirrors within the widened region, as the production shader does.

//! Vertex stage: texel coordinate (mirrored within "_roi" when "_y_flip"), and the same
//! coordinate unflipped for the bands.
inline constexpr const char* referenceVertexShader = R"GLSL(#version 420 compatibility
uniform bool _y_flip = false;
uniform vec4 _roi;
out vec2 _tex_uv;
out vec2 _mask_uv;
void main() {
    _tex_uv = gl_MultiTexCoord0.xy;
    _mask_uv = gl_MultiTexCoord0.xy;
    if (_y_flip) _tex_uv.y = 2.0 * _roi.y + _roi.w - _tex_uv.y;
    gl_Position = gl_ProjectionMatrix * gl_ModelViewMatrix * gl_Vertex;
}
)GLSL";

//! Fragment stage: the texel times the product, over the four bands, of the gain of every
//! segment the position falls in.
inline constexpr const char* referenceFragmentShader = R"GLSL(#version 420 compatibility
const int MAX_KEY_NUM = 20;
uniform sampler2DRect _tex;
uniform vec4 _roi;
uniform float _left_ov;
uniform float _right_ov;
uniform float _up_ov;
uniform float _down_ov;
uniform int _left_key_num;
uniform int _right_key_num;
uniform int _down_key_num;
uniform int _up_key_num;
uniform float _left_color_key[MAX_KEY_NUM];
uniform float _right_color_key[MAX_KEY_NUM];
uniform float _down_color_key[MAX_KEY_NUM];
uniform float _up_color_key[MAX_KEY_NUM];
in vec2 _tex_uv;
in vec2 _mask_uv;
out vec4 _frag_colour;

// A band against position 1 (right, bottom).
#define FAR_BAND(p, n, k, o) \
    for (int i = 0; i <= n - 2; ++i) { \
        float a0 = float(n - 1 - i) / float(n - 1); \
        float a1 = float(n - 2 - i) / float(n - 1); \
        if (1.0 - o * a0 <= p && p < 1.0 - o * a1) { \
            float f = (p - (1.0 - o * a0)) / (o / float(n - 1)); \
            weight *= f * k[i + 1] + (1.0 - f) * k[i]; \
        } \
    }

// A band against position 0 (left, top).
#define NEAR_BAND(p, n, k, o) \
    for (int i = 0; i <= n - 2; ++i) { \
        float a0 = float(n - 1 - i) / float(n - 1); \
        float a1 = float(n - 2 - i) / float(n - 1); \
        if (o * a1 < p && p <= o * a0) { \
            float f = (o * a0 - p) / (o / float(n - 1)); \
            weight *= f * k[i + 1] + (1.0 - f) * k[i]; \
        } \
    }

void main() {
    vec4 colour = texture(_tex, _tex_uv);
    float u = (_mask_uv.x - _roi.x) / _roi.z;
    float v = (_mask_uv.y - _roi.y) / _roi.w;
    float weight = 1.0;
    FAR_BAND(u, _right_key_num, _right_color_key, _right_ov)
    NEAR_BAND(u, _left_key_num, _left_color_key, _left_ov)
    FAR_BAND(v, _down_key_num, _down_color_key, _down_ov)
    NEAR_BAND(v, _up_key_num, _up_color_key, _up_ov)
    _frag_colour = vec4(colour.rgb * weight, colour.a);
}
)GLSL";
