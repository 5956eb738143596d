/*
 * Checks how grid-shaped nodes (matrices, tables of columns, equation sets, determinants,
 * piecewise splits, alternatives and lists) are written in each output form, copied, and read from
 * the link. Small builders chain child nodes through SetNext and wrap them. Each row of kGrids
 * pairs a builder with expected strings, and WriteEveryForm hands the rows to Check one at a time.
 * Going by what they hold, the strings after the builder line up with the own form, the standard
 * form, MathML, text and boxes. The later tests clone an OrNode and a MatrixNode and read a matrix
 * from the fixture's link.
 */
#include "NodeCases.h"
#include "expr/GridNodes.h"
#include "expr/LinkReader.h"
#include "expr/ListNodes.h"
#include "expr/RelationNodes.h"
#include "expr/symbols/SymbolTable.h"

namespace exprtest {
namespace {

// A chain of the given nodes, in order.
template <typename... Nodes>
NodePtr Items(Nodes... nodes) {
    // The pack is moved into an array so the nodes can be walked by index, from last to first.
    NodePtr items[] = {std::move(nodes)...};
    NodePtr chain;
    // i-- > 0 tests before it decrements, so the body sees the last index down to 0. For Items(a,
    // b, c), c takes the empty chain, then b takes c, then a takes b, and a is returned.
    for (size_t i = sizeof...(Nodes); i-- > 0;) {
        // Each node takes ownership of the chain built so far as its next sibling, and only then
        // becomes the chain's head.
        items[i]->SetNext(std::move(chain));
        chain = std::move(items[i]);
    }
    return chain;
}
template <typename... Nodes>
NodePtr List(Nodes... nodes) {
    // A ListNode whose children are the given nodes, in order.
    return std::make_unique<ListNode>(Items(std::move(nodes)...));
}
NodePtr Relation(int32_t row, NodePtr a, NodePtr b) {
    // The row picks the relation, such as symbol_row::kEqual. The two operands go in as one chain
    // of two.
    return InequalityNode::FromOperands(row, Items(std::move(a), std::move(b)));
}
NodePtr Greater(NodePtr a, NodePtr b) {
    // The row for Greater comes from a lookup of the builtin's name.
    return Relation(LookupBuiltinName("Greater"), std::move(a), std::move(b));
}
NodePtr Otherwise() {
    // The symbol a piecewise row holds in place of a condition. The case below shows it as
    // otherwise and turns its value into the last If's else branch.
    return Sym("tyOtherwise");
}

const NodeCase kGrids[] = {
    {"matrix of rows",
     [] {
         return std::make_unique<MatrixNode>(
             Items(List(Sym("a"), Sym("b")), List(Sym("c"), Sym("d"))));
     },
     "TYMatrix[List[a, b], List[c, d]]", "List[List[a, b], List[c, d]]",
     "<mrow><mo>[</mo><mtable><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd>"
     "</mtr><mtr><mtd><mi>c</mi></mtd><mtd><mi>d</mi></mtd></mtr></mtable><mo>]</mo></mrow>",
     nullptr, "Matr{Row{a|b}Row{c|d}}"},
    {"table of columns",
     [] {
         // Each ColumnNode holds one column's cells from top to bottom, and the standard form
         // transposes them into rows. Columns (a, Null) and (b, c) give List[List[a, b],
         // List[Null, c]]. The Null cell shows as an empty mtd and an empty slot in the boxes.
         return std::make_unique<TableNode>(
             Items(std::make_unique<ColumnNode>(Items(Sym("a"), Sym("Null"))),
                   std::make_unique<ColumnNode>(Items(Sym("b"), Sym("c")))));
     },
     "TYTable[TYColumn[a, Null], TYColumn[b, c]]", "List[List[a, b], List[Null, c]]",
     // The lines drawn by the cells' styles too, which browsers show.
     "<mtable columnlines=\"solid\" frame=\"solid\" rowlines=\"solid none\" style=\"border: "
     "solid thin; border-collapse: collapse\"><mtr><mtd style=\"border-bottom: solid thin\">"
     "<mi>a</mi></mtd><mtd style=\"border-left: solid thin; border-bottom: solid thin\">"
     "<mi>b</mi></mtd></mtr><mtr><mtd></mtd><mtd style=\"border-left: solid thin\"><mi>c</mi>"
     "</mtd></mtr></mtable>",
     nullptr, "Tabl{Col{a|}Col{b|c}}"},
    // The kernel reads a table by rows; a short column's missing cell is Null.
    {"table of three rows, one column short",
     [] {
         // Columns of three and two cells: the second column has no third cell, so row three ends
         // in Null.
         return std::make_unique<TableNode>(
             Items(std::make_unique<ColumnNode>(Items(Sym("n"), Int(1), Int(2))),
                   std::make_unique<ColumnNode>(Items(Sym("m"), Int(1)))));
     },
     nullptr, "List[List[n, m], List[1, 1], List[2, Null]]", nullptr, nullptr, nullptr},
    {"column alone shows nothing", [] { return std::make_unique<ColumnNode>(Items(Sym("a"))); },
     "TYColumn[a]", "List[a]", "<mi>a</mi>", nullptr, ""},
    {"equation set",
     [] {
         // Each equation is an InequalityNode on the kEqual row. The set's standard form is a List
         // of Equal, and MathML fences its rows with a brace.
         return std::make_unique<EquationSetNode>(
             Items(Relation(symbol_row::kEqual, Sym("x"), Int(1)),
                   Relation(symbol_row::kEqual, Sym("y"), Int(2))));
     },
     "TYEqnSet[TYInequality[x, Equal, 1], TYInequality[y, Equal, 2]]",
     "List[Equal[x, 1], Equal[y, 2]]",
     "<mrow><mo>{</mo><mtable><mtr><mtd><mrow><mi>x</mi><mo>=</mo><mn>1</mn></mrow></mtd></mtr>"
     "<mtr><mtd><mrow><mi>y</mi><mo>=</mo><mn>2</mn></mrow></mtd></mtr></mtable><mo>}</mo>"
     "</mrow>",
     nullptr, "eqSt{x = 1|y = 2}"},
    // The bars of a determinant stand in place of the matrix's brackets.
    {"determinant",
     [] {
         // The wrapped MatrixNode's own form shows inside TYDet, but its brackets give way to bars
         // in MathML.
         return std::make_unique<AbsDetNode>(std::make_unique<MatrixNode>(
             Items(List(Sym("a"), Sym("b")), List(Sym("c"), Sym("d")))));
     },
     "TYDet[TYMatrix[List[a, b], List[c, d]]]", nullptr,
     "<mrow><mo>|</mo><mtable><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr><mtr><mtd>"
     "<mi>c</mi></mtd><mtd><mi>d</mi></mtd></mtr></mtable><mo>|</mo></mrow>",
     nullptr, nullptr},
    {"piecewise with otherwise",
     [] {
         // Each row is a List of value then condition, and the standard form nests them as
         // If[condition, value, else]. tyOtherwise makes the last value the else branch. The boxes
         // group by column: one Line of values, one of conditions.
         return std::make_unique<SplitNode>(
             Items(List(Int(1), Greater(Sym("x"), Int(0))), List(Int(0), Otherwise())));
     },
     "TYSplit[List[1, TYInequality[x, Greater, 0]], List[0, tyOtherwise]]",
     "If[Inequality[x, Greater, 0], 1, 0]",
     "<mrow><mo>{</mo><mtable><mtr><mtd><mn>1</mn></mtd><mtd><mrow><mi>x</mi><mo>&gt;</mo>"
     "<mn>0</mn></mrow></mtd></mtr><mtr><mtd><mn>0</mn></mtd><mtd><mi>otherwise</mi></mtd>"
     "</mtr></mtable></mrow>",
     nullptr, "splF{Line{1|0}Line{x > 0|otherwise}}"},
    {"piecewise with a last condition",
     [] {
         // With a real last condition there is no else: the inner If holds only a condition and a
         // value.
         return std::make_unique<SplitNode>(Items(List(Int(1), Greater(Sym("x"), Int(0))),
                                                  List(Int(0), Greater(Int(0), Sym("x")))));
     },
     nullptr, "If[Inequality[x, Greater, 0], 1, If[Inequality[0, Greater, x], 0]]", nullptr,
     nullptr, nullptr},
    // A condition that is a symbol is a condition, not "otherwise".
    {"piecewise with a symbol condition",
     [] { return std::make_unique<SplitNode>(Items(List(Int(0), Sym("c")))); }, nullptr, "If[c, 0]",
     nullptr, nullptr, nullptr},
    {"piecewise row without a condition",
     [] { return std::make_unique<SplitNode>(Items(List(Int(5)))); }, "TYSplit[List[5]]", "5",
     nullptr, nullptr, "splF{Line{5}Line{}}"},
    {"alternatives", [] { return std::make_unique<OrNode>(Items(Sym("a"), Sym("b"))); },
     "TYOr[a, b]", "Or[a, b]", "<mrow><mi>a</mi><mo>or</mo><mi>b</mi></mrow>", nullptr, "a or b"},
    {"list text", [] { return List(Sym("a"), Sym("b")); }, nullptr, nullptr, nullptr, "{a,b}",
     nullptr},
    {"empty list text", [] { return std::make_unique<ListNode>(); }, nullptr, nullptr, nullptr,
     "{ }", nullptr},
};

class Grids : public NodeTest {};

TEST_F(Grids, WriteEveryForm) {
    for (const NodeCase& row : kGrids)
        Check(row);
}

// The expression holder spreads alternatives by copying: each copy is the next alternative.
TEST_F(Grids, CopyingAlternativesCopiesThemAll) {
    OrNode alternatives(Items(Sym("a"), Sym("b"), Sym("c")));
    // AlternativeCount counts the chain under the OrNode, which is three here.
    EXPECT_EQ(alternatives.AlternativeCount(), 3);
    // Clone copies the whole chain of alternatives, not only the first.
    NodePtr copy = alternatives.Clone();
    EXPECT_EQ(Own(*copy), "TYOr[a, b, c]");
    // The copy stands alone, with no next sibling.
    EXPECT_EQ(copy->Next(), nullptr);
    // The original keeps every alternative.
    EXPECT_EQ(alternatives.AlternativeCount(), 3);
    EXPECT_EQ(Own(alternatives), "TYOr[a, b, c]");
}

TEST_F(Grids, CopiesKeepTheirClass) {
    MatrixNode matrix(Items(List(Int(1), Int(2)), List(Int(3), Int(4))));
    NodePtr copy = matrix.Clone();
    // A clone made through the base pointer is still a MatrixNode, tagged matN.
    EXPECT_EQ(copy->TypeTag(), ::TypeTag("matN"));
    EXPECT_EQ(Own(*copy), "TYMatrix[List[1, 2], List[3, 4]]");
}

TEST_F(Grids, ReadFromTheLink) {
    // TYMatrix of one argument, List[1, 2]; the reader builds a MatrixNode for this head.
    QKPutFunction(link, "TYMatrix", 1);
    QKPutFunction(link, "List", 2);
    QKPutLongInteger(link, 1);
    QKPutLongInteger(link, 2);
    // The read starts only after the packet is ended and flushed. ASSERT stops the test if either
    // step fails.
    ASSERT_TRUE(QKEndPacket(link));
    ASSERT_TRUE(QKFlush(link));
    NodePtr matrix = ReadExprFromLink(link);
    EXPECT_EQ(matrix->TypeTag(), ::TypeTag("matN"));
    // The matrix's one row of two cells, in the boxes form.
    EXPECT_EQ(BoxesOf(*matrix), "Matr{Row{1|2}}");
}

} // namespace
} // namespace exprtest
