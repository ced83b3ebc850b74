// The renderer and the frame memory budget: a quad holds a blend buffer only while its pass
// needs one; "Add" and an overlap or region change refuse, in one line, what the budget cannot
// hold; a quad whose buffer the budget refuses later is named in its own line each time; a
// refused output buffer is never shown, the frame is drawn in place instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ofFrameMemory.h"
#include "qzColourBuffer.h"
#include "qzFrame.h"
#include "qzGLTest.h"
#include "qzHomoRendererUI.h"

using qzgltest::RGBA;

namespace {

ofTexture solid(int w, int h, RGBA c) {
    return qzgltest::makeTexture(w, h, [c](int, int) { return c; });
}

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

const RGBA kRed{255, 0, 0, 255};

class RendererBudgetGL : public qzGLTest {
protected:
    RendererBudgetGL() {
        width = 160;
        height = 120;
    }
    void SetUp() override {
        qzGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        frame = qzFrame::get(window);
        renderer = std::make_unique<qzHomoRendererUI>(1, 1, window);
        frame->addChild(renderer.get());
        renderer->resetSetting();
        useInput(64, 48);
    }
    void TearDown() override {
        ofFrameMemory::process().setBudget(ofFrameMemory::kBudgetBytes);
        if (frame != nullptr) {
            frame->removeAll();
            renderer.reset();
            qzFrame::remove(window);
            delete frame;
        }
        qzGLTest::TearDown();
    }
    // A new red input of that size, handed to the quads at the next frame. Sampled nearest, it
    // cannot be drawn as it is: every quad's pass needs its buffer.
    void useInput(int w, int h, bool nearest = false) {
        ofTexture input = solid(w, h, kRed);
        if (nearest) input.setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
        textures.clear();
        textures.add(input);
        renderer->setTextures(textures);
    }
    void drawFrame() {
        renderer->refresh();
        window->beginDraw();
        frame->drawTree();
        EXPECT_NO_GL_ERROR();
    }
    // The budget with room for `bytes` beside what the process holds now.
    void leaveRoom(std::uint64_t bytes) {
        ofFrameMemory& budget = ofFrameMemory::process();
        budget.setBudget(budget.used() + bytes);
    }
    // The window's back buffer, rows from the bottom.
    std::vector<unsigned char> windowPicture() const {
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    int buffers() const {
        int n = 0;
        for (qzHomoUI* h : renderer->getHomos())
            n += h->getSeamlessUnit().getFbo().isAllocated();
        return n;
    }
    // Runs `action` and returns what it logged to standard error.
    template <typename F> std::string logged(F action) {
        testing::internal::CaptureStderr();
        action();
        return testing::internal::GetCapturedStderr();
    }

    static constexpr std::uint64_t kSmallBuffer = 64 * 48 * 4; // an RGB8 buffer of the input
    qzTextureSet textures;
    qzFrame* frame = nullptr;
    std::unique_ptr<qzHomoRendererUI> renderer;
};

} // namespace

TEST_F(RendererBudgetGL, QuadsThatOnlyCopyTheirInputHoldNoBufferAndDrawWithoutRoom) {
    drawFrame();
    leaveRoom(0);
    for (int i = 0; i < 3; ++i)
        renderer->add = true;
    ASSERT_EQ(renderer->getHomos().size(), 4u) << "a fresh layout needs no blend buffer";
    const std::string log = logged([&] { drawFrame(); });
    EXPECT_EQ(buffers(), 0);
    EXPECT_EQ(log, "");
    // Each quad shows its input at the middle of its layout cell.
    for (const ofVec2f p :
         {ofVec2f(0.25f, 0.25f), ofVec2f(0.75f, 0.25f), ofVec2f(0.25f, 0.75f), ofVec2f(0.75f, 0.75f)}) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        EXPECT_TRUE(qzgltest::near(qzgltest::windowPixel(int(p.x * width), int(p.y * height)), kRed, 2));
    }
}

