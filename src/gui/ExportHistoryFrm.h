#pragma once

// The export history: the runs in a sortable grid; the chosen run's phases, rows and files
// below it, and "Open folder" for the folder of its files.

#include "export/ExportHistory.h"

#include <QDialog>

class QPushButton;
class QTabWidget;
class TValueGrid;

class TExportHistoryFrm : public QDialog {
    Q_OBJECT
public:
    explicit TExportHistoryFrm(QWidget *parent = nullptr);

    // Replaces the runs shown, newest first, and chooses the first.
    void showRuns(const QVector<HistoryRun> &runs);

    TValueGrid *runsGrid() const { return m_runs; }
    TValueGrid *phasesGrid() const { return m_phases; }
    TValueGrid *rowsGrid() const { return m_rows; }
    TValueGrid *filesGrid() const { return m_files; }
    QPushButton *openFolderButton() const { return m_openFolder; }
    // The folder "Open folder" opens: that of the chosen run's first file; empty when none.
    QString chosenFolder() const;

signals:
    // "Open folder" opened the folder of a run that has files.
    void folderOpened(const QString &folder);

private:
    void showRun();
    const HistoryRun *chosenRun() const;

    QVector<HistoryRun> m_history;
    TValueGrid *m_runs;
    TValueGrid *m_phases;
    TValueGrid *m_rows;
    TValueGrid *m_files;
    QTabWidget *m_details;
    QPushButton *m_openFolder;
};
