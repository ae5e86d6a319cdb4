#pragma once

// The preview: the grouped rows the ticked phases would export, in a sortable grid, with
// their count against the spreadsheet's limit; rows that changed since their phase's last
// export are highlighted.

#include "export/ExportChanges.h"

#include <QDialog>

class QLabel;
class TValueGrid;

class TExportPreviewFrm : public QDialog {
    Q_OBJECT
public:
    explicit TExportPreviewFrm(QWidget *parent = nullptr);

    // Shows the rows of a rows-only run, or its reason when it did not run; the changes mark
    // the rows they name.
    void showPreview(const ExportResult &rows, const ChangeReport &changes);

    TValueGrid *grid() const { return m_grid; }
    QLabel *countLabel() const { return m_count; }

    static QColor changedColor();

private:
    TValueGrid *m_grid;
    QLabel *m_count;
};
