#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// The command line split into its options and its other arguments, by the program's own rules:
// "--name VALUE" or "--name=VALUE" for an option that takes a value, "--name" for a switch,
// "-h" for "--help", and "--" before arguments that begin with "-" (a title such as "-Draft").
// A value that begins with "--" is refused: "--job --dry-run" is a forgotten value, not a job
// number.

struct OptionSpec {
    QString name; // without the leading "--"
    bool takesValue = false;
};

struct CliArguments {
    QStringList positional;
    QHash<QString, QStringList> given; // each option given, with its values (none for a switch)
    QStringList unknown;               // options not known, as written ("--pendng", "-v")
    QString error;                     // a known option used wrongly; empty when none

    bool isSet(const QString &name) const { return given.contains(name); }
    QStringList values(const QString &name) const { return given.value(name); }
    QString value(const QString &name) const { return given.value(name).value(given.value(name).size() - 1); }
};

CliArguments parseCliArguments(const QStringList &arguments, const QVector<OptionSpec> &known);
