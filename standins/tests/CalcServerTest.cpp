// The calculation server's byte exchanges on loopback, against tables of the bytes expected.

#include "CalcServerFixture.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>

namespace standin::calc {
namespace {

using namespace test;

// Each case starts a fresh server with its script, sends one request to the login port and
// compares the whole reply. An accepted login is checked field by field, because its token differs
// from run to run.
TEST_F(CalcServerTest, LoginRepliesFollowTheAccountAndTheScript) {
    struct Case {
        const char* name;
        const char* script;
        Bytes request;
        bool accepted;
        // Empty means no reply octets at all, as for a dropped connection or a request of an
        // unknown kind.
        Bytes expected; // for an accepted login: the bytes after the token, address and port
    };
    const Case cases[] = {
        {"accepted without a banner", "", login("ann"), true, b({0, 0, 0})},
        {"accepted with a banner", "server banner Welcome|http://site|Visit", login("ann"), true,
         Message().string("Welcome").string("http://site").string("Visit").bytes()},
        {"no such account", "", login("zoe"), false, b({1})},
        {"no time left", "", login("bob"), false, b({2})},
        {"no kernel free, with a message", "server login-reply 3 Busy now|http://s|Go",
         login("ann"), false,
         Message().byte(3).string("Busy now").string("http://s").string("Go").bytes()},
        {"refused for another reason, without text", "server login-reply 4", login("ann"), false,
         b({4, 0, 0, 0})},
        {"a request of another kind gets no reply", "", b({9, 3, 'a', 'n', 'n'}), false, ""},
        {"a dropped connection", "server drop login", login("ann"), false, ""},
    };
    for (const Case& c : cases) {
        startServer(c.script);
        Bytes reply = exchange(server->loginPort(), c.request);
        if (c.accepted) {
            // An accepted reply has a status octet, a four-octet token, a four-octet address and a
            // two-octet port, so the case's bytes start at offset 11; without a banner that is 11
            // + 3 = 14 octets.
            ASSERT_EQ(reply.size(), 11 + c.expected.size()) << c.name << ": " << hex(reply);
            EXPECT_EQ(reply[0], 0) << c.name;
            // Bytes 5 to 8 hold the kernel server's address, here loopback 127.0.0.1.
            EXPECT_EQ(reply.substr(5, 4), b({0x7F, 0, 0, 1})) << c.name;
            EXPECT_EQ(reply.substr(9, 2), Message().int16(server->kernelPort()).bytes()) << c.name;
            EXPECT_EQ(hex(reply.substr(11)), hex(c.expected)) << c.name;
        } else {
            EXPECT_EQ(hex(reply), hex(c.expected)) << c.name;
        }
        // The server is dropped so that the next case's script applies to a new server.
        server.reset();
    }
}

TEST_F(CalcServerTest, AKernelStartsOnAFreshPortForTheRightPassword) {
    startServer();
    Bytes reply = openSession("ann", "secret");
    ASSERT_EQ(reply.size(), 8u) << hex(reply);
    EXPECT_EQ(reply[0], 0);
    EXPECT_EQ(reply[1], 1) << "the first kernel id";
    // The port is big-endian in octets 2 and 3: 0x9C then 0x40 gives 40000.
    const uint16_t port = static_cast<uint16_t>(static_cast<unsigned char>(reply[2]) << 8 |
                                                static_cast<unsigned char>(reply[3]));
    EXPECT_EQ(int32At(reply, 4), 30);
    EXPECT_NE(port, server->kernelPort());
    EXPECT_GT(server->kernelProcess(1), 0);
    EXPECT_TRUE(portTaken(port)) << "the kernel listens before the reply";
    // Below the ports the system picks for connections, where another program's connection
    // cannot take it while the kernel starts.
    unsigned systemsLowest = 0;
    // Reads the lower end of Linux's ephemeral port range; the assertion fails where that file
    // cannot be read.
    ASSERT_TRUE(std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> systemsLowest);
    EXPECT_LT(port, systemsLowest);

    Bytes second = openSession("ann", "secret");
    ASSERT_EQ(second.size(), 8u) << hex(second);
    EXPECT_EQ(second[1], 2) << "each session has its own kernel id";
}

TEST_F(CalcServerTest, KernelRequestsThatFail) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> kernel;
        const char* password;
        Bytes expected;
    };
    const std::vector<std::string> listener = {TEST_LISTENER, "-linkname", "{port}"};
    const Case cases[] = {
        {"wrong password", "", listener, "guess", b({3})},
        {"no kernel can be started", "", {"/bin/false"}, "secret", b({2})},
        {"scripted: no time left", "server kernel-reply 1", listener, "secret", b({1})},
        {"scripted: any other code", "server kernel-reply 7", listener, "secret", b({7})},
        {"dropped", "server drop kernel", listener, "secret", ""},
    };
    // Each case gets its own server, since the script and the kernel program are fixed when the
    // server starts.
    for (const Case& c : cases) {
        startServer(c.script, c.kernel);
        EXPECT_EQ(hex(openSession("ann", c.password)), hex(c.expected)) << c.name;
        server.reset();
    }
    // A new server is needed here because the loop reset the last one.
    startServer();
    // A kernel request built by hand, with a token of 1234 that no login issued and a zero
    // password answer.
    Bytes unasked = exchange(server->kernelPort(),
                             Message().byte(1).string("ann").int32(1234).int32(0).bytes());
    EXPECT_EQ(hex(unasked), hex(b({3}))) << "a token the server never issued";
}

