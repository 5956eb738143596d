/*
 * Implements the layout runs: each run measures and draws its piece of a list through the global
 * drawing port, and turns points back into list positions for clicks and carets. Runs of one face
 * select it before measuring or drawing. Character, blank and tab runs share the caret and hit
 * rules of FaceRunLayout, which work from the port's prefix widths through CaretIndexAt and
 * CharIndexAt. Character runs also answer the line breaker's questions: where a line may end
 * inside them, whether they start or end with a digit or inside a name, and how to split off a
 * head. Embedded components, labels, brackets, placeholders and gray bars hand their work to their
 * component, label source or the port.
 */
#include "mathbox/LayoutRuns.h"

#include "document/CompList.h"
#include "document/DrawPort.h"
#include "document/RefSource.h"
#include "document/TextComp.h"
#include "mathbox/CharTable.h"
#include "mathbox/LayoutBuilder.h"
#include "mathbox/UprightNames.h"

#include <string>

namespace {

// True only for the two classes an operator run takes, CC_OTHER and CC_RELATION; letters and every
// other class are refused.
bool IsOperatorClass(uint8_t code) {
    // Operators are classified through the math map whatever their face.
    const CharClass cls = CharInfoFor(code, kMathFontKind).charClass;
    return cls == CC_OTHER || cls == CC_RELATION;
}

// A caret of no width at x, as tall as the frame, for positions before or after a run.
Rect ZeroWidthAt(const Rect& frame, int32_t x) {
    return Rect(x, frame.top, x, frame.bottom);
}

} // namespace

// With n = w.size() - 1 characters, i becomes the first k in 1..n-1 with w[k] >= d, else n (1 when
// n < 2). Example: w = {0,5,12,20}, d = 7 gives i = 2; nearest compares d with (5+12)/2 = 8 and
// returns 1, while d = 9 returns 2; not nearest, 7 < 20 returns 1, the character under the point.
// A point at or past w[n] returns n either way, and for i = 1 the middle is w[1]/2.
int32_t CaretIndexAt(const std::vector<int16_t>& w, int32_t d, bool nearest) {
    const int32_t n = static_cast<int32_t>(w.size()) - 1;
    int32_t i = n < 2 ? 1 : n;
    for (int32_t k = 1; k <= n - 1; ++k)
        if (w[k] >= d) {
            i = k;
            break;
        }
    if (nearest) {
        // Strictly left of a character's middle (the half truncated) is before it.
        if (i != 1 && d < (w[i - 1] + w[i]) / 2)
            --i;
        else if (i == 1 && d < w[1] / 2)
            i = 0;
    } else if (d < w[n]) {
        --i;
    }
    return i;
}

// The first k with w[k] > d gives character k - 1, so a point exactly on w[k] belongs to character
// k: with w = {0,5,12,20}, d = 12 gives 2 and d = 4 gives 0. A point left of the run gives 0, one
// at or past its width the last character, n - 1.
int32_t CharIndexAt(const std::vector<int16_t>& w, int32_t d) {
    const int32_t n = static_cast<int32_t>(w.size()) - 1;
    for (int32_t k = 1; k <= n; ++k)
        if (w[k] > d) return k - 1;
    return n - 1;
}

// --- Runs of one face ---

std::vector<int16_t> FaceRunLayout::PrefixWidths() const {
    // The port measures in its current face, so the run's face is selected first; the widths come
    // back unscaled.
    gDrawPort->SetFace(m_face);
    return gDrawPort->GetPrefixWidths(MeasuredText());
}

bool FaceRunLayout::ContainsIndex(int32_t index) const {
    // Positions m_start to GetEnd() - 1 are the run's own; GetEnd() is the first position after
    // it.
    return index >= m_start && index < GetEnd();
}

