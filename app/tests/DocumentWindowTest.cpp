// Document windows: their placement, titles, the size commands and the keys that reach the
// view.

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/TessaryView.h"
#include "app/WindowDrawing.h"
#include "app/WindowHost.h"
#include "app/tests/ShellFixture.h"
#include "document/DocSettings.h"
#include "document/QtGeometry.h"
#include "document/TessaryDoc.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QTest>

#include <optional>

using namespace shelltest;

namespace {

// Each test reaches the main window through frame and the kernel through session, and runs
// commands through Router; Child below is read again on each call.
class DocumentWindowTest : public ShellTest {
protected:
    // Returns the frame's active child at the time of the call, so after File New or Ctrl+F6 it
    // names a different window than before.
    ChildFrame* Child() { return frame->ActiveChild(); }
};

// Rect takes left, top, right and bottom: Rect(20, 30, 420, 330) is 400 by 300, so a move to 40,
// 50 keeps that size and gives Rect(40, 50, 440, 350).
TEST_F(DocumentWindowTest, NormalPlacementSurvivesMaximising) {
    frame->show();
    QCoreApplication::processEvents();
    ChildFrame* child = Child();
    ASSERT_NE(child, nullptr);
    child->SetFrameRect(Rect(20, 30, 420, 330));
    EXPECT_EQ(child->GetFrameRect(), Rect(20, 30, 420, 330));
    child->showMaximized();
    QCoreApplication::processEvents();
    // While the child is maximised, GetFrameRect still reports the stored normal rectangle, not
    // the maximised geometry.
    EXPECT_EQ(child->GetFrameRect(), Rect(20, 30, 420, 330));
    child->showNormal();
    child->move(40, 50);
    QCoreApplication::processEvents();
    // The move reaches GetFrameRect only after processEvents, so the stored normal rectangle
    // follows Qt's move of the normal window.
    EXPECT_EQ(child->GetFrameRect(), Rect(40, 50, 440, 350));
}

// The first document is made before the main window shows, the next ones after: each keeps the
// document's own normal rectangle, stores it, and takes it when un-maximised.
TEST_F(DocumentWindowTest, NewDocumentsKeepTheirRealNormalRectangle) {
    const Rect placement = DocSettings().placement;
    frame->show();
    QCoreApplication::processEvents();
    // The viewport must be larger than the placement in both directions; otherwise the placement
    // is brought into the client area, as PlacementIsBroughtIntoTheClientArea shows, and the
    // equality checks below would fail.
    ASSERT_GT(frame->MdiArea()->viewport()->width(), placement.Width());
    ASSERT_GT(frame->MdiArea()->viewport()->height(), placement.Height());
    app->NewDocument();
    QCoreApplication::processEvents();
    for (ChildFrame* child : frame->Frames()) {
        // Tags each failure with the window's title, so the document made before show and the one
        // made after can be told apart.
        SCOPED_TRACE(child->windowTitle().toStdString());
        // The host's stored placement is checked first; the geometry is then checked only after
        // showNormal has applied it.
        EXPECT_EQ(child->Host().GetFramePlacement(), placement);
        child->showNormal();
        QCoreApplication::processEvents();
        EXPECT_EQ(FromQRect(child->geometry()), placement);
        EXPECT_EQ(child->GetFrameRect(), placement);
    }
}

// Drawings on the view: the document's for some commands, and the view's own around a
// selection change, which asks the kernel and so takes events while it waits. A window resized
// meanwhile keeps the image the drawing paints on until it ends, and then takes the new size.
TEST_F(DocumentWindowTest, ResizeWaitsForTheDrawingOnTheView) {
    frame->show();
    QCoreApplication::processEvents();
    TessaryView* view = Child()->View();
    for (bool byDocument : {true, false}) {
        SCOPED_TRACE(byDocument ? "the document's drawing" : "the view's own drawing");
        const QSize before = view->BackingImage().size();
        ASSERT_EQ(before, view->viewport()->size());
        {
            // In the view's pass the WindowDrawing lives in this optional and is destroyed at the
            // inner block's closing brace, before the final size check.
            std::optional<WindowDrawing> own;
            if (byDocument)
                Child()->Host().BeginWindowDraw();
            else
                own.emplace(*view);
            // The first pass shrinks the frame by 200 by 150 and the second grows it by the same
            // amounts, so the frame ends at its starting size.
            const int step = byDocument ? -1 : 1;
            frame->resize(frame->width() + step * 200, frame->height() + step * 150);
            QCoreApplication::processEvents();
            EXPECT_NE(view->viewport()->size(), before);
            // The viewport has changed, but the backing image keeps its old size while the drawing
            // is open.
            EXPECT_EQ(view->BackingImage().size(), before);
            if (byDocument) Child()->Host().EndWindowDraw();
        }
        EXPECT_EQ(view->BackingImage().size(), view->viewport()->size());
    }
}

TEST_F(DocumentWindowTest, PlacementIsBroughtIntoTheClientArea) {
    frame->show();
    QCoreApplication::processEvents();
    const QRect client = frame->MdiArea()->viewport()->rect();
    // This rectangle is 600 wide and 200 tall. Its left edge is moved from -500 to 0 and the width
    // is kept, and its bottom is pulled up to client.bottom() + 1, one past QRect's inclusive
    // bottom.
    Child()->SetFrameRect(Rect(-500, 5000, 100, 5200));
    const Rect placed = Child()->GetFrameRect();
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.Width(), 600);
    EXPECT_EQ(placed.bottom, client.bottom() + 1);
    // A rectangle larger than the client area is cut to the client's width and height at the
    // origin.
    Child()->SetFrameRect(Rect(0, 0, 100000, 100000));
    EXPECT_EQ(Child()->GetFrameRect(), Rect(0, 0, client.width(), client.height()));
}

