#pragma once

// The export history: one record per export run, from either front-end, in the SQLite
// database history.db beside the settings file. A run's record is written when it starts
// (status "running") and saved again at each step, so that a run cut short can be finished
// or undone by the next one (see RunRecovery). Parallel runs all record (WAL, a busy
// timeout); the schema carries its version and is upgraded in place; a file that is not
// a readable database, or that turns out damaged while it is written, is set aside under a
// dated name and a new one started. A history that is a symbolic link is not followed.

#include "export/ExportJob.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

struct HistoryPhase {
    int id = 0;
    QString name;
    bool stamped = false;
    bool operator==(const HistoryPhase &o) const { return id == o.id && name == o.name && stamped == o.stamped; }
};

struct HistoryFile {
    QString path;
    qint64 size = 0;
    QString sha256;    // lower-case hex
    QString temporary; // where the file is until it is put in place; empty once it is
    bool operator==(const HistoryFile &o) const
    {
        return path == o.path && size == o.size && sha256 == o.sha256 && temporary == o.temporary;
    }
};

// The rows, quantity and cost of one kind of row ("A" tasks, "M" materials).
struct HistoryTotal {
    QString kind;
    int rows = 0;
    double quantity = 0;
    double cost = 0;
    bool operator==(const HistoryTotal &o) const
    {
        return kind == o.kind && rows == o.rows && quantity == o.quantity && cost == o.cost;
    }
};

struct HistoryRun {
    qint64 id = 0; // given by the database
    QString program;
    QDateTime started; // UTC
    QDateTime ended;
    QString user;  // quarvex's user, else the login name
    QString login; // the account that ran it
    QString host;
    QString version;
    QString dataFolder;
    QString projectFolder;
    QString projectTitle;
    QString projectShort;
    QString jobNumber;
    QVector<HistoryPhase> phases;
    bool tasks = true;
    int tasksBy = 2;
    bool materials = false;
    int materialsBy = 2;
    QString inbox;
    QString status; // "running", "done", "failed", "cancelled", "refused", "nothing", "interrupted"
    QString reason;
    QString process; // the process of a running run (processTag()); empty once it ended
    QString step;    // how far a running run came: "started", "written", "placed", "recorded"
    QVector<HistoryTotal> totals;
    QVector<HistoryFile> files;
    QString stampedField;    // "M1".."M8", "REFERENCE", both joined by "+", or empty
    QVector<ExportRow> rows; // a done run's rows, in file order
};

// The run as it starts: now, who, where, what was asked.
HistoryRun startHistoryRun(const ExportRequest &request, const QVector<PhaseEntry> &phases);
// The run's end: status, reason, rows, totals and each file's size and checksum.
void finishHistoryRun(HistoryRun &run, const ExportResult &result);
// The files complete under their temporary names, and the rows and totals they hold.
void addFilesToHistoryRun(HistoryRun &run, const QVector<WrittenFile> &files, const QVector<ExportRow> &rows);
// The phases stamped and the field they were stamped in.
void addStampsToHistoryRun(HistoryRun &run, const StampChoice &choice, const StampResult &stamps);
// The run's phases of these ids are stamped; the others keep what they were.
void markStamped(HistoryRun &run, const QStringList &phaseIds);

QString historyStatusText(ExportStatus status);
// Totals by kind of a run's rows, tasks first.
QVector<HistoryTotal> rowTotals(const QVector<ExportRow> &rows);

// history.db in the folder of the settings file.
QString historyFilePath();

// Which runs to read: of a project title (case ignored; empty for all), started at or after
// since (invalid for all), the newest limit of them (0 for all), newest first.
struct HistoryQuery {
    QString projectTitle;
    QDateTime since;
    int limit = 0;
};

namespace db::sqlite {
class Connection;
}

class ExportHistory {
public:
    explicit ExportHistory(QString fileName);
    ~ExportHistory();
    ExportHistory(ExportHistory &&) noexcept;
    ExportHistory &operator=(ExportHistory &&) noexcept;

    // Adds the run with its phases, totals, files and rows in one transaction, or with an id
    // replaces the record of that id; the run's id comes back (0 when nothing was recorded).
    // The texts to show are added to messages, each already in DEBUG.LOG: a file set aside,
    // or why nothing was recorded. A run is never undone by them.
    // Rows::Keep leaves a saved run's rows as they are, so that saving its steps does not write
    // them again; Durability::Deferred lets the commit reach the disk later (it still survives
    // the program being killed), for the many small saves of one run. The database stays open
    // from the first save for as long as this object lives, so the saves of one run share it,
    // and a save writes again only the details that changed since this object saved the run.
    enum class Rows { Write, Keep };
    enum class Durability { Now, Deferred };
    qint64 save(const HistoryRun &run, QStringList &messages, Rows rows = Rows::Write,
                Durability durability = Durability::Now);
    QStringList record(const HistoryRun &run);
    // The runs still marked running, oldest first, with their details.
    QVector<HistoryRun> unfinishedRuns() const;
    // Throws db::DbError naming the file when it cannot be read; a missing file has no runs.
    QVector<HistoryRun> runs(const HistoryQuery &query) const;
    // For each phase of the project folder that a done run exported, the id of the last such run.
    QHash<int, qint64> lastDoneRunIds(const QString &projectFolder) const;
    // One run with its details; id 0 when there is none of that id.
    HistoryRun run(qint64 id) const;

    static int schemaVersion();

private:
    db::sqlite::Connection &writer(Durability durability);

    QString m_fileName;
    std::unique_ptr<db::sqlite::Connection> m_writer;
    HistoryRun m_saved; // as last saved through m_writer; id 0 when none
};
