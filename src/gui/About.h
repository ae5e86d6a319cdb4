#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The about box's copyright line: the notice itself when it begins with the word, else "Copyright: " + notice.
QString copyrightLine(const QString &notice);

// The about box: name, version, file date, notice and comment of the
// program, and a summary of its present state, rebuilt on every activation.
class TAboutFrm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutFrm(QWidget *parent = nullptr);

    // The state summary the memo shows (aboutMemoLines of the program's state).
    void setMemo(const QStringList &lines) { m_memo = lines; }
    // Fills the labels and the memo; run on every showing and once by the main window.
    void startUp();

    QLabel *ProgramIcon = nullptr;
    QLabel *lblProductName = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblCompiled = nullptr;
    QLabel *lblCopyright = nullptr;
    QLabel *lblComments = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *OKButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QStringList m_memo;
};
