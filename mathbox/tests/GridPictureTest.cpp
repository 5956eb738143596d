// Grids and derivatives through the real fonts and drawing layer at 96 dpi: their geometry
// against the layout's own measures, and a picture of every structure to look at.

#include "document/GlyphSource.h"
#include "document/tests/Fakes.h"
#include "expr/ExprNode.h"
#include "mathbox/DerivativeBoxes.h"
#include "mathbox/EquationSetBox.h"
#include "mathbox/GridKinds.h"
#include "mathbox/LayoutStyleTable.h"
#include "mathbox/MatrixBox.h"
#include "mathbox/PiecewiseBox.h"
#include "mathbox/TableBox.h"
#include "mathbox/tests/DrawFixture.h"
#include "mathbox/tests/StringLatex.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <functional>
#include <string>

namespace {

using drawtest::DrawTest;
using drawtest::ImageView;

template <typename Box>
using Owned = std::unique_ptr<Box, ComponentDestroyer>;

void Fill(GridBox& grid, const std::vector<std::string>& cells) {
    size_t k = 0;
    for (int32_t r = 1; r <= grid.GetRowCount(); ++r)
        for (int32_t c = 1; c <= grid.GetColumnCount(); ++c)
            if (k < cells.size()) fakes::AppendChars(*grid.GetCell(c, r), cells[k++], kMathFace);
}

class GridPictureTest : public DrawTest {
protected:
    GridPictureTest() { port.BeginWindowDraw(view); }
    ~GridPictureTest() override { port.EndDraw(); }

