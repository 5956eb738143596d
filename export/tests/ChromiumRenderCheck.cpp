// The XHTML page as a browser shows it: headless Chromium takes a screenshot of the exported
// page, written with the page into the test output folder for a person to look at. CI installs
// Chromium; on a machine without it the whole check ends with the return code ctest counts as
// skipped, and says why.

#include "document/LinkComp.h"
#include "document/MetaPictComp.h"
#include "export/tests/ExportFixture.h"
#include "export/tests/ExternalTools.h"
#include "mathbox/PiecewiseBox.h"
#include "mathbox/TableBox.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace exporttest {
namespace {

// What ctest is told to count as skipped.
constexpr int kSkipped = 77;

const char* ChromiumProgram() {
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"})
        if (!QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty()) return name;
    return nullptr;
}

// A screenshot of the page by headless Chromium: on a closed network, with a fresh profile.
ToolRun Screenshot(const std::string& page, const std::string& shot, QSize size,
                   const std::string& profile) {
    QFile::remove(QString::fromStdString(shot));
    return RunTool(ChromiumProgram(),
                   {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                    "--no-first-run", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                    "--user-data-dir=" + QString::fromStdString(profile),
                    QStringLiteral("--window-size=%1,%2").arg(size.width()).arg(size.height()),
                    "--screenshot=" + QString::fromStdString(shot),
                    QStringLiteral("file://") + QString::fromStdString(page)},
                   QFileInfo(QString::fromStdString(page)).absolutePath().toStdString());
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class ChromiumRenderTest : public ExportTest {
protected:
    // Each pair of formulas side by side, in cells of one size, on a page with the exported
    // page's head: the picture Chromium takes of it, or a null picture after a failure.
    QImage RenderPairs(const std::string& exported,
                       const std::vector<std::pair<std::string, std::string>>& pairs,
                       const std::string& name) {
        std::string rows;
        for (const auto& [left, right] : pairs)
            rows += "<tr><td>" + left + "</td><td>" + right + "</td></tr>\n";
        const std::string page =
            // The exported page's head, whose document type brings the entities.
            exported.substr(0, exported.find("<head>")) +
            "<head>"
            "<title>Pairs</title><style type=\"text/css\">body { margin: 0 } table { "
            "border-collapse: collapse } td { width: 400px; height: " +
            std::to_string(kCell) +
            "px; padding: 0; font-size: 32px; text-align: center; vertical-align: middle }"
            "</style></head>\n<body><table>\n" +
            rows + "</table></body></html>\n";
        WriteFile(FilePath(name + ".xml"), page);
        WriteFile(drawtest::OutputPath(name + ".xml"), page);
        const std::string shot = drawtest::OutputPath(name + ".png");
        const QSize size(800, kCell * static_cast<int>(pairs.size()));
        const ToolRun render = Screenshot(FilePath(name + ".xml"), shot, size, FilePath("profile"));
        EXPECT_EQ(render.exitCode, 0) << render.output;
        QImage image(QString::fromStdString(shot));
        EXPECT_EQ(image.size(), size) << render.output;
        return image.size() == size ? image : QImage();
    }
    // The ink of pair `row`'s left or right cell.
    static Rect Cell(int row, bool right) {
        return Rect(right ? 400 : 0, row * kCell, right ? 800 : 400, (row + 1) * kCell);
    }
    // The columns and rows of a cell that hold ink.
    static Rect InkBounds(const QImage& image, const Rect& cell) {
        Rect bounds(cell.right, cell.bottom, cell.left, cell.top);
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                if (!drawtest::IsWhite(image, x, y)) {
                    bounds.left = std::min(bounds.left, x);
                    bounds.right = std::max(bounds.right, x + 1);
                    bounds.top = std::min(bounds.top, y);
                    bounds.bottom = std::max(bounds.bottom, y + 1);
                }
        return bounds;
    }
    // The first formula of the page that holds `marker`.
    static std::string FormulaWith(const std::string& page, const std::string& marker) {
        const size_t at = page.find(marker);
        if (at == std::string::npos) return {};
        const size_t start = page.rfind("<math", at);
        return page.substr(start, page.find("</math>", at) + 7 - start);
    }

    static constexpr int kCell = 120;
};

TEST_F(ChromiumRenderTest, TheXhtmlPageParsesAndShowsItsTextMathAndPictures) {
    FillAllKinds();
    ParaComp& more = Para(ParaStyle::kParagraph);
    Add(more, "A link to ", kRoman);
    more.GetList(1)->Append(
        new LinkComp(Str255("http://example.org/?a=1&b=2"), Str255("the \xE9xample"), true));
    Add(more, " and a picture ", kRoman);
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" "
                            "height=\"20\"><rect width=\"40\" height=\"20\" fill=\"red\"/></svg>";
    more.GetList(1)->Append(new MetaPictComp(PictureBytes(svg.begin(), svg.end())));
    Add(more, " in the text.", kRoman);
    AddFenceEquations();
    const std::string page = Xhtml();
    ASSERT_EQ(pageFailures.count, 0);
    for (const std::string& path :
         {FilePath("page.xml"), drawtest::OutputPath("export-xhtml-chromium.xml")})
        WriteFile(path, page);
    const std::string shot = drawtest::OutputPath("export-xhtml-chromium.png");
    const ToolRun render =
        Screenshot(FilePath("page.xml"), shot, QSize(800, 1100), FilePath("profile"));
    ASSERT_EQ(render.exitCode, 0) << render.output;
    QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull()) << render.output;
    EXPECT_EQ(image.size(), QSize(800, 1100));
    // Text and formulas put ink on the page; the picture shows its red; a page the browser
    // could not parse would open with its pink error box instead.
    EXPECT_GT(drawtest::InkIn(image, Rect(0, 0, image.width(), image.height())), 2000);
    int red = 0;
    int errorPink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            red += image.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
            errorPink += image.pixel(x, y) == qRgb(255, 221, 221) ? 1 : 0;
        }
    EXPECT_GT(red, 100);
    EXPECT_EQ(errorPink, 0);
}

