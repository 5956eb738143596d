#pragma once

// The stand-in calculation server on loopback for its tests: a client that sends bytes and
// reads the reply, and a server with its own accounts file and a clock the test moves on.

#include "CalcServer.h"
#include "Wire.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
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

using Bytes = std::string;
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

inline sockaddr_in loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A socket connected to 127.0.0.1:port; -1 when the connection failed.
inline int connectTo(uint16_t port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Holds `done` within a bound a loaded machine keeps to; its final answer.
inline bool eventually(const std::function<bool()>& done, int seconds = 60) {
    for (const auto until = Clock::now() + std::chrono::seconds(seconds); Clock::now() < until;) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Sends `request` to 127.0.0.1:port and reads until the server closes or `timeoutMs` passes.
inline Bytes exchange(uint16_t port, const Bytes& request, int timeoutMs = 5000) {
    int s = connectTo(port);
    if (s < 0) return "<no connection>";
    sendAll(s, request);
    Bytes reply;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now())
                        .count();
        pollfd readable{s, POLLIN, 0};
        if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) != 1) break;
        char buffer[256];
        ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(s);
    return reply;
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

inline Bytes login(const std::string& user) {
    return Message().byte(1).string(user).bytes();
}

inline int32_t int32At(const Bytes& bytes, std::size_t at) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return static_cast<int32_t>(v);
}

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
        config.warn = [this](const std::string& text) {
            std::lock_guard lock(warningsMutex);
            warnings.push_back(text);
        };
        if (adjust) adjust(config);
        {
            std::lock_guard lock(warningsMutex);
            warnings.clear();
        }
        server = std::make_unique<CalcServer>(config);
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
    }

    // Logs in and asks for a kernel; the kernel server's reply.
    Bytes openSession(const std::string& user, const std::string& password) {
        Bytes accepted = exchange(server->loginPort(), login(user));
        if (accepted.size() < 5 || accepted[0] != 0) return accepted;
        const int32_t token = int32At(accepted, 1);
        return exchange(server->kernelPort(), Message()
                                                  .byte(1)
                                                  .string(user)
                                                  .int32(token)
                                                  .int32(passwordAnswer(token, password))
                                                  .bytes());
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
    std::vector<std::string> warningsSaid() {
        std::lock_guard lock(warningsMutex);
        return warnings;
    }

    std::string accountsPath;
    // 40 seconds into a minute of the calendar.
    std::atomic<long long> clock{1'000'000};
    std::unique_ptr<CalcServer> server;

private:
    std::mutex warningsMutex;
    std::vector<std::string> warnings;
    std::string m_folder;
};

} // namespace standin::calc::test
