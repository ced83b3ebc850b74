// The application's whole frame as the kit's loop runs it (the receiver's update, the renderer's
// frame step, the main window's tree with the panel hidden, the output blit, the buffer swap) in
// a 1280x960 window over the 1024x768 placeholder, against one bilinear 1280x960 textured copy
// into an RGBA8 buffer timed in turn. Rows: one quad with the input changing every frame, four
// quads with half overlaps 0.1 with live input, the same four with nothing new, and one quad
// whose region widened by four overlaps 0.2 is a whole 1920x1080 input, live. Live input is the
// input texture marked as new every frame, so the upload of a frame is not counted. Then the
// time from a frame published by a sender in this process (over a private PipeWire daemon) to
// the end of the pass that shows it, and the frames per second the application's loop and its
// "Current FPS" show. Last, the scale rows: 4 and 256 quads tiling the window over a live
// 1920x1080 input, as built, on tiles of whole texels, with perspective, and with glibc's
// allocator thresholds pinned, with the window-size queries asked of the X server per frame. Every timed step
// ends with glFinish; run it with a display.
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SpoutSender.h"
#include "SpoutTestPattern.h"
#include "bench_support.h"
#include "qzAppStop.h"
#include "ofAppRunner.h"
#include "ofFileUtils.h"
#include "qzFrame.h"
#include "qzPipeWireDaemon.h"
#include "testApp.h"

namespace {

const int W = 1280, H = 960;

// The application in its own window over a temporary data folder, run pass by pass.
struct Scene {
    std::filesystem::path root;
    std::string senderName = "qz frame bench " + std::to_string(getpid());
    std::shared_ptr<ofAppGLFWWindow> window;
    std::shared_ptr<testApp> app;
    ofFbo copyTarget;
    ofTexture copySource;

    bool make() {
        char pattern[] = "/tmp/qz_frame_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr) return false;
        root = pattern;
        ofSetDataPathRoot(root.string() + "/");
        std::filesystem::create_directories(root / "image");
        std::filesystem::create_directories(root / "settings");
        std::filesystem::copy_file(QZ_TEST_CARD, root / testApp::PLACEHOLDER_IMAGE);
        std::ofstream(root / testApp::SPOUT_SETTINGS_PATH)
            << "<SPOUT><NAME>" << senderName << "</NAME></SPOUT>";

        ofGLFWWindowSettings settings;
        settings.width = W;
        settings.height = H;
        settings.windowMode = OF_WINDOW;
        window = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
        if (!window) return false;
        app = std::make_shared<testApp>();
        ofRunApp(window, app);
        ofGetMainLoop()->pass(); // setup, the first update, the window shown, the first draw
        app->renderer->vSync = false;
        app->renderer->targetFPS = 0; // passes back to back: the loop does not pace them
        window->makeCurrent();
        copyTarget.allocate(W, H, GL_RGBA8);
        qzbench::loadPattern(copySource, W, H);
        return true;
    }
    void destroy() {
        if (!app) return;
        copyTarget.clear();
        copySource.clear();
        qzStopApp(app, window);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // One quad as at start, or four laid out by "Add" with every half overlap at 0.1; quads
    // beyond the count go by "Remove", and every quad starts from the default layout.
    void layout(int quads) {
        qzHomoRendererUI& renderer = *app->renderer;
        while (static_cast<int>(renderer.getHomos().size()) > quads)
            renderer.remove = true;
        while (static_cast<int>(renderer.getHomos().size()) < quads)
            renderer.add = true;
        renderer.resetSetting();
        for (qzHomoUI* homo : renderer.getHomos())
            homo->setOverlap(quads > 1 ? qzHomoOverlap(0.2f, 0.2f, 0.2f, 0.2f) : qzHomoOverlap());
        frame(true);
        frame(true);
    }
    // One pass of the kit's loop; with `live`, the input holds a new frame.
    void frame(bool live) {
        if (live) inputTextures.get(0)->contentChanged();
        ofGetMainLoop()->pass();
        window->makeCurrent();
        glFinish();
    }
    // The unit: a 1280x960 texture copied 1:1 into a 1280x960 RGBA8 buffer, bilinear, no
    // blending.
    void copy() {
        window->makeCurrent();
        copyTarget.begin(true);
        glDisable(GL_BLEND);
        copySource.draw(0, 0, W, H);
        glEnable(GL_BLEND);
        copyTarget.end();
        glFinish();
    }
};

Scene* scene = nullptr;

// The fourth row: one quad whose region widened by four overlaps 0.2 is a whole 1920x1080
// input (a pattern in place of the placeholder), live. The placeholder comes back at the end.
struct LargeInputRow {
    qzTextureSet placeholder = inputTextures;
    ofTexture large;

