/*
 * Runs one connection to the PipeWire daemon on a thread of its own. `open` initialises the
 * library once, starts the loop thread and connects the core under the loop lock. It then installs
 * core callbacks that record a lost connection and the newest answered sync, and wake waiters.
 * `waitFor` blocks on the loop's condition until a test holds, the link breaks or a deadline
 * passes; `sync` builds on it. `close` undoes `open` in reverse order.
 */
#include "SpoutPipeWire.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace spout {

namespace {

// pw_init is process-wide: every session after the first reuses it.
void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        pw_init(nullptr, nullptr);
        // The library reports a missing daemon itself; our callers say it once in their own words.
        if (!std::getenv("PIPEWIRE_DEBUG")) pw_log_set_level(SPA_LOG_LEVEL_NONE);
    });
}

// Only the version is set, so every handler a session does not fill in stays null.
const pw_core_events kCoreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    return events;
}();

} // namespace

bool PipeWireSession::open(const char* clientName) {
    // Reopening first releases the previous loop, context and core.
    close();
    initOnce();
    threadLoop = pw_thread_loop_new("qz-pipewire", nullptr);
    if (!threadLoop) return false;
    // Frame buffers are not locked into memory (PipeWire locks what it maps by default, and a
    // process allowed to lock then held every buffer of every link whole, read or not).
    context = pw_context_new(pw_thread_loop_get_loop(threadLoop),
                             pw_properties_new("mem.allow-mlock", "false", nullptr), 0);
    // On either failure, close frees whatever was already made.
    if (!context || pw_thread_loop_start(threadLoop) != 0) {
        close();
        return false;
    }
    {
        // The loop thread already runs here, so the connect takes its lock.
        Lock lock(*this);
        core = pw_context_connect(
            context, pw_properties_new(PW_KEY_APP_NAME, "qzmapper", PW_KEY_NODE_NAME, clientName, nullptr),
            0);
    }
    if (!core) {
        close();
        return false;
    }
    Lock lock(*this);
    // Built once and shared by all sessions; `this`, passed as data, tells them apart.
    static pw_core_events events = [] {
        pw_core_events e = kCoreEvents;
        e.error = &PipeWireSession::onError;
        e.done = &PipeWireSession::onDone;
        return e;
    }();
    pw_core_add_listener(core, &coreListener, &events, this);
    // Reset under the lock, so no callback of the new core interleaves.
    lost = false;
    doneSeq = -1;
    return true;
}

void PipeWireSession::close() {
    // Under the lock, so no callback runs mid-disconnect; the thread stops before the context it
    // serves is destroyed.
    if (threadLoop && core) {
        Lock lock(*this);
        spa_hook_remove(&coreListener);
        pw_core_disconnect(core);
        core = nullptr;
    }
    if (threadLoop) pw_thread_loop_stop(threadLoop);
    if (context) pw_context_destroy(context);
    if (threadLoop) pw_thread_loop_destroy(threadLoop);
    context = nullptr;
    threadLoop = nullptr;
    core = nullptr;
    lost = false;
}

void PipeWireSession::onError(void* data, uint32_t id, int, int res, const char*) {
    auto* self = static_cast<PipeWireSession*>(data);
    // Only a broken pipe on the core counts as lost; other errors just wake waiters.
    if (id == PW_ID_CORE && res == -EPIPE) self->lost = true;
    self->signal();
}

void PipeWireSession::onDone(void* data, uint32_t id, int seq) {
    auto* self = static_cast<PipeWireSession*>(data);
    if (id == PW_ID_CORE) self->doneSeq = seq;
    self->signal();
}

void PipeWireSession::signal() const {
    if (threadLoop) pw_thread_loop_signal(threadLoop, false);
}

bool PipeWireSession::waitFor(const std::function<bool()>& done, double seconds) {
    if (!threadLoop) return false;
    timespec end{};
    // The deadline is the loop clock plus `seconds` in nanoseconds: 2.0 gives 2e9.
    pw_thread_loop_get_time(threadLoop, &end, std::int64_t(seconds * 1e9));
    while (!done() && !lost) {
        if (pw_thread_loop_timed_wait_full(threadLoop, &end) == -ETIMEDOUT) break;
    }
    // Tested once more, so a result that arrived with the timeout still counts.
    return done();
}

int PipeWireSession::startSync() {
    return core ? pw_core_sync(core, PW_ID_CORE, 0) : -1;
}

bool PipeWireSession::sync(double seconds) {
    if (!core) return false;
    const int seq = startSync();
    return waitFor([&] { return answered(seq); }, seconds);
}

// PIPEWIRE_REMOTE wins as given; otherwise a runtime folder R yields R/pipewire-0.
std::string daemonAddress() {
    const char* remote = std::getenv("PIPEWIRE_REMOTE");
    if (remote && *remote) return remote;
    const char* runtime = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (!runtime || !*runtime) runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return "pipewire-0 (no XDG_RUNTIME_DIR set)";
    return std::string(runtime) + "/pipewire-0";
}

} // namespace spout
