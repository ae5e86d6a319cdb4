#pragma once

#include "platform/AppLocations.h"

#include <QString>

// The diagnostic log DEBUG.LOG (debugLogPath()): one entry per call,
// "<date time> [<main thread id>]  <message>", CR LF line ends, UTF-8, at most
// 500 entries. Each entry (or each batch of entries, see DebugLogBatch) is a
// locked read-add-write of the file (parallel runs take turns), written through SafeFile, in place when only the file
// is writable. A failed write leaves the file as it was and switches the log off for the rest of the run.

// Process-wide switch; true after a failed write.
extern bool DebugLogOff;

// Appends one entry. Never fails, never shows anything.
void debugLog(const QString &msg);

// While one lives, debugLog keeps its entries, each with the time it was made, and the
// outermost one writes them all when it ends, in one locked write: many entries of one run
// cost one rewrite of the file.
class DebugLogBatch {
public:
    DebugLogBatch();
    ~DebugLogBatch();
    DebugLogBatch(const DebugLogBatch &) = delete;
    DebugLogBatch &operator=(const DebugLogBatch &) = delete;
};
// Logs fileName (relative to the settings folder) and then one line about it,
// "<path>: <size> bytes, <what>", when the file exists. Only a summary, so a
// large file cannot push the run's own entries out of the log.
void debugLogFile(const QString &fileName, const QString &what);
