// The choice of a frame's path through the output buffer, as a table of the facts a frame can
// have: what is drawn, how it reaches the target, and that a buffer is never shown undrawn nor
// copied from another context.
#include "qzOutputBuffer.h"

#include <gtest/gtest.h>

namespace {

using Buffer = qzOutputBuffer;
using Draw = Buffer::Draw;
using Show = Buffer::Show;

// A frame drawn 1:1 in its buffer's context where a copy can stand in for the draw: the usual
// window frame. Each case changes what it names.
Buffer::Facts usual() {
    // These are the starting facts that every case edits: own context, keyed, held and unchanged,
    // drawn 1:1 with texels written unchanged, copyable, with an identity blend. With these facts
    // the table expects Keep and a copy.
    Buffer::Facts f;
    f.ownContext = true;
    f.keyed = true;
    f.changed = false;
    f.held = true;
    f.read = false;
    f.fullRedraw = false;
    f.oneToOne = true;
    f.writesTexels = true;
    f.copyable = true;
    f.blendIdentity = true;
    return f;
}

// Draws and shows are compared by name so that a failure prints words; "?" marks a value outside
// the enumerators.
const char* name(Draw d) {
    switch (d) {
    case Draw::InPlace:
        return "in place";
    case Draw::Keep:
        return "keep";
    case Draw::Fill:
        return "fill";
    case Draw::Nothing:
        return "nothing";
    }
    return "?";
}

const char* name(Show s) {
    switch (s) {
    case Show::None:
        return "none";
    case Show::Copy:
        return "copy";
    case Show::Texture:
        return "texture";
    }
    return "?";
}

} // namespace

