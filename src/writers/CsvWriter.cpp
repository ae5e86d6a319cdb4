#include "writers/CsvWriter.h"

QString CsvWriter::getDefaultExtension() const { return QStringLiteral(".CSV"); }

void CsvWriter::endRow()
{
    appendEncoded(output(), m_recordSeparator);
    CellFileWriter::endRow();
}

void CsvWriter::writeCell(CellType, int, int column, const QString &text, TAlignment, const WriterFont &)
{
    const QChar separator = column < visibleColumnCount() - 1 ? m_separator : QChar();
    if (needsQuotes(text))
        appendEncoded(output(), quoted(text), separator);
    else
        appendEncoded(output(), text, separator);
}

// A value holding the separator or a line break, or beginning with a quote, is
// enclosed in quotes with its quotes doubled, so every line keeps the title row's
// number of fields. A quote inside an otherwise plain value (an inch mark, 1/2")
// is written as it stands, as importers that split on the separator expect.
bool CsvWriter::needsQuotes(const QString &text) const
{
    if (text.startsWith(QLatin1Char('"')))
        return true;
    const bool separated = !m_separator.isNull();
    for (const QChar c : text)
        if ((separated && c == m_separator) || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return true;
    return false;
}

QString CsvWriter::quoted(const QString &text)
{
    const QChar quote = QLatin1Char('"');
    return quote + QString(text).replace(quote, QStringLiteral("\"\"")) + quote;
}
