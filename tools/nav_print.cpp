/*
 * Turns navigation records into text lines on a caller-supplied stream, each opening with a letter
 * that tells the record kind. The table printer walks the four tables, drops entries it takes as
 * empty and hands the rest to the per-record printers, which can also be called alone. Names pass
 * through one hex helper, so odd bytes or spaces in them cannot break the line format. Nothing is
 * kept between calls, and no write result is checked here.
 */
#include "nav_print.h"

#include <string>

namespace {

// Converts the whole field, zero bytes included, so the output is always twice the field size. The
// cast to U8 stops a negative char from being sign-extended: byte 0xE9 gives "e9", not the leading
// digits of "ffffffe9".
std::string s_hex(const char* field, size_t size) {
  std::string out;
  char two[3];
  for (size_t i = 0; i < size; i++) {
    std::snprintf(two, sizeof two, "%02x", static_cast<U8>(field[i]));
    out += two;
  }
  return out;
}

}  // namespace

void NAV_PRINT_vTrackPoints(FILE* out, TRACK* pTrack, int n) {
  // The scan position lives here and is handed back on each call, so it must start at zero and
  // stay untouched inside the loop.
  U16 iterator = 0;
  POINT pt = {};
  U16 depth = 0;
  int i = 0;
  // The index counts gap points too, so numbering stays continuous across a gap.
  for (TRACKPOINT_TYPE type; (type = U_NAV_eScanTrack(pTrack, &iterator, &pt, &depth)) != TRACKPOINT_INVALID; i++) {
    const char* gap = type == TRACKPOINT_GAP ? " gap" : "";
    if (n < 0) std::fprintf(out, "J %d %d %d %u%s\n", i, pt.x, pt.y, depth, gap);
    else std::fprintf(out, "P %d %d %d %d %u%s\n", n, i, pt.x, pt.y, depth, gap);
  }
}

void NAV_PRINT_vSlot(FILE* out, const WAYPOINT& w, U32 u32Number) {
  U8 bytes[NAV_SLOT_BYTES];
  NAV_vWaypointToBytes(&w, bytes);
  bool any = false;
  // Emptiness is judged on the record's byte form; a single non-zero byte is enough to get the
  // slot printed.
  for (U8 b : bytes) any = any || b != 0;
  if (!any) return;
  const U32 s = u32Number;
  // The status selects which layout the same slot is read through; any other value falls to the W
  // line, which shows it as kind.
  if (w.u8Status == NAV_KIND_GROUP_HEADER) {
    const GROUP_HEADER g = NAV_GroupHeaderOf(&w);
    std::fprintf(out, "G %u hide=%u ns=%u icon=%u depth=%u date=%u parent=%04x first=%04x name=%s\n", s, g.bHide,
                 g.bWpNotShared, g.u8Icon, g.u16Depth, g.u32DateTime, g.u16ParentIndex, g.u16FirstBodyIndex,
                 s_hex(g.sName, sizeof g.sName).c_str());
  } else if (w.u8Status == NAV_KIND_GROUP_BODY) {
    const GROUP_BODY b = NAV_GroupBodyOf(&w);
    std::string items;
    char link[8];
    for (int i = 0; i < 12; i++) {
      // Only the first link goes without a comma, giving "0001,0002". All twelve are printed, used
      // or not.
      std::snprintf(link, sizeof link, i ? ",%04x" : "%04x", b.u16Item[i]);
      items += link;
    }
    std::fprintf(out, "B %u ns=%u next=%04x items=%s\n", s, b.bWpNotShared, b.u16NextIndex, items.c_str());
  } else {
    std::fprintf(out, "W %u kind=%u hide=%u ns=%u icon=%u depth=%u date=%u x=%d y=%d name=%s\n", s, w.u8Status, w.bHide,
                 w.bWpNotShared, w.u8Icon, w.u16Depth, w.u32DateTime, w.pt.x, w.pt.y,
                 s_hex(w.sName, sizeof w.sName).c_str());
  }
}

