#pragma once
// Every operation an operator can make, as a table, each applied in turn to a two-quad mapping
// whose quads overlap and whose borders carry keys of their own. After each one the program's
// own drawing (in place, into its kept buffer, or the kept buffer as it is) must show exactly
// what the renderer shows when it draws every quad afresh into its buffer; after each load, also
// what a fresh start on that file shows. Rows run with the placeholder or with a still sender
// (this process's SpoutSender, which publishes only when a row says so), and in the main window
// or in Monitor Mode (its output window and the main window's preview).
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SpoutSender.h"
#include "ofFrameMemory.h"
#include "app_harness.h"
#include "qzGLTest.h"

namespace redraw {

// A window's back buffer as glReadPixels gives it (rows bottom first, RGBA).
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

inline Picture readBackBuffer(ofAppGLFWWindow& window) {
    Picture p;
    p.width = window.getWidth();
    p.height = window.getHeight();
    p.pixels.resize(static_cast<std::size_t>(p.width) * p.height * 4);
    glReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.pixels.data());
    return p;
}

// "" when both are the same pixel for pixel outside `skip` (x right, y down from the top row;
// none without a width); else how many pixels differ and the first of them.
inline std::string difference(const Picture& actual, const Picture& expected, const ofRectangle& skip = {}) {
    if (actual.width != expected.width || actual.height != expected.height) {
        std::ostringstream out;
        out << actual.width << "x" << actual.height << " instead of " << expected.width << "x"
            << expected.height;
        return out.str();
    }
    long long count = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < actual.pixels.size(); i += 4) {
        if (std::equal(&actual.pixels[i], &actual.pixels[i] + 4, &expected.pixels[i])) continue;
        const std::size_t pixel = i / 4;
        const float x = static_cast<float>(pixel % actual.width);
        const float y = static_cast<float>(actual.height - 1 - static_cast<int>(pixel / actual.width));
        if (skip.width > 0 && skip.inside(x, y)) continue;
        if (count++ == 0) first = i;
    }
    if (count == 0) return "";
    const auto rgba = [](const Picture& p, std::size_t i) {
        std::ostringstream out;
        out << int(p.pixels[i]) << "," << int(p.pixels[i + 1]) << "," << int(p.pixels[i + 2]) << ","
            << int(p.pixels[i + 3]);
        return out.str();
    };
    const std::size_t pixel = first / 4;
    std::ostringstream out;
    out << count << " pixels differ, the first at (" << pixel % actual.width << ", "
        << actual.height - 1 - static_cast<int>(pixel / actual.width) << "): " << rgba(actual, first)
        << " instead of " << rgba(expected, first);
    return out.str();
}

// Writes down the last size a window's resize event carried.
struct ResizeWatch {
    explicit ResizeWatch(ofEvent<ofResizeEventArgs>& e) : event(e) {
        ofAddListener(event, this, &ResizeWatch::on);
    }
    ~ResizeWatch() { ofRemoveListener(event, this, &ResizeWatch::on); }
    void on(ofResizeEventArgs& a) {
        width = a.width;
        height = a.height;
    }
    ofEvent<ofResizeEventArgs>& event;
    int width = 0, height = 0;
};

// A picture with detail everywhere (a colour ramp under a checker whose phase `variant` moves),
// so that any misplaced, stale or missing texel shows.
inline std::vector<unsigned char> pattern(int width, int height, int variant) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool dark = (((x + variant * 7) / 16) + (y / 16)) % 2 == 0;
            p[0] = static_cast<unsigned char>(x * 255 / width);
            p[1] = static_cast<unsigned char>(y * 255 / height);
            p[2] = static_cast<unsigned char>(dark ? 40 + variant * 50 : 230);
            p[3] = 255;
        }
    }
    return pixels;
}

} // namespace redraw

class RedrawTable : public AppTest {
protected:
    enum class Input { Placeholder, Sender };
    struct Row {
        std::string name;
        std::function<void()> apply;
        const char* loads = nullptr; // the mapping a load row reads: also compared with a fresh start
    };

    // What an operator sees: the main window and, in Monitor Mode, the output window.
    struct Shot {
        redraw::Picture main, output;
        bool monitor = false;
        ofRectangle panel; // where the panel lies in the main window, when shown
    };

