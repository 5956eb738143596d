// File > Export > Notebook in the running editor with the stand-in kernel: formulas typed as a
// person types them (Greek letters and signs from the Symbols bar, boxes from the Element
// menu) go into the notebook as the kernel's input syntax, every letter kept as the notebook's
// escape; a formula the kernel cannot write stops the export at that formula.

#include "app/CommandIds.h"
#include "app/WindowHost.h"
#include "app/tests/KernelAppFixture.h"
#include "document/GlyphSource.h"
#include "document/TessaryDoc.h"
#include "export/ExportText.h"
#include "mathbox/CharTable.h"
#include "mathbox/PiecewiseBox.h"
#include "mathbox/TableBox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kernelapp;

class NotebookExportAppTest : public KernelDocumentTest {
protected:
    // A new plain equation at the document's end, filled by `type`.
    void Equation(const std::function<void()>& type) {
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        if (Page().GetCount() > 1 || Line(1).GetCount() > 0) QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(Run(cmd::kParaPlainEquation));
        type();
    }
    void Type(const char* text) { QTest::keyClicks(view, text); }
    // The Symbols bar's button that shows `shown`.
    void Symbol(char32_t shown) {
        const int32_t id = shelltest::SymbolCommand(shown);
        ASSERT_NE(id, 0) << std::hex << uint32_t(shown);
        ASSERT_TRUE(Run(id));
    }
    void Element(int32_t id) { ASSERT_TRUE(Run(id)); }
    void Key(Qt::Key key) { QTest::keyClick(view, key); }

    // File > Export > Notebook into a fresh folder; the file's text, or nothing when the export
    // made no file.
    std::optional<std::string> Export() {
        child->Host().askSaveFileName = [this](const std::string& proposed) {
            return std::optional<std::string>((m_out.path() + QLatin1Char('/')).toStdString() +
                                              proposed);
        };
        EXPECT_TRUE(Enabled(cmd::kExportNotebook));
        Choose(cmd::kExportNotebook);
        const QStringList files = QDir(m_out.path()).entryList({QStringLiteral("*.nb")});
        if (files.isEmpty()) return std::nullopt;
        QFile file(m_out.filePath(files.first()));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll().toStdString();
    }

    // The formula text of every formula cell, in order.
    static std::vector<std::string> Formulas(const std::string& notebook) {
        std::vector<std::string> out;
        const std::string open = "Cell[BoxData[\n";
        for (size_t at = notebook.find(open); at != std::string::npos;
             at = notebook.find(open, at)) {
            at += open.size();
            const size_t end = notebook.find("],  \"DisplayFormula\"", at);
            if (end == std::string::npos) break;
            out.push_back(notebook.substr(at, end - at));
        }
        return out;
    }

private:
    QTemporaryDir m_out;
};

