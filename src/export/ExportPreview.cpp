/*
 * Runs the real export with its outputs turned aside. previewExport points the inbox at a
 * temporary folder under the scratch folder and reads the CSV file back, and exportRows asks for
 * the rows only. Both clear the stamp choice so no line item is touched. Each takes its request by
 * value, so the caller's copy keeps its inbox and stamp.
 */
#include "export/ExportPreview.h"

#include "export/ExportRun.h"
#include "writers/XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

ExportPreview previewExport(ExportRequest request)
{
    ExportPreview preview;
    QDir().mkpath(request.scratchFolder);
    // The XXXXXX becomes a unique part, so previews run side by side do not share a folder.
    const QTemporaryDir inbox(request.scratchFolder + QStringLiteral("/preview-XXXXXX"));
    if (!inbox.isValid()) {
        preview.result.status = ExportStatus::Failed;
        preview.result.reason =
            QStringLiteral("Cannot create a preview folder in %1: %2").arg(request.scratchFolder, inbox.errorString());
        return preview;
    }
    request.inbox = inbox.path();
    request.stamp = StampChoice();
    preview.result = runExport(request);
    if (preview.result.status != ExportStatus::Done)
        return preview;
    QFile csv(preview.result.csvPath);
    if (!csv.open(QIODevice::ReadOnly)) {
        preview.result.status = ExportStatus::Failed;
        preview.result.reason =
            QStringLiteral("Cannot read the preview file %1: %2").arg(preview.result.csvPath, csv.errorString());
        return preview;
    }
    preview.csv = csv.readAll();
    return preview;
}

ExportResult exportRows(ExportRequest request)
{
    request.rowsOnly = true;
    request.stamp = StampChoice();
    return runExport(request);
}

QString spreadsheetRowCountText(int dataRows)
{
    // Widened and counted with the title row: with MaxRows at 16384, 16383 data rows give 16384
    // and pass, while 16384 give 16385 and get "too many".
    const qint64 rows = qint64(dataRows) + 1;
    const QString count =
        QStringLiteral("%1 rows (title row included) of the %2 an XLS file holds").arg(rows).arg(XlsWriter::MaxRows);
    return rows > XlsWriter::MaxRows ? count + QStringLiteral(": too many") : count;
}