TEST_F(RendererBudgetGL, AddRefusesInOneLineTheQuadWhoseBufferTheBudgetCannotHold) {
    useInput(64, 48, true);
    for (int i = 0; i < 3; ++i)
        renderer->add = true;
    drawFrame();
    ASSERT_EQ(buffers(), 4);
    leaveRoom(kSmallBuffer);
    const std::string accepted = logged([&] {
        renderer->add = true;
        drawFrame();
    });
    EXPECT_EQ(renderer->getHomos().size(), 5u) << "the fifth buffer fits exactly";
    EXPECT_EQ(buffers(), 5);
    EXPECT_EQ(accepted, "");

    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::string refused = logged([&] {
            renderer->add = true;
            drawFrame();
        });
        EXPECT_EQ(renderer->getHomos().size(), 5u);
        EXPECT_FALSE(renderer->add.get());
        EXPECT_EQ(lines(refused), 1) << refused;
        EXPECT_EQ(countOf(refused, "Add refused"), 1) << refused;
        EXPECT_EQ(countOf(refused, "frame memory budget"), 1) << refused;
    }
    EXPECT_EQ(buffers(), 5) << "nothing was given up for the refused quad";
    // An input the quads draw as it is needs no buffer: Add goes through again.
    useInput(64, 48);
    drawFrame();
    renderer->add = true;
    EXPECT_EQ(renderer->getHomos().size(), 6u);
}

TEST_F(RendererBudgetGL, OverlapAndRegionChangesThatNeedABufferBeyondTheBudgetAreRefused) {
    drawFrame();
    ASSERT_EQ(buffers(), 0);
    leaveRoom(0);
    qzHomoUI* quad = renderer->getHomos().at(0);
    const std::string overlap = logged([&] { renderer->halfLeftOverlap = 0.1f; });
    EXPECT_TRUE(quad->getSeamlessUnit().getOverlap().isZero());
    EXPECT_EQ(lines(overlap), 1) << overlap;
    EXPECT_EQ(countOf(overlap, "overlap refused"), 1) << overlap;
    EXPECT_EQ(countOf(overlap, "frame memory budget"), 1) << overlap;

    // 28.8 x 24 texels of the 64 x 48 input, which the quad resamples, and 32 x 24 whole texels,
    // which it copies: both drawn from the input, no buffer.
    for (const ofRectangle drawnInPlace :
         {ofRectangle(0, 0, 0.45f, 0.5f), ofRectangle(0.25f, 0.5f, 0.5f, 0.5f)}) {
        const std::string log = logged([&] {
            renderer->roi = drawnInPlace;
            drawFrame();
        });
        EXPECT_EQ(quad->getSeamlessUnit().getROI(), drawnInPlace);
        EXPECT_EQ(log, "");
        EXPECT_EQ(buffers(), 0);
    }
    // Sampled nearest, the input is the pass's alone to resample: a quad holding the buffer of
    // 16 x 12 texels cannot have that of 28.8 x 24.
    renderer->roi = ofRectangle(0, 0, 0.25f, 0.25f);
    useInput(64, 48, true);
    leaveRoom(ofFbo::memoryCost(qzColourBufferSettings(16, 12)));
    drawFrame();
    ASSERT_EQ(buffers(), 1);
    leaveRoom(0);
    const std::string region = logged([&] { renderer->roi = ofRectangle(0, 0, 0.45f, 0.5f); });
    EXPECT_EQ(quad->getSeamlessUnit().getROI(), ofRectangle(0, 0, 0.25f, 0.25f));
    EXPECT_EQ(lines(region), 1) << region;
    EXPECT_EQ(countOf(region, "ROI refused"), 1) << region;
    useInput(64, 48);
    renderer->roi = ofRectangle(0, 0, 1, 1);

    // With room for the widened buffer the same change goes through and gets its buffer.
    leaveRoom(2 * kSmallBuffer);
    const std::string accepted = logged([&] {
        renderer->halfLeftOverlap = 0.1f;
        drawFrame();
    });
    EXPECT_FLOAT_EQ(quad->getSeamlessUnit().getOverlap().left, 0.2f);
    EXPECT_EQ(buffers(), 1);
    EXPECT_EQ(accepted, "");
}

