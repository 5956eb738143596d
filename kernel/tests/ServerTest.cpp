// The calculation server's side: socket errors and their texts, the bounded socket steps, the
// start-up's login and kernel request against every reply, and the server connection's polls,
// notices and logout.

#include "HangGuard.h"
#include "ServerFixture.h"
#include "kernel/KernelStartup.h"
#include "kernel/ServerConnection.h"
#include "kernel/ServerWire.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace kerneltest {
namespace {

using kernel::ServerSocket;
using kernel::SocketErrorText;

// Command line for the kernel that the fixture's server starts for each granted kernel; the
// fixture replaces "{port}" with that kernel's port, and the listener it names takes the link's
// connection and then ends.
std::vector<std::string> ListenerKernel() {
    return {TEST_LISTENER, "-linkname", "{port}"};
}

// Every listed code must give exactly its text, and codes with no text, such as 10063 and 0, must
// give an empty string rather than null, since EXPECT_STREQ tells the two apart.
TEST(SocketErrors, DescriptionsAndMeanings) {
    const struct {
        int32_t code;
        const char* text;
    } texts[] = {
        {10041, "Protocol wrong type for socket."},
        {10060, "Connection timed out."},
        {10061, "Connection refused."},
        {11001, "Host not found."},
        {11004, "Valid name, no data record of requested type."},
        {10063, ""},
        {0, ""},
    };
    // Streaming the code into the failure message shows which row failed.
    for (const auto& row : texts)
        EXPECT_STREQ(SocketErrorText(row.code), row.text) << row.code;

    // Each errno value must map to the numeric socket code the error texts are keyed by.
    const struct {
        int error;
        int32_t code;
    } meanings[] = {
        {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {ENETUNREACH, 10051}, {EHOSTUNREACH, 10065},
        {ECONNRESET, 10054},   {EPIPE, 10058},     {EADDRINUSE, 10048},
    };
    for (const auto& row : meanings)
        EXPECT_EQ(kernel::SocketErrorFromErrno(row.error), row.code) << row.error;
    // A resolver failure for an unknown name maps to 11001, the code whose text the table above
    // gives as "Host not found.".
    EXPECT_EQ(kernel::SocketErrorFromResolver(EAI_NONAME), 11001);
}

TEST(ServerWire, AddressesAndTheOptionsThatConnectTheLink) {
    // The address is a host-order 32-bit value read high octet first: 0xC0 is 192, 0xA8 is 168,
    // then 0 and 5.
    EXPECT_EQ(kernel::DottedAddress(0xC0A80005), "192.168.0.5");
    // Both the port and the dotted host are quoted in the options, and the protocol is always
    // given as TCP.
    EXPECT_EQ(kernel::KernelStartup::ConnectOptions(0xC0A80005, 4711),
              "-linkconnect -linkprotocol \"TCP\" -linkname \"4711\" -linkhost \"192.168.0.5\"");
    // Byte(1) adds one octet, String("ann") adds a length octet 3 and three bytes, Int32(-2) adds
    // four big-endian bytes FF FF FF FE, and Int16 adds 12 34, 11 bytes in all; the literal is
    // split after \x03 because "\x03ann" would otherwise be read as one longer hex escape.
    EXPECT_EQ(kernel::WireMessage().Byte(1).String("ann").Int32(-2).Int16(0x1234).Bytes(),
              std::string("\x01\x03"
                          "ann\xFF\xFF\xFF\xFE\x12\x34",
                          11));
    // A 300-character string yields 256 bytes, one length octet plus 255 characters, so longer
    // strings are cut to what one octet can count.
    EXPECT_EQ(kernel::WireMessage().String(std::string(300, 'a')).Bytes().size(), 256u)
        << "a string's length has one octet";
}

// A listening socket on loopback that accepts and then says nothing.
class SilentServer {
public:
    // Binding port 0 lets the system pick a free loopback port. Nothing ever calls accept, so
    // connections complete through the listen backlog of 4, Connect succeeds and every read just
    // waits.
    SilentServer() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        // getsockname returns the chosen port in network order, so it is converted for use with
        // Connect.
        port = ntohs(address.sin_port);
    }
    // Closing the socket frees the port, which is how the tests get a port that refuses
    // connections.
    ~SilentServer() { ::close(m_socket); }
    uint16_t port = 0;

private:
    int m_socket = -1;
};

// A cancel flag that a thread of its own sets once the hang guard has run out, unless the guard
// is dropped first.
class CancelAtHangGuard {
public:
    // The thread sleeps on the condition variable for up to the hang guard's length. wait_for with
    // a predicate returns false only when the time ran out with m_done still false, and only then
    // is the flag set.
    CancelAtHangGuard()
        : m_thread([this] {
              std::unique_lock lock(m_mutex);
              if (!m_dropped.wait_for(lock, tessary::testing::kHangGuard,
                                      [this] { return m_done; }))
                  cancel = true;
          }) {}
    // m_done is set under the mutex so the waiting thread cannot check the predicate and fall
    // asleep between the set and the notify; joining here keeps the thread from touching members
    // after they are destroyed.
    ~CancelAtHangGuard() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_dropped.notify_all();
        m_thread.join();
    }
    CancelAtHangGuard(const CancelAtHangGuard&) = delete;
    CancelAtHangGuard& operator=(const CancelAtHangGuard&) = delete;

