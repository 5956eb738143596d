/*
 * Computes the selection after each movement key or edit code and installs it as an undoable
 * action that never changes the document. `DoIt` saves the current range, clears the old
 * highlight, lets the subclass's `ComputeSelection` replace `m_range`, then installs it and
 * scrolls to it. `UndoIt` puts the saved range back. The helpers in the unnamed namespaces walk up
 * from a list through its owners to the nearest grid or derivative, and find cells and boundaries
 * in them. `MakeSelectionAction` maps edit codes to these actions.
 */
#include "mathbox/actions/SelectionActions.h"

#include "document/BoxShapes.h"
#include "document/CompList.h"
#include "document/CompSequence.h"
#include "document/EditCodes.h"
#include "document/ParaComp.h"
#include "document/RefComp.h"
#include "mathbox/EditView.h"

#include <algorithm>

namespace {

// The nearest box around a list that `is` accepts, and the list of it the walk came through.
struct Enclosing {
    // The nearest accepted owner, or null when the walk reached a list without an owner.
    TextComp* box = nullptr;
    // The list of `box` the walk came up through, used to find which cell or differential holds
    // the position.
    CompList* through = nullptr;
};

template <typename Is>
Enclosing EnclosingOf(CompList* list, Is is) {
    // Each step goes from a list to its owner and then to the list that owner sits in. A list with
    // no owner ends the walk with an empty result.
    while (list != nullptr) {
        TextComp* owner = list->GetOwner();
        if (owner == nullptr) break;
        if (is(owner)) return {owner, list};
        list = owner->GetParent();
    }
    return {};
}

Enclosing EnclosingGrid(const DocPos& pos) {
    return EnclosingOf(pos.GetList(), [](const TextComp* c) { return AsGrid(c) != nullptr; });
}

Enclosing EnclosingDerivative(const DocPos& pos) {
    return EnclosingOf(pos.GetList(), [](const TextComp* c) { return AsDerivative(c) != nullptr; });
}

// The first gap of the text line of `para` that holds top-level index `index`.
DocPos LineStartOf(ParaComp& para, int32_t index) {
    // Placement comes first, because the runs read below describe the lines only once the
    // paragraph is laid out.
    para.EnsurePlaced();
    CompList* list = para.GetList(1);
    int32_t start = 1;
    bool lineBegins = false;
    for (const Layout* run : list->GetRuns()) {
        if (run->IsLineRun()) {
            // A line run marks a break, and the next other run is the first one of a new line.
            lineBegins = true;
        } else if (lineBegins) {
            lineBegins = false;
            // Example: runs start at 1, a line run, a run at 5, a line run, a run at 9; for index
            // 7 the last line start not past it is 5.
            if (run->GetStart() <= index) start = run->GetStart();
        }
    }
    // The clamp keeps the gap inside 1 to count+1, so an empty list still gets gap 1.
    return PosAt(list, std::clamp(start, 1, list->GetCount() + 1));
}

DocPos LineEndOf(ParaComp& para, int32_t index) {
    CompList* list = para.GetList(1);
    const TextComp* comp = list->GetAt(index);
    // An index with no component (past the end) gives the list's last gap.
    return comp != nullptr ? para.LineEndPos(comp) : PosAt(list, list->GetCount() + 1);
}

// The number of boundaries a boundary position steps over: rows, columns, variables or gaps.
int32_t BoundaryCount(const DocPos& pos) {
    switch (pos.kind) {
    case DocPos::kOnGrid: {
        const GridShape* grid = AsGrid(pos.GetBox());
        if (grid == nullptr) return 0;
        // A boundary position on a grid counts columns when its `columns` flag is set, and rows
        // otherwise.
        return pos.columns != 0 ? grid->GetColumnCount() : grid->GetRowCount();
    }
    case DocPos::kOnVariable: {
        const DerivativeShape* derivative = AsDerivative(pos.GetBox());
        return derivative != nullptr ? derivative->GetDifferentialCount() : 0;
    }
    case DocPos::kInList:
        // The gaps of a list are numbered from 1 to count+1, and callers add the 1.
        return pos.GetList()->GetCount();
    default:
        return 0;
    }
}

} // namespace

SelectionAction::SelectionAction(EditView& view, const DocRange& selection, bool extend)
    : TAction(view, actionname::kCannotUndo, selection), m_range(selection), m_saved(selection),
      m_extend(extend) {}

