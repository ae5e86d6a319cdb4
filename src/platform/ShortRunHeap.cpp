#include "platform/ShortRunHeap.h"

#include "platform/LargeBuffer.h"

#include <cstdlib>

#include <malloc.h>

void setUpHeapForShortRun(std::size_t reserve)
{
    mallopt(M_MMAP_THRESHOLD, 512 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // Below the thresholds the block comes from the heap, and freed it stays there as the heap's
    // free top, from which the blocks that follow are cut.
    char *grown = static_cast<char *>(std::malloc(reserve));
    if (!grown)
        return;
    adviseHugePages(grown, grown + reserve);
    std::free(grown);
}
