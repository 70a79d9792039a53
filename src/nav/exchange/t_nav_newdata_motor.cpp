// The navigation task's preview of a recorded track being moved or copied (see the header).
#include "nav/exchange/t_nav_newdata_motor.h"

#include <cstdio>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "engine/nv/nv_math.h"
#include "nav/task/t_nav.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/motor/t_nav_vectro.h"

void T_NAV_MOTOR_vMoveCopyPreview(void) {
  float fDirection = 0.0f, fOffset = 0.0f;
  H_DATABASE_bFetchFloat(FCID("IPID"), &fDirection, nullptr, nullptr);
  H_DATABASE_bFetchFloat(FCID("IPIO"), &fOffset, nullptr, nullptr);
  const ROVELO* pSource = T_NAV_pGetRovelo(s_u32MoveCopyRoveloId);
  if (pSource == nullptr) {
    log_me("T_NAV_vHandleNewData: no recorded track %u to move or copy\n", static_cast<unsigned>(s_u32MoveCopyRoveloId));
    return;
  }
  if (fDirection < 0.0f) fDirection += 360.0f;
  U32 n = pSource->tHeader.nCount;
  if (n > NAV_MAX_ROVELO_POINTS) n = NAV_MAX_ROVELO_POINTS;
  for (U32 i = 0; i < n; ++i) {
    POINT moved = {};
    // A point the move cannot place (no offset) stays where it is.
    if (nv_PolarToGeographic(pSource->aTrackPoints[i], fOffset / 1852.0, fDirection, &moved) != ENG_SUCCESS)
      moved = pSource->aTrackPoints[i];
    s_tMoveCopyRovelo.aTrackPoints[i] = moved;
  }
}
