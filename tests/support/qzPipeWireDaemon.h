#pragma once
// A private PipeWire daemon for one test process: `pipewire` in its own runtime folder (mode
// 700), with this process pointed at it (XDG_RUNTIME_DIR), so that receivers and senders made
// here reach it and nothing else. Optionally a session manager beside it (a private session
// bus and wireplumber). Children are stopped by their pid before the folder goes.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qztest {

// Polls `done` every few milliseconds until it holds or `seconds` pass: a bound that only a
// real fault reaches, also on a loaded machine.
inline bool waitUntil(const std::function<bool()>& done, double seconds = 60.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// A child process of this one, stopped by its pid.
class ChildProcess {
public:
    ChildProcess() = default;
    //! Starts `args` (looked up in PATH) with this process's environment; its output goes to
    //! `log` when given, else nowhere.
    explicit ChildProcess(const std::vector<std::string>& args, const std::string& log = "") {
        start(args, log);
    }
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const std::vector<std::string>& args, const std::string& log = "") {
        stop();
        std::vector<std::string> all = args;
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = log.empty() ? "/dev/null" : log;
        const pid_t parent = getpid();
        // Forked rather than spawned, to ask for SIGTERM when this process ends: a test that
        // crashes or is killed by its timeout leaves no daemon behind. Only calls that are safe
        // after fork run in the child.
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127); // ended before the request was made
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
                if (fd > 2) close(fd);
            }
            execvp(argv[0], argv.data());
            _exit(127);
        }
        return pid > 0;
    }
    bool running() { return pid > 0 && waitpid(pid, &status, WNOHANG) == 0; }
    //! Sends `sig` and waits for the end (SIGKILL after a long bound); the raw wait status.
    int stop(int sig = SIGTERM) {
        if (pid <= 0) return status;
        kill(pid, sig);
        if (!waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30.0)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        pid = -1;
        return status;
    }
    //! Waits for the end by itself; the raw wait status.
    int wait() {
        if (pid > 0) waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
    void signal(int sig) const {
        if (pid > 0) kill(pid, sig);
    }
    pid_t id() const { return pid; }

private:
    pid_t pid = -1;
    int status = -1;
};

// Runs a command to its end; true when it exited with 0.
inline bool runQuietly(const std::vector<std::string>& args) {
    ChildProcess child(args);
    if (child.id() <= 0) return false;
    const int status = child.wait();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class PipeWireDaemon {
public:
    //! Makes the runtime folder and points this process at it; starts the daemon (and with
    //! `sessionManager` a session bus and wireplumber), and waits until it answers.
    explicit PipeWireDaemon(bool sessionManager = false) : withManager(sessionManager) {
        char pattern[] = "/tmp/qz-pw-XXXXXX";
        if (mkdtemp(pattern)) folder = pattern;
        chmod(folder.c_str(), 0700);
        if (const char* old = getenv("XDG_RUNTIME_DIR")) previous = old;
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        unsetenv("PIPEWIRE_REMOTE");
        unsetenv("PIPEWIRE_RUNTIME_DIR");
        if (withManager) {
            const std::string bus = "unix:path=" + folder + "/bus";
            setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
            dbus.start({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus});
            waitUntil([&] { return std::filesystem::exists(folder + "/bus"); });
        } else {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
        start();
    }
    ~PipeWireDaemon() {
        stop();
        dbus.stop();
        if (!folder.empty()) std::filesystem::remove_all(folder);
        if (previous.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    }
    PipeWireDaemon(const PipeWireDaemon&) = delete;
    PipeWireDaemon& operator=(const PipeWireDaemon&) = delete;

    //! Starts the daemon (again) and waits until it answers; false when it never does.
    bool start() {
        daemon.start({"pipewire"}, folder + "/pipewire.log");
        up = waitUntil([&] { return runQuietly({"pw-cli", "-r", "pipewire-0", "info", "0"}); });
        if (up && withManager) {
            manager.start({"wireplumber"}, folder + "/wireplumber.log");
            // Ready once it has made its default metadata object.
            up = waitUntil([&] {
                return runQuietly({"sh", "-c", "pw-cli -r pipewire-0 ls Metadata | grep -q default"});
            });
        }
        return up;
    }
    //! Stops the session manager and the daemon by their pids.
    void stop() {
        manager.stop();
        daemon.stop();
        up = false;
    }
    bool ready() const { return up; }
    const std::string& runtimeDir() const { return folder; }

private:
    bool withManager;
    std::string folder, previous;
    ChildProcess dbus, daemon, manager;
    bool up = false;
};

//! The test process's own daemon, started on first use and stopped when the process ends.
inline PipeWireDaemon& processDaemon() {
    static std::unique_ptr<PipeWireDaemon> daemon = std::make_unique<PipeWireDaemon>();
    return *daemon;
}

} // namespace qztest
