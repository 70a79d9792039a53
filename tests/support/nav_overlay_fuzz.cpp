/*
 * Decodes a byte string into a chart view and navigation records, draws them on an in-memory
 * bitmap and traps when a count or flag leaves its range. The set-up runs once before the first
 * pass and brings up the locks, the data store, the font and the palette. A pass reads front to
 * back: control bytes, recorded tracks, an optional item block, then one saved track; past the
 * control bytes, input that runs out reads as zeros. Items fills the stores behind the chart
 * overlay and notes in s_written which slots to free next time. The seed builders go the opposite
 * way, from records to bytes.
 */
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
#include "nav/overlay/t_nav_highway.h"
#include "instruments/nmea/t_nmea.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_route.h"
#include "support/test_bitmap.h"

namespace {

// Traps rather than asserts, so the check survives builds where NDEBUG removes assert.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Works in unsigned arithmetic so that a top byte of 0x80 or more can be shifted into bit 31
// without signed overflow. The bytes FE FF FF FF give -2. The caller must have four readable bytes
// at p.
S32 s_s32(const uint8_t* p) {
  return static_cast<S32>(static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
                          static_cast<U32>(p[3]) << 24);
}

U16 s_aPalette[GR_PALETTE_ENTRIES];
TRACK s_track;
ROVELO s_aRovelo[4];

// Low byte first, the order s_s32 reads back: 0x01020304 is appended as 04 03 02 01.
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

// Packs one recorded track whose points start at x0 and grow by step in x and by 3 in y.
std::string RoveloBytes(U32 count, U32 style, U32 colour, S32 x0, S32 step, bool named) {
  static ROVELO r;
  std::memset(&r, 0, sizeof r);
  r.tHeader.nCount = count;
  r.tHeader.u32Style = style;
  r.tHeader.u32Color = colour;
  if (named) std::memcpy(r.tHeader.sName, "TWELVECHARSX", 12);  // no terminator
  // The header keeps the count as given, even above the capacity of the point array; only the
  // points written here are capped.
  const U32 n = std::min<U32>(count, NAV_MAX_ROVELO_POINTS);
  for (U32 i = 0; i < n; i++) r.aTrackPoints[i] = POINT{x0 + static_cast<S32>(i) * step, static_cast<S32>(i) * 3};
  r.tHeader.ptLowerLeft = POINT{x0, 0};
  // The corner lies one step past the last point: with one point, x0 = 0 and step = 10, the point
  // is (0, 0) and the corner (10, 3).
  r.tHeader.ptUpperRight = POINT{x0 + static_cast<S32>(n) * step, static_cast<S32>(n) * 3};
  // Sized to the full record up front, because the conversion writes straight into the string's
  // buffer.
  std::string s(NAV_ROVELO_BYTES, '\0');
  NAV_vRoveloToBytes(&r, reinterpret_cast<U8*>(s.data()));
  return s;
}

// An item block: three waypoints (one from a peer with icon 200 and a 12-character name), two
// routes (one naming a free slot, one of 60 points), three vessels (one not a number).
std::string ItemBytes(U8 flags) {
  std::string s(1, static_cast<char>(flags));
  s.push_back(3);
  // Appends a slot index, low byte first, and the packed record, the pair that Items takes for
  // each waypoint.
  auto wp = [&](U16 index, S32 x, S32 y, U8 icon, const char* name) {
    s.push_back(static_cast<char>(index & 0xFF));
    s.push_back(static_cast<char>(index >> 8));
    WAYPOINT w{};
    w.u8Status = NAV_KIND_SAVED;
    w.u8Icon = icon;
    w.u32DateTime = 1;
    w.pt = POINT{x, y};
    // Copies no terminator: a shorter name ends in the zeros of w, a name that fills sName has no
    // end mark.
    std::memcpy(w.sName, name, std::min<size_t>(std::strlen(name), sizeof w.sName));
    U8 b[NAV_SLOT_BYTES];
    NAV_vWaypointToBytes(&w, b);
    s.append(reinterpret_cast<const char*>(b), sizeof b);
  };
  wp(0, 10, 10, 3, "A");
  wp(1, 200, -50, 30, "MOB");
  wp(0x1005, -100, 40, 200, "TWELVECHARSX");
  // Both routes store three entries. The second claims 60 points, so its count runs far beyond the
  // entries that were set.
  for (int k = 0; k < 2; k++) {
    ROUTE r{};
    r.nCount = k == 0 ? 3 : 60;
    r.u32DateTime = 5;
    r.anWaypoint[0] = 0;
    r.anWaypoint[1] = k == 0 ? 1 : 77;  // a free slot
    r.anWaypoint[2] = 0x1005;
    U8 b[NAV_ROUTE_BYTES];
    NAV_vRouteToBytes(&r, b);
    s.append(reinterpret_cast<const char*>(b), sizeof b);
  }
  s.push_back(3);
  // The offsets must match those in Items. The numbers are copied as raw bytes, so NaN and
  // infinity arrive unchanged, and the last four bytes, the time last heard, stay zero.
  auto vessel = [&](U32 mmsi, double lat, double lon, double cog, double sog, double tcpa, U8 type, U32 bits, U8 alarm) {
    U8 b[61] = {};
    std::memcpy(b, &mmsi, 4);
    std::memcpy(b + 4, &lat, 8);
    std::memcpy(b + 12, &lon, 8);
    std::memcpy(b + 20, &cog, 8);
    std::memcpy(b + 28, &sog, 8);
    std::memcpy(b + 36, &tcpa, 8);
    b[44] = type;
    std::memcpy(b + 45, "CALLSIGN", 8);
    b[53] = static_cast<U8>(bits);
    b[54] = static_cast<U8>(bits >> 8);
    b[55] = static_cast<U8>(bits >> 16);
    b[56] = alarm;
    s.append(reinterpret_cast<const char*>(b), sizeof b);
  };
  vessel(1, 0.0001, 0.0001, 45, 10, 3, 70, 0x7FFFF, 1);
  vessel(2, 0.0002, -0.0001, __builtin_nan(""), __builtin_inf(), __builtin_nan(""), 52, 0x20, 0);
  vessel(3, __builtin_nan(""), 0, 0, 0, 0, 255, 0, 1);
  return s;
}

std::string TrackBytes(std::initializer_list<std::pair<POINT, bool>> points) {
  static TRACK t;
  // The record is static and shared by all calls, so it is cleared first or points of an earlier
  // seed would remain.
  std::memset(&t, 0, sizeof t);
  for (const auto& p : points) U_NAV_vAddTrackPoint(&t, p.first, 0, p.second ? TRUE : FALSE);
  std::string s(TRACK_RECORD_BYTES, '\0');
  U_NAV_vTrackToBytes(&t, reinterpret_cast<U8*>(s.data()));
  // Trailing zeros are what a shorter input gives anyway.
  const size_t end = s.find_last_not_of('\0');
  // A record of zeros alone has no last non-zero byte and becomes an empty string; otherwise the
  // byte at end is kept, hence the + 1.
  s.resize(end == std::string::npos ? 0 : end + 1);
  return s;
}

// A bounded reader of the item block.
struct Reader {
  const uint8_t* p;
  size_t left;
  // Cannot fail: what the input lacks is filled with zeros. Asking for 28 bytes with 10 left
  // copies 10, leaves 18 zero and sets left to 0, after which each further read gives zeros.
  void Take(void* out, size_t n) {
    const size_t k = std::min(n, left);
    std::memset(out, 0, n);
    if (k > 0) std::memcpy(out, p, k);
    p += k;
    left -= k;
  }
  U8 Byte(void) {
    U8 b = 0;
    Take(&b, 1);
    return b;
  }
};

// The waypoint slots written by the last pass (freed before the next).
std::vector<U32> s_written;

// Replaces the previous item block in the shared stores. Waypoints are loaded before the routes
// because the positions of the navigated route are looked up in them.
void Items(Reader& r) {
  // Each entry holds the bank above bit 12 and the slot below it, so 0x1005 frees slot 5 of bank
  // 1. A slot listed twice is just cleared twice.
  for (U32 u : s_written) T_NAV_TWR_pBank(u >> 12)[u & 0xFFF] = WAYPOINT{};
  s_written.clear();
  for (U32 u = 0; u < 2; u++) *T_NAV_pGetRoute(u) = ROUTE{};
  *T_NAV_pGetCurrentRoute() = ROUTE{};
  // The point count must restart at zero, since the loop below appends to s_ptRoutePoint through
  // it.
  s_nRoutePointUsed = s_nRoutePointTarget = 0;
  T_NMEA_pAisPool()->NumOfTargets = 0;
  // Waypoint slots of any bank: index (2 bytes), then the 28-byte record.
  const U32 nWaypoints = r.Byte() % 33;
  for (U32 i = 0; i < nWaypoints; i++) {
    U8 index[2], record[NAV_SLOT_BYTES];
    r.Take(index, 2);
    r.Take(record, sizeof record);
    // Bits 12 and 13 of the index choose one of four banks, the low 12 bits the slot. Bytes 05 10
    // give bank 1 and slot 5; bits 14 and 15 are ignored. The modulo keeps any slot inside the
    // table.
    const U32 bank = (index[1] >> 4) & 3, slot = (index[0] | (index[1] & 0xF) << 8) % NAV_WAYPOINT_SLOTS;
    NAV_vWaypointFromBytes(record, &T_NAV_TWR_pBank(bank)[slot]);
    // The used range is raised only when the slot lies beyond it, so writing slot 2 after slot 5
    // leaves it covering slot 5.
    if (T_NAV_TWR_nGetMaxUsedWaypointIndex(static_cast<int>(bank)) < static_cast<int>(slot) + 1)
      T_NAV_TWR_vSetMaxUsedWaypointIndex(static_cast<int>(bank), static_cast<S32>(slot) + 1);
    s_written.push_back(bank << 12 | slot);
  }
  // Two routes (any counts and slots); the first is also the route being navigated.
  for (U32 u = 0; u < 2; u++) {
    U8 record[NAV_ROUTE_BYTES];
    r.Take(record, sizeof record);
    NAV_vRouteFromBytes(record, T_NAV_pGetRoute(u));
  }
  const ROUTE* r0 = T_NAV_pGetRoute(0);
  *T_NAV_pGetCurrentRoute() = *r0;
  // The count comes from the input and may exceed the array, so it is capped before the entries
  // are read.
  const U32 n = std::min<U32>(r0->nCount, NAV_MAX_ROUTE_POINTS);
  for (U32 i = 0; i < n; i++) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(r0->anWaypoint[i]);
    // An entry without a waypoint still adds a point, (0, 0), so that point i keeps matching route
    // entry i.
    s_ptRoutePoint[s_nRoutePointUsed++] = w != nullptr ? w->pt : POINT{0, 0};
  }
  // The target is the second point, the end of the first leg; a route of zero or one point has no
  // leg and uses 0.
  s_nRoutePointTarget = s_nRoutePointUsed > 1 ? 1 : 0;
  // AIS vessels: 4 MMSI, 8 latitude, 8 longitude, 8 course, 8 speed, 8 TCPA, 1 type, 8 call sign,
  // 3 validity bits (19 used), 1 alarm, 4 last heard: 61 bytes each.
  AISPOOL* pool = T_NMEA_pAisPool();
  // Capped to the pool's capacity, as the count byte can be up to 255. Vessels past the end of the
  // input are still added, filled with zeros.
  const U32 nVessels = std::min<U32>(r.Byte(), AIS_POOL_TARGETS);
  for (U32 i = 0; i < nVessels; i++) {
    ais_DeviceInfo& d = pool->TargetStruct[i];
    d = ais_DeviceInfo{};
    U8 b[61];
    r.Take(b, sizeof b);
    aisTargetINFO& a = d.aisInfo;
    a.validTarget = 1;
    std::memcpy(&a.MMSI, b, 4);
    std::memcpy(&a.Latitude, b + 4, 8);
    std::memcpy(&a.Longitude, b + 12, 8);
    std::memcpy(&a.Cog, b + 20, 8);
    std::memcpy(&a.Sog, b + 28, 8);
    std::memcpy(&a.TCPA, b + 36, 8);
    a.ShipType = b[44];
    std::memcpy(a.CallSign, b + 45, AIS_CALLSIGN_SIZE);  // maybe without its end
    const U32 bits = b[53] | b[54] << 8 | b[55] << 16;
    // Spreads the packed bits over one flag each: 0x20 sets validityFlag[5] alone.
    for (U32 k = 0; k < LAST_VALFLAG_INDEX; k++) a.validityFlag[k] = (bits >> k) & 1;
    d.bAisAlarmActive = b[56] & 1;
    std::memcpy(&d.ReceiveLastTime, b + 57, 4);
  }
  // Published last, once each counted entry has been filled.
  pool->NumOfTargets = nVessels;
}

