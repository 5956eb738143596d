/*
 * Ties one document window to its document: the constructor builds the host, then the document
 * (given a `SequenceBody` factory), then the view, and reads the stored normal rectangle from the
 * document's settings. `SetFrameRect` places the window and `m_normal` keeps its restored
 * rectangle, which move and resize events update only while the window is shown in its normal
 * state. Saving runs `Save` or `SaveAs` into `DoSave`, with `BlankTitleMark` before it and
 * `RestoreTitleMark` on every path that saves nothing. A close is refused while the kernel is busy
 * or when `SaveModified` says the window must stay. Commands reach the frame through
 * `UpdateCommand` and `RunCommand`, which hand the five exports to the document.
 */
#include "app/ChildFrame.h"

#include "app/CommandIds.h"
#include "app/DocumentPrinter.h"
#include "app/SmallDialogs.h"
#include "app/TessaryView.h"
#include "app/WindowHost.h"
#include "document/DocSettings.h"
#include "document/ExportWriters.h"
#include "document/KernelSession.h"
#include "document/QtGeometry.h"
#include "document/SequenceBody.h"
#include "document/TessaryDoc.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {
// The filter handed to `AskSaveFileName` by `SaveAs`, together with the default extension "tsy".
constexpr char kDocumentFilter[] = "Tessary Files(*.tsy) |*.tsy||";
// The export ids the document decides on; `UpdateCommand` and `RunCommand` check an id against
// this list only after their switch found no match.
constexpr int32_t kExports[] = {cmd::kExportLatex, cmd::kExportTechExplorer, cmd::kExportNotebook,
                                cmd::kExportMathMl, cmd::kExportHtml};
} // namespace

ChildFrame::ChildFrame(MessageSink message, QWidget* parent) : QMdiSubWindow(parent) {
    // An accepted `closeEvent` then deletes the frame, and its destructor takes the view, the
    // document and the host with it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The host comes first because the document's constructor takes a reference to it.
    m_host = std::make_unique<WindowHost>(*this, std::move(message));
    m_document = std::make_unique<CTessaryDoc>(
        *m_host, [](CTessaryDoc& doc) { return std::make_unique<SequenceBody>(doc); });
    // The view is a child widget of the frame; focus given to the frame is passed on to the view.
    m_view = new TessaryView(*m_document, this);
    setWidget(m_view);
    setFocusProxy(m_view);
    // Taken from the settings before the frame is in any MDI area, so `GetFrameRect` has a value
    // even for a window that is never shown.
    m_normal = ToQRect(m_document->GetSettings().placement);
}

ChildFrame::~ChildFrame() {
    // The view shows the document's paragraphs and the document calls its host: view first.
    delete m_view;
    // Deleting the view removes it from the frame's children, so the QObject destructor does not
    // delete it a second time.
    m_view = nullptr;
    // Reset here while `m_host` still exists; the host goes later with the members.
    m_document.reset();
}

void ChildFrame::RefreshTitle() {
    setWindowTitle(QString::fromStdString(m_host->GetTitle()));
}

Rect ChildFrame::GetFrameRect() const {
    return FromQRect(m_normal);
}

void ChildFrame::SetFrameRect(const Rect& rect) {
    // Example: a viewport of 800×600 at (0,0) and a wanted rectangle at left 700 with width 300:
    // the width stays 300, and the left is clamped to 799 − 300 + 1 = 500, so the window ends at
    // the viewport's right edge.
    QRect wanted = ToQRect(rect);
    QMdiArea* area = mdiArea();
    // A window printed from the command line is never shown, and one still being opened is
    // placed once it is in the main window.
    if (area == nullptr) {
        m_normal = wanted;
        return;
    }
    // Until the main window is shown its area has no size of its own yet: the rectangle is kept
    // as it is, rather than cut to the stand-in size of a widget never laid out.
    if (area->isVisible()) {
        const QRect client = area->viewport()->rect();
        wanted.setWidth(std::min(wanted.width(), client.width()));
        wanted.setHeight(std::min(wanted.height(), client.height()));
        wanted.moveLeft(
            std::clamp(wanted.left(), client.left(), client.right() - wanted.width() + 1));
        wanted.moveTop(
            std::clamp(wanted.top(), client.top(), client.bottom() - wanted.height() + 1));
    }
    // Restores a maximised or minimised window first, so `setGeometry` applies to the normal
    // window.
    showNormal();
    setGeometry(wanted);
    // Stored directly too, because `RememberNormalGeometry` records nothing while the frame is
    // hidden.
    m_normal = wanted;
}

