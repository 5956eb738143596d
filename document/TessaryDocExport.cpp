// The export commands of the document: the proposed file name, the dry run that checks the
// formulas before anything is created, and the real pass written through a temporary file.

#include "document/CountStream.h"
#include "document/DocumentHost.h"
#include "document/DrawPort.h"
#include "document/ExportStream.h"
#include "document/ExportWriters.h"
#include "document/KernelSession.h"
#include "document/TessaryDoc.h"
#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

struct ExportCommand {
    int32_t id;
    const char* extension;
    const char* filter;
    bool windowDraw;
    bool dryRun;
};

constexpr ExportCommand kCommands[] = {
    {exportcmd::kLatex, "tex", "TeX files (*.tex) |*.tex||", true, false},
    {exportcmd::kTechExplorer, "tcx", "TechExplorer files (*.tcx) |*.tcx||", true, false},
    {exportcmd::kNotebook, "nb", "Oskaria Notebook files (*.nb) |*.nb||", false, true},
    {exportcmd::kMathML, "xml", "XML files (*.xml) |*.xml||", true, true},
    {exportcmd::kHtml, "htm", "HTML files (*.htm) |*.htm||", true, false},
};

constexpr int32_t kExportStep = 4096;

// A factory that claims a command but makes no writer for it fails the export.
template <typename Writer>
std::unique_ptr<Writer> Made(std::unique_ptr<Writer> writer) {
    if (!writer) throw platform::Exception("the export writer could not be made");
    return writer;
}

const ExportCommand* FindCommand(int32_t id) {
    for (const ExportCommand& command : kCommands)
        if (command.id == id) return &command;
    return nullptr;
}

// A short string's worth of UTF-8 text, cut at a character boundary.
std::string CutToShortString(const std::string& text) {
    if (text.size() <= 255) return text;
    size_t end = 255;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Begins drawing on the first view's window for a scope, where the command needs it.
class WindowDraw {
public:
    WindowDraw(DocumentHost& host, bool needed) : m_host(needed ? &host : nullptr) {
        if (m_host) m_host->BeginWindowDraw();
    }
    ~WindowDraw() {
        if (m_host) m_host->EndWindowDraw();
    }
    WindowDraw(const WindowDraw&) = delete;
    WindowDraw& operator=(const WindowDraw&) = delete;

private:
    DocumentHost* m_host;
};

} // namespace

bool CTessaryDoc::IsExportEnabled(int32_t command) const {
    const ExportWriterFactory* factory = gExportWriters.Get();
    if (!FindCommand(command) || !factory || !factory->Makes(command)) return false;
    return command != exportcmd::kNotebook || IsKernelConnected();
}