    LayoutServices layout;
    GridKinds kinds;
    ImageView view{760, 260};
};

TEST_F(GridPictureTest, GeometryAtNinetySixDots) {
    ASSERT_EQ(port.GetResolutionX(), 96);
    int32_t u = 0;
    int32_t axis = 0;
    {
        SizeGuard size(int8_t{0});
        u = port.GetSpacing();
        axis = port.GetMathAxis();
    }
    ASSERT_GT(u, 0);

    // A 1 x 1 matrix of an empty cell: padding u, gap 2u, centred on the axis.
    Owned<MatrixBox> one(new MatrixBox(1, 1));
    one->Layout();
    const Rect empty = one->GetCell(1, 1)->GetFrame();
    ASSERT_GT(empty.Width(), 0) << "an empty cell shows its placeholder";
    const int32_t height = 2 * u + empty.bottom - empty.top;
    EXPECT_EQ(one->GetBounds(),
              Rect(0, axis - height / 2 - u, empty.right + 4 * u, axis + height / 2 + u));
    one->SetOrigin(Point(100, 100));
    const Rect cell = one->GetCell(1, 1)->GetGlobalBounds();
    EXPECT_EQ(cell.left, 100 + 2 * u);
    EXPECT_EQ(cell.top, 100 + one->GetBounds().top + 2 * u);

    // A 2 x 2 matrix: every column as wide as its widest cell, rows as high as their tallest.
    Owned<MatrixBox> two(new MatrixBox(2, 2));
    Fill(*two, {"a", "bbb", "x+1", "y"});
    two->Layout();
    two->SetOrigin(Point(0, 0));
    const Rect c11 = two->GetCell(1, 1)->GetGlobalBounds();
    const Rect c12 = two->GetCell(1, 2)->GetGlobalBounds();
    const Rect c21 = two->GetCell(2, 1)->GetGlobalBounds();
    const Rect c22 = two->GetCell(2, 2)->GetGlobalBounds();
    EXPECT_EQ(c11.Width(), c12.Width());
    EXPECT_EQ(c21.Width(), c22.Width());
    EXPECT_EQ(c11.top, c21.top);
    EXPECT_EQ(c12.bottom, c22.bottom);
    EXPECT_EQ(c21.left - c11.right, 2 * u);
    EXPECT_EQ(c12.top - c11.bottom, 2 * u);
    EXPECT_EQ(two->GetBounds().right, c22.right + 2 * u);
    EXPECT_EQ(two->GetBounds().bottom, c22.bottom + 2 * u);

    // A total derivative: the bar's width holds the wider of numerator and denominator.
    Owned<TotalDerivativeBox> d(new TotalDerivativeBox());
    fakes::AppendChars(*d->GetList(1), "x", kMathFace);
    fakes::AppendChars(*d->GetList(3), "f", kMathFace);
    d->Layout();
    d->SetOrigin(Point(0, 0));
    const Rect denominator = d->GetDifferentialFrame(1);
    const Rect function = d->GetList(3)->GetGlobalBounds();
    EXPECT_EQ(d->GetBounds().right, 2 * u + denominator.Width());
    EXPECT_GT(denominator.top, axis) << "the differential stands below the bar";
    EXPECT_LT(function.bottom, axis) << "the function stands above it";
    // The denominator hangs half a unit below the axis and keeps a unit below it.
    EXPECT_EQ(d->GetBounds().bottom, denominator.bottom - u / 2 + u);
    EXPECT_EQ(denominator.top, axis + u / 2);
}

TEST_F(GridPictureTest, EveryStructure) {
    std::vector<Owned<TextComp>> boxes;
    auto add = [&](TextComp* box) { boxes.emplace_back(box); };

    auto* matrix = new MatrixBox(3, 2);
    Fill(*matrix, {"a", "b", "c", "x+1", "y", "z"});
    add(matrix);
    auto* table = new TableBox(2, 3);
    Fill(*table, {"x", "y", "1", "2", "3", "4"});
    add(table);
    auto* set = new EquationSetBox(2);
    Fill(*set, {"x+y=1", "x-y=3"});
    add(set);
    auto* split = new PiecewiseBox(2);
    Fill(*split, {"x", "x>0", "-x", "otherwise"});
    add(split);
    auto* total = new TotalDerivativeBox();
    fakes::AppendChars(*total->GetList(1), "x", kMathFace);
    fakes::AppendChars(*total->GetList(2), "2", kMathFace);
    fakes::AppendChars(*total->GetList(3), "f", kMathFace);
    add(total);
    auto* partial = new PartialDerivativeBox();
    partial->InsertDifferentialAt(2, OwnedDifferential(new PartialDifferentialBox()));
    fakes::AppendChars(*partial->GetList(1), "x", kMathFace);
    fakes::AppendChars(*partial->GetList(3), "y", kMathFace);
    fakes::AppendChars(*partial->GetList(5), "g", kMathFace);
    add(partial);

    int32_t x = 20;
    std::vector<Rect> frames;
    for (auto& box : boxes) {
        box->Layout();
        box->SetOrigin(Point(x - box->GetBounds().left, 130));
        box->Draw();
        frames.push_back(box->GetFrame());
        x = box->GetFrame().right + 24;
    }
    ASSERT_TRUE(view.image.save(QString::fromStdString(drawtest::OutputPath("grids.png"))));
    EXPECT_LT(x, view.image.width());
    for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_GT(drawtest::InkIn(view.image, frames[k]), 30) << k;
        EXPECT_GT(frames[k].top, 0) << k;
        EXPECT_LT(frames[k].bottom, view.image.height()) << k;
    }
    // The matrix's brackets stand at its left and right edges, the table's frame all round.
    const Rect m = frames[0];
    EXPECT_GT(drawtest::InkIn(view.image, Rect(m.left, m.top, m.left + 8, m.bottom)), 10);
    EXPECT_GT(drawtest::InkIn(view.image, Rect(m.right - 8, m.top, m.right, m.bottom)), 10);
    const Rect t = frames[1];
    EXPECT_GE(drawtest::InkIn(view.image, Rect(t.left, t.top, t.right, t.top + 1)), t.Width() - 1);
}

