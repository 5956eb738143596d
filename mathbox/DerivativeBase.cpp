/*
 * Lays out, draws and writes a derivative as a fraction: above the bar are the sign, the order
 * built from the differentials, and the function; below it are the differentials. Layout rebuilds
 * the numerator order, lays out the order, the function and the denominator, and stores the
 * measures that SetOrigin and Draw read back (unit, axis, sign width and top, the numerator's
 * extent, the denominator's rectangle), so Layout must run before either of them. The LaTeX and
 * expression writers call UpdateNumeratorOrder first, and it replaces the order only when the
 * order changed. Subclasses supply the differentials through GetDifferentialCount and
 * GetDifferentialBox.
 */
#include "document/DrawPort.h"
#include "document/GlyphSource.h"
#include "document/LatexWriter.h"
#include "document/OutBuffer.h"
#include "expr/CalculusNodes.h"
#include "expr/ListNodes.h"
#include "mathbox/BoxSource.h"
#include "mathbox/DerivativeBoxes.h"

#include <string>

namespace {

// The mode passed to SetOwner for every list this box owns: the function, the numerator order and
// replacement copies.
constexpr int32_t kBoxPlaceholderMode = 1;
// Character code of the total sign, drawn in kTextFace; kPartialSign is drawn in kMathFace
// instead.
constexpr uint8_t kTotalSign = 100;
constexpr uint8_t kPartialSign = 219;
constexpr int32_t kTextFace = 0;

// Equal lists whose characters are also in the same faces: the same picture.
bool SameGlyphs(const CompList& a, const CompList& b) {
    // Compares style ids position by position with 1-based indices, so equal text in another face
    // still counts as different.
    if (!a.IsEqual(b)) return false;
    for (int32_t i = 1; i <= a.GetCount(); ++i)
        if (a.GetAt(i)->GetStyleId() != b.GetAt(i)->GetStyleId()) return false;
    return true;
}

// Floor of a half, so that odd negative values round the same way as positive ones.
int32_t FloorHalf(int32_t value) {
    // Plain division truncates toward zero: -3 / 2 gives -1, while this gives -((3 + 1) / 2) = -2;
    // for 3 it gives 1, the same as for positive values.
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

} // namespace

DerivativeBase::DerivativeBase(bool partial)
    : m_numeratorOrder(std::make_unique<CompList>()), m_partial(partial) {
    // Level 2 matches SetSizeLevel's level + 2 for a box at level 0, so the order is two sizes
    // smaller than the function.
    m_numeratorOrder->SetOwner(this, kBoxPlaceholderMode);
    m_numeratorOrder->SetSizeLevel(2);
}

DerivativeBase::DerivativeBase(bool partial, CompArray function)
    : CompositeComp(std::move(function)), m_numeratorOrder(std::make_unique<CompList>()),
      m_partial(partial) {
    m_numeratorOrder->SetOwner(this, kBoxPlaceholderMode);
    m_numeratorOrder->SetSizeLevel(2);
}

// Scans the subclass's own list numbering; the answer is 1-based, or 0 when `list` is not one of
// this box's lists.
int32_t DerivativeBase::IndexOfList(const CompList* list) const {
    for (int32_t n = 1; n <= GetListCount(); ++n)
        if (GetList(n) == list) return n;
    return 0;
}

void DerivativeBase::InvalidateAll() {
    m_list->InvalidateAll();
    m_numeratorOrder->InvalidateAll();
    for (int32_t i = 1; i <= GetDifferentialCount(); ++i)
        GetDifferentialBox(i)->InvalidateAll();
    m_needsLayout = true;
}

void DerivativeBase::SetSizeLevel(uint8_t level) {
    MathComp::SetSizeLevel(level);
    m_list->SetSizeLevel(level);
    // Only the order is shifted two levels; the function and every differential take the box's own
    // level.
    m_numeratorOrder->SetSizeLevel(static_cast<uint8_t>(level + 2));
    for (int32_t i = 1; i <= GetDifferentialCount(); ++i)
        GetDifferentialBox(i)->SetSizeLevel(level);
}

void DerivativeBase::SetFunction(const CompList& list) {
    // The clone belongs to no box yet, so its owner and size level must be set again before the
    // next layout.
    m_list = list.Clone();
    m_list->SetOwner(this, kBoxPlaceholderMode);
    m_list->SetSizeLevel(GetSizeLevel());
    InvalidateLayout();
}

void DerivativeBase::UpdateNumeratorOrder() {
    std::unique_ptr<CompList> order = BuildNumeratorOrder();
    // The writers ask for the order between a layout and the drawing that follows it: an order
    // that did not change keeps its laid-out list, so the drawing still has its runs.
    if (SameGlyphs(*order, *m_numeratorOrder)) return;
    TakeNumeratorOrder(std::move(order));
    InvalidateLayout();
}

void DerivativeBase::TakeNumeratorOrder(std::unique_ptr<CompList> order) {
    m_numeratorOrder = std::move(order);
    m_numeratorOrder->SetOwner(this, kBoxPlaceholderMode);
    m_numeratorOrder->SetSizeLevel(static_cast<uint8_t>(GetSizeLevel() + 2));
}

// With one differential, its order list is copied as it is, even when empty. With several, numeric
// orders are summed and symbolic ones are joined by " + "; the sum is shown only from 2 up. For
// example, orders empty, 2 and n give GetOrder values 1, 2 and 0, which produce "3 + n".
std::unique_ptr<CompList> DerivativeBase::BuildNumeratorOrder() const {
    std::unique_ptr<CompList> order;
    if (GetDifferentialCount() == 1) {
        order = GetDifferentialBox(1)->Order().Clone();
    } else {
        long sum = 0;
        std::string symbolic;
        for (int32_t i = 1; i <= GetDifferentialCount(); ++i) {
            const DifferentialBox& d = *GetDifferentialBox(i);
            const int32_t value = d.GetOrder();
            if (value >= 1) {
                sum += value;
            } else {
                if (!symbolic.empty()) symbolic += " + ";
                symbolic += d.Order().GetText().ToCString();
            }
        }
        std::string text = sum >= 2 ? std::to_string(sum) : std::string();
        if (!symbolic.empty()) text += (text.empty() ? "" : " + ") + symbolic;
        Str255 shown;
        shown.AppendCString(text.c_str());
        // The built text becomes a fresh list in the math face, which has not been laid out yet.
        order = std::make_unique<CompList>(shown, kMathFace);
    }
    return order;
}

// Places the differentials left to right from x = 0, taking the union of their heights. In a
// partial derivative each one is followed by a one-unit gap that counts toward the right edge:
// widths 10 and 12 with a unit of 3 give right = 28, against 22 for a total derivative.
Rect DerivativeBase::LayoutDenominator() {
    Rect all;
    int32_t x = 0;
    for (int32_t i = 1; i <= GetDifferentialCount(); ++i) {
        DifferentialBox& d = *GetDifferentialBox(i);
        d.Layout();
        const Rect b = d.GetBounds();
        all = i == 1 ? Rect(x, b.top, x + b.Width(), b.bottom)
                     : Rect(all.left, std::min(all.top, b.top), x + b.Width(),
                            std::max(all.bottom, b.bottom));
        x += b.Width();
        if (m_partial) {
            x += m_unit;
            all.right = x;
        }
    }
    return all;
}

void DerivativeBase::Layout() {
    SizeGuard size(GetSizeLevel());
    m_unit = gDrawPort->GetSpacing();
    m_axis = gDrawPort->GetMathAxis();
    const int32_t u = m_unit;

    // Rebuilt at every layout. With no order, `order` stays default-constructed and contributes
    // its width and top as they stand.
    TakeNumeratorOrder(BuildNumeratorOrder());
    Rect order;
    if (m_numeratorOrder->GetCount() > 0) {
        m_numeratorOrder->LayoutToPage();
        order = m_numeratorOrder->GetBounds();
    }
    m_list->LayoutToPage();
    const Rect function = m_list->GetBounds();
    m_denominator = LayoutDenominator();

    gDrawPort->SetFace(m_partial ? kMathFace : kTextFace);
    const Rect sign = gDrawPort->MeasureChar(m_partial ? kPartialSign : kTotalSign);
    m_glyphWidth = sign.right;
    // Outside the math face a character measures as high as the font's whole ascent, room for
    // accents well above the "d"; the ascender of a letter reaches the nominal ascent. Raised
    // from the whole ascent, the order would float clear above the sign.
    m_glyphTop = m_partial ? sign.top : gDrawPort->GetNominalAscent();

    // Half the order's top is used: with a glyph top of -10 and an order top of -6, the raise is
    // -7 and the order's top edge lands at -13, the value m_numeratorTop takes from the same sum.
    m_orderRaise = m_glyphTop - order.top / 2;
    if (m_numeratorOrder->GetCount() > 0) {
        // Moving the left edge to -u (partial) or -u / 2 (total) changes the Width() the numerator
        // reserves for the order.
        order.left = m_partial ? -u : -(u / 2);
        m_numeratorOrder->SetBounds(order);
    }
    m_numeratorWidth = m_glyphWidth + order.Width() + function.Width();
    m_numeratorBottom = function.bottom;
    m_numeratorTop = std::min(function.top, m_glyphTop + order.top / 2);

    // Left edge 0; the right edge is a unit of margin each side of the wider of the two rows; the
    // top is the numerator's height above the axis plus 2u, and the bottom is the denominator's
    // height below it plus u.
    m_bounds = Rect(0, m_numeratorTop - m_numeratorBottom - 2 * u + m_axis,
                    2 * u + std::max(m_numeratorWidth, m_denominator.right),
                    m_axis - m_denominator.top + m_denominator.bottom + u);
    m_needsLayout = false;
}

void DerivativeBase::SetOrigin(Point point) {
    m_origin = point;
    const int32_t u = m_unit;
    const int32_t r = m_bounds.right;
    // The numerator is centred, and its bottom sits FloorHalf(3u) above the axis; with u = 3 that
    // is 4, while the bar is drawn at axis - 1.
    const Point numerator(point.x + (r - m_numeratorWidth) / 2,
                          point.y + m_axis - FloorHalf(3 * u) - m_numeratorBottom);
    const int32_t orderWidth =
        m_numeratorOrder->GetCount() > 0 ? m_numeratorOrder->GetBounds().Width() : 0;
    // The order follows the sign; the function follows the order, but the order's width counts
    // only when the order has characters.
    m_numeratorOrder->SetOrigin(Point(numerator.x + m_glyphWidth, numerator.y + m_orderRaise));
    m_list->SetOrigin(Point(numerator.x + m_glyphWidth + orderWidth, numerator.y));
    int32_t x = point.x + (r - m_denominator.right) / 2;
    // Puts the denominator's top edge u / 2 below the axis, a unit under the bar that Draw places
    // at axis - u / 2.
    const int32_t y = point.y + m_axis + u / 2 - m_denominator.top;
    for (int32_t i = 1; i <= GetDifferentialCount(); ++i) {
        DifferentialBox& d = *GetDifferentialBox(i);
        d.SetOrigin(Point(x, y));
        // The same one-unit gap between partial differentials that LayoutDenominator reserved.
        x += d.GetWidth() + (m_partial ? u : 0);
    }
}

void DerivativeBase::Draw() {
    const int32_t u = m_unit;
    const int32_t r = m_bounds.right;
    {
        // The sign is no component, so it is drawn here at the box's size; the guard's scope ends
        // before the lists draw at their own sizes.
        SizeGuard size(GetSizeLevel());
        gDrawPort->SetFace(m_partial ? kMathFace : kTextFace);
        gDrawPort->MoveTo(Point(m_origin.x + (r - m_numeratorWidth) / 2,
                                m_origin.y + m_axis - m_numeratorBottom - u));
        gDrawPort->DrawChar(m_partial ? kPartialSign : kTotalSign);
    }
    if (m_numeratorOrder->GetCount() > 0) m_numeratorOrder->Draw();
    m_list->Draw();
    // The bar leaves half a unit free at each end: it starts at u / 2 and runs r - u.
    gDrawPort->MoveTo(Point(m_origin.x + u / 2, m_origin.y + m_axis - u / 2));
    gDrawPort->LineBy(r - u, 0);
    for (int32_t i = 1; i <= GetDifferentialCount(); ++i)
        GetDifferentialBox(i)->Draw();
}

Rect DerivativeBase::GetDifferentialFrame(int32_t i) const {
    // Past the end, the marker still reads the last differential, so at least one must exist.
    if (i >= 1 && i <= GetDifferentialCount()) return GetDifferentialBox(i)->GetFrame();
    // Where a new variable would go: half a unit wide, right of the last differential.
    const Rect last = GetDifferentialBox(GetDifferentialCount())->GetFrame();
    Rect denominator = last;
    for (int32_t k = 1; k <= GetDifferentialCount(); ++k) {
        const Rect f = GetDifferentialBox(k)->GetFrame();
        denominator.top = std::min(denominator.top, f.top);
        denominator.bottom = std::max(denominator.bottom, f.bottom);
    }
    return Rect(last.right, denominator.top, last.right + m_unit / 2, denominator.bottom);
}

DocPos DerivativeBase::GetCaretAfterInsert() {
    DocPos pos;
    // The caret goes to the start of list 1, the variable of the first differential in both
    // subclasses' numbering.
    pos.SetAt(GetList(1), 1);
    return pos;
}

TextReach DerivativeBase::GetTextReach() const {
    // An empty function makes the derivative take the factor that follows it as its operand in the
    // text output.
    return m_list->GetCount() == 0 ? TextReach::kFactorAfter : TextReach::kNone;
}

void DerivativeBase::WriteText(OutBuffer& out) {
    WriteTextAround(out, TextRole::kAtom, [&] { m_list->WriteKernelInput(out); });
}

void DerivativeBase::WriteTextAround(OutBuffer& out, TextRole,
                                     const std::function<void()>& operand) {
    // The operand stands in for the function; each differential follows it after ", ", and the
    // call closes with "]".
    out.PutString(m_partial ? "D[" : "Dt[");
    operand();
    for (int32_t i = 1; i <= GetDifferentialCount(); ++i) {
        out.PutString(", ");
        GetDifferentialBox(i)->WriteText(out);
    }
    out.PutChar(']');
}

void DerivativeBase::WriteLatex(LatexWriter& writer) {
    UpdateNumeratorOrder();
    // The order must be current here, because it is written from m_numeratorOrder.
    writer.WriteRaw(m_partial ? "\\frac{\\partial" : "\\frac{d");
    if (m_numeratorOrder->GetCount() > 0) {
        writer.WriteRaw("^");
        writer.BeginGroup(true);
        writer.WriteRaw(m_numeratorOrder->GetText().ToCString().c_str());
        writer.EndGroup(true);
    } else {
        // Without the space, the function's first letter would run into the control word:
        // "\partial" followed by f would read as "\partialf".
        writer.WriteRaw(" ");
    }
    if (m_list->GetCount() > 0) m_list->WriteLatex(writer, false, false);
    writer.WriteRaw("}{");
    for (int32_t i = 1; i <= GetDifferentialCount(); ++i)
        GetDifferentialBox(i)->WriteLatex(writer);
    writer.WriteRaw("}");
}

ExprNode* DerivativeBase::ToExpression() {
    UpdateNumeratorOrder();
    auto variables = std::make_unique<SequenceNode>();
    // A differential that yields no node is skipped rather than stored as an empty slot.
    for (int32_t i = 1; i <= GetDifferentialCount(); ++i)
        if (NodePtr d = NodePtr(GetDifferentialBox(i)->ToExpression()))
            variables->AppendChild(std::move(d));
    NodePtr order;
    if (m_numeratorOrder->GetCount() > 0) order = ListExpression(*m_numeratorOrder);
    auto node = std::make_unique<DifferentiationNode>(BoxSource(*this), m_partial,
                                                      std::move(variables), std::move(order));
    // The function becomes a child only when the list is non-empty and converts to a node.
    if (m_list->GetCount() > 0)
        if (NodePtr function = ListExpression(*m_list)) node->AppendChild(std::move(function));
    // release hands ownership of the node to the caller.
    return node.release();
}
