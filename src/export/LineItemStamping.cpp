#include "export/LineItemStamping.h"

#include "paradox/DbError.h"
#include "platform/LocaleFormat.h"
#include "platform/Progress.h"
#include "settings/Settings.h"
#include "sql/RecordPatcher.h"

namespace {

// The reference stamp of the present time as a value of the changes. The stamp names the
// minute, so a new value is made only when the minute changes; time zones differ from UTC by
// whole minutes, so the minute of the clock tells.
class ReferenceStamps {
public:
    explicit ReferenceStamps(db::RecordPatcher::Changes &changes) : m_changes(changes) {}
    int now()
    {
        const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
        const qint64 minute = msecs / msecsPerMinute;
        if (m_value < 0 || minute != m_minute) {
            m_minute = minute;
            m_value =
                m_changes.addValue(QStringLiteral("REFERENCE"), referenceStamp(QDateTime::fromMSecsSinceEpoch(msecs)));
        }
        return m_value;
    }

private:
    static constexpr qint64 msecsPerMinute = 60 * 1000;
    db::RecordPatcher::Changes &m_changes;
    qint64 m_minute = 0;
    int m_value = -1;
};

class PhaseStamping {
public:
    PhaseStamping(int phaseId, const StampChoice &choice, Progress &progress)
        : m_phaseId(phaseId), m_choice(choice), m_progress(progress)
    {
    }

    // The table is opened when it is not open yet, and closed after a failure.
    PhaseStamp run(db::RecordPatcher &table);

private:
    void stampRecords(db::RecordPatcher &table);

    int m_phaseId;
    const StampChoice &m_choice;
    Progress &m_progress;
    QString m_column = milestoneColumnName(m_choice.mileIndex);
};

// Every row's stamps, milestone before reference, written together.
void PhaseStamping::stampRecords(db::RecordPatcher &table)
{
    if (!table.isOpen())
        table.open();
    const QVector<int> records = table.recordsHolding(QStringLiteral("Link_Phs"), m_phaseId);
    const int count = int(records.size());
    m_progress.begin(QString(), QString(), count);
    const bool showsItems = m_progress.showsStepStatus();
    db::RecordPatcher::Changes changes;
    const int milestone = m_choice.milestone ? changes.addValue(m_column, 1) : -1;
    ReferenceStamps reference(changes);
    for (int i = 1; i <= count; ++i) {
        m_progress.step(i, showsItems ? QStringLiteral("Logging item %1\\%2").arg(i).arg(count) : QString());
        if (m_choice.milestone)
            changes.set(records[i - 1], milestone);
        if (m_choice.reference)
            changes.set(records[i - 1], reference.now());
    }
    table.write(changes);
}

PhaseStamp PhaseStamping::run(db::RecordPatcher &table)
{
    if (!m_choice.any())
        return {true, QString()};
    if (m_choice.milestone && (m_choice.mileIndex < 0 || m_choice.mileIndex > 7)) {
        m_progress.status(QStringLiteral("Invalid Milestone ") + m_column);
        return {false, QString()};
    }
    PhaseStamp stamp{true, QString()};
    try {
        stampRecords(table);
    } catch (const db::DbError &e) {
        table.close();
        stamp = {false, QStringLiteral("DoLogging - Error opening table \r\n") + e.message()};
    }
    m_progress.end(QString());
    if (m_choice.milestone)
        m_progress.status(QStringLiteral("QX logging to ") + m_column);
    if (m_choice.reference)
        m_progress.status(QStringLiteral("QX logging to Reference"));
    return stamp;
}

} // namespace

StampChoice stampChoice(const AppSettings &settings)
{
    return {settings.stampMilestone, settings.milestoneIndex, settings.stampReference};
}

QString milestoneColumnName(int mileIndex) { return (QStringLiteral("M") + QString::number(mileIndex + 1)).left(2); }

QString referenceStamp(const QDateTime &when) { return QStringLiteral("Crewmint: ") + stampText(when); }

QString lineItemTableName() { return QStringLiteral("QVEX_PRD.db"); }

PhaseStamp stampPhaseLineItems(int phaseId, const StampChoice &choice, db::RecordPatcher &lineItems, Progress &progress)
{
    return PhaseStamping(phaseId, choice, progress).run(lineItems);
}

PhaseStamp stampPhaseLineItems(int phaseId, const StampChoice &choice, const QString &projectPath, Progress &progress)
{
    db::RecordPatcher lineItems(projectPath, lineItemTableName());
    return stampPhaseLineItems(phaseId, choice, lineItems, progress);
}
