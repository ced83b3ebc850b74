// qzHomoRendererUI: the frame step (its key and the output buffer it goes through), the quad list
// and layout.
#include <algorithm>
#include <climits>
#include <cmath>

#include <GL/glew.h>

#include "ofAppRunner.h"
#include "ofFrameMemory.h"
#include "ofGraphics.h"
#include "ofLog.h"
#include "qzHomoRendererUI.h"
#include "qzListen.h"
#include "qzSaturate.h"
#include "qzglstate.h"

int qzHomoRendererUI::frameRateReadout(float fps) {
    // Half up: 59.5 reads 60.
    return qzSaturatedInt(static_cast<double>(fps) + 0.5);
}

// The sum is kept in long long so that many quads with large grids cannot overflow it. The split
// and overlap checks compare this total against qzMappingLimits::MAX_POINTS.
long long qzHomoRendererUI::countPoints() const {
    long long points = 0;
    for (const qzHomoUI* homo : homos)
        points += homo->getGrid().getNumPoints();
    return points;
}

void qzHomoRendererUI::refresh() {
    currentFPS = frameRateReadout(ofGetFrameRate());
    const std::shared_ptr<ofAppBaseWindow> w = managedWindow();
    // A minimised window reports size 0: keep the last real rectangle.
    const int width = w ? w->getWidth() : 0, height = w ? w->getHeight() : 0;
    // The rectangle is only recorded while windowed and with a real size, so after F11 it still
    // holds the windowed place that restoreWindowRect puts back.
    if (!fullscreen && width > 0 && height > 0) {
        const ofVec2f position = w->getWindowPosition();
        windowRect.set(position.x, position.y, static_cast<float>(width), static_cast<float>(height));
    }
    // Full-screen is applied here rather than in its listener. The cursor is reapplied after it
    // because hiding depends on the full-screen state.
    if (fullscreenDirty) {
        if (w) w->setFullscreen(fullscreen);
        applyCursor();
        fullscreenDirty = false;
    }
    // Drops a plan that planFrame made for an earlier frame but that no render followed, so that
    // render never uses a stale plan.
    framePlan.reset();
    if (texturesDirty) {
        const int n = textures.size();
        // Quad i gets texture i, and any extra quads share the last one. With 3 textures and 5
        // quads the quads get 0, 1, 2, 2, 2; with an empty set each quad gets null.
        for (std::size_t i = 0; i < homos.size(); ++i) {
            homos[i]->setTexture(n > 0 ? textures.get(std::min(static_cast<int>(i), n - 1)) : nullptr);
        }
        texturesDirty = false;
    }
    for (std::size_t i = 0; i < homos.size(); ++i) {
        homos[i]->refresh();
        int w = 0, h = 0;
        if (homos[i]->getSeamlessUnit().takeBufferRefusal(w, h)) {
            const ofFrameMemory& budget = ofFrameMemory::process();
            // The shift by 20 turns bytes into whole MiB, rounded down.
            ofLogError("qzHomoRendererUI")
                << "quad " << i + 1 << " of " << homos.size() << ": its blend buffer " << w << "x" << h
                << " was refused by the frame memory budget (" << (budget.used() >> 20) << " of "
                << (budget.budget() >> 20)
                << " MiB in use); it draws nothing until its input, region or overlap changes";
        }
    }
}

// The key gets one entry per child, in child order. A false return can leave a partly filled key,
// which is why the callers then pass null instead of the key.
bool qzHomoRendererUI::frameKey(qzOutputBuffer::Key& key) const {
    key.clear();
    for (qzContainer* child : children) {
        qzHomoUI* homo = dynamic_cast<qzHomoUI*>(child);
        // Handles, outlines and foreign children draw from more than the key holds.
        if (homo == nullptr || homo->isCtrlRectsVisible() || !homo->getChildren().empty()) return false;
        key.push_back({homo->isVisible(), homo->isTextureVisible(), homo->getPosition(), homo->getSize(),
                       homo->getPictureVersion()});
    }
    return true;
}

void qzHomoRendererUI::drawQuads() {
    qzContainer::render();
}

ofTexture& qzHomoRendererUI::getTexture() {
    qzOutputBuffer::Key& key = frameKeyScratch;
    const bool keyed = frameKey(key);
    // Without a usable key, null goes to the output buffer, and drawQuads is the callback it uses
    // to draw the quads.
    return output.getTexture(keyed ? &key : nullptr, [this] { drawQuads(); });
}

void qzHomoRendererUI::render() {
    qzOutputBuffer::Key& key = frameKeyScratch;
    const bool keyed = frameKey(key);
    const qzOutputBuffer::Key* drawn = keyed ? &key : nullptr;
    const auto draw = [this] { drawQuads(); };
    // Follows the plan only when planFrame ran in this frame; otherwise the output buffer plans
    // for itself.
    if (framePlan) {
        output.render(*framePlan, drawn, draw);
    } else {
        output.render(drawn, draw);
    }
    // Cleared so that the next frame's render cannot follow this frame's plan.
    framePlan.reset();
}

