/*
 * Finishes or undoes export runs the history still shows as running, and restamps runs whose
 * stamping stopped. recoverInterruptedRuns skips runs whose process lives on or whose names are
 * busy, then re-reads each one. Each still running is handed to RunCompletion, which continues
 * from its saved step. Messages are logged and collected in the RunRecovery, and runs whose phases
 * get recorded are returned in recorded. restampRun stamps the unstamped phases of a done run with
 * the choice its stamped field names, saving after each batch.
 */
#include "export/RunRecovery.h"

#include "env/DebugLog.h"
#include "export/ExportRun.h"
#include "paradox/DbError.h"
#include "platform/Folders.h"
#include "platform/NameClaim.h"
#include "platform/ProcessList.h"
#include "platform/SafeFile.h"
#include "settings/Settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A regular file under the name (not a link) whose bytes have the SHA-256.
bool fileHolds(const QString &path, const QString &sha256)
{
    const QFileInfo info(path);
    // An empty path, a link or a non-file never counts; the match is exact, so the recorded sum
    // must be the lowercase hex that toHex gives.
    if (path.isEmpty() || info.isSymLink() || !info.isFile())
        return false;
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) &&
           QString::fromLatin1(hash.result().toHex()) == sha256;
}

// "none" stands in the message for an empty list.
QString phaseIdsText(const QStringList &ids) { return ids.isEmpty() ? QStringLiteral("none") : ids.join(", "); }

// stamped false gives the phases still to be stamped, true those already stamped.
QStringList phaseIds(const QVector<HistoryPhase> &phases, bool stamped)
{
    QStringList ids;
    for (const HistoryPhase &phase : phases)
        if (phase.stamped == stamped)
            ids << QString::number(phase.id);
    return ids;
}

// Completes one run on its own copy of the record, with its own history handle; messages and
// recorded runs go into the shared RunRecovery.
class RunCompletion {
public:
    RunCompletion(const QString &historyFile, HistoryRun run, RunRecovery &recovery)
        : m_history(historyFile), m_run(std::move(run)), m_recovery(recovery)
    {
    }
    void complete();

private:
    QStringList fileNames() const { return exportFilePaths(m_run.inbox, m_run.projectShort, m_run.jobNumber); }
    bool finishPlacing();
    void removeTemporaries();
    bool recordPhases();
    void end(const QString &status, const QString &reason);
    void tell(const QString &text);

    ExportHistory m_history;
    HistoryRun m_run;
    RunRecovery &m_recovery;
};

void RunCompletion::tell(const QString &text)
{
    // E.g. run 7 of "Site" with job 12: Export run 7 of "Site" (job 12): followed by the text.
    const QString message = QStringLiteral("Export run %1 of \"%2\" (job %3): %4")
                                .arg(m_run.id)
                                .arg(m_run.projectTitle, m_run.jobNumber, text);
    debugLog(message);
    m_recovery.messages << message;
}

// A file whose temporary file is gone was put in place (and may have been taken by Crewmint
// since). Once one is in place the others follow; with none in place the run is undone.
bool RunCompletion::finishPlacing()
{
    const auto placed = [](const HistoryFile &file) {
        return fileHolds(file.path, file.sha256) || !QFileInfo::exists(file.temporary);
    };
    // With no file placed the caller treats the run as only started, and it is undone.
    if (std::none_of(m_run.files.begin(), m_run.files.end(), placed))
        return false;
    for (HistoryFile &file : m_run.files) {
        // A file already placed is left alone; a failed rename throws with the errno text, and
        // files renamed before it stay in place.
        if (!placed(file) &&
            ::rename(QFile::encodeName(file.temporary).constData(), QFile::encodeName(file.path).constData()) != 0)
            throw db::DbError(QStringLiteral("cannot put %1 in place as %2: %3")
                                  .arg(file.temporary, file.path, QString::fromLocal8Bit(std::strerror(errno))));
        file.temporary.clear();
    }
    // Synced after all renames so the new names survive a power cut before the record says placed.
    syncFolder(m_run.inbox);
    return true;
}

void RunCompletion::removeTemporaries()
{
    QStringList names;
    for (const QString &path : fileNames())
        names << QFileInfo(path).fileName();
    // Only temporaries of this run's export names are removed; clearing files, rows and totals
    // makes the final save hold none.
    removeAbandonedTemporaries(m_run.inbox, names);
    m_run.files.clear();
    m_run.rows.clear();
    m_run.totals.clear();
}

bool RunCompletion::recordPhases()
{
    QStringList ids;
    for (const HistoryPhase &phase : m_run.phases)
        ids << QString::number(phase.id);
    const QString error = addDonePhases(m_run.projectShort, ids, m_run.jobNumber);
    // The run is not ended, so its record stays running and a later recovery tries to record it
    // again.
    if (!error.isEmpty()) {
        tell(QStringLiteral("its files are in the inbox, but its phases could not be recorded as sent: ") + error);
        return false;
    }
    // The copy passed here is what execute merges into the open project's done phases.
    m_recovery.recorded.append(m_run);
    return true;
}

void RunCompletion::end(const QString &status, const QString &reason)
{
    m_run.status = status;
    m_run.reason = reason;
    m_run.process.clear();
    m_run.step.clear();
    m_run.ended = QDateTime::currentDateTimeUtc();
    QStringList messages;
    m_history.save(m_run, messages); // with the rows as they are now: none for a run undone
    m_recovery.messages += messages;
    tell(reason);
}

