/*
 * Checks the HTML and XHTML page exporters, and in one picture test the LaTeX and techexplorer
 * ones too. Each test builds paragraphs through the fixture, runs Html() or Xhtml(), cuts the body
 * out with HtmlBody or XhtmlBody and compares it with exact markup. Pictures are files named from
 * the fixture's base and a running number in its dir, read back with Qt and the drawtest helpers.
 * Failures to write them gather in pageFailures, and refused formulas in firstFailure.
 * CheckedPageTest passes pages to outside tools, xmllint with the MathML DTD and pngcheck, and
 * skips when these are missing.
 */
#include "document/LinkComp.h"
#include "document/MetaPictComp.h"
#include "document/RefComp.h"
#include "export/tests/ExportFixture.h"
#include "export/tests/ExternalTools.h"
#include "export/tests/PictureFileSize.h"
#include "export/tests/XhtmlCheck.h"
#include "mathbox/DerivativeBoxes.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace exporttest {
namespace {

using Style = ParaStyle;

// The opening tag that each MathML formula on an XHTML page starts with, inline and display alike.
constexpr const char* kMathOpen = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">";

bool Exists(const std::string& path) {
    return QFile::exists(QString::fromStdString(path));
}

// What lies between the page head and the closing tags.
std::string PageBody(const std::string& page, const char* bodyTag) {
    // The body is taken from the line after the one holding bodyTag up to the last </body>, so the
    // tag must be on the page.
    const size_t from = page.find(bodyTag);
    const size_t start = page.find('\n', from) + 1;
    const size_t end = page.rfind("</body>");
    return page.substr(start, end - start);
}
std::string HtmlBody(const std::string& page) {
    // In an HTML page the BASEFONT line closes the head part, so the body starts right after it.
    const std::string marker = "<BASEFONT SIZE=\"+3\">\n";
    const size_t start = page.find(marker) + marker.size();
    return page.substr(start, page.rfind("</body>") - start);
}
std::string XhtmlBody(const std::string& page) {
    return PageBody(page, "<body bgcolor");
}

class PageExportTest : public ExportTest {};

TEST_F(PageExportTest, PagesBeginWithTheirHeadsAndEndClosed) {
    // The title's ampersand and angle brackets must come out as entities in both formats.
    title = "R&D <1>";
    Add(Para(Style::kParagraph), "a", kRoman);
    // HTML uses upper-case head tags and colour attributes. XHTML begins with the XML declaration
    // and doctype and uses lower-case tags.
    EXPECT_EQ(Html(), "<HTML>\n<HEAD>\n<TITLE>R&amp;D &lt;1&gt;</TITLE>\n</HEAD>\n"
                      "<BODY BGCOLOR=\"FFFFFF\" TEXT=\"000000\" LINK=\"0000FF\">\n"
                      "<BASEFONT SIZE=\"+3\">\n<p>a</p>\n</body>\n</html>");
    EXPECT_EQ(Xhtml(), "<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
                       "Strict//EN\" \"mathml.dtd\">\n<html "
                       "xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n<title>R&amp;D "
                       "&lt;1&gt;</title>\n</head>\n<body bgcolor=\"#FFFFFF\">\n<p>a</p>\n"
                       "</body>\n</html>");
}

// A title comes from a file's name, which may hold any bytes: each byte that begins no
// character, and a control, is a replacement character; letters of four bytes are whole.
TEST_F(PageExportTest, ATitleThatIsNoUtf8IsReplacedByteForByte) {
    title = "a\xF5\x8F\xA0"
            "b\x01\xC3"
            "c\xED\xA0\x80\xF0\x9D\x9B\xBC";
    Add(Para(Style::kParagraph), "a", kRoman);
    // The expected title holds one replacement reference for each rejected byte, and one numeric
    // reference for the last four bytes together.
    const std::string page = Html();
    EXPECT_NE(page.find("<TITLE>a&#65533;&#65533;&#65533;b&#65533;&#65533;c&#65533;&#65533;"
                        "&#65533;&#120572;</TITLE>"),
              std::string::npos)
        << page;
}

TEST_F(PageExportTest, StylesBecomeElementsAndBlocksCloseWhenTheKindChanges) {
    ParaComp& text = Para(Style::kParagraph);
    Add(text, "a ", kRoman).Add(text, "word", kItalic).Add(text, " ", kRoman);
    Add(text, "b", kBold).Add(text, "t", kCode);
    Add(Para(Style::kListEntry), "one", kRoman);
    Add(Para(Style::kListEntry), "two", kRoman);
    Add(Para(Style::kHeading), "H", kBold);
    Add(Para(Style::kSourceCode), "if a<b", kCode);
    Add(Para(Style::kSourceCode), "x", kCode);
    Add(Para(Style::kTitle), "T", kRoman);
    Add(Para(Style::kSection), "S", kBold);
    // The two list entries share one ol, which closes before the heading. The two source lines
    // share one pre, with the < escaped. The section is numbered 1, because the title counts as no
    // section.
    const std::string expected = "<p>a <i>word</i> <b>b</b><font face=\"courier\">t</font></p>\n"
                                 "<ol>\n<li>one</li>\n<li>two</li>\n</ol>\n<h3>H</h3>\n"
                                 "<pre>\nif a&lt;b\nx\n</pre>\n";
    // The two bodies differ only in how the centred title's align value is spelled.
    EXPECT_EQ(HtmlBody(Html()), expected + "<h1 align=\"CENTER\">T</h1>\n<h2>1 S</h2>\n");
    EXPECT_EQ(XhtmlBody(Xhtml()), expected + "<h1 align=\"Center\">T</h1>\n<h2>1 S</h2>\n");
}

// A section shows its number before its text, as the screen does, so that a reference such as
// (\xA72) finds it on the page; titles and headings have none.
TEST_F(PageExportTest, SectionsShowTheirNumbersAsOnTheScreen) {
    Add(Para(Style::kTitle), "Exam", kRoman);
    Add(Para(Style::kSection), "Part A", kBold);
    Add(Para(Style::kHeading), "Question", kBold);
    ParaComp& second = Para(Style::kSection);
    Add(second, "Part B", kBold);
    ParaComp& refers = Para(Style::kParagraph);
    Add(refers, "See ", kRoman);
    // Part B is section 2 even though a heading lies between the sections, and the reference to it
    // is written as (&#167;2).
    refers.GetList(1)->Append(new RefComp(*second.GetNumberSource()));
    const std::string html = HtmlBody(Html());
    EXPECT_EQ(html, "<h1 align=\"CENTER\">Exam</h1>\n<h2>1 Part A</h2>\n<h3>Question</h3>\n"
                    "<h2>2 Part B</h2>\n<p>See (&#167;2)</p>\n");
    EXPECT_EQ(XhtmlBody(Xhtml()), "<h1 align=\"Center\">Exam</h1>\n<h2>1 Part A</h2>\n"
                                  "<h3>Question</h3>\n<h2>2 Part B</h2>\n<p>See (&#167;2)</p>\n");
}

TEST_F(PageExportTest, CharactersGoAsReferencesAndNeverAsControls) {
    // e acute and the euro sign of cp1252; a control byte; and the math face's alpha.
    ParaComp& text = Para(Style::kParagraph);
    Add(text, "\xE9\x80\x01\x81\"", kRoman);
    const std::string html = HtmlBody(Html());
    // Each of the five bytes becomes one reference. The control and the byte after it both become
    // the replacement reference, and the quote becomes &quot;.
    EXPECT_EQ(html, "<p>&#233;&#8364;&#65533;&#65533;&quot;</p>\n");
    EXPECT_EQ(XhtmlBody(Xhtml()), html);
    // Every byte of both whole pages is scanned, so a tab or carriage return would fail as well.
    for (char c : Html() + Xhtml())
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << int(c);
}

TEST_F(PageExportTest, HtmlMathIsItalicTextOrAPicture) {
    ParaComp& text = Para(Style::kParagraph);
    Add(text, "a ", kRoman).Add(text, "x+1", kMath).Add(text, " b ", kRoman);
    // A fraction is drawn to pic0.png, while the plain formula x+1 stays italic text.
    AddFraction(text, "1", "x");
    const std::string body = HtmlBody(Html());
    EXPECT_EQ(body, "<p>a <i>x+1</i> b <img SRC=\"pic0.png\"></p>\n");
    QImage image(QString::fromStdString(FilePath("pic0.png")));
    ASSERT_FALSE(image.isNull());
    // More than 10 inked pixels shows that the fraction was drawn into the image, not just an
    // empty image saved.
    EXPECT_GT(drawtest::InkIn(image, Rect(0, 0, image.width(), image.height())), 10);
    // Saved to the output folder for viewing; nothing checks the copy.
    image.save(QString::fromStdString(drawtest::OutputPath("export-html-fraction.png")));
    EXPECT_EQ(pageFailures.count, 0);
}

TEST_F(PageExportTest, EquationsAreTablesOfAPictureAndTheLabel) {
    Add(Para(Style::kNumberedEquation), "x=1", kMath);
    Add(Para(Style::kPlainEquation), "y", kMath);
    // Each equation is a table of its picture and a label cell: (1) for the numbered equation, a
    // non-breaking blank for the plain one. Pictures are numbered in document order.
    EXPECT_EQ(HtmlBody(Html()),
              "<p><table><tr><td width=\"500\"><p align=\"CENTER\"><img SRC=\"pic0.png\"></p></td>"
              "<td width=\"600\"><p align=\"Right\">(1)</p></td></tr></table></p>\n"
              "<p><table><tr><td width=\"500\"><p align=\"CENTER\"><img SRC=\"pic1.png\"></p></td>"
              "<td width=\"600\"><p align=\"Right\">&nbsp;</p></td></tr></table></p>\n");
    EXPECT_TRUE(Exists(FilePath("pic0.png")));
    EXPECT_TRUE(Exists(FilePath("pic1.png")));
}

// A display equation too long for one line is pictured as the window shows it: in the same
// lines, each but the last as wide as the others and the last no wider. 300 digits make a few
// lines; 6,000 would pass the widest a single line can be, which drew them as one gray bar.
TEST_F(PageExportTest, ALongEquationIsPicturedInItsLines) {
    for (const int count : {300, 6000}) {
        SCOPED_TRACE(count);
        // Each count starts from an empty document, so its picture is pic0.png.
        ClearDocument();
        std::string digits;
        // The digits 1 to 9 repeat with no 0.
        for (int k = 0; k < count; ++k)
            digits += static_cast<char>('1' + k % 9);
        ParaComp& equation = Para(Style::kPlainEquation);
        Add(equation, digits, kMath);
        Html();
        const QImage image(QString::fromStdString(FilePath("pic0.png")));
        ASSERT_FALSE(image.isNull());
        image.save(QString::fromStdString(
            drawtest::OutputPath("export-html-long-equation-" + std::to_string(count) + ".png")));
        // Each pair is the start and end of one line of ink in the picture.
        const std::vector<std::pair<int, int>> lines = drawtest::InkLines(image);
        // There must be as many inked lines as the layout breaks the equation into.
        EXPECT_EQ(lines.size(), layouttest::LineRuns(equation).size());
        ASSERT_GE(lines.size(), 3u);
        const int full = lines.front().second - lines.front().first;
        // The first line is no wider than the column less its left margin.
        EXPECT_LE(full, port.GetColumnWidth() - port.GetLeftMargin());
        for (size_t k = 0; k + 1 < lines.size(); ++k)
            EXPECT_NEAR(lines[k].second - lines[k].first, full, 8) << "line " << k;
        EXPECT_LE(lines.back().second - lines.back().first, full + 2);
    }
}

TEST_F(PageExportTest, XhtmlMathIsMathML) {
    ParaComp& text = Para(Style::kParagraph);
    Add(text, "so ", kRoman).Add(text, "x+1", kMath).Add(text, ".", kRoman);
    Add(Para(Style::kNumberedEquation), "x=1", kMath);
    Add(Para(Style::kPlainEquation), "y", kMath);
    const std::string body = XhtmlBody(Xhtml());
    // Inline math sits inside the paragraph. The numbered equation is a three-cell table of 10%,
    // 80% and 10% with the label last. The plain equation is a centred paragraph with no table,
    // and a lone y needs no mrow.
    EXPECT_EQ(body, std::string("<p>so ") + kMathOpen +
                        "<mrow><mi>x</mi><mo>+</mo><mn>1</mn></mrow></math>.</p>\n"
                        "<p><table><tr><td width=\"10%\"><p>&#160;</p></td><td width=\"80%\">"
                        "<p align=\"center\">" +
                        kMathOpen +
                        "<mrow><mi>x</mi><mo>=</mo><mn>1</mn></mrow></math></p></td>"
                        "<td width=\"10%\"><p align=\"Right\">(1)</p></td></tr></table></p>\n"
                        "<p align=\"center\">" +
                        kMathOpen + "<mi>y</mi></math></p>\n");
    EXPECT_FALSE(firstFailure.has_value());
}

TEST_F(PageExportTest, AFormulaThatDoesNotParseIsSkippedAndReported) {
    ParaComp& text = Para(Style::kParagraph);
    // x+ does not parse, so an empty math element stays between the text runs. The failure is at
    // index 3, after the two characters of "a ".
    Add(text, "a ", kRoman).Add(text, "x+", kMath).Add(text, " b", kRoman);
    EXPECT_EQ(XhtmlBody(Xhtml()), std::string("<p>a ") + kMathOpen + "</math> b</p>\n");
    ASSERT_TRUE(firstFailure.has_value());
    EXPECT_EQ(firstFailure->GetList(), text.GetList(1));
    EXPECT_EQ(firstFailure->index, 3);
}

// Mathematics that is no formula but words is written as text, never refused; a real error
// still is.
TEST_F(PageExportTest, WordsInTheMathFaceAreText) {
    const std::string math = kMathOpen;
    // Each case is math-face text that is no formula, written as mtext inside the math element: a
    // blank, a word with a full stop, punctuation, and an equation of blanks.
    const struct {
        const char* name;
        int32_t style;
        std::vector<std::pair<const char*, int32_t>> pieces;
        std::string xhtml;
    } cases[] = {
        {"a blank between text",
         Style::kParagraph,
         {{"a", kRoman}, {" ", kMath}, {"b", kRoman}},
         "<p>a" + math + "<mtext> </mtext></math>b</p>\n"},
        {"a word and a full stop",
         Style::kParagraph,
         {{"so ", kRoman}, {"x.", kMath}},
         "<p>so " + math + "<mtext>x.</mtext></math></p>\n"},
        {"prose marks",
         Style::kParagraph,
         {{"so, then; ok!", kMath}},
         "<p>" + math + "<mtext>so, then; ok!</mtext></math></p>\n"},
        {"an equation of blanks",
         Style::kPlainEquation,
         {{"  ", kMath}},
         "<p align=\"center\">" + math + "<mtext>  </mtext></math></p>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty document, so its body and failure state are its own.
        ClearDocument();
        ParaComp& para = Para(c.style);
        for (const auto& [text, face] : c.pieces)
            Add(para, text, face);
        EXPECT_EQ(XhtmlBody(Xhtml()), c.xhtml);
        EXPECT_FALSE(firstFailure.has_value());
    }
}

TEST_F(PageExportTest, AttributeValuesAreEscapedAndSourcesEncoded) {
    // A base with a blank, quotes, an ampersand and two bytes above 0x7F tests the attribute
    // escaping and the file naming at once.
    base = "my \"pic\"&\xC3\xA9";
    Add(Para(Style::kParagraph), "a", kRoman);
    ParaComp& lone = Para(Style::kParagraph);
    AddFraction(lone, "1", "2");
    const std::string html = HtmlBody(Html());
    // In SRC each of these bytes is percent-encoded, while the file on disk keeps the raw name.
    EXPECT_NE(html.find("<img SRC=\"my%20%22pic%22%26%C3%A90.png\">"), std::string::npos) << html;
    EXPECT_TRUE(Exists(FilePath("my \"pic\"&\xC3\xA9"
                                "0.png")));
    StringStream out;
    XhtmlFileWriter writer(out, "t", base, dir, false);
    // Called directly on the writer: in href the ampersand and quotes become entities, and the
    // link text's angle brackets are escaped.
    writer.WriteLinkElement(Str255("a.htm?x=1&y=\"2\""), Str255("<see>"));
    writer.Flush();
    EXPECT_EQ(out.text, "<a href=\"a.htm?x=1&amp;y=&quot;2&quot;\">&lt;see&gt;</a>");
}

TEST_F(PageExportTest, XhtmlPicturesAreEmptyImageElementsAndFilesOnlyWhenEnabled) {
    ParaComp& lone = Para(Style::kPlainEquation);
    AddFraction(lone, "a", "b");
    // A lone picture or plot paragraph is an image; a lone fraction is mathematics. Either way
    // a disabled pass makes no file.
    EXPECT_EQ(XhtmlBody(Xhtml(false)), std::string("<p align=\"center\">") + kMathOpen +
                                           "<mfrac><mi>a</mi><mi>b</mi></mfrac></math></p>\n");
    StringStream out;
    XhtmlFileWriter writer(out, "t", "img", dir, false);
    ParaComp& picture = Para(Style::kParagraph);
    AddFraction(picture, "1", "2");
    // The writer built with false writes the image element but no file, as the check after Flush
    // confirms.
    writer.WriteImageParagraph(picture);
    writer.Flush();
    EXPECT_EQ(out.text, "<p><table align=\"center\" border=\"2\"><tr><td>"
                        "<img src=\"img1.png\" alt=\"img1\" /></td></tr></table></p>\n");
    EXPECT_FALSE(Exists(FilePath("img1.png")));
}

TEST_F(PageExportTest, APictureThatCannotBeWrittenLeavesItsElementAndIsCounted) {
    // A folder that does not exist makes every picture write fail.
    dir += "missing/";
    ParaComp& text = Para(Style::kParagraph);
    AddFraction(text, "1", "x");
    // Two fractions in a row form one run of mathematics, so only one picture is made and one
    // failure counted.
    AddFraction(text, "2", "x");
    // The img element is kept even though its file could not be written. pageFailures.first
    // records that file's path.
    EXPECT_EQ(HtmlBody(Html()), "<p><img SRC=\"pic0.png\"></p>\n");
    EXPECT_EQ(pageFailures.count, 1) << "one run of math, one picture";
    EXPECT_EQ(pageFailures.first, dir + "pic0.png");
}

// A red square picture, 10 pixels a side.
MetaPictComp* RedSquare() {
    // Red fills the whole 10 by 10 picture, so its centre pixel shows whether it was drawn.
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
                            "height=\"10\"><rect width=\"10\" height=\"10\" fill=\"red\"/></svg>";
    return new MetaPictComp(PictureBytes(svg.begin(), svg.end()));
}

void ExpectRedCentre(const std::string& path) {
    const QImage image(QString::fromStdString(path));
    // An ASSERT in a void helper only leaves the helper; the calling test goes on.
    ASSERT_FALSE(image.isNull()) << path;
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), qRgb(255, 0, 0)) << path;
}

