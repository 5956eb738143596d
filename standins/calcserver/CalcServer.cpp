#include "CalcServer.h"

#include "Wire.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

extern char** environ;

namespace standin::calc {

namespace {

constexpr int32_t kLoopback = 0x7F000001;

// A socket bound to 127.0.0.1:port (0: any), listening when asked; -1 on failure.
int bindLoopback(uint16_t port, bool listening, uint16_t* bound = nullptr) {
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
        ::close(s);
        return -1;
    }
    if (bound) {
        socklen_t length = sizeof address;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        *bound = ntohs(address.sin_port);
    }
    return s;
}

// A port for a kernel to listen on, bound to see that it is free and given back for the kernel
// to take. A port the system picks would do, but while the kernel starts the system may give
// that same port to another program's outgoing connection, since those draw from its range
// too: the kernel then cannot listen, and the port's being in use would pass for the kernel
// being ready. The system never picks a port below its range, so one drawn from below it stays
// free unless another program asks for that very number. The system's pick serves where the
// range is unknown or nothing drawn below it is free.
int probeKernelPort(std::mt19937& draw, uint16_t& port) {
    unsigned low = 0, high = 0;
    if (std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high && low > 2048 &&
        low <= 65536) {
        std::uniform_int_distribution<unsigned> below(std::max(1024u, low / 2), low - 1);
        for (int attempt = 0; attempt < 16; ++attempt)
            if (int probe = bindLoopback(static_cast<uint16_t>(below(draw)), false, &port);
                probe >= 0)
                return probe;
    }
    return bindLoopback(0, false, &port);
}

// Whether something listens on the port, on the loopback address or on every address, read
// from the system's socket table. Reading it takes nothing, where a trial bind would hold the
// port for an instant and could make the kernel's own bind fail as it starts: a trial bind
// serves only where the table cannot be read.
bool listeningOn(uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    if (!table) {
        const int taken = bindLoopback(port, false);
        if (taken < 0) return true;
        ::close(taken);
        return false;
    }
    // The table gives the address as the bytes in memory, read as a number, and the port as a
    // number.
    char loopback[16], any[16];
    std::snprintf(loopback, sizeof loopback, "%08X:%04X", htonl(kLoopback), port);
    std::snprintf(any, sizeof any, "%08X:%04X", 0u, port);
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        if (fields >> slot >> local >> remote >> state && (local == loopback || local == any) &&
            state == "0A")
            return true; // 0A: listening
    }
    return false;
}

void setTimeout(int socket, int milliseconds) {
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Text, site and caption of a scripted line, separated by '|'.
void putThreeStrings(Message& reply, const std::string& words) {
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
    return blank == std::string::npos ? std::string() : rest.substr(blank + 1);
}

} // namespace

std::vector<std::string> kernelCommand(const std::string& program) {
    return {program,     "-linkcreate", "-linkprotocol", "TCP",
            "-linkname", "{port}",      "-linkoptions",  "QKLocallyVisible"};
}

CalcServer::CalcServer(ServerConfig config)
    : m_config(std::move(config)),
      m_tokenState(
          static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {
    if (!m_config.now) m_config.now = [] { return static_cast<long long>(std::time(nullptr)); };
}

CalcServer::~CalcServer() {
    stop();
}

long long CalcServer::now() const {
    return m_config.now();
}

void CalcServer::warn(const std::string& text) const {
    if (m_config.warn)
        m_config.warn(text);
    else
        std::fprintf(stderr, "calcserver: %s\n", text.c_str());
}

bool CalcServer::start(std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        stop();
        return false;
    };
    auto accounts = Accounts::load(m_config.accountsPath);
    if (!accounts) return fail("cannot read the accounts file " + m_config.accountsPath);
    m_accounts = std::move(*accounts);
    struct stat info {};
    if (::stat(m_config.accountsPath.c_str(), &info) == 0 && (info.st_mode & (S_IRGRP | S_IROTH)))
        warn("warning: the accounts file " + m_config.accountsPath +
             " can be read by other users, and it holds every password; let only its owner "
             "read it (chmod 600)");
    m_loginSocket = bindLoopback(m_config.loginPort, true, &m_loginPort);
    if (m_loginSocket < 0)
        return fail("cannot listen on port " + std::to_string(m_config.loginPort) + ": " +
                    std::strerror(errno));
    m_kernelSocket = bindLoopback(m_config.kernelPort, true, &m_kernelPort);
    if (m_kernelSocket < 0)
        return fail("cannot listen on port " + std::to_string(m_config.kernelPort) + ": " +
                    std::strerror(errno));
    if (::pipe2(m_wake, O_CLOEXEC) != 0) return fail("cannot make a pipe");
    m_stopping = false;
    m_thread = std::thread([this] { serve(); });
    m_checker = std::thread([this] { check(); });
    return true;
}

