// Sections: GLFW start-up and the shared hidden context; the window scope; window set-up;
// position, shape and modes; input (keys, mouse, drops, size, close); GLFW callbacks.
#include "ofAppGLFWWindow.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "ofAppRunner.h"
#include "ofConstants.h"
#include "ofFbo.h"
#include "ofGLObjects.h"
#include "ofLog.h"
#include "ofX11Errors.h"

namespace {

// --- GLFW start-up and the shared hidden context ---

GLFWwindow* rootContext = nullptr;         // hidden; every window shares its objects; never destroyed
// Set by onProcessExit; the destructor reads it and skips glfwDestroyWindow once it is true.
bool processEnding = false;                // set at exit: GLFW and GL are left alone from then on
// Incremented once for each size that knownSize has to fetch from GLFW rather than from its cache.
// It is atomic so that getSizeQueryCount can read it with a plain load.
std::atomic<std::uint64_t> sizeQueries{0}; // window and frame buffer sizes asked of X

// While start-up retries, each try fails alike: a message is logged only when it differs
// from the one before.
bool retryingStart = false;
// The last GLFW error line logged while startGlfw retries. It is cleared before each retry loop,
// so the first failure of a new start is always logged.
std::string lastStartError;

// Builds "GLFW error <code>: <description>", treating a null description as empty. Outside a start
// retry, every error is logged.
void onGlfwError(int code, const char* description) {
    const std::string line = "GLFW error " + std::to_string(code) + ": " + (description ? description : "");
    if (retryingStart) {
        if (line == lastStartError) return;
        lastStartError = line;
    }
    ofLogError("ofAppGLFWWindow") << line;
}

// Reports no context until the hidden root context exists. This is the query handed to the gl
// layer through ofSetGLContextQuery.
const void* currentContext() {
    return rootContext != nullptr ? static_cast<const void*>(glfwGetCurrentContext()) : nullptr;
}

// The gl layer's context switch (a frame buffer deleted in its own context).
void switchContext(const void* context) {
    // A null context selects the hidden root context rather than none, so GL calls made after the
    // switch still run in a context that shares every window's objects.
    glfwMakeContextCurrent(context != nullptr ? static_cast<GLFWwindow*>(const_cast<void*>(context))
                                              : rootContext);
}

// Objects destroyed after this ran (those made before GL started, such as process-wide
// textures) must leave GL alone: the driver may already have shut down.
void onProcessExit() {
    // The flag is raised before the gl layer is told of the shutdown, so window destructors that
    // run later leave GLFW alone.
    processEnding = true;
    ofSetGLShutDown();
}

// Resets every hint first, so samples, bits or decoration from an earlier window's setup never
// carry over. Windows always start hidden and are shown by showFirstTime. The profile hint is only
// set from 3.2 up: 3.3 gives 33 and gets the compatibility profile, while 2.1 gives 21 and sets no
// profile.
void contextHints(const ofGLFWWindowSettings& s) {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, s.glVersionMajor);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, s.glVersionMinor);
    if (s.glVersionMajor * 10 + s.glVersionMinor >= 32) {
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_COMPAT_PROFILE);
    }
}

