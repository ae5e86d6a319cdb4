#include "platform/ShortRunHeap.h"

#include "platform/LargeBuffer.h"

#include <cstdint>
#include <cstdlib>

#include <malloc.h>

namespace {
// The stretch of the heap before its first whole huge page, held so that no block is cut from it.
// Never read: volatile keeps the compiler from leaving out the block that nothing reads.
void *volatile heapHead = nullptr;
} // namespace

void setUpHeapForShortRun(std::size_t reserve)
{
    mallopt(M_MMAP_THRESHOLD, 512 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // The threads allocate from this heap too: an arena of their own would be filled a small
    // page at a time.
    mallopt(M_ARENA_MAX, 1);
    // Below the thresholds the block comes from the heap, and freed it stays there as the heap's
    // free top, from which the blocks that follow are cut.
    char *grown = static_cast<char *>(std::malloc(reserve));
    if (!grown)
        return;
    adviseHugePages(grown, grown + reserve);
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(grown);
    std::free(grown);
    // Blocks cut before the first whole huge page would be backed by small pages: one block that
    // is never written takes that stretch (address space only), and the rest start past it.
    heapHead = std::malloc(std::size_t((start + HugePageSize - 1) / HugePageSize * HugePageSize - start));
}
