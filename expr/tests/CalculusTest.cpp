/*
 * Checks the calculus nodes: integrals, primed derivatives, total and partial derivatives. A table
 * of cases is run through Check, and further tests write a node to the link and read it back token
 * by token, or put raw link data and read it into a node whose boxes are compared. Read must
 * follow the puts of one expression, since it ends the packet and flushes before reading.
 */
#include "NodeCases.h"
#include "expr/CalculusNodes.h"
#include "expr/FunctionNode.h"
#include "expr/LinkReader.h"
#include "expr/ListNodes.h"
#include "expr/PlusNode.h"

namespace exprtest {
namespace {

// Chains b after a and returns a as the head; b keeps any chain of its own, so three or more nodes
// can be built by nesting.
NodePtr Pair(NodePtr a, NodePtr b) {
    a->SetNext(std::move(b));
    return a;
}
// Builds Derivative[order] as a function head applied to the function, the form drawn with primes;
// orders 1 and 2 draw as prime glyphs and order 3 as a parenthesised 3.
NodePtr Prime(int32_t order, NodePtr function) {
    return std::make_unique<FunctionNode>(std::make_unique<DerivativeNode>(Int(order)),
                                          std::move(function));
}

// Columns: case name, builder, link form, standard form, MathML, text, boxes; some are given as
// nullptr.
const NodeCase kCalculus[] = {
    {"definite integral",
     [] { return std::make_unique<IntegrateNode>(Sym("b"), Sym("a"), Sym("f"), Sym("x")); },
     "TYIntegrate[f, List[x, a, b]]", "Integrate[f, List[x, a, b]]",
     "<mrow><munderover><mo>&#8747;</mo><mi>a</mi><mi>b</mi></munderover><mi>f</mi><mi>d</"
     "mi><mi>x</"
     "mi></mrow>",
     nullptr, "Inte{f|x|a|b}"},
    // A single bound is no integral's bound: not written, not drawn, but kept in MathML.
    {"lower bound only",
     [] { return std::make_unique<IntegrateNode>(nullptr, Sym("a"), Sym("f"), Sym("x")); },
     "TYIntegrate[f, x]", nullptr,
     "<mrow><munder><mo>&#8747;</mo><mi>a</mi></munder><mi>f</mi><mi>d</mi><mi>x</mi></mrow>",
     nullptr, "Inte{f|x}"},
    {"first derivative of a function", [] { return Prime(1, Sym("f")); }, "TYDt[f, tyDefaultVar]",
     "Dt[f, tyDefaultVar]", "<msup><mi>f</mi><mo>&#x2032;</mo></msup>", nullptr, "fExpo{<xB7>}"},
    {"second derivative of a function", [] { return Prime(2, Sym("f")); },
     "TYDt[f, List[tyDefaultVar, 2]]", nullptr, "<msup><mi>f</mi><mo>&#x2033;</mo></msup>", nullptr,
     "fExpo{<xF2>}"},
    {"third derivative", [] { return Prime(3, Sym("f")); }, nullptr, nullptr,
     "<msup><mi>f</mi><mrow><mo>(</mo><mn>3</mn><mo>)</mo></mrow></msup>", nullptr,
     "fExpo{Paren{3}}"},
    {"total derivative",
     [] { return std::make_unique<DifferentiationNode>(Sym("y"), Sym("x"), false); }, "TYDt[y, x]",
     "Dt[y, x]",
     "<mfrac><mrow><mi>d</mi><mi>y</mi></mrow><mrow><mi>d</mi><mi>x</mi></mrow></mfrac>", nullptr,
     "totD{x||y}"},
    {"partial derivative in two variables",
     [] {
         // The variables are a List[x, 2] pair followed by y, which go to the link as List[x, 2],
         // y.
         auto variables = std::make_unique<SequenceNode>(
             Pair(std::make_unique<ListNode>(Pair(Sym("x"), Int(2))), Sym("y")));
         // The true flag makes the partial form: head TYD and boxes parD, where the total
         // derivative row with false gives TYDt and totD.
         return std::make_unique<DifferentiationNode>(Sym("f"), std::move(variables), true);
     },
     "TYD[f, List[x, 2], y]", "D[f, List[x, 2], y]", nullptr, nullptr, "parD{Var{x|2}Var{y|}|f}"},
};

// EXPECT rather than ASSERT lets a failed end or flush still go on to the read, so the test
// reports both failures.
class Calculus : public NodeTest {
protected:
    NodePtr Read() {
        EXPECT_TRUE(QKEndPacket(link));
        EXPECT_TRUE(QKFlush(link));
        return ReadExprFromLink(link);
    }
};

TEST_F(Calculus, WriteEveryForm) {
    for (const NodeCase& row : kCalculus)
        Check(row);
}

// f'(x): the derivative applied to an argument is a plain application of Derivative[1][f].
TEST_F(Calculus, AppliedDerivativeIsAPlainApplication) {
    // The outer application has one argument, x; its head is itself a one-argument application
    // whose head is Derivative[1] and whose argument is f.
    FunctionNode applied(Prime(1, Sym("f")), Sym("x"));
    applied.PutToLink(link, kNoMarkers);
    ASSERT_TRUE(QKEndPacket(link));
    ASSERT_TRUE(QKFlush(link));
    // Reused for both argument counts read below.
    int32_t count = 0;
    ASSERT_EQ(QKGetNext(link), QKTOK_FUNCTION);
    ASSERT_TRUE(QKGetArgCount(link, &count));
    EXPECT_EQ(count, 1);
    ASSERT_EQ(QKGetNext(link), QKTOK_FUNCTION); // the head Derivative[1][f]
    ASSERT_TRUE(QKGetArgCount(link, &count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ReadExpr(), "Derivative[1]");
    EXPECT_EQ(ReadExpr(), "f");
    EXPECT_EQ(ReadExpr(), "x");
}

// d^2 y / dx^2 keeps the power on its numerator when copied.
TEST_F(Calculus, CopyKeepsTheNumeratorPower) {
    auto variables =
        std::make_unique<SequenceNode>(std::make_unique<ListNode>(Pair(Sym("x"), Int(2))));
    // The trailing Int(2) is the power the expected msup puts on the numerator's d; the copy's
    // MathML must equal the original's and contain that msup, so a clone that drops the power
    // fails both checks.
    DifferentiationNode second(NodeSource(), false, std::move(variables), Int(2));
    second.AppendChild(Sym("y"));
    NodePtr copy = second.Clone();
    StringMathMLWriter original;
    second.WriteMathML(original);
    StringMathMLWriter copied;
    copy->WriteMathML(copied);
    EXPECT_EQ(copied.Text(), original.Text());
    EXPECT_NE(copied.Text().find("<msup><mi>d</mi><mn>2</mn></msup>"), std::string::npos);
}

// A three-item range gives both bounds; a two-item range plus a surplus third argument still reads
// as one integral, drawn without bounds like the lower-bound-only row of the table.
TEST_F(Calculus, IntegralsFromTheLink) {
    QKPutFunction(link, "TYIntegrate", 2);
    QKPutSymbol(link, "f");
    QKPutFunction(link, "List", 3);
    QKPutSymbol(link, "x");
    QKPutSymbol(link, "a");
    QKPutSymbol(link, "b");
    EXPECT_EQ(BoxesOf(*Read()), "Inte{f|x|a|b}");
    // A range of two items, and surplus arguments: the link stays in step.
    QKPutFunction(link, "TYIntegrate", 3);
    QKPutSymbol(link, "f");
    QKPutFunction(link, "List", 2);
    QKPutSymbol(link, "x");
    QKPutSymbol(link, "a");
    QKPutSymbol(link, "extra");
    EXPECT_EQ(BoxesOf(*Read()), "Inte{f|x}");
}

TEST_F(Calculus, DerivativesFromTheLink) {
    QKPutFunction(link, "TYD", 3);
    QKPutSymbol(link, "f");
    QKPutSymbol(link, "x");
    QKPutSymbol(link, "y");
    // Each plain variable draws as Var with an empty order slot, unlike the List[x, 2] pair in the
    // table, which fills it with 2.
    EXPECT_EQ(BoxesOf(*Read()), "parD{Var{x|}Var{y|}|f}");
    QKPutFunction(link, "TYAiryAiPrime", 1);
    QKPutSymbol(link, "x");
    EXPECT_EQ(BoxesOf(*Read()), "AiExpo{<xB7>}Bracket{x}");
    // Operands missing: still a node, drawn empty.
    QKPutFunction(link, "TYDt", 0);
    // Even with zero arguments a node comes back: its precedence is the missing-operand value and
    // its boxes keep three empty slots.
    NodePtr empty = Read();
    EXPECT_EQ(empty->Precedence(), DifferentiationNode::kMissingOperandPrecedence);
    EXPECT_EQ(BoxesOf(*empty), "totD{||}");
}

} // namespace
} // namespace exprtest
