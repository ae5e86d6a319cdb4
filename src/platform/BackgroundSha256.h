#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The SHA-256 of bytes handed over in order, taken on a thread of its own so that a writer
// handing over its output does not wait for the hash. Bytes are collected into blocks; at most
// a few blocks wait for the thread, so a writer faster than the hash waits rather than piling
// up its output in memory.
class BackgroundSha256 {
public:
    BackgroundSha256();
    ~BackgroundSha256();
    BackgroundSha256(const BackgroundSha256 &) = delete;
    BackgroundSha256 &operator=(const BackgroundSha256 &) = delete;

    void addData(const QByteArray &bytes);
    // The hash of every byte added since the start or the last reset; waits for the thread.
    QByteArray result();
    // Starts a new hash, dropping what was added.
    void reset();

private:
    static constexpr qsizetype BlockBytes = 256 * 1024;
    static constexpr size_t MaxWaitingBlocks = 4;

    void handOverBlock();
    void waitUntilHashed();
    void hashBlocks();

    QByteArray m_block; // collected, not yet handed to the thread
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_waiting; // handed over, oldest first
    bool m_hashing = false;           // the thread holds a block
    bool m_stopping = false;
    QCryptographicHash m_hash{QCryptographicHash::Sha256}; // the thread's alone while blocks wait
    std::thread m_thread;
};
