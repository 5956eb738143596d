// The standard form of a held formula, as the notebook export asks for it: the kernel's own
// input syntax, every letter kept, and a refusal where that syntax has no writing.

#include "InputForm.h"

#include "KernelHarness.h"
#include "LinkText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace standin::testing {
namespace {

// These helpers build the plain heads Plus, Times, Power and Divide. A TY-prefixed package head is
// refused by inputFormText, as a row of the refusal test shows.
Expr plus(std::initializer_list<Expr> t) {
    return fn("Plus", t);
}
Expr times(std::initializer_list<Expr> f) {
    return fn("Times", f);
}
Expr power(Expr a, Expr b) {
    return fn("Power", {std::move(a), std::move(b)});
}
Expr divide(Expr a, Expr b) {
    return fn("Divide", {std::move(a), std::move(b)});
}
Expr x() {
    return sym("x");
}
// Letters as the editor sends them: the characters themselves.
Expr alpha() {
    return sym("\u03B1");
}
Expr lambda() {
    return sym("\u03BB");
}

// Each row pairs a formula with its exact expected text. Parentheses appear only where precedence
// needs them. Because ^ groups to the right, a power of a power needs them, as in (x^2)^3, while
// x^2^3 is a tower meaning x^(2^3). A product with a coefficient of -1 or -3 inside a sum is
// written as a subtraction, x - y or x - 3 y. A negative factor that is not first keeps its own
// parentheses, as in x (-2).
TEST(InputForm, WritesTheKernelsOwnSyntax) {
    const struct {
        const char* name;
        Expr formula;
        const char* text;
    } rows[] = {
        {"a call in square brackets", fn("Sin", {x()}), "Sin[x]"},
        {"a product's factors side by side", fn("Cos", {times({num(2), x()})}), "Cos[2 x]"},
        {"the issue's sum", plus({fn("Sin", {x()}), alpha(), fn("Cos", {times({num(2), x()})})}),
         "Sin[x] + \u03B1 + Cos[2 x]"},
        {"a root and a logarithm", plus({fn("Sqrt", {num(2)}), fn("Log", {x()})}),
         "Sqrt[2] + Log[x]"},
        {"a relation between letters", fn("Inequality", {x(), sym("LessEqual"), lambda()}),
         "x <= \u03BB"},
        {"a chain of relations",
         fn("Inequality", {num(0), sym("Less"), x(), sym("GreaterEqual"), num(1)}), "0 < x >= 1"},
        {"an equation", fn("Equal", {sym("a"), sym("b")}), "a == b"},
        {"a relation under its own head", fn("Unequal", {x(), num(1)}), "x != 1"},
        {"a list in braces", list({num(1), x(), alpha()}), "{1, x, \u03B1}"},
        {"a matrix is a list of rows", list({list({num(1), num(2)}), list({num(3), num(4)})}),
         "{{1, 2}, {3, 4}}"},
        {"a power of a sum", power(plus({x(), num(1)}), num(2)), "(x + 1)^2"},
        {"a power of a power", power(power(x(), num(2)), num(3)), "(x^2)^3"},
        {"a tower of powers", power(x(), power(num(2), num(3))), "x^2^3"},
        {"a fractional exponent", power(x(), divide(num(1), num(3))), "x^(1/3)"},
        {"a negative exponent", power(x(), num(-1)), "x^(-1)"},
        {"a negative base", power(num(-2), x()), "(-2)^x"},
        {"a quotient of a product", divide(num(1), times({num(2), x()})), "1/(2 x)"},
        {"a quotient of sums", divide(plus({x(), num(1)}), plus({x(), num(-1)})),
         "(x + 1)/(x - 1)"},
        {"a quotient's denominator is a power", divide(x(), power(sym("y"), num(2))), "x/y^2"},
        {"a difference", plus({x(), times({num(-1), sym("y")})}), "x - y"},
        {"a difference of a product", plus({x(), times({num(-3), sym("y")})}), "x - 3 y"},
        {"a difference of a sum", plus({x(), times({num(-1), plus({sym("y"), num(1)})})}),
         "x - (y + 1)"},
        {"a leading minus", plus({times({num(-1), x()}), num(2)}), "-x + 2"},
        {"a negative factor after the first", times({x(), num(-2)}), "x (-2)"},
        {"a product of sums", times({plus({x(), num(1)}), plus({x(), num(2)})}), "(x + 1) (x + 2)"},
        {"plus or minus", plus({x(), times({sym("plusMinus"), sym("y")})}), "x \\[PlusMinus] y"},
        {"a subscript", fn("Subscript", {x(), num(1)}), "Subscript[x, 1]"},
        {"a definite integral", fn("Integrate", {power(x(), num(2)), list({x(), num(0), num(1)})}),
         "Integrate[x^2, {x, 0, 1}]"},
        {"a limit", fn("Limit", {divide(fn("Sin", {x()}), x()), fn("Rule", {x(), num(0)})}),
         "Limit[Sin[x]/x, x -> 0]"},
        {"a factorial", fn("Factorial", {plus({sym("n"), num(1)})}), "(n + 1)!"},
        {"a disjunction of equations",
         fn("Or", {fn("Equal", {x(), num(-2)}), fn("Equal", {x(), num(2)})}), "x == -2 || x == 2"},
        {"constants by name", plus({sym("Pi"), power(sym("E"), x()), sym("Infinity")}),
         "Pi + E^x + Infinity"},
        {"reals keep their point and write their exponent",
         list({Expr::machine(2.0), Expr::machine(1.5e-20), Expr::realText("6.02e+23")}),
         "{2., 1.5*^-20, 6.02*^23}"},
        {"a string is quoted", fn("f", {Expr::string("a \"b\"\\")}), "f[\"a \\\"b\\\"\\\\\"]"},
        {"capital Greek letters and a Greek function", fn("\u03A6", {sym("\u0394"), sym("\u03A9")}),
         "\u03A6[\u0394, \u03A9]"},
    };
    // The empty set declares no letter constant, so nothing here is read as E or I.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A refusal is an empty optional rather than an empty string. The ASSERT therefore stops a
        // row whose formula was refused before its text is compared.
        const auto text = inputFormText(row.formula, {});
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, row.text);
    }
}