Rect FaceRunLayout::GetCaretRect(int32_t index) const {
    const Rect frame = GetFrame();
    // Positions before the run put the caret at the frame's left, those at or after its end at the
    // run's right edge; only positions inside are measured.
    if (index < m_start) return ZeroWidthAt(frame, frame.left);
    if (index >= GetEnd()) return ZeroWidthAt(frame, m_origin.x + m_box.Width());
    // The widths are taken under a SizeGuard of the list's size level, 0 when the run has no list.
    SizeGuard size(m_list != nullptr ? m_list->GetSizeLevel() : uint8_t{0});
    const std::vector<int16_t> w = PrefixWidths();
    // Position `index` spans character i, from w[i] to w[i+1] scaled: a run of 3 tabs over blanks
    // 4 wide gives m_start + 1 the span 8 to 16 past the origin.
    const int32_t i = index - m_start;
    return Rect(m_origin.x + w[i] * Scale(), frame.top, m_origin.x + w[i + 1] * Scale(),
                frame.bottom);
}

bool FaceRunLayout::PosFromPoint(DocPos& out, Point point, bool nearest) {
    const std::vector<int16_t> w = PrefixWidths();
    // The offset is divided by Scale, truncating, so it is compared with unscaled widths; the
    // caret lands on one of the run's positions or at GetEnd(), and the result is always true.
    out.SetAt(m_list, m_start + CaretIndexAt(w, (point.x - m_origin.x) / Scale(), nearest));
    return true;
}

TextComp* FaceRunLayout::ComponentAtPoint(Point point) {
    const std::vector<int16_t> w = PrefixWidths();
    // The element is fetched from the list by position, so a point past the run's width still hits
    // its last character.
    const int32_t i = CharIndexAt(w, (point.x - m_origin.x) / Scale());
    return m_list != nullptr ? m_list->GetAt(m_start + i) : nullptr;
}

// --- Characters ---

CharacterLayout::CharacterLayout(CompList* list, int32_t start, uint8_t code, int32_t face)
    : FaceRunLayout(list, start, face) {
    // A character run is never empty: it starts with the code it was made for.
    m_text.AppendChar(static_cast<char>(code));
}

bool CharacterLayout::HasRoomFor(int32_t face) const {
    // Below 31 characters and the same face; the word and operator runs add which characters they
    // take.
    return m_text.GetLength() < kRunCapacity && face == m_face;
}

bool CharacterLayout::AddChar(uint8_t, int32_t face) {
    return HasRoomFor(face);
}

void CharacterLayout::Measure() {
    gDrawPort->SetFace(m_face);
    SetMeasured(gDrawPort->MeasureText(MeasuredText()));
}

void CharacterLayout::Draw() {
    gDrawPort->MoveTo(m_origin);
    gDrawPort->SetFace(m_face);
    gDrawPort->DrawString(MeasuredText());
}

bool CharacterLayout::IsSame(const Layout& other, int32_t shift) const {
    if (!Layout::IsSame(other, shift)) return false;
    const auto& same = static_cast<const CharacterLayout&>(other);
    return same.m_face == m_face && same.m_text == m_text;
}

namespace {

bool IsDigit(uint8_t code) {
    return code >= '0' && code <= '9';
}

} // namespace

int32_t CharacterLayout::BreakWithin(int32_t room, bool anyPlace,
                                     const std::function<bool(int32_t)>& allowed) const {
    // Places run from 1 to length - 1, never before the first or after the last character.
    // Example: 5 characters, every place allowed, w = {0,6,12,18,24,30}: room 20 gives 3 (w[4] =
    // 24 is too wide); room 5 fits none and gives 1 with anyPlace, 0 without.
    std::vector<int32_t> places;
    for (int32_t k = 1; k < m_text.GetLength(); ++k)
        if (allowed(k)) places.push_back(k);
    if (places.empty()) return 0;
    // Measured only when there is a place to choose.
    const std::vector<int16_t> w = PrefixWidths();
    // Searched from the latest place back, so the widest head that fits wins.
    for (auto k = places.rbegin(); k != places.rend(); ++k)
        if (w[static_cast<size_t>(*k)] <= room) return *k;
    return anyPlace ? places.front() : 0;
}

