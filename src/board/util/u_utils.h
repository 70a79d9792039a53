// String copy into block-pool memory (service discovery records).
#pragma once

// A block-pool copy of str (its length + 1 bytes); null for a null string or one longer than
// the largest block. The caller frees it with H_MEMORY_vFree.
char* U_UTILS_strdup(const char* str);
