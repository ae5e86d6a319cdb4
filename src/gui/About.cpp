#include "gui/About.h"

#include "gui/DialogFrame.h"
#include "settings/AboutMemo.h"
#include "settings/VersionInfo.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString copyrightLine(const QString &notice)
{
    const QString word = QStringLiteral("Copyright");
    return notice.startsWith(word, Qt::CaseInsensitive) ? notice : word + QStringLiteral(": ") + notice;
}

TAboutFrm::TAboutFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutFrm"));
    useSystemMenuOnly(*this);
    setWindowTitle(QStringLiteral("About"));
    // The dialog cannot be resized, so the memo's minimum size of 561x265 and the comments' fixed
    // width of 479 have to fit inside 592x426.
    setFixedSize(592, 426);

    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ProgramIcon = new QLabel;
    ProgramIcon->setFixedSize(33, 33);
    ProgramIcon->setScaledContents(true);
    lblProductName = new QLabel;
    lblVersion = new QLabel;
    lblCompiled = new QLabel;
    lblCopyright = new QLabel;
    lblComments = new QLabel;
    // With a fixed width and word wrap, a long comment grows downwards onto more lines instead of
    // widening the label column.
    lblComments->setFixedWidth(479);
    lblComments->setWordWrap(true);
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setMinimumSize(561, 265);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The summary's tabs line its values up in columns of eight characters of a fixed-pitch font.
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Memo1->setTabStopDistance(Memo1->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 8);
    // The memo's background takes the palette's tooltip background in place of the usual edit
    // background.
    QPalette info = Memo1->palette();
    info.setColor(QPalette::Base, info.color(QPalette::ToolTipBase));
    Memo1->setPalette(info);

    auto *labels = new QVBoxLayout;
    for (QLabel *label : {lblProductName, lblVersion, lblCompiled})
        labels->addWidget(label);
    labels->addSpacing(6);
    labels->addWidget(lblCopyright);
    labels->addWidget(lblComments);
    auto *top = new QHBoxLayout;
    // The icon is aligned to the top so it stays beside the product name when wrapped comments
    // make the label column taller.
    top->addWidget(ProgramIcon, 0, Qt::AlignTop);
    top->addLayout(labels, 1);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addLayout(top);
    // The stretch factor of 1 gives the memo all of the panel's spare height.
    panelLayout->addWidget(Memo1, 1);

    OKButton = new QPushButton(QStringLiteral("OK"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addLayout(buttons);
}

void TAboutFrm::startUp()
{
    lblProductName->setText(TVersionInfo::value(QStringLiteral("ProductName")));
    lblVersion->setText(QStringLiteral("File version: ") + TVersionInfo::value(QStringLiteral("FileVersion")));
    lblCompiled->setText(QStringLiteral("Compiled: ") + TVersionInfo::programFileDateText());
    lblCopyright->setText(copyrightLine(TVersionInfo::value(QStringLiteral("LegalCopyright"))));
    lblComments->setText(QStringLiteral("Comments: ") + TVersionInfo::value(QStringLiteral("Comments")));
    // The icon is drawn from the application's window icon at 33x33, which matches the label's
    // fixed size.
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(33, 33));
    // Lines are joined with newlines; if setMemo was never called, the memo is empty.
    Memo1->setPlainText(m_memo.join(QLatin1Char('\n')));
}

void TAboutFrm::showEvent(QShowEvent *event)
{
    // startUp runs before the base handler, so the labels and the memo are filled before the
    // dialog is first painted.
    startUp();
    QDialog::showEvent(event);
}
