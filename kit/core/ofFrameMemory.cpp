#include "ofFrameMemory.h"

#include <algorithm>
#include <utility>

#include "ofLog.h"

#include <malloc.h>

namespace {

// The GL driver (llvmpipe) allocates every texture and frame buffer with malloc, and glibc keeps
// what is freed in the middle of its heap resident: a mapping that reallocates its buffers (Add,
// a new input size) then held several times the budget. When a large buffer's bytes come back,
// the free pages go back to the system too. (Mapping every large block instead made a live
// frame's temporary uploads fault in fresh pages each frame.)
constexpr std::uint64_t kTrimFrom = std::uint64_t(1) << 20;

} // namespace

ofFrameMemory& ofFrameMemory::process() {
    // Never destroyed: buffers that outlive the other statics still give their bytes back.
    static ofFrameMemory* budget = new ofFrameMemory;
    return *budget;
}

bool ofFrameMemory::reserve(std::uint64_t bytes, const char* module, const std::string& refusal) {
    std::uint64_t now = usedBytes.load();
    do {
        const std::uint64_t cap = limit.load();
        if (bytes > cap || now > cap - bytes) {
            ++refusalCount;
            bool firstOfKind = false;
            {
                std::lock_guard<std::mutex> hold(loggedLock);
                // Bounded: refusals of ever new sizes stop being logged rather than grow it.
                if (logged.size() < 256)
                    firstOfKind = logged.insert(std::string(module) + ": " + refusal).second;
            }
            if (firstOfKind) {
                ofLogError(module) << refusal << ": " << ((bytes + (1u << 20) - 1) >> 20)
                                   << " MiB would pass the frame memory budget (" << (now >> 20) << " of "
                                   << (cap >> 20) << " MiB in use); the same refusal again is not logged";
            }
            return false;
        }
    } while (!usedBytes.compare_exchange_weak(now, now + bytes));
    return true;
}

void ofFrameMemory::release(std::uint64_t bytes) {
    usedBytes -= bytes;
    if (bytes >= kTrimFrom) malloc_trim(0);
}

bool ofFrameMemory::fits(std::uint64_t bytes) const {
    const std::uint64_t now = usedBytes.load(), cap = limit.load();
    return bytes <= cap && now <= cap - bytes;
}

ofFrameMemory::Share::Share(Share&& other) noexcept
    : budget(std::exchange(other.budget, nullptr)), held(std::exchange(other.held, 0)) {}

ofFrameMemory::Share& ofFrameMemory::Share::operator=(Share&& other) noexcept {
    if (this != &other) {
        release();
        budget = std::exchange(other.budget, nullptr);
        held = std::exchange(other.held, 0);
    }
    return *this;
}

bool ofFrameMemory::Share::reset(std::uint64_t bytes, const char* module, const std::string& refusal,
                                 ofFrameMemory& from) {
    release();
    if (!from.reserve(bytes, module, refusal)) return false;
    budget = &from;
    held = bytes;
    return true;
}

bool ofFrameMemory::Share::resetWithRoom(std::uint64_t bytes, std::uint64_t room, const char* module,
                                         const std::string& refusal, ofFrameMemory& from) {
    if (room > ~std::uint64_t(0) - bytes) room = ~std::uint64_t(0) - bytes; // refused as too large
    if (!reset(bytes + room, module, refusal, from)) return false;
    Share kept = split(bytes);
    *this = std::move(kept);
    return true;
}

ofFrameMemory::Share ofFrameMemory::Share::split(std::uint64_t bytes) {
    Share part;
    if (budget == nullptr) return part;
    part.budget = budget;
    part.held = std::min(bytes, held);
    held -= part.held;
    return part;
}

void ofFrameMemory::Share::release() {
    if (budget) budget->release(held);
    budget = nullptr;
    held = 0;
}
