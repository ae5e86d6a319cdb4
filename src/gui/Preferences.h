#pragma once

#include "export/ExportQueries.h"
#include "settings/PreferenceValues.h"

#include <QDialog>

struct AppSettings;
struct QuarvexLabels;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

// Edit|Preferences: the export folder, the row kinds, the two grouping levels
// with a preview of the open project's groups, and the logging options. It
// stores nothing itself: each showing fills it from the settings, and
// values() hands its controls back.
class TPreferencesFrm : public QDialog {
    Q_OBJECT
public:
    // The settings it shows and quarvex's milestone captions; both outlive the dialog.
    TPreferencesFrm(const AppSettings &settings, const QuarvexLabels &labels, QWidget *parent = nullptr);

    // The folder of the open project whose groups the previews show; empty when none is open.
    void setProjectPath(const QString &path) { m_projectPath = path; }

    PreferenceValues values() const;

    // Components, named as the form names them. The radio groups are a group
    // box with a button group whose ids are the item indexes.
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *pnlHeader = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *tsExport = nullptr;
    QWidget *tsTasks = nullptr;
    QWidget *tsMaterials = nullptr;
    QWidget *tsLogging = nullptr;
    QToolButton *sbInbox = nullptr;
    QLineEdit *edtExportHome = nullptr;
    QGroupBox *gbCSV = nullptr;
    QCheckBox *cbHeader = nullptr;
    QCheckBox *cbActivity = nullptr;
    QCheckBox *cbMaterial = nullptr;
    QGroupBox *rgTasks = nullptr;
    QButtonGroup *rgTasksItems = nullptr;
    QPlainTextEdit *memoTasks = nullptr;
    QGroupBox *rgMaterials = nullptr;
    QButtonGroup *rgMaterialsItems = nullptr;
    QPlainTextEdit *memoMaterials = nullptr;
    QGroupBox *gbTags = nullptr;
    QCheckBox *cbIncMileLog = nullptr;
    QComboBox *comboMiles = nullptr;
    QCheckBox *cbIncRefLog = nullptr;
    QFileDialog *StBrowser1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildExportTab();
    QWidget *buildGroupingTab(GroupKind kind, const QString &caption, const QString &itemCaption);
    QWidget *buildLoggingTab();
    QWidget *buildButtons();
    void setTabOrder();

    void formCreate();
    void startUp();
    void sbInboxClick();
    void rgTasksClick();
    void rgMaterialsClick();
    void cbIncMileLogClick();
    void fillPreview(GroupKind kind, const QButtonGroup *group, QPlainTextEdit *memo);

    const AppSettings &m_settings;
    const QuarvexLabels &m_labels;
    QString m_projectPath;
};

// What Edit|Preferences ended with.
struct PreferencesOutcome {
    bool accepted = false; // closed with OK
    bool inboxSet = false; // the inbox was chosen anew: views of it must follow
};

// Edit|Preferences: writes and re-reads the settings, shows the dialog (the
// previews on the project of projectPath) modally and, on OK, applies its
// values to the settings, then writes and re-reads them. After a failed write
// (shown) the file is not read back, so the values in memory are never
// replaced by older ones.
PreferencesOutcome editPreferences(TPreferencesFrm &dialog, AppSettings &settings, const QString &projectPath);
