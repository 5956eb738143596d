/*
 * Writes the page markup that the HTML and XHTML writers share: escaped text and attributes, the
 * pre and list blocks that stay open across paragraphs, picture files, and the walk over a
 * paragraph that groups components into styled runs. The constructor fills a 512-entry escape
 * table once, and every character of text and code goes out through it. WriteParaContent writes
 * text characters at once, but holds a run of mathematics until its style closes and then hands it
 * to the subclass's CloseMath. Picture names come from the shortened base name and a counter.
 * SavePicture keeps the written paths, or counts failures and keeps the first path.
 */
#include "export/PageMarkup.h"

#include "document/CompList.h"
#include "document/LinkComp.h"
#include "document/ParaComp.h"
#include "document/PlotShape.h"
#include "document/RefComp.h"
#include "document/RefSource.h"
#include "document/TypeTag.h"
#include "export/ExportText.h"
#include "export/PictureFiles.h"
#include "mathbox/CharTable.h"
#include "platform/File.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <climits>

namespace {

// A picture for an empty stretch: one white pixel.
std::optional<QImage> DrawnOrBlank(const CompList& list, int32_t from, int32_t to) {
    // An empty stretch still gets a 1×1 white picture, because the caller has already written the
    // image element that names this file.
    if (from >= to) {
        QImage blank(1, 1, QImage::Format_RGB32);
        blank.fill(Qt::white);
        return blank;
    }
    return picturefiles::DrawListRange(list, from, to);
}

// A plot's picture area, as large as the plot shows it.
std::optional<QImage> PictureOf(PlotShape& plot) {
    const std::optional<PlotShape::ExportPicture> picture = plot.GetExportPicture();
    if (!picture) return std::nullopt;
    // A plot that reports a zero or negative size is drawn at least 1 pixel each way: a width of 0
    // becomes 1.
    return picturefiles::DrawPicture(picture->picture, std::max(1, picture->width),
                                     std::max(1, picture->height));
}

// Room after a picture's base name: the largest counter and ".png".
constexpr size_t kPictureNameRoom = 10 + 4;

} // namespace

// The base name is cut to NAME_MAX less kPictureNameRoom. That leaves room for a counter of up to
// 10 digits and ".png", so every picture name still fits.
PageMarkup::PageMarkup(ByteStream& stream, std::string title, const std::string& baseName,
                       std::string imageDirectory, bool images)
    : m_out(stream), m_baseName(platform::FitFileName(baseName, NAME_MAX - kPictureNameRoom)),
      m_title(std::move(title)), m_imageDirectory(std::move(imageDirectory)), m_images(images) {
    // Row r holds the escape for byte r & 255, and rows from 256 on use the math face. For
    // example, row 300 is byte 44 in the math face.
    for (size_t row = 0; row < m_escapes.size(); ++row)
        m_escapes[row] = EscapedMarkupChar(static_cast<uint8_t>(row & 255), row >= 256);
}

void PageMarkup::WriteRaw(std::string_view text) {
    m_out.PutBytes(text);
}

void PageMarkup::WriteTextAttribute(const char* name, const Str255& value) {
    WriteRaw(" ");
    WriteRaw(name);
    WriteRaw("=\"");
    WriteEscapedStr255(value);
    WriteRaw("\"");
}

void PageMarkup::WriteUtf8Attribute(const char* name, const std::string& value) {
    WriteRaw(" ");
    WriteRaw(name);
    WriteRaw("=\"");
    WriteEscapedUtf8(value);
    WriteRaw("\"");
}

// The pieces come out in order: a space, the name, `="`, the escaped value and the closing quote.
void PageMarkup::WriteEscapedUtf8(const std::string& text) {
    // A file's name may hold any bytes: each that begins no character reads as U+FFFD, and
    // `WriteEscapedChar` replaces the controls.
    for (const char32_t c : QString::fromStdString(text).toUcs4()) {
        // A character inside the 16-bit range goes through the shared character escaping. A
        // character beyond it becomes a decimal reference: U+1F600 is written as "&#128512;".
        if (c < 0x10000) {
            WriteEscapedChar(static_cast<char16_t>(c));
        } else {
            WriteRaw("&#");
            WriteRaw(std::to_string(static_cast<uint32_t>(c)));
            WriteRaw(";");
        }
    }
}

