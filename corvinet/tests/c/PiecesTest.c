/* Text tokens read in pieces into a caller's buffer, as a C program reads them: QKGetData and
 * QKGetRawData in the usual loop "until a piece comes back short", and the character getters
 * with buffers too small for the next character. Run over one transport (argument 1: loopback,
 * shmem or tcp; argument 2: the echo peer); every case checks that the token after the one read
 * in pieces is still there for an ordinary getter. */

#include "Channel.h"
#include "Check.h"
#include "corvinet/corvinet.h"

#include <stdlib.h>
#include <string.h>

static Channel channel;

/* Puts f["hello", "world"] and reads its head; the first argument is next. */
static int sendHelloWorld(void) {
    QKLINK link = channel.link;
    if (!CHECK(QKPutFunction(link, "f", 2) && QKPutString(link, "hello") &&
               QKPutString(link, "world") && channelSend(&channel)))
        return 0;
    int32_t count = 0;
    return CHECK(QKCheckFunction(link, "f", &count)) && CHECK_INT(count, 2);
}

/* The rest of the packet after the first argument: "world", then its end. */
static void expectWorldNext(void) {
    QKLINK link = channel.link;
    const char* text = NULL;
    if (CHECK(QKGetString(link, &text))) CHECK_TEXT(text, "world");
    QKDisownString(link, text);
    CHECK_INT(QKError(link), 0);
    CHECK(QKNewPacket(link));
}

/* QKGetData and QKGetRawData after QKBytesToGet deliver the string as 7-bit text; without it,
 * as it lies on the wire (its element encoding, identifier and count: "A~E"). */
