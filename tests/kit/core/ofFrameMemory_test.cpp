// The frame memory budget: reservations within it, refusals beyond it, each logged once.

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "ofFrameMemory.h"

namespace {

// Lines of the captured standard error output.
int lines(const std::string& text) {
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

} // namespace

TEST(ofFrameMemory, RefusesWhatPassesTheBudgetAndLogsEachRefusalOnce) {
    ofFrameMemory budget(1000);
    ofFrameMemory::Share a, b;
    EXPECT_TRUE(a.reset(600, "test", "a", budget));
    EXPECT_TRUE(b.reset(400, "test", "b", budget)) << "exactly the budget fits";
    EXPECT_EQ(budget.used(), 1000u);

    testing::internal::CaptureStderr();
    ofFrameMemory::Share c;
    EXPECT_FALSE(c.reset(1, "test", "frame buffer refused", budget));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(c.reset(1, "test", "frame buffer refused", budget));
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(logged), 1) << logged;
    EXPECT_NE(logged.find("frame buffer refused"), std::string::npos);
    EXPECT_EQ(c.bytes(), 0u);
    EXPECT_EQ(budget.used(), 1000u) << "a refusal takes nothing";

    // Sizes that would wrap a sum are refused too; another refusal right after the first
    // still gets its own line.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(budget.reserve(~std::uint64_t(0), "test", "huge"));
    const std::string huge = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(huge), 1) << huge;
    EXPECT_NE(huge.find("huge"), std::string::npos);

    // Released bytes can be had again; a refusal already logged stays quiet after a success.
    b.release();
    EXPECT_EQ(budget.used(), 600u);
    EXPECT_TRUE(c.reset(400, "test", "c", budget));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(budget.reserve(1, "test", "again"));
    EXPECT_FALSE(budget.reserve(1, "test", "huge"));
    EXPECT_EQ(lines(testing::internal::GetCapturedStderr()), 1);

    // A share gives back what it held when it takes a new size, moves or ends.
    EXPECT_TRUE(a.reset(100, "test", "a", budget));
    EXPECT_EQ(budget.used(), 500u);
    {
        ofFrameMemory::Share moved = std::move(a);
        EXPECT_EQ(moved.bytes(), 100u);
        EXPECT_EQ(a.bytes(), 0u);
        EXPECT_EQ(budget.used(), 500u);
    }
    EXPECT_EQ(budget.used(), 400u);
    c.release();
    EXPECT_EQ(budget.used(), 0u);
}

TEST(ofFrameMemory, ARefusalThatComesBackBetweenSuccessesIsLoggedOnceAndCounted) {
    // As "Add" makes buffers for many quads: successes and refusals of one kind alternate.
    ofFrameMemory budget(1000);
    ofFrameMemory::Share held;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 30; ++i) {
        ofFrameMemory::Share fits;
        EXPECT_TRUE(fits.reset(500, "test", "small buffer", budget));
        EXPECT_FALSE(held.reset(2000, "test", "frame buffer 20x25 refused", budget));
    }
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(logged), 1) << logged;
    EXPECT_EQ(budget.refusals(), 30u);

    // Another refusal is another line; the first comes back silently.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(budget.reserve(1, "test", "one"));
    EXPECT_FALSE(budget.reserve(5000, "test", "frame buffer 50x25 refused"));
    EXPECT_TRUE(budget.reserve(1, "test", "one"));
    EXPECT_FALSE(budget.reserve(2000, "test", "frame buffer 20x25 refused"));
    const std::string more = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(more), 1) << more;
    EXPECT_NE(more.find("50x25"), std::string::npos) << more;
    EXPECT_EQ(budget.refusals(), 32u);
    EXPECT_TRUE(budget.fits(998));
    EXPECT_FALSE(budget.fits(999));
}

TEST(ofFrameMemory, OneReservationSplitsAndRoomIsCheckedButNotHeld) {
    ofFrameMemory budget(1000);
    ofFrameMemory::Share all;
    ASSERT_TRUE(all.reset(900, "test", "all", budget));
    {
        ofFrameMemory::Share part = all.split(300);
        ofFrameMemory::Share more = all.split(5000);
        EXPECT_EQ(part.bytes(), 300u);
        EXPECT_EQ(more.bytes(), 600u) << "at most what was held";
        EXPECT_EQ(all.bytes(), 0u);
        EXPECT_EQ(budget.used(), 900u);
        all.release();
        EXPECT_EQ(budget.used(), 900u) << "the parts hold it";
    }
    EXPECT_EQ(budget.used(), 0u);

    ofFrameMemory::Share frame;
    EXPECT_TRUE(frame.resetWithRoom(400, 600, "test", "frame", budget)) << "exactly fits";
    EXPECT_EQ(frame.bytes(), 400u);
    EXPECT_EQ(budget.used(), 400u) << "the room is not held";
    ofFrameMemory::Share other;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(other.resetWithRoom(100, 501, "test", "other with room", budget));
    EXPECT_FALSE(other.resetWithRoom(1, ~std::uint64_t(0), "test", "no wrap", budget));
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("other with room"), std::string::npos) << logged;
    EXPECT_EQ(other.bytes(), 0u);
    EXPECT_EQ(budget.used(), 400u);
}

TEST(ofFrameMemory, TheProcessBudgetIsTheStatedOne) {
    EXPECT_EQ(ofFrameMemory::process().budget(), ofFrameMemory::kBudgetBytes);
    EXPECT_EQ(&ofFrameMemory::process(), &ofFrameMemory::process());
}
