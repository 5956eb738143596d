// Radicals, integrals, sums, products and limits.

#include "document/LatexWriter.h"
#include "document/ListText.h"
#include "document/OutBuffer.h"
#include "expr/CalculusNodes.h"
#include "expr/LeafNodes.h"
#include "expr/PowerNode.h"
#include "expr/ScriptNodes.h"
#include "expr/symbols/SymbolTable.h"
#include "mathbox/CharTable.h"
#include "mathbox/MathBoxBase.h"
#include "mathbox/MathBoxes.h"

#include <algorithm>

using boxes::Height;
using boxes::kMathFace;
using boxes::LayOut;
using boxes::UnitAt;

namespace {

constexpr uint8_t kIntegralSign = 189;

// A larger level is a smaller size, so the steps are added. The sum is cast back to a byte.
uint8_t Smaller(uint8_t level, int32_t steps) {
    return static_cast<uint8_t>(level + steps);
}

// The room between a root's radicand and the bar above it. It grows with the radicand, as the
// sign does, so that each root of a nest stands clear above the one inside it.
int32_t BarClearance(int32_t u, int32_t h) {
    // For example, u = 4 and a radicand 50 high give 8 + 50 / 10 = 13.
    return 2 * u + h / 10;
}

} // namespace

// --- SqrtComp ---

SqrtComp::SqrtComp() : SqrtComp(CompArray(), CompArray()) {}

// List 1 holds the radicand and list 2 the index.
SqrtComp::SqrtComp(CompArray radicand, CompArray index)
    : MultiListComp(2, Lists(std::move(radicand), std::move(index))) {
    // Mode 0: an empty index's placeholder run measures nothing and draws nothing.
    GetList(2)->SetOwner(this, 0);
    SetSizeLevel(0);
}

OwnedComponent SqrtComp::Clone() const {
    std::vector<CompArray> lists = CopyLists();
    return OwnedComponent(new SqrtComp(std::move(lists[0]), std::move(lists[1])));
}

// The cursor enters the index only when the index has content or the cursor is already in it.
// Otherwise an empty index is skipped and the radicand is the only stop.
bool SqrtComp::StepsThroughIndex(const CompList* from) const {
    return GetList(2)->GetCount() != 0 || from == GetList(2);
}

// Rightward the order is radicand then index, and leftward it is the reverse.
CompList* SqrtComp::ListRightOf(const CompList* from) const {
    return StepsThroughIndex(from) ? NextIn(from, {1, 2}) : NextIn(from, {1});
}

CompList* SqrtComp::ListLeftOf(const CompList* from) const {
    return StepsThroughIndex(from) ? NextIn(from, {2, 1}) : NextIn(from, {1});
}

// The index is set two levels smaller than the sign and the radicand.
void SqrtComp::SetSizeLevel(uint8_t level) {
    MathComp::SetSizeLevel(level);
    GetList(1)->SetSizeLevel(level);
    GetList(2)->SetSizeLevel(Smaller(level, 2));
}

// An empty index still reserves one unit, which becomes the short lead-in stroke of the sign in
// Draw.
int32_t SqrtComp::IndexWidth(int32_t u) const {
    return std::max(GetList(2)->GetBounds().right, u);
}

void SqrtComp::Layout() {
    const Rect r = LayOut(*GetList(1));
    const Rect index = LayOut(*GetList(2));
    const int32_t u = UnitAt(m_sizeLevel);
    const int32_t h = Height(r);
    // The top is whichever reaches higher: the index, whose bottom rests at the radicand's
    // mid-height, or the bar, which sits BarClearance above the radicand.
    const int32_t top = std::min(r.bottom - h / 2 - Height(index), r.top - BarClearance(u, h));
    // The width is the same run that Draw covers: index width, then u/2 + h/6 and h/6 for the two
    // slanted strokes, then r.right + u for the bar. Together these add up to IndexWidth + 3u/2 +
    // h/3 + r.right.
    m_bounds = Rect(0, top, IndexWidth(u) + 3 * u / 2 + h / 3 + r.right, r.bottom);
    m_needsLayout = false;
}

