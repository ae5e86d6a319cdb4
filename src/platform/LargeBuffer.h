#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

// Memory for a large buffer that is filled once, such as a whole file read into memory. From
// 2 MB up it is mapped with the kernel advised to back it with huge pages, so that filling it
// takes a page fault per 2 MB instead of one per 4 KB page (on a virtual machine each fault
// costs microseconds). Null when the memory cannot be had.
std::shared_ptr<char> allocateLargeBuffer(std::size_t size);

// The size of a huge page.
constexpr std::size_t HugePageSize = std::size_t(2) << 20;

// Advises the kernel to back the whole huge pages that lie within [begin, end) with huge pages.
void adviseHugePages(char *begin, char *end);

// Gives the memory of the whole huge pages of a buffer of size bytes from allocateLargeBuffer
// that lie before offset upTo back to the system: a reader going through the buffer once lets go
// of what it has read. Those bytes read as zero afterwards. Buffers under 2 MB are left alone.
void releaseLargeBufferFront(char *buffer, std::size_t size, std::size_t upTo);

// A fixed number of plain values in a large buffer, left unset until written; copies share them.
template <class T> class LargeArray {
    static_assert(std::is_trivially_copyable_v<T>, "the values are kept as bytes");

public:
    LargeArray() = default;
    explicit LargeArray(std::size_t size) : m_buffer(allocateLargeBuffer(size * sizeof(T))), m_size(size)
    {
        if (!m_buffer)
            throw std::bad_alloc();
    }

    std::size_t size() const { return m_size; }
    T *data() { return reinterpret_cast<T *>(m_buffer.get()); }
    const T *data() const { return reinterpret_cast<const T *>(m_buffer.get()); }
    T &operator[](std::size_t i) { return data()[i]; }
    const T &operator[](std::size_t i) const { return data()[i]; }
    const T *begin() const { return data(); }
    const T *end() const { return data() + m_size; }

private:
    std::shared_ptr<char> m_buffer;
    std::size_t m_size = 0;
};