static void dataInPieces(void) {
    static const struct {
        const char* name;
        int raw;
        int counted; /* QKBytesToGet first */
        int32_t room;
        const char* expected;
    } cases[] = {
        {"data, counted, a piece per 5 bytes", 0, 1, 5, "hello"},
        {"data, counted, a piece per 2 bytes", 0, 1, 2, "hello"},
        {"data, counted, one piece", 0, 1, 64, "hello"},
        {"data, counted, a piece per byte", 0, 1, 1, "hello"},
        {"raw data, counted, a piece per 5 bytes", 1, 1, 5, "hello"},
        {"data as it lies on the wire, a piece per 4 bytes", 0, 0, 4, "A~Ehello"},
        {"raw data as it lies on the wire, a piece per 8 bytes", 1, 0, 8, "A~Ehello"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        checkSetCase("%s", cases[i].name);
        if (!sendHelloWorld()) continue;
        QKLINK link = channel.link;
        int32_t count = -1;
        if (cases[i].counted && CHECK(QKBytesToGet(link, &count))) CHECK_INT(count, 5);
        char text[64] = "";
        size_t length = 0;
        int32_t copied = 0;
        int calls = 0;
        do {
            char piece[64];
            copied = -1;
            int ok = cases[i].raw
                         ? QKGetRawData(link, (unsigned char*)piece, cases[i].room, &copied)
                         : QKGetData(link, piece, cases[i].room, &copied);
            if (!CHECK(ok) || !CHECK(copied >= 0 && length + (size_t)copied < sizeof text)) break;
            memcpy(text + length, piece, (size_t)copied);
            length += (size_t)copied;
        } while (copied == cases[i].room && ++calls < 64);
        text[length] = '\0';
        CHECK_TEXT(text, cases[i].expected);
        /* Once the token is complete there is none in hand: a further piece is empty. */
        copied = -1;
        CHECK(QKGetData(link, text, sizeof text, &copied));
        CHECK_INT(copied, 0);
        CHECK(QKGetRawData(link, (unsigned char*)text, sizeof text, &copied));
        CHECK_INT(copied, 0);
        expectWorldNext();
    }
}

/* One piece at `width` (7, 8 or 16) into `out`; its result, with the bytes or characters
 * copied and the characters left. */
static int getPiece(int width, void* out, int32_t room, int32_t* copied, int32_t* left) {
    QKLINK link = channel.link;
    int32_t characters = 0;
    switch (width) {
    case 7:
        return QKGet7BitCharacters(link, left, out, room, copied, &characters);
    case 8:
        return QKGet8BitCharacters(link, left, out, room, copied, '?');
    default:
        return QKGet16BitCharacters(link, left, out, room, copied);
    }
}

/* The string a, alpha, b, minus, c in pieces of `room`; when the next character does not fit,
 * the call fails with QKERR_NO_ROOM, changes nothing, and a piece with room for 64 goes on. */
static void charactersInPieces(void) {
    static const char* const sent = "a\\:03B1b\\:2212c";
    static const struct {
        int width;
        int32_t room;
        const char* pieces; /* what each call gives, '|' between calls, '!' for "no room" */
    } cases[] = {
        {7, 4, "a|!|\\:03B1b\\:2212c"},
        {7, 5, "a|!|\\:03B1b\\:2212c"},
        {7, 6, "a|\\:03B1|b|\\:2212|c"},
        {7, 0, "!|a\\:03B1b\\:2212c"},
        {8, 0, "!|a?b?c"},
        {8, 2, "a?|b?|c"},
        {16, 0, "!|a\\:03B1b\\:2212c"},
        {16, 3, "a\\:03B1b|\\:2212c"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        checkSetCase("%d-bit characters, room for %d", cases[i].width, (int)cases[i].room);
        QKLINK link = channel.link;
        if (!CHECK(QKPutFunction(link, "g", 2) && QKPutString(link, sent) &&
                   QKPutSymbol(link, "next") && channelSend(&channel)) ||
            !CHECK(QKCheckFunction(link, "g", NULL)))
            continue;
        char pieces[256] = "";
        int32_t left = -1;
        int32_t room = cases[i].room;
        for (int calls = 0; left != 0 && calls < 16; ++calls) {
            char16_t buffer[64];
            int32_t copied = -1;
            if (calls > 0) strcat(pieces, "|");
            if (!getPiece(cases[i].width, buffer, room, &copied, &left)) {
                CHECK_INT(QKError(link), QKERR_NO_ROOM);
                CHECK_TEXT(QKErrorMessage(link), "the buffer has no room for the next character");
                CHECK_INT(copied, 0);
                if (!CHECK(QKClearError(link))) break;
                strcat(pieces, "!");
                room = 64;
                continue;
            }
            CHECK(copied > 0);
            /* 16-bit pieces are written as 7-bit text, to compare them as one. */
            char* end = pieces + strlen(pieces);
            if (cases[i].width == 16) {
                const char16_t* from = buffer;
                for (int32_t k = 0; k < copied; ++k, ++from)
                    QKConvertCharacter(*from, &end);
                *end = '\0';
            } else {
                memcpy(end, buffer, (size_t)copied);
                end[copied] = '\0';
            }
        }
        CHECK_TEXT(pieces, cases[i].pieces);
        CHECK_INT(left, 0);
        /* The string is complete: a further QKGetData gives nothing, and the next character
         * piece is the next token's, the symbol, as a loop over the arguments expects. */
        char spare[8];
        int32_t copied = -1;
        CHECK(QKGetData(link, spare, sizeof spare, &copied));
        CHECK_INT(copied, 0);
        left = -1;
        if (CHECK(QKGet7BitCharacters(link, &left, spare, sizeof spare - 1, &copied, NULL))) {
            spare[copied] = '\0';
            CHECK_TEXT(spare, "next");
        }
        CHECK_INT(left, 0);
        CHECK_INT(QKError(link), 0);
        CHECK(QKNewPacket(link));
    }
}

/* Reads the current text token whole with the character getter of `width` in pieces of
 * `room`, written as 7-bit text into `out`; 0 when a call fails. */
static int readCharacters(int width, int32_t room, char* out, size_t size) {
    size_t length = 0;
    int32_t left = -1;
    for (int calls = 0; left != 0 && calls < 64; ++calls) {
        char16_t buffer[16];
        int32_t copied = -1;
        if (!CHECK(getPiece(width, buffer, room, &copied, &left)) || !CHECK(copied > 0)) return 0;
        char escaped[96];
        char* end = escaped;
        if (width == 16) {
            for (int32_t k = 0; k < copied; ++k)
                QKConvertCharacter(buffer[k], &end);
        } else {
            memcpy(escaped, buffer, (size_t)copied);
            end += copied;
        }
        if (!CHECK(length + (size_t)(end - escaped) < size)) return 0;
        memcpy(out + length, escaped, (size_t)(end - escaped));
        length += (size_t)(end - escaped);
    }
    out[length] = '\0';
    return CHECK_INT(left, 0);
}

/* The arguments of f["hello", "a\:03B1b", "world"] one after another, each in the loop "until
 * no character is left": a token is never read as empty, nor one skipped. */
static void argumentsOneAfterAnother(void) {
    static const int widths[] = {7, 8, 16};
    static const int32_t rooms[] = {1, 5, 6, 64};
    for (size_t w = 0; w < sizeof widths / sizeof widths[0]; ++w)
        for (size_t r = 0; r < sizeof rooms / sizeof rooms[0]; ++r) {
            const int width = widths[w];
            if (width == 7 && rooms[r] < 6) continue; /* the escape needs six bytes */
            checkSetCase("three arguments, %d-bit characters, room for %d", width, (int)rooms[r]);
            QKLINK link = channel.link;
            if (!CHECK(QKPutFunction(link, "f", 3) && QKPutString(link, "hello") &&
                       QKPutString(link, "a\\:03B1b") && QKPutString(link, "world") &&
                       channelSend(&channel)) ||
                !CHECK(QKCheckFunction(link, "f", NULL)))
                continue;
            const char* expected[] = {"hello", width == 8 ? "a?b" : "a\\:03B1b", "world"};
            for (int i = 0; i < 3; ++i) {
                char text[64];
                if (readCharacters(width, rooms[r], text, sizeof text))
                    CHECK_TEXT(text, expected[i]);
            }
            CHECK_INT(QKError(link), 0);
            CHECK(QKNewPacket(link));
        }
}

/* A packet's last token read to its end in full pieces, then QKNewPacket: the next packet's
 * token is the current one again, and QKGetData reads it without a QKGetType first. */
static void dataAcrossPackets(void) {
    checkSetCase("QKGetData on the packet after one that ended with a full piece");
    QKLINK link = channel.link;
    if (!CHECK(QKPutString(link, "abcd") && channelSend(&channel) && QKPutString(link, "wxyz") &&
               channelSend(&channel)))
        return;
    char piece[4];
    int32_t copied = -1;
    CHECK(QKBytesToGet(link, &copied));
    CHECK_INT(copied, 4);
    CHECK(QKGetData(link, piece, 4, &copied));
    CHECK_INT(copied, 4);
    CHECK(QKGetData(link, piece, 4, &copied));
    CHECK_INT(copied, 0);
    CHECK(QKNewPacket(link));
    copied = -1;
    /* As it lies on the wire: the element encoding, the identifier, the count, the text. */
    char wire[16] = "";
    CHECK(QKGetData(link, wire, sizeof wire - 1, &copied));
    CHECK_INT(copied, 7);
    if (copied > 0) wire[copied] = '\0';
    CHECK_TEXT(wire, "A~Dwxyz");
    CHECK_INT(QKError(link), 0);
    CHECK(QKNewPacket(link));
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* transport = argv[1];
    QKENV env = QKInitialize(NULL);
    if (!CHECK(env != NULL)) return checkResult();
    if (CHECK(channelOpen(&channel, env, transport, NULL, argc > 2 ? argv[2] : ""))) {
        dataInPieces();
        charactersInPieces();
        argumentsOneAfterAnother();
        dataAcrossPackets();
    }
    checkSetCase("closing");
    CHECK_INT(channelClose(&channel), 0);
    QKDeinitialize(env);
    return checkResult();
}
