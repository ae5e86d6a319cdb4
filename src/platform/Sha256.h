#pragma once

#include <QByteArray>

#include <nettle/sha2.h>

// The SHA-256 of bytes handed over in order, by the system's nettle library, which uses the
// processor's SHA instructions where it has them and costs next to nothing to load.
class Sha256 {
public:
    Sha256() { reset(); }

    void addData(const char *data, qsizetype size);
    void addData(const QByteArray &bytes) { addData(bytes.constData(), bytes.size()); }
    // The hash of every byte added since the start or the last reset; more may be added after it.
    QByteArray result() const;
    // Starts a new hash, dropping what was added.
    void reset();

private:
    sha256_ctx m_context;
};
