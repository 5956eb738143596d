// Stopping the calculation server with its kernels running: 1, 64 and 255 of them (the most it
// runs at once), kernels that end on SIGTERM and kernels that ignore it until the SIGKILL. The
// sessions are opened over loopback as the editor opens them; only the stop is timed. Goal: a
// few seconds whatever the number, since the kernels are ended together.

#include "CalcServer.h"
#include "CalcServerClient.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace standin::calc;
using Clock = std::chrono::steady_clock;

// Opens `count` sessions of one account, a batch at a time; false when one was refused.
bool openSessions(const CalcServer& server, int count) {
    for (int opened = 0; opened < count;) {
        std::vector<std::future<test::Bytes>> batch;
        for (int i = 0; i < 32 && opened < count; ++i, ++opened)
            batch.push_back(std::async(std::launch::async, [&server] {
                return test::openSessionAt(server.loginPort(), "class", "pw");
            }));
        for (auto& reply : batch)
            if (reply.get().size() != 8) return false;
    }
    return true;
}

void StopWithKernels(benchmark::State& state, bool stubborn) {
    const int count = static_cast<int>(state.range(0));
    char pattern[] = "/tmp/calcserver-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return state.SkipWithError("no folder");
    const std::string folder = pattern, accounts = folder + "/accounts";
    std::ofstream(accounts) << "class pw 1000000\n";
    std::vector<std::string> kernel = {TEST_LISTENER, "-linkname", "{port}"};
    if (stubborn)
        kernel.insert(kernel.begin(), {"/bin/sh", "-c", "trap '' TERM; exec \"$0\" \"$@\""});
    for (auto _ : state) {
        ServerConfig config;
        config.loginPort = 0;
        config.accountsPath = accounts;
        config.kernelCommand = kernel;
        config.maxConnections = 256;
        config.log = [](const std::string&) {};
        CalcServer server(config);
        std::string error;
        if (!server.start(&error)) return state.SkipWithError(error.c_str());
        if (!openSessions(server, count)) return state.SkipWithError("a session was refused");
        const auto start = Clock::now();
        server.stop();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["kernels"] = count;
    std::remove(accounts.c_str());
    ::rmdir(folder.c_str());
}

// Each count once: starting 255 kernels takes longer than stopping them.
void KernelCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(64)->Arg(255)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(StopWithKernels, ending_on_sigterm, false)->Apply(KernelCounts);
BENCHMARK_CAPTURE(StopWithKernels, ignoring_sigterm, true)->Apply(KernelCounts);

} // namespace
