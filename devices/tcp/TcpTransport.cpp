/*
 * Provides a TCP transport: a device that makes links, and links that either listen for one peer
 * or connect to a named host and port, or take over an inherited connected socket. The connecting
 * side sends "need_msg_portY". The listening side answers with option words ending in 'Y', which
 * may offer a port for a second, urgent connection. Reads and writes use non-blocking sockets and
 * wait in rounds through waitFor, which lets the yield function stop a wait. Urgent messages
 * travel as two network-order 32-bit words on the urgent connection, or else as one out-of-band
 * byte. A watcher thread, woken through an eventfd, hands urgent messages to a threaded handler,
 * and the destructor joins it before any socket closes.
 */
#include "TcpTransport.h"

#include "CallbackLink.h"
#include "Descriptor.h"
#include "DeviceInfo.h"
#include "TcpNames.h"
#include "Waiting.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace devices::tcp {
namespace {

// Device type number handed to commonInfo for every item deviceInfo does not answer itself.
constexpr int32_t kDeviceType = 2;
// Reported as item 4 of worldInfo.
constexpr int32_t kBufferSize = 4096;
// Longest host text a link keeps: open rejects longer target hosts, so m_host never holds a
// cut-off name.
constexpr std::size_t kMaxHost = 100;
// Rounds of a wait: with a yield function the advised sleep, without one the plain rounds.
constexpr int32_t kTransferSleep = 12;
constexpr int32_t kConnectSleep = 18;
constexpr int kTransferRound = 200;
constexpr int kConnectRound = 300;
// Bounds for a peer that stops halfway through the exchange before the role words, for the
// urgent connection that a connecting side may never open, and for the rest of a message.
constexpr int kHandshakeLimit = 10000;
// Also bounds the connecting side's poll for its own connect to the offered message port.
constexpr int kMessageAcceptLimit = 3000;
constexpr int kMessageRestLimit = 2000;

// These errors mean the other end closed or reset the connection, and map to kTransferPeerGone;
// any other error is a plain failure.
bool peerGoneError(int error) {
    return error == ECONNRESET || error == EPIPE || error == ENOTCONN || error == ESHUTDOWN;
}

// Keepalive lets a silent dead peer eventually surface as an error, and no-delay makes small
// writes such as handshake words and urgent message words go out at once. Failures here are
// ignored and leave the defaults.
void setLinkOptions(int socket) {
    int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// A new listening socket on `address` (port 0: any), with its port; invalid on failure.
Descriptor listenSocket(in_addr address, uint16_t port, uint16_t& bound) {
    // Non-blocking, so a pending accept is found by polling instead of by a blocking accept. With
    // port 0 the kernel picks a port, and getsockname reads it back into `bound`; for example a
    // chosen 40123 sets bound to 40123.
    Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket) return socket;
    int on = 1;
    setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr = address;
    at.sin_port = htons(port);
    socklen_t length = sizeof at;
    if (bind(socket.get(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        listen(socket.get(), 1) != 0 ||
        getsockname(socket.get(), reinterpret_cast<sockaddr*>(&at), &length) != 0)
        return Descriptor();
    bound = ntohs(at.sin_port);
    return socket;
}

// Makes TcpLink objects from open arguments and answers world information, keeping this machine's
// host name once it has been looked up.
class TcpDevice final : public TransportDevice {
public:
    explicit TcpDevice(const DeviceMemory& memory) : m_memory(memory) {}

    int32_t make(const OpenArguments& arguments, TransportLink*& link) override;
    int32_t worldInfo(uint32_t item, void* buffer, int32_t* size) override;
    const char* hostName();

private:
    DeviceMemory m_memory;
    std::mutex m_mutex;
    // Set even when gethostname fails, so the lookup runs at most once and m_host may then stay
    // empty.
    bool m_hostKnown = false;
    char m_host[kMaxHost + 1] = {};
};

// One link over a data socket, with an optional urgent message socket and a watcher thread that
// delivers messages from it.
class TcpLink final : public CallbackLink {
public:
    TcpLink(TcpDevice& device, uint32_t options) : m_device(device), m_options(options) {}
    ~TcpLink() override;

    int32_t open(const OpenArguments& arguments, bool listens, int64_t inherited);

    int32_t connect() override;
    int32_t read(uint8_t* buffer, int32_t size) override;
    int32_t write(const uint8_t* bytes, int32_t length) override;
    int32_t hasData() override;
    int32_t writeMessage(int32_t code, int32_t parameter) override;
    int32_t hasMessage() override;
    int32_t readMessage(int32_t& code, int32_t& parameter) override;
    int32_t deviceInfo(uint32_t item, void* buffer, int32_t* size) override;

private:
    // Waits for `events` on `fd`: kWaitReady, kWaitStopped, kWaitFailed, or kTimedOut once
    // `limit` milliseconds have gone by (-1: no limit).
    static constexpr int kTimedOut = 2;
    int waitFor(int fd, short events, int32_t reason, int limit);
    // Connect step for a listening link: takes the peer and answers its option words.
    int32_t acceptPeer();
    // Connect step for a connecting link: opens the data socket if needed, asks for a message port
    // and connects to it when one is offered.
    int32_t connectToPeer();
    // Resolves the host and connects the data socket.
    int32_t openConnection();
    // Reads the peer's option words up to 'Y', one byte at a time so that nothing after them is
    // taken.
    bool readOptionWords(OptionWords& words);
    // How far a send came: all of it, or `bytes` before `failure` (a transfer code) ended it.
    struct Sent {
        std::size_t bytes;
        int32_t failure;
    };
    // Sends all `length` bytes, waiting for room at most `limit` milliseconds at a time (-1: no
    // limit).
    Sent sendBytes(int fd, const void* bytes, std::size_t length, int limit);
    // Used for handshake words and urgent message words; each wait for room is bounded by
    // kHandshakeLimit, and a short send counts as failure.
    bool sendAll(int fd, const char* text, std::size_t length) {
        return sendBytes(fd, text, length, kHandshakeLimit).bytes == length;
    }
    void openMessageListener();
    void startWatcher();
    void watch();
    // Gathers the rest of a message from the message socket: 1 whole, 0 not yet, -1 the
    // socket ended.
    int gatherMessage(int wait);
    // The urgent connection while it carries messages, else -1. Call with m_mutex held.
    int messageSocket() const { return m_messageEnded ? -1 : m_message.get(); }
    // The watcher looks at the new handler.
    void handlerChanged() override { wakeWatcher(); }
    void closeData();
    // Adds one to the eventfd counter, which makes the watcher's poll return; this does nothing
    // before startWatcher has created the eventfd.
    void wakeWatcher() {
        uint64_t one = 1;
        if (m_control) [[maybe_unused]]
            ssize_t written = ::write(m_control.get(), &one, sizeof one);
    }

    TcpDevice& m_device;
    // Open options; only the low two bits are tested, and a value of 0x1 there makes the link
    // local to the loopback address.
    uint32_t m_options;
    bool m_listens = false;
    // True when the data socket came from the caller: it is then released, never drained or shut
    // down, and a failed connect keeps it.
    bool m_inherited = false;
    bool m_connected = false;
    Descriptor m_data;
    // Listening socket of a listening link; it is closed once a peer has asked for a message port.
    Descriptor m_listen;
    // The urgent connection: set while connecting, before the watcher starts, and closed only
    // with the link, after the watcher has ended, so that the watcher never polls a descriptor
    // that was closed or given to something else. Its end only marks it ended.
    Descriptor m_message;
    uint16_t m_ownPort = 0;
    uint16_t m_peerPort = 0;
    sockaddr_in m_peer{};
    char m_peerHost[INET_ADDRSTRLEN] = {};
    char m_host[kMaxHost + 1] = {};
    // Link name, always "port@host".
    char m_name[160] = {};

    std::mutex m_mutex; // the urgent connection's end and its partial message
    bool m_messageEnded = false;
    // Up to 8 bytes of an urgent message gathered so far (code word then parameter word), kept
    // across calls until whole.
    uint8_t m_partial[8] = {};
    int m_partialLength = 0;
    Descriptor m_control; // wakes the watcher: to quit or to look at a new handler
    std::atomic<bool> m_quit{false};
    std::thread m_watcher;
};

// ---- Device ---------------------------------------------------------------------------------

const char* TcpDevice::hostName() {
    // The lock keeps two links that ask at the same time from filling the cache together. The name
    // buffer is zeroed and gethostname is given one byte less, so the text always ends, and
    // snprintf then cuts it to kMaxHost.
    std::lock_guard lock(m_mutex);
    if (!m_hostKnown) {
        char name[256] = {};
        if (gethostname(name, sizeof name - 1) == 0)
            std::snprintf(m_host, sizeof m_host, "%s", name);
        m_hostKnown = true;
    }
    return m_host;
}

int32_t TcpDevice::make(const OpenArguments& arguments, TransportLink*& link) {
    int64_t inherited = -1;
    // An empty protocol text counts as "TCP". parseProtocol may also yield an inherited descriptor
    // number, which stays -1 otherwise.
    if (!parseProtocol(*arguments.protocol ? arguments.protocol : "TCP", inherited))
        return QKERR_NO_PROTOCOL;
    bool listens = false;
    if (!listensOrConnects(arguments, listens)) return QKERR_NO_MODE;
    return makeLink(m_memory, link, m_memory.make<TcpLink>(*this, arguments.options),
                    [&](TcpLink& made) { return made.open(arguments, listens, inherited); });
}

int32_t TcpDevice::worldInfo(uint32_t item, void* buffer, int32_t* size) {
    switch (item) {
    case 1: {
        const char* name = hostName();
        int32_t length = static_cast<int32_t>(std::strlen(name));
        // The buffer must hold the name plus its terminator: for "box" (length 3) a size of 3 is
        // too small, so size is set to 3 and 0 is returned.
        if (!size || *size <= length) {
            // Too small: an empty text, and the size says what it would take.
            if (size && *size > 0 && buffer) static_cast<char*>(buffer)[0] = '\0';
            if (size) *size = length;
            return 0;
        }
        return infoText(name, buffer, size);
    }
    case 2:
        return infoNumber(6, buffer, size);
    case 3:
        return infoText("TCP", buffer, size);
    case 4:
        return infoNumber(kBufferSize, buffer, size);
    case 5:
        return infoText(buildStamp(), buffer, size);
    default:
        return -1;
    }
}

// ---- Make and close -------------------------------------------------------------------------

int32_t TcpLink::open(const OpenArguments& arguments, bool listens, int64_t inherited) {
    m_listens = listens;
    if (inherited >= 0) {
        // Only a connected stream socket can carry a link.
        int type = 0;
        socklen_t length = sizeof type;
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        // Numbers above INT32_MAX are refused before the cast to int, and a socket that is not a
        // stream or has no peer fails as a bad protocol.
        if (inherited > INT32_MAX ||
            getsockopt(int(inherited), SOL_SOCKET, SO_TYPE, &type, &length) != 0 ||
            type != SOCK_STREAM ||
            getpeername(int(inherited), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            return QKERR_NO_PROTOCOL;
        m_inherited = true;
        m_data.reset(int(inherited));
        m_peer = peer;
        setLinkOptions(m_data.get());
        int flags = fcntl(m_data.get(), F_GETFL);
        // Every read and write loop relies on EAGAIN, so the inherited socket is switched to
        // non-blocking like the sockets made here.
        fcntl(m_data.get(), F_SETFL, flags | O_NONBLOCK);
    }
    // Locally visible links listen on the loopback address only.
    bool local = (m_options & 0x3) == 0x1;
    in_addr any{htonl(local ? INADDR_LOOPBACK : INADDR_ANY)};
    if (listens) {
        // A negative port means the name could not be parsed; 0 means any free port.
        int32_t port = listenPort(arguments.name);
        if (port < 0) return QKERR_BAD_NAME;
        if (!m_inherited) {
            m_listen = listenSocket(any, static_cast<uint16_t>(port), m_ownPort);
            // A requested port that cannot be bound (for example one already in use) is reported
            // as a bad name, while a failure with port 0 gives -1.
            if (!m_listen) return port != 0 ? QKERR_BAD_NAME : -1;
        }
        std::snprintf(m_host, sizeof m_host, "%s", local ? "127.0.0.1" : m_device.hostName());
        std::snprintf(m_name, sizeof m_name, "%u@%s", m_ownPort, m_host);
        return 0;
    }
    if (m_inherited) {
        // An inherited connecting link takes its host and port from the peer address that
        // getpeername found in open.
        inet_ntop(AF_INET, &m_peer.sin_addr, m_host, sizeof m_host);
        m_peerPort = ntohs(m_peer.sin_port);
        std::snprintf(m_name, sizeof m_name, "%u@%s", m_peerPort, m_host);
        return 0;
    }
    Target target;
    if (!connectTarget(arguments.name, arguments.host, target)) return QKERR_BAD_NAME;
    // An empty target host means this machine.
    const std::string& host = target.host.empty() ? std::string(m_device.hostName()) : target.host;
    if (host.size() > kMaxHost) return QKERR_BAD_NAME;
    std::snprintf(m_host, sizeof m_host, "%s", host.c_str());
    m_peerPort = target.port;
    std::snprintf(m_name, sizeof m_name, "%u@%s", m_peerPort, m_host);
    return 0;
}

void TcpLink::closeData() {
    if (!m_data) return;
    if (m_inherited) {
        m_data.release();
        return;
    }
    // Unread input would make the close a reset, which could cost the peer the last data and
    // the close mark: take what has arrived, then close in order.
    char sink[4096];
    // At most 64 reads of 4096 bytes (256 KiB), so a peer that keeps sending cannot hold the close
    // forever.
    for (int i = 0; i < 64 && recv(m_data.get(), sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
    }
    shutdown(m_data.get(), SHUT_WR);
    m_data.reset();
}

// The watcher is stopped and joined before any descriptor goes away, so it never polls a closed
// socket.
TcpLink::~TcpLink() {
    if (m_watcher.joinable()) {
        m_quit = true;
        wakeWatcher();
        m_watcher.join();
    }
    closeData();
}

// ---- Waiting --------------------------------------------------------------------------------

int TcpLink::waitFor(int fd, short events, int32_t reason, int limit) {
    bool yields = m_yield.record() != nullptr;
    int32_t sleep = reason == QKYIELD_CONNECTING ? kConnectSleep : kTransferSleep;
    // For example, a transfer wait with a yield function polls in 12 ms rounds, and without one in
    // 200 ms rounds.
    int round = yields ? sleep : reason == QKYIELD_CONNECTING ? kConnectRound : kTransferRound;
    QKYieldParametersRecord parameters = yieldParameters(reason, sleep);
    pollfd poll{fd, events, 0};
    for (int waited = 0;; waited += round) {
        // With limit 10000 and 200 ms rounds, the round that starts at waited 9800 polls 200 ms;
        // if it finds nothing, 9800+200 reaches the limit and the wait times out.
        int ready = pollFor(&poll, 1, limit < 0 ? round : std::min(round, limit - waited));
        if (ready > 0) return kWaitReady;
        if (ready < 0) return kWaitFailed;
        if (limit >= 0 && waited + round >= limit) return kTimedOut;
        // Between rounds, pending urgent messages get a chance to be delivered, and then the yield
        // function may stop the wait.
        deliverMessages(false);
        if (yieldStops(m_yield, parameters)) return kWaitStopped;
    }
}

TcpLink::Sent TcpLink::sendBytes(int fd, const void* bytes, std::size_t length, int limit) {
    const char* data = static_cast<const char*>(bytes);
    // The failure code matters only when fewer than `length` bytes went out.
    Sent sent{0, kTransferFailed};
    while (sent.bytes < length) {
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE that
        // would end the process.
        ssize_t n = send(fd, data + sent.bytes, length - sent.bytes, MSG_NOSIGNAL);
        if (n > 0) {
            sent.bytes += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            sent.failure = peerGoneError(errno) ? kTransferPeerGone : kTransferFailed;
            return sent;
        }
        // On EAGAIN (or a zero-byte send), the loop waits for room. The limit applies to each
        // wait, not to the whole send.
        int waited = waitFor(fd, POLLOUT, QKYIELD_WRITING, limit);
        if (waited != kWaitReady) {
            sent.failure = waited == kWaitStopped ? kTransferStopped : kTransferFailed;
            return sent;
        }
    }
    return sent;
}

// ---- Connect --------------------------------------------------------------------------------

int32_t TcpLink::connect() {
    if (m_connected) return kConnected;
    int32_t result = m_listens ? acceptPeer() : connectToPeer();
    // A failed connect drops a socket it made, so the next call starts afresh; a listening link
    // keeps its listening socket for another try.
    if (result != kConnected && !m_inherited) m_data.reset();
    if (result == kConnected) {
        m_connected = true;
        // startWatcher does nothing when no urgent connection was set up.
        startWatcher();
    }
    return result;
}

bool TcpLink::readOptionWords(OptionWords& words) {
    for (;;) {
        uint8_t byte = 0;
        ssize_t n = recv(m_data.get(), &byte, 1, 0);
        if (n == 1) {
            OptionWords::Step step = words.feed(byte);
            if (step == OptionWords::kDone) return true;
            if (step == OptionWords::kBad) return false;
            continue;
        }
        // A zero return means the peer closed mid-handshake. Each wait for more bytes is bounded
        // by kHandshakeLimit.
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) return false;
        if (waitFor(m_data.get(), POLLIN, QKYIELD_READING, kHandshakeLimit) != kWaitReady)
            return false;
    }
}

int32_t TcpLink::acceptPeer() {
    if (!m_inherited) {
        // Waiting for a peer has no time limit: only the yield function or a poll failure ends it.
        int waited = waitFor(m_listen.get(), POLLIN, QKYIELD_CONNECTING, -1);
        if (waited == kWaitStopped) return kConnectStopped;
        if (waited != kWaitReady) return kConnectFailed;
        socklen_t length = sizeof m_peer;
        m_data.reset(accept4(m_listen.get(), reinterpret_cast<sockaddr*>(&m_peer), &length,
                             SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!m_data) return kConnectFailed;
        setLinkOptions(m_data.get());
    }
    // For an inherited socket, m_peer was already filled in open.
    inet_ntop(AF_INET, &m_peer.sin_addr, m_peerHost, sizeof m_peerHost);
    m_peerPort = ntohs(m_peer.sin_port);
    OptionWords words;
    if (!readOptionWords(words)) return kConnectFailed;
    // A peer that did not ask for a message port gets a bare "Y".
    if (!words.needMessagePort())
        return sendAll(m_data.get(), "Y", 1) ? kConnected : kConnectFailed;
    // The answer is sent in openMessageListener, which reports nothing; the link counts as
    // connected with or without an urgent connection.
    openMessageListener();
    return kConnected;
}

void TcpLink::openMessageListener() {
    // Once a peer is taken, the listening socket is closed, so no second peer can connect.
    if (!m_inherited) m_listen.reset();
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // The message listener binds the local address this data connection arrived on.
    getsockname(m_data.get(), reinterpret_cast<sockaddr*>(&local), &length);
    uint16_t port = 0;
    Descriptor listener = listenSocket(local.sin_addr, 0, port);
    char answer[32];
    // For example, port 40124 gives "msg_port=40124Y".
    int written = std::snprintf(answer, sizeof answer, "msg_port=%uY", port);
    // Without a listener the peer is offered no port, so it will not try to connect.
    if (!listener) written = std::snprintf(answer, sizeof answer, "Y");
    if (!sendAll(m_data.get(), answer, std::size_t(written)) || !listener) return;
    // The connecting side may go on without the urgent connection: wait a bounded time, and
    // take it only from the data peer's address.
    for (int spent = 0; spent < kMessageAcceptLimit; spent += kTransferRound) {
        pollfd poll{listener.get(), POLLIN, 0};
        if (pollFor(&poll, 1, kTransferRound) < 0) return;
        if (!poll.revents) continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        Descriptor socket(accept4(listener.get(), reinterpret_cast<sockaddr*>(&from), &fromLength,
                                  SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (socket && from.sin_addr.s_addr == m_peer.sin_addr.s_addr) {
            setLinkOptions(socket.get());
            m_message = std::move(socket);
            return;
        }
    }
}

int32_t TcpLink::connectToPeer() {
    if (!m_data) {
        if (int32_t result = openConnection(); result != kConnected) return result;
    }
    // sizeof - 1 leaves out the terminator, so 14 bytes go out.
    static const char kAsk[] = "need_msg_portY";
    OptionWords words;
    if (!sendAll(m_data.get(), kAsk, sizeof kAsk - 1) || !readOptionWords(words))
        return kConnectFailed;
    // A port of 0 means none was offered.
    if (words.messagePort()) {
        sockaddr_in at = m_peer;
        at.sin_port = htons(words.messagePort());
        Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (socket) {
            // The connect is non-blocking: on EINPROGRESS it polls up to kMessageAcceptLimit and
            // checks SO_ERROR. Any failure only leaves the link without an urgent connection, and
            // connect still succeeds.
            int result = ::connect(socket.get(), reinterpret_cast<sockaddr*>(&at), sizeof at);
            pollfd poll{socket.get(), POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            if (result == 0 ||
                (errno == EINPROGRESS && pollFor(&poll, 1, kMessageAcceptLimit) > 0 &&
                 getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && !error)) {
                setLinkOptions(socket.get());
                m_message = std::move(socket);
            }
        }
    }
    return kConnected;
}

int32_t TcpLink::openConnection() {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Only the first IPv4 address found is used.
    if (getaddrinfo(m_host, nullptr, &hints, &found) == 0 && found) {
        to.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    } else if (std::strcmp(m_host, m_device.hostName()) == 0) {
        // A machine whose own name does not resolve still reaches itself.
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    } else {
        return kConnectBadHost;
    }
    to.sin_port = htons(m_peerPort);
    m_peer = to;
    m_data.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!m_data) return kConnectFailed;
    setLinkOptions(m_data.get());
    if (::connect(m_data.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
        return kConnected;
    // An immediate error other than "in progress" counts as refused.
    if (errno != EINPROGRESS) return kConnectRefused;
    // The connect wait has no time limit; SO_ERROR then tells whether it succeeded.
    int waited = waitFor(m_data.get(), POLLOUT, QKYIELD_CONNECTING, -1);
    if (waited == kWaitStopped) return kConnectStopped;
    int error = 0;
    socklen_t length = sizeof error;
    if (waited != kWaitReady ||
        getsockopt(m_data.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error)
        return kConnectRefused;
    return kConnected;
}

// ---- Data -----------------------------------------------------------------------------------

int32_t TcpLink::read(uint8_t* buffer, int32_t size) {
    if (!m_data || size <= 0) return kTransferFailed;
    bool spun = false;
    for (;;) {
        ssize_t n = recv(m_data.get(), buffer, std::size_t(size), 0);
        if (n > 0) return static_cast<int32_t>(n);
        if (n == 0) return kTransferPeerGone;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return peerGoneError(errno) ? kTransferPeerGone : kTransferFailed;
        // Once per call, a short spin is tried before the yielding wait, so data arriving just
        // after EAGAIN is read without a full wait round.
        if (!spun) {
            spun = true;
            pollfd poll{m_data.get(), POLLIN, 0};
            if (spinUntil([&] { return pollFor(&poll, 1, 0) != 0; }, 1)) continue;
        }
        int waited = waitFor(m_data.get(), POLLIN, QKYIELD_READING, -1);
        if (waited == kWaitStopped) return kTransferStopped;
        if (waited != kWaitReady) return kTransferFailed;
    }
}

int32_t TcpLink::write(const uint8_t* bytes, int32_t length) {
    if (!m_data || length < 0) return kTransferFailed;
    const Sent sent = sendBytes(m_data.get(), bytes, std::size_t(length), -1);
    if (sent.bytes == std::size_t(length)) return length;
    // What went out cannot be taken back: a stop part way through is a failure.
    return sent.failure == kTransferStopped && sent.bytes != 0 ? kTransferFailed : sent.failure;
}

int32_t TcpLink::hasData() {
    // A connecting link that is not yet connected always answers 1.
    if (!m_connected && !m_listens) return 1;
    deliverMessages(false);
    // A listening link that is not yet connected polls its listening socket, so a waiting peer
    // counts as data; an inherited one polls its data socket.
    int socket = m_connected || m_inherited ? m_data.get() : m_listen.get();
    pollfd poll{socket, POLLIN, 0};
    int ready = pollFor(&poll, 1, 0);
    if (ready < 0) return kTransferFailed;
    if (ready > 0) return 1;
    // The yield function is called once with zero sleep, and whether it asks to stop is ignored
    // here.
    QKYieldParametersRecord parameters = yieldParameters(QKYIELD_TESTING, 0);
    yieldStops(m_yield, parameters);
    return 0;
}

// ---- Urgent messages ------------------------------------------------------------------------

int32_t TcpLink::writeMessage(int32_t code, int32_t parameter) {
    if (!m_data) return 0;
    int message = -1;
    {
        std::lock_guard lock(m_mutex);
        // Only the descriptor is read under the lock; sending happens outside it, and the socket
        // stays open until the link closes.
        message = messageSocket();
    }
    if (message >= 0) {
        // Code then parameter, each as a network-order 32-bit word.
        uint32_t words[2] = {htonl(uint32_t(code)), htonl(uint32_t(parameter))};
        return sendAll(message, reinterpret_cast<const char*>(words), sizeof words) ? 1 : 0;
    }
    // The out-of-band fallback carries only one byte: code 7 with parameter 0 is sent as byte 7,
    // while code 300 or any non-zero parameter is refused with 0.
    if (code < 1 || code > 255 || parameter != 0) return 0;
    uint8_t byte = static_cast<uint8_t>(code);
    return send(m_data.get(), &byte, 1, MSG_OOB | MSG_NOSIGNAL) == 1 ? 1 : 0;
}

int TcpLink::gatherMessage(int wait) {
    // Call with m_mutex held. The loop resumes at m_partialLength: if 3 bytes are already kept, it
    // asks for the remaining 5. With wait 2000 it polls at most 10 rounds of 200 ms before
    // returning 0.
    for (int waited = 0; m_partialLength < 8;) {
        ssize_t n = recv(m_message.get(), m_partial + m_partialLength,
                         std::size_t(8 - m_partialLength), MSG_DONTWAIT);
        if (n > 0) {
            m_partialLength += static_cast<int>(n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) return -1;
        if (waited >= wait) return 0;
        pollfd poll{m_message.get(), POLLIN, 0};
        if (pollFor(&poll, 1, kTransferRound) < 0) return -1;
        waited += kTransferRound;
    }
    return 1;
}

int32_t TcpLink::hasMessage() {
    std::lock_guard lock(m_mutex);
    if (const int message = messageSocket(); message >= 0) {
        // A message that is already whole counts even when the socket has nothing new.
        if (m_partialLength == 8) return 1;
        pollfd poll{message, POLLIN, 0};
        return pollFor(&poll, 1, 0) > 0 ? 1 : 0;
    }
    if (!m_data) return 0;
    pollfd poll{m_data.get(), POLLPRI, 0};
    // An out-of-band byte shows as POLLPRI on the data socket.
    return pollFor(&poll, 1, 0) > 0 && (poll.revents & POLLPRI) ? 1 : 0;
}

int32_t TcpLink::readMessage(int32_t& code, int32_t& parameter) {
    std::lock_guard lock(m_mutex);
    if (const int message = messageSocket(); message >= 0) {
        pollfd poll{message, POLLIN, 0};
        // With nothing gathered and nothing arriving, this returns 0 at once, without waiting.
        if (m_partialLength == 0 && pollFor(&poll, 1, 0) <= 0) return 0;
        // Once a message has begun, this waits up to kMessageRestLimit for the rest while holding
        // m_mutex.
        int gathered = gatherMessage(kMessageRestLimit);
        if (gathered < 0) {
            // The peer closed its urgent connection: no more messages come that way. The
            // descriptor stays open until the link closes (the watcher may be polling it).
            m_messageEnded = true;
            m_partialLength = 0;
            return 0;
        }
        if (gathered == 0) return 0;
        uint32_t words[2];
        std::memcpy(words, m_partial, sizeof words);
        m_partialLength = 0;
        code = static_cast<int32_t>(ntohl(words[0]));
        parameter = static_cast<int32_t>(ntohl(words[1]));
        return 1;
    }
    if (!m_data) return 0;
    uint8_t byte = 0;
    if (recv(m_data.get(), &byte, 1, MSG_OOB | MSG_DONTWAIT) != 1) return 0;
    code = byte;
    parameter = 0;
    // A zero byte is taken from the socket but not reported as a message.
    return code != 0 ? 1 : 0;
}

// ---- Message handler ------------------------------------------------------------------------

void TcpLink::startWatcher() {
    // At most one watcher, and only when there is an urgent connection.
    if (!m_message || m_watcher.joinable()) return;
    m_control.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_control) return;
    try {
        // If the thread cannot start, the eventfd is dropped, and messages then reach the handler
        // only through deliverMessages during waits and hasData.
        m_watcher = std::thread([this] { watch(); });
    } catch (...) {
        m_control.reset();
    }
}

void TcpLink::watch() {
    for (;;) {
        int message = -1;
        {
            std::lock_guard lock(m_mutex);
            message = messageSocket();
        }
        // The message socket is polled only while handlerHasThread() holds. Otherwise poll skips
        // the -1 entry and watches only the eventfd, which handlerChanged signals so the loop
        // checks again.
        const bool watching = message >= 0 && handlerHasThread();
        pollfd fds[2] = {{m_control.get(), POLLIN, 0}, {watching ? message : -1, POLLIN, 0}};
        if (pollFor(fds, 2, -1) < 0) return;
        if (fds[0].revents) {
            uint64_t count;
            // Reading the eventfd clears its counter, so one wake is not seen twice.
            [[maybe_unused]] ssize_t read = ::read(m_control.get(), &count, sizeof count);
            if (m_quit) return;
        }
        if (fds[1].revents) deliverMessages(true);
    }
}

// ---- Callbacks and information --------------------------------------------------------------

int32_t TcpLink::deviceInfo(uint32_t item, void* buffer, int32_t* size) {
    switch (item) {
    case 512:
        // Item 512 is the data descriptor, 513 the urgent descriptor or -1 (read under the lock),
        // and 514 the port this link listens on.
        return infoNumber(m_data.get(), buffer, size);
    case 513: {
        std::lock_guard lock(m_mutex);
        return infoNumber(messageSocket(), buffer, size);
    }
    case 514:
        return infoShort(m_ownPort, buffer, size);
    default:
        return commonInfo(kDeviceType, m_name, item, buffer, size);
    }
}

} // namespace

// Entry point that makes the device in the memory it is given.
TransportDevice* createDevice(const DeviceMemory& memory) {
    return memory.make<TcpDevice>(memory);
}

} // namespace devices::tcp
