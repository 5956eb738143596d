#include "document/ListText.h"

#include "document/CompList.h"
#include "document/ListParser.h"
#include "document/OutBuffer.h"
#include "mathbox/CharTable.h"

#include <string>

namespace {

// One operand of a line as the parser groups it: an atom (a name, a number, a group in matching
// brackets, a structure or any other one character), the scripts after it and, for a function
// name with a script, its argument (sin^2 x is the square of sin x).
struct Item {
    int32_t start = 0;
    int32_t atomEnd = 0;
    int32_t scriptsEnd = 0;
    int32_t argument = 0; // where the argument starts, or end when there is none
    int32_t end = 0;
    NameRole name = NameRole::kPlain;
};

// One pass over a stretch of a list, reading it as the infix lexer and parser group it.
class LineText {
public:
    explicit LineText(CompList& list) : m_list(list) {}

    void Write(int32_t from, int32_t to, OutBuffer& out);
    TextLevel Level(int32_t from, int32_t to);
    void FindRaisedPowers(int32_t from, int32_t to, std::vector<RaisedPower>& found,
                          int32_t depth = 0) const;

private:
    bool IsChar(int32_t i) const {
        const TextComp* c = m_list.GetAt(i);
        return c != nullptr && !c->IsNotChar();
    }
    uint8_t Code(int32_t i) const { return m_list.GetAt(i)->GetCharCode(); }
    bool Is(int32_t i, MathRole role) const { return IsChar(i) && MathRoleOf(Code(i)) == role; }
    bool Reaches(int32_t i, TextReach reach) const {
        return !IsChar(i) && m_list.GetAt(i)->GetTextReach() == reach;
    }
    // A structure that takes what follows it.
    bool IsOperator(int32_t i) const {
        return Reaches(i, TextReach::kProductAfter) || Reaches(i, TextReach::kFactorAfter);
    }
    // A sign between terms: not the product's own *.
    bool IsTermSign(int32_t i) const { return Is(i, MathRole::kJoin) && Code(i) != '*'; }
    int32_t SkipBlanks(int32_t i, int32_t to) const {
        while (i < to && Is(i, MathRole::kBlank))
            ++i;
        return i;
    }

    int32_t AtomEnd(int32_t i, int32_t to) const;
    Item ItemAt(int32_t i, int32_t to) const;
    // The end of the product that starts at i, which a sum, product or limit before it takes:
    // an optional sign, then operands, blanks and the signs * and / up to a sign between terms
    // or a closing bracket; blanks at its end stay outside.
    int32_t ProductEnd(int32_t i, int32_t to) const;
    // The end of the one factor that starts at i (blanks before it skipped), which a derivative
    // without a function takes: an operand, or a function name with its argument.
    int32_t FactorEnd(int32_t i, int32_t to) const;
    // What the name that starts at i and ends at `end` is to the grammar.
    NameRole NameAt(int32_t i, int32_t end) const;
    // Where the argument of a function name ending at `end` starts, or `to` when none follows.
    int32_t ArgumentAt(int32_t end, int32_t to) const {
        const int32_t argument = SkipBlanks(end, to);
        return argument < to && !IsTermSign(argument) && !Is(argument, MathRole::kClose) ? argument
                                                                                         : to;
    }
    // The end of what an operator at i takes.
    int32_t OperandEnd(int32_t i, int32_t to) const {
        return m_list.GetAt(i)->GetTextReach() == TextReach::kFactorAfter ? FactorEnd(i + 1, to)
                                                                          : ProductEnd(i + 1, to);
    }
    // The role of the item's text with its scripts up to k.
    TextRole RoleOf(const Item& item, int32_t k) const;
    // Whether a quotient reads as one without brackets: only signs between terms and brackets
    // stand beside it (a / or * after it continues the same product).
    bool StandsAlone(const Item& item, int32_t from, int32_t to) const;

    // Whether the item is a structure alone on a paragraph's line, where a list in braces reads.
    bool IsWholeLine(const Item& item) const;
    void WriteAtom(const Item& item, OutBuffer& out);
    // The item with its scripts up to k.
    void WriteScripted(const Item& item, int32_t k, OutBuffer& out);
    void WriteItem(const Item& item, int32_t from, int32_t to, OutBuffer& out);

