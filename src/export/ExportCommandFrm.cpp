// The main window's export command: checks the selection, has the export
// dialog run the export, records the exported phases, offers to stamp them
// and reports the outcome in the status bar.

#include "app/ToCrewmintMain.h"
#include "env/QuarvexRec.h"
#include "export/ExportCSVFrm.h"
#include "platform/Progress.h"
#include "platform/Ui.h"
#include "settings/Settings.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>

namespace {

// Stamping shows its rows on the status bar's progress bar and its texts in panel 0.
class StatusBarProgress : public Progress {
public:
    explicit StatusBarProgress(TToCrewmintMainFrm &window) : m_window(window) {}
    void begin(const QString &, const QString &, int maximum) override
    {
        m_window.pbStatus->setRange(0, maximum);
        m_window.pbStatus->setValue(0);
    }
    void step(int position, const QString &text) override
    {
        m_window.pbStatus->setValue(position);
        m_window.ShowStatus(0, text);
    }
    bool cancelled() const override { return false; }
    void end(const QString &) override { m_window.pbStatus->setValue(0); }
    void status(const QString &text) override { m_window.ShowStatus(0, text); }

private:
    TToCrewmintMainFrm &m_window;
};

QString stampQuestion(const ExportRequest &request)
{
    const int index = request.stamp.mileIndex + 1;
    const QString caption = index >= 1 && index <= 8 ? QuarvexRec.Labels.Mile.at(index) : QString();
    return QStringLiteral("Write logging to quarvex Milestone ") + caption + QStringLiteral("/Reference for Phases(") +
           QString::number(request.phaseIds.size()) + QStringLiteral(")?");
}

} // namespace

void TToCrewmintMainFrm::tbExportCrewClick()
{
    pbStatus->setValue(0);
    if (!AppRec.showActivity && !AppRec.showMaterial) {
        Ui::current().inform(QStringLiteral("Both Activities and Materials have been disabled"));
        mnuEditPrefClick();
        return;
    }
    AppRec.JOBNUMBER = EditJobNo->text();
    QVector<PhaseEntry> entries = phaseEntries();
    AppRec.ExportList = RebuildExportList(entries);
    if (AppRec.ExportList.isEmpty()) {
        // Grey boxes set by hand are still recorded as done.
        AppRec.MRU_PHASE = MarkExportedPhases(entries);
        Ui::current().inform(
            QStringLiteral("No items selected\r\n - grey checkmarks are complete\r\n - white boxes are unselected"));
        RefreshItems();
        return;
    }
    if (!m_dialogs.exportCSV)
        return;
    QCoreApplication::processEvents();
    const ExportRequest request = exportRequestFromSettings();
    m_dialogs.exportCSV->setRequest(request);
    Ui::current().showModal(m_dialogs.exportCSV);
    const ExportResult &result = m_dialogs.exportCSV->exportResult();
    // Only a finished export turns its phases grey and records them.
    if (result.status == ExportStatus::Done) {
        recordExport(request, result, entries);
        setPhaseStates(entries);
        if (request.stamp.any() && Ui::current().confirm(stampQuestion(request)) == Ui::Answer::Yes) {
            StatusBarProgress progress(*this);
            stampExport(request, progress);
        }
        ShowStatus(0, QStringLiteral("Project exported to ") + result.inbox + QLatin1Char('/') +
                          QuarvexRec.ProjectShort + QLatin1Char('_') + request.jobNumber);
    } else {
        ShowStatus(0, QStringLiteral("Project export Aborted"));
    }
    RefreshItems();
}
