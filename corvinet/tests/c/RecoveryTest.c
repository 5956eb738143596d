/* Going on after a fault without losing data, as a C program meets it, over the transport of
 * argument 1 (with the echo peer of argument 2 for a device): a packet that ends short and the
 * packets after it, urgent messages that come before their handler is set, marks still alive
 * when their link ends, a transfer asked for a negative number of bytes, transfers from no
 * source and from a source whose peer dies half way. Under AddressSanitizer any leak or use of
 * freed memory fails the program as well. */

#define _POSIX_C_SOURCE 200809L
#include "Channel.h"
#include "Check.h"
#include "corvinet/corvinet.h"

#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static void sleepFor(int milliseconds) {
    struct timespec wait = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    nanosleep(&wait, NULL);
}

/* Waits until `link` has input or an error (QKReady answers 1 for both), at most until the hang
 * guard runs out. */
static int waitReady(QKLINK link) {
    for (restartDeadline(kHangGuardSeconds); !pastDeadline(); sleepFor(5))
        if (QKReady(link)) return 1;
    return 0;
}

/* Asks for the faulty packets: the echo peer sends them, a loopback link reads back its own. */
static int receiveFaultyPackets(Channel* channel, const char* transport, int32_t first,
                                int32_t good) {
    QKLINK link = channel->link;
    if (!isDeviceTransport(transport)) return putFaultyPackets(link, first, good) && QKFlush(link);
    return QKPutFunction(link, "FaultyPackets", 2) && QKPutInteger(link, first) &&
           QKPutInteger(link, good) && channelSend(channel);
}

/* How the reader meets the end of the short packet, each after its head f and the argument 1. */
enum ShortEndMet { kReadingTheMissingArgument, kSkippingTheRest, kAskingReady, kTransferringF };

/* The short packet's end costs the reader that packet only: once the error is cleared and the
 * packet discarded, every packet after it arrives whole. With nothing after the last good
 * packet, a lost packet would leave the reader waiting until its deadline. */
static void shortPacketLosesNothingAfterIt(Channel* channel, const char* transport) {
    static const struct {
        const char* name;
        enum ShortEndMet met;
        int32_t good;
    } cases[] = {
        {"reading the missing argument, one packet after it", kReadingTheMissingArgument, 1},
        {"reading the missing argument, two packets after it", kReadingTheMissingArgument, 2},
        {"QKNewPacket before the short end", kSkippingTheRest, 1},
        {"QKReady at the short end", kAskingReady, 1},
        {"QKTransferExpression of the cut expression", kTransferringF, 2},
    };
    QKLINK link = channel->link;
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        checkSetCase("short packet over %s: %s", transport, cases[c].name);
        const int32_t first = 42 + 10 * (int32_t)c;
        if (!CHECK(receiveFaultyPackets(channel, transport, first, cases[c].good))) return;
        int32_t count = 0;
        int32_t value = 0;
        CHECK_INT(QKNextPacket(link), 13);
        if (cases[c].met == kTransferringF) {
            CHECK_INT(QKTransferExpression(NULL, link), 0);
        } else {
            CHECK(QKCheckFunction(link, "f", &count));
            CHECK_INT(count, 3);
            CHECK(QKGetInteger(link, &value));
            CHECK_INT(value, 1);
        }
        switch (cases[c].met) {
        case kReadingTheMissingArgument:
            CHECK(QKGetInteger(link, &value));
            CHECK_INT(value, 2);
            CHECK_INT(QKGetInteger(link, &value), 0);
            break;
        case kSkippingTheRest:
            CHECK_INT(QKNewPacket(link), 0);
            break;
        case kAskingReady:
            CHECK(QKGetInteger(link, &value));
            CHECK(waitReady(link));
            break;
        case kTransferringF:
            break;
        }
        CHECK_INT(QKError(link), QKERR_END_OF_PACKET);
        int32_t owed = -1;
        CHECK(QKExpressionsToGet(link, &owed));
        CHECK_INT(owed, 0);
        CHECK_INT(QKClearError(link), 1);
        CHECK_INT(QKNewPacket(link), 1);
        for (int32_t i = 0; i < cases[c].good; ++i) {
            CHECK_INT(QKNextPacket(link), 13);
            value = 0;
            CHECK(QKGetInteger(link, &value));
            CHECK_INT(value, first + i);
            CHECK_INT(QKNewPacket(link), 1);
        }
        CHECK_INT(QKError(link), 0);
        if (QKError(link) != 0) return; /* the stream is out of step: the rest would only echo */
    }
    checkSetCase("a whole packet after the short ones over %s", transport);
    int32_t value = 0;
    if (CHECK(QKPutFunction(channel->link, "g", 1) && QKPutInteger(channel->link, 7) &&
              channelSend(channel)))
        CHECK(QKCheckFunction(link, "g", NULL) && QKGetInteger(link, &value));
    CHECK_INT(value, 7);
    CHECK(QKNewPacket(link));
}

