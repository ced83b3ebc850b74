// qzHomoRendererUI: the frame step, drawing into the output buffer or in place, the quad list and layout.
#include <algorithm>
#include <climits>
#include <cmath>

#include <GL/glew.h>

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "qzHomoRendererUI.h"
#include "qzListen.h"

int qzHomoRendererUI::frameRateReadout(float fps) {
    const double rounded = static_cast<double>(fps) + 0.5;
    if (std::isnan(rounded)) return 0;
    if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(rounded);
}

long long qzHomoRendererUI::countPoints() const {
    long long points = 0;
    for (const qzHomoUI* homo : homos) points += homo->getGrid().getNumPoints();
    return points;
}

void qzHomoRendererUI::refresh() {
    currentFPS = frameRateReadout(ofGetFrameRate());
    // A minimised window reports size 0: keep the last real rectangle.
    if (!fullscreen && ofGetWidth() > 0 && ofGetHeight() > 0) {
        windowRect.set(static_cast<float>(ofGetWindowPositionX()), static_cast<float>(ofGetWindowPositionY()),
                       static_cast<float>(ofGetWidth()), static_cast<float>(ofGetHeight()));
    }
    if (fullscreenDirty) {
        ofSetFullscreen(fullscreen);
        applyCursor();
        fullscreenDirty = false;
    }
    if (texturesDirty) {
        const int n = textures.size();
        for (std::size_t i = 0; i < homos.size(); ++i) {
            homos[i]->setTexture(n > 0 ? textures.get(std::min(static_cast<int>(i), n - 1)) : nullptr);
        }
        texturesDirty = false;
    }
    for (qzHomoUI* homo : homos) homo->refresh();
}

bool qzHomoRendererUI::drawnFrameOf(DrawnFrame& frame) const {
    frame.context = ofGetCurrentGLContext();
    frame.outputID = fbo.getTexture().getTextureData().textureID;
    frame.width = fbo.getWidth();
    frame.height = fbo.getHeight();
    frame.quads.clear();
    for (qzContainer* child : children) {
        qzHomoUI* homo = dynamic_cast<qzHomoUI*>(child);
        // Handles, outlines and foreign children draw from more than the key holds.
        if (homo == nullptr || homo->isCtrlRectsVisible() || !homo->getChildren().empty()) return false;
        frame.quads.push_back({homo, homo->isVisible(), homo->getPosition(), homo->getSize(),
                               homo->getPictureVersion(), homo->isTextureVisible()});
    }
    return true;
}

