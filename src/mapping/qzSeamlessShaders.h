#pragma once
// GLSL sources of the edge-blend pass of qzSeamlessUnit, and of a quad drawing a part of its input
// in place of the pass's copy or resampling of it ("#version 420 compatibility", rectangle
// textures in texels). The pass draws the widened region as a mesh of cells cut at every key
// segment's edge where the gain bends (keys on one line make one segment), so that inside a
// cell each band's gain is linear in x or in y: the gains are worked out per vertex on the CPU
// and interpolated exactly (up to rounding), and each pixel only multiplies them. Adjacent cells have
// vertices of their own, so a band's gain may jump at its inner edge (a first key below 1).

//! Vertex stage: passes the texel coordinate (texture coordinate 0) and the four band gains
//! (left, right, top, bottom) of the vertex.
inline constexpr const char* qzSeamlessVertexShader = R"GLSL(#version 420 compatibility
layout(location = 1) in vec4 _gains;
out vec2 _tex_uv;
noperspective out vec4 _band_gains;

void main() {
    _tex_uv = gl_MultiTexCoord0.xy;
    _band_gains = _gains;
    gl_Position = gl_ProjectionMatrix * gl_ModelViewMatrix * gl_Vertex;
}
)GLSL";

//! Fragment stage: the input texel, its colour times the product of the four band gains.
inline constexpr const char* qzSeamlessFragmentShader = R"GLSL(#version 420 compatibility
uniform sampler2DRect _tex;
in vec2 _tex_uv;
noperspective in vec4 _band_gains;
out vec4 _frag_colour;

void main() {
    vec4 colour = texture(_tex, _tex_uv);
    float weight = _band_gains.x * _band_gains.y * _band_gains.z * _band_gains.w;
    _frag_colour = vec4(colour.rgb * weight, colour.a);
}
)GLSL";

//! The vertex stage's per-vertex gains (at attribute location 1, clear of the position's 0).
inline constexpr const char* qzSeamlessGainsAttribute = "_gains";

//! Vertex stage of a quad drawn from a part of its input: the fixed-function transforms (the
//! texture matrix maps the mesh's 0..1 onto the part's texels, or the buffer's) and the current
//! colour.
inline constexpr const char* qzRegionVertexShader = R"GLSL(#version 420 compatibility
out vec2 _tex_uv;

void main() {
    _tex_uv = (gl_TextureMatrix[0] * gl_MultiTexCoord0).xy;
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
)GLSL";

//! Fragment stage: the texel at the position clamped to the part's edge texel centres (_low,
//! _high), so that bilinear sampling at the edge reads what the copy's clamp-to-edge buffer
//! would, opaque as that RGB buffer, times the colour as the fixed-function draw modulates it.
inline constexpr const char* qzRegionFragmentShader = R"GLSL(#version 420 compatibility
uniform sampler2DRect _tex;
uniform vec2 _low;
uniform vec2 _high;
in vec2 _tex_uv;
out vec4 _frag_colour;

void main() {
    vec4 colour = texture(_tex, clamp(_tex_uv, _low, _high));
    _frag_colour = vec4(colour.rgb, 1.0) * gl_Color;
}
)GLSL";

//! Fragment stage of a quad drawn from the input in place of a pass that resamples it: what
//! bilinear sampling of the pass's buffer (_size texels, RGB8, clamp-to-edge) at the buffer
//! position _tex_uv reads. Each of the four buffer texels around it is worked out as the pass
//! fills it, one sample of the input at the input position of the texel's centre (buffer texel
//! j: _origin + (j + 0.5) * _step) rounded to 8 bits, then blended by the position's weights;
//! opaque, times the colour.
inline constexpr const char* qzResampleFragmentShader = R"GLSL(#version 420 compatibility
uniform sampler2DRect _tex;
uniform vec2 _size;
uniform vec2 _origin;
uniform vec2 _step;
in vec2 _tex_uv;
out vec4 _frag_colour;

vec3 bufferTexel(vec2 j) {
    vec3 colour = texture(_tex, _origin + (j + 0.5) * _step).rgb;
    return floor(colour * 255.0 + 0.5) / 255.0;
}

void main() {
    vec2 p = _tex_uv - 0.5;
    vec2 i0 = floor(p);
    vec2 f = p - i0;
    vec2 low = clamp(i0, vec2(0.0), _size - 1.0);
    vec2 high = clamp(i0 + 1.0, vec2(0.0), _size - 1.0);
    vec3 bottom = mix(bufferTexel(low), bufferTexel(vec2(high.x, low.y)), f.x);
    vec3 top = mix(bufferTexel(vec2(low.x, high.y)), bufferTexel(high), f.x);
    _frag_colour = vec4(mix(bottom, top, f.y), 1.0) * gl_Color;
}
)GLSL";
