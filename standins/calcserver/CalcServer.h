#pragma once

// The stand-in calculation server, on loopback only. Two listening sockets:
//
// Login server (default port 701, which needs privilege; tests use a high port):
//   request  byte 1, string user
//   reply    0 accepted: int32 token, int32 kernel-server address (127.0.0.1, first octet
//              high), int16 kernel-server port, string text, string site, string caption
//            1 no such account; 2 no time left; 3 no kernel free (text, site, caption);
//            4 refused for another reason (text, site, caption)
// Kernel server:
//   request  byte 1, string user, int32 token, int32 answer (see passwordAnswer in Wire.h)
//   reply    0: byte kernel id, int16 link port, int32 account minutes
//            1 no time left; 2 no kernel could be started; 3 wrong password or token
//   request  byte 2, byte kernel id (status)
//   reply    0 running, or 1 maintenance ahead: each followed by int32 account minutes;
//            2 the kernel has ended; 3 the account's time ran out
//   request  byte 3, byte kernel id, string user (logout)
//   reply    0 followed by int32 the balance after the charge; 1 no such session
//
// Every connection is served on a thread of its own, at most maxConnections at once (one past
// that is closed at once), and must send its whole request within ioTimeoutMilliseconds or be
// closed: no client, however slow or silent, holds up another's exchange.
//
// Minutes: an account's sessions draw on its one balance. A session is charged the minutes of
// the calendar (seconds since 1970 divided by 60, rounded toward zero) begun since its start, as
// the editor counts them when it tells the person what is left, so that the two agree: a check
// every checkMilliseconds, and every request, charge each running session the minutes begun
// since its last charge. So a balance goes below zero by at most one minute for each further
// session that runs on it. When the balance reaches zero every kernel of the account is ended
// and its sessions answer 3; a kernel that exits leaves its session answering 2. A session
// ends however it ends charged: at logout, at the server's stop, or when its status has not
// been asked for idleSessionSeconds (a client that vanished), when its kernel is ended and its
// id freed. The status answers, as the minutes, the balance plus what the session has been
// charged, which the editor's count turns back into the balance. Charges are written to the
// accounts file (chargeAccountsFile) as they are made.
// Before answering a kernel request the server starts a kernel listening on a fresh port and
// waits until that port is taken.
//
// Scripted behaviours (Script.h, "server" lines): login-reply <code> [text|site|caption],
// banner <text|site|caption>, kernel-reply <code>, minutes <n>, status <code>,
// delay <login|kernel|status|logout> <milliseconds>, drop <login|kernel|status|logout>.

#include "Accounts.h"
#include "Script.h"
#include "Wire.h"

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace standin::calc {

struct ServerConfig {
    uint16_t loginPort = 701;
    uint16_t kernelPort = 0; // 0: any free port
    std::string accountsPath;
    // The kernel's command line; "{port}" in any word becomes the port it is to listen on.
    std::vector<std::string> kernelCommand;
    Script script;
    int kernelStartSeconds = 10;
    // How long a connection may take to send its whole request before it is closed.
    int ioTimeoutMilliseconds = 5000;
    int maxConnections = 64;
    // How often running sessions are charged and checked, in real time.
    int checkMilliseconds = 1000;
    // A session whose status nobody has asked for this long (on the clock below) is ended; the
    // editor asks every minute.
    int idleSessionSeconds = 300;
    // Seconds since 1970; tests move time on.
    std::function<long long()> now;
    // What the administrator is to know (by default a line on stderr).
    std::function<void(const std::string&)> warn;
};

// The command line that starts `program` as a kernel listening on loopback TCP at "{port}".
std::vector<std::string> kernelCommand(const std::string& program);

class CalcServer {
public:
    explicit CalcServer(ServerConfig config);
    ~CalcServer();
    CalcServer(const CalcServer&) = delete;
    CalcServer& operator=(const CalcServer&) = delete;

    // Loads the accounts, binds both ports and starts serving on threads of its own.
    bool start(std::string* error);
    // Ends every connection and every session, charging each, and writes the charges.
    void stop();

    uint16_t loginPort() const { return m_loginPort; }
    uint16_t kernelPort() const { return m_kernelPort; }
    // The process of a session's kernel, 0 when there is none.
    pid_t kernelProcess(int kernelId);

private:
    struct Session {
        std::string user;
        pid_t kernel = 0; // 0 once the kernel has ended
        uint16_t port = 0;
        long long started = 0; // seconds
        long charged = 0;      // minutes
        long long heard = 0;   // seconds: the start, or the last status poll
        int ended = 0;         // 0 running; else the status it answers (2 or 3)
        bool starting = true;  // the id and port are taken while the kernel starts
    };
    struct Connection {
        std::thread thread;
        int socket = -1;
        bool kernelServer = false;
        std::atomic<bool> done{false};
    };
    // What a request found to do once the lock is let go: kernels to end.
    using Ending = std::vector<pid_t>;

    void serve();
    void check();
    void handle(Connection& connection);
    void handleLogin(int socket, Reader& in);
    void handleKernelServer(int socket, Reader& in);
    void kernelRequest(int socket, Reader& in);
    void status(int socket, Reader& in);
    void logout(int socket, Reader& in);

    // Scripted pauses and dropped connections: true when the exchange is to be dropped.
    bool scriptedStall(const char* exchange);
    std::optional<int> scriptedCode(const char* action);
    // Under the lock: charges the running sessions, notices kernels that exited, ends the
    // kernels of spent accounts and forgets sessions nobody asked after.
    void settle(Ending& ending);
    void charge(Session& session, long long at);
    // Without the lock: ends the kernels and writes the charges made.
    void finish(const Ending& ending);
    void saveCharges();
    // Under the lock: a port for a kernel that no session has.
    int probeFreePort(uint16_t& port);
    pid_t startKernel(uint16_t port);
    static void endKernel(pid_t kernel);
    // Waits, unless the server stops first.
    void pause(std::chrono::milliseconds span);
    long long now() const;
    void warn(const std::string& text) const;

    ServerConfig m_config;
    Accounts m_accounts;
    std::map<std::string, int32_t> m_tokens;
    std::map<int, Session> m_sessions;
    Charges m_unsaved; // charged, not yet written
    uint32_t m_tokenState;
    std::mt19937 m_portDraw{std::random_device{}()}; // the kernels' ports, apart in each server
    int m_loginSocket = -1;
    int m_kernelSocket = -1;
    uint16_t m_loginPort = 0;
    uint16_t m_kernelPort = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    std::thread m_checker;
    std::mutex m_mutex; // the accounts, tokens, sessions and charges
    std::condition_variable m_stopped;
    std::mutex m_connectionsMutex;
    std::list<std::unique_ptr<Connection>> m_connections;
    std::mutex m_saveMutex; // one writer of the accounts file at a time; taken before m_mutex
    std::string m_lastSaveError;
};

} // namespace standin::calc