    void SetUp() override {
        AppTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        testing::internal::CaptureStdout(); // every key prints; shown only with a failure
        capturing = true;
    }
    void TearDown() override {
        restoreBudget();
        if (capturing) {
            const std::string out = testing::internal::GetCapturedStdout();
            if (HasFailure()) std::printf("%s", out.c_str());
        }
        AppTest::TearDown();
        sender.reset();
    }

    // The whole table from a start on the first mapping, in Monitor Mode or not, `extra` last.
    void runAll(Input input, bool monitorMode, const std::vector<Row>& extra = {}) {
        makeMappings(monitorMode);
        ASSERT_FALSE(HasFatalFailure());
        recordFreshStarts();
        ASSERT_FALSE(HasFatalFailure());
        startOn("two quads");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(output() != nullptr, monitorMode);
        std::vector<Row> table = rows(input);
        table.insert(table.end(), extra.begin(), extra.end());
        run(table);
    }

    // Passes until `done` holds; fails naming `what` when only a real fault could keep it from
    // holding, however loaded the machine.
    void passUntil(const std::function<bool()>& done, const char* what) {
        waitFor(done, what, [this] { pass(); });
    }

    // The sender's picture, published once: the sender stays still until a row publishes again.
    void startSender(int width, int height, int variant) {
        sender = std::make_unique<SpoutSender>();
        ASSERT_TRUE(sender->CreateSender(senderName.c_str(), static_cast<unsigned>(width),
                                         static_cast<unsigned>(height)));
        publish(width, height, variant);
    }
    void publish(int width, int height, int variant) {
        const std::vector<unsigned char> pixels = redraw::pattern(width, height, variant);
        ASSERT_TRUE(
            sender->SendImage(pixels.data(), static_cast<unsigned>(width), static_cast<unsigned>(height)));
    }
    // Whether the quads show the receiver's newest frame: its texture is the one handed out and
    // at least one frame was written into it since.
    bool receiving() const {
        const ofTexture& received = app->receiver->texture;
        return app->receiver->connected && received.isAllocated() && inputTextures.size() == 1 &&
               inputTextures.get(0)->getTexture().getTextureData().textureID ==
                   received.getTextureData().textureID &&
               inputTextures.get(0)->getContentVersion() > 0;
    }

    // The mapping files the table loads, each saved by the program itself from one start.
    // "two quads": side by side, overlapping where the second reaches over the first, blended
    // there on the first's right and bottom and the second's left and top, every one of those
    // borders with keys of its own. "moved": the same count and grids, the points and keys
    // elsewhere. "three quads": one more. "split": the first quad split once more.
    void makeMappings(bool monitorMode) {
        start();
        ASSERT_FALSE(HasFatalFailure());
        qzHomoRendererUI& r = *app->renderer;
        r.add = true;
        ASSERT_EQ(r.getHomos().size(), 2u);
        using B = qzHomoOverlap;
        const auto blend = [](qzHomoUI* homo, const qzHomoOverlap& overlap, float dx, float dy,
                              std::initializer_list<std::pair<B::BorderType, std::vector<float>>> keys) {
            ASSERT_TRUE(homo->setOverlap(overlap));
            qzHomoGrid grid = homo->getGrid();
            for (int i = 0; i < grid.getNumPoints(); ++i)
                grid.getPoint(i).second += ofVec2f(dx, dy);
            grid.updateHomography();
            homo->setGrid(grid);
            for (const auto& k : keys)
                homo->getSeamlessUnit().setColorKeys(qzHomoRendererUI::Border(k.first), k.second);
        };
        qzHomoUI* first = r.getHomos()[0];
        qzHomoUI* second = r.getHomos()[1];
        blend(first, B(0, 0.3f, 0, 0.2f), 0.05f, 0.0f,
              {{B::RIGHT_BORDER, {1.0f, 0.7f, 0.35f, 0.1f, 0.0f}}, {B::BOTTOM_BORDER, {1.0f, 0.5f, 0.0f}}});
        blend(
            second, B(0.3f, 0, 0.2f, 0), -0.3f, 0.1f,
            {{B::LEFT_BORDER, {1.0f, 0.8f, 0.45f, 0.2f, 0.0f}}, {B::TOP_BORDER, {1.0f, 0.6f, 0.25f, 0.0f}}});
        ASSERT_FALSE(HasFatalFailure());
        const auto save = [this](const char* name) {
            app->renderer->saveSetting(qzHomoRendererUI::SETTINGS_PATH);
            mappings[name] = readFile(qzHomoRendererUI::SETTINGS_PATH);
        };
        save("two quads");
        blend(first, B(0, 0.3f, 0, 0.2f), 0.0f, 0.08f,
              {{B::RIGHT_BORDER, {1.0f, 0.9f, 0.6f, 0.3f, 0.0f}}, {B::BOTTOM_BORDER, {1.0f, 0.2f, 0.0f}}});
        blend(second, B(0.3f, 0, 0.2f, 0), 0.04f, -0.05f,
              {{B::LEFT_BORDER, {1.0f, 0.4f, 0.2f, 0.1f, 0.0f}}, {B::TOP_BORDER, {1.0f, 0.3f, 0.1f, 0.0f}}});
        ASSERT_FALSE(HasFatalFailure());
        save("moved");
        qzHomoUI* third = r.addHomo();
        qzHomoGrid grid;
        grid.setup(1, 1, qzHomoOverlap(0, 0, 0, 0), ofRectangle(0.35f, 0.55f, 0.3f, 0.3f));
        third->setGrid(grid);
        save("three quads");
        stop();

        // The first file with its first quad split by the program's own key.
        writeMapping("two quads");
        start();
        ASSERT_FALSE(HasFatalFailure());
        const int points = app->renderer->getHomos()[0]->getGrid().getNumPoints();
        key(GLFW_KEY_H); // with overlaps the first split only stops the points' rearranging
        key(GLFW_KEY_H);
        ASSERT_GT(app->renderer->getHomos()[0]->getGrid().getNumPoints(), points);
        save("split");
        stop();

        // Monitor Mode's files open the output window at the start and keep it open on a load.
        if (monitorMode) {
            const std::string off = "<MONITOR_MODE>0</MONITOR_MODE>";
            for (auto& m : mappings) {
                const std::size_t at = m.second.find(off);
                ASSERT_NE(at, std::string::npos) << m.second;
                m.second.replace(at, off.size(), "<MONITOR_MODE>1</MONITOR_MODE>");
            }
        }
    }
    void writeMapping(const char* name) {
        std::ofstream(root / qzHomoRendererUI::SETTINGS_PATH) << mappings.at(name);
    }

