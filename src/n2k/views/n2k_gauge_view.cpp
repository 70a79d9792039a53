/*
 * Draws the gauge screen in two layers. The background, the box frames and the titles and units of
 * slots 8 to 13 go into the shared bitmap CDigitalWnd::pScreenBitmap, and are redrawn when
 * bNeedDrawStaticPart is set. Draw copies that picture into the frame and paints fills, pointers,
 * bars and values over it. SetSource passes a slot's id both to the gauge, for its scale, and to
 * the base class. A new title or unit in the boxes therefore shows up after the flag has been set
 * again.
 */
#include "n2k/views/n2k_gauge_view.h"

#include <initializer_list>

#include "gfx/image/g_image.h"
#include "gfx/image/g_image32.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "n2k/views/n2k_art.h"
#include "n2k/views/n2k_data_dict.h"
#include "n2k/views/n2k_layouts.h"

namespace {
constexpr U32 SLOTS = N2K_GAUGE_ROWS;
}

CVorloNMEA2KGaugeView::CVorloNMEA2KGaugeView(U32 ID) : CView(ID) {
  m_u32DataWndCnt = SLOTS;
  m_DigitalGauge.Initialize(sGaugeVorloLayout, N2K_GAUGE_ROWS);
  m_DigitalWnd.Initiaze(sCVorloGaugeDynamicTextLayout, N2K_GAUGE_ROWS, sCVorloGaugeStaticTextLayout,
                        N2K_GAUGE_STATIC_TEXTS);
  InitializeDataSource(m_u32DataWndCnt);
  bNeedDrawStaticPart = TRUE;
}

// A slot past the table or an id outside 1 to 332 returns FALSE before anything is touched. Both
// calls get the same id, so that the scale and the value of a slot belong together.
BOOLEAN CVorloNMEA2KGaugeView::SetSource(DATA_ID dataid, U32 index) {
  if (index >= SLOTS || dataid < 1 || dataid > 332) return FALSE;
  m_DigitalGauge.SetSourceFromCSV(dataid, index);
  return CDataSource::SetSource(dataid, index);
}

void CVorloNMEA2KGaugeView::InitializeDataSource(U32 u32DataSlotCount) {
  N2K_VIEW_vLoadSlots(this, m_u32ViewID, u32DataSlotCount);
}

// Reloads all the slots, even when a single slot item changed, and has the static picture redrawn
// because it holds titles and units that depend on the ids.
void CVorloNMEA2KGaugeView::UpdateDataSource(void) {
  InitializeDataSource(m_u32DataWndCnt);
  bNeedDrawStaticPart = TRUE;
  m_DigitalWnd.RecalcTUVFontSizeEnable();
}

void CVorloNMEA2KGaugeView::vSetRedrawStaticPart(void) {
  m_DigitalWnd.RecalcTUVFontSizeEnable();
  bNeedDrawStaticPart = TRUE;
}

// Hands the gauge the ids it already has, so that the scales are set up anew after a unit change
// (see s_vUnitChanged).
void CVorloNMEA2KGaugeView::vAdjustDIRange(void) {
  for (U32 i = 0; i < m_u32DataWndCnt; ++i) m_DigitalGauge.SetSourceFromCSV(m_DataId[i], i);
}

void CVorloNMEA2KGaugeView::DrawStaticPart(void) {
  BITMAP* pStatic = CDigitalWnd::pScreenBitmap;
  if (pStatic == nullptr) return;
  const N2K_ART& art = N2K_ART_Get(N2K_ART_GAUGE);
  POINT origin = {0, 0};
  G_IMAGE_vPut(pStatic, &art.TORVA10_G_background, &origin);
  G_IMAGE32_vPut(pStatic, &art.TORVA10_G_databox, &origin);
  CNMEA2kData* dict = CNMEA2kData::pGetInstance();
  // These texts depend on source and unit but not on the value, so they need no redraw per frame.
  // A failed lookup counts as an empty text when the font sizes are chosen.
  for (U32 w = 8; w <= 13; ++w) {
    char name[N2K_TEXT_SIZE] = {}, unit[N2K_TEXT_SIZE] = {};
    BOOLEAN bName = dict->bGetName(m_DataId[w], name);
    BOOLEAN bUnit = dict->bGetUnit(m_DataId[w], unit);
    U32 t = 0, u = 0;
    m_DigitalWnd.CalcFontSize(w, bName ? name : "", bUnit ? unit : "", &t, &u);
    if (bName) m_DigitalWnd.DrawTitle(pStatic, name, w, t);
    if (bUnit) {
      m_DigitalWnd.DrawUnit(pStatic, unit, w, u);
      if (unit[0] != 0) m_DigitalWnd.DrawUnitSpacer(pStatic, &art.ZZ_CVorlo_D_unitsspacer, nullptr, unit, w, u, -3);
    }
  }
}