/* What a message handler was handed. Its own thread writes, this one reads. */
static atomic_int delivered;
static atomic_int lastCode;
static atomic_int outOfOrder;

static void recordMessage(QKLINK link, int32_t code, int32_t parameter) {
    (void)link;
    (void)parameter;
    if (code <= atomic_load(&lastCode)) atomic_fetch_add(&outOfOrder, 1);
    atomic_store(&lastCode, code);
    atomic_fetch_add(&delivered, 1);
}

/* Messages that came while the link had no handler reach the handler set afterwards, whichever
 * thread it runs on. The shared-memory ring keeps the latest eight of a burst; TCP keeps all. */
static void messagesBeforeTheirHandler(Channel* channel, const char* transport) {
    static const struct {
        const char* name;
        int ownThread;
        int32_t first, count;
    } cases[] = {
        {"one message, a handler with a thread of its own", 1, 100, 1},
        {"a burst of 40, a handler with a thread of its own", 1, 10, 40},
#ifndef CORVINET_INTERFACE_1
        {"one message, a handler on this thread", 0, 100, 1},
        {"a burst of 40, a handler on this thread", 0, 10, 40},
#endif
    };
    QKLINK link = channel->link;
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        checkSetCase("messages over %s: %s", transport, cases[c].name);
        const int32_t first = cases[c].first;
        const int32_t last = first + cases[c].count - 1;
        atomic_store(&delivered, 0);
        atomic_store(&lastCode, 0);
        atomic_store(&outOfOrder, 0);
        if (!CHECK(QKPutFunction(link, "Messages", 2) && QKPutInteger(link, first) &&
                   QKPutInteger(link, cases[c].count) && channelSend(channel)))
            return;
        CHECK(QKCheckFunction(link, "Messages", NULL));
        CHECK(QKNewPacket(link));
        int ready = 0;
        for (restartDeadline(kHangGuardSeconds); !ready && !pastDeadline();) {
            ready = QKMessageReady(link);
            if (!ready) sleepFor(5);
        }
        CHECK(ready);
        /* Long enough for the device's watcher to have seen the message with no handler set. */
        sleepFor(100);
        CHECK_INT(atomic_load(&delivered), 0);

#ifdef CORVINET_INTERFACE_1
        QKMessageHandlerObject handler = QKCreateMessageHandler(channel->env, recordMessage, NULL);
#else
        QKMessageHandlerObject handler =
            cases[c].ownThread ? QKCreateMessageHandler(channel->env, recordMessage, NULL)
                               : QKCreateMessageHandler0(channel->env, recordMessage, NULL);
#endif
        if (!CHECK(handler != NULL)) return;
        CHECK_INT(QKSetMessageHandler(link, handler), 1);
        /* A handler on this thread is handed its messages while this thread waits on the link. */
        for (restartDeadline(kHangGuardSeconds); atomic_load(&lastCode) != last && !pastDeadline();
             sleepFor(5))
            if (!cases[c].ownThread) QKReady(link);
        CHECK_INT(atomic_load(&lastCode), last);
        CHECK(atomic_load(&delivered) >= 1 && atomic_load(&delivered) <= cases[c].count);
        CHECK_INT(atomic_load(&outOfOrder), 0);
        CHECK_INT(QKMessageReady(link), 0);
        CHECK_INT(QKError(link), 0);
        QKSetMessageHandler(link, NULL);
        QKDestroyMessageHandler(handler);
    }
}

