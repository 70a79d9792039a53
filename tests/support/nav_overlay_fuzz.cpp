#include "support/nav_overlay_fuzz.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "board/navmath/nav_records.h"
#include "board/navmath/u_nav_track.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "gfx/text/g_truetype.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/overlay/t_nav_overlay.h"
#include "support/test_bitmap.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

S32 s_s32(const uint8_t* p) {
  return static_cast<S32>(static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
                          static_cast<U32>(p[3]) << 24);
}

U16 s_aPalette[GR_PALETTE_ENTRIES];
TRACK s_track;
ROVELO s_aRovelo[4];

void Put32(std::string& s, U32 v) {
  for (int i = 0; i < 4; i++) s.push_back(static_cast<char>(v >> (8 * i)));
}

std::string Control(U8 scale, U16 rotation, S32 cx, S32 cy, U8 flags, U8 style, U8 speed, U16 course) {
  std::string s;
  s.push_back(static_cast<char>(scale));
  s.push_back(static_cast<char>(rotation & 0xFF));
  s.push_back(static_cast<char>(rotation >> 8));
  Put32(s, static_cast<U32>(cx));
  Put32(s, static_cast<U32>(cy));
  s.push_back(static_cast<char>(100));  // 400 pixels wide
  s.push_back(static_cast<char>(75));   // 300 high
  s.push_back(static_cast<char>(flags));
  s.push_back(static_cast<char>(style));
  s.push_back(static_cast<char>(speed));
  s.push_back(static_cast<char>(course & 0xFF));
  s.push_back(static_cast<char>(course >> 8));
  return s;
}

std::string RoveloBytes(U32 count, U32 style, U32 colour, S32 x0, S32 step, bool named) {
  static ROVELO r;
  std::memset(&r, 0, sizeof r);
  r.tHeader.nCount = count;
  r.tHeader.u32Style = style;
  r.tHeader.u32Color = colour;
  if (named) std::memcpy(r.tHeader.sName, "TWELVECHARSX", 12);  // no terminator
  const U32 n = std::min<U32>(count, NAV_MAX_ROVELO_POINTS);
  for (U32 i = 0; i < n; i++) r.aTrackPoints[i] = POINT{x0 + static_cast<S32>(i) * step, static_cast<S32>(i) * 3};
  r.tHeader.ptLowerLeft = POINT{x0, 0};
  r.tHeader.ptUpperRight = POINT{x0 + static_cast<S32>(n) * step, static_cast<S32>(n) * 3};
  std::string s(NAV_ROVELO_BYTES, '\0');
  NAV_vRoveloToBytes(&r, reinterpret_cast<U8*>(s.data()));
  return s;
}

std::string TrackBytes(std::initializer_list<std::pair<POINT, bool>> points) {
  static TRACK t;
  std::memset(&t, 0, sizeof t);
  for (const auto& p : points) U_NAV_vAddTrackPoint(&t, p.first, 0, p.second ? TRUE : FALSE);
  std::string s(TRACK_RECORD_BYTES, '\0');
  U_NAV_vTrackToBytes(&t, reinterpret_cast<U8*>(s.data()));
  // Trailing zeros are what a shorter input gives anyway.
  const size_t end = s.find_last_not_of('\0');
  s.resize(end == std::string::npos ? 0 : end + 1);
  return s;
}

}  // namespace

void NAV_OVERLAY_FUZZ_vSetUp(void) {
  static bool setUp = false;
  if (setUp) return;
  setUp = true;
  MUTEX_Init();
  SEMA_Init();
  H_DATABASE_vInit();
  G_TRUETYPE_bInit();  // the recorded tracks' names are drawn
  for (int i = 0; i < GR_PALETTE_ENTRIES; i++) s_aPalette[i] = static_cast<U16>(i * 257);
  gr_SetColorPalette(s_aPalette, GR_PALETTE_ENTRIES);
}

