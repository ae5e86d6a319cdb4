#pragma once

#include <QString>
#include <QTextStream>

// "demo DIR": writes the demo quarvex data folder (three projects and three users) into DIR, a
// new or empty folder, so that a user of the package can try an export at once; prints the
// projects and the next commands. ExitOk, or ExitUsage / ExitFailed after one line on err.
int runDemoCommand(const QString &folder, QTextStream &out, QTextStream &err);
