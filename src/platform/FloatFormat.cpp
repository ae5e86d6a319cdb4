#include "platform/FloatFormat.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// The significant digits of a positive value rounded to 15, without trailing zeros, and
// the decimal exponent of the first.
struct Digits {
    char digits[24];
    int count = 0;
    int exponent = 0;
    double readBack = 0; // the value the digits read back as, 0 where it was not worked out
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

// The powers of ten a double holds exactly.
constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A value rounded to 15 significant digits.
struct FifteenDigits {
    double whole;    // the digits as a whole number from 1e14 up to 1e15
    int exponent;    // the decimal exponent of the first
    double readBack; // the value the digits read back as
};

// The 15-digit rounding of a positive normal value worked out without writing its shortest
// digits: the value scaled to 15 digits before the point, rounded to a whole number. Scaling by
// an exact power of ten is one correctly rounded operation, off by at most 1/16 at this size, so
// a fraction that lies clear of one half rounds as the exact product would; the digits then read
// back as the whole number brought back by the power of ten, again one correctly rounded
// operation. Nothing near a half, for a carry into the next power of ten, or where the power of
// ten is not exact.
std::optional<FifteenDigits> fifteenDigitsWhole(double magnitude)
{
    const int exponent = int(std::floor(std::log10(magnitude)));
    const int scale = 14 - exponent;
    if (scale < -22 || scale > 22)
        return std::nullopt;
    const double power = ExactPowersOfTen[std::abs(scale)];
    const double scaled = scale >= 0 ? magnitude * power : magnitude / power;
    const double whole = std::nearbyint(scaled);
    if (whole < 1e14 || whole >= 1e15 || std::fabs(scaled - whole) > 0.4)
        return std::nullopt;
    return FifteenDigits{whole, exponent, scale >= 0 ? whole / power : whole * power};
}

// The same rounding as digits.
std::optional<Digits> fifteenDigitsOf(double magnitude)
{
    const std::optional<FifteenDigits> fifteen = fifteenDigitsWhole(magnitude);
    if (!fifteen)
        return std::nullopt;
    Digits d;
    d.count = 15;
    d.exponent = fifteen->exponent;
    d.readBack = fifteen->readBack;
    auto digits = quint64(fifteen->whole);
    for (int i = 14; i >= 0; --i, digits /= 10)
        d.digits[i] = char('0' + digits % 10);
    dropTrailingZeros(d);
    return d;
}

// The 15-digit rounding of a positive value; fifteenDigitsOf finds it for most. Else the shortest
// digits that read back as a normal value (std::to_chars gives the closest such) are that
// rounding when there are at most 15 of them: its 53 bits hold it closer
// than half a 15th digit. With 16 or 17 of them, no point halfway between two 15-digit
// numbers lies between them and the value, so they round as the value does, unless they are
// that point themselves: 16 digits ending in 5. Subnormal values have fewer bits.
Digits roundedDigits(double magnitude)
{
    if (magnitude < std::numeric_limits<double>::min())
        return digitsOfText(magnitude);
    if (const std::optional<Digits> fifteen = fifteenDigitsOf(magnitude))
        return *fifteen;
    char buffer[40];
    const Digits shortest = readScientific(
        buffer, std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr);
    if (shortest.count <= 15) {
        Digits exact = shortest;
        exact.readBack = magnitude;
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
    const double magnitude = std::fabs(value);
    if (magnitude >= std::numeric_limits<double>::min()) // the read-back alone: no digits written
        if (const std::optional<FifteenDigits> fifteen = fifteenDigitsWhole(magnitude))
            return value < 0 ? -fifteen->readBack : fifteen->readBack;
    const Digits d = roundedDigits(magnitude);
    if (d.readBack != 0)
        return value < 0 ? -d.readBack : d.readBack;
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
