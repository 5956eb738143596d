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
// Accounts: the accounts file (Accounts.h) as it is now decides every login and kernel request:
// the server reads it again for each, and once a check, so an account added, topped up, cut or
// given a new password counts at once. Each login is issued a token of its own, which opens one
// kernel for that user within tokenSeconds; so any number of people may log in to one account
// at once.
//
// Minutes: an account's sessions draw on its one balance, the minutes the file holds less the
// charges not yet written to it. A session is charged the minutes of the calendar (seconds
// since 1970 divided by 60, rounded toward zero) begun since its start, as the editor counts
// them when it tells the person what is left, so that the two agree: a check every
// checkMilliseconds, and every request, charge each running session the minutes begun since its
// last charge. So a balance goes below zero by at most one minute for each further session that
// runs on it. When the balance reaches zero every kernel of the account is ended and its
// sessions answer 3; a kernel that exits leaves its session answering 2. A session ends however
// it ends charged: at logout, at the server's stop, or when its status has not been asked for
// idleSessionSeconds (a client that vanished), when its kernel is ended and its id freed. The
// status answers, as the minutes, the balance plus what the session has been charged, which the
// editor's count turns back into the balance. Charges are taken off the minutes the file holds
// as they are made (chargeAccountsFile), so an administrator's edit is never undone; charges
// that cannot be written (a full disk) are kept and written with the next.
//
// Kernels: before answering a kernel request the server starts a kernel listening on a fresh
// port and waits until that port is taken. A kernel starts with no signal blocked or ignored
// and in a process group of its own, so that the signals of the administrator's terminal
// (hangup, Ctrl+C) reach the server alone; the server ends its kernels itself, all at once:
// SIGTERM to each kernel's group, and SIGKILL to those still there a second later.
//
// The log: one line per event for the administrator (`log`), each with the time on the
// server's clock, the user and kernel id it concerns, what happened and the balance after it.
// A password is never written, nor any word of a line of the accounts file.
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
    // The kernel's command line; "{port}" in any word becomes the port it is to listen on. The
    // program is checked at start.
    std::vector<std::string> kernelCommand;
    // At most this many kernels at once (ids 1 to 255).
    int maxKernels = 255;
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
    // How long a login's token stays good for its kernel request (on the clock below): the
    // editor may show the server's banner in between, which waits for the person.
    int tokenSeconds = 600;
    // Seconds since 1970; tests move time on.
    std::function<long long()> now;
    // Each line of the log, without a line feed (by default on stderr).
    std::function<void(const std::string&)> log;
};

// The command line that starts `program` as a kernel listening on loopback TCP at "{port}".
std::vector<std::string> kernelCommand(const std::string& program);

class CalcServer {
public:
    explicit CalcServer(ServerConfig config);
    ~CalcServer();
    CalcServer(const CalcServer&) = delete;
    CalcServer& operator=(const CalcServer&) = delete;

    // Reads the accounts, binds both ports, checks the kernel program and starts serving on
    // threads of its own.
    bool start(std::string* error);
    // Reads the accounts file again and names what it cannot read, changed or not (a hangup).
    void reread();
    // Ends every connection and every session, charging each, and writes the charges.
    void stop();

    uint16_t loginPort() const { return m_loginPort; }
    uint16_t kernelPort() const { return m_kernelPort; }
    // The process of a session's kernel, 0 when there is none.
    pid_t kernelProcess(int kernelId);

private:
    struct Session {
        std::string user; // as the wire carries it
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
    struct Token {
        std::string user;
        long long issued = 0; // seconds
    };
    // What a request found to do once the lock is let go: kernels to end and lines to log.
    struct Aftermath {
        std::vector<pid_t> kernels;
        std::vector<std::string> lines;
    };

    void serve();
    // Serves the client on a thread of its own; false (the client closed) past maxConnections
    // or when no thread can be had.
    bool admit(int client, bool kernelServer);
    void check();
    void handle(Connection& connection);
    void handleLogin(int socket, Reader& in);
    void handleKernelServer(int socket, Reader& in);
    void kernelRequest(int socket, Reader& in);
    void status(int socket, Reader& in);
    void logout(int socket, Reader& in);

    // Scripted pauses and dropped connections: true when the exchange is to be dropped.
    bool scriptedStall(const char* exchange);
    // The first word of the scripted action's first line: a reply code or minutes.
    std::optional<long> scriptedCode(const char* action);
    // Under the lock: reads the accounts file again and, when its text changed (or `report`),
    // takes its accounts and names the lines it cannot read. While a charge is being written
    // the accounts already read serve, since the file may or may not hold the charge yet.
    void refreshAccounts(Aftermath& after, bool report = false);
    // Under the lock: takes `text` as the file's; names what it cannot read when `report`.
    void adoptAccounts(std::string text, Aftermath& after, bool report);
    // Under the lock: the account's minutes less the charges not yet in the file; nothing for
    // a user the file does not hold.
    std::optional<long> balance(const std::string& user) const;
    std::string balanceText(const std::string& user) const;
    // Under the lock: rereads the accounts, charges the running sessions, notices kernels that
    // exited, ends the kernels of spent accounts and forgets sessions nobody asked after.
    void settle(Aftermath& after);
    void charge(Session& session, long long at);
    // Under the lock: a line of the log about a session, with the balance after it.
    std::string sessionLine(int id, const Session& session, const std::string& what) const;
    // Under the lock: a token for `user`'s kernel request.
    int32_t issueToken(const std::string& user);
    // Without the lock: ends the kernels, writes the charges made and logs the lines.
    void finish(Aftermath& after);
    void saveCharges(Aftermath& after);
    // Under the lock: a port for a kernel that no session has.
    int probeFreePort(uint16_t& port);
    // The kernel's process once it listens on `port`; 0, with `why`, when it did not start.
    pid_t startKernel(uint16_t port, std::string& why);
    // Waits, unless the server stops first.
    void pause(std::chrono::milliseconds span);
    long long now() const;
    // A line of the log: the time, whom it concerns and what happened.
    std::string line(const std::string& subject, const std::string& what) const;
    void log(const std::vector<std::string>& lines) const;

    ServerConfig m_config;
    Accounts m_accounts;
    std::string m_accountsText; // what m_accounts was read from
    bool m_readFailing = false; // said once while the file cannot be read
    std::map<int32_t, Token> m_tokens;
    std::map<int, Session> m_sessions;
    Charges m_unsaved;          // charged, not yet written
    Charges m_saving;           // being written now
    bool m_saveFailing = false; // said once while charges cannot be written; under m_saveMutex
    uint32_t m_tokenState;
    std::mt19937 m_portDraw{std::random_device{}()}; // the kernels' ports, apart in each server
    int m_loginSocket = -1;
    int m_kernelSocket = -1;
    uint16_t m_loginPort = 0;
    uint16_t m_kernelPort = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stopping{false};
    bool m_started = false;     // until the stop has ended its sessions; under m_mutex
    bool m_turningAway = false; // past maxConnections, said once; the serving thread's own
    std::thread m_thread;
    std::thread m_checker;
    std::mutex m_mutex; // the accounts, tokens, sessions, charges and whether it has started
    std::condition_variable m_stopped;
    std::mutex m_connectionsMutex;
    std::list<std::unique_ptr<Connection>> m_connections;
    std::mutex m_saveMutex; // one writer of the accounts file at a time; taken before m_mutex
};

} // namespace standin::calc
