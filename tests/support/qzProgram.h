#pragma once
// Another program run from a test: its own arguments, environment and working folder, its
// standard output and error gathered into one log, killed and reaped if the test ends first.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qztest {

//! This process's environment without the variables in `drop`, with `set` ("NAME=value") added.
inline std::vector<std::string> environment(std::initializer_list<const char*> drop,
                                            std::initializer_list<std::string> set = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        bool dropped = false;
        for (const char* name : drop) {
            const std::size_t n = std::strlen(name);
            if (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=') dropped = true;
        }
        if (!dropped) env.emplace_back(*e);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

//! Polls `done` until it holds or a generous bound passes; true when it held.
template <class F> bool waitUntil(F done, std::chrono::seconds bound = std::chrono::seconds(120)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class Program {
public:
    //! Starts `path` with `args` (after argv[0]) and exactly the environment `env`, in
    //! `workingFolder` (empty: this process's).
    Program(const std::string& path, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const std::string& workingFolder = "") {
        std::vector<std::string> argStore{path};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStore = env;
        std::vector<char*> envp;
        for (std::string& e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out = fds[0];
        reader = std::thread([this] {
            char buffer[4096];
            for (ssize_t n; (n = read(out, buffer, sizeof buffer)) != 0;) {
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                std::lock_guard<std::mutex> lock(mutex);
                log.append(buffer, static_cast<std::size_t>(n));
            }
        });
    }
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (reader.joinable()) reader.join();
        if (out >= 0) close(out);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid > 0; }
    pid_t id() const { return pid; }
    //! What it has written so far.
    std::string output() const {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    //! Waits (within a generous bound) for it to end; its wait status, and everything it wrote
    //! in `all`. -1 when it had to be killed.
    int finish(std::string& all) {
        int status = -1;
        const bool ended = waitUntil([&] { return pid <= 0 || waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            status = -1;
        }
        pid = -1;
        if (reader.joinable()) reader.join();
        all = output();
        return status;
    }

private:
    pid_t pid = -1;
    int out = -1;
    mutable std::mutex mutex;
    std::string log;
    std::thread reader;
};

} // namespace qztest
