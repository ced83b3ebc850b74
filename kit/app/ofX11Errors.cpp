#include "ofX11Errors.h"

#include <X11/Xlib.h>

#include <atomic>

#include "ofLog.h"

// GLFW's X11 native access, declared here: glfw3native.h would also want the XRandR headers.
extern "C" Display* glfwGetX11Display(void);

namespace {

std::atomic<int> errors{0};

// Logs and returns: the request is simply not done. Xlib forbids requests in here, and
// XGetErrorText reads only Xlib's local error database.
int logError(Display* display, XErrorEvent* event) {
    ++errors;
    char text[160] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    ofLogError("ofAppGLFWWindow") << "X error " << static_cast<int>(event->error_code) << " (" << text
                                  << ") on request " << static_cast<int>(event->request_code) << "."
                                  << static_cast<int>(event->minor_code) << ", ignored";
    return 0;
}

} // namespace

namespace ofX11Errors {

void install() {
    if (glfwGetX11Display() == nullptr) return;
    // No chaining: the handler found here is Xlib's default (it exits) or ours; GLFW's own
    // handler is only in place inside GLFW's calls and records errors for them alone.
    XSetErrorHandler(logError);
}

int count() {
    return errors;
}

} // namespace ofX11Errors
