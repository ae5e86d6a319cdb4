#pragma once

#include <cstddef>

// Sets the C heap up for a process that does one piece of work and ends, as the command line
// does. Memory freed is kept for what comes next, large blocks included, instead of being given
// back and asked for again; and the heap is grown once by reserve bytes, left untouched, that the
// kernel is advised to back with huge pages, the blocks that follow starting at its first whole
// huge page, so that it fills with a page fault per 2 MB instead of one per 4 KB page (on a
// virtual machine each fault costs microseconds). The reserve costs address space only until its
// pages are written. Called first thing in main.
void setUpHeapForShortRun(std::size_t reserve = std::size_t(64) << 20);