TEST_F(DocumentWindowTest, NewDocumentsAreNumberedWhenSeveralAreOpen) {
    // The fixture already holds one document, so two File New commands make three windows,
    // numbered from 2 after the first.
    Router().Run(cmd::kFileNew);
    Router().Run(cmd::kFileNew);
    QStringList titles;
    for (QMdiSubWindow* window : frame->MdiArea()->subWindowList())
        titles << window->windowTitle();
    EXPECT_EQ(titles, (QStringList{"Untitled", "Untitled 2", "Untitled 3"}));
    // File Close closes only the active window, which leaves two of the three.
    Router().Run(cmd::kFileClose);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 2);
}

TEST_F(DocumentWindowTest, WindowMenuListsTheOpenWindowsAndActivatesThem) {
    Router().Run(cmd::kFileNew);
    QMenu* menu = frame->Menu(QStringLiteral("&Window"));
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    // Separators and entries that carry data are skipped below, so only the numbered window
    // entries are counted, and each is counted once.
    emit menu->aboutToShow(); // listing again replaces the list
    QStringList items;
    QAction* first = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->data().isValid()) continue;
        items << action->text() + (action->isChecked() ? QStringLiteral(" (active)") : QString());
        if (first == nullptr) first = action;
    }
    EXPECT_EQ(items, (QStringList{"&1 Untitled", "&2 Untitled 2 (active)"}));
    ASSERT_NE(first, nullptr);
    first->trigger();
    EXPECT_EQ(Child()->windowTitle(), QStringLiteral("Untitled"));
}

// Pairs a size command with the base-size index that both the view and the document's settings
// should report.
struct SizeRow {
    int32_t id;
    int32_t sizeIndex;
};

TEST_F(DocumentWindowTest, SizeCommandChecksItselfAloneAndMarksTheDocumentModified) {
    // The indexes fall as sizes rise (10 gives 7, 18 gives 3). Because 18 comes before 14, each
    // command must also uncheck the previous one. The last row leaves 5, which a new document
    // shows in BusyKernelRefusesDisplayCommands.
    const SizeRow rows[] = {
        {cmd::kSize10, 7}, {cmd::kSize12, 6}, {cmd::kSize18, 3}, {cmd::kSize14, 5}};
    for (const SizeRow& row : rows) {
        SCOPED_TRACE(row.id);
        // The flag is cleared for each row, so IsModified and the '*' at the end of the title
        // prove that this command set it.
        Child()->Document().SetModifiedFlag(false);
        ASSERT_TRUE(Router().Run(row.id));
        EXPECT_EQ(Child()->View()->BaseSize(), row.sizeIndex);
        EXPECT_EQ(Child()->Document().GetSettings().baseSize, row.sizeIndex);
        EXPECT_TRUE(Child()->Document().IsModified());
        EXPECT_TRUE(Child()->windowTitle().endsWith(QLatin1Char('*')));
        // Exactly one of the four size actions is checked: the one just run.
        for (int32_t other : {cmd::kSize10, cmd::kSize12, cmd::kSize14, cmd::kSize18})
            EXPECT_EQ(Action(other)->isChecked(), other == row.id) << other;
    }
}

