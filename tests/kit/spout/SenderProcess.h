#pragma once
// Runs the command-line sender tool as a child process for cross-process tests.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SpoutConnection.h"

extern char** environ;

namespace spouttest {

// A unique space per call, so tests running side by side never see each other's senders.
inline std::string uniqueSpace(const char* tag) {
  static int counter = 0;
  return std::string(tag) + std::to_string(getpid()) + "x" + std::to_string(++counter);
}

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

// Opens the newest live sender of `connection`'s space through `open` (a call that ends in
// `connection.open("")`, such as a receiver's CreateReceiver with an empty name), look after
// look, until it connects or a whole pass over the segment folder found none. The folder is
// shared with every other program (other tests' decoys too), and one look reads at most
// spout::kEntriesPerLook entries, waiting spout::kLookIntervalMs for the next.
inline bool openNewest(const spout::Connection& connection, const std::function<bool()>& open) {
  bool found = false;
  waitUntil([&] {
    found = open();
    return found || connection.lookStats().lastEntries < spout::kEntriesPerLook;
  });
  return found;
}

class SenderProcess {
public:
  // Starts the tool with these arguments; its standard output is discarded.
  explicit SenderProcess(const std::vector<std::string>& args) {
    std::vector<std::string> all{QZ_SPOUT_SENDER};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~SenderProcess() { stop(SIGTERM); }
  SenderProcess(const SenderProcess&) = delete;
  SenderProcess& operator=(const SenderProcess&) = delete;

  bool running() const { return pid > 0; }
  void signal(int sig) const {
    if (pid > 0) kill(pid, sig);
  }
  // Sends `sig`, waits for the end and returns the raw wait status (-1 if not running).
  int stop(int sig = SIGTERM) {
    if (pid <= 0) return -1;
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }
  // Waits for the tool to end by itself; the raw wait status, or -1 after `seconds`.
  int wait(double seconds = 60.0) {
    int status = -1;
    bool ended = waitUntil([&] { return pid > 0 && waitpid(pid, &status, WNOHANG) == pid; }, seconds);
    if (!ended) return -1;
    pid = -1;
    return status;
  }

private:
  pid_t pid = -1;
};

}  // namespace spouttest
