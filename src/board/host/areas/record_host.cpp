#include "board/host/areas/record_host.h"

#include <unistd.h>

#include <atomic>

namespace {

// Set by a test before the recorder runs, read on the process task's thread.
std::atomic<void (*)(void)> s_pfnSync{nullptr};
std::atomic<long (*)(FILE*)> s_pfnTell{nullptr};

}  // namespace

void HOSTREC_vSetHooks(const HOSTREC_HOOKS* pHooks) {
  s_pfnSync.store(pHooks != nullptr ? pHooks->vSync : nullptr);
  s_pfnTell.store(pHooks != nullptr ? pHooks->lTell : nullptr);
}

void HOSTREC_vSync(void) {
  if (auto hook = s_pfnSync.load()) return hook();
  ::sync();
}

long HOSTREC_lTell(FILE* pFile) {
  if (auto hook = s_pfnTell.load()) return hook(pFile);
  return std::ftell(pFile);
}
