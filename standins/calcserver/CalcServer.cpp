/*
 * Runs a loopback calculation server with two listening ports. The login port gives users with
 * time left a short-lived token. The kernel port trades a token and password answer for a kernel
 * process, and also answers status polls and logouts. serve() polls both sockets and a wake pipe,
 * admit() gives each accepted connection its own thread running handle(), and check() wakes every
 * checkMilliseconds to settle. Accounts, tokens, sessions and unsaved charges are shared under
 * m_mutex; each request settles into an Aftermath under it, then calls finish() without it to end
 * kernels, write charges and log. The config's script can stall, drop or replace replies.
 */
#include "CalcServer.h"

#include "KernelProcess.h"
#include "Wire.h"
#include "platform/Cp1252.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

namespace standin::calc {

namespace {

// A port for a kernel to listen on, bound to see that it is free and given back for the kernel
// to take. A port the system picks would do, but while the kernel starts the system may give
// that same port to another program's outgoing connection, since those draw from its range
// too: the kernel then cannot listen, and the port's being in use would pass for the kernel
// being ready. The system never picks a port below its range, so one drawn from below it stays
// free unless another program asks for that very number. The system's pick serves where the
// range is unknown or nothing drawn below it is free.
int probeKernelPort(std::mt19937& draw, uint16_t& port) {
    unsigned low = 0, high = 0;
    // Only a range starting above 2048 is used, so the half-range drawn from starts at 1024 or
    // higher; for a range of 32768 to 60999 the draw is from 16384 to 32767.
    if (std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high && low > 2048 &&
        low <= 65536) {
        // max keeps the draw off the privileged ports: a range starting at 2050 draws from 1025 to
        // 2049.
        std::uniform_int_distribution<unsigned> below(std::max(1024u, low / 2), low - 1);
        // Sixteen draws below the range before falling back to the system's pick.
        for (int attempt = 0; attempt < 16; ++attempt)
            if (int probe = bindLoopback(static_cast<uint16_t>(below(draw)), false, &port);
                probe >= 0)
                return probe;
    }
    return bindLoopback(0, false, &port);
}

void setTimeout(int socket, int milliseconds) {
    // 2500 ms becomes {2 s, 500000 µs}; with these options set, a read or write blocked longer
    // than that fails instead of waiting.
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Text, site and caption of a scripted line, separated by '|'.
void putThreeStrings(Message& reply, const std::string& words) {
    // Only the first two bars split: "a|b" gives "a", "b", "" and "a|b|c|d" gives "a", "b", "c|d".
    // Missing parts are sent as empty strings, so exactly three strings always go out.
    std::string parts[3];
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        std::size_t bar = i < 2 ? words.find('|', start) : std::string::npos;
        parts[i] = words.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (bar == std::string::npos) {
            start = words.size();
        } else {
            start = bar + 1;
        }
    }
    for (const std::string& p : parts)
        reply.string(p);
}

std::string afterFirstWord(const std::string& rest) {
    std::size_t blank = rest.find(' ');
    // "3 text|site|caption" gives "text|site|caption"; a text with no blank gives an empty string.
    return blank == std::string::npos ? std::string() : rest.substr(blank + 1);
}

// The server's clock as the log gives it: UTC, to the second.
std::string timeText(long long seconds) {
    const auto at = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32];
    // A time gmtime_r cannot break down falls back to the bare count of seconds.
    if (!::gmtime_r(&at, &parts) || !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts))
        return std::to_string(seconds);
    return text;
}

// A user name as the log shows it: the code page's characters in UTF-8, controls and the
// characters that would break the line's reading escaped, and quoted where it holds any of them
// or blanks. The name may come from anyone who connects.
std::string shownName(const std::string& name) {
    std::string out;
    // An empty name is quoted, so it still shows as "" in the log.
    bool quoted = name.empty();
    for (const char octet : name) {
        const char16_t code = platform::Cp1252ToUnicode(static_cast<uint8_t>(octet));
        // C0 controls, DEL and the range 0x80–0x9F become \xNN, for example a tab becomes \x09.
        if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(code));
            out += escaped;
            quoted = true;
        } else if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
            quoted = true;
        } else if (code < 0x80) {
            // Blanks and the separators ':', ';' and ',' are kept as they are but force quoting,
            // so "a b" logs as "a b" inside quotes.
            quoted = quoted || code == ' ' || code == ':' || code == ';' || code == ',';
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return quoted ? '"' + out + '"' : out;
}

