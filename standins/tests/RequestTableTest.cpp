// Every request the editor makes, against the answer tree the kernel sends back.

#include "KernelHarness.h"
#include "RealDigits.h"
#include "Records.h"

#include <gtest/gtest.h>

namespace standin::testing {
namespace {

// The constant an indefinite integral gains: its index is the editor's to choose.
Expr newConstant() {
    // Each expected indefinite integral adds this term. Since answers are also compared with ==,
    // the kernel must send exactly this placeholder subscript, not one it numbered itself.
    return fn("TYSubscript", {sym("C"), sym("tyReplSub")});
}
// Every table builds the variable the same way. The Precision rows also pass it to
// TYSetSessionPrefs.
Expr x() {
    return sym("x");
}

// One row of the parameterised table. CaseName turns its name into the test's name, so two names
// differing only in spaces or punctuation would map to the same one.
struct Case {
    const char* name;
    // The tree sent: inside "EvaluatePacket", or under its own head when bare is set.
    Expr request;
    // The answer is checked against this twice, once as linear text and once with ==.
    Expr expected;
    bool bare = false; // sent as its own packet, not inside "EvaluatePacket"
};

// googletest finds this overload by argument-dependent lookup when it prints a parameter, so a
// failure shows the case's name rather than the bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Each case runs on a kernel of its own, so nothing one case sets reaches another. "setting
// priorities" gives a the priority 7, yet "sort priorities" still expects x 3, y 2, z 1.
std::vector<Case> cases() {
    return {
        {"package load answers Null", fn("Needs", {Expr::string("TYCompute`")}), sym("Null")},
        {"session preferences answer Null", fn("TYSetSessionPrefs", {sym("x"), sym("xi"), num(0)}),
         sym("Null")},
        {"preferences with the default ordering answer Null",
         fn("TYSetSessionPrefs", {sym("x"), sym("xi"), num(0), sym("tyDefaultSortPriorities")}),
         sym("Null")},
        {"sort priorities", sym("tySortPriorities"),
         list({sym("False"), list({list({sym("x"), num(3)}), list({sym("y"), num(2)}),
                                   list({sym("z"), num(1)})})})},
        {"default sort priorities", sym("tyDefaultSortPriorities"),
         list({sym("False"), list({list({sym("x"), num(3)}), list({sym("y"), num(2)}),
                                   list({sym("z"), num(1)})})})},
        {"setting priorities answers Null",
         fn("TYSetSortPriorities", {list({sym("True"), list({list({sym("a"), num(7)})})})}),
         sym("Null")},
        {"declaring a constant answers Null", fn("SetAttributes", {sym("a"), sym("Constant")}),
         sym("Null")},
        {"clearing a constant answers Null", fn("ClearAttributes", {sym("a"), sym("Constant")}),
         sym("Null")},
        {"next priority is the largest plus one",
         fn("Plus",
            {fn("Part", {fn("Sort", {list({num(3), num(7), num(5)}), sym("Greater")}), num(1)}),
             num(1)}),
         num(8)},
        {"standard-form text is the linear text wrapped",
         fn("ToString", {fn("Hold", {fn("Plus", {sym("a"), fn("Power", {sym("b"), num(2)})})}),
                         sym("StandardForm")}),
         Expr::string("\\!\\(Hold[a + b^2]\\)"), true},
        {"simplify", fn("TYSimplify", {plus({x(), x()})}), times({num(2), x()})},
        {"evaluate", evaluate(kEvaluate, plus({num(2), num(3)})), num(5)},
        {"expand", evaluate(kExpand, pow(plus({x(), num(1)}), num(2))),
         plus({pow(x(), num(2)), times({num(2), x()}), num(1)})},
        {"factor", evaluate(kFactor, plus({pow(x(), num(2)), num(-1)})),
         times({plus({x(), num(-1)}), plus({x(), num(1)})})},
        {"an integer factors into its prime powers", evaluate(kFactor, num(360)),
         times({pow(num(2), num(3)), pow(num(3), num(2)), num(5)})},
        {"numeric value keeps fifteen digits, a last zero too",
         evaluate(kNumeric, fn("TYRadical", {num(2), num(2)})), Expr::realText("1.41421356237310")},
        {"solve answers a disjunction of equations", evaluate(kSolve, eq(pow(x(), num(2)), num(4))),
         fn("TYOr", {eq(x(), num(-2)), eq(x(), num(2))})},
        {"one solution is one equation", evaluate(kSolve, eq(times({num(2), x()}), num(6))),
         eq(x(), num(3))},
        {"indefinite integral gains the constant",
         evaluate(kIntegrate, fn("TYIntegrate", {fn("TYCos", {x()}), x()})),
         plus({fn("Sin", {x()}), newConstant()})},
        {"an indefinite integral comes back with its numbers cancelled",
         evaluate(kIntegrate, fn("TYIntegrate", {times({num(2), x()}), x()})),
         plus({pow(x(), num(2)), newConstant()})},
        {"a definite integral's numbers cancel too",
         evaluate(kIntegrate, fn("TYIntegrate", {times({num(6), pow(x(), num(2))}),
                                                 list({x(), num(0), sym("a")})})),
         times({num(2), pow(sym("a"), num(3))})},
        {"definite integral has none",
         evaluate(kIntegrate, fn("TYIntegrate", {x(), list({x(), num(0), num(2)})})), num(2)},
        {"differentiate", evaluate(kDifferentiate, fn("TYD", {pow(x(), num(3)), x()})),
         times({num(3), pow(x(), num(2))})},
        {"limit",
         evaluate(kLimit, fn("TYLimit", {fn("TYDivide", {fn("TYSin", {x()}), x()}),
                                         fn("Rule", {x(), num(0)})})),
         num(1)},
        {"limit from above",
         evaluate(kLimit, fn("TYLimit", {fn("TYDivide", {num(1), x()}), fn("Rule", {x(), num(0)}),
                                         fn("Rule", {sym("Direction"), num(-1)})})),
         sym("Infinity")},
        {"sum", evaluate(kSumProduct, fn("TYSum", {sym("i"), list({sym("i"), num(1), num(10)})})),
         num(55)},
        {"product",
         evaluate(kSumProduct, fn("TYProduct", {sym("i"), list({sym("i"), num(1), num(5)})})),
         num(120)},
        {"Laplace transform into the transform variable", evaluate(kLaplace, fn("TYSin", {x()})),
         fn("TYDivide", {num(1), plus({pow(sym("xi"), num(2)), num(1)})})},
        {"a piecewise definition evaluated where its condition is known",
         fn("TYStringEvaluate", {list({Expr::string("piecewise(2>1, 5, 7)")})}), num(5)},
        {"code in the algebra's own syntax",
         fn("TYStringEvaluate", {list({Expr::string("a:=3;a*4")})}), num(12)},
        {"code typed as the kernel's own calls",
         fn("TYStringEvaluate", {list({fn("Expand", {pow(plus({x(), num(1)}), num(2))})})}),
         plus({pow(x(), num(2)), times({num(2), x()}), num(1)})},
        {"code that does not parse", fn("TYStringEvaluate", {list({Expr::string("1+*")})}),
         sym("$Failed")},
        {"a ten-digit answer is number text",
         fn("TYStringEvaluate", {list({Expr::string("2^40")})}),
         Expr::integerText("1099511627776")},
        {"declare constant through an evaluation", evaluate(kDeclareConstant, sym("k")),
         sym("Null")},
        {"unknown kind", evaluate(99, x()), sym("$Failed")},
        {"unknown request", fn("TYFrobnicate", {x()}), sym("$Failed")},
        {"shuffle without a move cancels", fn("TYShuffle", {num(1), plus({x(), num(1)})}),
         sym("$Canceled")},
    };
}

// Holds no state: each test builds its own KernelHarness.
class RequestTable : public ::testing::TestWithParam<Case> {};

TEST_P(RequestTable, AnswersAsExpected) {
    const Case& c = GetParam();
    // Started with the default empty script, so no case depends on a setup run before it.
    KernelHarness kernel;
    // Only bare cases, such as the ToString one, go out under their own head. All others are
    // wrapped in "EvaluatePacket".
    auto answer = c.bare ? kernel.bare(c.request) : kernel.request(c.request);
    // Stops the case when no answer came, since the lines below dereference it. lastPacket is then
    // the code of the packet that ended the read, 0 on a link failure.
    ASSERT_TRUE(answer) << "no answer; last packet " << kernel.lastPacket;
    // Comparing the text first gives a readable difference on failure. The == below can catch
    // differences the text may not show.
    EXPECT_EQ(linearText(*answer), linearText(c.expected));
    EXPECT_TRUE(*answer == c.expected) << linearText(*answer);
    // The answer must come as a return packet (3), not as the end of a read for another reason,
    // such as Quit (17).
    EXPECT_EQ(kernel.lastPacket, RETURNPKT);
}

// ValuesIn takes the vector cases() builds. CaseName makes "package load answers Null" the test
// name "package_load_answers_Null".
INSTANTIATE_TEST_SUITE_P(Kernel, RequestTable, ::testing::ValuesIn(cases()), CaseName());

// Reals go out with the precision of the calculation preferences, 0 being the default of 15
// digits: no noise of binary arithmetic, and a zero before the point. A real that needs more
// than six digits goes out longer than 15 characters, so the editor keeps its text: every digit
// asked for, and below 15 asked, guard digits after them; six digits or fewer go out short.
TEST(Precision, RealsInAnswersHaveTheDigitsAsked) {
    // precision goes into the third argument of TYSetSessionPrefs, and text is the expected linear
    // text of the answer.
    struct Row {
        const char* name;
        int precision;
        Expr request;
        const char* text;
    };
    // The first two rows send this same request, so only the precision differs: 0 gives
    // "0.826821810431806", 5 gives "0.82682".
    const Expr sinTwoSquared = pow(fn("TYSin", {num(2)}), num(2));
    // Two rows at 5 digits show the range rule. 1/10^300 lies within a double's range and needs
    // one digit, so it goes out short as "1e-300". 1/10^400 lies below it, so it goes out as the
    // long "1.00000000000000e-400" instead.
    const Row rows[] = {
        {"a value below one", 0, evaluate(kNumeric, sinTwoSquared), "0.826821810431806"},
        {"a value below one to five digits", 5, evaluate(kNumeric, sinTwoSquared), "0.82682"},
        {"a sum of reals to five digits", 5,
         evaluate(kNumeric, plus({Expr::machine(1.2345), Expr::machine(0.2736)})), "1.5081"},
        {"a sum of reals simplified", 0,
         fn("TYSimplify", {plus({Expr::machine(0.1), Expr::machine(0.2)})}), "0.3"},
        {"a small value", 16, evaluate(kNumeric, fn("TYDivide", {num(1), num(3000000)})),
         "3.333333333333333e-7"},
        {"more digits than a double holds", 20,
         evaluate(kNumeric, fn("TYRadical", {num(2), num(2)})), "1.4142135623730950488"},
        {"reals inside an expression", 4, evaluate(kNumeric, plus({x(), fn("TYSin", {num(1)})})),
         "0.8415 + x"},
        {"a last zero counts", 0, evaluate(kNumeric, fn("TYRadical", {num(2), num(2)})),
         "1.41421356237310"},
        {"ten digits asked, guard digits after them", 10,
         evaluate(kNumeric, fn("TYDivide", {num(2), num(3)})), "0.66666666666666666667"},
        {"a whole number of fifteen digits, with an exponent", 0,
         evaluate(kNumeric, fn("TYDivide", {Expr::integerText("246913578024690"), num(2)})),
         "1.23456789012345e14"},
        {"a decimal of eight digits keeps its zeros", 0,
         fn("TYSimplify", {times({Expr::machine(12345.678), num(1)})}), "12345.6780000000"},
        {"a product of decimals", 0,
         fn("TYSimplify", {times({Expr::machine(1.5), Expr::machine(0.3)})}), "0.45"},
        {"a product of decimals to thirty digits", 30,
         evaluate(kNumeric, times({Expr::machine(1.1), Expr::machine(1.1)})), "1.21"},
        {"a product of a decimal and a whole number", 0,
         evaluate(kNumeric, times({Expr::machine(2.2), num(3)})), "6.6"},
        // Beyond a double's range the real goes out long whatever its digits, so that the
        // editor keeps its text rather than take it for a machine real.
        {"beyond the largest double, to five digits", 5,
         evaluate(kNumeric, fn("TYFactorial", {num(300)})), "3.06057512216441e614"},
        {"below the smallest double, to five digits", 5,
         evaluate(kNumeric, fn("TYDivide", {num(1), pow(num(10), num(400))})),
         "1.00000000000000e-400"},
        {"where a double keeps fewer digits", 0,
         evaluate(kNumeric, fn("TYDivide", {num(1), pow(num(10), num(320))})),
         "1.00000000000000e-320"},
        {"a double's own range stays short", 5,
         evaluate(kNumeric, fn("TYDivide", {num(1), pow(num(10), num(300))})), "1e-300"},
        {"a double spelled out is the decimal it stands for", 30,
         fn("TYSimplify", {times({Expr::machine(1.5), Expr::realText("0.29999999999999999")})}),
         "0.45"},
    };
    // A fresh kernel per row keeps one row's precision from staying set for the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KernelHarness kernel;
        // The preferences go first, so that the request below is computed at the row's precision.
        // Asserting here stops the row rather than comparing text computed at some other
        // precision.
        ASSERT_TRUE(kernel.request(fn("TYSetSessionPrefs", {x(), sym("xi"), num(row.precision)})));
        auto answer = kernel.request(row.request);
        ASSERT_TRUE(answer) << "no answer; last packet " << kernel.lastPacket;
        // Only the text is compared, since the digits written are what these rows test.
        EXPECT_EQ(linearText(*answer), row.text);
    }
}

// Simplify answers the shortest of the algebra's simplifications and the expression as given,
// its numbers cancelled: never longer than what it was given.
TEST(Simplify, NeverAnswersSomethingLongerThanItWasGiven) {
    // Built once and shared by several rows. Every row runs on a fresh kernel with no preferences
    // set.
    const Expr sinX = fn("TYSin", {x()});
    const Expr cosX = fn("TYCos", {x()});
    // name labels the row in SCOPED_TRACE, and answer is the expected linear text.
    const struct {
        const char* name;
        Expr request;
        const char* answer;
    } rows[] = {
        {"x cos x + sin x stays", fn("TYSimplify", {plus({times({x(), cosX}), sinX})}),
         "x*cos(x) + sin(x)"},
        {"sin x + cos x stays", fn("TYSimplify", {plus({sinX, cosX})}), "sin(x) + cos(x)"},
        {"2 sin x cos x becomes sin 2x", fn("TYSimplify", {times({num(2), sinX, cosX})}),
         "sin(2*x)"},
        {"sin squared plus cos squared is one",
         fn("TYSimplify", {plus({pow(sinX, num(2)), pow(cosX, num(2))})}), "1"},
        {"x + x is 2x", fn("TYSimplify", {plus({x(), x()})}), "2*x"},
        {"a quotient cancels",
         fn("TYSimplify",
            {fn("TYDivide", {plus({pow(x(), num(2)), num(-1)}), plus({x(), num(-1)})})}),
         "x + 1"},
        {"the derivative of x sin x",
         evaluate(kDifferentiate, fn("TYD", {times({x(), sinX}), x()})), "sin(x) + x*cos(x)"},
    };
    // Each row uses its own kernel, as in the Precision rows, so no simplification state carries
    // over.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        KernelHarness kernel;
        auto answer = kernel.request(row.request);
        ASSERT_TRUE(answer) << "no answer; last packet " << kernel.lastPacket;
        // For "x cos x + sin x stays", the expected text is the input itself. No rewriting the
        // algebra finds may be answered when it comes out longer.
        EXPECT_EQ(linearText(*answer), row.answer);
    }
}

