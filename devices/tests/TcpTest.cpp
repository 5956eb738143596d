// The TCP transport in one process, on loopback addresses only: its texts, making links,
// inherited sockets, and hand-made peers that speak the exchange by hand. Every wait is bounded.

#include "DeviceStream.h"
#include "TcpNames.h"
#include "TcpTransport.h"
#include "TransportChecks.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace devices::tcp {
namespace {

using namespace std::string_literals;

// Each protocol text goes through parseProtocol, which reports acceptance and writes the inherited
// socket number. Plain "TCP" or "tcp/ip" gives -1. "TCP:n" gives n, and a space and a plus before
// it or a colon after it are allowed. Trailing letters, an empty or non-numeric number, a number
// too large for the field, other protocols and a short prefix are all refused.
TEST(TcpNames, ProtocolsAndInheritedSockets) {
    struct Case {
        const char* protocol;
        bool accepted;
        int64_t inherited;
    };
    const Case cases[] = {
        {"TCP", true, -1},     {"tcp/ip", true, -1}, {"TCP:12", true, 12},
        {"TCP: +7", true, 7},  {"TCP:9:", true, 9},  {"TCP:-3", true, -3},
        {"TCP:5x", false, -1}, {"TCP:", false, -1},  {"TCP:abc", false, -1},
        {"UDP", false, -1},    {"TC", false, -1},    {"TCP:99999999999", false, -1},
    };
    for (const Case& c : cases) {
        // Starting at 0 rather than -1 means the -1 expectations show that parseProtocol writes -1
        // itself for a plain "TCP".
        int64_t inherited = 0;
        EXPECT_EQ(parseProtocol(c.protocol, inherited), c.accepted) << c.protocol;
        // On refusal the contents of inherited are not part of what is checked.
        if (c.accepted) {
            EXPECT_EQ(inherited, c.inherited) << c.protocol;
        }
    }
}

// listenPort returns the port or -1. Empty and "0" both give port 0, and 65535 is the top of the
// range. "0000000001" is refused although its value is 1, so the length of the text is limited
// apart from its value.
TEST(TcpNames, PortsAreRangeCheckedAndLongNamesRefused) {
    struct ListenCase {
        const char* name;
        int32_t port;
    };
    const ListenCase listens[] = {{"", 0},          {"0", 0},      {"701", 701},
                                  {"65535", 65535}, {"65536", -1}, {"70000", -1},
                                  {"12a", -1},      {"-1", -1},    {"0000000001", -1}};
    for (const ListenCase& c : listens)
        EXPECT_EQ(listenPort(c.name), c.port) << c.name;

    struct ConnectCase {
        std::string name;
        std::string host;
        bool accepted;
        uint16_t port;
        std::string target;
    };
    // The host argument, when not empty, replaces the host after '@'. With several '@' the text
    // after the last one is the host. Port 0 is refused here though a listener takes it. A
    // 130-character host passes and 131 fails. The last case refuses a 20-character host while the
    // name carries a 120-character one, so the limit is not judged by the chosen host alone.
    const ConnectCase connects[] = {
        {"701", "", true, 701, ""},
        {"701@server", "", true, 701, "server"},
        {"701@server", "other", true, 701, "other"},
        {"701", "127.0.0.1", true, 701, "127.0.0.1"},
        {"701@a@b", "", true, 701, "b"},
        {"70000@host", "", false, 0, ""},
        {"0@host", "", false, 0, ""},
        {"@host", "", false, 0, ""},
        {"x1@host", "", false, 0, ""},
        {"1@" + std::string(130, 'h'), "", true, 1, std::string(130, 'h')},
        {"1@" + std::string(131, 'h'), "", false, 0, ""},
        {"1@" + std::string(120, 'h'), std::string(20, 'g'), false, 0, ""},
    };
    for (const ConnectCase& c : connects) {
        SCOPED_TRACE(c.name);
        Target target;
        // ASSERT so a wrong acceptance stops before the target fields, which are meaningless on
        // refusal, are compared.
        ASSERT_EQ(connectTarget(c.name.c_str(), c.host.c_str(), target), c.accepted);
        if (!c.accepted) continue;
        EXPECT_EQ(target.port, c.port);
        EXPECT_EQ(target.host, c.target);
    }
}

// OptionWords takes the peer's option text one byte at a time. It answers kMore until 'Y' ends the
// list with kDone, or returns kBad at the first byte it rejects. Words are comma-separated, and
// unknown words are skipped. msg_port must be digits in 1..65535. A 40-character word and ten
// words are both refused.
TEST(TcpNames, OptionWordsAreBoundedInLengthAndNumber) {
    struct Case {
        const char* name;
        std::string bytes;
        OptionWords::Step last;
        bool need;
        uint16_t port;
    };
    const Case cases[] = {
        {"nothing", "Y", OptionWords::kDone, false, 0},
        {"asks for a message port", "need_msg_portY", OptionWords::kDone, true, 0},
        {"offers one", "msg_port=4567Y", OptionWords::kDone, false, 4567},
        {"unknown words pass", "later,need_msg_port,moreY", OptionWords::kDone, true, 0},
        {"port out of range", "msg_port=70000Y", OptionWords::kBad, false, 0},
        {"port zero", "msg_port=0Y", OptionWords::kBad, false, 0},
        {"port with letters", "msg_port=12abY", OptionWords::kBad, false, 0},
        {"over-long word", std::string(40, 'w') + "Y", OptionWords::kBad, false, 0},
        {"too many words", "a,b,c,d,e,f,g,h,i,jY", OptionWords::kBad, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionWords words;
        // The loop stops at the first verdict, so bytes after a kBad are never fed; the result for
        // "msg_port=0Y" may come at the 'Y' or earlier.
        OptionWords::Step step = OptionWords::kMore;
        for (char byte : c.bytes) {
            step = words.feed(static_cast<uint8_t>(byte));
            if (step != OptionWords::kMore) break;
        }
        EXPECT_EQ(step, c.last);
        // needMessagePort and messagePort are read only after kDone, the only state in which the
        // words are complete.
        if (step != OptionWords::kDone) continue;
        EXPECT_EQ(words.needMessagePort(), c.need);
        EXPECT_EQ(words.messagePort(), c.port);
    }
}

// ---- Links ------------------------------------------------------------------------------------

constexpr uint32_t kLocallyVisible = 0x1;

// A plain socket that plays the other end by hand.
class RawPeer {
public:
    // m_fd is -1 when the connect fails, and tests check fd() before use.
    explicit RawPeer(uint16_t port, const char* from = "127.0.0.1") {
        m_fd = connectFrom(port, from);
    }
    ~RawPeer() {
        if (m_fd >= 0) close(m_fd);
    }
    static int connectFrom(uint16_t port, const char* from) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    int fd() const { return m_fd; }
    // MSG_NOSIGNAL turns a write to a closed socket into an error return instead of SIGPIPE, which
    // would end the test process.
    void send(const std::string& bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Bytes up to and including `end`, or all until the peer closes; bounded by the hang guard.
    std::string readUntil(char end) {
        std::string got;
        for (auto until = std::chrono::steady_clock::now() + testing::kHangGuard;
             std::chrono::steady_clock::now() < until;) {
            // Polling in 50 ms slices lets the deadline be checked at least that often; a timeout
            // or poll error just goes round again.
            pollfd poll{m_fd, POLLIN, 0};
            if (::poll(&poll, 1, 50) <= 0) continue;
            char byte;
            // One byte per recv so nothing past `end` is taken from the socket and left unseen by
            // a later read.
            ssize_t n = recv(m_fd, &byte, 1, 0);
            if (n <= 0) {
                // recv returns 0 only for an orderly close; a reset or error gives a negative
                // value and leaves closedCleanly false.
                closedCleanly = n == 0;
                break;
            }
            got += byte;
            if (byte == end) break;
        }
        return got;
    }
    bool closedCleanly = false;

private:
    int m_fd = -1;
};

class TcpLinks : public testing::TransportFixture {
protected:
    TcpLinks() : TransportFixture(createDevice) {}

    TransportLink* make(uint32_t mode, const std::string& name, int32_t* error = nullptr,
                        const char* protocol = "TCP", uint32_t options = kLocallyVisible) {
        return TransportFixture::make(mode, name, error, protocol, options);
    }
    // Reads a 16-bit value through deviceInfo item 514 and expects status 0; the tests use it as
    // the listener's port, and the name check below confirms it matches.
    static uint16_t portOf(TransportLink* link) {
        uint16_t port = 0;
        int32_t size = sizeof port;
        EXPECT_EQ(link->deviceInfo(514, &port, &size), 0);
        return port;
    }
    // The status of deviceInfo is not checked, so a link that reports nothing yields the preset
    // -1; the tests read a negative value as "no urgent connection".
    static int32_t messageSocket(TransportLink* link) {
        int32_t fd = -1;
        int32_t size = sizeof fd;
        link->deviceInfo(513, &fd, &size);
        return fd;
    }
};

// An empty protocol is taken as TCP, and mode 0 with an empty name listens. Launch and
// parent-connect modes are refused with QKERR_NO_MODE.
TEST_F(TcpLinks, MakeChecksProtocolModeAndName) {
    expectMakeErrors(
        {
            {"other protocol", "FileMap", QKMODE_LISTEN, "", QKERR_NO_PROTOCOL},
            {"text after the socket number", "TCP:3x", QKMODE_LISTEN, "", QKERR_NO_PROTOCOL},
            {"launch", "TCP", QKMODE_LAUNCH, "", QKERR_NO_MODE},
            {"parent connect", "TCP", QKMODE_PARENTCONNECT, "", QKERR_NO_MODE},
            {"a letter in a listener's name", "TCP", QKMODE_LISTEN, "12a", QKERR_BAD_NAME},
            {"a port out of range", "TCP", QKMODE_LISTEN, "70000", QKERR_BAD_NAME},
            {"a connect port out of range", "TCP", QKMODE_CONNECT, "70000@localhost",
             QKERR_BAD_NAME},
            {"an over-long target", "TCP", QKMODE_CONNECT, "1@" + std::string(140, 'h'),
             QKERR_BAD_NAME},
            {"no protocol means TCP", "", QKMODE_LISTEN, "", 0},
            {"no mode and no name listens", "TCP", 0, "", 0},
        },
        kLocallyVisible);
}

// Each descriptor is passed as "TCP:<fd>". A socketpair end is accepted, so the check is on a
// connected stream socket, not on the address family.
TEST_F(TcpLinks, OnlyAConnectedStreamSocketCanBeInherited) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    int datagram = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int unconnected = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int file = open("/dev/null", O_RDONLY | O_CLOEXEC);
    struct Case {
        const char* name;
        int fd;
        int32_t error;
    };
    // 999999 is far above any descriptor this process has open, so it stands for a closed number.
    const Case cases[] = {{"a datagram socket", datagram, QKERR_NO_PROTOCOL},
                          {"an unconnected socket", unconnected, QKERR_NO_PROTOCOL},
                          {"a file", file, QKERR_NO_PROTOCOL},
                          {"a closed number", 999999, QKERR_NO_PROTOCOL},
                          {"a connected stream socket", pair[0], 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string protocol = "TCP:" + std::to_string(c.fd);
        // -99 makes it visible that make writes the error, 0 included, on every path.
        int32_t error = -99;
        TransportLink* link = make(QKMODE_LISTEN, "", &error, protocol.c_str());
        EXPECT_EQ(error, c.error);
        if (!link) continue;
        // Taken as connected: no accept, straight to the option words.
        ::send(pair[1], "Y", 1, MSG_NOSIGNAL);
        EXPECT_EQ(link->connect(), kConnected);
        char answer = 0;
        EXPECT_EQ(recv(pair[1], &answer, 1, 0), 1);
        EXPECT_EQ(answer, 'Y');
    }
    // Closing the other end before the links are destroyed also checks that destroying a link
    // whose peer is gone stays quiet.
    for (int fd : {pair[1], datagram, unconnected, file})
        close(fd);
    // The inherited socket stays the caller's: the link leaves it open.
    for (TransportLink* link : links)
        memory.destroy(link);
    links.clear();
    // fcntl returns -1 on a closed descriptor, so getting FD_CLOEXEC proves both that pair[0] is
    // still open and that its flag was not changed.
    EXPECT_EQ(fcntl(pair[0], F_GETFD), FD_CLOEXEC);
    close(pair[0]);
}

TEST_F(TcpLinks, AListenerAndAConnectorAgreeOnAnUrgentConnection) {
    TransportLink* listener = make(QKMODE_LISTEN, "");
    ASSERT_NE(listener, nullptr);
    std::string name = nameOf(listener);
    EXPECT_EQ(name, std::to_string(portOf(listener)) + "@127.0.0.1");
    TransportLink* connector = make(QKMODE_CONNECT, name);
    ASSERT_NE(connector, nullptr);
    EXPECT_EQ(connector->hasData(), 1); // before its connect
    // A listener's connect blocks until a peer arrives, so it runs on another thread while this
    // thread connects; both sides must reach kConnected.
    auto waited = std::async(std::launch::async, [listener] { return listener->connect(); });
    ASSERT_EQ(connector->connect(), kConnected);
    ASSERT_EQ(waited.get(), kConnected);
    // A message socket on both ends means the urgent connection was agreed; a connector always
    // asks for one, as the hand-made listener further down shows.
    EXPECT_GE(messageSocket(listener), 0);
    EXPECT_GE(messageSocket(connector), 0);
    // With an urgent connection any code and parameter travel.
    ASSERT_EQ(connector->writeMessage(300, -7), 1);
    testing::waitUntil([&] { return listener->hasMessage() == 1; });
    int32_t code = 0;
    int32_t parameter = 0;
    ASSERT_EQ(listener->readMessage(code, parameter), 1);
    EXPECT_EQ(code, 300);
    EXPECT_EQ(parameter, -7);
}

TEST_F(TcpLinks, TheYieldFunctionCanStopAWaitForThePeer) {
    using testing::CountingYield;
    TransportLink* listener = make(QKMODE_LISTEN, "");
    QKCallbackRecord* yield = CountingYield::make(2);
    ASSERT_TRUE(listener->setYieldFunction(yield, nullptr));
    // No peer ever connects, so connect only returns because the yield function made with 2 stops
    // the wait. A count of 2 with reason QKYIELD_CONNECTING shows it was called twice while
    // waiting.
    EXPECT_EQ(listener->connect(), kConnectStopped);
    EXPECT_EQ(CountingYield::reason, QKYIELD_CONNECTING);
    EXPECT_EQ(CountingYield::count, 2);
    // The yield function is cleared before its record is destroyed so the link is not left holding
    // a destroyed record.
    listener->setYieldFunction(nullptr, nullptr);
    corvinet::destroyCallbackRecord(yield);
}

// Each handler style gets a fresh connected pair, because the shared checks leave handlers set on
// the links they use.
TEST_F(TcpLinks, MessageHandlersRunOnTheirOwnThreadOrWhileTheLinkWaits) {
    for (bool ownThread : {true, false}) {
        SCOPED_TRACE(ownThread ? "handler with a thread of its own" : "handler on this thread");
        TransportLink* listener = make(QKMODE_LISTEN, "");
        TransportLink* connector = make(QKMODE_CONNECT, nameOf(listener));
        auto waited = std::async(std::launch::async, [listener] { return listener->connect(); });
        ASSERT_EQ(connector->connect(), kConnected);
        ASSERT_EQ(waited.get(), kConnected);
        testing::checkMessageDelivery(listener, connector, ownThread);
        testing::checkLateHandler(listener, connector, ownThread);
    }
}

// The codes one link's handler was handed, on the handler's own thread.
struct HandedCodes {
    std::mutex mutex;
    std::vector<int32_t> codes;

    // data is the HandedCodes given to setMessageHandler; the parameter is ignored because only
    // codes are compared.
    static void record(QKLinkRecord* data, int32_t code, int32_t) {
        auto* handed = reinterpret_cast<HandedCodes*>(data);
        std::lock_guard lock(handed->mutex);
        handed->codes.push_back(code);
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return codes.size();
    }
};

// Pairs of links, each pair on a thread of its own: one end sends urgent messages and ends; the
// other has a handler with a thread of its own, so its watcher reads the urgent connection
// while the pair's thread reads it as well, until it ends. Every message is taken once, by one
// of the two, and the end of the urgent connection is seen by both without harm.
TEST_F(TcpLinks, UrgentConnectionsEndWhileTheirWatchersAndProgramsReadThem) {
    // Rounds of pairs: a race shows only now and then, and ThreadSanitizer (scripts/tsan) sees
    // it only where it happens.
    constexpr int kRounds = 4;
    // Each round has 6 pairs with 40 messages each, so one round checks 240 messages.
    constexpr int kPairs = 6;
    constexpr int32_t kMessages = 40;
    struct Pair {
        TransportLink* listener = nullptr;
        TransportLink* connector = nullptr;
        HandedCodes handed;
        std::vector<int32_t> read;
    };
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The vector is sized once per round and never grows, so the references each thread
        // captures stay valid until the join.
        std::vector<Pair> pairs(kPairs);
        for (Pair& pair : pairs) {
            pair.listener = make(QKMODE_LISTEN, "");
            pair.connector = make(QKMODE_CONNECT, nameOf(pair.listener));
            ASSERT_TRUE(pair.listener && pair.connector);
            // Capturing pair by reference holds because waited.get() returns before the loop moves
            // on.
            auto waited =
                std::async(std::launch::async, [&pair] { return pair.listener->connect(); });
            ASSERT_EQ(pair.connector->connect(), kConnected);
            ASSERT_EQ(waited.get(), kConnected);
        }
        std::vector<std::thread> threads;
        for (Pair& pair : pairs) {
            threads.emplace_back([this, &pair] {
                QKCallbackRecord* handler = corvinet::makeCallbackRecord(
                    QKCALLBACK_HANDLER, reinterpret_cast<void (*)()>(&HandedCodes::record), true);
                pair.listener->setMessageHandler(handler, &pair.handed);
                for (int32_t code = 1; code <= kMessages; ++code)
                    pair.connector->writeMessage(code, 0);
                // The listener loop below then reads until the link reports no message socket, or
                // until the hang guard runs out.
                memory.destroy(pair.connector); // and with it its end of the urgent connection
                const auto until = std::chrono::steady_clock::now() + testing::kHangGuard;
                // This loop competes with the handler's watcher for the same messages, so a code
                // lands either in read or in handed.
                while (messageSocket(pair.listener) >= 0 &&
                       std::chrono::steady_clock::now() < until) {
                    int32_t code = 0;
                    int32_t parameter = 0;
                    if (pair.listener->hasMessage() == 1 &&
                        pair.listener->readMessage(code, parameter) == 1)
                        pair.read.push_back(code);
                }
                // The watcher may still be running the handler when the socket end is seen, so the
                // thread waits until the two tallies together reach 40.
                testing::waitUntil(
                    [&] { return pair.handed.count() + pair.read.size() >= kMessages; });
                // The handler is removed before its record is destroyed, so no late call reaches a
                // freed record.
                pair.listener->setMessageHandler(nullptr, nullptr);
                corvinet::destroyCallbackRecord(handler);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (Pair& pair : pairs) {
            // The connector was destroyed on the pair's thread, so it is removed from links to
            // keep the fixture from destroying it a second time.
            std::erase(links, pair.connector);
            EXPECT_LT(messageSocket(pair.listener), 0) << "the urgent connection's end was seen";
            EXPECT_EQ(pair.listener->hasMessage(), 0);
            // Both tallies are merged, sorted and compared with 1..40. If code 7 were taken twice,
            // all would hold 41 entries and differ.
            std::vector<int32_t> all = pair.read;
            all.insert(all.end(), pair.handed.codes.begin(), pair.handed.codes.end());
            std::sort(all.begin(), all.end());
            std::vector<int32_t> sent(kMessages);
            std::iota(sent.begin(), sent.end(), 1);
            EXPECT_EQ(all, sent) << "every message taken once";
        }
    }
}

// The peer sends only 'Y', without need_msg_port, so no urgent connection exists. Only a small
// code with parameter 0 goes out, as one out-of-band byte: 300 fails, 5 with parameter 1 fails,
// and 5 with parameter 0 succeeds.
TEST_F(TcpLinks, WithoutAnUrgentConnectionOnlySmallCodesTravelOutOfBand) {
    TransportLink* listener = make(QKMODE_LISTEN, "");
    RawPeer peer(portOf(listener));
    ASSERT_GE(peer.fd(), 0);
    peer.send("Y"); // no need_msg_port
    ASSERT_EQ(listener->connect(), kConnected);
    EXPECT_EQ(peer.readUntil('Y'), "Y");
    EXPECT_LT(messageSocket(listener), 0);
    EXPECT_EQ(listener->writeMessage(300, 0), 0);
    EXPECT_EQ(listener->writeMessage(5, 1), 0);
    EXPECT_EQ(listener->writeMessage(5, 0), 1);
    pollfd poll{peer.fd(), POLLPRI, 0};
    // POLLPRI reports pending urgent data; the bound keeps a lost byte from hanging the test.
    ASSERT_EQ(::poll(&poll, 1, testing::kHangGuardMilliseconds), 1);
    uint8_t byte = 0;
    ASSERT_EQ(recv(peer.fd(), &byte, 1, MSG_OOB), 1);
    EXPECT_EQ(byte, 5);
    // And the other way: the peer's out-of-band byte is a message without a parameter.
    ASSERT_EQ(::send(peer.fd(), "\x09", 1, MSG_OOB), 1);
    testing::waitUntil([&] { return listener->hasMessage() == 1; });
    int32_t code = 0;
    // Presetting -1 shows that readMessage writes 0 for an out-of-band message.
    int32_t parameter = -1;
    ASSERT_EQ(listener->readMessage(code, parameter), 1);
    EXPECT_EQ(code, 9);
    EXPECT_EQ(parameter, 0);
}

TEST_F(TcpLinks, TheUrgentReaderGathersAMessageThatArrivesInFragments) {
    TransportLink* listener = make(QKMODE_LISTEN, "");
    RawPeer peer(portOf(listener));
    peer.send("need_msg_portY");
    auto waited = std::async(std::launch::async, [listener] { return listener->connect(); });
    std::string offer = peer.readUntil('Y');
    ASSERT_EQ(offer.rfind("msg_port=", 0), 0u) << offer;
    // The offer reads "msg_port=NNNNY". substr(9) skips the nine characters of "msg_port=", and
    // stoi stops at the 'Y'.
    uint16_t port = static_cast<uint16_t>(std::stoi(offer.substr(9)));
    int message = RawPeer::connectFrom(port, "127.0.0.1");
    ASSERT_GE(message, 0);
    ASSERT_EQ(waited.get(), kConnected);
    // A message socket that is open but has no bytes yet is not a message.
    EXPECT_EQ(listener->hasMessage(), 0);
    // A message is 8 bytes: the code and then the parameter, each a big-endian 32-bit value.
    // 0x0000012C is 300 and 0xFFFFFFFE is -2.
    const uint8_t bytes[8] = {0, 0, 0x01, 0x2C, 0xFF, 0xFF, 0xFF, 0xFE}; // 300, -2
    ::send(message, bytes, 3, MSG_NOSIGNAL);
    // The remaining 5 bytes arrive 100 ms after the first 3, so the reader must keep the partial
    // message rather than drop it or read it as whole.
    std::thread rest([message, &bytes] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::send(message, bytes + 3, 5, MSG_NOSIGNAL);
    });
    testing::waitUntil([&] { return listener->hasMessage() == 1; });
    int32_t code = 0;
    int32_t parameter = 0;
    EXPECT_EQ(listener->readMessage(code, parameter), 1);
    // Joining after the read keeps the sending thread alive while the listener gathers the bytes.
    rest.join();
    EXPECT_EQ(code, 300);
    EXPECT_EQ(parameter, -2);
    close(message);
}

TEST_F(TcpLinks, TheListenerTakesTheUrgentConnectionOnlyFromItsPeerAndOnlyForAWhile) {
    TransportLink* listener = make(QKMODE_LISTEN, "");
    RawPeer peer(portOf(listener));
    peer.send("need_msg_portY");
    auto waited = std::async(std::launch::async, [listener] { return listener->connect(); });
    std::string offer = peer.readUntil('Y');
    ASSERT_EQ(offer.rfind("msg_port=", 0), 0u) << offer;
    // Another loopback address is another machine as far as the listener can tell.
    int stranger =
        RawPeer::connectFrom(static_cast<uint16_t>(std::stoi(offer.substr(9))), "127.0.0.2");
    ASSERT_EQ(waited.wait_for(testing::kHangGuard), std::future_status::ready)
        << "the listener waits for its urgent connection only for a while";
    EXPECT_EQ(waited.get(), kConnected);
    EXPECT_LT(messageSocket(listener), 0);
    // The listener may already have stopped listening, so the connect can fail and is closed only
    // if it succeeded.
    if (stranger >= 0) close(stranger);
}

TEST_F(TcpLinks, BadOptionWordsFailTheConnect) {
    // The same two lists that OptionWords refuses must fail a whole connect with kConnectFailed.
    for (const std::string& words : {std::string(40, 'w') + "Y", "a,b,c,d,e,f,g,h,i,jY"s}) {
        TransportLink* listener = make(QKMODE_LISTEN, "");
        RawPeer peer(portOf(listener));
        peer.send(words);
        EXPECT_EQ(listener->connect(), kConnectFailed) << words;
    }
}

// Makes a stream over a listener and connects a raw peer to it by hand.
DeviceStream* listenWithRawPeer(const DeviceMemory& memory, TransportDevice& device,
                                std::unique_ptr<RawPeer>& peer, const std::string& role) {
    OpenArguments arguments;
    arguments.protocol = "TCP";
    arguments.mode = QKMODE_LISTEN;
    arguments.options = kLocallyVisible;
    TransportLink* link = nullptr;
    if (device.make(arguments, link) != 0) return nullptr;
    uint16_t port = 0;
    int32_t size = sizeof port;
    link->deviceInfo(514, &port, &size);
    int32_t error = 0;
    DeviceStream* stream = DeviceStream::create(memory, device, link, QKMODE_LISTEN, error);
    peer = std::make_unique<RawPeer>(port);
    peer->send("Y" + role);
    return stream;
}

TEST_F(TcpLinks, ClosingSendsTheLastDataAndTheCloseMarkInOrder) {
    std::unique_ptr<RawPeer> peer;
    DeviceStream* stream = listenWithRawPeer(memory, *device, peer, "ang ");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->connect(), 0);
    // Input the link never reads must not turn the close into a reset.
    peer->send("unread");
    // The pause lets the unread bytes arrive before the close.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    // nextOutput hands out a buffer to fill, and putOutput with size 3 queues the three bytes
    // written into it.
    ASSERT_EQ(stream->nextOutput(&buffer, &size), 0);
    std::memcpy(buffer, "bye", 3);
    size = 3;
    ASSERT_EQ(stream->putOutput(&buffer, &size), 0);
    DeviceStream::close(stream);
    // No zero byte is ever sent, so this reads everything until the peer closes. Expected: the
    // link's 'Y', its answer "in " to the role "ang ", the data "bye", and then the close bytes,
    // in that order.
    EXPECT_EQ(peer->readUntil('\0'), "Yin bye\\C\\\x04"s);
    EXPECT_TRUE(peer->closedCleanly);
}

TEST_F(TcpLinks, GarbageFromAHandMadePeerEndsTheLinkWithoutHarm) {
    struct Case {
        const char* name;
        std::string role;
        std::string after;
        int32_t connect;
    };
    // An unknown or endless role word fails connect with kLinkDied. With a good role, malformed
    // frames must not break the stream, which ends with kPeerClosed when the peer goes.
    const Case cases[] = {
        {"unknown role word", "spy ", "", kLinkDied},
        {"endless role word", std::string(100, 'x'), "", kLinkDied},
        {"truncated frames", "ang ", "ab\\\\c\\", 0},
        {"binary noise", "ang ", "\x00\xff\\\x01\\P\\c\\c\\c\\"s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RawPeer> peer;
        DeviceStream* stream = listenWithRawPeer(memory, *device, peer, c.role);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->connect(), c.connect);
        peer->send(c.after);
        // Destroying the peer closes its socket, the end that expectStreamEnds waits for.
        peer.reset();
        testing::expectStreamEnds(stream);
        if (c.connect == 0) {
            EXPECT_EQ(stream->failure, kPeerClosed);
        }
        DeviceStream::close(stream);
    }
}

TEST_F(TcpLinks, AConnectorAsksForAnUrgentConnectionAndGoesOnWithout) {
    // A plain listening socket plays a listener that offers no urgent connection.
    uint16_t port = 0;
    // A plain socket bound to port 0 and then read with getsockname gets a free port from the
    // kernel.
    int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(server, 1), 0);
    getsockname(server, reinterpret_cast<sockaddr*>(&at), &length);
    port = ntohs(at.sin_port);
    TransportLink* connector = make(QKMODE_CONNECT, std::to_string(port) + "@127.0.0.1");
    // connect runs on another thread because it blocks until this thread reads the options and
    // answers them.
    auto connected = std::async(std::launch::async, [connector] { return connector->connect(); });
    pollfd poll{server, POLLIN, 0};
    ASSERT_EQ(::poll(&poll, 1, testing::kHangGuardMilliseconds), 1);
    int accepted = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    std::string asked;
    // byte starts at 0 so the loop is entered; it stops at 'Y' or when recv fails, so a silent
    // connector cannot loop forever.
    for (char byte = 0; byte != 'Y' && recv(accepted, &byte, 1, 0) == 1;)
        asked += byte;
    EXPECT_EQ(asked, "need_msg_portY");
    ::send(accepted, "Y", 1, MSG_NOSIGNAL);
    EXPECT_EQ(connected.get(), kConnected);
    EXPECT_LT(messageSocket(connector), 0);
    close(accepted);
    close(server);
}

TEST_F(TcpLinks, ConnectingToNothingIsRefused) {
    TransportLink* listener = make(QKMODE_LISTEN, "");
    std::string name = nameOf(listener);
    // Dropping the listener frees its port, so connecting to the same name finds nothing
    // listening.
    drop(listener); // the port is free again
    TransportLink* connector = make(QKMODE_CONNECT, name);
    EXPECT_EQ(connector->connect(), kConnectRefused);
    // Names under .invalid are reserved never to resolve, so the host lookup fails and connect
    // reports kConnectBadHost rather than a refusal.
    TransportLink* nowhere = make(QKMODE_CONNECT, "701@no-such-host.invalid");
    EXPECT_EQ(nowhere->connect(), kConnectBadHost);
}

} // namespace
} // namespace devices::tcp
