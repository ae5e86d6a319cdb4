#pragma once

// The main window's export command: has the export dialog run one export
// request, records the exported phases, offers to stamp them and reports
// through signals what the status bar shows.

#include "export/ExportJob.h"

#include <QObject>
#include <QVector>

class ExportRunDialog;
struct HistoryRun;

class TExportCommand : public QObject {
    Q_OBJECT
public:
    explicit TExportCommand(ExportRunDialog &dialog, QObject *parent = nullptr);

    // Runs the request for the phases as the check list shows them, after asking whether
    // files of the same names still waiting in the inbox may be replaced. Only a finished
    // export turns the ticked phases grey and records them (phasesRecorded, before
    // stamping); false when it failed, was refused or cancelled. Every run the export
    // dialog makes is added to the export history.
    bool run(ExportRequest request, QVector<PhaseEntry> phases);

signals:
    // The phases with their states after recording: the exported ones grey.
    void phasesRecorded(const QVector<PhaseEntry> &phases);
    // Panel 0 of the status bar.
    void statusText(const QString &text);
    // Stamping's rows on the status bar's progress bar; a range of 0 resets it.
    void progressRange(int maximum);
    void progressValue(int position);

private:
    // Adds the run to the export history; what that reports goes to the status bar.
    void recordHistory(const HistoryRun &run);

    ExportRunDialog &m_dialog;
};
