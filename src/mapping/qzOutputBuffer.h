#pragma once
// The renderer's kept output buffer: the frame buffer its quads are drawn into, what that buffer
// was last drawn from, and the choice of each frame's path.
#include <cstdint>
#include <functional>
#include <vector>

#include "ofFbo.h"
#include "ofTexture.h"
#include "ofVec2f.h"
#include "qzCache.h"
#include "qzglqueries.h"

//! Owns the output frame buffer (BGRA, its alpha held at 1) and draws one frame at a time: the
//! picture drawn in place straight into the bound target, the buffer kept, or the buffer filled;
//! a kept or filled buffer then reaches the target by a frame buffer copy or a textured draw.
//! choosePath makes that choice from plain facts. The buffer is a qzCache keyed on the frame's
//! Key: kept only for a frame whose key equals the one it was drawn from; every change the key
//! cannot see (a new buffer, a change to the quad list) is told through invalidate.
//!
//! A frame asks the GL its questions once, in plan, under the state the frame draws with; the
//! owner can clear the window from the plan (coversViewport) and render then follows it.
class qzOutputBuffer {
public:
    //! One quad as the frame draws it; equal entries draw equal pixels.
    struct Quad {
        bool visible = false;        //!< drawn at all
        bool textureVisible = false; //!< draws its warped texture
        ofVec2f position, size;      //!< its place in the renderer
        std::uint64_t picture = 0;   //!< its picture version, from the process-wide counter
        bool operator==(const Quad& o) const {
            return visible == o.visible && textureVisible == o.textureVisible && position == o.position &&
                   size == o.size && picture == o.picture;
        }
    };
    //! What a frame draws: its quads, first to last.
    using Key = std::vector<Quad>;

    //! What decides one frame's path.
    struct Facts {
        bool ownContext = true;     //!< the buffer is allocated and the current GL context owns it
        bool keyed = true;          //!< the frame's picture is told by its key (no handles shown)
        bool changed = true;        //!< its key differs from the last frame's
        bool held = false;          //!< the buffer holds this key's picture
        bool read = false;          //!< someone reads the buffer this frame
        bool fullRedraw = false;    //!< the test switch is on
        bool oneToOne = false;      //!< the transform puts the buffer 1:1 onto whole pixels
        bool writesTexels = false;  //!< ... and a draw there would write its texels unchanged
        bool copyable = false;      //!< a frame buffer copy gives what such a draw gives
        bool blendIdentity = false; //!< blending is on and changes nothing
        bool operator==(const Facts& o) const {
            return ownContext == o.ownContext && keyed == o.keyed && changed == o.changed && held == o.held &&
                   read == o.read && fullRedraw == o.fullRedraw && oneToOne == o.oneToOne &&
                   writesTexels == o.writesTexels && copyable == o.copyable &&
                   blendIdentity == o.blendIdentity;
        }
    };
    //! How the picture is made.
    enum class Draw {
        InPlace, //!< the quads straight into the bound target over opaque black; buffer untouched
        Keep,    //!< the buffer as it is
        Fill,    //!< the quads into the buffer, cleared to opaque black
        Nothing, //!< no picture can be made here
    };
    //! How a kept or filled buffer reaches the bound target.
    enum class Show {
        None,    //!< not at all (drawn in place, or nothing)
        Copy,    //!< a frame buffer copy
        Texture, //!< its texture drawn at the origin
    };
    //! A frame's path.
    struct Path {
        Draw draw = Draw::Nothing;
        Show show = Show::None;
        bool nearest = false;   //!< the textured draw samples nearest (it lands 1:1)
        bool dropBlend = false; //!< the textured draw runs with blending off (it changes nothing)
        bool operator==(const Path& o) const {
            return draw == o.draw && show == o.show && nearest == o.nearest && dropBlend == o.dropBlend;
        }
    };
    //! The path for a frame of these facts. In place while the picture changes from frame to
    //! frame, no one reads the buffer and the draw would write its texels unchanged; else kept
    //! when it holds the frame, else filled. In a context that does not own the buffer (or with
    //! no buffer, its allocation refused) nothing is filled or copied (frame buffers are not
    //! shared between contexts, their textures are): a held buffer is drawn as a texture, else
    //! the picture is drawn in place where it can be, else nothing is drawn. The test switch
    //! always fills in the buffer's own context.
    static Path choosePath(const Facts& facts);

