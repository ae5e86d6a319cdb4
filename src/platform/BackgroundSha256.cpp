/*
 * Computes SHA-256 on a worker thread started by the constructor. addData gathers bytes into a
 * block and queues it once it reaches BlockBytes, at most MaxWaitingBlocks deep, and the worker
 * hashes blocks in order. result and reset wait until the queue is empty and no block is in
 * progress. The destructor lets the worker drain the queue before joining it.
 */
#include "platform/BackgroundSha256.h"

BackgroundSha256::BackgroundSha256() : m_thread([this] { hashBlocks(); }) {}

BackgroundSha256::~BackgroundSha256()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void BackgroundSha256::addData(const QByteArray &bytes)
{
    m_block += bytes;
    if (m_block.size() >= BlockBytes)
        handOverBlock();
}

QByteArray BackgroundSha256::result()
{
    handOverBlock();
    waitUntilHashed();
    return m_hash.result();
}

void BackgroundSha256::reset()
{
    m_block.clear();
    waitUntilHashed();
    m_hash.reset();
}

void BackgroundSha256::handOverBlock()
{
    if (m_block.isEmpty())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Blocks the caller while MaxWaitingBlocks are queued, bounding memory.
    m_changed.wait(lock, [this] { return m_waiting.size() < MaxWaitingBlocks; });
    m_waiting.push_back(std::move(m_block));
    m_block = QByteArray();
    m_block.reserve(BlockBytes);
    lock.unlock();
    m_changed.notify_all();
}

void BackgroundSha256::waitUntilHashed()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_waiting.empty() && !m_hashing; });
}

void BackgroundSha256::hashBlocks()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        // Exits only once the queue is empty, so blocks queued before the destructor still get
        // hashed.
        if (m_waiting.empty())
            return; // stopping with nothing left
        const QByteArray block = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_hashing = true;
        // Hashes outside the lock so callers can keep queuing.
        lock.unlock();
        m_changed.notify_all();
        m_hash.addData(block);
        lock.lock();
        m_hashing = false;
        m_changed.notify_all();
    }
}
