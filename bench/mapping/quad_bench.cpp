// Quad mesh building, and drawing a quad that covers a 1920x1080 frame buffer against one plain
// textured full-frame draw of the same texture (real GL: run it with a display; Mesa's llvmpipe
// under Xvfb in CI). Draw iterations end with glFinish, so the figures are the GPU's work.
#include "bench_support.h"
#include "ofFbo.h"
#include "qzHomoUI.h"
#include "qzTextureSet.h"

namespace {

const int W = 1920, H = 1080;

qzHomoGrid gridOf(int cells, float overlap) {
    qzHomoGrid g;
    g.setup(cells, cells, qzHomoOverlap(overlap, overlap, overlap, overlap), ofRectangle(0, 0, 1, 1));
    return g;
}

// buildMesh at the default 25 x 25 subdivision (goal: under 0.2 ms each).
void BM_BuildMesh(benchmark::State& state) {
    qzHomoUI quad;
    quad.setGrid(gridOf(static_cast<int>(state.range(0)), state.range(1) / 100.0f));
    quad.setTexSubdivision(25, 25);
    for (auto _ : state) {
        quad.buildMesh();
        benchmark::DoNotOptimize(quad.getMeshVertices().data());
    }
    state.counters["vertices"] = static_cast<double>(quad.getMeshVertices().size());
}
BENCHMARK(BM_BuildMesh)->Args({1, 0})->Args({8, 20})->Unit(benchmark::kMicrosecond);

// A 1920x1080 input, a quad whose grid spans the whole target, and the target frame buffer.
struct Scene {
    ofTexture input;
    qzTextureSet set;
    qzHomoUI quad;
    qzContainer root;
    ofFbo target;

    Scene() {
        qzbench::loadPattern(input, W, H);
        set.add(input);
        root.setSize(ofVec2f(W, H));
        root.addChild(&quad);
        quad.setGrid(gridOf(1, 0));
        quad.setTexture(set.get(0));
        quad.refresh(); // the seamless copy and the mesh
        target.allocate(W, H, GL_RGB8);
        drawQuad();
        drawPlain();
        glFinish();
    }
    ~Scene() { root.removeAll(); }

    void drawQuad() {
        target.begin();
        quad.draw();
        target.end();
    }
    void drawPlain() {
        target.begin();
        glDisable(GL_BLEND);
        input.draw(0, 0, W, H);
        target.end();
    }
};

Scene* scene = nullptr;

void BM_QuadDraw(benchmark::State& state) {
    for (auto _ : state) {
        scene->drawQuad();
        glFinish();
    }
}
BENCHMARK(BM_QuadDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainTexturedDraw(benchmark::State& state) {
    for (auto _ : state) {
        scene->drawPlain();
        glFinish();
    }
}
BENCHMARK(BM_PlainTexturedDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both draws in turn: the ratio is the quad draw's cost in plain full-frame draws (goal: at
// most 1.3).
void BM_QuadOverPlainDraw(benchmark::State& state) {
    const auto [quad, plain] = qzbench::timeInTurn(
        state,
        [] {
            scene->drawQuad();
            glFinish();
        },
        [] {
            scene->drawPlain();
            glFinish();
        });
    state.counters["ratio"] = plain > 0 ? quad / plain : 0;
}
BENCHMARK(BM_QuadOverPlainDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return qzbench::runInHiddenWindow(argc, argv, "quad_bench", scene);
}
