// The largest mapping qzMappingLimits allows, built the way an operator builds it (the splits):
// routing one pointer move through the window's frame with every handle shown, saving and
// loading it, and rebuilding a quad's mesh after a drag. Also the heap each control point takes
// (its grid point and its handle container). CPU only: a stub window, no GL.
//
// Goals: a move within 50 us, save and load within 200 ms each, a mesh rebuild within 16 ms.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ofFileUtils.h"
#include "qzFrame.h"
#include "qzHomoRendererUI.h"
#include "qzStubWindow.h"

namespace {

// A window that is no window: the frame listens to its events, which the benchmark raises.
struct BenchWindow : qztest::StubWindow {
    BenchWindow() { size.set(1280, 960); }
};

// Bytes in use on the heap.
std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

// Two quads side by side, each split by the H and V keys to 64 x 64 cells (65 x 65 points):
// the whole point budget, every handle shown, in a 1280 x 960 window's frame.
struct LargestMapping {
    std::shared_ptr<BenchWindow> window = std::make_shared<BenchWindow>();
    qzFrame* frame = nullptr;
    std::unique_ptr<qzHomoRendererUI> renderer;
    double bytesPerPoint = 0; // heap of the whole mapping over its control points

    LargestMapping() {
        frame = qzFrame::get(window);
        const std::size_t before = heapInUse();
        renderer = std::make_unique<qzHomoRendererUI>(1, 2);
        frame->addChild(renderer.get());
        ofResizeEventArgs size(1280, 960);
        ofNotifyEvent(window->coreEvents.windowResized, size);
        for (qzHomoUI* homo : renderer->getHomos()) {
            homo->setPosition(ofVec2f(0, 0));
            // Tab makes each quad current in turn; the keys split the current one.
            for (int i = 0; i < 6; ++i) {
                renderer->keyPressed('h');
                renderer->keyPressed('v');
            }
            renderer->keyPressed(OF_KEY_TAB);
        }
        renderer->keyPressed('c'); // every handle shown
        renderer->refresh();       // meshes built
        bytesPerPoint =
            static_cast<double>(heapInUse() - before) / static_cast<double>(renderer->countPoints());
    }
    ~LargestMapping() {
        frame->removeAll();
        renderer.reset();
        qzFrame::remove(window);
        delete frame;
    }
    void move(float x, float y) {
        ofMouseEventArgs e(ofMouseEventArgs::Moved, x, y);
        ofNotifyEvent(window->coreEvents.mouseMoved, e);
    }
};

LargestMapping* mapping = nullptr;

void reportMapping(benchmark::State& state) {
    state.counters["points"] = static_cast<double>(mapping->renderer->countPoints());
    state.counters["bytes_per_point"] = mapping->bytesPerPoint;
}

// One pointer move, alternating between two points. Cases: within one cell of the front quad
// (only moved), on one handle, between a handle and a cell (exited, entered, moved each time),
// over the back quad (the front one is tested and missed first), and outside both quads.
void BM_RouteMouseMove(benchmark::State& state) {
    qzHomoUI* front = mapping->renderer->getHomos().back();
    qzHomoUI* back = mapping->renderer->getHomos().front();
    const ofVec2f handle = front->getCtrlRects()[front->getGrid().getNumPoints() / 2]->getCenter();
    const ofVec2f cell = handle + ofVec2f(3, 3);
    const ofVec2f backCell =
        back->getCtrlRects()[back->getGrid().getNumPoints() / 2]->getCenter() + ofVec2f(3, 3);
    ofVec2f from, to;
    switch (state.range(0)) {
    case 0:
        from = cell, to = cell + ofVec2f(0.5f, 0);
        break;
    case 1:
        from = handle, to = handle + ofVec2f(0.5f, 0);
        break;
    case 2:
        from = handle, to = cell;
        break;
    case 3:
        from = backCell, to = backCell + ofVec2f(0.5f, 0);
        break;
    default:
        from = ofVec2f(5, 5), to = ofVec2f(6, 5);
        break;
    }
    static const char* const labels[] = {"in a cell", "on a handle", "handle to cell", "back quad",
                                         "outside"};
    state.SetLabel(labels[state.range(0)]);
    bool flip = false;
    for (auto _ : state) {
        const ofVec2f p = flip ? to : from;
        mapping->move(p.x, p.y);
        flip = !flip;
    }
    reportMapping(state);
}
BENCHMARK(BM_RouteMouseMove)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_SaveLargestMapping(benchmark::State& state) {
    for (auto _ : state)
        mapping->renderer->saveSetting("largest.xml");
    reportMapping(state);
    state.counters["file_bytes"] =
        static_cast<double>(std::filesystem::file_size(ofToDataPath("largest.xml", true)));
}
BENCHMARK(BM_SaveLargestMapping)->Unit(benchmark::kMillisecond)->UseRealTime();

// The load rebuilds both quads with every handle shown, as L does in a show.
void BM_LoadLargestMapping(benchmark::State& state) {
    mapping->renderer->saveSetting("largest.xml");
    for (auto _ : state)
        mapping->renderer->loadSetting("largest.xml");
    reportMapping(state);
}
BENCHMARK(BM_LoadLargestMapping)->Unit(benchmark::kMillisecond)->UseRealTime();

// A drag step on the front quad, then the frame step's rebuild (refresh). Cases: an inner
// handle (mesh only), a corner in rearranged mode (every other point re-derived, then the
// mesh), and an inner handle at the largest texture subdivision a file may give.
void BM_MeshRebuildAfterDrag(benchmark::State& state) {
    qzHomoUI* homo = mapping->renderer->getHomos().back();
    qzHomoGrid saved = homo->getGrid();
    int handle = homo->getGrid().getNumPoints() / 2 + 1;
    if (state.range(0) == 1) {
        homo->setCtrlPntRearrangedByHomo(true);
        handle = homo->getGrid().getTopLeftIndex();
    } else if (state.range(0) == 2) {
        homo->setTexSubdivision(qzMappingLimits::MAX_TEX_SUBDIVISION, qzMappingLimits::MAX_TEX_SUBDIVISION);
    }
    static const char* const labels[] = {"inner handle", "corner, rearranged", "largest subdivision"};
    state.SetLabel(labels[state.range(0)]);
    homo->refresh();
    qzHomoCtrlRect* rect = homo->getCtrlRects()[handle];
    const ofVec2f start = rect->getPosition();
    bool flip = false;
    for (auto _ : state) {
        rect->setPosition(start + ofVec2f(flip ? 0.0f : 1.0f, 0));
        homo->refresh();
        flip = !flip;
    }
    state.counters["mesh_vertices"] = static_cast<double>(homo->getMeshVertices().size());
    homo->setCtrlPntRearrangedByHomo(false);
    homo->setTexSubdivision(25, 25);
    homo->setGrid(saved);
    homo->refresh();
}
BENCHMARK(BM_MeshRebuildAfterDrag)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    char pattern[] = "/tmp/qz_limits_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    ofSetDataPathRoot(std::string(pattern) + "/");
    {
        LargestMapping made;
        mapping = &made;
        std::printf("largest mapping: %lld control points, %.0f heap bytes per point\n",
                    made.renderer->countPoints(), made.bytesPerPoint);
        benchmark::RunSpecifiedBenchmarks();
        mapping = nullptr;
    }
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return 0;
}