    // Handed to a ServerSocket as its cancel flag; set from another thread, hence atomic.
    std::atomic<bool> cancel{false};

private:
    std::mutex m_mutex;
    std::condition_variable m_dropped;
    bool m_done = false;
    std::thread m_thread; // last: it starts once the rest is ready
};

TEST(ServerSocketSteps, EndOnRefusalTimeoutAndCancel) {
    // The port of a listener that is already closed, so a connection to it is refused.
    uint16_t closedPort = 0;
    {
        SilentServer gone;
        closedPort = gone.port;
    }
    // No cancel flag and a 2 s timeout: only the refusal can end this Connect.
    ServerSocket refused(nullptr, 2000);
    EXPECT_FALSE(refused.Connect("127.0.0.1", closedPort));
    EXPECT_EQ(refused.Error(), kernel::kSocketRefused);

    ServerSocket unknown(nullptr, 2000);
    EXPECT_FALSE(unknown.Connect("no-such-host.invalid", 701));
    // Only a resolver-range code is required, since which resolver error an invalid name gives may
    // vary.
    EXPECT_GE(unknown.Error(), 11001);

    SilentServer silent;
    uint8_t byte = 0;
    {
        // A read that its timeout does not end is cancelled at the hang guard, and fails as
        // cancelled rather than timed out.
        CancelAtHangGuard guard;
        // The 200 ms timeout ends the read long before the guard runs out, so the read fails as
        // timed out and the guard, dropped at the end of this block, never sets cancel.
        ServerSocket waiting(&guard.cancel, 200);
        ASSERT_TRUE(waiting.Connect("127.0.0.1", silent.port));
        EXPECT_FALSE(waiting.ReadByte(byte));
        EXPECT_EQ(waiting.Error(), kernel::kSocketTimedOut);
        EXPECT_FALSE(waiting.Cancelled());
    }

    std::atomic<bool> cancel{false};
    // With a 30 s timeout, only the flag set after 100 ms can end this read in time.
    ServerSocket cancelled(&cancel, 30000);
    ASSERT_TRUE(cancelled.Connect("127.0.0.1", silent.port));
    // The detached thread holds cancel by reference; it finishes after about 100 ms, well within
    // the life of this test's locals.
    std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = true;
    }).detach();
    EXPECT_FALSE(cancelled.ReadByte(byte));
    EXPECT_TRUE(cancelled.Cancelled());
    // A cancelled read reports no socket error code; Cancelled() is what tells it apart.
    EXPECT_EQ(cancelled.Error(), 0);
}

// Runs a remote start-up to its end; the failure text and the server's messages.
struct StartupOutcome {
    // Empty when the start-up did not report a failure text.
    std::string failure;
    // Each entry joins text, site and caption with "|" so a whole message compares as one string.
    std::vector<std::string> serverMessages;
    // Every status text in the order the start-up reported it.
    std::vector<std::string> statuses;
    bool linked = false;
};

