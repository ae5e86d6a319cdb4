#pragma once

#include <QString>

#include <optional>

// The general number form of the export files: at most 15 significant digits
// (rounded), no trailing zeros, no thousands separators, exponent notation
// ("1E-6", "1.5E20") when a non-zero magnitude is below 0.00001 or its integer
// part needs more than 15 digits.
QString generalFloatText(double value, QChar decimalSeparator = QLatin1Char('.'));
// The same text with "." as the separator, as Latin-1 characters into out, which holds
// GeneralFloatChars; its length.
constexpr int GeneralFloatChars = 32;
int generalFloatChars(double value, char *out);

// The number the general text of a finite, non-zero value stands for, read back from its digits
// without writing the text; none when that number is not a normal one (the text reads as it may).
std::optional<double> generalFloatValue(double value);
