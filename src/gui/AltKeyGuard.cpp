/*
 * An event filter that swallows key presses carrying Alt (but not Control) and producing text when
 * they reach a line edit, text edit or spin box. Returning true drops the event, so no letter is
 * typed. Every other event and widget passes through.
 */
#include "gui/AltKeyGuard.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
bool isEditBox(const QObject *object)
{
    return qobject_cast<const QLineEdit *>(object) || qobject_cast<const QPlainTextEdit *>(object) ||
           qobject_cast<const QTextEdit *>(object) || qobject_cast<const QAbstractSpinBox *>(object);
}
} // namespace

bool AltKeyGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !isEditBox(watched))
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    // Alt together with Control is how some keyboards send AltGr, which types characters.
    const Qt::KeyboardModifiers held = key->modifiers();
    // Keys that produce no text, such as a lone Alt, are let through.
    return held.testFlag(Qt::AltModifier) && !held.testFlag(Qt::ControlModifier) && !key->text().isEmpty();
}
