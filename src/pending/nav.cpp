// Task entries of the nav area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_NAV_vMain(void) { PENDING_vTaskNotInThisBuild("T_NAV_vMain"); }

// The navigation overlays are not in this build: no view is the bird's-eye view.
#include "gfx/layer_id.h"

BOOLEAN T_NAV_bIsMyBirdsEyeView(LAYER_ID eView) {
  (void)eView;
  PENDING_NOT_IN_THIS_BUILD("T_NAV_bIsMyBirdsEyeView");
  return FALSE;
}

// What the menu task asks of the navigation task: no GPS receiver, no go-to menu, no data
// manager menus.
#include "ui/t_menu_services.h"

BOOLEAN T_NAV_bGPSDetected(void) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_bGPSDetected");
  return FALSE;
}
void T_NAV_vClearGoToMenu(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vClearGoToMenu"); }
void T_NAV_GROUP_vShutdown(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_vShutdown"); }
