// Every request of the package protocol: the packet it sends (head, argument count, argument
// order and forms) and how its answer is read.

#include "SessionFixture.h"
#include "expr/ExprSettings.h"

namespace kerneltest {
namespace {

using kernel::CandidateRecords;

// One request under test: call runs a session method and renders its result as text, reply is what
// the scripted kernel writes back, request is the packet text expected in PipeKernel's recorded
// form, and answer is the text call must return.
struct ProtocolRow {
    const char* name;
    std::function<std::string(kernel::KernelSession&)> call; // the answer as text
    PipeKernel::Reply reply;
    const char* request;
    const char* answer;
};

// Renders the first `count` records as "count:" followed by " {value,text,second}" for each;
// records is indexed without a bound, so count must not exceed its size.
std::string Records(kernel::KernelSession&, int32_t count, const CandidateRecords& records) {
    std::string text = std::to_string(count) + ":";
    for (int32_t i = 0; i < count; ++i) {
        const auto& r = records[static_cast<std::size_t>(i)];
        text += " {" + std::to_string(r.value) + "," + r.text.ToCString() + "," +
                std::to_string(r.second) + "}";
    }
    return text;
}

// Writes List[List[4, "Expand", 2]], one triple in a list, which the candidate requests read as a
// single record that Records renders "1: {4,Expand,2}".
PipeKernel::Reply OneRecord() {
    return ReturnExpr([](QKLINK link) {
        QKPutFunction(link, "List", 1);
        QKPutFunction(link, "List", 3);
        QKPutInteger(link, 4);
        QKPutString(link, "Expand");
        QKPutInteger(link, 2);
    });
}

// Table test: each row queues exactly one reply, makes its call, then checks the last packet the
// kernel recorded, the answer text, and that the session is idle again.
TEST_F(SessionTest, EachRequestSendsItsPacketAndReadsItsAnswer) {
    const ProtocolRow rows[] = {
        {"string evaluate", [](auto& s) { return TextOf(s.StringEvaluate(*Sym("x")).get()); },
         ReturnInteger(5), "EvaluatePacket[TYStringEvaluate[x]]", "5"},
        {"compute plot", [](auto& s) { return TextOf(s.ComputePlot(*Sym("x")).get()); },
         ReturnSymbol("done"), "EvaluatePacket[TYComputePlot[x]]", "done"},
        {"a cancelled plot is no plot",
         [](auto& s) { return TextOf(s.ComputePlot(*Sym("x")).get()); }, ReturnSymbol("$Canceled"),
         "EvaluatePacket[TYComputePlot[x]]", "<null>"},
        {"session preferences",
         [](auto& s) {
             // The arguments follow the session's starting preferences (default variable x,
             // transform variable xi, precision 0, as the next test shows); nothing is read back,
             // so the row answers "-".
             s.SetSessionPrefs();
             return std::string("-");
         },
         ReturnSymbol("Null"), "EvaluatePacket[TYSetSessionPrefs[x, xi, 0]]", "-"},
        {"preferences with the default ordering",
         [](auto& s) {
             // Constants are set to the front first, so "back" proves that sending the kernel's
             // default ordering as the fourth argument turned them on.
             s.SetConstantsToBack(false);
             s.SetSessionPrefsWithOrdering();
             return std::string(s.ConstantsToBack() ? "back" : "front");
         },
         ReturnSymbol("Null"),
         "EvaluatePacket[TYSetSessionPrefs[x, xi, 0, tyDefaultSortPriorities]]", "back"},
        {"preferences with a saved ordering",
         [](auto& s) {
             // The saved list goes out as the fourth argument, List[a], and its false flag leaves
             // constants in front.
             std::vector<NodePtr> items;
             items.push_back(Sym("a"));
             s.SetSavedOrdering(List(std::move(items)), false);
             s.SetSessionPrefsWithOrdering();
             return std::string(s.ConstantsToBack() ? "back" : "front");
         },
         ReturnSymbol("Null"), "EvaluatePacket[TYSetSessionPrefs[x, xi, 0, List[a]]]", "front"},
        {"shuffle", [](auto& s) { return TextOf(s.Shuffle(3, *Sym("y")).get()); },
         ReturnSymbol("y"), "EvaluatePacket[TYShuffle[3, y]]", "y"},
        {"drop", [](auto& s) { return TextOf(s.Drop(2, *Sym("y"), *Sym("z")).get()); },
         ReturnSymbol("z"), "EvaluatePacket[TYDrop[2, y, z]]", "z"},
        {"evaluate shuffle",
         [](auto& s) {
             // The call fills `r` and returns how many records it read; both go to Records.
             CandidateRecords r;
             return Records(s, s.EvaluateShuffle(*Sym("y"), r), r);
         },
         OneRecord(), "EvaluatePacket[TYEvaluateShuffle[y]]", "1: {4,Expand,2}"},
        {"evaluate drop",
         [](auto& s) {
             CandidateRecords r;
             return Records(s, s.EvaluateDrop(*Sym("y"), *Sym("z"), r), r);
         },
         OneRecord(), "EvaluatePacket[TYEvaluateDrop[y, z]]", "1: {4,Expand,2}"},
        {"evaluate", [](auto& s) { return TextOf(s.Evaluate(7, *Sym("y")).get()); },
         ReturnInteger(1), "EvaluatePacket[TYEvaluate[7, y]]", "1"},
        {"evaluate eval",
         [](auto& s) {
             CandidateRecords r;
             return Records(s, s.EvaluateEval(*Sym("y"), r), r);
         },
         OneRecord(), "EvaluatePacket[TYEvaluateEval[y]]", "1: {4,Expand,2}"},
        {"simplify", [](auto& s) { return TextOf(s.Simplify(*Sym("y")).get()); }, ReturnInteger(0),
         "EvaluatePacket[TYSimplify[y]]", "0"},
        {"sort priorities",
         [](auto& s) {
             // Only the list is sent; the false flag passed with it, not the kernel's answer,
             // decides "front".
             std::vector<NodePtr> items;
             items.push_back(Sym("b"));
             s.SetSortPriorities(List(std::move(items)), false);
             return std::string(s.ConstantsToBack() ? "back" : "front");
         },
         ReturnSymbol("Null"), "EvaluatePacket[TYSetSortPriorities[List[b]]]", "front"},
        {"current sort priorities",
         [](auto& s) { return TextOf(s.GetSortPriorities(false).get()); }, ReturnSymbol("p"),
         "EvaluatePacket[tySortPriorities]", "p"},
        {"default sort priorities",
         [](auto& s) {
             // Starting from front makes " back" show that asking for the default priorities
             // (true) turns constants to back, while the current ones (false) leave the flag
             // alone.
             s.SetConstantsToBack(false);
             NodePtr answer = s.GetSortPriorities(true);
             return TextOf(answer.get()) + (s.ConstantsToBack() ? " back" : " front");
         },
         ReturnSymbol("p"), "EvaluatePacket[tyDefaultSortPriorities]", "p back"},
        {"declare a constant",
         [](auto& s) {
             // The character becomes the symbol; true sends SetAttributes and false (the next row)
             // ClearAttributes.
             s.SetConstant('a', true);
             return std::string("-");
         },
         ReturnSymbol("Null"), "EvaluatePacket[SetAttributes[a, Constant]]", "-"},
        {"clear a constant",
         [](auto& s) {
             s.SetConstant('k', false);
             return std::string("-");
         },
         ReturnSymbol("Null"), "EvaluatePacket[ClearAttributes[k, Constant]]", "-"},
        {"next priority",
         [](auto& s) {
             // The kernel is asked for the largest priority plus one: Sort[{3, 7, 5}, Greater] is
             // {7, 5, 3}, its part 1 is 7, plus 1 gives 8, the value the reply writes.
             std::vector<NodePtr> items;
             items.push_back(Int(3));
             items.push_back(Int(7));
             items.push_back(Int(5));
             return TextOf(s.NextPriority(*List(std::move(items))).get());
         },
         ReturnInteger(8), "EvaluatePacket[Plus[Part[Sort[List[3, 7, 5], Greater], 1], 1]]", "8"},
        {"standard form text", [](auto& s) { return s.ToStandardFormText(*Sym("y")); },
         ReturnString("\\!\\(Hold[y+1]\\)"), "ToString[Hold[y], StandardForm]", "\\(y+1\\)"},
    };
    // The reply is queued before the call because the session waits in its packet loop until the
    // kernel thread answers; Requests then waits for that answer to be sent, so back() is this
    // row's packet.
    for (const ProtocolRow& row : rows) {
        SCOPED_TRACE(row.name);
        kernel->Serve({row.reply});
        const std::string answer = row.call(session);
        const std::vector<std::string> requests = kernel->Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back(), row.request);
        EXPECT_EQ(answer, row.answer);
        EXPECT_FALSE(session.IsBusy());
        EXPECT_EQ(host.waitCursor, 0);
        EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    }
    // Requests accumulates over all rows, so a total equal to the row count shows that each call
    // sent one packet and no more.
    EXPECT_EQ(kernel->Requests().size(), std::size(rows)) << "one packet per request";
}

// What the preferences and the term ordering decide about the display of answers is the
// session's from its start and follows every change: the digits of reals, constants drawn last
// (on at first), and the default and transform variables that answers name.
TEST_F(SessionTest, AnswersShowAsThePreferencesAndTheOrderingSay) {
    // Reads the display settings anew on each call, so every check sees the state after the latest
    // change.
    auto shown = [] { return CurrentExprSettings(); };
    EXPECT_EQ(shown().precision, 0);
    EXPECT_TRUE(shown().constantsToBack);
    EXPECT_EQ(shown().defaultVariable, "x");
    EXPECT_EQ(shown().transformVariable, "xi");

    // The precision and default variable show at once after SetPrefs, with no reply queued for it.
    kernel::SessionPrefs prefs = session.Prefs();
    prefs.precision = 12;
    prefs.defaultVariable = Str31("t");
    prefs.transformVariable = Str31("s");
    session.SetPrefs(prefs);
    EXPECT_EQ(shown().precision, 12);
    EXPECT_EQ(shown().defaultVariable, "t");
    // The kernel answers the bare symbol tyTransformVar, and the session shows it as the transform
    // variable now set, "s".
    kernel->Serve({ReturnSymbol("tyTransformVar")});
    EXPECT_EQ(TextOf(session.Simplify(*Sym("y")).get()), "s") << "the answer names the variable";

    // Rows run in order and alternate off, on, off, so each one proves a change from the state the
    // previous row left.
    const struct {
        const char* name;
        std::function<void()> change;
        bool back;
    } rows[] = {
        {"the Term Ordering turns it off",
         [&] { session.SetSortPriorities(List(std::vector<NodePtr>()), false); }, false},
        {"the kernel's default ordering turns it on", [&] { session.GetSortPriorities(true); },
         true},
        {"a saved ordering sent with the preferences",
         [&] {
             session.SetSavedOrdering(List(std::vector<NodePtr>()), false);
             session.SetSessionPrefsWithOrdering();
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        kernel->Serve({ReturnSymbol("Null")});
        row.change();
        EXPECT_EQ(shown().constantsToBack, row.back);
    }
}

// cursorHistory is the host's record of wait-cursor changes during the call: "+-" for the user
// commands, empty for the candidate and preference requests.
TEST_F(SessionTest, OnlyTheUserCommandsShowTheWaitCursorAroundTheirRequest) {
    struct Row {
        const char* name;
        std::function<void(kernel::KernelSession&)> call;
        const char* history;
    };
    const Row rows[] = {
        {"simplify", [](auto& s) { s.Simplify(*Sym("x")); }, "+-"},
        {"evaluate", [](auto& s) { s.Evaluate(1, *Sym("x")); }, "+-"},
        {"code", [](auto& s) { s.StringEvaluate(*Sym("x")); }, "+-"},
        {"shuffle", [](auto& s) { s.Shuffle(1, *Sym("x")); }, "+-"},
        {"candidates",
         [](auto& s) {
             CandidateRecords r;
             s.EvaluateEval(*Sym("x"), r);
         },
         ""},
        {"preferences", [](auto& s) { s.SetSessionPrefs(); }, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.cursorHistory.clear();
        kernel->Serve({ReturnInteger(1)});
        row.call(session);
        // Waits until the kernel thread has sent its reply before the next row queues another.
        kernel->Requests();
        EXPECT_EQ(host.cursorHistory, row.history);
    }
}

// Texts longer than 12 characters lose their first 9 and last 3 characters, then are wrapped in \(
// \) unless they already start so; for example, "123456789\(x\)123" trims to "\(x\)", which is
// left as it is.
TEST_F(SessionTest, StandardFormTextKeepsTheLinearPartAndWrapsItOnce) {
    const struct {
        const char* answer;
        const char* text;
    } rows[] = {
        {"\\!\\(Hold[a+b]\\)", "\\(a+b\\)"},    // long: trimmed, then wrapped
        {"twelve chars", "\\(twelve chars\\)"}, // 12 characters stay whole
        {"ab", "\\(ab\\)"},                     // short: wrapped only
        {"123456789\\(x\\)123", "\\(x\\)"},     // already wrapped after trimming
    };
    // Each row serves its own string answer, because every call takes one reply.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        kernel->Serve({ReturnString(row.answer)});
        EXPECT_EQ(session.ToStandardFormText(*Sym("y")), row.text);
    }
}

// A text answer keeps every character as the notebook's escape: Greek letters and signs by
// their hexadecimal code, the kernel's private backslash forms as backslash sequences.
TEST_F(SessionTest, TextAnswersKeepTheirCharactersAsEscapes) {
    // A UTF-16 answer: λ (U+03BB) becomes "\:03bb", four lowercase hex digits, and the private
    // U+F7C1 and U+F7C0 become "\!" and "\)", as the third row shows.
    const struct {
        const char16_t* answer;
        const char* text;
    } rows[] = {
        {u"\\!\\(Hold[x <= \u03BB]\\)", "\\(x <= \\:03bb\\)"},
        {u"\\!\\(Hold[\u03B1 \u2264 \u03A9]\\)", "\\(\\:03b1 \\:2264 \\:03a9\\)"},
        {u"\\!\\(Hold[\uF7C1a\uF7C0]\\)", "\\(\\!a\\)\\)"},
    };
    // The string is captured by value so that the reply owns its text when it runs on the kernel's
    // thread.
    for (const auto& row : rows) {
        const std::u16string answer(row.answer);
        SCOPED_TRACE(row.text);
        kernel->Serve({ReturnExpr([answer](QKLINK link) {
            QKPutUnicodeString(link, answer.data(), static_cast<int32_t>(answer.size()));
        })});
        EXPECT_EQ(session.StandardFormText(*Sym("y")), std::optional<std::string>(row.text));
    }
}

// A kernel that cannot write the formula answers a symbol; the notebook gets no text for it,
// though the plain request still wraps what it read.
TEST_F(SessionTest, AFormulaTheKernelDidNotWriteHasNoText) {
    // A symbol answer yields nullopt from StandardFormText, while ToStandardFormText wraps the
    // 7-character "$Failed" whole; the last call shows that a string answer still gives text.
    kernel->Serve({ReturnSymbol("$Failed")});
    EXPECT_EQ(session.StandardFormText(*Sym("y")), std::nullopt);
    kernel->Serve({ReturnSymbol("$Failed")});
    EXPECT_EQ(session.ToStandardFormText(*Sym("y")), "\\($Failed\\)");
    kernel->Serve({ReturnString("\\!\\(Hold[y]\\)")});
    EXPECT_EQ(session.StandardFormText(*Sym("y")), std::optional<std::string>("\\(y\\)"));
}

} // namespace
} // namespace kerneltest
