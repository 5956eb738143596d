// The boxes' geometry through the real layer at 96 dpi, at 14 and 10 points: vertical figures
// exactly by the layout rules, widths from the font as relations.

#include "mathbox/tests/BoxFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using boxtest::BoxTest;
using boxtest::kEquation;
using boxtest::kText;
using boxtest::Make;
using boxtest::Math;

// Lays boxes out in paragraphs through the real drawing layer at 96 dpi and checks their bounds,
// origins and offsets against formulas in the unit u, the math axis and measured glyphs.
// Coordinates are relative to the baseline, with y growing downward, so tops above it are
// negative. The suite runs once per Size: SetUp ends the fixture's drawing, sets the view's base
// size and begins drawing again, so every layout in a test sees that base. ExpectSize then
// confirms the port, at the box's own level, reports the point size, unit and axis the formulas
// assume. Vertical figures are compared exactly, while widths are compared against measured glyphs
// or as relations.
struct Size {
    int32_t base;   // the view's base size
    int32_t points; // what the box's level comes to in the paragraph
    // The spacing unit u at that size, as the port's GetSpacing reports it.
    int32_t unit;
    // The math axis from GetMathAxis; it is negative, so it lies above the baseline.
    int32_t axis;
};

class BoxGeometryTest : public BoxTest, public ::testing::WithParamInterface<Size> {
protected:
    // Drawing is ended before baseSize changes and begun again after it, so drawing restarts with
    // the new base.
    void SetUp() override {
        port.EndDraw();
        view.baseSize = GetParam().base;
        port.BeginWindowDraw(view);
    }
    // Checks the size the box is laid out at, and answers its unit.
    void ExpectSize(const TextComp& box) {
        // SizeGuard puts the port at the box's level for this scope. Resolution and point size are
        // asserted because every expected figure depends on them; an ASSERT in this void helper
        // only returns from the helper, and the test goes on.
        SizeGuard size(static_cast<const MathComp&>(box).GetSizeLevel());
        ASSERT_EQ(port.GetResolutionY(), 96);
        ASSERT_EQ(port.GetPointSize(), GetParam().points);
        EXPECT_EQ(port.GetSpacing(), GetParam().unit);
        EXPECT_EQ(port.GetMathAxis(), GetParam().axis);
    }
    Rect PlaceholderAt(uint8_t level) {
        // The guard leaves the level in force only for this read of the placeholder box.
        SizeGuard size(level);
        return port.GetPlaceholderBox();
    }
};

// With 14 points, u is 2 and the axis -4. The numerator's bottom sits u above the axis, and the
// box's top lies a further u above the numerator: top = -4 - 4 - numerator height. The
// denominator's top sits 2u - u/2 below the axis, and u/2 truncates, so at 10 points (u = 1) that
// gap is 2 and not 1.5.
TEST_P(BoxGeometryTest, StackedFractionInAnEquation) {
    // The denominator is the wider part: u of margin on both of its sides.
    auto* frac = InPara<FracComp>(Make<FracComp>(Math("1"), Math("x+y")), kEquation);
    ExpectSize(*frac);
    const int32_t u = GetParam().unit;
    const int32_t axis = GetParam().axis;
    const Rect n = frac->GetList(1)->GetBounds();
    const Rect d = frac->GetList(2)->GetBounds();
    const Rect b = frac->GetBounds();
    EXPECT_EQ(b.top, axis - 2 * u - (n.bottom - n.top));
    EXPECT_EQ(b.bottom, axis + 2 * u - u / 2 + (d.bottom - d.top));
    EXPECT_EQ(b.right, d.right + 2 * u);
    const Point o = frac->GetOrigin();
    EXPECT_EQ(frac->GetList(1)->GetOrigin().y, o.y + axis - u - n.bottom);
    EXPECT_EQ(frac->GetList(2)->GetOrigin().y, o.y + axis + 2 * u - u / 2 - d.top);
    // The denominator starts u in from the box's left edge; together with the 2u added to its
    // right, this gives its margin of u on each side.
    EXPECT_EQ(frac->GetList(2)->GetOrigin().x, o.x + u);

    // A wider numerator sets the width alone.
    auto* wide = InPara<FracComp>(Make<FracComp>(Math("x+y+z"), Math("2")), kEquation);
    // When the numerator is wider, the box ends at the numerator's own right edge, with no margin
    // added beyond it.
    EXPECT_EQ(wide->GetBounds().right, wide->GetList(1)->GetBounds().right);
}

