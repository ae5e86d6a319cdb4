// The export, its dry run and change report, the refusal of an activity grouping, stamping and a
// local SQL count on generated estimates: the scaled demo (few codes, few grouped rows) and one of
// realistic variety (2,000 products, 3,000 materials, 200 categories, the phases interleaved
// through the line items: about 8,000 rows grouped by library), at 100,000 line items and, with
// BENCH_MILLION=1 in the environment, at 1,000,000. Each piece of work is set beside two
// yardsticks on the same tables: pxlib reading every record, and a cold `cat` of the files run as
// a process. The command line's export and stamping, run as processes with a new settings folder
// each (syncs included), are set beside a warm `cat` and pxlib, with their peak memory over a bare
// run of the command line. Prints one line per piece of work; never fails on a figure.

#include "DemoData.h"

#include "env/DebugLog.h"
#include "export/ExportChanges.h"
#include "export/ExportGrouping.h"
#include "export/ExportHistory.h"
#include "export/ExportJob.h"
#include "export/ExportPreview.h"
#include "fixtures/Pxlib.h"
#include "fixtures/QuarvexFixture.h"
#include "paradox/TableFiles.h"
#include "platform/Progress.h"
#include "sql/Query.h"
#include "sql/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int rounds = 3;        // the best of these is reported
constexpr int processRounds = 7; // a process's time swings more between runs

// The command line's progress: quiet, with the status lines going to the log.
class LoggingProgress : public NullProgress {
public:
    void status(const QString &text) override { debugLog(text); }
};