// The first written slot (the target and grid waypoint), 0xFFFF when none.
U32 n0(void) { return s_written.empty() ? 0xFFFF : s_written.front(); }

}  // namespace

void NAV_OVERLAY_FUZZ_vSetUp(void) {
  static bool setUp = false;
  // Later calls return at once, so each caller may call this without starting the services twice.
  if (setUp) return;
  setUp = true;
  MUTEX_Init();
  SEMA_Init();
  H_DATABASE_vInit();
  G_TRUETYPE_bInit();  // the recorded tracks' names are drawn
  // Repeats the index in both bytes, for example 0x1212 for entry 18, so the first 256 entries all
  // differ.
  for (int i = 0; i < GR_PALETTE_ENTRIES; i++) s_aPalette[i] = static_cast<U16>(i * 257);
  gr_SetColorPalette(s_aPalette, GR_PALETTE_ENTRIES);
}

// Decodes the whole input before the first drawing call. The view lives on the stack, while the
// data store, the item stores and the static records outlast the pass and are set again from the
// next input.
void NAV_OVERLAY_FUZZ_vRun(const uint8_t* data, size_t size) {
  // The fixed reads below go up to data[16], so anything shorter is ignored.
  if (size < NAV_OVERLAY_FUZZ_CONTROL) return;
  // Both sides are multiples of 4 from 16 to 416, so the bitmap is never empty and stays small.
  const S32 w = 16 + (data[9] % 101) * 4, h = 16 + (data[10] % 101) * 4;
  // Half a word per pixel and one spare: 16 by 16 pixels take 129 words. The vector must outlive
  // the bitmap laid over it.
  std::vector<U32> store(static_cast<size_t>(w * h / 2 + 1));
  BITMAP bitmap{};
  TEST_vBitmapOver(&bitmap, &store, w, h);
  NAV_VIEW_INFO nvi{};
  nvi.pBitmap = &bitmap;
  gr_InitGC(&nvi.GrContext, PIXELDIM{w, h}, bitmap.pBuffer);
  gr_SetClipArea(&nvi.GrContext, 0, 0, w, h);
  nvi.nChartScale = data[0] % 26;
  // The floor of 3 limits the shift to 29, so the result fits a signed 32-bit value; scale 0 would
  // otherwise shift by 32, which is undefined. Scale 12 gives 1 << 20, scale 25 gives 128.
  nvi.nPixelsPerMMM = static_cast<S32>(1u << (32 - std::max(nvi.nChartScale, 3)));
  nvi.nChartRotation = (data[1] | data[2] << 8) % 360;
  gr_ResetRotationContext(&nvi.RotContext);
  gr_SetRotationAngle(&nvi.RotContext, nvi.nChartRotation);
  // x may be any 32-bit value, while the remainder holds y within 15433198 on either side of zero.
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
  // Tenths of a degree, wrapped to 0 to 359.9: the value 3700 becomes 10.0.
  nvi.fBoatHeading = static_cast<float>((data[14] | data[15] << 8) % 3600) / 10.0f;
  size_t at = NAV_OVERLAY_FUZZ_CONTROL;
  const U32 nRovelos = std::min<U32>(data[16], 4);
  for (U32 i = 0; i < nRovelos; i++) {
    U8 record[NAV_ROVELO_BYTES] = {};
    // n shrinks to what is left, so at never passes size; a cut record keeps zeros in its tail.
    const size_t n = std::min<size_t>(NAV_ROVELO_BYTES, size > at ? size - at : 0);
    if (n > 0) std::memcpy(record, data + at, n);
    at += n;
    NAV_vRoveloFromBytes(record, &s_aRovelo[i]);
  }
  Reader items{data + std::min(at, size), size > at ? size - at : 0};
  const U8 itemFlags = items.Byte();
  if (itemFlags & 1) Items(items);
  // Whatever the reader consumed, one flag byte or a whole block, the saved track starts right
  // behind it.
  at = size - items.left;
  static U8 s_aTrack[TRACK_RECORD_BYTES];
  // The buffer is static, so without this a shorter input would pick up the tail of the previous
  // track.
  std::memset(s_aTrack, 0, sizeof s_aTrack);
  if (size > at) std::memcpy(s_aTrack, data + at, std::min<size_t>(TRACK_RECORD_BYTES, size - at));
  U_NAV_vTrackFromBytes(s_aTrack, &s_track);

  T_NAV_vRenderTrack(&nvi, &s_track, u32Style, data[12] >> 2, (flags & 8) ? TRUE : FALSE, FALSE);
  U32 nPoints = 0, nDrawn = 0;
  T_NAV_vLastTrackCounts(&nPoints, &nDrawn);
  // The renderer's own counters must agree: no more points drawn than looked at, and no more
  // looked at than a track can hold.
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
  // Takes the four bytes of the centre's x as a float bit by bit, which is how patterns such as
  // NaN get through.
  std::memcpy(&fDirection, data + 3, sizeof fDirection);
  H_DATABASE_bUpdateValueFloat(FCID("IPID"), fDirection, 2);
  Check(T_NAV_u32OffsetArrowIndex(fDirection) < NAV_OFFSET_ARROWS);
  T_NAV_vRenderMoveCopyRoveloOffsetArrow(&nvi, FALSE);
  if (itemFlags & 1) {
    // The whole chart overlay over the items, then the perspective overlay and its compass.
    const bool bDeclutter = (itemFlags & 2) != 0;
    H_DATABASE_bUpdateValueBoolean(FCID("SNWD"), bDeclutter ? TRUE : FALSE, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("SNWP"), (itemFlags & 4) ? TRUE : FALSE, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("SLBL"), TRUE, 2);
    H_DATABASE_bUpdateValueS32(FCID("STCL"), (itemFlags & 8) ? 0 : 300, 2);
    // The first slot loaded serves as both target and grid waypoint; with no waypoints both become
    // 0xFFFF.
    H_DATABASE_bUpdateValueU32(FCID("ITWP"), n0(), 2);
    H_DATABASE_bUpdateValueU32(FCID("IGWP"), n0(), 2);
    H_DATABASE_bUpdateValueFloat(FCID("SNGA"), static_cast<float>(data[1]), 2);
    H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, 2);
    H_DATABASE_bUpdateValueFloat(FCID("SNAA"), 50, 2);
    H_DATABASE_bUpdateValueFloat(FCID("SNAO"), 50, 2);
    H_DATABASE_bUpdateValueFloat(FCID("CNDA"), 30, 2);
    // Puts the boat's stored position at the view's centre, in line with ptBoatMM.
    H_DATABASE_bUpdateValueS32(FCID("IDLT"), nvi.ptCenterMM.y, 2);
    H_DATABASE_bUpdateValueS32(FCID("IDLN"), nvi.ptCenterMM.x, 2);
    T_NAV_vDrawChartOverlay(&nvi, TRUE, FALSE);
    // Taken as unsigned before the remainder, so the offset stays within 1 to 2000000 even for
    // negative input.
    nvi.nEyeOffsetMM = 1 + static_cast<S32>(static_cast<U32>(s_s32(data + 3)) % 2000000);
    T_NAV_vDrawHighwayOverlay(&nvi);
    T_NAV_vDrawHighwayCompass(&nvi);
  }
}