void SqrtComp::PlaceLists(Point p) {
    const Rect r = GetList(1)->GetBounds();
    const Rect index = GetList(2)->GetBounds();
    const int32_t u = UnitAt(m_sizeLevel);
    const int32_t h = Height(r);
    // The index is shifted so that its bottom lands at the radicand's mid-height, where Draw
    // starts the sign.
    GetList(2)->SetOrigin(Point(p.x, p.y + r.bottom - h / 2 - index.bottom));
    // The radicand begins u/2 to the right of where the bar begins, and the bar ends u/2 past the
    // radicand.
    GetList(1)->SetOrigin(Point(p.x + IndexWidth(u) + h / 3 + u, p.y));
}

void SqrtComp::Draw() {
    GetList(1)->Draw();
    GetList(2)->Draw();
    const Rect r = GetList(1)->GetBounds();
    const int32_t u = UnitAt(m_sizeLevel);
    const int32_t h = Height(r);
    // The sign starts at the left edge at the radicand's mid-height. The first stroke runs under
    // the index.
    gDrawPort->MoveTo(Point(m_origin.x, m_origin.y + r.bottom - h / 2));
    gDrawPort->LineBy(IndexWidth(u), 0);
    // The short stroke runs down to the radicand's bottom. The long stroke then rises h plus the
    // clearance to the level of the bar.
    gDrawPort->LineBy(u / 2 + h / 6, h / 2);
    gDrawPort->LineBy(h / 6, -h - BarClearance(u, h));
    gDrawPort->LineBy(r.right + u, 0);
}

// Without an index the output is Sqrt[radicand]. With one it is the radicand raised to 1 over the
// index, written at atom and factor level. GetTextRole reports the matching role.
void SqrtComp::WriteText(OutBuffer& out) {
    if (GetList(2)->GetCount() == 0) {
        out.PutString("Sqrt[");
        GetList(1)->WriteKernelInput(out);
        out.PutChar(']');
        return;
    }
    WriteListTextAt(*GetList(1), TextLevel::kAtom, out);
    out.PutString("^(1/");
    WriteListTextAt(*GetList(2), TextLevel::kFactor, out);
    out.PutChar(')');
}

TextRole SqrtComp::GetTextRole() const {
    return GetList(2)->GetCount() == 0 ? TextRole::kOperand : TextRole::kPower;
}

// The index is written in brackets only when it has content.
void SqrtComp::WriteLatex(LatexWriter& writer) {
    writer.WriteRaw("\\sqrt");
    if (GetList(2)->GetCount() != 0) {
        writer.WriteRaw("[");
        GetList(2)->WriteLatex(writer, false, false);
        writer.WriteRaw("]");
    }
    GetList(1)->WriteLatex(writer, true, false);
}

// An empty index becomes a null node rather than an empty expression.
ExprNode* SqrtComp::ToExpression() {
    NodePtr radicand = ListExpression(*GetList(1));
    NodePtr index = GetList(2)->GetCount() != 0 ? ListExpression(*GetList(2)) : nullptr;
    return new RadicalNode(BoxSource(*this), std::move(radicand), std::move(index));
}

// --- InteComp ---

InteComp::InteComp() : MultiListComp(4, {}) {
    SetSizeLevel(0);
}

InteComp::InteComp(CompArray integrand, CompArray variable)
    : MultiListComp(4, Lists(std::move(integrand), std::move(variable))) {
    SetSizeLevel(0);
}

// The arguments come as upper then lower, but they are stored as list 3 (lower) and list 4
// (upper). Clone passes lists[3] and lists[2] in that same upper-then-lower order.
InteComp::InteComp(CompArray integrand, CompArray variable, CompArray upper, CompArray lower)
    : MultiListComp(
          4, Lists(std::move(integrand), std::move(variable), std::move(lower), std::move(upper))) {
    SetSizeLevel(0);
}

OwnedComponent InteComp::Clone() const {
    std::vector<CompArray> lists = CopyLists();
    return OwnedComponent(new InteComp(std::move(lists[0]), std::move(lists[1]),
                                       std::move(lists[3]), std::move(lists[2])));
}

