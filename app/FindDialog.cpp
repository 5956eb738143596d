/*
 * The dialog turns its two edits into a pattern and a replacement for a `Finder` it borrows, then
 * drives the view's selection and edit actions with it. `TakePattern` sets a new pattern only when
 * the find edit's text differs from `m_shownPattern`, so a pattern taken from a selected structure
 * lasts until the user edits it. `m_matchShown` ties every replacement to a match the user saw
 * selected: with none, a replace button only finds. `FinderAtSelection` builds the finder from the
 * view's selection, and `RunFindDialog` owns it for the length of the modal run.
 */
#include "app/FindDialog.h"

#include "app/BaseView.h"
#include "app/QtClipboardPort.h"
#include "document/CompList.h"
#include "document/CompSequence.h"
#include "document/Finder.h"
#include "document/GlyphSource.h"
#include "document/Material.h"
#include "document/TypeTag.h"
#include "mathbox/actions/ReplaceAction.h"
#include "platform/Cp1252.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

// An edit's text as the program reads another program's text: a character the code page lacks
// is the math face's character that shows it; `leftOut` holds those no face shows.
Str255 EditText(const QLineEdit* edit, std::vector<TextSymbol>& mathFace, std::u32string& leftOut) {
    // `TextFromPlatform` splits the edit's text into code-page text, the offsets of characters
    // shown in the math face, and the characters it could not place.
    clipboard::PlatformText read = clipboard::TextFromPlatform(edit->text());
    mathFace = std::move(read.symbols);
    leftOut = std::move(read.leftOut);
    // Whatever lies past the short string's end is no character of it.
    std::erase_if(mathFace, [](const TextSymbol& s) { return s.offset >= Str255::kCapacity; });
    return Str255(read.text);
}

// A pattern's characters as the screen shows them: the math face's as their own characters.
QString ShownText(const CompList& pattern) {
    std::string text;
    std::vector<TextSymbol> symbols;
    // Components are counted from 1, and the loop stops once the text reaches the short string's
    // capacity. Components that are not characters are skipped, so they leave no mark in the shown
    // text. Each math-face offset is taken before its character is appended, so it points at that
    // character.
    for (int32_t i = 1; i <= pattern.GetCount() && text.size() < Str255::kCapacity; ++i) {
        const TextComp* c = pattern.GetAt(i);
        if (c->GetTypeTag() != tags::Char) continue;
        if (c->GetStyleId() == kMathFace)
            symbols.push_back({static_cast<int64_t>(text.size()), TextSymbol::Kind::MathFace});
        text += static_cast<char>(c->GetCharCode());
    }
    return clipboard::TextToPlatform(text, symbols);
}

} // namespace

