/*
 * Stands in for the user interface while alive: the constructor installs it and the destructor
 * removes it. Texts are recorded with a kind prefix, confirm() answers from a queue, and modal
 * dialogs are named and handed to a callback.
 */
#include "support/ScriptedUi.h"

#include <QObject>

ScriptedUi::ScriptedUi() { Ui::install(this); }

ScriptedUi::~ScriptedUi() { Ui::install(nullptr); }

void ScriptedUi::inform(const QString &text) { shown << QStringLiteral("inform: ") + text; }

void ScriptedUi::warn(const QString &text) { shown << QStringLiteral("warn: ") + text; }

void ScriptedUi::error(const QString &text) { shown << QStringLiteral("error: ") + text; }

Ui::Answer ScriptedUi::confirm(const QString &text)
{
    shown << QStringLiteral("confirm: ") + text;
    return answers.isEmpty() ? Answer::No : answers.dequeue();
}

int ScriptedUi::showModal(QObject *dialog)
{
    modals << (dialog ? dialog->objectName() : QString());
    // Without onModal every dialog returns 0.
    return onModal ? onModal(dialog) : 0;
}

QStringList shownTexts(const QVector<UserMessage> &messages)
{
    QStringList texts;
    for (const UserMessage &message : messages)
        texts << (message.kind == UserMessage::Kind::Error ? QStringLiteral("error: ") : QStringLiteral("inform: ")) +
                     message.text;
    return texts;
}
