#pragma once

// The resident memory of this process now, in megabytes, for benchmarks that report what an
// operation leaves behind.

#include <fstream>

namespace tessary::bench {

inline double ResidentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / 1e6;
}

} // namespace tessary::bench
