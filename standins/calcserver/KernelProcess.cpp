#include "KernelProcess.h"

#include "Wire.h"

#include <arpa/inet.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace standin::calc {

namespace {

using Clock = std::chrono::steady_clock;

// Whether something listens on the port, on the loopback address or on every address, read
// from the system's socket table. Reading it takes nothing, where a trial bind would hold the
// port for an instant and could make the kernel's own bind fail as it starts: a trial bind
// serves only where the table cannot be read.
bool listeningOn(uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    if (!table) {
        const int taken = bindLoopback(port, false);
        if (taken < 0) return true;
        ::close(taken);
        return false;
    }
    // The table gives the address as the bytes in memory, read as a number, and the port as a
    // number.
    char loopback[16], any[16];
    std::snprintf(loopback, sizeof loopback, "%08X:%04X", htonl(kLoopback), port);
    std::snprintf(any, sizeof any, "%08X:%04X", 0u, port);
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        if (fields >> slot >> local >> remote >> state && (local == loopback || local == any) &&
            state == "0A")
            return true; // 0A: listening
    }
    return false;
}

// The spawn's attributes: the kernel is not to inherit what the server blocks (its stop and
// hangup signals, which it waits for) or ignores (a broken pipe), and is to stand apart from
// the server's terminal.
class KernelSpawn {
public:
    KernelSpawn() {
        ::posix_spawnattr_init(&m_attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&m_attributes, &none);
        ::posix_spawnattr_setsigdefault(&m_attributes, &all);
        ::posix_spawnattr_setpgroup(&m_attributes, 0);
        ::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                      POSIX_SPAWN_SETPGROUP);
    }
    ~KernelSpawn() { ::posix_spawnattr_destroy(&m_attributes); }
    KernelSpawn(const KernelSpawn&) = delete;
    KernelSpawn& operator=(const KernelSpawn&) = delete;
    const posix_spawnattr_t* get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

// The kernel's group, so that what it started goes with it; the kernel alone where it has left
// its group.
void signalGroup(pid_t kernel, int number) {
    if (::kill(-kernel, number) != 0) ::kill(kernel, number);
}

} // namespace

std::string kernelProgramFault(const std::string& program) {
    if (program.empty()) return "no kernel program is given";
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0)
        return "the kernel program " + program + " cannot be found: " + std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "the kernel program " + program + " is not a file";
    if (::access(program.c_str(), X_OK) != 0)
        return "the kernel program " + program + " cannot be run: " + std::strerror(errno);
    return {};
}

pid_t startKernelProcess(const std::vector<std::string>& argv, uint16_t port, int seconds,
                         const std::atomic<bool>& stopping, std::string& why) {
    if (argv.empty()) {
        why = "no kernel program is given";
        return 0;
    }
    std::vector<std::string> words = argv;
    std::vector<char*> pointers;
    for (std::string& w : words)
        pointers.push_back(w.data());
    pointers.push_back(nullptr);
    const KernelSpawn spawn;
    pid_t pid = 0;
    if (const int error =
            ::posix_spawn(&pid, pointers[0], nullptr, spawn.get(), pointers.data(), environ)) {
        why = "cannot start " + argv[0] + ": " + std::strerror(error);
        return 0;
    }
    // The kernel is ready once it listens on its port; the port is not connected to, since the
    // kernel's link takes the first connection it accepts as its own.
    for (const auto until = Clock::now() + std::chrono::seconds(seconds); !stopping;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            why = "the kernel ended as it started (" + exitText(status) + ")";
            return 0;
        }
        if (listeningOn(port)) return pid;
        if (Clock::now() >= until) {
            why = "the kernel did not listen on port " + std::to_string(port) + " within " +
                  std::to_string(seconds) + " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (stopping) why = "the server is stopping";
    endKernels({pid});
    return 0;
}

void endKernels(const std::vector<pid_t>& kernels) {
    // A kernel not yet waited for keeps its id, and so its group's, however it has ended: the
    // signals cannot reach another program's processes.
    std::vector<pid_t> running;
    for (pid_t kernel : kernels) {
        if (kernel <= 0 || ::waitpid(kernel, nullptr, WNOHANG) == kernel) continue;
        signalGroup(kernel, SIGTERM);
        running.push_back(kernel);
    }
    const auto until = Clock::now() + std::chrono::seconds(1);
    while (!running.empty() && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::erase_if(running,
                      [](pid_t kernel) { return ::waitpid(kernel, nullptr, WNOHANG) == kernel; });
    }
    for (pid_t kernel : running)
        signalGroup(kernel, SIGKILL);
    for (pid_t kernel : running)
        ::waitpid(kernel, nullptr, 0);
}

std::string exitText(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(WEXITSTATUS(status));
}

} // namespace standin::calc
