/*
 * Opens, drives and closes the link a C test puts expressions on: a loopback link in this process,
 * or a listening device link whose name is passed to a spawned echo peer. One file-level deadline
 * bounds every wait, and it is restarted before each opening, send and close. On device links the
 * installed yield function stops the library's waits at that deadline, and reading the peer's line
 * and waiting for its exit check it too. channelOpen must come first: it zeroes the Channel and
 * sets peer and peerOut to -1, which channelClose relies on to know what to release. _GNU_SOURCE
 * makes pipe2 available.
 */
#define _GNU_SOURCE
#include "Channel.h"

#include "Check.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

/* Shared by every channel and the yield function, so only one deadline is live at a time. */
static struct timespec deadline;

void restartDeadline(int seconds) {
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += seconds;
}

int pastDeadline(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    /* Seconds first, then nanoseconds; the exact deadline instant does not count as past. */
    return now.tv_sec > deadline.tv_sec ||
           (now.tv_sec == deadline.tv_sec && now.tv_nsec > deadline.tv_nsec);
}

int32_t stopAtDeadline(QKLINK link, QKYieldParameters parameters) {
    (void)link;
    (void)parameters;
    return pastDeadline();
}

int isDeviceTransport(const char* transport) {
    /* Any other string, "loopback" or a misspelling alike, is treated as loopback. */
    return strcmp(transport, "shmem") == 0 || strcmp(transport, "tcp") == 0;
}

