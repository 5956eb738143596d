/*
 * Forms every MathML tag, attribute, fence and escaped character on top of the one WriteRaw output
 * a subclass supplies. A start tag with attributes takes three calls: BeginStartTag or
 * BeginEmptyTag leaves its closing mark pending, WriteAttribute adds each attribute, and
 * CloseStartTag writes the pending mark. Fences keep a stack of close marks, so nested BeginFenced
 * and EndFenced calls pair from the inside out. Escaping a whole document byte by byte reads a
 * 512-row table that is built once by running WriteEscapedChar on every byte of both faces, so the
 * table and the method give the same text.
 */
#include "expr/MathMLWriter.h"

#include "expr/LinkString.h"
#include "expr/NumberText.h"
#include "mathbox/CharTable.h"
#include "platform/Cp1252.h"

#include <array>
#include <cstring>

// Math-face bytes go through the math font's index to an internal code and then to Unicode;
// text-face bytes are read as cp1252.
char16_t MarkupCharUnicode(uint8_t code, bool mathFace) {
    const char16_t unicode =
        mathFace ? InternalUnicode(MathCharIndex[code]) : platform::Cp1252ToUnicode(code);
    const bool control =
        (unicode < 0x20 && unicode != '\t' && unicode != '\n' && unicode != '\r') ||
        (unicode >= 0x7F && unicode < 0xA0);
    return control ? u'\uFFFD' : unicode;
}

namespace {

// "&#65533;" is the longest escape.
struct EscapedChar {
    char text[9];
    uint8_t length;
};

} // namespace

std::string_view EscapedMarkupChar(uint8_t code, bool mathFace) {
    // Rows 0-255 text face, 256-511 math face.
    static const auto table = [] {
        // The function-local static is built on first use, and the language runs that construction
        // once even when callers arrive together.
        std::array<EscapedChar, 512> rows{};
        for (int face = 0; face < 2; ++face)
            for (int byte = 0; byte < 256; ++byte) {
                StringMathMLWriter one;
                one.WriteEscapedChar(MarkupCharUnicode(static_cast<uint8_t>(byte), face == 1));
                const std::string& text = one.Text();
                EscapedChar& row = rows[static_cast<size_t>(face * 256 + byte)];
                // Each escape fits the nine bytes; the stored length, not a terminator, marks
                // where it ends.
                std::memcpy(row.text, text.data(), text.size());
                row.length = static_cast<uint8_t>(text.size());
            }
        return rows;
    }();
    // Math-face bytes index the upper half: math byte 0x41 reads row 321.
    const EscapedChar& row = table[(mathFace ? 256u : 0u) + code];
    return {row.text, row.length};
}

void MathMLWriter::WriteStartTag(const char* name) {
    WriteRaw("<");
    WriteRaw(name);
    WriteRaw(">");
}

void MathMLWriter::BeginStartTag(const char* name) {
    WriteRaw("<");
    WriteRaw(name);
    // The mark is only stored here. Attributes must come between this call and CloseStartTag,
    // which writes it.
    m_pendingEnd = ">";
}

void MathMLWriter::BeginEmptyTag(const char* name) {
    WriteRaw("<");
    WriteRaw(name);
    m_pendingEnd = " />";
}

void MathMLWriter::WriteAttribute(const char* name, const char* value) {
    WriteRaw(" ");
    WriteRaw(name);
    WriteRaw("=\"");
    WriteRaw(value);
    WriteRaw("\"");
}

void MathMLWriter::CloseStartTag() {
    WriteRaw(m_pendingEnd);
}

void MathMLWriter::WriteEndTag(const char* name) {
    WriteRaw("</");
    WriteRaw(name);
    WriteRaw(">");
}

void MathMLWriter::BeginFenced(const char* open, const char* close) {
    WriteStartTag("mrow");
    WriteElement("mo", open);
    m_fenceCloses.push_back(close);
}

void MathMLWriter::EndFenced() {
    // With no fence open, only the mrow closes and no close mark is written.
    if (!m_fenceCloses.empty()) {
        WriteElement("mo", m_fenceCloses.back());
        m_fenceCloses.pop_back();
    }
    WriteEndTag("mrow");
}

void MathMLWriter::WriteLong(int32_t value) {
    WriteRaw(FormatInteger(value));
}

void MathMLWriter::WriteReal(double value) {
    // The export reads its numbers from the document's own digits, up to nine characters of
    // them into a double (3.0605751 shown at precision 8, or typed): six digits would change
    // the number the document shows.
    WriteRaw(FormatRealWhole(value));
}

void MathMLWriter::WriteEscapedChar(char16_t code) {
    // Controls become U+FFFD here as well, so a caller passing a raw code point meets the same
    // rule as MarkupCharUnicode.
    if ((code < 0x20 && code != '\t' && code != '\n' && code != '\r') ||
        (code >= 0x7F && code < 0xA0))
        code = u'\uFFFD';
    switch (code) {
    case '"':
        WriteRaw("&quot;");
        return;
    case '&':
        WriteRaw("&amp;");
        return;
    case '<':
        WriteRaw("&lt;");
        return;
    case '>':
        WriteRaw("&gt;");
        return;
    default:
        break;
    }
    // Anything beyond ASCII becomes a decimal reference: U+2061 is written "&#8289;".
    if (code >= 128) {
        WriteRaw("&#");
        WriteRaw(FormatInteger(code));
        WriteRaw(";");
        return;
    }
    const char c = static_cast<char>(code);
    WriteRaw(std::string_view(&c, 1));
}

void MathMLWriter::WriteEscapedStr255(const Str255& text) {
    WriteEscapedText(text.View());
}

void MathMLWriter::WriteEscapedText(std::string_view text) {
    for (const char c : text)
        WriteRaw(EscapedMarkupChar(static_cast<uint8_t>(c), false));
}

void MathMLWriter::WriteEscapedMathText(std::string_view text) {
    for (const char c : text)
        WriteRaw(EscapedMarkupChar(static_cast<uint8_t>(c), true));
}

void MathMLWriter::WriteNumber(std::string_view text) {
    // A text of exactly 50 characters still fits a single mn element.
    if (text.size() <= kNumberRowLength) return WriteElement("mn", text);
    BeginStartTag("mtable");
    WriteAttribute("columnalign", "left");
    CloseStartTag();
    // A 120-character number gives rows of 50, 50 and 20 characters; substr clamps the last row to
    // what is left.
    for (size_t at = 0; at < text.size(); at += kNumberRowLength) {
        WriteStartTag("mtr");
        // Browsers take the column's alignment from the cell's style alone.
        BeginStartTag("mtd");
        WriteAttribute("style", "text-align: left");
        CloseStartTag();
        WriteElement("mn", text.substr(at, kNumberRowLength));
        WriteEndTag("mtd");
        WriteEndTag("mtr");
    }
    WriteEndTag("mtable");
}

void MathMLWriter::WriteElement(const char* name, std::string_view text) {
    WriteStartTag(name);
    WriteRaw(text);
    WriteEndTag(name);
}
