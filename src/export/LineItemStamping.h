#pragma once

// Stamping the line items of exported phases in the project's QVEX_PRD.db:
// milestone M<index+1> set to 1, the reference field set to "Crewmint: " and
// the date, or both. The records are rewritten in place, those that lie
// together with one write.

#include "sql/RecordPatcher.h"

#include <QDateTime>
#include <QString>
#include <QVector>

class Progress;
struct AppSettings;

// What to stamp (keys INCMILELOG, MILEINDEX and INCREFLOG of the settings).
struct StampChoice {
    bool milestone = false;
    int mileIndex = 0; // 0..7 for M1..M8
    bool reference = false;
    bool any() const { return milestone || reference; }
};

// The stamp choice of the settings.
StampChoice stampChoice(const AppSettings &settings);

// What stamping one phase did; message: what the user is told when the table failed.
struct PhaseStamp {
    bool stamped = false;
    QString message;
    explicit operator bool() const { return stamped; }
};

// Stamps the phase's line items in projectPath. The progress follows the rows
// ("Logging item i\n", when it shows step texts); its status() gets the closing
// lines. Not stamped when the table could not be opened or a row could not be stamped
// (with the message) or the milestone index is invalid.
PhaseStamp stampPhaseLineItems(int phaseId, const StampChoice &choice, const QString &projectPath, Progress &progress);

// The line-item table's file name in a project folder.
QString lineItemTableName();

// Stamps the line items of several phases in the project's line-item table, opened on first
// use and read once: each phase's stamps are gathered as stampPhaseLineItems shows them, then
// all are written in one pass over the table, each record once, with one sync. A phase's
// stamps are written whole or not at all.
class LineItemStamper {
public:
    LineItemStamper(const StampChoice &choice, db::RecordPatcher &lineItems, Progress &progress);
    // Gathers the phase's stamps; false when it cannot be stamped (write() tells why).
    bool add(int phaseId);
    // Writes the stamps gathered; what each phase added came to, in the order added.
    QVector<PhaseStamp> write();

private:
    void writeEachPhase();

    StampChoice m_choice;
    db::RecordPatcher &m_table;
    Progress &m_progress;
    QVector<PhaseStamp> m_stamps;
    QVector<db::RecordPatcher::Changes> m_changes;
};

// "M" and the index plus one, cut to two characters: 0 gives "M1", 9 gives "M1".
QString milestoneColumnName(int mileIndex);

QString referenceStamp(const QDateTime &when);
