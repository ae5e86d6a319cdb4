/*
 * Sorts the dataset under a table view when a column title is clicked. titleButtonClick picks the
 * column and the direction, and sortByColumn sends a query to sortQuery or a table to sortTable.
 * SortHeader reads the sorted column that sortByColumn records to draw its arrow, and CellDelegate
 * asks the grid's colour hook about each painted cell. The selected row and the dataset's current
 * record follow each other. fitToData runs on resizes, column resizes and model resets; it sets
 * the scroll bar and stretches the last column.
 */
#include "gui/MySortGrid.h"

#include "env/DebugLog.h"
#include "gui/Contrast.h"
#include "gui/GridLook.h"
#include "paradox/DbError.h"
#include "platform/Ui.h"
#include "sql/DatasetModel.h"
#include "sql/Query.h"
#include "sql/Table.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

namespace {

// The hourglass while a sort runs, put back also when an error passes through.
class WaitCursor {
public:
    // Override cursors stack in Qt, so each one set here is matched by one restore; copying is
    // deleted so that no copy can restore a second time.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A null model, or a header without the field-name role, gives an empty name.
QString columnField(const QAbstractItemModel *model, int column)
{
    return model ? model->headerData(column, Qt::Horizontal, db::DatasetModel::FieldNameRole).toString() : QString();
}

// Column titles that draw the sort arrow of the sorted column.
class SortHeader : public QHeaderView {
public:
    explicit SortHeader(TMySortGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        m_glyphs[0] = TMySortGrid::sortGlyph(false);
        m_glyphs[1] = TMySortGrid::sortGlyph(true);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // The save and restore keep the style's painter changes from the title paint off the arrow
        // drawn next.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        if (logicalIndex != m_grid->sortedColumn())
            return;
        const QPixmap &glyph = m_glyphs[m_grid->sortedDescending() ? 1 : 0];
        painter->drawPixmap(sortArrowPosition(rect, glyph.size()), glyph);
    }

private:
    TMySortGrid *m_grid;
    QPixmap m_glyphs[2];
};

// Cells coloured by the grid's hook.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(TMySortGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const CellColorHook &hook = m_grid->cellColorHook();
        if (!hook)
            return;
        const bool highlighted = option->state.testFlag(QStyle::State_Selected);
        // Rows are counted from the top visible row: with row 40 at the top, row 43 gets 3.
        // rowAt(0) is -1 in an empty view, hence the qMax.
        const int rowInView = index.row() - qMax(0, m_grid->rowAt(0));
        const CellColors colors = hook(columnField(index.model(), index.column()), highlighted, rowInView);
        // A selected cell paints its background in the Highlight colour, so the hook's background
        // replaces that colour instead of the brush.
        if (colors.background.isValid()) {
            if (highlighted)
                option->palette.setColor(QPalette::Highlight, colors.background);
            else
                option->backgroundBrush = colors.background;
        }
        if (colors.text.isValid()) {
            option->palette.setColor(QPalette::Text, colors.text);
            option->palette.setColor(QPalette::HighlightedText, colors.text);
        }
    }

private:
    TMySortGrid *m_grid;
};

} // namespace

TMySortGrid::TMySortGrid(QWidget *parent) : QTableView(parent)
{
    setHorizontalHeader(new SortHeader(this));
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setItemDelegate(new CellDelegate(this));
    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false); // Tab goes on to the next control; the arrows move in the grid
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setOneLineRows(*this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { titleButtonClick(columnField(model(), section)); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TMySortGrid::fitToData);
}

TMySortGrid::~TMySortGrid() = default;

void TMySortGrid::setModel(QAbstractItemModel *model)
{
    if (model == this->model())
        return;
    if (QAbstractItemModel *old = this->model())
        disconnect(old, &QAbstractItemModel::modelReset, this, &TMySortGrid::onModelReset);
    QTableView::setModel(model);
    m_model = qobject_cast<db::DatasetModel *>(model);
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &TMySortGrid::onModelReset);
    if (m_model)
        sizeColumnsInCharacters(*this, *m_model);
    // Setting a model emits no modelReset, so the current record and the fit are applied here
    // once.
    onModelReset();
}

db::DatasetModel *TMySortGrid::datasetModel() const { return m_model.data(); }

void TMySortGrid::setFillFullWidth(bool on)
{
    m_fillFullWidth = on;
    fitToData();
}

void TMySortGrid::setCellColorHook(CellColorHook hook)
{
    m_cellColors = std::move(hook);
    viewport()->update();
}