TEST_F(NotebookExportAppTest, FormulasGoInTheKernelsSyntaxWithEveryLetter) {
    StartWithDocument();
    const struct {
        const char* name;
        std::function<void()> type;
        const char* text;
    } rows[] = {
        {"functions and a Greek letter",
         [&] {
             Type("sin x+");
             Symbol(U'\U0001D6FC'); // alpha, shown slanted
             Type("+cos(2x)");
         },
         "\\(Sin[x] + \\:03b1 + Cos[2 x]\\)"},
        {"a relation between letters",
         [&] {
             Type("x");
             Symbol(U'\u2264');
             Symbol(U'\U0001D706'); // lambda, shown slanted
         },
         "\\(x <= \\:03bb\\)"},
        {"an equation", [&] { Type("a=b"); }, "\\(a == b\\)"},
        // Typed letters with accents are the text face's, whose bytes in the math face are
        // capital Greek letters.
        {"names with letters with accents",
         [&] { shelltest::TypeKeys(view, QStringLiteral(u"caf\u00E9+\u00FC")); },
         "\\(caf\\:00e9 + \\:00fc\\)"},
        {"a fraction",
         [&] {
             Element(cmd::kElementFraction);
             Type("1");
             Key(Qt::Key_Down);
             Type("x+1");
             Key(Qt::Key_Right);
         },
         "\\(1/(x + 1)\\)"},
        {"a square root",
         [&] {
             Element(cmd::kElementFraction + 3);
             Type("2");
             Key(Qt::Key_Right);
         },
         "\\(Sqrt[2]\\)"},
        {"a power of a sum",
         [&] {
             Type("(x+1)");
             Element(cmd::kElementFraction + 1);
             Type("2");
             Key(Qt::Key_Right);
         },
         "\\((x + 1)^2\\)"},
        {"a subscript",
         [&] {
             Type("x");
             Element(cmd::kElementFraction + 2);
             Type("1");
             Key(Qt::Key_Right);
         },
         "\\(Subscript[x, 1]\\)"},
        {"an integral",
         [&] {
             Element(cmd::kElementIntegral);
             Type("x");
             Key(Qt::Key_Right);
             Type("x");
         },
         "\\(Integrate[x, x]\\)"},
        {"capital Greek letters and a sign",
         [&] {
             Symbol(U'\u03A3');
             Symbol(U'\u2260');
             Symbol(U'\u03A9');
         },
         "\\(\\:03a3 != \\:03a9\\)"},
        {"a rule whose side is a sum with the plus-or-minus sign",
         [&] {
             Type("u");
             Symbol(U'\u00B1');
             Type("v");
             Symbol(U'\u2192');
             Symbol(U'\u221E');
         },
         "\\(u \\[PlusMinus] v -> Infinity\\)"},
    };
    for (const auto& row : rows)
        Equation(row.type);
    const std::optional<std::string> notebook = Export();
    ASSERT_TRUE(notebook) << (messages.empty() ? "" : messages.back().toStdString());
    for (unsigned char c : *notebook)
        ASSERT_LT(c, 0x80) << "a notebook is 7-bit text";
    const std::vector<std::string> formulas = Formulas(*notebook);
    ASSERT_EQ(formulas.size(), std::size(rows)) << *notebook;
    for (size_t i = 0; i < formulas.size(); ++i)
        EXPECT_EQ(formulas[i], rows[i].text) << rows[i].name;
}

// A formula the kernel's syntax has no writing for: the export says it cannot go on, puts the
// caret at that formula and makes no file.
TEST_F(NotebookExportAppTest, AFormulaTheKernelCannotWriteStopsTheExportThere) {
    StartWithDocument();
    Equation([&] { Type("x+1"); });
    // The question mark is the editor's unknown, which has no name in the kernel's syntax.
    Equation([&] { Type("y+?"); });
    // The editor reads the formula: it is the kernel that cannot write it.
    CompList& last = Line(Page().GetCount());
    std::optional<DocPos> unread;
    ASSERT_TRUE(exporttext::ParseStretch(last, 1, last.GetCount() + 1, unread).tree);
    const size_t said = messages.size();
    EXPECT_FALSE(Export());
    ASSERT_EQ(messages.size(), said + 1);
    EXPECT_EQ(messages.back().toStdString(), CTessaryDoc::kBadExpressionMessage);
    EXPECT_EQ(view->GetSelection().start.GetList(), &last);
}

// The letters i and e go into the notebook as the kernel evaluates them: the imaginary unit I
// and Euler's number E while the Constants palette declares them constant, as Solve's answer
// x = -i or x = i means; the letter once the palette clears it.
TEST_F(NotebookExportAppTest, TheImaginaryUnitAndEGoAsTheKernelEvaluatesThem) {
    StartWithDocument();
    Equation([&] { Type("x=-i or x=i"); });
    Equation([&] {
        Type("e");
        Element(cmd::kElementFraction + 1);
        Type("i x");
        Key(Qt::Key_Right);
    });
    Equation([&] { Type("1+2i"); });
    std::optional<std::string> notebook = Export();
    ASSERT_TRUE(notebook) << (messages.empty() ? "" : messages.back().toStdString());
    EXPECT_EQ(Formulas(*notebook), (std::vector<std::string>{"\\(x == -I || x == I\\)",
                                                             "\\(E^(I x)\\)", "\\(1 + 2 I\\)"}))
        << *notebook;

    session->SetConstant('i', false);
    notebook = Export();
    ASSERT_TRUE(notebook) << (messages.empty() ? "" : messages.back().toStdString());
    EXPECT_EQ(Formulas(*notebook), (std::vector<std::string>{"\\(x == -i || x == i\\)",
                                                             "\\(E^(i x)\\)", "\\(1 + 2 i\\)"}))
        << *notebook;
}