// A plot stand-in: function lists, and a red picture 20 by 10 pixels.
class FakePlot final : public fakes::Plot {
public:
    using Plot::Plot;
    void Layout() override {
        // The bounds are fixed whatever the function lists hold, and clearing m_needsLayout marks
        // the layout as done.
        m_bounds = Rect(0, -8, 12, 0);
        m_needsLayout = false;
    }
    std::optional<ExportPicture> GetExportPicture() override {
        const std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" "
            "height=\"10\"><rect width=\"20\" height=\"10\" fill=\"red\"/></svg>";
        // The picture bytes come with their size, 20 by 10, which the lone-plot test finds again
        // in the exported files.
        return ExportPicture{PictureBytes(svg.begin(), svg.end()), 20, 10};
    }
};

TEST_F(PageExportTest, LinksAndReferencesStayInTheirText) {
    ParaComp& text = Para(Style::kParagraph);
    Add(text, "see ", kRoman);
    // The address's ampersand and quotes, and the text's ampersand, must be escaped in the href
    // and in the link text.
    text.GetList(1)->Append(
        new LinkComp(Str255("http://a.b/?x=1&y=\"2\""), Str255("A & \xE9"), true));
    Add(text, " or ", kRoman).Add(text, "it ", kItalic);
    // A link that follows italic text is written inside the i element.
    text.GetList(1)->Append(new LinkComp(Str255("b.htm"), Str255("b"), true));
    Add(text, " in ", kRoman).Add(text, "x", kMath);
    // A link or reference right after mathematics ends the formula; text continues after it.
    text.GetList(1)->Append(new LinkComp(Str255("c.htm"), Str255("c"), true));
    Add(text, "y", kMath);
    // A reference made from a number and a label writes its label (2) as plain text.
    text.GetList(1)->Append(new RefComp(7, Str31("(2)")));
    Add(text, ".", kRoman);
    const std::string html = HtmlBody(Html());
    // HTML writes A HREF and XHTML writes a href; otherwise the two bodies match piece for piece.
    EXPECT_EQ(html, "<p>see <A HREF=\"http://a.b/?x=1&amp;y=&quot;2&quot;\">A &amp; &#233;</A> or "
                    "<i>it <A HREF=\"b.htm\">b</A></i> in <i>x</i><A HREF=\"c.htm\">c</A>"
                    "<i>y</i>(2).</p>\n");
    const std::string mathX = std::string(kMathOpen) + "<mi>x</mi></math>";
    const std::string mathY = std::string(kMathOpen) + "<mi>y</mi></math>";
    EXPECT_EQ(XhtmlBody(Xhtml()),
              "<p>see <a href=\"http://a.b/?x=1&amp;y=&quot;2&quot;\">A &amp; &#233;</a> or "
              "<i>it <a href=\"b.htm\">b</a></i> in " +
                  mathX + "<a href=\"c.htm\">c</a>" + mathY + "(2).</p>\n");
    EXPECT_FALSE(firstFailure.has_value());
    EXPECT_EQ(pageFailures.count, 0);
}

