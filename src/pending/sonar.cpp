// Task entries of the sonar area that are not in this build yet.

#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "gfx/t_view_services.h"
#include "pending/pending.h"

// The sonar history's lower display range: none yet (a command's set depth is then 0 ft).
#include "sonar/s_coproc.h"
U32 T_N_HISTORY_u32GetDisplayedLowerRangeInFeet(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_u32GetDisplayedLowerRangeInFeet");
  return 0;
}

// The sonar history: no side-looking imaging view exists.
BOOLEAN T_N_HISTORY_bInSideImageView(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bInSideImageView");
  return FALSE;
}

// Retracting the sweeping transducer does nothing.
void T_N_HISTORY_vRetractAction(void) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vRetractAction"); }

// The transducer's menus for the review view: nothing to refresh.
#include "gfx/t_view_review.h"
void S_TRANSDUCER_vUpdateChirpFreqMenu(void) { PENDING_NOT_IN_THIS_BUILD("S_TRANSDUCER_vUpdateChirpFreqMenu"); }

// The sonar history's cursor: no sonar view draws a cursor, no zoom window is open.
#include "ui/t_info_cursor.h"
BOOLEAN T_N_HISTORY_bIsMyCursorView(S32, S32) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bIsMyCursorView");
  return FALSE;
}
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
BOOLEAN T_N_HISTORY_bMSSCursorOffset(POINT*) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bMSSCursorOffset");
  return FALSE;
}
BOOLEAN T_N_HISTORY_bCursoredWaypointInMSS(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bCursoredWaypointInMSS");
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

// The sonar history and the display frequency menus: no displayed range yet (the ping depth
// stays as searched), no menus to rebuild.
float T_N_HISTORY_fGetLowerRangeForDisplay(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_fGetLowerRangeForDisplay");
  return 0.0f;
}
void vMenuDIFrequency(void) { PENDING_NOT_IN_THIS_BUILD("vMenuDIFrequency"); }
void vMenuSIFrequency(void) { PENDING_NOT_IN_THIS_BUILD("vMenuSIFrequency"); }
void S_TRANSDUCER_vUpdateBeamSelect(U32) { PENDING_NOT_IN_THIS_BUILD("S_TRANSDUCER_vUpdateBeamSelect"); }

// What the process task needs of the history not in this build: no sweep display.
#include "core/h_memory.h"
#include "core/l_sema.h"
#include "core/log_me.h"
#include "sonar/t_n_process.h"
void T_N_HISTORY_vProcessPPISonar(S32, BEAM, U32, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vProcessPPISonar");
}

// What the history task needs of neighbours not in this build: no window layout beyond the
// rings, no colour tables or blending to change, no transducer to enable, no menus, keys,
// cursor, enhance dialogs or 360 pod, no side-range synchronisation.
#include "sonar/history/t_n_history.h"
void vSelectPingMode(void) { PENDING_NOT_IN_THIS_BUILD("vSelectPingMode"); }
void T_N_HISTORY_vHandleSweepingStatus(LAYER_ID) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vHandleSweepingStatus"); }
void vMenuSideScanRangeOffset(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanRangeOffset"); }
void vMenuImagingAutoPingOff(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuImagingAutoPingOff"); }
void vMenuSweepingSonarSettings(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSweepingSonarSettings"); }
void vMenuPPIDisplay(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuPPIDisplay"); }
void vHandlResetBottomAndShowCursorMenu(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vHandlResetBottomAndShowCursorMenu"); }
void vHandleKeys(MSG_KEY_CHANGE*) { PENDING_NOT_IN_THIS_BUILD("vHandleKeys"); }
void vCheckKeyRegistration(S32, S32) { PENDING_NOT_IN_THIS_BUILD("vCheckKeyRegistration"); }
void vMakeCursorInactive(void) { PENDING_NOT_IN_THIS_BUILD("vMakeCursorInactive"); }
void T_N_HISTORY_vDestroySiEnhanceDialog(void) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vDestroySiEnhanceDialog"); }
void T_N_HISTORY_vDestroyDiEnhanceDialog(void) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vDestroyDiEnhanceDialog"); }
void T_N_HISTORY_vPodNewData(const MESSAGE_NEW_DATA*) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vPodNewData"); }
void T_N_HISTORY_vPodTimer(SEMA) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vPodTimer"); }
void H_PPI_MOTOR_vInitialize(void) { PENDING_NOT_IN_THIS_BUILD("H_PPI_MOTOR_vInitialize"); }

// What the history's column adder needs of neighbours not in this build: the depth ranges
// stay as they are, no composite down-looking column (the left column stays).
#include "sonar/history/t_n_history_add.h"
void vSetSideBeamRange(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vSetSideBeamRange"); }
void vCombineDaviDevuzavBeams(U8*, U8*, U8*, U8*, float, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("vCombineDaviDevuzavBeams");
}

// The CHIRP configuration menu: nothing to refresh.
void S_TRANSDUCER_vUpdateChirpConfigMenu(void) { PENDING_NOT_IN_THIS_BUILD("S_TRANSDUCER_vUpdateChirpConfigMenu"); }

// What the 2D views need of neighbours not built yet: the live-strip A-scopes, the frequency
// label and the temperature graph draw nothing; the enable functions of views and menus not
// built yet register nothing; no network client uses a source.
#include "sonar/history/t_n_history_2d.h"
#include "sonar/views/s_transducer_enable.h"
void vDrawMonoAScopeLVS(BITMAP*, U8*, U32, U32) { PENDING_NOT_IN_THIS_BUILD("vDrawMonoAScopeLVS"); }
void vDrawColorAScopeLVS(BITMAP*, U8*, U16, U16, S8) { PENDING_NOT_IN_THIS_BUILD("vDrawColorAScopeLVS"); }
void T_N_HISTORY_vDrawSonar2DFreqency(BITMAP*, U32, S32, U32, U32) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vDrawSonar2DFreqency");
}
void T_N_HISTORY_vDrawTemperatureChart(BITMAP*, S32, S32, U32) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vDrawTemperatureChart");
}
void vTransducerSelectMenu(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vTransducerSelectMenu"); }
void vDigitalDepthSelectMenu(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vDigitalDepthSelectMenu"); }
void vMenu200kHzFrequency(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenu200kHzFrequency"); }
void vMenu2DSonarColors(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenu2DSonarColors"); }
void vMenu455kHzSensitivity(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenu455kHzSensitivity"); }
void vMenu50kHzSensitivity(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenu50kHzSensitivity"); }
void vMenu83kHzSensitivity(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenu83kHzSensitivity"); }
void vMenuBeam200kHzSelect(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuBeam200kHzSelect"); }
void vMenuBeam50kHzSelect(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuBeam50kHzSelect"); }
void vMenuBeam83kHzSelect(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuBeam83kHzSelect"); }
void vMenuBottomLockZoom(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuBottomLockZoom"); }
void vMenuBottomView(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuBottomView"); }
void vMenuChartSpeed(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuChartSpeed"); }
void vMenuChirpConfig(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuChirpConfig"); }
void vMenuChirpSelect(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuChirpSelect"); }
void vMenuColorIntensityBar(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuColorIntensityBar"); }
void vMenuDISettings(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuDISettings"); }
void vMenuDebugDepthLine(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuDebugDepthLine"); }
void vMenuDepthAlarm(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuDepthAlarm"); }
void vMenuDepthLines(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuDepthLines"); }
void vMenuDepthOffset(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuDepthOffset"); }
void vMenuDisplaySpectrumSelect(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuDisplaySpectrumSelect"); }
void vMenuFishAlarm(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuFishAlarm"); }
void vMenuFishSensitivity(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuFishSensitivity"); }
void vMenuFrequencyLabel(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuFrequencyLabel"); }
void vMenuImagingChirpSelect(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuImagingChirpSelect"); }
void vMenuLFFrequency(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuLFFrequency"); }
void vMenuLVSWindow(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuLVSWindow"); }
void vMenuLowerRange1000ft(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuLowerRange1000ft"); }
void vMenuLowerRange1875ft(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuLowerRange1875ft"); }
void vMenuLowerRange240ft(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuLowerRange240ft"); }
void vMenuLowerRange3280ft(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuLowerRange3280ft"); }
void vMenuMaxDI(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuMaxDI"); }
void vMenuNoiseFilter(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuNoiseFilter"); }
void vMenuSensitivity(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSensitivity"); }
void vMenuSideScanGrayscaleAdjustAllSideViews(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanGrayscaleAdjustAllSideViews"); }
void vMenuSideScanRange(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanRange"); }
void vMenuSideScanSettingsCompact(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsCompact"); }
void vMenuSideScanSettingsHiDef(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsHiDef"); }
void vMenuSideScanSettingsNormal(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsNormal"); }
void vMenuSideScanSettingsVexa(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsVexa"); }
void vMenuSideScanSettingsVexa500kHz(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsVexa500kHz"); }
void vMenuSideScanSettingsVexaXR(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsVexaXR"); }
void vMenuSideView(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideView"); }
void vMenuSuperUserExtras(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSuperUserExtras"); }
void vMenuSurfaceClutter(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSurfaceClutter"); }
void vMenuTemperatureOverlay(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuTemperatureOverlay"); }
void vMenuUpperRange1000ft(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuUpperRange1000ft"); }
void vMenuUpperRange1875ft(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuUpperRange1875ft"); }
void vMenuUpperRange240ft(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuUpperRange240ft"); }
void vMenuUpperRange3280ft(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuUpperRange3280ft"); }
void vMenuWaterType(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuWaterType"); }
void vMenuZadiZa(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuZadiZa"); }
void vMenuZoomWidthWindow(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuZoomWidthWindow"); }
void vSetLFBeam50kHz(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vSetLFBeam50kHz"); }
void vSetLFBeam83kHz(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vSetLFBeam83kHz"); }
void vView2DZoom(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vView2DZoom"); }
void vViewNadiview(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewNadiview"); }
void vViewNadiviewPlus2D(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewNadiviewPlus2D"); }
void vViewNadiviewPlusSI(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewNadiviewPlusSI"); }
void vViewNadiviewPlusSIPlusSonar(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewNadiviewPlusSIPlusSonar"); }
void vViewPPIDisplay(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewPPIDisplay"); }
void vViewPPIDisplay2DCombo(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewPPIDisplay2DCombo"); }
void vViewSideScan2DCombo(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewSideScan2DCombo"); }
void vViewVerticalScroll(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewVerticalScroll"); }
void vViewVerticalScroll_HorizontalSplit(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewVerticalScroll_HorizontalSplit"); }
