/*
 * Runs one export inside a modal dialog and shows how it went. Showing the dialog sets a pending
 * flag and queues startUp, which runs the export synchronously and feeds BarProgress so the header
 * bar moves while events are pumped. When runExport returns, tellRunMessages reports the messages.
 * The memo then gets the run's lines plus any failure reason they lack, the bar is set full or
 * empty, and Ok is enabled.
 */
#include "gui/ExportRunDialog.h"

#include "export/ExportRun.h"
#include "gui/DialogFrame.h"
#include "gui/MemoLines.h"
#include "gui/PaintPace.h"
#include "gui/WriterProgressWindow.h"
#include "platform/Progress.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The dialog's progress bar follows the rows the run completes.
class BarProgress : public NullProgress {
public:
    explicit BarProgress(QProgressBar *bar) : m_bar(bar) {}
    void begin(const QString &, const QString &, int maximum) override
    {
        m_bar->setRange(0, maximum);
        m_bar->setValue(0);
    }
    void step(int position, const QString &) override
    {
        // Only steps that m_pace calls due repaint the bar, so a run of many rows does not spend
        // its time painting.
        if (!m_pace.due())
            return;
        m_bar->setValue(position);
        // The run holds the event loop, so events are pumped here to paint the bar; user input
        // stays queued, so nothing can be clicked mid-run.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    QProgressBar *m_bar;
    PaintPace m_pace;
};

QLabel *logo(const QString &resource)
{
    auto *label = new QLabel;
    label->setFixedSize(32, 32);
    label->setScaledContents(true);
    label->setPixmap(QPixmap(resource));
    return label;
}

// The names are refused for the job number: with a plain one they would do.
bool jobNumberAtFault(const ExportRequest &request, const ExportResult &result)
{
    const QString inbox = inboxFolder(request);
    // The job number is at fault when the reason equals the problem found with the real job
    // number, while the plain number "1" with the same short name and inbox gives no problem.
    return result.reason == exportNameProblem(request.jobNumber, request.projectShort, inbox) &&
           exportNameProblem(QStringLiteral("1"), request.projectShort, inbox).isEmpty();
}

} // namespace

void tellRunMessages(const ExportRequest &request, const ExportResult &result)
{
    for (const UserMessage &message : result.messages) {
        // Every message except the refusal's reason goes through show; the refusal's reason is
        // raised as a warning, with a hint added when the job number is at fault.
        if (result.status != ExportStatus::Refused || message.text != result.reason) {
            Ui::current().show(message);
            continue;
        }
        Ui::current().warn(
            jobNumberAtFault(request, result)
                ? message.text + QStringLiteral("\n\nChange the job number in the Job Number box, then export again.")
                : message.text);
    }
}

ExportRunDialog::ExportRunDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportCSVFrm"));
    useSystemMenuOnly(*this);
    setWindowTitle(QStringLiteral("Exporting -"));
    resize(800, 600);

    pnlHeader = new QWidget;
    pnlHeader->setFixedHeight(49);
    imgQX = logo(QStringLiteral(":/estimate.png"));
    imgCRM = logo(QStringLiteral(":/crew.png"));
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setTextVisible(false);
    auto *header = new QHBoxLayout(pnlHeader);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(imgQX);
    header->addWidget(ProgressBar1, 1);
    header->addWidget(imgCRM);

    memoExport = new MemoLines;
    memoExport->setObjectName(QStringLiteral("memoExport"));
    memoExport->setFrameShape(QFrame::NoFrame);
    memoExport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette memo = memoExport->palette();
    memo.setColor(QPalette::Base, memo.color(QPalette::ToolTipBase));
    memo.setColor(QPalette::Text, memo.color(QPalette::Highlight));
    memoExport->setPalette(memo);
    QFont font = memoExport->font();
    font.setPixelSize(12);
    memoExport->setFont(font);

    btnOk = new QPushButton(QStringLiteral("Ok"));
    btnOk->setDefault(true);
    btnOk->setEnabled(false);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 8, 0);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(pnlHeader);
    layout->addWidget(memoExport, 1);
    layout->addLayout(buttons);
}

ExportRunDialog::~ExportRunDialog() = default;

void ExportRunDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The run starts once the dialog is on the screen.
    m_runPending = true;
    // A zero timer queues startUp behind the show, so the dialog is painted before the blocking
    // run begins.
    QTimer::singleShot(0, this, &ExportRunDialog::startUp);
}

void ExportRunDialog::startUp()
{
    // Nothing runs if the dialog was hidden before the timer fired, or on a second call for the
    // same showing; the flag is cleared before running, so each showing gets one run.
    if (!isVisible() || !m_runPending)
        return;
    m_runPending = false;
    btnOk->setEnabled(false);
    ProgressBar1->setValue(0);
    memoExport->setLines({});
    setWindowTitle(QStringLiteral("Exporting - ") + m_request.projectName);
    BarProgress bar(ProgressBar1);
    WriterProgressWindow writerWindow(this);
    // The bar and the writer window live only for this call; runExport returns once the run has
    // ended.
    m_result = runExport(m_request, &bar, &writerWindow, m_steps);
    tellRunMessages(m_request, m_result);
    // The memo of a run that did not end well says why, after its last line ("** Export Aborted").
    QStringList memo = m_result.memo;
    if (m_result.status != ExportStatus::Done && !m_result.reason.isEmpty() && !memo.contains(m_result.reason))
        memo << m_result.reason;
    memoExport->setLines(memo);
    // Full only for files written: a busy or full bar after a refusal would say otherwise.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(m_result.status == ExportStatus::Done ? 1 : 0);
    // Ok stays disabled until here, so the dialog cannot be accepted while the export runs.
    btnOk->setEnabled(true);
    btnOk->setFocus();
}
