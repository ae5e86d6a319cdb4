// The export, stamping and a local SQL count on a large estimate (100,000 line items with
// 400,000 cost lines), each set beside two yardsticks on the same tables: pxlib reading every
// record, and reading the files' bytes. Prints one line per piece of work; never fails on a
// figure.

#include "DemoData.h"

#include "env/DebugLog.h"
#include "export/ExportJob.h"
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
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <malloc.h>

namespace {

constexpr int lineItems = 100000;
constexpr int rounds = 3; // the best of these is reported

// The command line's progress: quiet, with the status lines going to the log.
class LoggingProgress : public NullProgress {
public:
    void status(const QString &text) override { DebugLog(text); }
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

double pxlibSeconds(const QStringList &paths)
{
    return best([&] {
        for (const QString &path : paths) {
            pxlib::Document doc(path);
            for (int r = 0, n = doc.recordCount(); r < n; ++r)
                doc.record(r);
        }
    });
}

double bytesSeconds(const QStringList &paths, qint64 &total)
{
    return best([&] {
        total = 0;
        for (const QString &path : paths) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                total += file.readAll().size();
        }
    });
}

// One line: the work's best time from cold (no tables loaded), both yardsticks, both ratios
// and the peak of one run.
void report(const char *what, const QStringList &tables, const QString &folder, const std::function<void()> &work)
{
    const QStringList paths = tablePaths(folder, tables);
    qint64 bytes = 0;
    const double pxlib = pxlibSeconds(paths);
    const double raw = bytesSeconds(paths, bytes);
    double fastest = 1e9, peak = 0;
    for (int i = 0; i < rounds; ++i) {
        db::Session::defaultSession().dropConnections();
        malloc_trim(0);
        resetPeak();
        fastest = std::min(fastest, seconds(work));
        peak = std::max(peak, statusMb("VmHWM"));
    }
    std::printf("%-34s %8.3f s | pxlib %7.3f s (%5.3f x) | bytes %6.3f s (%6.1f x) | peak %6.1f MB (tables %.1f MB)\n",
                what, fastest, pxlib, fastest / pxlib, raw, fastest / raw, peak, bytes / 1048576.0);
    std::fflush(stdout);
}

// Writes the estimates and frees what building them took, so that the peaks are the work's
// own: the scaled estimate, and one of as many line items with a product each, which grouped
// by activity gives a row per line item, too many for a spreadsheet.
QString writeEstimates(const QString &dataFolder, QString &wideFolder)
{
    QString folder;
    {
        QuarvexFixture fixture(dataFolder);
        addScaledProject(fixture, lineItems);
        fixture.wideProject(scaledPhaseCount, lineItems / scaledPhaseCount);
        fixture.write();
        folder = fixture.projectPath(QStringLiteral("TOWER"));
        wideFolder = fixture.projectPath(QStringLiteral("WIDE"));
    }
    malloc_trim(0);
    return folder;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("TOCREWMINT_HOME", QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    QString wideFolder;
    const QString folder = writeEstimates(home.path() + QStringLiteral("/data"), wideFolder);

    ExportRequest request;
    request.projectName = QStringLiteral("Harbour Tower");
    request.projectPath = folder;
    request.projectShort = QStringLiteral("TOWER");
    for (int phase = 1; phase <= scaledPhaseCount; ++phase)
        request.phaseIds << QString::number(phase);
    request.jobNumber = QStringLiteral("J-100");
    request.inbox = home.path() + QStringLiteral("/inbox");
    request.defaultInbox = home.path() + "/CrewmintInbox";
    request.scratchFolder = home.path() + QStringLiteral("/tmp");
    request.tasksBy = 0;
    request.materialsBy = 0;
    request.tasks = true;
    request.materials = true;
    std::printf("Estimate of %d line items, %d cost lines, %d phases; resident before the work %.1f MB\n", lineItems,
                4 * lineItems, int(request.phaseIds.size()), statusMb("VmRSS"));

    const QStringList exportTables = {
        QStringLiteral("qvex_cst"), QStringLiteral("qvex_prd"), QStringLiteral("phase"),   QStringLiteral("product"),
        QStringLiteral("prod_cat"), QStringLiteral("prod_lib"), QStringLiteral("material")};
    report("export, grouped by library", exportTables, folder, [&] {
        if (runExport(request).status != ExportStatus::Done)
            std::printf("the export failed\n");
    });

    ExportRequest stamping = request;
    stamping.stamp.milestone = true;
    stamping.stamp.mileIndex = 1;
    report("stamping M2 of every line item", {QStringLiteral("qvex_prd")}, folder, [&] {
        LoggingProgress progress;
        if (!stampExport(stamping, progress).ok())
            std::printf("stamping failed\n");
    });

    ExportRequest wide = request;
    wide.projectName = QStringLiteral("Wide Works");
    wide.projectPath = wideFolder;
    wide.projectShort = QStringLiteral("WIDE");
    wide.tasksBy = 2;
    wide.materials = false;
    report("refusing activity rows (100,000)", exportTables, wideFolder, [&] {
        if (runExport(wide).status != ExportStatus::Failed)
            std::printf("the export was not refused\n");
    });

    report("sql COUNT(*) of qvex_cst", {QStringLiteral("qvex_cst")}, folder, [&] {
        db::Query query;
        query.setDatabaseName(folder);
        query.setSql({QStringLiteral("SELECT COUNT(*) FROM qvex_cst")});
        query.open();
        if (query.recordCount() != 1 || query.value(0).toInt() != 4 * lineItems)
            std::printf("the count is wrong\n");
    });
    return 0;
}
