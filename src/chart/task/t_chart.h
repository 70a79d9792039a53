// The chart task ("CHARTTASK", mailbox M_CHART, item "TCRT"): the chart settings and their
// reactions, the chart reloads, the image pool's owner and the 1000 ms background render tick;
// the temporary declutter and the auto-zoom hold-off; questions other tasks ask about charts.
#pragma once

#include <atomic>

#include "chart/task/t_chart_palettes.h"
#include "chart/task/t_chart_types.h"
#include "core/service/l_sema.h"
#include "engine/ch2/ch2_directory.h"

void T_CHART_vMain(void);
void T_CHART_vHandleMail(BOOLEAN bDetailedRenderInProgress);
void T_CHART_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);
// The full reload. From another thread it first asks a render in progress to stop and waits
// until no chart data are in use; inside the chart task's own render it is deferred until the
// render returned.
void T_CHART_vReloadCharts(U32 nLanguage);
void T_CHART_vReRenderAll(void);
void T_CHART_vChartDeclutter(void);
void T_CHART_vChartDeclutterHandleZoom(void);
BOOLEAN T_CHART_bChartsAreLoaded(void);
BOOLEAN T_CHART_bGPSNoFix(void);
BOOLEAN T_CHART_bGetResourceContext(RESOURCECONTEXT2** pResourceContext, SINT nChartId);
BOOLEAN T_CHART_bGetMapDirectory(MAPDIRECTORY2** pMapDirectory, int nChartId);
BOOLEAN T_CHART_bGetCurrentMapContext(CHART_FILETYPE eChartFileType, const POINT* pptCenterMM,
                                      MAPCONTEXT2* pMapContext, RESOURCECONTEXT2** ppResourceContext);

// The task's steps, run by its entry and by tests: the start (steps before the loop), one fired
// semaphore, and the tail of each loop pass (pool reset on request, a deferred reload).
void T_CHART_vStart(void);
void T_CHART_vHandleSema(SEMA sema);
void T_CHART_vLoopTail(void);
// Back to the start state (tests): timers released, tables and flags cleared.
void T_CHART_vResetForTest(void);

// Chart data in use: renders, fast maps, chart-information and perspective lookups hold the
// lock shared; a reload holds it exclusively. The view task only tries it.
void T_CHART_vLockChartDataShared(void);
BOOLEAN T_CHART_bTryLockChartDataShared(void);
void T_CHART_vUnlockChartDataShared(void);
// TRUE on the thread of a background render while it holds the chart data.
BOOLEAN T_CHART_bInOwnRender(void);
void T_CHART_vSetInOwnRender(BOOLEAN bIn);

// The charts set up by the chart set-up (per chart id) and the task's state, shared by the
// chart modules.
extern std::atomic<S32> s_nNumCharts;
extern MAPDIRECTORY2* s_MapDirectory[CHART_MAX_CHARTS];
extern SINT* s_nBestChartScale[CHART_MAX_CHARTS];  // per chart: best scale of each map
extern RESOURCECONTEXT2* s_pResourceContext[CHART_MAX_CHARTS];
extern void* g_pBluePagesTable[CHART_MAX_CHARTS];
extern void* g_pBluePagesTable2[CHART_MAX_CHARTS];
extern CHART_SELECT_FILE_TYPE s_eMapwrightFileType[CHART_MAX_CHARTS];  // select type per chart id
extern BOOLEAN s_bChartDeviceIsRemovable[CHART_MAX_CHARTS];           // per chart device id

extern std::atomic<bool> s_bChartsAvailable;
extern std::atomic<bool> s_bInvalidateChartImages;
extern std::atomic<bool> s_bAbortDetailedRender;
extern std::atomic<bool> s_bDetailedRenderingInProgress;
extern std::atomic<bool> s_bUpdateAutoZoomScale;
extern std::atomic<bool> s_bHasChartInPopupWindow;
extern std::atomic<bool> s_bUpdatingBaseMap;
extern std::atomic<U32> s_Mapwright;
// The card type of each slot ("CSL0", "CSL1"): written by the chart task, read by whoever
// reloads the charts. Other areas read the items.
extern std::atomic<S32> s_eSlotType[2];
// The layer choice of each side, set by the chart task and read by the view task's draws.
extern std::atomic<U32> s_u32BaseLayerIndex, s_u32BaseLayerIndexR;
extern std::atomic<S32> s_s32OverlayLayerIndex, s_s32OverlayLayerIndexR;
extern std::atomic<char*> s_pBaseCacheID;
extern std::atomic<char*> s_pOverlayCacheID;
extern std::atomic<char*> s_pBaseCacheIDR;
extern std::atomic<char*> s_pOverlayCacheIDR;
extern U32 s_u32SatelliteMapOption, s_u32SatelliteMapOptionR;
extern std::atomic<U8> s_u8SoundmeshUserDataAlpha, s_u8SoundmeshUserDataAlphaR;
extern std::atomic<U32> s_eChartDataBoxOption;
// The centre of the chart in a popup window: written by the popup's draw (view task), read by the
// chart task's popup render; both under RES_CHART_IMAGES.
extern POINT s_ChartInPopupWindowCenterMM;
extern BOOLEAN s_bSlotLeftInserted, s_bSlotRightInserted;  // card present in slot 0 / 1
extern BOOLEAN s_bCorvale;                                  // internal flash holds the Corvale charts

// The aerial-photo overlay style ("SPCO"), the temporary declutter and the fishing-area result
// switch, as the detailed render and the image placement read them.
U32 T_CHART_eOverlayStyle(void);
BOOLEAN T_CHART_bChartDeclutterEnabled(void);
BOOLEAN T_CHART_bFishingOverlayOn(void);
