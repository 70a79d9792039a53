// The internal-flash script parser on arbitrary bytes: a parse either fails with nothing left
// allocated, or gives a known method and two non-empty values without blanks at their ends,
// each found in the first 512 bytes of the script.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "unit/cards/u_movinand.h"
#include "core/service/h_memory.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

S32 FreeBlocks(void) {
  S32 total = 0;
  for (U32 pool = 1; pool <= 8; pool++) total += H_MEMORY_s32PoolAvailable(pool);
  return total;
}

void CheckValue(const char* value, const std::string& script) {
  Check(value != nullptr);
  size_t length = strlen(value);
  Check(length > 0 && length <= MOVINAND_MAX_SCRIPT);
  Check(value[0] != ' ' && value[0] != '\t' && value[length - 1] != ' ' && value[length - 1] != '\t');
  Check(script.find(value) != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool s_bReady = [] {
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    return true;
  }();
  (void)s_bReady;
  const S32 before = FreeBlocks();
  std::string script(reinterpret_cast<const char*>(data), size < MOVINAND_MAX_SCRIPT ? size : MOVINAND_MAX_SCRIPT);
  MOVINAND_INF_DATA inf;
  if (U_MOVINAND_bParseMovinandInfText(reinterpret_cast<const char*>(data), static_cast<U32>(size), &inf)) {
    Check(inf.eMethod >= MOVINAND_METHOD_COPY && inf.eMethod <= MOVINAND_METHOD_IMAGE);
    CheckValue(inf.pFileName, script);
    CheckValue(inf.pSignature, script);
    U_MOVINAND_vFreeInfData(&inf);
  } else {
    Check(inf.pFileName == nullptr && inf.pSignature == nullptr);
  }
  Check(FreeBlocks() == before);
  return 0;
}
