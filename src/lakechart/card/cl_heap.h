// The lake-chart library's own heap: one block handed in by the chart area, cut into 8-byte
// units, first fit over a circular address-ordered free list with a moving search start.
#pragma once

#include <cstddef>

#include "lakechart/cl_library.h"

int ClFreeMemorySize(void);
// 1 when a request of that many bytes fits the whole heap (what is free is not looked at).
int cl_chkmalloc(size_t bytes);
// At least bytes bytes; null only for a request larger than the whole heap. Any other request
// that finds no free block, and a damaged free list, end the program.
void* cl_malloc(size_t bytes);
void* sf_malloc(size_t bytes);
// The form for sizes that come from card data: null when no free block fits (no log line, no
// reset); a damaged free list still ends the program.
void* cl_trymalloc(size_t bytes);
void cl_free(void* pointer);
void ClDumpFreeList(void);
// Units in use and the high-water mark (8-byte units, headers included).
unsigned ClHeapUnitsInUse(void);
unsigned ClHeapUnitsMax(void);