std::string count(long long n, const char* thing) {
    // 1 and -1 take the singular, so 0 gives "0 minutes" and -1 gives "-1 minute".
    return std::to_string(n) + " " + thing + (n == 1 || n == -1 ? "" : "s");
}

std::string minutesText(long n) {
    return count(n, "minute");
}

// Minutes as the wire's 32 bits hold them: a balance past them is sent as the most they hold,
// not as what its low bits happen to say.
int32_t wireMinutes(long minutes) {
    // A balance of 5,000,000,000 goes out as 2147483647 rather than wrapping.
    return static_cast<int32_t>(std::clamp<long>(minutes, INT32_MIN, INT32_MAX));
}

// At most this many of the accounts file's unreadable lines are named at one reading.
constexpr std::size_t kSkippedLinesNamed = 20;
// At most this many tokens wait for one user's kernel requests; the oldest gives way.
constexpr int kTokensPerUser = 255;

} // namespace

std::vector<std::string> kernelCommand(const std::string& program) {
    // "{port}" is replaced by the kernel's port in startKernel before the program runs.
    return {program,     "-linkcreate", "-linkprotocol", "TCP",
            "-linkname", "{port}",      "-linkoptions",  "QKLocallyVisible"};
}

CalcServer::CalcServer(ServerConfig config)
    : m_config(std::move(config)),
      m_tokenState(
          static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {
    // Wall-clock seconds unless the config supplies its own clock; every timestamp, charge and
    // expiry goes through now().
    if (!m_config.now) m_config.now = [] { return static_cast<long long>(std::time(nullptr)); };
    // Session ids go on the wire as one octet, so at most 255 kernels.
    m_config.maxKernels = std::clamp(m_config.maxKernels, 0, 255);
}

CalcServer::~CalcServer() {
    stop();
}

long long CalcServer::now() const {
    return m_config.now();
}

std::string CalcServer::line(const std::string& subject, const std::string& what) const {
    return timeText(now()) + " " + subject + ": " + what;
}

void CalcServer::log(const std::vector<std::string>& lines) const {
    for (const std::string& text : lines)
        if (m_config.log)
            m_config.log(text);
        else
            std::fprintf(stderr, "%s\n", text.c_str());
}

// Steps run in this order: read the accounts, bind the login port and then the kernel port, check
// the kernel program, make the wake pipe, and only then mark the server started and start its
// threads. fail() calls stop(), which closes whatever was opened; since m_started is still false
// at that point, stop logs nothing and settles nothing.
bool CalcServer::start(std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        stop();
        return false;
    };
    const std::string& path = m_config.accountsPath;
    std::string why;
    auto text = readAccountsFile(path, &why);
    if (!text) return fail("cannot read the accounts file: " + why);
    Aftermath after;
    {
        std::lock_guard lock(m_mutex);
        // report is true, so the first reading always logs its account count and skipped lines.
        adoptAccounts(std::move(*text), after, true);
    }
    struct stat info {};
    // stat follows links, so this checks the mode of the file actually read.
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IRGRP | S_IROTH)))
        after.lines.push_back(line("accounts file " + path,
                                   "can be read by other users, and it holds every password; let "
                                   "only its owner read it (chmod 600)"));
    m_loginSocket = bindLoopback(m_config.loginPort, true, &m_loginPort);
    if (m_loginSocket < 0)
        return fail("cannot listen on port " + std::to_string(m_config.loginPort) + ": " +
                    std::strerror(errno));
    m_kernelSocket = bindLoopback(m_config.kernelPort, true, &m_kernelPort);
    if (m_kernelSocket < 0)
        return fail("cannot listen on port " + std::to_string(m_config.kernelPort) + ": " +
                    std::strerror(errno));
    const std::string program = m_config.kernelCommand.empty() ? "" : m_config.kernelCommand[0];
    if (std::string fault = kernelProgramFault(program); !fault.empty()) return fail(fault);
    // stop() writes one octet to the write end to wake serve()'s poll.
    if (::pipe2(m_wake, O_CLOEXEC) != 0) return fail("cannot make a pipe");
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
        m_started = true;
    }
    // Put first so the start line comes before the accounts report gathered above.
    after.lines.insert(
        after.lines.begin(),
        line("server", "started; logins on 127.0.0.1:" + std::to_string(m_loginPort) +
                           ", kernels on 127.0.0.1:" + std::to_string(m_kernelPort) +
                           "; kernel program " + program));
    log(after.lines);
    m_thread = std::thread([this] { serve(); });
    m_checker = std::thread([this] { check(); });
    return true;
}

