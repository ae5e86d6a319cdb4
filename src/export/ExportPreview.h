#pragma once

// The rows an export would write, had without writing into the inbox: the CSV file's
// bytes for the command line's dry run, the grouped rows for the window's preview and
// for the change report.

#include "export/ExportJob.h"

#include <QByteArray>

struct ExportPreview {
    ExportResult result; // its paths name files that no longer exist
    QByteArray csv;      // the CSV file's bytes when the result is Done
};

// Runs the export into a folder of its own inside the request's scratch folder, reads
// the CSV file and removes the folder: the inbox, the settings and the project stay as
// they were. Refusals and failures are those of the real run.
ExportPreview previewExport(ExportRequest request);

// The completed rows of the request's phases, without writing any file and without the
// spreadsheet's row limit.
ExportResult exportRows(ExportRequest request);

// "<n> rows (title row included) of the 16384 an XLS file holds", with "too many" when over.
QString spreadsheetRowCountText(int dataRows);
