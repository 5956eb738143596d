// The editor on a screen of twice the pixels (QT_SCALE_FACTOR=2): the document window
// draws text, mathematics, the selection and plots with the screen's pixels, not as a picture of
// half the resolution doubled; what it draws after an edit or a scroll is what a fresh drawing
// shows; and the 3-D Plot Parameters picture is as sharp, with its axes' names whole. Writes
// `hidpi-text.png`, `hidpi-equation.png`, `hidpi-selection.png`, `hidpi-plot.png` and
// `hidpi-axes.png` into the test output folder.

#include "app/CommandIds.h"
#include "app/tests/ShellFixture.h"
#include "document/CompSequence.h"
#include "document/ParaComp.h"
#include "document/ParaStyle.h"
#include "plot/Plot2DComp.h"
#include "plot/tests/SampledGraphics.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>

using namespace shelltest;

namespace {

constexpr qreal kRatio = 2;

// The screen the application starts on is scaled by two, as QT_SCALE_FACTOR=2 in a person's
// environment does: set before the test main makes the application.
const bool kScaledScreen = setenv("QT_SCALE_FACTOR", "2", 1) == 0;

// What the view paints on the window: its backing image, painted at the screen's ratio. (The
// offscreen platform hands out only part of a scaled window's pixels, so the window itself is not
// grabbed here.)
QImage Painted(QWidget& viewport) {
    QCoreApplication::processEvents();
    return viewport.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool Ink(QRgb pixel) {
    return qGray(pixel) < 224;
}

// Of the 2 by 2 blocks of pixels within `area` (device pixels) that hold ink, how many are not
// of one colour, and how many there are. A picture drawn at half the resolution and doubled has
// no such block.
struct Blocks {
    int mixed = 0;
    int inked = 0;
};

Blocks InkBlocks(const QImage& image, const QRect& area) {
    Blocks blocks;
    const QRect within = area.intersected(image.rect());
    for (int y = within.top() & ~1; y + 1 <= within.bottom(); y += 2)
        for (int x = within.left() & ~1; x + 1 <= within.right(); x += 2) {
            const QRgb a = image.pixel(x, y);
            const QRgb b = image.pixel(x + 1, y);
            const QRgb c = image.pixel(x, y + 1);
            const QRgb d = image.pixel(x + 1, y + 1);
            if (!Ink(a) && !Ink(b) && !Ink(c) && !Ink(d)) continue;
            ++blocks.inked;
            if (a != b || a != c || a != d) ++blocks.mixed;
        }
    return blocks;
}

// How many pieces the ink of a picture falls into, pixels touching at an edge or a corner
// belonging to one piece.
int InkPieces(const QImage& image) {
    std::vector<bool> seen(size_t(image.width()) * size_t(image.height()), false);
    const auto at = [&](QPoint p) { return size_t(p.y()) * size_t(image.width()) + size_t(p.x()); };
    int pieces = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (seen[at(QPoint(x, y))] || !Ink(image.pixel(x, y))) continue;
            ++pieces;
            std::vector<QPoint> open{QPoint(x, y)};
            seen[at(open.back())] = true;
            while (!open.empty()) {
                const QPoint p = open.back();
                open.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint q(p.x() + dx, p.y() + dy);
                        if (!image.rect().contains(q) || seen[at(q)] || !Ink(image.pixel(q)))
                            continue;
                        seen[at(q)] = true;
                        open.push_back(q);
                    }
            }
        }
    return pieces;
}

