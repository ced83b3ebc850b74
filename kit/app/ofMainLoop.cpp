/*
 * Runs the kit's windows. createWindow registers a window, and run binds one app's methods to one
 * window's events. loop repeats pass until no window is left. It then removes the very listeners
 * run added, drops the app, window and current-window references, and releases the process-wide GL
 * caches. Each pass updates a smoothed frame-rate estimate, closes the windows asked to close, and
 * walks a copy of the window list through its event steps. pace then sleeps to hold the target
 * rate. A closing window calls removeWindow, which moves the current window to the first one left.
 */
#include "ofMainLoop.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <thread>

#include "ofBaseApp.h"
#include "ofX11Errors.h"
#include "ofGLObjects.h"

namespace {

// Calls apply(event, method) for every event an app listens to, with the event form of the
// app's method.
template <class Apply> void eachAppListener(ofCoreEvents& e, Apply apply) {
    using A = ofBaseApp;
    using Plain = void (A::*)(ofEventArgs&);
    using Mouse = void (A::*)(ofMouseEventArgs&);
    using Key = void (A::*)(ofKeyEventArgs&);
    // Each static_cast picks the event-args overload of an overloaded virtual; without it the
    // member pointer would be ambiguous.
    apply(e.setup, static_cast<Plain>(&A::setup));
    apply(e.update, static_cast<Plain>(&A::update));
    apply(e.draw, static_cast<Plain>(&A::draw));
    apply(e.exit, static_cast<Plain>(&A::exit));
    apply(e.keyPressed, static_cast<Key>(&A::keyPressed));
    apply(e.keyReleased, static_cast<Key>(&A::keyReleased));
    apply(e.mouseMoved, static_cast<Mouse>(&A::mouseMoved));
    apply(e.mouseDragged, static_cast<Mouse>(&A::mouseDragged));
    apply(e.mousePressed, static_cast<Mouse>(&A::mousePressed));
    apply(e.mouseReleased, static_cast<Mouse>(&A::mouseReleased));
    apply(e.mouseScrolled, static_cast<Mouse>(&A::mouseScrolled));
    apply(e.mouseEntered, static_cast<Mouse>(&A::mouseEntered));
    apply(e.mouseExited, static_cast<Mouse>(&A::mouseExited));
    apply(e.windowResized, static_cast<void (A::*)(ofResizeEventArgs&)>(&A::windowResized));
    // dragged has no overload, so it needs no cast.
    apply(e.fileDragEvent, &A::dragged);
}

} // namespace

std::shared_ptr<ofAppGLFWWindow> ofMainLoop::createWindow(const ofGLFWWindowSettings& settings) {
    auto window = std::make_shared<ofAppGLFWWindow>();
    // When setup fails, nothing is registered and the caller gets null.
    if (!window->setup(settings)) return nullptr;
    windows.push_back(window);
    // The first window made becomes current, so the free functions have a target before the loop
    // runs.
    if (!currentWindow) currentWindow = window;
    return window;
}

void ofMainLoop::run(const std::shared_ptr<ofAppBaseWindow>& window,
                     const std::shared_ptr<ofBaseApp>& application) {
    if (!window || !application) return;
    appWindow = window;
    app = application;
    ofBaseApp* a = app.get();
    // The generic lambda lets each event deduce its own args type for ofAddListener.
    eachAppListener(window->events(),
                    [a](auto& event, auto method) { ofAddListener(event, a, method, OF_EVENT_ORDER_APP); });
}

int ofMainLoop::loop() {
    while (pass()) {
    }
    if (appWindow && app) {
        ofBaseApp* a = app.get();
        // The removal must use the same method pointers and priority as run, or the listeners
        // would not match.
        eachAppListener(appWindow->events(), [a](auto& event, auto method) {
            ofRemoveListener(event, a, method, OF_EVENT_ORDER_APP);
        });
    }
    app.reset();
    appWindow.reset();
    currentWindow.reset();
    // Every window is gone and the hidden context current: process-wide GL objects go too
    // (a later window makes them again).
    ofReleaseGLCaches();
    return 0;
}

bool ofMainLoop::pass() {
    if (windows.empty()) return false;
    auto now = std::chrono::steady_clock::now();
    // A default time_point marks the first pass, which has no interval to measure, so frameRate
    // stays 0.
    if (lastPass != std::chrono::steady_clock::time_point{}) {
        float dt = std::chrono::duration<float>(now - lastPass).count();
        // The first interval sets the rate directly; later ones blend in at weight 0.1. Example:
        // at 60, a pass of 1/30 s gives 0.9*60 + 0.1*30 = 57.
        if (dt > 0.0f) frameRate = frameRate == 0.0f ? 1.0f / dt : 0.9f * frameRate + 0.1f / dt;
    }
    lastPass = now;

    ofX11Errors::install(); // an error read while polling must not end the process
    glfwPollEvents();
    // close leads to removeWindow, which erases from `windows`; iterating a copy keeps these loops
    // valid.
    auto open = windows; // windows made during the pass join from the next one
    for (auto& w : open) {
        if (w->shouldClose()) w->close();
    }
    for (auto& w : open) {
        // Any handler of the step before, such as an Esc press, may have closed the window, hence
        // a check after each step.
        if (w->isClosed()) continue;
        setCurrentWindow(w);
        w->makeCurrent();
        if (w->takeFirstSetup()) w->events().notifySetup();
        if (w->isClosed()) continue;
        w->events().notifyUpdate();
        if (w->isClosed()) continue;
        // Showing after update means the first update runs before the first windowResized.
        if (!w->isShown()) w->showFirstTime();
        if (w->isClosed()) continue;
        // Handlers of setup, update or the first windowResized may have made another context
        // current.
        w->makeCurrent();
        w->beginDraw();
        w->events().notifyDraw();
        if (w->isClosed()) continue;
        w->swapBuffers();
    }
    // Counts every pass, including passes in which no window drew.
    ++frameNum;
    pace();
    return !windows.empty();
}

void ofMainLoop::pace() {
    auto now = std::chrono::steady_clock::now();
    if (targetFrameRate <= 0.0f) {
        nextPass = now;
        return;
    }
    // At 60 fps the interval is about 16.67 ms.
    auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / targetFrameRate));
    nextPass += interval;
    // Behind by more than a frame (a slow pass, a new rate): start the schedule again rather
    // than rushing to catch up.
    if (nextPass < now - interval) nextPass = now;
    // Caps the wait at one interval, so a single sleep never lasts longer than one frame.
    if (nextPass > now + interval) nextPass = now + interval;
    std::this_thread::sleep_until(nextPass);
}

void ofMainLoop::setCurrentWindow(const std::shared_ptr<ofAppBaseWindow>& window) {
    currentWindow = window;
}

void ofMainLoop::removeWindow(ofAppGLFWWindow* window) {
    windows.erase(
        std::remove_if(windows.begin(), windows.end(), [window](const auto& w) { return w.get() == window; }),
        windows.end());
    // When the closed window was current, the first remaining window becomes current, or none if
    // no window is left.
    if (currentWindow.get() == window) {
        currentWindow = windows.empty() ? nullptr : windows.front();
    }
}

std::shared_ptr<ofAppGLFWWindow> ofMainLoop::find(ofAppGLFWWindow* window) const {
    for (const auto& w : windows) {
        if (w.get() == window) return w;
    }
    return nullptr;
}

void ofMainLoop::setFrameRate(float fps) {
    targetFrameRate = fps;
    // Restarting the schedule from now makes the new rate take effect at once, not from the old
    // timeline.
    nextPass = std::chrono::steady_clock::now();
}
