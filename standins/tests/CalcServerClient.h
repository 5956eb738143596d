#pragma once

// A client of the stand-in calculation server on loopback, as the editor talks to it: bytes
// sent, the reply read until the server closes. Shared by the server's tests and benchmark.

#include "HangGuard.h"
#include "Wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace standin::calc::test {

using Bytes = std::string;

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

// Sends `request` to 127.0.0.1:port and reads until the server closes or `timeoutMs` passes:
// by default the hang guard, which a server that answers never meets however loaded the machine.
inline Bytes exchange(uint16_t port, const Bytes& request,
                      int timeoutMs = tessary::testing::kHangGuardMilliseconds) {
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

inline Bytes login(const std::string& user) {
    return Message().byte(1).string(user).bytes();
}

inline int32_t int32At(const Bytes& bytes, std::size_t at) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return static_cast<int32_t>(v);
}

// A kernel request for `user` with the token of an accepted login reply.
inline Bytes kernelRequest(const std::string& user, int32_t token, const std::string& password) {
    return Message()
        .byte(1)
        .string(user)
        .int32(token)
        .int32(passwordAnswer(token, password))
        .bytes();
}

// Logs in at the login server on `loginPort` and asks the kernel server it names for a kernel;
// the kernel server's reply, or the login's refusal.
inline Bytes openSessionAt(uint16_t loginPort, const std::string& user,
                           const std::string& password) {
    // Qualified: std::exchange would be found beside it for a port held in a variable.
    Bytes accepted = test::exchange(loginPort, login(user));
    if (accepted.size() < 11 || accepted[0] != 0) return accepted;
    const auto kernelPort = static_cast<uint16_t>(static_cast<unsigned char>(accepted[9]) << 8 |
                                                  static_cast<unsigned char>(accepted[10]));
    return test::exchange(kernelPort, kernelRequest(user, int32At(accepted, 1), password));
}

} // namespace standin::calc::test
