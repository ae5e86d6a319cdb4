#pragma once

// The login dialog and the start-up choice of user and first project.

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class TOpenProjectFrm;
struct QuarvexContext;

class TLoginFrm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginFrm(QWidget *parent = nullptr);

    // The name the dialog shows when it opens, and after OK the trimmed name entered.
    const QString &userName() const { return m_userName; }
    void setUserName(const QString &name) { m_userName = name; }

    QLabel *pnlHeader = nullptr;
    QLabel *lblName = nullptr;
    QLineEdit *edtUserName = nullptr;
    QPushButton *btnOkOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // OK: takes the trimmed name; an empty name keeps the dialog open.
    void btnOkOkClick();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_userName;
};

// At the first activation: the project named by the first argument, or the
// user from the login dialog; then the user's details and recent projects,
// and the open dialog when no project was chosen yet.
void loginAndSelectProject(const QStringList &arguments, QuarvexContext &context, TLoginFrm &login,
                           TOpenProjectFrm &openDialog);
