/*
 * ExportFactory turns export commands into writer objects that write to a caller's ByteStream.
 * Makes tells which commands are served: LaTeX, TechExplorer, MathML and HTML always, the notebook
 * only when m_convert tests true. MakeNotebook applies the same test and returns null otherwise,
 * so callers check Makes or the result. Every other Make function always returns a new writer,
 * owned by the caller, with its arguments passed through unchanged.
 */
#include "export/ExportServices.h"

#include "export/LatexFileWriter.h"
#include "export/PageWriters.h"

bool ExportFactory::Makes(int32_t command) const {
    switch (command) {
    case exportcmd::kLatex:
    case exportcmd::kTechExplorer:
    case exportcmd::kMathML:
    case exportcmd::kHtml:
        return true;
    case exportcmd::kNotebook:
        // The notebook export depends on the converter, so without it the command is reported as
        // not made.
        return static_cast<bool>(m_convert);
    default:
        return false;
    }
}

std::unique_ptr<LatexWriter> ExportFactory::MakeLatex(ByteStream& stream,
                                                      const std::string& baseName,
                                                      const std::string& imageDirectory) {
    return std::make_unique<LatexFileWriter>(stream, baseName, imageDirectory);
}

std::unique_ptr<LatexWriter> ExportFactory::MakeTechExplorer(ByteStream& stream,
                                                             const std::string& baseName,
                                                             const std::string& imageDirectory) {
    // TcxWriter is handed back through the LatexWriter interface, so TechExplorer output is driven
    // like LaTeX output.
    return std::make_unique<TcxWriter>(stream, baseName, imageDirectory);
}

std::unique_ptr<NotebookWriter> ExportFactory::MakeNotebook(ByteStream& stream) {
    if (!m_convert) return nullptr;
    // The writer receives the same converter that Makes tested.
    return std::make_unique<NotebookFileWriter>(stream, m_convert);
}

std::unique_ptr<XhtmlWriter> ExportFactory::MakeXhtml(ByteStream& stream, const std::string& title,
                                                      const std::string& baseName,
                                                      const std::string& imageDirectory,
                                                      bool images) {
    return std::make_unique<XhtmlFileWriter>(stream, title, baseName, imageDirectory, images);
}

std::unique_ptr<HtmlWriter> ExportFactory::MakeHtml(ByteStream& stream, const std::string& title,
                                                    const std::string& baseName,
                                                    const std::string& imageDirectory,
                                                    int32_t columnWidth, int32_t rightEdge) {
    // Column width and right edge go to the HTML writer unchanged; this factory does not check
    // their range.
    return std::make_unique<HtmlFileWriter>(stream, title, baseName, imageDirectory, columnWidth,
                                            rightEdge);
}
