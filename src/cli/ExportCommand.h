#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>

#include "settings/Settings.h"

struct CliSession;

// What "export TITLE" was asked to do; unset options take the settings' values.
struct ExportOptions {
    QString title;
    QStringList phases; // ids as given
    bool pending = false;
    std::optional<QString> job;
    std::optional<QString> inbox;
    std::optional<GroupLevel> tasksBy;
    std::optional<GroupLevel> materialsBy;
    std::optional<bool> tasks;
    std::optional<bool> materials;
    std::optional<int> stampMilestone; // 1..8
    bool stampReference = false;
    bool replace = false; // files of the same names still in the inbox may be replaced
    bool dryRun = false;  // print the CSV the run would write, write nothing
    bool quiet = false;   // print nothing but failures
};

// Exports the chosen phases as the window does, prints the two file paths,
// records the phases as done and the job number in the settings file, and
// stamps the line items when asked, and adds the run to the export history. The
// options given here are not stored. A dry run prints the CSV file's bytes on out and
// the row count on err, and writes nothing.
int runExportCommand(CliSession &session, const ExportOptions &options, QTextStream &out, QTextStream &err);

// "export --all-pending": the pending phases of every project of the catalogue of the started
// session (dataFolder: the --data it was started with), each under its own stored job number into
// its own files, with the options' other choices. A project that fails does not stop the others. One tab-separated line
// per project on out (title, outcome, the files or the reason; with quiet only the projects that did not succeed); the
// worst status of them all: failed (3) before not found (2) before refused (4).
int runAllPendingExport(const CliSession &started, const QString &dataFolder, const ExportOptions &options,
                        QTextStream &out, QTextStream &err);
