// The get side on bytes fed straight into a loopback link: the order rules of the getters, and
// damaged or hostile input.

#include "WireFixture.h"

#include <string>

namespace corvinet::testing {
namespace {

using namespace std::string_literals;

// Adds nothing to LoopbackTest; every test here works on that fixture's link, writing to it with
// the put calls or feed and reading it back through the getters.
class GetSide : public LoopbackTest {};

TEST_F(GetSide, TypeDoesNotConsumeAndArgCountMovesToTheHead) {
    feed("\"\x44"
         "A~\x41"
         "s\n");
    // Asked twice, QKGetType gives the same answer, so it only looks at the token; the string is
    // still there for QKGetString.
    EXPECT_EQ(QKGetType(link), QKTOK_STRING);
    EXPECT_EQ(QKGetType(link), QKTOK_STRING);
    const char* s = nullptr;
    ASSERT_TRUE(QKGetString(link, &s));
    EXPECT_STREQ(s, "s");
    // Each string a getter hands out is given back with QKDisownString once it has been checked.
    QKDisownString(link, s);

    // The std::string literal suffix keeps the embedded zero bytes of the argument; a plain C
    // string would end at the first of them.
    feed("F\x41#\x44"
         "A~\x41"
         "f\xE4\x01\x00\x00\x00\n"s);
    EXPECT_EQ(QKGetType(link), QKTOK_FUNCTION);
    int32_t n = 0;
    // Taking the argument count consumes the function token and leaves the reader at its head,
    // which QKGetType then reports as a symbol.
    ASSERT_TRUE(QKGetArgCount(link, &n));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(QKGetType(link), QKTOK_SYMBOL);
    // The head is not a function, so asking its argument count is out of order: the call returns 0
    // and sets QKERR_GET_SEQUENCE.
    EXPECT_EQ(QKGetArgCount(link, &n), 0);
    EXPECT_EQ(QKError(link), QKERR_GET_SEQUENCE);
}

TEST_F(GetSide, NextSkipsTheRestOfAToken) {
    feed("\"\x46"
         "A~\x43"
         "abc\n#\x44"
         "A~\x41"
         "x\n");
    EXPECT_EQ(QKGetNext(link), QKTOK_STRING);
    char first[2];
    int32_t copied = 0;
    // Only two of the string's three bytes are copied, so part of the token is left unread.
    ASSERT_TRUE(QKGetRawData(link, reinterpret_cast<unsigned char*>(first), 2, &copied));
    EXPECT_EQ(copied, 2);
    // QKGetNext throws away the unread byte and lands on the symbol that follows.
    EXPECT_EQ(QKGetNext(link), QKTOK_SYMBOL);
    EXPECT_TRUE(QKCheckSymbol(link, "x"));
}

TEST_F(GetSide, NumbersFromEveryForm) {
    int32_t i = 0;
    feed("+\x45"
         "B~\x42"
         "42\n");
    ASSERT_TRUE(QKGetInteger(link, &i));
    EXPECT_EQ(i, 42);

    const double half = 2.5;
    // The double's eight bytes are copied in host byte order after the leading byte; QKGetInteger
    // turns 2.5 into 2.
    feed("\xF6"s + std::string(reinterpret_cast<const char*>(&half), 8) + "\n");
    ASSERT_TRUE(QKGetInteger(link, &i));
    EXPECT_EQ(i, 2);

    feed("I3 -17\n");
    ASSERT_TRUE(QKGetInteger(link, &i));
    EXPECT_EQ(i, -17);

    // A packed run of three integers reads as three integer tokens.
    feed("P\x43\xE4\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\n"s);
    // Each element of the run is offered by QKGetNext as its own integer token, in the order 1, 2,
    // 3, and reading all three sets no error.
    for (int32_t expected = 1; expected <= 3; ++expected) {
        EXPECT_EQ(QKGetNext(link), QKTOK_INTEGER);
        ASSERT_TRUE(QKGetInteger(link, &i));
        EXPECT_EQ(i, expected);
    }
    EXPECT_EQ(QKError(link), 0);
}

TEST_F(GetSide, NumberThatDoesNotFitCanBeReadAgain) {
    // 3.0e10 is above the int32_t maximum of 2147483647, so it cannot be read as an integer.
    QKPutDouble(link, 3.0e10);
    int32_t i = 0;
    EXPECT_EQ(QKGetInteger(link, &i), 0);
    EXPECT_EQ(QKError(link), QKERR_NUMBER_OVERFLOW);
    // The failed read leaves the token in place, so once the error is cleared the same number is
    // read as a double.
    ASSERT_TRUE(QKClearError(link));
    double d = 0;
    ASSERT_TRUE(QKGetDouble(link, &d));
    EXPECT_EQ(d, 3.0e10);
}

TEST_F(GetSide, TextOfNumbersAndEncodings) {
    QKPutInteger(link, -1234);
    const char* s = nullptr;
    // An integer token read with QKGetString yields its decimal text, sign included.
    ASSERT_TRUE(QKGetString(link, &s));
    EXPECT_STREQ(s, "-1234");
    QKDisownString(link, s);

    QKPutInteger(link, 1234567);
    int32_t n = 0;
    ASSERT_TRUE(QKBytesToGet(link, &n));
    EXPECT_EQ(n, 7);
    // digits is zero-filled and one byte longer than the 7 bytes copied, so it stays a terminated
    // C string for EXPECT_STREQ.
    char digits[8] = {};
    int32_t copied = 0;
    ASSERT_TRUE(QKGetData(link, digits, 7, &copied));
    EXPECT_STREQ(digits, "1234567");

    feed("\"\x47"
         "C~\x42\x00"
         "A\x03\xB1\n"s);
    // QKBytesToGet counts the 7 bytes of the text form, backslash escape included, and QKGetData
    // can take them in pieces of 3 and 4 that join into one string.
    ASSERT_TRUE(QKBytesToGet(link, &n));
    EXPECT_EQ(n, 7);
    char text[8] = {};
    ASSERT_TRUE(QKGetData(link, text, 3, &copied));
    ASSERT_TRUE(QKGetData(link, text + 3, 4, &copied));
    EXPECT_STREQ(text, "A\\:03B1");

    // Terminators may be a comma or a carriage return.
    feed("#\x44"
         "A~\x41"
         "a,#\x44"
         "A~\x41"
         "b\r");
    // Both symbols are read with no error, so either byte closes a token.
    EXPECT_TRUE(QKCheckSymbol(link, "a"));
    EXPECT_TRUE(QKCheckSymbol(link, "b"));
    EXPECT_EQ(QKError(link), 0);
}

TEST_F(GetSide, NewPacketSkipsWhatIsOwed) {
    // The first packet nests f, which has three arguments, one of them the function g[y], inside
    // ReturnPacket; a second packet follows it.
    QKPutFunction(link, "ReturnPacket", 1);
    QKPutFunction(link, "f", 3);
    QKPutInteger(link, 1);
    QKPutString(link, "skipped");
    QKPutFunction(link, "g", 1);
    QKPutSymbol(link, "y");
    QKEndPacket(link);
    QKPutFunction(link, "TextPacket", 1);
    QKPutString(link, "hello");
    QKEndPacket(link);

    int32_t n = 0;
    EXPECT_TRUE(QKCheckFunction(link, "ReturnPacket", &n));
    EXPECT_TRUE(QKCheckFunction(link, "f", &n));
    EXPECT_EQ(QKGetNext(link), QKTOK_INTEGER);
    // Only f's head and first argument have been read; QKNewPacket skips the string, the whole of
    // g[y] and the packet's end, so the next check starts at TextPacket.
    ASSERT_TRUE(QKNewPacket(link));
    EXPECT_TRUE(QKCheckFunction(link, "TextPacket", &n));
    EXPECT_TRUE(QKCheckString(link, "hello"));
    EXPECT_EQ(QKError(link), 0);
}

TEST_F(GetSide, TakeLastKeepsTheLastExpressionsOfThePacket) {
    QKPutFunction(link, "f", 3);
    QKPutInteger(link, 1);
    QKPutFunction(link, "g", 1);
    QKPutSymbol(link, "y");
    QKPutString(link, "last");
    QKEndPacket(link);
    QKPutSymbol(link, "next");
    QKEndPacket(link);

    int32_t n = 0;
    EXPECT_TRUE(QKCheckFunction(link, "f", &n));
    // f owes three arguments; keeping only the last one skips the integer and all of g[y], so the
    // string comes next.
    ASSERT_TRUE(QKTakeLast(link, 1));
    EXPECT_TRUE(QKCheckString(link, "last"));

    // A negative count is refused before it reads on into the next packet.
    EXPECT_FALSE(QKTakeLast(link, -1));
    EXPECT_EQ(QKError(link), QKERR_GET_SEQUENCE);
    ASSERT_TRUE(QKClearError(link));
    // The symbol of the next packet is still there, so the refused call consumed nothing.
    EXPECT_TRUE(QKCheckSymbol(link, "next"));
}

TEST_F(GetSide, FirstErrorSticks) {
    feed("\x01");
    EXPECT_EQ(QKGetNext(link), 0);
    EXPECT_EQ(QKError(link), QKERR_INCONSISTENT_DATA);
    // QKSetError cannot replace a standing error with 0: it returns 0, and the next read still
    // fails with the first error.
    EXPECT_EQ(QKSetError(link, 0), 0);
    EXPECT_EQ(QKGetNext(link), 0);
    EXPECT_EQ(QKError(link), QKERR_INCONSISTENT_DATA);
}

// Input that breaks the wire format: a clear error, no read past the token, no allocation sized
// by the peer.
TEST_F(GetSide, DamagedInput) {
    // name labels the case in the trace, bytes are fed raw to a fresh link, and error is the code
    // the reading loop must end with.
    struct Case {
        const char* name;
        std::string bytes;
        int error;
    } cases[] = {
        {"byte outside the table", "Q", QKERR_INCONSISTENT_DATA},
        {"zero type byte", "\0"s, QKERR_DESTROYED},
        {"end of packet inside an expression",
         "F\x42#\x44"
         "A~\x41"
         "f\n]",
         QKERR_END_OF_PACKET},
        {"newline where an argument is owed",
         "F\x41#\x44"
         "A~\x41"
         "f\n\n",
         QKERR_END_OF_PACKET},
        {"count beyond 32 bits", "\"99999999999 A~", QKERR_INCONSISTENT_DATA},
        {"count not ended by a blank", "F12x", QKERR_INCONSISTENT_DATA},
        {"length shorter than the text header",
         "\"\x42"
         "A~\n",
         QKERR_INCONSISTENT_DATA},
        {"B count disagreeing with the length",
         "\"\x45"
         "B~\x41"
         "ab\n",
         QKERR_INCONSISTENT_DATA},
        {"C length of an odd byte count",
         "\"\x46"
         "C~ \x00\x41\x42\n"s,
         QKERR_INCONSISTENT_DATA},
        {"A count above the bytes",
         "\"\x44"
         "A~\x45"
         "a\n",
         QKERR_INCONSISTENT_DATA},
        {"unknown element encoding",
         "\"\x44"
         "Z~\x41"
         "a\n",
         QKERR_INCONSISTENT_DATA},
        {"missing terminator",
         "#\x44"
         "A~\x41"
         "ax",
         QKERR_INCONSISTENT_DATA},
        {"huge length that never arrives", "\"2000000000 B~ abc", QKERR_ABORTED},
        {"packed run of a type that is not a number", "P\x42+", QKERR_INCONSISTENT_DATA},
        {"binary number of unknown size", "\xC8\x00\n"s, QKERR_INCONSISTENT_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The link is opened again for each case before its bytes are fed.
        open(nullptr);
        feed(c.bytes);
        const char* s = nullptr;
        // At most eight reads: a function has its argument count taken and any other token is
        // tried as a string. The loop stops at the first error, and the bound ends a case that
        // never errors.
        for (int i = 0; i < 8 && QKError(link) == 0; ++i) {
            if (QKGetNext(link) == QKTOK_FUNCTION) {
                int32_t n;
                QKGetArgCount(link, &n);
            } else if (QKGetString(link, &s)) {
                QKDisownString(link, s);
            }
        }
        // On a mismatch the link's own message is printed next to the codes.
        EXPECT_EQ(QKError(link), c.error) << QKErrorMessage(link);
    }
}

// A packet that ends where an expression is still owed is over: once the error is cleared,
// QKNewPacket has nothing of it left to skip and the next packet arrives whole, however the
// reader was walking the packet (a function, either view of an array) and whichever call met
// its end.
TEST_F(GetSide, ShortPacketLeavesTheNextPacketWhole) {
    // An array of three leaves cut after two: its frame as this library writes it, then the
    // two leaves as single tokens.
    const int32_t leaves[] = {1, 2, 3};
    const int32_t dims[] = {3};
    ASSERT_TRUE(QKPutIntegerArray(link, leaves, dims, nullptr, 1));
    std::string array = wire();
    // rfind finds the last packed run, which holds the leaves; everything before it is the array's
    // frame. The run is replaced by two single integers, so the packet ends one leaf short.
    const std::size_t run = array.rfind("P\x43\xE4");
    ASSERT_NE(run, std::string::npos) << "the leaves go out as one packed run";
    array = array.substr(0, run) + "\xE4\x01\x00\x00\x00\n\xE4\x02\x00\x00\x00\n"s;

    // f[1] whose f announces two arguments.
    const std::string kShortFunction = "F\x42#\x44"
                                       "A~\x41"
                                       "f\n\xE4\x01\x00\x00\x00\n]"s;

    // kTyped walks the packet with the typed getters, kRaw with the raw ones, kSkip jumps straight
    // to QKNewPacket, and kReady asks QKReady partway through.
    enum class Walk { kTyped, kRaw, kSkip, kReady };
    struct Case {
        const char* name;
        std::string packet;
        Walk walk;
    } cases[] = {
        {"function owing an argument, read", kShortFunction, Walk::kTyped},
        {"function owing an argument, skipped", kShortFunction, Walk::kSkip},
        {"function owing an argument, asked QKReady", kShortFunction, Walk::kReady},
        {"newline where an argument is owed",
         "F\x41#\x44"
         "A~\x41"
         "f\n\n"s,
         Walk::kTyped},
        {"array cut short, read as functions", array + "]", Walk::kTyped},
        {"array cut short, skipped", array + "]", Walk::kSkip},
        {"array cut short, read raw", array + "]", Walk::kRaw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(nullptr);
        // Each case is followed by a whole packet holding only the symbol next, which must still
        // be readable at the end.
        feed(c.packet + "#\x47"
                        "A~\x44"
                        "next\n]");
        switch (c.walk) {
        case Walk::kTyped:
            // Twelve reads are more than the short packet holds, so the loop always reaches its
            // end; the error stops it early.
            for (int i = 0; i < 12 && QKError(link) == 0; ++i) {
                int32_t n = 0;
                if (QKGetNext(link) == QKTOK_FUNCTION) QKGetArgCount(link, &n);
            }
            break;
        case Walk::kRaw:
            for (int i = 0; i < 12 && QKError(link) == 0; ++i) {
                int32_t n = 0;
                unsigned char piece[16];
                const int token = QKGetNextRaw(link);
                // Raw 'A' and 'F' tokens carry an argument count; any other nonzero token is read
                // as data in pieces of at most 16 bytes.
                if (token == 'A' || token == 'F')
                    QKGetRawArgCount(link, &n);
                else if (token != 0 && QKRawBytesToGet(link, &n))
                    QKGetRawData(link, piece, sizeof piece, &n);
            }
            break;
        case Walk::kSkip:
            EXPECT_EQ(QKGetNext(link), QKTOK_FUNCTION);
            // Skipping from inside the short packet fails, because the packet ends while an
            // argument is still owed.
            EXPECT_FALSE(QKNewPacket(link));
            break;
        case Walk::kReady: {
            int32_t n = 0;
            ASSERT_TRUE(QKCheckFunction(link, "f", &n));
            ASSERT_TRUE(QKGetInteger(link, &n));
            EXPECT_TRUE(QKReady(link)) << "an error to report is something to read";
            break;
        }
        }
        // Whatever the walk, the packet ends in QKERR_END_OF_PACKET and nothing of it is left
        // owed; after clearing, QKNewPacket lands on the next packet and reads it whole.
        EXPECT_EQ(QKError(link), QKERR_END_OF_PACKET) << QKErrorMessage(link);
        int32_t owed = -1;
        ASSERT_TRUE(QKExpressionsToGet(link, &owed));
        EXPECT_EQ(owed, 0);
        ASSERT_TRUE(QKClearError(link));
        ASSERT_TRUE(QKNewPacket(link));
        EXPECT_TRUE(QKCheckSymbol(link, "next"));
        EXPECT_EQ(QKError(link), 0) << QKErrorMessage(link);
        // Once the last packet has been read, nothing more is ready.
        EXPECT_FALSE(QKReady(link));
    }
}

// A code whose size works out to 0 bytes (bit 0x08 set, bit 0x10 clear) is a number with no bytes,
// not damage: the token is read whole and the next one follows.
TEST_F(GetSide, ZeroByteNumbersAreTokens) {
    // The first literal is one such number and the second a packed run, which must give two
    // tokens; the literal's length, 2 or 4, shows in the trace.
    for (const std::string& number : {"\xC8\n"s, "P\x42\xC8\n"s}) {
        SCOPED_TRACE(number.size());
        open(nullptr);
        feed(number + "#\x44"
                      "A~\x41"
                      "x\n");
        int tokens = 0;
        // QKGetNextRaw returns the raw code 0xC8 for each zero-byte number; the loop counts them
        // until another token comes.
        while (QKGetNextRaw(link) == 0xC8)
            ++tokens;
        EXPECT_EQ(tokens, number.size() == 2 ? 1 : 2);
        EXPECT_EQ(QKGetRawType(link), QKTOK_SYMBOL);
        const char* name = nullptr;
        ASSERT_TRUE(QKGetSymbol(link, &name)) << QKError(link);
        EXPECT_STREQ(name, "x");
        QKDisownSymbol(link, name);
    }
}

TEST_F(GetSide, ReadyAnswersWithoutWaiting) {
    // With nothing sent, QKReady returns false at once and sets no error.
    EXPECT_FALSE(QKReady(link));
    EXPECT_EQ(QKError(link), 0);
    QKPutInteger(link, 1);
    QKEndPacket(link);
    QKFlush(link);
    // Once the packet is ended and flushed, it can be read.
    EXPECT_TRUE(QKReady(link));
    int32_t i;
    ASSERT_TRUE(QKGetInteger(link, &i));
    // Only the packet's end is left: a separator, so nothing is ready.
    EXPECT_FALSE(QKReady(link));
    EXPECT_EQ(QKError(link), 0);
}

// Whole tokens that lie in memory are read in one move, others byte by byte; wherever a block
// boundary of the stream falls inside a packet, the getters must answer alike and owe alike.
TEST_F(GetSide, EveryBlockBoundaryInsideAPacketReadsAlike) {
    // f has five arguments: g[-7, "text"], the symbol Sym, a list of five integers, a 2 by 3 array
    // of doubles and 2.5.
    auto putPacket = [](QKLINK l) {
        QKPutFunction(l, "f", 5);
        QKPutFunction(l, "g", 2);
        QKPutInteger(l, -7);
        QKPutString(l, "text");
        QKPutSymbol(l, "Sym");
        const int32_t list[] = {1, 2, 3, 4, 5};
        QKPutIntegerList(l, list, 5);
        const int32_t dims[] = {2, 3};
        const double leaves[] = {0.5, 1.5, 2.5, 3.5, 4.5, 5.5};
        QKPutDoubleArray(l, leaves, dims, nullptr, 2);
        QKPutDouble(l, 2.5);
        QKEndPacket(l);
        QKFlush(l);
    };
    // Builds a trace of what each getter returned, each followed by the count QKExpressionsToGet
    // reports; only equal traces count as reading alike.
    auto readPacket = [](QKLINK l) {
        std::string trace;
        auto owed = [&] {
            int32_t n = -1;
            QKExpressionsToGet(l, &n);
            trace += " owed " + std::to_string(n) + ";";
        };
        int32_t n = 0;
        trace += QKCheckFunction(l, "f", &n) ? "f" + std::to_string(n) : "no f";
        owed();
        const char* head = nullptr;
        if (QKGetFunction(l, &head, &n)) {
            trace += std::string(head) + std::to_string(n);
            QKDisownSymbol(l, head);
        }
        owed();
        int32_t i = 0;
        trace += QKGetInteger(l, &i) ? std::to_string(i) : "no integer";
        owed();
        const char* text = nullptr;
        if (QKGetString(l, &text)) {
            trace += text;
            QKDisownString(l, text);
        }
        owed();
        trace += QKCheckSymbol(l, "Sym") ? "Sym" : "no symbol";
        owed();
        int32_t* list = nullptr;
        if (QKGetIntegerList(l, &list, &n)) {
            for (int32_t k = 0; k < n; ++k)
                trace += " " + std::to_string(list[k]);
            QKDisownIntegerList(l, list, n);
        }
        owed();
        double* leaves = nullptr;
        int32_t* dims = nullptr;
        char** heads = nullptr;
        int32_t depth = 0;
        if (QKGetDoubleArray(l, &leaves, &dims, &heads, &depth)) {
            for (int32_t k = 0; k < dims[0] * dims[1]; ++k)
                trace += " " + std::to_string(leaves[k]);
            QKDisownDoubleArray(l, leaves, dims, heads, depth);
        }
        owed();
        double real = 0;
        trace += QKGetDouble(l, &real) ? std::to_string(real) : "no real";
        owed();
        trace += " error " + std::to_string(QKError(l));
        return trace;
    };

    putPacket(link);
    const std::string expected = readPacket(link);
    // After the head of f, 5 are owed. Taking g uses one of them and adds its own 2, which makes
    // 6. Reading -7 brings it back to 5.
    EXPECT_NE(expected.find("f5 owed 5;g2 owed 6;-7 owed 5;"), std::string::npos) << expected;
    EXPECT_NE(expected.find(" error 0"), std::string::npos) << expected;
    const auto block = static_cast<int>(StreamPool::kBlockSize);
    // Padding of 145 lengths, from 140 bytes below the block size to 4 above it, moves the
    // packet's start so that a block boundary falls at each offset in that range; every trace must
    // equal the unpadded one.
    for (int padding = block - 140; padding <= block + 4; ++padding) {
        SCOPED_TRACE(padding);
        open(nullptr);
        feed(std::string(static_cast<std::size_t>(padding), '\n')); // separators between packets
        putPacket(link);
        EXPECT_EQ(readPacket(link), expected);
    }
}

} // namespace
} // namespace corvinet::testing
