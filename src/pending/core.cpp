// Calls of the runtime core that are not built yet: the start-up task's five screens, which
// draw nothing until they are built.
#include "core/t_startup.h"
#include "pending/pending.h"

void T_STARTUP_vDisplaySplashScreen(BITMAP*, WINDOW_SPECIFICATION_POINTER) {
  PENDING_NOT_IN_THIS_BUILD("T_STARTUP_vDisplaySplashScreen");
}
void T_STARTUP_vDisplayStartupMenu(BITMAP*, WINDOW_SPECIFICATION_POINTER) {
  PENDING_NOT_IN_THIS_BUILD("T_STARTUP_vDisplayStartupMenu");
}
void T_STARTUP_vDisplayDisclaimer(BITMAP*, WINDOW_SPECIFICATION_POINTER) {
  PENDING_NOT_IN_THIS_BUILD("T_STARTUP_vDisplayDisclaimer");
}
void T_STARTUP_vDrawTransducerNotDetected(BITMAP*, WINDOW_SPECIFICATION_POINTER) {
  PENDING_NOT_IN_THIS_BUILD("T_STARTUP_vDrawTransducerNotDetected");
}
void T_STARTUP_vDrawSelfTestView(BITMAP*, WINDOW_SPECIFICATION_POINTER) {
  PENDING_NOT_IN_THIS_BUILD("T_STARTUP_vDrawSelfTestView");
}
