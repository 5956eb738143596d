/*
 * Lays out one paragraph's math list into lines, in the style picked by the builder's kind: each
 * kind reads its face, line spacing and space from one row of kStyles, and its size change,
 * numbering and number text from switches on the kind. BuildShared drives the work: ScanRuns cuts
 * the list's children into measured runs and notes for each whether it starts right after a name.
 * BreakLines then fills lines from the left and, where a run does not fit, asks LineEnd, which
 * tries BreakBetweenTerms, then CutNumber, then the last run boundary that splits no operand. Line
 * runs and content runs go into the list's run array through ListLines, which is emptied if any
 * step throws. The labelled and equation builders wrap BuildShared, adding the number label after
 * the lines and changing the band the lines break in.
 */
#include "mathbox/LayoutBuilder.h"

#include "document/CompList.h"
#include "document/DrawPort.h"
#include "document/GlyphSource.h"
#include "document/ParaComp.h"
#include "document/ParaDocument.h"
#include "document/RunFactory.h"
#include "mathbox/CharTable.h"
#include "mathbox/LayoutRunFactory.h"
#include "mathbox/LayoutRuns.h"

#include <algorithm>

namespace {

// One style's face and its two tables, each indexed by the draw port's base size clamped to 0 to
// 9; the tables are held by reference.
struct StyleRow {
    int32_t face;
    const int32_t (&lineSpacing)[10];
    const int32_t (&space)[10];
};

// Points per base size 0 to 9.
constexpr int32_t kLineSpacing[10] = {34, 30, 26, 24, 20, 18, 16, 13, 12, 11};
constexpr int32_t kCodeLineSpacing[10] = {32, 28, 24, 22, 18, 16, 14, 11, 10, 9};
constexpr int32_t kTitleSpace[10] = {34, 30, 26, 24, 20, 18, 16, 14, 12, 10};
constexpr int32_t kSectionSpace[10] = {19, 17, 15, 14, 12, 10, 9, 8, 7, 6};
constexpr int32_t kHeadingSpace[10] = {17, 15, 13, 12, 10, 9, 8, 7, 6, 5};
constexpr int32_t kParagraphSpace[10] = {11, 10, 8, 8, 7, 6, 5, 4, 4, 4};
constexpr int32_t kCodeSpace[10] = {6, 5, 4, 4, 4, 3, 3, 2, 2, 2};

constexpr int32_t kBoldFace = 2;
constexpr int32_t kTextFace = 0;
constexpr int32_t kCodeFace = 4;

// Indexed directly by m_kind with no range check, so a builder's kind must lie in 0 to 7.
const StyleRow kStyles[8] = {
    {kBoldFace, kLineSpacing, kTitleSpace},   {kBoldFace, kLineSpacing, kSectionSpace},
    {kBoldFace, kLineSpacing, kHeadingSpace}, {kTextFace, kLineSpacing, kParagraphSpace},
    {kTextFace, kLineSpacing, kHeadingSpace}, {kMathFace, kLineSpacing, kHeadingSpace},
    {kMathFace, kLineSpacing, kHeadingSpace}, {kCodeFace, kCodeLineSpacing, kCodeSpace},
};

// The section sign in the stored character set, which references show before a section's
// number.
constexpr char kSectionSign = static_cast<char>(164);

// The runs of every paragraph are built from this factory's kinds, whatever another list's
// runs are built from.
LayoutRunFactory& BuilderRuns() {
    // Built on first use and shared by every builder from then on.
    static LayoutRunFactory factory;
    return factory;
}

} // namespace

LayoutBuilder::LayoutBuilder(int32_t kind) : m_kind(kind) {}

int32_t LayoutBuilder::GetFace() const {
    return kStyles[m_kind].face;
}

int32_t LayoutBuilder::GetTextFace() const {
    // Every style types its ordinary characters in its own face: both equation styles in the
    // math face, so that what is typed into a Numbered Equation is mathematics as in a Plain
    // Equation, for the kernel and the exports alike.
    return GetFace();
}

