/*
 * Lays out, draws, stores and converts a differential: a total or partial sign, then a variable
 * list and an optional order list set as a raised exponent. The box owns both lists: the variable
 * (m_list, list 1) and the order (m_order, list 2). Constructors and SetSizeLevel pass the box's
 * owner and size level on to them. Layout stores the glyph width and the order's raise, and
 * SetOrigin places the lists from them, so Layout must run first. An empty order list means no
 * exponent in the text and LaTeX output and order 1 from GetOrder.
 */
#include "document/DocStream.h"
#include "document/DrawPort.h"
#include "document/GlyphSource.h"
#include "document/LatexWriter.h"
#include "document/OutBuffer.h"
#include "expr/ListNodes.h"
#include "mathbox/BoxSource.h"
#include "mathbox/DerivativeBoxes.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Mode handed with the box as owner to both lists in SetListOwner.
constexpr int32_t kBoxPlaceholderMode = 1;
constexpr uint8_t kTotalSign = 100;   // "d" in text face 0
constexpr uint8_t kPartialSign = 219; // the partial sign in the symbol face
constexpr int32_t kTextFace = 0;

} // namespace

DifferentialBox::DifferentialBox(bool partial)
    : m_order(std::make_unique<CompList>()), m_partial(partial) {
    SetListOwner(this);
    SetSizeLevel(0);
}

// Takes over the cells of an existing variable and order, as Clone does with copies of its own
// lists.
DifferentialBox::DifferentialBox(bool partial, CompArray variable, CompArray order)
    : CompositeComp(std::move(variable)), m_order(std::make_unique<CompList>(std::move(order))),
      m_partial(partial) {
    SetListOwner(this);
    SetSizeLevel(0);
}

OwnedComponent DifferentialBox::Clone() const {
    // The copy is built as the partial or total subclass according to m_partial, so its kind
    // survives copying; its cells are copies and its size level is carried over.
    DifferentialBox* copy =
        m_partial ? static_cast<DifferentialBox*>(
                        new PartialDifferentialBox(m_list->CopyChildren(), m_order->CopyChildren()))
                  : new TotalDifferentialBox(m_list->CopyChildren(), m_order->CopyChildren());
    copy->SetSizeLevel(GetSizeLevel());
    return OwnedComponent(copy);
}

CompList* DifferentialBox::GetList(int32_t n) const {
    // The variable is list 1 and the order list 2; any other number gives null.
    return n == 1 ? m_list.get() : n == 2 ? m_order.get() : nullptr;
}

int32_t DifferentialBox::IndexOfList(const CompList* list) const {
    return list == m_list.get() ? 1 : list == m_order.get() ? 2 : 0;
}

// Moves run variable then order: from outside (null) the variable comes first, the order follows
// the variable, and nothing lies right of the order.
CompList* DifferentialBox::ListRightOf(const CompList* from) const {
    if (from == nullptr) return m_list.get();
    return from == m_list.get() ? m_order.get() : nullptr;
}

CompList* DifferentialBox::ListLeftOf(const CompList* from) const {
    // The mirror of ListRightOf: from outside the order comes first, the variable precedes the
    // order, and nothing lies left of the variable.
    if (from == nullptr) return m_order.get();
    return from == m_order.get() ? m_list.get() : nullptr;
}

void DifferentialBox::SetListOwner(TextComp* owner) {
    m_list->SetOwner(owner, kBoxPlaceholderMode);
    m_order->SetOwner(owner, kBoxPlaceholderMode);
}

void DifferentialBox::SetSizeLevel(uint8_t level) {
    MathComp::SetSizeLevel(level);
    m_list->SetSizeLevel(level);
    // The variable keeps the box's level while the order is set at the box's level plus 2.
    m_order->SetSizeLevel(static_cast<uint8_t>(level + 2));
}

int32_t DifferentialBox::GetOrder() const {
    // An empty order counts as 1; otherwise the text must be 1 to 10 decimal digits or the answer
    // is 0. For example "3" gives 3, "12" gives 12, and "2a" or "-1" gives 0.
    if (m_order->GetCount() == 0) return 1;
    const Str255 text = m_order->GetText();
    if (text.GetLength() == 0 || text.GetLength() > 10) return 0;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text.GetAt(i) < '0' || text.GetAt(i) > '9') return 0;
    const long value = std::strtol(text.ToCString().c_str(), nullptr, 10);
    // A parsed value that does not fit int32_t also gives 0.
    return value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
}

