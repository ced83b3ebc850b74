// Work kept from frame to frame on real GL, read back: a quad's blend pass is redone exactly when
// something it reads changed, texel-aligned passes sample nearest with the same pixels, and the
// renderer keeps its output buffer only while no quad's picture can have changed and shows it
// 1:1 pixel for pixel, a picture it draws in place is the one the buffer shows, and each frame
// takes the path its plan names.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ofGraphics.h"
#include "ofImage.h"
#include "ofAppGLFWWindow.h"
#include "ofAppRunner.h"
#include "qzFrame.h"
#include "qzGLTest.h"
#include "qzHomoRendererUI.h"
#include "qzSeamlessUnit.h"
#include "qzTempDataRoot.h"

using qzgltest::RGBA;

namespace {

using Border = ofxEnum<qzHomoOverlap::BorderType>;

using qzgltest::makeTexture;

RGBA pattern(int x, int y, int seed) {
    return RGBA{(x * 5 + seed) % 256, (y * 7) % 256, (x * y + seed * 3) % 256, 255};
}

ofPixels readBack(const ofTexture& texture) {
    ofPixels pixels;
    texture.readToPixels(pixels);
    return pixels;
}

bool samePixels(const ofPixels& a, const ofPixels& b) {
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight()) return false;
    const std::size_t n = static_cast<std::size_t>(a.getWidth()) * a.getHeight() * a.getNumChannels();
    return std::equal(a.getData(), a.getData() + n, b.getData());
}

// What a fresh unit draws with `unit`'s settings over `input`: the picture a redone pass must show.
ofPixels freshPass(qzSeamlessUnit& unit, qzHasTexture* input) {
    qzSeamlessUnit fresh;
    fresh.setROI(unit.getROI());
    fresh.setOverlap(unit.getOverlap());
    for (auto border : {qzHomoOverlap::LEFT_BORDER, qzHomoOverlap::RIGHT_BORDER, qzHomoOverlap::TOP_BORDER,
                        qzHomoOverlap::BOTTOM_BORDER})
        fresh.setColorKeys(Border(border), unit.getColorKeys(Border(border)));
    fresh.yFlip = unit.yFlip;
    fresh.setTexture(input);
    fresh.render();
    return readBack(fresh.getTexture());
}

class FrameReuseGL : public qzGLTest {};

} // namespace

TEST_F(FrameReuseGL, BlendPassIsRedoneExactlyWhenSomethingItReadsChanged) {
    const int W = 96, H = 64;
    qzTextureSet set;
    set.add(makeTexture(W, H, [](int x, int y) { return pattern(x, y, 0); }));
    set.add(makeTexture(W, H, [](int x, int y) { return pattern(x, y, 90); }));
    qzHasTexture* input = set.get(0);
    qzHasTexture* current = input;

    // Each change, and whether the pass must be redone for it.
    const struct {
        const char* what;
        std::function<void(qzSeamlessUnit&)> change;
        bool redone;
    } cases[] = {
        {"nothing", [](qzSeamlessUnit&) {}, false},
        {"new texels, not marked",
         [&](qzSeamlessUnit&) {
             const ofTexture other = makeTexture(W, H, [](int x, int y) { return pattern(x, y, 40); });
             ofPixels pixels = readBack(other);
             input->getTexture().loadData(pixels);
         },
         false},
        {"new texels, marked",
         [&](qzSeamlessUnit&) {
             ofPixels pixels = readBack(makeTexture(W, H, [](int x, int y) { return pattern(x, y, 70); }));
             input->getTexture().loadData(pixels);
             input->contentChanged();
         },
         true},
        {"region", [](qzSeamlessUnit& u) { u.setROI(ofRectangle(0.2f, 0.1f, 0.5f, 0.6f)); }, true},
        {"overlap", [](qzSeamlessUnit& u) { u.setOverlap(qzHomoOverlap(0.3f, 0.1f, 0.2f, 0.4f)); }, true},
        {"keys",
         [](qzSeamlessUnit& u) {
             u.setColorKeys(Border(qzHomoOverlap::RIGHT_BORDER), {0.3f, 1, 0.2f});
         },
         true},
        {"same keys again",
         [](qzSeamlessUnit& u) {
             u.setColorKeys(Border(qzHomoOverlap::RIGHT_BORDER), {0.3f, 1, 0.2f});
         },
         true},
        {"left keys",
         [](qzSeamlessUnit& u) {
             u.setColorKeys(Border(qzHomoOverlap::LEFT_BORDER), {0.9f, 0.1f, 0.6f});
         },
         true},
        {"top keys",
         [](qzSeamlessUnit& u) {
             u.setColorKeys(Border(qzHomoOverlap::TOP_BORDER), {1, 0.4f, 0.5f, 0});
         },
         true},
        {"bottom keys",
         [](qzSeamlessUnit& u) {
             u.setColorKeys(Border(qzHomoOverlap::BOTTOM_BORDER), {0.2f, 0.8f});
         },
         true},
        {"flip", [](qzSeamlessUnit& u) { u.yFlip = !u.yFlip; }, true},
        {"another input",
         [&](qzSeamlessUnit& u) {
             current = set.get(1);
             u.setTexture(current);
         },
         true},
    };

    qzSeamlessUnit unit;
    unit.setROI(ofRectangle(0.1f, 0.2f, 0.6f, 0.5f));
    unit.setOverlap(qzHomoOverlap(0.2f, 0.2f, 0.2f, 0.2f));
    unit.setTexture(input);
    unit.render();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t version = unit.getOutputVersion();
        const ofPixels before = readBack(unit.getTexture());
        c.change(unit);
        unit.render();
        const ofPixels after = readBack(unit.getTexture());
        if (c.redone) {
            EXPECT_NE(unit.getOutputVersion(), version);
        } else {
            EXPECT_EQ(unit.getOutputVersion(), version);
            EXPECT_TRUE(samePixels(after, before));
        }
        // A kept buffer holds the old texels then; otherwise it is what a fresh pass draws.
        if (c.redone || std::string(c.what) == "nothing") {
            EXPECT_TRUE(samePixels(after, freshPass(unit, current)));
        }
        unit.render();
        EXPECT_TRUE(samePixels(readBack(unit.getTexture()), after));
    }
    EXPECT_NO_GL_ERROR();
}

