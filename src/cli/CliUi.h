#pragma once

#include "platform/Ui.h"

#include <QString>

#include <functional>

// "tocrewmint-cli: " + text on one line: line breaks and runs of blanks become one blank.
QString cliMessageLine(const QString &text);

// The command line's side of the Ui seam: every message is one line handed to
// a sink (standard error, or DEBUG.LOG); questions take the answer the options gave.
class CliUi : public Ui {
public:
    using Sink = std::function<void(const QString &text)>;
    explicit CliUi(Sink sink, Answer confirmAnswer = Answer::No);

    void inform(const QString &text) override;
    void warn(const QString &text) override;
    void error(const QString &text) override;
    Answer confirm(const QString &text) override;
    int showModal(QObject *dialog) override;

private:
    Sink m_sink;
    Answer m_confirmAnswer;
};

// While one lives, messages of the core go to DEBUG.LOG only: for a step whose
// outcome the command prints itself, so that a failure is told once.
class LoggedUi {
public:
    LoggedUi();
    ~LoggedUi();
    LoggedUi(const LoggedUi &) = delete;
    LoggedUi &operator=(const LoggedUi &) = delete;

private:
    CliUi m_ui;
    Ui &m_previous;
};