int32_t CharacterLayout::DigitBreakWithin(int32_t room, bool anyPlace, bool afterName) const {
    // inName[k]: a name runs on before character k.
    std::vector<bool> inName(static_cast<size_t>(m_text.GetLength()) + 1, afterName);
    for (int32_t k = 0; k < m_text.GetLength(); ++k) {
        const MathRole role = MathRoleOf(m_text.GetAt(k));
        inName[static_cast<size_t>(k) + 1] =
            role == MathRole::kLetter ||
            (inName[static_cast<size_t>(k)] && IsDigit(m_text.GetAt(k)));
    }
    // A place between two digits is refused when the digit before it continues a name, so x12 is
    // never cut.
    return BreakWithin(room, anyPlace, [&](int32_t k) {
        return IsDigit(m_text.GetAt(k - 1)) && IsDigit(m_text.GetAt(k)) &&
               !inName[static_cast<size_t>(k) - 1];
    });
}

bool CharacterLayout::EndsInName(bool afterName) const {
    // The same rolling rule as in DigitBreakWithin, run to the end: "a12" ends in a name whatever
    // afterName says, "12" only when afterName is true.
    bool inName = afterName;
    for (int32_t k = 0; k < m_text.GetLength(); ++k)
        inName = MathRoleOf(m_text.GetAt(k)) == MathRole::kLetter ||
                 (inName && IsDigit(m_text.GetAt(k)));
    return inName;
}

bool CharacterLayout::StartsWithDigit() const {
    return !m_text.IsEmpty() && IsDigit(m_text.GetAt(0));
}

bool CharacterLayout::EndsWithDigit() const {
    return !m_text.IsEmpty() && IsDigit(m_text.GetAt(m_text.GetLength() - 1));
}

std::unique_ptr<Layout> CharacterLayout::SplitHead(int32_t count) {
    // NewLike keeps the run's kind and face; the head starts at the old m_start and this run moves
    // its start by count. Example: "12345" at 10 with count 3 gives a head "123" at 10 and leaves
    // "45" at 13.
    std::unique_ptr<CharacterLayout> head = NewLike(m_start, m_text.GetAt(0));
    for (int32_t k = 1; k < count; ++k)
        head->m_text.AppendChar(static_cast<char>(m_text.GetAt(k)));
    const std::string rest(m_text.View().substr(static_cast<size_t>(count)));
    m_text = rest;
    m_start += count;
    // The head is new and this run's box covered all of its old text, so both are measured.
    head->Measure();
    Measure();
    return head;
}

bool WordLayout::AddChar(uint8_t code, int32_t face) {
    // Only characters classed as letters in the given face join a word.
    if (!HasRoomFor(face) || CharInfoFor(code, face).charClass != CC_LETTER) return false;
    m_text.AppendChar(static_cast<char>(code));
    return true;
}

bool WordLayout::CanMerge(const Layout& next, bool allowSpaces) const {
    const TypeTag tag = next.GetTypeTag();
    if (tag == tags::WordRun || tag == tags::OperatorRun) {
        const auto& chars = static_cast<const CharacterLayout&>(next);
        // The combined length must stay below 31: 20 characters take a run of 10, not one of 11.
        return m_text.GetLength() + chars.GetText().GetLength() < kRunCapacity &&
               chars.GetFace() == m_face;
    }
    // Blanks join only when allowSpaces, and tabs never, since only space runs are accepted.
    if (tag == tags::SpaceRun && allowSpaces) {
        const auto& blanks = static_cast<const WhiteLayout&>(next);
        return m_text.GetLength() + blanks.GetCount() < kRunCapacity && blanks.GetFace() == m_face;
    }
    return false;
}

// Expects a run CanMerge accepted; blanks become that many ' ' characters in the word's text.
void WordLayout::Merge(std::unique_ptr<Layout> next) {
    if (next->GetTypeTag() == tags::SpaceRun) {
        const int32_t count = static_cast<const WhiteLayout&>(*next).GetCount();
        for (int32_t k = 0; k < count; ++k)
            m_text.AppendChar(' ');
    } else {
        m_text.Append(static_cast<const CharacterLayout&>(*next).GetText());
    }
}

void WordLayout::Measure() {
    // The switch to kUprightFace is kept in m_face, so later face comparisons in HasRoomFor and
    // CanMerge, and the head of a split, see the upright face.
    if (m_face == kMathFontKind && IsUprightName(m_text.View())) m_face = kUprightFace;
    CharacterLayout::Measure();
}

