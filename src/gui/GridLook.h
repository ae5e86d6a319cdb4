#pragma once

// What the program's data grids share: one line per record with a narrow
// indicator column, and columns as wide as their display widths in characters.

class QTableView;

namespace db {
class DatasetModel;
}

void setOneLineRows(QTableView &grid);
// Each column of the model with a display width gets that many average characters of the grid's font.
void sizeColumnsInCharacters(QTableView &grid, const db::DatasetModel &model);
// The pixels of a column chars characters wide in the grid's font.
int characterColumnWidth(const QTableView &grid, int chars);
