// Resident memory of the whole application against the frame memory budget: a 1920x1080 input,
// then "Add" up to 256 quads, a few passes after each, as an operator would. Prints the resident
// memory and the budget in use every 32 quads; exits 2 when the process grew by more than 1.25
// times the budget. Run with a display, e.g. build/bench/app/app_memory_bench.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ofAppRunner.h"
#include "ofFileUtils.h"
#include "ofFrameMemory.h"
#include "ofLog.h"
#include "testApp.h"
#include "qzResidentMemory.h"

namespace {

using qztest::residentMiB;

double mib(std::uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

} // namespace

int main() {
    char pattern[] = "/tmp/qz-app-memory-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "image");
    std::filesystem::copy_file(QZ_TEST_CARD, root / testApp::PLACEHOLDER_IMAGE);
    ofSetDataPathRoot(root.string() + "/");
    std::filesystem::create_directories(root / "settings"); // a sender no one publishes
    std::ofstream(root / testApp::SPOUT_SETTINGS_PATH)
        << "<SPOUT><NAME>app memory bench " << getpid() << "</NAME></SPOUT>";
    const double start = residentMiB();

    auto window = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(testApp::mainWindowSettings()));
    if (!window) return 1;
    auto app = std::make_shared<testApp>();
    ofRunApp(window, app);
    ofSetFrameRate(0);
    ofGetMainLoop()->pass();
    ofTexture input;
    input.allocate(1920, 1080, GL_RGBA8);
    inputTextures.clear();
    inputTextures.add(input);
    app->renderer->setTextures(inputTextures);
    for (int i = 0; i < 3; ++i)
        ofGetMainLoop()->pass();
    const double before = residentMiB();
    std::printf("resident %.1f MiB before the window, %.1f MiB with one quad\n", start, before);
    std::printf("%6s %14s %14s %8s\n", "quads", "resident MiB", "budget MiB", "ratio");
    ofSetLogLevel(OF_LOG_FATAL_ERROR); // the buffers past the budget are refused, as expected
    double worst = 0;
    const ofFrameMemory& budget = ofFrameMemory::process();
    while (app->renderer->getHomos().size() < 256) {
        app->renderer->add = true;
        for (int i = 0; i < 2; ++i)
            ofGetMainLoop()->pass();
        const std::size_t n = app->renderer->getHomos().size();
        if (n % 32 == 0) {
            const double grown = residentMiB() - start;
            worst = std::max(worst, grown / mib(budget.budget()));
            std::printf("%6zu %14.1f %14.1f %8.2f\n", n, grown, mib(budget.used()),
                        grown / mib(budget.budget()));
            std::fflush(stdout);
        }
    }
    std::printf("budget %.0f MiB; goal: the process grows by at most 1.25 x the budget\n",
                mib(budget.budget()));
    for (auto& w : std::vector<std::shared_ptr<ofAppGLFWWindow>>(ofGetMainLoop()->getWindows()))
        w->close();
    ofRunMainLoop();
    app.reset();
    std::filesystem::remove_all(root);
    return worst <= 1.25 ? 0 : 2;
}