void CalcServer::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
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
    for (const auto& connection : m_connections)
        connection->thread.join();
    m_connections.clear();
    for (int* fd : {&m_loginSocket, &m_kernelSocket, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    Ending ending;
    {
        std::lock_guard lock(m_mutex);
        settle(ending);
        for (auto& [id, session] : m_sessions)
            if (session.kernel > 0) ending.push_back(session.kernel);
        m_sessions.clear();
    }
    finish(ending);
}

pid_t CalcServer::kernelProcess(int kernelId) {
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(kernelId);
    return it == m_sessions.end() ? 0 : it->second.kernel;
}

void CalcServer::serve() {
    for (;;) {
        pollfd fds[3] = {
            {m_loginSocket, POLLIN, 0}, {m_kernelSocket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[2].revents) return;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            int client = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::lock_guard lock(m_connectionsMutex);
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
                continue;
            }
            setTimeout(client, m_config.ioTimeoutMilliseconds);
            auto connection = std::make_unique<Connection>();
            connection->socket = client;
            connection->kernelServer = i == 1;
            Connection& served = *connection;
            m_connections.push_back(std::move(connection));
            try {
                served.thread = std::thread([this, &served] {
                    handle(served);
                    // Closed at once: a peer still sending learns so. Under the lock, so that
                    // stop() never shuts down a number the system has given to something else
                    // meanwhile.
                    std::lock_guard closing(m_connectionsMutex);
                    ::close(served.socket);
                    served.socket = -1;
                    served.done = true;
                });
            } catch (const std::system_error&) {
                // No thread to be had (the system's limit): this client is turned away.
                ::close(client);
                m_connections.pop_back();
            }
        }
    }
}

void CalcServer::check() {
    std::unique_lock lock(m_mutex);
    while (!m_stopped.wait_for(lock, std::chrono::milliseconds(m_config.checkMilliseconds),
                               [this] { return m_stopping.load(); })) {
        Ending ending;
        settle(ending);
        lock.unlock();
        finish(ending);
        lock.lock();
    }
}

void CalcServer::handle(Connection& connection) {
    Reader in(connection.socket, std::chrono::steady_clock::now() +
                                     std::chrono::milliseconds(m_config.ioTimeoutMilliseconds));
    if (connection.kernelServer)
        handleKernelServer(connection.socket, in);
    else
        handleLogin(connection.socket, in);
}

void CalcServer::pause(std::chrono::milliseconds span) {
    std::unique_lock lock(m_mutex);
    m_stopped.wait_for(lock, span, [this] { return m_stopping.load(); });
}

bool CalcServer::scriptedStall(const char* exchange) {
    for (const ScriptLine* line : m_config.script.server("delay"))
        if (line->words.size() >= 2 && line->words[0] == exchange)
            pause(std::chrono::milliseconds(std::atoi(line->words[1].c_str())));
    for (const ScriptLine* line : m_config.script.server("drop"))
        if (!line->words.empty() && line->words[0] == exchange) return true;
    return m_stopping;
}

std::optional<int> CalcServer::scriptedCode(const char* action) {
    auto lines = m_config.script.server(action);
    if (lines.empty() || lines.front()->words.empty()) return std::nullopt;
    return std::atoi(lines.front()->words[0].c_str());
}