// A size line of /proc/self/status in MB: "VmHWM" the peak since the last reset, "VmRSS" the present.
double statusMb(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// Starts a new peak from the present size, where the kernel allows it.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

double best(const std::function<void()> &work)
{
    double fastest = 1e9;
    for (int i = 0; i < rounds; ++i)
        fastest = std::min(fastest, seconds(work));
    return fastest;
}

QStringList tablePaths(const QString &folder, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths << db::findTableFile(folder, name);
    return paths;
}

qint64 totalBytes(const QStringList &paths)
{
    qint64 total = 0;
    for (const QString &path : paths)
        total += QFileInfo(path).size();
    return total;
}

// pxlib's read of every record of the files, once for each set of files: it takes seconds.
double pxlibSeconds(const QStringList &paths)
{
    static QHash<QString, double> measured;
    const QString key = paths.join(QLatin1Char('|'));
    if (!measured.contains(key))
        measured.insert(key, seconds([&] {
                            for (const QString &path : paths) {
                                pxlib::Document doc(path);
                                for (int r = 0, n = doc.recordCount(); r < n; ++r)
                                    doc.record(r);
                            }
                        }));
    return measured.value(key);
}

// Asks the kernel to drop the files' cached pages, so that the next read comes from the disk.
void dropCachedPages(const QStringList &paths)
{
    for (const QString &path : paths) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// `cat` of the files into /dev/null as a process of its own, from cold pages.
double coldCatSeconds(const QStringList &paths)
{
    return best([&] {
        dropCachedPages(paths);
        QProcess cat;
        cat.setStandardOutputFile(QProcess::nullDevice());
        cat.start(QStringLiteral("cat"), paths);
        cat.waitForFinished(-1);
    });
}

// What one piece of work gives: the rows it produced (grouped rows written or refused, line
// items stamped, result rows).
using Work = std::function<qint64()>;

// One line: the work's best time from cold (no tables loaded), both yardsticks and both ratios,
// the rows, the time per row, and the peak of the process and the work's own part of it (the
// peak less the resident size before the work) against the tables' bytes. Returns the time.
double report(const char *what, const QStringList &tables, const QString &folder, const Work &work)
{
    const QStringList paths = tablePaths(folder, tables);
    const double pxlib = pxlibSeconds(paths);
    const double cat = coldCatSeconds(paths);
    const double tableMb = totalBytes(paths) / 1048576.0;
    double fastest = 1e9, peak = 0, workPeak = 0;
    qint64 rows = 0;
    for (int i = 0; i < rounds; ++i) {
        db::Session::defaultSession().dropConnections();
        malloc_trim(0);
        resetPeak();
        const double before = statusMb("VmRSS");
        fastest = std::min(fastest, seconds([&] { rows = work(); }));
        peak = std::max(peak, statusMb("VmHWM"));
        workPeak = std::max(workPeak, statusMb("VmHWM") - before);
    }
    std::printf("%-38s %7.3f s | pxlib %7.3f s %5.1fx | cat %6.3f s %5.1fx | %7lld rows %7.2f us/row | peak %6.1f MB, "
                "work %6.1f MB / tables %6.1f MB = %4.1fx\n",
                what, fastest, pxlib, pxlib / fastest, cat, fastest / cat, static_cast<long long>(rows),
                rows > 0 ? fastest * 1e6 / double(rows) : 0.0, peak, workPeak, tableMb, workPeak / tableMb);
    std::fflush(stdout);
    return fastest;
}

const QStringList exportTables = {QStringLiteral("qvex_cst"), QStringLiteral("qvex_prd"), QStringLiteral("phase"),
                                  QStringLiteral("product"),  QStringLiteral("prod_cat"), QStringLiteral("prod_lib"),
                                  QStringLiteral("material")};

// `cat` of the files into /dev/null as a process of its own, the pages cached.
double warmCatSeconds(const QStringList &paths)
{
    return best([&] {
        QProcess cat;
        cat.setStandardOutputFile(QProcess::nullDevice());
        cat.start(QStringLiteral("cat"), paths);
        cat.waitForFinished(-1);
    });
}

struct ProcessRun {
    double seconds = 0;
    double peakMb = 0; // the process's largest resident size
    bool ok = false;
};

// The command line run as a process with the data folder and a settings folder of its own, made
// afresh, as a scheduled export starts; its output goes to /dev/null. It is started by
// run-measured, so that its peak memory is not that of this process, which holds an estimate.
ProcessRun runCommandLine(const QString &dataFolder, const QString &home, const QStringList &arguments)
{
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOCREWMINT_DATA"), dataFolder);
    environment.insert(QStringLiteral("TOCREWMINT_HOME"), home);
    run.setProcessEnvironment(environment);
    run.start(QStringLiteral(RUN_MEASURED), QStringList{QStringLiteral(TOCREWMINT_CLI)} + arguments);
    if (!run.waitForFinished(-1))
        return {};
    const QList<QByteArray> figures = run.readAllStandardOutput().simplified().split(' ');
    if (figures.size() != 3)
        return {};
    return {figures[0].toDouble(), figures[1].toDouble() / 1024.0, figures[2] == "1"};
}

ProcessRun bestCommandLineRun(const QString &dataFolder, const QString &home, const QStringList &arguments)
{
    ProcessRun fastest{1e9, 0, true};
    for (int i = 0; i < processRounds; ++i) {
        const ProcessRun run = runCommandLine(dataFolder, home, arguments);
        fastest = {std::min(fastest.seconds, run.seconds), std::max(fastest.peakMb, run.peakMb), fastest.ok && run.ok};
    }
    return fastest;
}

// The export as the command line runs it, beside a warm `cat` and pxlib on the same tables; the
// same with stamping, and its peak memory over a bare run of the command line (`projects`).
void benchCommandLine(const QString &label, const ExportRequest &request)
{
    const QString dataFolder = QFileInfo(QFileInfo(request.projectPath).path()).path();
    const QString home = request.scratchFolder + QStringLiteral("/cli-home");
    const QStringList paths = tablePaths(request.projectPath, exportTables);
    const double cat = warmCatSeconds(paths), pxlib = pxlibSeconds(paths);
    const double tableMb = totalBytes(paths) / 1048576.0;
    const QStringList exportArguments = {
        QStringLiteral("export"),         request.projectName,          QStringLiteral("--pending"),
        QStringLiteral("--job"),          QStringLiteral("J-1"),        QStringLiteral("--inbox"),
        home + QStringLiteral("/inbox"),  QStringLiteral("--tasks-by"), QStringLiteral("library"),
        QStringLiteral("--materials-by"), QStringLiteral("library"),    QStringLiteral("--materials")};
    const ProcessRun bare = bestCommandLineRun(dataFolder, home, {QStringLiteral("projects")});
    const ProcessRun run = bestCommandLineRun(dataFolder, home, exportArguments);
    const ProcessRun stamped =
        bestCommandLineRun(dataFolder, home, exportArguments + QStringList{"--stamp-milestone", "2"});
    if (!bare.ok || !run.ok || !stamped.ok)
        std::printf("%s: the command line failed\n", qPrintable(label));
    std::printf("%-38s %7.3f s | warm cat %6.3f s %5.1fx | pxlib %7.3f s %5.1fx | peak %6.1f MB, over a bare run "
                "(%4.1f MB) %5.1f MB = %4.2fx the tables (%5.1f MB)\n",
                qPrintable(label + QStringLiteral(": command line export")), run.seconds, cat, run.seconds / cat, pxlib,
                pxlib / run.seconds, run.peakMb, bare.peakMb, run.peakMb - bare.peakMb,
                (run.peakMb - bare.peakMb) / tableMb, tableMb);
    std::printf("%-38s %7.3f s | %+6.3f s over the export\n",
                qPrintable(label + QStringLiteral(": command line, stamping M2")), stamped.seconds,
                stamped.seconds - run.seconds);
    std::fflush(stdout);
}

qint64 csvDataRows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().count("\r\n") - 1; // less the title row
}

// The number at the start of the refusal's reason: the spreadsheet rows it would need.
qint64 refusedRows(const ExportResult &result)
{
    const QString reason = result.reason.section(QLatin1String("would need "), 1);
    return reason.section(QLatin1Char(' '), 0, 0).toLongLong();
}

ExportRequest exportRequest(const QString &home, const QString &folder, const QString &name, const QString &shortName)
{
    ExportRequest request;
    request.projectName = name;
    request.projectPath = folder;
    request.projectShort = shortName;
    for (int phase = 1; phase <= scaledPhaseCount; ++phase)
        request.phaseIds << QString::number(phase);
    request.jobNumber = QStringLiteral("J-100");
    request.inbox = home + QStringLiteral("/inbox");
    request.defaultInbox = home + QStringLiteral("/CrewmintInbox");
    request.scratchFolder = home + QStringLiteral("/tmp");
    request.tasksBy = GroupLevel::Library;
    request.materialsBy = GroupLevel::Library;
    request.tasks = true;
    request.materials = true;
    request.replaceWaiting = true; // each piece of work runs more than once
    return request;
}

// Every piece of work on one estimate; the label names the estimate in each line.
// The refusal runs the activity grouping of refused, which must give too many rows.
void benchEstimate(const QString &label, const ExportRequest &request, const ExportRequest &refused)
{
    const QString folder = request.projectPath;
    const auto line = [&](const char *work) { return (label + QLatin1String(": ") + QLatin1String(work)).toUtf8(); };
    benchCommandLine(label, request);

    qint64 outputRows = 0;
    const double exportTime = report(line("export by library").constData(), exportTables, folder, [&] {
        const ExportResult result = runExport(request);
        if (result.status != ExportStatus::Done)
            std::printf("the export failed: %s\n", qPrintable(result.reason));
        return outputRows = csvDataRows(result.csvPath);
    });
    const double groupingTime = report(line("grouping alone").constData(), exportTables, folder, [&] {
        ExportGrouping grouping(folder);
        qint64 rows = 0;
        for (GroupKind kind : {GroupKind::Tasks, GroupKind::Materials})
            if (const auto grouped = grouping.rows(
                    kind, int(kind == GroupKind::Tasks ? request.tasksBy : request.materialsBy), request.phaseIds))
                rows += grouped->recordCount();
        return rows;
    });
    std::printf("%-38s %7.2f us/row: the export less the grouping, over its %lld rows\n",
                line("output after the grouping").constData(), (exportTime - groupingTime) * 1e6 / double(outputRows),
                static_cast<long long>(outputRows));

    report(line("dry run by library").constData(), exportTables, folder, [&] {
        const ExportPreview preview = previewExport(request);
        if (preview.csv.isEmpty())
            std::printf("the preview failed: %s\n", qPrintable(preview.result.reason));
        return qint64(preview.csv.count('\n') - 1);
    });

    // The change report against a history that holds one done export of every phase.
    ExportHistory history(request.scratchFolder + QStringLiteral("/history.db"));
    HistoryRun exported = startHistoryRun(request, {});
    finishHistoryRun(exported, runExport(request));
    history.record(exported);
    report(line("changes since the export").constData(), exportTables, folder, [&] {
        const ChangeReport changes = changesSinceExport(request, {}, history);
        if (!changes.error.isEmpty())
            std::printf("the change report failed: %s\n", qPrintable(changes.error));
        return qint64(exported.rows.size());
    });
    QFile::remove(request.scratchFolder + QStringLiteral("/history.db"));

    ExportRequest activity = refused;
    activity.tasksBy = GroupLevel::Item;
    activity.materials = false;
    report(line("refusing activity rows").constData(), exportTables, refused.projectPath, [&] {
        const ExportResult result = runExport(activity);
        if (result.status != ExportStatus::Refused)
            std::printf("the export was not refused (%s grouped by activity)\n", qPrintable(label));
        return refusedRows(result);
    });

    ExportRequest stamping = request;
    stamping.stamp.milestone = true;
    stamping.stamp.mileIndex = 1;
    db::Query count; // the line items stamped, counted before the timing
    count.setDatabaseName(folder);
    count.setSql({QStringLiteral("SELECT COUNT(*) FROM qvex_prd")});
    count.open();
    const qint64 lineItems = count.value(0).toLongLong();
    count.close();
    report(line("stamping M2 of every item").constData(), {QStringLiteral("qvex_prd")}, folder, [&] {
        LoggingProgress progress;
        if (!stampExport(stamping, progress).ok())
            std::printf("stamping failed\n");
        return lineItems;
    });

    report(line("sql COUNT(*) of qvex_cst").constData(), {QStringLiteral("qvex_cst")}, folder, [&] {
        db::Query query;
        query.setDatabaseName(folder);
        query.setSql({QStringLiteral("SELECT COUNT(*) FROM qvex_cst")});
        query.open();
        return qint64(query.recordCount());
    });
}

// Writes one estimate into a data folder of its own and frees what building it took, so that
// the peaks are the work's own.
template <class Add> QString writeEstimate(const QString &dataFolder, const QString &shortName, Add add)
{
    QString folder;
    {
        QuarvexFixture fixture(dataFolder);
        add(fixture);
        fixture.write();
        folder = fixture.projectPath(shortName);
    }
    malloc_trim(0);
    return folder;
}

void benchAtSize(const QString &home, int lineItems)
{
    const QString size = lineItems >= 1000000 ? QStringLiteral("1M") : QStringLiteral("%1k").arg(lineItems / 1000);
    const QString demoData = home + QStringLiteral("/demo-") + size;
    // Its few products give few activity rows; the wide estimate beside it, a product per line
    // item, gives the refusal.
    const QString demo = writeEstimate(demoData, QStringLiteral("TOWER"), [&](QuarvexFixture &f) {
        addScaledProject(f, lineItems);
        f.wideProject(scaledPhaseCount, lineItems / scaledPhaseCount);
    });
    const QString wide = QFileInfo(demo).path() + QStringLiteral("/WIDE");
    std::printf("\nDemo estimate, %d line items, %d cost lines, %d phases; resident before the work %.1f MB\n",
                lineItems, 4 * lineItems, scaledPhaseCount, statusMb("VmRSS"));
    benchEstimate(QStringLiteral("demo ") + size,
                  exportRequest(home, demo, QStringLiteral("Harbour Tower"), QStringLiteral("TOWER")),
                  exportRequest(home, wide, QStringLiteral("Wide Works"), QStringLiteral("WIDE")));
    QDir(demoData).removeRecursively();

    const QString variedData = home + QStringLiteral("/varied-") + size;
    const QString varied =
        writeEstimate(variedData, QStringLiteral("CIVIC"), [&](QuarvexFixture &f) { addVariedProject(f, lineItems); });
    std::printf("\nVaried estimate, %d line items, 2,000 products, 3,000 materials, 200 categories; resident %.1f MB\n",
                lineItems, statusMb("VmRSS"));
    const ExportRequest civic = exportRequest(home, varied, QStringLiteral("Civic Precinct"), QStringLiteral("CIVIC"));
    benchEstimate(QStringLiteral("varied ") + size, civic, civic);
    QDir(variedData).removeRecursively();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("TOCREWMINT_HOME", QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    benchAtSize(home.path(), 100000);
    if (qEnvironmentVariableIntValue("BENCH_MILLION") == 1)
        benchAtSize(home.path(), 1000000);
    else
        std::printf("\n(the estimates of 1,000,000 line items run with BENCH_MILLION=1)\n");
    return 0;
}
