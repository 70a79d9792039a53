// The contiguous-memory allocator of the board on the host: blocks are page-aligned host
// memory, and a block's "physical" address is its own address.
#pragma once

#include <cstddef>

typedef enum {
  CMEM_HEAP = 0,
  CMEM_POOL = 1,
} CMEM_AllocType;

typedef struct CMEM_AllocParams {
  CMEM_AllocType type;
  int flags;
  size_t alignment;
} CMEM_AllocParams;

// 0: the library is ready (always on the host).
int CMEM_init(void);
// A block of size bytes aligned to params->alignment (at least 4096 when 0 or smaller, and a
// power of two), or null.
void* CMEM_alloc(size_t size, CMEM_AllocParams* params);
// The physical address of a block: its address on the host.
unsigned long CMEM_getPhys(void* ptr);
// Frees a block of CMEM_alloc. 0, or -1 for null.
int CMEM_free(void* ptr, CMEM_AllocParams* params);
// 0.
int CMEM_exit(void);
