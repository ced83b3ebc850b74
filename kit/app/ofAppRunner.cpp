/*
 * Implements the free functions on top of one process-wide main loop. The window functions go
 * through withCurrent or fromCurrent, which look up the loop's current window on each call and
 * skip the action, or return a fallback, when there is none. ofEvents falls back to a detached
 * event set under the same condition. The key and mouse queries check every open window, not just
 * the current one, and the Esc setting is a single flag shared by all windows.
 */
#include "ofAppRunner.h"

#include "ofAppGLFWWindow.h"
#include "ofBaseApp.h"
#include "ofMainLoop.h"

namespace {

// Answers for the free functions while no window is current.
ofCoreEvents& detachedEvents() {
    static ofCoreEvents* events = new ofCoreEvents; // never destroyed: listeners may outlive main
    return *events;
}

// The shared_ptr held in `window` keeps the window object alive while `f` runs, even if `f` closes
// it.
template <class F> void withCurrent(F f) {
    auto window = ofGetMainLoop()->getCurrentWindow();
    if (window) f(*window);
}

// `fallback` is what callers get with no current window; ofGetWidth, for example, answers 0 then.
template <class R, class F> R fromCurrent(R fallback, F f) {
    auto window = ofGetMainLoop()->getCurrentWindow();
    return window ? f(*window) : fallback;
}

} // namespace

std::shared_ptr<ofMainLoop> ofGetMainLoop() {
    // A function-local static, made on the first call; every caller gets the same loop.
    static auto loop = std::make_shared<ofMainLoop>();
    return loop;
}

std::shared_ptr<ofAppBaseWindow> ofCreateWindow(const ofGLFWWindowSettings& settings) {
    return ofGetMainLoop()->createWindow(settings);
}

void ofRunApp(const std::shared_ptr<ofAppBaseWindow>& window, const std::shared_ptr<ofBaseApp>& app) {
    ofGetMainLoop()->run(window, app);
}

int ofRunMainLoop() {
    return ofGetMainLoop()->loop();
}

ofCoreEvents& ofEvents() {
    auto window = ofGetMainLoop()->getCurrentWindow();
    // With no current window, listeners are added to detachedEvents rather than to any window's
    // events.
    return window ? window->events() : detachedEvents();
}

int ofGetWidth() {
    return fromCurrent(0, [](ofAppBaseWindow& w) { return w.getWidth(); });
}
int ofGetHeight() {
    return fromCurrent(0, [](ofAppBaseWindow& w) { return w.getHeight(); });
}

int ofGetWindowPositionX() {
    return fromCurrent(0, [](ofAppBaseWindow& w) { return static_cast<int>(w.getWindowPosition().x); });
}

int ofGetWindowPositionY() {
    return fromCurrent(0, [](ofAppBaseWindow& w) { return static_cast<int>(w.getWindowPosition().y); });
}

void ofSetWindowPosition(int x, int y) {
    withCurrent([&](ofAppBaseWindow& w) { w.setWindowPosition(x, y); });
}

void ofSetWindowShape(int width, int height) {
    withCurrent([&](ofAppBaseWindow& w) { w.setWindowShape(width, height); });
}

void ofSetWindowTitle(const std::string& title) {
    withCurrent([&](ofAppBaseWindow& w) { w.setWindowTitle(title); });
}

void ofSetFullscreen(bool fullscreen) {
    withCurrent([&](ofAppBaseWindow& w) { w.setFullscreen(fullscreen); });
}

void ofToggleFullscreen() {
    // Reads and sets the same window, so the toggle cannot act on two different windows.
    withCurrent([](ofAppBaseWindow& w) { w.setFullscreen(!w.isFullscreen()); });
}

void ofHideCursor() {
    withCurrent([](ofAppBaseWindow& w) { w.hideCursor(); });
}
void ofShowCursor() {
    withCurrent([](ofAppBaseWindow& w) { w.showCursor(); });
}

void ofSetVerticalSync(bool sync) {
    withCurrent([&](ofAppBaseWindow& w) { w.setVerticalSync(sync); });
}

namespace {
// One flag for the process, not one per window.
bool escapeQuits = true;
}

void ofSetEscapeQuitsApp(bool quits) {
    escapeQuits = quits;
}
bool ofGetEscapeQuitsApp() {
    return escapeQuits;
}

void ofSetBackgroundAuto(bool clears) {
    // Only GLFW windows hold the flag; with any other window type, or none, the call does nothing.
    if (auto* w = dynamic_cast<ofAppGLFWWindow*>(ofGetMainLoop()->getCurrentWindow().get()))
        w->setBackgroundAuto(clears);
}
bool ofGetBackgroundAuto() {
    auto* w = dynamic_cast<ofAppGLFWWindow*>(ofGetMainLoop()->getCurrentWindow().get());
    // With no GLFW window current, answers true, the per-window default.
    return w == nullptr || w->getBackgroundAuto();
}

void ofSetFrameRate(int fps) {
    ofGetMainLoop()->setFrameRate(static_cast<float>(fps));
}
float ofGetFrameRate() {
    return ofGetMainLoop()->getFrameRate();
}
uint64_t ofGetFrameNum() {
    return ofGetMainLoop()->getFrameNum();
}

bool ofGetKeyPressed(int key) {
    // The first window that reports the key held is enough; -1 matches any key.
    for (const auto& w : ofGetMainLoop()->getWindows()) {
        if (w->events().getKeyPressed(key)) return true;
    }
    return false;
}

bool ofGetMousePressed(int button) {
    for (const auto& w : ofGetMainLoop()->getWindows()) {
        if (w->events().getMousePressed(button)) return true;
    }
    return false;
}
