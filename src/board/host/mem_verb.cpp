/*
 * Takes a census of the process and writes it as text for the verb. s_bVerbMem gets the text from
 * MEM_VERB_sDescribe, which asks the allocator, the block pools and /proc afresh on each call, so
 * nothing is kept between two runs. The text goes to a temporary file that is renamed over the
 * target only after it was written and closed without error.
 */
#include "board/host/mem_verb.h"

#include <dirent.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>

#include "board/host/hostctl.h"
#include "core/service/l_mem.h"
#include "core/service/log_me.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace {

// The pools are numbered from 1; a number past the last answers an error.
constexpr MAP kLastPool = 256;

unsigned long long s_heapInUse(void) {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  // uordblks leaves out the large blocks that malloc maps on their own; hblkhd holds those, so the
  // sum covers both.
  const struct mallinfo2 info = mallinfo2();
  return static_cast<unsigned long long>(info.uordblks) + info.hblkhd;
#endif
}

unsigned long long s_poolBytesFree(void) {
  unsigned long long total = 0;
  for (MAP map = 1; map <= kLastPool; map++) {
    const S32 available = L_MEM_GetAvailable(map);
    const S32 size = L_MEM_GetBlockSize(map);
    // Widened before the multiplication, so that a large pool does not overflow 32 bits. Three
    // free blocks of 64 bytes add 192.
    if (available > 0 && size > 0) total += static_cast<unsigned long long>(available) * static_cast<unsigned>(size);
  }
  return total;
}

// Entries of a /proc folder other than "." and "..", less skip.
long s_entries(const char* path, long skip) {
  DIR* dir = opendir(path);
  // A folder that cannot be opened shows as -1 in the output, whatever skip is.
  if (dir == nullptr) return -1;
  long n = 0;
  while (const struct dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) n++;
  }
  closedir(dir);
  return n - skip;
}

BOOLEAN s_bVerbMem(int argc, char* argv[]) {
  if (argc != 2) {
    log_me("host control: mem needs FILE");
    return FALSE;
  }
  const std::string text = MEM_VERB_sDescribe();
  const std::string temporary = std::string(argv[1]) + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "w");
  if (file == nullptr) {
    log_me("host control: mem: cannot write %.200s", argv[1]);
    return FALSE;
  }
  const bool bWritten = std::fputs(text.c_str(), file) >= 0;
  // fclose stands first so that the file is closed even after a failed fputs, and because buffered
  // text may fail only when it is flushed here.
  if (std::fclose(file) != 0 || !bWritten || std::rename(temporary.c_str(), argv[1]) != 0) {
    log_me("host control: mem: cannot write %.200s", argv[1]);
    std::remove(temporary.c_str());
    return FALSE;
  }
  return TRUE;
}

}  // namespace

std::string MEM_VERB_sDescribe(void) {
  char text[160];
  // The descriptor list is read through a descriptor of its own, not counted.
  std::snprintf(text, sizeof text, "heap %llu\npools %llu\nthreads %ld\nfds %ld\n", s_heapInUse(), s_poolBytesFree(),
                s_entries("/proc/self/task", 0), s_entries("/proc/self/fd", 1));
  std::string out = text;
  // Then each pool: its number, block size and free blocks.
  for (MAP map = 1; map <= kLastPool; map++) {
    const S32 size = L_MEM_GetBlockSize(map);
    const S32 available = L_MEM_GetAvailable(map);
    if (size <= 0 || available < 0) continue;
    std::snprintf(text, sizeof text, "pool %u %d %d\n", static_cast<unsigned>(map), size, available);
    out += text;
  }
  return out;
}

void MEM_VERB_vStart(void) { HOSTCTL_vRegisterVerb("mem", s_bVerbMem); }
