#include "writers/XlsWriter.h"

#include "platform/FloatFormat.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

enum Record : quint16 {
    Dimensions = 0x0200,
    Blank = 0x0001,
    Integer = 0x0002,
    Number = 0x0003,
    Label = 0x0004,
    Eof = 0x000A,
    Format = 0x001E,
    ColWidth = 0x0024,
    Font = 0x0031,
    Bof = 0x0409,
};

constexpr int MaxFonts = 4;
constexpr int MaxTextBytes = 255;
const QDate dayZero(1899, 12, 30);

// The values go into a record's bytes (a QByteArray) or straight into the row's (RowBytes).
template <class Bytes> void appendU8(Bytes &data, int value) { data.append(char(quint8(value))); }

template <class Bytes> void appendU16(Bytes &data, int value)
{
    appendU8(data, value & 0xFF);
    appendU8(data, (value >> 8) & 0xFF);
}

template <class Bytes> void appendDouble(Bytes &data, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const quint64 little = qToLittleEndian(bits);
    data.append(reinterpret_cast<const char *>(&little), sizeof little);
}

void appendText(QByteArray &data, const QByteArray &bytes)
{
    const QByteArray text = bytes.left(MaxTextBytes);
    appendU8(data, text.size());
    data.append(text);
}

int alignmentByte(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: return 3;
    case taCenter: return 2;
    case taLeftJustify: break;
    }
    return 1;
}

// The format record a cell refers to; cells without one of their own get 5 + font index.
int formatNumber(CellType cellType, int font)
{
    switch (cellType) {
    case ctDateTime: return 3;
    case ctDate: return 1;
    case ctCurrency: return 4;
    case ctTime: return 2;
    default: return font == 0 ? 0 : 5 + font;
    }
}

