// Editing in the program's document window, in the middle of a 500-page document: a keystroke
// (a character typed, then taken back with Backspace), a caret step (Right, then Left), one
// move of a selecting drag, and a page scrolled (down, then up). Each step goes through the
// window's own events up to the repaints it asks for (microseconds per step); beside it, the share
// of the window that the step repainted, where a person expects only what changed.
//
// Moving the selection across the whole of a document laid out to its end, at 2,500 and 25,000
// paragraphs: Ctrl+Home from the end, Ctrl+End from the start, Select All from a caret at the
// start. The window shows one screen at either size, so the run ends with each step's time at
// 25,000 paragraphs over its time at 2,500 (goal: at most 3).
//
// Changing the style of the whole document, selected, at the same two sizes: Bold (F9) over
// text set Plain before, and Heading (F3) over paragraphs set Paragraph before. Every
// character or paragraph changes, so the time grows with the document: the goal is at most 11
// for the ten times as many paragraphs.

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/TessaryApp.h"
#include "app/TessaryView.h"
#include "bench/ProgramBenchMain.h"
#include "bench/SampleDocument.h"
#include "document/CompList.h"
#include "document/DocRange.h"
#include "platform/tests/TempDir.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int32_t kPages = 500;

// The pixels the window repaints, as its paint events ask for them.
class Repaints final : public QObject {
public:
    int64_t pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const QRect rect = static_cast<QPaintEvent*>(event)->rect();
            pixels += int64_t{rect.width()} * rect.height();
        }
        return false;
    }
};

// A key pressed and released in `view`.
void SendKey(QWidget* view, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(view, &release);
}

// The program with the document open in its window and the caret in the document's middle.
struct Window {
    Window() {
        sample::Save(path, kPages * sample::kParagraphsPerPage);
        if (!app.InitInstance({QString::fromStdString(path)})) std::abort();
        QApplication::processEvents();
        view = app.MainWindow()->ActiveChild()->View();
        view->setFocus();
        surface = view->viewport();
        surface->installEventFilter(&repaints);
        // A paragraph of text (not an equation) halfway down, its caret after a few words.
        CompList* middle =
            view->Page()->GetAt(kPages * sample::kParagraphsPerPage / 2 + 2)->GetList(1);
        DocPos caret;
        caret.SetAt(middle, 20);
        view->SelectPosition(caret);
        QApplication::processEvents();
    }

    void Key(int key, const QString& text = {}) { SendKey(view, key, Qt::NoModifier, text); }
    void Mouse(QEvent::Type type, QPoint at) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, surface->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(surface, &event);
    }
    // Where the caret stands now, in the window.
    QPoint CaretPoint() const {
        const Rect caret = view->GetSelection().start.CaretRect();
        const Point scroll = view->ScrollOffset();
        return QPoint(caret.left - scroll.x + 1, (caret.top + caret.bottom) / 2 - scroll.y);
    }

    platform::testing::TempDir dir;
    std::string path = dir.File("500 pages.tsy");
    TessaryApp app;
    TessaryView* view = nullptr;
    QWidget* surface = nullptr;
    Repaints repaints;
};

// Opened at the first benchmark that needs it, closed before the application ends.
std::unique_ptr<Window> gWindow;

Window& Opened() {
    if (!gWindow) gWindow = std::make_unique<Window>();
    return *gWindow;
}

// Runs `step` (`perStep` steps of it) each iteration, with the events it posts and the repaints
// they ask for; reports the share of the window repainted per step.
template <typename Step>
void Measure(benchmark::State& state, int perStep, Step step) {
    Window& w = Opened();
    QApplication::processEvents();
    w.repaints.pixels = 0;
    for (auto _ : state) {
        step(w);
        QApplication::processEvents();
    }
    const double window = double(w.surface->width()) * w.surface->height();
    const double steps = double(state.iterations()) * perStep;
    state.SetItemsProcessed(state.iterations() * perStep);
    state.counters["time/step"] =
        benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    state.counters["repainted/window"] = double(w.repaints.pixels) / window / steps;
}

void Keystroke(benchmark::State& state) {
    Measure(state, 2, [](Window& w) {
        w.Key(Qt::Key_X, QStringLiteral("x"));
        QApplication::processEvents();
        w.Key(Qt::Key_Backspace);
    });
}
BENCHMARK(Keystroke)->Name("view/keystroke");

void CaretStep(benchmark::State& state) {
    Measure(state, 2, [](Window& w) {
        w.Key(Qt::Key_Right);
        QApplication::processEvents();
        w.Key(Qt::Key_Left);
    });
}
BENCHMARK(CaretStep)->Name("view/caret step");

void DragMove(benchmark::State& state) {
    Window& w = Opened();
    const QPoint from = w.CaretPoint();
    const QPoint there = from + QPoint(60, 0);
    w.Mouse(QEvent::MouseButtonPress, from);
    bool out = false;
    Measure(state, 1, [&](Window& window) {
        out = !out;
        window.Mouse(QEvent::MouseMove, out ? there : from + QPoint(30, 0));
    });
    w.Mouse(QEvent::MouseButtonRelease, from);
}
BENCHMARK(DragMove)->Name("view/drag move");