TEST_F(PageExportTest, PicturesAmongTextBecomeImages) {
    ParaComp& text = Para(Style::kParagraph);
    Add(text, "a ", kRoman);
    text.GetList(1)->Append(RedSquare());
    Add(text, " b ", kRoman).Add(text, "x", kMath);
    text.GetList(1)->Append(new FakePlot());
    Add(text, " c", kRoman);
    text.GetList(1)->Append(new LinkComp(Str255("d.htm"), Str255("d"), true));
    Para(Style::kParagraph).GetList(1)->Append(RedSquare());
    // HTML: a picture is a run of mathematics of its own, and a plot joins the formula before
    // it in one picture; a lone picture is framed in a table.
    EXPECT_EQ(HtmlBody(Html()),
              "<p>a <img SRC=\"pic0.png\"> b <img SRC=\"pic1.png\"> c<A HREF=\"d.htm\">d</A></p>\n"
              "<p><TABLE ALIGN=\"CENTER\" BORDER=\"2\"><TR><TD><img SRC=\"pic2.png\">"
              "</TD></TR></TABLE></p>\n");
    // The inline square is pic0.png, and the plot shares pic1.png with the formula x before it.
    ExpectRedCentre(FilePath("pic0.png"));
    const QString shown =
        QString::fromStdString(drawtest::OutputPath("export-html-inline-picture.png"));
    // QFile::copy does not overwrite an existing file, so the old copy is removed first.
    QFile::remove(shown);
    QFile::copy(QString::fromStdString(FilePath("pic0.png")), shown);
    EXPECT_EQ(pageFailures.count, 0);
    // XHTML: pictures and plots are images of their own; the formula stays MathML.
    EXPECT_EQ(XhtmlBody(Xhtml()),
              "<p>a <img src=\"pic1.png\" alt=\"pic1\" /> b " + std::string(kMathOpen) +
                  "<mi>x</mi></math><img src=\"pic2.png\" alt=\"pic2\" /> c<a "
                  "href=\"d.htm\">d</a></p>\n<p><table align=\"center\" border=\"2\"><tr><td>"
                  "<img src=\"pic3.png\" alt=\"pic3\" /></td></tr></table></p>\n");
    ExpectRedCentre(FilePath("pic1.png"));
    EXPECT_TRUE(Exists(FilePath("pic2.png")));
    EXPECT_TRUE(Exists(FilePath("pic3.png")));
    EXPECT_EQ(pageFailures.count, 0);
    EXPECT_FALSE(firstFailure.has_value());
}