TEST(OutputBuffer, EachFramesPathFollowsFromItsFacts) {
    const struct {
        const char* what;
        // Holds each case's edits to the usual facts, as a captureless lambda converted to a
        // function pointer.
        void (*facts)(Buffer::Facts&);
        Draw draw;
        Show show;
        bool nearest, dropBlend;
    } cases[] = {
        {"nothing new", [](Buffer::Facts&) {}, Draw::Keep, Show::Copy, false, false},
        {"a changed picture",
         [](Buffer::Facts& f) {
             // Changed and no longer held, but keyed and unread: the frame is drawn straight to
             // the target and nothing is shown.
             f.changed = true;
             f.held = false;
         },
         Draw::InPlace, Show::None, false, false},
        {"back to the picture the buffer holds", [](Buffer::Facts& f) { f.changed = true; }, Draw::InPlace,
         Show::None, false, false},
        {"the first frame after a change", [](Buffer::Facts& f) { f.held = false; }, Draw::Fill, Show::Copy,
         false, false},
        {"a changed picture someone reads",
         [](Buffer::Facts& f) {
             // The same as the changed picture, but read: the frame goes into the buffer and is
             // copied out instead of being drawn in place.
             f.changed = true;
             f.held = false;
             f.read = true;
         },
         Draw::Fill, Show::Copy, false, false},
        {"nothing new, read", [](Buffer::Facts& f) { f.read = true; }, Draw::Keep, Show::Copy, false, false},
        {"handles shown",
         [](Buffer::Facts& f) {
             // Unkeyed, the buffer is filled whether or not the picture changed, as the next case,
             // with changed left false, also expects.
             f.keyed = false;
             f.changed = true;
         },
         Draw::Fill, Show::Copy, false, false},
        {"handles shown, as held as can be", [](Buffer::Facts& f) { f.keyed = false; }, Draw::Fill,
         Show::Copy, false, false},
        {"a changed picture, scaled",
         [](Buffer::Facts& f) {
             // Neither 1:1 nor copyable, the frame is shown through a texture with the blend
             // dropped and sampled without nearest.
             f.changed = true;
             f.held = false;
             f.oneToOne = false;
             f.writesTexels = false;
             f.copyable = false;
         },
         Draw::Fill, Show::Texture, false, true},
        {"nothing new, tinted",
         [](Buffer::Facts& f) {
             // With a non-identity blend, the texture show keeps the blend but samples nearest.
             f.writesTexels = false;
             f.copyable = false;
             f.blendIdentity = false;
         },
         Draw::Keep, Show::Texture, true, false},
        {"nothing new, a program bound", [](Buffer::Facts& f) { f.copyable = false; }, Draw::Keep,
         Show::Texture, true, true},
        {"a changed picture, tinted",
         [](Buffer::Facts& f) {
             f.changed = true;
             f.held = false;
             f.writesTexels = false;
             f.copyable = false;
             f.blendIdentity = false;
         },
         Draw::Fill, Show::Texture, true, false},
        {"full redraw, nothing new", [](Buffer::Facts& f) { f.fullRedraw = true; }, Draw::Fill, Show::Copy,
         false, false},
        {"full redraw, a changed picture",
         [](Buffer::Facts& f) {
             // A full redraw in the buffer's own context fills the buffer even for a changed
             // picture it holds, which would otherwise be drawn in place.
             f.fullRedraw = true;
             f.changed = true;
         },
         Draw::Fill, Show::Copy, false, false},
        {"full redraw, scaled",
         [](Buffer::Facts& f) {
             f.fullRedraw = true;
             f.oneToOne = false;
             f.writesTexels = false;
             f.copyable = false;
         },
         Draw::Fill, Show::Texture, false, true},
        // Another context can neither fill the buffer nor read its frame buffer.
        {"another context, held", [](Buffer::Facts& f) { f.ownContext = false; }, Draw::Keep, Show::Texture,
         true, true},
        {"another context, held, read",
         [](Buffer::Facts& f) {
             // Read from another context, the held buffer is still kept and its texture shown.
             f.ownContext = false;
             f.read = true;
         },
         Draw::Keep, Show::Texture, true, true},
        {"another context, not held",
         [](Buffer::Facts& f) {
             // Not held in another context, the frame is drawn in place, since that context cannot
             // fill the buffer.
             f.ownContext = false;
             f.held = false;
             f.changed = true;
         },
         Draw::InPlace, Show::None, false, false},
        {"another context, not held, read",
         [](Buffer::Facts& f) {
             f.ownContext = false;
             f.held = false;
             f.read = true;
         },
         Draw::InPlace, Show::None, false, false},
        {"another context, not held, scaled",
         [](Buffer::Facts& f) {
             // Without texels written 1:1, another context can neither draw in place nor fill, so
             // nothing is drawn.
             f.ownContext = false;
             f.held = false;
             f.oneToOne = false;
             f.writesTexels = false;
         },
         Draw::Nothing, Show::None, false, false},
        {"another context, handles shown",
         [](Buffer::Facts& f) {
             f.ownContext = false;
             f.keyed = false;
             f.held = false;
         },
         Draw::InPlace, Show::None, false, false},
        {"another context, full redraw",
         [](Buffer::Facts& f) {
             // A full redraw in another context draws in place rather than filling.
             f.ownContext = false;
             f.fullRedraw = true;
         },
         Draw::InPlace, Show::None, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from fresh usual facts, so one case's edits never reach the next.
        Buffer::Facts facts = usual();
        c.facts(facts);
        const Buffer::Path path = Buffer::choosePath(facts);
        EXPECT_STREQ(name(path.draw), name(c.draw));
        EXPECT_STREQ(name(path.show), name(c.show));
        EXPECT_EQ(path.nearest, c.nearest);
        EXPECT_EQ(path.dropBlend, c.dropBlend);
    }
}

// Over every combination of facts: a buffer is shown only when it was kept holding the frame
// or filled, filled only in its own context, copied only where a copy gives the draw's pixels,
// and the switch never lets a frame keep the buffer or draw in place in its own context.
TEST(OutputBuffer, NoFactsShowAnUndrawnBufferOrCopyAcrossContexts) {
    // All 1024 combinations of the ten flags, with bit i setting flags[i].
    for (unsigned bits = 0; bits < (1u << 10); ++bits) {
        Buffer::Facts f;
        bool* const flags[] = {&f.ownContext, &f.keyed,    &f.changed,      &f.held,     &f.read,
                               &f.fullRedraw, &f.oneToOne, &f.writesTexels, &f.copyable, &f.blendIdentity};
        for (unsigned i = 0; i < 10; ++i)
            *flags[i] = (bits >> i) & 1u;
        if (f.writesTexels && !f.oneToOne) continue; // writing texels unchanged needs a 1:1 draw
        SCOPED_TRACE(testing::Message() << "facts " << bits);
        const Buffer::Path p = Buffer::choosePath(f);
        // Keep needs a buffer that is keyed and already holds the frame, and a full redraw always
        // rules it out.
        if (p.draw == Draw::Keep) {
            EXPECT_TRUE(f.held && f.keyed);
            EXPECT_FALSE(f.fullRedraw);
        }
        if (p.draw == Draw::Fill) {
            EXPECT_TRUE(f.ownContext);
        }
        // Drawing in place needs texels written unchanged; in the buffer's own context it also
        // needs keyed, unread and no full redraw.
        if (p.draw == Draw::InPlace) {
            EXPECT_TRUE(f.writesTexels);
            EXPECT_TRUE(!f.ownContext || (f.keyed && !f.read && !f.fullRedraw));
        }
        // Something is shown exactly when the buffer was kept or filled, so InPlace and Nothing
        // both show None.
        EXPECT_EQ(p.show != Show::None, p.draw == Draw::Keep || p.draw == Draw::Fill);
        // A copy is taken only in the buffer's own context, from copyable draws that write texels
        // unchanged.
        if (p.show == Show::Copy) {
            EXPECT_TRUE(f.ownContext && f.copyable && f.writesTexels);
        }
        if (f.ownContext && f.fullRedraw) {
            EXPECT_EQ(p.draw, Draw::Fill);
        }
        if (f.ownContext && f.read) {
            EXPECT_NE(p.draw, Draw::InPlace);
        }
    }
}
