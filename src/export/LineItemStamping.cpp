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

// Gathers one phase's stamps: every row's, milestone before reference.
class PhaseStamping {
public:
    PhaseStamping(int phaseId, const StampChoice &choice, Progress &progress)
        : m_phaseId(phaseId), m_choice(choice), m_progress(progress)
    {
    }

    // The table is opened when it is not open yet; throws DbError.
    db::RecordPatcher::Changes gather(db::RecordPatcher &table);
    void closingLines();

private:
    int m_phaseId;
    const StampChoice &m_choice;
    Progress &m_progress;
    QString m_column = milestoneColumnName(m_choice.mileIndex);
};

db::RecordPatcher::Changes PhaseStamping::gather(db::RecordPatcher &table)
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
    return changes;
}

void PhaseStamping::closingLines()
{
    m_progress.end(QString());
    if (m_choice.milestone)
        m_progress.status(QStringLiteral("QX logging to ") + m_column);
    if (m_choice.reference)
        m_progress.status(QStringLiteral("QX logging to Reference"));
}

PhaseStamp failedStamp(const db::DbError &e)
{
    return {false, QStringLiteral("DoLogging - Error opening table \r\n") + e.message()};
}

} // namespace

StampChoice stampChoice(const AppSettings &settings)
{
    return {settings.stampMilestone, settings.milestoneIndex, settings.stampReference};
}

QString milestoneColumnName(int mileIndex) { return (QStringLiteral("M") + QString::number(mileIndex + 1)).left(2); }

QString referenceStamp(const QDateTime &when) { return QStringLiteral("Crewmint: ") + stampText(when); }

QString lineItemTableName() { return QStringLiteral("QVEX_PRD.db"); }

LineItemStamper::LineItemStamper(const StampChoice &choice, db::RecordPatcher &lineItems, Progress &progress)
    : m_choice(choice), m_table(lineItems), m_progress(progress)
{
}

bool LineItemStamper::add(int phaseId)
{
    m_stamps.append({true, QString()});
    m_changes.append(db::RecordPatcher::Changes());
    if (!m_choice.any())
        return true;
    PhaseStamping phase(phaseId, m_choice, m_progress);
    if (m_choice.milestone && (m_choice.mileIndex < 0 || m_choice.mileIndex > 7)) {
        m_progress.status(QStringLiteral("Invalid Milestone ") + milestoneColumnName(m_choice.mileIndex));
        m_stamps.last() = {false, QString()};
        return false;
    }
    try {
        m_changes.last() = phase.gather(m_table);
    } catch (const db::DbError &e) {
        m_stamps.last() = failedStamp(e);
    }
    phase.closingLines();
    return m_stamps.last().stamped;
}

// Every phase's stamps go into the table in one write. When that fails (another program changed
// a record, say), nothing was written: each phase is then written by itself, so that only the
// phases the fault lies in fail.
QVector<PhaseStamp> LineItemStamper::write()
{
    QVector<const db::RecordPatcher::Changes *> stamped;
    for (int phase = 0; phase < m_changes.size(); ++phase)
        if (m_stamps.at(phase))
            stamped.append(&m_changes.at(phase));
    try {
        m_table.write(db::RecordPatcher::Changes::joined(stamped));
    } catch (const db::DbError &) {
        writeEachPhase();
    }
    return m_stamps;
}

void LineItemStamper::writeEachPhase()
{
    for (int phase = 0; phase < m_changes.size(); ++phase) {
        if (!m_stamps.at(phase))
            continue;
        try {
            m_table.write(m_changes.at(phase));
        } catch (const db::DbError &e) {
            m_stamps[phase] = failedStamp(e);
        }
    }
}

PhaseStamp stampPhaseLineItems(int phaseId, const StampChoice &choice, const QString &projectPath, Progress &progress)
{
    db::RecordPatcher lineItems(projectPath, lineItemTableName());
    LineItemStamper stamper(choice, lineItems, progress);
    stamper.add(phaseId);
    return stamper.write().first();
}