// Columns alternate black and white: linear sampling between texel centres gives grey, nearest
// sampling would give black or white.
TEST_F(FrameReuseGL, OnlyTexelAlignedPassesSampleNearestAndTheInputKeepsItsFilters) {
    const int W = 100, H = 80;
    qzTextureSet set;
    set.add(makeTexture(W, H, [](int x, int) {
        return x % 2 ? RGBA{255, 255, 255, 255} : RGBA{0, 0, 0, 255};
    }));
    const struct {
        ofRectangle roi;
        qzHomoOverlap overlap;
        bool aligned;
    } cases[] = {
        {{0, 0, 1, 1}, {}, true},
        // Widened by 0.4 of 50 texels: from texel 15, 70 texels wide.
        {{0.25f, 0.25f, 0.5f, 0.5f}, {0.4f, 0.4f, 0.4f, 0.4f}, true},
        {{0.005f, 0, 0.99f, 1}, {}, false},
        {{0.255f, 0.25f, 0.5f, 0.5f}, {0.4f, 0.4f, 0.4f, 0.4f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ofToString(c.roi) + (c.aligned ? " aligned" : " between texels"));
        qzSeamlessUnit unit;
        unit.setROI(c.roi);
        unit.setOverlap(c.overlap);
        unit.setTexture(set.get(0));
        unit.render();
        const ofPixels out = readBack(unit.getTexture());
        // A row through the middle, inside every band.
        const int y = out.getHeight() / 2, from = out.getWidth() / 2 - 4;
        const int x0 = static_cast<int>(std::floor(c.roi.x * W - c.overlap.left * 0.5f * c.roi.width * W));
        for (int x = from; x < from + 8; ++x) {
            const int r = out.getColor(x, y).r;
            if (c.aligned) {
                EXPECT_EQ(r, (x0 + x) % 2 ? 255 : 0) << "pixel " << x;
            } else {
                EXPECT_GT(r, 20) << "pixel " << x;
                EXPECT_LT(r, 235) << "pixel " << x;
            }
        }
        GLint minFilter = 0, magFilter = 0;
        const ofTexture& input = set.get(0)->getTexture();
        glBindTexture(input.getTextureData().textureTarget, input.getTextureData().textureID);
        glGetTexParameteriv(input.getTextureData().textureTarget, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(input.getTextureData().textureTarget, GL_TEXTURE_MAG_FILTER, &magFilter);
        glBindTexture(input.getTextureData().textureTarget, 0);
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(magFilter, GL_LINEAR);
    }
    EXPECT_NO_GL_ERROR();
}

namespace {

const RGBA kPoison{255, 0, 255, 255};

// Overwrites a texture by its GL name (the output buffer without asking the renderer for it).
void poisonBuffer(const ofTexture& output) {
    qzgltest::fillTexels(output, kPoison);
}

// A renderer of two quads in a window, drawn as the application draws a frame.
class RendererReuseGL : public qzGLTest {
protected:
    void SetUp() override {
        width = 160;
        height = 120;
        qzGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        frame = qzFrame::get(window);
        renderer = std::make_unique<qzHomoRendererUI>(1, 2);
        frame->addChild(renderer.get());
        renderer->resetSetting();
        set.add(makeTexture(64, 48, [](int x, int y) { return pattern(x, y, 11); }));
        renderer->setTextures(set);
        drawFrame();
        drawFrame();
    }
    void TearDown() override {
        if (frame != nullptr) {
            frame->removeAll();
            renderer.reset();
            qzFrame::remove(window);
            delete frame;
        }
        qzGLTest::TearDown();
    }
    void drawFrame() {
        renderer->refresh();
        window->beginDraw();
        frame->drawTree();
        EXPECT_NO_GL_ERROR();
    }
    // Overwrites the output buffer, so that a frame that keeps it shows the poison colour.
    void poison() { poisonBuffer(renderer->getTexture()); }
    // Pixels whose colour differs between the buffer and the window read back (rows from the
    // bottom).
    int rgbMisses(const ofPixels& buffer, const ofPixels& shown) const {
        int misses = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const ofColor a = buffer.getColor(x, y), b = shown.getColor(x, height - 1 - y);
                if (a.r != b.r || a.g != b.g || a.b != b.b) ++misses;
            }
        }
        return misses;
    }
    ofPixels window_() {
        ofPixels pixels;
        pixels.allocate(width, height, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.getData());
        return pixels;
    }

    qztest::TempDataRoot data;
    qzFrame* frame = nullptr;
    std::unique_ptr<qzHomoRendererUI> renderer;
    qzTextureSet set;
};

} // namespace

