// Reading and querying the tables of a large estimate: 100,000 line items with 400,000 cost
// lines, written once per run into a temporary data folder.

#include "DemoData.h"

#include "export/ExportCSV.h"
#include "export/ExportGrouping.h"
#include "export/ExportHistory.h"
#include "export/ExportQueries.h"
#include "export/GroupPreview.h"
#include "fixtures/QuarvexFixture.h"
#include "paradox/ParadoxFile.h"
#include "platform/Progress.h"
#include "sql/Query.h"
#include "sql/Session.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

constexpr int lineItems = 100000;

// The folder of the scaled project, written on first use.
const QString &towerFolder()
{
    static QuarvexFixture fixture;
    static const QString folder = [] {
        addScaledProject(fixture, lineItems);
        fixture.write();
        return fixture.projectPath(QStringLiteral("TOWER"));
    }();
    return folder;
}

void ReadCostLines(benchmark::State &state)
{
    const QString path = towerFolder() + QStringLiteral("/") + QuarvexFixture::costLineFile;
    for (auto _ : state) {
        const db::TableData table = db::readParadoxTable(path);
        benchmark::DoNotOptimize(table.records.size());
    }
    state.SetItemsProcessed(state.iterations() * 4 * lineItems);
}

// One grouping query of the export on a phase; loadTables: read the tables into SQL on every
// run, as on the first export after a change, rather than reuse them.
void GroupTasks(benchmark::State &state, bool loadTables)
{
    db::Query query;
    query.setDatabaseName(towerFolder());
    query.setSql(groupingQuery(GroupKind::Tasks, 2));
    query.setFiltered(true);
    query.setFilter(BuildPhaseFilter({QStringLiteral("4")}));
    for (auto _ : state) {
        if (loadTables)
            db::Session::defaultSession().dropConnections();
        query.close();
        query.open();
        benchmark::DoNotOptimize(query.recordCount());
    }
}

void GroupTasksLoadingTables(benchmark::State &state) { GroupTasks(state, true); }

void GroupTasksOnLoadedTables(benchmark::State &state) { GroupTasks(state, false); }

// The same grouping answered straight from the table files, reading them each time.
void GroupTasksDirect(benchmark::State &state)
{
    for (auto _ : state) {
        ExportGrouping grouping(towerFolder());
        const auto rows = grouping.rows(GroupKind::Tasks, 2, {QStringLiteral("4")});
        if (!rows)
            state.SkipWithError("the direct grouping does not know the tables");
        benchmark::DoNotOptimize(rows);
    }
}

// A cold load of the line-item table into the engine, the yardstick for the views.
void LoadLineItems(benchmark::State &state)
{
    db::Query query;
    query.setDatabaseName(towerFolder());
    query.setSql({QStringLiteral("SELECT COUNT(*) AS N FROM \"qvex_prd.db\"")});
    for (auto _ : state) {
        db::Session::defaultSession().dropConnections();
        query.close();
        query.open();
        benchmark::DoNotOptimize(query.recordCount());
    }
}

// The preferences preview answering a change of grouping level, each kind and level in turn.
void PreviewLevelChange(benchmark::State &state)
{
    int change = 0;
    for (auto _ : state) {
        const GroupKind kind = change % 2 ? GroupKind::Materials : GroupKind::Tasks;
        const GroupPreview preview = loadGroupPreview(kind, change / 2 % 3, towerFolder());
        benchmark::DoNotOptimize(preview.lines.size());
        ++change;
    }
}

// The folder of the estimate of realistic variety, written on first use.
const QString &civicFolder()
{
    static QuarvexFixture fixture;
    static const QString folder = [] {
        addVariedProject(fixture, lineItems);
        fixture.write();
        return fixture.projectPath(QStringLiteral("CIVIC"));
    }();
    return folder;
}

// Notes the moment the run starts completing its grouped rows: the first progress begun
// with a row count.
class OutputStart : public NullProgress {
public:
    void begin(const QString &, const QString &, int maximum) override
    {
        if (maximum <= 0 || clock.isValid())
            return;
        clock.start();
        processorStart = processorSeconds();
    }
    // The processor time this thread has taken, without the waits for the disk.
    static double processorSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + now.tv_nsec / 1e9;
    }
    QElapsedTimer clock;
    double processorStart = 0;
};

// Everything the export does after the grouping, on every phase of the varied estimate grouped
// by library: the scratch table completed and written, both files written, the rows read back
// and the run recorded in the history. Reports microseconds per output row, elapsed and of the
// processor (the difference is mostly the files and the history forced to disk).
void ExportOutputStages(benchmark::State &state)
{
    QTemporaryDir home;
    ExportRequest request;
    request.projectName = QStringLiteral("Civic Precinct");
    request.projectPath = civicFolder();
    request.projectShort = QStringLiteral("CIVIC");
    for (int phase = 1; phase <= scaledPhaseCount; ++phase)
        request.phaseIds << QString::number(phase);
    request.jobNumber = QStringLiteral("J-100");
    request.inbox = home.path() + QStringLiteral("/inbox");
    request.scratchFolder = home.path() + QStringLiteral("/tmp");
    request.tasksBy = 0;
    request.materialsBy = 0;
    request.materials = true;
    request.replaceWaiting = true;
    ExportHistory history(home.path() + QStringLiteral("/history.db"));
    qint64 rows = 0;
    double seconds = 0;
    double processorSeconds = 0;
    for (auto _ : state) {
        OutputStart start;
        TExportRun run(request, &start);
        HistoryRun entry = startHistoryRun(request, {});
        run.Run();
        const ExportResult result = run.result();
        finishHistoryRun(entry, result);
        history.record(entry);
        const double elapsed = start.clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        processorSeconds += OutputStart::processorSeconds() - start.processorStart;
        if (result.status != ExportStatus::Done)
            state.SkipWithError("the export did not complete");
        rows += result.rows.size();
    }
    state.counters["rows"] = double(rows) / std::max<qint64>(state.iterations(), 1);
    state.counters["us_per_row"] = rows > 0 ? seconds * 1e6 / double(rows) : 0;
    state.counters["cpu_us_per_row"] = rows > 0 ? processorSeconds * 1e6 / double(rows) : 0;
}

} // namespace

BENCHMARK(ExportOutputStages)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadCostLines)->Unit(benchmark::kMillisecond);
BENCHMARK(GroupTasksLoadingTables)->Unit(benchmark::kMillisecond);
BENCHMARK(GroupTasksOnLoadedTables)->Unit(benchmark::kMillisecond);
BENCHMARK(GroupTasksDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadLineItems)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewLevelChange)->Unit(benchmark::kMillisecond);
