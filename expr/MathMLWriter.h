#pragma once

// The markup primitives that expression nodes write MathML with. The XHTML export implements
// the one raw output; everything else is formed here, so every writer escapes and formats the
// same way. Numbers never depend on the locale.

#include "document/Str255.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The Unicode of a character byte for markup: text-face bytes are cp1252, math-face bytes the
// math font's own codes. A control (other than tab, line feed and carriage return) becomes
// U+FFFD: XML refuses controls, even as references.
char16_t MarkupCharUnicode(uint8_t code, bool mathFace);
// That character as `MathMLWriter::WriteEscapedChar` writes it; from a table made once, for the
// exports that write every character of a document.
std::string_view EscapedMarkupChar(uint8_t code, bool mathFace);

// The characters the nodes write that have no key of their own. Every character beyond ASCII
// goes as a numeric reference ("&#8289;"), never by entity name: a reader takes the names only
// from the MathML DTD, which the page names but no file beside it holds.
namespace mathml {
inline constexpr char16_t kApplyFunction = 0x2061;
inline constexpr char16_t kInvisibleTimes = 0x2062;
inline constexpr char16_t kDotOperator = 0x22C5;
inline constexpr char16_t kPlusMinus = 0x00B1;
inline constexpr char16_t kIntegral = 0x222B;
inline constexpr char16_t kPartial = 0x2202;
inline constexpr char16_t kRightArrow = 0x2192;
inline constexpr char16_t kOverBar = 0x00AF;
// The room TeX leaves between a function's name and the letters around it.
inline constexpr const char* kThinSpace = "0.1667em";
} // namespace mathml

class MathMLWriter {
public:
    virtual ~MathMLWriter() = default;

    // Bytes as they stand.
    virtual void WriteRaw(std::string_view text) = 0;

    void NewLine() { WriteRaw("\n"); }
    // "<name>"
    void WriteStartTag(const char* name);
    // "<name"; the ">" is pending until CloseStartTag.
    void BeginStartTag(const char* name);
    // "<name"; the " />" is pending until CloseStartTag.
    void BeginEmptyTag(const char* name);
    // A blank, the name, "=" and the value in double quotes.
    void WriteAttribute(const char* name, const char* value);
    void CloseStartTag();
    // "</name>"
    void WriteEndTag(const char* name);
    // A fence: an "mrow" whose first and last children are the two marks as "mo" elements.
    // Browsers draw that (and stretch the marks to the content); an "mfenced" element they do
    // not draw at all. The close mark waits for the matching EndFenced; fences nest.
    void BeginFenced(const char* open, const char* close);
    void EndFenced();
    // The comma between the items of a fence that holds several.
    void WriteFenceSeparator() { WriteElement("mo", ","); }
    void WriteLong(int32_t value);
    // The fewest digits that read back as the value (`FormatRealWhole`), so that a number of
    // seven or eight digits keeps them all.
    void WriteReal(double value);
    // Markup characters as entities, codes of 128 and above as decimal references, controls
    // as U+FFFD.
    void WriteEscapedChar(char16_t code);
    // Text-font (cp1252) bytes.
    void WriteEscapedStr255(const Str255& text);
    void WriteEscapedText(std::string_view text);
    // Math-font bytes (symbol names), each through the math font's character.
    void WriteEscapedMathText(std::string_view text);

    // A number's characters: one "mn" element, or, for a number longer than a line of a page
    // holds, rows of `kNumberRowLength` characters, the last row shorter, one above the other
    // in a table, as the screen breaks a long number into lines. A browser breaks no line
    // inside mathematics.
    static constexpr size_t kNumberRowLength = 50;
    void WriteNumber(std::string_view text);

    // An element holding raw text: "<name>text</name>".
    void WriteElement(const char* name, std::string_view text);

private:
    const char* m_pendingEnd = ">";
    std::vector<const char*> m_fenceCloses; // the open fences' close marks, innermost last
};

// Collects MathML in a string.
class StringMathMLWriter final : public MathMLWriter {
public:
    void WriteRaw(std::string_view text) override { m_text += text; }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};