// In text the parts share the box's baseline, so the box's height is the union of theirs.
TEST_P(BoxGeometryTest, InlineFractionInText) {
    auto* frac = InPara<FracComp>(Make<FracComp>(Math("a"), Math("b")), kText);
    ExpectSize(*frac);
    const int32_t u = GetParam().unit;
    const Rect n = frac->GetList(1)->GetBounds();
    const Rect d = frac->GetList(2)->GetBounds();
    const Rect b = frac->GetBounds();
    EXPECT_EQ(b.top, std::min(n.top, d.top));
    EXPECT_EQ(b.bottom, std::max(n.bottom, d.bottom));
    EXPECT_EQ(frac->GetList(1)->GetOrigin().y, frac->GetOrigin().y);
    EXPECT_EQ(frac->GetList(2)->GetOrigin().y, frac->GetOrigin().y);
    // The slash and u of space lie between the parts.
    const int32_t gap = frac->GetList(2)->GetOrigin().x - frac->GetOrigin().x - n.right;
    EXPECT_GT(gap, u);
    EXPECT_EQ(b.right, n.right + gap + d.right);
}

// The script is laid out two levels smaller than the box. Its raise comes from the script's top t
// and a reference top ref: the placeholder's top at the box's level, or the base text's top when
// that reaches higher.
TEST_P(BoxGeometryTest, SuperscriptRaiseFollowsItsBase) {
    for (const char* base : {"", "x", "b"}) {
        SCOPED_TRACE(base);
        auto* expo = InPara<ExpoComp>(Make<ExpoComp>(Math("2")), kText, base);
        ExpectSize(*expo);
        const uint8_t level = expo->GetSizeLevel();
        EXPECT_EQ(expo->GetList(1)->GetSizeLevel(), level + 2);
        const Rect l = expo->GetList(1)->GetBounds();
        int32_t ref = PlaceholderAt(level).top;
        if (*base != '\0') {
            SizeGuard size(level);
            port.SetFace(3);
            // min keeps the higher of the two tops, since higher means more negative.
            ref = std::min(ref, port.MeasureText(Str255(base)).top);
        }
        const int32_t t = l.top;
        // C++ division truncates toward zero, so this computes floor(t / 3) for a negative t: t =
        // -10 gives -10 / 3 = -3, the remainder is nonzero, so floorThird is -4 and the raise is
        // (-4 + 10) / 2 + ref = 3 + ref.
        const int32_t floorThird = t / 3 - (t % 3 != 0 ? 1 : 0);
        const int32_t raise = (floorThird - t) / 2 + ref;
        EXPECT_EQ(expo->GetRaise(), raise);
        // The box spans from the raised script's top down to the baseline, which is its bottom of
        // 0, and is as wide as the script.
        EXPECT_EQ(expo->GetBounds(), Rect(0, l.top + raise, l.right - l.left, 0));
        EXPECT_EQ(expo->GetList(1)->GetOrigin().y, expo->GetOrigin().y + raise);
    }
}

TEST_P(BoxGeometryTest, SubscriptDropsByHalfItsAscent) {
    auto* subs = InPara<SubsComp>(Make<SubsComp>(Math("i")), kText, "a");
    ExpectSize(*subs);
    const Rect l = subs->GetList(1)->GetBounds();
    // The script's top is negative, so the drop is positive: a top of -9 gives -9 / 2 = -4, and
    // the script's origin moves down by 4.
    EXPECT_EQ(subs->GetLower(), -(l.top / 2));
    // The box's top comes from the placeholder at the box's level, not from the lowered script.
    EXPECT_EQ(subs->GetBounds().top, PlaceholderAt(subs->GetSizeLevel()).top);
    EXPECT_EQ(subs->GetBounds().bottom, subs->GetLower() + l.bottom);
    EXPECT_EQ(subs->GetList(1)->GetOrigin().y, subs->GetOrigin().y + subs->GetLower());
}

