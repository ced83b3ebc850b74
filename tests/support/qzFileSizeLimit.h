#pragma once
// Writes cut short on purpose: the process's file-size limit lowered around one step.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

namespace qztest {

// Runs `write` with the file-size limit at `bytes` and SIGXFSZ ignored, so that a write past the
// limit fails instead of ending the test; both are put back afterwards. Fails the test fatally
// (wrap the call in ASSERT_NO_FATAL_FAILURE) when the limit cannot be read or set.
template <typename Write> void underFileSizeLimit(rlim_t bytes, Write write) {
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = bytes;
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    write();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
}

} // namespace qztest
