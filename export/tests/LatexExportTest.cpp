#include "document/LinkComp.h"
#include "export/tests/ExportFixture.h"
#include "export/tests/ExternalTools.h"
#include "export/tests/TypesetLatex.h"
#include "mathbox/PiecewiseBox.h"
#include "platform/Cp1252.h"

#include <QFile>

#include <fstream>
#include <functional>
#include <iterator>

namespace exporttest {
namespace {

using Style = ParaStyle;

class LatexExportTest : public ExportTest {};

TEST_F(LatexExportTest, TheHeaderFollowsThePageNumbering) {
    Add(Para(Style::kParagraph), "a", kRoman);
    const std::string preamble = "\\documentclass{article}\n\\usepackage{amsfonts}\n"
                                 "\\usepackage{eucal}\n\\usepackage{graphicx}\n"
                                 "\\begin{document}\n";
    EXPECT_EQ(Latex(false, 1), preamble + "\\pagestyle{empty}\n\\par\\noindent\na\n"
                                          "\\end{document}\n");
    EXPECT_EQ(Latex(true, 1), preamble + "\\par\\noindent\na\n\\end{document}\n");
    EXPECT_EQ(Latex(true, 3), preamble + "\\setcounter{page}{3}\n\\par\\noindent\na\n"
                                         "\\end{document}\n");
    EXPECT_EQ(Tcx(), "\\documentstyle{article}\n\\begin{document}\n\\par\\noindent\na\n"
                     "\\end{document}\n");
}

// Each row is one paragraph of pieces in faces; the body of its export.
TEST_F(LatexExportTest, ModesOpenAndCloseAroundStylesAndMath) {
    struct Piece {
        const char* text;
        int32_t face;
    };
    const struct {
        const char* name;
        int32_t style;
        std::vector<Piece> pieces;
        const char* expected;
    } cases[] = {
        {"emphasis in roman",
         Style::kParagraph,
         {{"a ", kRoman}, {"word", kItalic}, {" c", kRoman}},
         "\\par\\noindent\na {\\em word} c\n"},
        {"bold and typewriter",
         Style::kParagraph,
         {{"b", kBold}, {"t", kCode}},
         "\\par\\noindent\n{\\bf b}{\\tt t}\n"},
        {"inline math",
         Style::kParagraph,
         {{"a ", kRoman}, {"x", kMath}, {" b", kRoman}},
         "\\par\\noindent\na $x$\\/ b\n"},
        {"math to the end",
         Style::kParagraph,
         {{"a ", kRoman}, {"x", kMath}},
         "\\par\\noindent\na $x$\n"},
        {"leading blank indents", Style::kParagraph, {{" a", kRoman}}, "\\par\n a\n"},
        {"known names", Style::kPlainEquation, {{"sin(x)", kMath}}, "\\[\\sin (x)\\]\n"},
        // A name brings its own room; letters after a blank get a thin space, as after a
        // Greek letter.
        {"a name, a blank and a letter",
         Style::kPlainEquation,
         {{"sin x", kMath}},
         "\\[\\sin  x\\]\n"},
        {"letters after a blank",
         Style::kPlainEquation,
         {{"alpha x y", kMath}},
         "\\[\\alpha  \\,x \\,y\\]\n"},
        {"greek names get their backslash",
         Style::kPlainEquation,
         {{"alpha+beta", kMath}},
         "\\[\\alpha +\\beta \\]\n"},
        {"no thin space after a digit", Style::kPlainEquation, {{"x2y", kMath}}, "\\[x2y\\]\n"},
        {"text in display math",
         Style::kPlainEquation,
         {{"x", kMath}, {"if", kRoman}},
         "\\[x\\mbox{if}\\]\n"},
        {"a heading is bold already",
         Style::kHeading,
         {{"H", kBold}, {"i", kRoman}},
         "\\subsection*{H{\\rm i}}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDocument();
        ParaComp& para = Para(c.style);
        for (const Piece& piece : c.pieces)
            Add(para, piece.text, piece.face);
        EXPECT_EQ(Body(Latex()), c.expected);
    }
}

TEST_F(LatexExportTest, TextCharactersAreLookedUpByTheirFaceAndStayAscii) {
    // e acute, e diaeresis and O tilde in cp1252 once stood for Pi, Omega and Delta; the euro
    // sign has no LaTeX form and goes as UTF-8.
    Add(Para(Style::kParagraph), "\xE9\xEB\xD5 \x80", kRoman);
    const std::string body = Body(Latex());
    EXPECT_EQ(body, "\\par\\noindent\n\\'{e}\\\"{e}\\~{O} \xE2\x82\xAC\n");
    EXPECT_EQ(body.find("\\Pi"), std::string::npos);
}

TEST_F(LatexExportTest, ALongWordIsWrittenWhole) {
    const std::string word(300, 'w');
    Add(Para(Style::kParagraph), word, kRoman);
    Add(Para(Style::kPlainEquation), std::string(200, 'x'), kMath);
    EXPECT_EQ(Body(Latex()),
              "\\par\\noindent\n" + word + "\n\\[" + std::string(200, 'x') + "\\]\n");
}

TEST_F(LatexExportTest, ListsAndCodeBlocksStayOpenAcrossTheirParagraphs) {
    Add(Para(Style::kListEntry), "one", kRoman);
    Add(Para(Style::kListEntry), "two", kRoman);
    Add(Para(Style::kParagraph), "p", kRoman);
    Add(Para(Style::kSourceCode), "f[x]", kCode);
    Add(Para(Style::kSourceCode), "g", kCode);
    Add(Para(Style::kParagraph), "q", kRoman);
    EXPECT_EQ(Body(Latex()), "\\begin{enumerate}\n\\item \\label{item1} one\n"
                             "\\item \\label{item2} two\n"
                             "\\end{enumerate}\n\\par\\noindent\np\n"
                             "\\begin{verbatim}\nf[x]\ng\n\\end{verbatim}\n\\par\\noindent\nq\n");
}

TEST_F(LatexExportTest, ATitleStartsFreshAfterAnEquation) {
    // The equation leaves math as the paragraph mode; the title's text must not go into an
    // \mbox of it.
    Add(Para(Style::kPlainEquation), "x", kMath);
    Add(Para(Style::kTitle), "T", kRoman);
    EXPECT_EQ(Body(Latex()),
              "\\[x\\]\n\\vskip 1in\n\\begin{center}\n{\\Huge T}\n\\end{center}\n\\vskip 1in\n");
}

TEST_F(LatexExportTest, NumberedParagraphsCarryTheirLabels) {
    Add(Para(Style::kSection), "S", kBold);
    Add(Para(Style::kNumberedEquation), "x", kMath);
    EXPECT_EQ(Body(Latex()), "\\section{S}\n\\label{1} \\begin{equation}x\\label{1.1} "
                             "\\end{equation}\n");
    EXPECT_EQ(Body(Tcx()), "\\section{S}\\label{1}\n\\begin{equation}x\\end{equation}"
                           "\\label{1.1}\n");
}

// A list entry's number comes again after every equation and in every list; each label is
// unique, and a reference names the label of its own target.
TEST_F(LatexExportTest, EveryLabelIsUniqueAndReferencesFindTheirOwn) {
    Add(Para(Style::kSection), "S", kBold);
    ParaComp& equation = Para(Style::kNumberedEquation);
    Add(equation, "x", kMath);
    ParaComp& item = Para(Style::kListEntry);
    Add(item, "a", kRoman);
    Add(Para(Style::kParagraph), "p", kRoman);
    Add(Para(Style::kListEntry), "b", kRoman);
    ParaComp& text = Para(Style::kParagraph);
    text.GetList(1)->Append(new RefComp(*equation.GetNumberSource()));
    text.GetList(1)->Append(new RefComp(*item.GetNumberSource()));
    EXPECT_EQ(Body(Latex()), "\\section{S}\n\\label{1} \\begin{equation}x\\label{1.1} "
                             "\\end{equation}\n\\begin{enumerate}\n\\item \\label{item3} a\n"
                             "\\end{enumerate}\n\\par\\noindent\np\n\\begin{enumerate}\n"
                             "\\item \\label{item5} b\n\\end{enumerate}\n\\par\\noindent\n"
                             "(\\ref{1.1})(\\#\\ref{item3})\n");
    EXPECT_EQ(Body(Tcx()), "\\section{S}\\label{1}\n\\begin{equation}x\\end{equation}"
                           "\\label{1.1}\n\\begin{enumerate}\n\\item a\\label{item3}\n"
                           "\\end{enumerate}\n\\par\\noindent\np\n\\begin{enumerate}\n"
                           "\\item b\\label{item5}\n\\end{enumerate}\n\\par\\noindent\n"
                           "\\labelLink{1.1}{(1)}\\labelLink{item3}{(\\#1)}\n");
}

TEST_F(LatexExportTest, ALabelThatWouldRepeatIsWrittenOnce) {
    // Two paragraphs with one identity, as a damaged file may hold them.
    Add(Para(Style::kListEntry), "a", kRoman);
    Add(Para(Style::kListEntry), "b", kRoman);
    doc.paragraphs[1]->SetIdentity(doc.paragraphs[0]->GetIdentity());
    EXPECT_EQ(Body(Latex()), "\\begin{enumerate}\n\\item \\label{item1} a\n\\item b\n"
                             "\\end{enumerate}\n");
}

// A link shows its text as text wherever it stands, in the text mode around it; amid
// mathematics in the text's mode, in an equation as roman text.
TEST_F(LatexExportTest, ALinkIsTextWhereverItStands) {
    const auto link = [] {
        return new LinkComp(Str255("http://example.org/?a=1"), Str255("the page"), true);
    };
    const struct {
        const char* name;
        int32_t style;
        std::function<void(ParaComp&)> fill;
        const char* latex;
        const char* tcx;
    } cases[] = {
        {"in body text", Style::kParagraph,
         [&](ParaComp& p) {
             Add(p, "See ", kRoman);
             p.GetList(1)->Append(link());
             Add(p, " here.", kRoman);
         },
         "\\par\\noindent\nSee the page here.\n",
         "\\par\\noindent\nSee \\docLink{http://example.org/?a=1}{the page} here.\n"},
        {"in emphasis", Style::kParagraph,
         [&](ParaComp& p) {
             Add(p, "it ", kItalic);
             p.GetList(1)->Append(link());
         },
         "\\par\\noindent\n{\\em it the page}\n",
         "\\par\\noindent\n{\\em it \\docLink{http://example.org/?a=1}{the page}}\n"},
        {"after inline math", Style::kParagraph,
         [&](ParaComp& p) {
             Add(p, "x", kMath);
             p.GetList(1)->Append(link());
             Add(p, "y", kMath);
         },
         "\\par\\noindent\n$x$\\/the page$y$\n",
         "\\par\\noindent\n$x$\\/\\docLink{http://example.org/?a=1}{the page}$y$\n"},
        {"in an equation", Style::kPlainEquation,
         [&](ParaComp& p) {
             Add(p, "x", kMath);
             p.GetList(1)->Append(link());
         },
         "\\[x\\mbox{the page}\\]\n",
         "\\[x\\mbox{\\docLink{http://example.org/?a=1}{the page}}\\]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDocument();
        c.fill(Para(c.style));
        EXPECT_EQ(Body(Latex()), c.latex);
        EXPECT_EQ(Body(Tcx()), c.tcx);
    }
}

TEST_F(LatexExportTest, TechExplorerLinksEscapeTheirTargets) {
    StringStream out;
    TcxWriter writer(out, "p", dir);
    writer.WriteLink(Str255("a&b<\"\xE9"), Str255("see \xE9"));
    writer.Flush();
    EXPECT_EQ(out.text, "\\docLink{a&amp;b&lt;&quot;&#233;}{see \\'{e}}");

    StringStream plain;
    LatexFileWriter latex(plain, "p", dir);
    latex.WriteLink(Str255("http://x"), Str255("see"));
    latex.Flush();
    EXPECT_EQ(plain.text, "see");
}

TEST_F(LatexExportTest, PicturesAreNamedByCounterAndWrittenBesideTheExport) {
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
                            "height=\"10\"><rect width=\"10\" height=\"10\" fill=\"red\"/></svg>";
    const PictureBytes picture(svg.begin(), svg.end());
    const PictureBytes legacy = {1, 0, 0, 0, 0x6C, 0, 0, 0, 0xAB};
    StringStream out;
    LatexFileWriter writer(out, "fig", dir);
    writer.WriteImage(72, 36, &picture);
    writer.WriteImage(10, 10, &legacy);
    writer.WriteImage(10, 10, nullptr);
    writer.Flush();
    EXPECT_EQ(out.text, "\\includegraphics[width=72pt,height=36pt]{fig1.png}"
                        "\\includegraphics[width=10pt,height=10pt]{fig2.png}"
                        "\\includegraphics[width=10pt,height=10pt]{fig3.png}");
    // PNG files of the size in pixels at 96 dpi, which pdflatex reads as they are.
    const QImage first(QString::fromStdString(FilePath("fig1.png")));
    EXPECT_EQ(first.size(), QSize(96, 48));
    EXPECT_EQ(first.pixel(48, 24), qRgb(255, 0, 0));
    EXPECT_EQ(ReadFile(FilePath("fig1.png")).substr(1, 3), "PNG");
    // A picture of an older document, which nothing draws, is a grey frame; no bytes, no file.
    const QImage second(QString::fromStdString(FilePath("fig2.png")));
    EXPECT_EQ(second.size(), QSize(13, 13));
    EXPECT_NE(second.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(second.pixel(6, 6), qRgb(255, 255, 255));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(FilePath("fig3.png"))));
    EXPECT_EQ(writer.GetPictureFailures().count, 0);
}

TEST_F(LatexExportTest, TechExplorerPicturesArePngsOfTheirSizeInPixels) {
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
                            "<rect width=\"4\" height=\"4\" fill=\"black\"/></svg>";
    const PictureBytes picture(svg.begin(), svg.end());
    StringStream out;
    TcxWriter writer(out, "t", dir);
    writer.WriteImage(72, 36, &picture);
    writer.WriteImage(0, 5, &picture);
    writer.Flush();
    EXPECT_EQ(out.text, "\\includegraphics{t1.png}\\includegraphics{t2.png}");
    // 72 points are one inch: 96 pixels here, not 54; a zero width is one pixel.
    QImage first(QString::fromStdString(FilePath("t1.png")));
    EXPECT_EQ(first.size(), QSize(96, 48));
    EXPECT_EQ(first.pixel(48, 24), qRgb(0, 0, 0));
    QImage second(QString::fromStdString(FilePath("t2.png")));
    EXPECT_EQ(second.size(), QSize(1, 6));
    EXPECT_EQ(TcxWriter::PixelsOf(72, 96), 96);
    EXPECT_EQ(TcxWriter::PixelsOf(0, 96), 1);
}

TEST_F(LatexExportTest, APictureThatCannotBeWrittenIsCounted) {
    const PictureBytes legacy = {1, 2, 3};
    StringStream out;
    LatexFileWriter writer(out, "p", dir + "missing/");
    writer.WriteImage(1, 1, &legacy);
    writer.WriteImage(1, 1, &legacy);
    EXPECT_EQ(writer.GetPictureFailures().count, 2);
    EXPECT_EQ(writer.GetPictureFailures().first, dir + "missing/p1.png");
}

TEST_F(LatexExportTest, TheExportCompilesWithPdflatex) {
    Add(Para(Style::kTitle), "A Title", kRoman);
    Add(Para(Style::kSection), "Intro", kBold);
    ParaComp& text = Para(Style::kParagraph);
    Add(text, "Caf\xE9 costs 5 \x80 and ", kRoman).Add(text, "more", kItalic);
    Add(text, " for ", kRoman).Add(text, "x+1", kMath);
    AddFraction(text, "a", "b");
    Add(text, " done. See ", kRoman);
    text.GetList(1)->Append(
        new LinkComp(Str255("http://example.org/?a=1&b=2"), Str255("the $5 & 50% page"), true));
    Add(text, " here.", kRoman);
    ParaComp& first = Para(Style::kListEntry);
    Add(first, "first", kRoman);
    Add(Para(Style::kListEntry), "second", kRoman);
    ParaComp& equation = Para(Style::kNumberedEquation);
    Add(equation, "sin(x)=", kMath);
    AddFraction(equation, "1", "2");
    // List entries after an equation, in a list of their own: their numbers repeat.
    Add(Para(Style::kListEntry), "again", kRoman);
    Add(Para(Style::kPlainEquation), "x2y+alpha", kMath);
    Add(Para(Style::kListEntry), "once more", kRoman);
    ParaComp& refers = Para(Style::kParagraph);
    Add(refers, "By ", kRoman);
    refers.GetList(1)->Append(new RefComp(*equation.GetNumberSource()));
    Add(refers, " and ", kRoman);
    refers.GetList(1)->Append(new RefComp(*first.GetNumberSource()));
    Add(Para(Style::kSourceCode), "Integrate[x, x]", kCode);
    Add(Para(Style::kHeading), "End", kBold);
    const std::string latex = Latex(true, 2);
    {
        std::ofstream file(FilePath("doc.tex"), std::ios::binary);
        file << latex;
    }
    // Twice, as a writer does, so the references meet their labels.
    ToolRun run;
    for (int pass = 0; pass < 2; ++pass) {
        run = RunTool("pdflatex", {"-interaction=nonstopmode", "-halt-on-error", "doc.tex"}, dir);
        if (!run.found) GTEST_SKIP() << "pdflatex is not installed";
        ASSERT_EQ(run.exitCode, 0) << latex << "\n" << run.output;
    }
    EXPECT_TRUE(QFile::exists(QString::fromStdString(FilePath("doc.pdf"))));
    const std::string log = ReadFile(FilePath("doc.log"));
    EXPECT_EQ(log.find("multiply defined"), std::string::npos) << latex << "\n" << log;
    EXPECT_EQ(log.find("undefined"), std::string::npos) << latex << "\n" << log;
    // The link's text is text: no math italics, its marks as they are.
    EXPECT_NE(latex.find("See the \\$5 \\& 50\\% page here."), std::string::npos) << latex;
}

// A cell of a grid holding math-face text.
void FillCell(GridBox& grid, int32_t column, int32_t row, std::string_view text) {
    grid.GetCell(column, row)->InsertArrayAt(Glyphs(text, kMath), 1);
}

// A Numbered Equation holding an equation set prints its number like any other, so the
// numbers after it and the references to them are the ones the document shows; a Plain
// Equation's set stays an unnumbered block.
TEST_F(TypesetLatexTest, ANumberedEquationSetPrintsItsNumber) {
    ParaComp& set = Para(Style::kNumberedEquation);
    auto* equations = new EquationSetBox(2);
    FillCell(*equations, 1, 1, "x+y=1");
    FillCell(*equations, 1, 2, "x-y=0");
    set.GetList(1)->Append(equations);
    ParaComp& split = Para(Style::kNumberedEquation);
    Add(split, "f=", kMath);
    auto* cases = new PiecewiseBox(2);
    FillCell(*cases, 1, 1, "1");
    FillCell(*cases, 2, 1, "x>0");
    FillCell(*cases, 1, 2, "0");
    FillCell(*cases, 2, 2, "x<0");
    split.GetList(1)->Append(cases);
    auto* plain = new EquationSetBox(2);
    FillCell(*plain, 1, 1, "a=1");
    FillCell(*plain, 1, 2, "b=2");
    Para(Style::kPlainEquation).GetList(1)->Append(plain);
    ParaComp& refers = Para(Style::kParagraph);
    Add(refers, "Set ", kRoman);
    refers.GetList(1)->Append(new RefComp(*set.GetNumberSource()));
    Add(refers, " split ", kRoman);
    refers.GetList(1)->Append(new RefComp(*split.GetNumberSource()));

    const std::string page = TypesetPage("export-latex-numbered-set.png");
    if (page.empty()) GTEST_SKIP() << "pdflatex or gs is not installed";
    EXPECT_EQ(set.GetNumberSource()->GetLabel().ToCString(), "(1)");
    EXPECT_EQ(split.GetNumberSource()->GetLabel().ToCString(), "(2)");
    // The plain set alone is an unnumbered block, written once.
    const size_t block = latex.find("\\begin{eqnarray*}");
    EXPECT_NE(block, std::string::npos) << latex;
    EXPECT_EQ(latex.find("\\begin{eqnarray*}", block + 1), std::string::npos) << latex;
    EXPECT_NE(page.find("(1)"), std::string::npos) << page;
    EXPECT_NE(page.find("(2)"), std::string::npos) << page;
    EXPECT_EQ(page.find("(3)"), std::string::npos) << page;
    EXPECT_NE(page.find("\nSet (1) split (2)\n"), std::string::npos) << page;
    EXPECT_EQ(log.find("undefined"), std::string::npos) << log;
}

// Text that the default text font would print as other glyphs ("<" and ">" as inverted
// marks, "|" as a dash, hyphens and quotes joined into dashes and inverted marks) prints as
// the document shows it, in every kind of paragraph that holds text and in text amid
// mathematics.
TEST_F(TypesetLatexTest, TextCharactersPrintAsTheDocumentShowsThem) {
    const std::string text = "a|b c>d <tag> --- end";
    struct Row {
        const char* name;
        int32_t style;
        int32_t face;
    };
    const Row rows[] = {
        {"title", Style::kTitle, kRoman},         {"section", Style::kSection, kBold},
        {"heading", Style::kHeading, kBold},      {"paragraph", Style::kParagraph, kRoman},
        {"emphasis", Style::kParagraph, kItalic}, {"list entry", Style::kListEntry, kRoman},
    };
    for (const Row& row : rows)
        Add(Para(row.style), text, row.face);
    Add(Para(Style::kParagraph), "1--2 ``q'' !`?`", kRoman);
    // Text amid mathematics: in an equation, and in a fraction within body text.
    ParaComp& equation = Para(Style::kNumberedEquation);
    Add(equation, "y=", kMath).Add(equation, " a|b c>d ", kRoman).Add(equation, "z", kMath);
    ParaComp& fraction = Para(Style::kParagraph);
    Add(fraction, "so ", kRoman);
    fraction.GetList(1)->Append(new FracComp(Glyphs("p<q", kRoman), Glyphs("1", kMath)));

    const std::string page = TypesetPage("export-latex-text-characters.png");
    if (page.empty()) GTEST_SKIP() << "pdflatex or gs is not installed";
    size_t from = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A section's and a list entry's lines begin with their numbers.
        const char* number = row.style == Style::kSection     ? "1 "
                             : row.style == Style::kListEntry ? "1. "
                                                              : "";
        const std::string shown = number + text;
        const size_t at = page.find("\n" + shown + "\n", from);
        EXPECT_NE(at, std::string::npos) << page << latex;
        if (at != std::string::npos) from = at + 1;
    }
    // Single quotes, not the double quotes or the inverted marks that pairs of them make.
    EXPECT_NE(page.find("\n1--2 \u2018\u2018q\u2019\u2019 !\u2018?\u2018\n"), std::string::npos)
        << page << latex;
    EXPECT_NE(page.find("y = a|b c>d z (1)\n"), std::string::npos) << page << latex;
    EXPECT_NE(page.find("\np<q\n"), std::string::npos) << page << latex;
}

// The default text font has no straight double quote: the slot of '"' holds the closing quote,
// so "q" printed as a closing quote on both sides. It prints straight wherever text stands,
// and switching to the face that has it leaves no font warning in the log.
TEST_F(TypesetLatexTest, AStraightDoubleQuotePrintsStraight) {
    const std::string text = "say \"hi\" now";
    const struct {
        const char* name;
        int32_t style;
        int32_t face;
        const char* shown;
    } rows[] = {
        {"title", Style::kTitle, kRoman, "say \"hi\" now"},
        {"section", Style::kSection, kBold, "1 say \"hi\" now"},
        {"paragraph", Style::kParagraph, kRoman, "say \"hi\" now"},
        {"emphasis", Style::kParagraph, kItalic, "say \"hi\" now"},
        {"list entry", Style::kListEntry, kRoman, "1. say \"hi\" now"},
    };
    for (const auto& row : rows)
        Add(Para(row.style), text, row.face);
    ParaComp& equation = Para(Style::kNumberedEquation);
    Add(equation, "y=", kMath).Add(equation, " \"a\" ", kRoman).Add(equation, "z", kMath);

    const std::string page = TypesetPage("export-latex-double-quote.png");
    if (page.empty()) GTEST_SKIP() << "pdflatex or gs is not installed";
    size_t from = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t at = page.find(std::string("\n") + row.shown + "\n", from);
        EXPECT_NE(at, std::string::npos) << page << latex;
        if (at != std::string::npos) from = at + 1;
    }
    EXPECT_NE(page.find("y = \"a\" z (1)\n"), std::string::npos) << page << latex;
    EXPECT_EQ(page.find("\u201D"), std::string::npos) << page << latex;
    EXPECT_EQ(log.find("Font Warning"), std::string::npos) << log;
}

// Every character of the text beyond ASCII, in the kinds of text the writer writes: the
// export compiles without an error (the default text encoding lacks guillemets, the base
// quotes, eth and thorn, which pdflatex refused as UTF-8), and the letters with a ring print
// the ring, not the dot the table's rows carry.
TEST_F(TypesetLatexTest, EveryTextCharacterCompilesAndPrints) {
    std::string all;
    for (int c = 0x80; c <= 0xFF; ++c)
        if (platform::Cp1252ToUnicode(static_cast<uint8_t>(c)) != 0xFFFD) {
            all += static_cast<char>(c);
            all += ' ';
        }
    Add(Para(Style::kTitle), "\xAB\xC5\xBB", kRoman);
    Add(Para(Style::kSection), "\xAB\xC5\xD0\xDE\xBB", kBold);
    Add(Para(Style::kParagraph), all, kRoman);
    Add(Para(Style::kParagraph), "\x84\xE5\x93 \x8B\xF0\xFE\x9B \xAA \xBA", kItalic);
    ParaComp& equation = Para(Style::kNumberedEquation);
    Add(equation, "y=", kMath)
        .Add(equation,
             " \xAB"
             "a\xBB ",
             kRoman)
        .Add(equation, "z", kMath);

    const std::string page = TypesetPage("export-latex-every-character.png");
    if (page.empty()) GTEST_SKIP() << "pdflatex or gs is not installed";
    EXPECT_EQ(latex.find("\\.{"), std::string::npos) << latex;
    EXPECT_EQ(latex.find("\\b{"), std::string::npos) << latex;
    // The ring reads before its letter, as the accent is set over it; the ordinal indicators
    // are raised letters of their own.
    EXPECT_NE(page.find("\u02DAA\u00D0\u00DE"), std::string::npos) << page;
    EXPECT_NE(page.find("\u02DAa"), std::string::npos) << page;
    EXPECT_EQ(page.find("\u02D9"), std::string::npos) << page;
    EXPECT_NE(page.find("\u00AA \u00BA\n"), std::string::npos) << page;
}

// A code line holding the verbatim block's own end is printed outside the block, so that no
// text of a code paragraph reaches TeX as commands; every other line stays in the block, which
// opens only for them.
TEST_F(LatexExportTest, CodeNeverEndsItsVerbatimBlock) {
    const struct {
        const char* name;
        std::vector<const char*> lines;
        const char* expected;
    } cases[] = {
        {"plain code", {"f[x]", "g"}, "\\begin{verbatim}\nf[x]\ng\n\\end{verbatim}\n"},
        {"the block's end alone",
         {"a\\end{verbatim}b"},
         "\\par\\noindent\\verb|a\\end{verbatim}b|\\par\n"},
        {"the block's end between plain lines",
         {"x", "|\\end{verbatim}|", "y"},
         "\\begin{verbatim}\nx\n\\end{verbatim}\n\\par\\noindent\\verb!|\\end{verbatim}|!\\par\n"
         "\\begin{verbatim}\ny\n\\end{verbatim}\n"},
        {"an end split by a blank ends nothing",
         {"\\end {verbatim}"},
         "\\begin{verbatim}\n\\end {verbatim}\n\\end{verbatim}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDocument();
        for (const char* line : c.lines)
            Add(Para(Style::kSourceCode), line, kCode);
        Add(Para(Style::kParagraph), "q", kRoman);
        const std::string expected = std::string(c.expected) + "\\par\\noindent\nq\n";
        EXPECT_EQ(Body(Latex()), expected);
        EXPECT_EQ(Body(Tcx()), expected);
    }
}

// The page prints code as it was typed, the block's end and TeX's commands in it too, and TeX
// runs none of them: nothing in bold, no file read.
TEST_F(TypesetLatexTest, CodePrintsAsTypedAndRunsNothing) {
    const std::string injected =
        "print(\"a\") \\end{verbatim}\\textbf{INJECTED}\\input{/etc/hostname}\\begin{verbatim}";
    // Every printable character, so that no single delimiter is free for the whole line.
    std::string every = "\\end{verbatim}";
    for (char c = '!'; c <= '~'; ++c)
        every += c;
    const std::vector<std::string> lines = {"before = 1", injected, every, "after = 2"};
    for (const std::string& line : lines)
        Add(Para(Style::kSourceCode), line, kCode);
    Add(Para(Style::kParagraph), "done", kRoman);

    const std::string page = TypesetPage("export-latex-code-as-typed.png");
    if (page.empty()) GTEST_SKIP() << "pdflatex or gs is not installed";
    for (std::string line : lines) {
        // The typewriter face's quotes, as in every verbatim block.
        for (size_t at = line.find_first_of("'`"); at != std::string::npos;
             at = line.find_first_of("'`", at))
            line.replace(at, 1, line[at] == '\'' ? "\u2019" : "\u2018");
        EXPECT_NE(page.find("\n" + line + "\n"), std::string::npos) << line << page << latex;
    }
    EXPECT_NE(page.find("\ndone\n"), std::string::npos) << page;
    EXPECT_EQ(page.find("\nINJECTED"), std::string::npos) << page;
    EXPECT_EQ(log.find("(/etc/hostname"), std::string::npos) << log;
    EXPECT_EQ(log.find("cmbx"), std::string::npos) << "no bold font was used\n" << log;
}

// Every character the mathematics faces hold, in inline math, a display and a numbered
// equation, compiles (a "~" once stopped pdflatex with an accent of text, "\S" and others were
// commands of text only, and the euro sign printed as infinity); each stands between commas,
// so that no neighbour decides it. "a~b" reads with a tilde operator, the text characters
// typed in an equation print as themselves.
TEST_F(TypesetLatexTest, EveryMathCharacterCompilesInEveryKindOfMath) {
    constexpr int32_t kMathText = 7; // the text face of mathematics
    for (int32_t face : {kMath, kMathText}) {
        std::string all;
        for (int c = 1; c <= 0xFF; ++c) {
            all += static_cast<char>(c);
            all += ',';
        }
        ParaComp& inline_ = Para(Style::kParagraph);
        Add(inline_, "in text ", kRoman).Add(inline_, all, face);
        Add(Para(Style::kPlainEquation), all, face);
        Add(Para(Style::kNumberedEquation), all, face);
    }
    for (int32_t style : {Style::kParagraph, Style::kPlainEquation, Style::kNumberedEquation}) {
        ParaComp& para = Para(style);
        if (style == Style::kParagraph) Add(para, "so ", kRoman);
        Add(para, "a~b", kMath);
    }
    Add(Para(Style::kPlainEquation), "\xA7\xA9\xDF\x80\xE9", kMathText);

    const std::string page = TypesetPage("export-latex-math-characters.png");
    if (page.empty()) GTEST_SKIP() << "pdflatex or gs is not installed";
    EXPECT_EQ(log.find("invalid in math mode"), std::string::npos) << log;
    EXPECT_EQ(latex.find("\\~{ }"), std::string::npos) << latex;
    // The tilde operator between a and b, in each of the three.
    size_t tildes = 0;
    for (size_t at = page.find("a \u223C b"); at != std::string::npos;
         at = page.find("a \u223C b", at + 1))
        ++tildes;
    EXPECT_EQ(tildes, 3u) << page;
    // The euro sign comes from the text companion font, whose glyph the reader names otherwise.
    EXPECT_NE(page.find("\n\u00A7\u00A9\u00DF"), std::string::npos) << page;
    // The math font's characters at the rows of e acute and the euro sign, Pi and infinity, are
    // not theirs.
    EXPECT_NE(latex.find("\\[\\mbox{\\S}\\mbox{\\copyright }\\mbox{\\ss }\\mbox{\xE2\x82\xAC}"
                         "\\mbox{\\'{e}}\\]"),
              std::string::npos)
        << latex;
}

// Picture names written into LaTeX compile whatever the export is called: the characters TeX
// reserves are spelled out in the file's name, every other one is kept, and names that differ
// stay apart.
TEST_F(LatexExportTest, PictureNamesCompileWhateverTheExportIsCalled) {
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
                            "<rect width=\"4\" height=\"4\" fill=\"black\"/></svg>";
    const PictureBytes picture(svg.begin(), svg.end());
    const struct {
        const char* name;
        std::string base;
        std::string file; // the first picture's file
    } cases[] = {
        {"a percent sign", "50%_report-tex", "50+25+5Freport-tex1.png"},
        {"a hash sign", "50#_report-tex", "50+23+5Freport-tex1.png"},
        {"every reserved character", "a&b{c}\\d$e^f~g\"h+i-tex",
         "a+26b+7Bc+7D+5Cd+24e+5Ef+7Eg+22h+2Bi-tex1.png"},
        {"letters beyond ASCII, a blank and dots", "\xCE\xBB \xC3\xA9.v1.2-tex",
         "\xCE\xBB \xC3\xA9.v1.2-tex1.png"},
        {"the longest name", std::string(250, 'x') + "%-tex",
         std::string(237, 'x') + "-" /* the hash follows */},
    };
    std::string document = "\\documentclass{article}\n\\usepackage{graphicx}\n"
                           "\\begin{document}\n";
    std::vector<std::string> files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StringStream out;
        LatexFileWriter writer(out, c.base, dir);
        writer.WriteImage(4, 4, &picture);
        writer.Flush();
        ASSERT_EQ(writer.GetWrittenPictures().size(), 1u);
        const std::string written = writer.GetWrittenPictures()[0].substr(dir.size());
        EXPECT_EQ(written.substr(0, c.file.size()), c.file);
        EXPECT_LE(written.size(), 255u);
        EXPECT_NE(out.text.find("{" + written + "}"), std::string::npos) << out.text;
        EXPECT_EQ(std::count(files.begin(), files.end(), written), 0) << written;
        files.push_back(written);
        document += out.text + "\n";
    }
    document += "\\end{document}\n";
    WriteText(FilePath("names.tex"), document);
    const ToolRun run = Typeset("names.tex", dir);
    if (!run.found) GTEST_SKIP() << "pdflatex is not installed";
    EXPECT_EQ(run.exitCode, 0) << document << "\n" << run.output;
    const std::string log = ReadFile(FilePath("names.log"));
    for (const std::string& file : files)
        EXPECT_NE(log.find("<./" + file.substr(0, 20)), std::string::npos) << file << "\n" << log;
}

// A reference prints as the screen shows it, brackets and marks around the number that \ref
// finds: in text and inside an equation.
TEST_F(TypesetLatexTest, AReferencePrintsAsTheScreenShowsIt) {
    Add(Para(Style::kSection), "Start", kBold);
    ParaComp& equation = Para(Style::kNumberedEquation);
    Add(equation, "a=1", kMath);
    ParaComp& item = Para(Style::kListEntry);
    Add(item, "first", kRoman);
    ParaComp& second = Para(Style::kListEntry);
    Add(second, "second", kRoman);
    ParaComp& text = Para(Style::kParagraph);
    Add(text, "Refs: ", kRoman);
    text.GetList(1)->Append(new RefComp(*equation.GetNumberSource()));
    Add(text, ", ", kRoman);
    text.GetList(1)->Append(new RefComp(*second.GetNumberSource()));
    Add(text, ", ", kRoman);
    text.GetList(1)->Append(new RefComp(*doc.paragraphs[0]->GetNumberSource()));
    ParaComp& sum = Para(Style::kPlainEquation);
    Add(sum, "y=2+", kMath);
    sum.GetList(1)->Append(new RefComp(*equation.GetNumberSource()));

    const std::string page = TypesetPage("export-latex-references.png");
    if (page.empty()) GTEST_SKIP() << "pdflatex or gs is not installed";
    EXPECT_NE(latex.find("(\\ref{1.1})"), std::string::npos) << latex;
    EXPECT_NE(page.find("\nRefs: (1), (#2), (\u00A71)\n"), std::string::npos) << page << latex;
    EXPECT_NE(page.find("\ny = 2 + (1)\n"), std::string::npos) << page << latex;
    EXPECT_EQ(log.find("undefined"), std::string::npos) << log;
}

} // namespace
} // namespace exporttest
