#pragma once

// Stamping the line items of one exported phase in the
// project's QVEX_PRD.db: milestone M<index+1> set to 1, the reference field
// set to "Crewmint: " and the date, or both. The records are rewritten in
// place, those that lie together with one write; rows stamped before a
// failure keep their stamps.

#include <QDateTime>
#include <QString>

class Progress;
struct AppSettings;

namespace db {
class RecordPatcher;
}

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
// The same on the project's line-item table kept for several phases: opened on first use, read once and
// kept in step with the stamps; closed after a failure, so the next phase reads it again.
PhaseStamp stampPhaseLineItems(int phaseId, const StampChoice &choice, db::RecordPatcher &lineItems,
                               Progress &progress);

// "M" and the index plus one, cut to two characters: 0 gives "M1", 9 gives "M1".
QString milestoneColumnName(int mileIndex);

QString referenceStamp(const QDateTime &when);