// Runs its work only once: a non-null rootContext means GLFW, GLEW, the gl layer hooks and the
// exit handler are all in place. If context creation fails, rootContext stays null and the next
// call starts over.
bool startGlfw() {
    if (rootContext != nullptr) return true;
    glfwSetErrorCallback(onGlfwError);
    // An X server busy with many clients connecting at once can turn one away for a moment:
    // try again for a while, but not when there is no display to wait for.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    retryingStart = true;
    lastStartError.clear();
    // Each failed glfwInit waits 100 ms and tries again, for at most 20 seconds. The error
    // callback drops repeats of the same message meanwhile.
    while (glfwInit() != GLFW_TRUE) {
        const char* display = std::getenv("DISPLAY");
        // With DISPLAY unset or empty there is no server to wait for, so the first failure ends
        // the attempt.
        if (display == nullptr || *display == '\0' || std::chrono::steady_clock::now() >= giveUp) {
            retryingStart = false;
            ofLogError("ofAppGLFWWindow") << "GLFW could not start (no display?)";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    retryingStart = false;
    // The root context uses the default settings' GL version and profile, with no sample or bit
    // hints.
    ofGLFWWindowSettings defaults;
    contextHints(defaults);
    // A 1×1 hidden window whose only use is its context. setup passes it as the share context of
    // every window it creates.
    rootContext = glfwCreateWindow(1, 1, "", nullptr, nullptr);
    if (rootContext == nullptr) {
        ofLogError("ofAppGLFWWindow") << "no OpenGL context could be created";
        return false;
    }
    // install is called again after each GLFW window creation and before each X request that
    // moves, resizes or re-decorates a window.
    ofX11Errors::install();
    glfwMakeContextCurrent(rootContext);
    // Makes GLEW look up entry points even when the extension string does not list them, as
    // core-profile contexts need. It must be set before glewInit.
    glewExperimental = GL_TRUE;
    GLenum status = glewInit();
    // A GLEW failure is logged but does not fail the start.
    if (status != GLEW_OK) {
        ofLogError("ofAppGLFWWindow") << "GLEW: " << glewGetErrorString(status);
    }
    ofSetGLContextQuery(currentContext);
    ofSetGLContextSwitch(switchContext);
    // Registered once, because of the rootContext guard at the top of this function.
    std::atexit(onProcessExit);
    return true;
}

// Makes `window`'s context current, or the hidden one when it is null.
void useContext(GLFWwindow* window) {
    glfwMakeContextCurrent(window != nullptr ? window : rootContext);
}

// X takes window sizes as unsigned and positions as signed 16-bit numbers: larger values
// would wrap (70000 becomes 4464) or be refused.
int clampSize(int size) {
    // Example: 0 or -5 becomes 1, and 20000 becomes 16384.
    return std::clamp(size, 1, ofAppBaseWindow::MAX_WINDOW_SIZE);
}
int clampPosition(int position) {
    // Example: 40000 becomes 32767, and -40000 becomes -32768.
    return std::clamp(position, -32768, 32767);
}

// The user pointer is set in setup before installCallbacks, so every callback finds its window
// object.
ofAppGLFWWindow* instance(GLFWwindow* w) {
    return static_cast<ofAppGLFWWindow*>(glfwGetWindowUserPointer(w));
}

// US layout characters of the printable keys with Shift held.
char shifted(int key) {
    // Printable GLFW key codes equal their ASCII characters, so this is a lookup by position. For
    // example, '2' gives '@' and ';' gives ':'. A key not in the table is returned unchanged.
    static const char from[] = "`1234567890-=[]\\;',./";
    static const char to[] = "~!@#$%^&*()_+{}|:\"<>?";
    for (int i = 0; from[i] != '\0'; ++i) {
        if (from[i] == key) return to[i];
    }
    return static_cast<char>(key);
}

} // namespace

// --- the window scope ---

ofScopedWindow::ofScopedWindow(const std::shared_ptr<ofAppBaseWindow>& window) {
    // A null or closed window makes the scope a no-op: nothing is saved, and the destructor
    // restores nothing.
    if (!window || window->isClosed()) return;
    active = true;
    auto loop = ofGetMainLoop();
    // The loop's window, the GL context and the graphics state are all saved, so the destructor
    // can restore all three together.
    previousWindow = loop->getCurrentWindow();
    previousContext = glfwGetCurrentContext();
    previousState = &ofGetCurrentGraphicsState();
    loop->setCurrentWindow(window);
    window->makeCurrent();
}

ofScopedWindow::~ofScopedWindow() {
    if (!active) return;
    ofGetMainLoop()->setCurrentWindow(previousWindow);
    // If no context was current before the scope, this makes the hidden root context current
    // instead of none.
    useContext(previousContext);
    ofSetCurrentGraphicsState(previousState);
}

std::shared_ptr<ofAppBaseWindow> ofAppGLFWWindow::self() {
    // The main loop's shared pointer to this window.
    return ofGetMainLoop()->find(this);
}

std::shared_ptr<ofAppBaseWindow> ofAppGLFWWindow::inputWindow() {
    // The command window is held weakly. Input goes to it while it exists and is open, and to this
    // window otherwise.
    std::shared_ptr<ofAppBaseWindow> command = commandWindow.lock();
    if (command && !command->isClosed()) return command;
    return self();
}

// --- window set-up ---

ofAppGLFWWindow::~ofAppGLFWWindow() {
    // The graphics state is a member of this object, so the global pointer must not outlive it.
    if (&ofGetCurrentGraphicsState() == &graphicsState) ofSetCurrentGraphicsState(nullptr);
    // After shutdown the process is ending and GLFW may not be called any more.
    if (window != nullptr && !processEnding) {
        // Makes the hidden context current before the current one is destroyed, so GL never runs
        // without a context.
        if (glfwGetCurrentContext() == window) useContext(nullptr);
        glfwDestroyWindow(window);
    }
}

bool ofAppGLFWWindow::setup(const ofGLFWWindowSettings& s) {
    if (!startGlfw()) return false;
    settings = s;
    commandWindow = s.commandWindow;
    // The stored settings keep no owning reference to the command window; only the weak
    // commandWindow field refers to it.
    settings.commandWindow.reset();
    // Saved so that setup returns with the caller's context current, not the new window's.
    GLFWwindow* previous = glfwGetCurrentContext();
    contextHints(s);
    glfwWindowHint(GLFW_SAMPLES, s.numSamples);
    glfwWindowHint(GLFW_DOUBLEBUFFER, s.doubleBuffering ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, s.redBits);
    glfwWindowHint(GLFW_GREEN_BITS, s.greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, s.blueBits);
    glfwWindowHint(GLFW_ALPHA_BITS, s.alphaBits);
    glfwWindowHint(GLFW_DEPTH_BITS, s.depthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, s.stencilBits);
    glfwWindowHint(GLFW_DECORATED, s.decorated ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, s.resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, s.focusOnShow ? GLFW_TRUE : GLFW_FALSE);
    // Sharing rootContext gives this window the same textures, buffers and shaders as every other
    // window.
    window = glfwCreateWindow(clampSize(s.width), clampSize(s.height), s.title.c_str(), nullptr, rootContext);
    ofX11Errors::install();
    if (window == nullptr) {
        ofLogError("ofAppGLFWWindow") << "setup(): the window could not be created";
        return false;
    }
    // Set before the callbacks are installed, since events can arrive as soon as they are.
    glfwSetWindowUserPointer(window, this);
    // Makes GLFW report Caps Lock and Num Lock in mods; keyCode relies on GLFW_MOD_CAPS_LOCK.
    glfwSetInputMode(window, GLFW_LOCK_KEY_MODS, GLFW_TRUE);
    if (s.isPositionSet()) {
        glfwSetWindowPos(window, clampPosition(static_cast<int>(s.getPosition().x)),
                         clampPosition(static_cast<int>(s.getPosition().y)));
    }
    multiDisplayFullscreen = s.multiMonitorFullScreen;
    installCallbacks();

    // The kit's drawing defaults in the new context (alpha blending, white).
    glfwMakeContextCurrent(window);
    // The style is applied with this window's state current, and the caller's state is then put
    // back.
    ofGraphicsState* previousState = &ofGetCurrentGraphicsState();
    ofSetCurrentGraphicsState(&graphicsState);
    ofApplyStyle(graphicsState.style);
    ofSetCurrentGraphicsState(previousState);
    useContext(previous);
    return true;
}

// --- position, shape and modes ---

ofVec2f ofAppGLFWWindow::knownSize(KnownSize& size, bool framebuffer) {
    // A closed window reports (0, 0), as the interface promises.
    if (window == nullptr) return ofVec2f(0, 0);
    // Each size is fetched at most once, until forgetSizes clears it or a size callback fills it
    // in.
    if (!size.known) {
        // A synchronous round trip to the X server (XGetWindowAttributes).
        ++sizeQueries;
        if (framebuffer) {
            glfwGetFramebufferSize(window, &size.w, &size.h);
        } else {
            glfwGetWindowSize(window, &size.w, &size.h);
        }
        size.known = true;
    }
    return ofVec2f(static_cast<float>(size.w), static_cast<float>(size.h));
}

void ofAppGLFWWindow::forgetSizes() {
    windowSize.known = false;
    framebufferSize.known = false;
}

std::uint64_t ofAppGLFWWindow::getSizeQueryCount() {
    return sizeQueries.load();
}

ofVec2f ofAppGLFWWindow::getWindowSize() {
    return knownSize(windowSize, false);
}

ofVec2f ofAppGLFWWindow::getFramebufferSize() {
    return knownSize(framebufferSize, true);
}

ofVec2f ofAppGLFWWindow::getWindowPosition() {
    if (window == nullptr) return ofVec2f(0, 0);
    int x = 0, y = 0;
    glfwGetWindowPos(window, &x, &y);
    return ofVec2f(static_cast<float>(x), static_cast<float>(y));
}

// Truncates the cached float size; the values came from ints, so nothing is lost.
int ofAppGLFWWindow::getWidth() {
    return static_cast<int>(getWindowSize().x);
}
int ofAppGLFWWindow::getHeight() {
    return static_cast<int>(getWindowSize().y);
}

void ofAppGLFWWindow::setWindowPosition(int x, int y) {
    if (window == nullptr) return;
    ofX11Errors::install();
    glfwSetWindowPos(window, clampPosition(x), clampPosition(y));
}

void ofAppGLFWWindow::setWindowShape(int width, int height) {
    // Non-positive sizes are ignored rather than clamped to 1.
    if (window == nullptr || width <= 0 || height <= 0) return;
    ofX11Errors::install();
    glfwSetWindowSize(window, clampSize(width), clampSize(height));
    // The new size reaches the caches later through the size callbacks; until then, the next read
    // asks GLFW again.
    forgetSizes();
}

void ofAppGLFWWindow::setWindowTitle(const std::string& title) {
    if (window != nullptr) glfwSetWindowTitle(window, title.c_str());
}

void ofAppGLFWWindow::setFullscreen(bool on) {
    // Asking for the mode already in effect does nothing.
    if (window == nullptr || on == fullscreen) return;
    forgetSizes();
    if (on) {
        // The windowed position and size are saved so leaving full-screen can restore them.
        glfwGetWindowPos(window, &windowedX, &windowedY);
        const ofVec2f windowed = getWindowSize();
        windowedW = static_cast<int>(windowed.x);
        windowedH = static_cast<int>(windowed.y);
        // getWindowSize just cached the windowed size, which the mode change below makes stale.
        forgetSizes();
        int count = 0;
        GLFWmonitor** monitors = glfwGetMonitors(&count);
        // With no monitor, the window stays windowed and fullscreen stays false.
        if (count == 0) return;
        if (multiDisplayFullscreen) {
            // A borderless window over the bounding box of every monitor.
            int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
            for (int i = 0; i < count; ++i) {
                int mx = 0, my = 0;
                glfwGetMonitorPos(monitors[i], &mx, &my);
                const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
                minX = std::min(minX, mx);
                minY = std::min(minY, my);
                maxX = std::max(maxX, mx + mode->width);
                maxY = std::max(maxY, my + mode->height);
            }
            ofX11Errors::install();
            glfwSetWindowAttrib(window, GLFW_DECORATED, GLFW_FALSE);
            glfwSetWindowPos(window, clampPosition(minX), clampPosition(minY));
            glfwSetWindowSize(window, clampSize(maxX - minX), clampSize(maxY - minY));
        } else {
            // The monitor under the window's centre, else the primary one.
            GLFWmonitor* target = glfwGetPrimaryMonitor();
            // Example: a window at (2000,100) sized 800×600 has its centre at (2400,400), which
            // lies on the second monitor above.
            int cx = windowedX + windowedW / 2, cy = windowedY + windowedH / 2;
            for (int i = 0; i < count; ++i) {
                int mx = 0, my = 0;
                glfwGetMonitorPos(monitors[i], &mx, &my);
                const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
                // Each monitor covers a half-open range, so a centre on a shared edge picks
                // exactly one of them.
                if (cx >= mx && cx < mx + mode->width && cy >= my && cy < my + mode->height) {
                    target = monitors[i];
                    break;
                }
            }
            const GLFWvidmode* mode = glfwGetVideoMode(target);
            // Uses the monitor's current video mode, so the display mode does not change.
            glfwSetWindowMonitor(window, target, 0, 0, mode->width, mode->height, mode->refreshRate);
        }
        fullscreen = true;
        // Records which kind of full-screen was entered, because multiDisplayFullscreen may change
        // before it is left.
        fullscreenSpansMonitors = multiDisplayFullscreen;
    } else {
        // A spanning window was only re-decorated, moved and resized, so those steps are undone
        // with the saved geometry.
        if (fullscreenSpansMonitors) {
            glfwSetWindowAttrib(window, GLFW_DECORATED, settings.decorated ? GLFW_TRUE : GLFW_FALSE);
            glfwSetWindowPos(window, windowedX, windowedY);
            glfwSetWindowSize(window, windowedW, windowedH);
        } else {
            // A null monitor returns the window to windowed mode at its saved place and size.
            glfwSetWindowMonitor(window, nullptr, windowedX, windowedY, windowedW, windowedH, 0);
        }
        fullscreen = false;
    }
    forgetSizes();
}

void ofAppGLFWWindow::showCursor() {
    if (window != nullptr) glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
}

void ofAppGLFWWindow::hideCursor() {
    if (window != nullptr) glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
}

void ofAppGLFWWindow::setVerticalSync(bool sync) {
    if (window == nullptr) return;
    // The swap interval applies to the current context, so this window's context is made current
    // only for the call and the caller's is then restored.
    GLFWwindow* previous = glfwGetCurrentContext();
    if (previous != window) glfwMakeContextCurrent(window);
    glfwSwapInterval(sync ? 1 : 0);
    if (previous != window) useContext(previous);
}

void ofAppGLFWWindow::setWindowShouldClose() {
    // The flag keeps shouldClose true even if GLFW's own flag is cleared later.
    closeRequested = true;
    if (window != nullptr) glfwSetWindowShouldClose(window, GLFW_TRUE);
}

bool ofAppGLFWWindow::shouldClose() const {
    // False once the window is destroyed, so a closed window is never closed twice.
    return window != nullptr && (closeRequested || glfwWindowShouldClose(window));
}

void ofAppGLFWWindow::makeCurrent() {
    if (window == nullptr) return;
    glfwMakeContextCurrent(window);
    ofSetCurrentGraphicsState(&graphicsState);
}

void ofAppGLFWWindow::close() {
    if (window == nullptr) return;
    // The loop may drop its reference in removeWindow; this copy keeps the object alive until
    // close returns.
    auto alive = self(); // keeps this alive while the loop lets go
    {
        // Exit listeners run with this window current in the loop, the GL context and the graphics
        // state.
        ofScopedWindow scope(alive);
        // Its frame buffers die with the context: released while it is current, before exit
        // (listeners moving objects elsewhere never reach back into it) and after (what exit made).
        if (glfwGetCurrentContext() != window) glfwMakeContextCurrent(window);
        ofReleaseFramebuffers(window);
        coreEvents.notifyExit();
        // Listeners may switch contexts, so this one is made current again before releasing what
        // exit created.
        if (glfwGetCurrentContext() != window) glfwMakeContextCurrent(window);
        ofReleaseFramebuffers(window);
    }
    // Switches away before the current context is destroyed.
    if (glfwGetCurrentContext() == window) useContext(nullptr);
    if (&ofGetCurrentGraphicsState() == &graphicsState) ofSetCurrentGraphicsState(nullptr);
    // After this, every inject method and size query sees a null window and does nothing.
    glfwDestroyWindow(window);
    window = nullptr;
    heldButtons.clear();
    pressedKeyCodes.clear();
    // Removal comes last, after exit ran and the context is gone.
    ofGetMainLoop()->removeWindow(this);
}

void ofAppGLFWWindow::showFirstTime() {
    // Runs once per window; later calls do nothing.
    if (window == nullptr || shown) return;
    glfwShowWindow(window);
    shown = true;
    // Full-screen is entered only after the show, since the window must be mapped first.
    if (settings.windowMode == OF_FULLSCREEN) setFullscreen(true);
    // Queries afresh so the first resize event carries the real size. reportedW and reportedH then
    // let injectWindowSize drop a repeat of it.
    forgetSizes();
    const ofVec2f size = getWindowSize();
    reportedW = static_cast<int>(size.x);
    reportedH = static_cast<int>(size.y);
    coreEvents.notifyWindowResized(reportedW, reportedH);
}

void ofAppGLFWWindow::beginDraw() {
    const ofVec2f frameSize = getFramebufferSize(), size = getWindowSize();
    // Draws to the window itself even if a frame buffer object was left bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The viewport is in frame buffer pixels and the projection in window pixels. For example,
    // with a 1600×1200 frame buffer behind an 800×600 window, drawing uses 800×600 coordinates
    // that fill the whole frame buffer.
    glViewport(0, 0, static_cast<GLsizei>(frameSize.x), static_cast<GLsizei>(frameSize.y));
    ofSetupScreenOrtho(size.x, size.y, false);
    // Clears to opaque black at the start of each frame when automatic background is on.
    if (backgroundAuto) ofClear(0, 0, 0, 255);
}

void ofAppGLFWWindow::swapBuffers() {
    if (window != nullptr) glfwSwapBuffers(window);
}

// --- input ---

int ofAppGLFWWindow::keyCode(int key, int mods) {
    // Special keys map to kit codes, and keypad operators map to their ASCII characters.
    switch (key) {
    case GLFW_KEY_ESCAPE:
        return OF_KEY_ESC;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
        return OF_KEY_RETURN;
    case GLFW_KEY_TAB:
        return OF_KEY_TAB;
    case GLFW_KEY_BACKSPACE:
        return OF_KEY_BACKSPACE;
    case GLFW_KEY_DELETE:
        return OF_KEY_DEL;
    case GLFW_KEY_LEFT:
        return OF_KEY_LEFT;
    case GLFW_KEY_UP:
        return OF_KEY_UP;
    case GLFW_KEY_RIGHT:
        return OF_KEY_RIGHT;
    case GLFW_KEY_DOWN:
        return OF_KEY_DOWN;
    case GLFW_KEY_PAGE_UP:
        return OF_KEY_PAGE_UP;
    case GLFW_KEY_PAGE_DOWN:
        return OF_KEY_PAGE_DOWN;
    case GLFW_KEY_HOME:
        return OF_KEY_HOME;
    case GLFW_KEY_END:
        return OF_KEY_END;
    case GLFW_KEY_INSERT:
        return OF_KEY_INSERT;
    case GLFW_KEY_LEFT_SHIFT:
        return OF_KEY_LEFT_SHIFT;
    case GLFW_KEY_RIGHT_SHIFT:
        return OF_KEY_RIGHT_SHIFT;
    case GLFW_KEY_LEFT_CONTROL:
        return OF_KEY_LEFT_CONTROL;
    case GLFW_KEY_RIGHT_CONTROL:
        return OF_KEY_RIGHT_CONTROL;
    case GLFW_KEY_LEFT_ALT:
        return OF_KEY_LEFT_ALT;
    case GLFW_KEY_RIGHT_ALT:
        return OF_KEY_RIGHT_ALT;
    case GLFW_KEY_LEFT_SUPER:
        return OF_KEY_LEFT_SUPER;
    case GLFW_KEY_RIGHT_SUPER:
        return OF_KEY_RIGHT_SUPER;
    case GLFW_KEY_KP_DECIMAL:
        return '.';
    case GLFW_KEY_KP_DIVIDE:
        return '/';
    case GLFW_KEY_KP_MULTIPLY:
        return '*';
    case GLFW_KEY_KP_SUBTRACT:
        return '-';
    case GLFW_KEY_KP_ADD:
        return '+';
    case GLFW_KEY_KP_EQUAL:
        return '=';
    default:
        break;
    }
    // F1 to F12 are consecutive in both numberings, so F5 maps to OF_KEY_F1 + 4.
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) return OF_KEY_F1 + (key - GLFW_KEY_F1);
    // Keypad digits give '0' to '9' regardless of Num Lock.
    if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9) return '0' + (key - GLFW_KEY_KP_0);
    bool shift = (mods & GLFW_MOD_SHIFT) != 0;
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) {
        // Caps Lock inverts Shift: Caps alone gives 'A', and Shift with Caps gives 'a'.
        bool upper = shift != ((mods & GLFW_MOD_CAPS_LOCK) != 0);
        return upper ? key : key - 'A' + 'a';
    }
    // The remaining printable keys, with Shift applied through shifted. Any other key, such as
    // F13, gives -1 and is not reported.
    if (key >= GLFW_KEY_SPACE && key <= GLFW_KEY_GRAVE_ACCENT) return shift ? shifted(key) : key;
    return -1;
}