// The box around the ink (non-white pixels) of `area`; an empty rectangle when there is none.
Rect InkBox(const QImage& image, const Rect& area) {
    Rect box;
    bool any = false;
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, image.height()); ++y)
        for (int x = std::max(area.left, 0); x < std::min(area.right, image.width()); ++x) {
            if (drawtest::IsWhite(image, x, y)) continue;
            box = any ? Rect(std::min(box.left, x), std::min(box.top, y),
                             std::max(box.right, x + 1), std::max(box.bottom, y + 1))
                      : Rect(x, y, x + 1, y + 1);
            any = true;
        }
    return box;
}

// Pictures a person looks at: `rect` of the image, magnified.
QImage Magnified(const QImage& image, const Rect& rect, int times) {
    return image.copy(rect.left, rect.top, rect.Width(), rect.Height())
        .scaled(rect.Width() * times, rect.Height() * times);
}

// Every grid's cells keep their place however often the grid is laid out and placed again, as
// the editor does at each Return, cut and undo around it: a cell narrower than its column is
// centred once, not pushed further right each time.
TEST_F(GridPictureTest, LayingOutAgainGivesTheSamePicture) {
    const struct {
        const char* name;
        std::function<GridBox*()> make;
        std::vector<std::string> cells;
    } cases[] = {
        {"piecewise", [] { return new PiecewiseBox(2); }, {"1", "x>0", "0", "x<=0"}},
        {"matrix", [] { return new MatrixBox(2, 2); }, {"a", "b", "x+1", "yyyy"}},
        {"table", [] { return new TableBox(2, 2); }, {"x", "yyy", "100", "2"}},
        {"equation-set", [] { return new EquationSetBox(2); }, {"y=1", "x+y=10"}},
    };
    const Point at(40, 120);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<GridBox> grid(c.make());
        Fill(*grid, c.cells);
        auto place = [&](Point where) {
            grid->Layout();
            grid->SetOrigin(where);
        };
        auto picture = [&] {
            view.image.fill(Qt::white);
            grid->Draw();
            return view.image.copy();
        };
        auto runFrames = [&] {
            std::vector<Rect> frames;
            for (int32_t i = 1; i <= grid->GetListCount(); ++i)
                for (const Layout* run : grid->GetList(i)->GetRuns())
                    frames.push_back(run->GetFrame());
            return frames;
        };
        place(at);
        const QImage first = picture();
        const std::vector<Rect> firstRuns = runFrames();
        // The paragraph moves down at a Return and back at its undo; each time it lays out
        // again with the cells unchanged.
        for (int k = 0; k < 15; ++k) {
            place(Point(at.x, at.y + 40));
            place(at);
        }
        EXPECT_EQ(runFrames(), firstRuns);
        const QImage again = picture();
        EXPECT_TRUE(again == first) << "the cells moved";

        // The narrow cell stands in the middle of its column.
        // The table's rules reach one pixel past its frame.
        Rect frame = grid->GetFrame();
        frame.Inset(-2, -2);
        QImage both(frame.Width() + 20, 2 * frame.Height() + 30, QImage::Format_RGB32);
        both.fill(Qt::white);
        {
            QPainter painter(&both);
            painter.drawImage(10, 10, first, frame.left, frame.top, frame.Width(), frame.Height());
            painter.drawImage(10, frame.Height() + 20, again, frame.left, frame.top, frame.Width(),
                              frame.Height());
        }
        both.scaled(both.width() * 3, both.height() * 3)
            .save(QString::fromStdString(
                drawtest::OutputPath(std::string("relayout-") + c.name + ".png")));
    }
}