// The first Step is tried and, when it returns null, the second. Its pairs are (3, 1) and then (1,
// 4), the lower bound with the integrand and the integrand with the upper bound. ListBelow uses
// the mirrored pairs.
CompList* InteComp::ListAbove(const CompList* from) const {
    if (CompList* to = Step(from, 3, 1)) return to;
    return Step(from, 1, 4);
}

CompList* InteComp::ListBelow(const CompList* from) const {
    if (CompList* to = Step(from, 4, 1)) return to;
    return Step(from, 1, 3);
}

void InteComp::SetSizeLevel(uint8_t level) {
    MathComp::SetSizeLevel(level);
    // Bounds sit closer to the sign in running text; a box outside any paragraph is laid out
    // as in an equation.
    const bool display = GetParagraph() == nullptr || InEquation();
    GetList(1)->SetSizeLevel(level);
    GetList(2)->SetSizeLevel(level);
    // Both bounds are two levels smaller in an equation or outside any paragraph, and three levels
    // smaller in running text.
    GetList(3)->SetSizeLevel(Smaller(level, display ? 2 : 3));
    GetList(4)->SetSizeLevel(Smaller(level, display ? 2 : 3));
}

void InteComp::Layout() {
    const Rect integrand = LayOut(*GetList(1));
    const Rect variable = LayOut(*GetList(2));
    const Rect lo = LayOut(*GetList(3));
    const Rect up = LayOut(*GetList(4));
    SizeGuard size(m_sizeLevel);
    const int32_t u = gDrawPort->GetSpacing();
    gDrawPort->SetFace(kMathFace);
    const Rect d = gDrawPort->MeasureChar('d');
    m_dTop = d.top;
    // m_display comes only from InEquation, so a box outside any paragraph sizes its bounds as in
    // an equation but draws the inline sign.
    m_display = InEquation();
    Rect sign;
    int32_t a = 0;
    int32_t b = 0;
    if (m_display) {
        sign = gDrawPort->MeasureBigSymbol(kIntegralSign);
        // In display the bound baselines are placed so that half of each bound's top offset
        // reaches past the ends of the big sign. Inline, the upper bound's top is level with the
        // sign's top and the lower baseline is the sign's bottom.
        a = sign.top - up.top / 2;
        b = sign.bottom - lo.top / 2;
    } else {
        // The sign is measured in the face it is drawn in.
        sign = gDrawPort->MeasureChar(kIntegralSign);
        a = sign.top - up.top;
        b = sign.bottom;
    }
    m_signTop = sign.top;
    m_signRight = sign.right;
    const int32_t halfSpace = gDrawPort->CharWidth(' ') / 2;
    // The overlap is how far the upper bound's bottom falls below the lower bound's top. For
    // example, an overlap of 10 with u = 4 raises the upper bound by 2 + 5 and lowers the lower
    // bound by 5, which leaves a gap of u/2 = 2.
    const int32_t overlap = (a + up.bottom) - (b + lo.top);
    if (overlap > 0) {
        a = a - u / 2 - overlap / 2;
        b = b + overlap / 2;
    }
    m_upperBaseline = a;
    m_lowerBaseline = b;
    // The slant offsets the bounds along the sign's lean. The upper bound starts slant/2 right of
    // the sign and the lower bound starts slant/2 left of the sign's right edge.
    m_slant = sign.right / 3;
    const int32_t extent = std::max(lo.Width() - m_slant, up.Width() + m_slant / 2);
    // The integrand starts half a unit past the farther reach of the bounds. The d follows half a
    // space after the integrand, and the variable half a space after the d.
    m_integrandX = sign.right + u / 2 + extent;
    m_dX = m_integrandX + integrand.right + halfSpace;
    m_variableX = m_dX + d.right + halfSpace;
    // The bounds are raised or lowered only by the bound lists and the two operands. The sign's
    // own height is not part of them.
    m_bounds =
        Rect(0, std::min({integrand.top, variable.top, a + up.top}), m_variableX + variable.right,
             std::max({integrand.bottom, variable.bottom, b + lo.bottom}));
    m_needsLayout = false;
}

