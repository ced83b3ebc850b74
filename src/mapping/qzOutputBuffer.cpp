#include "qzOutputBuffer.h"

#include "ofGraphics.h"
#include "qzColourBuffer.h"
#include "qzglstate.h"

qzOutputBuffer::Path qzOutputBuffer::choosePath(const Facts& f) {
    Path path;
    if (!f.ownContext) {
        if (f.keyed && f.held && !f.fullRedraw) {
            path.draw = Draw::Keep;
            path.show = Show::Texture;
        } else if (f.writesTexels) {
            path.draw = Draw::InPlace;
        }
    } else if (!f.fullRedraw && f.keyed && f.changed && !f.read && f.writesTexels) {
        // While the picture changes from frame to frame and no one reads the buffer, its clear
        // and copy would be work for no one.
        path.draw = Draw::InPlace;
    } else {
        path.draw = !f.fullRedraw && f.keyed && f.held ? Draw::Keep : Draw::Fill;
        path.show = f.writesTexels && f.copyable ? Show::Copy : Show::Texture;
    }
    // The buffer is opaque (its alpha held at 1): drawn 1:1 in white, nearest sampling and no
    // blending give the same pixels for less work.
    path.nearest = path.show == Show::Texture && f.oneToOne;
    path.dropBlend = path.show == Show::Texture && f.blendIdentity;
    return path;
}

void qzOutputBuffer::allocate(int w, int h) {
    width = w;
    height = h;
    fbo.clear();
    fbo.allocate(qzOutputBufferSettings(width, height));
    allocation = qzNewPictureVersion();
    drawn.drop();
    holdsShown = false;
}

bool qzOutputBuffer::fill(const Key* key, const std::function<void()>& drawQuads) {
    drawn.drop();
    if (!qzBeginDrawing(fbo, true)) return false;
    {
        // Opaque: alpha cleared to 1 and kept there, whatever the quads' texels carry.
        qzGLState state;
        state.clear_to(ofFloatColor(0, 0, 0, 1)).color_mask(true, true, true, false);
        drawQuads();
    }
    fbo.end();
    if (key != nullptr) drawn.made(*key);
    return true;
}

void qzOutputBuffer::keyFacts(Facts& facts, const Key* key) const {
    facts.keyed = key != nullptr;
    facts.changed = !(facts.keyed && shown.holds(*key));
    facts.held = facts.keyed && fbo.isAllocated() && drawn.holds(*key);
    facts.read = read;
    facts.fullRedraw = fullRedraw;
}

qzOutputBuffer::Plan qzOutputBuffer::plan(const Key* key) const {
    Plan plan;
    if (width <= 0 || height <= 0) return plan;
    plan.context = ofGetCurrentGLContext();
    plan.buffer = allocation;
    Facts& facts = plan.facts;
    facts.ownContext = fbo.isAllocated() && fbo.getContext() == plan.context;
    facts.oneToOne = qz_gl_draws_one_to_one(static_cast<float>(width), static_cast<float>(height), plan.rect);
    facts.writesTexels = facts.oneToOne && qz_gl_writes_texels_unchanged();
    facts.copyable = facts.writesTexels && facts.ownContext && qz_gl_can_copy_framebuffer();
    facts.blendIdentity = glIsEnabled(GL_BLEND) && qz_gl_blending_is_identity();
    keyFacts(facts, key);
    plan.path = choosePath(facts);
    // Drawn in place over the whole viewport, or the opaque buffer shown 1:1 over it.
    plan.coversViewport = facts.ownContext && facts.writesTexels && plan.rect.whole_viewport;
    return plan;
}

bool qzOutputBuffer::fits(const Plan& plan) const {
    return plan.buffer == allocation && plan.context == ofGetCurrentGLContext();
}

void qzOutputBuffer::render(const Plan& planned, const Key* key, const std::function<void()>& drawQuads) {
    if (width <= 0 || height <= 0) return;
    if (!fits(planned)) {
        render(plan(key), key, drawQuads);
        return;
    }
    const qzGLPixelRect& rect = planned.rect;
    Facts facts = planned.facts;
    keyFacts(facts, key);
    if (facts.keyed) {
        shown.made(*key);
    } else {
        shown.drop();
    }

    Path path = facts == planned.facts ? planned.path : choosePath(facts);
    // A begin refused leaves the buffer undrawn: the picture in place, where it can be, instead.
    if (path.draw == Draw::Fill && !fill(key, drawQuads)) {
        path.draw = facts.writesTexels ? Draw::InPlace : Draw::Nothing;
        path.show = Show::None;
    }
    switch (path.draw) {
    case Draw::InPlace: {
        // Over opaque black with the alpha kept: the pixels the opaque buffer shown there gives.
        qzGLState state;
        state.scissor(rect.x, rect.y, rect.width, rect.height)
            .clear_to(ofFloatColor(0, 0, 0, 1))
            .color_mask(true, true, true, false);
        drawQuads();
        holdsShown = false;
        return;
    }
    case Draw::Nothing:
        holdsShown = false;
        return;
    case Draw::Keep:
    case Draw::Fill:
        holdsShown = true;
        break;
    }
    if (path.show == Show::Copy) {
        qz_gl_copy_framebuffer(fbo.getId(), width, height, rect);
        return;
    }
    const ofTextureData& data = fbo.getTexture().getTextureData();
    qzGLState state;
    if (path.nearest) state.texture_filter(data.textureTarget, data.textureID, GL_NEAREST);
    if (path.dropBlend) state.blend(0);
    fbo.draw(0, 0);
}

ofTexture& qzOutputBuffer::getTexture(const Key* key, const std::function<void()>& drawQuads) {
    if (!holdsShown && fbo.isAllocated() && fbo.getContext() == ofGetCurrentGLContext())
        holdsShown = fill(key, drawQuads);
    return fbo.getTexture();
}
