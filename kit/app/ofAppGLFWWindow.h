#pragma once
// A kit window on GLFW 3 with an OpenGL compatibility context.
//
// Created hidden; the main loop shows it after its first update event and then raises its
// first windowResized, before its first draw. While one of its GLFW callbacks runs it is the
// main loop's current window and its context is current; for input callbacks that is its
// command window instead, when its settings name one that is open. Every window's context
// shares objects with one hidden context that lives until the process ends, so textures and
// shaders work in every window and outlive them; frame buffers stay per context, and closing
// a window releases the frame buffers made in its context (ofReleaseFramebuffers).
//
// Its size and its frame buffer's size are the ones its own size events last reported; the
// window system is asked only when none is known (at creation, after the window's own size or
// full-screen requests), so drawing a frame costs no round trip to the X server however often
// the size is read.
//
// An Esc press, after its key event, asks the window it was handled in to close while
// ofGetEscapeQuitsApp is on (the default).
//
// The inject* functions are the window's own GLFW callback entry points (GLFW's arguments,
// the same path as real input): tests drive keys and the mouse through them.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ofAppBaseWindow.h"
#include "ofGraphics.h" // GLEW first: GLFW then leaves the GL headers to it
#include "ofWindowSettings.h"

#include <GLFW/glfw3.h>

class ofAppGLFWWindow : public ofAppBaseWindow {
public:
    ofAppGLFWWindow() = default;
    ofAppGLFWWindow(const ofAppGLFWWindow&) = delete;
    ofAppGLFWWindow& operator=(const ofAppGLFWWindow&) = delete;
    ~ofAppGLFWWindow() override;

    //! Creates the GLFW window (hidden) and its context; false and a log line on failure.
    //! The previously current context stays current.
    bool setup(const ofGLFWWindowSettings& settings);

    ofCoreEvents& events() override { return coreEvents; }
    //! The size last reported (see above); asks the window system when none is known.
    ofVec2f getWindowSize() override;
    //! The frame buffer's size, known the same way.
    ofVec2f getFramebufferSize();
    //! Size queries (window or frame buffer) all windows have asked of the window system.
    static std::uint64_t getSizeQueryCount();
    ofVec2f getWindowPosition() override;
    int getWidth() override;
    int getHeight() override;
    void setWindowPosition(int x, int y) override;
    void setWindowShape(int width, int height) override;
    void setWindowTitle(const std::string& title) override;
    //! Full-screen on the monitor under the window's centre, or, with the multi-display
    //! setting, a borderless window over the bounding box of every monitor. Leaving puts the
    //! window back where and as large as it was.
    void setFullscreen(bool fullscreen) override;
    bool isFullscreen() override { return fullscreen; }
    void setMultiDisplayFullscreen(bool multi) override { multiDisplayFullscreen = multi; }
    bool isMultiDisplayFullscreen() const { return multiDisplayFullscreen; }
    void showCursor() override;
    void hideCursor() override;
    void setVerticalSync(bool sync) override;
    void setWindowShouldClose() override;
    bool isClosed() override { return window == nullptr; }
    void makeCurrent() override;

    //! Releases the frame buffers of its context, raises exit (with this window current),
    //! releases any made meanwhile, destroys the GLFW window and leaves the main loop. Done by
    //! the loop for windows asked to close; idempotent.
    void close();
    //! Whether GLFW or setWindowShouldClose asked for the window to close.
    bool shouldClose() const;
    //! Whether the loop has shown the window yet.
    bool isShown() const { return shown; }
    //! The first pass: show the window and raise its first windowResized (after its update).
    void showFirstTime();
    //! Viewport, screen matrices and, unless background auto is off, a cleared back buffer for
    //! a draw pass.
    void beginDraw();
    //! Whether beginDraw clears the back buffer (on from creation).
    void setBackgroundAuto(bool clears) { backgroundAuto = clears; }
    bool getBackgroundAuto() const { return backgroundAuto; }
    void swapBuffers();
    //! True at the first call only: the loop raises the window's setup event then.
    bool takeFirstSetup() { return !std::exchange(setupDone, true); }
    GLFWwindow* getGLFWWindow() { return window; }
    ofGraphicsState& getGraphicsState() { return graphicsState; }

    // GLFW callback entry points, with GLFW's arguments.
    void injectKey(int glfwKey, int scancode, int action, int mods);
    void injectMouseButton(int glfwButton, int action, int mods);
    void injectCursorPos(double x, double y);
    void injectScroll(double dx, double dy);
    void injectCursorEnter(bool entered);
    void injectDrop(const std::vector<std::string>& paths);
    void injectWindowSize(int width, int height);
    void injectClose();

    //! The kit's key code for a GLFW key with its modifier bits (US layout for printable
    //! keys: letters upper case with Shift xor Caps Lock); -1 for keys the kit has no code for.
    static int keyCode(int glfwKey, int mods);

private:
    // The window an input callback is handled in: the open command window, else this one.
    std::shared_ptr<ofAppBaseWindow> inputWindow();
    // This window as the main loop holds it (empty when it is not open).
    std::shared_ptr<ofAppBaseWindow> self();
    void installCallbacks();
    // A size as the window's events last reported it, or unknown.
    struct KnownSize {
        int w = 0, h = 0;
        bool known = false;
    };
    // `size`, asking the window system (counted) when it is not known.
    ofVec2f knownSize(KnownSize& size, bool framebuffer);
    // Forgets both sizes: the next read asks again (after the window's own size requests).
    void forgetSizes();

    GLFWwindow* window = nullptr;
    ofCoreEvents coreEvents;
    ofGraphicsState graphicsState;
    ofGLFWWindowSettings settings;
    std::weak_ptr<ofAppBaseWindow> commandWindow; // from the settings; not kept alive
    bool shown = false;
    bool setupDone = false;
    bool backgroundAuto = true;
    bool closeRequested = false;
    bool fullscreen = false;
    bool multiDisplayFullscreen = false;
    bool fullscreenSpansMonitors = false;                           // how the current full-screen was entered
    int windowedX = 0, windowedY = 0, windowedW = 0, windowedH = 0; // before full-screen
    int reportedW = 0, reportedH = 0;                               // the size last raised as windowResized
    KnownSize windowSize, framebufferSize;                          // from the size callbacks
    double cursorX = 0.0, cursorY = 0.0;
    std::vector<int> heldButtons;       // GLFW buttons down, in press order
    std::map<int, int> pressedKeyCodes; // GLFW key -> kit code given at its press
};

//! A block with `window` as the main loop's current window and its context and drawing style
//! current; the ones current before are put back at the end. An empty or closed window leaves
//! everything as it is.
class ofScopedWindow {
public:
    explicit ofScopedWindow(const std::shared_ptr<ofAppBaseWindow>& window);
    ~ofScopedWindow();
    ofScopedWindow(const ofScopedWindow&) = delete;
    ofScopedWindow& operator=(const ofScopedWindow&) = delete;

private:
    bool active = false;
    std::shared_ptr<ofAppBaseWindow> previousWindow;
    GLFWwindow* previousContext = nullptr;
    ofGraphicsState* previousState = nullptr;
};
