/*
 * Runs an export from a dataset engine to a cell file: Execute calls BeginExport, RunExport and
 * then EndExport, turning a thrown std::exception into a Failed status. BeginExport makes the
 * engine, applies data formats, starts progress and resolves visible columns to field indexes.
 * RunExport opens the file and writes dimensions, widths, an optional title row and one row per
 * record. Each row's bytes collect in m_output and go to the file when the row ends, with a flush
 * every FlushInterval rows.
 */
#include "writers/Felv2Cell.h"

#include "platform/Ui.h"

#include <QDir>

RunStatus TFelvanBaseComponent::Execute()
{
    m_status = RunStatus::Running;
    m_errorText.clear();
    // Tells reportError whether the failure came after BeginExport finished, which decides how it
    // is shown.
    bool begun = false;
    try {
        BeginExport();
        begun = true;
        RunExport();
    } catch (const std::exception &e) {
        reportError(QString::fromStdString(e.what()), begun);
    }
    // Runs after a caught failure too, so columns, progress, format settings and the engine are
    // released.
    EndExport();
    return m_status;
}

QString TFelvanBaseComponent::closingText() const
{
    switch (m_status) {
    case RunStatus::Done: return Message(2, m_fileName);
    case RunStatus::Cancelled: return Message(16);
    case RunStatus::Failed: return Message(3) + QStringLiteral(": ") + m_errorText;
    case RunStatus::Running: break;
    }
    return QString();
}

std::unique_ptr<TFelvCustomDataEngine> TFelvanBaseComponent::CreateDataEngine()
{
    if (!m_dataSet)
        throw WriterError(Message(0, QStringLiteral("Dataset")));
    return std::make_unique<TFelvDatasetDataEngine>(*m_dataSet);
}

void TFelvanBaseComponent::BeginExport()
{
    m_engine = CreateDataEngine();
    if (m_fileName.isEmpty())
        throw WriterError(Message(0, QStringLiteral("FileName")));
    // A negative count from the engine is taken as 0.
    m_recordCount = qMax(0, m_engine->RecordCount());
    applyDataFormats();
    progress().begin(KeyGenerator(), Message(8), m_recordCount);
    m_progressShown = true;
    // Columns are filled from the data only when none were set, and marked so EndExport clears
    // them and the next run fills them again.
    if (m_columns.isEmpty()) {
        m_engine->FillColumns(m_columns);
        m_columnsFilled = true;
    }
    findVisibleColumns();
}

void TFelvanBaseComponent::EndExport()
{
    if (m_columnsFilled)
        m_columns.clear();
    m_columnsFilled = false;
    if (m_status == RunStatus::Running)
        m_status = progress().cancelled() ? RunStatus::Cancelled : RunStatus::Done;
    if (m_progressShown)
        progress().end(closingText() + QStringLiteral(" (%1/%1)").arg(m_recordCount));
    m_progressShown = false;
    // A failed run has already shown its message in reportError.
    if (Options().testFlag(soShowMessage) && !AnimatedStatus() && m_status != RunStatus::Failed)
        Ui::current().inform(closingText());
    restoreFormatSettings();
    m_engine.reset();
}

Progress &TFelvanBaseComponent::progress() const
{
    // Without an animated status or a progress object, calls go to m_noProgress.
    if (AnimatedStatus() && m_progress)
        return *m_progress;
    return m_noProgress;
}

void TFelvanBaseComponent::findVisibleColumns()
{
    m_visible.clear();
    m_visibleFields.clear();
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!m_columns[i].Visible)
            continue;
        const int field = m_engine->FindField(m_columns[i]);
        // A visible column whose field the data lacks stops the export before any file is opened.
        if (field < 0)
            throw WriterError(QStringLiteral("The data has no field \"%1\".").arg(m_columns[i].FieldName));
        m_visible.append(i);
        m_visibleFields.append(field);
    }
}

// Errors of the file and its rows are shown as they are; errors before the
// file is begun (and every error of a run without progress) as an export error.
void TFelvanBaseComponent::reportError(const QString &text, bool inRowLoop)
{
    // The status is set first so that closingText includes the error text.
    m_status = RunStatus::Failed;
    m_errorText = text;
    if (inRowLoop && AnimatedStatus())
        Ui::current().error(text);
    else if (Options().testFlag(soShowMessage))
        Ui::current().inform(closingText());
}

void TFelvanToCellFile::RunExport()
{
    m_codePageText = std::make_unique<db::CodePageText>(engine().CodePage());
    // When the code page keeps ASCII, appendEncoded copies ASCII text byte for byte instead of
    // encoding it.
    m_asciiKept = m_codePageText->keepsAscii();
    m_output.clear();
    // A title row is written only when AddTitle and HasTitleRow both hold; data rows then start at
    // row 1.
    const int titleRows = AddTitle() && HasTitleRow() ? 1 : 0;
    engine().First();
    try {
        StartFile(FileName(), titleRows);
        // A cancel noticed while a record is announced takes effect after that record.
        for (int written = 0; !progress().cancelled() && !engine().Eof(); ++written) {
            progress().step(written, progress().showsStepStatus() ? stepStatus(written) : QString());
            writeDataRow(titleRows + written);
            EndRow();
            engine().Next();
        }
        CloseFile();
    } catch (...) {
        // Any failure drops the partly written file and passes the error on to Execute.
        abandonFile();
        throw;
    }
}

