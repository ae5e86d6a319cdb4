/*
 * Dialog for browsing the export history. showRuns stores the runs and fills the top grid with one
 * row per run. Each change of current row calls showRun, which finds the run by the id in that
 * row, fills the phases, rows and files grids, and enables "Open folder" only when the run has
 * files. Because the grid can be sorted, runs are found by id rather than by position, so
 * m_history must hold exactly the runs shown.
 */
#include "gui/ExportHistoryFrm.h"

#include "gui/DesktopOpen.h"
#include "gui/ValueGrid.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// These are the runs grid's columns in order; chosenRun reads the id from column RunId.
enum RunColumn { RunId, RunStarted, RunStatus, RunUser, RunProject, RunJob, RunPhases, RunRows, RunReason };

QVariantList runValues(const HistoryRun &run)
{
    // Phase ids are joined as text, for example "3, 7".
    QStringList phases;
    for (const HistoryPhase &phase : run.phases)
        phases << QString::number(phase.id);
    return {run.id,
            run.started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            run.status,
            run.login.isEmpty() || run.login == run.user ? run.user
                                                         : QStringLiteral("%1 (%2)").arg(run.user, run.login),
            run.projectTitle,
            run.jobNumber,
            phases.join(QStringLiteral(", ")),
            int(run.rows.size()),
            run.reason};
}

} // namespace

TExportHistoryFrm::TExportHistoryFrm(QWidget *parent)
    : QDialog(parent),
      m_runs(new TValueGrid({"Run", "Started", "Status", "User", "Project", "Job number", "Phases", "Rows", "Reason"})),
      m_phases(new TValueGrid({"Phase", "Name", "Stamped"})),
      m_rows(new TValueGrid({"Phase", "Phase name", "Type", "Code", "Name", "Quantity", "Cost"})),
      m_files(new TValueGrid({"File", "Size", "SHA-256"})), m_details(new QTabWidget),
      m_openFolder(new QPushButton(QStringLiteral("Open folder")))
{
    setObjectName(QStringLiteral("ExportHistoryFrm"));
    setWindowTitle(QStringLiteral("Export history"));
    resize(860, 560);
    m_details->addTab(m_phases, QStringLiteral("Phases"));
    m_details->addTab(m_rows, QStringLiteral("Rows"));
    m_details->addTab(m_files, QStringLiteral("Files"));
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_runs);
    splitter->addWidget(m_details);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(m_openFolder, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // folderOpened is emitted only when the desktop actually opened the folder.
    connect(m_openFolder, &QPushButton::clicked, this, [this] {
        const QString folder = chosenFolder();
        if (openWithDesktop(folder))
            emit folderOpened(folder);
    });
    // The selection model drives showRun, so the details follow keyboard and mouse moves alike.
    connect(m_runs->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TExportHistoryFrm::showRun);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);
}

void TExportHistoryFrm::showRuns(const QVector<HistoryRun> &runs)
{
    m_history = runs;
    QVector<QVariantList> rows;
    for (const HistoryRun &run : runs)
        rows.append(runValues(run));
    m_runs->showRows(rows);
    // showRun is also called directly, because selecting row 0 fires no row change when that row
    // was already current or when the grid is empty.
    m_runs->selectRow(0);
    showRun();
}

// The run of the grid's current row, whichever order the grid is sorted in.
const HistoryRun *TExportHistoryFrm::chosenRun() const
{
    const int row = m_runs->currentIndex().row();
    // The row is -1 when there is no current row, for example in an empty grid.
    if (row < 0)
        return nullptr;
    // Each call searches m_history in order; an id with no matching run gives null.
    const qint64 id = m_runs->text(row, RunId).toLongLong();
    for (const HistoryRun &run : m_history)
        if (run.id == id)
            return &run;
    return nullptr;
}

QString TExportHistoryFrm::chosenFolder() const
{
    const HistoryRun *run = chosenRun();
    // Only the first file's folder counts; a missing run or a run with no files gives an empty
    // string.
    return run && !run->files.isEmpty() ? QFileInfo(run->files.first().path).absolutePath() : QString();
}

void TExportHistoryFrm::showRun()
{
    const HistoryRun *run = chosenRun();
    QVector<QVariantList> phases, rows, files;
    if (run) {
        for (const HistoryPhase &phase : run->phases)
            phases.append({phase.id, phase.name, phase.stamped ? run->stampedField : QString()});
        for (const ExportRow &row : run->rows)
            rows.append({row.phaseId, row.phaseName, row.type, row.code, row.name, row.quantity, row.cost});
        for (const HistoryFile &file : run->files)
            files.append({file.path, file.size, file.sha256});
    }
    // With no run chosen, the empty lists clear all three detail grids.
    m_phases->showRows(phases);
    m_rows->showRows(rows);
    m_files->showRows(files);
    // An empty folder disables the button, so the click handler never receives one.
    m_openFolder->setEnabled(!chosenFolder().isEmpty());
}
