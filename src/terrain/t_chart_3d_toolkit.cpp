// The image toolkit's static memory and its start and stop.
#include "terrain/t_chart_3d_toolkit.h"

#include "board/devices/h_region.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "terrain/image/iit_toolkit.h"

namespace {

constexpr S32 CACHES = 3;
// One index describes one cache in both tables and in the memory list of
// T_CHART_3D_vInitImageToolkit: index 0 is 64 tiles of size 256.
constexpr S32 s_aSizes[CACHES] = {256, 128, 64};
constexpr S32 s_aCounts[CACHES] = {64, 128, 256};

U8 (&s_aLoadBuffer)[T_CHART_3D_IIT_LOAD_BUFFER] = H_REGION_rMap<U8[T_CHART_3D_IIT_LOAD_BUFFER]>();
// The size and count arguments repeat the tables above by hand. A change to a table must be made
// here too, or the toolkit is told of more memory than is mapped.
U8 (&s_aCache256)[iitCacheBytes(256, 64)] = H_REGION_rMap<U8[iitCacheBytes(256, 64)]>();
U8 (&s_aCache128)[iitCacheBytes(128, 128)] = H_REGION_rMap<U8[iitCacheBytes(128, 128)]>();
U8 (&s_aCache64)[iitCacheBytes(64, 256)] = H_REGION_rMap<U8[iitCacheBytes(64, 256)]>();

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
