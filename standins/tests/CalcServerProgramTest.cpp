// The calculation server program as an administrator runs it: started from a terminal (its own
// process group, as a shell's job), stopped and hung up on with real signals, refusing what it
// cannot serve, its log read from its stderr. Every wait only guards against a hang.

#include "CalcServerFixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>

extern char** environ;

namespace standin::calc {
namespace {

using namespace test;

constexpr auto kHang = std::chrono::seconds(60);

// The server program in a process of its own that leads its own process group, as a job a
// terminal's shell starts; its stderr read line by line.
class ServerProgram {
public:
    explicit ServerProgram(const std::vector<std::string>& options) {
        int log[2];
        if (::pipe2(log, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t files;
        ::posix_spawn_file_actions_init(&files);
        ::posix_spawn_file_actions_adddup2(&files, log[1], 2);
        ::posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        ::posix_spawnattr_setpgroup(&attributes, 0);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        std::vector<std::string> words{CALCSERVER_PROGRAM};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], &files, &attributes, argv.data(), environ) != 0)
            m_pid = 0;
        ::posix_spawn_file_actions_destroy(&files);
        ::posix_spawnattr_destroy(&attributes);
        ::close(log[1]);
        m_reader = std::thread([this, fd = log[0]] { read(fd); });
    }
    ~ServerProgram() {
        if (m_pid > 0 && !m_exited) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_reader.join();
    }
    ServerProgram(const ServerProgram&) = delete;
    ServerProgram& operator=(const ServerProgram&) = delete;

    pid_t pid() const { return m_pid; }

    // The lines of the log that hold `part`, once there are `count` of them or the program has
    // ended (or a hang).
    std::vector<std::string> waitFor(const std::string& part, std::size_t count = 1) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, kHang, [&] { return m_ended || holding(part).size() >= count; });
        return holding(part);
    }
    std::vector<std::string> lines(const std::string& part = "") {
        std::lock_guard lock(m_mutex);
        return holding(part);
    }

    // Its exit code (128 + the signal that ended it); -1 when it had to be killed, a hang.
    int waitExit() {
        int status = 0;
        for (const auto until = Clock::now() + kHang; Clock::now() < until;) {
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    // The ports of its "started" line.
    uint16_t loginPort() { return portAfter("logins on 127.0.0.1:"); }

private:
    std::vector<std::string> holding(const std::string& part) const {
        std::vector<std::string> out;
        for (const std::string& line : m_lines)
            if (line.find(part) != std::string::npos) out.push_back(line);
        return out;
    }
    uint16_t portAfter(const std::string& head) {
        const auto started = waitFor(head);
        if (started.empty()) return 0;
        return static_cast<uint16_t>(
            std::atoi(started[0].c_str() + started[0].find(head) + head.size()));
    }
    // Until the program and its kernels have closed their end, or the test ends.
    void read(int fd) {
        std::string pending;
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_closing) break;
            }
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, 50) != 1) continue;
            char buffer[4096];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            std::lock_guard lock(m_mutex);
            if (got <= 0) {
                m_ended = true;
                m_changed.notify_all();
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                m_lines.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
            m_changed.notify_all();
        }
        ::close(fd);
    }

    pid_t m_pid = 0;
    bool m_exited = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    bool m_ended = false;
    bool m_closing = false;
    std::thread m_reader;
};

// The number after `head` in `line`.
long numberAfter(const std::string& line, const std::string& head) {
    const auto at = line.find(head);
    return at == std::string::npos ? -1 : std::atol(line.c_str() + at + head.size());
}

// A field of /proc/PID/status.
std::string statusField(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", field.size() + 1));
    return "";
}