// The size change a SizeGuard applies while the paragraph is built; equations take -1 only when
// their document asks for larger equations, and 0 when the paragraph has no document.
int8_t LayoutBuilder::GetRelativeSize(const ParaComp& para) const {
    switch (m_kind) {
    case kTitle:
        return -4;
    case kSection:
        return -1;
    case kPlainEquation:
    case kNumberedEquation: {
        const ParaDocument* doc = para.GetDocument();
        return doc != nullptr && doc->HasLargerEquations() ? -1 : 0;
    }
    default:
        return 0;
    }
}

// Only these three kinds have a counter in AdvanceCounter and a text in GetNumberText.
bool LayoutBuilder::IsNumbered() const {
    return m_kind == kSection || m_kind == kListEntry || m_kind == kNumberedEquation;
}

// Handed to CanMerge when BreakLines joins neighbouring runs of a line.
bool LayoutBuilder::MergesSpaces() const {
    return m_kind == kTitle || m_kind == kSection || m_kind == kListEntry ||
           m_kind == kPlainEquation || m_kind == kNumberedEquation;
}

// The kinds up to kHeading continue as kParagraph; every later kind continues as itself.
int32_t LayoutBuilder::GetContinuationStyle() const {
    return m_kind <= kHeading ? kParagraph : m_kind;
}

// Converts a table's point value at the current base size to device pixels at the vertical
// resolution, rounding down: 24 points at 144 dots per inch give 24 * 144 / 72 = 48.
int32_t LayoutBuilder::Points(const int32_t (&table)[10]) const {
    const int32_t base = std::clamp(gDrawPort->GetBaseSize(), 0, 9);
    return table[base] * gDrawPort->GetResolutionY() / 72;
}

int32_t LayoutBuilder::GetLineSpacing() const {
    return Points(kStyles[m_kind].lineSpacing);
}

int32_t LayoutBuilder::GetSpaceBefore(const ParaComp* previous) const {
    // Consecutive source-code paragraphs sharing this builder run together with no space between
    // them; the first of them keeps its space.
    if (m_kind == kSourceCode && previous != nullptr && &previous->GetStyle() == this) return 0;
    return Points(kStyles[m_kind].space);
}

int32_t LayoutBuilder::GetSpaceAfter() const {
    return Points(kStyles[m_kind].space);
}

// The gutter is the column's width beyond the right edge: list entries indent by all of it, source
// code by half, other kinds not at all. With a column 500 wide and the edge at 440, a list entry
// starts 60 in and code 30.
int32_t LayoutBuilder::GetFirstIndent() {
    const int32_t gutter = gDrawPort->GetColumnWidth() - gDrawPort->GetRightEdge();
    if (m_kind == kListEntry) return gutter;
    if (m_kind == kSourceCode) return gutter / 2;
    return 0;
}

// Keeps the running numbers as paragraphs are met in order: every kind but a list entry or a plain
// equation restarts the list count, so a list starts again at 1 after a section or a plain
// paragraph; a section leaves the equation count as it is.
void LayoutBuilder::AdvanceCounter(NumberRecord& record) const {
    switch (m_kind) {
    case kSection:
        ++record.section;
        record.list = 0;
        break;
    case kListEntry:
        ++record.list;
        break;
    case kNumberedEquation:
        ++record.equation;
        record.list = 0;
        break;
    case kPlainEquation:
        break;
    default:
        record.list = 0;
        break;
    }
}

// The label drawn with the paragraph: section 3 shows 3, list entry 3 shows 3., equation 3 shows
// (3); every other kind gets an empty text.
Str31 LayoutBuilder::GetNumberText(const NumberRecord& record) const {
    Str31 text;
    switch (m_kind) {
    case kSection:
        text.AppendNumber(record.section);
        break;
    case kListEntry:
        text.AppendNumber(record.list).AppendChar('.');
        break;
    case kNumberedEquation:
        text.AppendChar('(').AppendNumber(record.equation).AppendChar(')');
        break;
    default:
        break;
    }
    return text;
}

