/*
 * Implements the HTML and XHTML page writers, one call per paragraph kind, on top of PageMarkup.
 * Most block writers first close any open pre and list blocks and then wrap WriteParaContent in
 * their element. List items keep the list open, and code paragraphs keep pre open. HTML draws
 * equations and structured math runs as PNG pictures, and writes plain math runs as italic text.
 * XHTML writes math runs and equations as MathML through WriteMath, which parses each stretch and
 * records the first failure. WriteHeader must come first and EndDocument last, since EndDocument
 * closes the open blocks and flushes the buffered output.
 */
#include "export/PageWriters.h"

#include "document/CompList.h"
#include "document/ParaComp.h"
#include "document/PlotShape.h"
#include "document/TypeTag.h"
#include "export/ExportText.h"

#include <memory>

namespace {

void WriteBlock(PageMarkup& page, const char* open, const char* close) {
    page.WriteRaw(open);
    page.WriteRaw(close);
}

} // namespace

// ---- HTML ---------------------------------------------------------------------------------------

HtmlFileWriter::HtmlFileWriter(ByteStream& stream, std::string title, const std::string& baseName,
                               std::string imageDirectory, int32_t columnWidth, int32_t rightEdge)
    : PageMarkup(stream, std::move(title), baseName, std::move(imageDirectory), true),
      m_firstWidth(std::to_string(static_cast<int16_t>(columnWidth))),
      m_secondWidth(std::to_string(static_cast<int16_t>(rightEdge))) {}

void HtmlFileWriter::WriteHeader() {
    // HTML picture names start counting at 0, whereas PageMarkup's counter starts at 1.
    SetImageCounter(0);
    WriteRaw("<HTML>\n<HEAD>\n<TITLE>");
    // The title is UTF-8, so it goes through the UTF-8 escaping.
    WriteEscapedUtf8(Title());
    WriteRaw("</TITLE>\n</HEAD>\n<BODY BGCOLOR=\"FFFFFF\" TEXT=\"000000\" LINK=\"0000FF\">\n"
             "<BASEFONT SIZE=\"+3\">\n");
}

void HtmlFileWriter::EndDocument() {
    // Open pre or list blocks are closed before the body ends. The flush then writes out whatever
    // the buffer still holds.
    CloseBlocks();
    WriteRaw("</body>\n</html>");
    Flush();
}

void HtmlFileWriter::WriteHeading1(ParaComp& para) {
    CloseBlocks();
    WriteRaw("<h1 align=\"CENTER\">");
    // A heading passes true, so bold runs inside it write no <b> tags.
    WriteParaContent(para, true);
    WriteBlock(*this, "</h1>", "\n");
}

void HtmlFileWriter::WriteHeading2(ParaComp& para) {
    CloseBlocks();
    WriteRaw("<h2>");
    // Of the headings, only the second level writes the paragraph's number before its text.
    WriteParaNumber(para);
    WriteParaContent(para, true);
    WriteBlock(*this, "</h2>", "\n");
}

void HtmlFileWriter::WriteHeading3(ParaComp& para) {
    CloseBlocks();
    WriteRaw("<h3>");
    WriteParaContent(para, true);
    WriteBlock(*this, "</h3>", "\n");
}

void HtmlFileWriter::WriteTextPara(ParaComp& para) {
    CloseBlocks();
    WriteRaw("<p>");
    WriteParaContent(para, false);
    WriteBlock(*this, "</p>", "\n");
}

void HtmlFileWriter::WriteListItem(ParaComp& para) {
    // Only pre is closed here. The list is kept open, or opened, so that successive items fall
    // inside one <ol>.
    ClosePre();
    OpenList();
    WriteRaw("<li>");
    WriteParaContent(para, false);
    WriteBlock(*this, "</li>", "\n");
}

void HtmlFileWriter::WriteCodePara(ParaComp& para) {
    WriteCodeContent(para);
}

