// qz_spout_sender: publishes a moving test pattern, or a PNG image, as a PipeWire video
// source named NAME until SIGINT or SIGTERM. SIGUSR1 switches between --size and --alt-size.
// The daemon is the one the environment names (XDG_RUNTIME_DIR, PIPEWIRE_REMOTE).
//
//   qz_spout_sender [--name NAME] [--size WxH] [--fps RATE] [--png FILE]
//                   [--alt-size WxH] [--frames N]

#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "SpoutSender.h"
#include "SpoutTestPattern.h"
#include "SpoutUtils.h"

namespace {

// Set only by onStop; the frame loop tests it before each frame and while it waits between frames.
volatile sig_atomic_t stopRequested = 0;
// Set by onSwitch; the loop clears it at the top of every pass, so a SIGUSR1 arriving with no
// alternate size is dropped, not kept for later.
volatile sig_atomic_t switchRequested = 0;

void onStop(int) {
    stopRequested = 1;
}
void onSwitch(int) {
    switchRequested = 1;
}

// altWidth 0 means no second size, which turns SIGUSR1 into a no-op.
struct Options {
    std::string name = "qz test pattern";
    std::string png;
    unsigned int width = 640, height = 360;
    unsigned int altWidth = 0, altHeight = 0;
    double fps = 30.0;
    unsigned long long frames = 0; // 0: until stopped
};

// The trailing %c makes input such as "640x360p" match three items and fail, so only an exact
// "WxH" with both sides from 1 to spout::kMaxDimension passes.
bool parseSize(const char* text, unsigned int& w, unsigned int& h) {
    char tail = 0;
    return std::sscanf(text, "%ux%u%c", &w, &h, &tail) == 2 && w >= 1 && h >= 1 &&
           w <= spout::kMaxDimension && h <= spout::kMaxDimension;
}

// Prints to stderr and returns exit code 2, so callers can write return usage(...).
int usage(const char* problem) {
    std::fprintf(stderr,
                 "qz_spout_sender: %s\n"
                 "usage: qz_spout_sender [--name NAME] [--size WxH] [--fps RATE] [--png FILE]\n"
                 "                       [--alt-size WxH] [--frames N]\n",
                 problem);
    return 2;
}

// Splits seconds into whole and fractional parts, e.g. 0.0333 gives tv_sec 0 and tv_nsec 33300000.
void sleepSeconds(double seconds) {
    if (seconds <= 0) return;
    timespec span{};
    span.tv_sec = time_t(seconds);
    span.tv_nsec = long((seconds - double(span.tv_sec)) * 1e9);
    nanosleep(&span, nullptr); // a signal ends it early, which is what we want
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    // Every option takes a value, so each flag consumes the next argument; a flag given last fails
    // as missing its value, while --help exits 0 before that check.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") {
            usage("publishes frames under a sender name");
            return 0;
        }
        if (!value) return usage(("missing value for " + arg).c_str());
        ++i;
        if (arg == "--name")
            options.name = value;
        else if (arg == "--png")
            options.png = value;
        else if (arg == "--size") {
            if (!parseSize(value, options.width, options.height)) return usage("bad --size");
        } else if (arg == "--alt-size") {
            if (!parseSize(value, options.altWidth, options.altHeight)) return usage("bad --alt-size");
        } else if (arg == "--fps") {
            options.fps = std::atof(value);
            if (!(options.fps > 0 && options.fps <= 1000)) return usage("bad --fps");
        } else if (arg == "--frames") {
            // Unchecked: text that is not a number parses as 0, which means run until stopped.
            options.frames = std::strtoull(value, nullptr, 10);
        } else {
            return usage(("unknown option " + arg).c_str());
        }
    }
    if (options.name.empty()) return usage("the name must not be empty");

    std::vector<unsigned char> image;
    if (!options.png.empty()) {
        int w = 0, h = 0, channels = 0;
        // Four channels are forced, so the buffer is RGBA whatever the file holds, matching the
        // width*height*4 layout sent below.
        unsigned char* data = stbi_load(options.png.c_str(), &w, &h, &channels, 4);
        if (!data) {
            std::fprintf(stderr, "qz_spout_sender: cannot read %s: %s\n", options.png.c_str(),
                         stbi_failure_reason());
            return 1;
        }
        image.assign(data, data + std::size_t(w) * h * 4);
        stbi_image_free(data);
        if (w < 1 || h < 1 || unsigned(w) > spout::kMaxDimension || unsigned(h) > spout::kMaxDimension) {
            std::fprintf(stderr, "qz_spout_sender: %s is %dx%d, larger than allowed\n", options.png.c_str(),
                         w, h);
            return 1;
        }
        options.width = unsigned(w);
        options.height = unsigned(h);
        // A PNG has one fixed size, so the alternate size is cleared and SIGUSR1 does nothing.
        options.altWidth = options.altHeight = 0;
    }

    // One struct serves all three signals; only the handler changes before SIGUSR1.
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = onSwitch;
    sigaction(SIGUSR1, &action, nullptr);

    SpoutSender sender;
    if (!sender.CreateSender(options.name.c_str(), options.width, options.height)) {
        std::fprintf(stderr, "qz_spout_sender: cannot publish '%s' (no PipeWire daemon reachable)\n",
                     spout::printableName(options.name).c_str());
        return 1;
    }
    std::printf("qz_spout_sender: publishing '%s' %ux%u at %g fps\n",
                spout::printableName(sender.GetName()).c_str(), options.width, options.height, options.fps);
    std::fflush(stdout);

    // The size currently sent; pixels is regrown on every switch.
    unsigned int width = options.width, height = options.height;
    std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
    const double period = 1.0 / options.fps;
    // The time the next frame is due, on the same monotonic clock the wait loop reads.
    double next = double(spout::monotonicNs()) * 1e-9;
    unsigned long long sent = 0;
    while (!stopRequested && (options.frames == 0 || sent < options.frames)) {
        const bool switching = switchRequested && options.altWidth;
        switchRequested = 0;
        if (switching) {
            // From the main size go to the alternate, from any other size back to main; with
            // --size 640x360 --alt-size 320x180, the first SIGUSR1 gives 320x180, the second
            // 640x360.
            const bool atMain = width == options.width && height == options.height;
            width = atMain ? options.altWidth : options.width;
            height = atMain ? options.altHeight : options.height;
            pixels.assign(std::size_t(width) * height * 4, 0);
            std::printf("qz_spout_sender: size %ux%u\n", width, height);
            std::fflush(stdout);
        }
        // A PNG is sent from the same loaded buffer every frame; otherwise the pattern is redrawn,
        // seeded with the sender's next frame number.
        const unsigned char* frame = image.data();
        if (image.empty()) {
            spout::fillTestPattern(pixels.data(), width, height, std::uint32_t(sender.GetFrame() + 1));
            frame = pixels.data();
        }
        if (!sender.SendImage(frame, width, height)) {
            std::fprintf(stderr, "qz_spout_sender: publishing failed\n");
            return 1;
        }
        ++sent;
        // Deadlines advance from the previous deadline, not from now, so at 30 fps frames stay on
        // a 33.3 ms grid despite jitter in send time.
        next += period;
        for (;;) {
            const double now = double(spout::monotonicNs()) * 1e-9;
            // A pending signal ends the wait at once, so stop and switch need not wait out the
            // period.
            if (stopRequested || switchRequested || now >= next) {
                // At 30 fps, a 100 ms stall puts now past next plus one period; next resets to
                // now, so the following frame goes out at once instead of a burst of three.
                if (now > next + period) next = now; // fell behind: do not race to catch up
                break;
            }
            sleepSeconds(next - now);
        }
    }
    // Reached on stop or after --frames frames; a failed send returns earlier without this call.
    sender.ReleaseSender();
    return 0;
}