void RunCompletion::complete()
{
    // A local copy: m_run.step keeps the saved step so the done message can tell whether placing
    // was finished here.
    QString step = m_run.step;
    try {
        if (step == QLatin1String("written"))
            step = finishPlacing() ? QStringLiteral("placed") : QStringLiteral("started");
    } catch (const db::DbError &e) {
        // Returns without saving, so the record stays at written and a later recovery retries the
        // placing.
        tell(QStringLiteral("it was cut short while its files were put into the inbox, and ") + e.message());
        return;
    }
    if (step == QLatin1String("placed")) {
        if (!recordPhases())
            return;
        const QString how = m_run.step == QLatin1String("written")
                                ? QStringLiteral("while its files were put into the inbox; a later run put them in "
                                                 "place and")
                                : QStringLiteral("after its files were put into the inbox; a later run");
        end(QStringLiteral("done"), QStringLiteral("cut short %1 recorded its phases (%2) as sent")
                                        .arg(how, phaseIdsText(phaseIds(m_run.phases, false))));
    } else if (step == QLatin1String("recorded")) {
        // A plain done when nothing was to be stamped or every phase got stamped; otherwise the
        // message names both lists and the restamp command with this run's id.
        const QStringList unstamped = phaseIds(m_run.phases, false);
        if (m_run.stampedField.isEmpty() || unstamped.isEmpty())
            end(QStringLiteral("done"), QStringLiteral("cut short after its phases were recorded as sent"));
        else
            end(QStringLiteral("done"),
                QStringLiteral("cut short while stamping %1: phases stamped: %2; not stamped: %3; "
                               "'tocrewmint-cli restamp %4' stamps them")
                    .arg(m_run.stampedField, phaseIdsText(phaseIds(m_run.phases, true)), phaseIdsText(unstamped))
                    .arg(m_run.id));
    } else {
        // Any other step, including started and a placing that found no file in place.
        removeTemporaries();
        end(QStringLiteral("interrupted"),
            QStringLiteral("cut short before its files were complete; nothing was sent"));
    }
}

} // namespace

RunRecovery recoverInterruptedRuns(const QString &historyFile)
{
    RunRecovery recovery;
    try {
        const ExportHistory history(historyFile);
        for (const HistoryRun &found : history.unfinishedRuns()) {
            // A run whose process is still alive is still running, not cut short.
            if (!processTagEnded(found.process))
                continue;
            // Claimed by the first export file name, as execute claims it; held through this
            // iteration.
            const NameClaim claim(
                exportClaimFile(exportFilePaths(found.inbox, found.projectShort, found.jobNumber).first()));
            if (claim.state() == NameClaim::State::Busy)
                continue; // another program works on these names now, or finishes the run itself
            // Re-read after claiming, since the run's owner may have finished it meanwhile; only a
            // record still running is completed.
            HistoryRun run = history.run(found.id); // as it is now that the names are ours
            if (run.status == QLatin1String("running"))
                RunCompletion(historyFile, run, recovery).complete();
        }
    } catch (const db::DbError &e) {
        // A history that cannot be read is reported by whoever reads or writes it next.
        debugLog(QStringLiteral("Runs cut short could not be looked for: ") + e.message());
    }
    return recovery;
}

namespace {

// The stamp choice a run's stamped field names: "M1".."M8", "REFERENCE", or both joined by "+".
StampChoice stampChoiceOf(const QString &field)
{
    StampChoice choice;
    // E.g. "M3+REFERENCE" gives milestone index 2 and reference; empty parts between "+" are
    // skipped.
    for (const QString &part : field.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("REFERENCE"))
            choice.reference = true;
        else if (part.startsWith(QLatin1Char('M'))) {
            choice.milestone = true;
            choice.mileIndex = part.mid(1).toInt() - 1;
        }
    }
    return choice;
}

} // namespace

Restamp restampRun(const QString &historyFile, qint64 runId, Progress &progress)
{
    Restamp restamp;
    ExportHistory history(historyFile);
    try {
        // A history that cannot be read is returned as the error, with nothing stamped.
        restamp.run = history.run(runId);
    } catch (const db::DbError &e) {
        restamp.error = e.message();
        return restamp;
    }
    HistoryRun &run = restamp.run;
    restamp.phaseIds = phaseIds(run.phases, false);
    // The checks go in order: run missing, run not done or without a stamped field, then no phase
    // left to stamp.
    if (run.id == 0)
        restamp.error =
            QStringLiteral("There is no export run %1 in the export history %2").arg(runId).arg(historyFile);
    else if (run.status != QLatin1String("done") || run.stampedField.isEmpty())
        restamp.error =
            QStringLiteral("Export run %1 did not stamp its line items (status %2)").arg(runId).arg(run.status);
    else if (restamp.phaseIds.isEmpty())
        restamp.error = QStringLiteral("Export run %1 stamped all its phases already").arg(runId);
    if (!restamp.error.isEmpty())
        return restamp;
    // The request carries only what stamping reads: project folder, the unstamped phase ids and
    // the stamp choice.
    ExportRequest request;
    request.projectPath = run.projectFolder;
    request.phaseIds = restamp.phaseIds;
    request.stamp = stampChoiceOf(run.stampedField);
    // Each stamped batch is marked and saved deferred, so the record follows the stamping as it
    // goes.
    restamp.stamps = stampExport(request, progress, [&](const QStringList &ids) {
        markStamped(run, ids);
        history.save(run, restamp.historyMessages, ExportHistory::Rows::Keep, ExportHistory::Durability::Deferred);
    });
    // Only when some phase got stamped: the reason gets e.g. "; phases 3, 4 stamped afterwards",
    // with a forced save.
    if (!restamp.stamps.stamped.isEmpty()) {
        run.reason += QStringLiteral("; phases %1 stamped afterwards").arg(restamp.stamps.stamped.join(", "));
        history.save(run, restamp.historyMessages, ExportHistory::Rows::Keep);
    }
    return restamp;
}