double dayNumber(const QDateTime &dateTime)
{
    return dayZero.daysTo(dateTime.date()) + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

QString XlsWriter::getDefaultExtension() const { return QStringLiteral(".XLS"); }

void XlsWriter::beginFile()
{
    CellFileWriter::beginFile();
    m_fonts.clear();
    m_columnFonts.clear();
    QByteArray bof;
    appendU16(bof, 0);
    appendU16(bof, 0x10); // worksheet
    appendU16(bof, 0);
    writeRecord(Bof, bof);
    writeFormat(QStringLiteral("General"));
    writeFormat(formatSettings().shortDatePattern);
    writeFormat(formatSettings().shortTimePattern);
    writeFormat(formatSettings().shortDatePattern);
    writeFormat(QStringLiteral("00.00") + formatSettings().currencyString);
}

void XlsWriter::endFile()
{
    QByteArray fonts;
    for (const WriterFont &font : std::as_const(m_fonts))
        writeFont(font, fonts);
    m_fonts.clear();
    writeText(fonts);
    writeRecord(Eof, QByteArray());
}

void XlsWriter::writeDimensions(int rows, int columns)
{
    if (rows > MaxRows)
        throw WriterError(QStringLiteral("\"%1\" cannot hold %2 rows: a spreadsheet file holds at most %3.")
                              .arg(fileName())
                              .arg(rows)
                              .arg(MaxRows));
    if (columns - 1 > MaxColumns)
        throw WriterError(QStringLiteral("\"%1\" cannot hold %2 columns: a spreadsheet file holds at most %3.")
                              .arg(fileName())
                              .arg(columns - 1)
                              .arg(MaxColumns));
    QByteArray data;
    appendU16(data, 0);
    appendU16(data, rows);
    appendU16(data, 0);
    appendU16(data, columns);
    appendU16(data, 0);
    writeRecord(Dimensions, data);
}

void XlsWriter::writeColumnWidth(int column, int width)
{
    if (width < 1)
        return;
    QByteArray data;
    appendU8(data, column);
    appendU8(data, column);
    appendU16(data, (width == 10 ? 12 : width) * 256);
    writeRecord(ColWidth, data);
}

// A number field is written from its value where the number its text reads back as is known
// exactly without the text, which spares writing the text and reading it again; any other value
// goes through its text.
void XlsWriter::writeField(const db::FieldDef &field, const QVariant &value, int row, int column)
{
    const CellType cellType = cellTypeOf(field.type);
    double number = 0;
    if (!numberOfText(cellType, value, &number)) {
        CellFileWriter::writeField(field, value, row, column);
        return;
    }
    const WriterColumn &cell = visibleColumn(column);
    const qsizetype start = beginCell(cellType, row, column, cell.Alignment, cell.Font);
    endCell(start, appendNumber(output(), cellType, number));
}

// The number the text of a value reads back as, where it is known without the text: an integer's
// text is its digits, a number's text its value rounded to 15 significant digits. A zero (and NaN)
// is written as 0, which reads back as a zero without sign. False for a null and for any other
// kind of cell.
bool XlsWriter::numberOfText(CellType cellType, const QVariant &value, double *number) const
{
    if ((cellType != ctInteger && cellType != ctNumber && cellType != ctCurrency) || value.isNull())
        return false;
    if (cellType == ctInteger) {
        *number = double(value.toLongLong());
        return true;
    }
    const QChar separator = formatSettings().decimalSeparator;
    const bool plainSeparator =
        !(separator.isDigit() || separator == QLatin1Char('-') || separator == QLatin1Char('E'));
    if (!plainSeparator)
        return false;
    const double v = value.toDouble();
    if (v == 0 || std::isnan(v)) {
        *number = 0;
        return true;
    }
    const std::optional<double> read = std::isfinite(v) ? generalFloatValue(v) : std::nullopt;
    if (read)
        *number = *read;
    return read.has_value();
}

// The cell record goes straight into the row's bytes; its kind and length are set once its value is in.
void XlsWriter::writeCell(CellType cellType, int row, int column, const QString &text, TAlignment alignment,
                          const WriterFont &font)
{
    const qsizetype start = beginCell(cellType, row, column, alignment, font);
    endCell(start, text.isEmpty() ? quint16(Blank) : appendCellValue(output(), cellType, text));
}

// The record's header and the cell's place and attributes; returns where the record begins.
qsizetype XlsWriter::beginCell(CellType cellType, int row, int column, TAlignment alignment, const WriterFont &font)
{
    if (row >= MaxRows)
        throw WriterError(QStringLiteral("\"%1\" cannot hold more than %2 rows.").arg(fileName()).arg(MaxRows));
    const int fontNumber = columnFontIndex(column, font);
    // record number and length (both set again by endCell), row, column, three attribute bytes
    RowBytes &out = output();
    const qsizetype start = out.size();
    char *header = out.room(11);
    qToLittleEndian<quint16>(quint16(row), header + 4);
    qToLittleEndian<quint16>(quint16(column), header + 6);
    header[8] = 0;
    header[9] = char(fontNumber * 64 + formatNumber(cellType, fontNumber));
    header[10] = char(alignmentByte(alignment));
    return start;
}

void XlsWriter::endCell(qsizetype start, quint16 record)
{
    RowBytes &out = output();
    char *header = out.data() + start;
    qToLittleEndian<quint16>(record, header);
    qToLittleEndian<quint16>(quint16(out.size() - start - 4), header + 2);
}

// Appends the value bytes of a non-empty cell; returns the kind of record that holds them.
quint16 XlsWriter::appendCellValue(RowBytes &out, CellType cellType, const QString &text)
{
    double number = 0;
    switch (cellType) {
    case ctInteger: number = text.toLongLong(); break; // 0 when not an integer
    case ctDate: {
        const QDate date = formatSettings().parseDate(text);
        if (!date.isValid())
            throw WriterError(QStringLiteral("\"%1\" is not a valid date.").arg(text));
        number = dayZero.daysTo(date);
        break;
    }
    case ctNumber:
    case ctCurrency:
        if (!formatSettings().parseNumber(text, &number))
            number = 0;
        break;
    case ctDateTime: {
        const QDateTime dateTime = formatSettings().parseDateTime(text);
        number = dateTime.isValid() ? dayNumber(dateTime) : 0;
        break;
    }
    case ctTime: {
        const QTime time = formatSettings().parseTime(text);
        number = time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0;
        break;
    }
    default: appendLabel(out, text); return Label;
    }
    return appendNumber(out, cellType, number);
}

// Small whole numbers fit an INTEGER record: integers up to 255, any date of its 16 bits.
quint16 XlsWriter::appendNumber(RowBytes &out, CellType cellType, double number)
{
    const int integerLimit = cellType == ctDate ? 0xFFFF : 255;
    if ((cellType == ctInteger || cellType == ctDate) && number >= 0 && number <= integerLimit) {
        appendU16(out, int(number));
        return Integer;
    }
    appendDouble(out, number);
    return Number;
}

// A length byte and the text in the code page, cut to the bytes a label holds: copied as it is
// where the code page keeps ASCII and the text is ASCII up to the cut.
void XlsWriter::appendLabel(RowBytes &out, const QString &text)
{
    const qsizetype lengthAt = out.size();
    if (asciiKept()) {
        const qsizetype length = qMin<qsizetype>(text.size(), MaxTextBytes);
        char *bytes = out.room(1 + length);
        bytes[0] = char(quint8(length));
        if (db::copyAscii(QStringView(text).first(length), bytes + 1))
            return;
        out.truncate(lengthAt);
    }
    appendU8(out, 0);
    appendEncoded(out, text);
    const qsizetype length = qMin<qsizetype>(out.size() - lengthAt - 1, MaxTextBytes);
    out.truncate(lengthAt + 1 + length);
    out.data()[lengthAt] = char(quint8(length));
}

void XlsWriter::writeFont(const WriterFont &font, QByteArray &buffer)
{
    QByteArray data;
    appendU16(data, font.Size * 20);
    appendU8(data, font.Style);
    appendU8(data, 0);
    appendU16(data, 0x7FFF);
    appendText(data, encoded(font.Name));
    appendU16(buffer, Font);
    appendU16(buffer, data.size());
    buffer.append(data);
}

void XlsWriter::writeFormat(const QString &pattern)
{
    QByteArray data;
    appendText(data, encoded(pattern));
    writeRecord(Format, data);
}

void XlsWriter::writeRecord(quint16 number, const QByteArray &data)
{
    appendU16(output(), number);
    appendU16(output(), data.size());
    output().append(data);
}

int XlsWriter::fontIndex(const WriterFont &font)
{
    const int index = m_fonts.indexOf(font);
    if (index >= 0)
        return index;
    if (m_fonts.size() >= MaxFonts)
        return 0;
    m_fonts.append(font);
    return m_fonts.size() - 1;
}

// A run's columns keep their fonts, and a font keeps its index in the file: the index is looked
// up again only when a column's cell comes with another font (its title's, then its cells').
int XlsWriter::columnFontIndex(int column, const WriterFont &font)
{
    if (column >= m_columnFonts.size())
        m_columnFonts.resize(column + 1);
    ColumnFont &known = m_columnFonts[column];
    if (known.font != &font)
        known = {&font, fontIndex(font)};
    return known.index;
}
