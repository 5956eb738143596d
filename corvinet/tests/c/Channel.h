#ifndef CORVINET_TESTS_C_CHANNEL_H
#define CORVINET_TESTS_C_CHANNEL_H

/* A link to put expressions on and get them back from, as a C program has it: a loopback link
 * (what it puts it reads back), or a link over one of the device plug-ins to the echo peer, a
 * second process that sends every packet back (EchoPeer.c). Either way a test puts a packet,
 * calls channelSend and reads the packet from the same link.
 *
 * Every wait is bounded by a yield function with a deadline, so a broken peer fails a test
 * instead of hanging it. The deadline guards against a hang and never judges speed: it lies
 * kHangGuardSeconds ahead, long enough for a heavily loaded machine. */

#include "corvinet/corvinet.h"

#include <sys/types.h>

typedef struct {
    QKENV env;
    QKLINK link;
    QKYieldFunctionObject yielder;
    pid_t peer;  /* -1 without one */
    int peerOut; /* the peer's standard output */
} Channel;

/* The transports a program is run over: "loopback", "shmem" or "tcp". */
int isDeviceTransport(const char* transport);

/* Opens a channel on `env` over `transport`. `features` null: both ends negotiate; otherwise
 * both establish with that feature string. `peerProgram` is the echo peer (unused for
 * loopback). 1 on success; 0 after printing why. */
int channelOpen(Channel* channel, QKENV env, const char* transport, const char* features,
                const char* peerProgram);
/* Ends the packet just put and flushes it; 1 on success. */
int channelSend(Channel* channel);
/* Closes the link and waits for the peer to end; the peer's exit status (0 for loopback), or -1
 * when it did not end in time. */
int channelClose(Channel* channel);

/* Runs one part of a test program on a channel of its own over `transport` (negotiated, with the
 * echo peer `peerProgram` for a device), so that a fault one part leaves on its link does not
 * hide what the others find. Opening and closing are checked as cases of their own. */
void channelRun(QKENV env, const char* transport, const char* peerProgram,
                void (*part)(Channel* channel, const char* transport));

/* Puts what a faulty peer sends: EvaluatePacket[f[1, 2]] whose f announces three arguments, so
 * that the packet ends where one more is owed, then `good` whole packets EvaluatePacket[first],
 * EvaluatePacket[first + 1], ...; each packet ended, nothing flushed. 1 when all went out. */
int putFaultyPackets(QKLINK link, int32_t first, int32_t good);

enum { kHangGuardSeconds = 60 };

/* The deadline that yield functions stop waits at, some seconds from now. */
void restartDeadline(int seconds);
int pastDeadline(void);
int32_t stopAtDeadline(QKLINK link, QKYieldParameters parameters);

#endif