// Logs in as "ann" to a remote server on loopback, waits up to 60 s for the done callback, then
// joins and collects the failure and whether a link was produced. The callbacks take the mutex
// because they may run on the start-up's own thread.
StartupOutcome RunRemoteStartup(uint16_t loginPort, const std::string& password,
                                int timeoutMs = 5000) {
    kernel::ConnectionSettings settings;
    settings.useLocalKernel = false;
    settings.serverHost = "127.0.0.1";
    settings.loginPort = loginPort;
    settings.userName = "ann";
    settings.password = password;
    settings.socketTimeoutMs = timeoutMs;
    StartupOutcome outcome;
    std::mutex mutex;
    std::promise<void> done;
    kernel::KernelStartup::Callbacks callbacks;
    callbacks.status = [&](const std::string& text) {
        std::lock_guard lock(mutex);
        outcome.statuses.push_back(text);
    };
    callbacks.serverMessage = [&](const std::string& text, const std::string& site,
                                  const std::string& caption) {
        std::lock_guard lock(mutex);
        outcome.serverMessages.push_back(text + "|" + site + "|" + caption);
    };
    // A promise accepts one set_value; a second done call on the same run would throw.
    callbacks.done = [&] { done.set_value(); };
    // The environment outlives the start-up object, which is destroyed at the end of the inner
    // block before QKDeinitialize runs.
    QKENV env = QKInitialize(nullptr);
    {
        kernel::KernelStartup startup(env, settings, std::move(callbacks));
        startup.Run();
        // Bounded so a start-up that never reports done fails the test instead of hanging it; Join
        // still follows so no thread is left running.
        EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
        startup.Join();
        outcome.failure = startup.Failure();
        // TakeLink hands the link over to the caller, so it is closed here; any returned link
        // means the start-up got all the way through.
        if (QKLINK link = startup.TakeLink()) {
            outcome.linked = true;
            QKClose(link);
        }
    }
    QKDeinitialize(env);
    return outcome;
}

