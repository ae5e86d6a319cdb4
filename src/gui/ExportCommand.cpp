/*
 * Adapts the export workflow to the windows. WindowFrontEnd answers the workflow's questions with
 * message boxes and passes its news on as TExportCommand signals, while StampProgress turns
 * stamping progress into progress and status signals. run builds a workflow for one request and
 * lets it show the export dialog modally through a callback. Afterwards it reports refusals,
 * recording errors, stamp messages and history messages, and sets the status text. m_busy stays
 * true for the whole of run.
 */
#include "gui/ExportCommand.h"

#include "env/QuarvexContext.h"
#include "export/ExportRun.h"
#include "export/ExportWorkflow.h"
#include "gui/ExportRunDialog.h"
#include "platform/Progress.h"
#include "platform/Ui.h"

#include <QScopedValueRollback>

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
    // Stamping cannot be cancelled from the status bar.
    bool cancelled() const override { return false; }
    // Ending puts the progress bar back to position 0.
    void end(const QString &) override { emit m_command.progressValue(0); }
    void status(const QString &text) override { emit m_command.statusText(text); }

private:
    TExportCommand &m_command;
};

QString stampQuestion(const ExportRequest &request, const QuarvexLabels &labels)
{
    // mileIndex counts from 0 while the labels' Mile list is read from 1, so mileIndex 2 reads
    // labels.Mile.at(3). A result outside 1..8 gives an empty caption instead of an out-of-range
    // read.
    const int index = request.stamp.mileIndex + 1;
    const QString caption = index >= 1 && index <= 8 ? labels.Mile.at(index) : QString();
    // Example: a caption "Design" and three phases give "...Milestone Design/Reference for
    // Phases(3)?".
    return QStringLiteral("Write logging to quarvex Milestone ") + caption + QStringLiteral("/Reference for Phases(") +
           QString::number(request.phaseIds.size()) + QStringLiteral(")?");
}

// The workflow's questions as message boxes, its news as the command's signals.
class WindowFrontEnd : public ExportFrontEnd {
public:
    WindowFrontEnd(TExportCommand &command, const QuarvexLabels &labels)
        : m_command(command), m_labels(labels), m_progress(command)
    {
    }
    bool replaceWaitingFiles(const QStringList &files) override
    {
        const QString question = waitingFilesProblem(files) +
                                 QStringLiteral("\n\nReplace them? (No keeps them: export under another job number.)");
        // Only Yes replaces the files; every other answer gives false.
        return Ui::current().confirmDestructive(question) == Ui::Answer::Yes;
    }
    void exportRecorded(const ExportResult &, const QVector<PhaseEntry> &phases) override
    {
        // The export result itself is not used; only the recorded phases go out through the
        // signal.
        emit m_command.phasesRecorded(phases);
    }
    bool stampLineItems(const ExportRequest &request) override
    {
        return Ui::current().confirm(stampQuestion(request, m_labels)) == Ui::Answer::Yes;
    }
    Progress &stampProgress() override { return m_progress; }

private:
    TExportCommand &m_command;
    const QuarvexLabels &m_labels;
    StampProgress m_progress;
};

} // namespace

TExportCommand::TExportCommand(ExportRunDialog &dialog, AppSettings &settings, QObject *parent)
    : QObject(parent), m_dialog(dialog), m_settings(settings)
{
}

bool TExportCommand::run(const ExportRequest &request, const QVector<PhaseEntry> &phases, const QuarvexLabels &labels)
{
    // The rollback restores the previous value on every return path.
    const QScopedValueRollback<bool> busy(m_busy, true);
    WindowFrontEnd frontEnd(*this, labels);
    ExportWorkflow workflow(request, phases, m_settings, frontEnd);
    bool shown = false;
    // The workflow calls this only when it reaches the dialog, and shown records whether it did.
    const ExportOutcome outcome = workflow.execute([&](const ExportRequest &asked, ExportSteps &steps) {
        shown = true;
        m_dialog.setRequest(asked, &steps);
        Ui::current().showModal(&m_dialog);
        // The second call passes no steps, so the dialog drops the steps that belong to this run's
        // workflow.
        m_dialog.setRequest(asked);
        return m_dialog.exportResult();
    });
    // A refusal before the run (names another export is writing) is told here; files the user
    // chose to keep need no word.
    if (!shown && outcome.result.status != ExportStatus::FilesWaiting)
        tellRunMessages(request, outcome.result);
    // A failure to record the phases is shown as an error even when the export itself finished.
    if (!outcome.recorded.ok())
        Ui::current().error(outcome.recorded.error);
    for (const QString &message : outcome.stamps.messages)
        Ui::current().inform(message);
    // Example: inbox "/in", project short name "ABC" and job "42" give "Project exported to
    // /in/ABC_42".
    if (outcome.done())
        emit statusText(QStringLiteral("Project exported to ") + outcome.result.inbox + QLatin1Char('/') +
                        request.projectShort + QLatin1Char('_') + request.jobNumber);
    else
        emit statusText(QStringLiteral("Project export Aborted"));
    for (const QString &message : outcome.historyMessages)
        emit statusText(message);
    return outcome.done();
}
