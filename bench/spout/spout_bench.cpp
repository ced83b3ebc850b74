// Receiving a 1920x1080 frame into a texture against a raw glTexSubImage2D of the same
// pixels, the copy out of a segment (pread, as the reader does, against memcpy from a
// mapping), and the time from publishing a frame to a reader seeing it.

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
  // A new frame to receive: the receiver writes a frame it already has only once.
  void publish() { sender.SendImage(pixels.data(), kWidth, kHeight); }
  bool receive() {
    bool ok = receiver.ReceiveTexture(name, width, height, texture, GL_TEXTURE_RECTANGLE, false, 0);
    glFinish();
    return ok;
  }
};

Context* context = nullptr;

// Milliseconds of CPU time of the whole process (llvmpipe's threads included).
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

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
  for (auto _ : state) {
    state.PauseTiming();
    scene.publish();
    state.ResumeTiming();
    if (!scene.receive() || !scene.receiver.IsFrameNew()) state.SkipWithError("receive failed");
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(scene.pixels.size()));
}
BENCHMARK(BM_ReceiveTexture1080p)->Unit(benchmark::kMillisecond);

// A pass whose sender has published nothing new: nothing is copied or uploaded.
void BM_ReceiveTextureUnchanged1080p(benchmark::State& state) {
  Scene scene;
  if (!ready(state, scene)) return;
  scene.receive();
  for (auto _ : state)
    if (!scene.receive() || scene.receiver.IsFrameNew()) state.SkipWithError("an unchanged frame was written");
}
BENCHMARK(BM_ReceiveTextureUnchanged1080p)->Unit(benchmark::kMicrosecond);

// The copy of one frame out of the segment: pread from its descriptor (what the reader does:
// a file cut under it gives a short read) against memcpy from a mapping (which would fault).
struct SegmentCopy {
  std::vector<unsigned char> pixels = std::vector<unsigned char>(std::size_t(kWidth) * kHeight * 4);
  std::vector<unsigned char> out = std::vector<unsigned char>(pixels.size());
  SpoutSender sender{benchSpace()};
  int fd = -1;
  const unsigned char* mapped = nullptr;
  std::size_t bytes = 0;
  std::uint64_t slot = 0;
  bool setUp() {
    spout::fillTestPattern(pixels.data(), kWidth, kHeight, 1);
    if (!sender.CreateSender("copy", kWidth, kHeight) || !sender.SendImage(pixels.data(), kWidth, kHeight)) return false;
    fd = shm_open(sender.GetSegmentName().c_str(), O_RDONLY, 0);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return false;
    bytes = std::size_t(st.st_size);
    void* view = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) return false;
    mapped = static_cast<const unsigned char*>(view);
    slot = spout::kHeaderBytes + (sender.GetFrame() % spout::kSlotCount) * spout::slotStrideFor(kWidth, kHeight);
    return true;
  }
  ~SegmentCopy() {
    if (mapped) munmap(const_cast<unsigned char*>(mapped), bytes);
    if (fd >= 0) close(fd);
  }
};

void BM_CopyFromSegmentMemcpy1080p(benchmark::State& state) {
  SegmentCopy copy;
  if (!copy.setUp()) return state.SkipWithError("could not publish");
  for (auto _ : state) {
    std::memcpy(copy.out.data(), copy.mapped + copy.slot, copy.out.size());
    benchmark::DoNotOptimize(copy.out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(copy.out.size()));
}
BENCHMARK(BM_CopyFromSegmentMemcpy1080p)->Unit(benchmark::kMillisecond);

void BM_CopyFromSegmentPread1080p(benchmark::State& state) {
  SegmentCopy copy;
  if (!copy.setUp()) return state.SkipWithError("could not publish");
  for (auto _ : state) {
    if (pread(copy.fd, copy.out.data(), copy.out.size(), off_t(copy.slot)) != ssize_t(copy.out.size()))
      state.SkipWithError("short read");
    benchmark::DoNotOptimize(copy.out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(copy.out.size()));
}
BENCHMARK(BM_CopyFromSegmentPread1080p)->Unit(benchmark::kMillisecond);

// The reader's copy then upload against the upload straight from a mapping that it replaced,
// in turn after each newly published frame (so neither reads memory the other warmed).
void BM_PreadUploadOverMappedUpload1080p(benchmark::State& state) {
  Scene scene;
  SegmentCopy copy;
  if (!ready(state, scene)) return;
  if (!copy.setUp()) return state.SkipWithError("could not publish");
  using clock = std::chrono::steady_clock;
  const auto upload = [&](const unsigned char* pixels) {
    glBindTexture(GL_TEXTURE_RECTANGLE, scene.texture);
    glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glFinish();
  };
  double mapped = 0, preadThenUpload = 0, mappedCpu = 0, preadCpu = 0;
  for (auto _ : state) {
    copy.sender.SendImage(copy.pixels.data(), kWidth, kHeight);
    copy.slot = spout::kHeaderBytes + (copy.sender.GetFrame() % spout::kSlotCount) * spout::slotStrideFor(kWidth, kHeight);
    auto t0 = clock::now();
    const double c0 = processCpuMs();
    upload(copy.mapped + copy.slot);
    auto t1 = clock::now();
    const double c1 = processCpuMs();
    copy.sender.SendImage(copy.pixels.data(), kWidth, kHeight);
    copy.slot = spout::kHeaderBytes + (copy.sender.GetFrame() % spout::kSlotCount) * spout::slotStrideFor(kWidth, kHeight);
    auto t2 = clock::now();
    const double c2 = processCpuMs();
    if (pread(copy.fd, copy.out.data(), copy.out.size(), off_t(copy.slot)) != ssize_t(copy.out.size()))
      state.SkipWithError("short read");
    upload(copy.out.data());
    auto t3 = clock::now();
    const double c3 = processCpuMs();
    mapped += std::chrono::duration<double, std::milli>(t1 - t0).count();
    preadThenUpload += std::chrono::duration<double, std::milli>(t3 - t2).count();
    mappedCpu += c1 - c0;
    preadCpu += c3 - c2;
  }
  const double n = double(state.iterations());
  state.counters["mapped_ms"] = mapped / n;
  state.counters["pread_ms"] = preadThenUpload / n;
  state.counters["mapped_cpu_ms"] = mappedCpu / n;
  state.counters["pread_cpu_ms"] = preadCpu / n;
  state.counters["cpu_ratio"] = mappedCpu > 0 ? preadCpu / mappedCpu : 0;
}
BENCHMARK(BM_PreadUploadOverMappedUpload1080p)->Unit(benchmark::kMillisecond);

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
    // Bounded only so that a reader that never sees the frame (a fault) ends the run.
    const auto giveUp = start + std::chrono::seconds(30);
    while (seenFrame.load() < target && clock::now() < giveUp) {
    }
    if (seenFrame.load() < target) {
      state.SkipWithError("the reader never saw the frame");
      break;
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
