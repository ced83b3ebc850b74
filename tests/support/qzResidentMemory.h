#pragma once
// Resident memory of this process as the system sees it (/proc/self/statm): what the allocator
// kept after a free counts too. Header-only, for tests and benchmarks alike.
#include <unistd.h>

#include <fstream>

namespace qztest {

//! Resident memory in MiB.
inline double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace qztest