// An integer answer goes out whole however many digits it has: the algebra's own printing
// stops at a million digits and writes a word instead, which is no number.
TEST(Precision, AnIntegerOfMoreThanAMillionDigitsGoesOutWhole) {
    // 10^1000001 has 1000002 digits, more than the million at which the algebra's own printing
    // gives up.
    KernelHarness kernel;
    auto answer = kernel.request(evaluate(kEvaluate, pow(num(10), num(1000001))));
    ASSERT_TRUE(answer) << "no answer; last packet " << kernel.lastPacket;
    // The answer must be an integer, not the word that printing would put in its place.
    ASSERT_TRUE(answer->isInteger());
    // 1000002 characters: a leading '1' and 1000001 zeros.
    EXPECT_EQ(answer->text.size(), 1000002u);
    // Searching from index 1, npos means every character after the first is '0'.
    EXPECT_EQ(answer->text.find_first_not_of('0', 1), std::string::npos);
    EXPECT_EQ(answer->text[0], '1');
}

// roundedRealText rounds a real's text to the given number of significant digits.
// "9.9999999999999999" to 15 carries into a new digit and gives "10". "2.5" to 1 gives "3". "-0.0"
// loses its sign. "0.00012345" to 3 stays positional as "0.000123", while "-0.000012345678" takes
// an exponent as "-1.23e-5".
TEST(Precision, RealTextIsRoundedToItsSignificantDigits) {
    struct Row {
        const char* text;
        int digits;
        // Empty for texts that are no finite number, such as "inf" and "-nan".
        std::optional<std::string> rounded;
    };
    const Row rows[] = {
        {".82682181043180591", 15, "0.826821810431806"},
        {"1.5080999999999998", 15, "1.5081"},
        {"9.9999999999999999", 15, "10"},
        {"-0.000012345678", 3, "-1.23e-5"},
        {"0.00012345", 3, "0.000123"},
        {"123456789", 3, "1.23e8"},
        {"123.456", 3, "123"},
        {"1e+20", 15, "1e20"},
        {"2.5", 1, "3"},
        {"-0.0", 5, "0.0"},
        {"inf", 5, std::nullopt},
        {"-nan", 5, std::nullopt},
    };
    // The trace labels each failure with the row's text, since the loop does not stop at one.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(roundedRealText(row.text, row.digits), row.rounded);
    }
}