// The text a reference shows, in square brackets or parentheses: section 3 gives the section sign
// and 3 in brackets, list entry 2 gives [#2] or (#2), equation 5 gives [5] or (5); other kinds
// return an empty text with no bracket.
Str31 LayoutBuilder::GetReferenceText(const NumberRecord& record, bool brackets) const {
    Str31 text;
    const char open = brackets ? '[' : '(';
    const char close = brackets ? ']' : ')';
    switch (m_kind) {
    case kSection:
        text.AppendChar(open).AppendChar(kSectionSign).AppendNumber(record.section);
        break;
    case kListEntry:
        text.AppendChar(open).AppendChar('#').AppendNumber(record.list);
        break;
    case kNumberedEquation:
        text.AppendChar(open).AppendNumber(record.equation);
        break;
    default:
        return text;
    }
    text.AppendChar(close);
    return text;
}

// --- Building ---

void LayoutBuilder::BuildLines(ParaComp& para, const ParaComp* previous, int32_t left,
                               int32_t right) {
    BuildShared(para, previous, left, right);
}

void LayoutBuilder::BuildShared(ParaComp& para, const ParaComp* previous, int32_t left,
                                int32_t right) {
    // Kept in members because ScanRuns, BreakLines and their helpers read the list and the band
    // from them.
    m_para = &para;
    m_list = para.GetList(1);
    m_left = left;
    m_right = right;
    ListLines out(*m_list);
    // The guard lasts to the end of this method, so every run and line is measured under the
    // paragraph's size change.
    SizeGuard size(GetRelativeSize(para));
    try {
        std::vector<bool> afterName;
        std::vector<std::unique_ptr<Layout>> input = ScanRuns(afterName);
        BreakLines(input, afterName, out);
        const RunArray& runs = m_list->GetRuns();
        // The space after widens the last line run and every run after it, that is, the
        // paragraph's last line and its content runs.
        int32_t lastLine = 0;
        for (int32_t k = 0; k < runs.GetCount(); ++k)
            if (runs.GetAt(k)->IsLineRun()) lastLine = k;
        const int32_t after = GetSpaceAfter();
        for (int32_t k = lastLine; k < runs.GetCount(); ++k) {
            Rect box = runs.GetAt(k)->GetLineBox();
            box.bottom += after;
            runs.GetAt(k)->SetLineBox(box);
        }
        // Run 0 is always the first line run, since BreakLines appends at least one line; the
        // space before widens it upward only.
        Rect first = runs.GetAt(0)->GetLineBox();
        first.top -= GetSpaceBefore(previous);
        runs.GetAt(0)->SetLineBox(first);
        out.MarkBuilt();
    } catch (...) {
        out.ClearRuns();
        throw;
    }
}

// Each run is measured as it is finished; afterName gets one entry per run, telling whether the
// run starts right after a name, which CutNumber passes to DigitBreakWithin and tests itself.
std::vector<std::unique_ptr<Layout>> LayoutBuilder::ScanRuns(std::vector<bool>& afterName) {
    std::vector<std::unique_ptr<Layout>> input;
    input.reserve(static_cast<size_t>(m_list->GetCount()));
    std::unique_ptr<Layout> current;
    bool inName = false;
    bool currentAfterName = false;
    const auto finish = [&] {
        current->Measure();
        input.push_back(std::move(current));
        afterName.push_back(currentAfterName);
    };
    const Fences fences(*m_list);
    for (int32_t i = 1; i <= m_list->GetCount(); ++i) {
        TextComp* child = m_list->GetAt(i);
        const bool isChar = !child->IsNotChar();
        const int32_t opens = fences.OpenBefore(i);
        // A character joins the current run only when no fence opens before it and the run accepts
        // it; anything else closes the run and starts a new one.
        const bool added = current != nullptr && isChar && opens == 0 &&
                           current->AddChar(child->GetCharCode(), child->GetStyleId());
        if (!added) {
            if (current != nullptr) finish();
            // A bracket around a power raised again starts where its base does: no name runs on
            // into it.
            if (fences.ClosesBefore(i)) {
                current = BuilderRuns().NewFence(m_list, i, false);
                finish();
            }
            // One opening fence run per bracket opening here; the name ends, so a letter right
            // after the bracket is not counted as following a name.
            for (int32_t k = 0; k < opens; ++k) {
                current = BuilderRuns().NewFence(m_list, i, true);
                currentAfterName = false;
                finish();
                inName = false;
            }
            // Whether the new run follows a name is read before inName is updated for the run's
            // own first child.
            currentAfterName = inName;
            current = NewRunFor(BuilderRuns(), m_list, i, child);
        }
        const uint8_t code = isChar ? child->GetCharCode() : 0;
        // A name is a letter followed by letters or digits: in x12 the 1 and 2 stay in the name,
        // while 12 alone is no name.
        inName = isChar &&
                 (MathRoleOf(code) == MathRole::kLetter || (inName && code >= '0' && code <= '9'));
    }
    if (current != nullptr) finish();
    return input;
}

