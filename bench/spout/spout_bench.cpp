// Receiving a 1920x1080 frame into a texture against a raw glTexSubImage2D of the same
// pixels, and the time from publishing a frame to a reader seeing it.

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "SpoutConnection.h"
#include "SpoutReceiver.h"
#include "SpoutSender.h"
#include "SpoutTestPattern.h"

namespace {

constexpr unsigned int kWidth = 1920;
constexpr unsigned int kHeight = 1080;

const std::string& benchSpace() {
  static const std::string space = "bench" + std::to_string(getpid());
  return space;
}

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
  SpoutSender sender{benchSpace()};
  SpoutReceiver receiver{benchSpace()};
  GLuint texture = 0;
  char name[256] = "bench";
  unsigned int width = 0, height = 0;

  bool setUp() {
    spout::fillTestPattern(pixels.data(), kWidth, kHeight, 1);
    if (!sender.CreateSender(name, kWidth, kHeight) || !sender.SendImage(pixels.data(), kWidth, kHeight)) return false;
    if (!receiver.CreateReceiver(name, width, height)) return false;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return glGetError() == GL_NO_ERROR;
  }
  ~Scene() {
    if (texture) glDeleteTextures(1, &texture);
  }

  void rawUpload() {
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glFinish();
  }
  bool receive() {
    bool ok = receiver.ReceiveTexture(name, width, height, texture, GL_TEXTURE_RECTANGLE, false, 0);
    glFinish();
    return ok;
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
  for (auto _ : state) scene.rawUpload();
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(scene.pixels.size()));
}
BENCHMARK(BM_RawTexSubImage1080p)->Unit(benchmark::kMillisecond);

void BM_ReceiveTexture1080p(benchmark::State& state) {
  Scene scene;
  if (!ready(state, scene)) return;
  for (auto _ : state)
    if (!scene.receive()) state.SkipWithError("receive failed");
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(scene.pixels.size()));
}
BENCHMARK(BM_ReceiveTexture1080p)->Unit(benchmark::kMillisecond);

// Both, alternating within one run, so the ratio is not skewed by the machine's drift.
void BM_ReceiveOverRaw1080p(benchmark::State& state) {
  Scene scene;
  if (!ready(state, scene)) return;
  using clock = std::chrono::steady_clock;
  double raw = 0, received = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    scene.rawUpload();
    auto t1 = clock::now();
    scene.receive();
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

// From the start of SendImage to a reader in another thread seeing the new frame number.
void BM_PublishToReceivable1080p(benchmark::State& state) {
  std::vector<unsigned char> pixels(std::size_t(kWidth) * kHeight * 4);
  spout::fillTestPattern(pixels.data(), kWidth, kHeight, 1);
  SpoutSender sender(benchSpace());
  spout::Connection connection(benchSpace());
  if (!sender.CreateSender("latency", kWidth, kHeight) || !connection.open("latency")) {
    state.SkipWithError("could not publish or connect");
    return;
  }
  using clock = std::chrono::steady_clock;
  std::atomic<std::uint64_t> seenFrame{connection.latestFrame()};
  std::atomic<std::int64_t> seenAt{0};
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      const std::uint64_t latest = connection.latestFrame();
      if (latest <= seenFrame.load()) continue;
      seenAt = clock::now().time_since_epoch().count();
      seenFrame = latest;  // after the time, which the main thread reads once it sees this
    }
  });
  for (auto _ : state) {
    const std::uint64_t target = sender.GetFrame() + 1;
    const auto start = clock::now();
    sender.SendImage(pixels.data(), kWidth, kHeight);
    while (seenFrame.load() < target) {
    }
    const auto seen = clock::time_point(clock::duration(seenAt.load()));
    state.SetIterationTime(std::chrono::duration<double>(seen - start).count());
  }
  stop = true;
  reader.join();
}
BENCHMARK(BM_PublishToReceivable1080p)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Context gl;
  context = &gl;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
