/*
 * Draws the view in two layers. Background, titles, units and spacer bars go into the bitmap that
 * the digital windows share, and Draw copies it to the target before writing the current values on
 * top. The static layer is rebuilt when bNeedDrawStaticPart is set. SetSource refreshes a slot's
 * text copies but leaves that flag alone, so after changing a slot call vSetRedrawStaticPart, or
 * reload the slots through UpdateDataSource.
 */
#include "n2k/views/n2k_data_view.h"

#include <cstring>

#include "gfx/image/g_image.h"
#include "n2k/views/n2k_art.h"
#include "n2k/views/n2k_layouts.h"

namespace {
constexpr U32 SLOTS = N2K_DATA_ROWS;
// The unit each data id had in the dictionary when this view last looked.
UNIT_TYPE localUnit[N2K_DATA_ID_COUNT];
}  // namespace

CVorloNMEA2KDataView::CVorloNMEA2KDataView(U32 ID) : CView(ID) {
  m_u32DataWndCnt = SLOTS;
  m_DigitalWnd.Initiaze(sCVorloDataDynamicTextLayout, N2K_DATA_ROWS, sCVorloDataTextLayout, N2K_DATA_STATIC_TEXTS);
  // U_NONE makes the first Draw see a difference for a shown id that has a unit, and so fetch its
  // text.
  for (UNIT_TYPE& u : localUnit) u = U_NONE;
  bNeedDrawStaticPart = TRUE;
}

BOOLEAN CVorloNMEA2KDataView::SetSource(DATA_ID dataid, U32 index) {
  if (index >= SLOTS || dataid < 1 || dataid > 332) return FALSE;
  CNMEA2kData* dict = CNMEA2kData::pGetInstance();
  dict->bGetName(dataid, s_TitleArray[index]);
  // A known id without a unit gets an empty text; otherwise the unit of the slot's former source
  // would stay on screen.
  if (!dict->bGetUnit(dataid, s_UnitArray[index]) && dict->pInfo(dataid) != nullptr) {
    std::memset(s_UnitArray[index], 0, N2K_TEXT_SIZE);
  }
  return CDataSource::SetSource(dataid, index);
}

void CVorloNMEA2KDataView::InitializeDataSource(U32 u32DataSlotCount) {
  N2K_VIEW_vLoadSlots(this, m_u32ViewID, u32DataSlotCount);
}

void CVorloNMEA2KDataView::UpdateDataSource(void) {
  bNeedDrawStaticPart = TRUE;
  // The cached font sizes were fitted to the old texts and must be dropped before the new ones are
  // measured.
  m_DigitalWnd.RecalcTUVFontSizeEnable();
  InitializeDataSource(SLOTS);
}

void CVorloNMEA2KDataView::vSetRedrawStaticPart(void) {
  CNMEA2kData* dict = CNMEA2kData::pGetInstance();
  for (U32 i = 0; i < m_u32DataWndCnt && i < SLOTS; ++i) {
    dict->bGetName(m_DataId[i], s_TitleArray[i]);
    dict->bGetUnit(m_DataId[i], s_UnitArray[i]);
  }
  m_DigitalWnd.RecalcTUVFontSizeEnable();
  bNeedDrawStaticPart = TRUE;
}

BOOLEAN CVorloNMEA2KDataView::bSetupSrcFixBuf(U32 u32Cnt) {
  BITMAP* pStatic = CDigitalWnd::pScreenBitmap;
  if (pStatic == nullptr || u32Cnt >= SLOTS) return TRUE;
  U32 t = 0, u = 0;
  m_DigitalWnd.CalcFontSize(u32Cnt, s_TitleArray[u32Cnt], s_UnitArray[u32Cnt], &t, &u);
  m_DigitalWnd.DrawTitle(pStatic, s_TitleArray[u32Cnt], u32Cnt, t);
  m_DigitalWnd.DrawUnit(pStatic, s_UnitArray[u32Cnt], u32Cnt, u);
  if (s_UnitArray[u32Cnt][0] != 0 || s_UnitArray[u32Cnt][1] != 0) {
    m_DigitalWnd.DrawUnitSpacer(pStatic, &N2K_ART_Get(N2K_ART_DATA).ZZ_CVorlo_D_unitsspacer, nullptr, s_UnitArray[u32Cnt], u32Cnt,
                                u, u32Cnt < 6 ? -8 : -3);
  }
  return TRUE;
}

void CVorloNMEA2KDataView::Draw(BITMAP* pBitmap, int, int) {
  if (bNeedDrawStaticPart) {
    BITMAP* pStatic = CDigitalWnd::pScreenBitmap;
    if (pStatic != nullptr) {
      POINT origin = {0, 0};
      G_IMAGE_vPut(pStatic, &N2K_ART_Get(N2K_ART_DATA).TORVA10_D_background, &origin);
      for (U32 i = 0; i < SLOTS; ++i) bSetupSrcFixBuf(i);
    }
    bNeedDrawStaticPart = FALSE;
  }
  m_DigitalWnd.CopyBitmap(pBitmap, 1024, 600);
  CNMEA2kData* dict = CNMEA2kData::pGetInstance();
  for (U32 i = 0; i < SLOTS; ++i) {
    DATA_ID d = m_DataId[i];
    // The flag set here acts on the next Draw, since this pass has already copied the static
    // layer.
    if (d < N2K_DATA_ID_COUNT && CNMEA2kData::m_CurrentUnit[d] != localUnit[d]) {
      dict->bGetUnit(d, s_UnitArray[i]);
      localUnit[d] = CNMEA2kData::m_CurrentUnit[d];
      bNeedDrawStaticPart = TRUE;
    }
    N2K_VIEW_vDrawSlotValue(this, m_DigitalWnd, pBitmap, i);
  }
}
