// The kernel's answers exported from the running editor with the stand-in kernel, and read in
// their readers' tools: the LaTeX file typeset by pdflatex and its page read back, the XHTML
// page as it is written. What the page shows is what the screen shows.

#include "app/tests/AnswerFixture.h"
#include "document/DocSettings.h"
#include "document/TessaryDoc.h"
#include "export/tests/TypesetText.h"

#include <QDir>
#include <QFile>

#include <regex>
#include <string>
#include <vector>

namespace {

using namespace kernelapp;
using namespace exporttest;

class AnswerExportTest : public AnswerTest {
protected:
    // The document exported as LaTeX and typeset: the page's lines of text, each between line
    // feeds; empty, with the test to be skipped, when pdflatex or gs is missing.
    std::string TypesetExport(const char* picture) {
        // Without page numbers, whose digits would read as the answer's.
        child->Document().GetSettings().numberPages = 0;
        m_latex = Exported(cmd::kExportLatex, ".tex");
        EXPECT_FALSE(m_latex.empty());
        const std::string dir = m_typeset.path().toStdString() + "/";
        WriteText(dir + "answer.tex", m_latex);
        const ToolRun run = Typeset("answer.tex", dir);
        if (!run.found) return {};
        EXPECT_EQ(run.exitCode, 0) << run.output;
        QFile log(m_typeset.filePath(QStringLiteral("answer.log")));
        if (log.open(QIODevice::ReadOnly)) m_log = log.readAll().toStdString();
        const std::optional<std::vector<Glyph>> glyphs = GlyphsOf("answer.pdf", dir);
        if (!glyphs) return {};
        SavePages("answer.pdf", dir,
                  shelltest::OutputPath(QString::fromLatin1(picture)).toStdString());
        std::string page = "\n";
        for (const TypesetLine& line : LinesOf(*glyphs))
            page += line.text + "\n";
        return page;
    }

    std::string m_latex;
    std::string m_log;

private:
    QTemporaryDir m_typeset;
};

// Solve's answer x = 2 or x = 3 prints its word between the equations, in the LaTeX file and
// the TechExplorer file alike ("or ,false" once).
TEST_F(AnswerExportTest, AnswersJoinedByOrPrintAsTheScreenShowsThem) {
    StartWithDocument();
    const int32_t answer = Calculate(Typed("x^2-5x+6=0"), "Solve");
    ASSERT_NE(answer, 0);
    ASSERT_EQ(CopiedLastParagraph().toStdString(), "x = 2 or x = 3");
    const std::string tcx = Exported(cmd::kExportTechExplorer, ".tcx");
    EXPECT_NE(tcx.find("\\mbox{ or }"), std::string::npos) << tcx;
    EXPECT_EQ(tcx.find("false"), std::string::npos) << tcx;
    const std::string page = TypesetExport("answer-or-latex.png");
    EXPECT_NE(m_latex.find("\\mbox{ or }"), std::string::npos) << m_latex;
    if (page.empty()) GTEST_SKIP() << "pdflatex or gs is not installed";
    EXPECT_NE(page.find("\nx = 2 or x = 3\n"), std::string::npos) << page << m_latex;
    EXPECT_EQ(page.find("false"), std::string::npos) << page;
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// 2000! has 5,736 digits, which the screen breaks into full lines. The LaTeX page breaks them
// too, none past the page's edge, and prints every digit in order; the XHTML page writes them
// in rows that a window holds, every digit in order.
TEST_F(AnswerExportTest, ALongNumberBreaksOnThePageAsOnTheScreen) {
    StartWithDocument();
    const int32_t answer = Calculate(Typed("2000!"), "Simplify");
    ASSERT_NE(answer, 0);
    const std::string digits = Text(answer);
    ASSERT_EQ(digits.size(), 5736u);

    const std::string page = TypesetExport("answer-long-number-latex.png");
    if (!page.empty()) {
        EXPECT_EQ(m_log.find("Overfull"), std::string::npos) << m_log;
        std::string printed;
        std::vector<size_t> lengths;
        // The question's line "2000!" first, then the answer's lines.
        for (size_t from = page.find("\n2000!\n") + 7; from < page.size();) {
            const size_t end = page.find('\n', from);
            printed += page.substr(from, end - from);
            lengths.push_back(end - from);
            from = end + 1;
        }
        EXPECT_EQ(printed, digits);
        ASSERT_GT(lengths.size(), 60u);
        for (size_t k = 0; k + 2 < lengths.size(); ++k)
            EXPECT_EQ(lengths[k], lengths[k + 1]) << "line " << k;
        EXPECT_LE(lengths.back(), lengths.front());
    }

    const std::string xhtml = Exported(cmd::kExportMathMl, ".xml");
    const std::regex row("<mtd style=\"text-align: left\"><mn>([0-9]+)</mn></mtd>");
    std::string rows;
    for (auto it = std::sregex_iterator(xhtml.begin(), xhtml.end(), row);
         it != std::sregex_iterator(); ++it)
        rows += (*it)[1].str();
    EXPECT_EQ(rows, digits);
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
    if (page.empty()) GTEST_SKIP() << "pdflatex or gs is not installed";
}

} // namespace
