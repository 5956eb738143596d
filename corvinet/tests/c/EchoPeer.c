/* The other process of the C programs' device tests. It opens a link from its first argument
 * (an option string), says "ready", establishes (with the feature string of its second
 * argument, or by negotiating when that is "negotiate") and then sends every packet it reads
 * back, until the link ends. A packet Array[kind, array] is read with the array getter of that
 * kind and sent back with the matching put (ArrayKinds.h); any other function, or a string, is
 * copied token by token through the typed getters and puts (an extended value as a long
 * double, any other real as a double). Three requests are answered instead:
 * FaultyPackets[first, good] with the packets of putFaultyPackets (Channel.h),
 * Messages[first, count] with `count` urgent messages of the codes first, first + 1, ... before
 * the packet itself goes back, and DieMidExpression[first, count] with the start of an
 * expression f[first, first + 1, ...] that announces one argument more than the `count` it sends
 * (nothing at all for a negative count), after which the peer ends at once without closing its
 * link, as a crashing program does. Exit status 0 when the link ended after whole packets or
 * such an end, else the step that failed. */

#include "ArrayKinds.h"
#include "Channel.h"
#include "corvinet/corvinet.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int copyExpression(QKLINK from, QKLINK to, int depth);

/* The rest of a function whose count is read: its head, then its arguments. */
static int copyFunction(QKLINK from, QKLINK to, int32_t count, int depth) {
    if (!QKPutNext(to, QKTOK_FUNCTION) || !QKPutArgCount(to, count)) return 0;
    for (int32_t i = 0; i <= count; ++i)
        if (!copyExpression(from, to, depth + 1)) return 0;
    return 1;
}

static int copyExpression(QKLINK from, QKLINK to, int depth) {
    if (depth > 64) return 0;
    /* The token in hand, or the next one once the last is complete. */
    switch (QKGetType(from)) {
    case QKTOK_FUNCTION: {
        int32_t count = 0;
        return QKGetArgCount(from, &count) && copyFunction(from, to, count, depth);
    }
    case QKTOK_SYMBOL: {
        const char* name = NULL;
        if (!QKGetSymbol(from, &name)) return 0;
        int put = QKPutSymbol(to, name);
        QKDisownSymbol(from, name);
        return put;
    }
    case QKTOK_STRING: {
        const char* text = NULL;
        if (!QKGetString(from, &text)) return 0;
        int put = QKPutString(to, text);
        QKDisownString(from, text);
        return put;
    }
    case QKTOK_INTEGER: {
        int32_t value = 0;
        return QKGetInteger(from, &value) && QKPutInteger(to, value);
    }
    case QKTOK_REAL: {
        /* An extended value goes back as one: a double may not hold it. */
        if (QKGetRawType(from) == QKNUMBER_I2_EXTENDED) {
            long double value = 0;
            return QKGetLongDouble(from, &value) && QKPutLongDouble(to, value);
        }
        double value = 0;
        return QKGetDouble(from, &value) && QKPutDouble(to, value);
    }
    default:
        return 0;
    }
}

static int echoArray(QKLINK link) {
    int32_t kind = 0;
    double values[64];
    int32_t dims[8];
    char heads[8][32];
    int32_t depth = 0;
    if (!QKGetInteger(link, &kind) || !getArrayOfKind(link, kind, values, 64, dims, heads, &depth))
        return 0;
    const char* headNames[8];
    for (int32_t i = 0; i < depth && i < 8; ++i)
        headNames[i] = heads[i];
    return QKPutFunction(link, "Array", 2) && QKPutInteger(link, kind) &&
           putArrayOfKind(link, kind, values, dims, headNames, depth);
}

/* The two integers of a request, then what it asks for. */
static int answerRequest(QKLINK link, const char* head) {
    int32_t first = 0;
    int32_t count = 0;
    if (!QKGetInteger(link, &first) || !QKGetInteger(link, &count)) return 0;
    if (strcmp(head, "FaultyPackets") == 0)
        return putFaultyPackets(link, first, count) && QKFlush(link);
    if (strcmp(head, "DieMidExpression") == 0) {
        if (count >= 0 && QKPutFunction(link, "f", count + 1)) {
            for (int32_t i = 0; i < count; ++i)
                QKPutInteger(link, first + i);
            QKFlush(link);
        }
        _exit(0);
    }
    for (int32_t i = 0; i < count; ++i)
        if (!QKPutMessage(link, first + i)) return 0;
    return QKPutFunction(link, head, 2) && QKPutInteger(link, first) && QKPutInteger(link, count) &&
           QKEndPacket(link) && QKFlush(link);
}

/* One packet read and sent back; 0 when the link ended or a step failed. */
static int echoPacket(QKLINK link) {
    const int32_t type = QKGetNext(link);
    if (type == QKTOK_STRING)
        return copyExpression(link, link, 0) && QKEndPacket(link) && QKFlush(link);
    if (type != QKTOK_FUNCTION) return 0;
    int32_t count = 0;
    if (!QKGetArgCount(link, &count)) return 0;
    if (QKGetType(link) == QKTOK_SYMBOL && count == 2) {
        const char* head = NULL;
        if (!QKGetSymbol(link, &head)) return 0;
        if (strcmp(head, "FaultyPackets") == 0 || strcmp(head, "Messages") == 0 ||
            strcmp(head, "DieMidExpression") == 0) {
            int answered = answerRequest(link, head);
            QKDisownSymbol(link, head);
            return answered;
        }
        int array = strcmp(head, "Array") == 0;
        int ok = array ? echoArray(link)
                       : QKPutFunction(link, head, count) && copyExpression(link, link, 1) &&
                             copyExpression(link, link, 1);
        QKDisownSymbol(link, head);
        if (!ok) return 0;
    } else if (!copyFunction(link, link, count, 0)) {
        return 0;
    }
    return QKEndPacket(link) && QKFlush(link);
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    restartDeadline(kHangGuardSeconds);
    QKENV env = QKInitialize(NULL);
    int32_t error = 0;
    QKLINK link = QKOpenString(env, argv[1], &error);
    if (!link) {
        printf("open %d\n", (int)error);
        return 3;
    }
    QKYieldFunctionObject yielder = QKCreateYieldFunction(env, stopAtDeadline, NULL);
    QKSetYieldFunction(link, yielder);
    printf("ready\n");
    fflush(stdout);
    const char* features = strcmp(argv[2], "negotiate") == 0 ? NULL : argv[2];
    if (!(features ? QKEstablishString(link, features) : QKConnect(link))) return 4;
    /* Each packet may be a guard's time in coming: the test program's own waits are bounded. */
    do
        restartDeadline(kHangGuardSeconds);
    while (echoPacket(link));
    /* The test closing its end is the one way this loop is meant to stop. */
    int ended = QKError(link) == QKERR_PEER_CLOSED || QKError(link) == QKERR_LINK_DIED;
    if (!ended) fprintf(stderr, "echo stopped: %s\n", QKErrorMessage(link));
    QKClose(link);
    QKDestroyYieldFunction(yielder);
    QKDeinitialize(env);
    return ended ? 0 : 5;
}