void LayoutBuilder::BreakLines(std::vector<std::unique_ptr<Layout>>& input,
                               std::vector<bool>& afterName, ListLines& out) {
    const int32_t width = m_right - m_left;
    const int32_t n = static_cast<int32_t>(input.size());
    const RunArray& runs = m_list->GetRuns();
    int32_t s = 0;
    do {
        if (s >= n) {
            // An empty paragraph still has its one line.
            auto line = std::make_unique<LineLayout>(m_list, 1, *this);
            line->Measure();
            out.AppendRun(std::move(line));
            break;
        }
        // The line run goes into the array before the line's content runs, so a line's runs span
        // from lineIndex to the array's end; its measured width counts as room already taken at
        // the line's start.
        auto lineRun = std::make_unique<LineLayout>(m_list, input[s]->GetStart(), *this);
        lineRun->Measure();
        LineLayout* line = lineRun.get();
        const int32_t lineIndex = runs.GetCount();
        out.AppendRun(std::move(lineRun));

        // The first run always goes on the line, even when it alone is too wide; later runs are
        // added while they fit. With width 400, a line run 20 wide and runs of 150, 200 and 100, x
        // reaches 370 and i stops at the third run.
        int32_t x = line->GetWidth() + input[s]->GetWidth();
        int32_t i = s + 1;
        while (i < n) {
            const int32_t w = static_cast<int16_t>(input[i]->GetWidth());
            if (x + w > width) break;
            x += w;
            ++i;
        }
        // The last run of the line: all that fit, or where the line may end before the first run
        // that did not; a run too wide for any line stands alone, or gives its head to the line.
        int32_t e = n - 1;
        std::unique_ptr<Layout> head;
        // LineEnd is asked only when a run was left over or the first run overflows; otherwise e
        // stays n - 1 and the line takes every remaining run.
        if (i < n || x > width) head = LineEnd(input, afterName, s, i, line->GetWidth(), x, e);

        Layout* p = nullptr;
        bool remeasure = false;
        // A run that can merge into the one before is merged; the merged run is measured again
        // once, before the next run is appended or at the line's end.
        const auto append = [&](std::unique_ptr<Layout> run) {
            if (p != nullptr && p->CanMerge(*run, MergesSpaces())) {
                p->Merge(std::move(run));
                remeasure = true;
                return;
            }
            if (remeasure) p->Measure();
            remeasure = false;
            p = run.get();
            out.AppendRun(std::move(run));
        };
        for (int32_t k = s; k <= e; ++k) {
            std::unique_ptr<Layout>& run = input[k];
            // A white run is dropped only when it ends a line that breaks, is not the line's first
            // run or the paragraph's last, and no cut head follows it.
            if (k > s && run->IsWhiteRun() && k == e && e != n - 1 && head == nullptr) {
                run.reset(); // the blank a line breaks at is not shown
                continue;
            }
            append(std::move(run));
        }
        // The head cut from run e + 1 ends the line; the rest of that run stays in input and
        // starts the next line.
        if (head != nullptr) append(std::move(head));
        if (remeasure) p->Measure();

        // The line run's width becomes the sum of its runs' box widths, its own included, and its
        // box the union of their vertical extents.
        int32_t total = 0;
        Rect extent = line->GetLineBox();
        for (int32_t k = lineIndex; k < runs.GetCount(); ++k) {
            const Rect& box = runs.GetAt(k)->GetLineBox();
            total += box.Width();
            extent.top = std::min(extent.top, box.top);
            extent.bottom = std::max(extent.bottom, box.bottom);
        }
        line->SetLineWidth(total);
        line->SetLineBox(extent);
        // When the first run was cut, e is s - 1 and the next line starts again on what is left of
        // that run.
        s = e + 1;
    } while (s < n);
}

