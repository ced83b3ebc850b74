// Quads on real GL: the warped picture, handles, outlines and guide lines read back from the
// window, and the mouse and keys through the window's own input path (window -> frame -> quad,
// handle; window -> renderer keys).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ofAppGLFWWindow.h"
#include "qzFrame.h"
#include "qzGLTest.h"
#include "qzHomoRendererUI.h"
#include "qzHomoUI.h"
#include "qzTextureSet.h"
#include "quad_fixture.h"

using qzgltest::near;
using qzgltest::RGBA;

namespace {

const RGBA black{0, 0, 0, 255}, white{255, 255, 255, 255}, green{0, 255, 0, 255}, yellow{255, 255, 0, 255},
    red{255, 0, 0, 255};
// The input's quadrants: none of them is a handle or outline colour.
const RGBA topLeft{0, 0, 255, 255}, topRight{0, 255, 255, 255}, bottomLeft{255, 0, 255, 255},
    bottomRight{128, 128, 128, 255};

// A grid whose inner destinations are the window's middle half.
qzHomoGrid centredGrid(int rows, int cols, qzHomoOverlap overlap = {}) {
    return quadtest::makeGrid(rows, cols, overlap, ofRectangle(0.25f, 0.25f, 0.5f, 0.5f));
}

// The whole back buffer, read once; y counts down from the top row.
struct Snapshot {
    int w = 0, h = 0;
    std::vector<unsigned char> px;

    static Snapshot take(int w, int h) {
        Snapshot s;
        s.w = w;
        s.h = h;
        s.px.resize(static_cast<size_t>(w) * h * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, s.px.data());
        return s;
    }
    RGBA at(int x, int y) const {
        const unsigned char* p = &px[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
        return RGBA{p[0], p[1], p[2], p[3]};
    }
    // Whether some pixel of the box [x0, x1] x [y0, y1] has the colour.
    bool anyIn(int x0, int y0, int x1, int y1, const RGBA& c, int tolerance = 8) const {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (near(at(x, y), c, tolerance)) return true;
        return false;
    }
};

// The expected colour of one window pixel.
struct PixelCase {
    int x, y;
    RGBA colour;
};

void expectPixels(const Snapshot& s, std::initializer_list<PixelCase> cases, int tolerance = 4) {
    for (const PixelCase& c : cases)
        EXPECT_TRUE(near(s.at(c.x, c.y), c.colour, tolerance)) << c.x << ", " << c.y;
}

class QuadGLTest : public qzGLTest {
protected:
    QuadGLTest() {
        width = 200;
        height = 200;
    }
    void SetUp() override {
        qzGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::vector<unsigned char> pixels(64 * 64 * 4);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const RGBA& c = y < 32 ? (x < 32 ? topLeft : topRight) : (x < 32 ? bottomLeft : bottomRight);
                unsigned char* p = &pixels[(y * 64 + x) * 4];
                p[0] = static_cast<unsigned char>(c.r);
                p[1] = static_cast<unsigned char>(c.g);
                p[2] = static_cast<unsigned char>(c.b);
                p[3] = 255;
            }
        }
        input.loadData(pixels.data(), 64, 64, GL_RGBA);
        textures.add(input);
        frame = qzFrame::get(window);
        quad = std::make_unique<qzHomoUI>();
        frame->addChild(quad.get());
    }
    void TearDown() override {
        if (frame != nullptr) {
            frame->removeAll();
            quad.reset();
            qzFrame::remove(window);
            delete frame; // dropped from the registry: nothing else uses it
        }
        qzGLTest::TearDown();
    }

    // One frame as the renderer runs it: the quad's step, then the tree into the window.
    Snapshot drawFrame() {
        quad->refresh();
        window->beginDraw();
        frame->drawTree();
        EXPECT_NO_GL_ERROR();
        return Snapshot::take(width, height);
    }
    void showPicture(const qzHomoGrid& grid) {
        quad->setGrid(grid);
        quad->setTexture(textures.get(0));
    }
    void pointer(double x, double y) { window->injectCursorPos(x, y); }
    void button(int action) { window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, action, 0); }

    ofTexture input;
    qzTextureSet textures;
    qzFrame* frame = nullptr;
    std::unique_ptr<qzHomoUI> quad;
};

} // namespace