TEST_P(BoxGeometryTest, OverbarAndPlaceholder) {
    auto* over = InPara<OverComp>(Make<OverComp>(Math("z")), kText);
    ExpectSize(*over);
    const Rect l = over->GetList(1)->GetBounds();
    // The bar sits 2u above the content's top, and the box reaches 2 above the bar.
    EXPECT_EQ(over->GetBarOffset(), l.top - 2 * GetParam().unit);
    EXPECT_EQ(over->GetBounds().top, over->GetBarOffset() - 2);
    EXPECT_EQ(over->GetBounds().bottom, l.bottom);

    // Seven tenths of the point size above the baseline, a fifth below, twice half an em wide.
    auto* miss = InPara(Make<MissComp>(), kText);
    const int32_t p = GetParam().points;
    // At 14 points: the top is (-98 / 10 = -9) * 96 / 72 = -12, the width 2 * (96 * 7 / 72) = 18,
    // the bottom (14 / 5 = 2) * 96 / 72 = 2. At 10 points: -7 * 96 / 72 = -9, width 2 * (480 / 72)
    // = 12, bottom 2. Each step is integer division, so the order of the operations changes the
    // result.
    EXPECT_EQ(miss->GetBounds(),
              Rect(0, (-7 * p / 10) * 96 / 72, 2 * (96 * (p / 2) / 72), (p / 5) * 96 / 72));
}

TEST_P(BoxGeometryTest, ParenthesesTakeTheGlyphOrBuildUp) {
    auto* small = InPara<ParenComp>(Make<ParenComp>(Math("x")), kText);
    ExpectSize(*small);
    EXPECT_FALSE(small->IsBig());
    Rect paren;
    {
        SizeGuard size(small->GetSizeLevel());
        port.SetFace(3);
        // The glyph is measured in face 3 at the box's level, the face and size the box lays its
        // delimiters out in.
        paren = port.MeasureChar('(');
    }
    const Rect l = small->GetList(1)->GetBounds();
    EXPECT_EQ(small->GetDelimiterWidth(), paren.right);
    EXPECT_EQ(small->GetBounds().top, std::min(l.top, paren.top));
    EXPECT_EQ(small->GetBounds().bottom, std::max(l.bottom, paren.bottom));
    // Each side adds the glyph's right edge, so the content starts that far in and the box is two
    // glyph widths wider than the content.
    EXPECT_EQ(small->GetBounds().Width(), l.Width() + 2 * paren.right);
    EXPECT_EQ(small->GetList(1)->GetOrigin().x, small->GetOrigin().x + paren.right);

    // A stacked fraction of fractions inside is taller than one and a half em: the pieces are
    // built up at the fixed big width.
    auto* tall =
        InPara<ParenComp>(Make<ParenComp>(Make<FracComp>(
                              boxtest::One(Make<FracComp>(Math("1"), Math("2"))), Math("3"))),
                          kEquation);
    // Once built up, the delimiters take the fixed big width at the box's level, and the box's
    // height is the content's alone.
    EXPECT_TRUE(tall->IsBig());
    {
        SizeGuard size(tall->GetSizeLevel());
        EXPECT_EQ(tall->GetDelimiterWidth(), port.GetBigDelimiterWidth());
    }
    EXPECT_EQ(tall->GetBounds().top, tall->GetList(1)->GetBounds().top);
    EXPECT_EQ(tall->GetBounds().bottom, tall->GetList(1)->GetBounds().bottom);
}