// A picture that declares a huge size (its stored frame here; its SVG size or view box make it
// the same way) is exported in every format at the largest image, drawn smaller to fit: its
// files neither take the declared size nor fail, and the LaTeX asks for a size TeX can hold.
TEST_F(PageExportTest, AHugePictureIsExportedAtTheLargestImageInEveryFormat) {
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
                            "height=\"10\"><rect width=\"10\" height=\"10\" fill=\"red\"/></svg>";
    ParaComp& text = Para(Style::kParagraph);
    Add(text, "a ", kRoman);
    text.GetList(1)->Append(
        new MetaPictComp(PictureBytes(svg.begin(), svg.end()), PictureFrame{INT32_MAX, INT32_MAX}));
    const struct {
        const char* name;
        std::function<std::string()> run;
    } formats[] = {
        {"html", [&] { return Html(); }},
        {"xhtml", [&] { return Xhtml(); }},
        {"latex", [&] { return Latex(); }},
        {"techexplorer", [&] { return Tcx(); }},
    };
    // Each format writes into its own folder, so the file list below holds only that format's
    // picture.
    const std::string top = dir;
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        dir = top + format.name + "/";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
        const std::string out = format.run();
        // The huge frame counts as no failure in any format.
        EXPECT_EQ(latexFailures.count + pageFailures.count, 0);
        const QStringList files = QDir(QString::fromStdString(dir)).entryList(QDir::Files);
        EXPECT_EQ(files.size(), 1) << files.join(' ').toStdString();
        for (const QString& file : files) {
            SCOPED_TRACE(file.toStdString());
            const QString path = QString::fromStdString(dir) + file;
            const QSize size = picturetest::PictureFileSize(path);
            // The room a stretch is drawn with for overhanging ink shares the limits.
            EXPECT_GE(size.width(), 900) << "drawn large, as far as the limits allow";
            EXPECT_LE(size.width(), kLargestImageSide);
            // The product is taken in 64 bits, since the product of two int sides can overflow
            // int.
            EXPECT_LE(int64_t{size.width()} * size.height(), kLargestImageArea);
            if (file.endsWith(QStringLiteral(".png"))) ExpectRedCentre(path.toStdString());
        }
        // The LaTeX asks for the picture at a fixed size in points instead of the declared frame.
        if (std::string(format.name) == "latex")
            EXPECT_NE(out.find("width=2834pt,height=2834pt"), std::string::npos) << out;
    }
    // dir is restored so that the rest of the fixture sees its own folder.
    dir = top;
    QImage(QString::fromStdString(top + "html/pic0.png"))
        .save(QString::fromStdString(drawtest::OutputPath("export-huge-picture.png")));
}

