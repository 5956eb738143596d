/* Numbers at the limits of what a link carries, as a C program meets them, over the transport of
 * argument 1 (with the echo peer of argument 2 for a device, built on the interface named by
 * argument 3, "i1" or "i2"): every number-type code of this build arrives exact; a code that is
 * none fails and leaves the link as it was; a long double beyond the range of the double that
 * carries it fails with QKERR_NUMBER_OVERFLOW before anything of it goes, one below that range
 * rounds, and one that travels as an extended value arrives exact, and fails only when read as
 * a narrower type. Every case ends with the rest of its packet read back. */

#include "Channel.h"
#include "Check.h"
#include "corvinet/corvinet.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

/* Whether long doubles travel as extended values: from an interface-2 end to one that takes
 * them in binary (itself over loopback, or an interface-2 peer). Elsewhere they go as doubles. */
static int extendedTravels;

/* A machine number as the binary-number functions take it: the bytes of its native type. */
typedef union {
    unsigned char byte;
    int16_t shortValue;
    int32_t intValue;
    float floatValue;
    double doubleValue;
    long double longDouble;
    unsigned char bytes[16];
} Number;

/* Puts Codes[code, number] with QKPutBinaryNumber and reads it back with QKGetBinaryNumber in
 * the same code. */
static void everyCodeOfTheBuildArrivesExact(Channel* channel, const char* transport) {
    static const struct {
        const char* name;
        int32_t code;
        size_t size;
        Number value;
    } cases[] = {
#ifdef CORVINET_INTERFACE_1
        {"QKNUMBER_I1_BYTE", QKNUMBER_I1_BYTE, 1, {.byte = 200}},
        {"QKNUMBER_I1_SHORT", QKNUMBER_I1_SHORT, 2, {.shortValue = -32768}},
        {"QKNUMBER_I1_INT", QKNUMBER_I1_INT, 4, {.intValue = INT32_MIN}},
        {"QKNUMBER_I1_LONG", QKNUMBER_I1_LONG, 4, {.intValue = INT32_MAX}},
        {"QKNUMBER_I1_FLOAT", QKNUMBER_I1_FLOAT, 4, {.floatValue = FLT_MAX}},
        {"QKNUMBER_I1_DOUBLE", QKNUMBER_I1_DOUBLE, 8, {.doubleValue = DBL_TRUE_MIN}},
        {"QKNUMBER_I1_LONGDOUBLE", QKNUMBER_I1_LONGDOUBLE, 8, {.doubleValue = -DBL_MAX}},
#else
        {"QKNUMBER_I2_BYTE", QKNUMBER_I2_BYTE, 1, {.byte = 255}},
        {"QKNUMBER_I2_SHORT", QKNUMBER_I2_SHORT, 2, {.shortValue = 32767}},
        {"QKNUMBER_I2_INTEGER", QKNUMBER_I2_INTEGER, 4, {.intValue = INT32_MIN}},
        {"QKNUMBER_I2_FLOAT", QKNUMBER_I2_FLOAT, 4, {.floatValue = -FLT_TRUE_MIN}},
        {"QKNUMBER_I2_DOUBLE", QKNUMBER_I2_DOUBLE, 8, {.doubleValue = DBL_MAX}},
        /* A value a double holds, so that it is exact whichever way it travels. */
        {"QKNUMBER_I2_EXTENDED", QKNUMBER_I2_EXTENDED, 10, {.longDouble = -0.1875L}},
        {"QKNUMBER_I1_SHORT on interface 2", QKNUMBER_I1_SHORT, 2, {.shortValue = -2}},
        {"QKNUMBER_I1_LONG on interface 2", QKNUMBER_I1_LONG, 4, {.intValue = 123456789}},
        {"QKNUMBER_I1_FLOAT on interface 2", QKNUMBER_I1_FLOAT, 4, {.floatValue = 0.375f}},
        {"QKNUMBER_I1_LONGDOUBLE on interface 2",
         QKNUMBER_I1_LONGDOUBLE,
         8,
         {.doubleValue = 1e-300}},
#endif
    };
    QKLINK link = channel->link;
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        checkSetCase("%s arrives exact over %s", cases[c].name, transport);
        if (!CHECK(QKPutFunction(link, "Codes", 2) && QKPutInteger(link, cases[c].code) &&
                   QKPutBinaryNumber(link, &cases[c].value, cases[c].code) && channelSend(channel)))
            return;
        int32_t code = 0;
        Number back;
        memset(&back, 0, sizeof back);
        CHECK(QKCheckFunction(link, "Codes", NULL) && QKGetInteger(link, &code));
        CHECK_INT(code, cases[c].code);
        if (CHECK(QKGetBinaryNumber(link, &back, cases[c].code)))
            CHECK(memcmp(&back, &cases[c].value, cases[c].size) == 0);
        CHECK(QKNewPacket(link));
        CHECK_INT(QKError(link), 0);
    }
}

