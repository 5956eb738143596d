/*
 * Lays out a brace-fronted grid whose column 1 holds values and column 2 their conditions. It
 * draws the brace before the cells, and writes the grid three ways: as a LaTeX array, as nested
 * If[...] kernel input, and as a split expression whose rows are lists of the cells' expressions.
 * Rows and columns count from 1, and every writer checks GetColumnCount before it reads column 2.
 */
#include "mathbox/PiecewiseBox.h"

#include "document/DrawPort.h"
#include "document/LatexWriter.h"
#include "document/OutBuffer.h"
#include "expr/GridNodes.h"
#include "expr/ListNodes.h"
#include "mathbox/BoxSource.h"

// The order matters: each writer reads column 1 as the value and column 2 as the condition.
PiecewiseBox::PiecewiseBox(std::unique_ptr<GridColumn> values,
                           std::unique_ptr<GridColumn> conditions) {
    AppendColumn(std::move(values));
    AppendColumn(std::move(conditions));
}

// The gap between the columns is twice the current spacing unit, e.g. 8 for a unit of 4.
int32_t PiecewiseBox::GetColumnRule() {
    return 2 * gDrawPort->GetSpacing();
}

void PiecewiseBox::Draw() {
    DrawBrace('{', 0);
    DrawCells();
}

void PiecewiseBox::WriteLatex(LatexWriter& writer) {
    writer.WriteRaw("\\left\\{ \\begin{array}{ll}");
    for (int32_t r = 1; r <= GetRowCount(); ++r) {
        if (r > 1) writer.WriteRaw(" \\\\ ");
        GetCell(1, r)->WriteLatex(writer, false, false);
        writer.WriteRaw(" & ");
        if (GetColumnCount() > 1) GetCell(2, r)->WriteLatex(writer, false, false);
    }
    writer.WriteRaw("\\end{array} \\right. ");
}

void PiecewiseBox::WriteText(OutBuffer& out) {
    // As the expression reads it: If[c1, v1, If[c2, v2, v3]], a last condition that is
    // "otherwise" (or True, or none) leaving its value alone.
    const int32_t rows = GetRowCount();
    // Counts the If[ written so far; the loop after the rows closes each one.
    int32_t open = 0;
    for (int32_t r = 1; r <= rows; ++r) {
        CompList* condition = GetColumnCount() > 1 ? GetCell(2, r) : nullptr;
        const Str255 text = condition != nullptr ? condition->GetText() : Str255();
        const bool otherwise =
            condition == nullptr || text.View() == "otherwise" || text.View() == "True";
        // Trace for three rows v1/c1, v2/c2, v3/otherwise: row 1 writes "If[c1, v1, ", row 2
        // writes "If[c2, v2, ", and row 3 writes v3 and stops; then two ] close them. With a real
        // condition c3, row 3 writes "If[c3, v3" with no comma and three ] follow.
        if (r == rows && otherwise) {
            GetCell(1, r)->WriteKernelInput(out);
            break;
        }
        out.PutString("If[");
        ++open;
        condition->WriteKernelInput(out);
        out.PutString(", ");
        GetCell(1, r)->WriteKernelInput(out);
        if (r < rows) out.PutString(", ");
    }
    for (; open > 0; --open)
        out.PutChar(']');
}

ExprNode* PiecewiseBox::ToExpression() {
    // Each row becomes a list sourced at its row with column 0. A cell whose expression is null is
    // left out, so a row may hold fewer children than there are columns. The caller owns the
    // released node.
    auto split = std::make_unique<SplitNode>(nullptr);
    split->SetSource(BoxSource(*this));
    for (int32_t r = 1; r <= GetRowCount(); ++r) {
        auto row = std::make_unique<ListNode>(PartSource(*this, r, 0));
        for (int32_t c = 1; c <= GetColumnCount(); ++c)
            if (NodePtr cell = ListExpression(*GetCell(c, r))) row->AppendChild(std::move(cell));
        split->AppendChild(std::move(row));
    }
    return split.release();
}