    //! One frame's plan: the GL's answers under the state it draws with, and what they give.
    struct Plan {
        Facts facts;                   //!< what decided the path
        Path path;                     //!< the path (Nothing before the first allocate)
        bool coversViewport = false;   //!< the path writes opaque colour into every viewport pixel
        qzGLPixelRect rect;            //!< where the buffer lands
        const void* context = nullptr; //!< the GL context it was made in
        std::uint64_t buffer = 0;      //!< the buffer's allocation it was made for (0: none)
    };
    //! Plans a frame under the current target, transform and GL state (the only place a frame
    //! asks the GL how the buffer lands): `key` as render takes it. The viewport is covered
    //! when the buffer exists in this context, lands 1:1 on the whole viewport, and no
    //! blending, mask or test keeps a pixel's old colour.
    Plan plan(const Key* key) const;

    //! Makes the buffer anew at width x height in the current context; it holds no frame. A
    //! buffer the budget refuses stays unallocated and frames of that size are drawn in place.
    void allocate(int width, int height);
    //! The buffer no longer holds the frame it was drawn from: the next frame draws it anew.
    void invalidate() { drawn.drop(); }
    bool isAllocated() const { return fbo.isAllocated(); }
    //! The frame buffer (its size, format and context).
    const ofFbo& getFbo() const { return fbo; }

    //! Whether someone reads the buffer every frame: frames in its own context then leave it
    //! holding the frame shown (another context cannot fill it, see choosePath).
    void setRead(bool on) { read = on; }
    //! Test switch: every frame in the buffer's own context fills it and shows it.
    void setFullRedraw(bool on) { fullRedraw = on; }

    //! One frame by `plan`, made under the current target, transform and GL state: `key` is what
    //! `drawQuads` draws (null when the key cannot tell it). A key that moved since the plan is
    //! read again (its facts need no GL); a plan made for another buffer or context is made
    //! again here. Nothing before the first allocate.
    void render(const Plan& plan, const Key* key, const std::function<void()>& drawQuads);
    //! The same, planned here.
    void render(const Key* key, const std::function<void()>& drawQuads) { render(plan(key), key, drawQuads); }
    //! The buffer's texture, holding the frame last shown: a frame drawn in place is drawn into
    //! the buffer first (in the buffer's own context; in another one it is left as it is).
    ofTexture& getTexture(const Key* key, const std::function<void()>& drawQuads);

private:
    //! Draws the quads into the buffer, cleared to opaque black; a refused begin draws nothing
    //! and leaves it stale. Whether it was drawn.
    bool fill(const Key* key, const std::function<void()>& drawQuads);
    //! Sets the facts a frame's key decides (keyed, changed, held) and the switches.
    void keyFacts(Facts& facts, const Key* key) const;
    //! Whether `plan` was made for this allocation of the buffer in the current context.
    bool fits(const Plan& plan) const;

    ofFbo fbo;     //!< the output frame buffer, as large as the renderer
    int width = 0; //!< the renderer's size, the buffer's even when it was refused
    int height = 0;
    qzCache<Key> drawn;           //!< the key fbo was last filled from
    qzCache<Key> shown;           //!< the last frame's key (nothing held after a frame without one)
    std::uint64_t allocation = 0; //!< new at each allocate (qzNewPictureVersion)
    bool holdsShown = false;      //!< the last frame's path went through fbo: it holds that picture
    bool read = false;            //!< someone reads fbo every frame
    bool fullRedraw = false;      //!< the test switch
};
