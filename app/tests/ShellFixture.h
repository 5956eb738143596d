#pragma once

// A started application with a kernel session the test controls, and the helpers the shell's
// tests share.

#include "app/ChildFrame.h"
#include "app/CommandRouter.h"
#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/TessaryApp.h"
#include "app/TessaryView.h"
#include "app/WindowHost.h"
#include "document/CompList.h"
#include "document/CompSequence.h"
#include "document/KernelSession.h"
#include "document/TypeTag.h"
#include "document/tests/StreamBytes.h"
#include "mathbox/DrawView.h"
#include "mathbox/MathGlyphMap.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace shelltest {

// A session whose state the test sets, recording what the shell asked of it.
class FakeSession final : public KernelSession {
public:
    bool connected = false;
    bool starting = false;
    bool busy = false;
    bool canStart = true;
    bool remote = false;
    // What the shell asked, in order; shared, so a test can read it after the session is gone.
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::vector<std::string>& calls = *log;

    bool IsConnected() const override { return connected && !starting; }
    bool IsStarting() const override { return starting; }
    bool IsBusy() const override { return connected && busy; }
    void ShowMessage(const char* text) override {
        calls.push_back(std::string("ShowMessage: ") + text);
    }
    bool CanStart() const override { return canStart; }
    void Start() override { calls.push_back("Start"); }
    void Quit(bool showMessage) override {
        calls.push_back(showMessage ? "Quit(1)" : "Quit(0)");
        connected = false;
    }
    void Interrupt() override { calls.push_back("Interrupt"); }
    bool IsRemote() const override { return remote; }
    void SetConstant(char letter, bool constant) override {
        calls.push_back(std::string("SetConstant(") + letter + (constant ? ",1)" : ",0)"));
    }
    bool HasOptionDialogs() const override { return true; }
    bool ConnectionOptions(bool) override {
        calls.push_back("ConnectionOptions");
        return true;
    }
    bool CalculationOptions() override {
        calls.push_back("CalculationOptions");
        return true;
    }
    bool TermOrdering() override {
        calls.push_back("TermOrdering");
        return true;
    }
};

// Every test starts from an empty profile (no recent files, no preferences) and an empty
// clipboard.
inline void ClearProfile() {
    QSettings(QStringLiteral("Tessary"), QStringLiteral("Tessary")).clear();
    QGuiApplication::clipboard()->clear();
}

// The program as tests run it: a fresh profile that launches the kernel program beside it.
inline void LocalKernelProfile() {
    QSettings profile(QStringLiteral("Tessary"), QStringLiteral("Tessary"));
    profile.clear();
    profile.setValue(QStringLiteral("Kernel Connection/Kernel"), QStringLiteral("local"));
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearProfile();
        auto fake = std::make_unique<FakeSession>();
        session = fake.get();
        app = std::make_unique<TessaryApp>(std::move(fake));
        app->SetMessageSink([this](const QString& text) { messages.push_back(text); });
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->MainWindow();
        frame->resize(1000, 700);
        Router().UpdateAll();
    }
    void TearDown() override { app->ExitInstance(); }

    CommandRouter& Router() { return frame->Router(); }
    QAction* Action(int32_t id) { return Router().Action(id); }
    CommandState State(int32_t id) { return Router().Query(id); }
    // Shows the main window as the active one and focuses the document window's view.
    TessaryView* ShowFocusedView() {
        frame->show();
        QApplication::setActiveWindow(frame);
        TessaryView* view = frame->ActiveChild()->View();
        view->setFocus();
        QCoreApplication::processEvents();
        return view;
    }

    FakeSession* session = nullptr;
    std::unique_ptr<TessaryApp> app;
    MainFrame* frame = nullptr;
    std::vector<QString> messages;
};

// The shell with the document window's view focused, as a person types into it.
class FocusedViewTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        view = ShowFocusedView();
    }
    CompSequence& Page() { return *view->Page(); }
    bool Run(int32_t id) { return Router().Run(id); }

    TessaryView* view = nullptr;
};

// The shell with its main window shown and a folder of the test's own for the documents it
// saves and opens.
class DocumentFolderTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        frame->show();
        QCoreApplication::processEvents();
    }
    ChildFrame* Child() { return frame->ActiveChild(); }
    QString Path(const char* name) { return folder.filePath(QLatin1String(name)); }
    // Saves the active document under `name` in the folder through Save As.
    bool SaveAs(const char* name) {
        const std::string path = Path(name).toStdString();
        Child()->Host().askSaveFileName = [path](const std::string&) { return path; };
        return Child()->SaveAs();
    }

    QTemporaryDir folder;
};

// The application as the program starts it, with its real kernel session and no scripted
// kernel behaviour; its messages are collected in `messages`. Null when it does not start.
inline std::unique_ptr<TessaryApp> StartProgram(std::vector<QString>& messages) {
    LocalKernelProfile();
    ::unsetenv("TESSARY_STANDIN_SCRIPT");
    auto app = std::make_unique<TessaryApp>();
    app->SetMessageSink([&messages](const QString& text) { messages.push_back(text); });
    if (!app->InitInstance({})) return nullptr;
    return app;
}