    LargeInputRow() {
        qzbench::loadPattern(large, 1920, 1080);
        inputTextures.clear();
        inputTextures.add(large);
        scene->app->renderer->setTextures(inputTextures);
        scene->layout(1);
        qzHomoUI* homo = scene->app->renderer->getHomos().at(0);
        homo->setOverlap(qzHomoOverlap(0.2f, 0.2f, 0.2f, 0.2f));
        const float inner = 1.0f / 1.2f, edge = 0.1f * inner;
        homo->getSeamlessUnit().setROI(ofRectangle(edge, edge, inner, inner));
        scene->frame(true);
    }
    ~LargeInputRow() {
        inputTextures = placeholder;
        scene->app->renderer->setTextures(inputTextures);
        scene->layout(1);
    }
    LargeInputRow(const LargeInputRow&) = delete;
    LargeInputRow& operator=(const LargeInputRow&) = delete;
};

// Arguments: quads, live input (1), nothing new (0) or the fourth row (2).
void BM_AppFrame(benchmark::State& state) {
    const int quads = static_cast<int>(state.range(0));
    const bool live = state.range(1) != 0;
    scene->layout(quads);
    std::optional<LargeInputRow> large;
    if (state.range(1) == 2) large.emplace();
    const auto [frame, copy] = qzbench::costInTurn(
        state, [live] { scene->frame(live); }, [] { scene->copy(); });
    qzbench::reportInUnits(state, frame, copy);
    const double n = static_cast<double>(state.iterations());
    state.counters["fps"] = frame.wall > 0 ? n / frame.wall : 0;
}
// The rows: one quad live, four quads live, four quads with nothing new.
void frameRows(benchmark::internal::Benchmark* b) {
    b->ArgNames({"quads", "live"})->Args({1, 1})->Args({4, 1})->Args({4, 0})->Args({1, 2});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_AppFrame)->Apply(frameRows);

// The same frames cut into the loop's steps, each finished on its own: the application's update
// (receive, the renderer's frame step with the quads' passes), the main window's draw (window
// clear, the output buffer drawn and blitted) and the buffer swap. Ratios to the copy.
void BM_AppFrameSteps(benchmark::State& state) {
    const int quads = static_cast<int>(state.range(0));
    const bool live = state.range(1) != 0;
    scene->layout(quads);
    std::optional<LargeInputRow> large;
    if (state.range(1) == 2) large.emplace();
    qzbench::Cost update, draw, swap, copy;
    for (auto _ : state) {
        scene->window->makeCurrent();
        ofGetMainLoop()->setCurrentWindow(scene->window);
        qzbench::timeStep(update, [live] {
            if (live) inputTextures.get(0)->contentChanged();
            scene->app->update();
            glFinish();
        });
        qzbench::timeStep(draw, [] {
            scene->window->beginDraw();
            scene->app->draw();
            glFinish();
        });
        qzbench::timeStep(swap, [] {
            scene->window->swapBuffers();
            glFinish();
        });
        qzbench::timeStep(copy, [] { scene->copy(); });
    }
    state.counters["update_cpu_ratio"] = copy.cpu > 0 ? update.cpu / copy.cpu : 0;
    state.counters["draw_cpu_ratio"] = copy.cpu > 0 ? draw.cpu / copy.cpu : 0;
    state.counters["swap_cpu_ratio"] = copy.cpu > 0 ? swap.cpu / copy.cpu : 0;
}
BENCHMARK(BM_AppFrameSteps)->Apply(frameRows);

// The window's share of a frame that keeps the output buffer: the window clear alone, then with
// the output buffer drawn 1:1 by linear or nearest sampling, with or without blending (which
// changes nothing for the opaque buffer). Arguments: blit (0: none), nearest, blending.
void BM_WindowBlit(benchmark::State& state) {
    const bool blit = state.range(0) != 0, nearest = state.range(1) != 0, blend = state.range(2) != 0;
    scene->layout(1);
    ofTexture& output = scene->app->renderer->getTexture();
    qzbench::Cost cost, copy;
    for (auto _ : state) {
        scene->window->makeCurrent();
        qzbench::timeStep(cost, [&] {
            scene->window->beginDraw();
            if (blit) {
                if (blend)
                    glEnable(GL_BLEND);
                else
                    glDisable(GL_BLEND);
                if (nearest) output.setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
                output.draw(0, 0);
                output.setTextureMinMagFilter(GL_LINEAR, GL_LINEAR);
                glEnable(GL_BLEND);
            }
            glFinish();
        });
        qzbench::timeStep(copy, [] { scene->copy(); });
    }
    qzbench::reportInUnits(state, cost, copy);
}
BENCHMARK(BM_WindowBlit)
    ->ArgNames({"blit", "nearest", "blend"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 1})
    ->Args({1, 0, 0})
    ->Args({1, 1, 1})
    ->Args({1, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A sender in this process publishes a 1024x768 frame; the time to the end of the pass (its
// buffer swapped and finished) that received and showed it, with one quad.
void BM_PublishToScreen(benchmark::State& state) {
    scene->layout(1);
    SpoutSender sender;
    std::vector<unsigned char> pixels(1024u * 768u * 4u);
    if (!sender.CreateSender(scene->senderName.c_str(), 1024, 768)) {
        state.SkipWithError("could not publish");
        return;
    }
    // Connect and swap in the received texture before timing.
    spout::fillTestPattern(pixels.data(), 1024, 768, 0);
    sender.SendImage(pixels.data(), 1024, 768);
    if (!qztest::waitUntil([&] {
            scene->frame(false);
            return scene->app->receiver->isFrameNew();
        })) {
        state.SkipWithError("the sender's frames never reached the receiver");
        return;
    }
    unsigned int frameNumber = 0;
    for (auto _ : state) {
        spout::fillTestPattern(pixels.data(), 1024, 768, ++frameNumber);
        const auto start = std::chrono::steady_clock::now();
        sender.SendImage(pixels.data(), 1024, 768);
        scene->frame(false);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    sender.ReleaseSender();
    for (int i = 0; i < 2; ++i)
        scene->frame(false); // back to the placeholder's last frame
}
BENCHMARK(BM_PublishToScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

// Frames per second of the application's loop over two seconds of passes, counted and as its
// "Current FPS" shows them, for the four rows above (quads, live). Argument 3: the renderer's
// Target FPS (60 as the program starts, 0 unpaced).
void BM_ProgramFPS(benchmark::State& state) {
    const int quads = static_cast<int>(state.range(0));
    const int live = static_cast<int>(state.range(1));
    scene->layout(quads);
    std::optional<LargeInputRow> large;
    if (live == 2) large.emplace();
    scene->app->renderer->targetFPS = static_cast<int>(state.range(2));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        long frames = 0;
        double seconds = 0;
        while (seconds < 2.0) {
            scene->frame(live != 0);
            ++frames;
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        state.counters["loop_fps"] = static_cast<double>(frames) / seconds;
        state.counters["current_fps"] = scene->app->renderer->currentFPS.get();
    }
    scene->app->renderer->targetFPS = 0;
}
BENCHMARK(BM_ProgramFPS)
    ->ArgNames({"quads", "live", "target"})
    ->ArgsProduct({{1}, {1}, {60, 0}})
    ->ArgsProduct({{4}, {1, 0}, {60, 0}})
    ->ArgsProduct({{1}, {2}, {60, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// --- scale rows: many quads cost what their pixels cost ---

// The live 1920x1080 input of the scale rows: a pattern put in place of the placeholder and
// marked as a new frame before every pass (its upload is not counted). This is the one part a
// row over a real receiver replaces; the placeholder comes back at the end.
struct LiveInput {
    qzTextureSet placeholder = inputTextures;
    ofTexture texture;

    LiveInput(int width, int height) {
        qzbench::loadPattern(texture, width, height);
        inputTextures.clear();
        inputTextures.add(texture);
        scene->app->renderer->setTextures(inputTextures);
    }
    ~LiveInput() {
        inputTextures = placeholder;
        scene->app->renderer->setTextures(inputTextures);
    }
    LiveInput(const LiveInput&) = delete;
    LiveInput& operator=(const LiveInput&) = delete;
    void newFrame() { inputTextures.get(0)->contentChanged(); }
};

// cols x rows quads tiling the window, each showing the matching tile of the input (no overlap,
// the default 25 x 25 subdivision): every count covers the same pixels with the same texels.
// With `perspective`, each tile's bottom-right corner is pulled 3 x 2 window pixels inwards, so
// its homography is projective and its mesh keeps the whole subdivision.
void tileQuads(int cols, int rows, bool perspective = false) {
    qzHomoRendererUI& renderer = *scene->app->renderer;
    const int quads = cols * rows;
    while (static_cast<int>(renderer.getHomos().size()) > quads)
        renderer.remove = true;
    while (static_cast<int>(renderer.getHomos().size()) < quads)
        renderer.addHomo();
    renderer.resetSetting();
    const float stepX = 1.0f / static_cast<float>(cols), stepY = 1.0f / static_cast<float>(rows);
    for (int i = 0; i < quads; ++i) {
        const ofRectangle tile(static_cast<float>(i % cols) * stepX, static_cast<float>(i / cols) * stepY,
                               stepX, stepY);
        qzHomoGrid grid;
        grid.setup(1, 1, qzHomoOverlap(), tile);
        if (perspective) {
            grid.getBottomRightPoint().second -= ofVec2f(3.0f / W, 2.0f / H);
            grid.updateHomography();
        }
        qzHomoUI* homo = renderer.getHomos()[i];
        homo->setGrid(grid);
        homo->getSeamlessUnit().setROI(tile);
    }
}

// XGetWindowAttributes calls counted by an interposed libX11 (LD_PRELOAD of a counting shim
// that defines this), to check the kit's own count from outside; absent, the counter is not shown.
extern "C" unsigned long qz_x_window_attribute_calls() __attribute__((weak));

// Cost of one frame per row, in units of the copy, kept for the summary at the end.
std::map<std::string, double> scaleUnits;

// One scale row over the tiling `cols` x `rows`, kept in scaleUnits under `row`. Counters beside
// the units: wall over CPU time and the window-size queries the kit asked of the X server per
// frame.
void scaleRow(benchmark::State& state, int cols, int rows, bool perspective, const std::string& row) {
    LiveInput input(1920, 1080);
    tileQuads(cols, rows, perspective);
    for (int i = 0; i < 3; ++i)
        scene->frame(false);
    const std::uint64_t queries = ofAppGLFWWindow::getSizeQueryCount();
    const unsigned long xQueries = qz_x_window_attribute_calls ? qz_x_window_attribute_calls() : 0;
    const auto [frame, copy] = qzbench::costInTurn(
        state,
        [&input] {
            input.newFrame();
            scene->frame(false);
        },
        [] { scene->copy(); });
    qzbench::reportInUnits(state, frame, copy);
    const double n = static_cast<double>(state.iterations());
    state.counters["wall_over_cpu"] = frame.cpu > 0 ? frame.wall / frame.cpu : 0;
    state.counters["size_queries"] =
        n > 0 ? static_cast<double>(ofAppGLFWWindow::getSizeQueryCount() - queries) / n : 0;
    if (qz_x_window_attribute_calls && n > 0)
        state.counters["x_attribute_calls"] =
            static_cast<double>(qz_x_window_attribute_calls() - xQueries) / n;
    scaleUnits[row] = copy.cpu > 0 ? frame.cpu / copy.cpu : 0;
    tileQuads(1, 1);
}

// Arguments: quads per side (2: 4 quads, 16: 256; 16 tiles of 1080 rows are 67.5 texels high),
// and pinned (1: glibc's mmap and trim thresholds fixed by mallopt first, as
// MALLOC_MMAP_THRESHOLD_ / MALLOC_TRIM_THRESHOLD_ would; there is no way back, so these rows run
// last).
void BM_ScaleFrame(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const bool pinned = state.range(1) != 0;
    if (pinned) {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    scaleRow(state, side, side, false, std::to_string(side * side) + (pinned ? " pinned" : ""));
}
BENCHMARK(BM_ScaleFrame)
    ->ArgNames({"side", "pinned"})
    ->Args({2, 0})
    ->Args({16, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Tiles on whole texels: 2 x 2 and 32 x 8 (60 x 135 texels each), 4 and 256 quads again, whose
// passes are plain copies the quads draw from the input themselves.
void BM_ScaleFrameAligned(benchmark::State& state) {
    const int cols = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
    scaleRow(state, cols, rows, false, std::to_string(cols * rows) + " aligned");
}
BENCHMARK(BM_ScaleFrameAligned)
    ->ArgNames({"cols", "rows"})
    ->Args({2, 2})
    ->Args({32, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The 2 x 2 and 16 x 16 tiles with perspective: every mesh keeps its 25 x 25 subdivision.
void BM_ScaleFramePerspective(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    scaleRow(state, side, side, true, std::to_string(side * side) + " perspective");
}
BENCHMARK(BM_ScaleFramePerspective)
    ->ArgNames({"side"})
    ->Arg(2)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_ScaleFrame)
    ->ArgNames({"side", "pinned"})
    ->Args({2, 1})
    ->Args({16, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    qztest::PipeWireDaemon daemon; // before the app: its receiver looks for this daemon
    Scene made;
    if (!made.make()) {
        std::fprintf(stderr, "frame_bench: no display for a GL window\n");
        made.destroy();
        return 1;
    }
    scene = &made;
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    benchmark::RunSpecifiedBenchmarks();
    // The goals: 256 tiles at most twice the 4, as built and pinned alike (within 10 %).
    const auto units = [](const char* row) {
        const auto it = scaleUnits.find(row);
        return it == scaleUnits.end() ? 0.0 : it->second;
    };
    if (units("4") > 0 && units("256") > 0) {
        std::printf("scale: 256 / 4 quads %.2f as built", units("256") / units("4"));
        if (units("4 pinned") > 0 && units("256 pinned") > 0)
            std::printf(", %.2f pinned; 256 as built / pinned %.2f", units("256 pinned") / units("4 pinned"),
                        units("256") / units("256 pinned"));
        std::printf("\n");
    }
    for (const char* kind : {"aligned", "perspective"}) {
        const std::string four = std::string("4 ") + kind, many = std::string("256 ") + kind;
        if (units(four.c_str()) > 0 && units(many.c_str()) > 0)
            std::printf("scale, %s tiles: 256 / 4 quads %.2f\n", kind,
                        units(many.c_str()) / units(four.c_str()));
    }
    scene = nullptr;
    made.destroy();
    benchmark::Shutdown();
    return 0;
}