class CalcServerProgram : public CalcServerTest {
protected:
    std::vector<std::string> options(const std::string& kernel = TEST_LISTENER) {
        return {"--accounts", accountsPath, "--port", "0", "--kernel", kernel};
    }
    // A kernel program that ignores SIGTERM, as a kernel busy in a long computation may.
    std::string stubbornKernel() {
        const std::string path = folder() + "/stubborn";
        std::ofstream(path) << "#!/bin/sh\ntrap '' TERM\nexec '" << TEST_LISTENER << "' \"$@\"\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // Opens `count` sessions of ann's; their kernels' processes, from the log.
    std::vector<pid_t> openSessions(ServerProgram& program, int count) {
        const uint16_t port = program.loginPort();
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(openSessionAt(port, "ann", "secret").size(), 8u) << i;
        std::vector<pid_t> kernels;
        for (const std::string& line : program.waitFor("kernel started", count))
            kernels.push_back(static_cast<pid_t>(numberAfter(line, "process ")));
        return kernels;
    }
};

TEST_F(CalcServerProgram, AStartThatCannotServeSaysWhyAndExitsOne) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>& options)> setUp;
        int exit;
        std::string says;
    };
    const std::string dir = folder();
    auto kernelOption = [](std::vector<std::string>& options, const std::string& kernel) {
        options.back() = kernel;
    };
    const Case cases[] = {
        {"the accounts file is a named pipe", [&](auto&) { ::mkfifo(accountsPath.c_str(), 0600); },
         1, "it is a named pipe, not a regular file"},
        {"the accounts file links to a named pipe",
         [&](auto&) {
             ::mkfifo((dir + "/pipe").c_str(), 0600);
             ::symlink("pipe", accountsPath.c_str());
         },
         1, "it is a named pipe, not a regular file"},
        {"the accounts file is a folder", [&](auto&) { ::mkdir(accountsPath.c_str(), 0700); }, 1,
         "Is a directory"},
        {"the accounts file is a device",
         [&](auto&) { ::symlink("/dev/null", accountsPath.c_str()); }, 1,
         "it is a device, not a regular file"},
        {"there is no accounts file", [](auto&) {}, 1, "No such file or directory"},
        {"the kernel program is not there",
         [&](auto& options) {
             writeAccounts("ann secret 30\n");
             kernelOption(options, dir + "/none");
         },
         1, "the kernel program " + dir + "/none cannot be found"},
        {"the kernel program cannot be run",
         [&](auto& options) {
             writeAccounts("ann secret 30\n");
             std::ofstream(dir + "/text") << "not a program\n";
             ::chmod((dir + "/text").c_str(), 0644);
             kernelOption(options, dir + "/text");
         },
         1, "the kernel program " + dir + "/text cannot be run: Permission denied"},
        {"the kernel program is a folder",
         [&](auto& options) {
             writeAccounts("ann secret 30\n");
             kernelOption(options, dir);
         },
         1, "the kernel program " + dir + " is not a file"},
        {"an option it does not know",
         [&](auto& options) {
             writeAccounts("ann secret 30\n");
             options.push_back("--verbose");
         },
         2, "usage: calcserver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* leftOver : {"accounts", "pipe", "text"})
            std::remove((dir + "/" + leftOver).c_str());
        ::rmdir(accountsPath.c_str());
        std::vector<std::string> given = options();
        c.setUp(given);
        ServerProgram program(given);
        EXPECT_EQ(program.waitExit(), c.exit);
        const auto said = program.waitFor(c.says);
        EXPECT_EQ(said.size(), 1u) << ::testing::PrintToString(program.lines());
        EXPECT_TRUE(program.lines("started").empty());
    }
}