void ChildFrame::RememberNormalGeometry() {
    // A maximised or minimised geometry never overwrites the remembered rectangle, and a hidden
    // window keeps the one `SetFrameRect` stored.
    if (!isMaximized() && !isMinimized() && isVisible()) m_normal = geometry();
}

void ChildFrame::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    RememberNormalGeometry();
}

void ChildFrame::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    RememberNormalGeometry();
}

void ChildFrame::closeEvent(QCloseEvent* event) {
    // A calculation may be working on this document; it must not go from under it.
    if (IsKernelBusy()) {
        gKernelSession->CheckBusy();
        event->ignore();
        return;
    }
    // `SaveModified` is true when nothing needs saving, the user declined, or the save succeeded.
    if (!SaveModified()) {
        event->ignore();
        return;
    }
    // The base class accepts the event; with `WA_DeleteOnClose` the frame is then deleted.
    QMdiSubWindow::closeEvent(event);
}

void ChildFrame::RestoreTitleMark() {
    std::string title = m_host->GetTitle();
    // Acts only when the document is still modified and its title ends in a space: the space is
    // dropped and the modified flag set again.
    if (!m_document->IsModified() || title.empty() || title.back() != ' ') return;
    title.pop_back();
    m_host->SetTitle(title);
    m_document->SetModifiedFlag(true);
}

bool ChildFrame::DoSave(const std::string& path) {
    if (!m_document->OnSaveDocument(path)) {
        RestoreTitleMark();
        return false;
    }
    // The path name changes only after a successful write, so a failed Save As keeps the window's
    // old name.
    m_host->SetPathName(path);
    if (pathUsed) pathUsed(QString::fromStdString(path));
    return true;
}

bool ChildFrame::Save() {
    // An untitled document has no path, so Save turns into Save As and asks for one.
    if (m_host->GetPathName().empty()) return SaveAs();
    m_document->BlankTitleMark();
    return DoSave(m_host->GetPathName());
}