TEST_F(PageExportTest, ALonePlotIsATableOfItsPictureAndItsFunctions) {
    // A plot with two function lists: the first gets x+1 inserted at position 1, and the second
    // gets the fraction 1/x.
    auto* plot = new FakePlot(2);
    plot->GetList(1)->InsertArrayAt(Glyphs("x+1", kMath), 1);
    plot->GetList(2)->Append(new FracComp(Glyphs("1", kMath), Glyphs("x", kMath)));
    Para(Style::kParagraph).GetList(1)->Append(plot);
    const std::string row = "<tr align=\"center\"><td>";
    const std::string rowEnd = "</td></tr>";
    // HTML gives one row for the plot picture and one picture row per function, pic0 to pic2.
    EXPECT_EQ(HtmlBody(Html()), "<p><table align=\"center\" border=\"2\">" + row +
                                    "<img SRC=\"pic0.png\">" + rowEnd + row +
                                    "<img SRC=\"pic1.png\">" + rowEnd + row +
                                    "<img SRC=\"pic2.png\">" + rowEnd + "</table></p>\n");
    QImage picture(QString::fromStdString(FilePath("pic0.png")));
    // The plot picture keeps its 20 by 10 size and is red in the middle.
    EXPECT_EQ(picture.size(), QSize(20, 10));
    EXPECT_EQ(picture.pixel(10, 5), qRgb(255, 0, 0));
    QImage fraction(QString::fromStdString(FilePath("pic2.png")));
    ASSERT_FALSE(fraction.isNull());
    EXPECT_GT(drawtest::InkIn(fraction, Rect(0, 0, fraction.width(), fraction.height())), 10);
    EXPECT_EQ(pageFailures.count, 0);
    // In XHTML the plot is pic1, and each function is MathML in its own row.
    EXPECT_EQ(XhtmlBody(Xhtml()),
              "<p align=\"center\"><table align=\"center\" border=\"2\">" + row +
                  "<img src=\"pic1.png\" alt=\"pic1\" />" + rowEnd + row + kMathOpen +
                  "<mrow><mi>x</mi><mo>+</mo><mn>1</mn></mrow></math>" + rowEnd + row + kMathOpen +
                  "<mfrac><mn>1</mn><mi>x</mi></mfrac></math>" + rowEnd + "</table></p>\n");
    EXPECT_EQ(QImage(QString::fromStdString(FilePath("pic1.png"))).size(), QSize(20, 10));
    EXPECT_FALSE(firstFailure.has_value());
}

