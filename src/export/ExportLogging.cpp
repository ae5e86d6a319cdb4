#include "export/ExportLogging.h"

#include "db/DbError.h"
#include "db/Table.h"
#include "platform/LocaleFormat.h"
#include "platform/Progress.h"
#include "platform/Ui.h"
#include "settings/Settings.h"

namespace {

class LoggingRun {
public:
    LoggingRun(unsigned phaseId, const StampChoice &choice, Progress &progress)
        : m_phaseId(phaseId), m_choice(choice), m_progress(progress)
    {
    }

    bool run(const QString &projectPath);

private:
    void stampRows(db::Table &table);
    void stamp(db::Table &table, const QString &field, const QVariant &value);

    unsigned m_phaseId;
    const StampChoice &m_choice;
    Progress &m_progress;
    QString m_column = milestoneColumnName(m_choice.mileIndex);
    int m_count = 0;
};

void LoggingRun::stamp(db::Table &table, const QString &field, const QVariant &value)
{
    try {
        table.edit();
        table.setValue(field, value);
        table.post();
    } catch (const db::DbError &) {
        table.cancel();
        table.close();
        throw;
    }
}

void LoggingRun::stampRows(db::Table &table)
{
    table.open();
    table.first();
    m_count = table.recordCount();
    m_progress.begin(QString(), QString(), m_count);
    for (int i = 1; i <= m_count; ++i) {
        m_progress.step(i, QStringLiteral("Logging item %1\\%2").arg(i).arg(m_count));
        if (m_choice.milestone)
            stamp(table, m_column, 1);
        if (m_choice.reference)
            stamp(table, QStringLiteral("REFERENCE"), referenceStamp(QDateTime::currentDateTime()));
        table.next();
    }
}

bool LoggingRun::run(const QString &projectPath)
{
    if (!m_choice.any())
        return true;
    if (m_choice.milestone && (m_choice.mileIndex < 0 || m_choice.mileIndex > 7)) {
        m_progress.status(QStringLiteral("Invalid Milestone ") + m_column);
        return false;
    }
    db::Table table;
    table.setDatabaseName(projectPath);
    table.setTableName(QStringLiteral("QVEX_PRD.db"));
    table.setFiltered(true);
    table.setFilter(QStringLiteral("Link_Phs=") + QString::number(m_phaseId));
    bool stamped = true;
    try {
        stampRows(table);
    } catch (const db::DbError &e) {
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

QString milestoneColumnName(int mileIndex) { return (QStringLiteral("M") + QString::number(mileIndex + 1)).left(2); }

QString referenceStamp(const QDateTime &when) { return QStringLiteral("Crewmint: ") + stampText(when); }

bool DoLogging(unsigned phaseId, const StampChoice &choice, const QString &projectPath, Progress &progress)
{
    return LoggingRun(phaseId, choice, progress).run(projectPath);
}
