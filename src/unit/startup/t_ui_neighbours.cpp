// The user-interface framework's table of the calls above it.
#include "ui/ui_neighbours.h"

#include "unit/display/t_display.h"
#include "unit/snapshot/t_view_snapshot.h"
#include "unit/startup/t_startup.h"
#include "unit/startup/t_startup_services.h"

// Builds the table of function pointers once, on the first call, and returns the same object by
// reference afterwards. The initializer is positional, so its entries must keep the member order
// of UI_NEIGHBOURS.
const UI_NEIGHBOURS& UI_neighbours(void) {
  static const UI_NEIGHBOURS s_neighbours = {
      T_DISPLAY_vStandbyMode,
      T_STARTUP_vRegisterSplashScreen,
      T_STARTUP_vUnRegisterSplashScreen,
      T_STARTUP_vRemoveQuickConfigMenu,
      T_VIEW_bRequestSnapshotImage,
      T_ETHERNET_bIsAddressReady,
      U_CHART_GENERIC_u32GetRavickDataVersionNumber,
  };
  return s_neighbours;
}