// The page of every kind of paragraph and the common structures, for the outside checkers.
class CheckedPageTest : public PageExportTest {};

TEST_F(CheckedPageTest, TheXhtmlPageIsWellFormedAndItsMathValid) {
    FillAllKinds();
    // A negative count means the tools are missing; otherwise the helper's count must be 4 for
    // this page.
    const int count = CheckPage(Xhtml(), dir);
    if (count < 0) GTEST_SKIP() << "xmllint or the MathML DTD is missing";
    EXPECT_EQ(count, 4);
}

// Browsers draw no "mfenced" element: every fence is an "mrow" with its marks as operators,
// which is valid MathML 2 as well; a negation writes its minus sign.
TEST_F(CheckedPageTest, FencesAreMarksBrowsersDraw) {
    AddFenceEquations();
    const std::string page = Xhtml();
    EXPECT_FALSE(firstFailure.has_value());
    EXPECT_EQ(page.find("mfenced"), std::string::npos) << page;
    for (const char* expected :
         {"<msup><mrow><mo>(</mo><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mo>)</mo></mrow>"
          "<mn>2</mn></msup>",
          "<mi>f</mi><mo>&#8290;</mo><mrow><mo>(</mo><mi>x</mi><mo>)</mo></mrow>",
          "<mo>=</mo><mrow><mo>-</mo><mi>x</mi></mrow>",
          "<mi>f</mi><mo>&#8289;</mo><mrow><mo>[</mo><mrow><mi>x</mi><mo>+</mo><mn>1</mn></mrow>"
          "<mo>]</mo></mrow>",
          "<mrow><mo>[</mo><mtable>", "</mtable><mo>]</mo></mrow>", "<mrow><mo>|</mo><mtable>",
          "</mtable><mo>|</mo></mrow>", "<mrow><mo>|</mo><mi>x</mi><mo>|</mo></mrow>",
          "<mrow><mo>{</mo><mtable>", "</mtable><mo>}</mo></mrow>"})
        EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;
    // A negation writes its minus as an operator and never inside a number.
    EXPECT_EQ(page.find("<mn>-1</mn>"), std::string::npos) << page;
    const int count = CheckPage(page, dir);
    if (count < 0) GTEST_SKIP() << "xmllint or the MathML DTD is missing";
    EXPECT_EQ(count, 6);
}

