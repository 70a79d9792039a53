// The image toolkit's static memory and its start and stop.
#include "terrain/t_chart_3d_toolkit.h"

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "terrain/image/iit_toolkit.h"

namespace {

constexpr S32 CACHES = 3;
constexpr S32 s_aSizes[CACHES] = {256, 128, 64};
constexpr S32 s_aCounts[CACHES] = {64, 128, 256};

alignas(16) U8 s_aLoadBuffer[T_CHART_3D_IIT_LOAD_BUFFER];
alignas(16) U8 s_aCache256[iitCacheBytes(256, 64)];
alignas(16) U8 s_aCache128[iitCacheBytes(128, 128)];
alignas(16) U8 s_aCache64[iitCacheBytes(64, 256)];

}  // namespace

void T_CHART_3D_vInitImageToolkit(void) {
  void* const memory[CACHES] = {s_aCache256, s_aCache128, s_aCache64};
  L_MUTEX_LockWait(RES_IIT);
  iitInitToolkit(s_aLoadBuffer, sizeof s_aLoadBuffer, CACHES, s_aSizes, s_aCounts, memory);
  L_MUTEX_Unlock(RES_IIT);
}

void T_CHART_3D_vShutdownImageToolkit(void) {
  L_MUTEX_LockWait(RES_IIT);
  iitShutdown();
  L_MUTEX_Unlock(RES_IIT);
}