    CompList& m_list;
    int32_t m_depth = 0; // groups and operators Write is inside
};

// How deep groups in brackets and operators taking operators may stand before the rest of a
// line is written element by element, and how many scripts one base takes: a line of thousands
// of sum signs or superscripts in a row, each taking the rest, would otherwise exhaust the stack
// and take time by the square of its length.
constexpr int32_t kDeepest = 200;

int32_t LineText::AtomEnd(int32_t i, int32_t to) const {
    if (!IsChar(i)) return i + 1;
    const uint8_t code = Code(i);
    int32_t j = i + 1;
    switch (MathRoleOf(code)) {
    case MathRole::kLetter:
        // Letters and then digits too, as the lexer reads a name.
        while (j < to && IsChar(j) &&
               (Is(j, MathRole::kLetter) || (Code(j) >= '0' && Code(j) <= '9')))
            ++j;
        return j;
    case MathRole::kDigit: {
        bool point = code == '.';
        for (; j < to && Is(j, MathRole::kDigit); ++j)
            if (Code(j) == '.') {
                if (point) break;
                point = true;
            }
        return j;
    }
    case MathRole::kOpen: {
        const uint8_t close = code == '(' ? ')' : code == '[' ? ']' : '}';
        int32_t depth = 1;
        for (; j < to; ++j) {
            if (!IsChar(j)) continue;
            if (Code(j) == code) ++depth;
            if (Code(j) == close && --depth == 0) return j + 1;
        }
        return i + 1;
    }
    default:
        return j;
    }
}

Item LineText::ItemAt(int32_t i, int32_t to) const {
    Item item;
    item.start = i;
    item.atomEnd = AtomEnd(i, to);
    item.scriptsEnd = item.atomEnd;
    while (item.scriptsEnd < to && item.scriptsEnd - item.atomEnd < kDeepest &&
           Reaches(item.scriptsEnd, TextReach::kOperandBefore))
        ++item.scriptsEnd;
    item.argument = item.end = item.scriptsEnd;
    if (item.scriptsEnd > item.atomEnd) item.name = NameAt(i, item.atomEnd);
    if (item.name != NameRole::kPlain) {
        const int32_t argument = ArgumentAt(item.scriptsEnd, to);
        if (argument < to) {
            item.argument = argument;
            item.end = ItemAt(argument, to).end;
        }
    }
    return item;
}

NameRole LineText::NameAt(int32_t i, int32_t end) const {
    if (!Is(i, MathRole::kLetter) || gListParser.Get() == nullptr) return NameRole::kPlain;
    std::string name;
    for (int32_t k = i; k < end; ++k)
        name.push_back(static_cast<char>(Code(k)));
    return gListParser->RoleOfName(name);
}

int32_t LineText::FactorEnd(int32_t i, int32_t to) const {
    const int32_t start = SkipBlanks(i, to);
    if (start == to) return i; // nothing follows: the derivative takes no factor
    const Item item = ItemAt(start, to);
    if (item.end > item.atomEnd || NameAt(item.start, item.atomEnd) == NameRole::kPlain)
        return item.end;
    const int32_t argument = ArgumentAt(item.end, to);
    return argument < to ? ItemAt(argument, to).end : item.end;
}

int32_t LineText::ProductEnd(int32_t i, int32_t to) const {
    int32_t j = SkipBlanks(i, to);
    if (j < to && IsChar(j) && (Code(j) == '-' || Code(j) == '+')) ++j;
    while (j < to) {
        if (IsChar(j)) {
            const MathRole role = MathRoleOf(Code(j));
            if (IsTermSign(j) || role == MathRole::kClose) break;
            if (role == MathRole::kBlank || role == MathRole::kTight || Code(j) == '*') {
                ++j;
                continue;
            }
        } else if (Reaches(j, TextReach::kProductAfter)) {
            // What it takes ends where this product does: read on, past the sign that may
            // lead its product, without a reading of its own for every operator in a row.
            j = SkipBlanks(j + 1, to);
            if (j < to && IsChar(j) && (Code(j) == '-' || Code(j) == '+')) ++j;
            continue;
        } else if (IsOperator(j)) {
            j = OperandEnd(j, to);
            continue;
        }
        j = ItemAt(j, to).end;
    }
    while (j > i && Is(j - 1, MathRole::kBlank))
        --j;
    return j;
}

TextRole LineText::RoleOf(const Item& item, int32_t k) const {
    if (k >= item.atomEnd) return m_list.GetAt(k)->GetTextRole();
    if (item.argument < item.end) return TextRole::kOperand; // written as a call
    return IsChar(item.start) ? TextRole::kAtom : m_list.GetAt(item.start)->GetTextRole();
}

bool LineText::StandsAlone(const Item& item, int32_t from, int32_t to) const {
    int32_t before = item.start - 1;
    while (before >= from && Is(before, MathRole::kBlank))
        --before;
    const int32_t after = SkipBlanks(item.end, to);
    const bool open = before < from || Is(before, MathRole::kOpen) || IsTermSign(before);
    const bool close = after >= to || Is(after, MathRole::kClose) || Is(after, MathRole::kJoin) ||
                       (IsChar(after) && Code(after) == '/');
    return open && close;
}

bool LineText::IsWholeLine(const Item& item) const {
    const TextComp* owner = m_list.GetOwner();
    if (item.end != item.atomEnd || owner == nullptr || owner->GetTypeTag() != tags::Paragraph)
        return false;
    for (int32_t k = 1; k <= m_list.GetCount(); ++k)
        if (k != item.start && !Is(k, MathRole::kBlank)) return false;
    return true;
}

void LineText::WriteAtom(const Item& item, OutBuffer& out) {
    const int32_t i = item.start;
    if (!IsChar(i) && m_list.GetAt(i)->GetTextRole() == TextRole::kList && !IsWholeLine(item)) {
        m_list.GetAt(i)->WriteTextAmid(out);
        return;
    }
    if (item.atomEnd - i >= 2 && Is(i, MathRole::kOpen)) {
        // A group in brackets: what it holds is a line of its own.
        m_list.GetAt(i)->WriteText(out);
        Write(i + 1, item.atomEnd - 1, out);
        m_list.GetAt(item.atomEnd - 1)->WriteText(out);
        return;
    }
    for (int32_t k = i; k < item.atomEnd; ++k)
        m_list.GetAt(k)->WriteText(out);
}

void LineText::WriteScripted(const Item& item, int32_t k, OutBuffer& out) {
    const bool call = item.argument < item.end;
    // A logarithm's subscript is its base: log[b, x], and any script after it applies to that.
    const int32_t base = call && item.name == NameRole::kLog &&
                                 m_list.GetAt(item.atomEnd)->GetTypeTag() == tags::Subscript
                             ? item.atomEnd + 1
                             : item.atomEnd;
    if (k >= base) {
        m_list.GetAt(k)->WriteTextAround(out, RoleOf(item, k - 1),
                                         [&] { WriteScripted(item, k - 1, out); });
        return;
    }
    WriteAtom(item, out);
    if (!call) return;
    // A function with a script takes its argument as a call: sin(x)^2, log[2, x].
    out.PutChar(base > item.atomEnd ? '[' : '(');
    if (base > item.atomEnd) {
        m_list.GetAt(item.atomEnd)->GetList(1)->WriteKernelInput(out);
        out.PutString(", ");
    }
    Write(item.argument, item.end, out);
    out.PutChar(base > item.atomEnd ? ']' : ')');
}

void LineText::WriteItem(const Item& item, int32_t from, int32_t to, OutBuffer& out) {
    const bool alone = item.end == item.atomEnd;
    if (alone &&
        (IsChar(item.start) || m_list.GetAt(item.start)->GetTextRole() == TextRole::kWords)) {
        WriteAtom(item, out);
        return;
    }
    const bool brackets =
        RoleOf(item, item.scriptsEnd - 1) == TextRole::kQuotient && !StandsAlone(item, from, to);
    out.SeparateWords();
    if (brackets) out.PutChar('(');
    WriteScripted(item, item.scriptsEnd - 1, out);
    if (brackets) out.PutChar(')');
    out.SeparateWords();
}

void LineText::Write(int32_t from, int32_t to, OutBuffer& out) {
    if (m_depth >= kDeepest) {
        for (int32_t k = from; k < to; ++k)
            m_list.GetAt(k)->WriteText(out);
        return;
    }
    ++m_depth;
    int32_t i = from;
    while (i < to) {
        if (IsOperator(i)) {
            const int32_t end = OperandEnd(i, to);
            out.SeparateWords();
            m_list.GetAt(i)->WriteTextAround(out, TextRole::kOperand,
                                             [&, i] { Write(i + 1, end, out); });
            out.SeparateWords();
            i = end;
            continue;
        }
        const Item item = ItemAt(i, to);
        WriteItem(item, from, to, out);
        i = item.end;
    }
    --m_depth;
}

TextLevel LineText::Level(int32_t from, int32_t to) {
    int32_t operands = 0;
    TextRole role = TextRole::kAtom;
    int32_t i = from;
    while (i < to) {
        if (Is(i, MathRole::kBlank)) {
            ++i;
            continue;
        }
        if (IsTermSign(i)) return TextLevel::kSum;
        if ((IsChar(i) && Code(i) == '*') || Is(i, MathRole::kTight)) {
            // A sign between factors makes a product even of one operand each side.
            operands = 2;
            ++i;
            continue;
        }
        ++operands;
        if (IsOperator(i)) {
            // An operator written with what it takes is one call.
            role = TextRole::kOperand;
            i = OperandEnd(i, to);
            continue;
        }
        const Item item = ItemAt(i, to);
        role = RoleOf(item, item.scriptsEnd - 1);
        i = item.end;
    }
    if (operands > 1 || role == TextRole::kQuotient) return TextLevel::kProduct;
    return role == TextRole::kAtom ? TextLevel::kAtom : TextLevel::kFactor;
}

void LineText::FindRaisedPowers(int32_t from, int32_t to, std::vector<RaisedPower>& found,
                                int32_t depth) const {
    if (depth >= kDeepest) return;
    for (int32_t i = from; i < to;) {
        if (!IsChar(i) && !Reaches(i, TextReach::kNone)) {
            // An operator, or a script with no base, whose operand the line reads on.
            ++i;
            continue;
        }
        const Item item = ItemAt(i, to);
        if (item.atomEnd - item.start >= 2 && Is(item.start, MathRole::kOpen))
            FindRaisedPowers(item.start + 1, item.atomEnd - 1, found, depth + 1);
        for (int32_t k = item.atomEnd + 1; k < item.scriptsEnd; ++k)
            if (m_list.GetAt(k)->GetTextRole() == TextRole::kPower &&
                m_list.GetAt(k - 1)->GetTextRole() == TextRole::kPower)
                found.push_back({item.start, k});
        if (item.argument < item.end) FindRaisedPowers(item.argument, item.end, found, depth + 1);
        i = item.end;
    }
}

} // namespace

void WriteListText(CompList& list, int32_t from, int32_t to, OutBuffer& out) {
    LineText(list).Write(from, to, out);
}

TextLevel ListTextLevel(CompList& list, int32_t from, int32_t to) {
    return LineText(list).Level(from, to);
}

void WriteListTextAt(CompList& list, TextLevel level, OutBuffer& out) {
    const bool brackets = ListTextLevel(list, 1, list.GetCount() + 1) > level;
    if (brackets) out.PutChar('(');
    WriteListText(list, 1, list.GetCount() + 1, out);
    if (brackets) out.PutChar(')');
}

std::vector<RaisedPower> RaisedPowers(CompList& list) {
    std::vector<RaisedPower> found;
    // Most lines have no two scripts side by side: nothing to read.
    const int32_t n = list.GetCount();
    bool pair = false;
    for (int32_t i = 2; i <= n && !pair; ++i)
        pair = list.GetAt(i)->GetTextReach() == TextReach::kOperandBefore &&
               list.GetAt(i - 1)->GetTextReach() == TextReach::kOperandBefore;
    if (pair) LineText(list).FindRaisedPowers(1, n + 1, found);
    return found;
}
