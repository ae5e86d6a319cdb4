// The main window's line-item grid: the rows of the ticked phases, the labour
// sums in the status bar, the column widths and the Export button.

#include "app/ToCrewmintMain.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "env/QuarvexRec.h"
#include "export/ExportQueries.h"
#include "phases/LineItems.h"
#include "platform/Ui.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace {

const QVector<db::DatasetModel::Column> itemColumns = {{QStringLiteral("PHASE"), QStringLiteral("PHASE"), 15},
                                                       {QStringLiteral("LOCATION"), QStringLiteral("LOCATION"), 30},
                                                       {QStringLiteral("QuarvexID"), QStringLiteral("QuarvexID"), 8},
                                                       {QStringLiteral("Quantity"), QStringLiteral("Quantity"), 8},
                                                       {QStringLiteral("Product"), QStringLiteral("Product"), 20},
                                                       {QStringLiteral("UOM"), QStringLiteral("UOM"), 20}};

} // namespace

// The grid lets go of the model before it is deleted, and the model, which is built on the query,
// is deleted before the query is reset.
void TToCrewmintMainFrm::closeProjectQueries()
{
    DBGridItems->setModel(nullptr);
    delete m_itemsModel;
    m_itemsModel = nullptr;
    m_qryItems.reset();
}

// The project's line items are read once per opening; ticks only filter them.
void TToCrewmintMainFrm::loadItems()
{
    // The cached query is reused only while it still points at the open project's path and is
    // open. Opening another project changes ProjectPath, so this check fails and the old model and
    // query are dropped and rebuilt.
    if (m_qryItems && m_qryItems->databaseName() == QuarvexRec.ProjectPath && m_qryItems->isOpen())
        return;
    closeProjectQueries();
    m_qryItems = std::make_unique<db::Query>();
    m_qryItems->setDatabaseName(QuarvexRec.ProjectPath);
    m_qryItems->setSql(itemsSql());
    m_qryItems->open();
    m_itemsModel = new db::DatasetModel(*m_qryItems, itemColumns, this);
}

// Rebuilds the export list from the check states and filters the cached query by it. The labour
// sums then decide the status text and whether Export is enabled. A db::DbError is reported to the
// user, and Export stays disabled.
void TToCrewmintMainFrm::RefreshItems()
{
    AppRec.ExportList = RebuildExportList(phaseEntries());
    const QString filter = BuildPhaseFilter(AppRec.ExportList);
    // Export is disabled first, so the empty-filter return and any DbError both leave it off; only
    // a non-empty result turns it back on below.
    tbExportCrew->setEnabled(false);
    const QString idle =
        QStringLiteral("Project ") + QuarvexRec.ProjectName + QStringLiteral(" Active, select for export.");
    // An empty filter empties the grid rather than leaving the query unfiltered or showing stale
    // rows.
    if (filter.isEmpty()) {
        DBGridItems->setModel(nullptr);
        ShowStatus(0, idle);
        return;
    }
    try {
        loadItems();
        m_qryItems->setFiltered(true);
        m_qryItems->setFilter(filter);
        // The model is attached only when the grid does not already show it, so refiltering does
        // not reset the view.
        if (DBGridItems->model() != m_itemsModel)
            DBGridItems->setModel(m_itemsModel);
        const LabourSums sums = sumLabour(*m_qryItems);
        FormResize();
        // A filter that matches no rows gets the same idle text as no filter at all.
        if (sums.rows == 0) {
            ShowStatus(0, idle);
        } else {
            ShowStatus(0, itemsStatusText(sums, QuarvexRec.Labels.Labor1, QuarvexRec.Labels.Labor2));
            tbExportCrew->setEnabled(true);
        }
    } catch (const db::DbError &e) {
        Ui::current().inform(QStringLiteral("Open error: ") + e.message());
    }
}

// Starts from each column's current width and its title's width in the grid's font. It then lets
// fittedColumnWidths share out the width left inside the grid's scroll bar and borders.
void TToCrewmintMainFrm::AdjustColumnWidths(QTableView *grid)
{
    const QAbstractItemModel *model = grid->model();
    const int n = model ? model->columnCount() : 0;
    if (n == 0)
        return;
    QVector<int> widths, titles;
    for (int i = 0; i < n; ++i) {
        widths << grid->columnWidth(i);
        // An 8-pixel margin goes around each title: a title that measures 52 px counts as 60.
        titles << grid->fontMetrics().horizontalAdvance(model->headerData(i, Qt::Horizontal).toString()) + 8;
    }
    // Indicator column, column lines and a single 3-D border, as the grid is drawn.
    const int available = grid->width() - grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 16;
    const QVector<int> fitted = fittedColumnWidths(widths, titles, available, grid->showGrid());
    for (int i = 0; i < n; ++i)
        grid->setColumnWidth(i, std::max(1, fitted.at(i)));
}
