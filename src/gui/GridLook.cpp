/*
 * Sets up the program's table views: fixed single-line rows, and column widths counted in average
 * characters of the grid's font.
 */
#include "gui/GridLook.h"

#include "sql/DatasetModel.h"

#include <QHeaderView>
#include <QTableView>

void setOneLineRows(QTableView &grid)
{
    grid.setWordWrap(false);
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 6);
    grid.verticalHeader()->setFixedWidth(12);
}

int characterColumnWidth(const QTableView &grid, int chars)
{
    // For example, 10 characters at an average of 7 pixels give 74 pixels.
    return chars * grid.fontMetrics().averageCharWidth() + 4;
}

void sizeColumnsInCharacters(QTableView &grid, const db::DatasetModel &model)
{
    for (int column = 0; column < model.columns().size(); ++column)
        if (const int chars = model.columns()[column].width)
            grid.setColumnWidth(column, characterColumnWidth(grid, chars));
}
