/*
 * Turns sonar views and menu items on and off to fit the transducers in use. Tables pair a
 * transducer id, and for combined views a mask of sonar elements, with an enable function; walkers
 * call the matching rows with TRUE or FALSE. S_TRANSDUCER_vEnable switches every table off, so the
 * calls that turn rows on must follow it. The 2D and imaging calls compare the request with three
 * slots holding the ids in use, switch the old rows off and the new ones on, then store the new
 * id. The jigging selector keeps its own flag outside the tables.
 */
#include "sonar/views/s_transducer_enable.h"

#include "core/store/h_database.h"
#include "core/service/log_me.h"
#include "gfx/icons_generated.h"
#include "sonar/history/t_n_history.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/ping/u_ping.h"
#include "sonar/views/s_menu_2d.h"
#include "sonar/views/s_views.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

// The rows stand in blocks by transducer (every-transducer rows first); a walk calls the
// matching rows in table order, so a function with two rows for a transducer is called twice.
const TRANSDUCER_EVENT TransducerDataBaseDownLooking[] = {
    {255, vView2D},
    {255, vView2DZoom},
    {255, vViewVexaDigits},
    {255, vMenuFishAlarm},
    {255, vMenuDepthAlarm},
    {255, vMenuFishSensitivity},
    {255, vMenuZadiZa},
    {255, vMenuBottomView},
    {255, vMenuSurfaceClutter},
    {255, vViewOverlayCombo},
    {255, vMenuLVSWindow},
    {255, vMenuDepthOffset},
    {255, vMenu200kHzFrequency},
    {255, vMenuLFFrequency},
    {255, vMenuZoomWidthWindow},
    {255, vMenu2DSonarColors},
    {255, vMenuColorIntensityBar},
    {255, vMenuBottomLockZoom},
    {1, vMenuNoiseFilter},
    {1, vViewDualBeamScreen},
    {1, vMenuBeam83kHzSelect},
    {1, vMenu83kHzSensitivity},
    {1, vSetLFBeam83kHz},
    {1, vMenuLowerRange1875ft},
    {1, vMenuUpperRange1875ft},
    {2, vMenuNoiseFilter},
    {2, vViewDualBeamScreen},
    {2, vMenuBeam83kHzSelect},
    {2, vMenu83kHzSensitivity},
    {2, vSetLFBeam83kHz},
    {2, vMenuLowerRange1875ft},
    {2, vMenuUpperRange1875ft},
    {3, vMenuNoiseFilter},
    {4, vMenuNoiseFilter},
    {4, vViewDualBeamScreen},
    {4, vMenuBeam50kHzSelect},
    {4, vMenu50kHzSensitivity},
    {4, vSetLFBeam50kHz},
    {4, vMenuLowerRange3280ft},
    {4, vMenuUpperRange3280ft},
    {5, vMenuNoiseFilter},
    {5, vViewDualBeamScreen},
    {5, vMenuBeam50kHzSelect},
    {5, vMenu50kHzSensitivity},
    {5, vSetLFBeam50kHz},
    {5, vMenuLowerRange3280ft},
    {5, vMenuUpperRange3280ft},
    {7, vMenuNoiseFilter},
    {7, vMenuLowerRange1000ft},
    {8, vMenuNoiseFilter},
    {8, vViewDualBeamScreen},
    {8, vMenuBeam50kHzSelect},
    {8, vMenu50kHzSensitivity},
    {8, vSetLFBeam50kHz},
    {8, vMenuLowerRange3280ft},
    {8, vMenuUpperRange3280ft},
    {9, vMenuNoiseFilter},
    {9, vViewDualBeamScreen},
    {9, vMenuBeam83kHzSelect},
    {9, vMenu83kHzSensitivity},
    {9, vSetLFBeam83kHz},
    {9, vMenuLowerRange1875ft},
    {9, vMenuUpperRange1875ft},
    {10, vMenuNoiseFilter},
    {10, vViewDualBeamScreen},
    {10, vMenuBeam83kHzSelect},
    {10, vMenu83kHzSensitivity},
    {10, vSetLFBeam83kHz},
    {10, vMenuLowerRange1875ft},
    {10, vMenuUpperRange1875ft},
    {11, vViewDualBeamScreen},
    {11, vMenuBeam83kHzSelect},
    {11, vMenu83kHzSensitivity},
    {11, vSetLFBeam83kHz},
    {11, vMenuLowerRange240ft},
    {11, vMenuUpperRange240ft},
    {15, vMenuNoiseFilter},
    {15, vViewDualBeamScreen},
    {15, vMenuBeam200kHzSelect},
    {15, vMenuLowerRange1875ft},
    {15, vMenuUpperRange1875ft},
    {17, vMenuNoiseFilter},
    {17, vViewDualBeamScreen},
    {17, vMenuBeam83kHzSelect},
    {17, vMenu83kHzSensitivity},
    {17, vMenu83kHzSensitivity},
    {17, vSetLFBeam83kHz},
    {17, vMenuBeam200kHzSelect},
    {17, vMenuLowerRange1875ft},
    {17, vMenuUpperRange1875ft},
    {18, vMenuNoiseFilter},
    {18, vViewDualBeamScreen},
    {18, vMenuBeam50kHzSelect},
    {18, vMenu50kHzSensitivity},
    {18, vSetLFBeam50kHz},
    {18, vMenuBeam200kHzSelect},
    {18, vMenuLowerRange1875ft},
    {18, vMenuUpperRange1875ft},
    {19, vMenuNoiseFilter},
    {19, vSetLFBeam50kHz},
    {19, vMenuLowerRange3280ft},
    {19, vMenuUpperRange3280ft},
    {20, vMenuNoiseFilter},
    {20, vSetLFBeam83kHz},
    {20, vMenuLowerRange1875ft},
    {20, vMenuUpperRange1875ft},
    {21, vMenuNoiseFilter},
    {21, vSetLFBeam83kHz},
    {21, vMenuLowerRange1875ft},
    {21, vMenuUpperRange1875ft},
    {22, vMenuNoiseFilter},
    {22, vViewDualBeamScreen},
    {22, vMenuBeam50kHzSelect},
    {22, vMenu50kHzSensitivity},
    {22, vSetLFBeam50kHz},
    {22, vMenuLowerRange3280ft},
    {22, vMenuUpperRange3280ft},
    {24, vMenuNoiseFilter},
    {24, vViewDualBeamScreen},
    {24, vMenuBeam83kHzSelect},
    {24, vMenu83kHzSensitivity},
    {24, vSetLFBeam83kHz},
    {24, vMenuLowerRange1875ft},
    {24, vMenuUpperRange1875ft},
    {25, vMenuNoiseFilter},
    {25, vViewDualBeamScreen},
    {25, vMenuBeam50kHzSelect},
    {25, vMenu50kHzSensitivity},
    {25, vSetLFBeam50kHz},
    {25, vMenuLowerRange3280ft},
    {25, vMenuUpperRange3280ft},
    {26, vMenuNoiseFilter},
    {26, vMenuNoiseFilter},
    {26, vViewDualBeamScreen},
    {26, vMenuBeam83kHzSelect},
    {26, vMenu83kHzSensitivity},
    {26, vSetLFBeam83kHz},
    {26, vMenuLowerRange1875ft},
    {26, vMenuUpperRange1875ft},
    {28, vMenuNoiseFilter},
    {28, vMenuLowerRange1000ft},
    {28, vMenuUpperRange1000ft},
    {28, vMenuDisplaySpectrumSelect},
    {29, vMenuNoiseFilter},
    {29, vMenuLowerRange1000ft},
    {29, vMenuUpperRange1000ft},
    {29, vMenuDisplaySpectrumSelect},
    {30, vMenuNoiseFilter},
    {30, vMenuLowerRange1000ft},
    {30, vMenuUpperRange1000ft},
    {30, vMenuDisplaySpectrumSelect},
    {31, vMenuNoiseFilter},
    {31, vMenuNoiseFilter},
    {31, vMenuLowerRange1000ft},
    {31, vMenuUpperRange1000ft},
    {31, vMenuDisplaySpectrumSelect},
    {31, vMenuImagingAutoPingOff},
    {31, vMenuImagingAutoPingOff},
    {33, vMenuNoiseFilter},
    {33, vMenuLowerRange1000ft},
    {33, vMenuUpperRange1000ft},
    {33, vMenuDisplaySpectrumSelect},
    {34, vMenuNoiseFilter},
    {34, vMenuNoiseFilter},
    {34, vMenuLowerRange1000ft},
    {34, vMenuUpperRange1000ft},
    {34, vMenuDisplaySpectrumSelect},
    {35, vMenuNoiseFilter},
    {35, vMenuLowerRange1000ft},
    {35, vMenuUpperRange1000ft},
    {35, vMenuDisplaySpectrumSelect},
};

