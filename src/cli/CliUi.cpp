/*
 * Adapts the core's Ui interface to the command line: every message goes to one sink callback,
 * confirm echoes the question with a fixed answer, and dialogs are never shown. A LoggedUi
 * installs a CliUi that writes through debugLog, and restores the previously current Ui when it is
 * destroyed.
 */
#include "cli/CliUi.h"

#include "env/DebugLog.h"

#include <utility>

QString cliMessageLine(const QString &text)
{
    // Messages written for a window break lines with CR LF; one line each here.
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("tocrewmint-cli: ") + flat.simplified();
}

CliUi::CliUi(Sink sink, Answer confirmAnswer) : m_sink(std::move(sink)), m_confirmAnswer(confirmAnswer) {}

void CliUi::inform(const QString &text) { m_sink(text); }

void CliUi::warn(const QString &text) { m_sink(text); }

void CliUi::error(const QString &text) { m_sink(text); }

Ui::Answer CliUi::confirm(const QString &text)
{
    m_sink(text + (m_confirmAnswer == Answer::Yes ? QStringLiteral(" yes") : QStringLiteral(" no")));
    return m_confirmAnswer;
}

// Reports 0 without ever showing the dialog.
int CliUi::showModal(QObject *) { return 0; }

LoggedUi::LoggedUi() : m_ui([](const QString &text) { debugLog(text); }), m_previous(Ui::current())
{
    Ui::install(&m_ui);
}

// Reinstalls the Ui that was current at construction, so scopes that are nested unwind in order.
LoggedUi::~LoggedUi() { Ui::install(&m_previous); }