const qzOutputBuffer::Plan& qzHomoRendererUI::planFrame() {
    // The plan is created before the ancestor walk, so the early return hands back an empty plan.
    framePlan.emplace();
    std::vector<const qzContainer*> chain;
    // Any hidden or zero-size container on the way up to the root means the tree does not draw
    // this renderer.
    for (const qzContainer* c = this; c != nullptr; c = c->getParent()) {
        const ofVec2f size = c->getSize();
        if (!c->isVisible() || size.x == 0 || size.y == 0) return *framePlan; // not drawn at all
        chain.push_back(c);
    }
    // The transform and colour the tree draws this renderer with.
    qzGLState state;
    state.color(ofFloatColor(1, 1, 1, 1));
    state.push<qzGLAttributeTemplate<unsigned int, GL_MATRIX_MODE, 1>>();
    glMatrixMode(GL_MODELVIEW);
    state.push_matrix(false);
    // The transforms are multiplied root first, by walking the chain in reverse, onto the current
    // modelview. This way output.plan sees the matrix that the tree's draw would use.
    for (auto c = chain.rbegin(); c != chain.rend(); ++c)
        glMultMatrixf((*c)->getMatrix().getPtr());
    qzOutputBuffer::Key& key = frameKeyScratch;
    const bool keyed = frameKey(key);
    *framePlan = output.plan(keyed ? &key : nullptr);
    return *framePlan;
}

void qzHomoRendererUI::setTextures(const qzTextureSet& newTextures) {
    // The old wrappers die with the assignment: no quad may keep pointing at one.
    for (qzHomoUI* homo : homos)
        homo->setTexture(nullptr);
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
    // The listeners are attached before the quad joins homos and the children, so focus and mouse
    // events reach the renderer from the start.
    listenToHomo(homo, true);
    homos.push_back(homo);
    addChild(homo, -1);
    // The new quad gets its texture at the next refresh, and the kept frame becomes stale because
    // the quad list changed.
    texturesDirty = true;
    output.invalidate();
    return homo;
}

void qzHomoRendererUI::deleteHomo(qzHomoUI* homo) {
    // The caller must already have taken the quad out of homos and detached it; this only
    // unlistens and frees it.
    listenToHomo(homo, false);
    delete homo;
    output.invalidate();
}

void qzHomoRendererUI::clearHomos() {
    currentHomo = nullptr;
    // The children are detached before the deletes, so the container never holds a freed quad.
    removeAll();
    for (qzHomoUI* homo : homos)
        deleteHomo(homo);
    homos.clear();
    output.invalidate();
}

void qzHomoRendererUI::nextHomo() {
    if (homos.empty()) return;
    const auto it = std::find(homos.begin(), homos.end(), currentHomo);
    // A null or unknown current quad leaves the selection as it is.
    if (it == homos.end()) return;
    // The index wraps around: with 3 quads and the third current, (2 + 1) % 3 selects the first.
    currentHomo = homos[static_cast<std::size_t>(it - homos.begin() + 1) % homos.size()];
    syncParameters();
}

void qzHomoRendererUI::resetSetting() {
    const int n = static_cast<int>(homos.size());
    // For n = 5, c = ceil(sqrt 5) = 3 and r = ceil(5 / 3) = 2, so each cell is 1/3 x 1/2. With n =
    // 0 both are 1, no quad is laid out and there is no current quad.
    const int c = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))));
    const int r = std::max(1, static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(c))));
    const float w = 1.0f / static_cast<float>(c);
    const float h = 1.0f / static_cast<float>(r);
    for (int i = 0; i < n; ++i) {
        const float row = static_cast<float>(i / c);
        const float column = static_cast<float>(i % c);
        const qzHomoOverlap overlap(0, 0, 0, 0);
        qzHomoGrid grid;
        // Each quad covers the middle half of its cell. For i = 4 and n = 5 that is row 1, column
        // 1, giving x = 1/3 + 1/12 ≈ 0.417, y = 0.5 + 0.125 = 0.625 and a size of 1/6 x 1/4.
        grid.setup(1, 1, overlap,
                   ofRectangle(column * w + 0.25f * w, row * h + 0.25f * h, 0.5f * w, 0.5f * h));
        qzHomoUI* homo = homos[i];
        homo->setCtrlPntRearrangedByHomo(true);
        homo->setGrid(grid);
        homo->getSeamlessUnit().setROI(ofRectangle(0, 0, 1, 1));
        homo->setTexSubdivision(25, 25);
    }
    currentHomo = homos.empty() ? nullptr : homos.front();
    output.invalidate();
    syncParameters();
}
