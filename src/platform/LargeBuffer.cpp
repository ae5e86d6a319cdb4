/*
 * Gives out buffers that free themselves through a shared_ptr. Small ones come from new[]; large
 * ones are anonymous mappings aligned to a huge page, marked for huge pages.
 * releaseLargeBufferFront lets a caller return consumed whole pages at the front of a large buffer
 * early.
 */
#include "platform/LargeBuffer.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace {

std::size_t roundUp(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }
} // namespace

std::shared_ptr<char> allocateLargeBuffer(std::size_t size)
{
    if (size < HugePageSize)
        return std::shared_ptr<char>(new (std::nothrow) char[size > 0 ? size : 1], std::default_delete<char[]>());
    // One huge page more than needed, so that the buffer can start on a huge-page boundary.
    const std::size_t length = roundUp(size, HugePageSize) + HugePageSize;
    void *mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    // roundUp moves the start to the next multiple of the unit: with a unit of 4096, 5000 becomes
    // 8192.
    char *start = reinterpret_cast<char *>(roundUp(reinterpret_cast<std::uintptr_t>(mapped), HugePageSize));
    adviseHugePages(start, start + roundUp(size, HugePageSize));
    // The deleter unmaps from the mapping's own start and full length, since the buffer may begin
    // past it.
    return std::shared_ptr<char>(start, [mapped, length](char *) { ::munmap(mapped, length); });
}

void adviseHugePages(char *begin, char *end)
{
    const std::uintptr_t first = roundUp(reinterpret_cast<std::uintptr_t>(begin), HugePageSize);
    // first rounds up and last rounds down, so only whole huge pages inside the range are advised.
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) / HugePageSize * HugePageSize;
    if (first < last) // advice only: without it, plain pages
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

void releaseLargeBufferFront(char *buffer, std::size_t size, std::size_t upTo)
{
    const std::size_t pages = std::min(upTo, size) / HugePageSize * HugePageSize; // the buffer starts on a huge page
    // Buffers below HugePageSize came from new[] and are never passed to madvise; pages dropped
    // with MADV_DONTNEED read back as zeros.
    if (size >= HugePageSize && pages > 0)
        ::madvise(buffer, pages, MADV_DONTNEED);
}
