#pragma once
// One memory budget for the large pixel buffers of the process: frame buffers and received
// frames. Mesa's llvmpipe keeps GL buffers in main memory, so these are what grows with a
// mapping (one buffer per quad) and with a sender's frame size; beyond the budget a buffer
// is refused rather than let the machine run out of memory.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

class ofFrameMemory {
public:
    //! 1.5 GiB, a sixteenth of this kind of machine's 24 GiB: the program, its sender (which
    //! holds three frames of its own) and llvmpipe's working copies stay within a few GiB
    //! beside the rest of a show. It holds a 4K input (2 x 32 MiB) with some 40 quad buffers
    //! of 4K each, far more than a show uses, and refuses the largest frame a sender may
    //! publish (16384 x 16384, 1 GiB, held twice).
    static constexpr std::uint64_t kBudgetBytes = std::uint64_t(1536) << 20;

    //! A budget of `budget` bytes, none of them reserved.
    explicit ofFrameMemory(std::uint64_t budget = kBudgetBytes) : limit(budget) {}
    ofFrameMemory(const ofFrameMemory&) = delete;
    ofFrameMemory& operator=(const ofFrameMemory&) = delete;

    //! The budget of the process, which the kit's frame buffers and receivers draw on.
    static ofFrameMemory& process();

    //! Takes `bytes` from the budget. When they do not fit, takes nothing, logs `refusal`
    //! under `module` with the figures (what was in use before it), and returns false. Each
    //! refusal (module and text) is logged once, however often it comes back: a refusal
    //! repeated every frame, or by every quad of a mapping, says so once, while another item
    //! refused right after it still gets its own line. refusals() counts them all.
    bool reserve(std::uint64_t bytes, const char* module, const std::string& refusal);
    //! Whether `bytes` would fit now (a reserve of them would succeed, barring a race).
    bool fits(std::uint64_t bytes) const;
    //! Refusals so far, logged or not.
    std::uint64_t refusals() const { return refusalCount.load(); }
    //! Gives back bytes reserved before.
    void release(std::uint64_t bytes);
    std::uint64_t used() const { return usedBytes.load(); }
    std::uint64_t budget() const { return limit.load(); }
    //! Sets the budget (tests use small ones); what is reserved stays reserved.
    void setBudget(std::uint64_t bytes) { limit = bytes; }

    //! Bytes held from a budget by one buffer, given back when released or destroyed.
    class Share {
    public:
        Share() = default;
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        Share(Share&& other) noexcept;
        Share& operator=(Share&& other) noexcept;
        ~Share() { release(); }
        //! Gives back what it held, then holds `bytes`; false (holding nothing) when they do
        //! not fit (see reserve).
        bool reset(std::uint64_t bytes, const char* module, const std::string& refusal,
                   ofFrameMemory& from = ofFrameMemory::process());
        //! The same, holding `bytes` only when `room` more would fit beside them now (an input
        //! that needs the first buffer showing it: a received frame, a loaded image).
        bool resetWithRoom(std::uint64_t bytes, std::uint64_t room, const char* module,
                           const std::string& refusal, ofFrameMemory& from = ofFrameMemory::process());
        void release();
        //! Moves `bytes` of what it holds (at most all of it) into a share of their own, so that
        //! one reservation made for several buffers at once is kept by each of them.
        Share split(std::uint64_t bytes);
        std::uint64_t bytes() const { return held; }

    private:
        ofFrameMemory* budget = nullptr;
        std::uint64_t held = 0;
    };

private:
    std::atomic<std::uint64_t> limit;
    std::atomic<std::uint64_t> usedBytes{0};
    std::atomic<std::uint64_t> refusalCount{0};
    std::mutex loggedLock;
    std::set<std::string> logged; // module and text of each refusal logged
};
