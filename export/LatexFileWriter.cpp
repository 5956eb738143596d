#include "export/LatexFileWriter.h"

#include "document/DrawPort.h"
#include "document/RefSource.h"
#include "document/TextComp.h"
#include "export/ExportText.h"
#include "export/PictureFiles.h"
#include "expr/LinkString.h"
#include "expr/symbols/BuiltinNames.h"
#include "expr/symbols/SymbolTable.h"
#include "mathbox/CharTable.h"
#include "platform/Cp1252.h"
#include "platform/File.h"

#include <array>
#include <climits>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The symbol table writes Greek letters by name alone ("alpha "); every other row's form is
// written as it stands.
bool IsGreekName(std::string_view form) {
    static constexpr std::array<std::string_view, 35> kGreek = {
        "alpha",    "beta",  "gamma",    "delta", "epsilon", "varepsilon", "zeta",
        "eta",      "theta", "vartheta", "iota",  "kappa",   "lambda",     "mu",
        "nu",       "xi",    "pi",       "varpi", "rho",     "varrho",     "sigma",
        "varsigma", "tau",   "upsilon",  "phi",   "varphi",  "chi",        "psi",
        "omega",    "Gamma", "Delta",    "Theta", "Lambda",  "Xi",         "Pi"};
    static constexpr std::array<std::string_view, 5> kMoreGreek = {"Sigma", "Upsilon", "Phi", "Psi",
                                                                   "Omega"};
    while (!form.empty() && form.back() == ' ')
        form.remove_suffix(1);
    for (std::string_view name : kGreek)
        if (form == name) return true;
    for (std::string_view name : kMoreGreek)
        if (form == name) return true;
    return false;
}

bool IsAscii(const char* text) {
    for (; *text != '\0'; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80) return false;
    return true;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Text forms of the table that are no LaTeX text for their row's character: commands of math
// mode only, one LaTeX lacks, the forms that the rows of c cedilla and U circumflex carry for
// other characters, the dot accent the rows of A and a with ring carry (it prints a dot where
// the ring belongs) and the bar below the rows of the ordinal indicators carry (a letter on
// the line, not a raised one). Their characters go as UTF-8, which LaTeX sets as text.
bool IsTextForm(std::string_view form) {
    static constexpr std::array<std::string_view, 20> kNotText = {
        "\\dagger ", "\\bullet ", "\\pm ",  "\\mu ",       "\\leq ",   "\\geq ",   "\\delta ",
        "\\Sigma ",  "\\Pi ",     "\\pi ",  "\\smallint ", "\\Omega ", "\\Delta ", "\\partial",
        "\\cents ",  "??",        "\\.{A}", "\\.{a}",      "\\b{a}",   "\\b{o}"};
    for (std::string_view bad : kNotText)
        if (form == bad) return false;
    return true;
}

// Characters of the text that the default text encoding lacks and only the T1 encoding has:
// written as UTF-8, pdflatex stops at them ("unavailable in encoding OT1"), so each is taken
// from the T1 font by name. Null for every other character.
const char* T1OnlyForm(char16_t unicode) {
    switch (unicode) {
    case 0x00AB:
        return "\\UseTextSymbol{T1}{\\guillemotleft}";
    case 0x00BB:
        return "\\UseTextSymbol{T1}{\\guillemotright}";
    case 0x2039:
        return "\\UseTextSymbol{T1}{\\guilsinglleft}";
    case 0x203A:
        return "\\UseTextSymbol{T1}{\\guilsinglright}";
    case 0x201A:
        return "\\UseTextSymbol{T1}{\\quotesinglbase}";
    case 0x201E:
        return "\\UseTextSymbol{T1}{\\quotedblbase}";
    case 0x00D0:
        return "\\UseTextSymbol{T1}{\\DH}";
    case 0x00F0:
        return "\\UseTextSymbol{T1}{\\dh}";
    case 0x00DE:
        return "\\UseTextSymbol{T1}{\\TH}";
    case 0x00FE:
        return "\\UseTextSymbol{T1}{\\th}";
    default:
        return nullptr;
    }
}

// A text form as the page prints it: the default text font draws "<" and ">" as the inverted
// marks and "|" as a dash, so those three go by the commands that name them. It has no
// straight double quote either (that slot holds the closing quote, so "q" printed as a closing
// quote on both sides): the typewriter face has one, and "\tt" names it in both readers.
const char* PrintedAsShown(const char* form) {
    const std::string_view text(form);
    if (text == "<") return "\\textless ";
    if (text == ">") return "\\textgreater ";
    if (text == "|") return "\\textbar ";
    if (text == "\"") return "{\\tt \"}";
    return form;
}

// The table's text form, when it is ASCII LaTeX text for the byte's own character: the table
// is indexed by the stored character set, which lacks some cp1252 characters (the euro sign
// shares a row with infinity there). Null otherwise.
const char* TextFormOf(uint8_t code) {
    const CharInfo& info = CharInfoFor(code, 0);
    if (info.textForm[0] == '\0' || !IsAscii(info.textForm) || !IsTextForm(info.textForm))
        return nullptr;
    return TextCharUnicode(code) == platform::Cp1252ToUnicode(code) ? PrintedAsShown(info.textForm)
                                                                    : nullptr;
}

} // namespace

