/*
 * Draws the engine screens, one for two engines and one for a single engine. Each Draw first
 * renews the static background in the shared off-screen bitmap if the view's redraw flag is set,
 * copies it over the frame, then lays fills, pointers, bezel, labels, lamps and text on top. Slot
 * values decide what is drawn, while the layout tables give positions and ranges. File-local
 * helpers hold the steps both views share, so a change there alters both screens.
 */
#include "n2k/views/n2k_engine_views.h"

#include <initializer_list>

#include "gfx/image/g_image.h"
#include "gfx/image/g_image32.h"
#include "gfx/text/u_wstring.h"
#include "n2k/views/n2k_art.h"
#include "n2k/views/n2k_data_dict.h"
#include "n2k/views/n2k_layouts.h"

namespace {

// One observer serves both views. While it is set, each Draw reports the lamp states, off as well
// as on, even when there is no bitmap to draw into.
N2K_LAMP_OBSERVER s_pfnLamp = nullptr;

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Mid_Tach = U_WSTRING_ENGLISH_TEXTS("Tach");
// Indexed by the same k (0 lowest, 4 highest) as the numeric labels, so the order must run from
// empty to full.
const char* const s_fuelLabels[5] = {"E", "1/4", "1/2", "3/4", "F"};

// Accepts exactly 1 in either the integer or the float member, so a lamp lights whichever form the
// data arrives in.
BOOLEAN s_bLampOn(CDataSource* p, DATA_ID id) {
  DB_DATA_TYPE v = p->GetData1(id);
  return (v.u32Val == 1 || v.fVal == 1.0f) ? TRUE : FALSE;
}

// The target is a static member that all windows share, so it holds one view's background at a
// time. A view needs its redraw flag set when it takes over the screen, or CopyBitmap would bring
// up the previous view's picture.
void s_vStatic(void) {
  BITMAP* pStatic = CDigitalWnd::pScreenBitmap;
  if (pStatic == nullptr) return;
  POINT origin = {0, 0};
  G_IMAGE_vPut(pStatic, &N2K_ART_Get(N2K_ART_ENGINE).TORVA10_eng_background, &origin);
}

// Steps shared by both engine views: the small dials, the compass card and the two bars.
void s_vDialsCardBars(CView* view, CDigitalGauge& gauge, GAUGEPROPERTY* rows, BITMAP* pBitmap) {
  const N2K_ART& art = N2K_ART_Get(N2K_ART_ENGINE);
  float v = 0.0f;
  // Without a value only the fill is left out; the row's text is still drawn.
  for (U32 row : {4u, 6u}) {
    if (N2K_VIEW_bSlotValue(view, row, &v)) gauge.DrawDynamicFill(pBitmap, &art.CVorlo_ENGgaugefill, row, v);
    gauge.DrawText(pBitmap, row);
  }
  // This pointer has no hidden state: a missing value places it at 0.
  if (!N2K_VIEW_bSlotValue(view, 5, &v)) v = 0.0f;
  gauge.DrawFixedPointer(pBitmap, 5, v);
  struct Bar {
    U32 row;
    const IMAGE32* image;
    S32 x;
  } const bars[] = {{0, &art.CVorlo_eng_Lbgfill, 116}, {1, &art.CVorlo_eng_Rbgfill, 702}};
  for (const Bar& b : bars) {
    // A bar without a value stays unfilled, showing just the background.
    if (!N2K_VIEW_bSlotValue(view, b.row, &v)) continue;
    const GAUGEPROPERTYRANGE& r = rows[b.row].range;
    float span = static_cast<float>(r.s32MaxTrueValue) - static_cast<float>(r.s32MinTrueValue);
    // The visible part of the bar image starts at about 0.097 of its height, so the minimum maps
    // there and the maximum to 1.0. With a range of 0 to 100, a value of 50 gives 0.097 + 0.5 x
    // 0.903, about 0.549. A zero span skips the division and shows the minimum.
    float fraction = span != 0.0f ? 0.097457625f + (v - static_cast<float>(r.s32MinTrueValue)) / span * 0.90254235f
                                  : 0.097457625f;
    POINT pt = {b.x, 305};
    if (pBitmap != nullptr) G_IMAGE32_PART_vPutNew(pBitmap, b.image, &pt, 1.0f, fraction);
  }
}

void s_vBarLabels(CView* view, CDigitalWnd& wnd, GAUGEPROPERTY* rows, BITMAP* pBitmap) {
  for (U32 k = 0; k < 5; ++k) {
    for (U32 bar = 0; bar < 2; ++bar) {
      char text[48];
      BOOLEAN bPercent = FALSE;
      // Decided separately for each bar from its current data, so one bar can read E to F while
      // the other shows numbers.
      N2K_ENGINE_bIsDataTypePercent(view->m_DataId[bar], bPercent);
      if (bPercent) {
        U_WSTRING_vw_strncpy(text, s_fuelLabels[k], 0, FALSE);
        // The fixed labels are narrow text and must be brought to the current form here;
        // N2K_VIEW_vBarLabel already delivers that form.
        U_WSTRING_vReplaceNarrowWithWide(text);
      } else {
        N2K_VIEW_vBarLabel(rows[bar].range.s32MinTrueValue, rows[bar].range.s32MaxTrueValue, k, text, 24);
      }
      // Fixed texts 0-4 belong to the left bar and 5-9 to the right: bar 1 with k = 2 is text 7.
      // The static text table must keep this order.
      wnd.DrawText(pBitmap, text, bar * 5 + k);
    }
  }
}

void s_vTachTitle(CDigitalWnd& wnd, BITMAP* pBitmap) {
  char title[N2K_TEXT_SIZE] = {};
  U_WSTRING_vw_strncpy(title, Mid_Tach[nCurrentLanguage()], N2K_TEXT_SIZE - 2, FALSE);
  wnd.DrawTitle(pBitmap, title, 7);
}

// Windows 0 and 1 (bar captions, fitted together) and from 2 on the title (when bTitle
// says), the unit (when bUnit says) and the value.
void s_vWindows(CView* view, CDigitalWnd& wnd, BITMAP* pBitmap, U32 count, BOOLEAN (*bTitle)(U32),
                BOOLEAN (*bUnit)(U32)) {
  CNMEA2kData* dict = CNMEA2kData::pGetInstance();
  for (U32 w = 0; w < count; ++w) {
    char name[N2K_TEXT_SIZE] = {}, unit[N2K_TEXT_SIZE] = {};
    BOOLEAN bName = dict->bGetName(view->m_DataId[w], name);
    BOOLEAN bHasUnit = dict->bGetUnit(view->m_DataId[w], unit);
    // A bar's caption and unit are sized as a pair, with an empty string standing in for a missing
    // one. No value text follows, since the bar itself shows the value.
    if (w < 2) {
      U32 t = 0, u = 0;
      wnd.CalcFontSize(w, bName ? name : "", bHasUnit ? unit : "", &t, &u);
      if (bName) wnd.DrawTitle(pBitmap, name, w, t);
      if (bHasUnit) wnd.DrawUnit(pBitmap, unit, w, u);
      continue;
    }
    if (bName && bTitle(w)) wnd.DrawTitle(pBitmap, name, w);
    if (bHasUnit && bUnit(w)) wnd.DrawUnit(pBitmap, unit, w);
    N2K_VIEW_vDrawSlotValue(view, wnd, pBitmap, w);
  }
}

template <class VIEW>
void s_vLoad(VIEW* view, U32 count) {
  N2K_VIEW_vLoadSlots(view, view->m_u32ViewID, count);
}

// Rejects a bad slot or id before touching anything, so gauge range and source change together or
// not at all. Slots 0-6 also take their range from the CSV data; higher slots keep the one they
// have. The qualified CDataSource call is essential: a plain SetSource would come back through the
// view's override and recurse without end.
template <class VIEW>
BOOLEAN s_bSetSource(VIEW* view, U32 slots, DATA_ID dataid, U32 index) {
  if (index >= slots || dataid < 1 || dataid > 332) return FALSE;
  if (index <= 6) view->m_DigitalGauge.SetSourceFromCSV(dataid, index);
  return view->CDataSource::SetSource(dataid, index);
}

}  // namespace

