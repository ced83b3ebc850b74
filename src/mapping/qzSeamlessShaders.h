#pragma once
// GLSL sources of the edge-blend pass of qzSeamlessUnit ("#version 420 compatibility", rectangle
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
