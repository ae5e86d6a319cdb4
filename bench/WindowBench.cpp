// The windows on large data: the open dialog over a catalogue of 5,000 projects, the main
// window's line items of a 100,000-item estimate answering a phase tick, against a cold load of
// the line-item table, and on the estimate of realistic variety (100,000 line items, phases
// interleaved): the first Select All, the preview of every phase, a preview sorted and closed,
// and an export of twenty phases by the export dialog beside the same run as the command line
// makes it. Widgets run offscreen.

#include "DemoData.h"

#include "env/QuarvexContext.h"
#include "export/ExportRun.h"
#include "fixtures/QuarvexFixture.h"
#include "gui/ExportPreviewFrm.h"
#include "gui/ExportRunDialog.h"
#include "gui/LineItemsPanel.h"
#include "gui/OpenProject.h"
#include "gui/PhaseChecklistPanel.h"
#include "gui/ToCrewmintMain.h"
#include "gui/ValueGrid.h"
#include "phases/LineItems.h"
#include "project/ProjectCatalogue.h"
#include "settings/Settings.h"
#include "sql/Query.h"
#include "sql/Session.h"

#include <QAction>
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
        addVariedProject(fixture, lineItems);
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

// The main window with the varied estimate open, as the open dialog hands it back.
struct CivicWindow {
    AppSettings settings = startupSettings();
    QuarvexContext context;
    TToCrewmintMainFrm window{settings, context};
    TOpenProjectFrm open{context};

    CivicWindow()
    {
        context.dataPath = data().dataPath();
        getProject(context.dataPath, QStringLiteral("Civic Precinct"), open.OpenRec);
        MainDialogs dialogs;
        dialogs.openProject = &open;
        window.setDialogs(dialogs);
        window.doOpen();
    }
    QAction *action(const char *name) const { return window.findChild<QAction *>(QString::fromLatin1(name)); }
    // The line items let go of and the tables forgotten, as before the first tick of an opening.
    void forgetItems()
    {
        window.clearAllPhases();
        window.findChild<TLineItemsPanel *>()->closeItems();
        db::Session::defaultSession().dropConnections();
    }
};

void CivicFirstSelectAll(benchmark::State &state)
{
    app();
    CivicWindow civic;
    for (auto _ : state) {
        state.PauseTiming();
        civic.forgetItems();
        state.ResumeTiming();
        civic.action("selectAll")->trigger();
    }
    state.counters["rows"] = civic.window.findChild<TLineItemsPanel *>()->model()->rowCount();
}

// Everything the Preview button does but showing the dialog (the benchmark's message seam shows
// nothing); timed once as well, since the first preview after opening touches fresh memory.
void CivicPreviewAllPhases(benchmark::State &state)
{
    app();
    CivicWindow civic;
    civic.window.selectAllPhases();
    for (auto _ : state)
        civic.action("preview")->trigger();
}

// A preview of 20,000 rows sorted by cost, then closed.
void PreviewSortedAndClosed(benchmark::State &state)
{
    app();
    ExportResult rows;
    rows.status = ExportStatus::Done;
    for (int i = 0; i < 20000; ++i)
        rows.rows.append({i % 200 + 1, QStringLiteral("Phase"), QStringLiteral("A"), QStringLiteral("T%1").arg(i),
                          QStringLiteral("Task %1").arg(i), double(i % 97), double((i * 7919) % 20011)});
    for (auto _ : state) {
        TExportPreviewFrm preview;
        preview.showPreview(rows, ChangeReport());
        preview.grid()->sortByColumn(6, Qt::AscendingOrder);
    }
}

// The phase ids 1 to 20 of the varied estimate: a run of about 16,000 rows grouped by item.
ExportRequest twentyPhases(const CivicWindow &civic)
{
    QStringList ids;
    for (int phase = 1; phase <= 20; ++phase)
        ids << QString::number(phase);
    ExportRequest request = exportRequest(civic.settings, civic.context, *civic.window.project(), ids, "J-100");
    request.replaceWaiting = true;
    return request;
}

void CivicExportByTheWindow(benchmark::State &state)
{
    app();
    CivicWindow civic;
    ExportRunDialog dialog;
    dialog.setRequest(twentyPhases(civic));
    for (auto _ : state) {
        dialog.show();
        dialog.startUp();
        dialog.hide();
    }
    state.counters["rows"] = double(dialog.exportResult().rows.size());
}

void CivicExportAsTheCommandLine(benchmark::State &state)
{
    app();
    CivicWindow civic;
    const ExportRequest request = twentyPhases(civic);
    for (auto _ : state)
        benchmark::DoNotOptimize(runExport(request).status);
}

} // namespace

BENCHMARK(OpenDialogFills)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenDialogTitleKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(LineItemsColdLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(LineItemsPhaseTick)->Unit(benchmark::kMillisecond);
BENCHMARK(CivicFirstSelectAll)->Unit(benchmark::kMillisecond);
BENCHMARK(CivicPreviewAllPhases)->Unit(benchmark::kMillisecond)->Iterations(1); // the first, as after opening
BENCHMARK(CivicPreviewAllPhases)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewSortedAndClosed)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CivicExportByTheWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(CivicExportAsTheCommandLine)->Unit(benchmark::kMillisecond);
