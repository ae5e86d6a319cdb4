#include "export/RunJournal.h"

// Only two saves force the history to disk: the files written (before the first rename, so that
// the record of what is to be put in place outlives a power cut) and the end. Each forced save
// takes the deferred ones before it along; a killed process loses none.
RunJournal::RunJournal(QString historyFile, HistoryRun run) : m_history(std::move(historyFile)), m_run(std::move(run))
{
    save(ExportHistory::Rows::Keep, ExportHistory::Durability::Deferred);
}

void RunJournal::save(ExportHistory::Rows rows, ExportHistory::Durability durability)
{
    QStringList messages;
    const qint64 id = m_history.save(m_run, messages, m_run.id > 0 ? rows : ExportHistory::Rows::Write, durability);
    if (id > 0)
        m_run.id = id;
    for (const QString &message : messages)
        if (!m_messages.contains(message))
            m_messages << message;
}

void RunJournal::filesWritten(const QVector<WrittenFile> &files, const QVector<ExportRow> &rows)
{
    addFilesToHistoryRun(m_run, files, rows);
    m_run.step = QStringLiteral("written");
    save(ExportHistory::Rows::Write);
}

void RunJournal::filesPlaced()
{
    for (HistoryFile &file : m_run.files)
        file.temporary.clear();
    m_run.step = QStringLiteral("placed");
    save(ExportHistory::Rows::Keep, ExportHistory::Durability::Deferred);
}

void RunJournal::phasesRecorded(const StampChoice &choice)
{
    addStampsToHistoryRun(m_run, choice, StampResult());
    m_run.step = QStringLiteral("recorded");
    save(ExportHistory::Rows::Keep, ExportHistory::Durability::Deferred);
}

void RunJournal::phasesStamped(const QStringList &phaseIds)
{
    markStamped(m_run, phaseIds);
    save(ExportHistory::Rows::Keep, ExportHistory::Durability::Deferred);
}

void RunJournal::finish(const ExportResult &result, const QString &recordError, const StampChoice &stamped,
                        const StampResult &stamps)
{
    const QVector<ExportRow> rows = m_run.rows;
    const QString process = m_run.process;
    finishHistoryRun(m_run, result);
    addStampsToHistoryRun(m_run, stamped, stamps);
    if (result.status == ExportStatus::Done && !recordError.isEmpty()) {
        m_run.status = QStringLiteral("running");
        m_run.process = process;
        m_run.step = QStringLiteral("placed");
        m_run.reason = QStringLiteral("its phases could not be recorded: ") + recordError.simplified();
    }
    save(rows == m_run.rows ? ExportHistory::Rows::Keep : ExportHistory::Rows::Write);
}
