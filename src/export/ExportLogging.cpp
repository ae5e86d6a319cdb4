/*
 * Stamps the line items of one phase. Each record of the line-item table whose Link_Phs is the
 * phase gets a 1 in the chosen milestone column, the reference stamp of the current minute in
 * REFERENCE, or both. The changes are gathered into one list and written in one call. The
 * DoLogging overload given a path opens a RecordPatcher of its own for the one phase, while the
 * other uses a table the caller passes in and may reuse. The progress shows one step per record
 * and ends with status lines that name the columns.
 */
#include "export/ExportLogging.h"

#include "paradox/DbError.h"
#include "platform/LocaleFormat.h"
#include "platform/Progress.h"
#include "platform/Ui.h"
#include "settings/Settings.h"
#include "sql/RecordPatcher.h"

namespace {

// The reference stamp of the present time; it names the minute, so its text is made again
// only when the minute changes.
class ReferenceClock {
public:
    // Compares to the minute, not the instant: calls within the same minute, such as at 10:41:05
    // and 10:41:59, return the same text without formatting it again, and because m_minute starts
    // invalid the first call always formats.
    const QString &now()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime minute(now.date(), QTime(now.time().hour(), now.time().minute()));
        if (minute != m_minute) {
            m_minute = minute;
            m_text = referenceStamp(now);
        }
        return m_text;
    }

private:
    QDateTime m_minute;
    QString m_text;
};

class LoggingRun {
public:
    // m_choice and m_progress are references, so the caller's objects must outlive the run;
    // DoLogging uses the run within a single call.
    LoggingRun(int phaseId, const StampChoice &choice, Progress &progress)
        : m_phaseId(phaseId), m_choice(choice), m_progress(progress)
    {
    }

    // The table is opened when it is not open yet, and closed after a failure.
    bool run(db::RecordPatcher &table);

private:
    void stampRecords(db::RecordPatcher &table);

    int m_phaseId;
    const StampChoice &m_choice;
    Progress &m_progress;
    // This initialiser reads m_choice, which is declared and so initialised before it; moving this
    // member above m_choice would read an uninitialised reference.
    QString m_column = milestoneColumnName(m_choice.mileIndex);
    int m_count = 0;
    ReferenceClock m_clock;
};

// Every row's stamps, milestone before reference, written together.
void LoggingRun::stampRecords(db::RecordPatcher &table)
{
    if (!table.isOpen())
        table.open();
    // Every matching record is collected before anything is written, so the count is known for the
    // progress and the changes go out in a single write.
    const QVector<int> records = table.recordsHolding(QStringLiteral("Link_Phs"), m_phaseId);
    m_count = int(records.size());
    m_progress.begin(QString(), QString(), m_count);
    QVector<db::RecordPatcher::Change> changes;
    // i counts from 1 for the progress text, and records[i - 1] is the record it names; no records
    // leave the list empty and the write below gets no changes.
    for (int i = 1; i <= m_count; ++i) {
        m_progress.step(i, QStringLiteral("Logging item %1\\%2").arg(i).arg(m_count));
        if (m_choice.milestone)
            changes.append({records[i - 1], m_column, 1});
        if (m_choice.reference)
            changes.append({records[i - 1], QStringLiteral("REFERENCE"), m_clock.now()});
    }
    table.write(changes);
}

bool LoggingRun::run(db::RecordPatcher &table)
{
    // With nothing chosen the run succeeds without opening the table or starting the progress.
    if (!m_choice.any())
        return true;
    // The milestone columns are M1 to M8, so an index outside 0 to 7 fails before the table is
    // opened; the status names the column it would have made, such as "M0" for -1.
    if (m_choice.milestone && (m_choice.mileIndex < 0 || m_choice.mileIndex > 7)) {
        m_progress.status(QStringLiteral("Invalid Milestone ") + m_column);
        return false;
    }
    bool stamped = true;
    try {
        stampRecords(table);
    } catch (const db::DbError &e) {
        table.close();
        Ui::current().inform(QStringLiteral("DoLogging - Error opening table \r\n") + e.message());
        stamped = false;
    }
    m_progress.end(QString());
    if (m_choice.milestone)
        m_progress.status(QStringLiteral("QX logging to ") + m_column);
    if (m_choice.reference)
        m_progress.status(QStringLiteral("QX logging to Reference"));
    return stamped;
}

} // namespace

StampChoice stampChoiceFromSettings() { return {AppRec.INCMILELOG, AppRec.MILEINDEX, AppRec.INCREFLOG}; }

// Index 0 gives "M1" and 7 gives "M8".
QString milestoneColumnName(int mileIndex) { return (QStringLiteral("M") + QString::number(mileIndex + 1)).left(2); }

QString referenceStamp(const QDateTime &when) { return QStringLiteral("Crewmint: ") + stampText(when); }

QString lineItemTableName() { return QStringLiteral("QVEX_PRD.db"); }

bool DoLogging(int phaseId, const StampChoice &choice, db::RecordPatcher &lineItems, Progress &progress)
{
    return LoggingRun(phaseId, choice, progress).run(lineItems);
}

bool DoLogging(int phaseId, const StampChoice &choice, const QString &projectPath, Progress &progress)
{
    // The table is opened for this one phase and closed with the RecordPatcher when the call
    // returns.
    db::RecordPatcher lineItems(projectPath, lineItemTableName());
    return DoLogging(phaseId, choice, lineItems, progress);
}