void TFelvanToCellFile::OpenFile(const QString &name)
{
    m_file = std::make_unique<SafeFile>(name);
    // m_written restarts for each file and takes every byte handed over.
    m_written.reset();
    if (!m_file->open())
        throw WriterError(fileErrorText(QStringLiteral("create")));
}

void TFelvanToCellFile::WriteText(const QByteArray &bytes) { m_output += bytes; }

void TFelvanToCellFile::handOverOutput()
{
    m_written.addData(m_output);
    if (!m_file->write(m_output))
        throw WriterError(fileErrorText(QStringLiteral("write")));
    m_output.resize(0); // keeps the space for the next row
}

void TFelvanToCellFile::BeginFile()
{
    // m_endedRows counts the title row too, since writeTitleRow ends its row through EndRow.
    m_endedRows = 0;
    m_flushedRows.clear();
}

void TFelvanToCellFile::EndRow()
{
    handOverOutput();
    // m_flushedRows records the ended-row count at each flush.
    if (++m_endedRows % FlushInterval == 0)
        flushRows();
}

void TFelvanToCellFile::StartFile(const QString &name, int titleRows)
{
    OpenFile(name);
    // BeginFile resets the row counts before the dimensions, widths and title row are added to the
    // output.
    BeginFile();
    // The column count passed is one more than the number of visible columns.
    WriteDimensions(titleRows + recordCount(), visibleColumnCount() + 1);
    for (int c = 0; c < visibleColumnCount(); ++c)
        WriteColumnWidth(c, visibleColumn(c).Width);
    if (titleRows > 0)
        writeTitleRow();
}

void TFelvanToCellFile::CloseFile()
{
    if (!m_file)
        return;
    EndFile();
    handOverOutput();
    // With a deferred commit the file is only flushed and stays held until commitFile puts it in
    // place; otherwise it is committed and released here.
    if (!(m_deferredCommit ? m_file->flush() : m_file->commit()))
        throw WriterError(fileErrorText(QStringLiteral("write")));
    if (!m_deferredCommit)
        m_file.reset();
}

QString TFelvanToCellFile::commitFile()
{
    if (!m_file)
        return QStringLiteral("No file of \"%1\" is waiting to be put in place.").arg(FileName());
    // An empty string means the commit succeeded.
    const QString error = m_file->commit() ? QString() : fileErrorText(QStringLiteral("write"));
    m_file.reset();
    return error;
}

QByteArray TFelvanToCellFile::encoded(const QString &text) { return m_codePageText->encode(text); }

void TFelvanToCellFile::appendEncoded(QByteArray &out, const QString &text, QChar suffix)
{
    // Text that is not all ASCII, or a code page that does not keep ASCII, is encoded together
    // with its suffix.
    if (!(m_asciiKept && db::isAscii(text) && suffix.unicode() < 0x80)) {
        out += encoded(suffix.isNull() ? text : text + suffix);
        return;
    }
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *bytes = out.data() + start;
    for (const QChar c : text)
        *bytes++ = char(c.unicode());
    if (!suffix.isNull())
        out.append(char(suffix.unicode()));
}

void TFelvanToCellFile::writeTitleRow()
{
    for (int c = 0; c < visibleColumnCount(); ++c) {
        const TFelvColumnTitle &title = visibleColumn(c).Title;
        WriteCell(ctText, 0, c, title.Caption, title.Alignment, title.Font);
    }
    EndRow();
}

void TFelvanToCellFile::writeDataRow(int row)
{
    for (int c = 0; c < visibleColumnCount(); ++c)
        WriteField(engine().Field(visibleField(c)), engine().GetValue(visibleField(c)), row, c);
}

void TFelvanToCellFile::WriteField(const db::FieldDef &field, const QVariant &value, int row, int column)
{
    const TFelvColumn &cell = visibleColumn(column);
    WriteCell(cellTypeOf(field.type), row, column, GetFieldText(field, value), cell.Alignment, cell.Font);
}

QString TFelvanToCellFile::stepStatus(int written) const
{
    // written is the number of records done before this one, e.g. " (0/120)" while the first of
    // 120 is announced.
    return Message(8) + QStringLiteral(" (%1/%2)").arg(written).arg(recordCount());
}

void TFelvanToCellFile::flushRows()
{
    if (!m_file->flush())
        throw WriterError(fileErrorText(QStringLiteral("write")));
    m_flushedRows.append(m_endedRows);
}

void TFelvanToCellFile::abandonFile()
{
    m_file.reset(); // removes the temporary file
}

QString TFelvanToCellFile::fileErrorText(const QString &action) const
{
    return QStringLiteral("Cannot %1 file \"%2\". %3")
        .arg(action, QDir::toNativeSeparators(m_file->fileName()), m_file->errorString());
}
