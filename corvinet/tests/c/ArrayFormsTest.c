/* Arrays of every element type, with the default head and with heads of their own, put and got
 * back under the features a link may be established with: over a loopback link every format set
 * that the feature options accept (each non-empty set of the formats 1, 2, 3 and 7) with and
 * without the array form, and between two processes over a device with the features that leave
 * the plain form only. Argument 1: loopback, shmem or tcp; argument 2: the echo peer. */

#include "ArrayKinds.h"
#include "Channel.h"
#include "Check.h"
#include "corvinet/corvinet.h"

#include <stdio.h>
#include <string.h>

typedef struct {
    const char* name;
    int32_t depth;
    int32_t dims[3];
    const char* heads[3]; /* null: the default head, List */
} Shape;

static const Shape shapes[] = {
    {"a row, default head", 1, {3, 0, 0}, {NULL, NULL, NULL}},
    {"a 2x3 matrix, own heads", 2, {2, 3, 0}, {"Matrix", "Row", NULL}},
    {"a 2x2x2 block, mixed heads", 3, {2, 2, 2}, {"Block", NULL, "Cell"}},
};

/* Puts Array[kind, array] of `shape`, sends it and reads it back; checks what came. */
static void roundTrip(Channel* channel, int kind, const Shape* shape) {
    QKLINK link = channel->link;
    double values[8];
    for (int i = 0; i < 8; ++i)
        values[i] = 7 + i;
    if (!CHECK(QKPutFunction(link, "Array", 2)) || !CHECK(QKPutInteger(link, kind)) ||
        !CHECK(putArrayOfKind(link, kind, values, shape->dims, shape->heads, shape->depth)) ||
        !CHECK(channelSend(channel))) {
        fprintf(stderr, "  put: %s\n", QKErrorMessage(link));
        return;
    }
    int32_t got = -1;
    double leaves[8] = {0};
    int32_t dims[8] = {0};
    char heads[8][32];
    int32_t depth = 0;
    if (!CHECK(QKCheckFunction(link, "Array", NULL)) || !CHECK(QKGetInteger(link, &got)) ||
        !CHECK(getArrayOfKind(link, kind, leaves, 8, dims, heads, &depth))) {
        fprintf(stderr, "  get: %s\n", QKErrorMessage(link));
        QKClearError(link);
        QKNewPacket(link);
        return;
    }
    CHECK_INT(got, kind);
    if (!CHECK_INT(depth, shape->depth)) return;
    int32_t count = 1;
    for (int32_t level = 0; level < depth; ++level) {
        CHECK_INT(dims[level], shape->dims[level]);
        CHECK_TEXT(heads[level], shape->heads[level] ? shape->heads[level] : "List");
        count *= shape->dims[level];
    }
    for (int32_t i = 0; i < count; ++i)
        CHECK_INT((long long)leaves[i], 7 + i);
    CHECK_INT(QKError(link), 0);
    CHECK(QKNewPacket(link));
}

static void everyKindAndShape(Channel* channel, const char* features) {
    for (int kind = 0; kind < kArrayKinds; ++kind)
        for (size_t s = 0; s < sizeof shapes / sizeof shapes[0]; ++s) {
            checkSetCase("features \"%s\", %s array, %s", features ? features : "negotiated",
                         arrayKindName(kind), shapes[s].name);
            roundTrip(channel, kind, &shapes[s]);
        }
}

/* One channel with `features`, every kind and shape over it. */
static void withFeatures(QKENV env, const char* transport, const char* features, const char* peer) {
    Channel channel;
    checkSetCase("opening with \"%s\"", features ? features : "negotiated");
    if (CHECK(channelOpen(&channel, env, transport, features, peer)))
        everyKindAndShape(&channel, features);
    checkSetCase("closing with \"%s\"", features ? features : "negotiated");
    CHECK_INT(channelClose(&channel), 0);
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* transport = argv[1];
    const char* peer = argc > 2 ? argv[2] : "";
    QKENV env = QKInitialize(NULL);
    if (!CHECK(env != NULL)) return checkResult();
    withFeatures(env, transport, NULL, peer);
#ifdef CORVINET_INTERFACE_1
    /* This build opens a loopback link with its own features only. */
    if (!isDeviceTransport(transport)) {
        QKDeinitialize(env);
        return checkResult();
    }
#endif
    /* What a level-2 peer of the older greeting is left with: the plain form only. */
    withFeatures(env, transport, "-formats 7 -decoders 0x70000", peer);
    withFeatures(env, transport, "-formats 2 -decoders 0x40000", peer);
#ifndef CORVINET_INTERFACE_1
    if (!isDeviceTransport(transport)) {
        withFeatures(env, transport, "-formats 7", peer);
        static const unsigned formats[] = {1, 2, 3, 7};
        static const char* const decoders[] = {"0", "0x40000", "0x70000"};
        for (unsigned set = 1; set < 16; ++set)
            for (size_t d = 0; d < sizeof decoders / sizeof decoders[0]; ++d) {
                char features[96];
                int n = snprintf(features, sizeof features, "Corvinet 3 -formats ");
                for (unsigned bit = 0; bit < 4; ++bit)
                    if (set & (1u << bit))
                        n += snprintf(features + n, sizeof features - (size_t)n, "%s%u",
                                      features[n - 1] == ' ' ? "" : ",", formats[bit]);
                snprintf(features + n, sizeof features - (size_t)n, " -decoders %s", decoders[d]);
                withFeatures(env, transport, features, peer);
            }
    }
#endif
    QKDeinitialize(env);
    return checkResult();
}