// Rows for slot 1. Some functions stand in the side-looking table under the same id as well, such
// as vMenuDISettings for 15, so switching one slot off also calls off an item that the other slot
// had turned on.
const TRANSDUCER_EVENT TransducerDataBaseImagingDI[] = {
    {2, vMenu455kHzSensitivity},
    {5, vViewNadiview},
    {5, vChartPlusDIView},
    {9, vViewNadiview},
    {9, vChartPlusDIView},
    {10, vViewNadiview},
    {10, vChartPlusDIView},
    {15, vViewNadiview},
    {15, vChartPlusDIView},
    {15, vMenu455kHzSensitivity},
    {15, vMenuDISettings},
    {15, vMenuSideScanGrayscaleAdjustAllSideViews},
    {16, vViewNadiview},
    {16, vChartPlusDIView},
    {17, vViewNadiview},
    {17, vChartPlusDIView},
    {17, vMenuDISettings},
    {17, vMenuSideScanGrayscaleAdjustAllSideViews},
    {18, vViewNadiview},
    {18, vChartPlusDIView},
    {18, vMenuDISettings},
    {18, vMenuSideScanGrayscaleAdjustAllSideViews},
    {25, vViewNadiview},
    {25, vChartPlusDIView},
    {26, vViewNadiview},
    {26, vMenuDISettings},
    {26, vMenuSideScanGrayscaleAdjustAllSideViews},
    {28, vViewNadiview},
    {28, vChartPlusDIView},
    {28, vMenuDISettings},
    {28, vMenuSideScanGrayscaleAdjustAllSideViews},
    {30, vViewNadiview},
    {30, vChartPlusDIView},
    {30, vMenuDISettings},
    {30, vMenuSideScanGrayscaleAdjustAllSideViews},
    {30, vMenuMaxDI},
    {31, vViewNadiview},
    {31, vMenuDISettings},
    {31, vMenuSideScanGrayscaleAdjustAllSideViews},
    {33, vViewNadiview},
    {33, vChartPlusDIView},
    {33, vMenuDISettings},
    {33, vMenuSideScanGrayscaleAdjustAllSideViews},
    {34, vViewNadiview},
    {34, vChartPlusDIView},
    {35, vViewNadiview},
    {35, vChartPlusDIView},
    {35, vMenuDISettings},
    {35, vMenuSideScanGrayscaleAdjustAllSideViews},
    {35, vMenuMaxDI},
};

