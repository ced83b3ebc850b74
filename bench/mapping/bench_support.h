#pragma once
// What the mapping layer's GL benchmarks share: the input pattern, two steps timed in turn, and
// a hidden window whose context the benchmarks run in.
#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "ofGraphics.h"
#include "ofTexture.h"

namespace qzbench {

// Fills `input` with a width x height RGBA pattern that has no flat areas.
inline void loadPattern(ofTexture& input, int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 37 % 251);
    input.loadData(pixels.data(), width, height, GL_RGBA);
}

// Seconds of CPU the whole process has used, over all its threads (llvmpipe rasterises on
// threads of its own, so this is the figure that holds under load; wall time does not).
inline double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall and process CPU time of a step, in seconds.
struct Cost {
    double wall = 0, cpu = 0;
};

// Runs `step`, timing it both ways into `total`. The step must end with glFinish.
template <typename Step> void timeStep(Cost& total, Step step) {
    using clock = std::chrono::steady_clock;
    const auto w0 = clock::now();
    const double c0 = processCpuSeconds();
    step();
    total.cpu += processCpuSeconds() - c0;
    total.wall += std::chrono::duration<double>(clock::now() - w0).count();
}

// Runs `first` then `second` in every iteration, so that a change in machine load hits both
// alike; returns their total costs.
template <typename First, typename Second>
std::pair<Cost, Cost> costInTurn(benchmark::State& state, First first, Second second) {
    Cost a, b;
    for (auto _ : state) {
        timeStep(a, first);
        timeStep(b, second);
    }
    return {a, b};
}

// The same, wall time only, in seconds.
template <typename First, typename Second>
std::pair<double, double> timeInTurn(benchmark::State& state, First first, Second second) {
    const auto [a, b] = costInTurn(state, first, second);
    return {a.wall, b.wall};
}

// Times `step` alone in every iteration; counters: per iteration CPU and wall ms.
template <typename Step> void costAlone(benchmark::State& state, Step step) {
    Cost c;
    for (auto _ : state)
        timeStep(c, step);
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = n > 0 ? c.cpu / n * 1e3 : 0;
    state.counters["wall_ms"] = n > 0 ? c.wall / n * 1e3 : 0;
}

// Counters of `subject` against `unit` timed in turn: per iteration in ms, and the ratios
// (CPU time first: it is the one that holds under load).
inline void reportInUnits(benchmark::State& state, const Cost& subject, const Cost& unit) {
    const double n = static_cast<double>(state.iterations());
    if (n <= 0) return;
    state.counters["cpu_ms"] = subject.cpu / n * 1e3;
    state.counters["wall_ms"] = subject.wall / n * 1e3;
    state.counters["unit_cpu_ms"] = unit.cpu / n * 1e3;
    state.counters["unit_wall_ms"] = unit.wall / n * 1e3;
    state.counters["cpu_ratio"] = unit.cpu > 0 ? subject.cpu / unit.cpu : 0;
    state.counters["wall_ratio"] = unit.wall > 0 ? subject.wall / unit.wall : 0;
}

// Runs the benchmarks in a hidden window's GL context, with `*scene` pointing at a Scene made
// in it for their duration. Returns the process's exit status.
template <typename Scene> int runInHiddenWindow(int argc, char** argv, const char* name, Scene*& scene) {
    benchmark::Initialize(&argc, argv);
    if (!glfwInit()) {
        std::fprintf(stderr, "%s: no display for a GL context\n", name);
        return 1;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, name, nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "%s: no GL context\n", name);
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

} // namespace qzbench
