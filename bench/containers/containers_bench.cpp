// Per-frame costs of drawing: the GL state scope that quad drawing opens (heap allocations
// after the first frame, expected none) and render of a tree of 1,000 leaves with an empty
// draw. Needs a display (a hidden kit window gives the GL context).
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "ofAppGLFWWindow.h"
#include "ofAppRunner.h"
#include "qzContainer.h"
#include "qzglstate.h"

namespace {
std::atomic<long> allocations{0}; // operator new calls in this process
}

// Counting replacements of the global allocation functions (kept out of line so that the
// compiler does not pair them with its built-in new and delete).
__attribute__((noinline)) void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// What quad drawing saves before it draws: matrix mode, texture and model-view matrices,
// client arrays, blending, current colour.
void quadScope() {
    qzGLState scope;
    glMatrixMode(GL_TEXTURE);
    scope.push_matrix(false);
    glMatrixMode(GL_MODELVIEW);
    scope.push_matrix(false);
    scope.push<ClientStateAttribute<GL_VERTEX_ARRAY>>();
    scope.push<ClientStateAttribute<GL_TEXTURE_COORD_ARRAY>>();
    scope.blend(1);
    scope.color(ofFloatColor(1, 1, 1, 1));
    benchmark::DoNotOptimize(scope.size());
}

void BM_QuadDrawingScope(benchmark::State& state) {
    quadScope(); // the first frame may grow the allocator and the size map
    const long before = allocations.load();
    for (auto _ : state)
        quadScope();
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_QuadDrawingScope);

void BM_Render1000Leaves(benchmark::State& state) {
    qzContainer root;
    root.setSize(ofVec2f(1000, 1000));
    std::vector<std::unique_ptr<qzContainer>> leaves;
    for (int i = 0; i < 1000; ++i) {
        leaves.push_back(std::make_unique<qzContainer>());
        leaves.back()->setPosition(static_cast<float>(i % 40) * 25, static_cast<float>(i / 40) * 25);
        leaves.back()->setSize(ofVec2f(20, 20));
        root.addChild(leaves.back().get());
    }
    root.render();
    const long before = allocations.load();
    for (auto _ : state)
        root.render();
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
    root.removeAll();
}
BENCHMARK(BM_Render1000Leaves)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    ofGLFWWindowSettings settings;
    settings.width = 64;
    settings.height = 64;
    auto window = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
    if (!window) {
        std::fprintf(stderr, "no GL window (is there a display?)\n");
        return 1;
    }
    window->makeCurrent();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window->close();
    return 0;
}
