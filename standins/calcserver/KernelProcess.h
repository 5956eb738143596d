#pragma once

// The calculation server's kernels as processes: started with a clean slate of signals in a
// process group of their own, and ended all at once.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace standin::calc {

// Whether the kernel program can be started: nothing when it can, else why not.
std::string kernelProgramFault(const std::string& program);

// Starts `argv` and waits until it listens on loopback `port`: its process, or 0 with `why`
// when it could not be started, exited, did not listen within `seconds`, or `stopping` was set
// (a kernel that did not get ready is ended). The kernel starts with no signal blocked or
// ignored, whatever the server blocks, and leads a process group of its own, so that what the
// server's terminal sends (a hangup, Ctrl+C) does not reach it.
pid_t startKernelProcess(const std::vector<std::string>& argv, uint16_t port, int seconds,
                         const std::atomic<bool>& stopping, std::string& why);

// Ends the kernels together: SIGTERM to each one's process group, then SIGKILL to the groups
// of those still running a second later. Returns once every one is gone, however many there
// are, within about a second unless a kernel's ending itself hangs in the system.
void endKernels(const std::vector<pid_t>& kernels);

// How a process ended, in words, from its wait status ("status 1", "signal 9").
std::string exitText(int status);

} // namespace standin::calc