int32_t SelectionAction::DoIt() {
    // The range is saved before the subclass changes it, so `UndoIt` restores the selection as it
    // stood when this action ran.
    m_saved = m_range;
    // The old highlight is invalidated before the selection changes, so its area is redrawn
    // without it.
    GetView().InvalidateHighlight(GetView().GetSelection());
    ComputeSelection();
    Install(m_range, true);
    return 0;
}

int32_t SelectionAction::UndoIt() {
    GetView().InvalidateHighlight(GetView().GetSelection());
    m_range = m_saved;
    // Undo passes false, so a subclass's `ShowMoved` scroll is not repeated when the old range
    // comes back.
    Install(m_range, false);
    return 0;
}

void SelectionAction::ShowMoved(const DocRange& range) {
    BringIntoView(GetView(), range.GetBounds());
}

void SelectionAction::Install(const DocRange& range, bool moved) {
    GetView().SetSelection(range, true);
    if (moved)
        ShowMoved(range);
    else
        BringIntoView(GetView(), range.GetBounds());
    GetView().InvalidateHighlight(range);
}

void DocStartAction::ComputeSelection() {
    const CompSequence* seq = m_range.start.GetSequence();
    // With no sequence, or an empty one, the range stays as it was.
    if (seq == nullptr || seq->IsEmpty()) return;
    const DocPos first = seq->StartPosition();
    if (!m_extend) return CaretAt(first);
    const DocPos& end = m_range.end;
    // When extending, the other end is the old end lifted to its paragraph's top-level list, so
    // the selection is a run of whole top-level components.
    m_range.Assign(first, PosAt(end.paragraph->GetList(1), end.TopLevelIndex(false)));
}

void DocStartAction::ShowMoved(const DocRange& range) {
    // The caret's frame decides the sideways scroll (the query pane starts scrolled right);
    // the window's top goes to the document's top.
    SelectionAction::ShowMoved(range);
    // With no sequence nothing moved, so the vertical scroll is left alone.
    if (range.start.GetSequence() == nullptr) return;
    // Only the vertical scroll changes: it goes to 0, and the left edge the base call chose is
    // kept.
    GetView().ScrollTo(Point(GetView().GetVisibleRect().left, 0));
}

void DocEndAction::ComputeSelection() {
    const CompSequence* seq = m_range.start.GetSequence();
    if (seq == nullptr || seq->IsEmpty()) return;
    // Sequences and lists are counted from 1, so this is the last paragraph's top-level list.
    CompList* last = seq->GetAt(seq->GetCount())->GetList(1);
    const DocPos end = PosAt(last, last->GetCount() + 1);
    if (!m_extend) return CaretAt(end);
    const DocPos& start = m_range.start;
    m_range.Assign(PosAt(start.paragraph->GetList(1), start.TopLevelIndex(true)), end);
}

void LineStartAction::ComputeSelection() {
    const DocPos start = m_range.start;
    // Positions on a grid, a variable or any other boundary are left unchanged.
    if (start.kind != DocPos::kInList) return;
    // In a paragraph's top-level list the line is the laid-out text line that holds the end. In a
    // nested list the start is that list's first gap.
    const DocPos there = start.IsInParagraphList()
                             ? LineStartOf(*m_range.end.paragraph, m_range.end.TopLevelIndex(true))
                             : PosAt(start.GetList(), 1);
    // Extending keeps the old end and moves only the start.
    m_extend ? m_range.Assign(there, DocPos(m_range.end)) : CaretAt(there);
}

void LineEndAction::ComputeSelection() {
    const DocPos start = m_range.start;
    if (start.kind != DocPos::kInList) return;
    const DocPos there = start.IsInParagraphList()
                             ? LineEndOf(*m_range.end.paragraph, m_range.end.TopLevelIndex(true))
                             : PosAt(start.GetList(), start.GetList()->GetCount() + 1);
    // Extending keeps the old start and moves only the end.
    m_extend ? m_range.Assign(DocPos(start), there) : CaretAt(there);
}

void ArrowAction::ComputeSelection() {
    const DocPos start = m_range.start;
    const DocPos end = m_range.end;
    DocPos to;
    DocPos from;
    switch (m_key) {
    // Left and Up move from the start and keep the end as the anchor. Right and Down move from the
    // end and keep the start.
    case kLeft:
        to = m_into ? start.PrevInto() : start.PrevOver();
        from = end;
        break;
    case kUp:
        to = start.LineUp();
        from = end;
        break;
    case kRight:
        to = m_into ? end.NextInto() : end.NextOver();
        from = start;
        break;
    case kDown:
        to = end.LineDown();
        from = start;
        break;
    default:
        return;
    }
    // A step that finds nowhere to go leaves the range unchanged.
    if (to.kind == DocPos::kNone) return;
    m_extend ? m_range.Assign(from, to) : CaretAt(to);
}