void PageMarkup::WriteSourceAttribute(const char* name, const std::string& fileName) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : fileName) {
        const auto byte = static_cast<uint8_t>(c);
        // Only letters, digits and "-._~" pass unchanged. Every other byte, including each byte of
        // a multibyte UTF-8 character, becomes %XX. A space becomes "%20", and the byte 0xC3
        // becomes "%C3".
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    // The encoded text holds only unreserved characters and '%', so it needs no further escaping
    // as an attribute value.
    WriteAttribute(name, encoded.c_str());
}

void PageMarkup::WriteEscapedUnicode(const std::u16string& text) {
    for (char16_t c : text)
        WriteEscapedChar(c);
}

void PageMarkup::ClosePre() {
    // The flag makes this a no-op when no pre block is open. Callers can therefore close blocks
    // before every paragraph without checking first.
    if (!m_preOpen) return;
    WriteRaw("</pre>\n");
    m_preOpen = false;
}

void PageMarkup::CloseList() {
    if (!m_listOpen) return;
    WriteRaw("</ol>\n");
    m_listOpen = false;
}

void PageMarkup::OpenList() {
    // Consecutive list items share one <ol>, since only the first one writes the opening tag.
    if (m_listOpen) return;
    WriteRaw("<ol>\n");
    m_listOpen = true;
}

void PageMarkup::WriteLinkElement(const Str255& target, const Str255& shown) {
    BeginStartTag(AnchorTag());
    WriteTextAttribute(HrefAttribute(), target);
    CloseStartTag();
    WriteEscapedStr255(shown);
    WriteEndTag(AnchorTag());
}

void PageMarkup::WritePlotTable(TextComp& comp, PlotShape& plot) {
    BeginStartTag("table");
    WriteAttribute("align", "center");
    WriteAttribute("border", "2");
    CloseStartTag();
    // Row 0 holds the plot's picture, and rows 1 to GetListCount hold the function lists. A plot
    // with 2 lists therefore gives 3 rows.
    for (int32_t row = 0; row <= comp.GetListCount(); ++row) {
        BeginStartTag("tr");
        WriteAttribute("align", "center");
        CloseStartTag();
        WriteStartTag("td");
        if (row == 0)
            WritePlotImage(plot);
        else
            WriteFunctionCell(*comp.GetList(row));
        WriteEndTag("td");
        WriteEndTag("tr");
    }
    WriteEndTag("table");
}

void PageMarkup::WriteListImage(CompList& list, int32_t from, int32_t to) {
    // The image element and its name come first whether or not pictures are saved. This keeps the
    // names and the counter the same with m_images on or off.
    const std::string file = WriteImageTag();
    if (m_images) SavePicture(file, DrawnOrBlank(list, from, to));
}

void PageMarkup::WritePlotImage(PlotShape& plot) {
    const std::string file = WriteImageTag();
    if (m_images) SavePicture(file, PictureOf(plot));
}

std::string PageMarkup::NextImageName() {
    // The counter is used and then advanced. With base "doc" and counter 1, the answer is "doc1"
    // and the counter becomes 2.
    return m_baseName + std::to_string(m_imageCounter++);
}

void PageMarkup::SavePicture(const std::string& fileName, const std::optional<QImage>& image) {
    const std::string path = m_imageDirectory + fileName;
    if (image && picturefiles::WritePng(path, *image)) {
        m_written.push_back(path);
        return;
    }
    // Both a picture that could not be drawn and one that could not be written count as failures.
    // Checking the count before it is incremented keeps only the first failing path.
    if (m_failures.count++ == 0) m_failures.first = path;
}

void PageMarkup::CloseStyle(int32_t style, bool heading, CompList& list, int32_t from, int32_t to,
                            bool structured, std::u16string& mathRun) {
    switch (style) {
    case exporttext::kItalic:
        WriteRaw("</i>");
        break;
    case exporttext::kBold:
        // Bold in a heading writes no tag, which matches OpenStyle.
        if (!heading) WriteRaw("</b>");
        break;
    case exporttext::kMath:
        CloseMath(list, from, to, structured, mathRun);
        // The buffered characters are cleared once CloseMath has used them, so the next math run
        // starts empty.
        mathRun.clear();
        break;
    case exporttext::kTypewriter:
        WriteRaw("</font>");
        break;
    default:
        break;
    }
}

void PageMarkup::OpenStyle(int32_t style, bool heading) {
    switch (style) {
    case exporttext::kItalic:
        WriteRaw("<i>");
        break;
    case exporttext::kBold:
        if (!heading) WriteRaw("<b>");
        break;
    case exporttext::kTypewriter:
        WriteRaw("<font face=\"courier\">");
        break;
    case exporttext::kMath:
        OpenMath();
        break;
    default:
        break;
    }
}

