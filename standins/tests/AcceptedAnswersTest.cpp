// Answers a mathematician accepts, checked as the editor receives them: an integral that does
// not converge is not given a value, no name of the algebra library's own reaches an answer,
// infinities keep their direction or say they have none, polynomial equations have their
// complex roots, and every function comes back under the kernel's own name.

#include "KernelHarness.h"
#include "Package.h"
#include "Records.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace standin::testing {
namespace {

// The variable that every integral, limit and equation in these cases is taken in, so the kernel's
// choice of variable is never in doubt.
Expr x() {
    return sym("x");
}
// A quotient under the editor's own division head, so the kernel's reading of TYDivide is tested
// as well as its algebra.
Expr over(Expr a, Expr b) {
    return fn("TYDivide", {std::move(a), std::move(b)});
}
// A definite integral as the editor sends it: the integrand, then a List of the variable and the
// two bounds.
Expr integral(Expr f, Expr from, Expr to) {
    return fn("TYIntegrate", {std::move(f), list({x(), std::move(from), std::move(to)})});
}
// A two-sided limit: the variable and the point it approaches, written as a Rule.
Expr limit(Expr f, Expr at) {
    return fn("TYLimit", {std::move(f), fn("Rule", {x(), std::move(at)})});
}
// Direction -1 is from above, 1 from below, as the editor sends them.
Expr limit(Expr f, Expr at, int direction) {
    // The direction goes as a second Rule after the point. The cases below ask 1/x at 0 with -1
    // for Infinity and with 1 for -Infinity.
    return fn("TYLimit", {std::move(f), fn("Rule", {x(), std::move(at)}),
                          fn("Rule", {sym("Direction"), num(direction)})});
}
// Minus infinity as the product of -1 and Infinity. An expected answer built this way must match
// the kernel's answer node for node, because cases are compared with ==.
Expr minusInfinity() {
    return times({num(-1), sym("Infinity")});
}
// DirectedInfinity with no argument is the infinity that has no direction, as 1/0 and tan(pi/2)
// answer.
Expr noDirection() {
    return fn("DirectedInfinity", {});
}
// Several solutions go back as alternatives under one TYOr. Their order counts, because the
// comparison is exact.
Expr solutions(std::initializer_list<Expr> alternatives) {
    return fn("TYOr", alternatives);
}

// Each inner list of integers becomes a List row under a TYMatrix. For example {{1, 2, 3}, {4, 5,
// 6}} gives two rows of three entries, and its transpose gives three rows of two.
Expr matrix(std::initializer_list<std::initializer_list<long long>> rows) {
    std::vector<Expr> out;
    for (const auto& row : rows) {
        std::vector<Expr> items;
        for (long long item : row)
            items.push_back(num(item));
        out.push_back(Expr::call("List", std::move(items)));
    }
    return Expr::call("TYMatrix", std::move(out));
}
// The chain alternates operands and comparison symbols. {-3, Less, x, Less, 3} is the double
// inequality -3 < x < 3.
Expr relation(std::initializer_list<Expr> chain) {
    return fn("TYInequality", chain);
}
// The sine under the editor's head. The derivative cases expect the kernel's own Sin back in the
// answer.
Expr sine(Expr a) {
    return fn("TYSin", {std::move(a)});
}

// One table row: a name for the test's label, the packet sent to the kernel, and the exact answer
// expected.
struct Case {
    // The name labels the case in the test output.
    const char* name;
    // The packet handed to the kernel for this case.
    Expr request;
    // Compared with the kernel's answer by ==, so it must have the same structure, not only the
    // same value.
    Expr expected;
    // The kernel's message shown before the answer, or none.
    const char* message = nullptr;
};

// GoogleTest looks up PrintTo for a parameter type. Printing only the name keeps a failure report
// short instead of dumping two expression trees.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// The table is rebuilt on each call. ValuesIn takes its rows from the returned vector when the
// suite is instantiated.
std::vector<Case> cases() {
    // The imaginary unit, as it appears in the expected complex roots.
    const Expr i = sym("I");
    // The radical of 3 with index 2, the square root of 3, as it appears in the cube roots of 8.
    const Expr sqrt3 = fn("TYRadical", {num(3), num(2)});
    // 1/x, shared by the divergent integrals and by the limits at 0.
    const Expr oneOverX = over(num(1), x());
    // tan x, whose pole at pi/2 lies between 0 and pi.
    const Expr tanX = fn("TYTan", {x()});
    // 2/(sqrt(pi) e^(x^2)): the derivative of Erf as the kernel writes it. The division form
    // expects e^(-x^2) to come out as a denominator.
    const Expr derivativeOfErf = over(
        num(2), times({fn("TYRadical", {sym("Pi"), num(2)}), pow(sym("E"), pow(x(), num(2)))}));
    // Rows are grouped by topic. A row that carries a message also expects exactly one message
    // request to arrive before the answer.
    return {
        // An integral whose improper parts cancel only as a principal value has no value: it
        // stands as it was asked, and the kernel says why.
        {"1/x from -1 to 1 does not converge",
         evaluate(kIntegrate, integral(oneOverX, num(-1), num(1))),
         integral(oneOverX, num(-1), num(1)), "Integral of 1/x does not converge on {-1, 1}."},
        {"1/x from -1 to 1 evaluated", evaluate(kEvaluate, integral(oneOverX, num(-1), num(1))),
         integral(oneOverX, num(-1), num(1)), "Integral of 1/x does not converge on {-1, 1}."},
        {"tan x from 0 to pi does not converge",
         evaluate(kIntegrate, integral(tanX, num(0), sym("Pi"))), integral(tanX, num(0), sym("Pi")),
         "Integral of tan(x) does not converge on {0, Pi}."},
        {"tan x from 0 to pi evaluated", evaluate(kEvaluate, integral(tanX, num(0), sym("Pi"))),
         integral(tanX, num(0), sym("Pi")), "Integral of tan(x) does not converge on {0, Pi}."},
        {"1/(x - 1) from 0 to 3 does not converge",
         evaluate(kIntegrate, integral(over(num(1), plus({x(), num(-1)})), num(0), num(3))),
         integral(over(num(1), plus({x(), num(-1)})), num(0), num(3)),
         "Integral of 1/(x - 1) does not converge on {0, 3}."},
        {"x over the whole line does not converge",
         evaluate(kIntegrate, integral(x(), minusInfinity(), sym("Infinity"))),
         integral(x(), minusInfinity(), sym("Infinity")),
         "Integral of x does not converge on {-Infinity, Infinity}."},
        {"the divergent integral inside an equation stays",
         evaluate(kEvaluate, eq(sym("y"), integral(oneOverX, num(-1), num(1)))),
         eq(sym("y"), integral(oneOverX, num(-1), num(1))),
         "Integral of 1/x does not converge on {-1, 1}."},
        // Infinite in one direction only: that infinity is its value.
        {"1/x^2 from -1 to 1 is infinite",
         evaluate(kIntegrate, integral(over(num(1), pow(x(), num(2))), num(-1), num(1))),
         sym("Infinity")},
        {"1/x from 0 to 1 is infinite", evaluate(kIntegrate, integral(oneOverX, num(0), num(1))),
         sym("Infinity")},
        {"1/x from 1 to 2 converges", evaluate(kIntegrate, integral(oneOverX, num(1), num(2))),
         fn("TYLog", {num(2)})},
        {"x e^x from 0 to 1 converges",
         evaluate(kIntegrate, integral(times({x(), pow(sym("E"), x())}), num(0), num(1))), num(1)},
        {"the Gaussian integral converges",
         evaluate(kIntegrate, integral(pow(sym("E"), times({num(-1), pow(x(), num(2))})),
                                       minusInfinity(), sym("Infinity"))),
         fn("TYRadical", {sym("Pi"), num(2)})},
        {"1/sqrt(x) from 0 to 1 converges",
         evaluate(kIntegrate,
                  integral(over(num(1), fn("TYRadical", {x(), num(2)})), num(0), num(1))),
         num(2)},

        // No name of the algebra's own: a limit without one is Indeterminate.
        {"sin x as x grows has no limit",
         evaluate(kLimit, limit(fn("TYSin", {x()}), sym("Infinity"))), sym("Indeterminate")},
        {"0/0 is indeterminate", evaluate(kEvaluate, over(num(0), num(0))), sym("Indeterminate")},
        {"a function the kernel has no name for fails",
         fn("TYStringEvaluate", {list({Expr::string("LambertW(x)")})}), sym("$Failed"),
         "The answer has no closed form the kernel can write."},
        {"the sign function under the kernel's name",
         fn("TYStringEvaluate", {list({Expr::string("sign(x)")})}), fn("Sign", {x()})},

        // An infinity without a direction says so; one-sided limits keep their sign.
        {"1/0 has no direction", evaluate(kEvaluate, over(num(1), num(0))), noDirection()},
        {"-1/0 has no direction", evaluate(kEvaluate, over(num(-1), num(0))), noDirection()},
        {"tan(pi/2) has no direction", evaluate(kEvaluate, fn("TYTan", {over(sym("Pi"), num(2))})),
         noDirection()},
        {"the limit of 1/x at 0 from both sides does not exist",
         evaluate(kLimit, limit(oneOverX, num(0))), sym("Indeterminate")},
        {"the limit of 1/x at 0 from above", evaluate(kLimit, limit(oneOverX, num(0), -1)),
         sym("Infinity")},
        {"the limit of 1/x at 0 from below", evaluate(kLimit, limit(oneOverX, num(0), 1)),
         minusInfinity()},
        {"the limit of 1/x^2 at 0 is infinite",
         evaluate(kLimit, limit(over(num(1), pow(x(), num(2))), num(0))), sym("Infinity")},
        {"the limit of sin x/x at 0 is one",
         evaluate(kLimit, limit(over(fn("TYSin", {x()}), x()), num(0))), num(1)},
        {"the limit of 1/x as x grows is zero", evaluate(kLimit, limit(oneOverX, sym("Infinity"))),
         num(0)},
        {"an infinity without a direction read back",
         evaluate(kEvaluate, plus({noDirection(), num(1)})), noDirection()},
        {"one over it is zero", evaluate(kEvaluate, over(num(1), noDirection())), num(0)},
        {"a direction of -1 is minus infinity",
         evaluate(kEvaluate, fn("DirectedInfinity", {num(-1)})), minusInfinity()},

        // Polynomial equations have every root the kernel would give, complex ones included,
        // by real part and then imaginary part.
        {"x^2 + 1 = 0 has two imaginary roots",
         evaluate(kSolve, eq(plus({pow(x(), num(2)), num(1)}), num(0))),
         solutions({eq(x(), times({num(-1), i})), eq(x(), i)})},
        {"x^3 = 8 has three cube roots", evaluate(kSolve, eq(pow(x(), num(3)), num(8))),
         solutions({eq(x(), plus({times({num(-1), i, sqrt3}), num(-1)})),
                    eq(x(), plus({times({i, sqrt3}), num(-1)})), eq(x(), num(2))})},
        {"x^4 = 16 has two real and two imaginary roots",
         evaluate(kSolve, eq(pow(x(), num(4)), num(16))),
         solutions({eq(x(), num(-2)), eq(x(), times({num(-2), i})), eq(x(), times({num(2), i})),
                    eq(x(), num(2))})},
        {"x^2 = 4 keeps its two real roots", evaluate(kSolve, eq(pow(x(), num(2)), num(4))),
         solutions({eq(x(), num(-2)), eq(x(), num(2))})},
        {"an equation that is not polynomial keeps its real solutions",
         evaluate(kSolve, eq(fn("TYSin", {x()}), num(0))),
         solutions({eq(x(), num(0)), eq(x(), sym("Pi"))})},

        // Functions under the kernel's own names; logarithms of exact numbers worked out.
        {"the Gaussian's antiderivative is in Erf",
         evaluate(kIntegrate,
                  fn("TYIntegrate", {pow(sym("E"), times({num(-1), pow(x(), num(2))})), x()})),
         plus({over(times({fn("TYRadical", {sym("Pi"), num(2)}), fn("Erf", {x()})}), num(2)),
               fn("TYSubscript", {sym("C"), sym("tyReplSub")})})},
        {"the derivative of Erf", evaluate(kDifferentiate, fn("TYErf", {x()})), derivativeOfErf},
        {"the kernel's name read back means the same", evaluate(kDifferentiate, fn("Erf", {x()})),
         derivativeOfErf},
        {"erfc comes back through Erf", evaluate(kEvaluate, fn("TYErfc", {x()})),
         plus({num(1), times({num(-1), fn("Erf", {x()})})})},
        {"floor", evaluate(kEvaluate, fn("TYFloor", {x()})), fn("Floor", {x()})},
        {"ceiling comes back through Floor", evaluate(kEvaluate, fn("TYCeiling", {x()})),
         times({num(-1), fn("Floor", {times({num(-1), x()})})})},
        {"round comes back through Floor", evaluate(kEvaluate, fn("TYRound", {x()})),
         fn("Floor", {plus({x(), over(num(1), num(2))})})},
        {"sine integral", evaluate(kEvaluate, fn("TYSinIntegral", {x()})),
         fn("SinIntegral", {x()})},
        {"cosine integral", evaluate(kEvaluate, fn("TYCosIntegral", {x()})),
         fn("CosIntegral", {x()})},
        {"gamma", evaluate(kEvaluate, fn("Gamma", {x()})), fn("Gamma", {x()})},
        {"gcd of numbers", evaluate(kEvaluate, fn("TYGCD", {num(12), num(18)})), num(6)},
        {"lcm of numbers", evaluate(kEvaluate, fn("TYLCM", {num(4), num(6)})), num(12)},
        {"log to the base 2 of 8", evaluate(kEvaluate, fn("TYLog", {num(2), num(8)})), num(3)},
        {"log to the base 10 of 1000", evaluate(kEvaluate, fn("TYLog", {num(10), num(1000)})),
         num(3)},
        {"log to the base 4 of 8", evaluate(kEvaluate, fn("TYLog", {num(4), num(8)})),
         over(num(3), num(2))},
        {"log to the base 2 of an eighth",
         evaluate(kEvaluate, fn("TYLog", {num(2), over(num(1), num(8))})), num(-3)},
        {"log to the base 2 of 7 stays", evaluate(kEvaluate, fn("TYLog", {num(2), num(7)})),
         fn("TYLog", {num(2), num(7)})},
        {"log to the base 2 of x stays", evaluate(kEvaluate, fn("TYLog", {num(2), x()})),
         fn("TYLog", {num(2), x()})},
        {"the Integrate offer on the bare Gaussian is in Erf",
         evaluate(kIntegrate, pow(sym("e"), times({num(-1), pow(x(), num(2))}))),
         plus({over(times({fn("TYRadical", {sym("Pi"), num(2)}), fn("Erf", {x()})}), num(2)),
               fn("TYSubscript", {sym("C"), sym("tyReplSub")})})},

        // A power whose exponent holds the variable differentiates through its logarithm.
        {"the derivative of sin(x)^x",
         evaluate(kDifferentiate, fn("TYD", {pow(sine(x()), x()), x()})),
         times({pow(fn("Sin", {x()}), x()),
                plus({fn("TYLog", {fn("Sin", {x()})}), times({x(), fn("Cot", {x()})})})})},
        {"the Differentiate offer on sin(x)^x", evaluate(kDifferentiate, pow(sine(x()), x())),
         times({pow(fn("Sin", {x()}), x()),
                plus({fn("TYLog", {fn("Sin", {x()})}), times({x(), fn("Cot", {x()})})})})},
        {"the derivative of x^x", evaluate(kDifferentiate, pow(x(), x())),
         times({pow(x(), x()), plus({fn("TYLog", {x()}), num(1)})})},
        {"the derivative of ln sin x is cot x", evaluate(kDifferentiate, fn("TYLog", {sine(x())})),
         fn("Cot", {x()})},
        {"the derivative of 2^x", evaluate(kDifferentiate, pow(num(2), x())),
         times({pow(num(2), x()), fn("TYLog", {num(2)})})},

        // Matrices: the power T is the transpose; sizes that do not fit and singular matrices
        // are refused with the reason.
        {"a matrix to the T is its transpose",
         evaluate(kEvaluate, pow(matrix({{1, 2, 3}, {4, 5, 6}}), sym("TYT"))),
         matrix({{1, 4}, {2, 5}, {3, 6}})},
        {"a matrix to the letter T typed",
         evaluate(kEvaluate, pow(matrix({{1, 2}, {3, 4}}), sym("T"))), matrix({{1, 3}, {2, 4}})},
        {"a matrix to the T simplified",
         fn("TYSimplify", {pow(matrix({{1, 2}, {3, 4}}), sym("TYT"))}), matrix({{1, 3}, {2, 4}})},
        {"a matrix squared is its matrix power",
         evaluate(kEvaluate, pow(matrix({{1, 2}, {3, 4}}), num(2))), matrix({{7, 10}, {15, 22}})},
        {"a matrix to the -1 is its inverse",
         evaluate(kEvaluate, pow(matrix({{2, 1}, {1, 1}}), num(-1))), matrix({{1, -1}, {-1, 2}})},
        {"a singular matrix has no inverse",
         evaluate(kEvaluate, pow(matrix({{1, 2}, {2, 4}}), num(-1))), sym("$Failed"),
         "The matrix is singular: it has no inverse."},
        {"a product of matrices whose sizes do not fit",
         evaluate(kEvaluate, times({matrix({{1, 2}, {3, 4}}), matrix({{1, 2, 3}})})),
         sym("$Failed"), "The sizes of the matrices do not match: 2 by 2 times 1 by 3."},
        {"a sum of matrices whose sizes do not fit",
         evaluate(kEvaluate, plus({matrix({{1, 2}, {3, 4}}), matrix({{1, 2, 3}})})), sym("$Failed"),
         "The sizes of the matrices do not match: 2 by 2 plus 1 by 3."},
        {"a product of matrices whose sizes fit",
         evaluate(kEvaluate, times({matrix({{1, 2, 3}}), matrix({{1}, {2}, {3}})})),
         matrix({{14}})},

        // Sums go entry by entry: a number into every entry of a matrix or list (not onto the
        // diagonal alone), lists of the same length entry for entry.
        {"a number plus a matrix", evaluate(kEvaluate, plus({num(2), matrix({{1, 2}, {3, 4}})})),
         matrix({{3, 4}, {5, 6}})},
        {"a matrix plus a number", evaluate(kEvaluate, plus({matrix({{1, 2}, {3, 4}}), num(2)})),
         matrix({{3, 4}, {5, 6}})},
        {"a number minus a matrix",
         evaluate(kEvaluate, plus({num(2), times({num(-1), matrix({{1, 2}, {3, 4}})})})),
         matrix({{1, 0}, {-1, -2}})},
        {"a matrix minus a number simplified",
         fn("TYSimplify", {plus({matrix({{1, 2}, {3, 4}}), num(-1)})}), matrix({{0, 1}, {2, 3}})},
        {"a sum of matrices entry by entry",
         evaluate(kEvaluate, plus({matrix({{1, 2}, {3, 4}}), matrix({{10, 20}, {30, 40}})})),
         matrix({{11, 22}, {33, 44}})},
        {"a number and two matrices",
         evaluate(kEvaluate, plus({num(1), matrix({{1, 2}, {3, 4}}), matrix({{1, 2}, {3, 4}})})),
         matrix({{3, 5}, {7, 9}})},
        {"a number plus a non-square matrix",
         evaluate(kEvaluate, plus({num(10), matrix({{1, 2, 3}})})), matrix({{11, 12, 13}})},
        {"a number plus a list", evaluate(kEvaluate, plus({num(1), list({num(1), num(2)})})),
         list({num(2), num(3)})},
        {"a list plus a list of the same length",
         evaluate(kEvaluate,
                  plus({list({num(1), num(2), num(3)}), list({num(10), num(20), num(30)})})),
         list({num(11), num(22), num(33)})},
        {"a matrix plus a list of one entry for each row",
         evaluate(kEvaluate, plus({matrix({{1, 2}, {3, 4}}), list({num(10), num(20)})})),
         matrix({{11, 12}, {23, 24}})},
        {"lists of different lengths",
         evaluate(kEvaluate, plus({list({num(1), num(2)}), list({num(1), num(2), num(3)})})),
         sym("$Failed"), "The lengths of the lists do not match: 2 plus 3."},

        // Factor factors over the integers.
        {"x^2 - 2 is irreducible over the integers",
         evaluate(kFactor, plus({pow(x(), num(2)), num(-2)})), plus({pow(x(), num(2)), num(-2)})},
        {"x^4 - 4 factors over the integers", evaluate(kFactor, plus({pow(x(), num(4)), num(-4)})),
         times({plus({pow(x(), num(2)), num(-2)}), plus({pow(x(), num(2)), num(2)})})},
        {"x^2 - 4 factors", evaluate(kFactor, plus({pow(x(), num(2)), num(-4)})),
         times({plus({x(), num(-2)}), plus({x(), num(2)})})},

        // Cubics without a rational root: three real roots as cosines of a third of an angle.
        {"x^3 - 3x + 1 = 0 has three real roots",
         evaluate(kSolve, eq(plus({pow(x(), num(3)), times({num(-3), x()}), num(1)}), num(0))),
         solutions(
             {eq(x(), times({num(-2), fn("Cos", {over(sym("Pi"), num(9))})})),
              eq(x(), times({num(2), fn("Cos", {over(times({num(4), sym("Pi")}), num(9))})})),
              eq(x(), times({num(2), fn("Cos", {over(times({num(2), sym("Pi")}), num(9))})}))})},

        {"a solution without a closed form the kernel can write",
         evaluate(kSolve, eq(times({x(), pow(sym("e"), x())}), num(1))), sym("$Failed"),
         "The answer has no closed form the kernel can write."},

        {"a cubic with another letter is not said to have no roots",
         evaluate(kSolve, eq(plus({pow(x(), num(3)), times({sym("a"), x()}), num(1)}), num(0))),
         sym("$Failed"), "The answer has no closed form the kernel can write."},

        // Inequalities answer as inequalities.
        {"x^2 - 5x + 6 > 0",
         evaluate(kSolve, relation({plus({pow(x(), num(2)), times({num(-5), x()}), num(6)}),
                                    sym("Greater"), num(0)})),
         solutions(
             {relation({x(), sym("Less"), num(2)}), relation({x(), sym("Greater"), num(3)})})},
        {"|x| < 3", evaluate(kSolve, relation({fn("TYAbs", {x()}), sym("Less"), num(3)})),
         relation({num(-3), sym("Less"), x(), sym("Less"), num(3)})},
        {"3x - 2 >= x + 4",
         evaluate(kSolve, relation({plus({times({num(3), x()}), num(-2)}), sym("GreaterEqual"),
                                    plus({x(), num(4)})})),
         relation({x(), sym("GreaterEqual"), num(3)})},
        {"|x - 1| <= 2",
         evaluate(kSolve,
                  relation({fn("TYAbs", {plus({x(), num(-1)})}), sym("LessEqual"), num(2)})),
         relation({num(-1), sym("LessEqual"), x(), sym("LessEqual"), num(3)})},
        {"an inequality whose solutions depend on another letter",
         evaluate(kSolve, relation({pow(x(), num(2)), sym("Less"), sym("a")})), sym("$Failed"),
         "The solutions depend on the signs of the inequality's other letters, which are not "
         "known."},
        {"x^2 + 1 > 0 holds for every x",
         evaluate(kSolve, relation({plus({pow(x(), num(2)), num(1)}), sym("Greater"), num(0)})),
         sym("True")},

        // Sums and products.
        {"the product of 1 - 1/k^2 from 2 to infinity",
         evaluate(
             kSumProduct,
             fn("TYProduct", {plus({num(1), times({num(-1), over(num(1), pow(sym("k"), num(2)))})}),
                              list({sym("k"), num(2), sym("Infinity")})})),
         over(num(1), num(2))},
        {"the product of k/(k + 1) from 1 to infinity",
         evaluate(kSumProduct, fn("TYProduct", {over(sym("k"), plus({sym("k"), num(1)})),
                                                list({sym("k"), num(1), sym("Infinity")})})),
         num(0)},
        {"the harmonic number",
         evaluate(kSumProduct,
                  fn("TYSum", {over(num(1), sym("k")), list({sym("k"), num(1), sym("n")})})),
         fn("HarmonicNumber", {sym("n")})},
        {"the sum of k from 1 to n factored",
         evaluate(kSumProduct, fn("TYSum", {sym("k"), list({sym("k"), num(1), sym("n")})})),
         over(times({sym("n"), plus({sym("n"), num(1)})}), num(2))},
        {"the sum of k^2 from 1 to n factored",
         evaluate(kSumProduct,
                  fn("TYSum", {pow(sym("k"), num(2)), list({sym("k"), num(1), sym("n")})})),
         over(
             times({sym("n"), plus({sym("n"), num(1)}), plus({times({num(2), sym("n")}), num(1)})}),
             num(6))},
        {"a sum without a form of the kernel's stays",
         evaluate(kSumProduct, fn("TYSum", {over(num(1), pow(sym("k"), num(2))),
                                            list({sym("k"), num(1), sym("n")})})),
         fn("TYSum", {over(num(1), pow(sym("k"), num(2))), list({sym("k"), num(1), sym("n")})})},
        {"the sum of 1/k^2 to infinity",
         evaluate(kSumProduct, fn("TYSum", {over(num(1), pow(sym("k"), num(2))),
                                            list({sym("k"), num(1), sym("Infinity")})})),
         over(pow(sym("Pi"), num(2)), num(6))},
        {"the half disc",
         evaluate(
             kIntegrate,
             integral(fn("TYRadical", {plus({num(1), times({num(-1), pow(x(), num(2))})}), num(2)}),
                      num(-1), num(1))),
         over(sym("Pi"), num(2))},
        {"arctangent's integral from -1 to 1",
         evaluate(kEvaluate,
                  integral(over(num(1), plus({num(1), pow(x(), num(2))})), num(-1), num(1))),
         over(sym("Pi"), num(2))},
    };
}

// Runs one test per row of cases(), with the row as GetParam().
class AcceptedAnswers : public ::testing::TestWithParam<Case> {};

// Sends the row's request to a fresh kernel and checks the answer. It also checks that the kernel
// told the person exactly the row's message, or nothing at all.
TEST_P(AcceptedAnswers, AsTheKernelAnswers) {
    // The row for this instance of the test.
    const Case& c = GetParam();
    // A new kernel for each row, so no message or setting carries over from one case to the next.
    KernelHarness kernel;
    // Every question from the kernel is answered with the same symbol, so a message request never
    // waits for a person.
    kernel.onUserRequest = [](int, const Expr&) { return sym("$Ignored"); };
    // Nothing here means the link gave no answer. The last packet seen is printed to show where it
    // stopped.
    const std::optional<Expr> answer = kernel.request(c.request);
    // Stops this case if the link gave no answer. The last packet seen is printed to show where it
    // stopped.
    ASSERT_TRUE(answer) << "no answer; last packet " << kernel.lastPacket;
    // Structural equality. Both sides are printed as linear text, because the trees themselves do
    // not show why they differ.
    EXPECT_TRUE(*answer == c.expected)
        << linearText(*answer) << " instead of " << linearText(c.expected);
    // A row without a message: the kernel must not have asked the person anything at all.
    if (c.message == nullptr) {
        // GoogleTest evaluates a streamed message only when the check fails, so the first request
        // is read only when the list is not empty.
        EXPECT_TRUE(kernel.userRequests.empty()) << linearText(kernel.userRequests[0].second);
        return;
    }
    // A row with a message: exactly one question, with no extra messages and no duplicates.
    ASSERT_EQ(kernel.userRequests.size(), 1u);
    // That one question must be a message to show, not a question that waits for a choice.
    EXPECT_EQ(kernel.userRequests[0].first, kShowMessage);
    // Its text must match the row's message character for character.
    EXPECT_TRUE(kernel.userRequests[0].second == Expr::string(c.message))
        << linearText(kernel.userRequests[0].second);
}

// One instance per row, named by CaseName().
INSTANTIATE_TEST_SUITE_P(Kernel, AcceptedAnswers, ::testing::ValuesIn(cases()), CaseName());

// The message belongs to the request that found it: the next request tells nothing.
TEST(AcceptedAnswers, AMessageIsToldOnceWithItsOwnAnswer) {
    // One kernel serves three requests in turn, so a message left over from one request would show
    // in the count of the next.
    KernelHarness kernel;
    // Every question from the kernel gets the same answer, so a message never waits for a person.
    kernel.onUserRequest = [](int, const Expr&) { return sym("$Ignored"); };
    // The same divergent integral as the first row of the table, which earns one message.
    const Expr divergent = evaluate(kIntegrate, integral(over(num(1), x()), num(-1), num(1)));
    // The divergent integral must still get an answer, with its message sent before it.
    ASSERT_TRUE(kernel.request(divergent));
    // The first request leaves exactly one message.
    ASSERT_EQ(kernel.userRequests.size(), 1u);
    // A plain sum that must answer 5 and add nothing to the person's questions.
    const std::optional<Expr> next = kernel.request(evaluate(kEvaluate, plus({num(2), num(3)})));
    // The link must still answer after the earlier message.
    ASSERT_TRUE(next);
    // The plain sum answers 5.
    EXPECT_TRUE(*next == num(5));
    // The count stays at one, so the earlier message was not repeated.
    EXPECT_EQ(kernel.userRequests.size(), 1u) << "nothing more told";
    // Told again when asked again.
    ASSERT_TRUE(kernel.request(divergent));
    // Asked again, the divergent integral brings a second message of its own.
    EXPECT_EQ(kernel.userRequests.size(), 2u);
}

// `e` with every `name` replaced by `value`.
Expr substituted(const Expr& e, const std::string& name, const Expr& value) {
    // Replaces whole symbols only. The value goes in as it is and is not searched again, so a root
    // holding x would not be substituted twice.
    if (e.isSymbol() && e.text == name) return value;
    // Works on a copy, so the cubic of the table row is left unchanged for its next root.
    Expr out = e;
    // Substitutes in every argument, at every depth of the tree.
    for (Expr& a : out.args)
        a = substituted(a, name, value);
    // The copy with every matching symbol replaced.
    return out;
}

// Every number of `e` as a double.
void numbersOf(const Expr& e, std::vector<double>& out) {
    // Each number is read from its text with stod. Collecting the numbers of a complex result
    // gives its real and imaginary parts.
    if (e.isNumber()) out.push_back(std::stod(e.text));
    // Also collects the numbers inside the node's arguments, at every depth.
    for (const Expr& a : e.args)
        numbersOf(a, out);
}

// Depth-first search that stops at the first match. It is used to tell a complex root (it holds I)
// from a real one.
bool holdsSymbol(const Expr& e, const char* name) {
    // A match at this node ends the search.
    if (e.isSymbol(name)) return true;
    // Otherwise the search goes on into each argument in turn.
    for (const Expr& a : e.args)
        if (holdsSymbol(a, name)) return true;
    // No node of the tree holds the name.
    return false;
}

// A cubic without a rational root has its three roots in the kernel's terms, each of which
// the cubic takes to zero (its numeric value, real and imaginary parts, is below 1e-9); as
// many of them are real as the discriminant says.
TEST(AcceptedAnswers, ACubicWithoutRationalRootsHasItsThreeRoots) {
    // The expected count of complex roots follows from the sign of the discriminant, -4p^3 - 27q^2
    // for x^3 + px + q. For x^3 + x + 1 that is -31, negative, so one root is real and two are
    // complex. For x^3 - 3x + 1 it is 81, positive, so all three roots are real.
    const struct {
        // The row's label, used for SCOPED_TRACE.
        const char* name;
        // The left side of the equation cubic = 0 that is solved.
        Expr cubic;
        // How many of the three roots should hold I. For 2x^3 + 3x^2 + 1 the general discriminant
        // is -4*27 - 27*4 = -216, so two of its roots are complex.
        int complexRoots;
    } rows[] = {
        {"x^3 + x + 1", plus({pow(x(), num(3)), x(), num(1)}), 2},
        {"x^3 - 3x + 1", plus({pow(x(), num(3)), times({num(-3), x()}), num(1)}), 0},
        {"x^3 - 2x - 5", plus({pow(x(), num(3)), times({num(-2), x()}), num(-5)}), 2},
        {"2x^3 + 3x^2 + 1, a leading coefficient and a square term",
         plus({times({num(2), pow(x(), num(3))}), times({num(3), pow(x(), num(2))}), num(1)}), 2},
        {"x^3 - 4x + 1, an angle that is no rational part of pi",
         plus({pow(x(), num(3)), times({num(-4), x()}), num(1)}), 0},
    };
    // A fresh kernel for each row, so the questions counted belong to that row alone.
    for (const auto& row : rows) {
        // Labels any failure inside the loop with the cubic that caused it.
        SCOPED_TRACE(row.name);
        KernelHarness kernel;
        // Solves the row's cubic set equal to zero.
        const std::optional<Expr> answer = kernel.request(evaluate(kSolve, eq(row.cubic, num(0))));
        // The link must give an answer.
        ASSERT_TRUE(answer);
        // Exactly three alternatives: one for each root, with none repeated and none missing.
        ASSERT_TRUE(answer->isCall("TYOr", 3)) << linearText(*answer);
        // A cubic with a closed form must not bring the no-closed-form message.
        EXPECT_TRUE(kernel.userRequests.empty());
        // Counts the roots that hold I, to compare with the row's expected number.
        int complexRoots = 0;
        // Checks each of the three alternatives in turn.
        for (const Expr& solution : answer->args) {
            // Filled by asEquation with the two sides of the solution.
            const Expr* left = nullptr;
            // The right side of the solution, the root itself.
            const Expr* root = nullptr;
            // Each alternative must be an equation.
            ASSERT_TRUE(asEquation(solution, &left, &root)) << linearText(solution);
            // Its left side must be the variable x.
            EXPECT_TRUE(*left == x());
            complexRoots += holdsSymbol(*root, "I") ? 1 : 0;
            // Plugs the root into the cubic and asks the kernel for a numeric value, which should
            // be zero up to rounding.
            const std::optional<Expr> value =
                kernel.request(evaluate(kNumeric, substituted(row.cubic, "x", *root)));
            // The link must answer the numeric request too.
            ASSERT_TRUE(value);
            // The real and imaginary parts of the value, in the order they are found.
            std::vector<double> parts;
            numbersOf(*value, parts);
            // An answer with no numbers in it would pass the tolerance loop without checking
            // anything, so there must be at least one.
            ASSERT_FALSE(parts.empty()) << linearText(*value) << " for " << linearText(*root);
            // Each part, real or imaginary, must be below 1e-9 in absolute value.
            for (double part : parts)
                EXPECT_LT(std::abs(part), 1e-9)
                    << linearText(*value) << " for " << linearText(*root);
        }
        // Checked after all three roots, against the count the discriminant gives.
        EXPECT_EQ(complexRoots, row.complexRoots) << linearText(*answer);
    }
}

// A request computes for a limited time, past which the kernel stops it as Escape does and
// says why; the next request is served as ever. Factoring a product of two 50-digit primes
// takes hours.
TEST(AcceptedAnswers, NoCalculationRunsPastTheKernelsLimit) {
    // The script line limits requests whose head is TYEvaluate to one second, instead of the
    // minute a script without the line gives.
    KernelHarness kernel("on TYEvaluate time-limit 1\n");
    // The timeout message must reach the harness without waiting for a person.
    kernel.onUserRequest = [](int, const Expr&) { return sym("$Ignored"); };
    // Built from text because the integer is far too long for any machine integer that num could
    // take.
    const Expr semiprime = Expr::integerText(
        "300000000000000000000000000000000000000000000000860000000000000000000000000000000000000000"
        "000000531");
    // Asks for the factorisation, which runs until the one-second limit stops it.
    const std::optional<Expr> answer = kernel.request(evaluate(kFactor, semiprime));
    // An answer must come back, not just the kernel going silent.
    ASSERT_TRUE(answer);
    // A stopped calculation answers $Canceled, the same as an interrupted one.
    EXPECT_TRUE(answer->isSymbol("$Canceled")) << linearText(*answer);
    // Exactly one question: the message saying why the calculation stopped.
    ASSERT_EQ(kernel.userRequests.size(), 1u);
    // That question is a message to show, not a question that waits for a choice.
    EXPECT_EQ(kernel.userRequests[0].first, kShowMessage);
    // The message gives the limit in seconds, with the unit in the singular for 1.
    EXPECT_TRUE(kernel.userRequests[0].second ==
                Expr::string("The calculation was stopped: it took longer than 1 second."))
        << linearText(kernel.userRequests[0].second);

    // The same kernel then factors 360 = 2^3 * 3^2 * 5 well inside the limit, which shows the
    // earlier stop left it able to serve.
    const std::optional<Expr> next = kernel.request(evaluate(kFactor, num(360)));
    // The kernel answers the next request after the stop.
    ASSERT_TRUE(next);
    // Expected as a product of prime powers in increasing order of the primes.
    EXPECT_TRUE(*next == times({pow(num(2), num(3)), pow(num(3), num(2)), num(5)}))
        << linearText(*next);
    // The later request adds no message of its own.
    EXPECT_EQ(kernel.userRequests.size(), 1u) << "nothing more told";
}

// The time the person takes to answer the kernel's question does not count against the limit.
// The limit leaves the calculation itself, a linear equation, room on the busiest machine.
TEST(AcceptedAnswers, ThePersonsTimeIsNotTheCalculations) {
    // A three-second limit on TYEvaluate requests, set by the script line.
    KernelHarness kernel("on TYEvaluate time-limit 3\n");
    // The solve request asks the person which variable to solve for, and this handler answers it.
    kernel.onUserRequest = [](int, const Expr&) {
        // The four-second wait is longer than the three-second limit. If the wait counted against
        // the limit, the request would answer $Canceled with a timeout message.
        std::this_thread::sleep_for(std::chrono::milliseconds(4000));
        // The variable chosen is x.
        return x();
    };
    // Solves 2x = 6 for the variable the person chooses.
    const std::optional<Expr> answer =
        kernel.request(evaluate(kSolveFor, eq(times({num(2), x()}), num(6))));
    // An answer must come back.
    ASSERT_TRUE(answer);
    // 2x = 6 solved for x gives x = 3.
    EXPECT_TRUE(*answer == eq(x(), num(3))) << linearText(*answer);
    // The single question is the choice of variable. A timeout message would make the count two.
    EXPECT_EQ(kernel.userRequests.size(), 1u) << "the question alone";
}

} // namespace
} // namespace standin::testing