// The letters e and i mean what a computation takes them for: Euler's number and the
// imaginary unit while the session declares them constant, the variable of a sum, product,
// integral, limit or derivative that runs over them, and letters once they are not declared.
TEST(InputForm, WritesTheConstantsAComputationTakes) {
    // The constants as the session would declare them: the capitals and their lowercase letters
    // alike.
    const std::set<std::string> session = {"C", "E", "I", "c", "e", "i"};
    const Expr i = sym("i");
    const Expr e = sym("e");
    const struct {
        const char* name;
        Expr formula;
        std::set<std::string> constants;
        const char* text;
    } rows[] = {
        {"the roots of x^2 + 1",
         fn("Or", {fn("Equal", {x(), times({num(-1), i})}), fn("Equal", {x(), i})}), session,
         "x == -I || x == I"},
        {"a complex number", plus({num(1), times({num(2), i})}), session, "1 + 2 I"},
        {"e to a power", power(e, x()), session, "E^x"},
        {"the sum's own variable", fn("Sum", {power(i, num(2)), list({i, num(1), sym("n")})}),
         session, "Sum[i^2, {i, 1, n}]"},
        {"the unit beside a sum over i", plus({fn("Sum", {i, list({i, num(1), num(3)})}), i}),
         session, "Sum[i, {i, 1, 3}] + I"},
        {"a product over e", fn("Product", {e, list({e, num(1), num(2)})}), session,
         "Product[e, {e, 1, 2}]"},
        {"an integral over e", fn("Integrate", {power(e, num(2)), e}), session,
         "Integrate[e^2, e]"},
        {"the unit in an integral over x", fn("Integrate", {times({i, x()}), x()}), session,
         "Integrate[I x, x]"},
        {"a derivative by i", fn("D", {power(i, num(3)), i}), session, "D[i^3, i]"},
        {"a total derivative by e", fn("Dt", {e, e}), session, "Dt[e, e]"},
        {"a limit as i goes", fn("Limit", {i, fn("Rule", {i, num(0)})}), session,
         "Limit[i, i -> 0]"},
        {"letters no longer constant", plus({e, i}), {"C", "E", "I", "c"}, "e + i"},
        {"capitals are the constants themselves", plus({sym("E"), sym("I")}), {}, "E + I"},
    };
    // In Sum[i, {i, 1, 3}] + I, the same symbol i is written two ways depending on where it
    // stands. Inside the sum that runs over it, it stays the letter; outside, it becomes the unit.
    // Binding is therefore decided per subtree, not for the whole formula.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto text = inputFormText(row.formula, row.constants);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, row.text);
    }
}