// Sets e to the line's last whole run and returns any head split off run e + 1; the strategies are
// tried in order: a break between terms, a cut number, then the rightmost run boundary from i
// leftward that splits no operand.
std::unique_ptr<Layout> LayoutBuilder::LineEnd(std::vector<std::unique_ptr<Layout>>& input,
                                               std::vector<bool>& afterName, int32_t s, int32_t i,
                                               int32_t indent, int32_t x, int32_t& e) const {
    std::unique_ptr<Layout> head;
    e = s;
    const auto found = [&] {
        if (BreakBetweenTerms(input, s, i, indent, head, e)) return true;
        head = CutNumber(input, afterName, s, i, indent, x, e);
        if (head != nullptr || e != s) return true;
        for (int32_t k = std::min(i, static_cast<int32_t>(input.size()) - 1); k > s; --k)
            if (!SplitsOperand(input, k)) {
                e = k - 1;
                return true;
            }
        return false;
    };
    // When no strategy finds a break and a run was left over, the line takes everything that fit
    // and as much of the next character run as the room allows, cut at any character; with nothing
    // left over, e stays s and the overflowing first run stands alone.
    if (!found() && i < static_cast<int32_t>(input.size())) {
        // One name (or word) from the line's start to past its end cannot stay whole: it fills
        // the line, as a long number does.
        e = i - 1;
        if (input[i]->IsCharacterRun()) {
            auto& run = static_cast<CharacterLayout&>(*input[i]);
            const int32_t count =
                run.BreakWithin(m_right - m_left - x, false, [](int32_t) { return true; });
            if (count != 0) head = run.SplitHead(count);
        }
    }
    // What the run cut short starts with: whether its head left a name running on.
    if (head != nullptr)
        afterName[static_cast<size_t>(e) + 1] =
            static_cast<CharacterLayout&>(*head).EndsInName(afterName[static_cast<size_t>(e) + 1]);
    return head;
}

// Scans from the rightmost candidate run leftward, so the break chosen is the latest the room
// allows: inside a character run after a sign BreaksAfter accepts, or before a whole run.
bool LayoutBuilder::BreakBetweenTerms(std::vector<std::unique_ptr<Layout>>& input, int32_t s,
                                      int32_t i, int32_t indent, std::unique_ptr<Layout>& head,
                                      int32_t& e) const {
    const int32_t width = m_right - m_left;
    const int32_t last = std::min(i, static_cast<int32_t>(input.size()) - 1);
    // before[k - s]: the line's width before run k.
    std::vector<int32_t> before(static_cast<size_t>(last - s) + 1, indent);
    // With indent 20 and runs 150 and 200 wide from s, before holds 20, 170 and 370.
    for (int32_t k = s + 1; k <= last; ++k)
        before[static_cast<size_t>(k - s)] =
            before[static_cast<size_t>(k - s) - 1] + static_cast<int16_t>(input[k - 1]->GetWidth());
    for (int32_t k = last; k >= s; --k) {
        if (input[k]->IsCharacterRun()) {
            auto& run = static_cast<CharacterLayout&>(*input[k]);
            const int32_t start = run.GetStart();
            // c counts characters from the run's start, so start + c - 1 is the list position of
            // the c-th; the run is cut only after a sign that allows a break.
            const int32_t count =
                run.BreakWithin(width - before[static_cast<size_t>(k - s)], false,
                                [&](int32_t c) { return BreaksAfter(start + c - 1); });
            if (count != 0) {
                head = run.SplitHead(count);
                e = k - 1;
                return true;
            }
        }
        // A break before run k is taken when run k allows it after run k - 1, tested only from two
        // runs past the line's start, or when a breaking sign sits just before run k's first
        // child.
        if (k > s && ((k >= s + 2 && input[k]->CanBreakBefore(*input[k - 1])) ||
                      BreaksAfter(input[k]->GetStart() - 1))) {
            e = k - 1;
            return true;
        }
    }
    return false;
}

