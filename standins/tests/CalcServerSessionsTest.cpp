// The calculation server under many clients, slow, silent or hostile ones among them, and its
// sessions' minutes however the sessions end.

#include "CalcServerFixture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <regex>
#include <set>

namespace standin::calc {
namespace {

using namespace test;

long long millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

constexpr int kHangGuardSeconds = static_cast<int>(tessary::testing::kHangGuard.count());

// Whether the server closed `socket`: what it reads (nothing, once the server is done) within
// `seconds`; with 0, whether it has closed it already.
bool closedByServer(int socket, int seconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const auto left = std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        pollfd readable{socket, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left)) != 1) return false;
        char buffer[64];
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return true;
    }
}

// A client that keeps a connection busy: it says nothing, or sends a request an octet at a time
// and never finishes it.
class Staller {
public:
    Staller(uint16_t port, bool drips) : m_socket(connectTo(port)) {
        if (drips)
            m_drip = std::thread([this] {
                // A login whose name is 200 octets long, an octet every 400 ms.
                std::string request = Message().byte(1).string(std::string(200, 'z')).bytes();
                for (char octet : request) {
                    if (!sendAll(m_socket, std::string(1, octet))) return;
                    std::unique_lock lock(m_mutex);
                    if (m_done.wait_for(lock, std::chrono::milliseconds(400),
                                        [&] { return m_stop; }))
                        return;
                }
            });
    }
    ~Staller() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_done.notify_all();
        if (m_drip.joinable()) m_drip.join();
        ::close(m_socket);
    }
    int socket() const { return m_socket; }

private:
    int m_socket;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stop = false;
    std::thread m_drip;
};

// With connections that hold on for as long as the server lets them, every exchange of another
// client is answered: a login, a kernel request, a status poll and a logout. The server lets
// them hold on for ten minutes, so that a server that served one connection at a time would not
// answer before the client's wait, the hang guard, gives up.
TEST_F(CalcServerTest, SlowAndSilentClientsHoldUpNoOneElse) {
    struct Case {
        const char* name;
        bool kernelServer;
        int count;
        bool drips;
    };
    const Case cases[] = {
        {"3 silent connections to the login server", false, 3, false},
        {"7 silent connections to the kernel server", true, 7, false},
        {"a login sent an octet every 400 ms", false, 1, true},
        {"40 silent connections, half to each server", false, 40, false},
    };
    const int deadline = 10 * 60 * 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startServer("", {TEST_LISTENER, "-linkname", "{port}"},
                    [&](ServerConfig& config) { config.ioTimeoutMilliseconds = deadline; });
        ASSERT_EQ(openSession("ann", "secret").size(), 8u);
        std::vector<std::unique_ptr<Staller>> stallers;
        for (int i = 0; i < c.count; ++i) {
            const uint16_t port = c.kernelServer || (c.count > 10 && i % 2) ? server->kernelPort()
                                                                            : server->loginPort();
            stallers.push_back(std::make_unique<Staller>(port, c.drips));
        }
        const struct {
            const char* exchange;
            std::function<Bytes()> run;
            Bytes expected; // empty: a granted kernel
        } steps[] = {
            {"login", [&] { return exchange(server->loginPort(), login("zoe")); }, b({1})},
            {"kernel request", [&] { return openSession("ann", "secret"); }, ""},
            {"status poll", [&] { return status(1); }, b({0, 0, 0, 0, 30})},
            {"logout", [&] { return logout(2, "ann"); }, b({0, 0, 0, 0, 30})},
        };
        for (const auto& step : steps) {
            const Bytes reply = step.run();
            if (step.expected.empty())
                EXPECT_EQ(reply.size(), 8u) << step.exchange << ": " << hex(reply);
            else
                EXPECT_EQ(hex(reply), hex(step.expected)) << step.exchange;
        }
        stallers.clear();
        server.reset();
    }
}

