/*
 * Tests how subscripts, absolute values and determinants, relations, sums and products over an
 * iterator, limits and indexed functions are written and read. The rows of kScriptsAndRelations
 * each build one node with a lambda and are passed to Check. The later tests work in one of two
 * ways. Some put an expression on link with QK calls and parse it back through Read, then compare
 * its boxes, MathML or TY-prefixed form. Others build nodes directly and query them. Pair and Op
 * build the operand chains and operator symbols the constructors take.
 */
#include "NodeCases.h"
#include "expr/FunctionNode.h"
#include "expr/LinkReader.h"
#include "expr/ListNodes.h"
#include "expr/RelationNodes.h"
#include "expr/ScriptNodes.h"
#include "expr/symbols/SymbolTable.h"

namespace exprtest {
namespace {

// Makes b the node after a and returns a as the head of the two-node chain, which SequenceNode and
// InequalityNode::FromOperands take as one operand list.
NodePtr Pair(NodePtr a, NodePtr b) {
    a->SetNext(std::move(b));
    return a;
}

// Wraps a symbol_row constant as a SymbolNode, which fills the operator slot of a BigOperatorNode,
// e.g. kSum or kProduct.
std::unique_ptr<SymbolNode> Op(int32_t row) {
    return std::make_unique<SymbolNode>(row);
}

// Composite node whose link form is an empty TYMatrix call and whose type tag is "matN"; put in an
// AbsDetNode, it makes the node write TYDet where a plain symbol gives TYAbs.
class FakeMatrix final : public CompositeNode {
public:
    NodePtr Clone() const override { return std::make_unique<FakeMatrix>(); }
    void PutToLink(QKLINK link, MarkerMode) const override { QKPutFunction(link, "TYMatrix", 0); }
    ::TypeTag TypeTag() const override { return ::TypeTag("matN"); }
};

// Each row gives a name, a factory and five expected strings in one fixed order: the TY-prefixed
// form, the standard form, MathML, a one-line text and the boxes; some rows hold nullptr in
// several of these slots.
const NodeCase kScriptsAndRelations[] = {
    {"subscript of two indexes",
     [] {
         return std::make_unique<SubscriptNode>(
             Sym("x"), std::make_unique<SequenceNode>(Pair(Sym("i"), Sym("j"))));
     },
     "TYSubscript[x, i, j]", "Subscript[x, i, j]",
     "<msub><mi>x</mi><mrow><mi>i</mi><mo> , </mo><mi>j</mi></mrow></msub>", "x_i,j", "xSubs{i,j}"},
    // An msub must hold two elements: without an index the base stands alone.
    {"subscript without an index",
     [] { return std::make_unique<SubscriptNode>(Sym("x"), nullptr); }, nullptr, nullptr,
     "<mi>x</mi>", nullptr, nullptr},
    {"absolute value", [] { return std::make_unique<AbsDetNode>(Sym("x")); }, "TYAbs[x]", "Abs[x]",
     "<mrow><mo>|</mo><mi>x</mi><mo>|</mo></mrow>", "|x|", "AbsV{x}"},
    {"determinant", [] { return std::make_unique<AbsDetNode>(std::make_unique<FakeMatrix>()); },
     "TYDet[TYMatrix[]]", nullptr, nullptr, nullptr, nullptr},
    {"equation",
     [] { return InequalityNode::FromOperands(symbol_row::kEqual, Pair(Sym("a"), Sym("b"))); },
     "TYInequality[a, Equal, b]", "Equal[a, b]", "<mrow><mi>a</mi><mo>=</mo><mi>b</mi></mrow>",
     nullptr, "a = b"},
    {"sum with an iterator",
     [] {
         // The iterator is given as the relation i = 1; the expected forms show it taken apart and
         // joined with the upper bound n into List[i, 1, n].
         return std::make_unique<BigOperatorNode>(
             Op(symbol_row::kSum), Sym("a"),
             InequalityNode::FromOperands(symbol_row::kEqual, Pair(Sym("i"), Int(1))), Sym("n"));
     },
     "TYSum[a, List[i, 1, n]]", "Sum[a, List[i, 1, n]]",
     "<mrow><munderover><mo>&#8721;</mo><mrow><mi>i</mi><mo>=</mo><mn>1</mn></mrow>"
     "<mi>n</mi></munderover><mi>a</mi></mrow>",
     nullptr, "Sum{i = 1|n}a"},
    // A lower bound that is a bare variable still gives a sound iterator.
    {"sum over a bare variable",
     [] {
         // With a bare symbol as lower bound there is no start value, so the iterator becomes
         // List[i, n] and the boxes show Prod{i|n}.
         return std::make_unique<BigOperatorNode>(Op(symbol_row::kProduct), Sym("a"), Sym("i"),
                                                  Sym("n"));
     },
     "TYProduct[a, List[i, n]]", "Product[a, List[i, n]]", nullptr, nullptr, "Prod{i|n}a"},
    {"sum without body",
     [] {
         // With no body and no upper bound, the body slot is written as Null and the iterator as
         // the bare symbol i rather than a List.
         return std::make_unique<BigOperatorNode>(Op(symbol_row::kSum), nullptr, Sym("i"), nullptr);
     },
     "TYSum[Null, i]", nullptr, nullptr, nullptr, "Sum{i}"},
};

// Read ends and flushes the packet a test has put on the fixture's link, then parses it into a
// node; a failed end or flush is recorded but the read still runs.
class ScriptsAndRelations : public NodeTest {
protected:
    NodePtr Read() {
        EXPECT_TRUE(QKEndPacket(link));
        EXPECT_TRUE(QKFlush(link));
        return ReadExprFromLink(link);
    }
};

TEST_F(ScriptsAndRelations, WriteEveryForm) {
    for (const NodeCase& row : kScriptsAndRelations)
        Check(row);
}

// An integration-constant subscript is keyed by its index: C with index 2 gives 2, C with a
// symbolic index gives 1000, and a base other than the single letter C gives 0.
TEST_F(ScriptsAndRelations, IntegrationConstantsSortByIndex) {
    SubscriptNode two(SymbolNode::FromName("C"), Int(2));
    EXPECT_EQ(two.OrderValue(), 2);
    SubscriptNode named(SymbolNode::FromName("C"), Sym("n"));
    EXPECT_EQ(named.OrderValue(), 1000);
    SubscriptNode longer(SymbolNode::FromName("Cx"), Int(2));
    EXPECT_EQ(longer.OrderValue(), 0);
}

// A Less with three arguments is read as a chain that alternates operands and operators (a, Less,
// b, Less, c), hence five children; at level 5 the chain is wrapped in Paren.
TEST_F(ScriptsAndRelations, RelationChainsFromTheLink) {
    QKPutFunction(link, "Less", 3);
    QKPutSymbol(link, "a");
    QKPutSymbol(link, "b");
    QKPutSymbol(link, "c");
    NodePtr chain = Read();
    EXPECT_EQ(chain->ChildCount(), 5);
    EXPECT_EQ(Standard(*chain), "Inequality[a, Less, b, Less, c]");
    EXPECT_EQ(BoxesOf(*chain, 5), "Paren{a < b < c}");
}

// A Direction rule of 1 is read as kFromBelow. MathML shows it as a superscript minus on the limit
// point 0. The TY-prefixed form writes the rule back unchanged after Rule[x, 0].
TEST_F(ScriptsAndRelations, LimitFromTheLinkKeepsItsSide) {
    QKPutFunction(link, "TYLimit", 3);
    QKPutSymbol(link, "f");
    QKPutFunction(link, "Rule", 2);
    QKPutSymbol(link, "x");
    QKPutLongInteger(link, 0);
    QKPutFunction(link, "Rule", 2);
    QKPutSymbol(link, "Direction");
    QKPutLongInteger(link, 1);
    NodePtr limit = Read();
    auto* node = dynamic_cast<LimitNode*>(limit.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetDirection(), LimitNode::kFromBelow);
    EXPECT_EQ(BoxesOf(*limit), "Limit{x <x9C> 0Expo{-}}f");
    StringMathMLWriter writer;
    limit->WriteMathML(writer);
    EXPECT_EQ(writer.Text(), "<mrow><munder><mi>lim</mi><mrow><mi>x</mi><mo>&#8594;</mo><msup>"
                             "<mn>0</mn><mo>-</mo></msup></mrow></munder><mi>f</mi></mrow>");
    EXPECT_EQ(Own(*limit), "TYLimit[f, Rule[x, 0], Rule[Direction, 1]]");
}

// A limit built without its operand starts at kMissingOperandPrecedence. Children appended later
// are gathered into a TYTimes that becomes its first argument. The bodiless sum in that run takes
// g and h as its own TYTimes body instead of leaving them to the limit.
TEST_F(ScriptsAndRelations, PrefixFormsCollectWhatFollows) {
    LimitNode limit(NodeSource(), std::make_unique<RuleNode>(Sym("x"), Int(0)));
    EXPECT_EQ(limit.Precedence(), LimitNode::kMissingOperandPrecedence);
    limit.AppendChild(Sym("x"));
    limit.AppendChild(Sym("f"));
    auto sum =
        std::make_unique<BigOperatorNode>(NodeSource(), Op(symbol_row::kSum), Sym("i"), nullptr);
    limit.AppendChild(std::move(sum));
    limit.AppendChild(Sym("g"));
    limit.AppendChild(Sym("h"));
    EXPECT_EQ(Own(limit), "TYLimit[TYTimes[x, f, TYSum[TYTimes[g, h], i]], Rule[x, 0]]");
}

// The List argument is split into variable, lower and upper bound for drawing; level 8 adds Paren
// around the whole sum, and the TY-prefixed form rebuilds the same List.
TEST_F(ScriptsAndRelations, SumFromTheLinkTakesItsIteratorApart) {
    QKPutFunction(link, "TYSum", 2);
    QKPutSymbol(link, "a");
    QKPutFunction(link, "List", 3);
    QKPutSymbol(link, "i");
    QKPutLongInteger(link, 1);
    QKPutSymbol(link, "n");
    NodePtr sum = Read();
    EXPECT_EQ(BoxesOf(*sum), "Sum{i = 1|n}a");
    EXPECT_EQ(BoxesOf(*sum, 8), "Paren{Sum{i = 1|n}a}");
    EXPECT_EQ(Own(*sum), "TYSum[a, List[i, 1, n]]");
}

// TYBesselJ draws its first argument as a subscript on J. TYLegendreP with three arguments draws n
// as a subscript and -1 as an exponent.
TEST_F(ScriptsAndRelations, IndexedFunctionsFromTheLink) {
    QKPutFunction(link, "TYBesselJ", 2);
    QKPutLongInteger(link, 0);
    QKPutSymbol(link, "x");
    EXPECT_EQ(BoxesOf(*Read()), "JSubs{0}Bracket{x}");
    QKPutFunction(link, "TYLegendreP", 3);
    QKPutSymbol(link, "n");
    QKPutLongInteger(link, -1);
    QKPutSymbol(link, "x");
    // The second index stays an exponent, even when negative.
    NodePtr legendre = Read();
    ReplaceByFraction(legendre);
    EXPECT_EQ(BoxesOf(*legendre), "PSubs{n}Expo{-1}Bracket{x}");
}

} // namespace
} // namespace exprtest