// Rows for slot 2. Like the down-looking imaging table it has no every-transducer rows, so a walk
// for id 0 calls nothing here.
const TRANSDUCER_EVENT TransducerDataBaseImagingSI[] = {
    {5, vViewVerticalScroll},
    {5, vViewVerticalScroll_HorizontalSplit},
    {5, vMenuSideScanRange},
    {5, vMenuSideScanGrayscaleAdjustAllSideViews},
    {5, vMenuSideView},
    {5, vMenuSideScanSettingsNormal},
    {9, vViewVerticalScroll},
    {9, vViewVerticalScroll_HorizontalSplit},
    {9, vMenuSideScanRange},
    {9, vMenuSideScanGrayscaleAdjustAllSideViews},
    {9, vMenuSideView},
    {9, vMenuSideScanSettingsCompact},
    {10, vViewVerticalScroll},
    {10, vViewVerticalScroll_HorizontalSplit},
    {10, vMenuSideScanRange},
    {10, vMenuSideScanGrayscaleAdjustAllSideViews},
    {10, vMenuSideView},
    {10, vMenuSideScanSettingsHiDef},
    {15, vMenuSideScanGrayscaleAdjustAllSideViews},
    {15, vMenuDISettings},
    {15, vMenu455kHzSensitivity},
    {16, vViewVerticalScroll},
    {16, vViewVerticalScroll_HorizontalSplit},
    {16, vMenuSideScanRange},
    {16, vMenuSideScanGrayscaleAdjustAllSideViews},
    {16, vMenuSideScanSettingsCompact},
    {17, vMenuSideScanGrayscaleAdjustAllSideViews},
    {17, vMenuDISettings},
    {18, vMenuSideScanGrayscaleAdjustAllSideViews},
    {18, vMenuDISettings},
    {25, vViewVerticalScroll},
    {25, vViewVerticalScroll_HorizontalSplit},
    {25, vMenuSideScanRange},
    {25, vMenuSideScanGrayscaleAdjustAllSideViews},
    {25, vMenuSideView},
    {25, vMenuSideScanSettingsNormal},
    {26, vViewVerticalScroll},
    {26, vViewVerticalScroll_HorizontalSplit},
    {26, vMenuSideScanRange},
    {26, vMenuSideScanGrayscaleAdjustAllSideViews},
    {26, vMenuSideView},
    {26, vMenuSideScanSettingsVexa},
    {26, vMenuMaxDI},
    {28, vMenuSideScanGrayscaleAdjustAllSideViews},
    {28, vMenuDISettings},
    {30, vMenuSideScanGrayscaleAdjustAllSideViews},
    {30, vMenuMaxDI},
    {30, vMenuDISettings},
    {31, vViewVerticalScroll},
    {31, vViewVerticalScroll_HorizontalSplit},
    {31, vMenuSideScanRange},
    {31, vMenuSideScanGrayscaleAdjustAllSideViews},
    {31, vMenuSideView},
    {31, vMenuSideScanSettingsVexaXR},
    {31, vMenuMaxDI},
    {33, vMenuSideScanGrayscaleAdjustAllSideViews},
    {33, vMenuDISettings},
    {34, vViewVerticalScroll},
    {34, vViewVerticalScroll_HorizontalSplit},
    {34, vMenuSideScanRange},
    {34, vMenuSideScanGrayscaleAdjustAllSideViews},
    {34, vMenuSideView},
    {34, vMenuSideScanSettingsVexa500kHz},
    {35, vMenuSideScanGrayscaleAdjustAllSideViews},
    {35, vMenuMaxDI},
    {35, vMenuDISettings},
};

