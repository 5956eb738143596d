#pragma once

// The stand-in calculation server on loopback for its tests: a client that sends bytes and
// reads the reply, and a server with its own accounts file and a clock the test moves on.

#include "CalcServer.h"
#include "CalcServerClient.h"
#include "Wire.h"
#include "platform/Exceptions.h"
#include "platform/FileFaults.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace standin::calc::test {

using Clock = std::chrono::steady_clock;

inline Bytes b(std::initializer_list<int> octets) {
    Bytes out;
    for (int o : octets)
        out.push_back(static_cast<char>(o));
    return out;
}

inline std::string hex(const Bytes& bytes) {
    std::string out;
    char buffer[4];
    for (unsigned char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", c);
        out += buffer;
    }
    return out;
}

// Holds `done` within a bound a loaded machine keeps to; its final answer.
inline bool eventually(const std::function<bool()>& done, int seconds = 60) {
    for (const auto until = Clock::now() + std::chrono::seconds(seconds); Clock::now() < until;) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Whether the process has ended and been reaped, waiting for it within the bound: an ended
// kernel is a zombie until the server reaps it, and kill(pid, 0) still finds a zombie.
inline bool processGone(pid_t pid) {
    return eventually([pid] { return ::kill(pid, 0) != 0 && errno == ESRCH; });
}

// The whole text of the file at `path`.
inline std::string fileText(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

inline bool portTaken(uint16_t port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    bool taken = ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0;
    ::close(s);
    return taken;
}

// Runs `each` at every write to a file, from whichever thread writes: a full disk, or the
// administrator's edit at the moment the server writes. Installed for its lifetime, which must
// span the server's whole life, since the slot it sits in is no lock.
class OnEveryWrite final : public platform::FileFaults {
public:
    explicit OnEveryWrite(std::function<void(const std::string& path)> each)
        : m_each(std::move(each)) {}
    void Check(platform::FilePoint point, const std::string& path) override {
        if (point == platform::FilePoint::Write) m_each(path);
    }

private:
    std::function<void(const std::string&)> m_each;
    Installed<platform::FileFaults> m_installed{platform::gFileFaults, this};
};

class CalcServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/calcserver-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        accountsPath = m_folder + "/accounts";
        writeAccounts("ann secret 30\nbob pw 0\n");
    }
    void TearDown() override {
        server.reset();
        if (DIR* folder = ::opendir(m_folder.c_str())) {
            while (const dirent* entry = ::readdir(folder))
                if (entry->d_name[0] != '.' || entry->d_name[1] > '.')
                    std::remove((m_folder + "/" + entry->d_name).c_str());
            ::closedir(folder);
        }
        ::rmdir(m_folder.c_str());
    }

    std::string folder() const { return m_folder; }

    void writeAccounts(const std::string& text) { std::ofstream(accountsPath) << text; }
    std::string readAccounts() { return fileText(accountsPath); }

    // `adjust` changes the configuration before the server starts.
    void startServer(const std::string& script = "",
                     std::vector<std::string> kernel = {TEST_LISTENER, "-linkname", "{port}"},
                     const std::function<void(ServerConfig&)>& adjust = nullptr) {
        ServerConfig config;
        config.loginPort = 0;
        config.accountsPath = accountsPath;
        config.kernelCommand = std::move(kernel);
        config.script = Script::parse(script);
        config.ioTimeoutMilliseconds = 2000;
        config.now = [this] { return clock.load(); };
        config.log = [this](const std::string& text) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(text);
        };
        if (adjust) adjust(config);
        {
            std::lock_guard lock(m_logMutex);
            m_log.clear();
        }
        server = std::make_unique<CalcServer>(config);
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
    }

    // A server that charges and checks every 20 ms, so that the clock a test moves on shows at
    // once.
    void startCheckingOften(const std::function<void(ServerConfig&)>& adjust = nullptr) {
        startServer("", {TEST_LISTENER, "-linkname", "{port}"}, [&](ServerConfig& config) {
            config.checkMilliseconds = 20;
            if (adjust) adjust(config);
        });
    }

    // Logs in and asks for a kernel; the kernel server's reply.
    Bytes openSession(const std::string& user, const std::string& password) {
        return openSessionAt(server->loginPort(), user, password);
    }

    // The kernel server's answer to a status poll, and to a logout.
    Bytes status(int id) { return exchange(server->kernelPort(), b({2, id})); }
    Bytes logout(int id, const std::string& user) {
        return exchange(server->kernelPort(),
                        Message().byte(3).byte(static_cast<uint8_t>(id)).string(user).bytes());
    }
    // The minutes of `user`'s account in the file as it is; -1000 when it holds none.
    long fileMinutes(const std::string& user) {
        std::istringstream lines(readAccounts());
        long minutes = -1000;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string name, password;
            long value = 0;
            if (words >> name >> password >> value && name == user) minutes = value;
        }
        return minutes;
    }
    // The server's log so far, and the lines of it that hold `part`.
    std::vector<std::string> logged(const std::string& part = "") {
        std::lock_guard lock(m_logMutex);
        std::vector<std::string> lines;
        for (const std::string& text : m_log)
            if (text.find(part) != std::string::npos) lines.push_back(text);
        return lines;
    }

    std::string accountsPath;
    // 40 seconds into a minute of the calendar.
    std::atomic<long long> clock{1'000'000};
    std::unique_ptr<CalcServer> server;

private:
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
    std::string m_folder;
};

} // namespace standin::calc::test
