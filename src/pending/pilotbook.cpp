// Task entries of the pilotbook area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_HTML_vMain(void) { PENDING_vTaskNotInThisBuild("T_HTML_vMain"); }

// The pilot-book browser's page loads: nothing loaded.
#include "base/types.h"
void T_HTML_vLoadURL(S32, const char*, S32, const char*, S32) { PENDING_NOT_IN_THIS_BUILD("T_HTML_vLoadURL"); }

// The pilot-book page pane: nothing drawn until the browser lands.
#include "nav/task/t_nav_services.h"
void T_HTML_vDrawHtmlView(BITMAP*, WINDOW_SPECIFICATION*) { PENDING_NOT_IN_THIS_BUILD("T_HTML_vDrawHtmlView"); }