void ofAppGLFWWindow::injectKey(int key, int scancode, int action, int mods) {
    if (window == nullptr) return;
    int code = -1;
    // A release with no recorded press, such as a key already held before the window had focus, is
    // ignored.
    if (action == GLFW_RELEASE) {
        auto found = pressedKeyCodes.find(key);
        if (found == pressedKeyCodes.end()) return;
        code = found->second; // the code of the press, whatever Shift does meanwhile
        pressedKeyCodes.erase(found);
    } else {
        code = keyCode(key, mods);
        if (code < 0) return;
        // A repeat records the code again and sends another key-pressed event.
        pressedKeyCodes[key] = code;
    }
    // Only printable ASCII codes carry a codepoint; special keys send 0.
    unsigned int codepoint = (code >= 32 && code < 127) ? static_cast<unsigned int>(code) : 0;
    std::shared_ptr<ofAppBaseWindow> handler = inputWindow();
    ofScopedWindow scope(handler);
    if (action == GLFW_RELEASE) {
        coreEvents.notifyKeyReleased(code, key, scancode, codepoint);
    } else {
        coreEvents.notifyKeyPressed(code, key, scancode, codepoint);
        // Only the first press of Esc closes the window, not its repeats. The window closed is the
        // one that received the input, which may be the command window.
        if (code == OF_KEY_ESC && action == GLFW_PRESS && ofGetEscapeQuitsApp() && handler) {
            handler->setWindowShouldClose();
        }
    }
}

