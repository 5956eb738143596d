/*
 * Checks that the notebook exporter writes the exact notebook text expected for small documents,
 * and that each result reads as one expression. Each test builds paragraphs with the fixture's
 * Para and Add, runs Notebook() and compares its text with a literal ending in kEnd. It then
 * passes the text to NotebookSyntax, so that a missing comma or an unescaped quote fails even
 * where the exact text is not compared. With no callback the formulas come out as BOX, while a
 * test that hands Notebook a callback sees that callback's strings. A formula that is not written
 * is read back through firstFailure, which names the list and index where it began.
 */
#include "document/LinkComp.h"
#include "export/tests/ExportFixture.h"

#include <cctype>

namespace exporttest {
namespace {

using Style = ParaStyle;

// A small reader of the notebook's expression syntax: names with brackets of arguments, braced
// lists, strings with backslash escapes and rules, elements separated by single commas. It
// answers whether the whole text is one expression.
class NotebookSyntax {
public:
    // Keeps only a view of the text, so the text must outlive the reader. Reading starts at offset
    // 0 and never moves back, so each reader answers once.
    explicit NotebookSyntax(std::string_view text) : m_text(text) {}

    // True only if one expression is read and nothing but blanks follows it. For "a b" the name a
    // is read, the position stops at b, and the size check fails.
    bool IsOneExpression() {
        if (!Expression()) return false;
        Skip();
        return m_at == m_text.size();
    }

private:
    // The cast to unsigned char keeps bytes of 0x80 and above from reaching isspace as negative
    // values.
    void Skip() {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }
    // Blanks are skipped even when c is not found, so a failed Take still leaves the position past
    // them.
    bool Take(char c) {
        Skip();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // A term, optionally followed by one rule arrow and one more term. Rules do not chain: for "a
    // -> b -> c" the reader stops before the second arrow and IsOneExpression is false.
    bool Expression() {
        if (!Term()) return false;
        Skip();
        // After Skip, m_at is at most the size, so substr never throws. Near the end it yields
        // fewer than two characters and the compare fails.
        if (m_text.substr(m_at, 2) == "->") {
            m_at += 2;
            return Term();
        }
        return true;
    }
    // A term is a string, a braced list, or a name of letters, digits and $ followed by any number
    // of bracketed argument lists, so f[x][y] is one term. A minus sign or a decimal point begins
    // no term.
    bool Term() {
        Skip();
        if (m_at >= m_text.size()) return false;
        if (m_text[m_at] == '"') return String();
        if (Take('{')) return Elements('}');
        const size_t start = m_at;
        while (m_at < m_text.size() &&
               (std::isalnum(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '$'))
            ++m_at;
        // No name characters at all, as at a stray comma or closing bracket, is no term.
        if (m_at == start) return false;
        while (Take('['))
            if (!Elements(']')) return false;
        return true;
    }
    // Called after the opening character is taken, and an empty list is accepted. Otherwise
    // expressions must be separated by single commas: "a,,b" and "a," both fail because each comma
    // must be followed by a term.
    bool Elements(char close) {
        if (Take(close)) return true;
        do {
            if (!Expression()) return false;
        } while (Take(','));
        return Take(close);
    }
    bool String() {
        ++m_at;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"') return true;
            if (c == '\\') {
                if (m_at >= m_text.size()) return false;
                ++m_at;
            } else if (static_cast<unsigned char>(c) >= 0x80 || c == '\n') {
                return false;
            }
        }
        return false;
    }

    std::string_view m_text;
    // Offset of the next unread byte.
    size_t m_at = 0;
};

// The tail every expected notebook ends with: it closes the list of cells, adds the style sheet
// rule and closes the Notebook bracket.
constexpr const char* kEnd = "},\nStyleDefinitions -> \"Default.nb\"]";

class NotebookExportTest : public ExportTest {};

TEST_F(NotebookExportTest, OneTextParagraphIsOneCell) {
    // One roman paragraph gives one Text cell whose text is a list of one string.
    Add(Para(Style::kParagraph), "a", kRoman);
    const std::string notebook = Notebook();
    EXPECT_EQ(notebook, std::string("Notebook[{\nCell[TextData[{\n\"a\"}],  \"Text\"]") + kEnd);
    EXPECT_TRUE(NotebookSyntax(notebook).IsOneExpression());
}

// The title opens a group holding everything after it, and each section opens a group that the
// next section closes. A group closed by the next heading ends with "}, Open  ]]" (two blanks),
// and groups closed at the end end with "}, Open]]"; the exact compare checks both.
TEST_F(NotebookExportTest, HeadingsOpenGroupsThatTheNextEqualHeadingCloses) {
    Add(Para(Style::kTitle), "T", kBold);
    Add(Para(Style::kSection), "S", kBold);
    Add(Para(Style::kParagraph), "a", kRoman);
    Add(Para(Style::kParagraph), "b", kRoman);
    Add(Para(Style::kSection), "U", kBold);
    const std::string notebook = Notebook();
    EXPECT_EQ(notebook, std::string("Notebook[{\n"
                                    "Cell[CellGroupData[{\n"
                                    "Cell[TextData[{\nStyleBox[\"T\",FontWeight->\"Bold\"]}],  "
                                    "\"Title\"],\n"
                                    "Cell[CellGroupData[{\n"
                                    "Cell[TextData[{\nStyleBox[\"S\",FontWeight->\"Bold\"]}],  "
                                    "\"Section\"],\n"
                                    "Cell[TextData[{\n\"a\"}],  \"Text\"],\n"
                                    "Cell[TextData[{\n\"b\"}],  \"Text\"]\n"
                                    "}, Open  ]],\nCell[CellGroupData[{\n"
                                    "Cell[TextData[{\nStyleBox[\"U\",FontWeight->\"Bold\"]}],  "
                                    "\"Section\"]}, Open]]\n}, Open]]\n") +
                            kEnd);
    EXPECT_TRUE(NotebookSyntax(notebook).IsOneExpression());
}

TEST_F(NotebookExportTest, AClosedGroupIsFollowedByAComma) {
    Add(Para(Style::kTitle), "T", kBold);
    Add(Para(Style::kHeading), "H", kBold);
    Add(Para(Style::kParagraph), "a", kRoman);
    Add(Para(Style::kSection), "S", kBold);
    Add(Para(Style::kParagraph), "b", kRoman);
    const std::string notebook = Notebook();
    // The heading under the title opens its own group, which the following section closes. The
    // comma between that group and the next cell stands on a line of its own.
    EXPECT_NE(notebook.find("\"Text\"]\n}, Open  ]]\n,\nCell[CellGroupData[{\n"), std::string::npos)
        << notebook;
    EXPECT_TRUE(NotebookSyntax(notebook).IsOneExpression()) << notebook;
}

TEST_F(NotebookExportTest, StylesBecomeStyleBoxesAndStringsAreEscaped) {
    ParaComp& text = Para(Style::kParagraph);
    // The quote and backslash are escaped with a backslash, and bold and italic become StyleBox
    // with FontWeight or FontSlant. The byte 0xE9 is written as \:00e9, and each run of a new
    // style is a separate list element.
    Add(text, "say \"hi\"\\ ", kRoman).Add(text, "b", kBold).Add(text, " ", kRoman);
    Add(text, "i", kItalic).Add(text, "\xE9", kRoman);
    // Source code goes to an Input cell, with its brackets kept inside the string.
    Add(Para(Style::kSourceCode), "f[x]", kCode);
    const std::string notebook = Notebook();
    EXPECT_EQ(notebook,
              std::string("Notebook[{\nCell[TextData[{\n\"say \\\"hi\\\"\\\\ \",\n"
                          "StyleBox[\"b\",FontWeight->\"Bold\"],\n\" \",\n"
                          "StyleBox[\"i\",FontSlant->\"Italic\"],\n\"\\:00e9\"}],  \"Text\"],\n"
                          "Cell[TextData[{\n\"f[x]\"}],  \"Input\"]") +
                  kEnd);
    EXPECT_TRUE(NotebookSyntax(notebook).IsOneExpression()) << notebook;
}

TEST_F(NotebookExportTest, FormulasAreTheKernelsBoxText) {
    ParaComp& text = Para(Style::kParagraph);
    // Inline math becomes an Output cell nested in the TextData list. Plain and numbered equations
    // become centred DisplayFormula and NumberedEquation cells.
    Add(text, "a ", kRoman).Add(text, "x", kMath);
    Add(Para(Style::kPlainEquation), "x+1", kMath);
    Add(Para(Style::kNumberedEquation), "y=2", kMath);
    const std::string notebook = Notebook();
    EXPECT_EQ(notebook,
              std::string("Notebook[{\nCell[TextData[{\n\"a \",\nCell[BoxData[BOX],\"Output\"]}],"
                          "  \"Text\"],\n"
                          "Cell[BoxData[\nBOX],  \"DisplayFormula\",TextAlignment->Center],\n"
                          "Cell[BoxData[\nBOX],  \"NumberedEquation\",TextAlignment->Center]") +
                  kEnd);
    EXPECT_TRUE(NotebookSyntax(notebook).IsOneExpression()) << notebook;
    // With the default formula writer no formula is refused.
    EXPECT_FALSE(firstFailure.has_value());
}

TEST_F(NotebookExportTest, AFormulaThatDoesNotParseIsSkippedAndReported) {
    Add(Para(Style::kParagraph), "a", kRoman);
    ParaComp& bad = Para(Style::kPlainEquation);
    // "x+" cannot be parsed. The DisplayFormula cell is still written with empty BoxData, and
    // firstFailure names list 1 of this paragraph at index 1, the formula's first character.
    Add(bad, "x+", kMath);
    const std::string notebook = Notebook();
    EXPECT_NE(notebook.find("Cell[BoxData[\n],  \"DisplayFormula\""), std::string::npos);
    ASSERT_TRUE(firstFailure.has_value());
    EXPECT_EQ(firstFailure->GetList(), bad.GetList(1));
    EXPECT_EQ(firstFailure->index, 1);
    EXPECT_TRUE(NotebookSyntax(notebook).IsOneExpression());
}

// A formula the kernel did not write is left out and reported at its start, in a formula cell
// and amid text alike; the formulas it did write are there.
TEST_F(NotebookExportTest, AFormulaTheKernelDidNotWriteIsReported) {
    ParaComp& text = Para(Style::kParagraph);
    Add(text, "a ", kRoman).Add(text, "y", kMath);
    ParaComp& equation = Para(Style::kPlainEquation);
    Add(equation, "x+1", kMath);
    // Each row refuses one of the two formulas. Row 1 refuses y, which starts at index 3 of the
    // text list after the two characters of "a ", and keeps the equation written as F2. Row 2
    // refuses x+1 at index 1 of the equation and keeps the inline formula F1.
    const struct {
        int refused; // the formula the kernel does not write, counted from 1 in document order
        const CompList* list;
        int32_t index;
        const char* kept;
    } rows[] = {{1, text.GetList(1), 3, "Cell[BoxData[\nF2]"},
                {2, equation.GetList(1), 1, "Cell[BoxData[F1],\"Output\"]"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.refused);
        // The failure from the previous row is cleared so the checks below read this row's own.
        firstFailure.reset();
        int count = 0;
        // The callback counts its calls in document order. It returns nothing for the refused call
        // and "F" with the count otherwise, so each kept string shows which call wrote it.
        const std::string notebook = Notebook([&](const ExprNode&) -> std::optional<std::string> {
            if (++count == row.refused) return std::nullopt;
            return "F" + std::to_string(count);
        });
        ASSERT_TRUE(firstFailure.has_value());
        EXPECT_EQ(firstFailure->GetList(), row.list);
        EXPECT_EQ(firstFailure->index, row.index);
        EXPECT_NE(notebook.find(row.kept), std::string::npos) << notebook;
        // No text with the refused call's name appears anywhere in the notebook.
        EXPECT_EQ(notebook.find("F" + std::to_string(row.refused)), std::string::npos) << notebook;
    }
}

// Links and references write their text into the text around them; amid mathematics they end
// the formula.
TEST_F(NotebookExportTest, LinksAndReferencesAreTextOfTheirCell) {
    ParaComp& section = Para(Style::kSection);
    Add(section, "S", kBold);
    ParaComp& text = Para(Style::kParagraph);
    Add(text, "See ", kRoman);
    // The link's text, not its address, joins the roman runs on both sides into one string.
    text.GetList(1)->Append(new LinkComp(Str255("http://example.org/"), Str255("the page"), true));
    Add(text, " here.", kRoman);
    ParaComp& mixed = Para(Style::kParagraph);
    Add(mixed, "x", kMath);
    // The link ends the formula x. Its text a, the roman run and the reference's label then form
    // one string after the Output cell, and the cell's list opens with an empty string before the
    // formula.
    mixed.GetList(1)->Append(new LinkComp(Str255("a.htm"), Str255("a"), true));
    Add(mixed, " and ", kRoman);
    // The reference takes its number from the section above, which is number 1.
    mixed.GetList(1)->Append(new RefComp(*section.GetNumberSource()));
    const std::string notebook = Notebook();
    EXPECT_FALSE(firstFailure.has_value());
    EXPECT_NE(notebook.find("Cell[TextData[{\n\"See the page here.\"}],  \"Text\"]"),
              std::string::npos)
        << notebook;
    // The section sign of the reference's label as the notebook escapes it.
    EXPECT_NE(notebook.find("Cell[TextData[{\n\"\",\nCell[BoxData[BOX],\"Output\"],\n"
                            "\"a and (\\:00a71)\"}],  \"Text\"]"),
              std::string::npos)
        << notebook;
    EXPECT_TRUE(NotebookSyntax(notebook).IsOneExpression()) << notebook;
}

// Words in the math face are text: a string among the cell's text, or the formula cell's only
// string.
TEST_F(NotebookExportTest, WordsInTheMathFaceAreText) {
    ParaComp& text = Para(Style::kParagraph);
    // A blank in the math face between roman runs is its own string, not a formula cell. An
    // equation of blanks is a string in BoxData, and neither is refused.
    Add(text, "a", kRoman).Add(text, " ", kMath).Add(text, "b", kRoman);
    Add(Para(Style::kPlainEquation), "  ", kMath);
    const std::string notebook = Notebook();
    EXPECT_EQ(notebook,
              std::string("Notebook[{\nCell[TextData[{\n\"a\",\n\" \",\n\"b\"}],  \"Text\"],\n"
                          "Cell[BoxData[\n\"  \"],  \"DisplayFormula\",TextAlignment->Center]") +
                  kEnd);
    EXPECT_FALSE(firstFailure.has_value());
    EXPECT_TRUE(NotebookSyntax(notebook).IsOneExpression()) << notebook;
}

// A link in an equation is a string beside the formulas around it, in one row of boxes; words
// in the math face next to it join its string.
TEST_F(NotebookExportTest, ALinkInAnEquationIsAStringBesideItsFormulas) {
    ParaComp& equation = Para(Style::kPlainEquation);
    Add(equation, "x", kMath);
    // The link text (a) sits between the two formulas in one RowBox.
    equation.GetList(1)->Append(new LinkComp(Str255("a.htm"), Str255("(a)"), true));
    Add(equation, "+1", kMath);
    ParaComp& words = Para(Style::kNumberedEquation);
    Add(words, "and so on, ", kMath);
    // The words "and so on, " and the link's quoted text make one string, with its quotes escaped.
    words.GetList(1)->Append(new LinkComp(Str255("b.htm"), Str255("\"b\""), true));
    const std::string notebook = Notebook();
    EXPECT_EQ(notebook,
              std::string("Notebook[{\nCell[BoxData[\nRowBox[{BOX, \"(a)\", BOX}]],  "
                          "\"DisplayFormula\",TextAlignment->Center],\n"
                          "Cell[BoxData[\n\"and so on, \\\"b\\\"\"],  \"NumberedEquation\","
                          "TextAlignment->Center]") +
                  kEnd);
    EXPECT_FALSE(firstFailure.has_value());
    EXPECT_TRUE(NotebookSyntax(notebook).IsOneExpression()) << notebook;
}

TEST(NotebookSyntaxTest, RefusesWhatTheWriterOnceWrote) {
    // The checker itself must see the faults: a missing comma, an unescaped quote.
    EXPECT_TRUE(NotebookSyntax("N[{C[\"a\"], C[\"b\\\"\"]}, S -> \"x\"]").IsOneExpression());
    EXPECT_FALSE(NotebookSyntax("N[{C[\"a\"] C[\"b\"]}]").IsOneExpression());
    EXPECT_FALSE(NotebookSyntax("N[{C[\"a\"b\"]}]").IsOneExpression());
    // An unclosed outer bracket fails, as Elements finds no closing ']'.
    EXPECT_FALSE(NotebookSyntax("N[{C[\"a\"]}").IsOneExpression());
}

} // namespace
} // namespace exporttest
