#pragma once

#include <QByteArray>

#include <memory>

struct evp_md_ctx_st;

// The SHA-256 of bytes handed over in order, by the system's crypto library, which uses the
// processor's SHA instructions where it has them.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(const char *data, qsizetype size);
    void addData(const QByteArray &bytes) { addData(bytes.constData(), bytes.size()); }
    // The hash of every byte added since the start or the last reset; more may be added after it.
    QByteArray result() const;
    // Starts a new hash, dropping what was added.
    void reset();

private:
    struct Free {
        void operator()(evp_md_ctx_st *context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> m_context;
};