/* Starts the peer with its arguments, its standard output on a pipe. */
static int startPeer(Channel* channel, const char* program, const char* options,
                     const char* features) {
    int fds[2];
    /* O_CLOEXEC keeps both pipe ends from surviving into the peer except the write end that the
       file action duplicates onto its standard output. */
    if (pipe2(fds, O_CLOEXEC) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    /* The peer gets the connect options and then the features, or "negotiate" when they are null,
       which the peer maps back to negotiating. */
    char* argv[] = {(char*)program, (char*)options, (char*)(features ? features : "negotiate"),
                    NULL};
    int started = posix_spawn(&channel->peer, program, &actions, NULL, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    /* Closing the parent's write end lets a read see end of file once the peer exits, so
       readPeerLine stops instead of polling until the deadline. */
    close(fds[1]);
    channel->peerOut = fds[0];
    /* -1 tells channelClose there is no process to wait for or kill. */
    if (!started) channel->peer = -1;
    return started;
}

/* The peer's next line, without its newline; empty when none comes before the deadline. */
static void readPeerLine(Channel* channel, char* line, size_t size) {
    size_t n = 0;
    line[0] = '\0';
    /* n + 1 < size leaves room for the terminator. Each poll waits at most 100 ms, so the deadline
       is checked again; end of file or a read error ends the line early. */
    while (n + 1 < size && !pastDeadline()) {
        struct pollfd wait = {channel->peerOut, POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0) continue;
        char c;
        if (read(channel->peerOut, &c, 1) != 1) break;
        if (c == '\n') break;
        line[n++] = c;
    }
    line[n] = '\0';
}

static QKLINK openLink(QKENV env, const char* options) {
    int32_t error = 0;
    QKLINK link = QKOpenString(env, options, &error);
    if (!link) fprintf(stderr, "open \"%s\" failed with %d\n", options, (int)error);
    return link;
}

static int establish(QKLINK link, const char* features) {
    /* Null features negotiate through QKConnect; otherwise the link establishes with exactly that
       string. */
    int ok = features ? QKEstablishString(link, features) : QKConnect(link);
    if (!ok) fprintf(stderr, "establish failed: %s\n", QKErrorMessage(link));
    return ok;
}

int channelOpen(Channel* channel, QKENV env, const char* transport, const char* features,
                const char* peerProgram) {
    memset(channel, 0, sizeof *channel);
    channel->env = env;
    channel->peer = -1;
    channel->peerOut = -1;
    restartDeadline(kHangGuardSeconds);
    if (!isDeviceTransport(transport)) {
        int32_t error = 0;
#ifdef CORVINET_INTERFACE_1
        /* In this build a loopback link with explicit features is not opened: the link stays null
           and opening reports error 0. */
        channel->link = features ? NULL : QKLoopbackOpen(env, &error);
#else
        channel->link =
            features ? QKLoopbackOpen0(env, features, &error) : QKLoopbackOpen(env, &error);
#endif
        if (!channel->link) fprintf(stderr, "loopback open failed with %d\n", (int)error);
        return channel->link != NULL;
    }
    const int tcp = strcmp(transport, "tcp") == 0;
    /* Kept across calls so every shared-memory channel of one process gets a fresh name, e.g.
       capi4321n2 for the second channel of process 4321. */
    static int channels = 0;
    char options[256];
    if (tcp)
        snprintf(options, sizeof options,
                 "-linkprotocol TCP -linkmode listen -linkoptions QKLocallyVisible,QKDontInteract");
    else
        snprintf(options, sizeof options,
                 "-linkprotocol FileMap -linkmode listen -linkname capi%dn%d", (int)getpid(),
                 ++channels);
    channel->link = openLink(env, options);
    if (!channel->link) return 0;
    /* Installed on device links only; loopback waits have no peer to stall on. */
    channel->yielder = QKCreateYieldFunction(env, stopAtDeadline, NULL);
    QKSetYieldFunction(channel->link, channel->yielder);
    char connect[512];
    /* The peer connects by the name the listening link reports through QKName. */
    snprintf(connect, sizeof connect, "-linkprotocol %s -linkmode connect -linkname %s",
             tcp ? "TCP" : "FileMap", QKName(channel->link));
    if (!startPeer(channel, peerProgram, connect, features)) {
        fprintf(stderr, "cannot start %s\n", peerProgram);
        return 0;
    }
    /* The peer prints "ready" once its link is open; anything else, or an empty line at the
       deadline, fails the opening. The caller's channelClose still releases the link and the peer. */
    char line[256];
    readPeerLine(channel, line, sizeof line);
    if (strcmp(line, "ready") != 0) {
        fprintf(stderr, "the peer said \"%s\"\n", line);
        return 0;
    }
    /* Establishes only after the peer is ready, with the same features it was given. */
    return establish(channel->link, features);
}

int putFaultyPackets(QKLINK link, int32_t first, int32_t good) {
    /* The put side counts no arguments: the packet ends where the caller ends it. */
    if (!QKPutFunction(link, "EvaluatePacket", 1) || !QKPutFunction(link, "f", 3) ||
        !QKPutInteger(link, 1) || !QKPutInteger(link, 2) || !QKEndPacket(link))
        return 0;
    /* Whole packets EvaluatePacket[first + i]; a `good` of zero or less puts none. */
    for (int32_t i = 0; i < good; ++i)
        if (!QKPutFunction(link, "EvaluatePacket", 1) || !QKPutInteger(link, first + i) ||
            !QKEndPacket(link))
            return 0;
    return 1;
}

int channelSend(Channel* channel) {
    /* Restarted so the read that follows has the whole guard time. */
    restartDeadline(kHangGuardSeconds);
    return QKEndPacket(channel->link) && QKFlush(channel->link);
}

int channelClose(Channel* channel) {
    int status = 0;
    if (channel->link) QKClose(channel->link);
    channel->link = NULL;
    /* Positive only when a peer was spawned; -1 stays the result if it exits by a signal or not
       before the deadline. */
    if (channel->peer > 0) {
        status = -1;
        restartDeadline(kHangGuardSeconds);
        while (!pastDeadline()) {
            int raw = 0;
            /* Polls without blocking every 5 ms until the deadline, then kills the peer and reaps
               it. */
            pid_t done = waitpid(channel->peer, &raw, WNOHANG);
            if (done == channel->peer) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                channel->peer = -1;
                break;
            }
            usleep(5000);
        }
        if (channel->peer > 0) {
            kill(channel->peer, SIGKILL);
            waitpid(channel->peer, NULL, 0);
            channel->peer = -1;
        }
    }
    if (channel->peerOut >= 0) close(channel->peerOut);
    channel->peerOut = -1;
    /* Null for loopback, since the yielder was never created there. */
    if (channel->yielder) QKDestroyYieldFunction(channel->yielder);
    channel->yielder = NULL;
    return status;
}

void channelRun(QKENV env, const char* transport, const char* peerProgram,
                void (*part)(Channel* channel, const char* transport)) {
    Channel channel;
    checkSetCase("opening over %s", transport);
    if (CHECK(channelOpen(&channel, env, transport, NULL, peerProgram))) part(&channel, transport);
    checkSetCase("closing over %s", transport);
    CHECK_INT(channelClose(&channel), 0);
}