TEST_F(RendererBudgetGL, AQuadWhoseBufferIsRefusedLaterIsNamedInItsOwnLineEachTime) {
    useInput(64, 48, true);
    for (int i = 0; i < 2; ++i)
        renderer->add = true;
    drawFrame();
    ASSERT_EQ(buffers(), 3);
    leaveRoom(0); // the three small buffers and nothing more
    // The input grows: the three buffers are given back and the larger ones refused.
    const auto grow = [&](int w, int h) {
        return logged([&] {
            useInput(w, h, true);
            drawFrame();
            drawFrame(); // not asked again until something changes
        });
    };
    const std::string first = grow(128, 96);
    EXPECT_EQ(buffers(), 0);
    for (const char* quad : {"quad 1 of 3", "quad 2 of 3", "quad 3 of 3"})
        EXPECT_EQ(countOf(first, quad), 1) << quad << "\n" << first;
    EXPECT_EQ(countOf(first, "was refused by the frame memory budget"), 3) << first;

    const std::string again = grow(128, 96);
    EXPECT_EQ(countOf(again, "was refused by the frame memory budget"), 3) << again;
    EXPECT_EQ(countOf(again, "quad 2 of 3"), 1) << again;
    EXPECT_EQ(lines(again), 3) << "the kit's own line said it once already: " << again;
}

// The output buffer refused at a new size: no picture can come from it, so every frame, however
// it would have gone through the buffer, is drawn in place and shows what a renderer with its
// buffer shows; with room again the buffer comes back at the next size.
TEST_F(RendererBudgetGL, AFrameWhoseOutputBufferIsRefusedIsDrawnInPlace) {
    textures.clear();
    textures.add(qzgltest::makeTexture(64, 48, [](int x, int y) {
        return RGBA{x * 4, y * 5, (x * y) % 256, 255};
    }));
    renderer->setTextures(textures);
    renderer->add = true;
    for (qzHomoUI* homo : renderer->getHomos())
        homo->setOverlap(qzHomoOverlap(0.2f, 0.2f, 0.2f, 0.2f));
    const ofVec2f small(120, 90), full(static_cast<float>(width), static_cast<float>(height));
    frame->setSize(small);
    drawFrame();
    frame->setSize(full);
    renderer->setFullRedraw(true);
    drawFrame();
    renderer->setFullRedraw(false);
    ASSERT_TRUE(renderer->getFbo().isAllocated());
    const std::vector<unsigned char> expected = windowPicture();
    ASSERT_EQ(buffers(), 2);

    frame->setSize(small);
    drawFrame();
    leaveRoom(0); // what the smaller buffer gives back, too little for the larger one
    logged([&] { frame->setSize(full); });
    ASSERT_FALSE(renderer->getFbo().isAllocated());
    const struct {
        const char* what;
        std::function<void(bool)> set; // on, then off after the frame
    } cases[] = {
        {"a changed picture",
         [&](bool on) {
             if (on) textures.get(0)->contentChanged();
         }},
        {"nothing new", [](bool) {}},
        {"nothing new again", [](bool) {}},
        {"read every frame", [&](bool on) { renderer->setOutputRead(on); }},
        {"full redraw", [&](bool on) { renderer->setFullRedraw(on); }},
        {"the texture asked for first",
         [&](bool on) {
             if (on) renderer->getTexture();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(true);
        drawFrame();
        c.set(false);
        const std::vector<unsigned char> shown = windowPicture();
        int misses = 0;
        for (std::size_t i = 0; i < shown.size(); i += 4)
            misses += !std::equal(&shown[i], &shown[i] + 4, &expected[i]);
        EXPECT_EQ(misses, 0);
    }
    EXPECT_EQ(buffers(), 2) << "the quads kept their buffers";

    leaveRoom(std::uint64_t(width) * height * 4);
    frame->setSize(small);
    EXPECT_TRUE(renderer->getFbo().isAllocated());
}
