// Delimiters, the overbar and the missing-argument placeholder.

#include "document/LatexWriter.h"
#include "expr/GroupNode.h"
#include "expr/LeafNodes.h"
#include "expr/RelationNodes.h"
#include "expr/UnaryNodes.h"
#include "mathbox/MathBoxBase.h"
#include "mathbox/MathBoxes.h"

#include <algorithm>

using boxes::kMathFace;
using boxes::LayOut;

// --- DelimComp ---

DelimComp::DelimComp() : MultiListComp(1, {}) {}

DelimComp::DelimComp(CompArray contents) : MultiListComp(1, Lists(std::move(contents))) {}

DelimComp::DelimComp(OwnedComponent only) : DelimComp(CompArrayOf(std::move(only))) {}

// Big delimiters are chosen from the content's vertical extent. Otherwise the parenthesis glyph is
// measured and the box grows to cover it, so short content never clips the glyph.
void DelimComp::Layout() {
    m_bounds = LayOut(*m_list);
    m_big = gDrawPort->NeedsBigDelimiters(m_bounds.top, m_bounds.bottom);
    if (m_big) {
        m_delimiterWidth = gDrawPort->GetBigDelimiterWidth();
    } else {
        // Measured in the face the parenthesis is drawn in, whatever face the content left
        // current.
        gDrawPort->SetFace(kMathFace);
        const Rect paren = gDrawPort->MeasureChar('(');
        m_delimiterWidth = paren.right;
        m_glyphTop = paren.top;
        m_bounds.top = std::min(m_bounds.top, paren.top);
        m_bounds.bottom = std::max(m_bounds.bottom, paren.bottom);
    }
    // One delimiter width per side: content 20 wide with a delimiter of 5 gives right = 30 from a
    // left edge of 0.
    m_bounds.right += 2 * m_delimiterWidth;
    m_needsLayout = false;
}

void DelimComp::PlaceLists(Point p) {
    // The content starts just right of the left delimiter's slot; the right slot is the extra
    // width Layout added.
    m_list->SetOrigin(Point(p.x + m_delimiterWidth, p.y));
}

void DelimComp::Draw() {
    DrawDelimiters();
}

void DelimComp::WriteLatex(LatexWriter& writer) {
    WriteLeftDelimiter(writer);
    m_list->WriteLatex(writer, false, false);
    WriteRightDelimiter(writer);
}

void DelimComp::WriteContent(OutBuffer& out, const char* open, const char* close) {
    out.PutString(open);
    m_list->WriteKernelInput(out);
    out.PutString(close);
}

// --- The three delimiter kinds ---

// A matrix alone between the bars drops its own brackets as it lays out (`MatrixBox` looks at
// the list it stands in), so the bars need do nothing for it here.
AbsVComp::AbsVComp(CompArray contents) : DelimComp(std::move(contents)) {}

OwnedComponent AbsVComp::Clone() const {
    return OwnedComponent(new AbsVComp(m_list->CopyChildren()));
}

void AbsVComp::WriteText(OutBuffer& out) {
    // As the expression reads it: the bars around a matrix alone are its determinant.
    const bool matrix = m_list->GetCount() == 1 && m_list->GetAt(1)->GetTypeTag() == tags::Matrix;
    WriteContent(out, matrix ? "Det[" : "Abs[", "]");
}

ExprNode* AbsVComp::ToExpression() {
    return new AbsDetNode(BoxSource(*this), ListExpression(*m_list));
}

void AbsVComp::WriteLeftDelimiter(LatexWriter& writer) {
    writer.WriteRaw("\\left| ");
}

void AbsVComp::WriteRightDelimiter(LatexWriter& writer) {
    writer.WriteRaw("\\right| ");
}

void AbsVComp::DrawDelimiters() {
    const int32_t w = m_delimiterWidth;
    const int32_t h = m_bounds.bottom - m_bounds.top;
    // Each bar is a vertical line over the full height, centred in its delimiter slot.
    gDrawPort->MoveTo(Point(m_origin.x + w / 2, m_origin.y + m_bounds.top));
    gDrawPort->LineBy(0, h);
    m_list->Draw();
    gDrawPort->MoveTo(Point(m_origin.x + m_bounds.right - w / 2 - 1, m_origin.y + m_bounds.top));
    gDrawPort->LineBy(0, h);
}

OwnedComponent BracketComp::Clone() const {
    return OwnedComponent(new BracketComp(m_list->CopyChildren()));
}

void BracketComp::WriteText(OutBuffer& out) {
    WriteContent(out, "[", "]");
}

ExprNode* BracketComp::ToExpression() {
    return new GroupNode(BoxSource(*this), ListExpression(*m_list), false);
}

void BracketComp::WriteLeftDelimiter(LatexWriter& writer) {
    writer.WriteRaw("\\left[ ");
}

void BracketComp::WriteRightDelimiter(LatexWriter& writer) {
    writer.WriteRaw("\\right] ");
}

