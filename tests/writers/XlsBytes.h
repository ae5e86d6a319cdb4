#pragma once

#include <QByteArray>
#include <QString>

// Expected bytes of the worksheet files. Record numbers are given as the two bytes
// the format's record table lists, so a wrong number in the writer cannot agree with them.
namespace xls {

constexpr const char *Format = "1E 00";
constexpr const char *Dimensions = "00 02";
constexpr const char *ColWidth = "24 00";
constexpr const char *Blank = "01 00";
constexpr const char *Integer = "02 00";
constexpr const char *Number = "03 00";
constexpr const char *Label = "04 00";

QByteArray hex(const char *text); // "0A 00" gives the two bytes
QByteArray u16(int value);        // little-endian

// Record number, data length, data.
QByteArray record(const char *number, const QByteArray &data);

QByteArray label(int row, int column, int attributes, int alignment, const QByteArray &text);
QByteArray number(int row, int column, int attributes, int alignment, double value);
QByteArray integer(int row, int column, int attributes, int alignment, int value);
QByteArray blank(int row, int column, int attributes, int alignment);

// BOF and the five formats, as a file of this machine's user begins.
QByteArray prolog();
// The prolog, DIMENSIONS, column widths and title row of the export table's ten columns.
QByteArray exportTableHead(int rowBound);
// FONT records of the bold title font and the plain data font, and the EOF record.
QByteArray boldFont();
QByteArray plainFont();
QByteArray eof();

} // namespace xls
