// The trip-log readout of the speed task, drawn by the readout column on the view task.
#include <cstring>

#include "board/util/u_convert.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "instruments/sensors/t_speed.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_layers.h"
#include "ui/info/u_fonts.h"

namespace {

constexpr S32 BOX_WIDTH = 158;
constexpr S32 BOX_HEIGHT = 98;
constexpr U32 SEPARATOR_ENTRY = 236;  // the readout separator colour

void s_vFill(BITMAP* pBitmap, S32 x, S32 y, U32 w, U32 h) {
  POINT pt = {x, y};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[SEPARATOR_ENTRY], &pt, w, h);
}

}  // namespace

U32 IBRF_u32TripDistanceFontSize(float fMetres, UNIT_TYPE eUnits) {
  // The size goes by the value in the distance unit; a short trip shown in its small unit
  // (feet or metres) keeps the size of its short value.
  const double dValue = dConvertFromInternal(fMetres, D_DISTANCE, eUnits);
  return dValue > 99.95 ? 19 : 21;
}

void IBRF_vRenderTripLogInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32 nLang) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  float fSpeed = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("ISPD"), &fSpeed, nullptr, nullptr)) return;
  const S32 x = ppt->x, y = ppt->y;
  T_INFO_vDrawInfoBar(pBitmap, BOX_WIDTH, BOX_HEIGHT, x, y,
                      T_INFO_bIsMssView() ? IBS_TORVA_DARK_GRAY_BAR : IBS_SEMITRANSPARENT_TORVA_DARK_GRAY_BAR);
  s_vFill(pBitmap, x + 4, y + 63, 150, 2);
  s_vFill(pBitmap, x + 78, y + 4, 2, 59);
  T_INFO_nDrawInfoBox(pBitmap, BOX_WIDTH, 33, x, y + 65, FCID("STLT"), U_FONTS_pBoldFont(21), U_FONTS_pBoldFont(21),
                      IBS_NONE, INSTRUMENTATION_JUSTIFY_RIGHT, nLang);
  float fDistance = 0.0f;
  U32 u32Units = U_STAT_MILES;
  H_DATABASE_bFetchFloat(FCID("STLD"), &fDistance, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("SUDS"), &u32Units, nullptr, nullptr);
  const U32 u32Size = IBRF_u32TripDistanceFontSize(fDistance, static_cast<UNIT_TYPE>(u32Units));
  T_INFO_nDrawInfoBox(pBitmap, 78, 63, x, y, FCID("STLD"), U_FONTS_pBoldFont(u32Size), U_FONTS_pBoldFont(17), IBS_NONE,
                      INSTRUMENTATION_JUSTIFY_RIGHT, nLang);
  T_INFO_nDrawInfoBox(pBitmap, 78, 63, x + 80, y, FCID("ITLS"), U_FONTS_pBoldFont(21), U_FONTS_pBoldFont(17), IBS_NONE,
                      INSTRUMENTATION_JUSTIFY_RIGHT, nLang);
}
