// The built program, run as a supervisor runs it: its exit status and what it logs when it gets
// no window, and status 0 after a loop that ran and was closed by the window manager.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// A running copy of the program with its own environment; stdout and stderr go to one pipe.
class Program {
public:
    // `display` null: no DISPLAY at all.
    explicit Program(const char* display) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
        }
        if (display != nullptr) env.push_back(std::string("DISPLAY=") + display);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        char path[] = QZ_PROGRAM;
        char* argv[] = {path, nullptr};
        if (posix_spawn(&pid, path, &actions, nullptr, argv, envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out = fds[0];
    }
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
    bool started() const { return pid > 0; }
    pid_t id() const { return pid; }
    // Everything it writes until it ends, then its wait status.
    int finish(std::string& log) {
        char buffer[4096];
        for (ssize_t n; (n = read(out, buffer, sizeof buffer)) != 0;) {
            if (n > 0) log.append(buffer, static_cast<std::size_t>(n));
            else if (errno != EINTR) break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }

private:
    pid_t pid = -1;
    int out = -1;
};

// A display number nothing listens on.
std::string absentDisplay() {
    int n = 4242;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) ++n;
    return ":" + std::to_string(n);
}

// The process a top-level window belongs to (GLFW sets _NET_WM_PID), or 0.
long windowPid(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    long pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 32 && items == 1) pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

// The shown top-level window of process `pid`, or 0. Other tests' windows share the display,
// some with the same title.
Window shownWindowOf(Display* display, pid_t pid) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        if (windowPid(display, children[i]) == pid && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable)
            found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
}

// What a window manager sends when the user closes the window.
void sendDeleteWindow(Display* display, Window window) {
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

} // namespace

TEST(ProgramExit, NoWindowEndsWithAFailureStatusAndSaysSo) {
    const std::string absent = absentDisplay();
    const struct {
        const char* name;
        const char* display;
    } cases[] = {
        {"no DISPLAY", nullptr},
        {"an empty DISPLAY", ""},
        {"a display nothing listens on", absent.c_str()},  // GLFW retries it for a while
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program program(c.display);
        ASSERT_TRUE(program.started());
        std::string log;
        const int status = program.finish(log);
        ASSERT_TRUE(WIFEXITED(status)) << log;
        EXPECT_EQ(WEXITSTATUS(status), EXIT_FAILURE) << log;
        EXPECT_NE(log.find("GLFW could not start"), std::string::npos) << log;
        EXPECT_NE(log.find("qzmapper: no main window"), std::string::npos) << log;
        // The retries say why once, not once a try.
        std::size_t glfwLines = 0;
        for (std::size_t at = log.find("GLFW error"); at != std::string::npos;
             at = log.find("GLFW error", at + 1))
            ++glfwLines;
        EXPECT_LE(glfwLines, 1u) << log;
    }
}

TEST(ProgramExit, ALoopClosedByTheWindowManagerEndsWithStatusZero) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') GTEST_SKIP() << "no display";
    // Other tests' windows come and go between listing them and asking about them.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* display = XOpenDisplay(name);
    ASSERT_NE(display, nullptr);
    Program program(name);
    ASSERT_TRUE(program.started());
    // Shown after the loop's first update: set-up has run.
    Window window = 0;
    while ((window = shownWindowOf(display, program.id())) == 0) {
        XSync(display, False);
        std::this_thread::yield();
    }
    sendDeleteWindow(display, window);
    std::string log;
    const int status = program.finish(log);
    XCloseDisplay(display);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_EQ(log.find("no main window"), std::string::npos) << log;
}