LatexFileWriter::LatexFileWriter(ByteStream& stream, const std::string& baseName,
                                 std::string imageDirectory)
    // Room for the counter's five digits and ".png".
    : m_out(stream), m_baseName(platform::FitFileName(TexFileName(baseName), NAME_MAX - (5 + 4))),
      m_imageDirectory(std::move(imageDirectory)) {}

std::string LatexFileWriter::TexFileName(const std::string& name) {
    // A "%" would end the line for TeX, "#" and "&" stop it, braces end the argument early, a
    // backslash starts a command, "~" is an active character, a double quote is graphicx's own.
    static constexpr std::string_view kReserved = "%#&{}\\$^_~\"+";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : name) {
        const auto byte = static_cast<uint8_t>(c);
        if (kReserved.find(c) == std::string_view::npos && byte >= 0x20 && byte != 0x7F) {
            out += c;
        } else {
            out += '+';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// ---- Output -------------------------------------------------------------------------------------

LatexFileWriter::Tail LatexFileWriter::TailOf(std::string_view text) {
    size_t end = text.size();
    const bool ended = end > 0 && text[end - 1] == ' ';
    if (ended) --end;
    size_t start = end;
    while (start > 0 && IsLetter(text[start - 1]))
        --start;
    if (start == end) return Tail::kOther;
    // Letters after a backslash that another escapes (TeX's line break) begin no control word.
    size_t backslashes = 0;
    while (backslashes < start && text[start - 1 - backslashes] == '\\')
        ++backslashes;
    if (backslashes % 2 == 0) return Tail::kOther;
    return ended ? Tail::kEndedControlWord : Tail::kControlWord;
}

bool LatexFileWriter::FormsLigature(char before, char after) {
    switch (after) {
    case '-':
        return before == '-';
    case '`':
        return before == '`' || before == '!' || before == '?';
    case '\'':
        return before == '\'';
    default:
        return false;
    }
}

void LatexFileWriter::Put(std::string_view text) {
    if (text.empty()) return;
    if (m_tail != Tail::kOther) {
        // A letter would run into a bare control word, and TeX would skip a blank after either
        // kind, which matters in text only: mathematics spaces itself.
        if (m_tail == Tail::kControlWord && IsLetter(text.front()))
            Emit(" ");
        else if (text.front() == ' ' && m_currentMode != kMath)
            Emit("{}");
    } else if (m_currentMode != kMath && !m_verbatim && FormsLigature(m_last, text.front())) {
        // Two characters that the text font would join into one glyph ("---" into a dash,
        // "!`" into an inverted mark) are kept apart, as the document shows them; a form that
        // is such a ligature itself ("--" for the en dash) comes in one piece.
        Emit("{}");
    }
    Emit(text);
    m_tail = TailOf(text);
    m_last = text.back();
}

void LatexFileWriter::Emit(std::string_view text) {
    if (m_held)
        m_held->append(text);
    else
        m_out.PutBytes(text);
}

void LatexFileWriter::HoldDisplay() {
    m_held.emplace();
    m_brokenNumber = false;
}

bool LatexFileWriter::PutHeldDisplay(const char* open, bool numbered) {
    const std::string body = m_held ? std::move(*m_held) : std::string();
    m_held.reset();
    const bool paragraph = m_brokenNumber;
    m_brokenNumber = false;
    // The body was written after what came before the display, which both openings end as
    // that did: with a character that is no letter, or a blank the mathematics ignores.
    Emit(paragraph ? "\\begin{center}$\\displaystyle " : open);
    Emit(body);
    // The number, at the right of the last line, as the equation's own counter gives it.
    if (paragraph)
        Put(numbered ? "$\\hskip 0pt plus 1filll\\refstepcounter{equation}(\\theequation)" : "$");
    return paragraph;
}

void LatexFileWriter::Flush() {
    m_out.Flush();
}

void LatexFileWriter::FlushPending() {
    if (m_pending.empty()) return;
    if (m_pendingNumber) return WriteNumber();
    if (m_currentMode == kMath) {
        const int32_t index = LookupBuiltinName(m_pending.c_str());
        const SymbolRow* row = index != 0 ? BuiltinSymbol(index) : nullptr;
        if (row != nullptr && row->latex[0] != '\0') {
            // One piece, so that the output's end is seen as the control word it is.
            PutRaw(SymbolForm(*row));
            m_pending.clear();
            // A name set as an operator or a word (\sin, "or") brings its own room: the
            // letters after it get no thin space, as a Greek letter's do.
            if (!IsGreekName(row->latex)) m_runState = 0;
            return;
        }
    }
    Put(m_pending);
    m_pending.clear();
}

std::string LatexFileWriter::SymbolForm(const SymbolRow& row) {
    return IsGreekName(row.latex) ? "\\" + std::string(row.latex) : std::string(row.latex);
}

// A number at the formula's outer level that is longer than many a line may break between any
// two of its characters, as the screen breaks it; a break costs more than one after a relation
// or an operator, so TeX takes it only where the line runs out of room inside the number. The
// file's lines stay short, as TeX reads no line past its buffer: mathematics takes the line end
// for a blank, which it ignores.
void LatexFileWriter::WriteNumber() {
    const std::string number = std::move(m_pending);
    m_pending.clear();
    m_pendingNumber = false;
    if (number.size() < kBreakableNumber || m_depth > 0) return Put(number);
    std::string broken;
    broken.reserve(number.size() * 14);
    for (size_t i = 0; i < number.size(); ++i) {
        if (i > 0) broken += i % 64 == 0 ? "\\penalty1000\n" : "\\penalty1000 ";
        broken += number[i];
    }
    Put(broken);
    m_brokenNumber = true;
}

void LatexFileWriter::WriteRaw(const char* text) {
    FlushPending();
    PutRaw(text);
}

void LatexFileWriter::WriteInt(int32_t value) {
    FlushPending();
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    PutRaw(text);
}

void LatexFileWriter::PutKey(const RefSource& label) {
    PutRaw(label.GetLatexKey().GetCString());
}

void LatexFileWriter::WriteLabel(const RefSource* label) {
    if (const char* key = NewLabelKey(label)) PutRaw("\\label{" + std::string(key) + "} ");
}

const char* LatexFileWriter::NewLabelKey(const RefSource* label) {
    if (!HasNumber(label)) return nullptr;
    const auto [at, added] = m_labels.insert(label->GetLatexKey().GetCString());
    return added ? at->c_str() : nullptr;
}

bool LatexFileWriter::HasNumber(const RefSource* label) {
    if (label == nullptr) return false;
    const NumberRecord& number = label->GetNumber();
    return number.section > 0 || number.equation > 0 || number.list > 0;
}

void LatexFileWriter::WriteTextChars(const Str255& text) {
    FlushPending();
    std::string utf8;
    // Form by form, so that a blank after a control word is kept.
    for (int i = 0; i < text.GetLength(); ++i) {
        if (const char* form = TextFormOf(text.GetAt(i))) {
            Put(form);
        } else {
            utf8.clear();
            exporttext::AppendUtf8(utf8, exporttext::UnicodeOf(text.GetAt(i), 0));
            Put(utf8);
        }
    }
}

// ---- Modes --------------------------------------------------------------------------------------

void LatexFileWriter::SetMode(int32_t mode) {
    const int32_t d = m_depth;
    const int32_t p = m_paragraphMode;
    const int32_t c = m_currentMode;
    // Close what the current mode opened.
    if (d == 0 && p == kMath) {
        if (c != kMath) PutRaw("}");
    } else if (d == 0) {
        if (c == kMath)
            PutRaw("$\\/");
        else if (c != p)
            PutRaw("}");
    } else if (c != kMath) {
        PutRaw("}");
    }
    // Open the new one.
    bool braced = false;
    if (d > 0 || p == kMath) {
        if (mode != kMath) {
            PutRaw("\\mbox{");
            braced = true;
        }
    } else if (mode == kMath) {
        PutRaw("$");
    } else if (mode != p) {
        PutRaw("{");
        if (mode == kRoman)
            PutRaw("\\rm ");
        else
            braced = true;
    }
    if (braced) {
        if (mode == kBold) PutRaw("\\bf ");
        if (mode == kEmphasis) PutRaw("\\em ");
        if (mode == kTypewriter) PutRaw("\\tt ");
    }
    m_currentMode = mode;
}

int32_t LatexFileWriter::TextModeHere() const {
    if (m_currentMode != kMath) return m_currentMode;
    return m_paragraphMode != kMath ? m_paragraphMode : kRoman;
}

void LatexFileWriter::CloseGroup() {
    FlushPending();
    if (m_currentMode != m_paragraphMode) {
        PutRaw(m_currentMode == kMath ? "$" : "}");
        m_currentMode = m_paragraphMode;
    }
}

void LatexFileWriter::BeginGroup(bool brace) {
    if (brace) WriteRaw("{");
    m_currentMode = kMath;
    m_runState = 0;
    ++m_depth;
}

void LatexFileWriter::EndGroup(bool brace) {
    FlushPending();
    if (m_currentMode != kMath) {
        PutRaw("}");
        m_currentMode = kMath;
    }
    if (brace) PutRaw("}");
    --m_depth;
}

// ---- Characters ---------------------------------------------------------------------------------

namespace {

// What a character writes: its form and its class.
struct CharForm {
    std::string form;
    CharClass charClass = CC_OTHER;
};

// A form from the table when it is ASCII; otherwise (no form, or one in the table's own byte
// set) the character's Unicode as UTF-8, unless it is a control, which LaTeX has no use for.
std::string FormOrUtf8(const char* form, uint8_t code, int32_t face) {
    if (form[0] != '\0' && IsAscii(form)) return form;
    std::string out;
    const char16_t unicode = exporttext::UnicodeOf(code, face);
    if (unicode >= 0x20 && unicode != 0xFFFD) exporttext::AppendUtf8(out, unicode);
    return out;
}

// Math forms of the table that do not compile in math mode ("\~" is an accent of text, and
// "\therefore" a command of a package the export does not load) or print another character
// there (the ligatures of text become minus signs and quotes).
bool IsMathForm(std::string_view form) {
    static constexpr std::array<std::string_view, 6> kNotMath = {"\\~{ }", "?`",  "!`",
                                                                 "--",     "---", "\\therefore"};
    for (std::string_view bad : kNotMath)
        if (form == bad) return false;
    return true;
}

// Characters that math mode writes by a command of its own, where the table has none that
// compiles: by their Unicode. Null for every other character.
const char* MathOnlyForm(char16_t unicode) {
    switch (unicode) {
    case u'~':
        return "\\sim ";
    case 0x2234: // therefore: three dots, two below and one above
        return "\\mathrel{.\\kern-0.08em\\raise0.55ex\\hbox{.}\\kern-0.08em.}";
    default:
        return nullptr;
    }
}

// The form of a character in math mode or in a text mode; the face matters only as the math
// face or another. Made once for every byte: the export writes each character of a document
// through it. Every form of math mode compiles there: a character without a math form that
// text has goes as that text in an "\mbox".
const CharForm& FormOf(uint8_t code, bool mathFace, bool math) {
    static const std::vector<CharForm> table = [] {
        std::vector<CharForm> rows(4 * 256);
        // The text rows of the text faces first: math mode borrows from them.
        for (int32_t inMath = 0; inMath < 2; ++inMath)
            for (int32_t isMathFace = 0; isMathFace < 2; ++isMathFace)
                for (int32_t c = 0; c < 256; ++c) {
                    const auto byte = static_cast<uint8_t>(c);
                    const int32_t face = isMathFace != 0 ? kMathFontKind : 0;
                    const CharInfo& info = CharInfoFor(byte, face);
                    CharForm& row = rows[static_cast<size_t>((inMath * 2 + isMathFace) * 256 + c)];
                    row.charClass = info.charClass;
                    if (inMath != 0) {
                        const char16_t unicode = exporttext::UnicodeOf(byte, face);
                        const std::optional<uint8_t> text = platform::UnicodeToCp1252(unicode);
                        // The math form is that of the math font's character at the row; a
                        // text face's byte finds the row of its character in the stored set,
                        // where the math font may hold another (e acute's row holds Pi, and the
                        // euro sign's row is infinity's).
                        const uint8_t index =
                            isMathFace != 0 ? MathCharIndex[byte] : TextCharIndex[byte];
                        const bool ownRow = InternalUnicode(index) == unicode;
                        if (ownRow && IsAscii(info.mathForm) && info.mathForm[0] != '\0' &&
                            IsMathForm(info.mathForm)) {
                            row.form = info.mathForm;
                        } else if (const char* own = MathOnlyForm(unicode)) {
                            row.form = own;
                        } else if (text && !rows[*text].form.empty()) {
                            row.form = "\\mbox{" + rows[*text].form + "}";
                        }
                    } else if (isMathFace != 0) {
                        row.form = FormOrUtf8(PrintedAsShown(info.textForm), byte, face);
                    } else {
                        const char* text = TextFormOf(byte);
                        if (text == nullptr) text = T1OnlyForm(exporttext::UnicodeOf(byte, face));
                        row.form = FormOrUtf8(text != nullptr ? text : "", byte, face);
                    }
                }
        return rows;
    }();
    return table[static_cast<size_t>(((math ? 2 : 0) + (mathFace ? 1 : 0)) * 256 + code)];
}

// A digit, or a point within a number.
bool IsNumberForm(std::string_view form, bool inNumber) {
    return form.size() == 1 && ((form[0] >= '0' && form[0] <= '9') || (inNumber && form[0] == '.'));
}

} // namespace

void LatexFileWriter::WriteForm(std::string_view form) {
    FlushPending();
    Put(form);
}

void LatexFileWriter::WriteComponentChar(TextComp& comp, bool alignMode) {
    if (m_verbatim) {
        if (!comp.IsNotChar()) exporttext::AppendUtf8(m_codeLine, exporttext::UnicodeOf(comp));
        return;
    }
    const int32_t face = comp.GetStyleId();
    // Asked once per character: the writer's time goes to characters. No character is text
    // material, so only the other components are asked whether they are.
    const bool isChar = !comp.IsNotChar();
    const int32_t style = isChar || !exporttext::IsTextMaterial(comp)
                              ? exporttext::StyleOfFace(face)
                              : TextModeHere();
    if (style != m_currentMode) {
        FlushPending();
        SetMode(style);
        m_runState = 0;
    }
    if (!isChar) {
        FlushPending();
        comp.WriteLatex(*this);
        m_runState = 0;
        return;
    }
    const bool math = m_currentMode == kMath;
    const CharForm& form = FormOf(comp.GetCharCode(), face == kMathFontKind, math);
    if (math && IsNumberForm(form.form, m_pendingNumber)) {
        if (!m_pendingNumber) FlushPending();
        m_pendingNumber = true;
        m_pending += form.form;
        m_runState = 0;
        return;
    }
    if (form.charClass == CC_LETTER) {
        if (m_pendingNumber) FlushPending();
        if (math) {
            if (m_runState == 2) WriteForm("\\,");
            m_runState = 1;
        }
        m_pending += form.form;
        return;
    }
    if (math) {
        if (form.charClass == CC_SPACE && m_runState == 1)
            m_runState = 2;
        else if (form.charClass != CC_SPACE)
            m_runState = 0;
    }
    if (math && alignMode && form.charClass == CC_RELATION) {
        WriteForm(" & ");
        WriteForm(form.form);
        WriteForm(" & ");
        return;
    }
    WriteForm(form.form);
}

// ---- Document -----------------------------------------------------------------------------------

void LatexFileWriter::WriteHeader(bool numberPages, int32_t firstPage) {
    PutRaw("\\documentclass{article}\n\\usepackage{amsfonts}\n\\usepackage{eucal}\n"
           "\\usepackage{graphicx}\n\\begin{document}\n");
    if (!numberPages) {
        PutRaw("\\pagestyle{empty}\n");
    } else if (firstPage != 1) {
        PutRaw("\\setcounter{page}{");
        WriteInt(firstPage);
        PutRaw("}\n");
    }
}

void LatexFileWriter::EndDocument() {
    CloseBlocks();
    WriteRaw("\\end{document}");
    NewLine();
    Flush();
}

void LatexFileWriter::BeginParagraph(int32_t kind, const RefSource* number, bool leadingWhite) {
    switch (kind) {
    case ParaStyle::kTitle:
        return BeginTitle();
    case ParaStyle::kSection:
        return BeginSection();
    case ParaStyle::kHeading:
        return BeginSubsection();
    case ParaStyle::kListEntry:
        return BeginListItem(number);
    case ParaStyle::kPlainEquation:
        return BeginDisplayMath();
    case ParaStyle::kNumberedEquation:
        BeginEquation();
        return;
    case ParaStyle::kSourceCode:
        return BeginVerbatim();
    default:
        return BeginParagraph(leadingWhite);
    }
}

void LatexFileWriter::EndParagraph(int32_t kind, const RefSource* number) {
    switch (kind) {
    case ParaStyle::kTitle:
        return EndTitle();
    case ParaStyle::kSection:
        return EndSection(number);
    case ParaStyle::kHeading:
        return EndHeading();
    case ParaStyle::kListEntry:
        return EndListItem(number);
    case ParaStyle::kPlainEquation:
        return EndDisplayMath();
    case ParaStyle::kNumberedEquation:
        return EndEquation(number);
    case ParaStyle::kSourceCode:
        // The verbatim block stays open for the next code paragraph.
        return EndCodeLine();
    default:
        return EndParagraph();
    }
}

// ---- Blocks -------------------------------------------------------------------------------------

void LatexFileWriter::BeginTitle() {
    CloseBlocks();
    // A title starts from roman text like any paragraph, whatever the one before left.
    m_depth = 0;
    m_paragraphMode = m_currentMode = kRoman;
    m_runState = 0;
    PutRaw("\\vskip 1in\n\\begin{center}\n{\\Huge ");
}

void LatexFileWriter::EndTitle() {
    CloseGroup();
    PutRaw("}\n\\end{center}\n\\vskip 1in\n");
}

void LatexFileWriter::BeginSection() {
    CloseBlocks();
    m_depth = 0;
    m_paragraphMode = m_currentMode = kBold;
    m_runState = 0;
    PutRaw("\\section{");
}

void LatexFileWriter::EndSection(const RefSource* label) {
    CloseGroup();
    PutRaw("}\n");
    WriteLabel(label);
}

void LatexFileWriter::BeginSubsection() {
    CloseBlocks();
    m_depth = 0;
    m_paragraphMode = m_currentMode = kBold;
    m_runState = 0;
    PutRaw("\\subsection*{");
}

void LatexFileWriter::EndHeading() {
    CloseGroup();
    PutRaw("}\n");
}

void LatexFileWriter::BeginParagraph(bool indented) {
    CloseBlocks();
    m_depth = 0;
    m_paragraphMode = m_currentMode = kRoman;
    m_runState = 0;
    PutRaw(indented ? "\\par\n" : "\\par\\noindent\n");
}

void LatexFileWriter::EndParagraph() {
    CloseGroup();
    NewLine();
}

void LatexFileWriter::BeginListItem(const RefSource* label) {
    EndVerbatim();
    m_depth = 0;
    m_paragraphMode = m_currentMode = kRoman;
    m_runState = 0;
    if (!m_listOpen) {
        PutRaw("\\begin{enumerate}\n");
        m_listOpen = true;
    }
    PutRaw("\\item ");
    WriteLabel(label);
}

void LatexFileWriter::EndListItem(const RefSource*) {
    CloseGroup();
    NewLine();
}

int32_t LatexFileWriter::BeginEquation() {
    CloseBlocks();
    m_depth = 0;
    HoldDisplay();
    m_runState = 0;
    m_paragraphMode = m_currentMode = kMath;
    return kMath;
}

void LatexFileWriter::EndEquation(const RefSource* label) {
    CloseGroup();
    const bool paragraph = PutHeldDisplay("\\begin{equation}", true);
    WriteLabel(label);
    PutRaw(paragraph ? "\\end{center}\n" : "\\end{equation}\n");
}

void LatexFileWriter::BeginEqnarray() {
    CloseBlocks();
    m_depth = 0;
    PutRaw("\\begin{eqnarray*}");
    m_runState = 0;
    m_paragraphMode = m_currentMode = kMath;
}

void LatexFileWriter::EndEqnarray() {
    CloseGroup();
    PutRaw("\\end{eqnarray*}\n");
}

void LatexFileWriter::BeginDisplayMath() {
    CloseBlocks();
    m_depth = 0;
    HoldDisplay();
    m_runState = 0;
    m_paragraphMode = m_currentMode = kMath;
}

void LatexFileWriter::EndDisplayMath() {
    CloseGroup();
    PutRaw(PutHeldDisplay("\\[", false) ? "\\end{center}\n" : "\\]\n");
}

void LatexFileWriter::BeginVerbatim() {
    if (m_verbatim) return;
    FlushPending();
    EndList();
    m_verbatim = true;
}

void LatexFileWriter::EndVerbatim() {
    if (!m_verbatim) return;
    if (!m_codeLine.empty()) EndCodeLine();
    CloseVerbatimBlock();
    m_verbatim = false;
}

void LatexFileWriter::CloseVerbatimBlock() {
    if (!m_blockOpen) return;
    PutRaw("\\end{verbatim}\n");
    m_blockOpen = false;
}

namespace {

// The characters that may delimit \verb: none is a letter, a blank or the star of its variant.
constexpr std::string_view kVerbDelimiters = "|!+=/:;.,-@?'\"<>()[]`0123456789";

// `text` (one line, UTF-8) as \verb pieces, each delimited by a character it does not hold.
std::string VerbPieces(std::string_view text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        // The piece grows while some delimiter is still free of it.
        std::string used;
        size_t end = start;
        for (; end < text.size(); ++end) {
            const char c = text[end];
            if (kVerbDelimiters.find(c) != std::string_view::npos &&
                used.find(c) == std::string::npos) {
                if (used.size() + 1 == kVerbDelimiters.size()) break;
                used += c;
            }
        }
        char delimiter = '|';
        for (char candidate : kVerbDelimiters)
            if (used.find(candidate) == std::string::npos) {
                delimiter = candidate;
                break;
            }
        out += "\\verb";
        out += delimiter;
        out.append(text.substr(start, end - start));
        out += delimiter;
        start = end;
    }
    return out;
}

} // namespace

// A code line goes into the verbatim block as typed, unless it holds the block's own end,
// which would close the block there and hand the rest of the line to TeX as commands (a
// shared document could make its reader's TeX read files or run programs). Such a line is
// printed outside the block instead, through \verb, which prints every character as it is.
void LatexFileWriter::EndCodeLine() {
    const std::string line = std::move(m_codeLine);
    m_codeLine.clear();
    if (line.find("\\end{verbatim}") == std::string::npos) {
        if (!m_blockOpen) PutRaw("\\begin{verbatim}\n");
        m_blockOpen = true;
        Put(line);
        NewLine();
        return;
    }
    CloseVerbatimBlock();
    size_t from = 0;
    while (from <= line.size()) {
        size_t end = line.find_first_of("\r\n", from);
        if (end == std::string::npos) end = line.size();
        PutRaw("\\par\\noindent");
        PutRaw(end > from ? VerbPieces(std::string_view(line).substr(from, end - from))
                          : std::string("\\mbox{}"));
        from = end + 1;
    }
    PutRaw("\\par\n");
}

void LatexFileWriter::EndList() {
    if (!m_listOpen) return;
    PutRaw("\\end{enumerate}\n");
    m_listOpen = false;
}

void LatexFileWriter::CloseBlocks() {
    FlushPending();
    EndList();
    EndVerbatim();
}

// ---- Components ---------------------------------------------------------------------------------

// A reference prints as the screen shows it, its brackets and marks around the number, which
// \ref takes from the label so that the two agree. A reference into another document has no
// label in this file: its shown text.
void LatexFileWriter::WriteReference(const RefSource& target, bool otherDocument) {
    const Str255 shown = RefSource::Shown(target.FormatLabel(otherDocument));
    const std::string_view text = shown.View();
    const size_t number = text.find_first_of("0123456789");
    if (otherDocument || number == std::string_view::npos) return WriteTextChars(shown);
    size_t end = number;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
        ++end;
    WriteTextChars(Str255(text.substr(0, number)));
    WriteRaw("\\ref{");
    PutKey(target);
    PutRaw("}");
    WriteTextChars(Str255(text.substr(end)));
}

void LatexFileWriter::WriteLink(const Str255&, const Str255& shown) {
    WriteTextChars(shown);
}

std::string LatexFileWriter::NextImageName() {
    ++m_imageCounter;
    return m_baseName + std::to_string(m_imageCounter);
}

void LatexFileWriter::NoteFailure(const std::string& path) {
    if (m_failures.count++ == 0) m_failures.first = path;
}

// Pictures go as PNG files, which every TeX of today reads, drawn at the drawing layer's
// resolution; the TechExplorer dialect writes the same files.
void LatexFileWriter::WriteImage(int32_t width, int32_t height, const PictureBytes* picture) {
    const std::string name = NextImageName() + ".png";
    WriteRaw("\\includegraphics[width=");
    WriteInt(width);
    WriteRaw("pt,height=");
    WriteInt(height);
    WriteRaw("pt]{");
    WriteRaw(name.c_str());
    WriteRaw("}");
    if (picture != nullptr) WritePictureFile(name, width, height, *picture);
}

void LatexFileWriter::WritePictureFile(const std::string& fileName, int32_t width, int32_t height,
                                       const PictureBytes& picture) {
    const int32_t x = gDrawPort.Get() ? gDrawPort->GetResolutionX() : 96;
    const int32_t y = gDrawPort.Get() ? gDrawPort->GetResolutionY() : 96;
    const std::string path = m_imageDirectory + fileName;
    if (picturefiles::WritePicturePng(path, picture, PixelsOf(width, x), PixelsOf(height, y)))
        m_written.push_back(path);
    else
        NoteFailure(path);
}

int32_t LatexFileWriter::PixelsOf(int32_t points, int32_t dpi) {
    const int64_t pixels = int64_t{points} * dpi / 72;
    return pixels < 1 ? 1 : pixels > 32767 ? 32767 : static_cast<int32_t>(pixels);
}

// ---- TechExplorer -------------------------------------------------------------------------------

void TcxWriter::WriteHeader(bool, int32_t) {
    PutRaw("\\documentstyle{article}\n\\begin{document}\n");
}

void TcxWriter::EndSection(const RefSource* label) {
    CloseGroup();
    if (const char* key = NewLabelKey(label)) {
        PutRaw("}\\label{");
        PutRaw(key);
    }
    PutRaw("}\n");
}

void TcxWriter::EndEquation(const RefSource* label) {
    CloseGroup();
    if (PutHeldDisplay("\\begin{equation}", true)) {
        // The label within the paragraph, where the counter it names was stepped.
        if (const char* key = NewLabelKey(label)) {
            PutRaw("\\label{");
            PutRaw(key);
            PutRaw("}");
        }
        PutRaw("\\end{center}\n");
        return;
    }
    if (const char* key = NewLabelKey(label)) {
        PutRaw("\\end{equation}\\label{");
        PutRaw(key);
        PutRaw("}");
    } else {
        PutRaw("\\end{equation}");
    }
    NewLine();
}

void TcxWriter::BeginListItem(const RefSource*) {
    LatexFileWriter::BeginListItem(nullptr);
}

void TcxWriter::EndListItem(const RefSource* label) {
    CloseGroup();
    if (const char* key = NewLabelKey(label)) {
        PutRaw("\\label{");
        PutRaw(key);
        PutRaw("}");
    }
    NewLine();
}

void TcxWriter::WriteImage(int32_t width, int32_t height, const PictureBytes* picture) {
    const std::string name = NextImageName() + ".png";
    WriteRaw("\\includegraphics{");
    WriteRaw(name.c_str());
    WriteRaw("}");
    if (picture != nullptr) WritePictureFile(name, width, height, *picture);
}

void TcxWriter::WriteReference(const RefSource& target, bool otherDocument) {
    WriteRaw("\\labelLink{");
    PutKey(target);
    PutRaw("}{");
    WriteTextChars(RefSource::Shown(target.FormatLabel(otherDocument)));
    PutRaw("}");
}

namespace {

// A link's address as the viewer reads it: quotes, ampersands, angle brackets, the characters
// TeX reserves and those beyond ASCII as character references. So TeX reads the argument
// whole: a "%" would comment out the rest of the line, a brace end the argument early, a
// backslash start a command.
std::string EscapedAddress(const Str255& target) {
    static constexpr std::string_view kTexReserved = "%#{}\\$^_~";
    std::string escaped;
    for (int i = 0; i < target.GetLength(); ++i) {
        const char16_t code = exporttext::UnicodeOf(target.GetAt(i), 0);
        switch (code) {
        case '"':
            escaped += "&quot;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            if (code < 128 && kTexReserved.find(static_cast<char>(code)) == std::string_view::npos)
                escaped += static_cast<char>(code);
            else
                escaped += "&#" + std::to_string(code) + ";";
        }
    }
    return escaped;
}

} // namespace

void TcxWriter::WriteLink(const Str255& target, const Str255& shown) {
    WriteRaw("\\docLink{");
    PutRaw(EscapedAddress(target));
    PutRaw("}{");
    WriteTextChars(shown);
    PutRaw("}");
}