void CVorloNMEA2KGaugeView::Draw(BITMAP* pBitmap, int, int) {
  const N2K_ART& art = N2K_ART_Get(N2K_ART_GAUGE);
  if (bNeedDrawStaticPart) {
    bNeedDrawStaticPart = FALSE;
    DrawStaticPart();
  }
  m_DigitalWnd.CopyBitmap(pBitmap, 1024, 600);
  float v = 0.0f;
  // Without a value the fill is left out, but mark and text are still drawn.
  for (U32 row : {1u, 2u, 4u, 5u}) {
    if (N2K_VIEW_bSlotValue(this, row, &v)) m_DigitalGauge.DrawDynamicFill(pBitmap, &art.CVorlo_sgaugefill, row, v);
    m_DigitalGauge.DrawMark(pBitmap, row);
    m_DigitalGauge.DrawText(pBitmap, row);
  }
  for (U32 row : {6u, 7u}) {
    // These pointers are drawn in any case and stand at 0 without a value.
    if (!N2K_VIEW_bSlotValue(this, row, &v)) v = 0.0f;
    m_DigitalGauge.DrawFixedPointer(pBitmap, row, v);
  }
  struct Bar {
    U32 row;
    S32 x;
  } const bars[] = {{0, 0}, {3, 947}};
  for (const Bar& b : bars) {
    if (!N2K_VIEW_bSlotValue(this, b.row, &v)) continue;
    const GAUGEPROPERTYRANGE& r = sGaugeVorloLayout[b.row].range;
    float span = static_cast<float>(r.s32MaxTrueValue) - static_cast<float>(r.s32MinTrueValue);
    // At the minimum a sliver of 0.053 remains. With a range of 0 to 100, the value 50 gives 0.053
    // + 0.5 * 0.948 = 0.527. An empty range would divide by zero, so it shows the sliver alone.
    float fraction = span != 0.0f ? 0.053f + (v - static_cast<float>(r.s32MinTrueValue)) / span * 0.948f : 0.053f;
    POINT pt = {b.x, 152};
    if (pBitmap != nullptr) G_IMAGE32_PART_vPutNew(pBitmap, &art.TORVA10_G_barfill, &pt, 1.0f, fraction);
  }
  const COLOR colour = gCOLOR_pcolColorTable[35];
  for (U32 k = 0; k < 5 && pBitmap != nullptr; ++k) {
    struct Label {
      U32 row;
      S32 centre;
    } const labels[] = {{0, 30}, {3, 994}};
    for (const Label& l : labels) {
      char text[48];
      const GAUGEPROPERTYRANGE& r = sGaugeVorloLayout[l.row].range;
      N2K_VIEW_vBarLabel(r.s32MinTrueValue, r.s32MaxTrueValue, k, text, 24);
      POINT pt;
      // Centred by half the text width: 21 pixels around 30 start at x = 20. The five rows lie 90
      // apart, from y = 164 to 524.
      pt.x = l.centre - static_cast<S32>(G_TRUETYPE_u32GetWidth(text, 15, 2) / 2);
      pt.y = 164 + 90 * static_cast<S32>(k);
      G_TRUETYPE_vPut(pBitmap, text, &pt, colour, 15, 2);
      N2K_WND_vReportPlaced(l.row, N2K_PART_BAR_LABEL, text, pt, 15, FALSE);
    }
  }
  POINT origin = {0, 0};
  // Drawn after fills and bar labels so that it covers them; the titles and values below must come
  // later still to end up on top.
  if (pBitmap != nullptr) G_IMAGE32_vPut(pBitmap, &art.ZZ_TORVA10_gauge_merge, &origin);
  m_DigitalWnd.CopyBitmap(pBitmap, 1024, 105);
  CNMEA2kData* dict = CNMEA2kData::pGetInstance();
  for (U32 w = 0; w < SLOTS; ++w) {
    char name[N2K_TEXT_SIZE] = {}, unit[N2K_TEXT_SIZE] = {};
    BOOLEAN bName = dict->bGetName(m_DataId[w], name);
    BOOLEAN bUnit = dict->bGetUnit(m_DataId[w], unit);
    if (w == 0 || w == 3) {
      if (bName) {
        // Shrinks the title until it fits 87 pixels; the stop at 1 keeps the unsigned size from
        // reaching 0.
        U32 size = sCVorloGaugeDynamicTextLayout[w].u32tfont;
        while (size > 1 && G_TRUETYPE_u32GetWidth(name, size, 2) > 87) --size;
        m_DigitalWnd.DrawTitle(pBitmap, name, w, size);
      }
      if (bUnit) m_DigitalWnd.DrawUnit(pBitmap, unit, w);
    } else if (w <= 7) {
      if (bName) m_DigitalWnd.DrawTitle(pBitmap, name, w);
      if (bUnit) m_DigitalWnd.DrawUnit(pBitmap, unit, w);
      N2K_VIEW_vDrawSlotValue(this, m_DigitalWnd, pBitmap, w);
    } else {
      // Title and unit of these boxes are already in the static picture, so the value is enough.
      N2K_VIEW_vDrawSlotValue(this, m_DigitalWnd, pBitmap, w);
    }
  }
}