TEST(RemoteStartup, EveryRejectionEndsWithItsText) {
    struct Row {
        const char* name;
        const char* script;
        const char* password;
        const char* failure;
        const char* serverMessage; // null: none
    };
    // Each script line makes the server answer one step with the given code, delay it or drop the
    // connection; "a wrong password" has an empty script, so the rejection comes from the account
    // check itself. A server-supplied message replaces the failure text, leaving it empty.
    const Row rows[] = {
        {"no account", "server login-reply 1\n", "secret",
         "The server has rejected your connection because there is no account matching the user "
         "name you have supplied. Check your user name in the account options dialog box.",
         nullptr},
        {"no time at login", "server login-reply 2\n", "secret",
         "The server has rejected your connection because you have used up all of your server "
         "time.",
         nullptr},
        {"no kernel free", "server login-reply 3\n", "secret",
         "The server has rejected your connection because all available kernels are in use or "
         "the server is preparing to shut down for maintenance.",
         nullptr},
        {"no kernel free, with the server's word: no second message",
         "server login-reply 3 Closed today|https://example.org/news|News\n", "secret", "",
         "Closed today|https://example.org/news|News"},
        {"refused for another reason", "server login-reply 4\n", "secret",
         "The server has rejected your connection. Please try again later.", nullptr},
        {"no time at the kernel server", "server kernel-reply 1\n", "secret",
         "The server has rejected your connection because you have used up all of your server "
         "time.",
         nullptr},
        {"kernels in use", "server kernel-reply 2\n", "secret",
         "The server has rejected your connection because all available kernels are in use.",
         nullptr},
        {"an unknown kernel-server reply", "server kernel-reply 7\n", "secret",
         "The server has rejected your connection because your password is incorrect.\nCheck "
         "your password in the connection options dialog box.",
         nullptr},
        {"a wrong password", "", "wrong",
         "The server has rejected your connection because your password is incorrect.\nCheck "
         "your password in the connection options dialog box.",
         nullptr},
        {"the login server drops the line", "server drop login\n", "secret",
         "Communication with server failed. ", nullptr},
        {"the kernel server drops the line", "server drop kernel\n", "secret",
         "Communication with kernel server failed. ", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh server per row, so no account or kernel state carries over to the next row.
        CalcServerFixture server(ListenerKernel(), row.script);
        ASSERT_TRUE(server.started);
        const StartupOutcome outcome = RunRemoteStartup(server.server->loginPort(), row.password);
        EXPECT_EQ(outcome.failure, row.failure);
        EXPECT_FALSE(outcome.linked);
        if (row.serverMessage)
            EXPECT_EQ(outcome.serverMessages, std::vector<std::string>{row.serverMessage});
        else
            EXPECT_TRUE(outcome.serverMessages.empty());
    }
}

TEST(RemoteStartup, AcceptedLoginsShowTheBannerAndGoOn) {
    // The listener takes the link's connection and ends, so the link itself fails: what this
    // shows is the way there, and that the kernel is given back to the server.
    CalcServerFixture server(ListenerKernel(), "server banner Welcome|ftp://example.org|Site\n");
    ASSERT_TRUE(server.started);
    const StartupOutcome outcome = RunRemoteStartup(server.server->loginPort(), "secret");
    // Only a web address is offered for opening.
    EXPECT_EQ(outcome.serverMessages, std::vector<std::string>{"Welcome||Site"});
    // The statuses must come in exactly this order, ending at the wait for the kernel, which shows
    // each step before it passed.
    EXPECT_EQ(outcome.statuses,
              (std::vector<std::string>{"Initializing network connection.", "Logging in.",
                                        "Requesting a kernel.", "Waiting for a kernel to start."}));
    // rfind with position 0 is a starts-with test, since the rest of the failure text depends on
    // the link error.
    EXPECT_EQ(outcome.failure.rfind("Could not initialize Corvinet.", 0), 0u) << outcome.failure;
    EXPECT_EQ(server.server->kernelProcess(1), 0) << "the failed start-up logged out";
}

// Editors logging in to one shared account at the same moment, each asking for its kernel after
// all have logged in (the server takes its time over kernel requests): each is given one, and
// none is told that its password is wrong.
TEST(RemoteStartup, EditorsLoggingInToOneAccountAtOnceAreEachGivenAKernel) {
    // The delay on kernel requests lets all five logins finish before any kernel request is
    // answered, so all are logged in to the one account at the same time.
    CalcServerFixture server(ListenerKernel(), "server delay kernel 300\n");
    ASSERT_TRUE(server.started);
    std::vector<std::future<StartupOutcome>> editors;
    // Each call runs a whole start-up with its own environment on its own thread; the server is
    // captured by reference and outlives the futures, which are all collected below before it is
    // destroyed.
    for (int i = 0; i < 5; ++i)
        editors.push_back(std::async(std::launch::async, [&] {
            return RunRemoteStartup(server.server->loginPort(), "secret");
        }));
    for (auto& editor : editors) {
        const StartupOutcome outcome = editor.get();
        // The listener takes the link's connection and ends: the way to the kernel is what
        // counts here.
        EXPECT_EQ(outcome.failure.rfind("Could not initialize Corvinet.", 0), 0u)
            << outcome.failure;
        ASSERT_FALSE(outcome.statuses.empty());
        // Reaching the final status shows that the editor got past both login and the kernel
        // request.
        EXPECT_EQ(outcome.statuses.back(), "Waiting for a kernel to start.");
    }
}

TEST(RemoteStartup, ASilentServerTimesOutAndNoServerIsRefused) {
    SilentServer silent;
    // A 300 ms socket timeout makes the read of the login reply time out quickly against a server
    // that never writes.
    const StartupOutcome slow = RunRemoteStartup(silent.port, "secret", 300);
    EXPECT_EQ(slow.failure, "Communication with server failed. Connection timed out.");
    uint16_t closedPort = 0;
    {
        SilentServer gone;
        closedPort = gone.port;
    }
    // A refused connection fails at the connect step and gets the log-in text, not the
    // communication text.
    const StartupOutcome none = RunRemoteStartup(closedPort, "secret");
    EXPECT_EQ(none.failure, "Could not connect to the server to log in. Connection refused.");
}

// A kernel granted by the server, without a link to it.
kernel::KernelStartup::Grant GrantFrom(CalcServerFixture& server) {
    // One connection per request; the socket is closed when the lambda returns.
    auto exchange = [](uint16_t port, const kernel::WireMessage& request, auto&& read) {
        ServerSocket socket(nullptr, 5000);
        EXPECT_TRUE(socket.Connect("127.0.0.1", port));
        EXPECT_TRUE(socket.Send(request));
        read(socket);
    };
    int32_t token = 0;
    int32_t address = 0;
    uint16_t port = 0;
    // The login request is a 1 octet and the user name; a 0 reply is followed by a token, the
    // kernel server's address and its port.
    exchange(server.server->loginPort(), kernel::WireMessage().Byte(1).String("ann"),
             [&](ServerSocket& s) {
                 // Starting at 9 keeps a failed read from passing as the 0 reply.
                 uint8_t reply = 9;
                 EXPECT_TRUE(s.ReadByte(reply) && reply == 0);
                 EXPECT_TRUE(s.ReadInt32(token) && s.ReadInt32(address) && s.ReadInt16(port));
             });
    kernel::KernelStartup::Grant grant;
    grant.user = "ann";
    grant.address = static_cast<uint32_t>(address);
    grant.host = kernel::DottedAddress(grant.address);
    grant.port = port;
    // The kernel request goes to the port from the login reply and carries an answer computed from
    // the token and the password, not the password itself.
    exchange(port,
             kernel::WireMessage().Byte(1).String("ann").Int32(token).Int32(
                 kernel::PasswordAnswer(token, "secret")),
             [&](ServerSocket& s) {
                 uint8_t reply = 9;
                 uint16_t linkPort = 0;
                 EXPECT_TRUE(s.ReadByte(reply) && reply == 0);
                 // The link port is read only to reach the minutes; no link to the kernel is ever
                 // made.
                 EXPECT_TRUE(s.ReadByte(grant.kernelId) && s.ReadInt16(linkPort) &&
                             s.ReadInt32(grant.minutes));
             });
    return grant;
}

struct Recorded {
    std::mutex mutex;
    std::vector<std::string> messages;
    int quits = 0;
    // The first callback records messages and the second counts quits, in the order the Callbacks
    // struct takes them.
    kernel::ServerConnection::Callbacks Callbacks() {
        return {[this](const std::string& text) {
                    std::lock_guard lock(mutex);
                    messages.push_back(text);
                },
                [this] {
                    std::lock_guard lock(mutex);
                    ++quits;
                }};
    }
    std::size_t Count(const std::string& text) {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), text));
    }
};

