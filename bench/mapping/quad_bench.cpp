// Quad mesh building, and drawing a quad that covers a 1920x1080 frame buffer against one plain
// textured full-frame draw of the same texture (real GL: run it with a display; Mesa's llvmpipe
// under Xvfb in CI). Draw iterations end with glFinish, so the figures are the GPU's work.
#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "ofFbo.h"
#include "ofGraphics.h"
#include "ofTexture.h"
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
        std::vector<unsigned char> pixels(static_cast<size_t>(W) * H * 4);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 37 % 251);
        input.loadData(pixels.data(), W, H, GL_RGBA);
        set.add(input);
        root.setSize(ofVec2f(W, H));
        root.addChild(&quad);
        quad.setGrid(gridOf(1, 0));
        quad.setTexture(set.get(0));
        quad.refresh();   // the seamless copy and the mesh
        ofFbo::Settings settings;
        settings.width = W;
        settings.height = H;
        settings.internalformat = GL_RGB8;
        target.allocate(settings);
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

// Both draws in turn, so that a change in machine load hits both alike: the ratio is the quad
// draw's cost in plain full-frame draws (goal: at most 1.3).
void BM_QuadOverPlainDraw(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    double quad = 0, plain = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        scene->drawQuad();
        glFinish();
        const auto t1 = clock::now();
        scene->drawPlain();
        glFinish();
        const auto t2 = clock::now();
        quad += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = plain > 0 ? quad / plain : 0;
}
BENCHMARK(BM_QuadOverPlainDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!glfwInit()) {
        std::fprintf(stderr, "quad_bench: no display for a GL context\n");
        return 1;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "quad_bench", nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "quad_bench: no GL context\n");
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    glewInit();
    ofSetGLContextQuery([]() -> const void* { return glfwGetCurrentContext(); });
    {
        Scene made;
        scene = &made;
        std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        benchmark::RunSpecifiedBenchmarks();
        scene = nullptr;
    }
    benchmark::Shutdown();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