/* Blocks handed out by the allocator of an environment of its own, and not given back yet. */
static long liveBlocks;

static void* countingAllocate(size_t size) {
    ++liveBlocks;
    return malloc(size);
}

static void countingFree(void* memory) {
    if (memory) --liveBlocks;
    free(memory);
}

enum MarkEnd { kCloseWithMarks, kDestroyOneThenClose, kCloseOriginalOfDuplicate, kEndWithMarks };

/* A link ending gives back the marks made on it, and the stream blocks they pin: after QKEnd
 * every block of the environment's allocator has come back. */
static void marksEndWithTheirLink(const char* transport, const char* peer) {
    static const struct {
        const char* name;
        enum MarkEnd end;
    } cases[] = {
        {"a mark alive at QKClose", kCloseWithMarks},
        {"one of two marks destroyed, then QKClose", kDestroyOneThenClose},
        {"a mark on a duplicate, its original closed first", kCloseOriginalOfDuplicate},
        {"a mark alive when QKEnd closes the link", kEndWithMarks},
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        checkSetCase("marks over %s: %s", transport, cases[c].name);
        unsigned char block[QK_PARAMETERS_SIZE];
        QKNewParameters(block, 7, QKNewParameters(NULL, 0, 0) >> 16);
        QKSetAllocParameter(block, countingAllocate, countingFree);
        liveBlocks = 0;
        QKENV env = QKBegin(block);
        if (!CHECK(env != NULL)) return;
        Channel channel;
        if (!CHECK(channelOpen(&channel, env, transport, NULL, peer))) {
            channelClose(&channel);
            QKEnd(env);
            continue;
        }
        QKLINK link = channel.link;
        QKLINK reader = link;
        int32_t error = 0;
        if (cases[c].end == kCloseOriginalOfDuplicate) {
            reader = QKDuplicateLink(link, "copy", &error);
            CHECK(reader != NULL);
        }
        /* Enough to fill more than one stream block, so that the marks pin several. */
        CHECK(QKPutFunction(link, "List", 3000));
        for (int32_t i = 0; i < 3000; ++i)
            QKPutInteger(link, i);
        CHECK(channelSend(&channel));
        int32_t value = -1;
        if (reader) {
            CHECK(QKCheckFunction(reader, "List", NULL));
            QKMARK early = QKCreateMark(reader);
            CHECK(QKGetInteger(reader, &value) && QKGetInteger(reader, &value));
            QKMARK later = QKCreateMark(reader);
            CHECK(early != NULL && later != NULL);
            /* The marks work before their link ends. */
            CHECK(QKSeekMark(reader, early, 1) == early && QKGetInteger(reader, &value));
            CHECK_INT(value, 1);
            if (cases[c].end == kDestroyOneThenClose) QKDestroyMark(reader, early);
        }
        switch (cases[c].end) {
        case kCloseWithMarks:
        case kDestroyOneThenClose:
            CHECK_INT(QKClose(link), 1);
            break;
        case kCloseOriginalOfDuplicate:
            CHECK_INT(QKClose(link), 1);
            if (reader) CHECK_INT(QKClose(reader), 1);
            break;
        case kEndWithMarks:
            break;
        }
        QKEnd(env);
        channel.link = NULL; /* closed above, or by QKEnd */
        CHECK_INT(channelClose(&channel), 0);
        CHECK_INT(liveBlocks, 0);
    }
}