class HiDpiViewTest : public FocusedViewTest {
protected:
    void SetUp() override {
        FocusedViewTest::SetUp();
        ASSERT_TRUE(kScaledScreen);
        ASSERT_EQ(view->viewport()->devicePixelRatio(), kRatio)
            << "the test runs on a screen scaled by QT_SCALE_FACTOR=2";
    }
    // The window's pixels of a document rectangle.
    QRect DevicePixels(const Rect& rect) {
        const Point scroll = view->ScrollOffset();
        return QRect(int((rect.left - scroll.x) * kRatio), int((rect.top - scroll.y) * kRatio),
                     int(rect.Width() * kRatio), int(rect.Height() * kRatio));
    }
    // Answers the next Plot Parameters dialog with OK, after `look` has seen it.
    void ConfirmPlotParameters(std::function<void(QWidget&)> look = nullptr) {
        WhenModalOpens(frame, [look](QWidget* dialog) {
            if (look) look(*dialog);
            dialog->findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
    }
};

TEST_F(HiDpiViewTest, TextMathSelectionAndPlotsAreDrawnWithTheScreensPixels) {
    ASSERT_TRUE(Router().Run(cmd::kParaTitle + ParaStyle::kParagraph));
    QTest::keyClicks(view, "Text in a paragraph, with a word selected.");
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(Router().Run(cmd::kParaPlainEquation));
    QTest::keyClicks(view, "y=");
    ASSERT_TRUE(Router().Run(cmd::kElementFraction));
    QTest::keyClicks(view, "a+b\tc");
    QTest::keyClick(view, Qt::Key_Right);
    ASSERT_TRUE(Router().Run(cmd::kElementFraction + 3)); // a radical
    QTest::keyClicks(view, "x");
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Return);
    ConfirmPlotParameters();
    ASSERT_TRUE(Router().Run(cmd::kElementPlot2D));
    auto* plot = FirstOfKind<Plot2DComp>(*Page().GetAt(3)->GetList(1));
    ASSERT_NE(plot, nullptr);
    ASSERT_TRUE(plot->SetGraphics(
        plottest::SampledGraphics({[](double x) { return x * x * x; }}, -1, 1, -1, 1)));
    view->Relayout();
    DocRange word; // "selected"
    word.Set(Page().GetAt(1)->GetList(1), 34, 42);
    ShowFocusedView();
    view->SelectRange(word);

    // The offscreen screen is small at this scale: each part is brought to the window's middle,
    // and its pixels are written out for a look.
    const struct {
        const char* name;
        Rect area;
    } parts[] = {
        {"text", Page().GetAt(1)->GetFrame()},
        {"equation", Page().GetAt(2)->GetList(1)->GetGlobalBounds()},
        {"selection", word.GetBounds()},
        {"plot", plot->PictureRect()},
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(part.name);
        const QSize window = view->viewport()->size();
        view->ScrollTo(Point((part.area.left + part.area.right - window.width()) / 2,
                             (part.area.top + part.area.bottom - window.height()) / 2));
        const QImage shown = Painted(*view->viewport());
        ASSERT_EQ(shown.size(), view->viewport()->size() * kRatio);
        const QRect pixels = DevicePixels(part.area).intersected(shown.rect());
        ASSERT_TRUE(shown.copy(pixels).save(
            OutputPath(QStringLiteral("hidpi-%1.png").arg(QLatin1String(part.name)))));
        const Blocks blocks = InkBlocks(shown, pixels);
        ASSERT_GT(blocks.inked, 20);
        EXPECT_GT(blocks.mixed, blocks.inked / 10)
            << "drawn at half the screen's resolution and doubled";
    }
}

// The view moves the pixels that stay on a scroll and draws only what changed after an edit;
// with pixels finer than the layout's units that must still leave what a fresh drawing shows.
TEST_F(HiDpiViewTest, EditsAndScrollsLeaveTheWindowAsAFreshDrawingShowsIt) {
    ASSERT_TRUE(Router().Run(cmd::kParaTitle + ParaStyle::kParagraph));
    QTest::keyClicks(view, "words that wrap over lines words that wrap over lines words that wrap");
    // Doubled until it is three windows long.
    while (Page().GetExtent() < 3 * view->viewport()->height()) {
        ASSERT_TRUE(Router().Run(cmd::kSelectAll));
        ASSERT_TRUE(Router().Run(cmd::kEditCopy));
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(Router().Run(cmd::kEditPaste));
    }
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QScrollBar& bar = *view->verticalScrollBar();
    const struct {
        const char* name;
        std::function<void()> step;
    } steps[] = {
        {"typed", [&] { QTest::keyClicks(view, "lengthy "); }},
        {"taken back",
         [&] {
             for (int i = 0; i < 8; ++i)
                 QTest::keyClick(view, Qt::Key_Backspace);
         }},
        {"split", [&] { QTest::keyClick(view, Qt::Key_Return); }},
        {"undone", [&] { ASSERT_TRUE(Router().Run(cmd::kEditUndo)); }},
        {"a line down", [&] { bar.setValue(bar.value() + bar.singleStep()); }},
        {"an odd step down", [&] { bar.setValue(bar.value() + 37); }},
        {"Select All", [&] { ASSERT_TRUE(Router().Run(cmd::kSelectAll)); }},
        {"a page up", [&] { bar.setValue(bar.value() - bar.pageStep()); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.step();
        EXPECT_TRUE(ShowsAFreshDrawing(*view, std::string("hidpi-") + s.name, Painted));
    }
}

// The picture of the 3-D plot's axes: sharp, and every name wholly inside it, none cut off at its
// edge, and none run into an axis.
TEST_F(HiDpiViewTest, ThePlotParametersAxesAreSharpAndNamedWhole) {
    QImage axes;
    ConfirmPlotParameters([&](QWidget& dialog) {
        if (QWidget* picture = dialog.findChild<QWidget*>(QStringLiteral("axes")))
            axes = picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
    });
    ASSERT_TRUE(Router().Run(cmd::kElementPlot3D));
    ASSERT_FALSE(axes.isNull()) << "the dialog shows the axes";
    ASSERT_TRUE(axes.save(OutputPath(QStringLiteral("hidpi-axes.png"))));
    ASSERT_EQ(axes.size(), QSize(96, 96) * kRatio);
    const Blocks blocks = InkBlocks(axes, axes.rect());
    ASSERT_GT(blocks.inked, 40);
    EXPECT_GT(blocks.mixed, blocks.inked / 10) << "drawn at half the resolution and doubled";
    // Ink on the outermost pixels is a name (or an axis) cut off there.
    for (int i = 0; i < axes.width(); ++i)
        for (const QPoint p : {QPoint(i, 0), QPoint(i, axes.height() - 1), QPoint(0, i),
                               QPoint(axes.width() - 1, i)})
            ASSERT_FALSE(Ink(axes.pixel(p))) << "ink at the edge, at " << p.x() << "," << p.y();
    EXPECT_EQ(InkPieces(axes), 4) << "the axes from their corner, and the three names apart";
}

} // namespace
