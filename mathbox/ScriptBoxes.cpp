// Fractions, superscripts and subscripts.

#include "document/GlyphSource.h"
#include "document/LatexWriter.h"
#include "document/ListText.h"
#include "expr/CalculusNodes.h"
#include "expr/GroupNode.h"
#include "expr/LeafNodes.h"
#include "expr/PowerNode.h"
#include "expr/ScriptNodes.h"
#include "expr/UnaryNodes.h"
#include "mathbox/MathBoxBase.h"
#include "mathbox/MathBoxes.h"

#include <algorithm>
#include <optional>
#include <string>

using boxes::Height;
using boxes::kMathFace;
using boxes::LayOut;
using boxes::UnitAt;

namespace {

// A double prime counts as two primes wherever an order is summed or written out.
constexpr uint8_t kPrime = 183;
constexpr uint8_t kDoublePrime = 242;
// The highest order a derivative's text writes as primes rather than through Dt.
constexpr int32_t kMostPrimes = 3;

// Handles null, and a component that is not a character never matches.
bool IsChar(const TextComp* c, uint8_t code) {
    return c != nullptr && !c->IsNotChar() && c->GetCharCode() == code;
}

// A stretch of a list: elements from..to (exclusive).
struct Stretch {
    CompList* list = nullptr;
    int32_t from = 0;
    int32_t to = 0;
};

// What the one group in parentheses that the list is holds, blanks around it aside: the
// parentheses box's list, or the characters between a ( and the ) that closes it at the end.
std::optional<Stretch> OneGroup(CompList& list) {
    // Positions are 1-based; the trimmed group must lie between first and last inclusive.
    int32_t first = 1;
    int32_t last = list.GetCount();
    const auto blank = [&](int32_t i) { return IsChar(list.GetAt(i), ' '); };
    while (first <= last && blank(first))
        ++first;
    while (last >= first && blank(last))
        --last;
    if (first > last) return std::nullopt;
    TextComp* only = list.GetAt(first);
    // A lone parentheses box yields its whole inner list, with to one past its count.
    if (first == last && only->GetTypeTag() == tags::ParenGroup)
        return Stretch{only->GetList(1), 1, only->GetList(1)->GetCount() + 1};
    // At least two characters are needed, opening with ( and closing with ).
    if (last - first < 1 || !IsChar(only, '(') || !IsChar(list.GetAt(last), ')'))
        return std::nullopt;
    // The depth must not reach 0 before the final ), or the text is several groups: "(1)(2)"
    // closes at its first ) and is rejected, while "((2))" passes.
    int32_t depth = 0;
    for (int32_t i = first; i <= last; ++i) {
        if (IsChar(list.GetAt(i), '(')) ++depth;
        if (IsChar(list.GetAt(i), ')') && --depth == 0 && i != last) return std::nullopt;
    }
    return Stretch{&list, first + 1, last};
}

// The order the stretch holds when it is a number of primes' worth, 1 to kMostPrimes; else 0.
int32_t SmallOrder(const Stretch& order) {
    // "(2)" gives 2 and "(03)" gives 3. "(12)" stops at 12 > 3 and gives 0, and so does an empty
    // "()".
    int32_t value = 0;
    for (int32_t i = order.from; i < order.to; ++i) {
        const TextComp* c = order.list->GetAt(i);
        if (c->IsNotChar() || c->GetCharCode() < '0' || c->GetCharCode() > '9') return 0;
        value = value * 10 + (c->GetCharCode() - '0');
        if (value > kMostPrimes) return 0;
    }
    return value;
}

} // namespace

// --- FracComp ---

FracComp::FracComp() : MultiListComp(2, {}) {}

FracComp::FracComp(CompArray numerator, CompArray denominator)
    : MultiListComp(2, Lists(std::move(numerator), std::move(denominator))) {}

OwnedComponent FracComp::Clone() const {
    std::vector<CompArray> lists = CopyLists();
    return OwnedComponent(new FracComp(std::move(lists[0]), std::move(lists[1])));
}

// With no list to start from, moving right enters the numerator and moving left the denominator.
CompList* FracComp::ListRightOf(const CompList* from) const {
    return from == nullptr ? GetList(1) : Step(from, 1, 2);
}

CompList* FracComp::ListLeftOf(const CompList* from) const {
    return from == nullptr ? GetList(2) : Step(from, 2, 1);
}