void NAV_OVERLAY_FUZZ_vRun(const uint8_t* data, size_t size) {
  if (size < NAV_OVERLAY_FUZZ_CONTROL) return;
  const S32 w = 16 + (data[9] % 101) * 4, h = 16 + (data[10] % 101) * 4;
  std::vector<U32> store(static_cast<size_t>(w * h / 2 + 1));
  BITMAP bitmap{};
  TEST_vBitmapOver(&bitmap, &store, w, h);
  NAV_VIEW_INFO nvi{};
  nvi.pBitmap = &bitmap;
  gr_InitGC(&nvi.GrContext, PIXELDIM{w, h}, bitmap.pBuffer);
  gr_SetClipArea(&nvi.GrContext, 0, 0, w, h);
  nvi.nChartScale = data[0] % 26;
  nvi.nPixelsPerMMM = static_cast<S32>(1u << (32 - std::max(nvi.nChartScale, 3)));
  nvi.nChartRotation = (data[1] | data[2] << 8) % 360;
  gr_ResetRotationContext(&nvi.RotContext);
  gr_SetRotationAngle(&nvi.RotContext, nvi.nChartRotation);
  nvi.ptCenterMM = POINT{s_s32(data + 3), s_s32(data + 7) % 15433199};
  nvi.ptBoatMM = nvi.ptCenterMM;
  nvi.CenterOffset = POINT{w / 2, h / 2};
  nvi.nWindowWidth = w;
  nvi.nWindowHeight = h;
  const U8 flags = data[11];
  nvi.bCursorActive = (flags & 1) ? TRUE : FALSE;
  H_DATABASE_bUpdateValueU32(FCID("SPAL"), 1 + ((flags >> 1) & 3), 2);
  const U32 u32Style = data[12];
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), data[13] / 10.0f, 2);
  nvi.fBoatHeading = static_cast<float>((data[14] | data[15] << 8) % 3600) / 10.0f;
  size_t at = NAV_OVERLAY_FUZZ_CONTROL;
  const U32 nRovelos = std::min<U32>(data[16], 4);
  for (U32 i = 0; i < nRovelos; i++) {
    U8 record[NAV_ROVELO_BYTES] = {};
    const size_t n = std::min<size_t>(NAV_ROVELO_BYTES, size > at ? size - at : 0);
    if (n > 0) std::memcpy(record, data + at, n);
    at += n;
    NAV_vRoveloFromBytes(record, &s_aRovelo[i]);
  }
  static U8 s_aTrack[TRACK_RECORD_BYTES];
  std::memset(s_aTrack, 0, sizeof s_aTrack);
  if (size > at) std::memcpy(s_aTrack, data + at, std::min<size_t>(TRACK_RECORD_BYTES, size - at));
  U_NAV_vTrackFromBytes(s_aTrack, &s_track);

  T_NAV_vRenderTrack(&nvi, &s_track, u32Style, data[12] >> 2, (flags & 8) ? TRUE : FALSE, FALSE);
  U32 nPoints = 0, nDrawn = 0;
  T_NAV_vLastTrackCounts(&nPoints, &nDrawn);
  Check(nDrawn <= nPoints && nPoints <= TRACK_MAX_POINTS);
  for (U32 i = 0; i < nRovelos; i++) {
    T_NAV_vRenderRovelo(&nvi, &s_aRovelo[i], TRUE, FALSE);
    // An empty track is not looked at; any other leaves the flag 0 or 1.
    Check(s_aRovelo[i].tHeader.nCount == 0 || s_aRovelo[i].tHeader.u32DisplayedOnChart <= 1);
  }
  // The negation wraps as on the unit (no signed overflow for INT32_MIN).
  const S32 s32Minus = static_cast<S32>(0u - static_cast<U32>(s_s32(data + 7)));
  POINT rel[4] = {{0, 0}, {s_s32(data + 3), s_s32(data + 7)}, {s32Minus, 0}, {0, 0}};
  T_NAV_vRenderPolyLineMM(&nvi, rel, 4, 0xFFFF, 1 + (flags >> 4 & 1), FALSE);
  T_NAV_vRenderBoat(&nvi);
  T_NAV_vRenderNupArrow(&nvi);
  // The move/copy arrow for any direction bits (not a number, infinite, huge).
  float fDirection = 0;
  std::memcpy(&fDirection, data + 3, sizeof fDirection);
  H_DATABASE_bUpdateValueFloat(FCID("IPID"), fDirection, 2);
  Check(T_NAV_u32OffsetArrowIndex(fDirection) < NAV_OFFSET_ARROWS);
  T_NAV_vRenderMoveCopyRoveloOffsetArrow(&nvi, FALSE);
}

std::vector<FuzzSeed> NAV_OVERLAY_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  const std::string none(1, '\0');
  seeds.push_back({"gap-track", Control(12, 0, 0, 0, 0, 2, 20, 900) + none +
                                    TrackBytes({{{-50, 0}, false}, {{0, 0}, false}, {{0, 50}, true}, {{50, 50}, false}})});
  seeds.push_back({"breadcrumbs", Control(25, 45, 1000, 1000, 8, 0, 0, 0) + none +
                                      TrackBytes({{{0, 0}, false}, {{1, 1}, false}, {{5000, 0}, false}, {{5001, 2}, true}})});
  seeds.push_back({"date-line", Control(14, 0, 20038000, 0, 1, 3, 5, 2700) + none +
                                    TrackBytes({{{20037000, 0}, false}, {{-20037000, 100}, false}})});
  std::string rovelos = Control(10, 300, 0, 0, 2, 1, 30, 3550) + std::string(1, '\4');
  rovelos += RoveloBytes(0, 0, 3, 0, 10, true);
  rovelos += RoveloBytes(1, 1, 24, 0, 10, true);
  rovelos += RoveloBytes(352, 1, 25, -1000, 7, true);
  rovelos += RoveloBytes(353, 7, 400, 20038000, 13, false);
  seeds.push_back({"rovelos-0-1-352-353", rovelos});
  return seeds;
}
