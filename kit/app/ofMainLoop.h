#pragma once
// The kit's run loop: the windows in creation order, the current window and frame pacing.
//
// One pass: poll GLFW events; close the windows asked to close (each raises exit); then for
// each open window, in creation order, with its context current: setup (its first pass
// only), update, on its first pass show it and raise windowResized, then draw and swap.
// Windows created during a pass join from the next one.
#include <chrono>
#include <memory>
#include <vector>

#include "ofAppGLFWWindow.h"

class ofBaseApp;

class ofMainLoop {
public:
    //! Creates and registers a window (hidden until its first pass); null when GLFW fails.
    std::shared_ptr<ofAppGLFWWindow> createWindow(const ofGLFWWindowSettings& settings);
    //! Binds `app` to `window`'s events and keeps both until the loop ends.
    void run(const std::shared_ptr<ofAppBaseWindow>& window, const std::shared_ptr<ofBaseApp>& app);
    //! Runs passes until every window has closed, then releases the app and the process-wide
    //! GL caches (ofReleaseGLCaches); returns 0.
    int loop();
    //! One pass (see above); false when no window is left.
    bool pass();

    //! The window whose pass or callback is running (the last one otherwise); may be empty.
    std::shared_ptr<ofAppBaseWindow> getCurrentWindow() const { return currentWindow; }
    void setCurrentWindow(const std::shared_ptr<ofAppBaseWindow>& window);
    //! Open windows in creation order.
    const std::vector<std::shared_ptr<ofAppGLFWWindow>>& getWindows() const { return windows; }
    //! Called by a window when it closes.
    void removeWindow(ofAppGLFWWindow* window);
    //! The registered window behind a raw pointer (empty when it is not open).
    std::shared_ptr<ofAppGLFWWindow> find(ofAppGLFWWindow* window) const;

    //! Passes per second to aim for; 0 or less runs unlimited.
    void setFrameRate(float fps);
    float getTargetFrameRate() const { return targetFrameRate; }
    //! Smoothed passes per second.
    float getFrameRate() const { return frameRate; }
    //! Passes completed.
    uint64_t getFrameNum() const { return frameNum; }

private:
    void pace();

    std::vector<std::shared_ptr<ofAppGLFWWindow>> windows;
    std::shared_ptr<ofAppBaseWindow> currentWindow;
    std::shared_ptr<ofAppBaseWindow> appWindow;
    std::shared_ptr<ofBaseApp> app;
    float targetFrameRate = 60.0f;
    float frameRate = 0.0f;
    uint64_t frameNum = 0;
    std::chrono::steady_clock::time_point lastPass{};
    std::chrono::steady_clock::time_point nextPass{};
};
