// What the LaTeX export prints, read back from the typeset page: every row of the symbol table
// as the screen shows the symbol, answers joined by "or", and numbers longer than a line,
// broken as the screen breaks them with every digit in its place.

#include "document/RefComp.h"
#include "export/ExportText.h"
#include "export/tests/TypesetLatex.h"
#include "expr/MathMLWriter.h"
#include "expr/symbols/SymbolTable.h"
#include "mathbox/CharTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace exporttest {
namespace {

using Style = ParaStyle;

// The three kinds of mathematics a formula stands in.
constexpr int32_t kMathStyles[] = {Style::kParagraph, Style::kPlainEquation,
                                   Style::kNumberedEquation};

std::string WithoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

// The characters the screen draws for a row, each through the math font, without blanks.
std::string ShownText(const SymbolRow& row) {
    std::string out;
    for (const char* c = row.display; *c != '\0'; ++c)
        exporttext::AppendUtf8(out,
                               MarkupCharUnicode(MathDisplayCode(static_cast<uint8_t>(*c)), true));
    return WithoutBlanks(out);
}

// Printed text with the characters the fonts name otherwise than the screen does read as the
// screen's: the increment, ohm and micro signs are the Greek letters, the minus sign is the
// minus, and a slash laid over an equals sign is the sign for unequal.
std::string Readable(std::string text) {
    const std::pair<const char*, const char*> same[] = {{"\u2206", "\u0394"},
                                                        {"\u2126", "\u03A9"},
                                                        {"\u00B5", "\u03BC"},
                                                        {"\u2212", "-"},
                                                        {"\u0338=", "\u2260"}};
    for (const auto& [printed, shown] : same)
        for (size_t at = text.find(printed); at != std::string::npos; at = text.find(printed, at))
            text.replace(at, std::string_view(printed).size(), shown);
    return text;
}

// The page's lines that begin with `marker`, what follows the marker on each.
std::vector<std::string> LinesAfter(const std::string& page, const std::string& marker) {
    std::vector<std::string> found;
    for (size_t at = page.find("\n" + marker); at != std::string::npos;
         at = page.find("\n" + marker, at + 1)) {
        const size_t from = at + 1 + marker.size();
        found.push_back(page.substr(from, page.find('\n', from) - from));
    }
    return found;
}

// Every row's LaTeX form, as the export writes it for a word that names the row, compiles in
// inline mathematics, a display and a numbered equation, and prints the characters the screen
// shows for the row ("or" once printed as "or ,false").
TEST_F(TypesetLatexTest, EverySymbolRowPrintsWhatTheScreenShows) {
    // Forms whose glyphs the page's text reads back by other names than the screen's
    // characters: the large operators of the display fonts, and the script letters.
    const std::vector<int32_t> unreadable = {54, 83, 95, 282, 284};
    StringStream out;
    LatexFileWriter header(out, base, dir);
    header.WriteHeader(false, 1);
    header.Flush();
    latex = out.text;
    for (int32_t r = 0; r < kSymbolRowCount; ++r) {
        const std::string form = LatexFileWriter::SymbolForm(*BuiltinSymbol(r));
        const std::string marker = "\\mbox{R" + std::to_string(r) + ":}";
        latex += "\\par\\noindent " + marker + " $" + form + "$\n";
        latex += "\\[" + marker + form + "\\]\n";
        latex += "\\begin{equation}" + marker + form + "\\end{equation}\n";
    }
    latex += "\\end{document}\n";

    if (TypesetLatex("export-latex-symbol-rows.png").empty())
        GTEST_SKIP() << "pdflatex or gs is not installed";
    EXPECT_EQ(log.find("Overfull"), std::string::npos) << log;
    const std::optional<std::vector<Glyph>> words = WordsOf("doc.pdf", dir);
    if (!words) GTEST_SKIP() << "pdftotext is not installed";
    std::string page = "\n";
    for (const TypesetLine& line : LinesOf(*words))
        page += Readable(line.text) + "\n";
    int32_t equation = 0;
    for (int32_t r = 0; r < kSymbolRowCount; ++r) {
        const SymbolRow& row = *BuiltinSymbol(r);
        SCOPED_TRACE(std::to_string(r) + " " + row.linkName + " " + row.latex);
        const std::vector<std::string> printed = LinesAfter(page, "R" + std::to_string(r) + ":");
        ASSERT_EQ(printed.size(), 3u) << page;
        ++equation;
        const std::string number = "(" + std::to_string(equation) + ")";
        ASSERT_TRUE(printed[2].ends_with(number)) << printed[2];
        if (std::find(unreadable.begin(), unreadable.end(), r) != unreadable.end()) continue;
        const std::string shown = ShownText(row);
        EXPECT_EQ(WithoutBlanks(printed[0]), shown) << "inline";
        EXPECT_EQ(WithoutBlanks(printed[1]), shown) << "display";
        EXPECT_EQ(WithoutBlanks(printed[2].substr(0, printed[2].size() - number.size())), shown)
            << "numbered";
    }
}

// The answer x = 2 or x = 3 prints its word between the two equations in every kind of
// mathematics, in both dialects.
TEST_F(TypesetLatexTest, AnswersJoinedByOrPrintTheirWord) {
    for (int32_t style : kMathStyles) {
        ParaComp& para = Para(style);
        if (style == Style::kParagraph) Add(para, "So ", kRoman);
        Add(para, "x = 2 or x = 3", kMath);
    }
    const std::string page = TypesetPage("export-latex-or.png");
    if (page.empty()) GTEST_SKIP() << "pdflatex or gs is not installed";
    EXPECT_NE(page.find("\nSo x = 2 or x = 3\n"), std::string::npos) << page << latex;
    EXPECT_NE(page.find("\nx = 2 or x = 3\n"), std::string::npos) << page << latex;
    EXPECT_NE(page.find("\nx = 2 or x = 3 (1)\n"), std::string::npos) << page << latex;
    EXPECT_EQ(page.find("false"), std::string::npos) << page;
    const std::string tcx = Tcx();
    EXPECT_NE(tcx.find("x = 2 \\mbox{ or } x = 3\\end{equation}"), std::string::npos) << tcx;
    EXPECT_EQ(tcx.find("false"), std::string::npos) << tcx;
}

// A number of 5,736 digits, as 2000! has, in a display, in a numbered equation and in a
// paragraph's text, breaks into lines as the screen breaks it: no line leaves the page, every
// line but the last is full, and every digit is printed, in order. A short number beside it
// breaks nowhere, and a long one inside a fraction stays whole there.
TEST_F(TypesetLatexTest, ALongNumberBreaksIntoFullLinesWithEveryDigit) {
    const std::string digits = LongNumber(5736);
    const ParaComp* numbered = nullptr;
    for (int32_t style : kMathStyles) {
        ParaComp& para = Para(style);
        if (style == Style::kParagraph) Add(para, "So ", kRoman);
        Add(para, "2000!=" + digits, kMath);
        if (style == Style::kNumberedEquation) numbered = &para;
    }
    ParaComp& fraction = Para(Style::kPlainEquation);
    Add(fraction, "y=", kMath);
    AddFraction(fraction, std::string(45, '7'), "2");
    // The numbered equation's number is the one a reference to it finds.
    ParaComp& refers = Para(Style::kParagraph);
    Add(refers, "See ", kRoman);
    refers.GetList(1)->Append(new RefComp(*numbered->GetNumberSource()));
    const std::string page = TypesetPage("export-latex-long-number.png");
    if (page.empty()) GTEST_SKIP() << "pdflatex or gs is not installed";
    EXPECT_EQ(log.find("Overfull"), std::string::npos) << log;
    EXPECT_EQ(log.find("undefined"), std::string::npos) << log;
    EXPECT_NE(page.find("\nSee (1)\n"), std::string::npos) << page;
    EXPECT_NE(latex.find("2000!="), std::string::npos) << "the short number is whole";
    EXPECT_NE(latex.find("{" + std::string(45, '7') + "}"), std::string::npos)
        << "no break in a fraction";

    // Each formula's lines: from the one that begins with "2000!" to the one that ends it.
    std::vector<std::string> lines;
    for (size_t from = 1; from < page.size();) {
        const size_t end = page.find('\n', from);
        lines.push_back(page.substr(from, end - from));
        from = end + 1;
    }
    int32_t formulas = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        const size_t start = lines[k].find("2000! = ");
        if (start == std::string::npos) continue;
        SCOPED_TRACE("formula " + std::to_string(formulas));
        ++formulas;
        std::string printed = lines[k].substr(start + 8);
        std::vector<size_t> lengths = {printed.size()};
        std::string number; // an equation's number printed among the lines
        size_t numberLine = 0;
        for (size_t m = k + 1; m < lines.size() && printed.size() < digits.size(); ++m) {
            std::string line = WithoutBlanks(lines[m]);
            if (const size_t at = line.find('('); at != std::string::npos) {
                number = line.substr(at);
                numberLine = lengths.size();
                line.erase(at);
            }
            if (line.empty()) continue;
            printed += line;
            lengths.push_back(line.size());
        }
        EXPECT_EQ(printed, digits);
        // Only the numbered equation has a number, at the right of its last line.
        if (formulas == 3) {
            EXPECT_EQ(number, "(1)");
            EXPECT_EQ(numberLine, lengths.size() - 1) << "the number's line";
        } else {
            EXPECT_EQ(number, "");
        }
        ASSERT_GT(lengths.size(), 60u) << "lines of the number";
        // Every line after the first holds as many digits as the next, but for the last.
        for (size_t m = 1; m + 2 < lengths.size(); ++m)
            EXPECT_EQ(lengths[m], lengths[m + 1]) << "line " << m;
        EXPECT_LE(lengths.back(), lengths[1]);
    }
    EXPECT_EQ(formulas, 3);
}

} // namespace
} // namespace exporttest