void PageMarkup::WriteCharOf(uint8_t code, int32_t face) {
    // The math face picks the upper half of the table. An escape of one byte goes out as a single
    // character.
    const std::string_view text = m_escapes[(face == kMathFontKind ? 256u : 0u) + code];
    if (text.size() == 1)
        m_out.PutChar(static_cast<uint8_t>(text[0]));
    else
        m_out.PutBytes(text);
}

// Text characters go out as they come (splitting a run of text changes no byte); a run of
// mathematics is held until it closes, since it becomes one picture or one formula. Links and
// references belong to the text around them: one that meets a run of mathematics ends it.
void PageMarkup::WriteParaContent(ParaComp& para, bool heading) {
    CompList& list = *para.GetList(1);
    int32_t style = exporttext::kPlain;
    int32_t mathStart = 1;
    bool structured = false;
    std::u16string mathRun;
    const int32_t count = list.GetCount();
    for (int32_t i = 1; i <= count; ++i) {
        TextComp& comp = *list.GetAt(i);
        // A character's face and code in one call: a page visits every character.
        GlyphKey glyph{};
        // One call both answers whether the component is a character and fills its face and code.
        const bool isChar = comp.GetGlyphKey(glyph);
        const TypeTag tag = isChar ? tags::Char : comp.GetTypeTag();
        const int32_t face = isChar ? glyph.face : comp.GetStyleId();
        // The common case first: a character that continues a run of text.
        if (isChar && style != exporttext::kMath && exporttext::StyleOfFace(face) == style) {
            WriteCharOf(glyph.code, face);
            continue;
        }
        // A link, reference or inline image belongs to the text around it. Inside mathematics it
        // switches to plain, which ends the run: with style kMath, next becomes kPlain. Any other
        // component takes the style of its face.
        const bool inText = !isChar && (exporttext::IsTextMaterial(comp) || IsInlineImage(comp));
        const int32_t next = inText ? (style == exporttext::kMath ? exporttext::kPlain : style)
                                    : exporttext::StyleOfFace(face);
        if (next != style) {
            // The old style is closed over the stretch mathStart to i (exclusive), so a math run
            // hands over exactly the components it covered before the new style opens.
            CloseStyle(style, heading, list, mathStart, i, structured, mathRun);
            style = next;
            mathStart = i;
            structured = false;
            OpenStyle(style, heading);
        }
        if (isChar) {
            if (style == exporttext::kMath)
                mathRun += exporttext::UnicodeOf(glyph.code, face);
            else
                WriteCharOf(glyph.code, face);
        } else if (tag == tags::Link) {
            const auto& link = static_cast<LinkComp&>(comp);
            WriteLinkElement(link.GetTarget(), link.GetShownText());
        } else if (tag == tags::Reference) {
            WriteEscapedStr255(static_cast<RefComp&>(comp).ShownLabel());
        } else if (inText) {
            // An inline image is drawn as its own one-component picture covering i to i+1.
            WriteListImage(list, i, i + 1);
        } else if (style == exporttext::kMath) {
            // Any other non-character inside a math run marks the run as structured, so the run
            // cannot be written from its characters alone.
            structured = true;
        }
    }
    // The last run is closed with count + 1, so it reaches the end of the list. A run that stays
    // plain writes nothing here.
    CloseStyle(style, heading, list, mathStart, count + 1, structured, mathRun);
}

void PageMarkup::WriteParaNumber(const ParaComp& para) {
    const RefSource* number = para.GetNumberSource();
    // A paragraph with no number source, or with an empty label, writes neither a number nor a
    // space.
    if (number == nullptr || number->GetLabel().View().empty()) return;
    WriteEscapedStr255(RefSource::Shown(number->GetLabel()));
    WriteRaw(" ");
}

void PageMarkup::WriteCodeContent(ParaComp& para) {
    // A code paragraph ends any open list. It opens pre only if pre is not already open, so
    // consecutive code paragraphs share one pre block.
    CloseList();
    if (!m_preOpen) {
        WriteRaw("<pre>\n");
        m_preOpen = true;
    }
    const CompList& list = *para.GetList(1);
    for (int32_t i = 1; i <= list.GetCount(); ++i) {
        const TextComp& comp = *list.GetAt(i);
        // Non-character components are skipped, so only the characters of a code paragraph reach
        // the page.
        if (!comp.IsNotChar()) WriteCharOf(comp.GetCharCode(), comp.GetStyleId());
    }
    NewLine();
}
