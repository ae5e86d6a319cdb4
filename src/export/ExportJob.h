#pragma once

// One export as the window and the command line both run it: the inputs travel
// as an ExportRequest value, each step returns what it did as a value.

#include "export/LineItemStamping.h"
#include "phases/PhaseChecklist.h"
#include "platform/UserMessage.h"
#include "settings/Settings.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <future>
#include <memory>

class ExportGrouping;
class Progress;
struct ProjectContext;
struct QuarvexContext;

struct ExportRequest {
    QString projectName;  // title: the job description and the dialog caption
    QString projectPath;  // folder of the project's tables
    QString projectShort; // first part of the file names
    QStringList phaseIds; // the ticked phases, decimal Link_Phs
    QString jobNumber;    // as typed, blanks included
    QString inbox;        // "~" stands for defaultInbox
    QString defaultInbox;
    QString scratchFolder; // where tmpCrew.db is built
    QString dataFolder;    // quarvex's data folder and user, for the history
    QString userName;
    GroupLevel tasksBy = GroupLevel::Item;
    GroupLevel materialsBy = GroupLevel::Item;
    bool tasks = true;
    bool materials = false;
    StampChoice stamp;
    bool replaceWaiting = false; // files of the same names still in the inbox may be replaced
    bool rowsOnly = false;       // group and complete the rows; write no file and no scratch table
    bool memoFile = true;        // the text file read back into the memo, for a reader who sees it
};

// The request the settings and the open project give for the phases and the job number.
ExportRequest exportRequest(const AppSettings &settings, const QuarvexContext &context, const ProjectContext &project,
                            const QStringList &phaseIds, const QString &jobNumber);

// Refused: a check before the run (job number, short name, row limit, scratch folder) failed.
// FilesWaiting: refused because files of the same names still wait in the inbox.
// NamesInUse: refused because another export is writing files of the same names into the inbox.
enum class ExportStatus { Done, Failed, Cancelled, NothingToExport, Refused, FilesWaiting, NamesInUse };

// One grouped row as the export files hold it.
struct ExportRow {
    int phaseId = 0;
    QString phaseName;
    QString type; // "A" task, "M" material
    QString code;
    QString name;
    double quantity = 0;
    double cost = 0;
    bool operator==(const ExportRow &o) const
    {
        return phaseId == o.phaseId && phaseName == o.phaseName && type == o.type && code == o.code && name == o.name &&
               quantity == o.quantity && cost == o.cost;
    }
};

struct ExportResult {
    ExportStatus status = ExportStatus::Failed;
    QString reason;                // why it failed or was cancelled, in words
    QVector<UserMessage> messages; // what the run has to tell the user, in order
    QString xlsPath;
    QString csvPath;
    QString xlsSha256; // of the files' bytes as they were written, lower-case hex
    QString csvSha256;
    QString inbox; // the inbox folder the run used ("~" resolved)
    QStringList memo;
    QVector<ExportRow> rows; // the rows written, or with rowsOnly grouped; in file order
};

struct StampResult {
    QStringList stamped;  // phases whose every line item was stamped
    QStringList failed;   // phases that ended with an error or were refused
    QStringList messages; // what the user is told of the failures
    bool ok() const { return failed.isEmpty(); }
};

// An export file complete on disk under its temporary name, before it is put in place.
struct WrittenFile {
    QString path;      // its name in the inbox
    QString temporary; // where it is until then
    qint64 size = 0;
    QString sha256; // lower-case hex
};

// What a run tells while it puts its files into the inbox, so that a run cut short there can be
// finished or undone afterwards.
class ExportSteps {
public:
    virtual ~ExportSteps() = default;
    // Both files are complete and on disk under their temporary names, none in place yet; rows:
    // what they hold.
    virtual void filesWritten(const QVector<WrittenFile> &files, const QVector<ExportRow> &rows) = 0;
    // Both files have their names in the inbox, and the folder is on disk.
    virtual void filesPlaced() = 0;
};

// A run's grouping started before the run (ExportRun::groupAhead).
using GroupingAhead = std::future<std::shared_ptr<ExportGrouping>>;

// Writes the files of the request's phases into the inbox; nothing is left in
// the inbox unless the result is Done. runProgress follows the run's rows,
// writerProgress is shown by the two writers and may cancel them, steps hears of the files
// being placed, ahead is the request's grouping started before (taken by the run); any of them
// may be null.
ExportResult runExport(const ExportRequest &request, Progress *runProgress = nullptr,
                       Progress *writerProgress = nullptr, ExportSteps *steps = nullptr,
                       GroupingAhead *ahead = nullptr);

// What recording an export did: the project's done phases as the settings file holds
// them now, or why the file could not be written.
struct RecordedExport {
    QStringList donePhases;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// After a successful export: the ticked phases turn grey, the settings take the
// project's done phases and job number (and the inbox folder the run resolved,
// when it used the stored one), and the settings file is written at once, so
// that a later run knows what was sent even when stamping is interrupted.
// When the file cannot be written the settings keep the new values in memory, so a
// later write (the window's at its close) still records the files now in the inbox.
RecordedExport recordExport(AppSettings &settings, const ExportRequest &request, const ExportResult &result,
                            QVector<PhaseEntry> &phases);

// Stamps the line items of every exported phase as the request's stamp choice says, reading
// the line-item table once and writing it in one pass (LineItemStamper); phasesStamped hears of
// the phases whose items are stamped once they are on disk. The log entries of the progress's status
// lines are written when it ends.
StampResult stampExport(const ExportRequest &request, Progress &progress,
                        const std::function<void(const QStringList &phaseIds)> &phasesStamped = {});
