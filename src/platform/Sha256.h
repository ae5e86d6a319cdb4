#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <cstdint>

// SHA-256 of bytes added in pieces. With the processor's SHA instructions the blocks are
// hashed by them, several times faster than QCryptographicHash, which does it otherwise.
class Sha256 {
public:
    Sha256();
    void reset();
    void addData(const QByteArray &bytes);
    QByteArray result() const; // the 32 bytes of the digest

private:
    bool m_hardware;
    QCryptographicHash m_portable{QCryptographicHash::Sha256};
    uint32_t m_state[8];
    unsigned char m_block[64];
    int m_blockSize = 0;
    uint64_t m_length = 0;
};
