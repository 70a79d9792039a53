// Task entries of the sonar area that are not in this build yet.

#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "gfx/t_view_services.h"
#include "pending/pending.h"

// The sonar history's lower display range: none yet (a command's set depth is then 0 ft).
#include "sonar/s_coproc.h"

// The sonar history: no side-looking imaging view exists.
BOOLEAN T_N_HISTORY_bInSideImageView(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bInSideImageView");
  return FALSE;
}

// Retracting the sweeping transducer does nothing.
void T_N_HISTORY_vRetractAction(void) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vRetractAction"); }
// Deploying the sweeping transducer does nothing.
void T_N_HISTORY_vDeployAction(void) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vDeployAction"); }
// The 360 picture's enhance dialog: none opens.
void T_N_HISTORY_vCreateSweepEnhanceDialog(void) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vCreateSweepEnhanceDialog"); }

// The transducer's menus for the review view: nothing to refresh.
#include "gfx/t_view_review.h"
void S_TRANSDUCER_vUpdateChirpFreqMenu(void) { PENDING_NOT_IN_THIS_BUILD("S_TRANSDUCER_vUpdateChirpFreqMenu"); }

// The sonar history's cursor: no sonar view draws a cursor, no zoom window is open.
#include "ui/t_info_cursor.h"
BOOLEAN T_N_HISTORY_bDrawSiZoomWindow(BITMAP*, WINDOW_SPECIFICATION*, U32* pu32Zoom, POINT*) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bDrawSiZoomWindow");
  if (pu32Zoom != nullptr) *pu32Zoom = 0;
  return FALSE;
}
BOOLEAN T_N_HISTORY_bDrawDiZoomWindow(BITMAP*, WINDOW_SPECIFICATION*, U32* pu32Zoom, POINT*) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bDrawDiZoomWindow");
  if (pu32Zoom != nullptr) *pu32Zoom = 0;
  return FALSE;
}
BOOLEAN T_N_HISTORY_bInDownImageView(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bInDownImageView");
  return FALSE;
}
void S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(U32) {
  PENDING_NOT_IN_THIS_BUILD("S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu");
}
void S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(U32) {
  PENDING_NOT_IN_THIS_BUILD("S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu");
}

// What networking asks of the transducer table: no transducer sources or beams.
#include "net/t_net_services.h"
// The sonar history's tone flag: no history draws yet.
#include "instruments/t_tone.h"

void T_N_HISTORY_vUpdateToneState(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vUpdateToneState"); }

// What the ping task needs of neighbours not in this build: no sweep view, no mirrored
// settings, no imaging cycles.
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_director.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/t_n_ping_source.h"
BOOLEAN T_N_HISTORY_bIsSweepingView(LAYER_ID) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bIsSweepingView");
  return FALSE;
}
BOOLEAN T_N_HISTORY_bGetNon360SIOrQuadViewLastVisited(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bGetNon360SIOrQuadViewLastVisited");
  return FALSE;
}
void vPerformVexaImagingPing(void) { PENDING_NOT_IN_THIS_BUILD("vPerformVexaImagingPing"); }
void vPerformSideScanPing(void) { PENDING_NOT_IN_THIS_BUILD("vPerformSideScanPing"); }

// What the process task needs of the history not in this build: no sweep display.
#include "core/h_memory.h"
#include "core/l_sema.h"
#include "core/log_me.h"
#include "sonar/t_n_process.h"

// What the history task needs of neighbours not in this build: no window layout beyond the
// rings, no colour tables or blending to change, no transducer to enable, no menus, keys,
// cursor or enhance dialogs, no side-range synchronisation.
#include "sonar/history/t_n_history.h"
void vSelectPingMode(void) { PENDING_NOT_IN_THIS_BUILD("vSelectPingMode"); }
void T_N_HISTORY_vHandleSweepingStatus(LAYER_ID) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vHandleSweepingStatus"); }
void vMenuSideScanRangeOffset(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanRangeOffset"); }
void vMenuImagingAutoPingOff(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuImagingAutoPingOff"); }
void vMenuSweepingSonarSettings(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSweepingSonarSettings"); }
void H_PPI_MOTOR_vInitialize(void) { PENDING_NOT_IN_THIS_BUILD("H_PPI_MOTOR_vInitialize"); }
// The 360 motor model: no sweep area to set, no full turn to return to.
#include "sonar/history/t_n_history_ppi.h"
void H_PPI_MOTOR_vSetSweepArea(S32, S32) { PENDING_NOT_IN_THIS_BUILD("H_PPI_MOTOR_vSetSweepArea"); }
void H_PPI_MOTOR_vReturnFullSweep(void) { PENDING_NOT_IN_THIS_BUILD("H_PPI_MOTOR_vReturnFullSweep"); }

// What the history's column adder needs of neighbours not in this build: the depth ranges
// stay as they are, no composite down-looking column (the left column stays).
#include "sonar/history/t_n_history_add.h"
void vSetSideBeamRange(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vSetSideBeamRange"); }
void vCombineDaviDevuzavBeams(U8*, U8*, U8*, U8*, float, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("vCombineDaviDevuzavBeams");
}

// The CHIRP configuration menu: nothing to refresh. The history's zoom actions do nothing.
void S_TRANSDUCER_vUpdateChirpConfigMenu(void) { PENDING_NOT_IN_THIS_BUILD("S_TRANSDUCER_vUpdateChirpConfigMenu"); }

// What the 2D views need of neighbours not built yet: the enable functions of views and menus
// not built yet register nothing; no network client uses a source; no 360 window has a range
// or status icon.
#include "sonar/history/t_n_history_2d.h"
#include "sonar/views/s_menu_2d.h"
#include "sonar/views/s_transducer_enable.h"
#include "sonar/history/t_n_history_readouts.h"
float T_N_HISTORY_f360RangeMetres(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_f360RangeMetres");
  return 0.0f;
}
#include "sonar/history/t_n_history_combo.h"
U32 T_N_HISTORY_u32MSSIconYOffset(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_u32MSSIconYOffset");
  return 0;
}
void vMenuChirpConfig(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuChirpConfig"); }
void vMenuChirpSelect(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuChirpSelect"); }
void vMenuDISettings(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuDISettings"); }
void vMenuImagingChirpSelect(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuImagingChirpSelect"); }
void vMenuMaxDI(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuMaxDI"); }
void vMenuSideScanGrayscaleAdjustAllSideViews(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanGrayscaleAdjustAllSideViews"); }
void vMenuSideScanRange(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanRange"); }
void vMenuSideScanSettingsCompact(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsCompact"); }
void vMenuSideScanSettingsHiDef(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsHiDef"); }
void vMenuSideScanSettingsNormal(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsNormal"); }
void vMenuSideScanSettingsVexa(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsVexa"); }
void vMenuSideScanSettingsVexa500kHz(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsVexa500kHz"); }
void vMenuSideScanSettingsVexaXR(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsVexaXR"); }
void vMenuSideView(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideView"); }
void vView2DZoom(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vView2DZoom"); }
void vViewNadiview(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewNadiview"); }
void vViewNadiviewPlus2D(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewNadiviewPlus2D"); }
void vViewNadiviewPlusSI(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewNadiviewPlusSI"); }
void vViewNadiviewPlusSIPlusSonar(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewNadiviewPlusSIPlusSonar"); }
void vViewPPIDisplay2DCombo(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewPPIDisplay2DCombo"); }
void vViewSideScan2DCombo(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewSideScan2DCombo"); }
void vViewVerticalScroll(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewVerticalScroll"); }
void vViewVerticalScroll_HorizontalSplit(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewVerticalScroll_HorizontalSplit"); }