void HtmlFileWriter::WriteEquationTable(ParaComp& para, const Str31* label) {
    // Only pre is closed, so an open list stays open around the equation table.
    ClosePre();
    WriteRaw("<p><table><tr>");
    BeginStartTag("td");
    WriteAttribute("width", m_firstWidth.c_str());
    CloseStartTag();
    WriteRaw("<p align=\"CENTER\">");
    CompList& list = *para.GetList(1);
    // The whole first list, from child 1 to count + 1 (exclusive), is drawn as one picture.
    WriteListImage(list, 1, list.GetCount() + 1);
    WriteRaw("</p></td>");
    BeginStartTag("td");
    WriteAttribute("width", m_secondWidth.c_str());
    CloseStartTag();
    WriteRaw("<p align=\"Right\">");
    // The short label is widened to Str255 so that it can use the same escaping as other document
    // text. Without a label, the cell gets a non-breaking space so it is not empty.
    if (label != nullptr)
        WriteEscapedStr255(Str255(label->View()));
    else
        WriteRaw("&nbsp;");
    WriteRaw("</p></td></tr></table></p>\n");
}

void HtmlFileWriter::WriteNumberedEquation(ParaComp& para, const Str31& label) {
    WriteEquationTable(para, &label);
}

void HtmlFileWriter::WriteDisplayEquation(ParaComp& para) {
    WriteEquationTable(para, nullptr);
}

void HtmlFileWriter::WriteImageParagraph(ParaComp& para) {
    CloseBlocks();
    CompList& list = *para.GetList(1);
    // When the first child is a plot, the paragraph becomes the plot table. Otherwise the whole
    // list is drawn as one picture inside a bordered table.
    if (PlotShape* plot = AsPlot(list.GetAt(1))) {
        WriteRaw("<p>");
        WritePlotTable(*list.GetAt(1), *plot);
        WriteRaw("</p>\n");
        return;
    }
    WriteRaw("<p><TABLE ALIGN=\"CENTER\" BORDER=\"2\"><TR><TD>");
    WriteListImage(list, 1, list.GetCount() + 1);
    WriteRaw("</TD></TR></TABLE></p>\n");
}

std::string HtmlFileWriter::WriteImageTag() {
    // The source holds the percent-encoded name with ".png", and the same name goes back to the
    // caller for SavePicture.
    const std::string name = NextImageName() + ".png";
    BeginStartTag("img");
    WriteSourceAttribute("SRC", name);
    CloseStartTag();
    return name;
}

void HtmlFileWriter::WriteFunctionCell(CompList& list) {
    WriteListImage(list, 1, list.GetCount() + 1);
}

void HtmlFileWriter::CloseMath(CompList& list, int32_t from, int32_t to, bool structured,
                               const std::u16string& text) {
    // A run that contains a math structure is drawn as a picture of its stretch. A run of
    // characters only is written as italic text from the characters gathered during the walk.
    if (structured) {
        WriteListImage(list, from, to);
        return;
    }
    WriteRaw("<i>");
    WriteEscapedUnicode(text);
    WriteRaw("</i>");
}

// ---- XHTML --------------------------------------------------------------------------------------

XhtmlFileWriter::XhtmlFileWriter(ByteStream& stream, std::string title, const std::string& baseName,
                                 std::string imageDirectory, bool images)
    : PageMarkup(stream, std::move(title), baseName, std::move(imageDirectory), images) {}

void XhtmlFileWriter::WriteHeader() {
    WriteRaw("<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
             "Strict//EN\" \"mathml.dtd\">\n");
    BeginStartTag("html");
    // The root element carries the XHTML namespace.
    WriteAttribute("xmlns", kXhtmlNamespace);
    CloseStartTag();
    WriteRaw("\n<head>\n<title>");
    WriteEscapedUtf8(Title());
    WriteRaw("</title>\n</head>\n<body bgcolor=\"#FFFFFF\">\n");
}

void XhtmlFileWriter::EndDocument() {
    CloseBlocks();
    WriteRaw("</body>\n</html>");
    Flush();
}

void XhtmlFileWriter::WriteHeading1(ParaComp& para) {
    CloseBlocks();
    WriteRaw("<h1 align=\"Center\">");
    WriteParaContent(para, true);
    WriteBlock(*this, "</h1>", "\n");
}

void XhtmlFileWriter::WriteHeading2(ParaComp& para) {
    CloseBlocks();
    WriteRaw("<h2>");
    WriteParaNumber(para);
    WriteParaContent(para, true);
    WriteBlock(*this, "</h2>", "\n");
}

void XhtmlFileWriter::WriteHeading3(ParaComp& para) {
    CloseBlocks();
    WriteRaw("<h3>");
    WriteParaContent(para, true);
    WriteBlock(*this, "</h3>", "\n");
}

