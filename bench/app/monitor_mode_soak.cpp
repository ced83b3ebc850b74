// Soak: the application with two quads over a 1920x1080 input turns Monitor Mode on and off N
// times (30 by default), as the M key does, and prints the resident memory and the kit's live GL
// objects after every cycle; fails (exit 2) when memory grew by more than 10 MB from the end of
// the first cycle (which makes what the output context needs once: llvmpipe's per-context and
// JIT memory, the allocator's arenas) to the last. Needs a display with two monitors (scripts/xdummy.sh).
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <string>

#include "ofAppRunner.h"
#include "ofFileUtils.h"
#include "ofGLObjects.h"
#include "qzFrame.h"
#include "testApp.h"
#include "qzResidentMemory.h"

#include <GLFW/glfw3.h> // after the kit's headers, which bring GLEW first

namespace {

// Resident set size in MB, from /proc/self/statm, after the allocator has handed its free
// pages back (what is counted is memory still held).
double residentMB() {
    malloc_trim(0);
    return qztest::residentMiB();
}

void key(ofAppGLFWWindow& window, int glfwKey) {
    window.injectKey(glfwKey, 0, GLFW_PRESS, 0);
    window.injectKey(glfwKey, 0, GLFW_RELEASE, 0);
}

} // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 30;
    char pattern[] = "/tmp/qz-soak-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "image");
    std::filesystem::copy_file(QZ_TEST_CARD, root / testApp::PLACEHOLDER_IMAGE);
    ofSetDataPathRoot(root.string() + "/");

    auto window = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(testApp::mainWindowSettings()));
    if (!window) return 1;
    auto app = std::make_shared<testApp>();
    ofRunApp(window, app);
    ofSetFrameRate(0);
    ofGetMainLoop()->pass();
    if (app->monitorRects.size() < 2) {
        std::printf("needs two monitors\n");
        return 1;
    }
    // Two quads with blend bands over a 1920x1080 input.
    ofTexture input;
    input.allocate(1920, 1080, GL_RGBA8);
    inputTextures.clear();
    inputTextures.add(input);
    app->renderer->setTextures(inputTextures);
    app->renderer->add = true;
    for (qzHomoUI* homo : app->renderer->getHomos())
        homo->setOverlap(qzHomoOverlap(0.2f, 0.2f, 0.2f, 0.2f));
    for (int i = 0; i < 3; ++i)
        ofGetMainLoop()->pass();

    const double before = residentMB();
    double start = before, peak = before;
    std::fprintf(stderr, "before: %.1f MB, %s\n", before,
                 (std::ostringstream() << ofGetGLObjectCounts()).str().c_str());
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        key(*window, GLFW_KEY_M);
        for (int i = 0; i < 3; ++i)
            ofGetMainLoop()->pass();
        key(*window, GLFW_KEY_M);
        for (int i = 0; i < 2; ++i)
            ofGetMainLoop()->pass();
        const double now = residentMB();
        peak = std::max(peak, now);
        if (cycle == 1) start = now;
        std::fprintf(stderr, "cycle %2d: %.1f MB, %s\n", cycle, now,
                     (std::ostringstream() << ofGetGLObjectCounts()).str().c_str());
    }
    const double end = residentMB();
    std::fprintf(
        stderr,
        "RSS before %.1f MB, after cycle 1 %.1f MB, after cycle %d %.1f MB (%+.1f MB), peak %.1f MB\n",
        before, start, cycles, end, end - start, peak);

    for (auto& w : std::vector<std::shared_ptr<ofAppGLFWWindow>>(ofGetMainLoop()->getWindows()))
        w->close();
    ofRunMainLoop();
    app.reset();
    std::filesystem::remove_all(root);
    return end - start <= 10.0 ? 0 : 2;
}
