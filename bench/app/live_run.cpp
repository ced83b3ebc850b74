// Live input into the whole application for a while: a 1920x1080 producer at 60 fps in another
// process (the sender tool, or GStreamer's videotestsrc through pipewiresink), on a private
// PipeWire daemon, into the program's own frame loop as it starts (Target FPS 60, one quad).
// Prints, per producer, the frames shown per second and the frames lost, with the machine's load;
// exits 2 when a goal is missed (at least 57 shown per second, at most 2 % lost). Run it with a
// display.
//
//   live_run [--seconds N] [--short] [--producer sender|gstreamer|both] [--target-fps N]
//
// --target-fps sets the renderer's Target FPS (60 as the program starts; 0: passes back to back).
//
// A frame is shown when a pass of the loop wrote it into the input texture (the quads then redo
// their passes and the window swaps). The sender tool's pattern carries its frame number in the
// first pixel, read back after each shown frame: lost frames are the numbers between the first
// and the last shown that were never shown. videotestsrc carries no number: its lost frames are
// 60 a second since the first shown frame less those shown (which also counts frames the
// producer itself failed to make in time).
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SpoutTestPattern.h"
#include "ofAppRunner.h"
#include "ofFileUtils.h"
#include "qzAppStop.h"
#include "qzFrame.h"
#include "qzPipeWireDaemon.h"
#include "testApp.h"

namespace {

constexpr double kRate = 60.0;

std::string machineLoad() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return "load " + one + " " + five + " " + fifteen + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
           " cores";
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The frame number in the first pixel of `texture`, read through a frame buffer of its own.
class FirstPixel {
public:
    ~FirstPixel() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
    }
    std::uint32_t read(const ofTextureData& texture) {
        if (!fbo) glGenFramebuffers(1, &fbo);
        GLint previousRead = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture.textureTarget,
                               texture.textureID, 0);
        unsigned char rgba[4] = {};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
        return spout::testPatternFrame(rgba);
    }

private:
    GLuint fbo = 0;
};

struct Result {
    bool connected = false;
    double seconds = 0;
    long passes = 0, shown = 0, lost = 0, expected = 0;
    long repeats = 0;        // a frame number shown twice (never expected)
    double producerRate = 0; // frames the sender tool made a second (its numbers' span)
    double cpuPerSecond = 0; // this process, all threads
};

std::vector<std::string> producerCommand(bool gstreamer, const std::string& name) {
    if (!gstreamer) return {QZ_SPOUT_SENDER, "--name", name, "--size", "1920x1080", "--fps", "60"};
    return {"gst-launch-1.0",
            "-q",
            "videotestsrc",
            "is-live=true",
            "!",
            "video/x-raw,format=BGRx,width=1920,height=1080,framerate=60/1",
            "!",
            "pipewiresink",
            "mode=provide",
            "stream-properties=p,node.name=" + name};
}

Result run(bool gstreamer, double seconds, int targetFPS) {
    Result result;
    char pattern[] = "/tmp/qz-live-run-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return result;
    const std::filesystem::path root = pattern;
    // No spaces: GStreamer reads the name inside a structure string.
    const std::string name = "qz-live-run-" + std::to_string(getpid()) + (gstreamer ? "-gst" : "-sender");
    ofSetDataPathRoot(root.string() + "/");
    std::filesystem::create_directories(root / "image");
    std::filesystem::create_directories(root / "settings");
    std::filesystem::copy_file(QZ_TEST_CARD, root / testApp::PLACEHOLDER_IMAGE);
    std::ofstream(root / testApp::SPOUT_SETTINGS_PATH) << "<SPOUT><NAME>" << name << "</NAME></SPOUT>";

    qztest::ChildProcess producer(producerCommand(gstreamer, name), root.string() + "/producer.log");
    auto window = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(testApp::mainWindowSettings()));
    auto app = std::make_shared<testApp>();
    ofRunApp(window, app);
    ofGetMainLoop()->pass();
    app->renderer->targetFPS = targetFPS;
    // Until the first frame is on screen (the producer and the daemon may be slow under load).
    result.connected = qztest::waitUntil(
        [&] {
            ofGetMainLoop()->pass();
            return app->receiver->isFrameNew();
        },
        60.0);
    if (result.connected) {
        FirstPixel firstPixel;
        std::set<std::uint32_t> numbers;
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = processCpuSeconds();
        double elapsed = 0;
        while (elapsed < seconds) {
            ofGetMainLoop()->pass();
            ++result.passes;
            if (app->receiver->isFrameNew()) {
                ++result.shown;
                if (!gstreamer) {
                    window->makeCurrent();
                    if (!numbers.insert(firstPixel.read(app->receiver->texture.getTextureData())).second)
                        ++result.repeats;
                }
            }
            elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        result.seconds = elapsed;
        result.cpuPerSecond = (processCpuSeconds() - cpu0) / elapsed;
        if (!gstreamer && !numbers.empty()) {
            const long span = long(*numbers.rbegin() - *numbers.begin()) + 1;
            result.expected = span;
            result.lost = span - long(numbers.size());
            result.producerRate = double(span) / elapsed;
        } else {
            result.expected = long(kRate * elapsed);
            result.lost = std::max(0L, result.expected - result.shown);
        }
    }
    qzStopApp(app, window);
    producer.stop();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    std::string which = "both";
    int targetFPS = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--short") {
            seconds = 5;
        } else if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--target-fps" && i + 1 < argc) {
            targetFPS = std::atoi(argv[++i]);
        } else if (arg == "--producer" && i + 1 < argc) {
            which = argv[++i];
        } else {
            std::fprintf(stderr, "usage: live_run [--seconds N] [--short] [--producer sender|gstreamer|both] "
                                 "[--target-fps N]\n");
            return 1;
        }
    }
    qztest::PipeWireDaemon daemon; // the app's receiver and the producers reach this one only
    if (!daemon.ready()) {
        std::fprintf(stderr, "live_run: the private pipewire daemon did not start\n");
        return 1;
    }
    bool met = true;
    for (const bool gstreamer : {false, true}) {
        if (which != "both" && (which == "gstreamer") != gstreamer) continue;
        const char* label = gstreamer ? "gstreamer" : "sender tool";
        const std::string before = machineLoad();
        const Result r = run(gstreamer, seconds, targetFPS);
        if (!r.connected) {
            std::printf("%-11s: never connected\n", label);
            met = false;
            continue;
        }
        const double fps = double(r.shown) / r.seconds;
        const double lostShare = r.expected > 0 ? 100.0 * double(r.lost) / double(r.expected) : 0;
        std::printf("%-11s: Target FPS %d, %.1f s, %ld shown (%.2f per second), %ld of %ld lost (%.2f %%), "
                    "%ld repeated; "
                    "loop %.1f passes/s, CPU %.2f s/s",
                    label, targetFPS, r.seconds, r.shown, fps, r.lost, r.expected, lostShare, r.repeats,
                    double(r.passes) / r.seconds, r.cpuPerSecond);
        if (!gstreamer) std::printf(", sender made %.2f frames/s", r.producerRate);
        std::printf("\n             %s before, %s after\n", before.c_str(), machineLoad().c_str());
        std::fflush(stdout);
        met = met && fps >= 57.0 && lostShare <= 2.0;
    }
    return met ? 0 : 2;
}