void XhtmlFileWriter::WriteTextPara(ParaComp& para) {
    CloseBlocks();
    WriteRaw("<p>");
    WriteParaContent(para, false);
    WriteBlock(*this, "</p>", "\n");
}

void XhtmlFileWriter::WriteListItem(ParaComp& para) {
    ClosePre();
    OpenList();
    WriteRaw("<li>");
    WriteParaContent(para, false);
    WriteBlock(*this, "</li>", "\n");
}

void XhtmlFileWriter::WriteCodePara(ParaComp& para) {
    WriteCodeContent(para);
}

void XhtmlFileWriter::WriteMathElement(CompList& list) {
    // OpenMath writes the namespaced math start tag, and the whole list from 1 to count + 1 goes
    // inside it.
    OpenMath();
    WriteMath(list, 1, list.GetCount() + 1);
    WriteRaw("</math>");
}

void XhtmlFileWriter::WriteDisplayEquation(ParaComp& para) {
    CloseBlocks();
    WriteRaw("<p align=\"center\">");
    WriteMathElement(*para.GetList(1));
    WriteRaw("</p>\n");
}

void XhtmlFileWriter::WriteNumberedEquation(ParaComp& para, const Str31& label) {
    CloseBlocks();
    // The equation sits in the middle cell of a 10/80/10 table. The left cell holds a non-breaking
    // space, and the right cell holds the label.
    WriteRaw("<p><table><tr><td width=\"10%\"><p>&#160;</p></td><td width=\"80%\">"
             "<p align=\"center\">");
    WriteMathElement(*para.GetList(1));
    WriteRaw("</p></td><td width=\"10%\"><p align=\"Right\">");
    WriteEscapedStr255(Str255(label.View()));
    WriteRaw("</p></td></tr></table></p>\n");
}

void XhtmlFileWriter::WriteImageParagraph(ParaComp& para) {
    CloseBlocks();
    CompList& list = *para.GetList(1);
    // Plots and other pictures follow the same choice as in HTML, with lowercase, centered markup.
    if (PlotShape* plot = AsPlot(list.GetAt(1))) {
        WriteRaw("<p align=\"center\">");
        WritePlotTable(*list.GetAt(1), *plot);
        WriteRaw("</p>\n");
        return;
    }
    WriteRaw("<p><table align=\"center\" border=\"2\"><tr><td>");
    WriteListImage(list, 1, list.GetCount() + 1);
    WriteRaw("</td></tr></table></p>\n");
}

std::string XhtmlFileWriter::WriteImageTag() {
    const std::string name = NextImageName();
    // The source is the name with ".png". The alt text is the bare name, escaped as text. The
    // answer includes ".png", so SavePicture writes exactly the file that the source names.
    BeginEmptyTag("img");
    WriteSourceAttribute("src", name + ".png");
    WriteUtf8Attribute("alt", name);
    CloseStartTag();
    return name + ".png";
}

bool XhtmlFileWriter::IsInlineImage(const TextComp& comp) const {
    // Metafiles and plots among the text become images of their own. In WriteParaContent they
    // therefore end a math run instead of joining it.
    return comp.GetTypeTag() == tags::Metafile || comp.IsPlot();
}

void XhtmlFileWriter::OpenMath() {
    BeginStartTag("math");
    WriteAttribute("xmlns", kMathNamespace);
    CloseStartTag();
}

void XhtmlFileWriter::CloseMath(CompList& list, int32_t from, int32_t to, bool,
                                const std::u16string&) {
    // The gathered characters and the structured flag are not used: the stretch is parsed again
    // from the list, and the math start tag was already written by OpenMath.
    WriteMath(list, from, to);
    WriteRaw("</math>");
}

void XhtmlFileWriter::WriteMath(CompList& list, int32_t from, int32_t to) {
    for (const exporttext::ParsedStretch& piece :
         exporttext::ParsePieces(list, from, to, m_firstFailure, exporttext::References::kLabels)) {
        // A piece with a parse tree writes itself as MathML. A piece without one goes out as its
        // text in an mtext element.
        if (piece.tree) {
            piece.tree->WriteMathML(*this);
        } else {
            WriteStartTag("mtext");
            WriteEscapedUnicode(*piece.text);
            WriteEndTag("mtext");
        }
    }
}