std::string CTessaryDoc::ProposeExportName(const std::string& title, int32_t command) {
    const ExportCommand* found = FindCommand(command);
    if (!found) return {};
    std::string name = title;
    // The modified mark, or the blank a cleared mark leaves, is no part of the name.
    if (!name.empty() && (name.back() == '*' || name.back() == ' ')) name.pop_back();
    const auto dot = name.find('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    name += '.';
    name += found->extension;
    if (command == exportcmd::kLatex) {
        name = CutToShortString(name);
        std::replace(name.begin(), name.end(), ' ', '_');
    }
    return name;
}

bool CTessaryDoc::OnExport(int32_t command) {
    const ExportCommand* found = FindCommand(command);
    if (!found || !IsExportEnabled(command)) return false;
    const std::optional<std::string> chosen = m_host.AskSaveFileName(
        found->extension, ProposeExportName(m_host.GetTitle(), command), found->filter);
    if (!chosen) return false;
    const std::string& path = *chosen;

    std::string title = platform::FileNameOf(path);
    const std::string directory = path.substr(0, path.size() - title.size());
    // Exports into one folder must not write over each other's pictures, which every format
    // numbers from 0 or 1: a picture's name is the chosen file's, every letter of it, with its
    // extension in place of the dot ("Week-htm0.png" beside "Week.htm").
    std::string extension = found->extension;
    if (const auto dot = title.rfind('.'); dot != std::string::npos && dot > 0) {
        if (dot + 1 < title.size()) extension = title.substr(dot + 1);
        title.erase(dot);
    }
    const std::string baseName = title + "-" + extension;
    ExportWriterFactory& factory = *gExportWriters.Get();

    // The picture files the real pass could not write, reported once it has ended, and those
    // it wrote, removed again when the export fails.
    PictureFailures pictures;
    std::vector<std::string> written;
    // The writer's pass; what it wrote is noted also when the pass fails.
    auto write = [&](auto& writer, auto&& pass) {
        try {
            auto result = pass();
            pictures = writer.GetPictureFailures();
            written = writer.GetWrittenPictures();
            return result;
        } catch (...) {
            written = writer.GetWrittenPictures();
            throw;
        }
    };
    // One pass of the command's writer over `stream`; the position of the first formula that
    // could not be converted, or nothing.
    auto runPass = [&](ByteStream& stream, bool images) -> std::optional<DocPos> {
        switch (command) {
        case exportcmd::kLatex:
        case exportcmd::kTechExplorer: {
            auto writer = Made(command == exportcmd::kLatex
                                   ? factory.MakeLatex(stream, baseName, directory)
                                   : factory.MakeTechExplorer(stream, baseName, directory));
            return write(*writer, [&] {
                m_body->WriteLatex(*writer);
                return std::optional<DocPos>();
            });
        }
        case exportcmd::kNotebook:
            return m_body->WriteNotebook(*Made(factory.MakeNotebook(stream)));
        case exportcmd::kMathML: {
            auto writer = Made(factory.MakeXhtml(stream, title, baseName, directory, images));
            return write(*writer, [&] { return m_body->WriteXhtml(*writer); });
        }
        default: {
            if (gDrawPort == nullptr) throw platform::Exception("no drawing layer to measure with");
            auto writer =
                Made(factory.MakeHtml(stream, title, baseName, directory,
                                      gDrawPort->GetColumnWidth(), gDrawPort->GetRightEdge()));
            return write(*writer, [&] {
                m_body->WriteHtml(*writer);
                return std::optional<DocPos>();
            });
        }
        }
    };

    WindowDraw draw(m_host, found->windowDraw);
    WaitCursor wait(m_host);
    // The formulas are checked before anything is created, so a failed check leaves no file
    // behind and an existing one as it was.
    std::optional<DocPos> bad;
    if (found->dryRun && !RunReported(path, true, DocumentHost::Prompt::FailedToSave, [&] {
            CountStream counter;
            bad = runPass(counter, false);
        }))
        return false;
    if (bad) {
        StopAtFormula(command, *bad);
        return false;
    }
    std::unique_ptr<platform::AtomicFile> file;
    if (!RunReported(path, true, DocumentHost::Prompt::InvalidFileName,
                     [&] { file = std::make_unique<platform::AtomicFile>(path); }))
        return false;
    // A formula the dry run passed can still fail in the real pass (the kernel gone since):
    // the export then stops before its file is put in place, as the dry run would have.
    std::optional<DocPos> late;
    const bool done = RunReported(path, true, DocumentHost::Prompt::FailedToSave, [&] {
        {
            ExportStream stream(file->GetFile(), kExportStep, kExportStep);
            late = runPass(stream, true);
            stream.Flush();
        }
        if (!late) file->Commit();
    });
    if (done && late) StopAtFormula(command, *late);
    if (!done || late) {
        // A failed export leaves nothing of itself: no page, and no pictures that no page names.
        for (const std::string& picture : written)
            ::unlink(picture.c_str());
        return false;
    }
    if (pictures.count > 0) m_host.ShowMessage(PictureFailureMessage(pictures));
    return true;
}

void CTessaryDoc::StopAtFormula(int32_t command, const DocPos& position) {
    // A kernel that went away on the way has said so already (the link's message); the
    // formula is not to blame.
    if (command == exportcmd::kNotebook && !IsKernelConnected()) return;
    ReportBadExpression(position);
}

std::string CTessaryDoc::PictureFailureMessage(const PictureFailures& failures) {
    const std::string count = std::to_string(failures.count);
    return "The document was exported, but " + count +
           (failures.count == 1 ? " picture file" : " picture files") +
           " could not be written.\nThe first was " + failures.first + ".";
}
