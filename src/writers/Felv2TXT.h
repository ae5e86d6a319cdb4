/*
 * Declares the delimited-text writer, whose cells are joined by the separator and whose rows end
 * with the record separator. A cell holding the separator or a line break, or starting with a
 * quote, is quoted.
 */
#pragma once

#include "writers/Felv2Cell.h"

// Writes the dataset as delimited text: cells joined by Separator, rows ended by RecordSeparator.
class TFelvanToText : public TFelvanToCellFile {
public:
    QChar Separator() const { return m_separator; }
    void setSeparator(QChar separator) { m_separator = separator; }
    const QString &RecordSeparator() const { return m_recordSeparator; }
    void setRecordSeparator(const QString &separator) { m_recordSeparator = separator; }

    QString GetDefaultExtension() const override;

protected:
    void EndRow() override;
    void WriteCell(TFelvCellType cellType, int row, int column, const QString &text, TAlignment alignment,
                   const TFelvFont &font) override;

private:
    bool needsQuotes(const QString &text) const;
    static QString quoted(const QString &text);

    // A null separator joins cells with nothing between them.
    QChar m_separator = QLatin1Char('\t');
    QString m_recordSeparator = QStringLiteral("\r\n");
};
