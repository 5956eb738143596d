// A split definition built, cut around and brought back through the editor's own keys and
// commands keeps its picture: every layout of the document starts its cells from the same
// place, however often the paragraphs around it change.

#include "app/CommandIds.h"
#include "app/TessaryView.h"
#include "app/tests/ShellFixture.h"
#include "document/CompSequence.h"
#include "document/Layout.h"
#include "document/ParaComp.h"
#include "mathbox/PiecewiseBox.h"

#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <string>
#include <vector>

using namespace shelltest;

namespace {

class GridRelayoutTest : public FocusedViewTest {
protected:
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(view, key, modifiers);
    }
    PiecewiseBox* Split() {
        for (int32_t p = 1; p <= view->Page()->GetCount(); ++p)
            if (auto* box = FirstOfKind<PiecewiseBox>(*view->Page()->GetAt(p)->GetList(1)))
                return box;
        return nullptr;
    }
    // Where each cell's runs stand, relative to the box's origin.
    std::vector<Rect> CellRuns() {
        PiecewiseBox* box = Split();
        std::vector<Rect> frames;
        for (int32_t i = 1; i <= box->GetListCount(); ++i)
            for (const Layout* run : box->GetList(i)->GetRuns())
                frames.push_back(
                    run->GetFrame().Shifted(Point(-box->GetFrame().left, -box->GetFrame().top)));
        return frames;
    }
    // The box as the window shows it.
    QImage OnScreenBox() {
        view->viewport()->update();
        const QImage window = OnScreen(*view->viewport());
        const Rect frame = Split()->GetFrame();
        const QPoint at = InViewport(*view, Point(frame.left, frame.top));
        return window.copy(at.x(), at.y(), frame.Width(), frame.Height());
    }
};

// The steps of the report: the box made with two entries and filled, a paragraph after it and
// one before it, then the one before cut and brought back again and again.
TEST_F(GridRelayoutTest, ASplitDefinitionKeepsItsPictureThroughCutsAndUndos) {
    WhenModalOpens(frame, [](QWidget* window) {
        auto* rows = window->findChild<QLineEdit*>(QStringLiteral("1000"));
        rows->selectAll();
        QTest::keyClicks(rows, QStringLiteral("2"));
        window->findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    ASSERT_TRUE(Router().Run(cmd::kFirstElement + 15));
    ASSERT_NE(Split(), nullptr);
    ASSERT_EQ(Split()->GetRowCount(), 2);
    QTest::keyClicks(view, "1");
    Key(Qt::Key_Tab);
    QTest::keyClicks(view, "x>0");
    Key(Qt::Key_Tab);
    QTest::keyClicks(view, "0");
    Key(Qt::Key_Tab);
    QTest::keyClicks(view, "x<=0");
    ASSERT_EQ(LineText(*Split()->GetCell(2, 2)), "x<=0");
    // The caret leaves the box, so that the pictures show the box alone.
    Key(Qt::Key_Right);
    const std::vector<Rect> made = CellRuns();
    const QImage madePicture = OnScreenBox();
    Key(Qt::Key_Return);
    QTest::keyClicks(view, "q");
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_Return);
    Key(Qt::Key_Up);
    QTest::keyClicks(view, "q");
    ASSERT_EQ(view->Page()->GetCount(), 3);
    EXPECT_EQ(CellRuns(), made) << "the Return moved a cell";
    const QImage placed = OnScreenBox();
    EXPECT_TRUE(placed == madePicture) << "the Return changed the box's picture";

    // Ctrl+X and Ctrl+Z are the Cut and Undo commands; they run as the menu runs them, since a
    // window without the keyboard gets no shortcuts.
    for (int round = 1; round <= 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Key(Qt::Key_Home, Qt::ControlModifier);
        Key(Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_TRUE(Router().Run(cmd::kEditCut));
        ASSERT_EQ(view->Page()->GetCount(), 2) << "the first paragraph is cut";
        EXPECT_EQ(CellRuns(), made);
        ASSERT_TRUE(Router().Run(cmd::kEditUndo));
        ASSERT_EQ(view->Page()->GetCount(), 3) << "and comes back";
        EXPECT_EQ(CellRuns(), made);
    }
    Key(Qt::Key_End, Qt::ControlModifier);
    const QImage after = OnScreenBox();
    EXPECT_TRUE(after == placed) << "the cells drifted";
    QImage both(after.width() + 20, 2 * after.height() + 30, QImage::Format_RGB32);
    both.fill(Qt::white);
    {
        QPainter painter(&both);
        painter.drawImage(10, 10, placed);
        painter.drawImage(10, after.height() + 20, after);
    }
    both.scaled(both.width() * 3, both.height() * 3)
        .save(OutputPath(QStringLiteral("split-definition-after-cuts.png")));
}

} // namespace