void N2K_ENGINE_vSetLampObserver(N2K_LAMP_OBSERVER pfn) { s_pfnLamp = pfn; }

// Gives the same answer through the reference and the return value. The fuel test is a range
// check, so the ids between its two ends must all remain percent types.
BOOLEAN N2K_ENGINE_bIsDataTypePercent(DATA_ID type, BOOLEAN& bPercent) {
  bPercent = ((type >= DI_TOTAL_FUEL_LEVEL && type <= DI_TANK_FUEL3_LEVEL) || type == DI_HUMIDITY_OUTSIDE) ? TRUE : FALSE;
  return bPercent;
}

// ---- two engines ------------------------------------------------------------------------
CVorloNMEA2KEngineView::CVorloNMEA2KEngineView(U32 ID) : CView(ID) {
  // Covers slots 0-6 and must be set before InitializeDataSource, which takes it as the number of
  // slots to load.
  m_u32DataWndCnt = 7;
  m_DigitalGauge.Initialize(sEngineViewLayout, N2K_ENGINE_ROWS);
  m_DigitalWnd.Initiaze(sCVorloEngineDynamicTextLayout, N2K_ENGINE_ROWS, sCVorloEngineStaticTextLayout,
                        N2K_ENGINE_STATIC_TEXTS);
  InitializeDataSource(m_u32DataWndCnt);
  bNeedDrawStaticPart = TRUE;
}

