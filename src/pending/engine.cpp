// Calls of the chart engine that are not in this build yet.

#include "engine/engine_types.h"
#include "pending/pending.h"

// The Admiralty tidal streams (kind 0x20): not predicted; the public current functions answer
// the code of an unsupported kind.
#include "engine/tide/tc.h"
ERRORCODE tc_BACurrentByPortCode(BPTABLE*, SINT, UINT32, U32, SINT, UINT32, SINT, SINT, UT_DATE, UT_TIME, SINT, U32,
                                 CURRENT*, DAILY_CURRENTS*) {
  PENDING_NOT_IN_THIS_BUILD("tc_BACurrentByPortCode");
  return TC_ERR_UNSUPPORTED;
}
