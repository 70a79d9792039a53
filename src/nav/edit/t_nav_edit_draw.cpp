// Name drawing, preset waypoint names and the case-blind comparisons of the navigation edit
// helpers.
#include "nav/edit/t_nav_edit_draw.h"

#include <cstring>

#include "gfx/text/g_string.h"
#include "gfx/text/u_wstring.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "unit/startup/main_start.h"

// The colour table (gfx/raster/color.h, whose motor colour names the recorded-track store also defines).
extern COLOR* const gCOLOR_pcolColorTable;

namespace {

constexpr int LANGUAGE_JAPANESE_22 = 22;
constexpr int LANGUAGE_KOREAN_23 = 23;
constexpr int LANGUAGE_TRADITIONAL_CHINESE_25 = 25;
constexpr U32 NAME_BYTES = 20;                // the longest name field
constexpr U32 WIDE_BYTES = 2 * NAME_BYTES + 2;  // widened, with its 16-bit end

// The presets' texts are the string drawer's (gfx/text/g_string), which also draws a leading
// code as its text; the table adds the codes and the end entry.
struct PRESET_TABLE {
  CHINESE_WPT_TYPE a[NAV_EDIT_PRESET_NAMES];
};
const CHINESE_WPT_TYPE* s_pTable(void) {
  static const PRESET_TABLE s_table = [] {
    PRESET_TABLE t{};
    for (U32 k = 0; k < G_STRING_PRESET_NAMES; k++) t.a[k] = {::s_ChineseWaypoint[k], static_cast<U16>(0xFDD0 + k)};
    t.a[G_STRING_PRESET_NAMES] = {nullptr, 0xFDFF};
    return t;
  }();
  return s_table.a;
}

// The preset's text in the current language; null when the code is none of them.
const char* s_pcPreset(U16 u16Id) {
  for (const CHINESE_WPT_TYPE* p = s_pTable(); p->sName != nullptr; p++) {
    if (p->u16Id != u16Id) continue;
    const char* pc = p->sName[nCurrentLanguage()];
    return pc != nullptr ? pc : p->sName[0];
  }
  return nullptr;
}

U16 s_u16Unit(const char* pc) {
  return static_cast<U16>(static_cast<U8>(pc[0]) << 8 | static_cast<U8>(pc[0] == 0 && pc[1] == 0 ? 0 : pc[1]));
}

unsigned s_uFold(char c) {
  const unsigned u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
}

S32 s_s32Compare(const char* s1, const char* s2, U32 u32Length) {
  if (s1 == nullptr || s2 == nullptr) return s1 == s2 ? 0 : (s1 == nullptr ? -1 : 1);
  for (U32 i = 0;; i++) {
    const unsigned a = s_uFold(s1[i]), b = s_uFold(s2[i]);
    if (a != b) return a < b ? -1 : 1;
    if (a == 0 || i + 1 >= u32Length) return 0;
  }
}

}  // namespace

S32 T_NAV_EDIT_s32StrcmpIgnoreCase(const char* s1, const char* s2) { return s_s32Compare(s1, s2, 0xFFFFFFFFu); }

S32 T_NAV_EDIT_s32StrncmpIgnoreCase(const char* s1, const char* s2, U32 u32Length) {
  return s_s32Compare(s1, s2, u32Length);
}

const CHINESE_WPT_TYPE* T_NAV_EDIT_sGetChineseWyptType(U8 u8Index) {
  return u8Index < NAV_EDIT_PRESET_NAMES ? &s_pTable()[u8Index] : nullptr;
}

void T_NAV_EDIT_vPutChineseWypt(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                                U16 u16WayPointId) {
  if (pAnchor == nullptr) return;
  const char* pc = s_pcPreset(u16WayPointId);
  if (pc == nullptr) {
    pAnchor->x += 2;
    return;
  }
  G_STRING_vPut(pDest, colorFont, pAnchor, pFont, pc);
}

U32 T_NAV_EDIT_u32GetWidthChineseWypt(const FONT_DEF* pFont, U16 u16WayPointId) {
  const char* pc = s_pcPreset(u16WayPointId);
  return pc == nullptr ? 2 : G_STRING_u32GetWidth(pFont, pc);
}

void T_NAV_EDIT_vRenderWyptRteTrkName(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                                      const char* pcName) {
  if (pDest == nullptr || pAnchor == nullptr || pFont == nullptr || pcName == nullptr) return;
  pAnchor->y += 3;
  // The caller's buffer is often a record field just long enough for the 8-bit name: the wide
  // form goes to a buffer of our own.
  char acWide[WIDE_BYTES] = {};
  const bool bWide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  if (bWide) U_WSTRING_vAscii2Unicode(acWide, pcName, sizeof acWide, FALSE);
  if (pAnchor->x < pDest->s32ClipLeft || pAnchor->x > pDest->s32ClipRight || pAnchor->y < pDest->s32ClipBottom ||
      pAnchor->y > pDest->s32ClipTop) {
    return;
  }
  if (bWide) {
    U16 u16Code = s_u16Unit(acWide);
    if (nCurrentLanguage() == LANGUAGE_JAPANESE_22 && u16Code >= 0xFDD0 && u16Code <= 0xFDFF && u16Code != 0)
      u16Code = s_u16Unit(acWide + 2);
    const U32 w = T_NAV_EDIT_u32GetWidthChineseWypt(pFont, u16Code);
    if (pAnchor->x + static_cast<S32>(w) > pDest->s32ClipRight) return;
    G_STRING_vPut(pDest, colorFont, pAnchor, pFont, acWide);
    return;
  }
  const U32 w = G_STRING_u32GetWidth(pFont, pcName);
  if (pAnchor->x + static_cast<S32>(w) > pDest->s32ClipRight) return;
  char acNarrow[NAME_BYTES + 1] = {};
  U_WSTRING_vUnicode2Ascii(acNarrow, pcName, sizeof acNarrow, TRUE);
  G_STRING_vPut(pDest, colorFont, pAnchor, pFont, acNarrow);
}

U32 T_NAV_EDIT_u32GetWidthWaypointName(const FONT_DEF* pFont, const char* pcName) {
  if (pFont == nullptr || pcName == nullptr) return 0;
  const int nLanguage = nCurrentLanguage();
  if (nLanguage < LANGUAGE_KOREAN_23 || nLanguage > LANGUAGE_TRADITIONAL_CHINESE_25) return G_STRING_u32GetWidth(pFont, pcName);
  const U16 u16Code = s_u16Unit(pcName);
  const char* pcRest = u16Code == 0 ? pcName : pcName + 2;
  const char* pcPreset = s_pcPreset(u16Code);
  return (pcPreset != nullptr ? G_STRING_u32GetWidth(pFont, pcPreset) : 2) + G_STRING_u32GetWidth(pFont, pcRest);
}

// The forms the radar, sweep and chart overlays call: a colour table entry and the 14-point
// name font of the language.
namespace {
const FONT_DEF* s_pNameFont(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}
}  // namespace

void T_NAV_EDIT_vRenderWyptRteTrkName(NAV_VIEW_INFO* pNVI, const char* pcName, S32 x, S32 y, U32 u32Colour) {
  if (pNVI == nullptr || u32Colour > 255) return;
  POINT anchor{x, y};
  T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, gCOLOR_pcolColorTable[u32Colour], &anchor, s_pNameFont(), pcName);
}

U32 T_NAV_EDIT_u32GetWidthWaypointName(const char* pcName) { return T_NAV_EDIT_u32GetWidthWaypointName(s_pNameFont(), pcName); }
