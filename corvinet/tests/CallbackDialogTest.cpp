// Yield functions and message handlers on real waits, urgent messages, and the dialogs.

#include "OpenFixture.h"

namespace corvinet {
namespace {

class CallbackTest : public OpenFixture {};

std::atomic<int> rounds{0};
// Answers 0 (keep waiting) on the first two calls and 0x10000 (stop) on the third. It also checks
// that each call passes the sleep value 5 and a count equal to the number of earlier calls: rounds
// goes 0→1 and answers 0, then 1→2 and answers 0, then 2→3 and answers 0x10000.
int32_t stopAfterThree(QKLinkRecord*, QKYieldParameters parameters) {
    EXPECT_EQ(QKSleepYP(parameters), 5);
    EXPECT_EQ(QKCountYP(parameters), rounds.load());
    return ++rounds >= 3 ? 0x10000 : 0;
}

TEST_F(CallbackTest, AYieldFunctionStopsAWaitAndTheLinkStaysPending) {
    // On the calling thread, and on a callback thread of its own.
    for (auto create : {&QKCreateYieldFunction, &QKCreateYieldFunction0}) {
        // rounds is global, so it is reset before each creation function is tried.
        rounds = 0;
        int32_t error = -7;
        QKLINK link = QKOpenString(env, "-linkcreate -linkoptions QKDontInteract", &error);
        ASSERT_NE(link, nullptr);
        QKYieldFunctionObject yielder = create(env, &stopAfterThree, nullptr);
        ASSERT_TRUE(QKSetYieldFunction(link, yielder));
        EXPECT_EQ(QKYieldFunction(link), yielder);
        // The connect waits for a peer, and only the yield function's third answer ends that wait,
        // so the connect fails.
        EXPECT_FALSE(QKConnect(link));
        EXPECT_EQ(rounds, 3);
        EXPECT_EQ(QKError(link), QKERR_UNCONNECTED); // the connect may be tried again
        QKClose(link);
        // Destroying a record hands back the function it held. A destroyed record answers 1 (stop)
        // to any later call, and a second destroy returns null.
        EXPECT_EQ(QKDestroyYieldFunction(yielder), &stopAfterThree);
        EXPECT_EQ(QKCallYieldFunction(yielder, nullptr, nullptr), 1);
        EXPECT_EQ(QKDestroyYieldFunction(yielder), nullptr);
    }
}

// The handler writes these fields from another thread, so they are atomic. code is stored last, so
// once the test sees a non-zero code, the other two fields are already set.
struct Delivered {
    std::atomic<int32_t> code{0}, parameter{0};
    std::atomic<bool> otherThread{false};
    std::thread::id caller;
};
// The handler reaches the running test's record through this pointer. It is set at the start of
// the test and reset to null at its end.
Delivered* delivered = nullptr;
void deliver(QKLinkRecord*, int32_t code, int32_t parameter) {
    delivered->parameter = parameter;
    delivered->otherThread = std::this_thread::get_id() != delivered->caller;
    delivered->code = code;
}

TEST_F(CallbackTest, MessageHandlersRunOnTheirOwnThread) {
    Delivered seen;
    seen.caller = std::this_thread::get_id();
    delivered = &seen;
    int32_t error = -7;
    QKLINK link = QKOpenString(env, "-linkcreate -linkoptions QKDontInteract", &error);
    ASSERT_NE(link, nullptr);
    QKMessageHandlerObject handler = QKCreateMessageHandler(env, &deliver, nullptr);
    ASSERT_TRUE(QKSetMessageHandler(link, handler));
    EXPECT_EQ(QKMessageHandler(link), handler);
    // The handler is run with the message on its own thread, and the message is also kept on the
    // link. That is why the link still reports it as ready and QKGetMessage returns it exactly
    // once.
    EXPECT_TRUE(QKPutMessage(link, 3));
    tessary::testing::waitUntil([&] { return seen.code != 0; });
    EXPECT_EQ(seen.code, 3);
    EXPECT_TRUE(seen.otherThread);
    EXPECT_EQ(QKMessageReady(link), 1);
    int32_t code = 0, parameter = -1;
    EXPECT_EQ(QKGetMessage(link, &code, &parameter), 1);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(QKGetMessage(link, &code, &parameter), 0);
    QKClose(link);
    EXPECT_EQ(QKDestroyMessageHandler(handler), &deliver);
    // A destroyed handler drops the message and answers 0.
    EXPECT_EQ(QKCallMessageHandler(handler, nullptr, 3, 0), 0);
    delivered = nullptr;
}

TEST_F(CallbackTest, ALoopbackLinkKeepsOneMessageWithTheBytesWritten) {
    int32_t error = -7;
    QKLINK link = QKLoopbackOpen(env, &error);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(QKPutInteger(link, 7) && QKPutString(link, "text"));
    ASSERT_TRUE(QKPutMessage(link, 5));
    // QKMessageReady reports the kept code, 5, rather than a flag.
    EXPECT_EQ(QKMessageReady(link), 5);
    int32_t code = 0, parameter = 0;
    EXPECT_EQ(QKGetMessage(link, &code, &parameter), 1);
    EXPECT_EQ(code, 5);
    // The count includes what was still in the output buffer: all of it reads back.
    ASSERT_TRUE(QKFlush(link));
    // Once the output is flushed, the parameter of the interrupt-style message equals the number
    // of bytes waiting to be read.
    EXPECT_EQ(static_cast<std::size_t>(parameter), link->stream.available());
    EXPECT_GT(parameter, 0);
    EXPECT_EQ(QKMessageReady(link), 0);
    EXPECT_EQ(QKGetMessage(link, &code, &parameter), 0);
    ASSERT_TRUE(QKPutMessage(link, 3));
    EXPECT_EQ(QKGetMessage(link, &code, &parameter), 1);
    EXPECT_EQ(parameter, 0); // only interrupts and aborts carry the count
    // A loopback link has no device to hand callbacks to.
    QKYieldFunctionObject yielder = QKCreateYieldFunction(env, &stopAfterThree, nullptr);
    EXPECT_FALSE(QKSetYieldFunction(link, yielder));
    QKDestroyYieldFunction(yielder);
    QKClose(link);
}

// A device whose connect answers from a script and whose input always answers "stopped by the
// yield function" (25), recording what the link sends.
struct StoppingDevice {
    std::vector<int32_t> connectAnswers; // one per connect; 0 once the script runs out
    // Counts DEVICE_CONNECT calls and also indexes the next scripted answer.
    int connects = 0;
    // Collects every output buffer the link hands back, in order.
    std::string sent;
    // The single buffer lent to the link on every get and put of the output buffer.
    uint8_t out[256] = {};