// A number of 5,736 digits, as 2000! has, goes in rows of 50 digits, as the screen breaks it
// into lines, so that no line of the page is wider than a window: every digit in its place,
// and the page valid.
TEST_F(CheckedPageTest, ALongNumberGoesInRowsOfEveryDigit) {
    const std::string digits = LongNumber(5736);
    Add(Para(Style::kPlainEquation), "2000!=" + digits, kMath);
    const std::string page = Xhtml();
    EXPECT_FALSE(firstFailure.has_value());
    // Each row of the long number is one table row holding a single mn of digits.
    const std::regex row("<mtr><mtd style=\"text-align: left\"><mn>([0-9]+)</mn></mtd></mtr>");
    std::string rows;
    std::vector<size_t> lengths;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), row);
         it != std::sregex_iterator(); ++it) {
        rows += (*it)[1].str();
        lengths.push_back((*it)[1].length());
    }
    EXPECT_EQ(rows, digits);
    // 5736 digits in rows of 50 give 114 full rows and a last row of 36, 115 rows in all.
    ASSERT_EQ(lengths.size(), 115u);
    for (size_t k = 0; k + 1 < lengths.size(); ++k)
        EXPECT_EQ(lengths[k], 50u) << "row " << k;
    EXPECT_EQ(lengths.back(), 36u);
    // The 2000 before the factorial is short enough to stay one mn.
    EXPECT_NE(page.find("<mn>2000</mn>"), std::string::npos) << "a short number stays whole";
    const int count = CheckPage(page, dir);
    if (count < 0) GTEST_SKIP() << "xmllint or the MathML DTD is missing";
    EXPECT_EQ(count, 1);
}

