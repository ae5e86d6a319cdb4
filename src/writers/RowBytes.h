#pragma once

// The bytes a writer has made and not yet handed to its file. Room is made at the end without a
// call into the library for each value, and the space is kept when the bytes are handed over.

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>

class RowBytes {
public:
    // Room for size more bytes at the end, to be written in place.
    char *room(qsizetype size)
    {
        if (m_size + size > m_capacity)
            grow(m_size + size);
        char *at = m_data + m_size;
        m_size += size;
        return at;
    }
    void append(const char *bytes, qsizetype size)
    {
        if (size > 0) // an empty array's bytes may be null
            std::memcpy(room(size), bytes, std::size_t(size));
    }
    void append(QByteArrayView bytes) { append(bytes.data(), bytes.size()); }
    void append(char byte) { *room(1) = byte; }
    // The bytes after the first size taken back; size is at most size().
    void truncate(qsizetype size) { m_size = size; }
    void clear() { m_size = 0; }

    char *data() { return m_data; }
    qsizetype size() const { return m_size; }
    QByteArrayView bytes() const { return {m_data, m_size}; }

private:
    void grow(qsizetype needed);

    QByteArray m_space; // its size is the capacity
    char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};