#ifndef CORVINET_INTERFACE_1 /* QKTransfer0 is an interface-2 function */
/* A negative byte count moves nothing and says why on both links; the data stays to be read. */
static void negativeTransferIsAnError(Channel* channel, const char* transport) {
    QKLINK link = channel->link;
    checkSetCase("QKTransfer0 over %s", transport);
    if (!CHECK(QKPutFunction(link, "h", 1) && QKPutInteger(link, 9) && channelSend(channel)))
        return;
    CHECK(waitReady(link));
    int32_t error = 0;
    QKLINK destination = QKLoopbackOpen(channel->env, &error);
    if (!CHECK(destination != NULL)) return;
    static const struct {
        const char* name;
        int toLoopback;
        int32_t count;
        int32_t result, error;
    } cases[] = {
        {"-1 bytes, discarded", 0, -1, 0, QKERR_GET_SEQUENCE},
        {"-1 bytes to a loopback link", 1, -1, 0, QKERR_GET_SEQUENCE},
        {"the most negative count to a loopback link", 1, INT32_MIN, 0, QKERR_GET_SEQUENCE},
        {"no bytes", 1, 0, 1, 0},
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        checkSetCase("QKTransfer0 over %s: %s", transport, cases[c].name);
        QKLINK to = cases[c].toLoopback ? destination : NULL;
        CHECK_INT(QKTransfer0(to, link, cases[c].count), cases[c].result);
        CHECK_INT(QKError(link), cases[c].error);
        if (to) CHECK_INT(QKError(to), cases[c].error);
        QKClearError(link);
        QKClearError(destination);
    }
    checkSetCase("QKTransfer0 over %s: the packet after the refused transfers", transport);
    int32_t value = 0;
    CHECK(QKCheckFunction(link, "h", NULL) && QKGetInteger(link, &value));
    CHECK_INT(value, 9);
    CHECK(QKNewPacket(link));
    CHECK_INT(QKReady(destination), 0);
    QKClose(destination);
}
#endif

static int32_t transferExpressionFromNothing(QKLINK destination) {
    return QKTransferExpression(destination, NULL);
}
static int32_t transferLoopbackFromNothing(QKLINK destination) {
    return QKTransferToEndOfLoopbackLink(destination, NULL);
}
#ifndef CORVINET_INTERFACE_1
static int32_t transferBytesFromNothing(QKLINK destination) {
    return QKTransfer0(destination, NULL, 4);
}
#endif

/* A transfer from no link at all fails with QKERR_GET_SEQUENCE on its destination, which goes
 * on once the error is cleared; without a destination it touches nothing. */
static void transferFromNoSource(Channel* channel, const char* transport) {
    static const struct {
        const char* name;
        int32_t (*transfer)(QKLINK destination);
        int toLink;
    } cases[] = {
        {"QKTransferExpression onto the link", transferExpressionFromNothing, 1},
        {"QKTransferExpression onto no link", transferExpressionFromNothing, 0},
        {"QKTransferToEndOfLoopbackLink onto the link", transferLoopbackFromNothing, 1},
#ifndef CORVINET_INTERFACE_1
        {"QKTransfer0 onto the link", transferBytesFromNothing, 1},
#endif
    };
    QKLINK link = channel->link;
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        checkSetCase("transfer from no source over %s: %s", transport, cases[c].name);
        CHECK_INT(cases[c].transfer(cases[c].toLink ? link : NULL), 0);
        CHECK_INT(QKError(link), cases[c].toLink ? QKERR_GET_SEQUENCE : 0);
        CHECK_INT(QKClearError(link), 1);
        int32_t value = 0;
        if (CHECK(QKPutFunction(link, "t", 1) && QKPutInteger(link, (int32_t)c) &&
                  channelSend(channel)))
            CHECK(QKCheckFunction(link, "t", NULL) && QKGetInteger(link, &value));
        CHECK_INT(value, (int32_t)c);
        CHECK(QKNewPacket(link));
        CHECK_INT(QKError(link), 0);
    }
}

/* The echo peer, for the parts that open a second channel. */
static const char* peerProgram;

