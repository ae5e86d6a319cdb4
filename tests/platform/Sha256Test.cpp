/*
 * Checks the incremental Sha256 class against QCryptographicHash on seeded random bytes. Bytes are
 * fed in pieces of varying size through hashInPieces, and further tests cover reset, taking a
 * result twice and adding bytes after a result.
 */
#include "platform/Sha256.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    // bounded(256) yields 0 to 255, so every byte value can occur.
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// The bytes handed over in pieces of the given size.
QByteArray hashInPieces(Sha256 &hash, const QByteArray &bytes, qsizetype piece)
{
    // mid gives the last piece whatever is left, for example 65 bytes in pieces of 63 are 63 then
    // 2.
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        hash.addData(bytes.mid(at, piece));
    return hash.result();
}

} // namespace

TEST(Sha256, EqualsTheHashOfAllTheBytesHowEverTheyArrive)
{
    // Sizes around SHA-256's 64-byte blocks and large ones.
    const struct {
        qsizetype size, piece;
    } cases[] = {{0, 1},
                 {1, 1},
                 {64, 64},
                 {65, 63},
                 {1000, 7},
                 {256 * 1024, 256 * 1024},
                 {256 * 1024 + 1, 4096},
                 {3 * 1024 * 1024 + 17, 100 * 1000},
                 {2 * 1024 * 1024, 2 * 1024 * 1024}};
    for (const auto &c : cases) {
        // Seeding with the size makes each case's bytes different yet the same on every run.
        const QByteArray bytes = randomBytes(c.size, quint32(c.size));
        Sha256 hash;
        // Compared as hex so a failure prints readable digests.
        EXPECT_EQ(hashInPieces(hash, bytes, c.piece).toHex(),
                  QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())
            << c.size << " bytes in pieces of " << c.piece;
    }
}

TEST(Sha256, StartsAfreshAfterAResetAndGoesOnAfterAResult)
{
    const QByteArray first = randomBytes(5 * 1024 * 1024, 1), second = randomBytes(300 * 1000, 2);
    Sha256 hash;
    hash.addData(first);
    hash.addData(second.left(10));
    // Reset discards both the first block and the partial bytes of the second.
    hash.reset();
    // 300000 bytes in pieces of 65536 are four full pieces and one of 37856.
    EXPECT_EQ(hashInPieces(hash, second, 65536), QCryptographicHash::hash(second, QCryptographicHash::Sha256));
    // a result taken twice without new bytes is the same, and bytes added after it count
    EXPECT_EQ(hash.result(), QCryptographicHash::hash(second, QCryptographicHash::Sha256));
    hash.addData(first);
    // The bytes after a result continue the same hash, so it equals the hash of second followed by
    // first.
    EXPECT_EQ(hash.result(), QCryptographicHash::hash(second + first, QCryptographicHash::Sha256));
}
