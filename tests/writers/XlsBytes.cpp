/*
 * Builds the expected bytes of worksheet files record by record. Each record is its two-byte
 * number, a little-endian data length, then the data. The cell helpers start the data with the
 * row, the column and three attribute bytes. prolog and exportTableHead assemble the fixed start
 * of a file from the system locale's date and time patterns, so the expected bytes follow the
 * machine the tests run on.
 */
#include "XlsBytes.h"

#include "WriterTestSupport.h"
#include "writers/FormatSettings.h"

#include <QLocale>
#include <QtEndian>

#include <cstring>

namespace xls {

namespace {

QByteArray cellHead(int row, int column, int attributes, int alignment)
{
    // Row and column as u16, a zero byte, then attributes and alignment: seven bytes before the
    // cell's value.
    return u16(row) + u16(column) + char(0) + char(attributes) + char(alignment);
}

QByteArray format(const QString &pattern)
{
    // The pattern in Latin-1, after a single length byte.
    const QByteArray bytes = pattern.toLatin1();
    return record(Format, char(bytes.size()) + bytes);
}

} // namespace

// Spaces are removed before decoding, so "0A 00" and "0A00" give the same two bytes.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

QByteArray u16(int value)
{
    QByteArray bytes(2, 0);
    // The value is cut to 16 bits and stored low byte first: 16383 gives FF 3F.
    qToLittleEndian<quint16>(quint16(value), bytes.data());
    return bytes;
}

// For example, a FORMAT record with one data byte is "1E 00", then "01 00", then that byte.
QByteArray record(const char *number, const QByteArray &data) { return hex(number) + u16(data.size()) + data; }

QByteArray label(int row, int column, int attributes, int alignment, const QByteArray &text)
{
    // One length byte, then the text bytes as given.
    return record(Label, cellHead(row, column, attributes, alignment) + char(text.size()) + text);
}

QByteArray number(int row, int column, int attributes, int alignment, double value)
{
    QByteArray bytes(8, 0);
    quint64 bits;
    // The double's bits are copied out and stored little-endian, so the expected cell holds
    // exactly the bits of the given value.
    std::memcpy(&bits, &value, 8);
    qToLittleEndian(bits, bytes.data());
    return record(Number, cellHead(row, column, attributes, alignment) + bytes);
}

QByteArray integer(int row, int column, int attributes, int alignment, int value)
{
    // The value is stored as u16, so only a 16-bit value fits.
    return record(Integer, cellHead(row, column, attributes, alignment) + u16(value));
}

QByteArray blank(int row, int column, int attributes, int alignment)
{
    return record(Blank, cellHead(row, column, attributes, alignment));
}

QByteArray prolog()
{
    const QLocale user = QLocale::system();
    // The BOF bytes, then five FORMAT records: General, the short date, the short time, the short
    // date again and "00.00$".
    return hex("09 04 06 00 00 00 10 00 00 00") + format(QStringLiteral("General")) +
           format(localeShortDatePattern(user)) + format(localeShortTimePattern(user)) +
           format(localeShortDatePattern(user)) + format(QStringLiteral("00.00$"));
}

QByteArray exportTableHead(int rowBound)
{
    // The row bound is one past the last row: 2 for the title and one record. Columns are 0 to 11.
    QByteArray head = prolog() + record(Dimensions, u16(0) + u16(rowBound) + u16(0) + u16(11) + u16(0));
    const int widths[] = {40, 40, 20, 40, 20, 12, 1, 12, 40, 12};
    for (int c = 0; c < 10; ++c)
        head += record(ColWidth, QByteArray(2, char(c)) + u16(widths[c] * 256));
    const db::FieldList fields = exportFields();
    for (int c = 0; c < fields.size(); ++c)
        head += label(0, c, 0, db::isNumeric(fields[c].type) ? 3 : 1, fields[c].name.toLatin1());
    return head;
}

QByteArray boldFont() { return hex("31 00 14 00 A0 00 01 00 FF 7F 0D") + "MS Sans Serif"; }

QByteArray plainFont() { return hex("31 00 14 00 A0 00 00 00 FF 7F 0D") + "MS Sans Serif"; }

QByteArray eof() { return hex("0A 00 00 00"); }

} // namespace xls