TEST_F(CalcServerTest, AStatusPollAnswersTheSessionsState) {
    startServer();
    ASSERT_EQ(openSession("ann", "secret").size(), 8u);
    // Kind 2 asks for the status of the kernel id that follows, here 1.
    const Bytes poll = b({2, 1});
    EXPECT_EQ(hex(exchange(server->kernelPort(), poll)), hex(b({0, 0, 0, 0, 30})));
    // Kernel id 9 has no session, which is answered with code 2 alone.
    EXPECT_EQ(hex(exchange(server->kernelPort(), b({2, 9}))), hex(b({2}))) << "no such kernel";
    // Polled every minute, as the editor polls: the balance plus what was charged stays the
    // same, until the balance is spent.
    for (int minute = 1; minute < 30; ++minute) {
        // After 29 advances of a minute the reply still holds 30, because the poll reports the
        // balance plus what is charged so far; the 30th advance uses up the balance and the reply
        // turns to code 3.
        clock += 60;
        EXPECT_EQ(hex(exchange(server->kernelPort(), poll)), hex(b({0, 0, 0, 0, 30}))) << minute;
    }
    clock += 60;
    EXPECT_EQ(hex(exchange(server->kernelPort(), poll)), hex(b({3}))) << "the time ran out";
}

TEST_F(CalcServerTest, AStatusPollNoticesTheKernelHasEnded) {
    startServer();
    Bytes reply = openSession("ann", "secret");
    ASSERT_EQ(reply.size(), 8u);
    const pid_t kernel = server->kernelProcess(1);
    ASSERT_GT(kernel, 0);
    ::kill(kernel, SIGTERM);
    Bytes answer;
    // The kernel's end is noticed some time after the signal, so this polls up to 3000 times, 20
    // ms apart (about a minute), and stops at the first reply of 2.
    for (int i = 0; i < 3000 && answer != b({2}); ++i) {
        answer = exchange(server->kernelPort(), b({2, 1}));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(hex(answer), hex(b({2})));
}

// Minutes past what the wire's 32 bits hold are sent as the most they hold, whatever their low
// bits say.
TEST_F(CalcServerTest, MinutesPastTheWiresRangeAreSentAsItsLimit) {
    const struct {
        const char* minutes;
        int32_t sent;
    } rows[] = {
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"4294967297", INT32_MAX}, // its low 32 bits say 1
        {"99999999999999", INT32_MAX},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.minutes);
        // The accounts file is written before the server starts, because start reads it and fails
        // without it.
        writeAccounts(std::string("ann secret ") + row.minutes + "\n");
        startServer();
        const Bytes granted = openSession("ann", "secret");
        ASSERT_EQ(granted.size(), 8u) << hex(granted);
        EXPECT_EQ(int32At(granted, 4), row.sent);
        EXPECT_EQ(hex(status(1)), hex(Message().byte(0).int32(row.sent).bytes()));
        EXPECT_EQ(hex(logout(1, "ann")), hex(Message().byte(0).int32(row.sent).bytes()));
        server.reset();
    }
}

TEST_F(CalcServerTest, ScriptedStatusesAndMinutesRepeatAtEveryPoll) {
    // The script fixes status 1 and 4 minutes, and every poll must repeat both rather than using
    // them once.
    startServer("server status 1\nserver minutes 4\n");
    Bytes session = openSession("ann", "secret");
    ASSERT_EQ(session.size(), 8u);
    EXPECT_EQ(int32At(session, 4), 4) << "low minutes";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(hex(exchange(server->kernelPort(), b({2, 1}))), hex(b({1, 0, 0, 0, 4})));
}