BOOLEAN CVorloNMEA2KEngineView::SetSource(DATA_ID dataid, U32 index) {
  return s_bSetSource(this, N2K_ENGINE_ROWS, dataid, index);
}
void CVorloNMEA2KEngineView::InitializeDataSource(U32 u32DataSlotCount) { s_vLoad(this, u32DataSlotCount); }
// New sources can bring names and units of other lengths, so the font sizes are refitted as well
// as the background redrawn.
void CVorloNMEA2KEngineView::UpdateDataSource(void) {
  InitializeDataSource(m_u32DataWndCnt);
  bNeedDrawStaticPart = TRUE;
  m_DigitalWnd.RecalcTUVFontSizeEnable();
}
void CVorloNMEA2KEngineView::vSetRedrawStaticPart(void) {
  m_DigitalWnd.RecalcTUVFontSizeEnable();
  bNeedDrawStaticPart = TRUE;
}
// Reapplies the ranges for the ids already held, leaving the sources themselves unchanged.
void CVorloNMEA2KEngineView::vAdjustDIRange(void) {
  for (U32 i = 0; i <= 6; ++i) m_DigitalGauge.SetSourceFromCSV(m_DataId[i], i);
}
void CVorloNMEA2KEngineView::DrawStaticPart(void) { s_vStatic(); }

void CVorloNMEA2KEngineView::Draw(BITMAP* pBitmap, int, int) {
  const N2K_ART& art = N2K_ART_Get(N2K_ART_ENGINE);
  if (bNeedDrawStaticPart) {
    bNeedDrawStaticPart = FALSE;
    DrawStaticPart();
  }
  // Copying the whole background wipes the last frame's fills, pointers and text, so everything
  // after this must be drawn again on each call.
  m_DigitalWnd.CopyBitmap(pBitmap, 1024, 600);
  float v = 0.0f;
  if (N2K_VIEW_bSlotValue(this, 7, &v)) {
    // The tachometer scale counts in thousands: a slot value of 3500 is drawn at 3.5.
    m_DigitalGauge.DrawDynamicFill(pBitmap, &art.CVorlo_eng_portfill, 7, v * 0.001f);
    m_DigitalGauge.DrawOnlyFloatPointer(pBitmap, &art.CVorlo_eng_port_Pointer, 7, v * 0.001f);
  }
  if (N2K_VIEW_bSlotValue(this, 8, &v)) {
    m_DigitalGauge.DrawDynamicFill(pBitmap, &art.CVorlo_eng_starfill, 8, v * 0.001f);
    m_DigitalGauge.DrawOnlyFloatPointer(pBitmap, &art.CVorlo_eng_star_Pointer, 8, v * 0.001f);
  }
  s_vDialsCardBars(this, m_DigitalGauge, sEngineViewLayout, pBitmap);
  POINT origin = {0, 0};
  // Placed after the fills and pointers so that it covers them where they overlap, and before the
  // labels and lamps so that those stay on top.
  if (pBitmap != nullptr) G_IMAGE32_vPut(pBitmap, &art.TORVA10_2eng_bezel, &origin);
  s_vBarLabels(this, m_DigitalWnd, sEngineViewLayout, pBitmap);
  const IMAGE32& lamp = art.CVorlo_eng_cel;
  BOOLEAN check = s_bLampOn(this, DI_CHECK_ENGINE), temp = s_bLampOn(this, DI_ENGINE_OVER_TEMPERATORE);
  if (check && pBitmap != nullptr) {
    // Coordinates count from the bottom-left, so subtracting the height fixes the lamp's top edge
    // at 394 whatever the image size.
    POINT pt = {465, 394 - lamp.s32Height};
    G_IMAGE32_vPut(pBitmap, &lamp, &pt);
  }
  if (temp && pBitmap != nullptr) {
    POINT pt = {526, 394 - lamp.s32Height};
    G_IMAGE32_vPut(pBitmap, &lamp, &pt);
  }
  if (s_pfnLamp != nullptr) {
    s_pfnLamp("check", check);
    s_pfnLamp("temp", temp);
  }
  s_vTachTitle(m_DigitalWnd, pBitmap);
  // Windows 7 and 8 get no data name, because s_vTachTitle has already put the tachometer title at
  // 7. The unit is left out only at 8, so it appears once for both engine values.
  s_vWindows(this, m_DigitalWnd, pBitmap, N2K_ENGINE_ROWS, [](U32 w) -> BOOLEAN { return w <= 6 ? TRUE : FALSE; },
             [](U32 w) -> BOOLEAN { return w != 8 ? TRUE : FALSE; });
}

