#pragma once

#include "paradox/CodePage.h"
#include "platform/Progress.h"
#include "platform/SafeFile.h"
#include "platform/Sha256.h"
#include "platform/UserMessage.h"
#include "writers/DatasetRows.h"
#include "writers/RowBytes.h"
#include "writers/WriterBase.h"

#include <memory>

enum class RunStatus { Running, Done, Cancelled, Failed };

// The export sequence: data source, file name, columns, progress and the outcome of a run.
class RowWriter : public WriterBase {
public:
    db::Dataset *dataset() const { return m_dataSet; }
    void setDataSet(db::Dataset *dataSet) { m_dataSet = dataSet; }
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    // Empty columns are filled from the dataset for each run and removed again after it.
    const WriterColumns &columns() const { return m_columns; }
    void setColumns(const WriterColumns &columns) { m_columns = columns; }
    // Shown while animatedStatus is on; not owned. Without one the run shows nothing.
    void setProgress(Progress *progress) { m_progress = progress; }

    // Writes the dataset into fileName and returns the outcome; shows nothing.
    RunStatus execute();
    RunStatus status() const { return m_status; }
    const QString &errorText() const { return m_errorText; }
    // What the last run has to tell the user, for the front-end to show.
    const QVector<UserMessage> &messages() const { return m_messages; }
    // The text a run ends with: done, cancelled or the error.
    QString closingText() const;

protected:
    virtual std::unique_ptr<WriterRows> createDataEngine();
    virtual void beginExport();
    virtual void endExport();

    WriterRows &engine() const { return *m_engine; }
    Progress &progress() const;
    int recordCount() const { return m_recordCount; }
    int visibleColumnCount() const { return m_visible.size(); }
    const WriterColumn &visibleColumn(int column) const { return m_columns.at(m_visible.at(column)); }
    int visibleField(int column) const { return m_visibleFields.at(column); }

private:
    void findVisibleColumns();
    void reportError(const QString &text, bool inRowLoop);

    db::Dataset *m_dataSet = nullptr;
    QString m_fileName;
    WriterColumns m_columns;
    Progress *m_progress = nullptr;
    mutable NullProgress m_noProgress;
    std::unique_ptr<WriterRows> m_engine;
    RunStatus m_status = RunStatus::Done;
    QString m_errorText;
    QVector<UserMessage> m_messages;
    int m_recordCount = 0;
    bool m_columnsFilled = false;
    bool m_progressShown = false;
    QVector<int> m_visible;
    QVector<int> m_visibleFields;
};

// Writes the dataset as a file of rows and cells: title row, one row per record.
// The file is written under a temporary name and put in place when the run ends
// (SafeFile: every write checked, the file forced to disk before the rename); a
// failed run removes it and leaves an older file of that name as it was, a
// cancelled one keeps the rows written so far.
class CellFileWriter : public RowWriter {
public:
    // The ended-row counts at which the last run handed its buffered bytes to the file; that bounds
    // the buffer. The file is forced to disk once, when it is put in place.
    const QVector<int> &flushedRows() const { return m_flushedRows; }
    // With a deferred commit a run that ends leaves its file complete but under the
    // temporary name until commitFile(), so that a caller writing several files can put them in
    // place only once all of them were written, and then sync their folder (commitFile() leaves
    // that to it). A file never committed is removed.
    void setDeferredCommit(bool deferred) { m_deferredCommit = deferred; }
    // Forces the last run's file to disk under its temporary name (temporaryFileName()), so
    // that putting it in place afterwards is only a rename: empty when done, else the error.
    QString syncFile();
    QString temporaryFileName() const;
    // Puts the last run's file in place: empty when done, else the error.
    QString commitFile();
    // The SHA-256 of the bytes the last run wrote to its file, in lower-case hex.
    QString writtenSha256() const { return QString::fromLatin1(m_written.result().toHex()); }

protected:
    static constexpr int FlushInterval = 1025;

    virtual bool hasTitleRow() const { return true; }
    void writeRowsToFile() override;
    void openFile(const QString &name);
    void writeText(const QByteArray &bytes);
    virtual void beginFile();
    virtual void endFile() {}
    virtual void writeDimensions(int /*rows*/, int /*columns*/) {}
    virtual void writeColumnWidth(int /*column*/, int /*width*/) {}
    virtual void endRow();
    // Writes a field's value as the cell of a data row; by default as the value's text.
    virtual void writeField(const db::FieldDef &field, const QVariant &value, int row, int column);
    virtual void writeCell(CellType cellType, int row, int column, const QString &text, TAlignment alignment,
                           const WriterFont &font) = 0;
    void startFile(const QString &name, int titleRows);
    void closeFile();

    // The bytes of the row being written; handed to the file when the row ends and when the
    // file is closed. writeText appends to it.
    RowBytes &output() { return m_output; }
    // The code page of the data source holds ASCII as it is.
    bool asciiKept() const { return m_asciiKept; }
    // The text in the code page of the data source.
    QByteArray encoded(const QString &text);
    // The text followed by suffix (none when null) appended to out in the code page, in one
    // pass when both are plain ASCII.
    void appendEncoded(RowBytes &out, const QString &text, QChar suffix = QChar());

private:
    void writeTitleRow();
    void writeDataRow(int row);
    QString stepStatus(int written) const;
    void handOverOutput();
    void flushRows();
    void abandonFile();
    QString fileErrorText(const QString &action) const;
    QString notWaitingText() const;

    std::unique_ptr<SafeFile> m_file;
    bool m_deferredCommit = false;
    std::unique_ptr<db::CodePageText> m_codePageText;
    bool m_asciiKept = false; // the code page holds ASCII as it is
    RowBytes m_output;
    QString m_madeText; // a cell's text made from its value
    Sha256 m_written;   // of the bytes handed to the file
    int m_endedRows = 0;
    QVector<int> m_flushedRows;
};
