// Which sonar views and menu items exist for the transducers and sources in use: event tables
// name the enable function of every item per transducer (255: every transducer) and, for the
// items that combine sources, the element bits they need (0x1 2D, 0x2 down-looking, 0x4
// side-looking, 0x8 360; 0xFFFFFFFF all four). A change switches the old transducer's items off
// and the new one's on. Only the sonar history task calls these.
#pragma once

#include "base/types.h"

typedef void (*PVFUNC)(BOOLEAN bEnable);

typedef struct tag_TRANSDUCER_EVENT {
  U8 u8TransducerId;
  PVFUNC pvfEnableDisable;
} TRANSDUCER_EVENT;

typedef struct tag_SONAR_SOURCE_EVENT {
  U8 u8TransducerId;
  U32 u32SonarSources;
  PVFUNC pvfEnableDisable;
} SONAR_SOURCE_EVENT;

constexpr U8 TRANSDUCER_EVERY = 255;

// The tables and their row counts.
extern const TRANSDUCER_EVENT TransducerDataBaseDownLooking[];
extern const TRANSDUCER_EVENT TransducerDataBaseImagingDI[];
extern const TRANSDUCER_EVENT TransducerDataBaseImagingSI[];
extern const TRANSDUCER_EVENT TransducerDataBaseOrbiview[];
extern const SONAR_SOURCE_EVENT SonarCompositeEventBase[];
extern const SONAR_SOURCE_EVENT SonarComposite360EventBase[];
extern const U32 u32DownLookingRows, u32ImagingDIRows, u32ImagingSIRows, u32OrbiviewRows, u32CompositeRows,
    u32Composite360Rows;

void S_TRANSDUCER_vEnable(BOOLEAN bTransducerConnected);
void S_TRANSDUCER_v2DEnable(U32 u32RequestedTransducer);
void S_TRANSDUCER_vImagingEnable(U32 u32RequestedTransducer, U32 eSourceType);
void S_TRANSDUCER_vCompositeEnable(U32 u32RequestedTransducer, U32 u32RequestedTransducerElement);
void S_TRANSDUCER_vOrbiviewEnable(U32 u32RequestedTransducer);
void S_TRANSDUCER_vComposite360Enable(U32 u32RequestedTransducer, U32 u32RequestedTransducerElement);
void vMenuJigging(U32 u32Transducer2D, U32 u32TransducerSI);

// The slots 0-2 (2D, down-looking, side-looking) as the walks left them.
U8 S_TRANSDUCER_u8EnabledTransducer(U32 u32Slot);
// Every row call goes to the hook instead of the row's function while one is set (tests
// record the walks); null calls the functions again.
typedef void S_TRANSDUCER_ENABLE_HOOK(PVFUNC pvf, BOOLEAN bEnable);
void S_TRANSDUCER_vSetEnableHook(S_TRANSDUCER_ENABLE_HOOK* pHook);
// The slots and flags back to their start (tests).
void S_TRANSDUCER_vResetEnable(void);

// Enable functions of the sonar views and menus.
void vDigitalDepthSelectMenu(BOOLEAN bEnable);
void vMenu200kHzFrequency(BOOLEAN bEnable);
void vMenu2DSonarColors(BOOLEAN bEnable);
void vMenu455kHzSensitivity(BOOLEAN bEnable);
void vMenu50kHzSensitivity(BOOLEAN bEnable);
void vMenu83kHzSensitivity(BOOLEAN bEnable);
void vMenuBeam200kHzSelect(BOOLEAN bEnable);
void vMenuBeam50kHzSelect(BOOLEAN bEnable);
void vMenuBeam83kHzSelect(BOOLEAN bEnable);
void vMenuBottomLockZoom(BOOLEAN bEnable);
void vMenuBottomView(BOOLEAN bEnable);
void vMenuChartSpeed(BOOLEAN bEnable);
void vMenuChirpConfig(BOOLEAN bEnable);
void vMenuChirpSelect(BOOLEAN bEnable);
void vMenuColorIntensityBar(BOOLEAN bEnable);
void vMenuDISettings(BOOLEAN bEnable);
void vMenuDebugDepthLine(BOOLEAN bEnable);
void vMenuDepthAlarm(BOOLEAN bEnable);
void vMenuDepthLines(BOOLEAN bEnable);
void vMenuDepthOffset(BOOLEAN bEnable);
void vMenuDisplaySpectrumSelect(BOOLEAN bEnable);
void vMenuFishAlarm(BOOLEAN bEnable);
void vMenuFishSensitivity(BOOLEAN bEnable);
void vMenuFrequencyLabel(BOOLEAN bEnable);
void vMenuImagingChirpSelect(BOOLEAN bEnable);
void vMenuLFFrequency(BOOLEAN bEnable);
void vMenuLVSWindow(BOOLEAN bEnable);
void vMenuLowerRange1000ft(BOOLEAN bEnable);
void vMenuLowerRange1875ft(BOOLEAN bEnable);
void vMenuLowerRange240ft(BOOLEAN bEnable);
void vMenuLowerRange3280ft(BOOLEAN bEnable);
void vMenuMaxDI(BOOLEAN bEnable);
void vMenuNoiseFilter(BOOLEAN bEnable);
void vMenuSensitivity(BOOLEAN bEnable);
void vMenuSideScanGrayscaleAdjustAllSideViews(BOOLEAN bEnable);
void vMenuSideScanRange(BOOLEAN bEnable);
void vMenuSideScanSettingsCompact(BOOLEAN bEnable);
void vMenuSideScanSettingsHiDef(BOOLEAN bEnable);
void vMenuSideScanSettingsNormal(BOOLEAN bEnable);
void vMenuSideScanSettingsVexa(BOOLEAN bEnable);
void vMenuSideScanSettingsVexa500kHz(BOOLEAN bEnable);
void vMenuSideScanSettingsVexaXR(BOOLEAN bEnable);
void vMenuSideView(BOOLEAN bEnable);
void vMenuSuperUserExtras(BOOLEAN bEnable);
void vMenuSurfaceClutter(BOOLEAN bEnable);
void vMenuTemperatureOverlay(BOOLEAN bEnable);
void vMenuUpperRange1000ft(BOOLEAN bEnable);
void vMenuUpperRange1875ft(BOOLEAN bEnable);
void vMenuUpperRange240ft(BOOLEAN bEnable);
void vMenuUpperRange3280ft(BOOLEAN bEnable);
void vMenuWaterType(BOOLEAN bEnable);
void vMenuZadiZa(BOOLEAN bEnable);
void vMenuZoomWidthWindow(BOOLEAN bEnable);
void vSetLFBeam50kHz(BOOLEAN bEnable);
void vSetLFBeam83kHz(BOOLEAN bEnable);
void vViewPPIDisplay(BOOLEAN bEnable);
void vViewPPIDisplay2DCombo(BOOLEAN bEnable);
BOOLEAN T_N_PING_bCheckActiveClientList(U32 u32Source);
void vTransducerSelectMenu(BOOLEAN bEnable);
void vMenuDIFrequency(void);
void vMenuSIFrequency(void);