std::vector<FuzzSeed> NAV_OVERLAY_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  const std::string none(1, '\0');
  seeds.push_back({"gap-track", Control(12, 0, 0, 0, 0, 2, 20, 900) + none + none +
                                    TrackBytes({{{-50, 0}, false}, {{0, 0}, false}, {{0, 50}, true}, {{50, 50}, false}})});
  seeds.push_back({"breadcrumbs", Control(25, 45, 1000, 1000, 8, 0, 0, 0) + none + none +
                                      TrackBytes({{{0, 0}, false}, {{1, 1}, false}, {{5000, 0}, false}, {{5001, 2}, true}})});
  // The two x values have opposite signs and differ by 40,074,000 when subtracted directly.
  seeds.push_back({"date-line", Control(14, 0, 20038000, 0, 1, 3, 5, 2700) + none + none +
                                    TrackBytes({{{20037000, 0}, false}, {{-20037000, 100}, false}})});
  std::string rovelos = Control(10, 300, 0, 0, 2, 1, 30, 3550) + std::string(1, '\4');
  rovelos += RoveloBytes(0, 0, 3, 0, 10, true);
  rovelos += RoveloBytes(1, 1, 24, 0, 10, true);
  rovelos += RoveloBytes(352, 1, 25, -1000, 7, true);
  rovelos += RoveloBytes(353, 7, 400, 20038000, 13, false);
  seeds.push_back({"rovelos-0-1-352-353", rovelos});
  seeds.push_back({"items", Control(12, 30, 0, 0, 2, 0, 10, 450) + none + ItemBytes(3)});
  seeds.push_back({"items-decluttered", Control(16, 0, 100, -100, 1, 0, 0, 0) + none + ItemBytes(7)});
  return seeds;
}
