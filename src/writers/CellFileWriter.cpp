/*
 * Runs an export as beginExport, writeRowsToFile and endExport, with endExport always run to
 * settle status, progress and messages. CellFileWriter builds each row in m_output, and endRow
 * hands it to a SafeFile while hashing the same bytes. The file is flushed every FlushInterval
 * ended rows. closeFile commits it, or with a deferred commit only flushes it and leaves syncFile
 * and commitFile to the caller. A writing error abandons the file and rethrows to execute, which
 * records it through reportError.
 */
#include "writers/CellFileWriter.h"

#include <QDir>

RunStatus RowWriter::execute()
{
    m_status = RunStatus::Running;
    m_errorText.clear();
    m_messages.clear();
    bool begun = false;
    try {
        beginExport();
        // begun separates errors of beginExport from those while writing rows, which reportError
        // tells differently.
        begun = true;
        writeRowsToFile();
    } catch (const std::exception &e) {
        reportError(QString::fromStdString(e.what()), begun);
    }
    // This runs after success and failure alike, so engine, columns and progress are always
    // cleaned up.
    endExport();
    return m_status;
}

QString RowWriter::closingText() const
{
    switch (m_status) {
    case RunStatus::Done: return messageText(2, m_fileName);
    case RunStatus::Cancelled: return messageText(16);
    case RunStatus::Failed: return messageText(3) + QStringLiteral(": ") + m_errorText;
    case RunStatus::Running: break;
    }
    // A run still going has no closing text.
    return QString();
}

std::unique_ptr<WriterRows> RowWriter::createDataEngine()
{
    if (!m_dataSet)
        throw WriterError(messageText(0, QStringLiteral("Dataset")));
    return std::make_unique<DatasetRows>(*m_dataSet);
}

void RowWriter::beginExport()
{
    // The engine comes first because the record count and the filled columns are read from it.
    m_engine = createDataEngine();
    if (m_fileName.isEmpty())
        throw WriterError(messageText(0, QStringLiteral("FileName")));
    // A negative record count is taken as 0.
    m_recordCount = qMax(0, m_engine->recordCount());
    applyDataFormats();
    progress().begin(progressCaption(), messageText(8), m_recordCount);
    m_progressShown = true;
    if (m_columns.isEmpty()) {
        m_engine->fillColumns(m_columns);
        // This flag lets endExport clear the columns again, so an empty column list stays empty
        // for the next run.
        m_columnsFilled = true;
    }
    findVisibleColumns();
}

void RowWriter::endExport()
{
    if (m_columnsFilled)
        m_columns.clear();
    m_columnsFilled = false;
    if (m_status == RunStatus::Running)
        m_status = progress().cancelled() ? RunStatus::Cancelled : RunStatus::Done;
    if (m_progressShown)
        progress().end(closingText() + QStringLiteral(" (%1/%1)").arg(m_recordCount));
    m_progressShown = false;
    if (options().testFlag(soShowMessage) && !animatedStatus() && m_status != RunStatus::Failed)
        m_messages.append({UserMessage::Kind::Inform, closingText()});
    restoreFormatSettings();
    m_engine.reset();
}

Progress &RowWriter::progress() const
{
    if (animatedStatus() && m_progress)
        return *m_progress;
    // Without animation or a set progress, the null progress stands in, so callers never check for
    // null.
    return m_noProgress;
}

void RowWriter::findVisibleColumns()
{
    m_visible.clear();
    m_visibleFields.clear();
    for (int i = 0; i < m_columns.size(); ++i) {
        // Hidden columns are skipped, so for columns A (hidden), B and C m_visible is {1, 2}, with
        // m_visibleFields holding their dataset field numbers at the same positions.
        if (!m_columns[i].Visible)
            continue;
        const int field = m_engine->findField(m_columns[i]);
        if (field < 0)
            throw WriterError(QStringLiteral("The data has no field \"%1\".").arg(m_columns[i].FieldName));
        m_visible.append(i);
        m_visibleFields.append(field);
    }
}

// Errors of the file and its rows are told as they are; errors before the
// file is begun (and every error of a run without progress) as an export error.
void RowWriter::reportError(const QString &text, bool inRowLoop)
{
    // Status is set before closingText is called, so that text carries the error.
    m_status = RunStatus::Failed;
    m_errorText = text;
    if (inRowLoop && animatedStatus())
        m_messages.append({UserMessage::Kind::Error, text});
    else if (options().testFlag(soShowMessage))
        m_messages.append({UserMessage::Kind::Inform, closingText()});
}

void CellFileWriter::writeRowsToFile()
{
    m_codePageText = std::make_unique<db::CodePageText>(engine().codePage());
    m_asciiKept = m_codePageText->keepsAscii();
    m_output.clear();
    // The title takes row 0 only when a title is asked for and the format has a title row; data
    // rows then start at 1.
    const int titleRows = addTitle() && hasTitleRow() ? 1 : 0;
    engine().first();
    try {
        startFile(fileName(), titleRows);
        // A cancel noticed while a record is announced takes effect after that record.
        for (int written = 0; !progress().cancelled() && !engine().eof(); ++written) {
            progress().step(written, progress().showsStepStatus() ? stepStatus(written) : QString());
            writeDataRow(titleRows + written);
            endRow();
            engine().next();
        }
        // A cancelled loop still reaches closeFile, which is why the rows written so far are kept.
        closeFile();
    } catch (...) {
        abandonFile();
        throw;
    }
}

