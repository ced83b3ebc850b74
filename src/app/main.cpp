// The program's entry: the data folder, the main window, the application object, the kit's loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ofAppRunner.h"
#include "ofDataFolder.h"
#include "ofFileUtils.h"
#include "ofLog.h"
#include "testApp.h"

namespace {

// A command line or data folder that cannot work: restarting will not help.
constexpr int kUsageStatus = 2;

const char* const kUsage =
    "usage: qzmapper [--data FOLDER]\n"
    "  --data FOLDER  read and write the program's files in FOLDER (also QZ_DATA_DIR)\n";

// `--data FOLDER` (or `--data=FOLDER`) and `--help`; false on anything else.
bool readArguments(int argc, char** argv, std::string& data, bool& help, std::string& problem) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            help = true;
        } else if (std::strcmp(arg, "--data") == 0 || std::strncmp(arg, "--data=", 7) == 0) {
            data = arg[6] == '=' ? arg + 7 : (i + 1 < argc ? argv[++i] : "");
            if (data.empty()) problem = "--data needs a folder";
        } else {
            problem = std::string("unknown argument \"") + arg + "\"";
        }
        if (!problem.empty()) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string given;
    bool help = false;
    std::string problem;
    if (!readArguments(argc, argv, given, help, problem)) {
        std::fprintf(stderr, "qzmapper: %s\n%s", problem.c_str(), kUsage);
        return kUsageStatus;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return EXIT_SUCCESS;
    }
    const ofDataFolder data = ofFindDataFolder(ofDataFolderSearch::fromProcess("qzmapper", given));
    if (data.root.empty()) {
        ofLogError("qzmapper") << data.error;
        return kUsageStatus;
    }
    ofSetDataPathRoot(data.root);
    ofLogNotice("qzmapper") << "data folder \"" << data.root << "\" (" << data.origin << ")"
                            << (data.seeded > 0 ? ", " + std::to_string(data.seeded) + " defaults copied in"
                                                : "");

    std::shared_ptr<ofAppBaseWindow> window = ofCreateWindow(testApp::mainWindowSettings());
    if (!window) {
        // A supervisor restarts a show that failed: no window must not look like a closed one.
        ofLogError("qzmapper") << "no main window (no display, or GLFW could not start): ending with status "
                               << EXIT_FAILURE;
        return EXIT_FAILURE;
    }
    auto app = std::make_shared<testApp>();
    ofRunApp(window, app);
    return ofRunMainLoop();
}
