// Grid work done on an operator's action: an overlap change re-lays the grid and re-fits the
// homography; a split doubles rows or columns. Each should stay well under 0.1 ms.
#include <benchmark/benchmark.h>

#include "qzHomoGrid.h"

namespace {

const qzHomoOverlap overlapA(0.2f, 0.3f, 0.25f, 0.4f);
const qzHomoOverlap overlapB(0.45f, 0.1f, 0.5f, 0.15f);

// update with a changed overlap on an 8 x 8 grid (alternating between two overlaps).
void updateChangedOverlap8x8(benchmark::State& state) {
    qzHomoGrid grid;
    grid.setup(8, 8, overlapA, ofRectangle(0, 0, 1, 1));
    bool flip = false;
    for (auto _ : state) {
        grid.update(flip ? overlapA : overlapB);
        flip = !flip;
        benchmark::DoNotOptimize(grid.getPoint(0));
    }
}
BENCHMARK(updateChangedOverlap8x8)->Unit(benchmark::kMicrosecond);

// The subdivisions of a 16 x 16 grid with borders; each iteration starts from a copy.
template <bool (qzHomoGrid::*... Steps)()> void subdivide16x16(benchmark::State& state) {
    qzHomoGrid base;
    base.setup(16, 16, overlapA, ofRectangle(0, 0, 1, 1));
    for (auto _ : state) {
        qzHomoGrid grid = base;
        ((grid.*Steps)(), ...);
        benchmark::DoNotOptimize(grid.getPoint(0));
    }
}
BENCHMARK_TEMPLATE(subdivide16x16, &qzHomoGrid::subdivideRows)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(subdivide16x16, &qzHomoGrid::subdivideColumns)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(subdivide16x16, &qzHomoGrid::subdivideRows, &qzHomoGrid::subdivideColumns)
    ->Unit(benchmark::kMicrosecond);

// The copy alone, to read the subdivisions' own share off the figures above.
void copy16x16(benchmark::State& state) {
    qzHomoGrid base;
    base.setup(16, 16, overlapA, ofRectangle(0, 0, 1, 1));
    for (auto _ : state) {
        qzHomoGrid grid = base;
        benchmark::DoNotOptimize(grid.getPoint(0));
    }
}
BENCHMARK(copy16x16)->Unit(benchmark::kMicrosecond);

} // namespace
