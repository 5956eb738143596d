// The main of the benchmarks that drive the whole program: the offscreen platform, a profile of
// the benchmark's own (the program may write it), one application, and the ratio of a larger
// run's time over a smaller's.

#pragma once

#include "bench/PeerRatio.h"
#include "platform/tests/TempDir.h"

#include <QApplication>

#include <cstdlib>
#include <functional>

namespace tessary::bench {

// `registerAll` registers the benchmarks once the application exists; `finish` ends the
// program's windows while the application still does.
inline int runProgramBenchmarks(int argc, char** argv, const char* larger, const char* smaller,
                                const std::function<void()>& registerAll = {},
                                const std::function<void()>& finish = {}) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static platform::testing::TempDir profile;
    setenv("XDG_CONFIG_HOME", profile.Path().c_str(), 1);
    QApplication application(argc, argv);
    if (registerAll) registerAll();
    const int result = runWithPeerRatios(argc, argv, larger, smaller);
    if (finish) finish();
    return result;
}

} // namespace tessary::bench
