#pragma once

// How long a test waits for what should come by itself before it takes the wait for a hang. The
// guard only ends a hang and never judges speed: it is long enough for a heavily loaded machine,
// and what a test measures for speed belongs in bench/.

#include <chrono>
#include <thread>

namespace tessary::testing {

inline constexpr std::chrono::seconds kHangGuard{60};
// The same for calls that take milliseconds, such as poll().
inline constexpr int kHangGuardMilliseconds =
    static_cast<int>(std::chrono::milliseconds(kHangGuard).count());

// Polls `done` every few milliseconds until it holds, or until the guard runs out; whether it
// held.
template <class Done>
bool waitUntil(Done&& done) {
    for (const auto until = std::chrono::steady_clock::now() + kHangGuard; !done();) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace tessary::testing
