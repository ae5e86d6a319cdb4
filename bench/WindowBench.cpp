// The windows on large data: the open dialog over a catalogue of 5,000 projects, and the
// main window's line items of a 100,000-item estimate answering a phase tick, against a
// cold load of the line-item table. Widgets run offscreen.

#include "DemoData.h"

#include "env/QuarvexContext.h"
#include "fixtures/QuarvexFixture.h"
#include "gui/OpenProject.h"
#include "gui/PhaseChecklistPanel.h"
#include "gui/ToCrewmintMain.h"
#include "phases/LineItems.h"
#include "project/ProjectCatalogue.h"
#include "settings/Settings.h"
#include "sql/Query.h"
#include "sql/Session.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int catalogueSize = 5000;
constexpr int lineItems = 100000;

QApplication &app()
{
    static int argc = 1;
    static char name[] = "bench_window";
    static char *argv[] = {name, nullptr};
    static QApplication *instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir home;
        qputenv("TOCREWMINT_HOME", home.path().toLocal8Bit());
        qputenv("QUARVEX_REGISTRY", home.filePath("none.reg").toLocal8Bit());
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// A data folder with a catalogue of 5,000 projects and the large estimate.
const QuarvexFixture &data()
{
    static QuarvexFixture fixture;
    static const bool written = [] {
        for (int i = 1; i <= catalogueSize; ++i)
            fixture.project(QStringLiteral("Project %1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("P%1").arg(i));
        addScaledProject(fixture, lineItems);
        fixture.write();
        return true;
    }();
    Q_UNUSED(written);
    return fixture;
}

void OpenDialogFills(benchmark::State &state)
{
    app();
    QuarvexContext context;
    context.dataPath = data().dataPath();
    TOpenProjectFrm dialog(context);
    for (auto _ : state)
        dialog.startUp();
    state.counters["rows"] = dialog.qryProjects.recordCount();
}

void OpenDialogTitleKeystroke(benchmark::State &state)
{
    app();
    QuarvexContext context;
    context.dataPath = data().dataPath();
    TOpenProjectFrm dialog(context);
    dialog.startUp();
    int typed = 0;
    for (auto _ : state)
        dialog.titleSearch(QStringLiteral("Project 4%1").arg(typed++ % 1000, 3, 10, QLatin1Char('0')));
}

void LineItemsColdLoad(benchmark::State &state)
{
    app();
    db::Query items;
    items.setDatabaseName(data().projectPath(QStringLiteral("TOWER")));
    items.setSql(itemsSql());
    for (auto _ : state) {
        db::Session::defaultSession().dropConnections();
        items.close();
        items.open();
        benchmark::DoNotOptimize(items.recordCount());
    }
}

// A tick on the phase list of the open estimate: the grid and the sums follow.
void LineItemsPhaseTick(benchmark::State &state)
{
    app();
    AppSettings settings = startupSettings();
    QuarvexContext context;
    context.dataPath = data().dataPath();
    TToCrewmintMainFrm window(settings, context);
    // The estimate opened as the open dialog hands it back.
    TOpenProjectFrm open(context);
    getProject(context.dataPath, QStringLiteral("Harbour Tower"), open.OpenRec);
    MainDialogs dialogs;
    dialogs.openProject = &open;
    window.setDialogs(dialogs);
    window.doOpen();
    auto *phases = window.findChild<TPhaseChecklistPanel *>(QStringLiteral("phaseList"));
    if (!window.project() || !phases || phases->count() < 5) {
        state.SkipWithError("the estimate's phases could not be listed");
        return;
    }
    QListWidgetItem *phase = phases->item(3);
    phase->setCheckState(Qt::Checked); // the first tick reads the line items
    bool on = false;
    for (auto _ : state) {
        phases->item(4)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        on = !on;
    }
}

} // namespace

BENCHMARK(OpenDialogFills)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenDialogTitleKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(LineItemsColdLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(LineItemsPhaseTick)->Unit(benchmark::kMillisecond);