// ---- one engine -------------------------------------------------------------------------
CVorloNMEA2KOneEngineView::CVorloNMEA2KOneEngineView(U32 ID) : CView(ID) {
  m_u32DataWndCnt = 7;
  m_DigitalGauge.Initialize(sOneEngineViewLayout, N2K_ONE_ENGINE_ROWS);
  m_DigitalWnd.Initiaze(CVorloOneEngineTextLayout, N2K_ONE_ENGINE_ROWS, sCVorloOneEngineStaticTextLayout,
                        N2K_ONE_ENGINE_STATIC_TEXTS);
  InitializeDataSource(m_u32DataWndCnt);
  bNeedDrawStaticPart = TRUE;
  m_DigitalWnd.RecalcTUVFontSizeEnable();
}

BOOLEAN CVorloNMEA2KOneEngineView::SetSource(DATA_ID dataid, U32 index) {
  return s_bSetSource(this, N2K_ONE_ENGINE_ROWS, dataid, index);
}
void CVorloNMEA2KOneEngineView::InitializeDataSource(U32 u32DataSlotCount) { s_vLoad(this, u32DataSlotCount); }
void CVorloNMEA2KOneEngineView::UpdateDataSource(void) {
  InitializeDataSource(m_u32DataWndCnt);
  bNeedDrawStaticPart = TRUE;
  m_DigitalWnd.RecalcTUVFontSizeEnable();
}
void CVorloNMEA2KOneEngineView::vSetRedrawStaticPart(void) {
  m_DigitalWnd.RecalcTUVFontSizeEnable();
  bNeedDrawStaticPart = TRUE;
}
void CVorloNMEA2KOneEngineView::vAdjustDIRange(void) {
  for (U32 i = 0; i <= 6; ++i) m_DigitalGauge.SetSourceFromCSV(m_DataId[i], i);
}
void CVorloNMEA2KOneEngineView::DrawStaticPart(void) { s_vStatic(); }

// Follows the two-engine sequence with a single tachometer in slot 7 and only the check lamp, so
// the observer never receives "temp" from here.
void CVorloNMEA2KOneEngineView::Draw(BITMAP* pBitmap, int, int) {
  const N2K_ART& art = N2K_ART_Get(N2K_ART_ENGINE);
  if (bNeedDrawStaticPart) {
    bNeedDrawStaticPart = FALSE;
    DrawStaticPart();
  }
  m_DigitalWnd.CopyBitmap(pBitmap, 1024, 600);
  float v = 0.0f;
  if (N2K_VIEW_bSlotValue(this, 7, &v)) {
    m_DigitalGauge.DrawDynamicFill(pBitmap, &art.CVorlo_eng_1engfill, 7, v * 0.001f);
    m_DigitalGauge.DrawOnlyFloatPointer(pBitmap, &art.CVorlo_1eng_Pointer, 7, v * 0.001f);
  }
  s_vDialsCardBars(this, m_DigitalGauge, sOneEngineViewLayout, pBitmap);
  // Unlike in the two-engine view, the labels come before the bezel, which therefore covers them
  // wherever the two overlap.
  s_vBarLabels(this, m_DigitalWnd, sOneEngineViewLayout, pBitmap);
  POINT origin = {0, 0};
  if (pBitmap != nullptr) G_IMAGE32_vPut(pBitmap, &art.TORVA10_1eng_bezel, &origin);
  const IMAGE32& lamp = art.CVorlo_eng_cel;
  BOOLEAN check = s_bLampOn(this, DI_CHECK_ENGINE);
  if (check && pBitmap != nullptr) {
    // Centres the lamp in a band 65 high starting at 322: an image 45 high is placed at 322 + 10 =
    // 332.
    POINT pt = {602, 322 + (65 - lamp.s32Height) / 2};
    G_IMAGE32_vPut(pBitmap, &lamp, &pt);
  }
  if (s_pfnLamp != nullptr) s_pfnLamp("check", check);
  s_vTachTitle(m_DigitalWnd, pBitmap);
  // Only window 7 goes without its data name, as it carries the tachometer title; every window may
  // show its unit.
  s_vWindows(this, m_DigitalWnd, pBitmap, N2K_ONE_ENGINE_ROWS, [](U32 w) -> BOOLEAN { return w != 7 ? TRUE : FALSE; },
             [](U32) -> BOOLEAN { return TRUE; });
}