void InteComp::PlaceLists(Point p) {
    const int32_t upperX = p.x + m_signRight + m_slant / 2;
    GetList(4)->SetOrigin(Point(upperX, p.y + m_upperBaseline));
    GetList(3)->SetOrigin(Point(upperX - m_slant, p.y + m_lowerBaseline));
    GetList(1)->SetOrigin(Point(p.x + m_integrandX, p.y));
    GetList(2)->SetOrigin(Point(p.x + m_variableX, p.y));
}

// Each block ends its size guard before the lists draw, so every list draws at its own level. The
// sign and the d draw at the box's level.
void InteComp::Draw() {
    {
        SizeGuard size(m_sizeLevel);
        gDrawPort->SetFace(kMathFace);
        gDrawPort->MoveTo(m_origin);
        if (m_display)
            gDrawPort->DrawBigSymbol(kIntegralSign);
        else
            gDrawPort->DrawChar(kIntegralSign);
    }
    GetList(4)->Draw();
    GetList(3)->Draw();
    GetList(1)->Draw();
    {
        SizeGuard size(m_sizeLevel);
        gDrawPort->SetFace(kMathFace);
        gDrawPort->MoveTo(Point(m_origin.x + m_dX, m_origin.y));
        gDrawPort->DrawChar('d');
    }
    GetList(2)->Draw();
}

void InteComp::WriteText(OutBuffer& out) {
    out.PutString("Integrate[");
    GetList(1)->WriteKernelInput(out);
    out.PutString(", ");
    // Definite only with both bounds, as the expression reads it.
    const bool bounds = GetList(3)->GetCount() != 0 && GetList(4)->GetCount() != 0;
    if (bounds) out.PutChar('{');
    GetList(2)->WriteKernelInput(out);
    if (bounds) {
        // The lower bound is written first, so a definite integral reads Integrate[f, {x, lower,
        // upper}].
        for (int32_t n : {3, 4}) {
            out.PutString(", ");
            GetList(n)->WriteKernelInput(out);
        }
        out.PutChar('}');
    }
    out.PutChar(']');
}

// Unlike the text and expression forms, LaTeX writes a single bound on its own.
void InteComp::WriteLatex(LatexWriter& writer) {
    writer.WriteRaw("\\int");
    if (GetList(3)->GetCount() != 0) {
        writer.WriteRaw("_");
        GetList(3)->WriteLatex(writer, true, false);
    }
    if (GetList(4)->GetCount() != 0) {
        writer.WriteRaw("^");
        GetList(4)->WriteLatex(writer, true, false);
    }
    writer.WriteRaw(" ");
    GetList(1)->WriteLatex(writer, false, false);
    writer.WriteRaw(" d ");
    GetList(2)->WriteLatex(writer, false, false);
}

ExprNode* InteComp::ToExpression() {
    // One bound alone makes no definite integral: the integral is indefinite.
    const bool bounds = GetList(3)->GetCount() != 0 && GetList(4)->GetCount() != 0;
    NodePtr upper = bounds ? ListExpression(*GetList(4)) : nullptr;
    NodePtr lower = bounds ? ListExpression(*GetList(3)) : nullptr;
    NodePtr integrand = ListExpression(*GetList(1));
    NodePtr variable = ListExpression(*GetList(2));
    return new IntegrateNode(BoxSource(*this), std::move(upper), std::move(lower),
                             std::move(integrand), std::move(variable));
}

// --- BigOpComp ---

// Qualified, since in a constructor only this class's own version can run.
BigOpComp::BigOpComp() : MultiListComp(2, {}) {
    BigOpComp::SetSizeLevel(0);
}

// The arguments come as upper then lower but are stored as list 1 (lower) and list 2 (upper). The
// Clone methods of SumComp and ProdComp pass lists[1] then lists[0] to match.
BigOpComp::BigOpComp(CompArray upper, CompArray lower)
    : MultiListComp(2, Lists(std::move(lower), std::move(upper))) {
    BigOpComp::SetSizeLevel(0);
}

void BigOpComp::SetSizeLevel(uint8_t level) {
    MathComp::SetSizeLevel(level);
    // Both limits are three levels smaller than the operator.
    GetList(1)->SetSizeLevel(Smaller(level, 3));
    GetList(2)->SetSizeLevel(Smaller(level, 3));
}