void ofAppGLFWWindow::injectMouseButton(int button, int action, int /*mods*/) {
    if (window == nullptr) return;
    // A button is held at most once, so repeated presses cannot grow the list.
    auto held = std::find(heldButtons.begin(), heldButtons.end(), button);
    if (action == GLFW_PRESS) {
        if (held == heldButtons.end()) heldButtons.push_back(button);
    } else if (held != heldButtons.end()) {
        heldButtons.erase(held);
    }
    ofScopedWindow scope(inputWindow());
    // Button events carry no position, so the last one from the cursor callback is used.
    float x = static_cast<float>(cursorX), y = static_cast<float>(cursorY);
    if (action == GLFW_PRESS) {
        coreEvents.notifyMousePressed(x, y, button);
    } else {
        coreEvents.notifyMouseReleased(x, y, button);
    }
}

void ofAppGLFWWindow::injectCursorPos(double x, double y) {
    if (window == nullptr) return;
    cursorX = x;
    cursorY = y;
    ofScopedWindow scope(inputWindow());
    if (heldButtons.empty()) {
        coreEvents.notifyMouseMoved(static_cast<float>(x), static_cast<float>(y));
    } else {
        // A drag reports the button pressed last among those held.
        coreEvents.notifyMouseDragged(static_cast<float>(x), static_cast<float>(y), heldButtons.back());
    }
}

