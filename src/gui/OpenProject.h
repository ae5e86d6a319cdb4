#pragma once

// The open-project dialog: the catalogue of a quarvex data folder in a
// sortable grid, a title search and a switch to another data folder. It hands
// the chosen project back in OpenRec; the main window opens it.

#include "project/ProjectCatalogue.h"
#include "sql/Query.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QToolButton;
class TMySortGrid;
struct QuarvexContext;
namespace db {
class DatasetModel;
}

class TOpenProjectFrm : public QDialog {
    Q_OBJECT
public:
    // The context's data folder is the one the dialog lists and changes; it outlives the dialog.
    explicit TOpenProjectFrm(QuarvexContext &context, QWidget *parent = nullptr);
    ~TOpenProjectFrm() override;

    TOpenRec OpenRec;
    QString LocateName; // the title selected when the dialog is shown

    QComboBox *cbDirPath = nullptr;
    QToolButton *btnBrowsePath = nullptr; // chooses a data folder in a folder dialog
    QPushButton *btnAddPath = nullptr;
    QComboBox *wwDBLookupCombo = nullptr;
    TMySortGrid *dbGridProjects = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    db::Query qryProjects;

    // Fills the folder list and opens the catalogue; run on every showing.
    void startUp();
    // The user changed the folder text (a pick, a paste or a keystroke).
    void cbDirPathChange(const QString &text);
    // A data folder chosen in a folder dialog, taken through the same check.
    void btnBrowsePathClick();
    // Moves to the first title that begins with the typed text (case ignored).
    void titleSearch(const QString &typed);
    void btnOkClick();

    void done(int result) override;

signals:
    // Another data folder was chosen: a project of the former one is no longer open.
    void dataFolderChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fillFolderList();
    void openCatalogue();
    void fillTitleSearch();
    void formResize();

    QuarvexContext &m_context;
    db::DatasetModel *m_model = nullptr;
    QWidget *m_topStrip = nullptr;
    QWidget *m_searchStrip = nullptr;
    QWidget *m_bottomStrip = nullptr;
};
