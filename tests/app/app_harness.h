#pragma once
// Runs the whole application the way the entry function does (its main window, the app bound
// to it with ofRunApp) but pass by pass, over a temporary data folder that holds the
// placeholder image and a sender-name file naming a sender no other test uses, with a private
// PipeWire daemon for the live input.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>

#include "ofAppRunner.h"
#include "ofFileUtils.h"
#include "qzAppStop.h"
#include "qzFrame.h"
#include "qzPipeWireDaemon.h"
#include "testApp.h"

#include <GLFW/glfw3.h> // after the kit's headers, which bring GLEW first

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
        // The live input looks for its sender on this process's own daemon.
        ASSERT_TRUE(qztest::processDaemon().ready()) << "no private pipewire";
        char pattern[] = "/tmp/qz-app-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        previousRoot = ofGetDataPathRoot();
        ofSetDataPathRoot(root.string() + "/");
        std::filesystem::create_directories(root / "image");
        std::filesystem::copy_file(QZ_TEST_CARD, root / testApp::PLACEHOLDER_IMAGE);
        senderName = "qz app test " + std::to_string(getpid());
        writeSenderFile("<SPOUT><NAME>" + senderName + "</NAME></SPOUT>");
    }
    void TearDown() override {
        stop();
        if (!root.empty()) {
            ofSetDataPathRoot(previousRoot);
            std::filesystem::remove_all(root);
        }
    }

    // Creates the main window and the app and runs the first pass (setup, update, the window
    // shown, draw).
    void start() {
        window = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(testApp::mainWindowSettings()));
        ASSERT_TRUE(window);
        app = std::make_shared<testApp>();
        ofRunApp(window, app);
        pass();
    }
    // Passes of the kit's loop.
    void pass(int count = 1) {
        for (int i = 0; i < count; ++i)
            ofGetMainLoop()->pass();
    }
    // Runs `step` (a pass of the kit's loop) until `done` holds; fails naming `what` when only a
    // real fault could keep it from holding, however loaded the machine.
    void waitFor(const std::function<bool()>& done, const char* what,
                 const std::function<void()>& step = {}) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "never happened: " << what;
                return;
            }
            if (step) {
                step();
            } else {
                pass();
            }
        }
    }
    // Ends the application and clears what it left in the process (see qzStopApp).
    void stop() {
        if (!app) return;
        qzStopApp(app, window);
    }
    // A key press and its release in `w` (the main window by default).
    void key(int glfwKey, int mods = 0, ofAppGLFWWindow* w = nullptr) {
        if (w == nullptr) w = window.get();
        w->injectKey(glfwKey, 0, GLFW_PRESS, mods);
        w->injectKey(glfwKey, 0, GLFW_RELEASE, mods);
    }
    // Draws the app's main window pass into its back buffer, to read it back.
    void drawMain() {
        window->makeCurrent();
        ofGetMainLoop()->setCurrentWindow(window);
        window->beginDraw();
        app->draw();
    }
    void writeSenderFile(const std::string& text) {
        std::filesystem::create_directories(root / "settings");
        std::ofstream(root / testApp::SPOUT_SETTINGS_PATH) << text;
    }
    std::string readFile(const std::string& relative) {
        std::ifstream in(root / relative);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    qzFrame* mainFrame() { return qzFrame::get(window); }

    std::filesystem::path root;
    std::string previousRoot;
    std::string senderName;
    std::shared_ptr<ofAppGLFWWindow> window;
    std::shared_ptr<testApp> app;
};