/* Reads back from `link` f[first, first + 1, ...] with `count` arguments. */
static void expectCountingFunction(QKLINK link, int32_t first, int32_t count) {
    int32_t arguments = -1;
    CHECK(QKCheckFunction(link, "f", &arguments));
    CHECK_INT(arguments, count);
    int32_t mismatches = 0;
    for (int32_t i = 0; i < arguments; ++i) {
        int32_t value = 0;
        if (!QKGetInteger(link, &value) || value != first + i) ++mismatches;
    }
    CHECK_INT(mismatches, 0);
    CHECK(QKNewPacket(link));
}

/* A transfer whose source's peer dies before the whole expression has arrived fails on the
 * source, and the destination stays as it was: it gets QKERR_ABORTED, which QKClearError takes
 * back, and not a byte of the expression, so that its next packet arrives whole. The source is a
 * device link (over shared memory for a loopback destination); an expression that arrives whole
 * crosses to the destination and back. */
static void transferFromADyingSource(Channel* channel, const char* transport) {
    static const struct {
        const char* name;
        int32_t sent; /* arguments of f sent before the peer dies; -1: nothing */
        int whole;    /* the peer sends f with all its arguments and lives on */
    } cases[] = {
        {"the peer dies before the expression", -1, 0},
        {"the peer dies after the head and two arguments", 2, 0},
        {"the peer dies inside an expression longer than the link's buffers", 3000, 0},
        {"an expression longer than the link's buffers arrives whole", 3000, 1},
    };
    const char* sourceTransport = isDeviceTransport(transport) ? transport : "shmem";
    QKLINK link = channel->link;
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        checkSetCase("transfer from a dying source over %s: %s", transport, cases[c].name);
        const int32_t first = 100 * (int32_t)(c + 1);
        Channel source;
        if (CHECK(channelOpen(&source, channel->env, sourceTransport, NULL, peerProgram))) {
            QKLINK from = source.link;
            if (cases[c].whole) {
                CHECK(QKPutFunction(from, "f", cases[c].sent));
                for (int32_t i = 0; i < cases[c].sent; ++i)
                    QKPutInteger(from, first + i);
            } else {
                CHECK(QKPutFunction(from, "DieMidExpression", 2) && QKPutInteger(from, first) &&
                      QKPutInteger(from, cases[c].sent));
            }
            CHECK(channelSend(&source));
            const int32_t transferred = QKTransferExpression(link, from);
            if (cases[c].whole) {
                CHECK_INT(transferred, 1);
                CHECK_INT(QKError(link), 0);
                if (CHECK(channelSend(channel))) expectCountingFunction(link, first, cases[c].sent);
            } else {
                CHECK_INT(transferred, 0);
                const int32_t sourceError = QKError(from);
                CHECK(sourceError == QKERR_LINK_DIED || sourceError == QKERR_PEER_CLOSED);
                CHECK_INT(QKError(link), QKERR_ABORTED);
                CHECK_INT(QKClearError(link), 1);
                if (CHECK(QKPutFunction(link, "f", 1) && QKPutInteger(link, first) &&
                          channelSend(channel)))
                    expectCountingFunction(link, first, 1);
            }
        }
        CHECK_INT(channelClose(&source), 0);
        CHECK_INT(QKError(link), 0);
        if (QKError(link) != 0) return; /* out of step: the rest would only echo */
    }
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* transport = argv[1];
    const char* peer = argc > 2 ? argv[2] : "";
    peerProgram = peer;
    QKENV env = QKInitialize(NULL);
    if (!CHECK(env != NULL)) return checkResult();
    channelRun(env, transport, peer, shortPacketLosesNothingAfterIt);
    if (isDeviceTransport(transport)) channelRun(env, transport, peer, messagesBeforeTheirHandler);
#ifndef CORVINET_INTERFACE_1
    channelRun(env, transport, peer, negativeTransferIsAnError);
#endif
    channelRun(env, transport, peer, transferFromNoSource);
    channelRun(env, transport, peer, transferFromADyingSource);
    QKDeinitialize(env);
    marksEndWithTheirLink(transport, peer);
    return checkResult();
}
