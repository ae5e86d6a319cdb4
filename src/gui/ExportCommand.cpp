#include "gui/ExportCommand.h"

#include "env/QuarvexRec.h"
#include "export/ExportHistory.h"
#include "export/ExportRun.h"
#include "gui/ExportRunDialog.h"
#include "platform/Progress.h"
#include "platform/Ui.h"

namespace {

// Stamping's progress as the command's signals.
class StampProgress : public Progress {
public:
    explicit StampProgress(TExportCommand &command) : m_command(command) {}
    void begin(const QString &, const QString &, int maximum) override { emit m_command.progressRange(maximum); }
    void step(int position, const QString &text) override
    {
        emit m_command.progressValue(position);
        emit m_command.statusText(text);
    }
    bool cancelled() const override { return false; }
    void end(const QString &) override { emit m_command.progressValue(0); }
    void status(const QString &text) override { emit m_command.statusText(text); }

private:
    TExportCommand &m_command;
};

QString stampQuestion(const ExportRequest &request)
{
    const int index = request.stamp.mileIndex + 1;
    const QString caption = index >= 1 && index <= 8 ? QuarvexRec.Labels.Mile.at(index) : QString();
    return QStringLiteral("Write logging to quarvex Milestone ") + caption + QStringLiteral("/Reference for Phases(") +
           QString::number(request.phaseIds.size()) + QStringLiteral(")?");
}

// Files of the request's names that Crewmint has not taken yet are replaced only when the
// user says so; false leaves everything as it was.
bool mayReplaceWaitingFiles(ExportRequest &request)
{
    const QStringList waiting = waitingExportFiles(request);
    if (waiting.isEmpty())
        return true;
    const QString question = waitingFilesProblem(waiting) + QStringLiteral("\n\nReplace them?");
    request.replaceWaiting = Ui::current().confirm(question) == Ui::Answer::Yes;
    return request.replaceWaiting;
}

} // namespace

TExportCommand::TExportCommand(ExportRunDialog &dialog, QObject *parent) : QObject(parent), m_dialog(dialog) {}

bool TExportCommand::run(ExportRequest request, QVector<PhaseEntry> phases)
{
    if (!mayReplaceWaitingFiles(request)) {
        emit statusText(QStringLiteral("Project export Aborted"));
        return false;
    }
    HistoryRun history = startHistoryRun(request, phases);
    m_dialog.setRequest(request);
    Ui::current().showModal(&m_dialog);
    const ExportResult &result = m_dialog.exportResult();
    finishHistoryRun(history, result);
    if (result.status != ExportStatus::Done) {
        emit statusText(QStringLiteral("Project export Aborted"));
        recordHistory(history);
        return false;
    }
    recordExport(request, result, phases);
    emit phasesRecorded(phases);
    if (request.stamp.any() && Ui::current().confirm(stampQuestion(request)) == Ui::Answer::Yes) {
        StampProgress progress(*this);
        addStampsToHistoryRun(history, request.stamp, stampExport(request, progress));
    }
    emit statusText(QStringLiteral("Project exported to ") + result.inbox + QLatin1Char('/') + request.projectShort +
                    QLatin1Char('_') + request.jobNumber);
    recordHistory(history);
    return true;
}

void TExportCommand::recordHistory(const HistoryRun &run)
{
    for (const QString &message : ExportHistory(historyFilePath()).record(run))
        emit statusText(message);
}
