#pragma once

// The main window's export command: runs one export request through the export
// workflow with the export dialog, answers its questions with message boxes and
// reports through signals what the status bar shows.

#include "export/ExportJob.h"

#include <QObject>
#include <QVector>

class ExportRunDialog;
struct AppSettings;
struct QuarvexLabels;

class TExportCommand : public QObject {
    Q_OBJECT
public:
    TExportCommand(ExportRunDialog &dialog, AppSettings &settings, QObject *parent = nullptr);

    // Runs the request for the phases as the check list shows them, after asking whether
    // files of the same names still waiting in the inbox may be replaced. Only a finished
    // export whose phases could be recorded turns the ticked phases grey (phasesRecorded,
    // before stamping) and gives true; a failed, refused or cancelled export, or one whose
    // phases could not be recorded, gives false and stamps nothing. Every run goes into the
    // export history. The labels name the milestone in the stamp question.
    bool run(const ExportRequest &request, const QVector<PhaseEntry> &phases, const QuarvexLabels &labels);
    // True while an export runs: the window starts no other work and does not close.
    bool busy() const { return m_busy; }

signals:
    // The phases with their states after recording: the exported ones grey.
    void phasesRecorded(const QVector<PhaseEntry> &phases);
    // Panel 0 of the status bar.
    void statusText(const QString &text);
    // Stamping's rows on the status bar's progress bar; a range of 0 resets it.
    void progressRange(int maximum);
    void progressValue(int position);

private:
    ExportRunDialog &m_dialog;
    AppSettings &m_settings;
    bool m_busy = false;
};
