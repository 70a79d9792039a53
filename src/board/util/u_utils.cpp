/*
 * Copies a string with its terminator into a pool block, after a bounded length scan that leaves
 * room for the terminator.
 */
#include "board/util/u_utils.h"

#include <cstring>

#include "core/service/h_memory.h"

char* U_UTILS_strdup(const char* str) {
  if (str == nullptr) return nullptr;
  size_t length = strnlen(str, H_MEMORY_MAX_BLOCK);
  if (length >= H_MEMORY_MAX_BLOCK) return nullptr;
  char* copy = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(length + 1)));
  if (copy == nullptr) return nullptr;
  memcpy(copy, str, length + 1);
  return copy;
}
