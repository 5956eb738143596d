/*
 * Lays out, draws and exports a matrix whose only state of its own is whether it shows square
 * brackets. Layout and WriteLatex both call DecideBrackets before anything else, so the flag is
 * fresh before padding, drawing or LaTeX depend on it. SetParent turns the brackets back on and
 * invalidates layout, and the next Layout decides them again for the new place. With brackets on,
 * Draw strokes them around the cells, GetPadding leaves room for them and WriteLatex wraps the
 * array in \left[ and \right]. Text and expression output go through the cells row by row.
 */
#include "mathbox/MatrixBox.h"

#include "document/DrawPort.h"
#include "document/LatexWriter.h"
#include "document/OutBuffer.h"
#include "expr/GridNodes.h"
#include "expr/ListNodes.h"
#include "mathbox/BoxSource.h"

void MatrixBox::SetParent(CompList* list) {
    MathComp::SetParent(list);
    if (!m_brackets) {
        m_brackets = true;
        InvalidateLayout();
    }
}

void MatrixBox::DecideBrackets() {
    // A matrix with no parent, or whose list has no owner, keeps its brackets.
    const TextComp* owner = m_parent != nullptr ? m_parent->GetOwner() : nullptr;
    const bool alone =
        owner != nullptr && owner->GetTypeTag() == tags::AbsValue && m_parent->GetCount() == 1;
    m_brackets = !alone;
}

int32_t MatrixBox::GetPadding() {
    return m_brackets ? gDrawPort->GetSpacing() : 0;
}

void MatrixBox::Layout() {
    DecideBrackets();
    GridBox::Layout();
}

// Each bracket is three strokes: a foot one unit long, a stem the full height of the bounds and a
// head one unit long. The left stem stands one unit in from the left edge and the right stem one
// unit in from the right edge, both opening towards the cells.
void MatrixBox::Draw() {
    DrawCells();
    if (!m_brackets) return;
    const int32_t u = m_unit;
    const Point o = m_origin;
    const int32_t height = m_bounds.top - m_bounds.bottom;
    gDrawPort->MoveTo(Point(o.x - 1 + 2 * u, o.y - 1 + m_bounds.bottom));
    gDrawPort->LineBy(-u, 0);
    gDrawPort->LineBy(0, height);
    gDrawPort->LineBy(u, 0);
    gDrawPort->MoveTo(Point(o.x + m_bounds.right - 2 * u, o.y - 1 + m_bounds.bottom));
    gDrawPort->LineBy(u, 0);
    gDrawPort->LineBy(0, height);
    gDrawPort->LineBy(-u, 0);
}

void MatrixBox::WriteLatex(LatexWriter& writer) {
    DecideBrackets();
    if (m_brackets) writer.WriteRaw("\\left[ ");
    writer.WriteRaw("\\begin{array}{");
    // One centred column per grid column, so a matrix of three columns writes {ccc}.
    for (int32_t c = 1; c <= GetColumnCount(); ++c)
        writer.WriteRaw("c");
    writer.WriteRaw("}");
    for (int32_t r = 1; r <= GetRowCount(); ++r) {
        for (int32_t c = 1; c <= GetColumnCount(); ++c) {
            if (c > 1) writer.WriteRaw(" & ");
            GetCell(c, r)->WriteLatex(writer, false, false);
        }
        // The row break goes only between rows, never after the last one.
        if (r < GetRowCount()) writer.WriteRaw(" \\\\ ");
    }
    writer.WriteRaw("\\end{array}");
    if (m_brackets) writer.WriteRaw("\\right] ");
}

void MatrixBox::WriteText(OutBuffer& out) {
    WriteRowsText(out, false);
}

void MatrixBox::WriteTextAmid(OutBuffer& out) {
    WriteRowsText(out, true);
}

// Rows and columns count from 1. A cell whose ListExpression is null adds no child, so a row node
// can have fewer children than there are columns. Release hands the finished node to the caller.
ExprNode* MatrixBox::ToExpression() {
    auto matrix = std::make_unique<MatrixNode>(nullptr);
    matrix->SetSource(BoxSource(*this));
    for (int32_t r = 1; r <= GetRowCount(); ++r) {
        auto row = std::make_unique<ListNode>(PartSource(*this, r, 0));
        for (int32_t c = 1; c <= GetColumnCount(); ++c)
            if (NodePtr cell = ListExpression(*GetCell(c, r))) row->AppendChild(std::move(cell));
        matrix->AppendChild(std::move(row));
    }
    return matrix.release();
}
