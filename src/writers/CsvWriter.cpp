#include "writers/CsvWriter.h"

#include "platform/FloatFormat.h"

#include <algorithm>
#include <charconv>
#include <cstring>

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
    char text[GeneralFloatChars + 1];
    int length = m_numbersAsTheyAre ? numberChars(cellTypeOf(field.type), value, text) : -1;
    if (length < 0) {
        CellFileWriter::writeField(field, value, row, column);
        return;
    }
    if (column < visibleColumnCount() - 1)
        text[length++] = char(m_separator.unicode());
    output().append(text, length);
}

// The characters of an integer or a number value, the text the value's cell takes; -1 for any
// other value, whose text is made as a string.
int CsvWriter::numberChars(CellType cellType, const QVariant &value, char *text) const
{
    const int type = value.typeId();
    const bool integer = cellType == ctInteger && (type == QMetaType::Int || type == QMetaType::LongLong);
    const bool number = (cellType == ctNumber || cellType == ctCurrency) && type == QMetaType::Double;
    if (!(integer || number) || value.isNull())
        return -1;
    if (integer) {
        const qint64 whole = type == QMetaType::Int ? qvariant_cast<int>(value) : qvariant_cast<qlonglong>(value);
        return int(std::to_chars(text, text + GeneralFloatChars, whole).ptr - text);
    }
    const int length = generalFloatChars(qvariant_cast<double>(value), text);
    std::replace(text, text + length, '.', char(formatSettings().decimalSeparator.unicode()));
    return length;
}

bool CsvWriter::numbersWrittenAsTheyAre() const
{
    const QChar decimal = formatSettings().decimalSeparator;
    return asciiKept() && decimal.unicode() < 0x80 && m_separator.unicode() < 0x80 && decimal != m_separator &&
           !needsQuotes(decimal);
}

// Text of ASCII characters that needs no quotes is copied as it is, checked as it is copied.
void CsvWriter::writeCell(CellType, int, int column, const QString &text, TAlignment, const WriterFont &)
{
    const QChar separator = column < visibleColumnCount() - 1 ? m_separator : QChar();
    if (appendPlain(text, separator))
        return;
    if (needsQuotes(text))
        appendEncoded(output(), quoted(text), separator);
    else
        appendEncoded(output(), text, separator);
}

bool CsvWriter::appendPlain(const QString &text, QChar separator)
{
    if (!asciiKept() || separator.unicode() >= 0x80 || text.startsWith(QLatin1Char('"')))
        return false;
    RowBytes &out = output();
    const qsizetype start = out.size();
    // No unit of ASCII text is 0xFFFF: without a separator only line breaks need quotes.
    const char16_t quoted = m_separator.isNull() ? u'\xFFFF' : m_separator.unicode();
    char *bytes = out.room(text.size() + (separator.isNull() ? 0 : 1));
    if (!db::copyPlain(text, bytes, [quoted](char16_t c) { return (c == quoted) | (c == u'\r') | (c == u'\n'); })) {
        out.truncate(start);
        return false;
    }
    if (!separator.isNull())
        bytes[text.size()] = char(separator.unicode());
    return true;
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
    QString result(text.size() + text.count(quote) + 2, Qt::Uninitialized);
    QChar *out = result.data();
    *out++ = quote;
    for (const QChar c : text) {
        if (c == quote)
            *out++ = quote;
        *out++ = c;
    }
    *out = quote;
    return result;
}