namespace {

// Whether the current matrices and viewport put a width x height rectangle drawn at the origin
// exactly onto whole pixels, one pixel per unit, without rotation: then nearest sampling of a
// texture of that size gives the pixels linear sampling gives, and its content drawn there
// directly lands on the same pixels. `rect` gets the pixels it covers inside the viewport (GL's
// window coordinates).
struct PixelRect {
    GLint x = 0, y = 0;
    GLsizei width = 0, height = 0;
    // Where the drawn rectangle's texel (0, 0) corner lands, unclipped, and whether texel
    // columns and rows run against window x and y.
    GLint left = 0, bottom = 0;
    bool flipX = false, flipY = false;
};
bool drawsOneToOne(float width, float height, PixelRect& rect) {
    GLfloat p[16], m[16];
    GLint viewport[4];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Column-major: the window position of (x, y, 0, 1).
    const auto window = [&](float x, float y, float& wx, float& wy) {
        float e[4], c[4];
        for (int r = 0; r < 4; ++r) e[r] = m[r] * x + m[4 + r] * y + m[12 + r];
        for (int r = 0; r < 4; ++r) c[r] = p[r] * e[0] + p[4 + r] * e[1] + p[8 + r] * e[2] + p[12 + r] * e[3];
        if (c[3] == 0) return false;
        wx = viewport[0] + (c[0] / c[3] + 1) * 0.5f * viewport[2];
        wy = viewport[1] + (c[1] / c[3] + 1) * 0.5f * viewport[3];
        return true;
    };
    float x0, y0, x1, y1, xw, yw, xh, yh;
    if (!window(0, 0, x0, y0) || !window(width, 0, xw, yw) || !window(0, height, xh, yh) ||
        !window(width, height, x1, y1))
        return false;
    const auto whole = [](float v) { return std::fabs(v - std::round(v)) < 1e-3f; };
    const auto same = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    if (!(whole(x0) && whole(y0) && same(yw, y0) && same(xh, x0) && same(std::fabs(xw - x0), width) &&
          same(std::fabs(yh - y0), height) && same(x1, xw) && same(y1, yh)))
        return false;
    const GLint left = static_cast<GLint>(std::round(std::min(x0, xw)));
    const GLint bottom = static_cast<GLint>(std::round(std::min(y0, yh)));
    rect.left = left;
    rect.bottom = bottom;
    rect.flipX = xw < x0;
    rect.flipY = yh < y0;
    rect.x = std::max(left, viewport[0]);
    rect.y = std::max(bottom, viewport[1]);
    rect.width = std::max(0, std::min(left + static_cast<GLint>(std::round(width)), viewport[0] + viewport[2]) - rect.x);
    rect.height =
        std::max(0, std::min(bottom + static_cast<GLint>(std::round(height)), viewport[1] + viewport[3]) - rect.y);
    return true;
}

// Whether blending changes nothing for an opaque source in an opaque colour: source factors
// that give 1 and destination factors that give 0 at source alpha 1, added.
bool blendingIsIdentity() {
    GLint equationRGB = 0, equationAlpha = 0, srcRGB = 0, srcAlpha = 0, dstRGB = 0, dstAlpha = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equationRGB);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equationAlpha);
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRGB);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRGB);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    const auto one = [](GLint f) { return f == GL_ONE || f == GL_SRC_ALPHA; };
    const auto zero = [](GLint f) { return f == GL_ZERO || f == GL_ONE_MINUS_SRC_ALPHA; };
    return equationRGB == GL_FUNC_ADD && equationAlpha == GL_FUNC_ADD && one(srcRGB) && one(srcAlpha) &&
           zero(dstRGB) && zero(dstAlpha) && colour[3] == 1.0f;
}

// Whether the blit of the opaque buffer would write its texels unchanged into every pixel of its
// rectangle: white, blending off or changing nothing, no test or mask that drops or keeps a
// pixel, no logic operation. Then the quads drawn over opaque black there, or a frame buffer
// copy, give the same pixels as the buffer blitted.
bool blitWritesTexels() {
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i)
        if (colour[i] != 1.0f || mask[i] != GL_TRUE) return false;
    for (GLenum test : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_COLOR_LOGIC_OP})
        if (glIsEnabled(test)) return false;
    return !glIsEnabled(GL_BLEND) || blendingIsIdentity();
}

// Copies the texels of `source` (as large as the drawn rectangle) onto `rect` of the bound draw
// frame buffer, as a 1:1 nearest draw that writes texels unchanged would place them: a frame
// buffer copy skips the shading of every pixel. False, with nothing done, where a copy could
// differ from that draw: a shader program in use, sRGB conversion, a multisampled target, or
// a buffer of another GL context (frame buffer names are not shared; its texture is).
bool copyOneToOne(const ofFbo& source, const PixelRect& rect) {
    if (source.getContext() != ofGetCurrentGLContext()) return false;
    GLint program = 0, sampleBuffers = 0, read = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (program != 0 || sampleBuffers != 0 || glIsEnabled(GL_FRAMEBUFFER_SRGB) ||
        glIsEnabled(GL_RASTERIZER_DISCARD))
        return false;
    if (rect.width <= 0 || rect.height <= 0) return true;
    // Texel column of window column X: X - left, or counted from the far end when flipped.
    const GLint w = static_cast<GLint>(source.getWidth()), h = static_cast<GLint>(source.getHeight());
    const GLint x0 = rect.x, x1 = rect.x + rect.width, y0 = rect.y, y1 = rect.y + rect.height;
    const GLint sx0 = rect.flipX ? rect.left + w - x1 : x0 - rect.left;
    const GLint sy0 = rect.flipY ? rect.bottom + h - y1 : y0 - rect.bottom;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source.getId());
    glBlitFramebuffer(sx0, sy0, sx0 + rect.width, sy0 + rect.height, rect.flipX ? x1 : x0, rect.flipY ? y1 : y0,
                      rect.flipX ? x0 : x1, rect.flipY ? y0 : y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    return true;
}

