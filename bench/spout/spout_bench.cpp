// Per 1920x1080 frame: receiving it over PipeWire into a texture (the data thread's copy, the
// upload, glFinish) against uploading the same pixels from memory into a texture of the same
// kind (glFinish), timed in turn in this process. The producer is another process on a private
// daemon this benchmark starts: the sender tool (RGBA) or GStreamer's videotestsrc (BGRx), so
// that the process CPU time counted here is the receiving side's alone. Run it with a display.
//
// Counters per frame: receive_cpu_ms is the GL thread's CPU in the call that wrote the frame
// (with glFinish) plus what PipeWire's threads in this process spent over the run (the data
// thread's copy runs outside the call); receive_wall_ms is that call's wall time, which includes
// any wait for the data thread's copy; memory_* is the upload from memory. cpu_ratio (receive
// over memory CPU) is the figure to judge: goal at most 1.3. An upload alone keeps llvmpipe's
// threads idle, so the GL thread's own clock is the whole of it, and it does not count the
// data thread twice when the two overlap. The polls for the next frame are left out.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "SpoutReceiver.h"
#include "SpoutTestPattern.h"
#include "bench_support.h"
#include "qzPipeWireDaemon.h"

namespace {

constexpr unsigned int kWidth = 1920;
constexpr unsigned int kHeight = 1080;

struct Scene {};
Scene* scene = nullptr;

// A producer of 1920x1080 frames at 60 fps in a child process.
std::vector<std::string> producer(int kind, const std::string& name) {
    if (kind == 0) return {QZ_SPOUT_SENDER, "--name", name, "--size", "1920x1080", "--fps", "60"};
    return {"gst-launch-1.0",
            "-q",
            "videotestsrc",
            "is-live=true",
            "pattern=ball",
            "!",
            "video/x-raw,format=BGRx,width=1920,height=1080,framerate=60/1",
            "!",
            "pipewiresink",
            "mode=provide",
            "stream-properties=p,node.name=" + name};
}

// CPU seconds spent by this process's threads other than the main one and llvmpipe's: the
// PipeWire threads (from /proc/self/task/*/schedstat, in nanoseconds).
double helperThreadsCpuSeconds() {
    double total = 0;
    const std::string self = std::to_string(getpid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string tid = task.path().filename().string();
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (tid == self || comm.rfind("llvmpipe", 0) == 0) continue;
        double ns = 0;
        std::ifstream(task.path() / "schedstat") >> ns;
        total += ns * 1e-9;
    }
    return total;
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Wall time and this thread's CPU time of `step`, added to `total`.
template <typename Step> void timeOnThread(qzbench::Cost& total, Step step) {
    const auto w0 = std::chrono::steady_clock::now();
    const double c0 = threadCpuSeconds();
    step();
    total.cpu += threadCpuSeconds() - c0;
    total.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
}

GLuint makeTexture() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return texture;
}

// Argument: the producer (0: the sender tool, 1: GStreamer).
void BM_ReceiveAgainstMemory(benchmark::State& state) {
    const int kind = int(state.range(0));
    const std::string name = "qz-spout-bench-" + std::to_string(getpid()) + "-" + std::to_string(kind);
    qztest::ChildProcess child(producer(kind, name));
    SpoutReceiver receiver;
    char wanted[256] = {};
    name.copy(wanted, sizeof wanted - 1);
    unsigned int width = 0, height = 0;
    if (!qztest::waitUntil([&] { return receiver.CreateReceiver(wanted, width, height); })) {
        state.SkipWithError("the producer never connected");
        return;
    }
    if (width != kWidth || height != kHeight) {
        state.SkipWithError("the producer's size is not 1920x1080");
        return;
    }
    const GLuint received = makeTexture(), fromMemory = makeTexture();
    // The same pixels in the same layout as the producer sends them.
    std::vector<unsigned char> pixels(std::size_t(kWidth) * kHeight * 4);
    spout::fillTestPattern(pixels.data(), kWidth, kHeight, 1);
    const GLenum memoryFormat = kind == 0 ? GL_RGBA : GL_BGRA;
    auto receive = [&] {
        return receiver.ReceiveTexture(wanted, width, height, received, GL_TEXTURE_RECTANGLE, false, 0);
    };
    // A first frame, before timing.
    if (!qztest::waitUntil([&] { return receive() && receiver.IsFrameNew(); })) {
        state.SkipWithError("no frame");
        return;
    }
    qzbench::Cost receiving, memory;
    const double helpersStart = helperThreadsCpuSeconds();
    for (auto _ : state) {
        // Waits for the next frame asleep: a poll costs next to nothing when there is none.
        bool wrote = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!wrote && std::chrono::steady_clock::now() < until) {
            qzbench::Cost call;
            timeOnThread(call, [&] {
                if (!receive()) return;
                wrote = receiver.IsFrameNew();
                if (wrote) glFinish();
            });
            if (wrote) {
                receiving.wall += call.wall;
                receiving.cpu += call.cpu;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (!wrote) {
            state.SkipWithError("the producer stopped sending");
            break;
        }
        timeOnThread(memory, [&] {
            glBindTexture(GL_TEXTURE_RECTANGLE, fromMemory);
            glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, kWidth, kHeight, memoryFormat, GL_UNSIGNED_BYTE,
                            pixels.data());
            glBindTexture(GL_TEXTURE_RECTANGLE, 0);
            glFinish();
        });
    }
    const double helpers = helperThreadsCpuSeconds() - helpersStart;
    const double n = double(state.iterations());
    if (n > 0) {
        const double receiveCpu = (receiving.cpu + helpers) / n;
        state.counters["receive_cpu_ms"] = receiveCpu * 1e3;
        state.counters["pipewire_threads_cpu_ms"] = helpers / n * 1e3;
        state.counters["receive_wall_ms"] = receiving.wall / n * 1e3;
        state.counters["memory_cpu_ms"] = memory.cpu / n * 1e3;
        state.counters["memory_wall_ms"] = memory.wall / n * 1e3;
        state.counters["cpu_ratio"] = memory.cpu > 0 ? receiveCpu * n / memory.cpu : 0;
    }
    glDeleteTextures(1, &received);
    glDeleteTextures(1, &fromMemory);
    receiver.ReleaseReceiver();
    child.stop();
}
BENCHMARK(BM_ReceiveAgainstMemory)
    ->ArgName("gstreamer")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qztest::PipeWireDaemon daemon; // before anything connects: this process and its children use it
    if (!daemon.ready()) {
        std::fprintf(stderr, "spout_bench: the private pipewire daemon did not start\n");
        return 1;
    }
    return qzbench::runInHiddenWindow(argc, argv, "spout_bench", scene);
}