void ExtendLeftAction::ComputeSelection() {
    // The start never goes below gap 1. Example: a start at 3 becomes 2, taking in one more
    // component on the left, and a start at 1 stays.
    if (m_range.start.index >= 2) --m_range.start.index;
}

void SelectWordAction::ComputeSelection() {
    const DocPos start = m_range.start;
    // Outside a list there is no word, so the selection collapses to a caret at its start.
    if (start.kind == DocPos::kInList)
        m_range = start.GetList()->WordRangeAt(start.index);
    else
        CaretAt(start);
}

void ExitLeftAction::ComputeSelection() {
    CaretAt(m_range.start.BeforeEnclosing());
}

void ExitRightAction::ComputeSelection() {
    CaretAt(m_range.end.AfterEnclosing());
}

void AfterOwnerAction::ComputeSelection() {
    DocPos pos = m_range.start.BeforeOwner();
    // One step from the gap before the owner lands in the gap after it.
    pos.Advance();
    CaretAt(pos);
}

void BeforeOwnerAction::ComputeSelection() {
    CaretAt(m_range.start.BeforeOwner());
}

namespace {

// A caret on the column (row) boundary after the cell of the nearest grid that holds the end, or
// where the end stands when it already is on such a boundary; false when no grid holds it.
bool GridBoundaryAfter(const DocPos& end, bool columns, DocPos& boundary) {
    // The orientation must match: a row boundary does not count when a column boundary is asked
    // for, and the reverse.
    if (end.kind == DocPos::kOnGrid && (end.columns != 0) == columns) {
        boundary = end;
        return true;
    }
    const Enclosing around = EnclosingGrid(end);
    int32_t column = 0, row = 0;
    if (around.box == nullptr || !AsGrid(around.box)->FindCell(around.through, column, row))
        return false;
    // Example: an end in the cell at column 2, row 3 gives column boundary 3, or row boundary 4
    // when rows are asked for.
    boundary.SetOnGrid(around.box, (columns ? column : row) + 1, columns);
    return true;
}

} // namespace

void ColumnBoundaryAction::ComputeSelection() {
    DocPos boundary;
    // When no grid holds the end, the range stays as it was.
    if (GridBoundaryAfter(m_range.end, true, boundary)) CaretAt(boundary);
}

void RowBoundaryAction::ComputeSelection() {
    DocPos boundary;
    if (GridBoundaryAfter(m_range.end, false, boundary)) CaretAt(boundary);
}

void VariableBoundaryAction::ComputeSelection() {
    const DocPos end = m_range.end;
    // A caret already on a variable boundary collapses the range there.
    if (end.kind == DocPos::kOnVariable) return CaretAt(end);
    const Enclosing around = EnclosingDerivative(end);
    if (around.box == nullptr) return;
    const int32_t variable = AsDerivative(around.box)->IndexOfDifferential(around.through);
    // A result of 0 means the list the walk came through is not one of the differentials, so
    // nothing moves.
    if (variable == 0) return;
    DocPos boundary;
    boundary.SetInComponent(around.box, variable + 1);
    CaretAt(boundary);
}

void NextBoundaryAction::ComputeSelection() {
    DocPos moved = m_range.end;
    moved.Advance();
    // The clamp stops at the last boundary. Example: on a grid of 3 columns, an advance to 5 is
    // clamped to 4.
    moved.index = std::min(moved.index, BoundaryCount(moved) + 1);
    // When growing brings the moved end back onto the start's index, the selection is empty and
    // becomes a caret.
    if (!m_grow || moved.index == m_range.start.index) return CaretAt(moved);
    DocPos from = moved;
    // The anchor copies the moved position and keeps only the start's index, so both ends lie on
    // the same box and kind of boundary.
    from.index = m_range.start.index;
    m_range.Assign(from, moved);
}