TEST_F(CalcServerTest, FiftyClientsAtOnceAreEachAnswered) {
    startServer();
    std::vector<std::future<Bytes>> replies;
    for (int i = 0; i < 50; ++i)
        replies.push_back(std::async(std::launch::async, [this, i] {
            return exchange(server->loginPort(), login(i % 2 ? "zoe" : "bob"), 20000);
        }));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(hex(replies[i].get()), hex(b({i % 2 ? 1 : 2}))) << "client " << i;
}

// A connection that has not sent its whole request by the deadline is closed, however it
// spreads its octets, and not before; one that sends what no request is, is closed at once: its
// server's deadline is ten minutes, which the client's wait, the hang guard, does not reach.
// Neither gets a reply, and the server serves on.
TEST_F(CalcServerTest, AConnectionIsClosedWhenItsRequestIsNotWholeByItsDeadline) {
    struct Case {
        const char* name;
        Bytes sent;
        bool drips;
        bool atOnce; // closed before the deadline
    };
    const Case cases[] = {
        {"silent", "", false, false},
        {"half a login", b({1, 5, 'a'}), false, false},
        {"a string shorter than its length says", b({1, 200, 'a', 'n', 'n'}), false, false},
        {"an octet every 400 ms", "", true, false},
        {"a request of no kind", b({9, 3, 'a', 'n', 'n'}), false, true},
        {"a megabyte of garbage", Bytes(1 << 20, '\xF7'), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int deadline = c.atOnce ? 10 * 60 * 1000 : 2000;
        startServer("", {TEST_LISTENER, "-linkname", "{port}"},
                    [&](ServerConfig& config) { config.ioTimeoutMilliseconds = deadline; });
        const auto start = Clock::now();
        Staller client(server->loginPort(), c.drips);
        ASSERT_GE(client.socket(), 0);
        // The server may close before the garbage is all sent.
        if (!c.sent.empty()) sendAll(client.socket(), c.sent);
        EXPECT_TRUE(closedByServer(client.socket(), kHangGuardSeconds));
        if (!c.atOnce) EXPECT_GE(millisecondsSince(start), deadline - 100) << "not before it";
        EXPECT_EQ(hex(exchange(server->loginPort(), login("zoe"))), hex(b({1})));
        server.reset();
    }
}

// Past the bound on open connections, one more is closed at once, while the held ones are still
// open; once they end, by their deadline or their client's leaving, logins go through again.
TEST_F(CalcServerTest, ConnectionsPastTheBoundAreClosedAndTheServerRecovers) {
    struct Case {
        const char* name;
        int deadline;
    };
    const Case cases[] = {
        // The held ones' deadline far past the hang guard: only a close at once passes.
        {"the held ones leave", 10 * 60 * 1000},
        {"the held ones reach their deadline", 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startServer("", {TEST_LISTENER, "-linkname", "{port}"}, [&](ServerConfig& config) {
            config.maxConnections = 8;
            config.ioTimeoutMilliseconds = c.deadline;
        });
        std::vector<std::unique_ptr<Staller>> held;
        for (int i = 0; i < 8; ++i)
            held.push_back(std::make_unique<Staller>(server->loginPort(), false));
        // Connected after the eight to the same port, so accepted after them.
        Staller extra(server->loginPort(), false);
        EXPECT_TRUE(closedByServer(extra.socket(), kHangGuardSeconds));
        if (c.deadline > 2500) {
            for (const auto& h : held)
                EXPECT_FALSE(closedByServer(h->socket(), 0)) << "a held one was closed";
            held.clear();
        } else {
            for (const auto& h : held)
                EXPECT_TRUE(closedByServer(h->socket(), kHangGuardSeconds));
        }
        EXPECT_TRUE(
            eventually([&] { return exchange(server->loginPort(), login("zoe")) == b({1}); }));
        server.reset();
    }
}

// However a session ends, it is charged the minutes of the calendar begun while it ran, its
// kernel ends and its id is free for the next session.
TEST_F(CalcServerTest, EverySessionIsChargedHoweverItEnds) {
    struct Case {
        const char* name;
        std::function<void(pid_t kernel)> end;
        int idleSeconds = 300;
    };
    const Case cases[] = {
        {"logout",
         [&](pid_t) {
             EXPECT_EQ(hex(logout(1, "ann")), hex(Message().byte(0).int32(27).bytes()));
         }},
        {"the kernel exits",
         [&](pid_t kernel) {
             ::kill(kernel, SIGKILL);
             EXPECT_TRUE(eventually([&] { return status(1) == b({2}); }));
             clock += 120; // no more is charged once the kernel has ended
             EXPECT_EQ(hex(status(1)), hex(b({2})));
             EXPECT_EQ(hex(logout(1, "ann")), hex(Message().byte(0).int32(27).bytes()));
         }},
        {"the server stops", [&](pid_t) { server.reset(); }},
        {"nobody asks after it for the idle time",
         [&](pid_t) { EXPECT_TRUE(eventually([&] { return server->kernelProcess(1) == 0; })); },
         120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock = 1'000'000;
        writeAccounts("ann secret 30\n");
        startCheckingOften(
            [&](ServerConfig& config) { config.idleSessionSeconds = c.idleSeconds; });
        ASSERT_EQ(openSession("ann", "secret").size(), 8u);
        const pid_t kernel = server->kernelProcess(1);
        ASSERT_GT(kernel, 0);
        clock += 150; // three minutes of the calendar begin
        c.end(kernel);
        EXPECT_TRUE(eventually([&] { return fileMinutes("ann") == 27; })) << readAccounts();
        EXPECT_TRUE(processGone(kernel));
        if (server) {
            EXPECT_EQ(server->kernelProcess(1), 0);
            Bytes next = openSession("ann", "secret");
            ASSERT_EQ(next.size(), 8u) << hex(next);
            EXPECT_EQ(next[1], 1) << "the id is free again";
            EXPECT_EQ(int32At(next, 4), 27);
        }
        server.reset();
    }
}

// One account's sessions draw on its one balance: with a minute left, two sessions end together
// at the next minute, the balance one minute below zero, and nothing more is granted.
TEST_F(CalcServerTest, AnAccountsSessionsShareOneBalanceAndEndTogether) {
    writeAccounts("one pw 1\nann secret 30\n");
    startCheckingOften();
    ASSERT_EQ(openSession("one", "pw").size(), 8u);
    ASSERT_EQ(openSession("one", "pw").size(), 8u);
    ASSERT_EQ(openSession("ann", "secret").size(), 8u);
    const pid_t kernels[] = {server->kernelProcess(1), server->kernelProcess(2),
                             server->kernelProcess(3)};
    EXPECT_EQ(hex(status(1)), hex(b({0, 0, 0, 0, 1})));
    clock += 20; // the next minute begins
    for (int id : {1, 2})
        EXPECT_TRUE(eventually([&] { return server->kernelProcess(id) == 0; })) << id;
    EXPECT_TRUE(processGone(kernels[0]));
    EXPECT_TRUE(processGone(kernels[1]));
    EXPECT_GT(server->kernelProcess(3), 0) << "another account's session runs on";
    EXPECT_EQ(hex(status(1)), hex(b({3})));
    EXPECT_EQ(hex(status(2)), hex(b({3})));
    // The balance with what this session was charged: the editor's count gives 29 left.
    EXPECT_EQ(hex(status(3)), hex(b({0, 0, 0, 0, 30})));
    EXPECT_TRUE(eventually([&] { return fileMinutes("one") == -1; })) << readAccounts();
    EXPECT_EQ(hex(exchange(server->loginPort(), login("one"))), hex(b({2})));
    EXPECT_EQ(hex(logout(1, "one")), hex(Message().byte(0).int32(-1).bytes()));
    EXPECT_EQ(hex(logout(2, "one")), hex(Message().byte(0).int32(-1).bytes()));
    EXPECT_EQ(fileMinutes("one"), -1);
    EXPECT_EQ(fileMinutes("ann"), 29);
}

// One session on its own never takes the balance below zero: its kernel ends as the last minute
// begins.
TEST_F(CalcServerTest, ASessionEndsAsItsAccountsLastMinuteBegins) {
    writeAccounts("two pw 2\n");
    startCheckingOften();
    ASSERT_EQ(openSession("two", "pw").size(), 8u);
    const pid_t kernel = server->kernelProcess(1);
    clock += 20;
    EXPECT_TRUE(eventually([&] { return fileMinutes("two") == 1; }));
    EXPECT_EQ(hex(status(1)), hex(b({0, 0, 0, 0, 2}))) << "the editor's count: one left";
    EXPECT_EQ(server->kernelProcess(1), kernel);
    clock += 60;
    EXPECT_TRUE(eventually([&] { return server->kernelProcess(1) == 0; }));
    EXPECT_TRUE(processGone(kernel));
    EXPECT_TRUE(eventually([&] { return fileMinutes("two") == 0; })) << readAccounts();
    EXPECT_EQ(hex(status(1)), hex(b({3})));
    EXPECT_EQ(hex(logout(1, "two")), hex(Message().byte(0).int32(0).bytes()));
}

// Five people log in to one shared account at once and then ask for their kernels, in another
// order: each login's token opens its own kernel.
TEST_F(CalcServerTest, EveryLoginToASharedAccountOpensAKernelOfItsOwn) {
    writeAccounts("class pw 60\n");
    startServer();
    const int people = 5;
    std::vector<std::future<Bytes>> logins;
    for (int i = 0; i < people; ++i)
        logins.push_back(std::async(
            std::launch::async, [this] { return exchange(server->loginPort(), login("class")); }));
    std::vector<int32_t> tokens;
    for (auto& accepted : logins) {
        const Bytes reply = accepted.get();
        ASSERT_GE(reply.size(), 5u) << hex(reply);
        ASSERT_EQ(reply[0], 0);
        tokens.push_back(int32At(reply, 1));
    }
    EXPECT_EQ(std::set<int32_t>(tokens.begin(), tokens.end()).size(), tokens.size());
    std::vector<std::future<Bytes>> kernels;
    for (auto token = tokens.rbegin(); token != tokens.rend(); ++token)
        kernels.push_back(std::async(std::launch::async, [this, t = *token] {
            return exchange(server->kernelPort(), kernelRequest("class", t, "pw"));
        }));
    std::set<int> ids;
    for (auto& granted : kernels) {
        const Bytes reply = granted.get();
        ASSERT_EQ(reply.size(), 8u) << hex(reply);
        ids.insert(reply[1]);
        EXPECT_EQ(int32At(reply, 4), 60);
    }
    EXPECT_EQ(ids, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(logged("kernel refused").empty());
}

// A token opens one kernel, for the user it was issued to, within its time; the log says which
// of these failed where the reply only says "wrong password or token".
TEST_F(CalcServerTest, ATokenOpensOneKernelForItsUserWithinItsTime) {
    struct Case {
        const char* name;
        const char* requester;
        const char* password;
        bool usedBefore;
        int secondsLater;
        int expected; // 0: granted
        const char* logged;
    };
    const Case cases[] = {
        {"its own", "class", "pw", false, 0, 0, "kernel started"},
        {"just within its time", "class", "pw", false, 599, 0, "kernel started"},
        {"used already", "class", "pw", true, 0, 3, "a token not issued to this user"},
        {"another user's", "ann", "secret", false, 0, 3, "a token not issued to this user"},
        {"past its time", "class", "pw", false, 600, 3, "a token not issued to this user"},
        {"with a wrong password", "class", "guess", false, 0, 3, "wrong password"},
    };
    writeAccounts("class pw 60\nann secret 30\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startServer();
        const Bytes accepted = exchange(server->loginPort(), login("class"));
        ASSERT_GE(accepted.size(), 5u);
        const Bytes request = kernelRequest(c.requester, int32At(accepted, 1), c.password);
        if (c.usedBefore) ASSERT_EQ(exchange(server->kernelPort(), request).size(), 8u);
        clock += c.secondsLater;
        const Bytes reply = exchange(server->kernelPort(), request);
        if (c.expected == 0)
            EXPECT_EQ(reply.size(), 8u) << hex(reply);
        else
            EXPECT_EQ(hex(reply), hex(b({c.expected})));
        EXPECT_EQ(logged(c.logged).size(), 1u);
        server.reset();
    }
}

// The log in an administrator's day: every event one line with the time, the user and kernel,
// what happened and the balance after it. Names arrive from anyone and are shown so that each
// stays on its line; no password is ever written.
TEST_F(CalcServerTest, EachEventIsOneLineOfTheLog) {
    writeAccounts("ann Pw1ann 30\nbob Pw1bob 0\none Pw1one 1\n\xC3\xA9mile Pw1emile 9\n");
    startCheckingOften([](ServerConfig& config) {
        config.maxKernels = 2;
        config.idleSessionSeconds = 400;
    });
    const std::size_t startLines = logged().size();
    // The time as the clock gives it, the ports and processes as numbers.
    auto normal = [](const std::string& text) {
        return std::regex_replace(
            std::regex_replace(text, std::regex("(port|process|127\\.0\\.0\\.1:) ?[0-9]+"), "$1 N"),
            std::regex("^1970-01-12T"), "");
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> lines;
    };
    const Step steps[] = {
        {"an unknown user",
         [&] { exchange(server->loginPort(), login("zoe")); },
         {"13:46:40Z zoe: login refused, no such account"}},
        {"a name that would break the line",
         [&] { exchange(server->loginPort(), login("a b\nc\x01\"\x81")); },
         {"13:46:40Z \"a b\\x0Ac\\x01\\\"\\x81\": login refused, no such account"}},
        {"no time",
         [&] { exchange(server->loginPort(), login("bob")); },
         {"13:46:40Z bob: login refused, no time left; balance 0 minutes"}},
        {"a wrong password",
         [&] { openSession("ann", "Pw1bob"); },
         {"13:46:40Z ann: logged in; balance 30 minutes",
          "13:46:40Z ann: kernel refused, wrong password"}},
        {"a kernel granted",
         [&] { openSession("ann", "Pw1ann"); },
         {"13:46:40Z ann: logged in; balance 30 minutes",
          "13:46:40Z ann kernel 1: kernel started on port N, process N; balance 30 minutes"}},
        {"a name in the code page",
         [&] { openSession("\xE9mile", "Pw1emile"); },
         {"13:46:40Z \xC3\xA9mile: logged in; balance 9 minutes",
          "13:46:40Z \xC3\xA9mile kernel 2: kernel started on port N, process N; balance 9 "
          "minutes"}},
        {"past the kernel limit",
         [&] { openSession("ann", "Pw1ann"); },
         {"13:46:40Z ann: logged in; balance 30 minutes",
          "13:46:40Z ann: kernel refused, no kernel free (2 at most)"}},
        {"a logout, three minutes of the calendar later",
         [&] {
             clock += 150;
             logout(1, "ann");
         },
         {"13:49:10Z ann kernel 1: logged out, kernel ended, charged 3 minutes; balance 27 "
          "minutes"}},
        {"a logout of no session",
         [&] { logout(7, "ann"); },
         {"13:49:10Z ann kernel 7: logout of no session"}},
        {"time running out",
         [&] {
             openSession("one", "Pw1one");
             clock += 60;
         },
         {"13:49:10Z one: logged in; balance 1 minute",
          "13:49:10Z one kernel 1: kernel started on port N, process N; balance 1 minute",
          "13:50:10Z one kernel 1: time ran out, kernel ended, charged 1 minute; balance 0 "
          "minutes"}},
        {"a kernel that exits",
         [&] { ::kill(server->kernelProcess(2), SIGKILL); },
         {"13:50:10Z \xC3\xA9mile kernel 2: kernel exited (signal 9), charged 4 "
          "minutes; balance 5 minutes"}},
        {"nobody asks after the sessions that ended",
         [&] { clock += 400; },
         // In the order of their ids.
         {"13:56:50Z one kernel 1: no status poll in 400 s, session ended; balance 0 minutes",
          "13:56:50Z \xC3\xA9mile kernel 2: no status poll in 400 s, session ended; balance 5 "
          "minutes"}},
        {"nobody asks after a running session",
         [&] {
             openSession("ann", "Pw1ann");
             clock += 400;
         },
         {"13:56:50Z ann: logged in; balance 27 minutes",
          "13:56:50Z ann kernel 1: kernel started on port N, process N; balance 27 minutes",
          "14:03:30Z ann kernel 1: no status poll in 400 s, session ended, kernel ended, charged "
          "7 minutes; balance 20 minutes"}},
        {"the server stops",
         [&] {
             openSession("ann", "Pw1ann");
             clock += 60;
             server->stop();
         },
         {"14:03:30Z ann: logged in; balance 20 minutes",
          "14:03:30Z ann kernel 1: kernel started on port N, process N; balance 20 minutes",
          "14:04:30Z server: stopping",
          "14:04:30Z ann kernel 1: server stopping, kernel ended, charged 1 minute; balance 19 "
          "minutes",
          "14:04:30Z server: stopped"}},
    };
    EXPECT_EQ(normal(logged()[0]),
              "13:46:40Z server: started; logins on 127.0.0.1: N, kernels on 127.0.0.1: N; kernel "
              "program " TEST_LISTENER);
    std::size_t seen = startLines;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        std::vector<std::string> lines;
        EXPECT_TRUE(eventually([&] { return logged().size() >= seen + step.lines.size(); }));
        const auto all = logged();
        for (std::size_t i = seen; i < all.size(); ++i)
            lines.push_back(normal(all[i]));
        EXPECT_EQ(lines, step.lines);
        seen = all.size();
    }
    for (const std::string& text : logged())
        EXPECT_EQ(text.find("Pw1"), std::string::npos) << text;
}

// The disk fills while sessions run: the fault is said once, however many checks try again, and
// the balance keeps the charges; once there is room the file takes them and the log says so.
// Charges still unwritten at the stop are named for the administrator to take off by hand.
TEST_F(CalcServerTest, AFullDiskIsSaidOnceAndTheChargesWaitForRoom) {
    std::atomic<bool> full{false};
    std::atomic<int> attempts{0};
    OnEveryWrite disk([&](const std::string& path) {
        if (!full) return;
        ++attempts;
        throw platform::FileException::FromErrno(ENOSPC, "write", path);
    });
    startCheckingOften();
    ASSERT_EQ(openSession("ann", "secret").size(), 8u);
    full = true;
    clock += 150;
    EXPECT_TRUE(eventually([&] { return attempts >= 10; }));
    const auto said = logged("cannot write");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].substr(said[0].find(' ') + 1),
              "accounts file " + accountsPath +
                  ": cannot write the charges (No space left on device); 3 minutes kept to write "
                  "later");
    EXPECT_EQ(fileMinutes("ann"), 30);
    EXPECT_EQ(hex(status(1)), hex(Message().byte(0).int32(27 + 3).bytes()));
    EXPECT_EQ(hex(logout(1, "ann")), hex(Message().byte(0).int32(27).bytes()));

    full = false;
    EXPECT_TRUE(eventually([&] { return fileMinutes("ann") == 27; })) << readAccounts();
    EXPECT_TRUE(eventually([&] { return logged("charges written again").size() == 1; }));

    ASSERT_EQ(openSession("ann", "secret").size(), 8u);
    full = true;
    clock += 60;
    EXPECT_TRUE(eventually([&] { return logged("cannot write").size() == 2; }));
    server.reset();
    EXPECT_EQ(fileMinutes("ann"), 27);
    const auto owed = logged("charges not written");
    ASSERT_EQ(owed.size(), 1u);
    EXPECT_NE(owed[0].find(": charges not written, to be taken off by hand: ann 1 minute"),
              std::string::npos)
        << owed[0];
}

} // namespace
} // namespace standin::calc
