#include "gui/WidgetUi.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace {
// A modal window that is up (a writer's progress window, say) is the one a box belongs to.
QWidget *parentWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// A box over a window that stays on top stays on top too, or that window would cover it.
QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString &text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton byDefault = QMessageBox::NoButton)
{
    QWidget *parent = parentWindow();
    QMessageBox box(icon, QApplication::applicationName(), text, buttons, parent);
    if (byDefault != QMessageBox::NoButton)
        box.setDefaultButton(byDefault);
    if (parent && parent->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return QMessageBox::StandardButton(box.exec());
}
} // namespace

void WidgetUi::inform(const QString &text) { showBox(QMessageBox::Information, text); }

void WidgetUi::warn(const QString &text) { showBox(QMessageBox::Warning, text); }

void WidgetUi::error(const QString &text) { showBox(QMessageBox::Critical, text); }

Ui::Answer WidgetUi::confirm(const QString &text)
{
    return showBox(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes ? Answer::Yes
                                                                                                        : Answer::No;
}

Ui::Answer WidgetUi::confirmDestructive(const QString &text)
{
    return showBox(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes
               ? Answer::Yes
               : Answer::No;
}

int WidgetUi::showModal(QObject *dialog)
{
    auto *window = qobject_cast<QDialog *>(dialog);
    return window ? window->exec() : 0;
}