void FracComp::Layout() {
    // The lists are laid out before the size guard, at their own sizes.
    const Rect n = LayOut(*GetList(1));
    const Rect d = LayOut(*GetList(2));
    SizeGuard size(m_sizeLevel);
    const int32_t u = gDrawPort->GetSpacing();
    m_stacked = InEquation();
    if (m_stacked) {
        m_axis = gDrawPort->GetMathAxis();
        // For n.right 30, d.right 20 the width is 30; for n.right 20, d.right 30 with u 4 it is
        // 38.
        const int32_t right = n.right > d.right ? n.right : d.right + 2 * u;
        // With u 4 the box runs from axis - 8 - H(n) down to axis + 6 + H(d): two units over the
        // numerator and one and a half under the denominator.
        m_bounds = Rect(0, m_axis - 2 * u - Height(n), right, m_axis + 2 * u - u / 2 + Height(d));
    } else {
        gDrawPort->SetFace(kMathFace);
        m_slashWidth = gDrawPort->CharWidth('/');
        // Inline, the width is numerator, slash, denominator and one unit of gap, half of it on
        // each side of the slash.
        m_bounds = Rect(0, std::min(n.top, d.top), n.right + m_slashWidth + d.right + u,
                        std::max(n.bottom, d.bottom));
    }
    m_needsLayout = false;
}

void FracComp::PlaceLists(Point p) {
    // Uses UnitAt at the stored size level, which must agree with the spacing Layout used under
    // its size guard.
    const int32_t u = UnitAt(m_sizeLevel);
    const Rect n = GetList(1)->GetBounds();
    const Rect d = GetList(2)->GetBounds();
    if (m_stacked) {
        // Each list is centred in the box width. The numerator's bottom sits one unit above the
        // axis and the denominator's top one and a half units below it.
        GetList(1)->SetOrigin(
            Point(p.x + (m_bounds.right - n.right) / 2, p.y + m_axis - u - n.bottom));
        GetList(2)->SetOrigin(
            Point(p.x + (m_bounds.right - d.right) / 2, p.y + m_axis + 2 * u - u / 2 - d.top));
    } else {
        GetList(1)->SetOrigin(p);
        GetList(2)->SetOrigin(Point(p.x + n.right + m_slashWidth + u, p.y));
    }
}

void FracComp::Draw() {
    GetList(1)->Draw();
    GetList(2)->Draw();
    SizeGuard size(m_sizeLevel);
    const int32_t u = gDrawPort->GetSpacing();
    if (m_stacked) {
        // The bar starts half a unit in, spans the width less one unit, and sits half a unit above
        // the axis, between the two lists.
        gDrawPort->MoveTo(Point(m_origin.x + u / 2, m_origin.y + m_axis - u / 2));
        gDrawPort->LineBy(m_bounds.right - u, 0);
    } else {
        gDrawPort->SetFace(kMathFace);
        gDrawPort->MoveTo(Point(m_origin.x + u / 2 + GetList(1)->GetWidth(), m_origin.y));
        gDrawPort->DrawChar('/');
    }
}

DocPos FracComp::PosFromPoint(Point point, bool rightHalf) {
    for (int32_t n = 1; n <= 2; ++n)
        if (GetList(n)->ContainsPoint(point)) return GetList(n)->PosFromPoint(point, rightHalf);
    // A point outside both lists picks the denominator below the axis and the numerator otherwise.
    // Its left half gives the list's start (1) and its right half its end (count + 1).
    CompList* list = point.y > m_origin.y + m_axis ? GetList(2) : GetList(1);
    const bool left = point.x < m_origin.x + (m_bounds.left + m_bounds.right) / 2;
    DocPos pos;
    pos.SetAt(list, left ? 1 : list->GetCount() + 1);
    return pos;
}

void FracComp::WriteText(OutBuffer& out) {
    // The numerator is written at the product level and the denominator at the factor level, since
    // it follows the /.
    WriteListTextAt(*GetList(1), TextLevel::kProduct, out);
    out.PutChar('/');
    WriteListTextAt(*GetList(2), TextLevel::kFactor, out);
}

void FracComp::WriteLatex(LatexWriter& writer) {
    writer.WriteRaw("\\frac");
    GetList(1)->WriteLatex(writer, true, false);
    GetList(2)->WriteLatex(writer, true, false);
}

ExprNode* FracComp::ToExpression() {
    return new DivideNode(BoxSource(*this), ListExpression(*GetList(1)),
                          ListExpression(*GetList(2)));
}

// --- Scripts ---

ScriptComp::ScriptComp(CompArray script) : MultiListComp(1, Lists(std::move(script))) {
    SetSizeLevel(0);
}

CompArray ScriptComp::Glyph(uint8_t code) {
    CompArray array;
    if (gGlyphSource != nullptr) array.Add(OwnedComponent(gGlyphSource->GetGlyph(kMathFace, code)));
    return array;
}

