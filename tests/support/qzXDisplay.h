#pragma once
// Driving another process's window over X11: finding it, closing it as a window manager
// would, pressing a key in it, reading its pixels; and a display of a test's own, so that no
// other test's window covers the one being read. Link X11.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

extern char** environ;

namespace qztest {

//! An Xvfb of its own on a free display number, stopped with the object.
class OwnDisplay {
public:
    OwnDisplay() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        // The server writes its display number to this descriptor; dup2 drops close-on-exec.
        const int childFd = fds[1] == 9 ? 10 : 9;
        const std::string fdText = std::to_string(childFd);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], childFd);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::string args[] = {"Xvfb", "-displayfd",   fdText,      "-screen",
                              "0",    "1920x1200x24", "-nolisten", "tcp"};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(),
                        args[5].data(), args[6].data(), args[7].data(), nullptr};
        if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // "N\n" once it listens; a loaded machine may take a while.
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (pid > 0 && std::chrono::steady_clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c = 0;
            if (read(fds[0], &c, 1) != 1) break;
            if (c == '\n') {
                name = ":" + number;
                break;
            }
            number += c;
        }
        close(fds[0]);
    }
    ~OwnDisplay() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    //! ":N", or empty when the server did not start.
    const std::string& display() const { return name; }

private:
    pid_t pid = -1;
    std::string name;
};

//! The process a top-level window belongs to (GLFW sets _NET_WM_PID), or 0.
inline long windowPid(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    long pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == Success &&
        data != nullptr) {
        if (format == 32 && items == 1) pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

//! The shown top-level window of process `pid`, or 0. Other tests' windows may share the
//! display, some with the same title.
inline Window shownWindowOf(Display* display, pid_t pid) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        if (windowPid(display, children[i]) == pid &&
            XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable)
            found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
}

//! What a window manager sends when the user closes the window.
inline void sendDeleteWindow(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

//! A press and release of the key `keysym` sent straight to `window` (no focus needed).
inline void sendKey(Display* display, Window window, KeySym keysym) {
    for (int type : {KeyPress, KeyRelease}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = CurrentTime;
        event.xkey.x = event.xkey.y = 1;
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(display, keysym);
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
}

//! The window's pixel at (x, y) as {r, g, b}; {-1, -1, -1} when it cannot be read.
inline std::array<int, 3> windowPixel(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return {-1, -1, -1};
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
            static_cast<int>(pixel & 0xff)};
}

} // namespace qztest
