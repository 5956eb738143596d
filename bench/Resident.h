#pragma once

// The resident memory of this process now, in megabytes, for benchmarks that report what an
// operation leaves behind.

#include <unistd.h>

#include <fstream>

namespace tessary::bench {

inline double ResidentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

} // namespace tessary::bench
