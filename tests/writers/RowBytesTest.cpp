#include "writers/RowBytes.h"

#include <gtest/gtest.h>

// Bytes appended across growth stay in order; what is taken back is gone from what follows; an
// empty array (whose bytes are null) appends nothing.
TEST(RowBytes, KeepsItsBytesAcrossGrowthAndTakesBackTheEnd)
{
    RowBytes bytes;
    bytes.append(QByteArray());
    EXPECT_EQ(bytes.size(), 0);
    QByteArray expected;
    for (int i = 0; i < 3000; ++i) { // past the first capacity, twice over
        const QByteArray piece = QByteArray::number(i) + ',';
        bytes.append(piece);
        expected += piece;
    }
    bytes.append('!');
    expected += '!';
    EXPECT_EQ(bytes.bytes(), expected);

    char *room = bytes.room(3);
    std::memcpy(room, "abc", 3);
    bytes.truncate(expected.size() + 1);
    bytes.append('z');
    EXPECT_EQ(bytes.bytes(), expected + "az");
    bytes.clear();
    bytes.append("tail", 4);
    EXPECT_EQ(bytes.bytes(), "tail");
}
