#pragma once

#include <QString>
#include <QTextStream>
#include <QVector>

struct CliSession;

// "changes TITLE [--phase ID ...] [--json]": for each phase (every exported phase when none
// is given) the rows added, removed and changed since its last done export, as
// tab-separated lines or as one JSON document.
int runChangesCommand(CliSession &session, const QString &title, const QVector<int> &phaseIds, bool json,
                      QTextStream &out, QTextStream &err);