// Each exported formula beside itself without its fence marks, in cells of one size: a
// browser that draws the fences puts more ink in the left cell. (An "mfenced" element draws
// nothing in a browser of today, so both cells would match.)
TEST_F(ChromiumRenderTest, TheFencesOfEveryFormulaAreDrawn) {
    AddFenceEquations();
    const std::string exported = Xhtml();
    ASSERT_FALSE(firstFailure.has_value());
    const std::regex formula("<math[^>]*>[\\s\\S]*?</math>");
    const std::regex fence("<mo>[()\\[\\]{}|]</mo>");
    std::vector<std::pair<std::string, std::string>> pairs;
    for (auto it = std::sregex_iterator(exported.begin(), exported.end(), formula);
         it != std::sregex_iterator(); ++it) {
        const std::string bare = std::regex_replace(it->str(), fence, "");
        if (bare != it->str()) pairs.emplace_back(it->str(), bare);
    }
    ASSERT_EQ(pairs.size(), 5u);
    const QImage image = RenderPairs(exported, pairs, "export-mathml-fences");
    ASSERT_FALSE(image.isNull());
    for (int row = 0; row < static_cast<int>(pairs.size()); ++row) {
        const int fenced = drawtest::InkIn(image, Cell(row, false));
        const int bare = drawtest::InkIn(image, Cell(row, true));
        EXPECT_GT(bare, 50) << "row " << row;
        // Two marks of at least a stroke's width and the content's height.
        EXPECT_GT(fenced, bare + 60) << "row " << row;
    }
}

