// Calls of the chart engine that are not in this build yet.

#include "engine/engine_types.h"
#include "pending/pending.h"

// The chart-object texts of a detailed render (language, resource contexts, depth unit): none.
#include "chart/render/t_chart_detailed.h"
void xp_Init(S32, RESOURCECONTEXT2*, RESOURCECONTEXT2*, RESOURCECONTEXT2*, PL_DEPTHUNIT) {
  PENDING_NOT_IN_THIS_BUILD("xp_Init");
}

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

// The natural-language engine's object list: nothing loaded, no description.
void xp_reset_objectinfo_list(void) { PENDING_NOT_IN_THIS_BUILD("xp_reset_objectinfo_list"); }
BOOLEAN xp_load_object_info(MAPCONTEXT2*, FEATURECONTEXT2*, SINT) {
  PENDING_NOT_IN_THIS_BUILD("xp_load_object_info");
  return FALSE;
}
U32 xp_u32ObjectCount(void) {
  PENDING_NOT_IN_THIS_BUILD("xp_u32ObjectCount");
  return 0;
}
U32 xp_u32ObjectCode(U32) {
  PENDING_NOT_IN_THIS_BUILD("xp_u32ObjectCode");
  return 0;
}
BOOLEAN xp_GetNaturalLanguageString(U32, char*, U32) {
  PENDING_NOT_IN_THIS_BUILD("xp_GetNaturalLanguageString");
  return FALSE;
}

