#pragma once

#include "export/ExportHistory.h"

#include <QTextStream>

// "history [TITLE] [--since DATE] [--limit N] [--json]": the export runs, newest first, as
// tab-separated lines or as one JSON document.
int runHistoryCommand(const HistoryQuery &query, bool json, QTextStream &out, QTextStream &err);
