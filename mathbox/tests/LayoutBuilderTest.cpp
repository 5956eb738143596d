#include "mathbox/tests/LayoutFixture.h"

#include <stdexcept>
#include <string>
#include <vector>

using namespace layouttest;

class LayoutBuilderTest : public LayoutTest {
protected:
    LayoutBuilder& Builder(int32_t style) { return services.Styles().GetBuilder(style); }
};

// Spacing is trunc(points x dpi / 72) of the style's table entry for the base size.
TEST_F(LayoutBuilderTest, StyleFiguresAt96Dpi) {
    const struct {
        int32_t style;
        int32_t face;
        int32_t textFace;
        int32_t relativeSize;
        int32_t lineSpacing;
        int32_t space;
        int32_t indent;
        bool numbered;
        bool mergesSpaces;
        int32_t continuation;
    } cases[] = {
        // Base size 5: 18 pt lines (16 for code); spaces 18, 10, 9, 6, 9, 9, 9 and 3 pt.
        {0, 2, 2, -4, 24, 24, 0, false, true, 3}, {1, 2, 2, -1, 24, 13, -1, true, true, 3},
        {2, 2, 2, 0, 24, 12, 0, false, false, 3}, {3, 0, 0, 0, 24, 8, 0, false, false, 3},
        {4, 0, 0, 0, 24, 12, 32, true, true, 4},  {5, 3, 3, 0, 24, 12, 0, false, true, 5},
        {6, 3, 3, 0, 24, 12, 0, true, true, 6},   {7, 4, 4, 0, 21, 4, 16, false, false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        LayoutBuilder& b = Builder(c.style);
        OwnedPara para = MakePara(c.style);
        EXPECT_EQ(b.GetKind(), c.style);
        EXPECT_EQ(b.GetFace(), c.face);
        EXPECT_EQ(b.GetTextFace(), c.textFace);
        EXPECT_EQ(b.GetRelativeSize(*para), c.relativeSize);
        EXPECT_EQ(b.GetLineSpacing(), c.lineSpacing);
        EXPECT_EQ(b.GetSpaceBefore(nullptr), c.space);
        EXPECT_EQ(b.GetSpaceAfter(), c.space);
        if (c.indent >= 0) {
            EXPECT_EQ(b.GetFirstIndent(), c.indent);
            EXPECT_EQ(b.GetOtherIndent(), c.indent);
        }
        EXPECT_EQ(b.IsNumbered(), c.numbered);
        EXPECT_EQ(para->GetNumberSource() != nullptr, c.numbered);
        EXPECT_EQ(b.MergesSpaces(), c.mergesSpaces);
        EXPECT_EQ(b.GetContinuationStyle(), c.continuation);
        EXPECT_EQ(b.HasTrailingLabel(), c.style == 6);
        // The list is laid out at the style's size.
        EXPECT_EQ(static_cast<int8_t>(para->GetList(1)->GetSizeLevel()), c.relativeSize);
    }
}

TEST_F(LayoutBuilderTest, SpacingFollowsTheBaseSizeAndResolution) {
    const struct {
        const char* name;
        int32_t base;
        int32_t dpi;
        int32_t lineSpacing;
        int32_t space;
    } cases[] = {
        {"largest base size", 0, 96, 45, 14},  // 34 pt, 11 pt
        {"smallest base size", 9, 96, 14, 5},  // 11 pt, 4 pt
        {"a 300-dpi printer", 5, 300, 75, 25}, // 18 pt, 6 pt
        {"a base size beyond 9 counts as 9", 12, 96, 14, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        port.baseSize = c.base;
        port.resolution = c.dpi;
        EXPECT_EQ(Builder(3).GetLineSpacing(), c.lineSpacing);
        EXPECT_EQ(Builder(3).GetSpaceAfter(), c.space);
    }
}

TEST_F(LayoutBuilderTest, SourceCodeAfterSourceCodeHasNoSpaceBefore) {
    OwnedPara code = MakePara(ParaStyle::kSourceCode);
    OwnedPara text = MakePara(ParaStyle::kParagraph);
    EXPECT_EQ(Builder(7).GetSpaceBefore(code.get()), 0);
    EXPECT_EQ(Builder(7).GetSpaceBefore(text.get()), 4);
    EXPECT_EQ(Builder(3).GetSpaceBefore(text.get()), 8);
}

TEST_F(LayoutBuilderTest, LargerEquationsSettingEnlargesOnlyEquations) {
    Document doc;
    doc.largerEquations = true;
    OwnedPara eq = MakePara(ParaStyle::kNumberedEquation);
    OwnedPara text = MakePara(ParaStyle::kParagraph);
    doc.Add(eq.get());
    doc.Add(text.get());
    EXPECT_EQ(eq->GetStyle().GetRelativeSize(*eq), -1);
    EXPECT_EQ(static_cast<int8_t>(eq->GetList(1)->GetSizeLevel()), -1);
    EXPECT_EQ(text->GetStyle().GetRelativeSize(*text), 0);
}

TEST_F(LayoutBuilderTest, AnyStyleOutsideTheTableIsTheParagraphBuilder) {
    for (const int32_t style : {-1, 8, 9, 32767})
        EXPECT_EQ(&Builder(style), &Builder(3)) << style;
    EXPECT_EQ(gDefaultBuilder.Get(), &Builder(3));
}

TEST_F(LayoutBuilderTest, AFailedTableLeavesTheDefaultBuilderAsItWas) {
    LayoutBuilder* before = gDefaultBuilder.Get();
    int made = 0;
    auto failOnTitle = [&](int32_t style) {
        if (style == ParaStyle::kTitle) throw std::bad_alloc();
        ++made;
        return LayoutStyleTable::MakeStyleBuilder(style);
    };
    EXPECT_THROW(LayoutStyleTable table(failOnTitle), std::bad_alloc);
    EXPECT_EQ(made, 3); // the Paragraph, Section and Numbered Equation builders came first
    EXPECT_EQ(gDefaultBuilder.Get(), before);
}

TEST_F(LayoutBuilderTest, NumbersAdvanceAcrossASequenceOfStyles) {
    const struct {
        int32_t style;
        const char* number;
    } sequence[] = {
        {1, "1"},  {6, "(1)"}, {4, "1."}, {4, "2."}, {6, "(2)"}, {4, "1."}, {1, "2"},
        {4, "1."}, {3, ""},    {4, "1."}, {5, ""},   {4, "2."},  {0, ""},   {4, "1."},
    };
    NumberRecord running;
    std::vector<OwnedPara> paras;
    for (const auto& s : sequence) {
        paras.push_back(MakePara(s.style));
        paras.back()->SetNumber(running);
        const RefSource* source = paras.back()->GetNumberSource();
        EXPECT_EQ(source != nullptr ? source->GetLabel().ToCString() : "", s.number)
            << "paragraph " << paras.size();
        EXPECT_EQ(paras.back()->GetNumber(), running);
    }
    EXPECT_EQ(running, (NumberRecord{2, 2, 1}));
}

TEST_F(LayoutBuilderTest, NumberAndReferenceTexts) {
    const NumberRecord number{3, 2, 5};
    const struct {
        int32_t style;
        std::string shown;
        std::string reference;
        std::string bracketed;
    } cases[] = {
        {1, "3",
         "(\xA4"
         "3)",
         "[\xA4"
         "3]"},
        {4, "5.", "(#5)", "[#5]"},
        {6, "(2)", "(2)", "[2]"},
        {5, "", "", ""},
        {3, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(Builder(c.style).GetNumberText(number).ToCString(), c.shown);
        EXPECT_EQ(Builder(c.style).GetReferenceText(number, false).ToCString(), c.reference);
        EXPECT_EQ(Builder(c.style).GetReferenceText(number, true).ToCString(), c.bracketed);
    }
}

TEST_F(LayoutBuilderTest, ALineBreaksAfterABlankAndDropsIt) {
    // Ten-letter words with a blank after each: five words and four blanks are 540 pixels of
    // the 560-pixel column; the fifth blank fits too, the sixth word does not.
    std::string text;
    for (int k = 0; k < 6; ++k)
        text += "wwwwwwwwww ";
    text.pop_back();
    OwnedPara para = MakePara(ParaStyle::kParagraph, text);
    LayOut(*para);
    const auto lines = LineRuns(*para);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(static_cast<const LineLayout*>(lines[0])->GetLineWidth(), 540);
    EXPECT_EQ(lines[1]->GetStart(), 56);
    EXPECT_EQ(Runs(*para).GetCount(), 1 + 9 + 1 + 1);
    // The dropped blank (position 55) has its caret at the end of the word before it, which
    // justification set flush against the column's edge.
    const Rect caret = para->GetPositionRect([&] {
        DocPos pos;
        pos.SetAt(para->GetList(1), 55);
        return pos;
    }());
    EXPECT_EQ(caret.left, C());
    EXPECT_EQ(caret.right, C());
    EXPECT_LT(caret.bottom - caret.top, 40);
}

TEST_F(LayoutBuilderTest, ARunTooWideForAnyLineStandsAlone) {
    port.columnWidth = M() + 50;
    OwnedPara para = MakePara(ParaStyle::kParagraph, "abcdefgh+ijklmnop");
    LayOut(*para);
    const auto lines = LineRuns(*para);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1]->GetStart(), 9);
    EXPECT_EQ(lines[2]->GetStart(), 10);
}

// A number has no blank to end a line at: a line that runs out of room inside one ends between
// two of its digits, as late as the room allows, so every line but the last is full and the
// last holds what is left. The fake port's characters are 10 pixels wide, so the 560-pixel
// column takes 56 digits; the number's runs hold 31 digits each.
TEST_F(LayoutBuilderTest, ALongNumberFillsEachOfItsLines) {
    const auto digits = [](size_t count) {
        std::string text;
        for (size_t k = 0; k < count; ++k)
            text += static_cast<char>('0' + (k * 7 + 3) % 10);
        return text;
    };
    const struct {
        const char* name;
        int32_t style;
        std::string text;
        int32_t column;             // the column's width, C - M; 0 for the fixture's 560
        std::vector<int32_t> shown; // the characters each line shows, in order
    } rows[] = {
        {"a paragraph", ParaStyle::kParagraph, digits(130), 0, {56, 56, 18}},
        {"a plain equation", ParaStyle::kPlainEquation, digits(130), 0, {56, 56, 18}},
        {"source code, indented 16", ParaStyle::kSourceCode, digits(130), 0, {54, 54, 22}},
        {"lines ending on a run's end", ParaStyle::kParagraph, digits(124), 310, {31, 31, 31, 31}},
        {"a sign before the digits", ParaStyle::kPlainEquation, "-" + digits(100), 0, {56, 45}},
        // A number too long for any line still starts its own line after an equals sign.
        {"a name and an equals sign before it",
         ParaStyle::kPlainEquation,
         "x=" + digits(100),
         0,
         {2, 56, 44}},
        // Digits after a letter are part of a name, which a line ends before; a name longer
        // than a line fills its lines as a number does.
        {"a name's digits", ParaStyle::kPlainEquation, "y+x" + digits(54), 0, {2, 55}},
        {"a name longer than a line", ParaStyle::kPlainEquation, "x" + digits(70), 0, {56, 15}},
        {"a number after a blank starts its own line",
         ParaStyle::kParagraph,
         "ab " + digits(100),
         0,
         {2, 56, 44}},
        {"a column narrower than a run",
         ParaStyle::kParagraph,
         digits(45),
         100,
         {10, 10, 10, 10, 5}},
        {"a column narrower than a digit", ParaStyle::kParagraph, digits(3), 5, {1, 1, 1}},
        {"a short number is left alone", ParaStyle::kPlainEquation, digits(40), 0, {40}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.column != 0) port.columnWidth = M() + row.column;
        OwnedPara para = MakePara(row.style, row.text);
        LayOut(*para);
        const auto lines = LineRuns(*para);
        const int32_t indent = lines[0]->GetBox().Width();
        std::vector<int32_t> shown;
        for (const Layout* line : lines)
            shown.push_back((static_cast<const LineLayout*>(line)->GetLineWidth() - indent) /
                            fakes::kCharWidth);
        EXPECT_EQ(shown, row.shown);
        // Every character is on exactly one line, in order.
        int32_t next = lines[0]->GetStart();
        for (size_t k = 1; k < lines.size(); ++k) {
            next += shown[k - 1];
            if (row.text[static_cast<size_t>(next - 1)] == ' ') ++next; // the dropped blank
            EXPECT_EQ(lines[k]->GetStart(), next) << "line " << k;
        }
        port.columnWidth = M() + 560;
    }
}

// An equation too long for its line breaks between two terms, as late as the line still fits:
// after a sign that joins them (+ - , = and the other relations), never inside a name or a
// number, never between a sign and the term it leads, nor inside -> or <=. With no such sign a
// line ends beside a structure, but never before a script, which stays with its base. The fake
// port's characters are 10 pixels wide and its boxes 20: the 560-pixel column takes 56
// characters. In the texts, '#' is a fraction and '^' a superscript box.
TEST_F(LayoutBuilderTest, AnEquationBreaksBetweenItsTerms) {
    const auto terms = [](const char* lead, const char* sign, int count) {
        std::string text;
        for (int k = 1; k <= count; ++k)
            text += (k > 1 ? sign : "") + std::string(lead) + std::to_string(k);
        return text;
    };
    const auto repeat = [](const char* piece, int count) {
        std::string text;
        for (int k = 0; k < count; ++k)
            text += piece;
        return text;
    };
    const struct {
        const char* name;
        int32_t style;
        std::string text;
        std::vector<std::string> lines;
    } rows[] = {
        {"a sum typed without blanks",
         ParaStyle::kPlainEquation,
         terms("x", "+", 60),
         {"x1+x2+x3+x4+x5+x6+x7+x8+x9+x10+x11+x12+x13+x14+x15+x16+",
          "x17+x18+x19+x20+x21+x22+x23+x24+x25+x26+x27+x28+x29+x30+",
          "x31+x32+x33+x34+x35+x36+x37+x38+x39+x40+x41+x42+x43+x44+",
          "x45+x46+x47+x48+x49+x50+x51+x52+x53+x54+x55+x56+x57+x58+", "x59+x60"}},
        {"differences in a numbered equation",
         ParaStyle::kNumberedEquation,
         terms("y", "-", 30),
         {"y1-y2-y3-y4-y5-y6-y7-y8-y9-y10-y11-y12-y13-y14-",
          "y15-y16-y17-y18-y19-y20-y21-y22-y23-y24-y25-y26-", "y27-y28-y29-y30"}},
        {"a sign that leads its term stays with it",
         ParaStyle::kPlainEquation,
         "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzab=-c+d",
         {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzab=", "-c+d"}},
        {"arrows and relations stay whole",
         ParaStyle::kPlainEquation,
         repeat("a->b,", 11) + "c<=d,e",
         {"a->b,a->b,a->b,a->b,a->b,a->b,a->b,a->b,a->b,a->b,a->b,", "c<=d,e"}},
        {"relations join terms",
         ParaStyle::kPlainEquation,
         repeat("a", 50) + "<" + repeat("b", 10),
         {repeat("a", 50) + "<", repeat("b", 10)}},
        {"structures without a sign",
         ParaStyle::kPlainEquation,
         repeat("#", 40),
         {repeat("#", 28), repeat("#", 12)}},
        {"a script stays with its base",
         ParaStyle::kPlainEquation,
         repeat("a^", 30),
         {repeat("a^", 18), repeat("a^", 12)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OwnedPara para(new ParaComp(row.style));
        CompList& list = *para->GetList(1);
        for (char c : row.text) {
            if (c == '#')
                list.Append(new fakes::Box(tags::Fraction));
            else if (c == '^')
                list.Append(new fakes::Box(tags::Exponent));
            else
                fakes::AppendChars(list, std::string(1, c), para->GetStyle().GetTextFace());
        }
        LayOut(*para);
        const auto lines = LineRuns(*para);
        std::vector<std::string> shown;
        for (size_t k = 0; k < lines.size(); ++k) {
            const int32_t from = lines[k]->GetStart();
            const int32_t to = k + 1 < lines.size() ? lines[k + 1]->GetStart()
                                                    : static_cast<int32_t>(row.text.size()) + 1;
            shown.push_back(
                row.text.substr(static_cast<size_t>(from) - 1, static_cast<size_t>(to - from)));
        }
        EXPECT_EQ(shown, row.lines);
    }
}

// The characters of a number cut across lines are found where they are drawn: a point on the
// second line's first digit is that digit, and the caret before it stands at that line's start.
TEST_F(LayoutBuilderTest, ACutNumberKeepsItsPositions) {
    std::string text(100, '7');
    OwnedPara para = MakePara(ParaStyle::kParagraph, text);
    LayOut(*para);
    const auto lines = LineRuns(*para);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[1]->GetStart(), 57);
    const int32_t second = lines[1]->GetOrigin().y;
    EXPECT_EQ(para->PosFromPoint(Point(M() + 3, second), true).index, 57);
    EXPECT_EQ(para->PosFromPoint(Point(M() + 7, second), true).index, 58);
    EXPECT_EQ(para->FindAt(Point(M() + 3, second)), para->GetList(1)->GetAt(57));
    DocPos pos;
    pos.SetAt(para->GetList(1), 57);
    EXPECT_EQ(para->GetPositionRect(pos).left, M());
    pos.SetAt(para->GetList(1), 56);
    EXPECT_EQ(para->GetPositionRect(pos).left, M() + 550);
}

TEST_F(LayoutBuilderTest, AFailedBuildLeavesNoRunsAndTheSizeStackAsItWas) {
    struct ThrowingBox final : fakes::Box {
        void Layout() override { throw std::runtime_error("no room"); }
    };
    OwnedPara para = MakePara(ParaStyle::kParagraph, "ab cd");
    LayOut(*para);
    para->GetList(1)->Append(new ThrowingBox);
    const size_t depth = port.sizes.size();
    EXPECT_THROW(para->LayoutLines(nullptr), std::runtime_error);
    EXPECT_TRUE(Runs(*para).IsEmpty());
    EXPECT_EQ(port.sizes.size(), depth);
}