// A kernel starts with no signal blocked or ignored, in a process group of its own: a plain
// kill ends it at once, and the hangup of the administrator's terminal, which reaches the
// server's whole group, only makes the server read its accounts file again.
TEST_F(CalcServerProgram, KernelsTakeSignalsAndStandApartFromTheServersTerminal) {
    ::chmod(accountsPath.c_str(), 0600);
    ServerProgram program(options());
    const std::vector<pid_t> kernels = openSessions(program, 2);
    ASSERT_EQ(kernels.size(), 2u);
    // The system's signals, 1 to 31; the C library keeps two past them for its threads.
    auto standard = [](const std::string& mask) {
        return std::stoull(mask.empty() ? "F" : mask, nullptr, 16) & 0x7FFFFFFFull;
    };
    for (pid_t kernel : kernels) {
        EXPECT_EQ(standard(statusField(kernel, "SigBlk")), 0u) << kernel;
        EXPECT_EQ(standard(statusField(kernel, "SigIgn")), 0u) << kernel;
        EXPECT_EQ(::getpgid(kernel), kernel);
    }

    std::ofstream(accountsPath, std::ios::app) << "zoe pw 5\n";
    ASSERT_EQ(::kill(-program.pid(), SIGHUP), 0);
    ASSERT_EQ(program.waitFor("hangup; reading the accounts file again").size(), 1u);
    auto log = program.lines();
    const auto hangup = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.find("hangup") != std::string::npos;
    });
    const auto next = static_cast<std::size_t>(hangup - log.begin()) + 1;
    log = program.waitFor("", next + 1);
    ASSERT_GT(log.size(), next);
    EXPECT_NE(log[next].find("read; 3 accounts"), std::string::npos) << log[next];
    for (pid_t kernel : kernels)
        EXPECT_EQ(::kill(kernel, 0), 0) << "the kernel runs on";
    EXPECT_EQ(openSessionAt(program.loginPort(), "zoe", "pw").size(), 8u) << "the server serves on";

    ASSERT_EQ(::kill(kernels[0], SIGTERM), 0);
    EXPECT_TRUE(processGone(kernels[0]));
    EXPECT_EQ(program.waitFor("kernel 1: kernel exited (signal 15)").size(), 1u);

    ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
    EXPECT_EQ(program.waitExit(), 0);
}

// SIGTERM, or Ctrl+C at the terminal (SIGINT to the server's group): every kernel is ended,
// the stubborn ones too, every session is charged once, and the server exits 0.
TEST_F(CalcServerProgram, AStopEndsEveryKernelAndChargesEverySessionOnce) {
    struct Case {
        const char* name;
        int signal;
        bool toTheGroup;
        bool stubborn;
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, false, false},
        {"Ctrl+C, with kernels that ignore SIGTERM", SIGINT, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAccounts("ann secret 30\n");
        ::chmod(accountsPath.c_str(), 0600);
        ServerProgram program(options(c.stubborn ? stubbornKernel() : TEST_LISTENER));
        const std::vector<pid_t> kernels = openSessions(program, 4);
        ASSERT_EQ(kernels.size(), 4u);
        ASSERT_EQ(::kill(c.toTheGroup ? -program.pid() : program.pid(), c.signal), 0);
        EXPECT_EQ(program.waitExit(), 0);
        for (pid_t kernel : kernels)
            EXPECT_TRUE(processGone(kernel)) << kernel;
        const auto ends = program.lines("server stopping, kernel ended, charged");
        EXPECT_EQ(ends.size(), 4u);
        long charged = 0;
        for (const std::string& line : ends)
            charged += numberAfter(line, "charged ");
        EXPECT_EQ(fileMinutes("ann"), 30 - charged);
        ASSERT_FALSE(program.lines().empty());
        EXPECT_NE(program.lines().back().find("server: stopped"), std::string::npos);
    }
}

// The accounts file swapped for a named pipe while the server runs: no request waits on it, the
// accounts read before serve, the fault is said once, and a stop still ends everything.
TEST_F(CalcServerProgram, AnAccountsFileTurnedIntoANamedPipeHoldsNothingUp) {
    ::chmod(accountsPath.c_str(), 0600);
    ServerProgram program(options());
    ASSERT_EQ(openSessions(program, 1).size(), 1u);
    ASSERT_EQ(std::rename(accountsPath.c_str(), (accountsPath + ".old").c_str()), 0);
    ASSERT_EQ(::mkfifo(accountsPath.c_str(), 0600), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(hex(exchange(program.loginPort(), login("zoe"))), hex(b({1})));
    EXPECT_EQ(openSessionAt(program.loginPort(), "ann", "secret").size(), 8u);
    const auto said = program.lines("cannot read it");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("it is a named pipe, not a regular file); the accounts read before "
                           "serve"),
              std::string::npos)
        << said[0];
    ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
    EXPECT_EQ(program.waitExit(), 0);
    std::remove((accountsPath + ".old").c_str());
}

} // namespace
} // namespace standin::calc