// Clears `rect` to opaque black and keeps the alpha channel while it lives, so that the quads
// drawn in place give what the opaque buffer blitted there gives. Puts the scissor, the clear
// colour and the colour mask back.
class InPlaceDraw {
public:
    explicit InPlaceDraw(const PixelRect& rect) {
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
        glEnable(GL_SCISSOR_TEST);
        glScissor(rect.x, rect.y, rect.width, rect.height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    }
    ~InPlaceDraw() {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        glDisable(GL_SCISSOR_TEST);
    }
    InPlaceDraw(const InPlaceDraw&) = delete;
    InPlaceDraw& operator=(const InPlaceDraw&) = delete;

private:
    GLint scissor[4];
    GLfloat clearColour[4];
};

} // namespace

ofTexture& qzHomoRendererUI::getTexture() {
    textureWanted = true;
    if (drawnInPlace && fbo.isAllocated() && ofGetCurrentGLContext() == fbo.getContext()) {
        DrawnFrame frame;
        const bool keyed = drawnFrameOf(frame);
        fillOutput(frame, keyed);
    }
    return fbo.getTexture();
}

void qzHomoRendererUI::fillOutput(const DrawnFrame& frame, bool keyed) {
    fbo.begin(true);
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    const bool bound = static_cast<GLuint>(target) == fbo.getId();
    // Opaque: alpha cleared to 1 and kept there, whatever the quads' texels carry.
    ofClear(0, 255);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glColorMask(mask[0], mask[1], mask[2], GL_FALSE);
    qzContainer::render();
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    fbo.end();
    outputStale = !(keyed && bound);
    drawnFrame = frame;
    drawnInPlace = false;
}

void qzHomoRendererUI::setFullRedraw(bool on) { fullRedraw = on; }

void qzHomoRendererUI::render() {
    if (!fbo.isAllocated()) return;
    DrawnFrame frame;
    const bool keyed = drawnFrameOf(frame);
    const bool changed = !(frame == shownFrame);
    shownFrame = frame;
    const bool wanted = textureWanted;
    textureWanted = false;

    PixelRect rect;
    const bool oneToOne = drawsOneToOne(fbo.getWidth(), fbo.getHeight(), rect);
    const bool blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    const bool dropBlend = blend && blendingIsIdentity();

    // While the picture changes from frame to frame and no one reads the buffer, the quads are
    // drawn in place: the buffer's clear and blit would be work for no one. The first frame
    // without a change fills the buffer, and the frames after it only show it.
    const bool writesTexels = oneToOne && blitWritesTexels();
    if (!fullRedraw && keyed && changed && !wanted && writesTexels) {
        InPlaceDraw inPlace(rect);
        qzContainer::render();
        outputStale = true;
        drawnInPlace = true;
        return;
    }
    // A frame in which no quad's picture can have changed keeps the buffer and only shows it.
    if (fullRedraw || !keyed || outputStale || !(frame == drawnFrame)) fillOutput(frame, keyed);

    // The buffer is opaque (RGB): drawn 1:1 in white, nearest sampling and no blending give the
    // same pixels for less work, and where the draw writes texels unchanged a copy gives them
    // for less still.
    if (writesTexels && copyOneToOne(fbo, rect)) return;
    ofTexture& texture = fbo.getTexture();
    const ofTextureData data = texture.getTextureData();
    if (oneToOne) texture.setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
    if (dropBlend) glDisable(GL_BLEND);
    fbo.draw(0, 0);
    if (dropBlend) glEnable(GL_BLEND);
    if (oneToOne) texture.setTextureMinMagFilter(data.minFilter, data.magFilter);
}

