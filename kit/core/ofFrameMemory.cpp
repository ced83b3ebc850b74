#include "ofFrameMemory.h"

#include <utility>

#include "ofLog.h"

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
            const bool firstOfRun = !refusing.exchange(true);
            bool firstOfKind = false;
            {
                std::lock_guard<std::mutex> hold(loggedLock);
                // Bounded: refusals of ever new sizes stop being logged rather than grow it.
                if (firstOfRun && logged.size() < 256)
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
    refusing = false;
    return true;
}

void ofFrameMemory::release(std::uint64_t bytes) { usedBytes -= bytes; }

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

void ofFrameMemory::Share::release() {
    if (budget) budget->release(held);
    budget = nullptr;
    held = 0;
}
