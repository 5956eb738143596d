// What a person sees of the kernel's answers in the running editor with the stand-in kernel:
// numbers show the digits Calculation Options ask for, correctly rounded; decimal arithmetic
// gives the decimals a person expects; an integral's constant is drawn last while the Term
// Ordering says so.

#include "app/CommandIds.h"
#include "app/DocumentPrinter.h"
#include "app/KernelOptions.h"
#include "app/WindowHost.h"
#include "app/tests/AnswerFixture.h"
#include "app/tests/KernelAppFixture.h"
#include "document/CompList.h"
#include "document/CompSequence.h"
#include "document/DocRange.h"
#include "document/ParaComp.h"
#include "mathbox/LayoutRuns.h"
#include "mathbox/MathBoxes.h"
#include "mathbox/tests/DrawFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kernelapp;

class AnswerDisplayTest : public AnswerTest {
protected:
    // The HTML export's pictures, one per paragraph in order, written into `folder`.
    std::vector<QImage> HtmlPictures(QTemporaryDir& folder) {
        ExportInto(folder, cmd::kExportHtml);
        const QStringList pages = QDir(folder.path()).entryList({QStringLiteral("*.htm")});
        if (pages.size() != 1) return {};
        QFile page(folder.filePath(pages.first()));
        if (!page.open(QIODevice::ReadOnly)) return {};
        const QString markup = QString::fromUtf8(page.readAll());
        std::vector<QImage> pictures;
        const QRegularExpression source(QStringLiteral("SRC=\"([^\"]+)\""));
        for (auto match = source.globalMatch(markup); match.hasNext();)
            pictures.emplace_back(
                folder.filePath(QUrl::fromPercentEncoding(match.next().captured(1).toUtf8())));
        return pictures;
    }
    // The first page of a PDF file as Ghostscript renders it, also saved as `name` in the test
    // output; a null image where there is no Ghostscript.
    static QImage RenderedPage(const QString& pdf, const QString& name) {
        const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
        if (gs.isEmpty()) return QImage();
        const QString picture = shelltest::OutputPath(name);
        QProcess render;
        render.start(gs, {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pnggray", "-r100",
                          "-dFirstPage=1", "-dLastPage=1", "-sOutputFile=" + picture, pdf});
        EXPECT_TRUE(render.waitForFinished(60000));
        return QImage(picture);
    }
};

TEST_F(AnswerDisplayTest, NumericValuesShowTheDigitsOfTheCalculationOptions) {
    const struct {
        const char* name;
        int precision;
        const char* top;
        const char* bottom;
        const char* shown; // the answer's characters; '?' a box (the exponent)
    } rows[] = {
        {"2/3 to 30 digits", 30, "2", "3", "0.666666666666666666666666666667"},
        {"2/3 to 5 digits", 5, "2", "3", "0.66667"},
        {"2/3 to the kernel's 15", 0, "2", "3", "0.666666666666667"},
        {"200/3 to 30 digits", 30, "200", "3", "66.6666666666666666666666666667"},
        {"10/7 to 12 digits", 12, "10", "7", "1.42857142857"},
        {"2/7000000 to 30 digits, an exponent", 30, "2", "7000000",
         "2.85714285714285714285714285714 10?"},
        {"2/7000000 to the kernel's 15", 0, "2", "7000000", "2.85714285714286 10?"},
    };
    StartWithDocument();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetPrecision(row.precision);
        const int32_t answer = Calculate(Fraction(row.top, row.bottom), "Numeric value");
        ASSERT_NE(answer, 0);
        EXPECT_EQ(Text(answer), row.shown);
    }
    Picture("answer-digits.png");
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// Every approximate real keeps the digits asked for, whatever its last digits are: the root of
// 2 to 15 digits ends in a zero, which counts.
TEST_F(AnswerDisplayTest, RootsKeepAllTheirDigits) {
    const struct {
        int precision;
        const char* radicand;
        const char* shown;
    } rows[] = {
        {0, "2", "1.41421356237310"},
        {0, "3", "1.73205080756888"},
        {10, "2", "1.414213562"},
        {20, "2", "1.4142135623730950488"},
    };
    StartWithDocument();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.radicand) + " to " + std::to_string(row.precision));
        SetPrecision(row.precision);
        const int32_t answer = Calculate(Root(row.radicand), "Numeric value");
        ASSERT_NE(answer, 0);
        EXPECT_EQ(Text(answer), row.shown);
    }
}