bool qzHomoRendererUI::coversViewport() const {
    if (!fbo.isAllocated() || fbo.getContext() != ofGetCurrentGLContext()) return false;
    std::vector<const qzContainer*> chain;
    for (const qzContainer* c = this; c != nullptr; c = c->getParent()) {
        const ofVec2f size = c->getSize();
        if (!c->isVisible() || size.x == 0 || size.y == 0) return false;  // not drawn at all
        chain.push_back(c);
    }
    GLint mode = 0, viewport[4];
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) glMultMatrixf((*c)->getMatrix().getPtr());
    glColor4f(1, 1, 1, 1);
    PixelRect rect;
    const bool whole = drawsOneToOne(fbo.getWidth(), fbo.getHeight(), rect) && rect.x == viewport[0] &&
                       rect.y == viewport[1] && rect.width == viewport[2] && rect.height == viewport[3];
    const bool writes = blitWritesTexels();
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(mode));
    return whole && writes;
}

void qzHomoRendererUI::setTextures(const qzTextureSet& newTextures) {
    // The old wrappers die with the assignment: no quad may keep pointing at one.
    for (qzHomoUI* homo : homos) homo->setTexture(nullptr);
    textures = newTextures;
    texturesDirty = true;
}

void qzHomoRendererUI::listenToHomo(qzHomoUI* homo, bool attach) {
    qzListen(attach, homo->focused, this, &qzHomoRendererUI::onHomoFocus);
    qzListen(attach, homo->texPressed, this, &qzHomoRendererUI::onHomoPressed);
    qzListen(attach, homo->texDragged, this, &qzHomoRendererUI::onHomoDragged);
    qzListen(attach, homo->texReleased, this, &qzHomoRendererUI::onHomoReleased);
}

qzHomoUI* qzHomoRendererUI::addHomo() {
    qzHomoUI* homo = new qzHomoUI();
    listenToHomo(homo, true);
    homos.push_back(homo);
    addChild(homo, -1);
    texturesDirty = true;
    return homo;
}

void qzHomoRendererUI::deleteHomo(qzHomoUI* homo) {
    listenToHomo(homo, false);
    delete homo;
}

void qzHomoRendererUI::clearHomos() {
    currentHomo = nullptr;
    removeAll();
    for (qzHomoUI* homo : homos) deleteHomo(homo);
    homos.clear();
}

void qzHomoRendererUI::nextHomo() {
    if (homos.empty()) return;
    const auto it = std::find(homos.begin(), homos.end(), currentHomo);
    if (it == homos.end()) return;
    currentHomo = homos[static_cast<std::size_t>(it - homos.begin() + 1) % homos.size()];
    syncParameters();
}

void qzHomoRendererUI::resetSetting() {
    const int n = static_cast<int>(homos.size());
    const int c = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))));
    const int r = std::max(1, static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(c))));
    const float w = 1.0f / static_cast<float>(c);
    const float h = 1.0f / static_cast<float>(r);
    for (int i = 0; i < n; ++i) {
        const float row = static_cast<float>(i / c);
        const float column = static_cast<float>(i % c);
        const qzHomoOverlap overlap(0, 0, 0, 0);
        qzHomoGrid grid;
        grid.setup(1, 1, overlap, ofRectangle(column * w + 0.25f * w, row * h + 0.25f * h, 0.5f * w, 0.5f * h));
        qzHomoUI* homo = homos[i];
        homo->setCtrlPntRearrangedByHomo(true);
        homo->setGrid(grid);
        homo->getSeamlessUnit().setROI(ofRectangle(0, 0, 1, 1));
        homo->setTexSubdivision(25, 25);
    }
    currentHomo = homos.empty() ? nullptr : homos.front();
    syncParameters();
}