    // handle is the StoppingDevice passed to QKCreate0.
    static int32_t main(void* handle, uint32_t selector, void* a, void* b) {
        auto& d = *static_cast<StoppingDevice*>(handle);
        switch (selector) {
        case DEVICE_CONNECT: {
            // Reads the count before incrementing it. With answers {QKERR_NOT_LISTENING}, the
            // first connect gets that error and the second gets 0.
            std::size_t n = static_cast<std::size_t>(d.connects++);
            return n < d.connectAnswers.size() ? d.connectAnswers[n] : 0;
        }
        // a points to the buffer pointer and b to its byte count. Those bytes are recorded, then
        // control falls through so the same buffer is lent out again empty.
        case DEVICE_PUTOUTBUF:
            d.sent.append(reinterpret_cast<char*>(*static_cast<uint8_t**>(a)),
                          static_cast<std::size_t>(*static_cast<int32_t*>(b)));
            [[fallthrough]];
        case DEVICE_GETOUTBUF:
            *static_cast<uint8_t**>(a) = d.out;
            *static_cast<int32_t*>(b) = sizeof d.out;
            return 0;
        // Every read is stopped, so any exchange that needs an answer from the other side fails.
        case DEVICE_GETINBLOCK:
            return QKERR_ABORTED;
        default:
            return 0;
        }
    }
};

TEST_F(CallbackTest, OnlyTheDevicesConnectMayLeaveALinkPending) {
    struct Case {
        const char* name;
        std::vector<int32_t> connectAnswers;
        int32_t errorAfterFirst;
    };
    // An empty script makes the device's connect succeed. The exchange then starts, its read is
    // stopped, and the link dies instead of staying pending.
    const Case cases[] = {
        {"nobody listens yet", {QKERR_NOT_LISTENING}, QKERR_UNCONNECTED},
        {"a yield stop while connecting", {QKERR_ABORTED}, QKERR_UNCONNECTED},
        {"a yield stop inside the exchange", {}, QKERR_LINK_DIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoppingDevice device;
        device.connectAnswers = c.connectAnswers;
        int32_t error = -7;
        QKLINK link =
            QKCreate0(env, &StoppingDevice::main, reinterpret_cast<DeviceStream*>(&device), &error);
        ASSERT_NE(link, nullptr);
        EXPECT_FALSE(QKConnect(link));
        EXPECT_EQ(QKError(link), c.errorAfterFirst);
        std::string sentFirst = device.sent;
        // A second try starts over only while the link is pending, and then the opening of the
        // exchange is sent once, never into the middle of an earlier one.
        EXPECT_FALSE(QKConnect(link));
        EXPECT_EQ(QKError(link), QKERR_LINK_DIED);
        // The device's connect runs again only if the first try left the link unconnected
        // (pending): 2 calls then, 1 after the link died.
        EXPECT_EQ(device.connects, c.errorAfterFirst == QKERR_UNCONNECTED ? 2 : 1);
        // find equal to rfind means the opening text was sent at most once over both tries.
        EXPECT_EQ(device.sent.find("Corvi net"), device.sent.rfind("Corvi net"));
        if (c.errorAfterFirst == QKERR_LINK_DIED) {
            // A dead link sends nothing more on the second try.
            EXPECT_EQ(device.sent, sentFirst);
        }
        QKDestroy(link, nullptr, nullptr);
    }
}

// ---- Dialogs -----------------------------------------------------------------------------------

// Standard input from /dev/null for the guard's life, so the defaults cannot find a terminal.
class NoTerminal {
public:
    // Keeps a duplicate of the real standard input so the destructor can put it back.
    NoTerminal() : m_saved(dup(STDIN_FILENO)) {
        int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
        // Descriptor 0 now refers to /dev/null. The extra descriptor from open is closed because
        // dup2 has already copied it.
        dup2(null, STDIN_FILENO);
        close(null);
    }
    ~NoTerminal() {
        dup2(m_saved, STDIN_FILENO);
        close(m_saved);
    }

private:
    int m_saved;
};

TEST_F(CallbackTest, TheDefaultDialogsAnswerAsCancelledWithoutATerminal) {
    NoTerminal guard;
    // A dialog function of 1 restores the default for slots 1 to 5.
    for (int slot = 1; slot <= 5; ++slot)
        ASSERT_EQ(QKSetDialogFunction(env, slot, reinterpret_cast<QKProc>(1)), 1);
    // Slot 6 is out of range and is refused with 0.
    EXPECT_EQ(QKSetDialogFunction(env, 6, nullptr), 0);
    EXPECT_EQ(QKRequestToInteract(env, 1), 1);
    EXPECT_EQ(QKAlert(env, "shown on standard error"), 1);
    EXPECT_EQ(QKAlert(env, nullptr), 0);
    // Without a terminal, the confirm answers 0 even though its default is 1.
    EXPECT_EQ(QKConfirm(env, "sure?", 1), 0);
    char response[8] = "xxxxxxx";
    EXPECT_EQ(QKRequest(env, "name: ", response, sizeof response), 0);
    // The request empties the response buffer even though nobody answered.
    EXPECT_STREQ(response, "");
    char* argv[6] = {};
    char buffer[64];
    EXPECT_EQ(QKRequestArgv(env, argv, 6, buffer, sizeof buffer), 0);
    EXPECT_EQ(argv[0], nullptr);
    // A headless program without options fails instead of waiting for an answer.
    int32_t error = -7;
    EXPECT_EQ(QKOpenString(env, "", &error), nullptr);
    EXPECT_EQ(error, QKERR_FEW_ARGUMENTS);
}

// Answers every request with "mylink", truncated by snprintf to the size given.
int32_t answerCreate(QKENV, const char*, char* response, int32_t size) {
    snprintf(response, static_cast<std::size_t>(size), "mylink");
    return 1;
}

TEST_F(CallbackTest, RequestArgvWritesNothingWhenItCannotFitItsWords) {
    // Slot 2 answers with answerCreate and slot 4 goes back to its default. Together they yield
    // the five words checked below.
    QKSetDialogFunction(env, 2, reinterpret_cast<QKProc>(&answerCreate));
    QKSetDialogFunction(env, 4, reinterpret_cast<QKProc>(1));
    struct Case {
        const char* name;
        int32_t capacity;
        int32_t size;
        int32_t words;
    };
    // The five words take 10+10+7+10+7 = 44 bytes with their terminators, so a size of 43 fails
    // and 44 fits. Five pointer slots fit the words without the null end marker, which is written
    // only when a sixth slot exists.
    const Case cases[] = {
        {"room for all", 6, 64, 5},       {"exactly five slots", 5, 64, 5},
        {"four slots", 4, 64, 0},         {"buffer one byte short", 6, 43, 0},
        {"buffer just enough", 6, 44, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Any non-null pointer that the call would never write serves as the untouched marker.
        char* sentinel = reinterpret_cast<char*>(&answerCreate);
        std::vector<char*> argv(8, sentinel);
        std::string buffer(64, '#');
        EXPECT_EQ(QKRequestArgv(env, argv.data(), c.capacity, buffer.data(), c.size), c.words);
        // On failure the buffer keeps all its '#' bytes and argv from index 1 on is untouched.
        // argv[0] is not checked.
        if (c.words == 0) {
            EXPECT_EQ(std::string(buffer), std::string(64, '#'));
            for (int i = 1; i < 8; ++i)
                EXPECT_EQ(argv[static_cast<std::size_t>(i)], sentinel);
            continue;
        }
        for (int i = 0; i < 5; ++i)
            ASSERT_NE(argv[static_cast<std::size_t>(i)], nullptr);
        std::vector<std::string> words(argv.begin(), argv.begin() + 5);
        EXPECT_EQ(words, (std::vector<std::string>{"-corvinet", "-linkname", "mylink", "-linkmode",
                                                   "listen"}));
        EXPECT_EQ(argv[5], c.capacity > 5 ? nullptr : sentinel);
        EXPECT_EQ(argv[6], sentinel);
    }
}

TEST_F(CallbackTest, RefusedInteractionShowsNothing) {
    // The fixture's recorder refuses interaction, so each dialog returns its "not shown" answer:
    // alert 0, request 1, and confirm its default, here 7.
    m_dialogs.interact = 0;
    EXPECT_EQ(QKAlert(env, "hidden"), 0);
    EXPECT_TRUE(m_dialogs.alerts.empty());
    EXPECT_EQ(QKRequest(env, "name: ", nullptr, 0), 1);
    EXPECT_EQ(QKConfirm(env, "sure?", 7), 7);
    m_dialogs.interact = 1;
    // A replaced alert goes back to the default with the value 1.
    EXPECT_EQ(QKAlert(env, "seen"), 1);
    EXPECT_EQ(m_dialogs.alerts, std::vector<std::string>{"seen"});
    // After the reset the alert goes to standard error, so the recorder still holds only "seen".
    QKSetDialogFunction(env, 1, reinterpret_cast<QKProc>(1));
    EXPECT_EQ(QKAlert(env, "on standard error"), 1);
    EXPECT_EQ(m_dialogs.alerts.size(), 1u);
}

TEST_F(CallbackTest, TestPointTwoShowsTheNextExpression) {
    int32_t error = -7;
    QKLINK link = QKLoopbackOpen(env, &error);
    ASSERT_NE(link, nullptr);
    // Writes f[12, "ab"] as one complete packet for the test point to read.
    ASSERT_TRUE(QKPutFunction(link, "f", 2) && QKPutInteger(link, 12) && QKPutString(link, "ab") &&
                QKEndPacket(link));
    EXPECT_EQ(QKTestPoint2(link), 1);
    ASSERT_EQ(m_dialogs.alerts.size(), 1u);
    // Each part is shown as <kind value>: the function head with its argument count, its symbol,
    // the integer and the string.
    EXPECT_EQ(m_dialogs.alerts[0], " <F 2> <# f> <+ 12> <\" ab>");
    QKClose(link);
}

} // namespace
} // namespace corvinet