void ScriptComp::SetSizeLevel(uint8_t level) {
    MathComp::SetSizeLevel(level);
    // The script list always stays two levels above the box, e.g. level 0 puts the script at 2.
    m_list->SetSizeLevel(static_cast<uint8_t>(level + 2));
}

void ScriptComp::PlaceLists(Point p) {
    m_list->SetOrigin(Point(p.x, p.y + m_offset));
}

OwnedComponent ExpoComp::Clone() const {
    return OwnedComponent(new ExpoComp(m_list->CopyChildren()));
}

DocPos ExpoComp::GetCaretAfterInsert() {
    // An empty exponent takes the composite's caret so typing goes inside it; otherwise the caret
    // goes as after any component.
    if (m_list->GetCount() == 0) return CompositeComp::GetCaretAfterInsert();
    return TextComp::GetCaretAfterInsert();
}

void ExpoComp::Layout() {
    const Rect l = LayOut(*m_list);
    const int32_t t = l.top;
    // For a script top of -12: FloorDiv gives -4, and (-4 + 12) / 2 = 4. The reference top is then
    // added, so the script rises by the taller of placeholder and base.
    m_offset = (boxes::FloorDiv(t, 3) - t) / 2;
    int32_t ref = 0;
    {
        SizeGuard size(m_sizeLevel);
        ref = gDrawPort->GetPlaceholderBox().top;
    }
    // The base is the element before the script, measured at the size its list pushed.
    const int32_t index = m_parent != nullptr ? m_parent->IndexOf(this) : 0;
    // Index 1 means the script is first in its list and has no base to measure.
    if (index > 1) {
        const TextComp* base = m_parent->GetAt(index - 1);
        int32_t top = 0;
        if (base->IsNotChar()) {
            top = base->GetBounds().top;
        } else {
            gDrawPort->SetFace(base->GetStyleId());
            // A character base is measured in its own style's face.
            top = gDrawPort->MeasureText(Str255(std::string(1, char(base->GetCharCode())))).top;
        }
        ref = std::min(ref, top);
    }
    m_offset += ref;
    // The bottom is 0, so the box reaches from the raised script's top down to the baseline.
    m_bounds = Rect(0, l.top + m_offset, l.right - l.left, 0);
    m_needsLayout = false;
}

ExpoComp::Kind ExpoComp::GetKind() const {
    // Checks run in order: a lone + or - is a side, a list made only of primes is primes, one
    // parenthesised group is an order, and anything else, an empty list included, is a power.
    const int32_t n = m_list->GetCount();
    const TextComp* first = m_list->GetAt(1);
    if (n == 1 && (IsChar(first, '+') || IsChar(first, '-'))) return Kind::kSide;
    bool primes = n > 0;
    for (int32_t i = 1; i <= n && primes; ++i)
        primes = IsChar(m_list->GetAt(i), kPrime) || IsChar(m_list->GetAt(i), kDoublePrime);
    if (primes) return Kind::kPrimes;
    return OneGroup(*m_list) ? Kind::kOrder : Kind::kPower;
}

TextRole ExpoComp::GetTextRole() const {
    // Orders 1 to 3 are written as primes and so read as powers; other orders go through Dt as
    // operands.
    if (GetKind() != Kind::kOrder) return TextRole::kPower;
    return SmallOrder(*OneGroup(*m_list)) != 0 ? TextRole::kPower : TextRole::kOperand;
}