void ofAppGLFWWindow::injectScroll(double dx, double dy) {
    if (window == nullptr) return;
    ofScopedWindow scope(inputWindow());
    coreEvents.notifyMouseScrolled(static_cast<float>(cursorX), static_cast<float>(cursorY),
                                   static_cast<float>(dx), static_cast<float>(dy));
}

void ofAppGLFWWindow::injectCursorEnter(bool entered) {
    if (window == nullptr) return;
    ofScopedWindow scope(inputWindow());
    float x = static_cast<float>(cursorX), y = static_cast<float>(cursorY);
    if (entered) {
        coreEvents.notifyMouseEntered(x, y);
    } else {
        coreEvents.notifyMouseExited(x, y);
    }
}

void ofAppGLFWWindow::injectDrop(const std::vector<std::string>& paths) {
    if (window == nullptr) return;
    ofDragInfo info;
    info.files = paths;
    info.position = ofPoint(static_cast<float>(cursorX), static_cast<float>(cursorY), 0.0f);
    ofScopedWindow scope(inputWindow());
    coreEvents.notifyDragEvent(info);
}

void ofAppGLFWWindow::injectWindowSize(int width, int height) {
    if (window == nullptr) return;
    // The cache is updated even before the window is shown.
    windowSize = {width, height, true};
    // Sizes before the first show are reported by the show itself, and GLFW may repeat a
    // size already reported (a change made before the show arrives after it).
    if (window == nullptr || !shown || (width == reportedW && height == reportedH)) return;
    reportedW = width;
    reportedH = height;
    // Resizes go to this window's own scope, never to the command window.
    ofScopedWindow scope(self());
    coreEvents.notifyWindowResized(width, height);
}

