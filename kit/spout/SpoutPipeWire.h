#pragma once
// The PipeWire plumbing the sender and the receiver share: one connection to the daemon that
// the environment names (PIPEWIRE_REMOTE, else pipewire-0 in XDG_RUNTIME_DIR), served by a
// thread of its own. Its callbacks run on that thread with the loop's lock held; every other
// thread takes the lock (Lock) before it touches a PipeWire object of the session.

#include <pipewire/pipewire.h>

#include <functional>
#include <string>

namespace spout {

class PipeWireSession {
public:
    PipeWireSession() = default;
    ~PipeWireSession() { close(); }
    PipeWireSession(const PipeWireSession&) = delete;
    PipeWireSession& operator=(const PipeWireSession&) = delete;

    // Starts the thread and connects as `clientName`; false, with nothing left open, when the
    // daemon cannot be reached.
    bool open(const char* clientName);
    // Disconnects and stops the thread. Objects made on the core must be destroyed first.
    void close();
    bool isOpen() const { return core != nullptr; }
    // True once the daemon ended the connection (call with the lock held).
    bool broken() const { return lost; }

    pw_thread_loop* loop() const { return threadLoop; }
    pw_core* connection() const { return core; }

    // Holds the loop's lock for a scope.
    class Lock {
    public:
        explicit Lock(const PipeWireSession& session) : loop(session.threadLoop) {
            if (loop) pw_thread_loop_lock(loop);
        }
        ~Lock() {
            if (loop) pw_thread_loop_unlock(loop);
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pw_thread_loop* loop;
    };

    // With the lock held: waits until `done` holds, the connection breaks or `seconds` pass;
    // the loop's callbacks wake it through signal(). Returns `done()`.
    bool waitFor(const std::function<bool()>& done, double seconds);
    // Wakes waitFor (from the loop's thread).
    void signal() const;
    // With the lock held: waits until the daemon has handled everything sent so far.
    bool sync(double seconds);
    // With the lock held: asks for a sync without waiting; answered(seq) tells when it came.
    int startSync();
    bool answered(int seq) const { return doneSeq >= seq; }

private:
    static void onError(void* data, uint32_t id, int seq, int res, const char* message);
    static void onDone(void* data, uint32_t id, int seq);

    pw_thread_loop* threadLoop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener{};
    bool lost = false; // the daemon ended the connection
    int doneSeq = -1;  // newest sync the daemon answered
};

// Where the daemon is looked for, for log lines.
std::string daemonAddress();

} // namespace spout