void CellFileWriter::openFile(const QString &name)
{
    m_file = std::make_unique<SafeFile>(name, SafeFile::Fallback::None, SafeFile::Links::Refuse);
    if (m_deferredCommit) // the caller puts several files in place, then syncs their folder once
        m_file->setSync(SafeFile::Sync::FileOnly);
    // The hash starts over, so it covers only this file's bytes.
    m_written.reset();
    if (!m_file->open())
        throw WriterError(fileErrorText(QStringLiteral("create")));
}

void CellFileWriter::writeText(const QByteArray &bytes) { m_output.append(bytes); }

void CellFileWriter::handOverOutput()
{
    // The bytes are hashed before the write, so the hash matches exactly what was handed to the
    // file.
    m_written.addData(m_output.data(), m_output.size());
    if (!m_file->write(m_output.bytes()))
        throw WriterError(fileErrorText(QStringLiteral("write")));
    m_output.clear(); // keeps the space for the next row
}

void CellFileWriter::beginFile()
{
    // Counters restart per file, so flushedRows describes only the last run.
    m_endedRows = 0;
    m_flushedRows.clear();
}

void CellFileWriter::endRow()
{
    handOverOutput();
    // With FlushInterval 1025, flushes follow ended rows 1025, 2050 and so on; the title row
    // counts as an ended row.
    if (++m_endedRows % FlushInterval == 0)
        flushRows();
}

void CellFileWriter::startFile(const QString &name, int titleRows)
{
    openFile(name);
    beginFile();
    writeDimensions(titleRows + recordCount(), visibleColumnCount() + 1);
    for (int c = 0; c < visibleColumnCount(); ++c)
        writeColumnWidth(c, visibleColumn(c).Width);
    if (titleRows > 0)
        writeTitleRow();
}

void CellFileWriter::closeFile()
{
    if (!m_file)
        return;
    endFile();
    // endFile may add closing bytes to the buffer, so it is handed over once more before the file
    // is finished.
    handOverOutput();
    if (!(m_deferredCommit ? m_file->flush() : m_file->commit()))
        throw WriterError(fileErrorText(QStringLiteral("write")));
    // With a deferred commit the file object is kept for syncFile and commitFile.
    if (!m_deferredCommit)
        m_file.reset();
}

QString CellFileWriter::syncFile()
{
    if (!m_file)
        return notWaitingText();
    return m_file->sync() ? QString() : fileErrorText(QStringLiteral("write"));
}

QString CellFileWriter::temporaryFileName() const { return m_file ? m_file->temporaryName() : QString(); }

QString CellFileWriter::commitFile()
{
    if (!m_file)
        return notWaitingText();
    const QString error = m_file->commit() ? QString() : fileErrorText(QStringLiteral("write"));
    // The file is dropped whether the commit worked or not, so a second call reports that no file
    // is waiting.
    m_file.reset();
    return error;
}

QString CellFileWriter::notWaitingText() const
{
    return QStringLiteral("No file of \"%1\" is waiting to be put in place.").arg(fileName());
}

QByteArray CellFileWriter::encoded(const QString &text) { return m_codePageText->encode(text); }

void CellFileWriter::appendEncoded(RowBytes &out, const QString &text, QChar suffix)
{
    const qsizetype start = out.size();
    // The fast path copies plain ASCII straight into reserved room, so "abc" with ',' takes 4
    // bytes; when copyAscii meets other characters, the buffer is cut back to start and the text
    // is encoded in full.
    if (m_asciiKept && suffix.unicode() < 0x80) {
        char *bytes = out.room(text.size() + (suffix.isNull() ? 0 : 1));
        if (db::copyAscii(text, bytes)) {
            if (!suffix.isNull())
                bytes[text.size()] = char(suffix.unicode());
            return;
        }
        out.truncate(start);
    }
    out.append(encoded(suffix.isNull() ? text : text + suffix));
}

void CellFileWriter::writeTitleRow()
{
    for (int c = 0; c < visibleColumnCount(); ++c) {
        const ColumnTitle &title = visibleColumn(c).Title;
        writeCell(ctText, 0, c, title.Caption, title.Alignment, title.Font);
    }
    endRow();
}

void CellFileWriter::writeDataRow(int row)
{
    for (int c = 0; c < visibleColumnCount(); ++c)
        writeField(engine().field(visibleField(c)), engine().getValue(visibleField(c)), row, c);
}

void CellFileWriter::writeField(const db::FieldDef &field, const QVariant &value, int row, int column)
{
    const WriterColumn &cell = visibleColumn(column);
    writeCell(cellTypeOf(field.type), row, column, fieldText(field, value, m_madeText), cell.Alignment, cell.Font);
}

QString CellFileWriter::stepStatus(int written) const
{
    // written counts the records before this one, so the first step shows (0/120) for 120 records.
    return messageText(8) + QStringLiteral(" (%1/%2)").arg(written).arg(recordCount());
}

void CellFileWriter::flushRows()
{
    if (!m_file->flush())
        throw WriterError(fileErrorText(QStringLiteral("write")));
    // Each flush records the ended-row count it happened at, which flushedRows exposes.
    m_flushedRows.append(m_endedRows);
}

void CellFileWriter::abandonFile()
{
    m_file.reset(); // removes the temporary file
}

QString CellFileWriter::fileErrorText(const QString &action) const
{
    // m_file must be set here, since its name and error text are read.
    return QStringLiteral("Cannot %1 file \"%2\". %3")
        .arg(action, QDir::toNativeSeparators(m_file->fileName()), m_file->errorString());
}
