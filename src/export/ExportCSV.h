#pragma once

// The export run: the grouped task and material rows of the ticked phases go
// into tmpCrew.db in the scratch folder, get their job number, job
// description and code, and are written into the inbox as <short>_<job>.xls
// and .csv. The export dialog shows it; the command line runs it without a
// window. Messages go through the Ui seam.

#include "export/ExportJob.h"
#include "export/ExportQueries.h"

#include <QString>
#include <QStringList>

class Progress;

class TExportRun {
public:
    // runProgress follows the rows being completed, writerProgress is shown by
    // the two writers while they write; neither is owned, either may be null.
    explicit TExportRun(ExportRequest request, Progress *runProgress = nullptr, Progress *writerProgress = nullptr);
    ~TExportRun(); // removes tmpCrew.db
    TExportRun(const TExportRun &) = delete;
    TExportRun &operator=(const TExportRun &) = delete;

    void Run();
    // What the last run did.
    ExportResult result() const;

    void BuildTaskList();
    void BuildMaterialList();
    void removeExportTable();

    // Set true at the start of a run, false by every failure.
    bool ExportOk = true;
    QString Caption = QStringLiteral("Exporting -");
    QStringList Memo;
    // The two files of the last successful run.
    QString XlsFileName;
    QString CsvFileName;
    // The inbox folder of the last run, "~" resolved.
    QString Inbox;

    static QString tableName() { return QStringLiteral("tmpCrew.db"); }

private:
    void buildList(GroupKind kind, int level, bool append);
    bool exportTableExists() const;
    void restructureJobFields();
    void fillRows(const QString &jobNumber);
    void prepareInbox();
    bool writeFiles(const QString &baseName);
    bool readBackCsv();
    void addSummary();
    void abort(const QString &message);
    void removeWrittenFiles();
    QString scratchFolder() const { return m_request.scratchFolder; }

    ExportRequest m_request;
    Progress *m_runProgress;
    Progress *m_writerProgress;
    bool m_cancelled = false;
    QString m_failure;
    int m_codePage = 1252;
    QStringList m_written;
};

// Why a job number or a project short name cannot name the export files; empty when they can.
QString exportNameProblem(const QString &jobNumber, const QString &projectShort);
