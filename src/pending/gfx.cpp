// Task entries and calls of the gfx area that are not in this build yet.

#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "core/log_me.h"
#include "core/t_startup_services.h"
#include "gfx/t_view_services.h"
#include "pending/pending.h"

void T_VIEWKEY_vMain(void) { PENDING_vTaskNotInThisBuild("T_VIEWKEY_vMain"); }

// The snapshot freeze and the snapshot and recording review view.
void T_VIEW_vDrawCaptureReviewView(BITMAP*, WINDOW_SPECIFICATION_POINTER) {
  PENDING_NOT_IN_THIS_BUILD("T_VIEW_vDrawCaptureReviewView");
}
void T_VIEW_vSnapshotSaveComplete(void) { PENDING_NOT_IN_THIS_BUILD("T_VIEW_vSnapshotSaveComplete"); }
void T_VIEW_vScreenCapture(void) { PENDING_NOT_IN_THIS_BUILD("T_VIEW_vScreenCapture"); }
void T_VIEW_vSetupReviewSlots(void) { PENDING_NOT_IN_THIS_BUILD("T_VIEW_vSetupReviewSlots"); }
void T_VIEW_vSetPlaybackIcons(U32) { PENDING_NOT_IN_THIS_BUILD("T_VIEW_vSetPlaybackIcons"); }
