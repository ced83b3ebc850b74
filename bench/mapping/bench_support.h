#pragma once
// What the mapping layer's GL benchmarks share: the input pattern, two steps timed in turn, and
// a hidden window whose context the benchmarks run in.
#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <benchmark/benchmark.h>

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
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 37 % 251);
    input.loadData(pixels.data(), width, height, GL_RGBA);
}

// Runs `first` then `second` in every iteration, so that a change in machine load hits both
// alike; returns their total times in seconds.
template <typename First, typename Second>
std::pair<double, double> timeInTurn(benchmark::State& state, First first, Second second) {
    using clock = std::chrono::steady_clock;
    double a = 0, b = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        first();
        const auto t1 = clock::now();
        second();
        const auto t2 = clock::now();
        a += std::chrono::duration<double>(t1 - t0).count();
        b += std::chrono::duration<double>(t2 - t1).count();
    }
    return {a, b};
}

// Runs the benchmarks in a hidden window's GL context, with `*scene` pointing at a Scene made
// in it for their duration. Returns the process's exit status.
template <typename Scene>
int runInHiddenWindow(int argc, char** argv, const char* name, Scene*& scene) {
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

}  // namespace qzbench
