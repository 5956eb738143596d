// What a drag means: the moves offered for a marked tree and the trees they make, decided on
// structure alone so that the order a person wrote survives.

#include "DragTools.h"

#include "KernelHarness.h"

#include <gtest/gtest.h>

#include <optional>

namespace standin::testing {
namespace {

using namespace drag;

// Wrapping a node in the head TYMover or TYTarget is how a case marks what is dragged and where it
// is dropped. None of the expected trees in shuffles() carry these heads, so a finished move must
// leave no mark behind.
Expr mover(Expr e) {
    return fn("TYMover", {std::move(e)});
}
Expr target(Expr e) {
    return fn("TYTarget", {std::move(e)});
}
Expr a() {
    return sym("a");
}
Expr b() {
    return sym("b");
}
Expr c() {
    return sym("c");
}
Expr x() {
    return sym("x");
}
Expr y() {
    return sym("y");
}

// Keeps only each offered record's value, in order. A case can then compare both the moves offered
// and their order as a plain list of ints, whatever else a Record holds.
std::vector<int> values(const std::vector<Record>& records) {
    std::vector<int> out;
    for (const Record& r : records)
        out.push_back(r.value);
    return out;
}

// One drag. It holds the marked tree and the kinds shuffleChoices must offer, in that order. It
// also holds the tree shuffle must make with the first offered kind; every case that offers
// nothing pairs it with nullopt.
struct ShuffleCase {
    const char* name;
    Expr marked;
    std::vector<int> offered;
    std::optional<Expr> moved; // the tree the first offered move makes
};

// gtest prints a failing parameter through this overload, so a failure reads as the case's
// sentence rather than the bytes of its trees.
void PrintTo(const ShuffleCase& c, std::ostream* out) {
    *out << c.name;
}

// Take the first case, a + b + c with a dragged onto c: a takes c's place and the rest close up,
// giving b + c + a. The untouched terms keep their written order rather than being sorted. In the
// distribute case two kinds are offered, and only kDistribute, the first, is applied and checked.
std::vector<ShuffleCase> shuffles() {
    return {
        {"a term moves forward to the target's place",
         plus({mover(a()), b(), target(c())}),
         {kMoveTerm},
         plus({b(), c(), a()})},
        {"a term moves backward",
         plus({a(), target(b()), mover(c())}),
         {kMoveTerm},
         plus({a(), c(), b()})},
        {"a factor moves",
         times({mover(num(2)), x(), target(y())}),
         {kMoveFactor},
         times({x(), y(), num(2)})},
        {"a term crosses the equation with its sign changed",
         equation(plus({x(), mover(num(3))}), target(num(7))),
         {kOtherSide},
         equation(x(), plus({num(7), num(-3)}))},
        {"a whole side crosses and leaves 0",
         equation(mover(x()), plus({target(y()), num(1)})),
         {kOtherSide},
         equation(num(0), plus({y(), num(1), times({num(-1), x()})}))},
        {"a factor distributes over a sum beside it",
         times({mover(a()), target(plus({b(), c()}))}),
         {kDistribute, kMoveFactor},
         plus({times({a(), b()}), times({a(), c()})})},
        {"a factor common to every term comes out",
         target(plus({times({mover(a()), b()}), times({a(), c()})})),
         {kFactorOut},
         times({a(), plus({b(), c()})})},
        {"a term that is the factor leaves 1",
         target(plus({mover(a()), times({a(), c()})})),
         {kFactorOut},
         times({a(), plus({num(1), c()})})},
        {"a factor missing from one term does not come out",
         target(plus({times({mover(a()), b()}), c()})),
         {},
         std::nullopt},
        {"a target in another branch offers nothing",
         plus({mover(a()), times({b(), target(c())})}),
         {},
         std::nullopt},
        {"without a target nothing moves", plus({mover(a()), b()}), {}, std::nullopt},
    };
}

class Shuffles : public ::testing::TestWithParam<ShuffleCase> {};

TEST_P(Shuffles, OfferAndMakeTheMove) {
    const ShuffleCase& c = GetParam();
    EXPECT_EQ(values(shuffleChoices(c.marked)), c.offered);
    // When nothing is offered, kMoveTerm is still tried. Every such case expects nullopt, so this
    // checks that shuffle refuses a move that shuffleChoices did not list.
    int kind = c.offered.empty() ? kMoveTerm : c.offered.front();
    auto moved = shuffle(kind, c.marked);
    ASSERT_EQ(moved.has_value(), c.moved.has_value());
    if (moved) {
        // Trees compare by structure with ==. linearText only renders the actual tree so that a
        // failure message shows it.
        EXPECT_TRUE(*moved == *c.moved) << linearText(*moved);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernel, Shuffles, ::testing::ValuesIn(shuffles()), CaseName());

// The marks here fit a term move within one sum and nothing else. A factor move, a move across
// sides, and the number 99, which names no kind, must each give an empty result instead of a
// changed tree.
TEST(Shuffles, AMoveThatDoesNotFitTheMarksMakesNothing) {
    Expr marked = plus({mover(a()), b(), target(c())});
    EXPECT_FALSE(shuffle(kFactorOut, marked));
    EXPECT_FALSE(shuffle(kOtherSide, marked));
    EXPECT_FALSE(shuffle(99, marked));
}

// Dropping x == 2 replaces every x, including the one inside 3 x. The result, 2 + y + 3 2, is left
// unevaluated. A tree without x, such as y + 1, gets no choices at all.
TEST(Drops, AnEquationSubstitutesIntoAnExpressionThatHasItsLeftSide) {
    Expr node = equation(x(), num(2));
    Expr onto = plus({x(), y(), times({num(3), x()})});
    EXPECT_EQ(values(dropChoices(node, onto)), std::vector<int>{kSubstituteEquation});
    auto result = drop(kSubstituteEquation, node, onto);
    ASSERT_TRUE(result);
    EXPECT_TRUE(*result == plus({num(2), y(), times({num(3), num(2)})})) << linearText(*result);
    EXPECT_TRUE(dropChoices(node, plus({y(), num(1)})).empty());
}

// The sides combine without simplifying: (y + b) + x on the left and 2 + 1 on the right, with the
// dropped equation's terms placed after the target's. Subtracting appends -1 x and -1 rather than
// folding them in.
TEST(Drops, TwoEquationsAddAndSubtractSideBySide) {
    Expr node = equation(x(), num(1));
    Expr onto = equation(plus({y(), b()}), num(2));
    EXPECT_EQ(values(dropChoices(node, onto)),
              (std::vector<int>{kAddEquations, kSubtractEquations}));
    auto sum = drop(kAddEquations, node, onto);
    ASSERT_TRUE(sum);
    EXPECT_TRUE(*sum == equation(plus({y(), b(), x()}), plus({num(2), num(1)})))
        << linearText(*sum);
    auto difference = drop(kSubtractEquations, node, onto);
    ASSERT_TRUE(difference);
    EXPECT_TRUE(*difference ==
                equation(plus({y(), b(), times({num(-1), x()})}), plus({num(2), num(-1)})))
        << linearText(*difference);
}

TEST(Drops, AnythingButAnEquationOffersNothing) {
    EXPECT_TRUE(dropChoices(x(), equation(x(), num(1))).empty());
    EXPECT_FALSE(drop(kAddEquations, x(), equation(x(), num(1))));
}

// Over the link each choice travels as a list of kind, label and placement. When there are no
// choices, the answer is still one record of 0, an empty string and 0, not an empty list.
// TYShuffle hands back the moved tree with its marks gone.
TEST(Drops, OverTheLinkTheRecordsAndTheEmptyRecord) {
    KernelHarness kernel;
    auto offered =
        kernel.request(fn("TYEvaluateDrop", {equation(x(), num(1)), equation(y(), num(2))}));
    ASSERT_TRUE(offered);
    EXPECT_TRUE(*offered ==
                list({list({num(kAddEquations), Expr::string("Add equations"), num(kWholeAnswer)}),
                      list({num(kSubtractEquations), Expr::string("Subtract equations"),
                            num(kWholeAnswer)})}))
        << linearText(*offered);
    auto nothing = kernel.request(fn("TYEvaluateShuffle", {plus({a(), b()})}));
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(*nothing == list({list({num(0), Expr::string(""), num(0)})}))
        << linearText(*nothing);
    auto moved = kernel.request(fn("TYShuffle", {num(kMoveTerm), plus({mover(a()), target(b())})}));
    ASSERT_TRUE(moved);
    EXPECT_TRUE(*moved == plus({b(), a()})) << linearText(*moved);
}

} // namespace
} // namespace standin::testing