// Waits until `done` holds, as long as a loaded machine may need; its final answer.
bool WaitFor(const std::function<bool()>& done) {
    // 60 s is a ceiling for loaded machines; polling every 10 ms keeps quick cases quick.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Checked once more, so a condition that became true at the deadline still counts.
    return done();
}

kernel::ConnectionSettings FastPolls() {
    kernel::ConnectionSettings settings;
    // 20 ms polls let the poll tests see many rounds within a few hundred milliseconds.
    settings.pollMilliseconds = 20;
    // Only bounds a wait that an answer ends at once: a loaded machine may take seconds to end a
    // kernel before the server answers the logout.
    settings.socketTimeoutMs = 10000;
    return settings;
}

TEST(ServerConnectionPolls, WarnOnceWhenTimeRunsShortAndPassOnEveryMaintenanceNotice) {
    {
        // The server reports 4 minutes left on each poll.
        CalcServerFixture server(ListenerKernel(), "server minutes 4\n");
        ASSERT_TRUE(server.started);
        Recorded recorded;
        // The fixture's clock never moves here, so only the server's reply sets the minutes.
        kernel::ServerConnection connection(GrantFrom(server), FastPolls(), recorded.Callbacks(),
                                            [&] { return server.seconds.load(); });
        EXPECT_EQ(connection.RemainingMinutes(), 4);
        connection.Start();
        EXPECT_TRUE(
            WaitFor([&] { return recorded.Count(kernel::ServerConnection::kLowTimeWarning) > 0; }));
        // The polls that follow, every 20 ms, do not warn again.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // About 20 polls ran in those 400 ms, yet only one warning was given.
        EXPECT_EQ(recorded.Count(kernel::ServerConnection::kLowTimeWarning), 1u);
        EXPECT_EQ(recorded.quits, 0);
    }
    {
        CalcServerFixture server(ListenerKernel(), "server status 1\n");
        ASSERT_TRUE(server.started);
        Recorded recorded;
        kernel::ServerConnection connection(GrantFrom(server), FastPolls(), recorded.Callbacks());
        connection.Start();
        // At least three notices show that every maintenance poll is passed on, not only the
        // first.
        EXPECT_TRUE(WaitFor(
            [&] { return recorded.Count(kernel::ServerConnection::kMaintenanceNotice) >= 3; }));
        EXPECT_EQ(recorded.Count(kernel::ServerConnection::kLowTimeWarning), 0u);
    }
}