void ExpoComp::WriteTextAround(OutBuffer& out, TextRole role,
                               const std::function<void()>& operand) {
    // In power or quotient roles the base is bracketed before primes or ^ follow.
    const bool raisedAgain = role == TextRole::kPower || role == TextRole::kQuotient;
    const auto base = [&](bool brackets) {
        if (brackets) out.PutChar('(');
        operand();
        if (brackets) out.PutChar(')');
    };
    switch (GetKind()) {
    case Kind::kSide:
        base(false);
        out.PutChar('^');
        m_list->WriteKernelInput(out);
        return;
    case Kind::kPrimes:
        base(raisedAgain);
        m_list->WriteKernelInput(out);
        return;
    case Kind::kOrder: {
        const Stretch order = *OneGroup(*m_list);
        // An order of 3 writes one double prime and one prime; 2 writes one double prime; 1 writes
        // one prime.
        if (const int32_t primes = SmallOrder(order)) {
            base(raisedAgain);
            for (int32_t k = 0; k < primes / 2; ++k)
                out.PutSymbol(kDoublePrime, TextSymbol::Kind::MathFace);
            if (primes % 2 != 0) out.PutSymbol(kPrime, TextSymbol::Kind::MathFace);
            return;
        }
        // f^(n) is the nth derivative of f in the default variable of the calculation.
        out.PutString("Dt[");
        base(false);
        out.PutString(", {tyDefaultVar, ");
        WriteListText(*order.list, order.from, order.to, out);
        out.PutString("}]");
        return;
    }
    case Kind::kPower: {
        // In the list role a power is written as a matrix power.
        if (role == TextRole::kList) {
            // As the expression reads a power of a matrix: the matrix power, not the power of
            // each element; the exponent T goes as it is, which the kernel takes as transpose.
            out.PutString("MatrixPower[");
            operand();
            out.PutString(", ");
            m_list->WriteKernelInput(out);
            out.PutChar(']');
            return;
        }
        base(raisedAgain);
        out.PutChar('^');
        // A minus before one atom needs no brackets: x^-1.
        const int32_t n = m_list->GetCount();
        // For "-1" the tail "1" is an atom, giving x^-1. A longer tail such as "-1+x" is not, and
        // goes through the atom-level writer instead.
        if (n > 1 && IsChar(m_list->GetAt(1), '-') &&
            ListTextLevel(*m_list, 2, n + 1) == TextLevel::kAtom) {
            out.PutChar('-');
            WriteListText(*m_list, 2, n + 1, out);
            return;
        }
        WriteListTextAt(*m_list, TextLevel::kAtom, out);
        return;
    }
    }
}

void ExpoComp::WriteLatex(LatexWriter& writer) {
    // Only a lone prime or a lone double prime becomes ' or ''. Any other list, several primes
    // included, is written as ^ with a group.
    const TextComp* only = m_list->GetCount() == 1 ? m_list->GetAt(1) : nullptr;
    if (only != nullptr && !only->IsNotChar() && only->GetCharCode() == kPrime) {
        writer.WriteRaw("'");
    } else if (only != nullptr && !only->IsNotChar() && only->GetCharCode() == kDoublePrime) {
        writer.WriteRaw("''");
    } else {
        writer.WriteRaw("^");
        m_list->WriteLatex(writer, true, false);
    }
}

ExprNode* ExpoComp::ToExpression() {
    const NodeSource source = BoxSource(*this);
    const int32_t n = m_list->GetCount();
    const Kind kind = GetKind();
    // x^+ and x^- name the side a limit is approached from.
    if (kind == Kind::kSide) return new DirectionNode(source, IsChar(m_list->GetAt(1), '-'));
    if (kind == Kind::kPrimes) {
        // x'' is the second derivative of x.
        int32_t primes = 0;
        // Each prime adds 1 and each double prime 2, e.g. a prime then a double prime gives order
        // 3. The number's source spans the whole list.
        for (int32_t i = 1; i <= n; ++i)
            primes += IsChar(m_list->GetAt(i), kPrime) ? 1 : 2;
        return new DerivativeNode(source, std::make_unique<MachineIntegerNode>(
                                              NodeSource(m_list.get(), 1, n + 1), primes));
    }
    NodePtr script = ListExpression(*m_list);
    // f^(3) is the third derivative of f; a bracketed exponent stays a power.
    if (script != nullptr && script->TypeTag() == TypeTag("grpN")) {
        const auto* group = static_cast<const GroupNode*>(script.get());
        NodePtr order = group->Operand() != nullptr ? group->Operand()->Clone() : nullptr;
        return new DerivativeNode(source, std::move(order));
    }
    // Any other exponent, even one with a null expression, becomes a power.
    return new PowerNode(source, std::move(script));
}

// --- SubsComp ---

OwnedComponent SubsComp::Clone() const {
    return OwnedComponent(new SubsComp(m_list->CopyChildren()));
}

void SubsComp::Layout() {
    const Rect l = LayOut(*m_list);
    // The list drops by half its top, e.g. a top of -10 gives an offset of 5. The box reaches from
    // the placeholder's top to the lowered list's bottom.
    m_offset = -(l.top / 2);
    m_bounds = Rect(l.left, gDrawPort->GetPlaceholderBox().top, l.right, m_offset + l.bottom);
    m_needsLayout = false;
}

// The role is ignored: a subscript is always written as Subscript[base, script].
void SubsComp::WriteTextAround(OutBuffer& out, TextRole, const std::function<void()>& operand) {
    out.PutString("Subscript[");
    operand();
    out.PutString(", ");
    m_list->WriteKernelInput(out);
    out.PutChar(']');
}

void SubsComp::WriteLatex(LatexWriter& writer) {
    writer.WriteRaw("_");
    m_list->WriteLatex(writer, true, false);
}

ExprNode* SubsComp::ToExpression() {
    return new SubscriptNode(BoxSource(*this), ListExpression(*m_list));
}
