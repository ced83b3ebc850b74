/*
 * Checks the built-in bitmap font in two ways. First, the geometry of its text mesh, from the
 * numbers alone. Then, inside the qzGLTest GL fixture, the pixels drawn into an off-screen frame
 * buffer. litBox scans a frame buffer for the bounding box of non-black pixels and checks each one
 * against the expected colour. The tests compare that box with the font's advance, ascent and line
 * height.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "ofBitmapFont.h"
#include "ofFbo.h"
#include "ofGraphics.h"
#include "ofVboMesh.h"
#include "qzGLTest.h"

using qzgltest::fboPixel;
using qzgltest::RGBA;

namespace {

// The box of lit pixels of a frame buffer, as (x0, y0, x1, y1) inclusive; x0 > x1 when none.
struct Box {
    // Any lit pixel pulls x0 and y0 below 1 << 20 and pushes x1 and y1 above -1, so a frame with
    // nothing lit leaves x0 > x1.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};

Box litBox(const ofFbo& fbo, RGBA colour) {
    Box b;
    for (int y = 0; y < fbo.getHeight(); ++y) {
        for (int x = 0; x < fbo.getWidth(); ++x) {
            RGBA p = fboPixel(fbo, x, y);
            // Pixels whose red, green and blue are all zero count as background, whatever their
            // alpha.
            if (p.r + p.g + p.b == 0) continue;
            EXPECT_EQ(p, colour) << "at " << x << ", " << y;
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
        }
    }
    return b;
}

} // namespace

TEST(ofBitmapFont, MeshIsOneQuadPerVisibleCharacterEightPixelsApart) {
    // "a b\nc" draws three glyphs of two triangles each, 3 × 6 = 18 vertices. The space only
    // advances x, which puts "b" at 10 + 2 × advance. "c" starts a new line at x = 10, one
    // lineHeight lower.
    ofMesh mesh = ofBitmapFont::getMesh("a b\nc", 10, 20);
    ASSERT_EQ(mesh.getNumVertices(), 18u) << "three glyphs, the space draws nothing";
    ASSERT_EQ(mesh.getTexCoords().size(), mesh.getNumVertices());
    EXPECT_EQ(mesh.getMode(), OF_PRIMITIVE_TRIANGLES);
    EXPECT_EQ(mesh.getVertices()[0].x, 10);
    EXPECT_EQ(mesh.getVertices()[0].y, 20 - ofBitmapFont::ascent);
    EXPECT_EQ(mesh.getVertices()[6].x, 10 + 2 * ofBitmapFont::advance) << "past the space";
    EXPECT_EQ(mesh.getVertices()[12].x, 10) << "a new line starts at x";
    EXPECT_EQ(mesh.getVertices()[12].y, 20 + ofBitmapFont::lineHeight - ofBitmapFont::ascent);
    // The first quad's texture coordinates span one glyph cell in texels.
    EXPECT_EQ(mesh.getTexCoords()[1].x - mesh.getTexCoords()[0].x, ofBitmapFont::advance);
    EXPECT_EQ(mesh.getTexCoords()[2].y - mesh.getTexCoords()[1].y,
              ofBitmapFont::ascent + ofBitmapFont::descent);

    ofRectangle box = ofBitmapFont::getBoundingBox("abc\nd", 10, 20);
    // The box is as wide as the longest line, "abc": three characters at eight pixels each is 24.
    EXPECT_EQ(box, ofRectangle(10, 20 - ofBitmapFont::ascent, 24, ofBitmapFont::lineHeight + 13));
}

class ofBitmapFontGLTest : public qzGLTest {};

TEST_F(ofBitmapFontGLTest, DrawBitmapStringDrawsGlyphsInTheGLColourAboveTheBaseline) {
    ofFbo fbo;
    fbo.allocate(64, 32, GL_RGBA8);
    fbo.begin();
    ofClear(0, 255);
    // With blending off, glyph pixels are written as the exact GL colour, so litBox can require
    // pure red.
    ofEnableBlendMode(OF_BLENDMODE_DISABLED); // the text needs no blending
    glColor4f(1, 0, 0, 1);
    ofDrawBitmapString("HI", 5, 15, 0);
    // After drawing, ofDrawBitmapString must leave alpha testing and rectangle texturing disabled.
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST)) << "state put back";
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE));
    fbo.end();
    Box b = litBox(fbo, RGBA{255, 0, 0, 255});
    EXPECT_GE(b.x0, 5);
    EXPECT_LT(b.x1, 5 + 2 * ofBitmapFont::advance);
    EXPECT_GE(b.y0, 15 - ofBitmapFont::ascent);
    // The baseline is at y = 15, so lit capitals may reach row 14 at most.
    EXPECT_LE(b.y1, 14) << "capitals stand on the baseline";
    EXPECT_GT(b.x1 - b.x0, ofBitmapFont::advance) << "both letters drawn";
    EXPECT_NO_GL_ERROR();
}

TEST_F(ofBitmapFontGLTest, TheTextMeshDrawsWithTheFontTextureBound) {
    ofFbo fbo;
    fbo.allocate(32, 16, GL_RGBA8);
    fbo.begin();
    ofClear(0, 255);
    ofEnableAlphaBlending();
    ofVboMesh mesh = ofBitmapFont::getMesh("#", 0, 12);
    glColor4f(1, 1, 1, 1);
    // The mesh's texture coordinates are in texels of a rectangle texture, so it draws correctly
    // only while the font texture is bound.
    ofBitmapFont::getTexture().bind();
    mesh.draw();
    ofBitmapFont::getTexture().unbind();
    fbo.end();
    Box b = litBox(fbo, RGBA{255, 255, 255, 255});
    EXPECT_LE(b.x0, b.x1) << "something drawn";
    EXPECT_LT(b.x1, ofBitmapFont::advance);
    EXPECT_EQ(ofBitmapFont::getTexture().getTextureData().textureTarget,
              static_cast<GLenum>(GL_TEXTURE_RECTANGLE));
    EXPECT_NO_GL_ERROR();
}
