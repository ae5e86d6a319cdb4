#pragma once

#include "export/ExportHistory.h"

#include <QJsonObject>
#include <QTextStream>

// "history [TITLE] [--since DATE] [--limit N] [--json]": the export runs, newest first, as
// tab-separated lines or as one JSON document.
int runHistoryCommand(const HistoryQuery &query, bool json, QTextStream &out, QTextStream &err);

// The JSON form of a run, with the field names the README documents.
QJsonObject historyRunJson(const HistoryRun &run);
// The JSON form of a row's values.
QJsonObject exportRowJson(const ExportRow &row);
