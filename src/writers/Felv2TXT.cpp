#include "writers/Felv2TXT.h"

QString TFelvanToText::GetDefaultExtension() const { return QStringLiteral(".CSV"); }

void TFelvanToText::EndRow()
{
    appendEncoded(output(), m_recordSeparator);
    TFelvanToCellFile::EndRow();
}

void TFelvanToText::WriteCell(TFelvCellType, int, int column, const QString &text, TAlignment, const TFelvFont &)
{
    const bool separated = column < visibleColumnCount() - 1;
    appendEncoded(output(), needsQuotes(text) ? quoted(text) : text, separated ? m_separator : QChar());
}

// A value holding the separator or a line break, or beginning with a quote, is
// enclosed in quotes with its quotes doubled, so every line keeps the title row's
// number of fields. A quote inside an otherwise plain value (an inch mark, 1/2")
// is written as it stands, as importers that split on the separator expect.
bool TFelvanToText::needsQuotes(const QString &text) const
{
    if (text.startsWith(QLatin1Char('"')))
        return true;
    const bool separated = !m_separator.isNull();
    for (const QChar c : text)
        if ((separated && c == m_separator) || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return true;
    return false;
}

QString TFelvanToText::quoted(const QString &text)
{
    const QChar quote = QLatin1Char('"');
    return quote + QString(text).replace(quote, QStringLiteral("\"\"")) + quote;
}