// A split definition far down the document, its condition typed x>=0: the XHTML export and
// the notebook export each say they cannot go on, write no file, and show the caret in that
// condition, scrolled into the window.
TEST_F(NotebookExportAppTest, AConditionThatDoesNotParseGetsTheCaretInEveryExport) {
    StartWithDocument();
    for (int k = 0; k < 40; ++k)
        Equation([&] { Type("y=1"); });
    Equation([&] { Type("f="); });
    auto* cases = new PiecewiseBox(2);
    const char* cells[] = {"x", "x>=0", "-x", "x<0"};
    for (int32_t i = 0; i < 4; ++i) {
        CompArray glyphs;
        for (const char* at = cells[i]; *at != '\0'; ++at)
            glyphs.Add(
                OwnedComponent(gGlyphSource->GetGlyph(kMathFontKind, static_cast<uint8_t>(*at))));
        cases->GetCell(i % 2 + 1, i / 2 + 1)->InsertArrayAt(std::move(glyphs), 1);
    }
    Line(Page().GetCount()).Append(cases);
    Page().PlaceAll(false);
    Equation([&] { Type("z=2"); });
    for (int32_t command : {cmd::kExportMathMl, cmd::kExportNotebook}) {
        SCOPED_TRACE(command);
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QTemporaryDir out;
        child->Host().askSaveFileName = [&](const std::string& proposed) {
            return std::optional<std::string>((out.path() + QLatin1Char('/')).toStdString() +
                                              proposed);
        };
        const size_t said = messages.size();
        Choose(command);
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
        ASSERT_EQ(messages.size(), said + 1);
        EXPECT_EQ(messages.back().toStdString(), CTessaryDoc::kBadExpressionMessage);
        const DocRange selection = view->GetSelection();
        EXPECT_EQ(selection.start.GetList(), cases->GetCell(2, 1));
        EXPECT_EQ(selection.start.index, 1);
        QCoreApplication::processEvents();
        const Rect caret = selection.GetBounds();
        EXPECT_GT(caret.top, cases->GetFrame().top);
        const int32_t top = caret.top - view->ScrollOffset().y;
        EXPECT_GE(top, 0);
        EXPECT_LE(top + caret.Height(), view->viewport()->height());
    }
}

// A table goes into the notebook row by row, as the kernel reads a table: a list of its rows.
TEST_F(NotebookExportAppTest, ATableGoesInRowByRow) {
    StartWithDocument();
    Equation([] {});
    const char* rows[2][3] = {{"n", "1", "2"}, {"n!", "1", "2"}};
    auto* table = new TableBox(3, 2);
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 3; ++c) {
            CompArray glyphs;
            for (const char* at = rows[r][c]; *at != '\0'; ++at)
                glyphs.Add(OwnedComponent(
                    gGlyphSource->GetGlyph(kMathFontKind, static_cast<uint8_t>(*at))));
            table->GetCell(c + 1, r + 1)->InsertArrayAt(std::move(glyphs), 1);
        }
    Line(Page().GetCount()).Append(table);
    Page().PlaceAll(false);
    const std::optional<std::string> notebook = Export();
    ASSERT_TRUE(notebook) << (messages.empty() ? "" : messages.back().toStdString());
    const std::vector<std::string> formulas = Formulas(*notebook);
    ASSERT_EQ(formulas.size(), 1u) << *notebook;
    EXPECT_EQ(formulas[0], "\\({{n, 1, 2}, {n!, 1, 2}}\\)");
}

// A kernel that died before the export: the link says so once, and the export stops there,
// without blaming a formula, and makes no file.
TEST_F(NotebookExportAppTest, AKernelThatDiedStopsTheExportWithTheLinksWordAlone) {
    StartWithDocument();
    Equation([&] { Type("x+1"); });
    const std::vector<pid_t> running = RunningKernels();
    ASSERT_EQ(running.size(), 1u);
    ASSERT_EQ(::kill(running[0], SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(RunningKernels().empty(), 60000);
    const size_t said = messages.size();
    EXPECT_FALSE(Export());
    ASSERT_EQ(messages.size(), said + 1) << messages.back().toStdString();
    EXPECT_NE(messages.back().toStdString(), CTessaryDoc::kBadExpressionMessage);
    EXPECT_FALSE(session->IsConnected());
}

} // namespace
