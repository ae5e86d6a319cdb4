#include "writers/CsvWriter.h"

#include "platform/FloatFormat.h"

#include <algorithm>

QString CsvWriter::getDefaultExtension() const { return QStringLiteral(".CSV"); }

void CsvWriter::beginFile()
{
    CellFileWriter::beginFile();
    m_numbersAsTheyAre = numbersWrittenAsTheyAre();
}

void CsvWriter::endRow()
{
    appendEncoded(output(), m_recordSeparator);
    CellFileWriter::endRow();
}

// A number's text straight into the row's bytes, without a string between: where its characters
// are ASCII, kept by the code page, and none of them needs quotes.
void CsvWriter::writeField(const db::FieldDef &field, const QVariant &value, int row, int column)
{
    const CellType cellType = cellTypeOf(field.type);
    if ((cellType != ctNumber && cellType != ctCurrency) || value.typeId() != QMetaType::Double ||
        !m_numbersAsTheyAre) {
        CellFileWriter::writeField(field, value, row, column);
        return;
    }
    char text[GeneralFloatChars + 1];
    int length = generalFloatChars(value.toDouble(), text);
    const char decimalSeparator = char(formatSettings().decimalSeparator.unicode());
    std::replace(text, text + length, '.', decimalSeparator);
    if (column < visibleColumnCount() - 1)
        text[length++] = char(m_separator.unicode());
    output().append(text, length);
}

bool CsvWriter::numbersWrittenAsTheyAre() const
{
    const QChar decimal = formatSettings().decimalSeparator;
    return asciiKept() && decimal.unicode() < 0x80 && m_separator.unicode() < 0x80 && decimal != m_separator &&
           !needsQuotes(decimal);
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
