// The recorded trolling-motor tracks of the store.
#include "nav/t_nav_twr_rovelo.h"

#include "core/gen/service_tables.h"
#include "core/l_mutex.h"
#include "nav/t_nav_nvram_movinand.h"
#include "nav/t_nav_twr.h"

// Deletes one recorded track or copies out its header, in both cases on the slot that
// T_NAV_TWR_pRoveloSlot finds and under the RES_NAV_DATA lock. A slot counts as used while its
// point count is not 0.
BOOLEAN T_NAV_bDeleteRovelo(U32 u32Index, BOOLEAN bOverridePointOfSale) {
  BOOLEAN deleted = FALSE;
  ROVELO* pRovelo = T_NAV_TWR_pRoveloSlot(u32Index);
  if (pRovelo != nullptr) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    // Tested under the lock, so a second delete of the same track finds 0 and neither lowers the
    // used counter again nor touches flash.
    if (pRovelo->tHeader.nCount != 0) {
      (*T_NAV_TWR_pState()->pnRovelosUsed)--;
      T_NAV_NVRAM_vDeleteRovelo(static_cast<U16>(u32Index), bOverridePointOfSale);
      pRovelo->tHeader.nCount = 0;
      deleted = TRUE;
    }
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  T_NAV_TWR_pSeams()->pfnUpdateCursorToWaypointMenuRegistration();
  return deleted;
}

void T_NAV_vCopyRoveloHeader(U32 u32Index, ROVELO_HEADER* pHeader) {
  const ROVELO* pRovelo = T_NAV_TWR_pRoveloSlot(u32Index);
  if (pRovelo == nullptr || pHeader == nullptr) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  *pHeader = pRovelo->tHeader;
  L_MUTEX_Unlock(RES_NAV_DATA);
}