void BracketComp::DrawDelimiters() {
    const int32_t w = m_delimiterWidth;
    const int32_t h = m_bounds.bottom - m_bounds.top;
    // The left bracket is drawn as three strokes: leftward from the slot's inner edge by w / 2,
    // down the full height, then back. With w = 6 that runs from x + 5 to x + 2.
    gDrawPort->MoveTo(Point(m_origin.x + w - 1, m_origin.y + m_bounds.top));
    gDrawPort->LineBy(-w / 2, 0);
    gDrawPort->LineBy(0, h);
    gDrawPort->LineBy(w / 2, 0);
    m_list->Draw();
    // The right bracket mirrors the left one, starting w in from the box's right edge.
    gDrawPort->MoveTo(Point(m_origin.x + m_bounds.right - w, m_origin.y + m_bounds.top));
    gDrawPort->LineBy(w / 2, 0);
    gDrawPort->LineBy(0, h);
    gDrawPort->LineBy(-w / 2, 0);
}

OwnedComponent ParenComp::Clone() const {
    return OwnedComponent(new ParenComp(m_list->CopyChildren()));
}

void ParenComp::WriteText(OutBuffer& out) {
    WriteContent(out, "(", ")");
}

ExprNode* ParenComp::ToExpression() {
    return new GroupNode(BoxSource(*this), ListExpression(*m_list), true);
}

void ParenComp::WriteLeftDelimiter(LatexWriter& writer) {
    writer.WriteRaw("\\left( ");
}

void ParenComp::WriteRightDelimiter(LatexWriter& writer) {
    writer.WriteRaw("\\right) ");
}

void ParenComp::DrawDelimiters() {
    // The face is set before each glyph because drawing the content can change it.
    const auto one = [this](uint8_t code, Point at) {
        gDrawPort->SetFace(kMathFace);
        gDrawPort->MoveTo(at);
        if (m_big)
            gDrawPort->DrawBigDelimiter(code, m_bounds.top, m_bounds.bottom);
        else
            gDrawPort->DrawChar(code);
    };
    one('(', m_origin);
    m_list->Draw();
    // The right glyph is placed a delimiter width before the right edge, measured relative to the
    // box's left.
    one(')', Point(m_origin.x + m_bounds.right - m_delimiterWidth - m_bounds.left, m_origin.y));
}

// --- OverComp ---

OverComp::OverComp() : MultiListComp(1, {}) {}

OverComp::OverComp(CompArray contents) : MultiListComp(1, Lists(std::move(contents))) {}

OwnedComponent OverComp::Clone() const {
    return OwnedComponent(new OverComp(m_list->CopyChildren()));
}

void OverComp::Layout() {
    m_bounds = LayOut(*m_list);
    // Spacing is measured at the box's own size level.
    SizeGuard size(m_sizeLevel);
    // The bar sits two spacing units above the content: a top of -12 with a spacing of 3 puts it
    // at -18, and the box top at -20.
    m_barOffset = m_bounds.top - 2 * gDrawPort->GetSpacing();
    m_bounds.top = m_barOffset - 2;
    m_needsLayout = false;
}

void OverComp::Draw() {
    m_list->Draw();
    gDrawPort->MoveTo(Point(m_origin.x, m_origin.y + m_barOffset));
    // The bar spans the box's full width.
    gDrawPort->LineBy(m_bounds.right - m_bounds.left, 0);
}

void OverComp::WriteText(OutBuffer& out) {
    out.PutString("Conjugate[");
    m_list->WriteKernelInput(out);
    out.PutChar(']');
}

void OverComp::WriteLatex(LatexWriter& writer) {
    writer.WriteRaw("\\overline");
    m_list->WriteLatex(writer, true, false);
}

ExprNode* OverComp::ToExpression() {
    return new ConjugateNode(BoxSource(*this), ListExpression(*m_list));
}

// --- MissComp ---

OwnedComponent MissComp::Clone() const {
    return OwnedComponent(new MissComp);
}

void MissComp::Layout() {
    m_bounds = gDrawPort->GetPlaceholderBox();
    // Doubles the width while keeping the left edge: left 1 and right 7 become right 13.
    m_bounds.right = 2 * m_bounds.right - m_bounds.left;
    m_needsLayout = false;
}

void MissComp::Draw() {
    // Draws the frame clockwise back to its top-left corner, then both diagonals, so the
    // placeholder shows a crossed box.
    const Rect frame = GetFrame();
    const int32_t w = frame.right - frame.left;
    const int32_t h = frame.bottom - frame.top;
    gDrawPort->MoveTo(Point(frame.left, frame.top));
    gDrawPort->LineBy(w, 0);
    gDrawPort->LineBy(0, h);
    gDrawPort->LineBy(-w, 0);
    gDrawPort->LineBy(0, -h);
    gDrawPort->LineBy(w, h);
    gDrawPort->MoveTo(Point(frame.left, frame.bottom));
    gDrawPort->LineBy(w, -h);
}

void MissComp::WriteText(OutBuffer& out) {
    out.PutString("missing");
}

void MissComp::WriteLatex(LatexWriter& writer) {
    // The LaTeX form is a sign, while the text and expression forms both use the name "missing".
    writer.WriteRaw("\\bowtie ");
}

ExprNode* MissComp::ToExpression() {
    return new SymbolNode(BoxSource(*this), std::string("missing"));
}