/* Codes that are no number type of this build: every binary-number put refuses them with
 * QKERR_BAD_TOKEN and every getter with QKERR_GET_SEQUENCE, and the packet goes on as if they
 * had not been asked for. */
static void codesThatAreNoNumberTypeLeaveTheLink(Channel* channel, const char* transport) {
    static const struct {
        const char* name;
        int32_t code;
    } cases[] = {
        {"no number code: 0", 0},
        {"no number code: 127", 127},
        {"above a byte: 256", 256},
        {"above a byte: 300", 300},
        {"negative", -1},
        {"a number byte of no build: 0x80", 0x80},
        {"a number byte of no build sized by its bits: 0x84", 0x84},
        {"a number byte of no build: 0x88", 0x88},
        {"a number byte of no build sized by the converter: 200", 200},
        {"a number byte of no build: 0xFF", 0xFF},
#ifdef CORVINET_INTERFACE_1
        {"an interface-2 code: QKNUMBER_I2_EXTENDED", QKNUMBER_I2_EXTENDED},
        {"an interface-2 code: QKNUMBER_I2_INTEGER", QKNUMBER_I2_INTEGER},
        {"an interface-2 code: QKNUMBER_I2_DOUBLE", QKNUMBER_I2_DOUBLE},
#endif
    };
    QKLINK link = channel->link;
    const int32_t list[3] = {1, 2, 3};
    const int32_t matrix[4] = {4, 5, 6, 7};
    const int32_t dims[2] = {2, 2};
    Number value;
    memset(&value, 0, sizeof value);
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        const int32_t code = cases[c].code;
        checkSetCase("putting code %s over %s", cases[c].name, transport);
        CHECK(QKPutFunction(link, "Codes", 3));
        CHECK_INT(QKPutBinaryNumber(link, &value, code), 0);
        CHECK_INT(QKError(link), QKERR_BAD_TOKEN);
        CHECK_INT(QKClearError(link), 1);
        CHECK(QKPutInteger(link, 7));
        CHECK_INT(QKPutBinaryNumberList(link, list, 3, code), 0);
        CHECK_INT(QKError(link), QKERR_BAD_TOKEN);
        CHECK_INT(QKClearError(link), 1);
        CHECK(QKPutIntegerList(link, list, 3));
        CHECK_INT(QKPutBinaryNumberArray(link, matrix, dims, NULL, 2, code), 0);
        CHECK_INT(QKError(link), QKERR_BAD_TOKEN);
        CHECK_INT(QKClearError(link), 1);
        CHECK(QKPutIntegerArray(link, matrix, dims, NULL, 2));
        if (!CHECK(channelSend(channel))) return;

        checkSetCase("getting code %s over %s", cases[c].name, transport);
        CHECK(QKCheckFunction(link, "Codes", NULL));
        CHECK_INT(QKGetBinaryNumber(link, &value, code), 0);
        CHECK_INT(QKError(link), QKERR_GET_SEQUENCE);
        CHECK_INT(QKClearError(link), 1);
        int32_t seven = 0;
        CHECK(QKGetInteger(link, &seven));
        CHECK_INT(seven, 7);

        void* data = NULL;
        int32_t count = 0;
        CHECK_INT(QKGetBinaryNumberList(link, &data, &count, code), 0);
        CHECK_INT(QKError(link), QKERR_GET_SEQUENCE);
        CHECK_INT(QKClearError(link), 1);
        int32_t* numbers = NULL;
        if (CHECK(QKGetIntegerList(link, &numbers, &count))) {
            CHECK_INT(count, 3);
            CHECK(count == 3 && memcmp(numbers, list, sizeof list) == 0);
            QKDisownIntegerList(link, numbers, count);
        }

        int32_t* gotDims = NULL;
        char** heads = NULL;
        int32_t depth = 0;
        CHECK_INT(QKGetBinaryNumberArray(link, &data, &gotDims, &heads, &depth, code), 0);
        CHECK_INT(QKError(link), QKERR_GET_SEQUENCE);
        CHECK_INT(QKClearError(link), 1);
        if (CHECK(QKGetIntegerArray(link, &numbers, &gotDims, &heads, &depth))) {
            CHECK_INT(depth, 2);
            CHECK(memcmp(numbers, matrix, sizeof matrix) == 0);
            QKDisownIntegerArray(link, numbers, gotDims, heads, depth);
        }
        CHECK(QKNewPacket(link));
        CHECK_INT(QKError(link), 0);
    }
}

