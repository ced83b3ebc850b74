// Memory across reloads of the live input: each L reads the sender name again and makes a new
// receiver (a PipeWire connection with its threads, a stream, frame copies, a texture). After a
// warm-up, a hundred of them with a live 1920x1080 sender must not keep what they made.
#include <gtest/gtest.h>

#include <cstdlib>

#include "qzLiveSoak.h"

TEST(AppLiveSoak, HundredReloadsWithALiveSenderKeepNoMemory) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ASSERT_TRUE(qztest::processDaemon().ready()) << "no private pipewire";
    qztest::LiveSoak soak;
    ASSERT_TRUE(soak.start(QZ_SPOUT_SENDER, QZ_TEST_CARD));
    double afterTen = 0;
    for (int cycle = 1; cycle <= 100; ++cycle) {
        ASSERT_TRUE(soak.reload()) << "no frame after L in cycle " << cycle;
        ASSERT_TRUE(soak.app->receiver->connected);
        if (cycle == 10) afterTen = qztest::residentMB();
    }
    const double growth = qztest::residentMB() - afterTen;
    EXPECT_LT(growth, 20.0) << "resident memory grew by " << growth << " MB over cycles 11-100";
}