// isMachineRealText is true only for the 17-digit texts in these rows. A short "0.3" is false, and
// so is "0.29999999999999998", which also has 17 digits.
TEST(Precision, OnlyTheSeventeenDigitsOfADoubleAreTakenForIt) {
    const struct {
        const char* text;
        bool machine;
    } rows[] = {
        {".29999999999999999", true},
        {"-0.10000000000000001", true},
        {"2.2000000000000002e-20", true},
        {"0.29999999999999998", false}, // 17 digits, but not those of the nearest double
        {"0.3", false},
        {"1.41421356237310", false},
        {"3.14159265358979323846", false},
        {"inf", false},
    };
    // Runs every row, naming the text on failure.
    for (const auto& row : rows)
        EXPECT_EQ(isMachineRealText(row.text), row.machine) << row.text;
}

// A real text the editor sends back (an answer calculated again) stays text where a double
// cannot hold it, however short.
TEST(Precision, RealsBeyondADoublesRangeAreReadWhole) {
    // machineRealHolds says whether a double can hold the text. "1e-320" counts as not held, while
    // "2.3e-308", just above the smallest normal double, does.
    const struct {
        const char* text;
        bool holds;
    } rows[] = {
        {"3.0606e614", false}, {"-1e400", false}, {"1e-400", false}, {"1e-320", false},
        {"2.3e-308", true},    {"1e308", true},   {"0.0", true},     {"-2.5e-3", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(machineRealHolds(row.text), row.holds) << row.text;
    // Short texts beyond the range go back through Simplify and come out long, with 15 significant
    // digits: "3.0606e614" becomes "3.06060000000000e614".
    const struct {
        const char* text;
        const char* answer;
    } again[] = {{"3.0606e614", "3.06060000000000e614"}, {"1e-400", "1.00000000000000e-400"}};
    for (const auto& row : again) {
        SCOPED_TRACE(row.text);
        KernelHarness kernel;
        // Sent as text, as the editor sends back an answer to be calculated again.
        auto answer = kernel.request(fn("TYSimplify", {Expr::realText(row.text)}));
        ASSERT_TRUE(answer) << "no answer; last packet " << kernel.lastPacket;
        EXPECT_EQ(linearText(*answer), row.answer);
    }
}

} // namespace
} // namespace standin::testing
