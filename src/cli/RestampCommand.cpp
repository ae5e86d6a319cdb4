/*
 * Implements the restamp command. It parses the run number, hands it to restampRun with a progress
 * object that sends status lines to the debug log, relays every message on standard error, then
 * reports the phases that were stamped and fails if any phase could not be stamped. The exit
 * status tells a missing run (ExitNotFound) from a failed restamp (ExitFailed).
 */
#include "cli/RestampCommand.h"

#include "cli/CliProject.h"
#include "cli/CliUi.h"
#include "env/DebugLog.h"
#include "export/ExportHistory.h"
#include "export/RunRecovery.h"
#include "platform/Progress.h"

namespace {
// Stamping's status lines go to the log, as in an export.
class LoggedProgress : public NullProgress {
public:
    void status(const QString &text) override { debugLog(text); }
};
} // namespace

int runRestampCommand(const QString &runId, QTextStream &out, QTextStream &err)
{
    bool isNumber = false;
    const qint64 id = runId.toLongLong(&isNumber);
    // Text that is not a number, as well as 0 and negative numbers, is refused as a usage error
    // before the history file is touched.
    if (!isNumber || id <= 0)
        return cliFailure(err, ExitUsage,
                          QStringLiteral("restamp needs the number of an export run, not \"%1\"").arg(runId));
    LoggedProgress progress;
    const Restamp restamp = restampRun(historyFilePath(), id, progress);
    // History messages come first, then stamping messages, all on standard error.
    for (const QString &message : restamp.historyMessages + restamp.stamps.messages)
        err << cliMessageLine(message) << Qt::endl;
    if (!restamp.error.isEmpty())
        return cliFailure(err, restamp.run.id == 0 ? ExitNotFound : ExitFailed, restamp.error);
    // The phases that were stamped are printed even when others failed, so a partial restamp still
    // reports what it changed.
    if (!restamp.stamps.stamped.isEmpty())
        out << QStringLiteral("export run %1: phases %2 stamped in %3")
                   .arg(id)
                   .arg(restamp.stamps.stamped.join(QStringLiteral(", ")), restamp.run.stampedField)
            << '\n';
    if (!restamp.stamps.ok())
        return cliFailure(err, ExitFailed,
                          QStringLiteral("export run %1: phases %2 could not be stamped")
                              .arg(id)
                              .arg(restamp.stamps.failed.join(QStringLiteral(", "))));
    return ExitOk;
}