TEST_F(QuadGLTest, IdentityMappingShowsThePictureInItsDestinationRectangle) {
    showPicture(centredGrid(1, 1));
    expectPixels(drawFrame(), {
                                  {60, 60, topLeft},
                                  {140, 60, topRight},
                                  {60, 140, bottomLeft},
                                  {140, 140, bottomRight},
                                  {51, 51, topLeft},
                                  {148, 148, bottomRight},
                                  {25, 25, black},
                                  {175, 100, black},
                                  {100, 45, black},
                                  {100, 152, black},
                              });
}

// Every cell and sub-quad of the mesh takes its texels from the matching place: with the
// destinations on the sources, the window is the input, texel for pixel.
TEST_F(QuadGLTest, AMultiCellIdentityMappingShowsTheInputPixelForPixel) {
    // Neighbouring texels differ widely, so a shift or a wrong cell shows at once.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x * 37 + y * 11);
            p[1] = static_cast<unsigned char>(x * 5 + y * 73);
            p[2] = static_cast<unsigned char>((x ^ y) * 29);
            p[3] = 255;
        }
    }
    ofTexture picture;
    picture.loadData(pixels.data(), width, height, GL_RGBA);
    qzTextureSet set;
    set.add(picture);
    const struct { int rows, cols, texRows, texCols; } cases[] = {{3, 4, 25, 25}, {5, 2, 3, 7}, {2, 8, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols));
        quad->setGrid(quadtest::makeGrid(c.rows, c.cols));
        quad->setTexSubdivision(c.texRows, c.texCols);
        quad->setTexture(set.get(0));
        const Snapshot s = drawFrame();
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                const RGBA expected{p[0], p[1], p[2], 255};
                if (near(s.at(x, y), expected, 1)) continue;
                if (++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": "
                                  << near(s.at(x, y), expected, 1).message();
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(QuadGLTest, MovingACornerDestinationMovesThatCornerOfThePicture) {
    showPicture(centredGrid(1, 1));
    Snapshot s = drawFrame();
    EXPECT_TRUE(near(s.at(20, 20), black));
    quad->getCtrlRects()[0]->setPosition(0, 0); // top-left corner to (10, 10)
    expectPixels(drawFrame(), {
                                  {20, 20, topLeft},
                                  {14, 14, topLeft},
                                  {45, 45, topLeft},
                                  {140, 140, bottomRight},
                                  {145, 58, topRight},
                                  {140, 30, black},
                                  {30, 140, black},
                                  {155, 155, black},
                              });
}

TEST_F(QuadGLTest, HandlesAreOutlinedSquaresWithARedIndexAndCellsAreOutlined) {
    quad->setGrid(centredGrid(1, 1));
    quad->setTextureVisible(false);
    quad->setCtrlRectsVisible(true);
    quad->setSelected(true);
    quad->selectNeighbourCtrlRect(qzHomoUI::RIGHT); // handle 0 active
    Snapshot s = drawFrame();
    // Handle 0 covers 40..59 x 40..59: its 19 x 19 outline runs along columns and rows 40 and 59.
    expectPixels(s,
                 {
                     {45, 40, yellow},
                     {40, 45, yellow},
                     {59, 45, yellow},
                     {45, 59, yellow},
                     {45, 39, black},
                     {39, 45, black},
                     {60, 45, black},
                     {45, 60, black},
                     {145, 40, green},
                     {159, 45, green},
                     {160, 45, black}, // handle 1, green
                 },
                 2);
    EXPECT_TRUE(s.anyIn(41, 41, 58, 58, red, 16)) << "index label";
    EXPECT_TRUE(s.anyIn(100, 49, 100, 51, green)) << "top cell edge";
    EXPECT_TRUE(s.anyIn(49, 100, 51, 100, green)) << "left cell edge";
    EXPECT_TRUE(s.anyIn(100, 149, 100, 151, green)) << "bottom cell edge";

    quad->setSelected(false);
    s = drawFrame();
    EXPECT_TRUE(near(s.at(45, 40), white));
    EXPECT_TRUE(near(s.at(145, 40), white));
    EXPECT_TRUE(s.anyIn(100, 49, 100, 51, white));
    EXPECT_TRUE(s.anyIn(149, 100, 151, 100, white));
    EXPECT_TRUE(s.anyIn(141, 141, 158, 158, red, 16)) << "index label of handle 3";
}

TEST_F(QuadGLTest, OverlapGuideLinesAreWhiteAtTheInnerEndsOfTheBands) {
    // Overlap 0.2 on every side: the bands end at 0.3 and 0.7 of the window, the widened
    // region's outer edge (the border cells) lies at 0.2 and 0.8.
    showPicture(centredGrid(1, 1, {0.2f, 0.2f, 0.2f, 0.2f}));
    quad->setCtrlRectsVisible(true);
    quad->setSelected(true);
    const Snapshot s = drawFrame();
    EXPECT_TRUE(s.anyIn(59, 100, 61, 100, white)) << "left";
    EXPECT_TRUE(s.anyIn(139, 100, 141, 100, white)) << "right";
    EXPECT_TRUE(s.anyIn(100, 59, 100, 61, white)) << "top";
    EXPECT_TRUE(s.anyIn(100, 139, 100, 141, white)) << "bottom";
    EXPECT_TRUE(s.anyIn(39, 100, 41, 100, green)) << "outer border cell edge";
    EXPECT_FALSE(s.anyIn(70, 70, 130, 130, white)) << "nothing white inside the bands";
    EXPECT_TRUE(near(s.at(80, 80), topLeft, 4));
}

TEST_F(QuadGLTest, DraggingAHandleThroughTheWindowFollowsThePointerAndStopsAtTheEdge) {
    quad->setGrid(centredGrid(1, 1));
    quad->setCtrlRectsVisible(true);
    quadtest::QuadEventLog log(*quad);
    pointer(50, 50); // the top-left handle's centre
    button(GLFW_PRESS);
    EXPECT_EQ(quad->getActiveCtrlRect(), 0);
    EXPECT_TRUE(quad->isSelected());
    pointer(70, 60);
    EXPECT_EQ(quad->getGrid().getPoint(0).second, ofVec2f(0.35f, 0.3f));
    pointer(-100, -50); // out of the window: the drag goes on, the centre stops on the edge
    EXPECT_EQ(quad->getGrid().getPoint(0).second, ofVec2f(0, 0));
    button(GLFW_RELEASE);
    pointer(120, 120); // no button: moves nothing
    EXPECT_EQ(quad->getGrid().getPoint(0).second, ofVec2f(0, 0));
    EXPECT_EQ(log.lines, std::vector<std::string>{"focused"});
    const Snapshot s = drawFrame();
    EXPECT_TRUE(s.anyIn(0, 0, 9, 9, green)) << "the handle is drawn at the corner";
}

TEST_F(QuadGLTest, APressOnAHiddenHandlesCellReachesTheQuadBody) {
    quad->setGrid(centredGrid(2, 2)); // rearranged mode: only the corner handles are shown
    quad->setCtrlRectsVisible(true);
    drawFrame();
    const ofVec2f centre = quad->getGrid().getPoint(4).second;
    {
        quadtest::QuadEventLog log(*quad);
        pointer(100, 100); // the hidden centre handle
        button(GLFW_PRESS);
        pointer(130, 120);
        button(GLFW_RELEASE);
        EXPECT_EQ(log.lines, std::vector<std::string>{"focused"});
        EXPECT_EQ(quad->getActiveCtrlRect(), -1);
        EXPECT_EQ(quad->getGrid().getPoint(4).second, centre);
    }
    quad->setCtrlRectsVisible(false);
    {
        quadtest::QuadEventLog log(*quad);
        pointer(100, 100);
        button(GLFW_PRESS);
        pointer(75, 125);
        pointer(250, 100); // off the window: still the quad's drag
        button(GLFW_RELEASE);
        EXPECT_EQ(log.lines, (std::vector<std::string>{
                                 "focused", "texPressed 0.500 0.500 b0", "texDragged 0.250 0.750 b0",
                                 "texDragged 2.000 0.500 b0", "texReleased 2.000 0.500 b0"}));
    }
    {
        quadtest::QuadEventLog log(*quad);
        pointer(20, 20); // outside every cell
        button(GLFW_PRESS);
        button(GLFW_RELEASE);
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(frame->getPressedTarget(), frame);
    }
}

namespace {

// Passes the window's key presses to the renderer, as the application does.
struct KeyForwarder {
    qzHomoRendererUI* renderer;
    void onKey(ofKeyEventArgs& args) { renderer->keyPressed(args.key); }
};

} // namespace

TEST_F(QuadGLTest, AFreelyMovedPointOfARendererQuadSurvivesRearrangedModeAndTab) {
    frame->removeAll();
    qzHomoRendererUI renderer(1, 1);
    KeyForwarder forwarder{&renderer};
    struct Attached { // detaches before the renderer goes, also when an assertion returns early
        qzFrame* frame;
        std::shared_ptr<ofAppGLFWWindow> window;
        KeyForwarder* forwarder;
        ~Attached() {
            ofRemoveListener(window->events().keyPressed, forwarder, &KeyForwarder::onKey);
            frame->removeAll();
        }
    } attached{frame, window, &forwarder};
    frame->addChild(&renderer); // the quad's handles reach their points here
    ofAddListener(window->events().keyPressed, &forwarder, &KeyForwarder::onKey);
    const auto step = [&] {
        renderer.refresh();
        window->beginDraw();
        frame->drawTree();
        EXPECT_NO_GL_ERROR();
    };
    const auto key = [&](int glfwKey) {
        window->injectKey(glfwKey, 0, GLFW_PRESS, 0);
        window->injectKey(glfwKey, 0, GLFW_RELEASE, 0);
        step();
    };
    qzHomoUI* homo = renderer.getHomos().at(0);
    key(GLFW_KEY_C); // show the handles
    key(GLFW_KEY_H); // no overlap: each split splits at once and leaves rearranged mode
    key(GLFW_KEY_V);
    ASSERT_EQ(homo->getCtrlRects().size(), 9u);
    ASSERT_TRUE(quadtest::nearVec(homo->getGrid().getPoint(4).second, ofVec2f(0.5f, 0.5f)));

    pointer(100, 100); // the centre point's handle
    button(GLFW_PRESS);
    pointer(130, 120);
    button(GLFW_RELEASE);
    step();
    const ofVec2f moved(0.65f, 0.6f);
    ASSERT_TRUE(quadtest::nearVec(homo->getGrid().getPoint(4).second, moved));

    key(GLFW_KEY_B);   // rearranged mode on: nothing moves until a corner does
    key(GLFW_KEY_TAB); // the parameter sync puts every handle back on its point
    EXPECT_TRUE(homo->isCtrlPntRearrangedByHomo());
    EXPECT_TRUE(quadtest::nearVec(homo->getGrid().getPoint(4).second, moved));

    homo->getCtrlRects()[0]->setPosition(homo->getCtrlRects()[0]->getPosition() + ofVec2f(-10, 0));
    step(); // a real corner move re-derives it from the corners
    EXPECT_FALSE(quadtest::nearVec(homo->getGrid().getPoint(4).second, moved, 1e-3f));
}

TEST_F(QuadGLTest, ASplitShowsTheSplitGridAtOnce) {
    // Inner points moved off the corners' homography: the split's new points lie on it, so the
    // split grid draws another picture than the one before the split.
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "H" : "V");
        qzHomoGrid grid = centredGrid(2, 2);
        grid.getPoint(4).second += ofVec2f(0.08f, -0.06f);
        grid.getPoint(1).second += ofVec2f(0.05f, -0.1f);
        quad->setCtrlPntRearrangedByHomo(false);
        showPicture(grid);
        const Snapshot before = drawFrame();
        ASSERT_TRUE(horizontal ? quad->splitHorizontal() : quad->splitVertical());
        const Snapshot split = drawFrame();

        // The same split grid given to a quad afresh.
        const qzHomoGrid splitGrid = quad->getGrid();
        ASSERT_GT(splitGrid.getNumPoints(), grid.getNumPoints());
        frame->removeAll();
        quad = std::make_unique<qzHomoUI>();
        frame->addChild(quad.get());
        quad->setCtrlPntRearrangedByHomo(false);
        showPicture(splitGrid);
        const Snapshot fresh = drawFrame();
        ASSERT_NE(before.px, fresh.px) << "the fixture's split must change the picture";
        EXPECT_EQ(split.px, fresh.px);
    }
}

