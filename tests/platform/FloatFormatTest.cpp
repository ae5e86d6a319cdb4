/*
 * Pins generalFloatText, which writes a double with at most 15 significant digits and no trailing
 * zeros. It writes plain decimals for decimal exponents from -5 to 14 and otherwise a mantissa
 * with "E" and an exponent that has no plus sign or leading zeros: 0.00001 and 123456789012345
 * stay plain, while 0.000001 becomes 1E-6 and 1234567890123456.0 becomes 1.23456789012346E15.
 * Fixed tables cover the chosen texts, and seeded random runs compare the digits with
 * QString::number and the value from generalFloatValue with what the text reads back as.
 */
#include "platform/FloatFormat.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

TEST(FloatFormat, GeneralFormMatchesTheExportFiles)
{
    // 0.1 + 0.2 is stored slightly above 0.3, but rounding to 15 digits removes the difference, so
    // it prints "0.3".
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {12.5, "12.5"},
        {3, "3"},
        {0.1 + 0.2, "0.3"},
        {0.000001, "1E-6"},
        {1234567.891, "1234567.891"},
        {2.675, "2.675"},
        {100, "100"},
        {-12.5, "-12.5"},
        {0.25, "0.25"},
        {0, "0"},
        {0.00001, "0.00001"},
        {0.0000123, "0.0000123"},
        {0.00000123, "1.23E-6"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e20, "1E20"},
        {-0.5, "-0.5"},
    };
    // On failure the streamed value names the case.
    for (const auto &c : cases)
        EXPECT_EQ(generalFloatText(c.value).toStdString(), c.text) << c.value;
}

// Values at the edges of the 15-digit rounding: halfway values (which round up), carries into
// a new exponent, the exponent form's limits and subnormal values.
TEST(FloatFormat, RoundsAwkwardValuesToFifteenDigits)
{
    // For 999999999999999.5 the rounding carries into a sixteenth digit, which gives
    // 1000000000000000; that value has decimal exponent 15 and so switches to "1E15". The smallest
    // subnormal, 5e-324, prints its stored value to 15 digits.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {1000000000000005.0, "1.00000000000001E15"},
        {1000000000000015.0, "1.00000000000002E15"},
        {100000000000000.5, "100000000000001"},
        {100000000000001.5, "100000000000002"},
        {12345678901234.25, "12345678901234.3"},
        {999999999999999.5, "1E15"},
        {999999999999999.9, "1E15"},
        {9.999999999999999e-6, "0.00001"},
        {0.99999999999999989, "1"},
        {0.12345678901234548, "0.123456789012345"},
        {0.12345678901234551, "0.123456789012346"},
        {0.30000000000000004, "0.3"},
        {1.0000000000000002, "1"},
        {-1234.5678901234567, "-1234.56789012346"},
        {123456789.12345679, "123456789.123457"},
        {1e15, "1E15"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {2.2250738585072009e-308, "2.2250738585072E-308"},
        {7.3713030335399493e-311, "7.37130303353995E-311"},
        {5e-324, "4.94065645841247E-324"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(generalFloatText(c.value).toStdString(), c.text) << c.value;
}

// Many values of money amounts, quantities and their products give the digits of
// QString::number's rounding to 15 significant digits.
TEST(FloatFormat, HasTheDigitsOfQtsRounding)
{
    // A fixed seed makes every run check the same values.
    std::mt19937_64 random(20);
    std::uniform_real_distribution<double> amount(-1e6, 1e6);
    // Removes the sign, a leading "0", the point and the zeros after it, any interior point and
    // the exponent part, leaving only the digits: "-0.00123" becomes "123" and "1.23E-6" becomes
    // "123".
    const QRegularExpression allButDigits(QStringLiteral("^-?0?\\.?0*|\\.|E.*$"));
    for (int i = 0; i < 5000; ++i) {
        const double cents = std::round(amount(random) * 100) / 100;
        for (const double value : {cents, cents * 1.07, cents / 3, cents * 1e-9, cents * 1e10}) {
            // Format 'e' with precision 14 gives 15 significant digits, for example
            // 1.25000000000000e+01 for 12.5.
            const QString rounded = QString::number(std::fabs(value), 'e', 14);
            QString digits = rounded.left(rounded.indexOf(QLatin1Char('e'))).remove(QLatin1Char('.'));
            // Trailing zeros are chopped to match the general form, so "125000000000000" becomes
            // "125".
            while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
                digits.chop(1);
            QString text = generalFloatText(value);
            text.remove(allButDigits);
            // A plain integer keeps zeros before the point: 100 gives text "100" but digits "1",
            // so the digits are padded with zeros to the text's length.
            ASSERT_EQ(text, digits + QString(text.size() - digits.size(), QLatin1Char('0'))) << value;
        }
    }
}

// The value of a number's general form is what its text reads back as, for values of up to 15
// digits (found without writing their shortest digits) and of more, at every scale.
TEST(FloatFormat, ValueIsWhatItsTextReadsBackAs)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> amount(-1e6, 1e6);
    std::uniform_int_distribution<int> exponent(-40, 40);
    for (int i = 0; i < 20000; ++i) {
        const double cents = std::round(amount(random) * 100) / 100;
        const double scale = std::pow(10.0, exponent(random));
        // nextafter moves the value one step toward zero, which usually needs more than 15 digits
        // to write exactly.
        for (const double value : {cents, cents * scale, cents / 3 * scale, std::nextafter(cents * scale, 0.0)}) {
            const QString text = generalFloatText(value);
            const std::optional<double> read = generalFloatValue(value);
            // Zero and texts that read back as subnormal, infinite or zero are skipped, since
            // isnormal rejects them.
            if (value == 0 || !std::isnormal(text.toDouble()))
                continue;
            ASSERT_TRUE(read.has_value()) << text.toStdString();
            ASSERT_EQ(*read, text.toDouble()) << text.toStdString();
        }
    }
}

TEST(FloatFormat, UsesTheGivenDecimalSeparator)
{
    // The separator replaces the point in the exponent form as well.
    EXPECT_EQ(generalFloatText(12.5, QLatin1Char(',')), QStringLiteral("12,5"));
    EXPECT_EQ(generalFloatText(1.5e-7, QLatin1Char(',')), QStringLiteral("1,5E-7"));
}
