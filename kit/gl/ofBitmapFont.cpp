/*
 * Builds one RGBA atlas of every glyph and turns text into textured quads over it. The atlas is a
 * grid of 16 columns of 8 x 13 cells, one cell per glyph plus one more for the box outline.
 * getTexture fills the atlas once and again after the GL cache hook clears it; getMesh maps each
 * character to its cell through glyphIndex; getBoundingBox only counts characters and lines and
 * makes no GL call.
 */
#include "ofBitmapFont.h"

#include <algorithm>
#include <vector>

#include "ofBitmapFontGlyphs.h"
#include "ofGLObjects.h"

namespace {

constexpr int cellW = ofBitmapFont::advance;
constexpr int cellH = ofBitmapFontGlyphs::rows;
constexpr int glyphCount = ofBitmapFontGlyphs::last - ofBitmapFontGlyphs::first + 1;
constexpr int boxGlyph = glyphCount; // drawn for characters the font lacks
constexpr int columns = 16;
// Ceiling division over glyphCount + 1 cells, the extra one being the box; for instance 95 glyphs
// give 96 cells, exactly 6 rows.
constexpr int atlasRows = (glyphCount + 1 + columns - 1) / columns;
constexpr int atlasW = columns * cellW;
constexpr int atlasH = atlasRows * cellH;

static_assert(ofBitmapFont::ascent + ofBitmapFont::descent == cellH, "glyph rows");

bool glyphBit(int glyph, int x, int y) {
    if (glyph == boxGlyph) {
        // The outline runs along columns 1 and cellW - 2 and rows 2 and cellH - 3, kept inside
        // that rectangle, so a blank margin stays around it.
        return (x == 1 || x == cellW - 2 || y == 2 || y == cellH - 3) && x >= 1 && x <= cellW - 2 && y >= 2 &&
               y <= cellH - 3;
    }
    // Each glyph row is one byte, with its high bit as the leftmost pixel: x = 0 reads bit 7.
    return (ofBitmapFontGlyphs::bits[glyph][y] >> (7 - x)) & 1;
}

int glyphIndex(unsigned char c) {
    if (c >= ofBitmapFontGlyphs::first && c <= ofBitmapFontGlyphs::last) {
        return c - ofBitmapFontGlyphs::first;
    }
    return boxGlyph;
}

} // namespace

const ofTexture& ofBitmapFont::getTexture() {
    static ofTexture texture;
    static const bool released = [] { // at the end of the GL session; made again on next use
        ofAddGLCache([] { texture.clear(); });
        return true;
    }();
    (void)released;
    // True on first use and after the cache hook has cleared the texture, so the atlas is rebuilt
    // in the new session.
    if (!texture.isAllocated()) {
        // White texels whose alpha is the glyph mask, top row first.
        std::vector<unsigned char> rgba(static_cast<size_t>(atlasW) * atlasH * 4, 0);
        for (int g = 0; g <= boxGlyph; ++g) {
            int ox = (g % columns) * cellW, oy = (g / columns) * cellH;
            for (int y = 0; y < cellH; ++y) {
                for (int x = 0; x < cellW; ++x) {
                    unsigned char* p = &rgba[((oy + y) * atlasW + ox + x) * 4];
                    p[0] = p[1] = p[2] = 255;
                    p[3] = glyphBit(g, x, y) ? 255 : 0;
                }
            }
        }
        // Nearest filtering keeps a quad from sampling texels of the neighbouring cells.
        texture.setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
        texture.loadData(rgba.data(), atlasW, atlasH, GL_RGBA);
    }
    return texture;
}

ofMesh ofBitmapFont::getMesh(const std::string& text, float x, float y) {
    ofMesh mesh(OF_PRIMITIVE_TRIANGLES);
    float penX = x, baseline = y;
    for (char ch : text) {
        if (ch == '\n') {
            penX = x;
            baseline += lineHeight;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(ch);
        if (c != ' ') {
            int g = glyphIndex(c);
            float u = static_cast<float>((g % columns) * cellW);
            float v = static_cast<float>((g / columns) * cellH);
            // With the baseline at y = 20, the quad spans 9 to 22, 13 pixels high, so each texel
            // maps to exactly one pixel.
            float top = baseline - ascent, bottom = baseline + descent;
            const ofVec3f corners[4] = {
                {penX, top, 0}, {penX + cellW, top, 0}, {penX + cellW, bottom, 0}, {penX, bottom, 0}};
            const ofVec2f texels[4] = {{u, v}, {u + cellW, v}, {u + cellW, v + cellH}, {u, v + cellH}};
            for (int k : {0, 1, 2, 2, 3, 0}) {
                mesh.addVertex(corners[k]);
                mesh.addTexCoord(texels[k]);
            }
        }
        // Unknown characters (drawn as the box) and spaces advance the pen like any other glyph.
        penX += advance;
    }
    return mesh;
}

ofRectangle ofBitmapFont::getBoundingBox(const std::string& text, float x, float y) {
    // lines starts at 1, so an empty string still yields one line's height of 13 and a width of 0;
    // "ab\ncde" gives width 24 and height 26.
    size_t longest = 0, current = 0, lines = 1;
    for (char ch : text) {
        if (ch == '\n') {
            ++lines;
            current = 0;
        } else {
            longest = std::max(longest, ++current);
        }
    }
    return ofRectangle(x, y - ascent, static_cast<float>(longest * advance),
                       static_cast<float>((lines - 1) * lineHeight + ascent + descent));
}