void PrevBoundaryAction::ComputeSelection() {
    DocPos moved = m_range.start;
    moved.Retreat();
    // Unlike the forward step, no clamp is applied here, and the end's index is the anchor.
    if (!m_grow || moved.index == m_range.end.index) return CaretAt(moved);
    DocPos from = moved;
    from.index = m_range.end.index;
    m_range.Assign(from, moved);
}

namespace {

// The cell after (column, row) of a grid, across (`right`) or down; false past the last cell.
bool NextCell(const GridShape& grid, bool right, int32_t& column, int32_t& row) {
    int32_t& along = right ? column : row;
    int32_t& across = right ? row : column;
    const int32_t alongCount = right ? grid.GetColumnCount() : grid.GetRowCount();
    const int32_t acrossCount = right ? grid.GetRowCount() : grid.GetColumnCount();
    // Across (`right`) walks the columns of a row and then wraps to column 1 of the next row. Down
    // walks the rows of a column and then wraps to the next column. Example: in a grid of 3
    // columns and 2 rows, across from (3,1) gives (1,2), and from (3,2) gives false.
    if (along < alongCount) {
        ++along;
        return true;
    }
    if (across < acrossCount) {
        along = 1;
        ++across;
        return true;
    }
    return false;
}

void SelectNextCell(DocRange& range, bool right) {
    const Enclosing around = EnclosingGrid(range.start);
    if (around.box == nullptr) return;
    const GridShape& grid = *AsGrid(around.box);
    int32_t column = 0, row = 0;
    if (!grid.FindCell(around.through, column, row)) return;
    if (NextCell(grid, right, column, row)) {
        CompList* cell = grid.GetCell(column, row);
        // The whole contents of the next cell are selected, gaps 1 to count+1.
        range.Set(cell, 1, cell->GetCount() + 1);
    } else {
        // Past the last cell, the caret goes just after the grid.
        range = DocRange::Caret(PosAfter(around.box));
    }
}

} // namespace

void NextCellRightAction::ComputeSelection() {
    SelectNextCell(m_range, true);
}

void NextCellDownAction::ComputeSelection() {
    SelectNextCell(m_range, false);
}

void NextVariableAction::ComputeSelection() {
    const Enclosing around = EnclosingDerivative(m_range.start);
    if (around.box == nullptr) return;
    const DerivativeShape& derivative = *AsDerivative(around.box);
    const int32_t variable = derivative.IndexOfDifferential(around.through);
    if (variable == 0) return;
    // After the last differential, the caret leaves the derivative to the gap after it.
    if (variable < derivative.GetDifferentialCount()) {
        CompList* next = derivative.GetDifferential(variable + 1)->GetList(1);
        m_range.Set(next, 1, next->GetCount() + 1);
    } else {
        CaretAt(PosAfter(around.box));
    }
}

void FollowReferenceAction::ComputeSelection() {
    const ParaComp* target = m_reference != nullptr ? m_reference->Resolve() : nullptr;
    // A null reference or a target that does not resolve leaves the selection unchanged.
    if (target != nullptr) m_range.SelectContents(target);
}

OwnedAction MakeSelectionAction(EditView& view, const DocRange& selection, int32_t code,
                                bool shift) {
    using namespace editcode;
    // Only the boundary steps use `shift`. Codes without a case here, including the plain movement
    // keys, give null.
    switch (code) {
    case kExitLeft:
        return MakeAction<ExitLeftAction>(view, selection);
    case kExitRight:
        return MakeAction<ExitRightAction>(view, selection);
    case kExtendLeft:
        return MakeAction<ExtendLeftAction>(view, selection);
    case kBoundaryNext:
        return MakeAction<NextBoundaryAction>(view, selection, shift);
    case kBoundaryPrev:
        return MakeAction<PrevBoundaryAction>(view, selection, shift);
    case kBoundaryBeyond:
        return MakeAction<AfterOwnerAction>(view, selection);
    case kBeforeOwner:
        return MakeAction<BeforeOwnerAction>(view, selection);
    case kNextCellDown:
        return MakeAction<NextCellDownAction>(view, selection);
    case kNextCellRight:
        return MakeAction<NextCellRightAction>(view, selection);
    case kColumnBoundary:
        return MakeAction<ColumnBoundaryAction>(view, selection);
    case kRowBoundary:
        return MakeAction<RowBoundaryAction>(view, selection);
    case kVariableBoundary:
        return MakeAction<VariableBoundaryAction>(view, selection);
    case kNextVariable:
        return MakeAction<NextVariableAction>(view, selection);
    default:
        return nullptr;
    }
}
