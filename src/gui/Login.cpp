/*
 * Asks for a user name, then finds the project to open. TLoginFrm fills its edit box from the
 * stored name each time it is shown, keeps that text unselected, and accepts only a name that is
 * not blank once trimmed. loginAndSelectProject either looks up the project named by the first
 * argument or runs the login dialog. It then fills the user and recent-project details, and shows
 * the open dialog only when no project was found.
 */
#include "gui/Login.h"

#include "env/DebugLog.h"
#include "env/QuarvexContext.h"
#include "env/UserDetails.h"
#include "gui/Contrast.h"
#include "gui/OpenProject.h"
#include "platform/Ui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Blanks and control characters removed from both ends.
QString trimmedName(const QString &text)
{
    // Every character up to 0x20 counts as blank, so "  bob\t" gives "bob"; an empty or all-blank
    // text ends with first past last and a length of 0, giving an empty name.
    int first = 0, last = int(text.size()) - 1;
    auto blank = [](QChar c) { return c.unicode() <= 0x20; };
    while (first <= last && blank(text.at(first)))
        ++first;
    while (last >= first && blank(text.at(last)))
        --last;
    return text.mid(first, last - first + 1);
}

} // namespace

TLoginFrm::TLoginFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginFrm"));
    setWindowTitle(QStringLiteral("Login to quarvex"));
    setFixedSize(300, 150);

    pnlHeader = new QLabel(QStringLiteral("Please Enter your User Name"));
    pnlHeader->setAlignment(Qt::AlignCenter);
    pnlHeader->setAutoFillBackground(true);
    QPalette header = pnlHeader->palette();
    header.setColor(QPalette::Window, darkenedForText(header.color(QPalette::Dark), Qt::white));
    header.setColor(QPalette::WindowText, Qt::white);
    pnlHeader->setPalette(header);
    pnlHeader->setMinimumHeight(30);

    lblName = new QLabel(QStringLiteral(" Name"));
    edtUserName = new QLineEdit;
    edtUserName->setMaxLength(20);
    lblName->setBuddy(edtUserName);
    btnOkOk = new QPushButton(QStringLiteral("&OK"));
    btnOkOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"));
    connect(btnOkOk, &QPushButton::clicked, this, &TLoginFrm::btnOkOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *name = new QHBoxLayout;
    name->addWidget(lblName);
    name->addWidget(edtUserName, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOkOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(pnlHeader);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 4, 10, 0);
    body->addLayout(name);
    body->addStretch(1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);
}

void TLoginFrm::showEvent(QShowEvent *event)
{
    // The box is refilled from m_userName on every showing, so text typed before a cancel is
    // replaced.
    edtUserName->setText(m_userName);
    edtUserName->deselect();
    edtUserName->setFocus();
    QDialog::showEvent(event);
}

// Showing a dialog gives its focus widget a Tab focus, which selects an edit box's text; the
// proposed name stays unselected, so that typing adds to it.
void TLoginFrm::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    if (visible)
        edtUserName->deselect();
}

void TLoginFrm::btnOkOkClick()
{
    // The trimmed name is stored even when it is empty; an empty name keeps the dialog open with
    // the focus back in the box.
    m_userName = trimmedName(edtUserName->text());
    if (m_userName.isEmpty()) {
        edtUserName->setFocus();
        return;
    }
    accept();
}

void loginAndSelectProject(const QStringList &arguments, QuarvexContext &context, TLoginFrm &login,
                           TOpenProjectFrm &openDialog)
{
    clearOpenRec(openDialog.OpenRec);
    // With a command-line argument the login dialog is skipped, and the context's user name stays
    // as it was.
    if (!arguments.isEmpty()) {
        debugLog(QStringLiteral("Command param 1 = ") + arguments.first());
        if (const QString error = getProject(context.dataPath, arguments.first(), openDialog.OpenRec); !error.isEmpty())
            Ui::current().inform(error);
    } else {
        login.setUserName(context.userName);
        // A cancelled login keeps the context's user name.
        if (Ui::current().showModal(&login) == QDialog::Accepted)
            context.userName = login.userName();
    }
    debugLog(QStringLiteral("User = ") + context.userName);
    if (const QString failure = fillMyUser(context); !failure.isEmpty())
        Ui::current().inform(failure);
    if (const QString failure = fillMRU(context); !failure.isEmpty())
        Ui::current().error(failure);
    // context.mru is read after fillMRU has run, even when fillMRU reported a failure.
    openDialog.LocateName = context.mru[1];
    // Only getProject may fill OpenRec in this function, so without an argument Found is as
    // clearOpenRec left it.
    if (!openDialog.OpenRec.Found)
        Ui::current().showModal(&openDialog);
}
