/*
 * Edits a one-paragraph query: keys become edit commands for the current selection, both Return
 * commands call m_onReturn instead of splitting, joins and tabs are dropped, and a newline typed
 * as a character goes in as a space.
 */
#include "app/TessaryDialogView.h"

#include "document/CompSequence.h"
#include "document/DocRange.h"
#include "document/EditCodes.h"

CTessaryDialogView::CTessaryDialogView(QWidget* parent) : BaseView(parent) {
    setObjectName(QStringLiteral("queryView"));
}

void CTessaryDialogView::SetContent(CompSequence& content) {
    AttachPage(content);
}

void CTessaryDialogView::OnChar(const KeyInput& key) {
    const DocRange selection = GetSelection();
    // Keys do nothing until SetContent has attached a page and a caret exists.
    if (Page() == nullptr || selection.start.kind == DocPos::kNone) return;
    switch (selection.KeyToCommand(key.code, key.shift, key.ctrl)) {
    case editcode::kSplitParagraph:
    case editcode::kSplitParagraphFlagged:
        if (m_onReturn) m_onReturn();
        return;
    case editcode::kJoinWithPrevious:
    case editcode::kInsertTab:
        return;
    case editcode::kInsertCharacter:
        if (key.code == '\n') {
            // Both the key code and the character are replaced, since typing reads the character.
            KeyInput blank = key;
            blank.code = ' ';
            blank.character = U' ';
            BaseView::OnChar(blank);
            return;
        }
        break;
    default:
        break;
    }
    BaseView::OnChar(key);
}
