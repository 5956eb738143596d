/*
 * Builds and reads the wire format, sends it, binds loopback sockets and computes login answers.
 * Message appends octets one at a time through byte, so its wider writers are built on it.
 * Reader's typed reads all go through read, which waits only for the time left before the
 * deadline; once m_ok is false, every later read fails without touching the socket.
 */
#include "Wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace standin::calc {

Message& Message::byte(uint8_t value) {
    m_bytes.push_back(static_cast<char>(value));
    return *this;
}

Message& Message::int16(uint16_t value) {
    // High octet first: 0x1234 goes out as 0x12, then 0x34.
    byte(static_cast<uint8_t>(value >> 8));
    return byte(static_cast<uint8_t>(value));
}

Message& Message::int32(int32_t value) {
    // The cast to unsigned makes the shifts defined for negatives: -1 goes out as FF FF FF FF.
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        byte(static_cast<uint8_t>(bits >> shift));
    return *this;
}

Message& Message::string(std::string_view text) {
    // The length octet always matches the octets appended: a 300-octet text sends 255 and its
    // first 255 octets.
    text = text.substr(0, 255);
    byte(static_cast<uint8_t>(text.size()));
    m_bytes.append(text);
    return *this;
}

bool Reader::read(void* into, std::size_t count) {
    auto* out = static_cast<char*>(into);
    while (m_ok && count > 0) {
        // Rounding up keeps 0.4 ms left from becoming a zero timeout that would fail a read still
        // within time. Once the deadline has passed, left is not positive, so poll is skipped and
        // the read fails.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            m_deadline - std::chrono::steady_clock::now());
        pollfd readable{m_socket, POLLIN, 0};
        const int ready =
            left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
        // An interrupted poll retries with the time left worked out again.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            m_ok = false;
            break;
        }
        // Not blocking keeps a spurious readiness from holding the thread past the deadline; a
        // short read only shrinks count, and 0 means the peer closed.
        ssize_t got = ::recv(m_socket, out, count, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (got <= 0) {
            m_ok = false;
            break;
        }
        out += got;
        count -= static_cast<std::size_t>(got);
    }
    return m_ok;
}

bool Reader::byte(uint8_t& value) {
    return read(&value, 1);
}

bool Reader::int16(uint16_t& value) {
    uint8_t b[2];
    if (!read(b, 2)) return false;
    value = static_cast<uint16_t>(b[0] << 8 | b[1]);
    return true;
}

bool Reader::int32(int32_t& value) {
    uint8_t b[4];
    if (!read(b, 4)) return false;
    value = static_cast<int32_t>(uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 |
                                 uint32_t{b[3]});
    return true;
}

bool Reader::string(std::string& text) {
    uint8_t length = 0;
    if (!byte(length)) return false;
    // A length of 0 reads nothing and succeeds while the reader is still good.
    text.assign(length, '\0');
    return read(text.data(), length);
}

bool sendAll(int socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error rather than SIGPIPE; a return of 0
        // counts as failure so the loop cannot spin.
        ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

int bindLoopback(uint16_t port, bool listening, uint16_t* bound) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    int yes = 1;
    if (listening) ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopback);
    address.sin_port = htons(port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (listening && ::listen(s, 128) != 0)) {
        // Saved because close may overwrite errno before the caller reads it.
        const int error = errno;
        ::close(s);
        errno = error;
        return -1;
    }
    // With port 0 the system picks the port, and getsockname reports which.
    if (bound) {
        socklen_t length = sizeof address;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        *bound = ntohs(address.sin_port);
    }
    return s;
}

int32_t passwordAnswer(int32_t token, std::string_view password) {
    uint32_t hash = 2166136261u;
    auto mix = [&](uint8_t octet) {
        hash ^= octet;
        hash *= 16777619u;
    };
    // The token's octets go in most significant first, the order int32 writes them.
    const auto bits = static_cast<uint32_t>(token);
    for (int shift = 24; shift >= 0; shift -= 8)
        mix(static_cast<uint8_t>(bits >> shift));
    for (char c : password)
        mix(static_cast<uint8_t>(c));
    return static_cast<int32_t>(hash);
}

} // namespace standin::calc