void CalcServer::handleLogin(int socket, Reader& in) {
    uint8_t kind = 0;
    std::string user;
    if (!in.byte(kind) || kind != 1 || !in.string(user)) return;
    if (scriptedStall("login")) return;
    Message reply;
    if (auto code = scriptedCode("login-reply"); code && *code != 0) {
        reply.byte(static_cast<uint8_t>(*code));
        if (*code >= 3)
            putThreeStrings(reply,
                            afterFirstWord(m_config.script.server("login-reply").front()->rest));
        sendAll(socket, reply.bytes());
        return;
    }
    Ending ending;
    {
        std::lock_guard lock(m_mutex);
        settle(ending);
        const Account* account = m_accounts.find(user);
        if (!account) {
            reply.byte(1);
        } else if (account->minutes <= 0) {
            reply.byte(2);
        } else {
            m_tokenState = m_tokenState * 1664525u + 1013904223u;
            const auto token = static_cast<int32_t>(m_tokenState);
            m_tokens[user] = token;
            reply.byte(0).int32(token).int32(kLoopback).int16(m_kernelPort);
            auto banners = m_config.script.server("banner");
            putThreeStrings(reply, banners.empty() ? std::string("||") : banners.front()->rest);
        }
    }
    finish(ending);
    sendAll(socket, reply.bytes());
}

