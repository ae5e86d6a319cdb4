#pragma once

#include <QString>
#include <QTextStream>

struct CliSession;

// "projects": title, folder and last change of every catalogue entry, tab-separated or as
// one JSON document.
int runProjectsCommand(const CliSession &session, bool json, QTextStream &out, QTextStream &err);

// "phases TITLE": id, name, description, line count and done (yes/no) of every
// phase of the project that has line items, tab-separated or as one JSON document.
int runPhasesCommand(CliSession &session, const QString &title, bool json, QTextStream &out, QTextStream &err);
