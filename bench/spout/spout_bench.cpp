// Receiving a 1920x1080 frame over PipeWire into a texture against a raw glTexSubImage2D of
// the same pixels, with the sender in this process. Needs a reachable PipeWire daemon (the
// environment's, e.g. one that scripts/run.sh started) and a display.

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "SpoutReceiver.h"
#include "SpoutSender.h"
#include "SpoutTestPattern.h"

namespace {

constexpr unsigned int kWidth = 1920;
constexpr unsigned int kHeight = 1080;

// A hidden window whose context stays current for the whole run.
struct Context {
    GLFWwindow* window = nullptr;
    Context() {
        if (!glfwInit()) return;
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = glfwCreateWindow(64, 64, "spout bench", nullptr, nullptr);
        if (!window) return;
        glfwMakeContextCurrent(window);
        glewExperimental = GL_TRUE;
        if (glewInit() != GLEW_OK) window = nullptr;
    }
    ~Context() {
        if (window) glfwDestroyWindow(window);
        glfwTerminate();
    }
};

// Pixels, a sender publishing them, a rectangle texture of their size.
struct Scene {
    std::vector<unsigned char> pixels = std::vector<unsigned char>(std::size_t(kWidth) * kHeight * 4);
    SpoutSender sender;
    SpoutReceiver receiver;
    GLuint texture = 0;
    char name[256] = "bench";
    unsigned int width = 0, height = 0;

    bool setUp() {
        spout::fillTestPattern(pixels.data(), kWidth, kHeight, 1);
        if (!sender.CreateSender(name, kWidth, kHeight) || !sender.SendImage(pixels.data(), kWidth, kHeight))
            return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!receiver.CreateReceiver(name, width, height))
            if (std::chrono::steady_clock::now() > until) return false;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        return glGetError() == GL_NO_ERROR;
    }
    ~Scene() {
        if (texture) glDeleteTextures(1, &texture);
    }

    void rawUpload() {
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels.data());
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glFinish();
    }
    // A new frame to receive: the receiver writes a frame it already has only once.
    void publish() { sender.SendImage(pixels.data(), kWidth, kHeight); }
    bool receive() {
        bool ok = receiver.ReceiveTexture(name, width, height, texture, GL_TEXTURE_RECTANGLE, false, 0);
        glFinish();
        return ok;
    }
    // Receives until a call writes the frame published last (frames arrive on PipeWire's thread).
    bool receiveNew() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until)
            if (!receive() || receiver.IsFrameNew()) return receiver.IsFrameNew();
        return false;
    }
};

Context* context = nullptr;

bool ready(benchmark::State& state, Scene& scene) {
    if (!context || !context->window) {
        state.SkipWithError("no GL context (is DISPLAY set?)");
        return false;
    }
    if (!scene.setUp()) {
        state.SkipWithError("could not publish or connect");
        return false;
    }
    return true;
}

void BM_RawTexSubImage1080p(benchmark::State& state) {
    Scene scene;
    if (!ready(state, scene)) return;
    for (auto _ : state)
        scene.rawUpload();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(scene.pixels.size()));
}
BENCHMARK(BM_RawTexSubImage1080p)->Unit(benchmark::kMillisecond);

// Both, alternating within one run, so the ratio is not skewed by the machine's drift.
void BM_ReceiveOverRaw1080p(benchmark::State& state) {
    Scene scene;
    if (!ready(state, scene)) return;
    using clock = std::chrono::steady_clock;
    double raw = 0, received = 0;
    for (auto _ : state) {
        scene.publish();
        auto t0 = clock::now();
        scene.rawUpload();
        auto t1 = clock::now();
        // Includes the wait for PipeWire's delivery: a figure to narrow down, not a bound.
        if (!scene.receiveNew()) state.SkipWithError("no new frame");
        auto t2 = clock::now();
        raw += std::chrono::duration<double, std::milli>(t1 - t0).count();
        received += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["raw_ms"] = raw / n;
    state.counters["receive_ms"] = received / n;
    state.counters["ratio"] = raw > 0 ? received / raw : 0;
}
BENCHMARK(BM_ReceiveOverRaw1080p)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Context gl;
    context = &gl;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