void TMySortGrid::titleButtonClick(const QString &fieldName)
{
    if (m_sortBusy)
        return;
    const QScopedValueRollback<bool> busy(m_sortBusy, true);
    // The same field sorts opposite to its last direction, and a new field sorts in the default
    // direction. With the default ascending, clicks on A, A, B sort ascending, descending,
    // ascending.
    bool ascending = !m_lastSortAscending;
    if (fieldName != m_lastSortField) {
        ascending = m_defaultSortAscending;
        m_lastSortField = fieldName;
    }
    // This is the statement as it stands before this sort: sortQuery builds the new order from it
    // and falls back to it when the new one does not open.
    m_savedSql = m_model && m_model->query() ? m_model->query()->sql() : QStringList();
    int column = 0;
    const QAbstractItemModel *shown = model();
    for (int c = 0; shown && c < shown->columnCount(); ++c)
        if (columnField(shown, c) == fieldName) {
            column = c;
            break;
        }
    sortByColumn(column, ascending);
    m_lastSortAscending = ascending;
}

void TMySortGrid::forgetSort()
{
    // Clearing the last field makes the next click count as a first one, with the default
    // direction.
    m_sortedColumn = -1;
    m_sortedDescending = false;
    m_lastSortField.clear();
    m_lastSortAscending = false;
    horizontalHeader()->viewport()->update();
}

bool TMySortGrid::isSortable(int column) const
{
    const db::FieldDef *field = m_model && m_model->isOpen() ? m_model->field(column) : nullptr;
    return field && isSortableType(field->type);
}

bool TMySortGrid::sortByColumn(int column, bool ascending)
{
    bool sorted = false;
    if (isSortable(column)) {
        WaitCursor wait;
        const QString fieldName = m_model->field(column)->name;
        try {
            if (db::Table *table = m_model->table())
                sorted = sortTable(*table, fieldName, ascending);
            else if (db::Query *query = m_model->query())
                sorted = sortQuery(*query, fieldName, ascending);
        } catch (const db::DbError &e) {
            Ui::current().error(e.message());
            debugLog(e.message());
        }
    }
    // A failed or refused sort records -300, so no title shows an arrow.
    m_sortedColumn = sorted ? column : -300;
    m_sortedDescending = sorted && !ascending;
    horizontalHeader()->viewport()->update();
    viewport()->update();
    return sorted;
}

// The query's statement gets the column as its first sort key. A rewritten statement that
// does not run is replaced by the one before, reopened, and its error passed on.
bool TMySortGrid::sortQuery(db::Query &query, const QString &fieldName, bool ascending)
{
    // The parameters are read before closing and set again with each statement, so the rewritten
    // and the fallback statements run with the same values.
    const db::Query::Parameters parameters = query.parameters();
    query.close();
    query.setSql({sortedSql(m_savedSql, fieldName, ascending)});
    query.setParameters(parameters);
    try {
        query.open();
    } catch (const db::DbError &) {
        // If the fallback statement fails too, its error leaves instead of the first. Otherwise
        // the grid reselects the current record and the first error is rethrown.
        query.setSql(m_savedSql);
        query.setParameters(parameters);
        query.open();
        query.first();
        showCurrentRecord();
        throw;
    }
    query.first();
    showCurrentRecord();
    return true;
}

// The table is ordered by an index on the column: an existing one that gives the order,
// else the grid's own index SG_<field number>_NC_A or _D, made once and kept in the table.
bool TMySortGrid::sortTable(db::Table &table, const QString &fieldName, bool ascending)
{
    using db::IndexOption;
    const bool paradox = table.driverName() == QLatin1String("PARADOX");
    const db::IndexDefs &defs = table.indexDefs();
    const bool hasPrimary = std::any_of(defs.cbegin(), defs.cend(),
                                        [](const db::IndexDef &d) { return d.options.testFlag(IndexOption::Primary); });
    // On the PARADOX driver a table with no primary index is not sorted, and the grid's indexes
    // are made case-insensitive.
    if (paradox && !hasPrimary)
        return false;
    table.refreshIndexDefs();
    db::IndexOptions options;
    if (paradox)
        options |= IndexOption::CaseInsensitive;
    if (!ascending)
        options |= IndexOption::Descending;
    const QString name = sortIndexName(fieldName, table.fields(), options);
    const UsableIndex found = findUsableIndex(name, fieldName, options, table.indexDefs());
    if (found.usable) {
        table.setIndexName(found.usable->name);
        return true;
    }
    // An index with the grid's name that is primary or unique is never dropped, so the sort is
    // refused.
    if (found.named && (found.named->options & (IndexOption::Primary | IndexOption::Unique)))
        return false;
    // The table is closed before its indexes change. reopen runs on success and on error, opening
    // the table read-only with fresh index definitions.
    table.close();
    const auto reopen = [&table] {
        table.refreshIndexDefs();
        table.open(db::Table::Access::ReadOnly);
    };
    try {
        // An index with the grid's name that does not give the order is deselected and dropped
        // before it is built again.
        if (found.named) {
            table.setIndexName(QString());
            table.deleteIndex(name);
        }
        table.addIndex(name, fieldName, options);
        table.setIndexName(name);
    } catch (...) {
        reopen();
        throw;
    }
    reopen();
    return true;
}

