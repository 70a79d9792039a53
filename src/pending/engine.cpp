// Calls of the chart engine that are not in this build yet.

#include "engine/engine_types.h"
#include "pending/pending.h"

// The tide and current predictions of a station: none.
#include "chart/info/t_nav_info_graph.h"
ERRORCODE tc_GetTidesByPortCode(void*, SINT, S32, U32, U32, NAV_INFO_PREDICTION*, U32) {
  PENDING_NOT_IN_THIS_BUILD("tc_GetTidesByPortCode");
  return 0x8100u;
}
ERRORCODE tc_GetCurrentsByPortCode(void*, SINT, S32, U32, U32, NAV_INFO_PREDICTION*, U32) {
  PENDING_NOT_IN_THIS_BUILD("tc_GetCurrentsByPortCode");
  return 0x8100u;
}

// The daily tide and current tables of a station: none.
#include "chart/info/t_nav_info_content.h"
ERRORCODE tc_DailyTidesByPortCode(void*, SINT, S32, DAILY_TIDES*) {
  PENDING_NOT_IN_THIS_BUILD("tc_DailyTidesByPortCode");
  return 0x8100u;
}
ERRORCODE tc_DailyCurrentsByPortCode(void*, SINT, S32, DAILY_CURRENTS*) {
  PENDING_NOT_IN_THIS_BUILD("tc_DailyCurrentsByPortCode");
  return 0x8100u;
}
