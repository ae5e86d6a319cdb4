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
    bool exact = false; // the digits read back as the value itself
};

void dropTrailingZeros(Digits &d)
{
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
}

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
    dropTrailingZeros(out);
    return out;
}

// The 16 or 17 digits rounded half up to 15; a carry out of the first digit gives 1 of the next
// exponent.
Digits roundedToFifteen(Digits d)
{
    const bool up = d.digits[15] >= '5';
    d.count = 15;
    int i = 14;
    for (; up && i >= 0 && d.digits[i] == '9'; --i)
        d.digits[i] = '0';
    if (up && i >= 0) {
        ++d.digits[i];
    } else if (up) {
        d.digits[0] = '1';
        ++d.exponent;
    }
    dropTrailingZeros(d);
    return d;
}

// The digits as QString::number(magnitude, 'e', 14) rounds them.
Digits digitsOfText(double magnitude)
{
    const QByteArray scientific = QString::number(magnitude, 'e', 14).toLatin1();
    return readScientific(scientific.constData(), scientific.constData() + scientific.size());
}

// The shortest digits that read back as a normal value (std::to_chars gives the closest such)
// are its 15-digit rounding when there are at most 15 of them: its 53 bits hold it closer
// than half a 15th digit. With 16 or 17 of them, no point halfway between two 15-digit
// numbers lies between them and the value, so they round as the value does, unless they are
// that point themselves: 16 digits ending in 5. Subnormal values have fewer bits.
Digits roundedDigits(double magnitude)
{
    if (magnitude < std::numeric_limits<double>::min())
        return digitsOfText(magnitude);
    char buffer[40];
    const Digits shortest = readScientific(
        buffer, std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr);
    if (shortest.count <= 15) {
        Digits exact = shortest;
        exact.exact = true;
        return exact;
    }
    if (shortest.count == 16 && shortest.digits[15] == '5')
        return digitsOfText(magnitude);
    return roundedToFifteen(shortest);
}

class TextBuilder {
public:
    explicit TextBuilder(char *out) : m_out(out) {}
    void append(char c) { m_out[m_size++] = c; }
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
    int size() const { return m_size; }

private:
    char *m_out;
    int m_size = 0;
};

} // namespace

int generalFloatChars(double value, char *out)
{
    TextBuilder text(out);
    if (value == 0.0 || std::isnan(value)) {
        text.append('0');
        return text.size();
    }
    if (value < 0)
        text.append('-');
    if (std::isinf(value)) {
        text.append("INF", 3);
        return text.size();
    }
    const Digits d = roundedDigits(std::fabs(value));
    if (d.exponent < -5 || d.exponent >= 15) {
        text.append(d.digits[0]);
        if (d.count > 1) {
            text.append('.');
            text.append(d.digits + 1, d.count - 1);
        }
        char exponent[8];
        text.append('E');
        text.append(exponent, int(std::to_chars(exponent, exponent + sizeof exponent, d.exponent).ptr - exponent));
    } else if (d.exponent < 0) {
        text.append('0');
        text.append('.');
        text.appendZeros(-d.exponent - 1);
        text.append(d.digits, d.count);
    } else if (d.count <= d.exponent + 1) {
        text.append(d.digits, d.count);
        text.appendZeros(d.exponent + 1 - d.count);
    } else {
        text.append(d.digits, d.exponent + 1);
        text.append('.');
        text.append(d.digits + d.exponent + 1, d.count - d.exponent - 1);
    }
    return text.size();
}

// The text has at most one ".", the decimal point.
QString generalFloatText(double value, QChar decimalSeparator)
{
    char chars[GeneralFloatChars];
    QString text = QString::fromLatin1(chars, generalFloatChars(value, chars));
    if (decimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

std::optional<double> generalFloatValue(double value)
{
    const Digits d = roundedDigits(std::fabs(value));
    if (d.exact)
        return value;
    char text[48];
    char *p = text;
    if (value < 0)
        *p++ = '-';
    for (int i = 0; i < d.count; ++i)
        *p++ = d.digits[i];
    *p++ = 'e';
    p = std::to_chars(p, text + sizeof text, d.exponent - (d.count - 1)).ptr;
    double number = 0;
    const std::from_chars_result read = std::from_chars(text, p, number);
    if (read.ec != std::errc() || !std::isnormal(number))
        return std::nullopt;
    return number;
}