TEST_P(BoxGeometryTest, RadicalWithAndWithoutIndex) {
    // An empty index takes no room, and so leaves the sign the least lead-in, u.
    const struct {
        const char* name;
        std::function<OwnedComponent()> make;
        bool emptyIndex;
    } rows[] = {
        {"an empty index", [] { return Make<SqrtComp>(Math("x+1"), Math("")); }, true},
        {"an index", [] { return Make<SqrtComp>(Math("x+1"), Math("3")); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* root = InPara<SqrtComp>(row.make(), kText);
        ExpectSize(*root);
        const int32_t u = GetParam().unit;
        const Rect r = root->GetList(1)->GetBounds();
        const Rect i = root->GetList(2)->GetBounds();
        const int32_t h = r.bottom - r.top;
        // iw never falls below u, so an empty index with bounds Rect() still takes width u.
        const int32_t iw = std::max(i.right, u);
        if (row.emptyIndex) EXPECT_EQ(i, Rect());
        // The index is laid out two levels smaller than the radicand.
        EXPECT_EQ(root->GetList(2)->GetSizeLevel(), root->GetSizeLevel() + 2);
        // The bar clears the radicand by 2u and a tenth of its height, so that nested roots'
        // bars stand apart.
        EXPECT_EQ(root->GetBounds(),
                  Rect(0, std::min(r.bottom - h / 2 - (i.bottom - i.top), r.top - 2 * u - h / 10),
                       iw + 3 * u / 2 + h / 3 + r.right, r.bottom));
        const Point o = root->GetOrigin();
        // The index's bottom sits h/2 above the radicand's bottom, and the radicand starts after
        // iw, the sign's slant h/3 and u.
        EXPECT_EQ(root->GetList(2)->GetOrigin().y, o.y + r.bottom - h / 2 - i.bottom);
        EXPECT_EQ(root->GetList(1)->GetOrigin().x, o.x + iw + h / 3 + u);
    }
}

// Lists 1 to 4 are integrand, variable, lower bound and upper bound. Each case works out the bound
// baselines a (upper) and b (lower) from the sign's measured box, then moves them apart when the
// bounds would overlap.
TEST_P(BoxGeometryTest, IntegralBoundsBesideTheSign) {
    // A sum with its limits as the upper bound of a text integral reaches below the lower
    // bound's top: the bounds are pushed apart.
    const struct {
        int32_t style;
        bool tallUpper;
    } cases[] = {{kText, false}, {kEquation, false}, {kText, true}};
    for (const auto& c : cases) {
        const int32_t style = c.style;
        SCOPED_TRACE(testing::Message() << style << (c.tallUpper ? " tall" : ""));
        CompArray upper =
            c.tallUpper ? boxtest::One(Make<SumComp>(Math("n"), Math("i=1"))) : Math("b");
        auto* integral = InPara<InteComp>(
            Make<InteComp>(Math("f"), Math("x"), std::move(upper), Math("a")), style);
        const uint8_t level = integral->GetSizeLevel();
        const Rect up = integral->GetList(4)->GetBounds();
        const Rect lo = integral->GetList(3)->GetBounds();
        // Bounds are three levels smaller in text and two in an equation.
        EXPECT_EQ(integral->GetList(3)->GetSizeLevel(), level + (style == kText ? 3 : 2));
        Rect sign;
        int32_t u = 0;
        {
            // ExpectSize is not called for the integral, so u is read from the port at the
            // integral's own level.
            SizeGuard size(level);
            port.SetFace(3);
            u = port.GetSpacing();
            // In text the sign is an ordinary character, while in an equation it is measured as a
            // big symbol.
            sign = style == kText ? port.MeasureChar(189) : port.MeasureBigSymbol(189);
        }
        // In text the upper bound's top lines up with the sign's top; in an equation the bound is
        // raised by only half its ascent, and the lower bound is lowered by half of its own.
        int32_t a = style == kText ? sign.top - up.top : sign.top - up.top / 2;
        int32_t b = style == kText ? sign.bottom : sign.bottom - lo.top / 2;
        // The overlap is how far the upper bound's bottom reaches past the lower bound's top. When
        // it is positive, the upper bound rises by u/2 and half the overlap, and the lower one
        // drops by the other half.
        const int32_t overlap = (a + up.bottom) - (b + lo.top);
        EXPECT_EQ(overlap > 0, c.tallUpper);
        if (overlap > 0) {
            a = a - u / 2 - overlap / 2;
            b = b + overlap / 2;
        }
        EXPECT_EQ(integral->GetUpperBaseline(), a);
        EXPECT_EQ(integral->GetLowerBaseline(), b);
        const Point o = integral->GetOrigin();
        EXPECT_EQ(integral->GetList(4)->GetOrigin().y, o.y + a);
        EXPECT_EQ(integral->GetList(3)->GetOrigin().y, o.y + b);
        EXPECT_EQ(integral->GetList(1)->GetOrigin().y, o.y);
        // The lower bound starts left of the upper one by the sign's slant.
        EXPECT_LT(integral->GetList(3)->GetOrigin().x, integral->GetList(4)->GetOrigin().x);
        EXPECT_GT(integral->GetList(2)->GetOrigin().x, integral->GetList(1)->GetOrigin().x);
        const Rect f = integral->GetList(1)->GetBounds();
        // The box's vertical extent is the union of the integrand and both placed bounds.
        EXPECT_EQ(integral->GetBounds().top, std::min(f.top, a + up.top));
        EXPECT_EQ(integral->GetBounds().bottom, std::max(f.bottom, b + lo.bottom));
    }
}

// The limits are three levels smaller in text. The upper limit's bottom sits u above the symbol's
// top, and the lower limit's top sits u below the symbol's bottom.
TEST_P(BoxGeometryTest, SumWithLimitsAboveAndBelow) {
    auto* sum = InPara<SumComp>(Make<SumComp>(Math("n"), Math("i=1")), kText);
    ExpectSize(*sum);
    const int32_t u = GetParam().unit;
    const Rect lo = sum->GetList(1)->GetBounds();
    const Rect up = sum->GetList(2)->GetBounds();
    const Rect sym = sum->GetSymbolBox();
    EXPECT_EQ(sum->GetList(1)->GetSizeLevel(), sum->GetSizeLevel() + 3);
    EXPECT_EQ(sum->GetBounds(),
              Rect(0, sym.top - u - (up.bottom - up.top), std::max({sym.right, up.right, lo.right}),
                   sym.bottom + u + (lo.bottom - lo.top)));
    const Point o = sum->GetOrigin();
    EXPECT_EQ(sum->GetList(2)->GetOrigin().y, o.y + sym.top - u - up.bottom);
    EXPECT_EQ(sum->GetList(1)->GetOrigin().y, o.y + sym.bottom + u - lo.top);
}

TEST_P(BoxGeometryTest, SignsAreMeasuredInTheMathFaceWhateverTheContent) {
    // Text in a roman face leaves that face current after the content's layout; the signs are
    // still measured in the face they are drawn in.
    CompArray roman;
    for (char c : std::string_view("word"))
        roman.Add(OwnedComponent(gGlyphSource->GetGlyph(0, static_cast<uint8_t>(c))));
    // Each call sets its own level and face under a SizeGuard, so measuring does not disturb the
    // state the boxes are laid out in.
    const auto measured = [&](int32_t face, uint8_t code, uint8_t level) {
        SizeGuard size(level);
        port.SetFace(face);
        return port.MeasureChar(code);
    };
    auto* paren = InPara<ParenComp>(Make<ParenComp>(std::move(roman)), kText);
    const Rect mathParen = measured(3, '(', paren->GetSizeLevel());
    // Without this, equal measurements in both faces would let the checks below pass whichever
    // face the box used.
    ASSERT_NE(measured(0, '(', paren->GetSizeLevel()), mathParen)
        << "the faces must differ for this test to tell";
    EXPECT_EQ(paren->GetDelimiterWidth(), mathParen.right);
    EXPECT_EQ(paren->GetBounds().top, std::min(paren->GetList(1)->GetBounds().top, mathParen.top));

    CompArray integrand;
    for (char c : std::string_view("Wf"))
        integrand.Add(OwnedComponent(gGlyphSource->GetGlyph(0, static_cast<uint8_t>(c))));
    auto* integral = InPara<InteComp>(Make<InteComp>(std::move(integrand), Math("x")), kText);
    const Rect mathSign = measured(3, 189, integral->GetSizeLevel());
    ASSERT_NE(measured(0, 189, integral->GetSizeLevel()), mathSign);
    // With no tall upper bound there is no overlap, so the text rule a = sign top - upper top
    // applies unchanged.
    EXPECT_EQ(integral->GetUpperBaseline(), mathSign.top - integral->GetList(4)->GetBounds().top);
}

// Two runs: base 5 gives 14 points with u = 2 and axis -4, base 7 gives 10 points with u = 1 and
// axis -2. The instances are named "14pt" and "10pt" after their point size.
INSTANTIATE_TEST_SUITE_P(At96Dpi, BoxGeometryTest,
                         ::testing::Values(Size{5, 14, 2, -4}, Size{7, 10, 1, -2}),
                         [](const auto& info) { return std::to_string(info.param.points) + "pt"; });

} // namespace
