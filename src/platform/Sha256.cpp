#include "platform/Sha256.h"

void Sha256::addData(const char *data, qsizetype size)
{
    if (size > 0)
        sha256_update(&m_context, std::size_t(size), reinterpret_cast<const uint8_t *>(data));
}

// Taken from a copy, since taking the digest starts the context afresh.
QByteArray Sha256::result() const
{
    sha256_ctx copy = m_context;
    QByteArray digest(SHA256_DIGEST_SIZE, '\0');
    sha256_digest(&copy, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t *>(digest.data()));
    return digest;
}

void Sha256::reset() { sha256_init(&m_context); }