// The editor counts the minutes of the calendar from the session's start to now: so does the
// charge, so that what the editor says is left is what the account keeps.
TEST_F(CalcServerTest, LogoutChargesTheMinutesOfTheCalendarBegunAndEndsTheKernel) {
    startServer();
    ASSERT_EQ(openSession("ann", "secret").size(), 8u);
    clock += 81; // from 40 s into a minute to 1 s into the second minute after it
    // Kind 3 with kernel id 1 and the user's name; the same message is reused for both logouts
    // below.
    const Bytes logout = Message().byte(3).byte(1).string("ann").bytes();
    // Two minute boundaries are crossed, so 2 minutes are charged: 30 − 2 = 28.
    EXPECT_EQ(hex(exchange(server->kernelPort(), logout)), hex(b({0, 0, 0, 0, 28})));
    EXPECT_EQ(server->kernelProcess(1), 0);
    EXPECT_NE(readAccounts().find("ann secret 28\n"), std::string::npos) << readAccounts();
    // Once a session has ended, its id answers a logout with code 1.
    EXPECT_EQ(hex(exchange(server->kernelPort(), logout)), hex(b({1}))) << "already logged out";

    ASSERT_EQ(openSession("ann", "secret").size(), 8u);
    // Id 1 is ann's again, because the first session freed it; bob's logout of it is refused and
    // does not end it, so ann's logout below still succeeds.
    EXPECT_EQ(hex(exchange(server->kernelPort(), Message().byte(3).byte(1).string("bob").bytes())),
              hex(b({1})))
        << "another user's session";
    // The clock moves from 1 s to 31 s within one minute, so no boundary is crossed and the
    // balance stays 28.
    clock += 30;
    EXPECT_EQ(hex(exchange(server->kernelPort(), logout)), hex(b({0, 0, 0, 0, 28})))
        << "half a minute within one minute of the calendar: nothing charged";
}

TEST_F(CalcServerTest, ADelayPastTheClientsTimeoutLeavesItWithoutAnAnswer) {
    startServer("server delay status 1500\n");
    ASSERT_EQ(openSession("ann", "secret").size(), 8u);
    // The client waits 300 ms, less than the scripted 1500 ms delay, so it reads nothing.
    EXPECT_EQ(exchange(server->kernelPort(), b({2, 1}), 300), "");
    // A 5000 ms wait outlasts the delay, so this poll is answered.
    EXPECT_EQ(hex(exchange(server->kernelPort(), b({2, 1}), 5000)), hex(b({0, 0, 0, 0, 30})))
        << "and serves the next one once the delay has passed";
}

TEST_F(CalcServerTest, ASilentClientDoesNotStopTheServer) {
    startServer();
    // A connection that never sends anything; the login below must still be answered while it
    // stays open.
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server->loginPort());
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    Bytes reply = exchange(server->loginPort(), login("zoe"), 8000);
    ::close(silent);
    EXPECT_EQ(hex(reply), hex(b({1})));
}

TEST_F(CalcServerTest, StartingFailsClearlyWhenThePortIsTaken) {
    startServer();
    ServerConfig config;
    config.loginPort = server->loginPort();
    config.accountsPath = accountsPath;
    // A second server on the first one's login port cannot bind, and its error must name that
    // port.
    CalcServer second(config);
    std::string error;
    EXPECT_FALSE(second.start(&error));
    EXPECT_NE(error.find(std::to_string(server->loginPort())), std::string::npos) << error;

    ServerConfig missing;
    // Port 0 leaves the system to choose a port, so start can fail only because the accounts file
    // is missing.
    missing.loginPort = 0;
    missing.accountsPath = accountsPath + ".absent";
    CalcServer third(missing);
    EXPECT_FALSE(third.start(&error));
    EXPECT_NE(error.find("accounts"), std::string::npos) << error;
}

TEST(Accounts, LinesThatAreNotAccountsArePassedOver) {
    std::vector<SkippedLine> skipped;
    Accounts a = Accounts::parse("# comment\nann secret 30\n\nbob pw\ncarl pw 7 extra\n"
                                 "dan pw many\neve pw -3 # owes\n",
                                 &skipped);
    ASSERT_EQ(skipped.size(), 3u);
    EXPECT_EQ(skipped[0].line, 4);
    EXPECT_EQ(skipped[1].line, 5);
    EXPECT_EQ(skipped[2].line, 6);
    ASSERT_TRUE(a.find("ann"));
    EXPECT_EQ(a.find("ann")->minutes, 30);
    ASSERT_TRUE(a.find("eve"));
    EXPECT_EQ(a.find("eve")->minutes, -3);
    EXPECT_FALSE(a.find("bob"));
}

TEST(Wire, BytesArePinned) {
    // Each octet prints as two upper-case hex digits and a space. int16 and int32 are big-endian,
    // -2 becomes FF FF FF FE, and a string is one length octet followed by its octets.
    EXPECT_EQ(hex(Message().byte(7).int16(0x1234).int32(-2).string("ab").bytes()),
              "07 12 34 FF FF FF FE 02 61 62 ");
    // A length that fits in one octet allows 255 octets, plus the length octet itself: 256.
    EXPECT_EQ(Message().string(std::string(300, 'x')).bytes().size(), 256u) << "cut to 255";
    // The password answer: FNV-1a over the token's octets, then the password's.
    EXPECT_EQ(passwordAnswer(0, ""), static_cast<int32_t>(0x4B95F515u));
    // The same token and password always give the same answer, while changing the token's last
    // octet or the case of one letter changes it.
    EXPECT_EQ(passwordAnswer(0x01020304, "secret"), passwordAnswer(0x01020304, "secret"));
    EXPECT_NE(passwordAnswer(0x01020304, "secret"), passwordAnswer(0x01020305, "secret"));
    EXPECT_NE(passwordAnswer(0x01020304, "secret"), passwordAnswer(0x01020304, "secreT"));
}

} // namespace
} // namespace standin::calc
