// What the 360 unit does as the user moves between views (the sweep status the history task
// publishes in "YSPL" for the ping task), and the user's deploy and retract requests with their
// messages. Everything runs on the history task's thread; the items written here reach the
// unit and its motor through the mirrored sonar settings, and in the simulation and
// point-of-sale run states the simulated unit follows "MSSS" (1 retract, 2 deploy).
#pragma once

#include "core/service/l_timer.h"
#include "base/types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"

// A new current view (the task calls it on every view change, and deploy does).
void T_N_HISTORY_vHandleSweepingStatus(LAYER_ID eView);
// "Deploy 360 Sonar", the deploy questions' OK, the remote and the automatic re-deploy.
void T_N_HISTORY_vDeployAction(void);
// "Retract 360 Sonar", the speed alarm's key and the remote.
void T_N_HISTORY_vRetractAction(void);
// Cancel of the "Deploy 360 Sonar?" question: automatic deploy asks no more.
void T_N_HISTORY_vAutoDeployUserCancelled(void);
// TRUE after a side or down-looking view was shown while the 360 unit was not the side source.
BOOLEAN T_N_HISTORY_bGetNon360SIOrQuadViewLastVisited(void);

// The pane of the "360 Paused" note in a view: the split-control item (0: none) and the pane.
typedef struct tag_T_N_HISTORY_PAUSED_PANE {
  U32 u32Fcid;
  SPLIT_WINDOW_TYPE eSplit;
} T_N_HISTORY_PAUSED_PANE;
T_N_HISTORY_PAUSED_PANE T_N_HISTORY_PausedPane(LAYER_ID eView);

// The status state back to its start (tests).
void T_N_HISTORY_vResetSweepStatus(void);