void TMySortGrid::showCurrentRecord()
{
    if (!m_model || m_model->rowCount() == 0)
        return;
    // With 10 rows, a current record of 12 selects row 9 and -1 selects row 0. The current column
    // is kept, or column 0 when none is set.
    const int row = qBound(0, m_model->currentRecord(), m_model->rowCount() - 1);
    const int column = qMax(0, currentIndex().column());
    setCurrentIndex(m_model->index(row, column));
}

void TMySortGrid::onModelReset()
{
    showCurrentRecord();
    fitToData();
}

void TMySortGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Only a change of row is written back, so selecting the dataset's own current record does not
    // set it again.
    if (m_model && current.isValid() && current.row() != m_model->currentRecord())
        m_model->setCurrentRecord(current.row());
}

void TMySortGrid::fitToData()
{
    if (m_fitting || !model() || model()->columnCount() == 0 || (m_model && !m_model->isOpen()))
        return;
    // setColumnWidth in stretchLastColumn emits sectionResized, which calls fitToData; m_fitting
    // makes that inner call return at once. The scroll bar is set first because the stretch reads
    // its policy.
    m_fitting = true;
    showScrollBarWhenNeeded();
    if (m_fillFullWidth)
        stretchLastColumn();
    m_fitting = false;
}

void TMySortGrid::showScrollBarWhenNeeded()
{
    const int rowHeight = qMax(1, verticalHeader()->defaultSectionSize());
    // A 200-pixel viewport with 21-pixel rows holds 9 whole rows, so a 10th row turns the bar on.
    // qMax avoids a division by zero.
    const int visibleRows = viewport()->height() / rowHeight;
    const bool needed = model()->rowCount() > visibleRows;
    setVerticalScrollBarPolicy(needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMySortGrid::stretchLastColumn()
{
    FillLayout layout;
    layout.gridWidth = width();
    layout.indicator = verticalHeader()->isVisible();
    layout.indicatorWidth = layout.indicator ? verticalHeader()->width() : 0;
    layout.colLines = showGrid();
    layout.scrollBarShown = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    const int columns = model()->columnCount();
    int right = 0;
    for (int column = 0; column < columns; ++column) {
        layout.fields << columnField(model(), column);
        layout.widths << columnWidth(column);
        right += columnWidth(column);
        // fullyVisible ends as the count of columns whose right edge, less the scroll offset, lies
        // within the viewport. Widths 100, 150 and 200 in 300 unscrolled pixels give 2.
        if (columnViewportPosition(column) >= 0 && right - horizontalOffset() <= viewport()->width())
            layout.fullyVisible = column + 1;
    }
    const QVector<int> widths = fillFullWidth(layout, m_fill);
    for (int column = 0; column < columns; ++column)
        if (widths[column] != layout.widths[column])
            setColumnWidth(column, widths[column]);
}

void TMySortGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitToData();
}

void TMySortGrid::wheelEvent(QWheelEvent *event)
{
    // Wheel movement accumulates, so small deltas add up. Each full step of 120 moves one row: up
    // for positive deltas, but never below 0, and down for negative ones. The remainder waits:
    // deltas of 60 and then 80 give one row up and keep 20.
    m_wheelDelta += event->angleDelta().y();
    QScrollBar *bar = verticalScrollBar();
    for (; m_wheelDelta >= QWheelEvent::DefaultDeltasPerStep; m_wheelDelta -= QWheelEvent::DefaultDeltasPerStep)
        if (bar->value() - 1 >= 0)
            bar->setValue(bar->value() - 1);
    for (; m_wheelDelta <= -QWheelEvent::DefaultDeltasPerStep; m_wheelDelta += QWheelEvent::DefaultDeltasPerStep)
        bar->setValue(bar->value() + 1);
    event->accept();
}

QPixmap TMySortGrid::sortGlyph(bool descending)
{
    QPixmap glyph(10, 9);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    // Dark edges all round: a white edge vanishes on a white title and a mid grey is too faint.
    painter.setPen(readableOn(Qt::white, QColor(128, 128, 128)));
    if (descending) {
        painter.drawLine(0, 0, 9, 0);
        painter.drawLine(0, 0, 4, 8);
        painter.drawLine(5, 8, 9, 0);
    } else {
        painter.drawLine(4, 0, 0, 8);
        painter.drawLine(5, 0, 9, 8);
        painter.drawLine(0, 8, 9, 8);
    }
    return glyph;
}
