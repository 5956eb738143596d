/*
 * Gives a one-column braced grid the behaviour of an equation set: hit testing by row alone, the
 * two braces, LaTeX, kernel text and an expression with one child per equation. Each row's
 * equation is cell (1, row), so every output walks the rows top to bottom. WriteEquations serves
 * the plain text form and the form written amid other input, which differ only in their
 * delimiters.
 */
#include "mathbox/EquationSetBox.h"

#include "document/DrawPort.h"
#include "document/LatexWriter.h"
#include "document/OutBuffer.h"
#include "expr/GridNodes.h"
#include "mathbox/BoxSource.h"

EquationSetBox::EquationSetBox(std::unique_ptr<GridColumn> equations) {
    AppendColumn(std::move(equations));
}

DocPos EquationSetBox::PosFromPoint(Point point, bool rightHalf) {
    const int32_t row = RowAt(point.y);
    // A row hit goes to that row's equation whatever the x; outside every row the box answers
    // itself.
    if (row > 0) return GetCell(1, row)->PosFromPoint(point, rightHalf);
    return TextComp::PosFromPoint(point, rightHalf);
}

void EquationSetBox::Draw() {
    DrawBrace('{', 0);
    DrawCells();
    // The guard and face 3 here only measure the closing brace, so that it ends flush with the
    // right bound.
    SizeGuard size(GetSizeLevel());
    gDrawPort->SetFace(3);
    DrawBrace('}', m_bounds.right - gDrawPort->CharWidth('}'));
}

void EquationSetBox::WriteLatexRows(LatexWriter& writer) {
    for (int32_t r = 1; r <= GetRowCount(); ++r) {
        if (r > 1) writer.WriteRaw(" \\\\ ");
        GetCell(1, r)->WriteLatex(writer, false, false);
    }
}

void EquationSetBox::WriteLatex(LatexWriter& writer) {
    writer.WriteRaw("\\left\\{ \\begin{array}{c}");
    WriteLatexRows(writer);
    writer.WriteRaw("\\end{array} \\right\\} ");
}

void EquationSetBox::WriteEquations(OutBuffer& out, const char* open, const char* close) {
    out.PutString(open);
    for (int32_t r = 1; r <= GetRowCount(); ++r) {
        if (r > 1) out.PutString(", ");
        GetCell(1, r)->WriteKernelInput(out);
    }
    out.PutString(close);
}

ExprNode* EquationSetBox::ToExpression() {
    auto set = std::make_unique<EquationSetNode>(nullptr);
    set->SetSource(BoxSource(*this));
    for (int32_t r = 1; r <= GetRowCount(); ++r)
        if (NodePtr cell = ListExpression(*GetCell(1, r))) set->AppendChild(std::move(cell));
    return set.release();
}