void DifferentialBox::Layout() {
    // The guard keeps the sign's measurements at the box's own size level.
    SizeGuard size(GetSizeLevel());
    const int32_t u = gDrawPort->GetSpacing();
    m_list->LayoutToPage();
    m_order->LayoutToPage();
    gDrawPort->SetFace(m_partial ? kMathFace : kTextFace);
    const Rect sign = gDrawPort->MeasureChar(m_partial ? kPartialSign : kTotalSign);
    m_glyphWidth = sign.right;
    m_glyphTop = sign.top;
    const Rect variable = m_list->GetBounds();
    Rect order = m_order->GetBounds();
    // Worked example: sign top -10, order top -8 and variable top -9 give -10 - (-8)/4 = -8 and
    // max(-9, -8) = -8. SetOrigin then moves the order's origin by -8 in y.
    m_orderRaise = std::max(variable.top, m_glyphTop - order.top / 4);
    if (m_order->GetCount() > 0) {
        // A non-empty order gets left edge -u, so the width below gains u of space before the
        // order; an empty order adds none.
        order.left = -u;
        m_order->SetBounds(order);
    }
    // The top is the highest of sign, variable and raised order; the bottom is the variable's; the
    // width sums sign, space, order and variable.
    m_bounds = Rect(0, std::min({m_glyphTop, variable.top, m_orderRaise + order.top}),
                    m_glyphWidth - order.left + order.right + variable.right, variable.bottom);
    m_needsLayout = false;
}

void DifferentialBox::SetOrigin(Point point) {
    m_origin = point;
    // The variable starts right after the sign on the box's baseline; the order follows the
    // variable, moved by m_orderRaise.
    m_list->SetOrigin(Point(point.x + m_glyphWidth, point.y));
    m_order->SetOrigin(Point(point.x + m_glyphWidth + m_list->GetWidth(), point.y + m_orderRaise));
}

void DifferentialBox::Draw() {
    {
        // The inner block ends the size guard before the lists draw, so each list draws at its own
        // size level.
        SizeGuard size(GetSizeLevel());
        gDrawPort->SetFace(m_partial ? kMathFace : kTextFace);
        gDrawPort->MoveTo(m_origin);
        gDrawPort->DrawChar(m_partial ? kPartialSign : kTotalSign);
    }
    m_list->Draw();
    m_order->Draw();
}

void DifferentialBox::Write(DocStream& stream) const {
    // Variable then order; Read takes them back in the same sequence.
    m_list->Write(stream);
    m_order->Write(stream);
}

void DifferentialBox::Read(DocStream& stream) {
    m_list->Read(stream);
    m_order->Read(stream);
    // The read lists carry no layout, so the box must be laid out again.
    InvalidateLayout();
}

void DifferentialBox::WriteText(OutBuffer& out) {
    // Without an order only the variable's input is written; with one the pair is braced, as in
    // {x, 2} for variable x and order 2.
    if (m_order->GetCount() == 0) {
        m_list->WriteKernelInput(out);
        return;
    }
    out.PutChar('{');
    m_list->WriteKernelInput(out);
    out.PutString(", ");
    m_order->WriteKernelInput(out);
    out.PutChar('}');
}

void DifferentialBox::WriteLatex(LatexWriter& writer) {
    // The sign, then the variable. Then either ^ with the order's text in a group, or a single
    // space when there is no order.
    writer.WriteRaw(m_partial ? "\\partial " : "d");
    m_list->WriteLatex(writer, false, false);
    if (m_order->GetCount() > 0) {
        writer.WriteRaw("^");
        writer.BeginGroup(true);
        writer.WriteRaw(m_order->GetText().ToCString().c_str());
        writer.EndGroup(true);
    } else {
        writer.WriteRaw(" ");
    }
}

ExprNode* DifferentialBox::ToExpression() {
    NodePtr variable = ListExpression(*m_list);
    // The source is the run of variables this differential makes in the derivative that holds
    // it; a differential on its own has no place.
    NodeSource source;
    // Only a variable list owned by a derivative gives a source: the run of width one at this
    // differential's index in that derivative.
    if (const DerivativeShape* derivative = AsDerivative(m_list->GetOwner())) {
        const int32_t index = derivative->IndexOfDifferential(m_list.get());
        source.component = m_list->GetOwner();
        source.start = index;
        source.end = index + 1;
        source.kind = DocPos::kOnVariable;
    }
    if (m_order->GetCount() == 0) {
        // Without an order the result is the variable's own node, which may be null.
        if (variable) variable->SetSource(source);
        return variable.release();
    }
    // With an order, a list node holds the variable and order nodes, each added only when not
    // null.
    auto list = std::make_unique<ListNode>(source);
    if (variable) list->AppendChild(std::move(variable));
    if (NodePtr order = ListExpression(*m_order)) list->AppendChild(std::move(order));
    return list.release();
}
