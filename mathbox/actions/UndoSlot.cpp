/*
 * Keeps a view's single undoable action. DoAction runs an action inside a Running guard and takes
 * it back at once if it nests too deep; otherwise it keeps the action and performs any follow-up.
 * AddTypedChar grows the kept typing action, and UndoCommand toggles the last action. The
 * m_running flag, set by the guard, makes Refuses turn down any request that arrives while another
 * is under way.
 */
#include "mathbox/actions/UndoSlot.h"

#include "document/CompList.h"
#include "document/DocStream.h"
#include "document/ParaComp.h"
#include "mathbox/EditView.h"
#include "mathbox/actions/TypingAction.h"

namespace {

// Marks an action running, and the view's window drawn on, for a scope.
class Running {
public:
    // The flag is set before drawing starts and cleared after it ends. The destructor also runs
    // when Do throws, so the flag and the draw depth are both restored.
    Running(EditView& view, bool& running) : m_view(view), m_running(running) {
        m_running = true;
        m_view.BeginWindowDraw();
    }
    ~Running() {
        m_view.EndWindowDraw();
        m_running = false;
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    EditView& m_view;
    bool& m_running;
};

} // namespace

bool NestsTooDeep(const DocRange& range) {
    // Only the paragraphs at the two ends of the range are checked, using their first list's
    // nesting depth.
    for (const ParaComp* para : {range.start.paragraph, range.end.paragraph})
        if (para != nullptr && para->GetList(1)->NestingDepth() > DocStream::kMaxListNesting)
            return true;
    return false;
}

bool UndoSlot::Refuses() {
    if (!m_running && !m_blocked) return false;
    m_view.Beep();
    return true;
}

void UndoSlot::MarkModified(const TAction& action) {
    if (action.ModifiesDocument()) m_view.SetDocumentModified();
}

bool UndoSlot::DoAction(OwnedAction action, bool typing) {
    if (action == nullptr || Refuses()) return false;
    {
        Running running(m_view, m_running);
        try {
            action->Do();
        } catch (...) {
            // The action recovers before the exception leaves. Its owner then releases it, while
            // m_last is still the earlier action.
            action->RecoverAfterFailure();
            throw;
        }
        // What the window shows must always be savable: an edit that nests deeper than a file
        // holds is taken back at once, and the previous action stays the one to undo.
        if (action->ModifiesDocument() && NestsTooDeep(m_view.GetSelection())) {
            // This undo happens inside the same drawing pass. Returning false releases the action
            // and keeps the previous one.
            action->Undo();
            m_view.ShowMessage(kTooDeepMessage);
            return false;
        }
    }
    MarkModified(*action);
    m_last = std::move(action);
    // The cast relies on callers passing typing only for a TypingAction.
    m_typing = typing ? static_cast<TypingAction*>(m_last.get()) : nullptr;
    // The follow-up runs as typing and replaces this action as the last one, as when a text style
    // at a caret hands on a typing action.
    if (OwnedAction next = m_last->TakeFollowUp()) return DoAction(std::move(next), true);
    return true;
}

bool UndoSlot::AddTypedChar(uint8_t code, int32_t face) {
    if (m_typing == nullptr) {
        m_view.Beep();
        return false;
    }
    if (Refuses()) return false;
    Running running(m_view, m_running);
    m_typing->AddChar(code, face);
    return true;
}

bool UndoSlot::CanUndo() const {
    return m_last != nullptr && m_last->CanUndo();
}

bool UndoSlot::UndoCommand() {
    if (!CanUndo()) {
        m_view.Beep();
        return false;
    }
    if (Refuses()) return false;
    {
        Running running(m_view, m_running);
        m_last->IsDone() ? m_last->Undo() : m_last->Redo();
    }
    MarkModified(*m_last);
    return true;
}

Str255 UndoSlot::GetUndoText() const {
    if (!CanUndo()) return ActionNameText(actionname::kCannotUndo);
    Str255 text(m_last->IsDone() ? "Undo " : "Redo ");
    text.Append(m_last->GetName());
    return text;
}

void UndoSlot::Clear() {
    m_typing = nullptr;
    m_last.reset();
}