/* Long doubles at and beyond the edges of the double range. Half a step of the largest double
 * above it is the midpoint to the next power of two, which rounds (to even) beyond the range. */
static const struct {
    const char* name;
    long double value;
} kLongDoubles[] = {
    {"the largest long double", LDBL_MAX},
    {"the most negative long double", -LDBL_MAX},
    {"twice the largest double", 2.0L * DBL_MAX},
    {"half a step above the largest double, which rounds beyond it", DBL_MAX + 0x1p970L},
    {"a quarter step above the largest double, which rounds to it", DBL_MAX + 0x1p969L},
    {"the largest double", DBL_MAX},
    {"the smallest normal long double", LDBL_MIN},
    {"the smallest long double", LDBL_TRUE_MIN},
    {"the smallest negative long double", -LDBL_TRUE_MIN},
    {"the smallest double", DBL_TRUE_MIN},
    {"a third, to the last bit of a long double", 1.0L / 3},
    {"infinity", INFINITY},
    {"negative infinity", -INFINITY},
};

/* Whether the value goes at all, and what arrives: itself as an extended value, else the
 * double nearest to it. */
static int longDoubleGoes(long double value) {
    return extendedTravels || !isinf((double)value) || isinf(value);
}
static long double longDoubleArrives(long double value) {
    return extendedTravels ? value : (long double)(double)value;
}

enum LongDoublePut { kOneNumber, kArray };

/* Puts Value[case, x] with x the long double alone or inside an array of three; where x cannot
 * go the put fails with QKERR_NUMBER_OVERFLOW, and Value[case] arrives. */
static void longDoublesGoWholeOrNotAtAll(Channel* channel, const char* transport) {
    static const struct {
        const char* name;
        enum LongDoublePut put;
    } puts[] = {{"QKPutLongDouble", kOneNumber}, {"QKPutLongDoubleArray", kArray}};
    QKLINK link = channel->link;
    for (size_t p = 0; p < sizeof puts / sizeof puts[0]; ++p) {
        for (size_t c = 0; c < sizeof kLongDoubles / sizeof kLongDoubles[0]; ++c) {
            checkSetCase("%s of %s over %s", puts[p].name, kLongDoubles[c].name, transport);
            const long double value = kLongDoubles[c].value;
            const int goes = longDoubleGoes(value);
            const long double leaves[3] = {1.5L, value, -2.5L};
            const int32_t dims[1] = {3};
            CHECK(QKPutFunction(link, "Value", goes ? 2 : 1) && QKPutInteger(link, (int32_t)c));
            const int32_t put = puts[p].put == kOneNumber
                                    ? QKPutLongDouble(link, value)
                                    : QKPutLongDoubleArray(link, leaves, dims, NULL, 1);
            CHECK_INT(put, goes);
            CHECK_INT(QKError(link), goes ? 0 : QKERR_NUMBER_OVERFLOW);
            CHECK_INT(QKClearError(link), 1);
            if (!CHECK(channelSend(channel))) return;

            int32_t count = 0;
            int32_t number = -1;
            CHECK(QKCheckFunction(link, "Value", &count) && QKGetInteger(link, &number));
            CHECK_INT(count, goes ? 2 : 1);
            CHECK_INT(number, (int32_t)c);
            if (goes && puts[p].put == kOneNumber) {
                long double back = 0;
                if (CHECK(QKGetLongDouble(link, &back))) CHECK(back == longDoubleArrives(value));
            } else if (goes) {
                long double* back = NULL;
                int32_t* backDims = NULL;
                char** heads = NULL;
                int32_t depth = 0;
                if (CHECK(QKGetLongDoubleArray(link, &back, &backDims, &heads, &depth))) {
                    CHECK(depth == 1 && backDims[0] == 3);
                    CHECK(back[0] == 1.5L && back[2] == -2.5L);
                    CHECK(back[1] == longDoubleArrives(value));
                    QKDisownLongDoubleArray(link, back, backDims, heads, depth);
                }
            }
            CHECK(QKNewPacket(link));
            CHECK_INT(QKError(link), 0);
        }
    }
}