void PageScroll(benchmark::State& state) {
    Measure(state, 2, [](Window& w) {
        QScrollBar* bar = w.view->verticalScrollBar();
        bar->setValue(bar->value() + bar->pageStep());
        QApplication::processEvents();
        bar->setValue(bar->value() - bar->pageStep());
    });
}
BENCHMARK(PageScroll)->Name("view/page scrolled");

// A document of `paragraphs` opened in the same program, laid out to its end, the caret at its
// start. Opened at the first benchmark that needs it.
std::map<int32_t, TessaryView*> gLong;

TessaryView* LongDocument(int32_t paragraphs) {
    TessaryView*& view = gLong[paragraphs];
    if (view != nullptr) return view;
    Window& w = Opened();
    const std::string path = w.dir.File(std::to_string(paragraphs) + " paragraphs.tsy");
    sample::Save(path, paragraphs);
    ChildFrame* child = w.app.OpenDocument(QString::fromStdString(path));
    if (child == nullptr) std::abort();
    view = child->View();
    view->setFocus();
    QApplication::processEvents();
    view->SelectPosition(view->Page()->WholeRange().end);
    view->SelectPosition(view->Page()->StartPosition());
    QApplication::processEvents();
    return view;
}

void Press(TessaryView* view, int key, Qt::KeyboardModifiers modifiers) {
    SendKey(view, key, modifiers);
    QApplication::processEvents();
}

// Times `step` after `setup` (not timed) put the selection where it starts.
template <typename Setup, typename Step>
void Across(benchmark::State& state, int32_t paragraphs, Setup setup, Step step) {
    TessaryView* view = LongDocument(paragraphs);
    for (auto _ : state) {
        state.PauseTiming();
        setup(view);
        state.ResumeTiming();
        step(view);
    }
}

void CtrlHome(benchmark::State& state, int32_t paragraphs) {
    Across(
        state, paragraphs, [](TessaryView* v) { Press(v, Qt::Key_End, Qt::ControlModifier); },
        [](TessaryView* v) { Press(v, Qt::Key_Home, Qt::ControlModifier); });
}
void CtrlEnd(benchmark::State& state, int32_t paragraphs) {
    Across(
        state, paragraphs, [](TessaryView* v) { Press(v, Qt::Key_Home, Qt::ControlModifier); },
        [](TessaryView* v) { Press(v, Qt::Key_End, Qt::ControlModifier); });
}
void SelectAll(benchmark::State& state, int32_t paragraphs) {
    Across(
        state, paragraphs, [](TessaryView* v) { Press(v, Qt::Key_Home, Qt::ControlModifier); },
        [](TessaryView* v) {
            // The command the menu's Ctrl+A runs in the view.
            v->RunCommand(cmd::kSelectAll);
            QApplication::processEvents();
        });
}
// A Format command over the whole document, after `before` (not timed) set what it changes.
void RestyleAll(benchmark::State& state, int32_t paragraphs, int32_t before, int32_t command) {
    Across(
        state, paragraphs,
        [before](TessaryView* v) {
            v->RunCommand(cmd::kSelectAll);
            v->RunCommand(before);
            QApplication::processEvents();
        },
        [command](TessaryView* v) {
            v->RunCommand(command);
            QApplication::processEvents();
        });
}
void Bold(benchmark::State& state, int32_t paragraphs) {
    RestyleAll(state, paragraphs, cmd::kTextPlain, cmd::kTextPlain + 2);
}
void Heading(benchmark::State& state, int32_t paragraphs) {
    RestyleAll(state, paragraphs, cmd::kParaTitle + 3, cmd::kParaTitle + 2);
}
// Each size its own name, so that the ratio table pairs the two; the smaller document's steps
// run before the larger one opens over it, each in the window in front.
void RegisterAcross() {
    const struct {
        const char* name;
        void (*fn)(benchmark::State&, int32_t);
    } steps[] = {{"ctrl+home", CtrlHome},
                 {"ctrl+end", CtrlEnd},
                 {"select all", SelectAll},
                 {"bold all", Bold},
                 {"heading all", Heading}};
    for (const int32_t paragraphs : {2500, 25000})
        for (const auto& step : steps)
            benchmark::RegisterBenchmark(
                (std::to_string(paragraphs) + " paragraphs/" + step.name).c_str(),
                [paragraphs, fn = step.fn](benchmark::State& state) { fn(state, paragraphs); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    return tessary::bench::runProgramBenchmarks(argc, argv, "25000 paragraphs", "2500 paragraphs",
                                                RegisterAcross, [] {
                                                    if (gWindow) gWindow->app.ExitInstance();
                                                    gWindow.reset();
                                                });
}
