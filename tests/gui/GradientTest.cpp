/*
 * Checks scaleColor, which multiplies each channel by a factor, rounds ties to even and clamps to
 * 0..255. Also checks gradientColor, which picks a colour for a position between two end
 * positions, including reversed, out-of-range and zero-width ranges.
 */
#include "gui/gradient.h"

#include <gtest/gtest.h>

TEST(Gradient, ScaleColorRoundsTiesToEvenAndCaps)
{
    EXPECT_EQ(scaleColor(QColor(5, 7, 255), 0.5), QColor(2, 4, 128));     // 2.5 -> 2, 3.5 -> 4, 127.5 -> 128
    EXPECT_EQ(scaleColor(QColor(255, 100, 1), 0.65), QColor(166, 65, 1)); // 165.75, 65.0, 0.65
    // 200 × 1.5 = 300 is capped at 255, while 10 × 1.5 = 15 is kept as it is.
    EXPECT_EQ(scaleColor(QColor(200, 10, 0), 1.5), QColor(255, 15, 0));
    // A negative factor clamps every channel to 0, and a factor of 0 does the same.
    EXPECT_EQ(scaleColor(QColor(200, 10, 0), -0.1), QColor(0, 0, 0));
    EXPECT_EQ(scaleColor(QColor(200, 10, 3), 0), QColor(0, 0, 0));
}

TEST(Gradient, GradientColorInterpolatesAndHandlesReversedAndDegenerateRanges)
{
    const QColor white(255, 255, 255), black(0, 0, 0), red(255, 0, 0), blue(0, 0, 255);
    // Positions exactly at the two ends give the end colours unchanged.
    EXPECT_EQ(gradientColor(black, white, 0, 0, 10), black);
    EXPECT_EQ(gradientColor(black, white, 10, 0, 10), white);
    EXPECT_EQ(gradientColor(black, white, 5, 0, 10), QColor(128, 128, 128));    // 127.5 rounds to even 128
    EXPECT_EQ(gradientColor(black, QColor(1, 3, 5), 1, 0, 2), QColor(0, 2, 2)); // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2
    // b before a: the ends swap along with the positions.
    EXPECT_EQ(gradientColor(red, blue, 2, 10, 0), QColor(51, 0, 204));
    // Positions outside the range take the colour of the nearer end: -1 is past blue at 0, and 11
    // is past red at 10.
    EXPECT_EQ(gradientColor(red, blue, -1, 10, 0), blue);
    EXPECT_EQ(gradientColor(red, blue, 11, 10, 0), red);
    // With both ends at 4, a position at or below 4 gives the first colour and a position above 4
    // gives the second.
    EXPECT_EQ(gradientColor(red, blue, 4, 4, 4), red);
    EXPECT_EQ(gradientColor(red, blue, 3, 4, 4), red);
    EXPECT_EQ(gradientColor(red, blue, 5, 4, 4), blue);
}
