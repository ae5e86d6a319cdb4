#include "platform/FloatFormat.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The significant digits of a positive value rounded to 15, without trailing zeros, and
// the decimal exponent of the first.
struct Digits {
    char digits[24];
    int count = 0;
    int exponent = 0;
};

// Reads "d.ddde±xx" as std::to_chars and QString::number write it.
Digits readScientific(const char *first, const char *last)
{
    Digits out;
    const char *p = first;
    for (; p != last && *p != 'e' && out.count < int(sizeof out.digits); ++p)
        if (*p != '.')
            out.digits[out.count++] = *p;
    if (p != last && p + 1 != last && p[1] == '+')
        ++p;
    std::from_chars(p + 1, last, out.exponent);
    while (out.count > 1 && out.digits[out.count - 1] == '0')
        --out.count;
    return out;
}

// The digits as QString::number(magnitude, 'e', 14) rounds them.
Digits digitsOfText(double magnitude)
{
    const QByteArray scientific = QString::number(magnitude, 'e', 14).toLatin1();
    return readScientific(scientific.constData(), scientific.constData() + scientific.size());
}

// The shortest digits that read back as a normal value are its 15-digit rounding when there
// are at most 15 of them (its 53 bits hold it closer than half a 15th digit); with more,
// std::to_chars rounds to 15 as QString::number does, except perhaps for a value lying
// exactly halfway, which has 16 digits ending in 5. Subnormal values have fewer bits.
Digits roundedDigits(double magnitude)
{
    if (magnitude < std::numeric_limits<double>::min())
        return digitsOfText(magnitude);
    char buffer[40];
    char *end = buffer + sizeof buffer;
    const Digits shortest =
        readScientific(buffer, std::to_chars(buffer, end, magnitude, std::chars_format::scientific).ptr);
    if (shortest.count <= 15)
        return shortest;
    if (shortest.count == 16 && shortest.digits[15] == '5')
        return digitsOfText(magnitude);
    return readScientific(buffer, std::to_chars(buffer, end, magnitude, std::chars_format::scientific, 14).ptr);
}

class TextBuilder {
public:
    void append(char c) { m_text[m_size++] = QLatin1Char(c); }
    void append(QChar c) { m_text[m_size++] = c; }
    void append(const char *first, int count)
    {
        for (int i = 0; i < count; ++i)
            append(first[i]);
    }
    void appendZeros(int count)
    {
        for (int i = 0; i < count; ++i)
            append('0');
    }
    QString text() const { return QString(m_text, m_size); }

private:
    QChar m_text[48];
    int m_size = 0;
};

} // namespace

QString generalFloatText(double value, QChar decimalSeparator)
{
    if (value == 0.0 || std::isnan(value))
        return QStringLiteral("0");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    const Digits d = roundedDigits(std::fabs(value));
    TextBuilder text;
    if (value < 0)
        text.append('-');
    if (d.exponent < -5 || d.exponent >= 15) {
        text.append(d.digits[0]);
        if (d.count > 1) {
            text.append(decimalSeparator);
            text.append(d.digits + 1, d.count - 1);
        }
        char exponent[8];
        text.append('E');
        text.append(exponent, int(std::to_chars(exponent, exponent + sizeof exponent, d.exponent).ptr - exponent));
    } else if (d.exponent < 0) {
        text.append('0');
        text.append(decimalSeparator);
        text.appendZeros(-d.exponent - 1);
        text.append(d.digits, d.count);
    } else if (d.count <= d.exponent + 1) {
        text.append(d.digits, d.count);
        text.appendZeros(d.exponent + 1 - d.count);
    } else {
        text.append(d.digits, d.exponent + 1);
        text.append(decimalSeparator);
        text.append(d.digits + d.exponent + 1, d.count - d.exponent - 1);
    }
    return text.text();
}