TEST(ServerConnectionPolls, TheServerEndingTheKernelQuitsItAndThenLogsOut) {
    const struct {
        const char* script;
        const char* message;
    } rows[] = {
        {"server status 2\n", kernel::ServerConnection::kKernelEnded},
        {"server status 3\n", kernel::ServerConnection::kTimeRanOut},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        CalcServerFixture server(ListenerKernel(), row.script);
        ASSERT_TRUE(server.started);
        Recorded recorded;
        const auto grant = GrantFrom(server);
        kernel::ServerConnection connection(grant, FastPolls(), recorded.Callbacks());
        connection.Start();
        // The message must be given exactly once, and the quit callback must have run once by
        // then.
        EXPECT_TRUE(WaitFor([&] { return recorded.Count(row.message) == 1; }));
        EXPECT_EQ(recorded.quits, 1);
        // The logout waits for the session's quit, so that no request is cut off.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Without RequestQuit the connection stays up and the server's kernel process is still
        // running.
        EXPECT_FALSE(connection.Finished());
        EXPECT_NE(server.server->kernelProcess(grant.kernelId), 0);
        connection.RequestQuit();
        EXPECT_TRUE(WaitFor([&] { return connection.Finished(); }));
        // Once the logout finishes, the server has ended the kernel's process.
        EXPECT_EQ(server.server->kernelProcess(grant.kernelId), 0);
    }
}

// The minutes left that the quit shows are the minutes the server keeps, however the session
// lies across the minutes of the clock.
TEST(ServerConnectionPolls, QuitLogsOutAndTheServerKeepsTheMinutesShown) {
    struct Row {
        const char* name;
        long long startSecond; // into its minute
        long long seconds;     // of kernel time
        int32_t left;
    };
    const Row rows[] = {
        {"ten seconds within one minute", 20, 10, 30},
        {"ten seconds across a minute's end", 55, 10, 29},
        {"seven and a half minutes", 20, 7 * 60 + 30, 23},
        {"seven and a half minutes across eight ends", 50, 7 * 60 + 30, 22},
        {"exactly one minute", 0, 60, 29},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CalcServerFixture server(ListenerKernel(), "");
        ASSERT_TRUE(server.started);
        // The fixture's start value is already on a minute start, so this puts the session
        // startSecond seconds into its minute.
        server.seconds = 1'000'000'020 / 60 * 60 + row.startSecond;
        Recorded recorded;
        const auto grant = GrantFrom(server);
        EXPECT_EQ(grant.minutes, 30);
        kernel::ConnectionSettings settings = FastPolls();
        // A 60 s poll never fires during a row, so the minutes shown come from the clock alone.
        settings.pollMilliseconds = 60000;
        kernel::ServerConnection connection(grant, settings, recorded.Callbacks(),
                                            [&] { return server.seconds.load(); });
        connection.Start();
        server.seconds += row.seconds;
        // The expected values are 30 less the minute starts passed after the start: 20 to 30
        // passes none, 55 to 65 one, 20 to 470 seven, 50 to 500 eight, and 0 to 60 one.
        const int32_t shown = connection.RemainingMinutes();
        EXPECT_EQ(shown, row.left);
        connection.RequestQuit();
        EXPECT_TRUE(WaitFor([&] { return connection.Finished(); }));
        // The account file, rewritten by the server at logout, must hold the same minutes the
        // connection showed.
        EXPECT_EQ(server.AccountMinutes(), shown);
        EXPECT_EQ(server.server->kernelProcess(grant.kernelId), 0);
        EXPECT_TRUE(recorded.messages.empty());
    }
}

} // namespace
} // namespace kerneltest
