#pragma once

#include "writers/CellFileWriter.h"

// Writes the dataset as delimited text: cells joined by Separator, rows ended by recordSeparator.
class CsvWriter : public CellFileWriter {
public:
    QChar separator() const { return m_separator; }
    void setSeparator(QChar separator) { m_separator = separator; }
    const QString &recordSeparator() const { return m_recordSeparator; }
    void setRecordSeparator(const QString &separator) { m_recordSeparator = separator; }

    QString getDefaultExtension() const override;

protected:
    void beginFile() override;
    void endRow() override;
    void writeField(const db::FieldDef &field, const QVariant &value, int row, int column) override;
    void writeCell(CellType cellType, int row, int column, const QString &text, TAlignment alignment,
                   const WriterFont &font) override;

private:
    bool numbersWrittenAsTheyAre() const;
    int numberChars(CellType cellType, const QVariant &value, char *text) const;
    // Appends the text and the separator (none when null) as they are where the code page keeps
    // ASCII, all of the text is ASCII and none of it needs quotes; false, appending nothing, otherwise.
    bool appendPlain(const QString &text, QChar separator);
    bool needsQuotes(const QString &text) const;
    static QString quoted(const QString &text);

    QChar m_separator = QLatin1Char('\t');
    QString m_recordSeparator = QStringLiteral("\r\n");
    bool m_numbersAsTheyAre = false; // for the file being written
};
