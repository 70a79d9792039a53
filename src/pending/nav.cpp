// What the nav area still lacks in this build: each entry says so in the log when it is called.

#include "nav/manager/t_nav_group_menus.h"
#include "nav/store/t_nav_data.h"
#include "nav/task/t_nav_services.h"
#include "pending/pending.h"

// The live chart's highlight and shallow-water colour pictures: none yet, the selector rows
// show their values.
const ICON* const g_SMX_Menu_DepthHighlight_Palette[2] = {};
const ICON* const g_SMX_Menu_ShallowWater_Palette[2] = {};

// The cursor hot menus' question whether the linked motor speaks the third protocol version:
// no.
BOOLEAN T_NAV_bIsVectroVer3(void);
BOOLEAN T_NAV_bIsVectroVer3(void) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_bIsVectroVer3");
  return FALSE;
}