// A derivative's numerator order stands right of its sign, as a raised exponent, with the
// function after it: d²f over dx². Checked on the ink at two view sizes, for both kinds, and
// also when the box was written out (as LaTeX, as an expression) between its layout and its
// drawing, as an export does while the document stays on screen.
TEST_F(GridPictureTest, NumeratorOrderStandsRightOfTheSignAndBeforeTheFunction) {
    const struct {
        const char* name;
        bool partial;
        bool written;
    } kinds[] = {
        {"total", false, false},
        {"partial", true, false},
        {"total-written", false, true},
    };
    for (int32_t baseSize : {5, 8}) {
        ImageView sized(300, 200);
        sized.baseSize = baseSize;
        port.BeginWindowDraw(sized);
        // Ended also when an assertion leaves the loop early.
        const std::unique_ptr<PaintPort, void (*)(PaintPort*)> bound(
            &port, [](PaintPort* p) { p->EndDraw(); });
        int32_t u = 0;
        int32_t axis = 0;
        {
            SizeGuard size(int8_t{0});
            u = port.GetSpacing();
            axis = port.GetMathAxis();
        }
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(k.name) + " at size " + std::to_string(baseSize));
            Owned<DerivativeBase> d(k.partial
                                        ? static_cast<DerivativeBase*>(new PartialDerivativeBox())
                                        : new TotalDerivativeBox());
            fakes::AppendChars(*d->GetList(1), "x", kMathFace);
            fakes::AppendChars(*d->GetList(2), "2", kMathFace);
            fakes::AppendChars(d->Function(), "f", kMathFace);
            sized.image.fill(Qt::white);
            d->Layout();
            const Point origin(60, 120);
            d->SetOrigin(origin);
            if (k.written) {
                boxtest::StringLatex latex(false);
                d->WriteLatex(latex);
                EXPECT_EQ(latex.out, "\\frac{d^{2}f}{dx^{2}}");
                EXPECT_NE(NodePtr(d->ToExpression()), nullptr);
            }
            d->Draw();
            const QImage& image = sized.image;
            const Rect frame = d->GetFrame();
            const int32_t bar = origin.y + axis - u / 2;
            int32_t signWidth = 0;
            {
                SizeGuard size(int8_t{0});
                port.SetFace(k.partial ? kMathFace : 0);
                signWidth = port.CharWidth(k.partial ? 219 : 'd');
            }
            const Rect order = d->NumeratorOrder().GetGlobalBounds();
            const Rect function = d->Function().GetGlobalBounds();
            ASSERT_FALSE(d->NumeratorOrder().GetRuns().IsEmpty()) << "the order is laid out";
            const Rect signInk =
                InkBox(image, Rect(order.left - signWidth, frame.top, order.left, bar - 1));
            const Rect orderInk = InkBox(image, Rect(order.left, frame.top, order.right, bar - 1));
            const Rect functionInk =
                InkBox(image, Rect(function.left, frame.top, function.right, bar - 1));
            ASSERT_GT(orderInk.Width(), 0) << "the order is drawn";
            ASSERT_GT(signInk.Width(), 0);
            ASSERT_GT(functionInk.Width(), 0);
            // Beside the sign, before the function, and raised: its top above the sign's, its
            // foot beside the sign rather than clear above it.
            EXPECT_GE(orderInk.left, signInk.right);
            EXPECT_LE(orderInk.right, functionInk.left);
            EXPECT_LT(orderInk.top, signInk.top);
            EXPECT_GT(orderInk.bottom, signInk.top);
            EXPECT_LT(orderInk.bottom, signInk.bottom);
            // Nothing stands outside the box, which is all a view erases or clips to.
            const Rect all = InkBox(image, Rect(0, 0, image.width(), image.height()));
            EXPECT_GE(all.top, frame.top);
            EXPECT_GE(all.left, frame.left);
            EXPECT_LE(all.bottom, frame.bottom);
            EXPECT_LE(all.right, frame.right);
            Magnified(image, frame, 6)
                .save(QString::fromStdString(
                    drawtest::OutputPath("derivative-" + std::string(k.name) + "-size" +
                                         std::to_string(baseSize) + ".png")));
        }
    }
}

} // namespace