    // Starts on one of the mappings with the input ready and, when the file asks for it, the
    // output window shown.
    void startOn(const char* name) {
        writeMapping(name);
        start();
        ASSERT_FALSE(HasFatalFailure());
        if (sender) passUntil([&] { return receiving(); }, "the sender's picture on the quads");
        if (app->renderer->monitorMode) {
            passUntil([&] { return output() != nullptr && output()->isShown(); }, "the output window shown");
        }
        pass(2);
    }
    // What a fresh start on every mapping shows, the input as it is now.
    void recordFreshStarts() {
        for (const auto& m : mappings) {
            startOn(m.first.c_str());
            ASSERT_FALSE(HasFatalFailure());
            Shot shot;
            for (int step = 0; step < 2; ++step)
                shot = observe();
            fresh[m.first] = shot;
            stop();
        }
    }

    ofAppGLFWWindow* output() { return dynamic_cast<ofAppGLFWWindow*>(app->outputWindow.get()); }
    // Where in the main window the mouse reaches a point of the renderer's window.
    ofVec2f pointer(ofVec2f at) {
        if (!app->outputWindow) return at;
        const ofVec3f p =
            ofVec3f(at.x + app->outputBounds.x, at.y + app->outputBounds.y, 0) * app->previewMatrix;
        return ofVec2f(p.x, p.y);
    }
    void click(ofVec2f at) {
        const ofVec2f p = pointer(at);
        window->injectCursorPos(p.x, p.y);
        window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
        window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    }
    void drag(ofVec2f from, ofVec2f by) {
        const ofVec2f p = pointer(from), q = pointer(from + by);
        window->injectCursorPos(p.x, p.y);
        window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
        window->injectCursorPos((p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f);
        window->injectCursorPos(q.x, q.y);
        window->injectMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    }
    // A key typed with a modifier key held down.
    void keyWith(int modifier, int glfwKey) {
        window->injectKey(modifier, 0, GLFW_PRESS, 0);
        key(glfwKey);
        window->injectKey(modifier, 0, GLFW_RELEASE, 0);
    }
    // Sets the main window's size and waits, handling events only, until its resize reached the
    // renderer: the first pass observed after it is the first frame drawn at the new size.
    void resizeTo(int width, int height) {
        if (window->getWidth() == width && window->getHeight() == height) return; // no event comes
        // Swapped first, as every pass of the loop ends: Mesa's software GLX takes a window's new
        // size for its back buffer at the first draw after a swap, never later.
        window->makeCurrent();
        window->swapBuffers();
        redraw::ResizeWatch watch(window->events().windowResized);
        window->setWindowShape(width, height);
        waitFor([&] { return watch.width == width && watch.height == height; }, "the new size",
                [] { glfwWaitEventsTimeout(0.01); });
    }
    // The same, and the output buffer made anew at that size, unless the output window has it.
    void resizeWithBuffer(int width, int height) {
        resizeTo(width, height);
        const ofFbo& fbo = renderer().getFbo();
        if (output() == nullptr &&
            (!fbo.isAllocated() || fbo.getWidth() != width || fbo.getHeight() != height))
            ADD_FAILURE() << "the output buffer is " << fbo.getWidth() << "x" << fbo.getHeight()
                          << (fbo.isAllocated() ? "" : ", unallocated");
    }
    ofVec2f quadMiddle(int index) {
        const qzHomoGrid grid = app->renderer->getHomos()[static_cast<std::size_t>(index)]->getGrid();
        const ofVec2f size = app->renderer->getSize();
        const ofVec2f middle = (grid.getTopLeftPoint().second + grid.getBottomRightPoint().second) * 0.5f;
        return ofVec2f(middle.x * size.x, middle.y * size.y);
    }

    // One pass as the kit makes it, read back: the update, the main window's draw (in Monitor
    // Mode the preview of what the output window drew last), then the output window's draw.
    Shot observe(bool update = true) {
        window->makeCurrent();
        ofGetMainLoop()->setCurrentWindow(window);
        if (update) app->update();
        Shot shot;
        drawMain();
        shot.main = redraw::readBackBuffer(*window);
        if (app->panelUI->isVisible()) shot.panel = app->panel->getShape();
        if (output() != nullptr) {
            shot.monitor = true;
            drawOutputWindow();
            shot.output = redraw::readBackBuffer(*output());
        }
        return shot;
    }
    void drawOutputWindow() {
        output()->makeCurrent();
        ofGetMainLoop()->setCurrentWindow(app->outputWindow);
        output()->beginDraw();
        ofEventArgs args;
        app->onOutputWindowDraw(args);
    }
    // The same state drawn afresh: the output window fills the buffer before the preview shows it.
    Shot reference() {
        app->renderer->setFullRedraw(true);
        if (output() != nullptr) drawOutputWindow();
        Shot shot = observe(false);
        app->renderer->setFullRedraw(false);
        return shot;
    }
    // "" when `shot` shows what `expected` shows; the preview only from the second pass on,
    // since it shows what the output window drew in the pass before. With `skipPanel` the
    // panel, whose values a fresh start need not share, is left out.
    static std::string compare(const Shot& shot, const Shot& expected, int step, bool skipPanel = false) {
        std::string out;
        if (shot.monitor != expected.monitor) return "Monitor Mode differs";
        ofRectangle skip;
        if (skipPanel && (shot.panel.width > 0 || expected.panel.width > 0)) {
            const ofRectangle& a = shot.panel.width > 0 ? shot.panel : expected.panel;
            const ofRectangle& b = expected.panel.width > 0 ? expected.panel : shot.panel;
            const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
            skip.set(x, y, std::max(a.getMaxX(), b.getMaxX()) - x, std::max(a.getMaxY(), b.getMaxY()) - y);
        }
        if (shot.monitor) {
            const std::string d = redraw::difference(shot.output, expected.output);
            if (!d.empty()) out += " output window: " + d + ";";
            if (step > 0) {
                const std::string p = redraw::difference(shot.main, expected.main, skip);
                if (!p.empty()) out += " preview: " + p + ";";
            }
        } else {
            const std::string d = redraw::difference(shot.main, expected.main, skip);
            if (!d.empty()) out += " window: " + d + ";";
        }
        return out;
    }

    // Applies every row in turn; after each, three passes of the program's own drawing (in
    // place, filled, kept, as it chooses) against the full redraw of the state, and for a load
    // against the fresh start. Every row that fails is named.
    void run(const std::vector<Row>& rows) {
        std::vector<std::string> failed;
        for (const Row& row : rows) {
            row.apply();
            if (HasFatalFailure()) return;
            std::vector<Shot> shots;
            for (int step = 0; step < 3; ++step)
                shots.push_back(observe());
            const Shot expected = reference();
            std::string why;
            for (int step = 0; step < 3; ++step) {
                const std::string d = compare(shots[step], expected, step);
                if (!d.empty()) why += "\n  pass " + std::to_string(step) + " against the full redraw:" + d;
                if (row.loads != nullptr) {
                    const std::string f = compare(shots[step], fresh.at(row.loads), step, true);
                    if (!f.empty()) why += "\n  pass " + std::to_string(step) + " against a fresh start:" + f;
                }
            }
            if (!why.empty()) {
                ADD_FAILURE() << row.name << why;
                failed.push_back(row.name);
            }
            EXPECT_NO_GL_ERROR() << row.name;
        }
        std::string names;
        for (const std::string& n : failed)
            names += "\n  " + n;
        EXPECT_TRUE(failed.empty()) << failed.size() << " of " << rows.size() << " rows differ:" << names;
    }

    qzHomoRendererUI& renderer() { return *app->renderer; }
    // One border's keys changed through the panel: the border chosen, then its second key.
    void setKeys(qzHomoOverlap::BorderType border, float value) {
        renderer().border = qzHomoRendererUI::Border(border);
        renderer().colorKeys[1] = value;
    }
    // The mapping file replaced on disk, then L. L also makes a new receiver, which hands the
    // quads a texture before the sender's first frame is in it: that frame is waited for.
    void load(const char* name) {
        writeMapping(name);
        key(GLFW_KEY_L);
        if (sender) passUntil([this] { return receiving(); }, "the sender's picture after the load");
    }
    // Full-screen on or off through `toggle`, waited for.
    void fullscreen(const std::function<void()>& toggle, bool on) {
        toggle();
        passUntil([&] { return window->isFullscreen() == on; }, on ? "full-screen" : "windowed");
        if (!on)
            passUntil([&] { return window->getWidth() == 1280 && window->getHeight() == 960; },
                      "the size back");
        pass();
    }
    // Waits for the sender's newest frame on the quads: the app marked new texels since `seen`.
    void frameIn(std::uint64_t seen) {
        passUntil([&] { return receiving() && inputTextures.get(0)->getContentVersion() > seen; },
                  "the sender's new frame on the quads");
    }

    // Every operation on the mapping in the main window, with the input `input`.
    std::vector<Row> rows(Input input) {
        using B = qzHomoOverlap;
        std::vector<Row> table = {
            {"tab", [this] { key(GLFW_KEY_TAB); }},
            {"alt+arrow", [this] { keyWith(GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT); }},
            {"arrow", [this] { key(GLFW_KEY_RIGHT); }},
            {"ctrl+arrow", [this] { keyWith(GLFW_KEY_LEFT_CONTROL, GLFW_KEY_DOWN); }},
            {"shift+arrow", [this] { keyWith(GLFW_KEY_LEFT_SHIFT, GLFW_KEY_LEFT); }},
            {"o: the current quad only", [this] { key(GLFW_KEY_O); }},
            {"o again", [this] { key(GLFW_KEY_O); }},
            {"t: the texture hidden", [this] { key(GLFW_KEY_T); }},
            {"t again", [this] { key(GLFW_KEY_T); }},
            {"c: the handles shown", [this] { key(GLFW_KEY_C); }},
            {"a handle dragged",
             [this] {
                 // The first one shown: with overlaps, the grid's first point may have none.
                 for (qzHomoCtrlRect* handle : renderer().getCurrentHomo()->getCtrlRects()) {
                     if (handle->getParent() == nullptr) continue;
                     drag(handle->getGlobalPosition() + handle->getSize() * 0.5f, ofVec2f(24, 12));
                     return;
                 }
                 ADD_FAILURE() << "no handle shown";
             }},
            {"c again", [this] { key(GLFW_KEY_C); }},
            {"b", [this] { key(GLFW_KEY_B); }},
            {"b again", [this] { key(GLFW_KEY_B); }},
            {"the other quad pressed",
             [this] { click(quadMiddle(renderer().getCurrentHomo() == renderer().getHomos()[0] ? 1 : 0)); }},
            {"F12", [this] { key(GLFW_KEY_F12); }},
            {"F12 again", [this] { key(GLFW_KEY_F12); }},
            {"F1: the panel", [this] { key(GLFW_KEY_F1); }},
            {"F1 again", [this] { key(GLFW_KEY_F1); }},
            {"s", [this] { key(GLFW_KEY_S); }},
            {"Lock Hotkey", [this] { renderer().lockHotkey = true; }},
            {"Lock Hotkey off", [this] { renderer().lockHotkey = false; }},
            {"Miltiwindow Fullscreen", [this] { renderer().multiwindowFullscreen = true; }},
            {"Miltiwindow Fullscreen off", [this] { renderer().multiwindowFullscreen = false; }},
            {"Hide Cursor", [this] { renderer().hideCursor = !renderer().hideCursor; }},
            {"V Sync.", [this] { renderer().vSync = !renderer().vSync; }},
            {"Target FPS", [this] { renderer().targetFPS = 50; }},
            {"Current FPS", [this] { renderer().currentFPS = 7; }},
            {"Flip Y", [this] { renderer().flipY = true; }},
            {"Flip Y off", [this] { renderer().flipY = false; }},
            {"ROI", [this] { renderer().roi = ofRectangle(0.1f, 0.05f, 0.8f, 0.85f); }},
            {"Half Left Overlap", [this] { renderer().halfLeftOverlap = 0.12f; }},
            {"Half Right Overlap", [this] { renderer().halfRightOverlap = 0.1f; }},
            {"Half Top Overlap", [this] { renderer().halfTopOverlap = 0.08f; }},
            {"Half Bottom Overlap", [this] { renderer().halfBottomOverlap = 0.06f; }},
            {"the left keys", [this] { setKeys(B::LEFT_BORDER, 0.3f); }},
            {"the right keys", [this] { setKeys(B::RIGHT_BORDER, 0.45f); }},
            {"the top keys", [this] { setKeys(B::TOP_BORDER, 0.55f); }},
            {"the bottom keys", [this] { setKeys(B::BOTTOM_BORDER, 0.65f); }},
            {"every border's keys", [this] { setKeys(B::ALL_BORDER, 0.75f); }},
            {"Global Applying off, the current quad's keys",
             [this] {
                 renderer().globalApplying = false;
                 setKeys(B::RIGHT_BORDER, 0.2f);
             }},
            {"Global Applying", [this] { renderer().globalApplying = true; }},
        };
        // Back and forth between two files of the same quad count and grids: the quads are made
        // anew each time, often where the last ones lay.
        table.push_back({"L: the same quad count and grids", [this] { load("moved"); }, "moved"});
        for (int round = 1; round <= 4; ++round) {
            const std::string n = " (" + std::to_string(round) + ")";
            table.push_back({"L: the first file back" + n, [this] { load("two quads"); }, "two quads"});
            table.push_back({"L: the other file again" + n, [this] { load("moved"); }, "moved"});
        }
        const std::vector<Row> rest = {
            {"L: another quad count", [this] { load("three quads"); }, "three quads"},
            {"L: another grid", [this] { load("split"); }, "split"},
            {"L: the first file at last", [this] { load("two quads"); }, "two quads"},
            {"h: the points no longer rearranged", [this] { key(GLFW_KEY_H); }},
            {"h again: split", [this] { key(GLFW_KEY_H); }},
            {"v: split", [this] { key(GLFW_KEY_V); }},
            {"r", [this] { key(GLFW_KEY_R); }},
            {"Add", [this] { renderer().add = true; }},
            {"Remove", [this] { renderer().remove = true; }},
            {"the window at its own size", [this] { resizeTo(window->getWidth(), window->getHeight()); }},
            {"the window at another size", [this] { resizeWithBuffer(1100, 820); }},
            {"the window back", [this] { resizeWithBuffer(1280, 960); }},
            {"F11: full-screen", [this] { fullscreen([this] { key(GLFW_KEY_F11); }, true); }},
            {"F11 again", [this] { fullscreen([this] { key(GLFW_KEY_F11); }, false); }},
            {"Fullscreen", [this] { fullscreen([this] { renderer().fullscreen = true; }, true); }},
            {"Fullscreen off", [this] { fullscreen([this] { renderer().fullscreen = false; }, false); }},
            // Handles shown and hidden again with nothing moved, also around a resize and a quad
            // added and removed: no handle may come back from the kept buffer.
            {"c: the handles shown, nothing moved", [this] { key(GLFW_KEY_C); }},
            {"c again: hidden", [this] { key(GLFW_KEY_C); }},
            {"c, then the window at another size",
             [this] {
                 key(GLFW_KEY_C);
                 resizeWithBuffer(1040, 780);
             }},
            {"c again after the resize", [this] { key(GLFW_KEY_C); }},
            {"the window back after the handles", [this] { resizeWithBuffer(1280, 960); }},
            {"c, then a quad added and removed",
             [this] {
                 key(GLFW_KEY_C);
                 renderer().add = true;
                 pass();
                 renderer().remove = true;
             }},
            {"c again after the quad came and went", [this] { key(GLFW_KEY_C); }},
            // Buffers refused by a budget with no room left: each refusal is a change of picture.
            {"a quad buffer refused",
             [this] {
                 tightBudget();
                 renderer().roi = ofRectangle(0.05f, 0.1f, 0.85f, 0.8f);
                 pass();
                 if (renderer().getCurrentHomo()->getSeamlessUnit().getTexture().isAllocated())
                     ADD_FAILURE() << "the quad's buffer was made";
             }},
            {"t with the quad buffer refused", [this] { key(GLFW_KEY_T); }},
            {"t again with the quad buffer refused", [this] { key(GLFW_KEY_T); }},
            {"F1 with the quad buffer refused", [this] { key(GLFW_KEY_F1); }},
            {"F1 again with the quad buffer refused", [this] { key(GLFW_KEY_F1); }},
            {"the budget back, the quad buffer made",
             [this] {
                 restoreBudget();
                 renderer().roi = ofRectangle(0, 0, 1, 1);
             }},
            {"the output buffer refused at another window size",
             [this] {
                 tightBudget();
                 resizeTo(1000, 800);
                 if (renderer().getFbo().isAllocated() && renderer().getFbo().getWidth() == 1000)
                     ADD_FAILURE() << "the output buffer was made";
             }},
            {"the budget back, the window back",
             [this] {
                 restoreBudget();
                 resizeWithBuffer(1280, 960);
             }},
        };
        table.insert(table.end(), rest.begin(), rest.end());
        if (input == Input::Placeholder) {
            table.push_back({"a new input frame", [] {
                                 ofTexture& placeholder = inputTextures.get(0)->getTexture();
                                 const int w = static_cast<int>(placeholder.getWidth());
                                 const int h = static_cast<int>(placeholder.getHeight());
                                 placeholder.loadData(redraw::pattern(w, h, 1).data(), w, h, GL_RGBA);
                                 inputTextures.get(0)->contentChanged();
                             }});
            table.push_back({"a new input size", [this] {
                                 ofTexture resized;
                                 resized.allocate(600, 400, GL_RGBA8);
                                 resized.loadData(redraw::pattern(600, 400, 2).data(), 600, 400, GL_RGBA);
                                 inputTextures.clear();
                                 inputTextures.add(resized);
                                 renderer().setTextures(inputTextures);
                             }});
        } else {
            table.push_back({"a new input frame, the same picture", [this] {
                                 const std::uint64_t seen = inputTextures.get(0)->getContentVersion();
                                 publish(kSenderWidth, kSenderHeight, 0);
                                 frameIn(seen);
                             }});
            table.push_back({"a new input frame, another picture", [this] {
                                 const std::uint64_t seen = inputTextures.get(0)->getContentVersion();
                                 publish(kSenderWidth, kSenderHeight, 1);
                                 frameIn(seen);
                             }});
            table.push_back(
                {"a new input size", [this] {
                     publish(600, 400, 2);
                     passUntil([this] { return receiving() && app->receiver->texture.getWidth() == 600; },
                               "the new size on the quads");
                 }});
            table.push_back({"the sender restarted under the same name and size", [this] {
                                 sender.reset();
                                 passUntil([this] { return !app->receiver->connected; }, "the sender gone");
                                 startSender(600, 400, 3);
                                 passUntil([this] { return receiving(); }, "the sender's picture again");
                             }});
        }
        return table;
    }

    // No room in the frame memory budget: every buffer made from now on is refused, whatever
    // the one it replaces gave back.
    static void tightBudget() { ofFrameMemory::process().setBudget(0); }
    static void restoreBudget() { ofFrameMemory::process().setBudget(ofFrameMemory::kBudgetBytes); }

    static constexpr int kSenderWidth = 800, kSenderHeight = 600;
    std::unique_ptr<SpoutSender> sender;
    std::map<std::string, std::string> mappings; // name to the file's text
    std::map<std::string, Shot> fresh;           // name to what a fresh start on it shows
    bool capturing = false;                      // standard output is being captured
};
