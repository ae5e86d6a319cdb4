#pragma once

// The export run: the grouped task and material rows of the ticked phases go
// into tmpCrew.db in the scratch folder, get their job number, job
// description and code, and are written into the inbox as <short>_<job>.xls
// and .csv; tmpCrew.db lives in a folder of the run's own inside the scratch
// folder, so parallel runs never share it (a run of the rows alone writes
// none). The export dialog shows it; the command line runs it without a
// window. It shows nothing: what the user is told comes back with the result.

#include "export/ExportJob.h"
#include "export/ExportQueries.h"
#include "paradox/ParadoxFile.h"
#include "sql/MemoryDataset.h"
#include "sql/Query.h"

#include <QString>
#include <QStringList>
#include <future>
#include <memory>

class CellFileWriter;
enum class RunStatus;
class ExportGrouping;
namespace db {
class Dataset;
}
class Progress;
class QTemporaryDir;

class ExportRun {
public:
    // runProgress follows the rows being completed, writerProgress is shown by
    // the two writers while they write, steps hears of the files being placed; none is owned,
    // any may be null.
    explicit ExportRun(ExportRequest request, Progress *runProgress = nullptr, Progress *writerProgress = nullptr,
                       ExportSteps *steps = nullptr);
    ~ExportRun(); // removes tmpCrew.db and the run's folder
    ExportRun(const ExportRun &) = delete;
    ExportRun &operator=(const ExportRun &) = delete;

    // The request's rows grouped on a thread of their own, started at once, while the caller
    // does what comes before the run; the tables other than the cost lines are read here first,
    // where this thread's table read scope may hold them. It reads only: nothing is written.
    static GroupingAhead groupAhead(const ExportRequest &request);
    // The grouping the run takes instead of grouping the lists itself.
    void takeGrouping(GroupingAhead ahead) { m_groupedAhead = std::move(ahead); }

    void run();
    // What the last run did.
    ExportResult result() const;
    // The progress caption: "Exporting - " and the project's title.
    const QString &caption() const { return m_caption; }

    static QString tableName() { return QStringLiteral("tmpCrew.db"); }
    // The run's own folder inside the request's scratch folder that holds tmpCrew.db; empty
    // before the first run.
    QString scratchFolder() const;

private:
    // The grouped rows of one list, taken before the table is built so that they can be
    // counted first: from the direct grouping where it knows the tables, else from the
    // grouping query.
    struct GroupedList {
        GroupKind kind = GroupKind::Tasks;
        int level = 0;
        int directCount = -1; // the direct grouping's rows, counted before they are built; -1 without
        std::unique_ptr<db::MemoryDataset> direct;
        db::Query query;
        bool named = false; // the grouping level names a query
        QString error;      // why the query could not be opened
        bool buildable() const { return named && error.isEmpty(); }
        int count() { return directCount >= 0 ? directCount : query.recordCount(); }
        db::Dataset &rows() { return direct ? static_cast<db::Dataset &>(*direct) : query; }
        void close();
    };
    void reset();
    bool refuseAtStart();
    void groupListsTogether();
    void openList(GroupedList &list, bool used, GroupKind kind, GroupLevel level);
    void buildList(GroupedList &list, bool append);
    void takeRows(db::MemoryDataset &rows, bool append);
    void makeScratchFolder();
    bool exportTableExists() const;
    void removeExportTable();
    bool streamRows();
    void writeExportTable();
    void writeOutput();
    void prepareInbox();
    bool writeFiles(db::MemoryDataset rows, const QString &baseName);
    QVector<RunStatus> runWriters(const QVector<QPair<CellFileWriter *, QString>> &writers);
    bool tableWritten();
    bool placeFiles(const QVector<QPair<CellFileWriter *, QString>> &writers);
    bool readBackCsv();
    void addSummary();
    bool refuseWaitingFiles();
    // The run ends with the status and the reason (the first failure's) and tells the user.
    void fail(ExportStatus status, const QString &message);
    // The same without telling: the one who failed has told already.
    void endWith(ExportStatus status, const QString &reason);
    bool failed() const { return m_status != ExportStatus::Done; }
    void removeWrittenFiles();

    ExportRequest m_request;
    Progress *m_runProgress;
    Progress *m_writerProgress;
    ExportSteps *m_steps;
    QString m_caption = QStringLiteral("Exporting -");
    ExportStatus m_status = ExportStatus::Done; // Done until something fails
    QString m_reason;
    QVector<UserMessage> m_messages;
    QStringList m_memo;
    QString m_xlsFile; // the two files of the last successful run
    QString m_csvFile;
    QString m_inbox; // the inbox folder of the last run, "~" resolved
    QVector<ExportRow> m_rows;
    int m_codePage = 1252;
    QStringList m_written;
    QStringList m_writtenSha256; // of the files in m_written, as the writers wrote them
    GroupingAhead m_groupedAhead;
    std::shared_ptr<ExportGrouping> m_grouping;
    GroupedList m_tasks;
    GroupedList m_materials;
    db::TableData m_exportRows;       // tmpCrew.db until the files are written from it
    std::future<void> m_tableWritten; // tmpCrew.db being written; throws DbError when it failed
    bool m_exportRowsBuilt = false;
    std::unique_ptr<QTemporaryDir> m_scratch;
};

// Why the spreadsheet cannot hold this many grouped rows and a title row, with the way
// out; empty when it can.
QString spreadsheetRowProblem(int dataRows);

// The inbox the request's export writes into: its inbox, "~" standing for its
// default inbox (defaultInboxFolder() when the request comes from the settings).
QString inboxFolder(const ExportRequest &request);
// The export files of the request's names that still wait in its inbox, not yet taken by
// Crewmint: an export that replaced them would lose the rows they hold. None for names
// that cannot name a file.
QStringList waitingExportFiles(const ExportRequest &request);
// The two export files of a run: in the inbox, <short>_<job>.xls and .csv.
QStringList exportFilePaths(const QString &inbox, const QString &projectShort, const QString &jobNumber);
QStringList exportFileNames(const ExportRequest &request);
// The file that claims the names of the export files while a run writes them or a later run
// finishes one that was cut short: ".<short>_<job>.lock" beside them.
QString exportClaimFile(const QString &xlsPath);
// Why an export is refused while the files wait, naming them.
QString waitingFilesProblem(const QStringList &files);
// Why a job number or a project short name cannot name the export files in
// inbox; empty when they can.
QString exportNameProblem(const QString &jobNumber, const QString &projectShort, const QString &inbox);
