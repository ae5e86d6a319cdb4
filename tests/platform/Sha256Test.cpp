#include "platform/Sha256.h"

#include <gtest/gtest.h>

#include <random>

TEST(Sha256, GivesTheKnownDigests)
{
    const struct {
        QByteArray text;
        const char *digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto &c : cases) {
        Sha256 hash;
        hash.addData(c.text);
        EXPECT_EQ(hash.result().toHex(), c.digest) << c.text.constData();
    }
}

// Every length around the 64-byte blocks and their padding, added whole or in two pieces
// split anywhere, gives QCryptographicHash's digest; reset starts again.
TEST(Sha256, MatchesQtForEveryLengthAndSplit)
{
    std::mt19937 random(256);
    Sha256 hash;
    for (int length = 0; length <= 200; ++length) {
        QByteArray bytes(length, '\0');
        for (char &c : bytes)
            c = char(random());
        const QByteArray expected = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        for (int split = 0; split <= length; split += 1 + length / 7) {
            hash.reset();
            hash.addData(bytes.left(split));
            hash.addData(bytes.mid(split));
            ASSERT_EQ(hash.result(), expected) << length << " split at " << split;
        }
    }
}