// Only S_TRANSDUCER_vEnable switches these rows off; S_TRANSDUCER_vOrbiviewEnable just turns them
// on.
const TRANSDUCER_EVENT TransducerDataBaseOrbiview[] = {
    {16, vViewPPIDisplay},
};

// The mask names the elements that must all be selected before a row is turned on; switching off
// ignores it. The every-transducer rows are turned on whatever the elements are.
const SONAR_SOURCE_EVENT SonarCompositeEventBase[] = {
    {5, 0x7, vViewNadiviewPlusSIPlusSonar},
    {5, 0x3, vViewNadiviewPlus2D},
    {5, 0x5, vViewSideScan2DCombo},
    {5, 0x6, vViewNadiviewPlusSI},
    {9, 0x7, vViewNadiviewPlusSIPlusSonar},
    {9, 0x3, vViewNadiviewPlus2D},
    {9, 0x5, vViewSideScan2DCombo},
    {9, 0x6, vViewNadiviewPlusSI},
    {10, 0x7, vViewNadiviewPlusSIPlusSonar},
    {10, 0x3, vViewNadiviewPlus2D},
    {10, 0x5, vViewSideScan2DCombo},
    {10, 0x6, vViewNadiviewPlusSI},
    {15, 0x3, vViewNadiviewPlus2D},
    {15, 0x3, vDigitalDepthSelectMenu},
    {16, 0xFFFFFFFF, vViewNadiviewPlusSIPlusSonar},
    {16, 0xFFFFFFFF, vViewNadiviewPlus2D},
    {16, 0xFFFFFFFF, vViewSideScan2DCombo},
    {16, 0xe, vViewNadiviewPlusSI},
    {17, 0x3, vViewNadiviewPlus2D},
    {17, 0x3, vDigitalDepthSelectMenu},
    {18, 0x3, vViewNadiviewPlus2D},
    {18, 0x3, vDigitalDepthSelectMenu},
    {25, 0x7, vViewNadiviewPlusSIPlusSonar},
    {25, 0x3, vViewNadiviewPlus2D},
    {25, 0x5, vViewSideScan2DCombo},
    {25, 0x6, vViewNadiviewPlusSI},
    {26, 0x7, vViewNadiviewPlusSIPlusSonar},
    {26, 0x3, vViewNadiviewPlus2D},
    {26, 0x5, vViewSideScan2DCombo},
    {26, 0x3, vDigitalDepthSelectMenu},
    {26, 0x6, vViewNadiviewPlusSI},
    {28, 0x3, vViewNadiviewPlus2D},
    {28, 0x3, vDigitalDepthSelectMenu},
    {30, 0x3, vViewNadiviewPlus2D},
    {30, 0x3, vDigitalDepthSelectMenu},
    {31, 0x7, vViewNadiviewPlusSIPlusSonar},
    {31, 0x3, vViewNadiviewPlus2D},
    {31, 0x5, vViewSideScan2DCombo},
    {31, 0x3, vDigitalDepthSelectMenu},
    {31, 0x6, vViewNadiviewPlusSI},
    {33, 0x3, vViewNadiviewPlus2D},
    {33, 0x3, vDigitalDepthSelectMenu},
    {34, 0x7, vViewNadiviewPlusSIPlusSonar},
    {34, 0x3, vViewNadiviewPlus2D},
    {34, 0x5, vViewSideScan2DCombo},
    {34, 0x6, vViewNadiviewPlusSI},
    {35, 0x3, vViewNadiviewPlus2D},
    {35, 0x3, vDigitalDepthSelectMenu},
    {255, 0xFFFFFFFF, vMenuSensitivity},
    {255, 0xFFFFFFFF, vMenuChartSpeed},
    {255, 0xFFFFFFFF, vMenuDepthLines},
    {255, 0xFFFFFFFF, vMenuWaterType},
    {255, 0xFFFFFFFF, vMenuChirpConfig},
    {255, 0xFFFFFFFF, vMenuSuperUserExtras},
    {255, 0xFFFFFFFF, vMenuTemperatureOverlay},
    {255, 0xFFFFFFFF, vMenuDebugDepthLine},
    {255, 0xFFFFFFFF, vMenuFrequencyLabel},
    {255, 0xFFFFFFFF, vMenuChirpSelect},
    {255, 0xFFFFFFFF, vMenuImagingChirpSelect},
};

const SONAR_SOURCE_EVENT SonarComposite360EventBase[] = {
    {16, 0x9, vViewPPIDisplay2DCombo},
};

// Counts rows at compile time, so a new row needs no other change. It works on a true array only;
// a pointer would give a wrong count.
#define ROWS(t) static_cast<U32>(sizeof(t) / sizeof((t)[0]))
const U32 u32DownLookingRows = ROWS(TransducerDataBaseDownLooking);
const U32 u32ImagingDIRows = ROWS(TransducerDataBaseImagingDI);
const U32 u32ImagingSIRows = ROWS(TransducerDataBaseImagingSI);
const U32 u32OrbiviewRows = ROWS(TransducerDataBaseOrbiview);
const U32 u32CompositeRows = ROWS(SonarCompositeEventBase);
const U32 u32Composite360Rows = ROWS(SonarComposite360EventBase);

