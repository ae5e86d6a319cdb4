/*
 * Shows a run's export rows in a value grid, each with its change since its phase's last export.
 * PreviewRows pairs the rows with a ChangeReport by keying both on phase, type, code and name, and
 * gives the grid its cell values and highlight colour. showPreview builds a fresh PreviewRows on
 * each call and sets the label to the row count, or to the reason when the run did not run.
 */
#include "gui/ExportPreviewFrm.h"

#include "export/ExportPreview.h"
#include "gui/ValueGrid.h"
#include "writers/XlsWriter.h"

#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A row as the changes name it: its phase, type, code and name.
QString rowKey(const ExportRow &row)
{
    // The NUL separators keep fields from running together: code "1" with name "23" and code "12"
    // with name "3" give different keys.
    return QString::number(row.phaseId) + QChar(0) + row.type + QChar(0) + row.code + QChar(0) + row.name;
}

// The changes of kind added or changed by the rows they name; the first of a name counts.
QHash<QString, const RowChange *> changesByRow(const ChangeReport &report)
{
    QHash<QString, const RowChange *> byRow;
    // Removed changes are skipped, so they mark no row; when two changes name one row, the first
    // one met keeps it.
    for (const PhaseChanges &phase : report.phases)
        for (const RowChange &change : phase.changes)
            if (change.kind != RowChange::Kind::Removed && !byRow.contains(rowKey(change.after)))
                byRow.insert(rowKey(change.after), &change);
    return byRow;
}

// The rows of a run as it gave them, each with what changed since its phase's last export.
class PreviewRows : public GridRows {
public:
    // The report is copied into m_changes before changesByRow runs on it, so the pointers kept in
    // m_change point into this object's own copy.
    PreviewRows(const QVector<ExportRow> &rows, const ChangeReport &changes) : m_rows(rows), m_changes(changes)
    {
        const QHash<QString, const RowChange *> changed = changesByRow(m_changes);
        // With no changes m_change stays empty, and QVector::value then yields a null pointer for
        // every row, so no row is marked.
        if (changed.isEmpty())
            return;
        m_change.reserve(m_rows.size());
        for (const ExportRow &row : m_rows)
            m_change.append(changed.value(rowKey(row)));
    }

    int count() const override { return int(m_rows.size()); }
    QVariant value(int row, int column) const override
    {
        const ExportRow &r = m_rows.at(row);
        switch (column) {
        case 0: return r.phaseId;
        case 1: return r.phaseName;
        case 2: return r.type;
        case 3: return r.code;
        case 4: return r.name;
        case 5: return r.quantity;
        case 6: return r.cost;
        case 7: return since(m_change.value(row));
        }
        return {};
    }
    QColor background(int row) const override
    {
        return m_change.value(row) ? TExportPreviewFrm::changedColor() : QColor();
    }

private:
    // A Changed change reads e.g. "changed from quantity 3, cost 12.5"; any other kind gives its
    // kind's text, and an unmarked row gives an empty cell.
    static QString since(const RowChange *change)
    {
        if (change && change->kind == RowChange::Kind::Changed)
            return QStringLiteral("changed from quantity %1, cost %2")
                .arg(change->before.quantity)
                .arg(change->before.cost);
        return change ? rowChangeKindText(change->kind) : QString();
    }

    const QVector<ExportRow> m_rows;
    const ChangeReport m_changes;        // what m_change points into
    QVector<const RowChange *> m_change; // by row; empty when nothing changed
};

} // namespace

TExportPreviewFrm::TExportPreviewFrm(QWidget *parent)
    : QDialog(parent),
      m_grid(
          new TValueGrid({"Phase", "Phase name", "Type", "Code", "Name", "Quantity", "Cost", "Since the last export"})),
      m_count(new QLabel)
{
    setObjectName(QStringLiteral("ExportPreviewFrm"));
    setWindowTitle(QStringLiteral("Preview"));
    resize(760, 480);
    m_count->setObjectName(QStringLiteral("lblCount"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_count);
    layout->addWidget(buttons);
}

QColor TExportPreviewFrm::changedColor() { return QColor(255, 236, 160); }

void TExportPreviewFrm::showPreview(const ExportResult &rows, const ChangeReport &changes)
{
    m_grid->showRows(std::make_unique<PreviewRows>(rows.rows, changes));
    // Done and NothingToExport both count as having run, so the row count is shown even when it is
    // zero; any other status shows its reason instead.
    const bool ran = rows.status == ExportStatus::Done || rows.status == ExportStatus::NothingToExport;
    QString count = ran ? spreadsheetRowCountText(int(rows.rows.size())) : rows.reason;
    // The row count plus one is held against XlsWriter::MaxRows; with exactly MaxRows rows the sum
    // is MaxRows + 1, and the grouping hint is added.
    if (ran && rows.rows.size() + 1 > XlsWriter::MaxRows)
        count += QStringLiteral(". Group tasks or materials by category or library in Preferences, or tick fewer "
                                "phases.");
    m_count->setText(count);
}
