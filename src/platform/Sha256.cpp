#include "platform/Sha256.h"

#include <openssl/evp.h>

#include <new>

void Sha256::Free::operator()(evp_md_ctx_st *context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : m_context(EVP_MD_CTX_new())
{
    if (!m_context)
        throw std::bad_alloc();
    reset();
}

Sha256::~Sha256() = default;

void Sha256::addData(const char *data, qsizetype size)
{
    if (size > 0)
        EVP_DigestUpdate(m_context.get(), data, std::size_t(size));
}

// Taken from a copy, so that the hash goes on.
QByteArray Sha256::result() const
{
    const std::unique_ptr<evp_md_ctx_st, Free> copy(EVP_MD_CTX_new());
    QByteArray digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if (!copy || !EVP_MD_CTX_copy_ex(copy.get(), m_context.get()) ||
        !EVP_DigestFinal_ex(copy.get(), reinterpret_cast<unsigned char *>(digest.data()), &length))
        throw std::bad_alloc();
    digest.truncate(int(length));
    return digest;
}

void Sha256::reset() { EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr); }
