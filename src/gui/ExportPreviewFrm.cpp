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
    return QString::number(row.phaseId) + QChar(0) + row.type + QChar(0) + row.code + QChar(0) + row.name;
}

// The changes of kind added or changed by the rows they name; the first of a name counts.
QHash<QString, const RowChange *> changesByRow(const ChangeReport &report)
{
    QHash<QString, const RowChange *> byRow;
    for (const PhaseChanges &phase : report.phases)
        for (const RowChange &change : phase.changes)
            if (change.kind != RowChange::Kind::Removed && !byRow.contains(rowKey(change.after)))
                byRow.insert(rowKey(change.after), &change);
    return byRow;
}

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
    const QHash<QString, const RowChange *> changed = changesByRow(changes);
    QVector<QVariantList> values;
    QVector<QColor> colors;
    values.reserve(rows.rows.size());
    colors.reserve(rows.rows.size());
    for (const ExportRow &row : rows.rows) {
        const RowChange *change = changed.value(rowKey(row));
        QString since;
        if (change && change->kind == RowChange::Kind::Changed)
            since = QStringLiteral("changed from quantity %1, cost %2")
                        .arg(change->before.quantity)
                        .arg(change->before.cost);
        else if (change)
            since = rowChangeKindText(change->kind);
        values.append({row.phaseId, row.phaseName, row.type, row.code, row.name, row.quantity, row.cost, since});
        colors.append(change ? changedColor() : QColor());
    }
    m_grid->showRows(values, colors);
    const bool ran = rows.status == ExportStatus::Done || rows.status == ExportStatus::NothingToExport;
    QString count = ran ? spreadsheetRowCountText(int(rows.rows.size())) : rows.reason;
    if (ran && rows.rows.size() + 1 > XlsWriter::MaxRows)
        count += QStringLiteral(". Group tasks or materials by category or library in Preferences, or tick fewer "
                                "phases.");
    m_count->setText(count);
}
