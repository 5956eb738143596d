/*
 * Undoable editor actions that send a selection to the kernel and put its answer into the
 * document. A CalculationAction computes only on its first DoIt, through its subclass's Evaluate.
 * The answer either goes into a plot or becomes a result paragraph. A plot's earlier graphics are
 * kept in a clone and swapped back and forth on undo and redo. A result paragraph is held by a
 * ResultParagraph, which owns it while it is out of the document and moves it into and out of the
 * paragraph sequence on each DoIt and UndoIt. StringEvaluateAction does the same for the
 * expressions of all selected paragraphs, sent as one list.
 */
#include "kernel/EvaluationActions.h"

#include "document/CompList.h"
#include "document/ParaComp.h"
#include "document/PlotShape.h"
#include "expr/LeafNodes.h"
#include "expr/ListNodes.h"
#include "kernel/KernelSession.h"
#include "mathbox/EditView.h"

#include <algorithm>

namespace kernel {

namespace {

// "Working" in the status bar while the kernel computes, cleared however the request ends.
class WorkingStatus {
public:
    explicit WorkingStatus(TAction& action) : m_action(action) {
        m_action.SetStatusText(Str255("Working"));
    }
    ~WorkingStatus() { m_action.SetStatusText(Str255()); }
    // Not copyable: a copy's destructor would clear the status while the original's request is
    // still running.
    WorkingStatus(const WorkingStatus&) = delete;
    WorkingStatus& operator=(const WorkingStatus&) = delete;

private:
    TAction& m_action;
};

// An answer that puts nothing into the document: the user cancelled, the kernel could not do
// the calculation ("$Failed", after its message saying why; placed, it would stand in the
// equation as a word), or the request could not be sent or read (a paragraph saying only
// "error" would be no result).
bool IsNoResult(const ExprNode& answer) {
    // The ErrorNode case covers the session's ErrorResult, which every failed send or read
    // returns.
    return IsSymbolNamed(answer, "$Canceled") || IsSymbolNamed(answer, "$Failed") ||
           dynamic_cast<const ErrorNode*>(&answer) != nullptr;
}

// Takes the boxes built from the holder's whole tree and moves each one into a single paragraph in
// the result style.
CompSequence::OwnedPara ResultPara(const ExprHolder& holder) {
    BoxList boxes = holder.BuildBoxes();
    CompArray children;
    // Room for every box at once: the array's own growth adds 32 slots a step, which copies a
    // number's million digit glyphs over and over and held the window for half a minute.
    children.Reserve(boxes.Count());
    for (OwnedComponent& box : boxes.Release())
        children.Add(std::move(box));
    return std::make_unique<ParaComp>(std::move(children), kResultParagraphStyle);
}

// The paragraph to relayout from after a paragraph at `index` came or went.
int32_t RelayoutIndex(const CompSequence& seq, int32_t index) {
    // Clamps the index to 1..count, and gives 1 for an empty sequence. For example, with 5
    // paragraphs left after a result at 6 is removed, relayout starts at 5.
    return std::max(1, std::min(index, seq.GetCount()));
}

} // namespace

// m_para keeps a plain pointer, so EndRange can find the paragraph after ownership passes into the
// sequence; m_fresh owns it until the first Insert.
void ResultParagraph::Hold(CompSequence::OwnedPara para, int32_t index) {
    m_para = para.get();
    m_fresh = std::move(para);
    m_index = index;
}

// On the first insert m_fresh is moved in; on a redo, m_held from Remove is. With neither, the
// paragraph is already in place and nothing changes. When `replaced` is given, the paragraph now
// at the index is taken out into it first.
void ResultParagraph::Insert(CompSequence& seq, std::unique_ptr<CompSequence>* replaced) {
    if (!m_fresh && !m_held) return;
    if (replaced != nullptr) *replaced = seq.HoldAt(m_index);
    if (m_fresh)
        seq.InsertAt(std::move(m_fresh), m_index);
    else
        seq.InsertHeldAt(std::move(m_held), m_index);
}

void ResultParagraph::Remove(CompSequence& seq, std::unique_ptr<CompSequence>* replaced) {
    // Does nothing while the paragraph has never been inserted or has already been taken out.
    if (m_fresh || m_held || m_para == nullptr) return;
    m_held = seq.HoldAt(m_index);
    // Puts the paragraph that the result had replaced back at the same index.
    if (replaced != nullptr && *replaced) seq.InsertHeldAt(std::move(*replaced), m_index);
}

DocRange ResultParagraph::EndRange() const {
    // Needs Hold to have been called. The caret goes after the last item of the paragraph's first
    // list.
    CompList* list = m_para->GetList(1);
    return DocRange::Caret(PosAt(list, list->GetCount() + 1));
}

CalculationAction::CalculationAction(EditView& view, KernelSession& session,
                                     const DocRange& selection, int32_t kind, int32_t placement,
                                     ExprHolder tree, ExprNode* input)
    : TAction(view, actionname::kCalculation, selection), m_session(session), m_kind(kind),
      m_input(input), m_holder(std::move(tree)), m_before(selection), m_after(selection),
      m_placement(placement) {}

void CalculationAction::SetChoice(int32_t kind, int32_t placement) {
    // Fixed once performed, since the placement decides what undo and redo move.
    if (m_performed) return;
    m_kind = kind;
    m_placement = placement;
}

CompSequence* CalculationAction::Sequence() const {
    return GetParagraphs();
}

int32_t CalculationAction::DoIt() {
    // Later calls are redos: the plot's graphics are swapped back rather than computed again.
    if (!m_performed)
        Compute();
    else
        SwapPlotGraphics();
    CompSequence* seq = Sequence();
    if (m_result.Exists() && seq != nullptr) {
        // For a replacement, m_old receives the source paragraph that the result takes the place
        // of.
        m_result.Insert(*seq, m_placement == placement::kReplaceParagraph ? &m_old : nullptr);
        SetPlace(m_result.Index(), 1);
        m_after = m_result.EndRange();
    }
    ShowRange(m_after);
    return 0;
}

int32_t CalculationAction::UndoIt() {
    // The swap is symmetric, so the same call undoes what DoIt did.
    SwapPlotGraphics();
    CompSequence* seq = Sequence();
    if (m_result.Exists() && seq != nullptr) {
        // m_old is given back to the sequence at the result's index.
        m_result.Remove(*seq, m_placement == placement::kReplaceParagraph ? &m_old : nullptr);
        SetPlace(RelayoutIndex(*seq, m_result.Index()), 1);
    }
    ShowRange(m_before);
    return 0;
}

void CalculationAction::Compute() {
    bool graphingError = false;
    {
        WorkingStatus working(*this);
        NodePtr answer = Evaluate();
        // A plot that receives "$Failed" keeps what it showed and says so in the status line.
        const bool failedPlot =
            m_placement == placement::kIntoPlot && answer && IsSymbolNamed(*answer, "$Failed");
        // With no placement, PlaceAnswer only collapses the caret, and no result paragraph is
        // held. A plot's "$Canceled" is also placed nowhere.
        if (!answer || (IsNoResult(*answer) && !failedPlot)) m_placement = placement::kNothing;
        if (m_placement == placement::kIntoPlot)
            graphingError = !PlaceIntoPlot(std::move(answer));
        else
            PlaceAnswer(std::move(answer));
    }
    m_performed = true;
    // After the working status has gone, so that it stays.
    if (graphingError) SetStatusText(Str255("Graphing Error"));
}

bool CalculationAction::PlaceIntoPlot(NodePtr answer) {
    m_after.CaretAtEnd();
    TextComp* plot = m_before.GetSingleComponent();
    // The plot is the selected component if that is a plot, otherwise an enclosing 2D plot, then
    // an enclosing 3D one.
    if (plot == nullptr || !plot->IsPlot()) plot = m_before.FindEnclosing(tags::Plot2D);
    if (plot == nullptr) plot = m_before.FindEnclosing(tags::Plot3D);
    PlotShape* shape = AsPlot(plot);
    if (shape == nullptr) return false;
    // Cloned before SetResult, so the copy keeps the old graphics for SwapPlotGraphics.
    OwnedComponent copy = plot->Clone();
    // A failure answer leaves the plot showing what it showed.
    if (!shape->SetResult(std::move(answer))) return false;
    // Set only on success, so a plot that failed has nothing to swap on undo or redo.
    m_plot = plot;
    m_plotCopy = std::move(copy);
    m_after = m_before;
    return true;
}

void CalculationAction::SwapPlotGraphics() {
    if (m_plot == nullptr || !m_plotCopy) return;
    // Each call exchanges the live graphics with the copy's, toggling between the answer and what
    // was there before.
    if (PlotShape* shape = AsPlot(m_plot)) shape->SwapGraphics(*m_plotCopy);
    m_plot->InvalidateLayout();
}

void CalculationAction::PlaceAnswer(NodePtr answer) {
    if (m_placement == placement::kDeclareConstant || m_placement == placement::kClearConstant)
        MarkConstant(m_placement == placement::kDeclareConstant);
    CompSequence* seq = Sequence();
    const bool newParagraph = m_placement == placement::kNewParagraphAfter ||
                              m_placement == placement::kReplaceParagraph ||
                              m_placement == placement::kWholeAnswer;
    if (!newParagraph || seq == nullptr || m_input == nullptr) {
        // The answer goes, and the selection collapses to its end: the constants palette's
        // share was shown above.
        m_after.CaretAtEnd();
        return;
    }
    int32_t source = 0;
    // The paragraph the input came from, found from its source position; the action's own
    // paragraph number is used when it has none.
    if (m_input->HasSource()) source = seq->IndexOf(m_input->GetSource().start.paragraph);
    if (source <= 0) source = GetParagraphNumber();
    if (source <= 0) {
        m_after.CaretAtEnd();
        return;
    }
    // The whole answer replaces the root of the tree; otherwise only the input subtree is
    // replaced.
    ExprNode* target = m_placement == placement::kWholeAnswer ? m_holder.Get() : m_input;
    m_holder.InsertResult(target, std::move(answer));
    m_input = nullptr; // replaced by the answer
    // Example: input in paragraph 3 of 7. A new paragraph after it goes at 4, or at 8 with results
    // at the end. A replacement goes at 3, where Insert first takes out the source paragraph.
    const int32_t index = m_placement == placement::kReplaceParagraph
                              ? source
                              : (m_session.Prefs().resultsAtEnd ? seq->GetCount() : source) + 1;
    m_result.Hold(ResultPara(m_holder), index);
}

void CalculationAction::MarkConstant(bool declare) {
    // m_after still equals the selection here. Only a lone ASCII letter is marked.
    const TextComp* single = m_after.GetSingleComponent();
    if (single == nullptr || single->GetTypeTag() != tags::Char) return;
    const char letter = static_cast<char>(single->GetCharCode());
    const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    if (isLetter) m_session.Host().SetConstantCheck(letter, declare);
}

NodePtr EvaluateAction::Evaluate() {
    // A kind of 0 asks the session to simplify; any other kind is passed on as a 16-bit code.
    if (GetKind() == 0) return Session().Simplify(Input());
    return Session().Evaluate(static_cast<int16_t>(GetKind()), Input());
}

NodePtr ShuffleAction::Evaluate() {
    return Session().Shuffle(static_cast<int16_t>(GetKind()), Input());
}

NodePtr DropAction::Evaluate() {
    // Needs m_target to be set.
    return Session().Drop(static_cast<int16_t>(GetKind()), Input(), *m_target);
}

StringEvaluateAction::StringEvaluateAction(EditView& view, KernelSession& session)
    : TAction(view, actionname::kCalculation, view.GetSelection()), m_session(session),
      m_code(std::make_unique<ListNode>()), m_before(view.GetSelection()), m_after(m_before) {
    CompSequence* seq = GetParagraphs();
    if (seq == nullptr) return;
    const int32_t first = seq->IndexOf(m_before.start.paragraph);
    m_lastParagraph = seq->IndexOf(m_before.end.paragraph);
    // A paragraph whose first list gives no expression adds Null, so the list keeps one element
    // per paragraph. The bounds skip the loop when the first paragraph is not found.
    for (int32_t k = first; k >= 1 && k <= m_lastParagraph; ++k) {
        NodePtr line(seq->GetAt(k)->GetList(1)->ToExpression());
        m_code->AppendChild(line ? std::move(line) : SymbolNode::FromName("Null"));
    }
}

int32_t StringEvaluateAction::DoIt() {
    CompSequence* seq = GetParagraphs();
    if (!m_performed) {
        {
            WorkingStatus working(*this);
            NodePtr answer = m_session.StringEvaluate(*m_code);
            // A failed or empty answer places nothing, and the caret collapses to the selection's
            // end.
            if (!answer || IsNoResult(*answer) || seq == nullptr || m_lastParagraph <= 0) {
                m_placement = placement::kNothing;
                m_after.CaretAtEnd();
            } else {
                const int32_t index =
                    (m_session.Prefs().resultsAtEnd ? seq->GetCount() : m_lastParagraph) + 1;
                m_result.Hold(ResultPara(ExprHolder(std::move(answer))), index);
            }
        }
        m_performed = true;
    }
    // The failure path set the placement to nothing, so only a held result is inserted. Its
    // existence also implies the sequence was present when computed.
    if (m_placement == placement::kWholeAnswer && m_result.Exists()) {
        m_result.Insert(*seq, nullptr);
        SetPlace(m_result.Index(), 1);
        m_after = m_result.EndRange();
    }
    ShowRange(m_after);
    return 0;
}

int32_t StringEvaluateAction::UndoIt() {
    CompSequence* seq = GetParagraphs();
    // Removes the result only if DoIt could have inserted it, under the same test.
    if (m_placement == placement::kWholeAnswer && m_result.Exists()) {
        m_result.Remove(*seq, nullptr);
        SetPlace(RelayoutIndex(*seq, m_result.Index()), 1);
    }
    ShowRange(m_before);
    return 0;
}

} // namespace kernel