// Where the map is a scale and a shift in every cell the mesh has two triangles per cell: the
// picture is the fully sub-divided one (the same edges, the same map), up to the rounding of
// the interpolated texture coordinates: each channel within 1 of it.
TEST_F(QuadGLTest, AnAxisAlignedAffineQuadDrawnFromTwoTrianglesPerCellShowsTheSubdividedPicture) {
    std::vector<unsigned char> pixels(static_cast<size_t>(97) * 61 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i % 4 == 3 ? 255 : (i * 37 + i / 389 * 11) % 256);
    ofTexture picture;
    picture.loadData(pixels.data(), 97, 61, GL_RGBA);
    qzTextureSet set;
    set.add(picture);
    // Mirrored in x, every point placed again (bands included).
    const auto mirrored = [](qzHomoGrid g) {
        for (int i = 0; i < g.getNumPoints(); ++i)
            g.getPoint(i).second.x = 0.9f - 0.8f * g.getPoint(i).second.x;
        g.updateHomography();
        return g;
    };
    const struct {
        const char* what;
        qzHomoGrid grid;
    } cases[] = {
        {"a rectangle", quadtest::makeGrid(1, 1, {}, ofRectangle(0.131f, 0.072f, 0.683f, 0.861f))},
        {"a mirrored 2 x 3 grid with bands",
         mirrored(quadtest::makeGrid(2, 3, {0.2f, 0.1f, 0.3f, 0.2f}, ofRectangle(0.1f, 0.15f, 0.7f, 0.6f)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.grid.isAxisAlignedAffine());
        quad->setGrid(c.grid);
        quad->setTexture(set.get(0));
        quad->setCollapseAffineCells(false);
        const Snapshot full = drawFrame();
        const std::size_t subdivided = quad->getMeshIndices().size();
        quad->setCollapseAffineCells(true);
        const Snapshot collapsed = drawFrame();
        ASSERT_LT(quad->getMeshIndices().size() * 10, subdivided);
        int covered = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                covered += !(full.at(x, y) == black);
                EXPECT_TRUE(near(collapsed.at(x, y), full.at(x, y), 1)) << x << ", " << y;
            }
        }
        ASSERT_GT(covered, width * height / 4);
    }
}