// A cell left empty in the editor is empty on the page too, not the word "Null".
TEST_F(CheckedPageTest, AnEmptyMatrixCellIsEmptyOnThePage) {
    auto* grid = new MatrixBox(2, 2);
    const char* cells[] = {"a", nullptr, "c", "d"};
    for (int32_t i = 0; i < 4; ++i)
        if (cells[i] != nullptr)
            grid->GetCell(i % 2 + 1, i / 2 + 1)->InsertArrayAt(Glyphs(cells[i], kMath), 1);
    Para(ParaStyle::kPlainEquation).GetList(1)->Append(grid);
    const std::string page = Xhtml();
    EXPECT_FALSE(firstFailure.has_value());
    EXPECT_EQ(page.find("Null"), std::string::npos) << page;
    // The empty cell is written as an empty mtd.
    EXPECT_NE(page.find("<mtd></mtd>"), std::string::npos) << page;
    const int count = CheckPage(page, dir);
    if (count < 0) GTEST_SKIP() << "xmllint or the MathML DTD is missing";
    EXPECT_EQ(count, 1);
}

// So is any slot left empty, a derivative's variable or a fraction's numerator: an element that
// draws nothing. A typed "Null" is a name that the page shows.
TEST_F(CheckedPageTest, AnEmptySlotDrawsNothingOnThePage) {
    ParaComp& total = Para(ParaStyle::kPlainEquation);
    // The differential has an empty first part and a 2, which comes out as an empty mrow raised to
    // 2.
    total.GetList(1)->Append(new TotalDerivativeBox(
        OwnedDifferential(new TotalDifferentialBox(CompArray(), Glyphs("2", kMath))),
        Glyphs("f", kMath)));
    const auto partial = [&](std::string_view variable, std::string_view function) {
        std::vector<OwnedDifferential> differentials;
        differentials.emplace_back(
            new PartialDifferentialBox(Glyphs(variable, kMath), CompArray()));
        Para(ParaStyle::kPlainEquation)
            .GetList(1)
            ->Append(new PartialDerivativeBox(std::move(differentials), Glyphs(function, kMath)));
    };
    // A partial derivative of g with respect to an empty variable.
    partial("", "g");
    Para(ParaStyle::kPlainEquation)
        .GetList(1)
        ->Append(new FracComp(CompArray(), Glyphs("2", kMath)));
    // A typed Null stays a name, written as mi.
    Add(Para(ParaStyle::kPlainEquation), "Null+1", kMath);
    const std::string page = Xhtml();
    EXPECT_FALSE(firstFailure.has_value());
    for (const char* expected :
         {"<mi>d</mi><msup><mrow /><mn>2</mn></msup>", "<mi>&#8706;</mi><mrow /></mrow></mfrac>",
          "<mfrac><mrow /><mn>2</mn></mfrac>", "<mi>Null</mi><mo>+</mo><mn>1</mn>"})
        EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;
    // Null appears once: the typed one, never for an empty slot.
    EXPECT_EQ(page.find("Null", page.find("Null") + 1), std::string::npos) << page;
    const int count = CheckPage(page, dir);
    if (count < 0) GTEST_SKIP() << "xmllint or the MathML DTD is missing";
    EXPECT_EQ(count, 4);
}

// Functions, products, integrals, plus-minus, overbars, Greek letters and numbered equations:
// every character is one a reader without the MathML DTD can read.
TEST_F(CheckedPageTest, TheXhtmlPageReadsWithoutItsDtd) {
    FillAllKinds();
    AddFenceEquations();
    const auto list = [](ParaComp& para) -> CompList& { return *para.GetList(1); };
    ParaComp& calculus = Para(ParaStyle::kNumberedEquation);
    list(calculus).Append(new InteComp(Glyphs("x", kMath), Glyphs("x", kMath), Glyphs("1", kMath),
                                       Glyphs("0", kMath)));
    list(calculus).Append(new OverComp(Glyphs("z", kMath)));
    Add(Para(ParaStyle::kNumberedEquation), std::string("a\xB1") + "b+beta i", kMath);
    const std::string page = Xhtml();
    // Each of these references must be on the page before the page is checked without its DTD.
    for (const char* character : {"&#8289;", "&#8290;", "&#8747;", "&#177;", "&#175;", "&#160;"})
        EXPECT_NE(page.find(character), std::string::npos) << character << "\n" << page;
    // CheckPageAlone returns false when xmllint cannot run.
    if (!CheckPageAlone(page, dir)) GTEST_SKIP() << "xmllint is not installed";
    // Still the page its DTD validates.
    const int count = CheckPage(page, dir);
    if (count < 0) GTEST_SKIP() << "the MathML DTD is missing";
    EXPECT_EQ(count, 12);
}

TEST_F(CheckedPageTest, TheHtmlPicturesPassPngcheck) {
    FillAllKinds();
    Html();
    // All three pictures of the full page must have been written before pngcheck reads them.
    EXPECT_EQ(pageFailures.count, 0);
    QStringList pictures;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "pic" + std::to_string(i) + ".png";
        ASSERT_TRUE(Exists(FilePath(name))) << name;
        pictures << QString::fromStdString(name);
    }
    const ToolRun run = RunTool("pngcheck", pictures, dir);
    if (!run.found) GTEST_SKIP() << "pngcheck is not installed";
    // A nonzero exit means pngcheck rejected one of the files; its output is printed with the
    // failure.
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

} // namespace
} // namespace exporttest
