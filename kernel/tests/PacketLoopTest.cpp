// The packet loop between a request and its answer: the kernel's messages, its questions to the
// user, packets of other kinds, record lists, requests that must not be sent, link errors and
// the quit.

#include "SessionFixture.h"
#include "expr/LeafNodes.h"

namespace kerneltest {
namespace {

using kernel::CandidateRecords;
using kernel::KernelSession;

// Returns a writer that puts one symbol on the link when the reply is served; it keeps only the
// pointer, so `name` must outlive the reply, as the string literals passed here do.
std::function<void(QKLINK)> SymbolArg(const char* name) {
    return [name](QKLINK link) { QKPutSymbol(link, name); };
}

// Each row gives the reply to one Simplify of x; the answer must stay 1 whatever came before it,
// and only the host's messages may differ. A Message with null text is shown as the general error
// text, so the loop reads on past it to the next packet.
TEST_F(SessionTest, KernelMessagesAreShownOnlyWhenWarningsAreWanted) {
    struct Row {
        const char* name;
        bool showWarnings;
        PipeKernel::Reply reply;
        std::vector<std::string> messages;
    };
    const Row rows[] = {
        {"message and text",
         true,
         Packets({Message("x is a bad name"), ReturnInteger(1)}),
         {"Oskaria returned an error: x is a bad name"}},
        {"message alone: the loop goes on with the packet it read",
         true,
         Packets({Message(nullptr), ReturnInteger(1)}),
         {"Oskaria returned an error: General Corvinet error."}},
        {"two messages",
         true,
         Packets({Message("first"), Message(nullptr), ReturnInteger(1)}),
         {"Oskaria returned an error: first",
          "Oskaria returned an error: General Corvinet error."}},
        {"warnings off", false, Packets({Message("x is a bad name"), ReturnInteger(1)}), {}},
        {"other packets are skipped",
         true,
         Packets({OtherPacket("TextPacket"), OtherPacket("DisplayPacket"), ReturnInteger(1)}),
         {}},
    };
    // Rows share one session and one host, so each row clears the messages and sets its own
    // warning preference before serving.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.messages.clear();
        // The preferences are copied, changed in one field and set back, so the other preferences
        // keep their values from row to row.
        kernel::SessionPrefs prefs = session.Prefs();
        prefs.showWarnings = row.showWarnings;
        session.SetPrefs(prefs);
        // The replies given to Serve answer the following requests in order; one reply here feeds
        // the single Simplify below.
        kernel->Serve({row.reply});
        NodePtr answer = session.Simplify(*Sym("x"));
        EXPECT_EQ(TextOf(answer.get()), "1");
        EXPECT_EQ(host.messages, row.messages);
        EXPECT_TRUE(session.IsConnected());
    }
}

// The question travels inside the answer to Evaluate, and the host's onKernelRequest plays the
// user; a null return stands for Cancel, which the kernel reads back as $Canceled. The last two
// rows get an empty packet: the host is never asked.
TEST_F(SessionTest, TheKernelsQuestionsAreAnsweredOrCancelledAndSomeAreNotAnswered) {
    struct Row {
        const char* name;
        int32_t number;
        bool userAnswers;
        const char* sent; // what the kernel reads back; null: nothing
        bool asked;       // the user saw the question
    };
    const Row rows[] = {
        {"choose an option", 3, true, "chosen", true},
        {"cancelled", 3, false, "$Canceled", true},
        {"edit an expression", 1, false, "$Canceled", true},
        {"select a subexpression", 2, true, "chosen", true},
        {"choose from a list", 5, false, "$Canceled", true},
        {"show a message", 6, true, "chosen", true},
        {"request 4 gets an empty packet", 4, true, nullptr, false},
        {"an unknown request gets an empty packet", 9, true, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.kernelRequests.clear();
        std::string argument;
        // Captures `row` and `argument` by reference; `argument` keeps the text of the question's
        // argument as the host received it.
        host.onKernelRequest = [&](int32_t, NodePtr arg) -> NodePtr {
            argument = TextOf(arg.get());
            return row.userAnswers ? Sym("chosen") : nullptr;
        };
        std::vector<std::string> answers;
        // An empty packet carries nothing the kernel could read: that nothing was sent shows
        // in the next request arriving whole.
        kernel->Serve(
            {Packets({Question(row.number, SymbolArg("question"), row.sent ? &answers : nullptr),
                      ReturnInteger(2)}),
             ReturnInteger(4)});
        NodePtr answer = session.Evaluate(1, *Sym("x"));
        // A second request, served by the reply ReturnInteger(4), shows whether the link stayed in
        // step after the question.
        NodePtr next = session.Simplify(*Sym("z"));
        const std::vector<std::string> requests = kernel->Requests();
        EXPECT_EQ(TextOf(answer.get()), "2");
        EXPECT_EQ(TextOf(next.get()), "4");
        // Only the last request is checked; it must be the exact Simplify of z, not something
        // written after an answer.
        EXPECT_EQ(requests.back(), "EvaluatePacket[TYSimplify[z]]");
        if (row.sent) {
            // Exactly one expression was read back: "chosen" when the user answered, "$Canceled"
            // otherwise.
            EXPECT_EQ(answers, std::vector<std::string>{row.sent});
        }
        EXPECT_EQ(host.kernelRequests.size(), row.asked ? 1u : 0u);
        if (row.asked) {
            EXPECT_EQ(argument, "question");
        }
    }
}

// Every nested call below runs from the question handler while the outer Simplify still waits, and
// each must return its refusal value rather than write to the link.
TEST_F(SessionTest, NoRequestLeavesWhileAnotherWaitsForItsAnswer) {
    // The kernel's question arrives while the first request waits: anything the person does
    // meanwhile finds the session busy and sends nothing.
    std::vector<std::string> answers;
    std::string nested;
    int32_t nestedCount = -1;
    std::string nestedText;
    host.onKernelRequest = [&](int32_t, NodePtr) -> NodePtr {
        EXPECT_TRUE(session.IsBusy());
        EXPECT_TRUE(session.CheckBusy());
        nested = TextOf(session.Simplify(*Sym("y")).get());
        CandidateRecords records;
        // A value of 9 is set before the call, so the 0 after it shows the refusal rewrote the
        // record, and the count of 1 shows one default record.
        records[0].value = 9;
        nestedCount = session.EvaluateEval(*Sym("y"), records);
        EXPECT_EQ(records[0].value, 0);
        nestedText = session.ToStandardFormText(*Sym("y"));
        session.SetConstant('a', true);
        EXPECT_EQ(TextOf(session.GetSortPriorities(false).get()), "Error");
        std::vector<NodePtr> items;
        items.push_back(Int(3));
        EXPECT_EQ(TextOf(session.NextPriority(*List(std::move(items))).get()), "1");
        return nullptr;
    };
    kernel->Serve({Packets({Question(3, SymbolArg("q"), &answers), ReturnInteger(2)})});
    EXPECT_EQ(TextOf(session.Simplify(*Sym("x")).get()), "2");
    EXPECT_EQ(nested, "Error");
    EXPECT_EQ(nestedCount, 1);
    EXPECT_EQ(nestedText, "Error");
    // Only the outer request reached the kernel; none of the nested calls added a packet.
    EXPECT_EQ(kernel->Requests(), std::vector<std::string>{"EvaluatePacket[TYSimplify[x]]"});
    // The handler returned null, so the kernel's question was cancelled.
    EXPECT_EQ(answers, std::vector<std::string>{"$Canceled"});
    // Several nested calls were refused, yet the host received a single message, the busy text.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], ::KernelSession::kBusyMessage);
    // Once the outer answer has arrived, the session is no longer busy.
    EXPECT_FALSE(session.CheckBusy());
}

TEST_F(SessionTest, RecordListsFillAtMostSixteenRecordsAndReadDamagedOnesSafely) {
    // `records` wraps its elements in a List inside a return; `record` builds one inner List of
    // items, so rows can write well-formed or damaged records.
    auto records = [](std::vector<std::function<void(QKLINK)>> elements) {
        return ReturnExpr([elements](QKLINK link) {
            QKPutFunction(link, "List", static_cast<int32_t>(elements.size()));
            for (const auto& element : elements)
                element(link);
        });
    };
    auto record = [](std::vector<std::function<void(QKLINK)>> items) {
        return [items](QKLINK link) {
            QKPutFunction(link, "List", static_cast<int32_t>(items.size()));
            for (const auto& item : items)
                item(link);
        };
    };
    auto integer = [](int32_t n) { return [n](QKLINK link) { QKPutInteger(link, n); }; };
    auto string = [](const char* s) { return [s](QKLINK link) { QKPutString(link, s); }; };
    // Twenty records of value i, text "r" and second 100+i: only sixteen are kept, so the last one
    // read is "15|r|115".
    std::vector<std::function<void(QKLINK)>> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(record({integer(i), string("r"), integer(100 + i)}));

    struct Row {
        const char* name;
        PipeKernel::Reply reply;
        int32_t count;
        std::vector<std::string> records; // value|text|second
    };
    const Row rows[] = {
        {"full records",
         records({record({integer(3), string("Expand"), integer(1)}),
                  record({integer(5), string("Factor"), integer(0)})}),
         2,
         {"3|Expand|1", "5|Factor|0"}},
        {"no text", records({record({integer(3)})}), 1, {"3|???|0"}},
        {"no second value", records({record({integer(3), string("Expand")})}), 1, {"3|Expand|0"}},
        {"a second value that is no integer",
         records({record({integer(3), string("Expand"), string("x")})}),
         1,
         {"3|Expand|0"}},
        {"an element that is no record", records({string("loose")}), 1, {"0|???|0"}},
        {"a record without an integer first",
         records({record({string("a"), string("b"), integer(1)})}),
         1,
         {"0|???|0"}},
        {"twenty records", records(twenty), 16, {"0|r|100", "15|r|115"}},
        {"an empty list is one empty record", records({}), 1, {"0||0"}},
        {"no list at all", ReturnSymbol("$Failed"), 1, {"0||0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CandidateRecords out;
        // Every slot is filled with 77 and "stale" first, so a field the session leaves unwritten
        // shows up in the comparison.
        for (auto& r : out) {
            r.value = 77;
            r.second = 77;
            r.text = std::string_view("stale");
        }
        kernel->Serve({row.reply});
        EXPECT_EQ(session.EvaluateEval(*Sym("x"), out), row.count);
        auto shown = [&](std::size_t i) {
            return std::to_string(out[i].value) + "|" + out[i].text.ToCString() + "|" +
                   std::to_string(out[i].second);
        };
        EXPECT_EQ(shown(0), row.records.front());
        if (row.records.size() > 1) {
            // The last slot checked is at count-1: for twenty records that is index 15.
            EXPECT_EQ(shown(static_cast<std::size_t>(row.count - 1)), row.records.back());
        }
    }
}

// The first row sends two integers where one belongs, and the first is taken as the answer; the
// second sends a return with no expression and yields "Error". Either way the following Simplify
// of y must get its own 3.
TEST_F(SessionTest, GarbledAnswersAreReportedAndTheSessionStaysInStep) {
    struct Row {
        const char* name;
        PipeKernel::Reply reply;
        const char* answer;
        std::size_t messages;
    };
    const Row rows[] = {
        {"an expression more than a return holds", ReturnExpr([](QKLINK link) {
             QKPutInteger(link, 1);
             QKPutInteger(link, 2);
         }),
         "1", 0},
        {"a return without its expression",
         [](QKLINK link) {
             QKPutFunction(link, "ReturnPacket", 0);
             QKEndPacket(link);
         },
         "Error", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.messages.clear();
        kernel->Serve({row.reply, ReturnInteger(3)});
        EXPECT_EQ(TextOf(session.Simplify(*Sym("x")).get()), row.answer);
        // The next request gets its own answer.
        EXPECT_EQ(TextOf(session.Simplify(*Sym("y")).get()), "3");
        // These rows allow none or one message, and any message shown must start with the link
        // error prefix; rfind at position 0 is a starts-with test.
        EXPECT_LE(host.messages.size(), row.messages + 1);
        EXPECT_GE(host.messages.size(), row.messages);
        for (const std::string& message : host.messages)
            EXPECT_EQ(message.rfind(KernelSession::kLinkErrorPrefix, 0), 0u) << message;
        EXPECT_TRUE(session.IsConnected());
    }
}

TEST_F(SessionTest, APacketOfNoKnownKindEndsTheRequestAndClosesTheLink) {
    // Alone, nothing follows it: the request must not wait for an answer that never comes. And
    // an answer after it cannot be told from the next request's: the link goes either way.
    const PipeKernel::Reply rows[] = {
        OtherPacket("GarblePacket"),
        Packets({OtherPacket("GarblePacket"), ReturnInteger(1)}),
    };
    for (const PipeKernel::Reply& reply : rows) {
        // The trace name comes from which element of `rows` this is, compared by address.
        SCOPED_TRACE(&reply == &rows[0] ? "alone" : "before an answer");
        host.messages.clear();
        // The palette is marked open so that closing the link can be seen closing it.
        host.paletteOpen = true;
        kernel->Serve({reply});
        EXPECT_EQ(session.Simplify(*Sym("x"))->TypeTag(), TypeTag("errN"));
        EXPECT_FALSE(session.IsBusy());
        EXPECT_FALSE(session.IsConnected());
        EXPECT_FALSE(host.paletteOpen);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].rfind(KernelSession::kLinkErrorPrefix, 0), 0u)
            << host.messages[0];
        // The session keeps the link error, here the unknown-packet code, for LastError.
        EXPECT_EQ(session.LastError(), QKERR_UNKNOWN_PACKET);
        // Nothing more is sent; a new kernel can be started.
        EXPECT_EQ(session.Simplify(*Sym("y"))->TypeTag(), TypeTag("errN"));
        EXPECT_EQ(host.messages.size(), 1u);
        kernel->Requests();
        // The old pipe is closed and a new PipeKernel on the same environment hands its editor
        // link to the session, so the next row starts connected.
        kernel->CloseKernelSide();
        kernel = std::make_unique<PipeKernel>(env);
        session.AttachLink(kernel->TakeEditorLink());
        ASSERT_TRUE(session.IsConnected());
    }
}

// With gKernelSession pointing at this session, IsKernelConnected and IsKernelBusy report on it.
TEST_F(SessionTest, AKernelThatGoesAwayMidRequestClosesTheSession) {
    // The document asks through its own interface.
    Installed<::KernelSession> installed(gKernelSession, &session);
    EXPECT_TRUE(IsKernelConnected());
    host.paletteOpen = true;
    // The kernel leaves before any answer: the request ends with an errN node, the session drops
    // the link and closes the palette, and LastError holds QKERR_PEER_CLOSED.
    kernel->Serve({GoAway()});
    NodePtr answer = session.Simplify(*Sym("x"));
    EXPECT_EQ(answer->TypeTag(), TypeTag("errN"));
    EXPECT_FALSE(session.IsConnected());
    EXPECT_FALSE(session.IsBusy());
    EXPECT_FALSE(host.paletteOpen);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].rfind(KernelSession::kLinkErrorPrefix, 0), 0u) << host.messages[0];
    EXPECT_EQ(session.LastError(), QKERR_PEER_CLOSED);
    EXPECT_FALSE(IsKernelConnected());
    EXPECT_FALSE(IsKernelBusy());
    // Later requests are refused without a word.
    EXPECT_EQ(session.Simplify(*Sym("x"))->TypeTag(), TypeTag("errN"));
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(SessionTest, WithoutAKernelNothingIsSentAndTheRefusalsAnswerTheirDefaults) {
    // A GoAway on the first request disconnects the session; the messages it caused are cleared so
    // that only the calls below are counted.
    kernel->Serve({GoAway()});
    session.Simplify(*Sym("x"));
    ASSERT_FALSE(session.IsConnected());
    host.messages.clear();
    CandidateRecords records;
    // Preset to 5 so the 0 afterwards shows EvaluateDrop wrote its default record even without a
    // kernel.
    records[0].value = 5;
    EXPECT_EQ(session.EvaluateDrop(*Sym("x"), *Sym("y"), records), 1);
    EXPECT_EQ(records[0].value, 0);
    EXPECT_EQ(session.ToStandardFormText(*Sym("x")), "Error");
    // The two text calls refuse differently: ToStandardFormText answers "Error", StandardFormText
    // answers nullopt.
    EXPECT_EQ(session.StandardFormText(*Sym("x")), std::nullopt);
    EXPECT_EQ(session.ComputePlot(*Sym("x"))->TypeTag(), TypeTag("errN"));
    session.SetConstant('a', true);
    session.SetSessionPrefs();
    std::vector<NodePtr> items;
    items.push_back(Sym("a"));
    session.SetSortPriorities(List(std::move(items)), false);
    EXPECT_FALSE(session.ConstantsToBack()) << "the flag is kept even when nothing is sent";
    EXPECT_FALSE(session.CheckBusy());
    session.Interrupt();
    session.Quit(true);
    // None of the calls made after the disconnect, Interrupt and Quit included, showed a message.
    EXPECT_TRUE(host.messages.empty());
}

// Quit sends Quit[] and reads packets until the SuspendPacket: the CallPacket in between never
// reaches the host and the ReturnPacket is read past, and the palette is closed at the end.
TEST_F(SessionTest, QuitDrainsToTheSuspendPacketWithoutAnsweringQuestions) {
    std::vector<std::string> answers;
    host.paletteOpen = true;
    kernel->Serve({Packets({[](QKLINK link) {
                                QKPutFunction(link, "CallPacket", 2);
                                QKPutInteger(link, 3);
                                QKPutSymbol(link, "q");
                                QKEndPacket(link);
                            },
                            ReturnInteger(1),
                            [](QKLINK link) {
                                QKPutFunction(link, "SuspendPacket", 0);
                                QKEndPacket(link);
                            }})});
    session.Quit(true);
    // Only the Quit request was sent; the question got no answer written back.
    EXPECT_EQ(kernel->Requests(), std::vector<std::string>{"EvaluatePacket[Quit[]]"});
    EXPECT_TRUE(host.kernelRequests.empty());
    EXPECT_FALSE(session.IsConnected());
    EXPECT_FALSE(host.paletteOpen);
    EXPECT_TRUE(host.messages.empty()) << "a local kernel has no minutes to report";
}

} // namespace
} // namespace kerneltest
