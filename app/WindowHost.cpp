/*
 * Implements the document host for one document window and its child frame. It keeps the title,
 * path and modified flag. Title changes make the frame refresh its caption. Messages and save or
 * load errors go to the callback given at construction. The yes/no question and the save dialog
 * first try the public test hooks and fall back to real Qt dialogs. Drawing, selection and body
 * requests are forwarded to the frame's view, and placement requests to the frame itself.
 */
#include "app/WindowHost.h"

#include "app/ChildFrame.h"
#include "app/TessaryView.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

WindowHost::WindowHost(ChildFrame& frame, std::function<void(const QString&)> message)
    : m_frame(frame), m_message(std::move(message)) {}

void WindowHost::SetTitle(const std::string& title) {
    // The title is stored before the frame is refreshed, so the refresh runs with the new title
    // already in place.
    m_title = title;
    UpdateFrameCounts();
}

void WindowHost::UpdateFrameCounts() {
    m_frame.RefreshTitle();
}

void WindowHost::SetPathName(const std::string& path) {
    m_path = path;
    // Only the file name becomes the title: the path "/docs/a.tex" gives the title "a.tex".
    SetTitle(QFileInfo(QString::fromStdString(path)).fileName().toStdString());
}

void WindowHost::ShowMessage(const std::string& text) {
    // Without a callback the message is dropped.
    if (m_message) m_message(QString::fromStdString(text));
}

bool WindowHost::AskYesNo(const std::string& question) {
    const QString text = QString::fromStdString(question);
    // A set test hook answers instead of the box, and the box's default button is No.
    if (askYesNo) return askYesNo(text);
    return QMessageBox::question(&m_frame, QStringLiteral("Tessary"), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// Builds a heading for the prompt, then a newline and the exception's text: FailedToOpen for
// "a.tex" gives the heading "Failed to open document "a.tex"." above it.
QString SaveLoadErrorText(const std::string& path, const platform::Exception& error,
                          DocumentHost::Prompt prompt) {
    const QString name = QString::fromStdString(path);
    QString head;
    switch (prompt) {
    case DocumentHost::Prompt::InvalidFileName:
        head = QStringLiteral("The file name \"%1\" cannot be used.").arg(name);
        break;
    case DocumentHost::Prompt::FailedToOpen:
        head = QStringLiteral("Failed to open document \"%1\".").arg(name);
        break;
    case DocumentHost::Prompt::FailedToSave:
        head = QStringLiteral("Failed to save document \"%1\".").arg(name);
        break;
    }
    return head + QLatin1Char('\n') + QString::fromStdString(error.what());
}

void WindowHost::ReportSaveLoadError(const std::string& path, const platform::Exception& error,
                                     bool, Prompt prompt) {
    // The saving flag is ignored here, because the prompt alone picks the heading.
    if (m_message) m_message(SaveLoadErrorText(path, error, prompt));
}

std::optional<std::string> WindowHost::AskSaveFileName(const std::string& extension,
                                                       const std::string& proposedName,
                                                       const std::string& filter) {
    // The hook sees only the proposed name, not the extension or the filter.
    if (askSaveFileName) return askSaveFileName(proposedName);
    // The stored filters read "TeX files (*.tex) |*.tex||": the part before the bar names it.
    const QString shown = QString::fromStdString(filter.substr(0, filter.find('|'))).trimmed();
    QFileDialog dialog(&m_frame, QString(), SaveDialogStart(proposedName), shown);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromStdString(extension));
    // A cancelled dialog, or one with no file chosen, yields no name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

QString WindowHost::SaveDialogStart(const std::string& proposedName) const {
    const QString name = QString::fromStdString(proposedName);
    // A saved document's copies and exports go beside it, not wherever the program started.
    if (m_path.empty() || QFileInfo(name).isAbsolute()) return name;
    // With the path "/docs/a.tex", the proposed name "a.pdf" becomes "/docs/a.pdf".
    return QFileInfo(QString::fromStdString(m_path)).absoluteDir().filePath(name);
}

void WindowHost::BeginWaitCursor() {
    // Qt stacks override cursors, so each call here needs a matching EndWaitCursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
void WindowHost::EndWaitCursor() {
    QApplication::restoreOverrideCursor();
}

// The view keeps the count of the drawings on its image, so that a resize waits for them.
void WindowHost::BeginWindowDraw() {
    m_frame.View()->BeginWindowDraw();
}

void WindowHost::EndWindowDraw() {
    m_frame.View()->EndWindowDraw();
}

Rect WindowHost::GetFramePlacement() const {
    return m_frame.GetFrameRect();
}

void WindowHost::SetFramePlacement(const Rect& placement) {
    m_frame.SetFrameRect(placement);
}

void WindowHost::SelectPosition(const DocPos& position) {
    m_frame.View()->SelectPosition(position);
}

void WindowHost::ShowBody() {
    m_frame.View()->TakeBody();
}
