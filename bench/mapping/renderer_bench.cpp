// The renderer on real GL (Mesa under Xvfb in CI): a whole frame, the renderer's frame step and
// the tree drawn into a 1920x1080 window, with 4 quads at overlaps 0.2 from a 1920x1080 input,
// against its parts measured alone (each quad's seamless render, each quad's mesh draw into the
// output buffer, the output blit). The input is marked new before every frame and every pass,
// as live input is, so every pass runs. Then the mapping file: save and load of 16 quads with
// 8 x 8 grids. Every GL iteration ends with glFinish, so the figures are llvmpipe's work; cpu_ms
// is the whole process's CPU time (llvmpipe rasterises on threads of its own), wall_ms the
// elapsed time, which follows the machine's load from one benchmark to the next.
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "bench_support.h"
#include "ofFbo.h"
#include "ofAppRunner.h"
#include "ofFileUtils.h"
#include "qzFrame.h"
#include "qzHomoRendererUI.h"

namespace {

const int W = 1920, H = 1080;

// The window, its frame and a renderer of four quads over one input, made once.
struct Scene {
    std::shared_ptr<ofAppGLFWWindow> window;
    qzFrame* frame = nullptr;
    std::unique_ptr<qzHomoRendererUI> renderer;
    ofTexture input;
    qzTextureSet set; // the renderer's input, sharing its content version
    ofFbo meshTarget; // the output buffer's twin, for the mesh draws alone

    bool make() {
        ofGLFWWindowSettings settings;
        settings.width = W;
        settings.height = H;
        window = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
        if (!window) return false;
        ofGetMainLoop()->setCurrentWindow(window);
        window->makeCurrent();
        frame = qzFrame::get(window);
        renderer = std::make_unique<qzHomoRendererUI>(2, 2);
        frame->addChild(renderer.get());
        renderer->resetSetting();
        for (qzHomoUI* homo : renderer->getHomos())
            homo->setOverlap(qzHomoOverlap(0.2f, 0.2f, 0.2f, 0.2f));
        qzbench::loadPattern(input, W, H);
        qzTextureSet inputs;
        inputs.add(input);
        renderer->setTextures(inputs);
        set = inputs;
        frame->setSize(ofVec2f(W, H)); // the size the window's first show reports
        meshTarget.allocate(W, H, GL_RGB8);
        wholeFrame(); // hand-out, buffers, mesh and programs made once
        wholeFrame();
        return true;
    }
    // As with live input: a new frame in the input before every frame and every pass.
    void newFrame() { set.get(0)->contentChanged(); }
    void wholeFrame() {
        newFrame();
        renderer->refresh();
        window->beginDraw();
        frame->drawTree();
        glFinish();
    }
    void seamlessRenders() {
        newFrame();
        for (qzHomoUI* homo : renderer->getHomos())
            homo->getSeamlessUnit().render();
        glFinish();
    }
    // The quads' own draw into a buffer like the output buffer, as the renderer's render runs it.
    void meshDraws() {
        meshTarget.begin(true);
        for (qzHomoUI* homo : renderer->getHomos())
            homo->draw();
        meshTarget.end();
        glFinish();
    }
    void blit() {
        window->beginDraw();
        renderer->getFbo().draw(0, 0);
        glFinish();
    }
    void destroy() {
        if (frame != nullptr) {
            frame->removeAll();
            renderer.reset();
            meshTarget.clear();
            qzFrame::remove(window);
            delete frame;
        }
        if (window) window->close();
    }
};

Scene* scene = nullptr;

void BM_WholeFrame(benchmark::State& state) {
    qzbench::costAlone(state, [] { scene->wholeFrame(); });
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SeamlessRenders(benchmark::State& state) {
    qzbench::costAlone(state, [] { scene->seamlessRenders(); });
}
BENCHMARK(BM_SeamlessRenders)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeshDraws(benchmark::State& state) {
    qzbench::costAlone(state, [] { scene->meshDraws(); });
}
BENCHMARK(BM_MeshDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OutputBlit(benchmark::State& state) {
    qzbench::costAlone(state, [] { scene->blit(); });
}
BENCHMARK(BM_OutputBlit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame and its parts in turn: the ratio is what the tree, the state scopes and the frame
// step add (goal: at most 1.15). With the input new every frame the frame draws the quads in
// place, without the buffer's clear and blit that the parts count. cpu_ms and wall_ms are the
// frame's, unit_* the parts'.
void BM_FrameOverParts(benchmark::State& state) {
    const auto [frame, parts] = qzbench::costInTurn(
        state, [] { scene->wholeFrame(); },
        [] {
            scene->seamlessRenders();
            scene->meshDraws();
            scene->blit();
        });
    qzbench::reportInUnits(state, frame, parts);
}
BENCHMARK(BM_FrameOverParts)->Unit(benchmark::kMillisecond)->UseRealTime();

// 16 quads, each split to 8 x 8 inner cells with an overlap on two sides.
std::unique_ptr<qzHomoRendererUI> sixteenQuads() {
    auto r = std::make_unique<qzHomoRendererUI>(4, 4);
    r->setSize(ofVec2f(W, H));
    for (qzHomoUI* homo : r->getHomos()) {
        for (int i = 0; i < 3; ++i) {
            homo->splitHorizontal();
            homo->splitVertical();
        }
        homo->setOverlap(qzHomoOverlap(0.2f, 0.2f, 0, 0));
    }
    return r;
}

void BM_SaveSetting(benchmark::State& state) {
    auto r = sixteenQuads();
    for (auto _ : state)
        r->saveSetting("bench.xml");
    state.counters["points"] = r->getHomos()[0]->getGrid().getNumPoints();
}
BENCHMARK(BM_SaveSetting)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadSetting(benchmark::State& state) {
    auto r = sixteenQuads();
    r->saveSetting("bench.xml");
    for (auto _ : state)
        r->loadSetting("bench.xml");
    state.counters["quads"] = static_cast<double>(r->getHomos().size());
}
BENCHMARK(BM_LoadSetting)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    char pattern[] = "/tmp/qz_renderer_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    ofSetDataPathRoot(std::string(pattern) + "/");
    Scene made;
    if (!made.make()) {
        std::fprintf(stderr, "renderer_bench: no display for a GL window\n");
        return 1;
    }
    scene = &made;
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    benchmark::RunSpecifiedBenchmarks();
    scene = nullptr;
    made.destroy();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return 0;
}