void BigOpComp::Layout() {
    const Rect lo = LayOut(*GetList(1));
    const Rect up = LayOut(*GetList(2));
    SizeGuard size(m_sizeLevel);
    const int32_t u = gDrawPort->GetSpacing();
    gDrawPort->SetFace(kMathFace);
    m_symbol = gDrawPort->MeasureBigSymbol(GetSymbolCode());
    // The height adds each limit's full height plus a one-unit gap above and below the symbol. The
    // width is that of the widest of the symbol and the two limits.
    m_bounds =
        Rect(0, m_symbol.top - u - Height(up), std::max({m_symbol.right, up.right, lo.right}),
             m_symbol.bottom + u + Height(lo));
    m_needsLayout = false;
}

void BigOpComp::PlaceLists(Point p) {
    const Rect lo = GetList(1)->GetBounds();
    const Rect up = GetList(2)->GetBounds();
    const int32_t u = UnitAt(m_sizeLevel);
    // Both limits are centred on the box. The upper limit's bottom sits one unit above the symbol,
    // and the lower limit's top one unit below it.
    GetList(2)->SetOrigin(
        Point(p.x + (m_bounds.right - up.right) / 2, p.y + m_symbol.top - u - up.bottom));
    GetList(1)->SetOrigin(
        Point(p.x + (m_bounds.right - lo.right) / 2, p.y + m_symbol.bottom + u - lo.top));
}

void BigOpComp::Draw() {
    {
        SizeGuard size(m_sizeLevel);
        gDrawPort->SetFace(kMathFace);
        gDrawPort->MoveTo(Point(m_origin.x + (m_bounds.right - m_symbol.right) / 2, m_origin.y));
        gDrawPort->DrawBigSymbol(GetSymbolCode());
    }
    GetList(1)->Draw();
    GetList(2)->Draw();
}

// With no upper limit the output is head[operand, lower]. Otherwise it is head[operand, {iterator,
// upper}], where the lower limit fills the iterator either split in two or whole.
void BigOpComp::WriteTextAround(OutBuffer& out, TextRole, const std::function<void()>& operand) {
    out.PutString(BuiltinSymbol(GetSymbolIndex())->standardHead);
    out.PutChar('[');
    operand();
    out.PutString(", ");
    CompList& lower = *GetList(1);
    if (GetList(2)->GetCount() == 0) {
        lower.WriteKernelInput(out);
        out.PutChar(']');
        return;
    }
    // k=1 splits into the iterator's variable and start, as the expression reads a lower limit
    // of one relation between two sides.
    int32_t relation = 0;
    int32_t relations = 0;
    // Components that are not characters are skipped before any character code is read. Every
    // character of relation class is counted, and the last one found is remembered.
    for (int32_t i = 1; i <= lower.GetCount(); ++i) {
        const TextComp* c = lower.GetAt(i);
        if (!c->IsNotChar() &&
            CharInfoFor(c->GetCharCode(), kMathFontKind).charClass == CC_RELATION) {
            relation = i;
            ++relations;
        }
    }
    out.PutChar('{');
    // The split needs exactly one relation with something on each side. For example, k=1 under n
    // gives {k, 1, n}. Two relations, or a relation at either end, keep the lower limit whole.
    if (relations == 1 && relation > 1 && relation < lower.GetCount()) {
        WriteListText(lower, 1, relation, out);
        out.PutString(", ");
        // The ranges look half-open: the first stops before the relation and the second runs to
        // count + 1, so the relation itself is left out.
        WriteListText(lower, relation + 1, lower.GetCount() + 1, out);
    } else {
        lower.WriteKernelInput(out);
    }
    out.PutString(", ");
    GetList(2)->WriteKernelInput(out);
    out.PutString("}]");
}

// Both scripts are always written, even when a limit list is empty.
void BigOpComp::WriteLatex(LatexWriter& writer) {
    writer.WriteRaw(WriteLatexName());
    writer.WriteRaw("_");
    GetList(1)->WriteLatex(writer, true, false);
    writer.WriteRaw("^");
    GetList(2)->WriteLatex(writer, true, false);
    writer.WriteRaw(" ");
}