// Runs `act` on the application's modal window once one shows: a modal window's own loop
// runs the poll, which `context` owns.
inline void WhenModalOpens(QObject* context, std::function<void(QWidget*)> act) {
    auto* poll = new QTimer(context);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, context, [poll, act = std::move(act)] {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr || !window->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act(window);
    });
    poll->start();
}

// The Symbols command whose button shows `shown`, or 0.
inline int32_t SymbolCommand(char32_t shown) {
    for (int32_t id : SymbolsBarOrder())
        if (MathGlyphCodes[SymbolCode(id)] == shown) return id;
    return 0;
}

// The page's paragraphs as the document stream stores them: equal bytes, equal documents.
inline streambytes::Bytes SavedPage(const CompSequence& page) {
    return streambytes::Save([&](DocStream& s) { page.Write(s, false); });
}

// A list's characters as text; '?' for anything else (a box, a picture).
inline std::string LineText(const CompList& list) {
    std::string text;
    for (int32_t i = 1; i <= list.GetCount(); ++i) {
        const TextComp* c = list.GetAt(i);
        text += c->GetTypeTag() == tags::Char ? static_cast<char>(c->GetCharCode()) : '?';
    }
    return text;
}

// The first component of the kind in a list, or null.
template <typename Comp>
Comp* FirstOfKind(const CompList& list) {
    for (int32_t i = 1; i <= list.GetCount(); ++i)
        if (auto* comp = dynamic_cast<Comp*>(list.GetAt(i))) return comp;
    return nullptr;
}

// A document point in the view's viewport, where the mouse events go.
inline QPoint InViewport(const DrawView& view, Point p) {
    const Point scroll = view.ScrollOffset();
    return QPoint(p.x - scroll.x, p.y - scroll.y);
}

// What the window shows of a widget: the pixels its window holds, which only a paint reaches.
// A widget's own `grab` paints it afresh, so it would show a drawing the window never got.
inline QImage OnScreen(QWidget& widget) {
    QCoreApplication::processEvents();
    QWidget* window = widget.window();
    const QPoint at = widget.mapTo(window, QPoint(0, 0));
    return widget.screen()
        ->grabWindow(window->winId(), at.x(), at.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// What the window repaints, as its paint events ask for it.
class Repaints final : public QObject {
public:
    explicit Repaints(QWidget& widget) : m_widget(widget) {
        QCoreApplication::processEvents();
        widget.installEventFilter(this);
    }
    ~Repaints() override { m_widget.removeEventFilter(this); }
    // The rectangles painted since the last look, after the pending paints.
    std::vector<QRect> Take() {
        QCoreApplication::processEvents();
        return std::exchange(m_painted, {});
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            m_painted.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }

private:
    QWidget& m_widget;
    std::vector<QRect> m_painted;
};

// The keyboard, as the window system delivers it: into the focus widget of the window that has
// the keyboard, wherever that is. False when no window has it: then the keys go nowhere.
inline bool KeyboardTypes(const char* keys) {
    QCoreApplication::processEvents();
    if (QGuiApplication::focusWindow() == nullptr) return false;
    QTest::keyClicks(static_cast<QWidget*>(nullptr), QString::fromUtf8(keys));
    return true;
}
inline bool KeyboardPresses(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QCoreApplication::processEvents();
    if (QGuiApplication::focusWindow() == nullptr) return false;
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
    return true;
}

// A click into a window of its own, as a click-to-focus window manager takes it: the window
// clicked into is activated first, unless it declines the keyboard.
inline void ClickInto(QWidget* widget) {
    QWidget* window = widget->window();
    if (window->windowHandle() != nullptr &&
        !window->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
        window->activateWindow();
    QCoreApplication::processEvents();
    QTest::mouseClick(widget, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Each character as a key that types it, as a keyboard with that key sends it (the test
// library's own typing takes Latin-1 letters only, and only those it has keys for).
inline void TypeKeys(QWidget* widget, const QString& keys) {
    for (const QChar key : keys)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(key), Qt::NoModifier);
}

// Where the pictures a person should look at go: the build's test output folder.
inline QString OutputPath(const QString& name) {
    QDir().mkpath(QStringLiteral(TESSARY_TEST_OUTPUT));
    return QStringLiteral(TESSARY_TEST_OUTPUT) + QLatin1Char('/') + name;
}

// Whether the window shows what a fresh drawing of the whole view shows: the view draws only
// what a step changed, and that must leave the window as drawing it from the document does.
// When the two differ, both go to the test output folder ("repaint-<name>-shown.png" and
// "repaint-<name>-fresh.png"). `capture` takes the picture of the view's viewport.
inline bool ShowsAFreshDrawing(BaseView& view, const std::string& name,
                               QImage (*capture)(QWidget&) = OnScreen) {
    const QImage shown = capture(*view.viewport());
    view.Redraw();
    const QImage fresh = capture(*view.viewport());
    if (shown == fresh) return true;
    const QString file = QString::fromStdString(name).replace(QLatin1Char(' '), QLatin1Char('-'));
    shown.save(OutputPath(QStringLiteral("repaint-%1-shown.png").arg(file)));
    fresh.save(OutputPath(QStringLiteral("repaint-%1-fresh.png").arg(file)));
    return false;
}

} // namespace shelltest