void CalcServer::handleKernelServer(int socket, Reader& in) {
    uint8_t kind = 0;
    if (!in.byte(kind)) return;
    if (kind == 1) kernelRequest(socket, in);
    if (kind == 2) status(socket, in);
    if (kind == 3) logout(socket, in);
}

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
    Ending ending;
    int id = 1;
    uint16_t port = 0;
    {
        std::lock_guard lock(m_mutex);
        settle(ending);
        const Account* account = m_accounts.find(user);
        auto issued = m_tokens.find(user);
        if (!account || issued == m_tokens.end() || issued->second != token ||
            passwordAnswer(token, account->password) != answer) {
            reply.byte(3);
        } else if (account->minutes <= 0) {
            reply.byte(1);
        } else {
            while (m_sessions.count(id) && id < 256)
                ++id;
            const int probe = id < 256 ? probeFreePort(port) : -1;
            if (probe < 0 || m_config.kernelCommand.empty()) {
                reply.byte(2);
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
    finish(ending);
    if (!reply.bytes().empty()) {
        sendAll(socket, reply.bytes());
        return;
    }
    const pid_t kernel = startKernel(port);
    {
        std::lock_guard lock(m_mutex);
        auto reserved = m_sessions.find(id);
        const Account* account = m_accounts.find(user);
        if (kernel <= 0 || m_stopping || !account || reserved == m_sessions.end()) {
            if (reserved != m_sessions.end()) m_sessions.erase(reserved);
            reply.byte(2);
        } else {
            Session& session = reserved->second;
            session.kernel = kernel;
            session.started = session.heard = now();
            session.starting = false;
            const long minutes = scriptedCode("minutes").value_or(account->minutes);
            reply.byte(0)
                .byte(static_cast<uint8_t>(id))
                .int16(port)
                .int32(static_cast<int32_t>(minutes));
        }
    }
    if (kernel > 0 && reply.bytes()[0] != 0) endKernel(kernel);
    sendAll(socket, reply.bytes());
}

void CalcServer::status(int socket, Reader& in) {
    uint8_t id = 0;
    if (!in.byte(id)) return;
    if (scriptedStall("status")) return;
    Ending ending;
    int code = 2;
    long minutes = 0;
    {
        std::lock_guard lock(m_mutex);
        settle(ending);
        auto it = m_sessions.find(id);
        if (it != m_sessions.end() && !it->second.starting) {
            Session& session = it->second;
            session.heard = now();
            code = session.ended;
            const Account* account = m_accounts.find(session.user);
            minutes = (account ? account->minutes : 0) + session.charged;
        }
    }
    finish(ending);
    minutes = scriptedCode("minutes").value_or(minutes);
    code = scriptedCode("status").value_or(code);
    Message reply;
    reply.byte(static_cast<uint8_t>(code));
    if (code <= 1) reply.int32(static_cast<int32_t>(minutes));
    sendAll(socket, reply.bytes());
}

void CalcServer::logout(int socket, Reader& in) {
    uint8_t id = 0;
    std::string user;
    if (!in.byte(id) || !in.string(user)) return;
    if (scriptedStall("logout")) return;
    Ending ending;
    Message reply;
    {
        std::lock_guard lock(m_mutex);
        settle(ending);
        auto it = m_sessions.find(id);
        const Account* account = m_accounts.find(user);
        if (it == m_sessions.end() || it->second.starting || it->second.user != user || !account) {
            reply.byte(1);
        } else {
            if (it->second.kernel > 0) ending.push_back(it->second.kernel);
            m_sessions.erase(it);
            reply.byte(0).int32(static_cast<int32_t>(account->minutes));
        }
    }
    finish(ending);
    sendAll(socket, reply.bytes());
}

void CalcServer::charge(Session& session, long long at) {
    const long due = static_cast<long>(at / 60 - session.started / 60) - session.charged;
    if (due <= 0) return;
    session.charged += due;
    m_unsaved[session.user] += due;
    if (Account* account = m_accounts.find(session.user)) account->minutes -= due;
}

void CalcServer::settle(Ending& ending) {
    const long long at = now();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        Session& session = it->second;
        if (session.starting) {
            ++it;
            continue;
        }
        if (session.ended == 0) {
            int status = 0;
            if (::waitpid(session.kernel, &status, WNOHANG) == session.kernel) {
                session.kernel = 0;
                session.ended = 2;
            }
            charge(session, at);
        }
        if (at - session.heard >= m_config.idleSessionSeconds) {
            if (session.kernel > 0) ending.push_back(session.kernel);
            it = m_sessions.erase(it);
            continue;
        }
        ++it;
    }
    for (auto& [id, session] : m_sessions) {
        const Account* account = m_accounts.find(session.user);
        if (session.starting || session.ended != 0 || !account || account->minutes > 0) continue;
        session.ended = 3;
        ending.push_back(session.kernel);
        session.kernel = 0;
    }
}

void CalcServer::finish(const Ending& ending) {
    for (pid_t kernel : ending)
        endKernel(kernel);
    saveCharges();
}

void CalcServer::saveCharges() {
    std::lock_guard saving(m_saveMutex);
    Charges charges;
    {
        std::lock_guard lock(m_mutex);
        charges.swap(m_unsaved);
    }
    if (charges.empty()) return;
    std::string error;
    if (chargeAccountsFile(m_config.accountsPath, charges, &error)) {
        m_lastSaveError.clear();
        return;
    }
    // Kept for the next save; said once for as long as the same fault lasts.
    if (error != m_lastSaveError) warn(error);
    m_lastSaveError = error;
    std::lock_guard lock(m_mutex);
    for (const auto& [user, minutes] : charges)
        m_unsaved[user] += minutes;
}

int CalcServer::probeFreePort(uint16_t& port) {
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

pid_t CalcServer::startKernel(uint16_t port) {
    std::vector<std::string> words = m_config.kernelCommand;
    for (std::string& w : words)
        for (std::size_t at; (at = w.find("{port}")) != std::string::npos;)
            w.replace(at, 6, std::to_string(port));
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
    // The kernel is ready once it listens on its port; the port is not connected to, since the
    // kernel's link takes the first connection it accepts as its own.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(m_config.kernelStartSeconds);
    while (std::chrono::steady_clock::now() < until && !m_stopping) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return 0;
        if (listeningOn(port)) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return 0;
}

void CalcServer::endKernel(pid_t kernel) {
    if (kernel <= 0) return;
    int status = 0;
    if (::waitpid(kernel, &status, WNOHANG) == kernel) return;
    ::kill(kernel, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(kernel, &status, WNOHANG) == kernel) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(kernel, SIGKILL);
    ::waitpid(kernel, nullptr, 0);
}

} // namespace standin::calc