namespace {

// The file a path names, through symbolic links where it exists.
QString SameFileKey(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // `canonicalFilePath` is empty for a file that does not exist yet, so a new name is compared
    // by its absolute path.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

ChildFrame* ChildFrame::OtherWindowHolding(const std::string& path) const {
    QMdiArea* area = mdiArea();
    // Null when the frame is in no MDI area or the path is empty.
    if (area == nullptr || path.empty()) return nullptr;
    const QString wanted = SameFileKey(QString::fromStdString(path));
    for (QMdiSubWindow* window : area->subWindowList()) {
        auto* other = dynamic_cast<ChildFrame*>(window);
        // Skips subwindows of other types, this frame itself (so saving over its own file passes),
        // and untitled windows.
        if (other == nullptr || other == this || other->Host().GetPathName().empty()) continue;
        if (SameFileKey(QString::fromStdString(other->Host().GetPathName())) == wanted)
            return other;
    }
    return nullptr;
}

bool ChildFrame::SaveAs() {
    m_document->BlankTitleMark();
    std::string proposed = m_host->GetTitle();
    // Example: a title "Notes *" becomes "Notes", and then "Notes.tsy" because it has no dot; a
    // name that has a dot keeps it as it is.
    while (!proposed.empty() && (proposed.back() == ' ' || proposed.back() == '*'))
        proposed.pop_back();
    if (proposed.find('.') == std::string::npos) proposed += ".tsy";
    const std::optional<std::string> path =
        m_host->AskSaveFileName("tsy", proposed, kDocumentFilter);
    if (!path) {
        RestoreTitleMark();
        return false;
    }
    // Two windows of one file would each save over the other's work.
    if (ChildFrame* other = OtherWindowHolding(*path)) {
        m_host->ShowMessage(
            QStringLiteral("\"%1\" is open in the window \"%2\". Close that window first, or "
                           "save under another name.")
                .arg(QString::fromStdString(*path), other->windowTitle())
                .toStdString());
        RestoreTitleMark();
        return false;
    }
    return DoSave(*path);
}

bool ChildFrame::SaveModified() {
    if (!m_document->IsModified()) return true;
    // The question names a document: the user sees the one it is about (Exit asks for each).
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
    m_document->BlankTitleMark();
    std::string name = m_host->GetTitle();
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    const QString question =
        QStringLiteral("Save changes to %1?").arg(QString::fromStdString(name));
    const QMessageBox::StandardButton answer =
        askSaveChanges
            ? askSaveChanges(question)
            : QMessageBox::question(this, QStringLiteral("Tessary"), question,
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Cancel, a Yes whose save failed, and any other answer leave the title mark restored and
    // return false, which keeps the window open.
    if (answer == QMessageBox::No) return true;
    if (answer == QMessageBox::Yes && Save()) return true;
    RestoreTitleMark();
    return false;
}

void ChildFrame::Print() {
    QPrinter& printer = Printer();
    QPrintDialog dialog(&printer, this);
    // Nothing is printed when the print dialog is cancelled.
    if (dialog.exec() != QDialog::Accepted) return;
    std::vector<int32_t> cut;
    // `PrintDocumentView` returns the number of pages printed and fills `cut` with the pages on
    // which a formula was cut off; no page at all shows the failure message, and cut pages show
    // the other message.
    if (PrintDocumentView(*m_view, printer, &cut) == 0 && m_host)
        m_host->ShowMessage("The document could not be printed.");
    else if (!cut.empty() && m_host)
        m_host->ShowMessage(
            CutPagesMessage(QString::fromStdString(m_host->GetTitle()).trimmed(), cut)
                .toStdString());
}

void ChildFrame::PrintPreview() {
    QPrintPreviewDialog dialog(&Printer(), this);
    // Each `paintRequested` draws the whole document onto the preview's printer again.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { PrintDocumentView(*m_view, *printer); });
    // `previewMode` is told of the start before `exec` and of the end after it returns, whatever
    // the user did.
    if (previewMode) previewMode(true);
    dialog.exec();
    if (previewMode) previewMode(false);
}

QPrinter& ChildFrame::Printer() {
    if (sharedPrinter) return sharedPrinter();
    // Created on first use and kept, so this window's print settings last from one dialog to the
    // next.
    if (!m_printer) m_printer = std::make_unique<QPrinter>();
    return *m_printer;
}

bool ChildFrame::UpdateCommand(int32_t id, CommandState& state) {
    switch (id) {
    case cmd::kFileClose:
    case cmd::kFileSave:
    case cmd::kFileSaveAs:
    case cmd::kFilePrint:
    case cmd::kFilePrintPreview:
    case cmd::kPageNumbering:
        // These six commands are always enabled for an open document.
        state.enabled = true;
        return true;
    default:
        break;
    }
    for (int32_t exportId : kExports) {
        if (id == exportId) {
            state.enabled = m_document->IsExportEnabled(id);
            return true;
        }
    }
    // False for any other id: this frame does not handle it.
    return false;
}

void ChildFrame::RunCommand(int32_t id) {
    switch (id) {
    case cmd::kFileClose:
        // `close()` goes through `closeEvent`, so a busy kernel or a cancelled question can still
        // keep the window open.
        close();
        return;
    case cmd::kFileSave:
        // The results of Save and Save As are not used here; each one shows its own messages and
        // restores the title mark.
        Save();
        return;
    case cmd::kFileSaveAs:
        SaveAs();
        return;
    case cmd::kFilePrint:
        Print();
        return;
    case cmd::kFilePrintPreview:
        PrintPreview();
        return;
    case cmd::kPageNumbering:
        EditPageNumbering();
        return;
    default:
        break;
    }
    for (int32_t exportId : kExports)
        if (id == exportId) m_document->OnExport(id);
}

void ChildFrame::EditPageNumbering() {
    DocSettings& settings = m_document->GetSettings();
    // `numberPages` is stored as a byte, and any nonzero value counts as on.
    PageNumberingDialog dialog(settings.numberPages != 0, settings.firstPage, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const uint8_t numberPages = dialog.NumberPages() ? 1 : 0;
    const auto firstPage = static_cast<int16_t>(dialog.FirstPage());
    // When the dialog was accepted without a change, the document is not marked modified.
    if (numberPages == settings.numberPages && firstPage == settings.firstPage) return;
    settings.numberPages = numberPages;
    settings.firstPage = firstPage;
    // Both are stored in the document's file: a changed one is a change to save.
    m_document->SetModifiedFlag(true);
}
