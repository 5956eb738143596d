/* Ending what was ended already, as a C program may: a second QKClose of a link (over the
 * transport of argument 1, with the echo peer of argument 2 for a device), a second QKDestroy,
 * a close after QKEnd closed every link, one QKDeinitialize more than QKInitialize, and a
 * second QKEnd. Each answers its failure value and touches nothing: under AddressSanitizer any
 * second free or read of freed memory ends the program. */

#include "Channel.h"
#include "Check.h"
#include "corvinet/corvinet.h"

#include <string.h>

static void closeTwice(QKENV env, const char* transport, const char* peer) {
    checkSetCase("QKClose twice over %s", transport);
    Channel channel;
    if (!CHECK(channelOpen(&channel, env, transport, NULL, peer))) {
        channelClose(&channel);
        return;
    }
    QKLINK link = channel.link;
    /* The link works before it is closed. */
    CHECK(QKPutFunction(link, "f", 1) && QKPutInteger(link, 7) && channelSend(&channel));
    int32_t value = 0;
    CHECK(QKCheckFunction(link, "f", NULL) && QKGetInteger(link, &value));
    CHECK_INT(value, 7);
    CHECK_INT(QKClose(link), 1);
    CHECK_INT(QKClose(link), 0);
    channel.link = NULL;
    CHECK_INT(channelClose(&channel), 0);
}

static void duplicateClosedTwice(QKENV env) {
    checkSetCase("a duplicate and its original, each closed twice");
    int32_t error = -1;
    QKLINK link = QKLoopbackOpen(env, &error);
    if (!CHECK(link != NULL)) return;
    QKLINK copy = QKDuplicateLink(link, "copy", &error);
    if (!CHECK(copy != NULL)) {
        QKClose(link);
        return;
    }
    CHECK_INT(QKClose(link), 1);
    CHECK_INT(QKClose(link), 0);
    /* The copy keeps the shared stream after its original went. */
    CHECK(QKPutSymbol(copy, "still") && QKFlush(copy) && QKCheckSymbol(copy, "still"));
    DeviceMainProc device = NULL;
    DeviceStream* stream = NULL;
    CHECK_INT(QKDestroy(copy, &device, &stream), 1);
    CHECK_INT(QKDestroy(copy, &device, &stream), 0);
    CHECK(device == NULL && stream == NULL);
    CHECK_INT(QKClose(copy), 0);
}

static void closeAfterEnd(void) {
    checkSetCase("QKClose after QKEnd closed the link, and QKEnd twice");
    QKENV env = QKBegin(NULL);
    if (!CHECK(env != NULL)) return;
    int32_t error = -1;
    QKLINK first = QKLoopbackOpen(env, &error);
    QKLINK second = QKLoopbackOpen(env, &error);
    CHECK(first != NULL && second != NULL);
    CHECK_INT(QKClose(first), 1);
    QKEnd(env);
    CHECK_INT(QKClose(second), 0);
    CHECK_INT(QKClose(first), 0);
    QKEnd(env);
}

static void deinitializeOnceMore(void) {
    checkSetCase("one QKDeinitialize more than QKInitialize");
    QKENV env = QKInitialize(NULL);
    if (!CHECK(env != NULL)) return;
    CHECK(QKInitialize(NULL) == env);
    CHECK(QKDeinitialize(env) == env);
    CHECK(QKDeinitialize(env) == NULL);
    CHECK(QKDeinitialize(env) == NULL);
    CHECK(QKDeinitialize(env) == NULL);

    checkSetCase("a new process environment after the last one ended");
    QKENV again = QKInitialize(NULL);
    if (!CHECK(again != NULL)) return;
    int32_t error = -1;
    QKLINK link = QKLoopbackOpen(again, &error);
    CHECK(link != NULL);
    CHECK(QKDeinitialize(again) == NULL);
    CHECK_INT(QKClose(link), 0);
    CHECK(QKDeinitialize(again) == NULL);

    checkSetCase("an environment of its own lives until QKEnd");
    QKENV own = QKBegin(NULL);
    if (!CHECK(own != NULL)) return;
    CHECK(QKDeinitialize(own) == own);
    QKEnd(own);
    CHECK(QKDeinitialize(own) == NULL);
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* transport = argv[1];
    const char* peer = argc > 2 ? argv[2] : "";
    QKENV env = QKInitialize(NULL);
    if (!CHECK(env != NULL)) return checkResult();
    closeTwice(env, transport, peer);
    if (!isDeviceTransport(transport)) duplicateClosedTwice(env);
    CHECK(QKDeinitialize(env) == NULL);
    if (!isDeviceTransport(transport)) {
        closeAfterEnd();
        deinitializeOnceMore();
    }
    return checkResult();
}