void NAV_PRINT_vRoute(FILE* out, const ROUTE& r, U32 n) {
  std::string points;
  char link[8];
  // The limit keeps the loop inside the point array, while count= still shows the stored number,
  // so it can exceed the points listed.
  const U32 count = r.nCount < NAV_MAX_ROUTE_POINTS ? r.nCount : NAV_MAX_ROUTE_POINTS;
  for (U32 i = 0; i < count; i++) {
    std::snprintf(link, sizeof link, i ? ",%04x" : "%04x", r.anWaypoint[i]);
    points += link;
  }
  std::fprintf(out, "R %u count=%u hide=%u ns=%u date=%u name=%s points=%s\n", n, static_cast<U32>(r.nCount), r.bHide,
               r.bRtNotShared, r.u32DateTime, s_hex(r.sName, sizeof r.sName).c_str(), points.c_str());
}

void NAV_PRINT_vTrackHeader(FILE* out, const TRACK_HEADER& h, U32 n) {
  std::fprintf(out, "T %u count=%u first=%u date=%u start=%d,%d last=%d,%d ll=%d,%d ur=%d,%d name=%s\n", n, h.u16Count,
               h.u16FirstDelta, h.u32DateTime, h.ptFirst.x, h.ptFirst.y, h.ptLast.x, h.ptLast.y, h.ptLowerLeft.x,
               h.ptLowerLeft.y, h.ptUpperRight.x, h.ptUpperRight.y, s_hex(h.sName, sizeof h.sName).c_str());
}

void NAV_PRINT_vRovelo(FILE* out, const ROVELO& r, U32 n, BOOLEAN bPoints) {
  const ROVELO_HEADER& h = r.tHeader;
  std::fprintf(out,
               "V %u count=%u date=%u name=%s uid=%016llx visible=%u style=%u color=%u length=%u ll=%d,%d ur=%d,%d\n", n,
               h.nCount, h.u32DateTime, s_hex(h.sName, sizeof h.sName).c_str(),
               static_cast<unsigned long long>(h.u64UID), h.u32Visible, h.u32Style, h.u32Color, h.u32TotalLengthFt,
               h.ptLowerLeft.x, h.ptLowerLeft.y, h.ptUpperRight.x, h.ptUpperRight.y);
  if (bPoints) {
    // Bounded like the route points; the V line keeps the stored count.
    const U32 count = h.nCount < NAV_MAX_ROVELO_POINTS ? h.nCount : NAV_MAX_ROVELO_POINTS;
    for (U32 i = 0; i < count; i++) std::fprintf(out, "Q %u %u %d %d\n", n, i, r.aTrackPoints[i].x, r.aTrackPoints[i].y);
  }
}

void NAV_PRINT_vTables(FILE* out, const NAV_PRINT_TABLES& t, BOOLEAN bPoints, TRACK* (*pfnLoadTrack)(U32 n),
                       void (*pfnReleaseTrack)(void)) {
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) NAV_PRINT_vSlot(out, t.pWaypoint[s], s);
  for (U32 n = 0; n < NAV_MAX_ROUTES; n++) {
    const ROUTE& r = t.pRoute[n];
    // A route with no points but a date is still printed.
    if (r.nCount == 0 && r.u32DateTime == 0) continue;
    NAV_PRINT_vRoute(out, r, n);
  }
  for (U32 n = 0; n < NAV_MAX_TRACKS; n++) {
    const TRACK_HEADER& h = t.pTrackHeader[n];
    if (h.u16Count == 0) continue;
    NAV_PRINT_vTrackHeader(out, h, n);
    if (pfnLoadTrack != nullptr) {
      // Each track is released before the next is loaded, so a loader may reuse one buffer.
      TRACK* pTrack = pfnLoadTrack(n);
      NAV_PRINT_vTrackPoints(out, pTrack, static_cast<int>(n));
      if (pfnReleaseTrack != nullptr) pfnReleaseTrack();
    }
  }
  for (U32 n = 0; n < NAV_MAX_ROVELOS; n++) {
    if (t.pRovelo[n].tHeader.nCount == 0) continue;
    NAV_PRINT_vRovelo(out, t.pRovelo[n], n, bPoints);
  }
}