void CalcServer::reread() {
    // The save lock comes before m_mutex, the same order saveCharges and the request handlers use;
    // a save under way finishes before the reread.
    std::lock_guard saving(m_saveMutex);
    Aftermath after;
    {
        std::lock_guard lock(m_mutex);
        after.lines.push_back(line("server", "hangup; reading the accounts file again"));
        refreshAccounts(after, true);
    }
    log(after.lines);
}

// Order matters. Setting m_stopping and notifying releases check() and any pause(), and the pipe
// octet ends serve(). Only after serve() has joined, so nothing more is admitted, are connection
// sockets shut down and their threads joined. Sessions are settled last.
void CalcServer::stop() {
    bool started = false;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        started = std::exchange(m_started, false);
    }
    m_stopped.notify_all();
    if (started) log({line("server", "stopping")});
    if (m_thread.joinable()) {
        char stop = 1;
        (void)!::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    if (m_checker.joinable()) m_checker.join();
    // A connection waiting for its request, or for its kernel to start, ends now.
    {
        std::lock_guard lock(m_connectionsMutex);
        for (const auto& connection : m_connections)
            if (connection->socket >= 0) ::shutdown(connection->socket, SHUT_RDWR);
    }
    // Joined outside m_connectionsMutex, since each connection thread takes that lock as it ends.
    for (const auto& connection : m_connections)
        connection->thread.join();
    m_connections.clear();
    for (int* fd : {&m_loginSocket, &m_kernelSocket, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    // Never served, or stopped before: no session to end, nothing to charge or say.
    if (!started) return;
    Aftermath after;
    {
        std::lock_guard lock(m_mutex);
        // One last settle charges the minutes passed up to now before every session is dropped.
        settle(after);
        for (auto& [id, session] : m_sessions) {
            if (session.kernel <= 0) continue;
            after.kernels.push_back(session.kernel);
            after.lines.push_back(sessionLine(id, session,
                                              "server stopping, kernel ended, charged " +
                                                  minutesText(session.charged)));
        }
        m_sessions.clear();
    }
    finish(after);
    std::vector<std::string> lines;
    {
        std::lock_guard lock(m_mutex);
        std::string owed;
        // Charges whose write failed are still in m_unsaved; they are logged by user so they can
        // be taken off the file by hand.
        for (const auto& [user, minutes] : m_unsaved)
            owed += (owed.empty() ? "" : ", ") + shownName(user) + " " + minutesText(minutes);
        if (!owed.empty())
            lines.push_back(line("accounts file " + m_config.accountsPath,
                                 "charges not written, to be taken off by hand: " + owed));
    }
    lines.push_back(line("server", "stopped"));
    log(lines);
}

pid_t CalcServer::kernelProcess(int kernelId) {
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(kernelId);
    // 0 for an id with no session.
    return it == m_sessions.end() ? 0 : it->second.kernel;
}

void CalcServer::serve() {
    for (;;) {
        pollfd fds[3] = {
            {m_loginSocket, POLLIN, 0}, {m_kernelSocket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // No timeout: the loop wakes only for a client or the wake pipe. An interrupted poll is
        // retried, and any other poll failure ends serving.
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Any event on the wake pipe ends the loop, even with clients waiting.
        if (fds[2].revents) return;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            int client = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // Index 1 is the kernel socket. m_turningAway makes a run of refusals log once, until
            // a client is admitted again.
            if (admit(client, i == 1)) {
                m_turningAway = false;
            } else if (!m_turningAway) {
                m_turningAway = true;
                log({line("server",
                          "turning clients away: " + count(m_config.maxConnections, "connection") +
                              " open, or no thread to be had")});
            }
        }
    }
}

bool CalcServer::admit(int client, bool kernelServer) {
    std::lock_guard lock(m_connectionsMutex);
    // Finished connections are joined and removed first, so the count below holds only live ones.
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (!(*it)->done) {
            ++it;
            continue;
        }
        (*it)->thread.join();
        it = m_connections.erase(it);
    }
    if (static_cast<int>(m_connections.size()) >= m_config.maxConnections) {
        ::close(client);
        return false;
    }
    setTimeout(client, m_config.ioTimeoutMilliseconds);
    auto connection = std::make_unique<Connection>();
    connection->socket = client;
    connection->kernelServer = kernelServer;
    // The Connection lives in its unique_ptr, so this reference stays valid when the vector grows;
    // the thread captures it.
    Connection& served = *connection;
    m_connections.push_back(std::move(connection));
    try {
        served.thread = std::thread([this, &served] {
            handle(served);
            // Closed at once: a peer still sending learns so. Under the lock, so that stop()
            // never shuts down a number the system has given to something else meanwhile.
            std::lock_guard closing(m_connectionsMutex);
            ::close(served.socket);
            served.socket = -1;
            served.done = true;
        });
    } catch (const std::system_error&) {
        // No thread to be had (the system's limit): this client is turned away.
        ::close(client);
        // The lock is still held, so the last element is the connection just pushed.
        m_connections.pop_back();
        return false;
    }
    return true;
}

void CalcServer::check() {
    std::unique_lock lock(m_mutex);
    // The predicate returns true once stopping, which ends the loop; otherwise each timeout runs a
    // settle.
    while (!m_stopped.wait_for(lock, std::chrono::milliseconds(m_config.checkMilliseconds),
                               [this] { return m_stopping.load(); })) {
        Aftermath after;
        settle(after);
        // finish() takes m_saveMutex and then m_mutex itself, so m_mutex is let go around it.
        lock.unlock();
        finish(after);
        lock.lock();
    }
}

void CalcServer::handle(Connection& connection) {
    // One deadline for the whole connection, counted from when its thread starts.
    Reader in(connection.socket, std::chrono::steady_clock::now() +
                                     std::chrono::milliseconds(m_config.ioTimeoutMilliseconds));
    if (connection.kernelServer)
        handleKernelServer(connection.socket, in);
    else
        handleLogin(connection.socket, in);
}

void CalcServer::pause(std::chrono::milliseconds span) {
    std::unique_lock lock(m_mutex);
    // Sleeps for up to span, but returns at once when the server stops.
    m_stopped.wait_for(lock, span, [this] { return m_stopping.load(); });
}

bool CalcServer::scriptedStall(const char* exchange) {
    // Every matching delay line is applied in turn. A matching drop line then means the handler
    // sends nothing, and so does stopping.
    for (const ScriptLine* scripted : m_config.script.server("delay"))
        if (scripted->words.size() >= 2 && scripted->words[0] == exchange)
            pause(std::chrono::milliseconds(std::atoi(scripted->words[1].c_str())));
    for (const ScriptLine* scripted : m_config.script.server("drop"))
        if (!scripted->words.empty() && scripted->words[0] == exchange) return true;
    return m_stopping;
}

std::optional<long> CalcServer::scriptedCode(const char* action) {
    auto lines = m_config.script.server(action);
    if (lines.empty() || lines.front()->words.empty()) return std::nullopt;
    // Only the first line's first word counts; a word that is not a number gives 0, which callers
    // treat as no scripted code.
    return std::atol(lines.front()->words[0].c_str());
}

void CalcServer::handleLogin(int socket, Reader& in) {
    uint8_t kind = 0;
    std::string user;
    // The request is octet 1 followed by the user name; anything else gets no answer.
    if (!in.byte(kind) || kind != 1 || !in.string(user)) return;
    if (scriptedStall("login")) return;
    Message reply;
    // A scripted nonzero code replaces the answer without looking at the accounts; codes of 3 or
    // more carry three strings taken from the rest of the script line.
    if (auto code = scriptedCode("login-reply"); code && *code != 0) {
        reply.byte(static_cast<uint8_t>(*code));
        if (*code >= 3)
            putThreeStrings(reply,
                            afterFirstWord(m_config.script.server("login-reply").front()->rest));
        sendAll(socket, reply.bytes());
        return;
    }
    Aftermath after;
    {
        // A save under way keeps the file from being read: the answer waits for it, so that
        // it is given from the file as it is now.
        std::scoped_lock lock(m_saveMutex, m_mutex);
        settle(after);
        const auto left = balance(user);
        if (!left) {
            reply.byte(1);
            after.lines.push_back(line(shownName(user), "login refused, no such account"));
        } else if (*left <= 0) {
            reply.byte(2);
            after.lines.push_back(
                line(shownName(user), "login refused, no time left; " + balanceText(user)));
        } else {
            // Success carries the token, the loopback address, the kernel port and three banner
            // strings; "||" sends three empty ones.
            reply.byte(0).int32(issueToken(user)).int32(kLoopback).int16(m_kernelPort);
            auto banners = m_config.script.server("banner");
            putThreeStrings(reply, banners.empty() ? std::string("||") : banners.front()->rest);
            after.lines.push_back(line(shownName(user), "logged in; " + balanceText(user)));
        }
    }
    finish(after);
    sendAll(socket, reply.bytes());
}

int32_t CalcServer::issueToken(const std::string& user) {
    const long long at = now();
    // Expired tokens go first, so only live ones count toward the per-user cap.
    std::erase_if(m_tokens, [&](const auto& entry) {
        return at - entry.second.issued >= m_config.tokenSeconds;
    });
    // Many logins that never ask for their kernel hold no more than this.
    auto oldest = m_tokens.end();
    int held = 0;
    for (auto it = m_tokens.begin(); it != m_tokens.end(); ++it) {
        if (it->second.user != user) continue;
        ++held;
        if (oldest == m_tokens.end() || it->second.issued < oldest->second.issued) oldest = it;
    }
    // At the cap, the user's oldest token is dropped to make room.
    if (held >= kTokensPerUser) m_tokens.erase(oldest);
    int32_t token = 0;
    do {
        // m_tokenState is 32-bit unsigned, so this step wraps modulo 2^32. The loop repeats until
        // the value is not already a live token, and the token may come out zero or negative.
        m_tokenState = m_tokenState * 1664525u + 1013904223u;
        token = static_cast<int32_t>(m_tokenState);
    } while (m_tokens.count(token));
    m_tokens[token] = Token{user, at};
    return token;
}

void CalcServer::handleKernelServer(int socket, Reader& in) {
    uint8_t kind = 0;
    if (!in.byte(kind)) return;
    // Octets 1, 2 and 3 choose the request; any other value closes the connection without a reply.
    if (kind == 1) kernelRequest(socket, in);
    if (kind == 2) status(socket, in);
    if (kind == 3) logout(socket, in);
}

// Works in two phases. The first, under the locks, checks the account, token, password and
// balance, then reserves a session id and port and uses up the token. The kernel then starts
// without any lock, which may take up to kernelStartSeconds. The second phase, under m_mutex
// again, confirms the reservation still stands. Refusal codes are 3 for account, token or
// password, 1 for no time, and 2 for no kernel or port.
void CalcServer::kernelRequest(int socket, Reader& in) {
    std::string user;
    int32_t token = 0;
    int32_t answer = 0;
    if (!in.string(user) || !in.int32(token) || !in.int32(answer)) return;
    if (scriptedStall("kernel")) return;
    Message reply;
    if (auto code = scriptedCode("kernel-reply"); code && *code != 0) {
        sendAll(socket, reply.byte(static_cast<uint8_t>(*code)).bytes());
        return;
    }
    Aftermath after;
    int id = 1;
    uint16_t port = 0;
    const std::string subject = shownName(user);
    {
        std::scoped_lock lock(m_saveMutex, m_mutex); // as a login: from the file as it is now
        settle(after);
        auto refuse = [&](uint8_t code, const std::string& why) {
            reply.byte(code);
            after.lines.push_back(line(subject, "kernel refused, " + why));
        };
        const Account* account = m_accounts.find(user);
        const auto issued = m_tokens.find(token);
        if (!account) {
            refuse(3, "no such account");
        } else if (issued == m_tokens.end() || issued->second.user != user ||
                   now() - issued->second.issued >= m_config.tokenSeconds) {
            refuse(3, "a token not issued to this user, used already or too old");
        } else if (passwordAnswer(token, account->password) != answer) {
            refuse(3, "wrong password");
        } else if (balance(user).value_or(0) <= 0) {
            refuse(1, "no time left; " + balanceText(user));
        } else {
            // Finds the lowest free id from 1. With maxKernels 2 and sessions 1 and 2 held, id
            // reaches 3 and the request is refused.
            while (m_sessions.count(id) && id <= m_config.maxKernels)
                ++id;
            // The probe socket holds the port while it is checked against other sessions; it is
            // closed before the kernel starts. The session's recorded port keeps later requests
            // off it.
            const int probe = id <= m_config.maxKernels ? probeFreePort(port) : -1;
            if (id > m_config.maxKernels) {
                refuse(2, "no kernel free (" + std::to_string(m_config.maxKernels) + " at most)");
            } else if (probe < 0) {
                refuse(2, "no free port for a kernel");
            } else {
                ::close(probe);
                m_tokens.erase(issued); // a token opens one session
                Session reserved;
                reserved.user = user;
                reserved.port = port;
                m_sessions[id] = reserved;
            }
        }
    }
    finish(after);
    // A reply already written means the first phase refused.
    if (!reply.bytes().empty()) {
        sendAll(socket, reply.bytes());
        return;
    }
    std::string why;
    const pid_t kernel = startKernel(port, why);
    {
        std::lock_guard lock(m_mutex);
        auto reserved = m_sessions.find(id);
        // The kernel is ended, not kept, when the server is stopping, the account has gone from
        // the file, or stop() has cleared the reservation meanwhile.
        if (kernel <= 0 || m_stopping || !balance(user) || reserved == m_sessions.end()) {
            if (reserved != m_sessions.end()) m_sessions.erase(reserved);
            if (kernel > 0) after.kernels.push_back(kernel);
            reply.byte(2);
            after.lines.push_back(line(
                subject, "kernel refused, " + (kernel <= 0  ? why
                                               : m_stopping ? std::string("the server is stopping")
                                                            : std::string("the account is gone"))));
        } else {
            Session& session = reserved->second;
            session.kernel = kernel;
            // Charging counts from here, and the idle clock starts now too.
            session.started = session.heard = now();
            session.starting = false;
            const long minutes = scriptedCode("minutes").value_or(*balance(user));
            // The reply is code 0, the session id as one octet, the port, and the balance or a
            // scripted figure.
            reply.byte(0).byte(static_cast<uint8_t>(id)).int16(port).int32(wireMinutes(minutes));
            after.lines.push_back(sessionLine(id, session,
                                              "kernel started on port " + std::to_string(port) +
                                                  ", process " + std::to_string(kernel)));
        }
    }
    finish(after);
    sendAll(socket, reply.bytes());
}

void CalcServer::status(int socket, Reader& in) {
    uint8_t id = 0;
    if (!in.byte(id)) return;
    if (scriptedStall("status")) return;
    Aftermath after;
    // 2 answers an unknown or still-starting session; otherwise the session's ended value, which
    // settle sets to 2 when the kernel exits and to 3 when time runs out.
    int code = 2;
    long minutes = 0;
    {
        std::lock_guard lock(m_mutex);
        settle(after);
        auto it = m_sessions.find(id);
        if (it != m_sessions.end() && !it->second.starting) {
            Session& session = it->second;
            // Each poll renews heard, which keeps settle from ending the session as idle.
            session.heard = now();
            code = session.ended;
            // This session's charges are added back: a file holding 100 with 3 minutes charged
            // gives a balance of 97 and sends 100.
            minutes = balance(session.user).value_or(0) + session.charged;
        }
    }
    finish(after);
    minutes = scriptedCode("minutes").value_or(minutes);
    code = static_cast<int>(scriptedCode("status").value_or(code));
    Message reply;
    reply.byte(static_cast<uint8_t>(code));
    // Minutes go out only with codes 0 and 1.
    if (code <= 1) reply.int32(wireMinutes(minutes));
    sendAll(socket, reply.bytes());
}

void CalcServer::logout(int socket, Reader& in) {
    uint8_t id = 0;
    std::string user;
    if (!in.byte(id) || !in.string(user)) return;
    if (scriptedStall("logout")) return;
    Aftermath after;
    Message reply;
    {
        std::lock_guard lock(m_mutex);
        settle(after);
        auto it = m_sessions.find(id);
        // The user must match the session's user, so one user cannot end another's session by its
        // id.
        if (it == m_sessions.end() || it->second.starting || it->second.user != user) {
            reply.byte(1);
            after.lines.push_back(
                line(shownName(user) + " kernel " + std::to_string(id), "logout of no session"));
        } else {
            Session& session = it->second;
            std::string what = "logged out";
            if (session.kernel > 0) {
                after.kernels.push_back(session.kernel);
                what += ", kernel ended, charged " + minutesText(session.charged);
            }
            after.lines.push_back(sessionLine(id, session, what));
            reply.byte(0).int32(wireMinutes(balance(user).value_or(0)));
            m_sessions.erase(it);
        }
    }
    finish(after);
    sendAll(socket, reply.bytes());
}

void CalcServer::refreshAccounts(Aftermath& after, bool report) {
    // While a save rewrites the file it is not read; balance still counts the charges being saved.
    if (!m_saving.empty()) return;
    std::string why;
    auto text = readAccountsFile(m_config.accountsPath, &why);
    if (!text) {
        // A read failure is logged once until a reading succeeds again, unless report asks for it;
        // the accounts read before stay in use.
        if (!m_readFailing || report)
            after.lines.push_back(
                line("accounts file " + m_config.accountsPath,
                     "cannot read it (" + why + "); the accounts read before serve"));
        m_readFailing = true;
        return;
    }
    report = report || std::exchange(m_readFailing, false);
    // A recovery forces a report, so the log shows the file is read again; otherwise an unchanged
    // text is not parsed again.
    if (report || *text != m_accountsText) adoptAccounts(std::move(*text), after, true);
}

void CalcServer::adoptAccounts(std::string text, Aftermath& after, bool report) {
    std::vector<SkippedLine> skipped;
    m_accounts = Accounts::parse(text, &skipped);
    m_accountsText = std::move(text);
    if (!report) return;
    const std::string subject = "accounts file " + m_config.accountsPath;
    std::string what = "read; " + count(static_cast<long long>(m_accounts.size()), "account");
    if (!skipped.empty())
        what += ", " + count(static_cast<long long>(skipped.size()), "line") + " not read";
    after.lines.push_back(line(subject, what));
    // With 25 skipped lines, 20 are named and one more line says "and 5 more lines not read".
    for (std::size_t i = 0; i < skipped.size() && i < kSkippedLinesNamed; ++i)
        after.lines.push_back(line(subject, "line " + std::to_string(skipped[i].line) +
                                                " not read: " + skipped[i].why));
    if (skipped.size() > kSkippedLinesNamed)
        after.lines.push_back(
            line(subject, "and " + std::to_string(skipped.size() - kSkippedLinesNamed) +
                              " more lines not read"));
}

std::optional<long> CalcServer::balance(const std::string& user) const {
    const Account* account = m_accounts.find(user);
    if (!account) return std::nullopt;
    long left = account->minutes;
    // Unsaved and in-flight charges both count before they reach the file: a file holding 10, with
    // 2 unsaved and 3 being saved, gives 5.
    for (const Charges* owed : {&m_unsaved, &m_saving})
        if (auto it = owed->find(user); it != owed->end()) left -= it->second;
    return left;
}

std::string CalcServer::balanceText(const std::string& user) const {
    const auto left = balance(user);
    return left ? "balance " + minutesText(*left) : "no account in the file";
}

std::string CalcServer::sessionLine(int id, const Session& session, const std::string& what) const {
    return line(shownName(session.user) + " kernel " + std::to_string(id),
                what + "; " + balanceText(session.user));
}

void CalcServer::charge(Session& session, long long at) {
    // Counts minute marks the clock has passed since the start, less what is already charged. A
    // session started at second 59 owes 1 minute at second 61 (1 - 0), so the first minute comes
    // due within 60 s of the start.
    const long due = static_cast<long>(at / 60 - session.started / 60) - session.charged;
    if (due <= 0) return;
    session.charged += due;
    m_unsaved[session.user] += due;
}

void CalcServer::settle(Aftermath& after) {
    // Every settle rereads the accounts file first, so edits count at the next request or check.
    refreshAccounts(after);
    const long long at = now();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        const int id = it->first;
        Session& session = it->second;
        // Starting sessions are neither charged nor timed out; kernelRequest owns them until their
        // kernel is up.
        if (session.starting) {
            ++it;
            continue;
        }
        if (session.ended == 0) {
            charge(session, at);
            int status = 0;
            // WNOHANG reaps an exited kernel without waiting; its session stays, marked 2, so the
            // client's next poll learns of it.
            if (::waitpid(session.kernel, &status, WNOHANG) == session.kernel) {
                session.kernel = 0;
                session.ended = 2;
                after.lines.push_back(sessionLine(id, session,
                                                  "kernel exited (" + exitText(status) +
                                                      "), charged " +
                                                      minutesText(session.charged)));
            }
        }
        // This applies to ended sessions too: one stays until its client has not polled for
        // idleSessionSeconds.
        if (at - session.heard >= m_config.idleSessionSeconds) {
            std::string what = "no status poll in " + std::to_string(m_config.idleSessionSeconds) +
                               " s, session ended";
            if (session.kernel > 0) {
                after.kernels.push_back(session.kernel);
                what += ", kernel ended, charged " + minutesText(session.charged);
            }
            after.lines.push_back(sessionLine(id, session, what));
            it = m_sessions.erase(it);
            continue;
        }
        ++it;
    }
    // A second pass, after every running session has been charged, so balances include this
    // settle's charges. A user missing from the file is skipped here.
    for (auto& [id, session] : m_sessions) {
        if (session.starting || session.ended != 0) continue;
        const auto left = balance(session.user);
        if (!left || *left > 0) continue;
        session.ended = 3;
        // Kernels are only gathered here; finish() ends them after m_mutex is released.
        after.kernels.push_back(session.kernel);
        session.kernel = 0;
        after.lines.push_back(sessionLine(
            id, session, "time ran out, kernel ended, charged " + minutesText(session.charged)));
    }
}

void CalcServer::finish(Aftermath& after) {
    // Kernels end before the save, and the log comes last, so the save's own lines go out in the
    // same batch.
    endKernels(after.kernels);
    saveCharges(after);
    log(after.lines);
}

void CalcServer::saveCharges(Aftermath& after) {
    std::lock_guard saving(m_saveMutex);
    Charges charges;
    {
        std::lock_guard lock(m_mutex);
        if (m_unsaved.empty()) return;
        // The charges move to m_saving before the lock is released, so balance keeps counting them
        // while the file is written without m_mutex.
        charges.swap(m_unsaved);
        m_saving = charges;
    }
    std::string error;
    ChargedText text;
    const bool saved = chargeAccountsFile(m_config.accountsPath, charges, &error, &text);
    std::lock_guard lock(m_mutex);
    m_saving.clear();
    const std::string subject = "accounts file " + m_config.accountsPath;
    if (saved) {
        // The file as the charge left it: named only where someone changed it since it was
        // last read.
        adoptAccounts(std::move(text.written), after, text.found != m_accountsText);
        if (std::exchange(m_saveFailing, false))
            after.lines.push_back(line(subject, "charges written again"));
        return;
    }
    long owed = 0;
    for (const auto& [user, minutes] : charges) {
        // Added to any charges made during the attempt, so none are lost on a failed write.
        m_unsaved[user] += minutes;
        owed += minutes;
    }
    // Said once for as long as the fault lasts: the next check tries again in a second.
    if (!std::exchange(m_saveFailing, true))
        after.lines.push_back(line(subject, "cannot write the charges (" + error + "); " +
                                                minutesText(owed) + " kept to write later"));
}

int CalcServer::probeFreePort(uint16_t& port) {
    // Up to eight probes; a port already held by a session is rejected, since that session's
    // kernel may not be listening on it yet.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int probe = probeKernelPort(m_portDraw, port);
        if (probe < 0) return -1;
        const bool taken =
            std::any_of(m_sessions.begin(), m_sessions.end(),
                        [&](const auto& entry) { return entry.second.port == port; });
        if (!taken) return probe;
        ::close(probe);
    }
    return -1;
}

pid_t CalcServer::startKernel(uint16_t port, std::string& why) {
    std::vector<std::string> words = m_config.kernelCommand;
    // Every "{port}" in every word is replaced, not only the first one.
    for (std::string& w : words)
        for (std::size_t at; (at = w.find("{port}")) != std::string::npos;)
            w.replace(at, 6, std::to_string(port));
    return startKernelProcess(words, port, m_config.kernelStartSeconds, m_stopping, why);
}

} // namespace standin::calc