bool WordLayout::CanBreakBefore(const Layout& other) const {
    // A line may start before this run only when the run before it is a blank.
    return other.GetTypeTag() == tags::SpaceRun;
}

bool OperatorLayout::AddChar(uint8_t code, int32_t face) {
    // Operator classes come from the math map whatever the face, but the run still takes only
    // characters of its own face.
    if (!HasRoomFor(face) || !IsOperatorClass(code)) return false;
    m_text.AppendChar(static_cast<char>(code));
    return true;
}

bool OperatorLayout::CanBreakBefore(const Layout& other) const {
    return other.GetTypeTag() == tags::SpaceRun;
}

// --- Blanks and tabs ---

WhiteLayout::WhiteLayout(CompList* list, int32_t start, int32_t face, uint8_t code)
    : FaceRunLayout(list, start, face), m_code(code) {}

bool WhiteLayout::AddChar(uint8_t code, int32_t face) {
    // Blanks and tabs never share a run: the code must match, and the count stays at most 31.
    if (face != m_face || m_count >= kRunCapacity || code != m_code) return false;
    ++m_count;
    return true;
}

Str255 WhiteLayout::MeasuredText() const {
    Str255 blanks;
    // One blank per character, tabs included; Scale then doubles the widths of tabs.
    for (int32_t k = 0; k < m_count; ++k)
        blanks.AppendChar(' ');
    return blanks;
}

void WhiteLayout::Measure() {
    gDrawPort->SetFace(m_face);
    Rect box = gDrawPort->MeasureText(MeasuredText());
    // Only the width is scaled: 3 tabs over blanks 4 wide measure 12 and get a box 24 wide.
    box.right = box.left + box.Width() * Scale();
    SetMeasured(box);
}

bool WhiteLayout::IsSame(const Layout& other, int32_t shift) const {
    if (!Layout::IsSame(other, shift)) return false;
    const auto& same = static_cast<const WhiteLayout&>(other);
    return same.m_face == m_face && same.m_count == m_count;
}

// --- Embedded components ---

void StructureLayout::Measure() {
    // The component is laid out only when it asks for it, and the run is then marked changed so
    // the next IsSame reports a difference.
    if (m_comp->NeedsLayout()) {
        m_comp->Layout();
        m_changed = true;
    }
    SetMeasured(m_comp->GetBounds());
}

void StructureLayout::SetOrigin(Point point) {
    // The component is moved with the run, so it draws where the run is placed; Offset does the
    // same for a shift.
    Layout::SetOrigin(point);
    m_comp->SetOrigin(m_origin);
}

void StructureLayout::Offset(Point by) {
    Layout::Offset(by);
    m_comp->SetOrigin(m_origin);
}

void StructureLayout::Draw() {
    m_comp->Draw();
}

TextComp* StructureLayout::ComponentAtPoint(Point point) {
    return m_comp->ContainsPoint(point) ? m_comp->FindAt(point) : nullptr;
}

bool StructureLayout::PosFromPoint(DocPos& out, Point point, bool nearest) {
    // Inside the component its own position rule decides; outside, the caret goes into the parent
    // list before the component, or after it (m_start + 1) when nearest and the point lies right
    // of the frame's middle.
    if (m_comp->ContainsPoint(point)) {
        out = m_comp->PosFromPoint(point, nearest);
        return true;
    }
    const Rect frame = m_comp->GetFrame();
    const bool after = nearest && point.x > (frame.left + frame.right) / 2;
    out.SetAt(m_comp->GetParent(), m_start + (after ? 1 : 0));
    return true;
}

Rect StructureLayout::GetCaretRect(int32_t) const {
    const Rect frame = GetFrame();
    return Rect(m_origin.x + m_box.left, frame.top, m_origin.x + m_box.right, frame.bottom);
}

bool StructureLayout::IsSame(const Layout& other, int32_t shift) const {
    // A changed run compares unequal exactly once; the flag is mutable so this const comparison
    // can clear it.
    if (m_changed) {
        m_changed = false;
        return false;
    }
    return Layout::IsSame(other, shift) &&
           static_cast<const StructureLayout&>(other).m_comp == m_comp;
}