// A break may follow position q only when q holds a math-face joining sign whose nearest non-blank
// predecessor exists and is no joining, tight or opening sign, and whose successor exists and is
// no tight sign, closing sign or relation; a non-character successor always allows it. Empty
// positions read as operands.
bool LayoutBuilder::BreaksAfter(int32_t q) const {
    const auto role = [this](int32_t at) {
        const TextComp* c = m_list->GetAt(at);
        return c != nullptr && !c->IsNotChar() ? MathRoleOf(c->GetCharCode()) : MathRole::kOperand;
    };
    const TextComp* sign = m_list->GetAt(q);
    if (sign == nullptr || sign->IsNotChar() || sign->GetStyleId() != kMathFontKind ||
        role(q) != MathRole::kJoin)
        return false;
    int32_t before = q - 1;
    while (before >= 1 && role(before) == MathRole::kBlank)
        --before;
    if (before < 1) return false;
    const MathRole previous = role(before);
    if (previous == MathRole::kJoin || previous == MathRole::kTight || previous == MathRole::kOpen)
        return false;
    const TextComp* next = m_list->GetAt(q + 1);
    if (next == nullptr) return false;
    if (next->IsNotChar()) return true;
    const MathRole following = role(q + 1);
    return following != MathRole::kTight && following != MathRole::kClose &&
           CharInfoFor(next->GetCharCode(), kMathFontKind).charClass != CC_RELATION;
}

// True when a break before run k would tear an operand: a closing fence from what it closes, an
// opening fence from what follows it, a script from its base, or letters and digits running on
// across two character runs. Run k - 1 is read, so k must be at least 1.
bool LayoutBuilder::SplitsOperand(const std::vector<std::unique_ptr<Layout>>& input,
                                  int32_t k) const {
    const Layout& run = *input[k];
    // A bracket around a power raised again keeps to what it encloses.
    if ((run.GetTypeTag() == FenceLayout::kTag &&
         !static_cast<const FenceLayout&>(run).IsOpening()) ||
        (input[k - 1]->GetTypeTag() == FenceLayout::kTag &&
         static_cast<const FenceLayout&>(*input[k - 1]).IsOpening()))
        return true;
    if (run.GetTypeTag() == tags::StructureRun) {
        const TypeTag tag = static_cast<const StructureLayout&>(run).GetComponent()->GetTypeTag();
        return tag == tags::Exponent || tag == tags::Subscript;
    }
    const Layout& previous = *input[k - 1];
    if (!run.IsCharacterRun() || !previous.IsCharacterRun()) return false;
    const Str31& after = static_cast<const CharacterLayout&>(run).GetText();
    const Str31& before = static_cast<const CharacterLayout&>(previous).GetText();
    const auto word = [](uint8_t code) {
        const MathRole role = MathRoleOf(code);
        return role == MathRole::kLetter || role == MathRole::kDigit;
    };
    return word(before.GetAt(before.GetLength() - 1)) && word(after.GetAt(0));
}

