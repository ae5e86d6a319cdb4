// Reading and querying the tables of a large estimate: 100,000 line items with 400,000 cost
// lines, written once per run into a temporary data folder.

#include "DemoData.h"

#include "export/ExportGrouping.h"
#include "export/ExportHistory.h"
#include "export/ExportQueries.h"
#include "export/ExportRun.h"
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
    query.setFilter(buildPhaseFilter({QStringLiteral("4")}));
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

// The moments the run's output stages start, wall clock and this thread's processor time:
// each progress begun with a row count starts one (completing the scratch table, then each
// file), and mark() notes more.
class StageClock : public NullProgress {
public:
    StageClock() { clock.start(); }
    void begin(const QString &, const QString &, int maximum) override
    {
        if (maximum > 0)
            mark();
    }
    void mark() { moments.append({clock.nsecsElapsed() / 1e9, processorSeconds()}); }
    // The processor time this thread has taken, without the waits for the disk.
    static double processorSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + now.tv_nsec / 1e9;
    }
    struct Moment {
        double wall, processor;
    };
    QElapsedTimer clock;
    QVector<Moment> moments;
};

// Everything the export does after the grouping, on every phase of the varied estimate grouped
// by library: the scratch table completed and written, both files written, the rows read back
// and the run recorded in the history. Reports microseconds per output row, elapsed and of the
// processor (the difference is mostly the files and the history forced to disk), in all and
// by stage: the scratch table, the two files (with the rows and the text read back) and the
// history.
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
    request.tasksBy = GroupLevel::Library;
    request.materialsBy = GroupLevel::Library;
    request.materials = true;
    request.replaceWaiting = true;
    ExportHistory history(home.path() + QStringLiteral("/history.db"));
    const char *const stageNames[] = {"scratch", "files", "history"};
    qint64 rows = 0;
    double wall[4] = {}, processor[4] = {};
    for (auto _ : state) {
        StageClock stages;
        ExportRun run(request, &stages, &stages);
        HistoryRun entry = startHistoryRun(request, {});
        run.run();
        const ExportResult result = run.result();
        stages.mark();
        finishHistoryRun(entry, result);
        history.record(entry);
        stages.mark();
        if (result.status != ExportStatus::Done || stages.moments.size() != 5) {
            state.SkipWithError("the export did not complete in its stages");
            break;
        }
        // moments: scratch table, spreadsheet, text file, run ended, history recorded
        const int stageStarts[] = {0, 1, 3, 4};
        for (int s = 0; s < 3; ++s) {
            const auto &from = stages.moments[stageStarts[s]], &to = stages.moments[stageStarts[s + 1]];
            wall[s] += to.wall - from.wall;
            processor[s] += to.processor - from.processor;
        }
        const double all = stages.moments.last().wall - stages.moments.first().wall;
        state.SetIterationTime(all);
        wall[3] += all;
        processor[3] += stages.moments.last().processor - stages.moments.first().processor;
        rows += result.rows.size();
    }
    const auto perRow = [&](double seconds) { return rows > 0 ? seconds * 1e6 / double(rows) : 0; };
    state.counters["rows"] = double(rows) / std::max<qint64>(state.iterations(), 1);
    state.counters["us_per_row"] = perRow(wall[3]);
    state.counters["cpu_us_per_row"] = perRow(processor[3]);
    for (int s = 0; s < 3; ++s) {
        state.counters[std::string(stageNames[s]) + "_us"] = perRow(wall[s]);
        state.counters[std::string(stageNames[s]) + "_cpu_us"] = perRow(processor[s]);
    }
}

} // namespace

BENCHMARK(ExportOutputStages)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadCostLines)->Unit(benchmark::kMillisecond);
BENCHMARK(GroupTasksLoadingTables)->Unit(benchmark::kMillisecond);
BENCHMARK(GroupTasksOnLoadedTables)->Unit(benchmark::kMillisecond);
BENCHMARK(GroupTasksDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadLineItems)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewLevelChange)->Unit(benchmark::kMillisecond);
