/*
 * Implements the typing action that grows after it was performed. AddChar inserts each character
 * at the end of m_affected and records its code and face in m_typed and m_faces. That record lets
 * DoIt put the whole run back at the removal point on redo. UndoIt removes the run and restores
 * the selection the action took out.
 */
#include "mathbox/actions/TypingAction.h"

#include "document/CompList.h"
#include "document/GlyphSource.h"
#include "mathbox/EditView.h"

TypingAction::TypingAction(EditView& view, const DocRange& selection, int32_t faceKind)
    : EditAction(view, actionname::kTyping, selection),
      m_face(TypingFace(faceKind >= 0 ? faceKind : selection.GetTextStyle())) {}

Str255 TypingAction::GetName() const {
    // The name reads "Can't undo" until a character has been typed, which matches CanUndo.
    return ActionNameText(m_typed.empty() ? actionname::kCannotUndo : actionname::kTyping);
}

int32_t TypingAction::DoIt() {
    // The selection is taken out only when it is not already held, so a redo does not take it
    // twice.
    if (!HoldsSaved()) TakeSelection();
    CompList* list = m_removalPoint.GetList();
    if (m_removalPoint.kind != DocPos::kInList || list == nullptr) return 0;
    int32_t i = m_removalPoint.index;
    for (size_t k = 0; k < m_typed.size(); ++k)
        list->InsertAt(
            RequireGlyph(static_cast<uint8_t>(m_faces[k]), static_cast<uint8_t>(m_typed[k])), i++);
    // The affected range spans the inserted run: removal index 3 with three characters gives 3 to
    // 6, which UndoIt removes.
    m_affected.Set(list, m_removalPoint.index, i);
    if (HoldsSaved() || !m_typed.empty()) ShowCaret(m_affected.end);
    return 0;
}

int32_t TypingAction::UndoIt() {
    // A run with nothing typed has no extent. The removed characters are dropped here because
    // m_typed still holds them for redo.
    if (m_affected.HasExtent()) {
        Material typed;
        m_affected.RemoveContent(typed);
    }
    m_affected = DocRange();
    RestoreSaved();
    ShowRange(BuiltFrom());
    return 0;
}

void TypingAction::AddChar(uint8_t code, int32_t face) {
    if (face < 0) face = m_face;
    // After an undo the action is not done, so the next character starts over: the selection is
    // taken out again and the earlier characters are forgotten.
    if (!IsDone()) {
        if (!HoldsSaved()) TakeSelection();
        m_typed.clear();
        m_faces.clear();
        m_affected = DocRange::Caret(m_removalPoint);
        SetDone(true);
    }
    CompList* list = m_affected.end.GetList();
    if (m_affected.end.kind != DocPos::kInList || list == nullptr) return;
    const int32_t at = m_affected.end.index;
    list->InsertAt(RequireGlyph(face, code), at);
    m_affected.end.index = at + 1;
    if (m_affected.start.kind != DocPos::kInList) m_affected.start = m_affected.end;
    m_typed.push_back(static_cast<char>(code));
    m_faces.push_back(static_cast<char>(face));
    GetView().SetDocumentModified();
    SetIndex(m_affected.end.TopLevelIndex(true));
    ShowCaret(m_affected.end);
}
