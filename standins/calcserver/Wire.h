#pragma once

// The calculation server's bytes: one octet, big-endian 16- and 32-bit integers, and strings
// as one length octet (0-255) followed by that many octets. One TCP stream socket per exchange.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace standin::calc {

// A reply or request being put together.
class Message {
public:
    Message& byte(uint8_t value);
    Message& int16(uint16_t value);
    Message& int32(int32_t value);
    // Longer text is cut to 255 octets: the length has one octet.
    Message& string(std::string_view text);
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Reads a request that must be whole by `deadline`, however the peer spreads its octets out:
// every call fails once the peer closes, the deadline passes or a read fails, and stays failed.
class Reader {
public:
    Reader(int socket, std::chrono::steady_clock::time_point deadline)
        : m_socket(socket), m_deadline(deadline) {}
    bool byte(uint8_t& value);
    bool int16(uint16_t& value);
    bool int32(int32_t& value);
    bool string(std::string& text);
    bool ok() const { return m_ok; }

private:
    bool read(void* into, std::size_t count);
    int m_socket;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_ok = true;
};

// Writes everything or fails.
bool sendAll(int socket, const std::string& bytes);

// 127.0.0.1, first octet high.
constexpr int32_t kLoopback = 0x7F000001;

// A socket bound to 127.0.0.1:port (0: any), listening when asked, closed on exec; -1 on
// failure (errno says why). `bound`, when given, receives the port bound.
int bindLoopback(uint16_t port, bool listening, uint16_t* bound = nullptr);

// The answer a client proves its password with: the 32-bit FNV-1a hash of the token's four
// octets (most significant first) followed by the password's octets, read as a signed
// integer. The password itself never travels.
int32_t passwordAnswer(int32_t token, std::string_view password);

} // namespace standin::calc
