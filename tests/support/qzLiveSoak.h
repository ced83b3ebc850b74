#pragma once
// The application with a live input, cycled by keys, and its resident memory: what the soak tool
// and its short test share. The sender is the sender tool in a child process (its memory is not
// this process's), on the daemon this process points at.
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ofAppRunner.h"
#include "ofFileUtils.h"
#include "qzAppStop.h"
#include "qzPipeWireDaemon.h"
#include "qzResidentMemory.h"
#include "testApp.h"

#include <GLFW/glfw3.h> // after the kit's headers, which bring GLEW first

namespace qztest {

// Resident memory of this process in MB.
inline double residentMB() {
    return residentMiB();
}

class LiveSoak {
public:
    // Starts the sender tool (`senderTool`) at 1920x1080 and the application over a temporary
    // data folder whose sender-name file names it, then waits for its first frame on screen.
    bool start(const std::string& senderTool, const std::string& placeholder) {
        char pattern[] = "/tmp/qz-live-soak-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return false;
        root = pattern;
        ofSetDataPathRoot(root.string() + "/");
        std::filesystem::create_directories(root / "image");
        std::filesystem::create_directories(root / "settings");
        std::filesystem::copy_file(placeholder, root / testApp::PLACEHOLDER_IMAGE);
        const std::string name = "qz live soak " + std::to_string(getpid());
        std::ofstream(root / testApp::SPOUT_SETTINGS_PATH) << "<SPOUT><NAME>" << name << "</NAME></SPOUT>";
        if (!sender.start({senderTool, "--name", name, "--size", "1920x1080", "--fps", "60"})) return false;
        window = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(testApp::mainWindowSettings()));
        if (!window) return false;
        app = std::make_shared<testApp>();
        ofRunApp(window, app);
        ofSetFrameRate(0); // passes back to back
        return frameShown();
    }
    ~LiveSoak() { stop(); }

    void stop() {
        if (app) qzStopApp(app, window);
        sender.stop();
        if (!root.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
            root.clear();
        }
    }

    // A key press and its release, then one pass.
    void key(int glfwKey) {
        window->injectKey(glfwKey, 0, GLFW_PRESS, 0);
        window->injectKey(glfwKey, 0, GLFW_RELEASE, 0);
        ofGetMainLoop()->pass();
    }
    // Passes until a new frame of the sender is on screen.
    bool frameShown() {
        return waitUntil([&] {
            ofGetMainLoop()->pass();
            return app->receiver->isFrameNew();
        });
    }
    // One cycle: L (the sender name read again, a new receiver), then its first frame shown.
    bool reload() {
        key(GLFW_KEY_L);
        return frameShown();
    }

    std::shared_ptr<ofAppGLFWWindow> window;
    std::shared_ptr<testApp> app;

private:
    std::filesystem::path root;
    ChildProcess sender;
};

} // namespace qztest
