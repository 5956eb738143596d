// Starting the program with another program's text on the clipboard, 1 MB and 10 MB of it: the
// time from the application object to its first window with the commands' states worked out
// (milliseconds), and the memory the program then holds beyond what it held before it started
// ("kept MB"; the clipboard's own copy of the text is there before). Whether Paste is enabled
// depends on the clipboard's formats, not on its size: the run ends with the 10 MB start-up's
// time over the 1 MB one's (goal: about 1).

#include "app/CommandRouter.h"
#include "app/MainFrame.h"
#include "app/TessaryApp.h"
#include "bench/ProgramBenchMain.h"
#include "bench/Resident.h"
#include "platform/tests/TempDir.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QString>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// `megabytes` of lines of prose, as another program would copy them.
QString Prose(int64_t megabytes) {
    const QString line = QStringLiteral("A line of text that another program copied.\n");
    QString text;
    text.reserve(static_cast<qsizetype>(megabytes * 1000000));
    while (text.size() < megabytes * 1000000)
        text += line;
    return text;
}

void StartUp(benchmark::State& state, int64_t megabytes) {
    QGuiApplication::clipboard()->setText(Prose(megabytes));
    QApplication::processEvents();
    double kept = 0;
    for (auto _ : state) {
        const double before = tessary::bench::ResidentMB();
        auto app = std::make_unique<TessaryApp>();
        if (!app->InitInstance({})) state.SkipWithError("the program did not start");
        QApplication::processEvents();
        // What the program does each time it waits for input: the commands' states.
        app->MainWindow()->Router().UpdateAll();
        state.PauseTiming();
        kept += tessary::bench::ResidentMB() - before;
        app->ExitInstance();
        app.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["kept MB"] = kept / static_cast<double>(state.iterations());
    QGuiApplication::clipboard()->clear();
}
// The size is in the name alone, so that the ratio table pairs the two.
void Register() {
    for (const int64_t megabytes : {1, 10})
        benchmark::RegisterBenchmark(
            (std::to_string(megabytes) + " MB/start-up").c_str(),
            [megabytes](benchmark::State& state) { StartUp(state, megabytes); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(10);
}

} // namespace

int main(int argc, char** argv) {
    return tessary::bench::runProgramBenchmarks(argc, argv, "10 MB", "1 MB", Register);
}