// A pass without overlap is left to the quad, which draws the input itself: a pass copying
// whole texels (the region on texel corners, unflipped) with sampling clamped to the part's edge
// texels, any other with each buffer texel around a pixel worked out as the pass resamples it.
// Against the quad warping the buffer the pass fills, magnified and warped so that the edge
// texels' neighbours outside the part, the buffer's 8-bit rounding and its clamp at the edge
// would show if they were not kept. Each channel is within 1 of the buffer's picture: texel
// offsets added in float, and weights in float against the rasteriser's steps, move a value by
// one step now and then.
TEST_F(QuadGLTest, APartOfTheInputDrawnInPlaceOfItsBufferShowsTheBuffersPicture) {
    using InPlace = qzSeamlessUnit::InPlace;
    const ofTexture picture = qzgltest::makeTexture(40, 30, [](int x, int y) {
        return RGBA{(x * 97 + y * 13) % 256, (x * 31 + y * 151) % 256, ((x ^ y) * 67) % 256, 255};
    });
    qzTextureSet set;
    set.add(picture);
    const qzHomoGrid warped =
        quadtest::withCorners(centredGrid(1, 1), ofVec2f(0.05f, 0.1f), ofVec2f(0.9f, 0.02f),
                              ofVec2f(0.97f, 0.8f), ofVec2f(0.15f, 0.95f));
    // Most of the window: a texel of the middle part spans 11 pixels, of the small parts 40 or more.
    const qzHomoGrid magnified = quadtest::makeGrid(1, 1, {}, ofRectangle(0.02f, 0.02f, 0.96f, 0.96f));
    const ofRectangle middle(0.2613f, 0.2171f, 0.4437f, 0.5119f);     // 17.7 x 15.4 texels from 10.5, 6.5
    const ofRectangle corner(1 - 4.3f / 40, 0, 4.3f / 40, 3.6f / 30); // at the input's top right
    const struct {
        const char* what;
        ofRectangle roi;
        const qzHomoGrid* grid;
        bool yFlip;
        InPlace sampling;
    } cases[] = {
        {"whole texels in the middle", ofRectangle(0.25f, 0.2f, 0.5f, 0.5f), &warped, false, InPlace::Texels},
        {"whole texels at a corner", ofRectangle(0.75f, 0, 0.25f, 0.4f), &warped, false, InPlace::Texels},
        {"one texel", ofRectangle(0.5f, 0.5f, 0.025f, 1.0f / 30.0f), &warped, false, InPlace::Texels},
        {"the whole input", ofRectangle(0, 0, 1, 1), &warped, false, InPlace::Texels},
        {"between texels in the middle, warped", middle, &warped, false, InPlace::Resampled},
        {"between texels in the middle, magnified", middle, &magnified, false, InPlace::Resampled},
        {"between texels at a corner, warped", corner, &warped, false, InPlace::Resampled},
        {"between texels at a corner, magnified", corner, &magnified, false, InPlace::Resampled},
        {"flipped, magnified", corner, &magnified, true, InPlace::Resampled},
        {"flipped whole texels, warped", ofRectangle(0.25f, 0.2f, 0.5f, 0.5f), &warped, true,
         InPlace::Resampled},
        {"under a texel, magnified", ofRectangle(0.5123f, 0.4f, 0.01f, 0.02f), &magnified, false,
         InPlace::Resampled},
        {"the whole input resampled, magnified", ofRectangle(0, 0, 1, 0.9999f), &magnified, false,
         InPlace::Resampled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame->removeAll();
        quad = std::make_unique<qzHomoUI>();
        frame->addChild(quad.get());
        qzSeamlessUnit& unit = quad->getSeamlessUnit();
        unit.setROI(c.roi);
        unit.yFlip = c.yFlip;
        quad->setGrid(*c.grid);
        quad->setTexture(set.get(0));
        const Snapshot inPlace = drawFrame();
        const qzSeamlessUnit::DrawSource source = unit.getDrawSource();
        ASSERT_EQ(static_cast<int>(source.sampling), static_cast<int>(c.sampling));
        EXPECT_EQ(source.texture->getTextureData().textureID, picture.getTextureData().textureID);
        EXPECT_FALSE(unit.getFbo().isAllocated()) << "no buffer for a pass left to the quad";
        EXPECT_EQ(unit.heldBufferBytes(), 0u);

        ASSERT_TRUE(unit.getTexture().isAllocated()); // asked for: the pass is drawn now
        const Snapshot buffered = drawFrame();
        ASSERT_EQ(static_cast<int>(unit.getDrawSource().sampling), static_cast<int>(InPlace::No))
            << "the quad now draws the buffer";
        int wrong = 0, offByOne = 0, shown = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const RGBA a = inPlace.at(x, y), b = buffered.at(x, y);
                const auto same = near(a, b, 1);
                if (!same && ++wrong <= 3) ADD_FAILURE() << x << ", " << y << ": " << same.message();
                offByOne += !near(a, b, 0);
                shown += !near(b, black, 0);
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(shown, width * height / 8) << "the quad covers a good part of the window";
        std::printf("%s: %d of %d pixels shown, %d of them 1 off the buffer's picture in some channel\n",
                    c.what, shown, width * height, offByOne);
    }
}
