#include "gui/LineItemsPanel.h"

#include "gui/GridLook.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>

#include <iterator>
#include <limits>

namespace {

struct ItemColumn {
    LineItemRows::Field field;
    const char *title;
    int width; // in characters; a numeric column is as wide as its widest value instead
    bool numeric;
};

const ItemColumn itemColumns[] = {
    {LineItemRows::Phase, "PHASE", 15, false},       {LineItemRows::Location, "LOCATION", 30, false},
    {LineItemRows::QuarvexId, "QuarvexID", 8, true}, {LineItemRows::Quantity, "Quantity", 8, true},
    {LineItemRows::Product, "Product", 20, false},   {LineItemRows::Uom, "UOM", 20, false}};
constexpr int itemColumnCount = int(std::size(itemColumns));

// Digits of one advance, as in most fonts: texts of one pattern of digits are equally wide.
bool evenDigits(const QFontMetrics &metrics)
{
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QLatin1Char(digit)) != metrics.horizontalAdvance(QLatin1Char('0')))
            return false;
    return true;
}

// The values of a column whose texts may be the widest: each distinct value once; of whole
// numbers, when digits are of one advance, only the least and the greatest (a text of more
// digits, or with a sign, is the wider one).
QVector<QVariant> widthCandidates(const LineItemRows &items, LineItemRows::Field field, bool evenDigits)
{
    QHash<double, QVariant> distinct;
    int least = std::numeric_limits<int>::max(), greatest = std::numeric_limits<int>::min();
    for (int row = 0; row < items.size(); ++row) {
        const QVariant value = items.value(row, field);
        if (value.isNull()) // a blank shows nothing
            continue;
        if (evenDigits && value.typeId() == QMetaType::Int) {
            least = std::min(least, value.toInt());
            greatest = std::max(greatest, value.toInt());
        } else {
            distinct.insert(value.toDouble(), value);
        }
    }
    QVector<QVariant> candidates = distinct.values().toVector();
    if (least <= greatest)
        candidates << least << greatest;
    return candidates;
}

// The pixels of the widest of these values as the delegate shows them in the grid's font. With
// digits of one advance one text of each pattern is measured; otherwise every text is.
int widestText(const QTableView &grid, const QVector<QVariant> &values, bool evenDigits)
{
    const auto *delegate = qobject_cast<const QStyledItemDelegate *>(grid.itemDelegate());
    const QFontMetrics metrics = grid.fontMetrics();
    const QLocale locale = grid.locale();
    QSet<QString> measured;
    int widest = 0;
    for (const QVariant &value : values) {
        QString shown = delegate ? delegate->displayText(value, locale) : value.toString();
        if (evenDigits)
            for (QChar &c : shown)
                if (c.isDigit())
                    c = QLatin1Char('0');
        if (!measured.contains(shown)) {
            measured.insert(shown);
            widest = std::max(widest, metrics.horizontalAdvance(shown));
        }
    }
    return widest;
}

} // namespace

// The rows of the ticked phases among the items read, in their order.
class LineItemsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void show(const LineItemRows *items, QVector<int> rows)
    {
        beginResetModel();
        m_items = items;
        m_rows = std::move(rows);
        endResetModel();
    }
    const QVector<int> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_items ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : itemColumnCount;
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
            return {};
        return m_items->value(m_rows.at(index.row()), itemColumns[index.column()].field);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= itemColumnCount)
            return {};
        return QString::fromLatin1(itemColumns[section].title);
    }

private:
    const LineItemRows *m_items = nullptr;
    QVector<int> m_rows;
};

TLineItemsPanel::TLineItemsPanel(QWidget *parent) : QTableView(parent), m_model(new LineItemsModel(this))
{
    setObjectName(QStringLiteral("DBGridItems"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false); // Tab goes on to the next control; the arrows move in the grid
    setOneLineRows(*this);
}

TLineItemsPanel::~TLineItemsPanel() = default;

void TLineItemsPanel::hideItems()
{
    setModel(nullptr);
    m_model->show(nullptr, {});
}

void TLineItemsPanel::closeItems()
{
    hideItems();
    m_items = LineItemRows();
    m_projectPath.clear();
}

void TLineItemsPanel::loadItems(const QString &projectPath)
{
    if (m_projectPath == projectPath)
        return;
    closeItems();
    m_items = readLineItems(projectPath);
    m_projectPath = projectPath;
    measureNumbers();
}

// The numeric columns are fitted to the widest value of the project, so that ticking phases
// does not move them.
void TLineItemsPanel::measureNumbers()
{
    // The delegate's margins on both sides of the text and the column line.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
    m_numberWidths.fill(0, itemColumnCount);
    const bool even = evenDigits(fontMetrics());
    for (int column = 0; column < itemColumnCount; ++column)
        if (itemColumns[column].numeric)
            m_numberWidths[column] =
                widestText(*this, widthCandidates(m_items, itemColumns[column].field, even), even) + margins;
}

LabourSums TLineItemsPanel::showItems(const QString &projectPath, const QStringList &phaseIds)
{
    loadItems(projectPath);
    m_model->show(&m_items, rowsOfPhases(m_items, phaseIds));
    if (model() != m_model) {
        setModel(m_model);
        adjustColumnWidths();
    }
    return sumLabour(m_items, m_model->rows());
}

void TLineItemsPanel::adjustColumnWidths()
{
    if (model() != m_model)
        return;
    QVector<ColumnFit> columns;
    for (int column = 0; column < itemColumnCount; ++column) {
        const ItemColumn &shown = itemColumns[column];
        // The header's size hint is that of its bold font, as a title shows while the grid has the focus.
        columns.append({shown.numeric ? m_numberWidths.value(column) : characterColumnWidth(*this, shown.width),
                        horizontalHeader()->sectionSizeHint(column), shown.numeric});
    }
    // The viewport's width with room kept for the vertical scroll bar, so that its coming and
    // going does not change the fit.
    const int available = width() - 2 * frameWidth() - verticalHeader()->width() -
                          style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    const QVector<int> fitted = fittedColumnWidths(columns, available, false);
    for (int column = 0; column < itemColumnCount; ++column)
        setColumnWidth(column, fitted.at(column));
}

void TLineItemsPanel::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    adjustColumnWidths();
}