ExprNode* BigOpComp::ToExpression() {
    const NodeSource source = BoxSource(*this);
    // The lower limit is always converted, even when it is empty. Only the upper limit becomes
    // null when empty.
    NodePtr lower = ListExpression(*GetList(1));
    // An empty upper limit is none at all, so the kernel gets the lower limit alone rather
    // than an iterator with a Null end.
    NodePtr upper = GetList(2)->GetCount() != 0 ? ListExpression(*GetList(2)) : nullptr;
    return new BigOperatorNode(source, std::make_unique<SymbolNode>(source, GetSymbolIndex()),
                               std::move(lower), std::move(upper));
}

OwnedComponent SumComp::Clone() const {
    std::vector<CompArray> lists = CopyLists();
    return OwnedComponent(new SumComp(std::move(lists[1]), std::move(lists[0])));
}

OwnedComponent ProdComp::Clone() const {
    std::vector<CompArray> lists = CopyLists();
    return OwnedComponent(new ProdComp(std::move(lists[1]), std::move(lists[0])));
}

// --- LimitComp ---

namespace {
// The word is built as a temporary list in the math face, and its children are detached so that
// the box's own list can own them.
CompArray LimitWord() {
    CompList word(Str255("lim"), kMathFace);
    return word.DetachChildren();
}
} // namespace

// List 1 is the approach and list 2 is the fixed word.
LimitComp::LimitComp() : MultiListComp(2, Lists(CompArray(), LimitWord())) {}

LimitComp::LimitComp(CompArray approach)
    : MultiListComp(2, Lists(std::move(approach), LimitWord())) {}

// Only the approach is copied. The constructor builds the word again.
OwnedComponent LimitComp::Clone() const {
    return OwnedComponent(new LimitComp(GetList(1)->CopyChildren()));
}

void LimitComp::Layout() {
    const Rect a = LayOut(*GetList(1));
    m_bounds = LayOut(*GetList(2));
    const int32_t u = UnitAt(m_sizeLevel);
    // The bounds start as the word's own. The approach and one unit are added below it, and the
    // width becomes the wider of the two.
    m_bounds.bottom += Height(a) + u;
    m_bounds.right = std::max(m_bounds.right, a.right);
    m_needsLayout = false;
}

void LimitComp::PlaceLists(Point p) {
    const Rect a = GetList(1)->GetBounds();
    const Rect w = GetList(2)->GetBounds();
    const int32_t u = UnitAt(m_sizeLevel);
    GetList(2)->SetOrigin(Point(p.x + (m_bounds.right - w.right) / 2, p.y));
    // The word is centred on the baseline. The approach is centred below it, with its top one unit
    // under the word's bottom.
    GetList(1)->SetOrigin(Point(p.x + (m_bounds.right - a.right) / 2, p.y + w.bottom + u - a.top));
}

void LimitComp::Draw() {
    GetList(2)->Draw();
    GetList(1)->Draw();
}

void LimitComp::WriteTextAround(OutBuffer& out, TextRole, const std::function<void()>& operand) {
    out.PutString("Limit[");
    operand();
    out.PutString(", ");
    CompList& approach = *GetList(1);
    const int32_t n = approach.GetCount();
    // A raised sign on the point approached is the side, which the expression sends as a
    // direction of its own: from above -1, from below 1.
    const auto* side = n > 1 ? dynamic_cast<const ExpoComp*>(approach.GetAt(n)) : nullptr;
    if (side != nullptr && side->GetKind() == ExpoComp::Kind::kSide) {
        WriteListText(approach, 1, n, out);
        const TextComp* sign = side->GetList(1)->GetAt(1);
        // Only the first character of the raised sign is read. A minus gives Direction->1, and
        // anything else gives -1.
        out.PutString(sign->GetCharCode() == '-' ? ", Direction->1" : ", Direction->-1");
    } else {
        approach.WriteKernelInput(out);
    }
    out.PutChar(']');
}

void LimitComp::WriteLatex(LatexWriter& writer) {
    writer.WriteRaw("\\lim_");
    GetList(1)->WriteLatex(writer, true, false);
}

// Only the approach is converted. The word list takes no part in the expression.
ExprNode* LimitComp::ToExpression() {
    return new LimitNode(BoxSource(*this), ListExpression(*GetList(1)));
}