TEST_F(RendererReuseGL, OutputBufferIsKeptOnlyWhileNoQuadsPictureCanHaveChanged) {
    qzHomoUI* first = renderer->getHomos().at(0);
    qzHomoUI* second = renderer->getHomos().at(1);
    const struct {
        const char* what;
        std::function<void()> change;
        bool kept;
    } cases[] = {
        {"nothing", [] {}, true},
        {"only the frame rate readout", [&] { renderer->currentFPS = 12; }, true},
        {"a new input frame", [&] { set.get(0)->contentChanged(); }, false},
        {"a region", [&] { first->getSeamlessUnit().setROI(ofRectangle(0.1f, 0.1f, 0.5f, 0.5f)); }, false},
        {"an overlap", [&] { second->setOverlap(qzHomoOverlap(0.2f, 0, 0, 0)); }, false},
        {"a quad hidden", [&] { first->setVisible(false); }, false},
        {"a quad shown again", [&] { first->setVisible(true); }, false},
        {"texture off", [&] { second->setTextureVisible(false); }, false},
        {"texture on", [&] { second->setTextureVisible(true); }, false},
        {"quads' order", [&] { (renderer->getChildren().back() == first ? second : first)->bringToFront(); },
         false},
        {"handles shown", [&] { first->setCtrlRectsVisible(true); }, false},
        {"handles still shown", [] {}, false},
        {"handles hidden", [&] { first->setCtrlRectsVisible(false); }, false},
        {"a corner moved",
         [&] {
             first->setCtrlRectsVisible(true);
             first->getCtrlRects().at(0)->setPosition(ofVec2f(3, 4));
             first->setCtrlRectsVisible(false);
         },
         false},
        {"a resize", [&] { frame->setSize(ofVec2f(150, 110)); }, false},
        {"the renderer set to its own size", [&] { renderer->setSize(renderer->getSize()); }, false},
        {"nothing after that", [] {}, true},
        {"a quad added", [&] { renderer->addHomo()->setVisible(false); }, false},
        {"nothing after that either", [] {}, true},
        {"nothing after all that", [] {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        poison();
        drawFrame();
        const RGBA corner = qzgltest::windowPixel(1, 1);
        if (c.kept) {
            EXPECT_EQ(corner, kPoison);
        } else {
            EXPECT_EQ(corner, (RGBA{0, 0, 0, 255}));
        }
        drawFrame();
    }
}

// The blit samples nearest when it is 1:1: every window pixel is the buffer's pixel, and the
// buffer's filters and the blending state are as they were.
TEST_F(RendererReuseGL, OutputBlitShowsTheBufferPixelForPixel) {
    for (qzHomoUI* homo : renderer->getHomos())
        homo->setOverlap(qzHomoOverlap(0.3f, 0.3f, 0.2f, 0.2f));
    renderer->getTexture(); // asked for: the frame goes through the buffer
    drawFrame();
    const ofPixels buffer = readBack(renderer->getTexture());
    ASSERT_EQ(buffer.getWidth(), width);
    ASSERT_EQ(buffer.getHeight(), height);
    const ofPixels shown = window_();
    EXPECT_EQ(rgbMisses(buffer, shown), 0);
    EXPECT_EQ(renderer->getTexture().getTextureData().minFilter, GL_LINEAR);
    EXPECT_EQ(renderer->getTexture().getTextureData().magFilter, GL_LINEAR);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_NO_GL_ERROR();
}

// A kept buffer lands where its 1:1 draw would put it, whatever the matrices: shifted and cut by
// the window's edges, upright as the window draws it, or mirrored in x or y. Every other pixel
// keeps what the window held.
TEST_F(RendererReuseGL, AKeptBufferLandsWhereItsDrawWouldPutIt) {
    for (qzHomoUI* homo : renderer->getHomos())
        homo->setOverlap(qzHomoOverlap(0.3f, 0.3f, 0.2f, 0.2f));
    drawFrame();
    drawFrame();
    const ofPixels buffer = readBack(renderer->getTexture());
    ASSERT_EQ(buffer.getWidth(), width);
    const int W = width, H = height;
    // Each case's matrices, and the window pixel (rows from the bottom) of buffer texel (s, t),
    // t counted as the buffer reads back.
    const struct {
        const char* what;
        std::function<void()> matrices;
        std::function<void(int, int, int&, int&)> place;
    } cases[] = {
        {"the window's own, shifted into the window",
         [&] {
             ofSetupScreenOrtho(static_cast<float>(W), static_cast<float>(H), false);
             glTranslatef(13, 7, 0);
         },
         [&](int s, int t, int& x, int& y) {
             x = s + 13;
             y = H - 1 - 7 - t;
         }},
        {"the window's own, shifted past its top left",
         [&] {
             ofSetupScreenOrtho(static_cast<float>(W), static_cast<float>(H), false);
             glTranslatef(-21, -9, 0);
         },
         [&](int s, int t, int& x, int& y) {
             x = s - 21;
             y = H - 1 + 9 - t;
         }},
        {"y up",
         [&] {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             glOrtho(0, W, 0, H, -1, 1);
             glMatrixMode(GL_MODELVIEW);
             glLoadIdentity();
             glTranslatef(-20, 30, 0);
         },
         [&](int s, int t, int& x, int& y) {
             x = s - 20;
             y = t + 30;
         }},
        {"x mirrored",
         [&] {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             glOrtho(W, 0, 0, H, -1, 1);
             glMatrixMode(GL_MODELVIEW);
             glLoadIdentity();
             glTranslatef(5, 0, 0);
         },
         [&](int s, int t, int& x, int& y) {
             x = W - 1 - 5 - s;
             y = t;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window->beginDraw();
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        c.matrices();
        renderer->render();
        EXPECT_NO_GL_ERROR();
        ofPixels expected;
        expected.allocate(W, H, 4);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                expected.setColor(x, y, ofColor(0, 0, 255, 255));
        for (int t = 0; t < H; ++t) {
            for (int s = 0; s < W; ++s) {
                int x = 0, y = 0;
                c.place(s, t, x, y);
                if (x >= 0 && x < W && y >= 0 && y < H) expected.setColor(x, y, buffer.getColor(s, t));
            }
        }
        const ofPixels shown = window_();
        int misses = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const ofColor a = expected.getColor(x, y), b = shown.getColor(x, y);
                if (a.r != b.r || a.g != b.g || a.b != b.b) ++misses;
            }
        }
        EXPECT_EQ(misses, 0);
        renderer->getTexture(); // keeps the next frame on the buffer
    }
}

// The renderer says it covers the viewport exactly when its draw, whichever way it goes (in
// place, filling the buffer, keeping it), writes every pixel: then a window need not be
// cleared first.
TEST_F(RendererReuseGL, CoversTheViewportExactlyWhenItsDrawWritesEveryPixel) {
    for (qzHomoUI* homo : renderer->getHomos())
        homo->setOverlap(qzHomoOverlap(0.2f, 0.2f, 0.2f, 0.2f));
    window->setBackgroundAuto(false);
    const struct {
        const char* what;
        std::function<void()> set, reset;
        bool covers;
    } cases[] = {
        {"as the window draws it", [] {}, [] {}, true},
        {"a tint, which the tree draws over in white", [] { glColor4f(0.5f, 0.5f, 0.5f, 0.5f); },
         [] { glColor4f(1, 1, 1, 1); }, true},
        {"blending off", [] { glDisable(GL_BLEND); }, [] { glEnable(GL_BLEND); }, true},
        {"additive blending", [] { glBlendFunc(GL_ONE, GL_ONE); },
         [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }, false},
        {"alpha masked", [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); },
         [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }, false},
        {"a scissor", [] { glEnable(GL_SCISSOR_TEST); }, [] { glDisable(GL_SCISSOR_TEST); }, false},
        {"a wider viewport", [&] { glViewport(0, 0, width + 8, height); }, [] {}, false},
        {"shifted by the matrices", [] { glTranslatef(4, 0, 0); }, [] {}, false},
        {"hidden", [&] { renderer->setVisible(false); }, [&] { renderer->setVisible(true); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A changed picture (drawn in place), then the first unchanged frame (the buffer filled)
        // and the next (the buffer kept), each over a poisoned window.
        for (int frameStep = 0; frameStep < 3; ++frameStep) {
            if (frameStep == 0) set.get(0)->contentChanged();
            renderer->refresh();
            window->beginDraw();
            glClearColor(1, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glClearColor(0, 0, 0, 0);
            c.set();
            EXPECT_EQ(renderer->coversViewport(), c.covers);
            frame->drawTree();
            c.reset();
            EXPECT_NO_GL_ERROR();
            if (!c.covers) continue;
            const ofPixels shown = window_();
            int poisoned = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    poisoned += shown.getColor(x, y) == ofColor(255, 0, 255, 255);
            EXPECT_EQ(poisoned, 0) << "frame " << frameStep;
        }
    }
    window->setBackgroundAuto(true);
}

// A pass that would copy the whole input texel for texel is left to the quad, which draws the
// input itself; asking for the unit's texture still gives the copy.
TEST_F(FrameReuseGL, AnExactCopyOfTheWholeInputIsDrawnFromTheInput) {
    qzTextureSet set;
    set.add(makeTexture(40, 30, [](int x, int y) { return pattern(x, y, 5); }));
    qzSeamlessUnit unit;
    unit.setTexture(set.get(0));
    unit.render();
    const GLuint inputID = set.get(0)->getTexture().getTextureData().textureID;
    EXPECT_EQ(unit.getDrawTexture().getTextureData().textureID, inputID);
    const ofPixels copy = readBack(unit.getTexture());
    const ofPixels input = readBack(set.get(0)->getTexture());
    EXPECT_TRUE(samePixels(copy, input));
    EXPECT_NE(unit.getDrawTexture().getTextureData().textureID, inputID); // the copy is there now

    // A pass the quad cannot draw from the input (here with an overlap) is drawn, and the quad
    // shows the buffer.
    unit.setOverlap(qzHomoOverlap(0.2f, 0, 0, 0));
    unit.render();
    EXPECT_NE(unit.getDrawTexture().getTextureData().textureID, inputID);
    EXPECT_NO_GL_ERROR();
}

// While the picture changes every frame and no one asks for the buffer, the quads are drawn in
// place: the window shows the very pixels (alpha too) the buffer blitted shows, asking for the
// texture then gives that picture, and the first frame without a change fills the buffer,
// which the frames after it keep.
TEST_F(RendererReuseGL, APictureDrawnInPlaceIsTheOneTheBufferShows) {
    // Texel alpha that an opaque output must not let through.
    std::vector<unsigned char> texels(64u * 48u * 4u);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<unsigned char>(i % 4 == 3 ? i % 200 : i * 13 % 256);
    const struct {
        const char* what;
        std::function<void()> setup;
    } cases[] = {
        {"two quads, half overlaps 0.1",
         [&] {
             for (qzHomoUI* homo : renderer->getHomos())
                 homo->setOverlap(qzHomoOverlap(0.2f, 0.2f, 0.2f, 0.2f));
         }},
        {"four quads, one warped and split",
         [&] {
             renderer->add = true;
             renderer->add = true;
             for (qzHomoUI* homo : renderer->getHomos())
                 homo->setOverlap(qzHomoOverlap(0.2f, 0.2f, 0.2f, 0.2f));
             qzHomoUI* first = renderer->getHomos().at(0);
             first->splitHorizontal();
             first->setCtrlRectsVisible(true);
             first->getCtrlRects().at(0)->setPosition(ofVec2f(3, 7));
             first->getCtrlRects().at(2)->setPosition(ofVec2f(51, 13));
             first->setCtrlRectsVisible(false);
         }},
        {"an input with alpha drawn as it is",
         [&] {
             for (qzHomoUI* homo : renderer->getHomos())
                 homo->setOverlap(qzHomoOverlap());
             set.get(0)->getTexture().loadData(texels.data(), 64, 48, GL_RGBA);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        drawFrame();
        drawFrame();
        const ofTexture& buffer = renderer->getFbo().getTexture();

        poisonBuffer(buffer);
        set.get(0)->contentChanged();
        drawFrame();
        const ofPixels inPlace = window_();
        EXPECT_EQ(qzgltest::texturePixel(buffer, 1, 1), kPoison) << "the buffer was drawn";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(inPlace.getColor(x, y).a, 255) << x << ", " << y;

        // Asked for, the buffer holds what the window shows, and the next frame goes through it.
        const ofPixels asked = readBack(renderer->getTexture());
        EXPECT_EQ(rgbMisses(asked, inPlace), 0);
        int translucent = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                translucent += asked.getColor(x, y).a != 255;
        EXPECT_EQ(translucent, 0) << "the buffer is opaque";
        set.get(0)->contentChanged();
        drawFrame();
        EXPECT_TRUE(samePixels(window_(), inPlace));

        // In place again; the first frame without a change fills the buffer, the next keeps it.
        set.get(0)->contentChanged();
        drawFrame();
        EXPECT_TRUE(samePixels(window_(), inPlace));
        poisonBuffer(buffer);
        drawFrame();
        EXPECT_TRUE(samePixels(window_(), inPlace));
        poisonBuffer(buffer);
        drawFrame();
        EXPECT_EQ(qzgltest::windowPixel(1, 1), kPoison);
    }
    EXPECT_NO_GL_ERROR();
}

// Asking for the texture changes no later frame's path: a changed frame after it is drawn in
// place and leaves the buffer as it was. Only a declared reader keeps every frame on the buffer.
TEST_F(RendererReuseGL, OnlyADeclaredReaderKeepsChangedFramesOnTheBuffer) {
    const ofTexture& buffer = renderer->getFbo().getTexture();
    const auto changedFrame = [&] {
        poisonBuffer(buffer);
        set.get(0)->contentChanged();
        drawFrame();
    };
    renderer->getTexture();
    changedFrame();
    EXPECT_EQ(qzgltest::texturePixel(buffer, 1, 1), kPoison) << "drawn in place";
    EXPECT_EQ(qzgltest::windowPixel(1, 1), (RGBA{0, 0, 0, 255}));

    renderer->setOutputRead(true);
    for (int frameStep = 0; frameStep < 2; ++frameStep) {
        SCOPED_TRACE(testing::Message() << "read, frame " << frameStep);
        changedFrame();
        EXPECT_EQ(qzgltest::texturePixel(buffer, 1, 1), (RGBA{0, 0, 0, 255}));
        EXPECT_EQ(rgbMisses(readBack(buffer), window_()), 0);
    }
    renderer->setOutputRead(false);
    changedFrame();
    EXPECT_EQ(qzgltest::texturePixel(buffer, 1, 1), kPoison);
    EXPECT_NO_GL_ERROR();
}

// Drawn in a context that shares textures with the buffer's but not its frame buffers: a buffer
// holding the frame is drawn from its texture, a changed picture is drawn in place, and where
// neither can be (not 1:1) nothing is drawn; never the undrawn buffer, never a copy through a
// frame buffer name of the other context.
TEST_F(RendererReuseGL, InAnotherContextNeitherAnUndrawnBufferNorAForeignCopyIsShown) {
    for (qzHomoUI* homo : renderer->getHomos())
        homo->setOverlap(qzHomoOverlap(0.2f, 0.2f, 0.2f, 0.2f));
    drawFrame();
    drawFrame();
    const ofPixels held = readBack(renderer->getTexture());
    ofGLFWWindowSettings s;
    s.width = width;
    s.height = height;
    s.shareContextWith = window;
    auto other = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(s));
    ASSERT_TRUE(other);
    const auto drawThere = [&](bool scaled) {
        other->makeCurrent();
        other->beginDraw();
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        ofSetupScreenOrtho(static_cast<float>(width), static_cast<float>(height), false);
        if (scaled) glScalef(0.5f, 0.5f, 1);
        glColor4f(1, 1, 1, 1);
        renderer->render();
        EXPECT_NO_GL_ERROR();
        ofPixels pixels = window_();
        window->makeCurrent();
        return pixels;
    };
    EXPECT_EQ(rgbMisses(held, drawThere(false)), 0) << "held: the buffer's texture";

    const auto poisonedAndChanged = [&] {
        poisonBuffer(renderer->getFbo().getTexture());
        set.get(0)->contentChanged();
        renderer->refresh();
    };
    poisonedAndChanged();
    EXPECT_EQ(rgbMisses(held, drawThere(false)), 0) << "changed: drawn in place";
    EXPECT_EQ(qzgltest::texturePixel(renderer->getFbo().getTexture(), 1, 1), kPoison);

    poisonedAndChanged();
    const ofPixels scaled = drawThere(true);
    int poisoned = 0, blue = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const ofColor c = scaled.getColor(x, y);
            poisoned += c == ofColor(255, 0, 255, c.a);
            blue += c.r == 0 && c.g == 0 && c.b == 255;
        }
    }
    EXPECT_EQ(poisoned, 0);
    EXPECT_EQ(blue, width * height) << "nothing drawn";
    other->close();
    window->makeCurrent();
    EXPECT_NO_GL_ERROR();
}

// The application plans each frame before the tree draws (to know whether to clear), and the
// renderer's draw takes the planned path: drawn in place leaves the buffer as it was, a fill
// draws it, a kept buffer is shown as it is.
TEST_F(RendererReuseGL, EachFrameTakesThePathItsPlanNames) {
    using Draw = qzOutputBuffer::Draw;
    const ofTexture& buffer = renderer->getFbo().getTexture();
    // Every frame here covers the window: it is drawn 1:1 over the whole of it.
    const struct {
        const char* what;
        std::function<void()> change;
        Draw draw;
        bool covers;
    } cases[] = {
        {"a new input frame", [&] { set.get(0)->contentChanged(); }, Draw::InPlace, true},
        {"the first frame after it", [] {}, Draw::Fill, true},
        {"nothing new", [] {}, Draw::Keep, true},
        {"handles shown", [&] { renderer->getHomos().at(0)->setCtrlRectsVisible(true); }, Draw::Fill, true},
        {"handles hidden", [&] { renderer->getHomos().at(0)->setCtrlRectsVisible(false); }, Draw::InPlace,
         true},
        {"a new input frame, read",
         [&] {
             renderer->setOutputRead(true);
             set.get(0)->contentChanged();
         },
         Draw::Fill, true},
        {"nothing new, read", [] {}, Draw::Keep, true},
        {"a new input frame, no longer read",
         [&] {
             renderer->setOutputRead(false);
             set.get(0)->contentChanged();
         },
         Draw::InPlace, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        poisonBuffer(buffer);
        renderer->refresh();
        window->beginDraw();
        const qzOutputBuffer::Plan plan = renderer->planFrame();
        EXPECT_EQ(static_cast<int>(plan.path.draw), static_cast<int>(c.draw));
        EXPECT_EQ(plan.coversViewport, c.covers);
        frame->drawTree();
        EXPECT_NO_GL_ERROR();
        const bool bufferPoisoned = qzgltest::texturePixel(buffer, 1, 1) == kPoison;
        const bool windowPoisoned = qzgltest::windowPixel(1, 1) == kPoison;
        EXPECT_EQ(bufferPoisoned, c.draw != Draw::Fill);
        EXPECT_EQ(windowPoisoned, c.draw == Draw::Keep);
    }
}