TEST_F(DocumentWindowTest, LargerEquationsTogglesAndMarksModified) {
    Router().Run(cmd::kLargerEquations);
    EXPECT_TRUE(Child()->Document().GetLargerEquations());
    EXPECT_TRUE(Child()->Document().IsModified());
    EXPECT_TRUE(Action(cmd::kLargerEquations)->isChecked());
    // A second run flips the flag back and unchecks the action.
    Router().Run(cmd::kLargerEquations);
    EXPECT_FALSE(Action(cmd::kLargerEquations)->isChecked());
}

TEST_F(DocumentWindowTest, BusyKernelRefusesDisplayCommands) {
    // The session flags are set directly. When connected and busy, State reports the commands
    // disabled, and Run refuses them without touching the view or the document.
    session->connected = true;
    session->busy = true;
    EXPECT_FALSE(State(cmd::kSize10).enabled);
    EXPECT_FALSE(State(cmd::kLargerEquations).enabled);
    EXPECT_FALSE(Router().Run(cmd::kSize10));
    EXPECT_EQ(Child()->View()->BaseSize(), 5);
    EXPECT_FALSE(Child()->Document().IsModified());
}

TEST_F(DocumentWindowTest, KeysReachTheViewAsKeyCodes) {
    std::vector<KeyInput> seen;
    BaseView* view = Child()->View();
    // Records every KeyInput the view receives, in order.
    view->keyObserver = [&](const KeyInput& key) { seen.push_back(key); };
    QTest::keyClick(view, Qt::Key_X);
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    // Ctrl+Return and Ctrl+Tab come as characters 10 and 9 with the fourth field set. Shift+Left
    // comes as a KeyDown with code 37, the third field set and no character. The X key gives a
    // lowercase 'x'.
    EXPECT_EQ(seen, (std::vector<KeyInput>{{KeyInput::Kind::Char, 'x', false, false, U'x'},
                                           {KeyInput::Kind::Char, 10, false, true, U'\n'},
                                           {KeyInput::Kind::Char, 9, false, true, U'\t'},
                                           {KeyInput::Kind::KeyDown, 37, true, false}}));
}

TEST_F(DocumentWindowTest, CtrlF6SwitchesWindowsWhileCtrlTabStaysWithTheView) {
    frame->show();
    Router().Run(cmd::kFileNew);
    QCoreApplication::processEvents();
    ChildFrame* second = Child();
    ASSERT_EQ(frame->Frames().size(), 2u);
    std::vector<KeyInput> seen;
    second->View()->keyObserver = [&](const KeyInput& key) { seen.push_back(key); };
    // Ctrl+Tab is handed to the view as a single key and leaves the active window unchanged;
    // Ctrl+F6 then activates another window.
    QTest::keyClick(second->View(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Child(), second);
    EXPECT_EQ(seen.size(), 1u);
    QTest::keyClick(second->View(), Qt::Key_F6, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_NE(Child(), second);
}

TEST_F(DocumentWindowTest, BusyKernelTakesEscapeAsAbortAndOtherKeysAsAWait) {
    BaseView* view = Child()->View();
    session->connected = true;
    session->busy = true;
    // With the kernel busy, an ordinary key shows the busy message, while Escape sends Interrupt
    // and puts Aborted in the message pane.
    const std::string waiting = std::string("ShowMessage: ") + KernelSession::kBusyMessage;
    QTest::keyClick(view, Qt::Key_A);
    EXPECT_EQ(session->calls, (std::vector<std::string>{waiting}));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(session->calls, (std::vector<std::string>{waiting, "Interrupt"}));
    EXPECT_EQ(frame->MessagePane()->text(), QStringLiteral("Aborted"));

    // Idle, Escape neither aborts nor types.
    session->busy = false;
    // The calls are cleared so that the idle Escape is judged only by calls it makes itself; the
    // pane's single space shows that Aborted did not stay.
    session->calls.clear();
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(session->calls.empty());
    EXPECT_EQ(frame->MessagePane()->text(), QStringLiteral(" "));
}

} // namespace