#ifndef CORVINET_INTERFACE_1
static int32_t getDouble(QKLINK link) {
    double value = 0;
    return QKGetDouble(link, &value);
}
static int32_t getFloat(QKLINK link) {
    float value = 0;
    return QKGetFloat(link, &value);
}
static int32_t getInteger(QKLINK link) {
    int32_t value = 0;
    return QKGetInteger(link, &value);
}
static int32_t getString(QKLINK link) {
    const char* text = NULL;
    const int32_t got = QKGetString(link, &text);
    if (got) QKDisownString(link, text);
    return got;
}

/* An extended value beyond the double range arrives whole; a getter of a narrower type refuses
 * it with QKERR_NUMBER_OVERFLOW and leaves it for the next getter, and the long double getter
 * reads it exact at the end. */
static void extendedValuesFailOnlyAsNarrowerTypes(Channel* channel, const char* transport) {
    static const struct {
        const char* name;
        int32_t (*get)(QKLINK);
    } narrower[] = {
        {"QKGetDouble", getDouble},
        {"QKGetFloat", getFloat},
        {"QKGetInteger", getInteger},
        {"QKGetString", getString},
    };
    QKLINK link = channel->link;
    for (size_t v = 0; v < sizeof kLongDoubles / sizeof kLongDoubles[0]; ++v) {
        const long double value = kLongDoubles[v].value;
        if (!isinf((double)value) || isinf(value)) continue;
        const char* name = kLongDoubles[v].name;
        checkSetCase("%s over %s", name, transport);
        if (!CHECK(QKPutFunction(link, "Value", 1) && QKPutLongDouble(link, value) &&
                   channelSend(channel)))
            return;
        CHECK(QKCheckFunction(link, "Value", NULL));
        for (size_t g = 0; g < sizeof narrower / sizeof narrower[0]; ++g) {
            checkSetCase("%s read with %s over %s", name, narrower[g].name, transport);
            CHECK_INT(narrower[g].get(link), 0);
            CHECK_INT(QKError(link), QKERR_NUMBER_OVERFLOW);
            CHECK_INT(QKClearError(link), 1);
        }
        checkSetCase("%s read with QKGetLongDouble over %s", name, transport);
        long double back = 0;
        if (CHECK(QKGetLongDouble(link, &back))) CHECK(back == value);
        CHECK(QKNewPacket(link));
        CHECK_INT(QKError(link), 0);
    }
}
#endif

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* transport = argv[1];
    const char* peer = argc > 2 ? argv[2] : "";
    const char* peerBuild = argc > 3 ? argv[3] : "";
#ifdef CORVINET_INTERFACE_1
    (void)peerBuild;
    extendedTravels = 0;
#else
    extendedTravels = !isDeviceTransport(transport) || strcmp(peerBuild, "i2") == 0;
#endif
    QKENV env = QKInitialize(NULL);
    if (!CHECK(env != NULL)) return checkResult();
    channelRun(env, transport, peer, everyCodeOfTheBuildArrivesExact);
    channelRun(env, transport, peer, codesThatAreNoNumberTypeLeaveTheLink);
    channelRun(env, transport, peer, longDoublesGoWholeOrNotAtAll);
#ifndef CORVINET_INTERFACE_1
    if (extendedTravels) channelRun(env, transport, peer, extendedValuesFailOnlyAsNarrowerTypes);
#endif
    QKDeinitialize(env);
    return checkResult();
}