void ofAppGLFWWindow::injectClose() {
    // Only flags the request; the main loop does the actual closing on its next pass.
    if (window != nullptr) closeRequested = true;
}

// --- GLFW callbacks ---

void ofAppGLFWWindow::installCallbacks() {
    // The lambdas capture nothing, so they convert to the plain function pointers GLFW takes, and
    // the object is found through the user pointer.
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int scancode, int action, int mods) {
        instance(w)->injectKey(key, scancode, action, mods);
    });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int mods) {
        instance(w)->injectMouseButton(button, action, mods);
    });
    glfwSetCursorPosCallback(window,
                             [](GLFWwindow* w, double x, double y) { instance(w)->injectCursorPos(x, y); });
    glfwSetScrollCallback(window,
                          [](GLFWwindow* w, double dx, double dy) { instance(w)->injectScroll(dx, dy); });
    glfwSetCursorEnterCallback(
        window, [](GLFWwindow* w, int entered) { instance(w)->injectCursorEnter(entered == GLFW_TRUE); });
    glfwSetDropCallback(window, [](GLFWwindow* w, int count, const char** paths) {
        // The paths are copied into strings, since GLFW's pointers are valid only during the
        // callback.
        instance(w)->injectDrop(std::vector<std::string>(paths, paths + count));
    });
    glfwSetWindowSizeCallback(
        window, [](GLFWwindow* w, int width, int height) { instance(w)->injectWindowSize(width, height); });
    glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int width, int height) {
        // Only fills the frame buffer size cache; no event is sent.
        instance(w)->framebufferSize = {width, height, true};
    });
    glfwSetWindowCloseCallback(window, [](GLFWwindow* w) { instance(w)->injectClose(); });
}