// Breaks inside a number, first in the line's first run when it alone is too wide, otherwise in
// run i, the first that did not fit; returns the head cut off, or null. With no cut, e moves to i
// - 1 when a number not following a name runs on from run i - 1 into run i, so the line breaks
// between those runs.
std::unique_ptr<Layout> LayoutBuilder::CutNumber(std::vector<std::unique_ptr<Layout>>& input,
                                                 const std::vector<bool>& afterName, int32_t s,
                                                 int32_t i, int32_t indent, int32_t x,
                                                 int32_t& e) const {
    const int32_t width = m_right - m_left;
    const int32_t n = static_cast<int32_t>(input.size());
    const auto chars = [&](int32_t k) {
        return k < n && input[k]->IsCharacterRun() ? static_cast<CharacterLayout*>(input[k].get())
                                                   : nullptr;
    };
    if (indent + input[s]->GetWidth() > width) {
        // The line's first run alone is too wide: cut it, even past the room, rather than not
        // at all, so that every line takes something.
        CharacterLayout* first = chars(s);
        const int32_t k =
            first != nullptr
                ? first->DigitBreakWithin(width - indent, true, afterName[static_cast<size_t>(s)])
                : 0;
        // When the first run is not characters or gives no cut, e stays s and LineEnd goes on to
        // its other strategies.
        if (k == 0) return nullptr;
        e = s - 1;
        return first->SplitHead(k);
    }
    CharacterLayout* over = chars(i);
    if (over == nullptr) return nullptr;
    // The room left is the width less x, everything the line holds before run i.
    const int32_t k = over->DigitBreakWithin(width - x, false, afterName[static_cast<size_t>(i)]);
    if (k != 0) {
        e = i - 1;
        return over->SplitHead(k);
    }
    const CharacterLayout* before = chars(i - 1);
    if (before != nullptr && before->EndsWithDigit() && over->StartsWithDigit() &&
        !afterName[static_cast<size_t>(i)])
        e = i - 1;
    return nullptr;
}

// Null when the paragraph has no number; otherwise the label is measured here, before any line is
// built.
std::unique_ptr<Layout> LayoutBuilder::NewLabelRun(ParaComp& para) {
    RefSource* source = para.GetNumberSource();
    if (source == nullptr) return nullptr;
    auto label = std::make_unique<LabelLayout>(*source, para.GetList(1));
    label->Measure();
    return label;
}

// A section indents its lines by its number's width plus the label gap: a number 40 wide with a
// spacing of 6 gives 46; other kinds keep the shared indent.
int32_t LabelledLayoutBuilder::GetFirstIndent() {
    if (GetKind() != kSection) return LayoutBuilder::GetFirstIndent();
    const RefSource* source = m_para != nullptr ? m_para->GetNumberSource() : nullptr;
    return (source != nullptr ? source->GetBounds().Width() : 0) + GetLabelGap();
}

// Measured under the paragraph's size change: two spacing units for a list entry, one for other
// kinds; m_para must already be set.
int32_t LabelledLayoutBuilder::GetLabelGap() {
    SizeGuard size(GetRelativeSize(*m_para));
    const int32_t unit = gDrawPort->GetSpacing();
    return GetKind() == kListEntry ? 2 * unit : unit;
}

void LabelledLayoutBuilder::BuildLines(ParaComp& para, const ParaComp* previous, int32_t left,
                                       int32_t right) {
    m_para = &para;
    // The label is measured first: a section's indentation is its width.
    std::unique_ptr<Layout> label = NewLabelRun(para);
    // List entries break their lines at the draw port's right edge instead of at right.
    BuildShared(para, previous, left, GetKind() == kListEntry ? gDrawPort->GetRightEdge() : right);
    if (label == nullptr) return;
    // The first line's box grows to cover the label's height; the label run itself goes after
    // every line and content run.
    Layout* first = m_list->GetRuns().GetAt(0);
    Rect box = first->GetLineBox();
    box.top = std::min(box.top, label->GetLineBox().top);
    box.bottom = std::max(box.bottom, label->GetLineBox().bottom);
    first->SetLineBox(box);
    ListLines(*m_list).AppendRun(std::move(label));
}

void EquationLayoutBuilder::BuildLines(ParaComp& para, const ParaComp* previous, int32_t left,
                                       int32_t right) {
    // With left 0, right 600 and the edge at 540, lines break within 60 to 540; the label follows
    // the lines without changing any line box.
    const int32_t edge = gDrawPort->GetRightEdge();
    // Lines break within a band that leaves the number's gutter free.
    BuildShared(para, previous, left + (right - edge), edge);
    if (std::unique_ptr<Layout> label = NewLabelRun(para))
        ListLines(*m_list).AppendRun(std::move(label));
}