// An embedded component, like a word, may start a line only after a blank.
bool StructureLayout::CanBreakBefore(const Layout& other) const {
    return other.GetTypeTag() == tags::SpaceRun;
}

// --- Line starts, placeholders, gray bars, labels ---

void LineLayout::Measure() {
    gDrawPort->SetFace(m_builder.GetFace());
    const Rect blank = gDrawPort->MeasureChar(' ');
    // Element 1 starts the paragraph's first line, so only that line takes the first indent; the
    // height is a blank's in the builder's face.
    const int32_t indent = m_start == 1 ? m_builder.GetFirstIndent() : m_builder.GetOtherIndent();
    SetMeasured(Rect(0, blank.top, indent, blank.bottom));
}

bool LineLayout::PosFromPoint(DocPos& out, Point, bool) {
    // A click on the indentation goes before the line's first element.
    out.SetAt(m_list, m_start);
    return true;
}

void PlaceholderLayout::Measure() {
    // Any shown value but 0 takes the placeholder's room; only 1 also draws its frame.
    SetMeasured(m_shown != 0 ? gDrawPort->GetPlaceholderBox() : Rect());
}

void PlaceholderLayout::Draw() {
    if (m_shown == 1) gDrawPort->DrawPlaceholderFrame(m_origin);
}

bool PlaceholderLayout::PosFromPoint(DocPos& out, Point, bool) {
    // Position 1 is count + 1 for a list of no elements, as GrayLayout counts positions.
    out.SetAt(m_list, 1);
    return true;
}

void FenceLayout::Measure() {
    // Brackets are always measured and drawn in the math face, whatever the list's face.
    gDrawPort->SetFace(kMathFontKind);
    SetMeasured(gDrawPort->MeasureChar(m_code));
}

void FenceLayout::Draw() {
    gDrawPort->SetFace(kMathFontKind);
    gDrawPort->MoveTo(m_origin);
    gDrawPort->DrawChar(m_code);
}

bool FenceLayout::PosFromPoint(DocPos& out, Point, bool) {
    // A click on a bracket goes to the element it stands before.
    out.SetAt(m_list, m_start);
    return true;
}

bool FenceLayout::IsSame(const Layout& other, int32_t shift) const {
    // Opening and closing brackets at the same place compare unequal.
    return Layout::IsSame(other, shift) && static_cast<const FenceLayout&>(other).m_code == m_code;
}

void GrayLayout::Measure() {
    SetMeasured(gDrawPort->GetGrayBox());
}

void GrayLayout::Draw() {
    gDrawPort->DrawGrayBox(m_origin);
}

int32_t GrayLayout::GetEnd() const {
    // The bar spans positions 1 to count + 1, every position of the list.
    return m_list->GetCount() + 1;
}

bool GrayLayout::PosFromPoint(DocPos& out, Point point, bool nearest) {
    const Rect frame = GetFrame();
    // Without nearest, or right of the middle, the click goes to the list's end.
    const bool before = nearest && point.x < (frame.left + frame.right) / 2;
    out.SetAt(m_list, before ? 1 : m_list->GetCount() + 1);
    return true;
}

void LabelLayout::Measure() {
    // The label source is laid out again at every measure, and its bounds become the run's box.
    m_label.Layout();
    SetMeasured(m_label.GetBounds());
}

void LabelLayout::SetOrigin(Point point) {
    Layout::SetOrigin(point);
    m_label.SetOrigin(m_origin);
}

void LabelLayout::Offset(Point by) {
    Layout::Offset(by);
    m_label.SetOrigin(m_origin);
}

void LabelLayout::Draw() {
    m_label.Draw();
}

bool LabelLayout::PosFromPoint(DocPos& out, Point, bool) {
    // A click on the label goes to position 0, below the list's first element at 1.
    out.SetAt(m_list, 0);
    return true;
}

bool LabelLayout::IsSame(const Layout& other, int32_t shift) const {
    // Equal only when both runs show the very same label source, compared by address.
    return Layout::IsSame(other, shift) &&
           &static_cast<const LabelLayout&>(other).m_label == &m_label;
}
