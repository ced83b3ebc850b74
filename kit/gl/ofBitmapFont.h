#pragma once
// The kit's bitmap font: monospaced, 8 pixels per character, 13 pixel rows (the public-domain
// 8x13 "Fixed" console font), printable ASCII; other characters draw as a box outline.
//
// Text is a mesh of glyph quads over one font texture, so callers can build it once and draw
// it often:
//     ofVboMesh mesh = ofBitmapFont::getMesh("Hello", x, y);   // y is the baseline
//     ofBitmapFont::getTexture().bind();                       // rectangle texture, unit 0
//     mesh.draw();                                             // in the GL current colour
//     ofBitmapFont::getTexture().unbind();
// Glyph texels are white with alpha 1 and the rest alpha 0: draw with alpha blending (or an
// alpha test) on. ofDrawBitmapString does all of this and needs neither.
#include <string>

#include "ofMesh.h"
#include "ofRectangle.h"
#include "ofTexture.h"

class ofBitmapFont {
public:
    static constexpr int advance = 8;     //!< pixels from one character to the next
    static constexpr int lineHeight = 13; //!< pixels from one line's baseline to the next
    static constexpr int ascent = 11;     //!< glyph rows above the baseline
    static constexpr int descent = 2;     //!< glyph rows below the baseline

    //! Glyph quads of `text` (two triangles each) with the first baseline at (x, y), y down;
    //! vertices in pixels, texture coordinates in texels of getTexture(). '\n' starts a new
    //! line at x; spaces advance without a quad.
    static ofMesh getMesh(const std::string& text, float x, float y);
    //! The font texture (a rectangle texture), made on first use in the current context.
    static const ofTexture& getTexture();
    //! The box that `text` covers when drawn with its baseline at (x, y).
    static ofRectangle getBoundingBox(const std::string& text, float x, float y);
};