// What the syntax has no writing for is refused, wherever it stands in the formula.
TEST(InputForm, RefusesWhatItCannotWrite) {
    const struct {
        const char* name;
        Expr formula;
    } rows[] = {
        {"the error of a formula the editor could not read", plus({x(), sym("Error")})},
        {"a missing part", fn("Sin", {sym("Null")})},
        {"an unknown", sym("unknown")},
        {"the editor's own marker", fn("f", {sym("tyDefaultVar")})},
        {"a package head", fn("TYSin", {x()})},
        {"a relation it has no sign for", fn("Inequality", {x(), sym("Element"), sym("S")})},
        {"a relation without its right side", fn("Inequality", {x(), sym("Less")})},
        {"a sign that is no letter", power(sym("\u2202"), num(2))},
        {"a private character", sym("\uF7B1")},
        {"a lone plus or minus", sym("plusMinus")},
    };
    // Any refused part, however deep, makes the whole answer empty. No partial text is expected.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(inputFormText(row.formula, {}));
    }
}

// Through the kernel's own loop: the standard form writes i as the unit while the session
// declares it constant, and as the letter once the Constants palette clears it.
TEST(KernelText, TheStandardFormFollowsTheSessionsConstants) {
    KernelHarness kernel;
    const auto asText = [&] {
        return kernel.bare(
            fn("ToString", {fn("Hold", {fn("Equal", {x(), sym("i")})}), sym("StandardForm")}));
    };
    const auto declared = asText();
    ASSERT_TRUE(declared);
    EXPECT_TRUE(*declared == Expr::string("\\!\\(Hold[x == I]\\)")) << linearText(*declared);
    // Clearing the Constant attribute lasts for the rest of this harness's session. That is why
    // the same call now writes the letter.
    ASSERT_TRUE(kernel.bare(fn("ClearAttributes", {sym("i"), sym("Constant")})));
    const auto cleared = asText();
    ASSERT_TRUE(cleared);
    EXPECT_TRUE(*cleared == Expr::string("\\!\\(Hold[x == i]\\)")) << linearText(*cleared);
}

TEST(LinkText, EveryCharacterComesBackAsItWent) {
    // The texts include the empty string, a character outside the basic plane stored as a
    // surrogate pair, and a lone high surrogate. Even the lone surrogate must survive the trip to
    // UTF-8 and back unchanged.
    const std::u16string texts[] = {u"",
                                    u"x",
                                    u"\u03B1\u03BB\u2264",
                                    u"\uF7C4\uF7C0",
                                    u"\U0001D400",
                                    std::u16string(1, char16_t(0xD800))};
    for (const std::u16string& text : texts)
        EXPECT_EQ(utf16Of(utf8Of(text)), text);
    // An invalid byte becomes one U+FFFD, and decoding resumes at the next byte, so b survives.
    EXPECT_EQ(utf16Of("a\xFF"
                      "b"),
              u"a\uFFFDb");
    // Two bytes of a three-byte sequence give one replacement character per byte, not one for the
    // whole sequence.
    EXPECT_EQ(utf16Of("\xE2\x89"), u"\uFFFD\uFFFD") << "a character cut short";
}

// Through the kernel's own loop: every character of a symbol or string it is sent arrives
// whole and goes back the same.
TEST(KernelText, GreekLettersArriveAndGoBackWhole) {
    KernelHarness kernel;
    const auto held = kernel.bare(
        fn("ToString", {fn("Hold", {fn("Inequality", {x(), sym("LessEqual"), lambda()})}),
                        sym("StandardForm")}));
    ASSERT_TRUE(held);
    EXPECT_TRUE(*held == Expr::string("\\!\\(Hold[x <= \u03BB]\\)")) << linearText(*held);

    // α + α + x must combine the two α into 2 α. This shows both arrive as one and the same
    // symbol.
    const auto simplified =
        kernel.request(fn("TYSimplify", {fn("TYPlus", {alpha(), alpha(), x()})}));
    ASSERT_TRUE(simplified);
    // In whatever order the algebra puts its terms.
    const std::vector<Expr> terms = termsOf(*simplified);
    EXPECT_EQ(terms.size(), 2u) << linearText(*simplified);
    EXPECT_NE(std::find(terms.begin(), terms.end(), fn("TYTimes", {num(2), alpha()})), terms.end())
        << linearText(*simplified);

    // The code text assigns 3 to α and then multiplies α by λ. The answer 3*λ shows the name typed
    // in code is the same symbol across statements and that λ comes back whole.
    const auto code =
        kernel.request(fn("TYStringEvaluate", {list({Expr::string("\u03B1:=3;\u03B1*\u03BB")})}));
    ASSERT_TRUE(code);
    EXPECT_EQ(linearText(*code), "3*\u03BB");

    // A formula that inputFormText refuses comes back from ToString as the symbol $Failed rather
    // than as text.
    const auto refused =
        kernel.bare(fn("ToString", {fn("Hold", {fn("Sin", {sym("Error")})}), sym("StandardForm")}));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->isSymbol("$Failed")) << linearText(*refused);
}

} // namespace
} // namespace standin::testing