namespace {

// Registering and unregistering must both use this one object, because the menu knows an item by
// the address of its text.
const char* const Jigging_Mode[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Jigging Mode");
const char* const Jigging_Off[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Off");
const char* const Jigging_On[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("On");
const DB_TEXT_TABLE s_aJiggingChoices[2] = {Jigging_Off, Jigging_On};
// Value k belongs to choice k, so the FALSE that vMenuJigging writes to YJIG reads back as "Off".
const U32 s_au32JiggingValues[2] = {0, 1};

// The 2D menus own the shared texts: menu items are known by the address of their text.
using namespace sonar_menu_text;
// These limits are handed to the menu by address. Static storage keeps the pointers good for as
// long as the program runs.
const MENU_LIMITS sensitivityLimits = {U_NONE, 1.0f, 20.0f, 1.0f};
const MENU_LIMITS gammaLimits = {U_NONE, 1.0f, 40.0f, 1.0f};
const MENU_LIMITS chartSpeedLimits = {U_NONE, 1.0f, 10.0f, 1.0f};

// Transducer id in use per slot; 0 means none, which is why no table row may use id 0.
U8 s_au8Slot[3] = {0, 0, 0};
// TRUE while the jigging selector is registered on the 2D panes. It keeps vMenuJigging from
// registering the item twice or removing one that is not there.
BOOLEAN bRegistered2D = FALSE;
// Tells a connect that finds a slot in use whether the tab still has to be registered.
BOOLEAN s_bSonarTabOn = FALSE;
// While this is null the enable functions are called directly.
S_TRANSDUCER_ENABLE_HOOK* s_pHook = nullptr;

// The transducer in use of one slot (0 2D, 1 down-looking, 2 side-looking). The ping, process
// and history tasks read it through S_TRANSDUCER_u8CurrentTransducer, so it is stored there too.
void SetSlot(U32 u32Slot, U32 u32Transducer) {
  // The id is cut to 8 bits, so callers must stay below 256: 256 would be stored as 0, the mark of
  // an empty slot.
  s_au8Slot[u32Slot] = static_cast<U8>(u32Transducer);
  S_TRANSDUCER_vSetCurrentTransducer(static_cast<U8>(u32Slot), static_cast<U8>(u32Transducer));
}
void ClearSlots(void) {
  // Going through SetSlot clears the copy the other tasks read together with the local one.
  for (U32 slot = 0; slot < 3; slot++) SetSlot(slot, 0);
}

void Call(PVFUNC f, BOOLEAN b) {
  // With a hook set, the enable function runs only if the hook itself calls it.
  if (s_pHook != nullptr) s_pHook(f, b);
  else f(b);
}

// Ignores the ids and calls every row, repeats included. Walked with FALSE, it reaches functions
// that were never turned on, so each enable function must accept being switched off while already
// off.
void Walk(const TRANSDUCER_EVENT* t, U32 n, BOOLEAN b) {
  for (U32 k = 0; k < n; k++) Call(t[k].pvfEnableDisable, b);
}
void Walk(const SONAR_SOURCE_EVENT* t, U32 n, BOOLEAN b) {
  for (U32 k = 0; k < n; k++) Call(t[k].pvfEnableDisable, b);
}
// Rows of one transducer and the every-transducer rows.
void WalkFor(const TRANSDUCER_EVENT* t, U32 n, U32 id, BOOLEAN b) {
  // Id 0 matches no row of its own, so a walk for an empty slot calls just the every-transducer
  // rows.
  for (U32 k = 0; k < n; k++)
    if (t[k].u8TransducerId == id || t[k].u8TransducerId == TRANSDUCER_EVERY) Call(t[k].pvfEnableDisable, b);
}
// The element mask is not looked at, so this suits switching off: all combined views of the id go,
// whichever elements had turned them on.
void WalkFor(const SONAR_SOURCE_EVENT* t, U32 n, U32 id, BOOLEAN b) {
  for (U32 k = 0; k < n; k++)
    if (t[k].u8TransducerId == id || t[k].u8TransducerId == TRANSDUCER_EVERY) Call(t[k].pvfEnableDisable, b);
}

// Every element bit of a row's mask (bits 0-3; 0xFFFFFFFF all four) is in the selection.
bool Selected(U32 mask, U32 elements) {
  const U32 need = mask & 0xF;
  // Extra elements do no harm, missing ones do: mask 0x5 passes with elements 0x7 (0x7 & 0x5 =
  // 0x5), while mask 0x7 fails with elements 0x3 (0x3 & 0x7 = 0x3).
  return (elements & need) == need;
}

// Gives the default both when the read fails and when the value is marked not valid. With a
// default of 0, as both callers pass, a stored 0 cannot be told from a missing one.
U32 Fetch(FOURCHARID id, U32 u32Default) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(id, &value, &valid, nullptr) && valid) return value;
  return u32Default;
}

}  // namespace

// A slot number above 2 gives 0, the same answer as an empty slot.
U8 S_TRANSDUCER_u8EnabledTransducer(U32 u32Slot) { return u32Slot < 3 ? s_au8Slot[u32Slot] : 0; }
// Passing null goes back to direct calls.
void S_TRANSDUCER_vSetEnableHook(S_TRANSDUCER_ENABLE_HOOK* pHook) { s_pHook = pHook; }
// Forgets the state without calling an enable function or unregistering a menu item, and leaves
// the hook in place. The next connect therefore registers the tab again, and vMenuJigging its
// selector.
void S_TRANSDUCER_vResetEnable(void) {
  ClearSlots();
  bRegistered2D = FALSE;
  s_bSonarTabOn = FALSE;
}

// Sets up or takes down what all transducers share, then switches every table row off in both
// cases. A connect keeps the slots, a disconnect empties them.
void S_TRANSDUCER_vEnable(BOOLEAN bTransducerConnected) {
  const bool anyInUse = s_au8Slot[0] != 0 || s_au8Slot[1] != 0 || s_au8Slot[2] != 0;
  if (bTransducerConnected) {
    // Comes down to "no slot in use, or tab not on". Only a connect with a slot in use and the tab
    // already on skips the registration; as long as all slots are 0, each connect repeats it.
    if (!anyInUse || (!s_bSonarTabOn && anyInUse)) {
      U_MENU_bRegisterTab(Sonar, SONAR_TAB_PRIORITY, &SonarTab_icon, M_BASIC);
      s_bSonarTabOn = TRUE;
      vTransducerSelectMenu(TRUE);
      for (const VIEW_AND_SPLIT& v : All2DViews) U_MENU_bRegisterEvivereMenu(v.eView, v.eSplit);
      for (const VIEW_AND_SPLIT& v : AllSideViews) U_MENU_bRegisterEvivereMenu(v.eView, v.eSplit);
      for (const VIEW_AND_SPLIT& v : AllNadiviewViews) U_MENU_bRegisterEvivereMenu(v.eView, v.eSplit);
      // Only the presence of a valid entry counts in the two reads below; the value itself is not
      // used, so a stored 0 passes too.
      U32 value = 0;
      BOOLEAN valid = FALSE;
      if (H_DATABASE_bFetchU32(FCID("YST2"), &value, &valid, nullptr) && valid) vMenuDIFrequency();
      if (H_DATABASE_bFetchU32(FCID("YST3"), &value, &valid, nullptr) && valid) vMenuSIFrequency();
    }
  } else {
    // The select menu is taken down while its tab still exists, the reverse of the order used on
    // connect.
    vTransducerSelectMenu(FALSE);
    U_MENU_bUnregisterTab(Sonar);
    s_bSonarTabOn = FALSE;
    // Emptying the slots makes the next request for any transducer count as a change, even for the
    // one used before.
    ClearSlots();
  }
  // From here on everything named in the tables has been told FALSE, on connect as well. The
  // lower-range functions also put the deepest range back to 100 m, so the enable calls must
  // follow even when the transducer stays the same.
  Walk(SonarCompositeEventBase, u32CompositeRows, FALSE);
  Walk(TransducerDataBaseOrbiview, u32OrbiviewRows, FALSE);
  Walk(SonarComposite360EventBase, u32Composite360Rows, FALSE);
  Walk(TransducerDataBaseDownLooking, u32DownLookingRows, FALSE);
  Walk(TransducerDataBaseImagingDI, u32ImagingDIRows, FALSE);
  Walk(TransducerDataBaseImagingSI, u32ImagingSIRows, FALSE);
}

// Moves slot 0 to the requested transducer, where 0 means none. A request for the id already in
// use skips the switching off but still turns its rows on, which restores them after
// S_TRANSDUCER_vEnable has switched all tables off.
void S_TRANSDUCER_v2DEnable(U32 u32RequestedTransducer) {
  const U32 t = u32RequestedTransducer;
  if (t != s_au8Slot[0]) {
    // For "none" the whole table goes off, not just the rows of the old id. The next walk then
    // calls the old and the every-transducer rows a second time.
    if (t == 0) Walk(TransducerDataBaseDownLooking, u32DownLookingRows, FALSE);
    // The old rows must go off before the new ones come on, because they share items. From 5 to 1,
    // vMenuLowerRange3280ft(FALSE) sets 100 m and removes "Lower Range", then
    // vMenuLowerRange1875ft(TRUE) sets 625 m and registers it again; the other way round would
    // leave 100 m and no slider.
    WalkFor(TransducerDataBaseDownLooking, u32DownLookingRows, s_au8Slot[0], FALSE);
  }
  if (t != 0) {
    WalkFor(TransducerDataBaseDownLooking, u32DownLookingRows, t, TRUE);
    // These sliders are registered straight with the menu, so a hook does not see them.
    for (const VIEW_AND_SPLIT& v : All2DViews) {
      U_MENU_bRegisterHotProgBarMenu(Sensitivity, &sensitivity_icon, MENU_SENSITIVITY, FCID("SSS2"),
                                     &sensitivityLimits, nullptr, nullptr, nullptr, M_BASIC, v.eView, v.eSplit);
      U_MENU_bRegisterHotProgBarMenu(Contrast, &sensitivity_icon, MENU_SONAR_2D_CONTRAST, FCID("S2SG"), &gammaLimits,
                                     nullptr, nullptr, nullptr, M_BASIC, v.eView, v.eSplit);
    }
    // Chart speed goes to the side and down-looking panes too, although this is the 2D call.
    for (const VIEW_AND_SPLIT* list : {All2DViews, AllSideViews, AllNadiviewViews}) {
      // The list is a plain pointer here and has lost its array size, so the count is picked by
      // comparing addresses. Another list in the loop needs its own case, or it would get the
      // down-looking count.
      const U32 n = list == All2DViews ? ALL_2D_VIEWS : list == AllSideViews ? ALL_SIDE_VIEWS : ALL_NADIVIEW_VIEWS;
      for (U32 k = 0; k < n; k++)
        U_MENU_bRegisterHotProgBarMenu(Chart_Speed, &chart_speed_icon, MENU_SONAR_SPEED, FCID("SSSP"),
                                       &chartSpeedLimits, nullptr, nullptr, nullptr, M_BASIC, list[k].eView,
                                       list[k].eSplit);
    }
  }
  // Stored last because the walks above need the old id. Enable functions that read the current
  // transducer during those walks still see the old one.
  SetSlot(0, t);
  // Runs after the slot is stored, so the current transducer already matches the id passed, also
  // when that is 0.
  S_TRANSDUCER_vUpdateBeamSelect(t);
}

// Does for slot 1 (down-looking) or slot 2 (side-looking) what S_TRANSDUCER_v2DEnable does for
// slot 0, and also switches off the combined views of the old transducer. It does not turn the
// combined views of the new one on; S_TRANSDUCER_vCompositeEnable does.
void S_TRANSDUCER_vImagingEnable(U32 u32RequestedTransducer, U32 eSourceType) {
  const TRANSDUCER_EVENT* table = nullptr;
  U32 rows = 0, slot = 0;
  if (eSourceType == SONAR_SOURCE_DI) {
    table = TransducerDataBaseImagingDI;
    rows = u32ImagingDIRows;
    slot = 1;
  } else if (eSourceType == SONAR_SOURCE_SI) {
    table = TransducerDataBaseImagingSI;
    rows = u32ImagingSIRows;
    slot = 2;
  } else {
    // The 2D source has no imaging table or slot; it just gets the every-transducer rows of the
    // composite table turned on. Other source types change nothing.
    if (eSourceType == SONAR_SOURCE_2D)
      for (U32 k = 0; k < u32CompositeRows; k++)
        if (SonarCompositeEventBase[k].u8TransducerId == TRANSDUCER_EVERY)
          Call(SonarCompositeEventBase[k].pvfEnableDisable, TRUE);
    return;
  }
  const U32 t = u32RequestedTransducer;
  if (t != s_au8Slot[slot]) {
    // The imaging table is cleared whole for "none", while the composite table below loses only
    // the old id's rows and the common ones.
    if (t == 0) Walk(table, rows, FALSE);
    WalkFor(table, rows, s_au8Slot[slot], FALSE);
    // This also switches off common items such as vMenuSensitivity, even when the old slot was 0.
    // After a change, a composite or 2D-source call has to turn them on again.
    WalkFor(SonarCompositeEventBase, u32CompositeRows, s_au8Slot[slot], FALSE);
  }
  if (t != 0) {
    // Only transducer 16 depends on the 360 network client; for other ids the state is not even
    // asked for.
    const BOOLEAN lost360 = t == 16 && U_PING_eGetNetworkClientState(SONAR_SOURCE_360) == NETWORK_CLIENT_STATE_DISCONNECTED;
    for (U32 k = 0; k < rows; k++) {
      if (table[k].u8TransducerId != t && table[k].u8TransducerId != TRANSDUCER_EVERY) continue;
      Call(table[k].pvfEnableDisable, TRUE);
      // With the client disconnected, each row of 16 is called on and then straight off, so it
      // ends off. The slot still takes the id 16 below.
      if (lost360 && table[k].u8TransducerId == 16) Call(table[k].pvfEnableDisable, FALSE);
    }
  }
  SetSlot(slot, t);
}

// Turns on the combined views whose elements are all selected, plus the common items. Apart from
// the special case of 16 it switches nothing off, so views left from an earlier selection must
// have been switched off before.
void S_TRANSDUCER_vCompositeEnable(U32 u32RequestedTransducer, U32 u32RequestedTransducerElement) {
  const U32 t = u32RequestedTransducer, e = u32RequestedTransducerElement;
  log_me("[%d]%s: transducer %u, elements 0x%X\n", __LINE__, __func__, t, e);
  // Read once before the loop, so all rows are judged by the same stored side-looking transducer
  // and the same 360 state.
  const U32 yst3 = Fetch(FCID("YST3"), 0);
  const NETWORK_CLIENT_STATE state360 = U_PING_eGetNetworkClientState(SONAR_SOURCE_360);
  for (U32 k = 0; k < u32CompositeRows; k++) {
    const SONAR_SOURCE_EVENT& row = SonarCompositeEventBase[k];
    if (row.u8TransducerId == TRANSDUCER_EVERY) Call(row.pvfEnableDisable, TRUE);
    else if (row.u8TransducerId == t && Selected(row.u32SonarSources, e)) Call(row.pvfEnableDisable, TRUE);
    // The rest of the loop is for transducer 16 alone. Rows with the full mask, which include all
    // every-transducer rows, keep what they were just given.
    if (t != 16 || row.u32SonarSources == 0xFFFFFFFF) continue;
    // The row's own id is not tested here, so with 16 requested the rows of other transducers are
    // judged by their masks as well.
    if (state360 == NETWORK_CLIENT_STATE_INIT || state360 == NETWORK_CLIENT_STATE_LOCAL) {
      // Example: 16 with elements 0xF turns the 0xe row on, as 0xF & 0xE = 0xE. With YST3 at 16
      // and a local client it is then called off, because 0xE contains 0x4.
      if ((row.u32SonarSources & 0x4) != 0 && yst3 == 16) Call(row.pvfEnableDisable, FALSE);
    } else if (state360 == NETWORK_CLIENT_STATE_DISCONNECTED && (row.u32SonarSources & 0x8) != 0) {
      // In the present table only the 0xe row of 16 gets this far. It contains 0x4, so it goes off
      // just when YST3 is 16.
      if (yst3 == 16 || (row.u32SonarSources & 0x4) == 0) Call(row.pvfEnableDisable, FALSE);
    }
  }
}

// Turns on only; S_TRANSDUCER_vEnable is what switches these rows off. For 16 the mask 0x9 passes
// with elements 0x9 or 0xF, but not with 0x1.
void S_TRANSDUCER_vComposite360Enable(U32 u32RequestedTransducer, U32 u32RequestedTransducerElement) {
  for (U32 k = 0; k < u32Composite360Rows; k++) {
    const SONAR_SOURCE_EVENT& row = SonarComposite360EventBase[k];
    if (row.u8TransducerId == TRANSDUCER_EVERY ||
        (row.u8TransducerId == u32RequestedTransducer && Selected(row.u32SonarSources, u32RequestedTransducerElement)))
      Call(row.pvfEnableDisable, TRUE);
  }
}

void S_TRANSDUCER_vOrbiviewEnable(U32 u32RequestedTransducer) {
  // Without this return, id 0 would still turn on any every-transducer row added to the table.
  if (u32RequestedTransducer == 0) return;
  for (U32 k = 0; k < u32OrbiviewRows; k++)
    if (TransducerDataBaseOrbiview[k].u8TransducerId == u32RequestedTransducer ||
        TransducerDataBaseOrbiview[k].u8TransducerId == TRANSDUCER_EVERY)
      Call(TransducerDataBaseOrbiview[k].pvfEnableDisable, TRUE);
}

// Shows the jigging selector on the 2D panes while a side-looking transducer is set and the 2D one
// is 2, 9, 10, 25 or 26, and removes it otherwise. Repeated calls with the same ids change
// nothing, thanks to bRegistered2D.
void vMenuJigging(U32 u32Transducer2D, U32 u32TransducerSI) {
  log_me("YST1 = %d, YST3 = %d\n", u32Transducer2D, u32TransducerSI);
  const U32 t = u32Transducer2D;
  if (u32TransducerSI != 0 && (t == 2 || t == 9 || t == 10 || t == 25 || t == 26)) {
    if (bRegistered2D) return;
    for (const VIEW_AND_SPLIT& v : All2DViews)
      U_MENU_bRegisterHotSelectorMenu(Jigging_Mode, &bottom_lock_icon, MENU_JIGGING, FCID("YJIG"), 2,
                                      s_aJiggingChoices, s_au32JiggingValues, M_ADVANCED, v.eView, v.eSplit);
    bRegistered2D = TRUE;
    return;
  }
  // Leaving here also keeps the stored YJIG value untouched when the selector was not shown.
  if (!bRegistered2D) return;
  // Jigging is stored as off only if bit 0x4 of ELPM is clear and the client list check fails too.
  // If either still holds, the selector goes but the setting stays.
  if ((Fetch(FCID("ELPM"), 0) & 0x4) == 0 && !T_N_PING_bCheckActiveClientList(2)) {
    log_me("SI not being used locally or remotely, turn jigging off\n");
    H_DATABASE_bUpdateValueBoolean(FCID("YJIG"), FALSE, 2);
  }
  for (const VIEW_AND_SPLIT& v : All2DViews) U_MENU_bUnregisterHotMenuItem(Jigging_Mode, v.eView, v.eSplit);
  // Cleared after the removal, so the next fitting pair of transducers registers the selector
  // again.
  bRegistered2D = FALSE;
}
