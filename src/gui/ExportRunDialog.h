#pragma once

// The export dialog: shows one export run of the core while it works, its
// progress and, when it ends, the text file and a summary in its memo.

#include "export/ExportJob.h"

#include <QDialog>

class MemoLines;
class QLabel;
class QProgressBar;
class QPushButton;

// Shows what a run has to tell the user. A refusal is a warning, since the user has to change
// something; when the job number is at fault it says to change it.
void tellRunMessages(const ExportRequest &request, const ExportResult &result);

class ExportRunDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExportRunDialog(QWidget *parent = nullptr);
    ~ExportRunDialog() override;

    // The export the next showing runs, and who hears how it places its files (may be null).
    void setRequest(const ExportRequest &request, ExportSteps *steps = nullptr)
    {
        m_request = request;
        m_steps = steps;
    }
    // Runs the export (once per showing, started when the dialog appears).
    void startUp();
    // What the last run did; the export counts as done only when its status is Done.
    const ExportResult &exportResult() const { return m_result; }

    QWidget *pnlHeader = nullptr;
    QLabel *imgQX = nullptr;
    QLabel *imgCRM = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    MemoLines *memoExport = nullptr;
    QPushButton *btnOk = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    ExportRequest m_request;
    ExportSteps *m_steps = nullptr;
    ExportResult m_result;
    bool m_runPending = false;
};