TEST_F(AnswerDisplayTest, DecimalArithmeticGivesTheDecimalsExpected) {
    const struct {
        const char* typed;
        const char* choice;
        int precision;
        const char* shown;
    } rows[] = {
        {"1.5*0.3", "Simplify", 0, "0.45"},
        {"1.5*0.3", "Numeric value", 0, "0.45"},
        {"1.1*1.1", "Simplify", 0, "1.21"},
        {"1.1*1.1", "Numeric value", 0, "1.21"},
        {"2.2*3", "Simplify", 0, "6.6"},
        {"2.2*3", "Numeric value", 0, "6.6"},
        {"0.1+0.2", "Simplify", 0, "0.3"},
        {"0.1+0.2", "Numeric value", 0, "0.3"},
        {"1.5*0.3", "Numeric value", 30, "0.45"},
        {"0.1+0.2", "Simplify", 30, "0.3"},
        // A decimal beside a factorial of a number.
        {"0.5+3!", "Simplify", 0, "6.5"},
        {"2.0*5!", "Numeric value", 0, "240"},
        {"1.5*300!", "Numeric value", 0, "4.59086268324661 10?"},
    };
    StartWithDocument();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.typed) + " " + row.choice + " to " +
                     std::to_string(row.precision));
        SetPrecision(row.precision);
        const int32_t answer = Calculate(Typed(row.typed), row.choice);
        ASSERT_NE(answer, 0);
        EXPECT_EQ(Text(answer), row.shown);
    }
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// The kernel is told to put C first (its term ordering gives the letter the top priority);
// the session's "Move C terms to back", on from the start, draws the constant last all the
// same, until the person turns it off.
TEST_F(AnswerDisplayTest, AnIntegralsConstantIsDrawnLastWhileTheTermOrderingSaysSo) {
    StartWithDocument();
    auto termOrdering = [&](bool constantsToBack) {
        Profiled().runDialog = [constantsToBack](QDialog& dialog) {
            if (auto* edit = dynamic_cast<EditTermPriorityDlg*>(&dialog)) {
                edit->SymbolEdit()->setText(QStringLiteral("C"));
                edit->PriorityEdit()->setText(QStringLiteral("9"));
                edit->accept();
                return edit->result();
            }
            auto* terms = dynamic_cast<TermOrderDialog*>(&dialog);
            if (terms == nullptr) return int(QDialog::Rejected);
            terms->findChild<QPushButton*>(QStringLiteral("new"))->click();
            if (!terms->UseOrdering()->isChecked()) terms->UseOrdering()->click();
            if (terms->ConstantsToBack()->isChecked() != constantsToBack)
                terms->ConstantsToBack()->click();
            return int(QDialog::Accepted);
        };
        Choose(cmd::kTermOrdering);
    };
    auto integral = [&] {
        ASSERT_TRUE(Run(cmd::kElementFraction + 9));
        QTest::keyClicks(view, "2x");
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClicks(view, "x");
        QTest::keyClick(view, Qt::Key_Right);
    };

    termOrdering(true);
    int32_t answer = Calculate(integral, "Integrate");
    ASSERT_NE(answer, 0);
    EXPECT_EQ(Text(answer), "x? + C?") << "x^2, then the constant";
    Picture("answer-constant-last.png");

    termOrdering(false);
    answer = Calculate(integral, "Integrate");
    ASSERT_NE(answer, 0);
    EXPECT_EQ(Text(answer), "C? + x?") << "the kernel's order";
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// A real beyond the range of the machine's doubles shows its magnitude and the digits asked
// for, at every precision, and an exponent shows without leading zeros; on the screen and in
// the copied text alike.
TEST_F(AnswerDisplayTest, NumericValuesKeepEveryMagnitude) {
    const struct {
        const char* name;
        int precision;
        const char* top;
        const char* bottom;
        const char* shown; // the answer's characters; '?' a box (the exponent)
        const char* copied;
    } rows[] = {
        {"300! beyond the largest double", 5, "300!", "1", "3.0606 10?", "3.0606 10^614"},
        {"300! to 3 digits", 3, "300!", "1", "3.06 10?", "3.06 10^614"},
        {"300! to 1 digit", 1, "300!", "1", "3. 10?", "3. 10^614"},
        {"300! to 8 digits", 8, "300!", "1", "3.0605751 10?", "3.0605751 10^614"},
        {"eight digits and a small exponent", 8, "1", "81000", "1.2345679 10?", "1.2345679 10^-5"},
        {"300! to the kernel's 15", 0, "300!", "1", "3.06057512216441 10?",
         "3.06057512216441 10^614"},
        {"below the smallest double", 5, "1", "300!", "3.2674 10?", "3.2674 10^-615"},
        {"where a double keeps fewer digits", 6, "1", "171!", "8.05790 10?", "8.05790 10^-310"},
        {"an exponent without leading zeros", 5, "1", "80000", "1.25 10?", "1.25 10^-5"},
        {"the kernel's 15, without leading zeros", 0, "1", "80000", "1.25 10?", "1.25 10^-5"},
        {"seven digits", 0, "1", "300000", "3.33333333333333 10?", "3.33333333333333 10^-6"},
    };
    StartWithDocument();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetPrecision(row.precision);
        const int32_t answer = Calculate(Fraction(row.top, row.bottom), "Numeric value");
        ASSERT_NE(answer, 0);
        EXPECT_EQ(Text(answer), row.shown);
        EXPECT_EQ(CopiedLastParagraph().toStdString(), row.copied);
    }
    Picture("answer-magnitudes.png");

    // The exports write the same numbers: the LaTeX export as TeX's powers of ten, the XHTML
    // export's MathML with the exponent's own digits and the mantissa's every digit.
    const std::string latex = Exported(cmd::kExportLatex, ".tex");
    for (const char* power : {"10^{614}", "10^{-615}", "10^{-310}", "10^{-5}", "10^{-6}"})
        EXPECT_NE(latex.find(power), std::string::npos) << power << " in\n" << latex;
    EXPECT_EQ(latex.find("{-05}"), std::string::npos) << latex;
    const std::string xhtml = Exported(cmd::kExportMathMl, ".xml");
    ASSERT_FALSE(xhtml.empty());
    EXPECT_NE(xhtml.find("<mn>614</mn>"), std::string::npos) << xhtml;
    EXPECT_NE(xhtml.find("<mn>5</mn>"), std::string::npos) << xhtml;
    // Every digit shown, not the six a machine real shows of itself.
    for (const char* digits : {"<mn>3.0605751</mn>", "<mn>1.2345679</mn>"})
        EXPECT_NE(xhtml.find(digits), std::string::npos) << digits << " in\n" << xhtml;
    EXPECT_EQ(xhtml.find(">05<"), std::string::npos) << xhtml;
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// Simplify never answers with something longer than it was given: an expression the algebra
// can only rewrite through half-angle tangents stays as it was typed.
TEST_F(AnswerDisplayTest, SimplifyNeverMakesAnExpressionLonger) {
    const struct {
        const char* typed;
        const char* copied;
    } rows[] = {
        {"x*cos(x)+sin(x)", "x cos x + sin x"},
        {"sin(x)+cos(x)", "sin x + cos x"},
        {"2*sin(x)*cos(x)", "sin(2 x)"},
        {"x+x", "2 x"},
        {"a+a+x", "2 a + x"},
        {"(x^2-1)/(x-1)", "x + 1"},
        {"sin(x)^2+cos(x)^2", "1"},
        // A logarithm to a base stays one, not a quotient of natural logarithms.
        {"log(x*y)", "log(x y)"},
        {"log(x)+1", "log x + 1"},
    };
    StartWithDocument();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        const int32_t answer = Calculate(Typed(row.typed), "Simplify");
        ASSERT_NE(answer, 0);
        EXPECT_EQ(CopiedLastParagraph().toStdString(), row.copied);
    }
    Picture("answer-simplified.png");
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// No square root shows an empty index box: cos(pi/4) answers sqrt2/2, tan(pi/3) sqrt3, and
// Simplify of sqrt8 (a root made with the Radical element) 2 sqrt2. However a root was made, an
// empty index takes no room and shows nothing, on the window or in the HTML pictures (where it
// once left a long stroke before the sign), and no export writes an empty index.
TEST_F(AnswerDisplayTest, SquareRootAnswersShowNoIndexBox) {
    const struct {
        const char* name;
        std::function<void()> type;
        const char* choice;
    } rows[] = {
        {"cos(pi/4)", OfPi("cos", "4"), "Evaluate"},
        {"tan(pi/3)", OfPi("tan", "3"), "Evaluate"},
        {"sqrt 8", Root("8"), "Simplify"},
        {"sqrt 3", Root("3"), "Evaluate"},
    };
    StartWithDocument();
    frame->resize(900, 900);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int32_t answer = Calculate(row.type, row.choice);
        ASSERT_NE(answer, 0);
        ASSERT_FALSE(Radicals(Line(answer)).empty()) << Text(answer);
    }
    // The caret goes to a paragraph of its own, away from what is looked at.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Return);
    Picture("answer-square-roots.png");
    for (int32_t paragraph = 1; paragraph < Page().GetCount(); ++paragraph) {
        for (SqrtComp* root : Radicals(Line(paragraph)))
            EXPECT_EQ(root->GetList(2)->GetBounds(), Rect()) << "paragraph " << paragraph;
        EXPECT_EQ(drawtest::FrameGrayPixels(Shown(paragraph)), 0) << "paragraph " << paragraph;
    }

    // The HTML pictures, one per paragraph in order (every paragraph is an equation): the
    // person's sqrt3 and the kernel's, the last two, are one and the same picture.
    QTemporaryDir html;
    ASSERT_TRUE(html.isValid());
    const std::vector<QImage> pictures = HtmlPictures(html);
    ASSERT_EQ(pictures.size(), static_cast<size_t>(Page().GetCount()));
    const QImage& persons = pictures[pictures.size() - 3];
    const QImage& kernels = pictures[pictures.size() - 2];
    persons.save(shelltest::OutputPath(QStringLiteral("answer-root-html-typed.png")));
    kernels.save(shelltest::OutputPath(QStringLiteral("answer-root-html-answer.png")));
    EXPECT_GT(kernels.width(), 5);
    for (const QImage& picture : pictures)
        EXPECT_EQ(drawtest::FrameGrayPixels(picture), 0);
    EXPECT_TRUE(kernels == persons);

    // LaTeX: a root with an empty index is a square root.
    const std::string tex = Exported(cmd::kExportLatex, ".tex");
    ASSERT_NE(tex.find("\\sqrt"), std::string::npos) << tex;
    EXPECT_EQ(tex.find("\\sqrt["), std::string::npos) << tex;
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// A document opened again shows, prints and exports its roots as it did before it was saved:
// the window's pixels, the printed page and the HTML pictures of cos(pi/4)'s answer and of the
// person's own sqrt3 are the same before and after. Any root can still be given an index: Up
// from the radicand enters it.
TEST_F(AnswerDisplayTest, RootsLookTheSameWhenTheDocumentIsOpenedAgain) {
    StartWithDocument();
    frame->resize(900, 700);
    ASSERT_NE(Calculate(OfPi("cos", "4"), "Evaluate"), 0);
    ASSERT_NE(Calculate(Root("3"), "Evaluate"), 0);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Everything the person looks at, with the caret in a paragraph of its own at the end.
    struct Looks {
        std::vector<QImage> shown;
        std::vector<QImage> html;
        QImage printed;
    };
    int exports = 0;
    const auto look = [&](const char* name) {
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        Looks looks;
        for (int32_t paragraph = 1; paragraph < Page().GetCount(); ++paragraph)
            looks.shown.push_back(Shown(paragraph));
        QTemporaryDir html;
        looks.html = HtmlPictures(html);
        const QString pdf = folder.filePath(QStringLiteral("printed%1.pdf").arg(++exports));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        EXPECT_EQ(PrintDocumentView(*view, printer), 1);
        looks.printed = RenderedPage(pdf, QString::fromLatin1(name));
        return looks;
    };
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Return);
    const Looks before = look("roots-printed-before.png");
    const std::string path = folder.filePath(QStringLiteral("roots.tsy")).toStdString();
    child->Host().askSaveFileName = [path](const std::string&) { return path; };
    ASSERT_TRUE(child->SaveAs());
    ASSERT_TRUE(child->close());
    QCoreApplication::processEvents();
    child = app->OpenDocument(QString::fromStdString(path));
    ASSERT_NE(child, nullptr);
    view = child->View();
    view->setFocus();
    const Looks after = look("roots-printed-after.png");

    ASSERT_EQ(after.shown.size(), before.shown.size());
    for (size_t k = 0; k < before.shown.size(); ++k) {
        EXPECT_TRUE(after.shown[k] == before.shown[k]) << "paragraph " << k + 1;
        EXPECT_EQ(drawtest::FrameGrayPixels(after.shown[k]), 0) << "paragraph " << k + 1;
    }
    ASSERT_EQ(after.html.size(), before.html.size());
    for (size_t k = 0; k < before.html.size(); ++k)
        EXPECT_TRUE(after.html[k] == before.html[k]) << "picture " << k + 1;
    if (!before.printed.isNull()) EXPECT_TRUE(after.printed == before.printed);

    // Up from the answer's radicand enters its index: 3 makes it a cube root.
    SqrtComp* root = Radicals(Line(2)).front();
    DocPos inRadicand;
    inRadicand.SetAt(root->GetList(1), 1);
    view->SelectPosition(inRadicand);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClicks(view, "3");
    EXPECT_EQ(shelltest::LineText(*root->GetList(2)), "3");
    EXPECT_NE(Exported(cmd::kExportLatex, ".tex").find("\\sqrt[3]{2}"), std::string::npos);
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// 2000! has 5,736 digits and no blank to end a line at: every line of the answer but the last
// is filled to the column, and the last, holding what is left, is no wider.
TEST_F(AnswerDisplayTest, ALongNumberFillsEveryLineButItsLast) {
    StartWithDocument();
    frame->resize(900, 900);
    const int32_t answer = Calculate(Typed("2000!"), "Simplify");
    ASSERT_NE(answer, 0);
    ASSERT_EQ(Text(answer).size(), 5736u);
    // The caret goes to a paragraph of its own at the end, which shows the answer's last lines.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Return);
    Picture("answer-long-number.png");

    std::vector<const Layout*> lines;
    for (const Layout* run : Line(answer).GetRuns())
        if (run->IsLineRun()) lines.push_back(run);
    ASSERT_GT(lines.size(), 2u);
    std::vector<int32_t> digits;
    for (size_t k = 0; k + 1 < lines.size(); ++k)
        digits.push_back(lines[k + 1]->GetStart() - lines[k]->GetStart());
    digits.push_back(5737 - lines.back()->GetStart());
    const int32_t full = digits.front();
    EXPECT_GT(full, 31) << "more than one run of digits on a line";
    for (size_t k = 0; k + 1 < digits.size(); ++k)
        EXPECT_EQ(digits[k], full) << "line " << k;
    EXPECT_LE(digits.back(), full);
    EXPECT_GT(digits.back(), 0);

    // On the window: the full lines that show stand one above the other, their ink as wide as
    // each other's, and the last line's ink is no wider.
    QCoreApplication::processEvents();
    const QImage shown = view->viewport()->grab().toImage();
    const Point offset = view->ScrollOffset();
    std::vector<std::pair<int, int>> inks; // left and right ink edge of each line on screen
    for (const Layout* line : lines) {
        const Rect band = line->GetFrame().Shifted(Point(-offset.x, -offset.y));
        if (band.top < 0 || band.bottom > shown.height()) continue;
        int left = shown.width(), right = -1;
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (qGray(shown.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        inks.emplace_back(left, right);
    }
    ASSERT_GT(inks.size(), 3u) << "lines on the screen";
    const int fullInk = inks.front().second - inks.front().first;
    for (size_t k = 0; k + 1 < inks.size(); ++k)
        EXPECT_NEAR(inks[k].second - inks[k].first, fullInk, 8) << "line " << k << " on screen";
    EXPECT_LE(inks.back().second - inks.back().first, fullInk + 2);

    // The HTML picture of the answer shows the same lines.
    QTemporaryDir html;
    ASSERT_TRUE(html.isValid());
    ExportInto(html, cmd::kExportHtml);
    const QStringList pictures = QDir(html.path()).entryList({QStringLiteral("*.png")});
    const auto picture = std::find_if(pictures.begin(), pictures.end(), [&](const QString& name) {
        return name.endsWith(QStringLiteral("htm%1.png").arg(answer - 1));
    });
    ASSERT_NE(picture, pictures.end()) << pictures.join(QLatin1Char(' ')).toStdString();
    const QImage pictured(html.filePath(*picture));
    pictured.save(shelltest::OutputPath(QStringLiteral("answer-long-number-html.png")));
    const std::vector<std::pair<int, int>> rows = drawtest::InkLines(pictured);
    ASSERT_EQ(rows.size(), lines.size());
    const int fullRow = rows.front().second - rows.front().first;
    for (size_t k = 0; k + 1 < rows.size(); ++k)
        EXPECT_NEAR(rows[k].second - rows[k].first, fullRow, 8) << "line " << k << " pictured";
    EXPECT_LE(rows.back().second - rows.back().first, fullRow + 2);
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// A very large answer is placed whole, and soon: 250000! has 1,240,915 digits, one glyph each.
// Placing it held the window for half a minute, the time going into copying the paragraph's
// glyphs over and over as it grew; a test build would now spend minutes here, not seconds.
TEST_F(AnswerDisplayTest, AVeryLargeAnswerIsPlacedWhole) {
    StartWithDocument();
    ASSERT_TRUE(Run(cmd::kParaPlainEquation));
    QTest::keyClicks(view, "250000!");
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    ASSERT_NE(view->Popup(), nullptr);
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(Page().GetCount(), 2);
    const std::string digits = Text(2);
    EXPECT_EQ(digits.size(), 1'240'915u);
    EXPECT_EQ(digits.substr(0, 12), "301822964014");
    EXPECT_EQ(digits.find_first_not_of('0', digits.size() - 62'499), std::string::npos)
        << "ends in its 62,499 zeros";
    EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();
    EXPECT_FALSE(session->IsBusy());
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// A long answer taken back to the kernel keeps its value: 2000! has 5,736 digits, more than
// the parser once read as one number, and the pieces it cut stood side by side as a product.
// The answer is selected whole, as dragging across it selects it.
TEST_F(AnswerDisplayTest, ALongAnswerTakenBackKeepsItsValue) {
    StartWithDocument();
    const int32_t answer = Calculate(Typed("2000!"), "Simplify");
    ASSERT_NE(answer, 0);
    ASSERT_EQ(Text(answer).size(), 5736u);
    DocRange whole;
    whole.SelectList(&Line(answer));
    view->SelectRange(whole);
    ASSERT_NE(view->Popup(), nullptr) << Status().toStdString();
    const int32_t numeric = ChoiceId("Numeric value");
    ASSERT_NE(numeric, 0);
    ASSERT_TRUE(Run(numeric));
    ASSERT_EQ(Page().GetCount(), answer + 1);
    EXPECT_EQ(CopiedLastParagraph().toStdString(), "3.31627509245063 10^5735");
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// An answer holding a number too long to show is not placed, and one message says why with
// both sizes; the document stays as it was and the kernel takes the next request. The limit
// is lowered so that a small factorial reaches it.
TEST_F(AnswerDisplayTest, AnAnswerTooLargeToShowIsReportedNotLost) {
    StartWithDocument();
    session->SetNumberDigitLimit(1000);
    ASSERT_TRUE(Run(cmd::kParaPlainEquation));
    QTest::keyClicks(view, "500!");
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    ASSERT_NE(view->Popup(), nullptr);
    const auto before = Saved();
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].toStdString(),
              "The answer was not placed: it holds a number of 1,135 digits, more than the 1,000 "
              "digits an answer can show.");
    EXPECT_EQ(Page().GetCount(), 1);
    EXPECT_EQ(Saved(), before) << "the document is as it was";
    EXPECT_TRUE(session->IsConnected());
    EXPECT_FALSE(session->IsBusy());
    EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();
    EXPECT_FALSE(Enabled(cmd::kEditUndo)) << "nothing was done to undo";

    // The kernel is ready: a number within the limit is placed whole.
    messages.clear();
    const int32_t answer = Calculate(Typed("400!"), "Simplify");
    ASSERT_NE(answer, 0);
    EXPECT_EQ(Text(answer).size(), 869u);
    EXPECT_EQ(Text(answer).substr(0, 6), "640345");
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// Two numbers side by side in a product read as one (2 3 5 as 235): the editor draws a centred
// dot between them, and the copied text writes the "*" that types a product, so that pasted
// back it is the same product. A number and a letter keep their blank.
TEST_F(AnswerDisplayTest, ProductsOfNumbersShowTheirSign) {
    const struct {
        const char* typed;
        const char* choice;
        const char* copied;
    } rows[] = {
        {"30", "Factor", "2*3*5"},
        {"1001", "Factor", "7*11*13"},
        {"360", "Factor", "2^3*3^2*5"},
        {"x+x", "Simplify", "2 x"},
    };
    StartWithDocument();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        const int32_t answer = Calculate(Typed(row.typed), row.choice);
        ASSERT_NE(answer, 0);
        EXPECT_EQ(CopiedLastParagraph().toStdString(), row.copied);
    }
    Picture("answer-product-dots.png");

    // The exports show the sign too: LaTeX's centred dot, and a visible operator in MathML.
    const std::string latex = Exported(cmd::kExportLatex, ".tex");
    EXPECT_NE(latex.find("2\\cdot 3\\cdot 5"), std::string::npos) << latex;
    const std::string xhtml = Exported(cmd::kExportMathMl, ".xml");
    EXPECT_NE(xhtml.find("<mn>7</mn><mo>&#8901;</mo><mn>11</mn>"), std::string::npos) << xhtml;

    // The copied text pasted into an equation of its own is the product it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("7*11*13"));
    const int32_t pasted = Calculate([this] { ASSERT_TRUE(Run(cmd::kEditPaste)); }, "Simplify");
    ASSERT_NE(pasted, 0);
    EXPECT_EQ(Text(pasted), "1001");
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// Evaluating only the (2 + 3) of y = (2 + 3) 4 + sin 0 leaves 5 beside 4: they are a product,
// and read as one, not as 54; the answer taken back to the kernel is 20.
TEST_F(AnswerDisplayTest, APartEvaluatedBesideANumberKeepsTheProduct) {
    StartWithDocument();
    ASSERT_TRUE(Run(cmd::kParaPlainEquation));
    QTest::keyClicks(view, "y=(2+3)*4+sin 0");
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    const int32_t evaluate = ChoiceId("Evaluate");
    ASSERT_NE(evaluate, 0) << Status().toStdString();
    ASSERT_TRUE(Run(evaluate));
    ASSERT_EQ(Page().GetCount(), 2);
    EXPECT_EQ(CopiedLastParagraph().toStdString(), "y = 5*4 + sin 0");
    Picture("answer-part-beside-a-number.png");

    DocRange whole;
    whole.SelectList(&Line(2));
    view->SelectRange(whole);
    const int32_t simplify = ChoiceId("Simplify");
    ASSERT_NE(simplify, 0);
    ASSERT_TRUE(Run(simplify));
    EXPECT_EQ(CopiedLastParagraph().toStdString(), "y = 20");
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// An integral that does not converge is not given the value of its principal part: it comes
// back as it was typed, after the kernel's message says why. One that converges, or is
// infinite, keeps its answer.
TEST_F(AnswerDisplayTest, ADivergentIntegralIsLeftAsItIsWithTheKernelsMessage) {
    const struct {
        const char* integrand;
        const char* lower;
        const char* upper;
        const char* message; // null: none
        const char* copied;
    } rows[] = {
        {"1/x", "-1", "1", "Integral of 1/x does not converge on {-1, 1}.", nullptr},
        {"1/x^2", "-1", "1", nullptr, "\xE2\x88\x9E"}, // infinity
        {"1/x", "1", "2", nullptr, "ln 2"},
    };
    StartWithDocument();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.integrand) + " from " + row.lower + " to " + row.upper);
        const auto integral = [&] {
            // The integrand, then the variable, back into the integrand and from there down
            // to the lower bound and up past the integrand to the upper one.
            ASSERT_TRUE(Run(cmd::kElementIntegral));
            QTest::keyClicks(view, row.integrand);
            QTest::keyClick(view, Qt::Key_Right);
            QTest::keyClicks(view, "x");
            QTest::keyClick(view, Qt::Key_Left);
            QTest::keyClick(view, Qt::Key_Left);
            QTest::keyClick(view, Qt::Key_Down);
            QTest::keyClicks(view, row.lower);
            QTest::keyClick(view, Qt::Key_Up);
            QTest::keyClick(view, Qt::Key_Up);
            QTest::keyClicks(view, row.upper);
        };
        int32_t answer = 0;
        const QString told = Told([&] { answer = Calculate(integral, "Integrate"); });
        ASSERT_NE(answer, 0);
        const std::string typed = CopiedParagraph(answer - 1);
        SCOPED_TRACE("typed " + typed);
        if (row.message) {
            EXPECT_EQ(told.toStdString(), row.message);
            EXPECT_EQ(CopiedLastParagraph().toStdString(), typed) << "the integral as typed";
        } else {
            EXPECT_TRUE(told.isEmpty()) << told.toStdString();
            EXPECT_EQ(CopiedLastParagraph().toStdString(), row.copied);
        }
    }
    Picture("answer-divergent-integral.png");
}

// Solve answers every root of a polynomial equation, the complex ones too.
TEST_F(AnswerDisplayTest, SolveAnswersComplexRoots) {
    const struct {
        const char* typed;
        const char* copied;
    } rows[] = {
        {"x^2+1=0", "x = -i or x = i"},
        {"x^2=4", "x = -2 or x = 2"},
    };
    StartWithDocument();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        const int32_t answer = Calculate(Typed(row.typed), "Solve");
        ASSERT_NE(answer, 0);
        EXPECT_EQ(CopiedLastParagraph().toStdString(), row.copied);
    }
    const int32_t cube = Calculate(Typed("x^3=8"), "Solve");
    ASSERT_NE(cube, 0);
    const std::string roots = CopiedLastParagraph().toStdString();
    EXPECT_EQ(std::count(roots.begin(), roots.end(), '='), 3) << roots;
    EXPECT_NE(roots.find("x = 2"), std::string::npos) << roots;
    EXPECT_EQ(std::count(roots.begin(), roots.end(), 'i'), 2) << roots;
    Picture("answer-complex-roots.png");
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// Inequalities are offered Solve as equations are, and answer as inequalities: the bounds of
// an interval in one chain.
TEST_F(AnswerDisplayTest, InequalitiesAreSolvedToInequalities) {
    const struct {
        const char* name;
        std::function<void()> type;
        const char* copied;
    } rows[] = {
        {"a quadratic above zero", Typed("x^2-5x+6>0"), "x < 2 or x > 3"},
        {"an absolute value below three",
         [this] {
             ASSERT_TRUE(Run(cmd::kElementFraction + 17));
             QTest::keyClicks(view, "x");
             QTest::keyClick(view, Qt::Key_Right);
             QTest::keyClicks(view, "<3");
         },
         "-3 < x < 3"},
        {"greater or equal from the Symbols bar",
         [this] {
             QTest::keyClicks(view, "3x-2");
             Symbol(U'\u2265');
             QTest::keyClicks(view, "x+4");
         },
         "x \xE2\x89\xA5 3"},
    };
    StartWithDocument();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int32_t answer = Calculate(row.type, "Solve");
        ASSERT_NE(answer, 0);
        EXPECT_EQ(CopiedLastParagraph().toStdString(), row.copied);
    }
    Picture("answer-inequalities.png");
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// A cubic without a rational root is solved, not failed: three real roots as cosines, one real
// root and two complex ones in real cube roots.
TEST_F(AnswerDisplayTest, CubicsWithoutRationalRootsAreSolved) {
    const struct {
        const char* typed;
        int imaginary;      // roots with an imaginary part
        const char* copied; // null: not compared whole
    } rows[] = {
        {"x^3-3x+1=0", 0,
         "x = -2 cos(\xCF\x80/9) or x = 2 cos(4 \xCF\x80/9) or x = 2 cos(2 \xCF\x80/9)"},
        {"x^3+x+1=0", 2, nullptr},
        {"x^3-2x-5=0", 2, nullptr},
    };
    StartWithDocument();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        const int32_t answer = Calculate(Typed(row.typed), "Solve");
        ASSERT_NE(answer, 0);
        const std::string roots = CopiedParagraph(answer);
        int solutions = 0;
        int imaginary = 0;
        for (size_t at = roots.find("x = "); at != std::string::npos;
             at = roots.find("x = ", at + 1)) {
            ++solutions;
            const size_t next = roots.find(" or ", at);
            if (roots.substr(at, next - at).find(" i ") != std::string::npos) ++imaginary;
        }
        EXPECT_EQ(solutions, 3) << roots;
        EXPECT_EQ(imaginary, row.imaginary) << roots;
        if (row.copied) EXPECT_EQ(roots, row.copied);
    }
    Picture("answer-cubics.png");
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// Powers and matrices as typed: d/dx sin(x)^x from the derivative element comes back through
// its logarithm, a matrix to the T is its transpose, and a number plus or minus a matrix goes
// into every entry.
TEST_F(AnswerDisplayTest, PowersAndMatricesAsTypedAreCalculated) {
    const struct {
        const char* name;
        std::function<void()> type;
        const char* choice;
        const char* copied;
    } rows[] = {
        {"the derivative of sin(x)^x",
         [this] {
             ASSERT_TRUE(Run(cmd::kElementTotalDerivative));
             // The variable, past its order to the function.
             QTest::keyClicks(view, "x");
             QTest::keyClick(view, Qt::Key_Right);
             QTest::keyClick(view, Qt::Key_Right);
             QTest::keyClicks(view, "sin(x)^x");
         },
         "Differentiate", "(sin x)^x (ln(sin x) + x cot x)"},
        {"a matrix to the T",
         [this] {
             Matrix("1", "2", "3", "4")();
             QTest::keyClicks(view, "^T");
         },
         "Evaluate", "{{1, 3}, {2, 4}}"},
        {"a number plus a matrix",
         [this] {
             QTest::keyClicks(view, "2+");
             Matrix("1", "2", "3", "4")();
         },
         "Evaluate", "{{3, 4}, {5, 6}}"},
        {"a number minus a matrix",
         [this] {
             QTest::keyClicks(view, "2-");
             Matrix("1", "2", "3", "4")();
         },
         "Evaluate", "{{1, 0}, {-1, -2}}"},
    };
    StartWithDocument();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int32_t answer = Calculate(row.type, row.choice);
        ASSERT_NE(answer, 0);
        EXPECT_EQ(CopiedParagraph(answer), row.copied);
    }
    Picture("answer-powers.png");
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// A calculation the kernel cannot do changes nothing: the kernel's message says why, and no
// word "$Failed" stands where the answer would have gone, in a paragraph of its own or in the
// equation a part of which was evaluated.
TEST_F(AnswerDisplayTest, AFailedCalculationChangesNothingAndSaysWhy) {
    StartWithDocument();
    // Runs the offer `choice` on the selection: nothing changes, and the kernel says `why`.
    const auto failsWith = [&](const char* choice, const char* why) {
        const int32_t command = ChoiceId(choice);
        ASSERT_NE(command, 0) << Status().toStdString();
        const auto before = Saved();
        EXPECT_EQ(Told([&] { ASSERT_TRUE(Run(command)); }).toStdString(), why);
        EXPECT_EQ(Page().GetCount(), 1);
        EXPECT_EQ(Saved(), before) << "the document is as it was";
        EXPECT_FALSE(Enabled(cmd::kEditUndo)) << "nothing was done to undo";
        EXPECT_TRUE(session->IsConnected());
        EXPECT_FALSE(session->IsBusy());
    };

    // x e^x = 1, whose solution is a function the kernel has no name for.
    ASSERT_TRUE(Run(cmd::kParaPlainEquation));
    QTest::keyClicks(view, "x*e^x");
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClicks(view, "=1");
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    failsWith("Solve", "The answer has no closed form the kernel can write.");

    // The inverse of a singular matrix, evaluated where it stands in an equation.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClicks(view, "y=");
    Matrix("1", "2", "2", "4")();
    QTest::keyClicks(view, "^-1");
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    failsWith("Evaluate", "The matrix is singular: it has no inverse.");
    Picture("answer-failed-unchanged.png");
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

// No calculation runs on unseen: past the kernel's limit (a second here) it is stopped as
// Escape stops it, the kernel says so, the document stays as it was and the kernel goes on.
TEST_F(AnswerDisplayTest, ACalculationPastTheKernelsLimitIsStoppedWithItsReason) {
    StartWithDocument("on TYEvaluate time-limit 1\n");
    ASSERT_TRUE(Run(cmd::kParaPlainEquation));
    // Two primes of 50 digits multiplied: factoring it takes hours.
    QTest::keyClicks(view,
                     "300000000000000000000000000000000000000000000000860000000000000000000000"
                     "000000000000000000000000531");
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    const int32_t factor = ChoiceId("Factor");
    ASSERT_NE(factor, 0);
    const auto before = Saved();
    const QString told = Told([&] { ASSERT_TRUE(Run(factor)); });
    EXPECT_EQ(told.toStdString(), "The calculation was stopped: it took longer than 1 second.");
    EXPECT_EQ(Page().GetCount(), 1);
    EXPECT_EQ(Saved(), before);
    EXPECT_FALSE(Enabled(cmd::kEditUndo));
    EXPECT_TRUE(session->IsConnected());
    EXPECT_FALSE(session->IsBusy());

    const int32_t answer = Calculate(Typed("360"), "Factor");
    ASSERT_NE(answer, 0);
    EXPECT_EQ(CopiedLastParagraph().toStdString(), "2^3*3^2*5");
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

} // namespace