// What the screen shows of a table of values, a split definition and a function's name, a
// browser shows of the page: each exported formula beside itself as it was written before,
// whose rules, brace and blank a browser did not show. The table's rules stand between its
// columns and under its first row; the brace stretches over the rows; "sin x" and
// "sin x cos y" keep their blanks.
TEST_F(ChromiumRenderTest, RulesBracesAndBlanksShowAsOnTheScreen) {
    auto* table = new TableBox(2, 3);
    const char* cells[] = {"x", "y", "1", "2", "3", "4"};
    for (int32_t i = 0; i < 6; ++i)
        table->GetCell(i % 2 + 1, i / 2 + 1)->InsertArrayAt(Glyphs(cells[i], kMath), 1);
    Para(ParaStyle::kPlainEquation).GetList(1)->Append(table);
    ParaComp& split = Para(ParaStyle::kPlainEquation);
    Add(split, "f=", kMath);
    auto* cases = new PiecewiseBox(3);
    const char* conditions[] = {"1", "x>0", "0", "x=0", "-1", "x<0"};
    for (int32_t i = 0; i < 6; ++i)
        cases->GetCell(i % 2 + 1, i / 2 + 1)->InsertArrayAt(Glyphs(conditions[i], kMath), 1);
    split.GetList(1)->Append(cases);
    Add(Para(ParaStyle::kPlainEquation), "sin x", kMath);
    Add(Para(ParaStyle::kPlainEquation), "sin x cos y", kMath);
    const std::string exported = Xhtml();
    ASSERT_FALSE(firstFailure.has_value());

    const std::string ruled = FormulaWith(exported, "<mtable columnlines");
    const std::string braced = FormulaWith(exported, "<mo>{</mo><mtable>");
    const std::string sine = FormulaWith(exported, "<mi>x</mi></mrow></math>");
    const std::string product = FormulaWith(exported, "<mi>cos</mi>");
    for (const std::string* formula : {&ruled, &braced, &sine, &product})
        ASSERT_FALSE(formula->empty()) << exported;
    const std::regex style(" style=\"[^\"]*\"");
    const std::regex space(" rspace=\"[^\"]*\"");
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {ruled, std::regex_replace(ruled, style, "")},
        {braced, std::regex_replace(braced, std::regex("<mo>\\{</mo>"), "<mo> { </mo>")},
        {sine, std::regex_replace(sine, space, "")},
        {product, std::regex_replace(product, space, "")},
    };
    const QImage image = RenderPairs(exported, pairs, "export-mathml-rules-braces-blanks");
    ASSERT_FALSE(image.isNull());
    // The rules: three lines more than the bare cells, each as long as the table is high or
    // wide.
    const Rect table0 = InkBounds(image, Cell(0, false));
    EXPECT_GT(drawtest::InkIn(image, Cell(0, false)),
              drawtest::InkIn(image, Cell(0, true)) + 2 * table0.Height() + table0.Width())
        << "rules";
    // The brace reaches over the three rows: more ink than the one the page showed before.
    EXPECT_GT(drawtest::InkIn(image, Cell(1, false)), drawtest::InkIn(image, Cell(1, true)) + 100)
        << "the brace stretches";
    // The blanks: wider than the names and letters run together.
    for (int row : {2, 3}) {
        const int spaced = InkBounds(image, Cell(row, false)).Width();
        const int bare = InkBounds(image, Cell(row, true)).Width();
        EXPECT_GE(spaced, bare + (row == 2 ? 4 : 8)) << "row " << row;
    }
}

// A number of 5,736 digits stays within a window 800 pixels wide: its rows stand one above the
// other, none reaching the window's right edge.
TEST_F(ChromiumRenderTest, ALongNumberStaysWithinTheWindow) {
    const std::string digits = LongNumber(5736);
    Add(Para(ParaStyle::kPlainEquation), "2000!=" + digits, kMath);
    const std::string page = Xhtml();
    ASSERT_FALSE(firstFailure.has_value());
    WriteFile(FilePath("number.xml"), page);
    const std::string shot = drawtest::OutputPath("export-xhtml-long-number.png");
    const ToolRun render =
        Screenshot(FilePath("number.xml"), shot, QSize(800, 1600), FilePath("profile"));
    ASSERT_EQ(render.exitCode, 0) << render.output;
    const QImage image(QString::fromStdString(shot));
    ASSERT_EQ(image.size(), QSize(800, 1600)) << render.output;
    EXPECT_EQ(drawtest::InkIn(image, Rect(780, 0, 800, 1600)), 0) << "ink at the right edge";
    // The 115 rows, one above the other: about a row's height each.
    EXPECT_GT(InkBounds(image, Rect(0, 0, 800, 1600)).Height(), 115 * 9);
}

} // namespace
} // namespace exporttest

int main(int argc, char** argv) {
    if (exporttest::ChromiumProgram() == nullptr) {
        std::puts("no chromium installed: the rendering check is skipped");
        return exporttest::kSkipped;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