// `m_matchShown` starts from `IsStarted()`, which `FinderAtSelection` sets when the selection has
// extent, so a selection the dialog opened over counts as a shown match that Replace may replace
// at once.
FindDialog::FindDialog(BaseView& view, Finder& finder)
    : QDialog(&view), m_view(view), m_finder(finder), m_find(new QLineEdit(this)),
      m_replace(new QLineEdit(this)), m_matchShown(finder.IsStarted()) {
    const char* const texts[] = {"Find", "Replace", "Replace and Find", "Replace All"};
    for (int i = 0; i < 4; ++i)
        m_buttons[i] = new QPushButton(QString::fromLatin1(texts[i]), this);
    setWindowTitle(QStringLiteral("Find"));
    // This text is the baseline `TakePattern` compares against. Leaving the edit unchanged keeps
    // the finder's pattern, even one holding components the edit cannot show.
    m_shownPattern = ShownText(finder.GetPattern());
    m_find->setText(m_shownPattern);
    m_find->setMaxLength(255);
    m_replace->setMaxLength(255);

    auto* layout = new QGridLayout(this);
    auto* findLabel = new QLabel(QStringLiteral("Find:"), this);
    auto* replaceLabel = new QLabel(QStringLiteral("Replace:"), this);
    findLabel->setBuddy(m_find);
    replaceLabel->setBuddy(m_replace);
    layout->addWidget(findLabel, 0, 0);
    layout->addWidget(m_find, 0, 1);
    layout->addWidget(replaceLabel, 1, 0);
    layout->addWidget(m_replace, 1, 1);
    auto* column = new QVBoxLayout();
    for (QPushButton* button : m_buttons)
        column->addWidget(button);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    column->addWidget(cancel);
    column->addStretch();
    // The button column spans rows 0 to 2 of column 2, and row 2 takes the spare height, so the
    // two edits stay together at the top.
    layout->addLayout(column, 0, 2, 3, 1);
    layout->setRowStretch(2, 1);
    layout->setColumnMinimumWidth(1, 220);

    m_buttons[0]->setDefault(true);
    connect(m_buttons[0], &QPushButton::clicked, this, &FindDialog::Find);
    connect(m_buttons[1], &QPushButton::clicked, this, &FindDialog::Replace);
    connect(m_buttons[2], &QPushButton::clicked, this, &FindDialog::ReplaceAndFind);
    connect(m_buttons[3], &QPushButton::clicked, this, &FindDialog::ReplaceAll);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QPushButton* FindDialog::Button(ButtonId id) const {
    // The ids run consecutively from `kFind`, so `id - kFind` gives 0 to 3, in the order of
    // `texts` in the constructor; `kReplaceAll` gives 3.
    return m_buttons[id - kFind];
}

void FindDialog::TakePattern() {
    const QString text = m_find->text();
    // An unchanged text keeps the current pattern and leaves `m_matchShown` and `m_unfindable` as
    // they were.
    if (text == m_shownPattern) return;
    std::vector<TextSymbol> mathFace;
    std::u32string leftOut;
    const Str255 pattern = EditText(m_find, mathFace, leftOut);
    m_finder.SetPattern(pattern, mathFace);
    // A character no document can hold is in no document: nothing matches such a pattern.
    m_unfindable = !leftOut.empty();
    m_shownPattern = text;
    // The finder may still stand where the old pattern matched, so the next replace has to find
    // before it changes anything.
    m_matchShown = false;
}

bool FindDialog::SelectNext() {
    // An unfindable pattern returns before `FindNext`, so the finder does not move and the
    // selection stays as it is.
    if (m_unfindable || !m_finder.FindNext()) return false;
    m_view.SelectRange(m_finder.GetMatch());
    m_matchShown = true;
    return true;
}

void FindDialog::Find() {
    TakePattern();
    SelectNext();
}

bool FindDialog::PrepareReplace() {
    // While the view takes no edits, nothing is read from either edit, not even the pattern.
    if (!m_view.CanEdit()) {
        m_view.Beep();
        return false;
    }
    TakePattern();
    std::vector<TextSymbol> mathFace;
    std::u32string leftOut;
    const Str255 replacement = EditText(m_replace, mathFace, leftOut);
    // A replacement must not silently lose characters.
    if (!leftOut.empty()) {
        m_view.ShowMessage(clipboard::LeftOutMessage(leftOut, false).toStdString());
        return false;
    }
    m_finder.SetReplacement(replacement, mathFace);
    // The replacement is stored even when the result is false; an empty or unfindable pattern only
    // keeps the replace buttons from changing the page.
    return !m_unfindable && m_finder.GetPattern().GetCount() > 0;
}

bool FindDialog::ReplaceCurrent() {
    // Nothing is replaced that the user was not shown.
    if (m_matchShown)
        if (OwnedAction action =
                ReplaceAction::MakeReplace(m_view, m_finder, m_view.GetSelection()))
            return m_view.DoAction(std::move(action));
    // Reached when no match was shown or no action came of it. Finding selects the next match, and
    // the next press replaces it. This path returns false even when a match was found.
    SelectNext();
    return false;
}

void FindDialog::Replace() {
    if (PrepareReplace()) ReplaceCurrent();
}

void FindDialog::ReplaceAndFind() {
    // Searching on follows only an actual replacement. When `ReplaceCurrent` only found a match,
    // that selected match waits for the next press.
    if (PrepareReplace() && ReplaceCurrent()) SelectNext();
}

void FindDialog::ReplaceAll() {
    if (!PrepareReplace()) return;
    // A null action means nothing is replaced and nothing is recorded.
    if (OwnedAction action = ReplaceAction::MakeReplaceAll(m_view, m_finder, m_view.GetSelection()))
        m_view.DoAction(std::move(action));
}

std::unique_ptr<Finder> FinderAtSelection(BaseView& view) {
    CompSequence* page = view.Page();
    if (page == nullptr) return nullptr;
    const DocRange selection = view.GetSelection();
    auto finder = std::make_unique<Finder>(*page);
    // Only a selection with extent inside one paragraph gives a pattern. The pattern is the
    // children of the first list of the copy's first component; any other selection leaves the
    // pattern empty.
    if (selection.HasExtent() && selection.InOneParagraph()) {
        Material copy = selection.ExtractContent();
        if (!copy.IsEmpty() && copy.sequence->GetCount() > 0)
            finder->SetPattern(copy.sequence->GetAt(1)->GetList(1)->DetachChildren());
    }
    // The finder starts at the selection's start. It counts as started only when something is
    // selected, and the dialog reads that as a match already shown.
    finder->Reset(selection.start);
    finder->SetStarted(selection.HasExtent());
    return finder;
}

void RunFindDialog(BaseView& view) {
    // The finder is owned here and outlives the dialog, which only holds a reference to it.
    const std::unique_ptr<Finder> finder = FinderAtSelection(view);
    if (finder == nullptr) return;
    FindDialog dialog(view, *finder);
    dialog.exec();
}
