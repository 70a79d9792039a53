/*
 * Builds the starting inputs of the navigation fuzz targets, each a name and a byte string in the
 * order its target reads it. Small helpers write single records, little-endian for stored data and
 * big-endian for the sync record, and one composer per target puts counts, records and key steps
 * around them. The public functions fill these with sound stores and with damaged ones: loops,
 * counts out of range, cut records. Nothing is kept between calls, but TEST_NavMultiSelectSeeds
 * cuts its store out of a seed of TEST_NavTreeOpsSeeds and so depends on that list's order.
 */
#include "support/nav_fuzz_seeds.h"

#include "support/navgen.h"

#include <zlib.h>

#include <cstring>

namespace {

std::string s_text(const navgen::Bytes& b) { return std::string(b.begin(), b.end()); }

// One byte goes before the file. Its low two bits give the folder: 0 waypoints, 1 routes, 2
// tracks, 3 rovelos. The track seed for index 5 adds 4 * 5 and so writes 22.
FuzzSeed s_record(const char* name, U8 folder, const navgen::Bytes& file) {
  return FuzzSeed{name, std::string(1, static_cast<char>(folder)) + s_text(file)};
}

}  // namespace

std::vector<FuzzSeed> TEST_NavChangeSeeds(void) {
  // The number after "end" counts the lines between the first and the last, which wrong_count
  // breaks with 7 after one line. In numbers, 4294967299 is 2^32 + 3 and would turn into 3 if it
  // were cut to 32 bits. Waypoint 3000 and route 50 are each one past the last index.
  return {
      {"mark", "tolvin nav change 1\nwpts 3 save\nwpts 1 save\nend 2\n"},
      {"delete", "tolvin nav change 1\nwpts 1 save\nwpts 9 delete\nroutes 4 delete\ntracks 2 delete\nrovelos 49 save\nend 5\n"},
      {"no_end", "tolvin nav change 1\nwpts 3 save\n"},
      {"wrong_count", "tolvin nav change 1\nwpts 3 save\nend 7\n"},
      {"out_of_range", "tolvin nav change 1\nwpts 3000 save\nroutes 50 delete\nend 2\n"},
      {"other_folder", "tolvin nav change 1\n../wpts 3 save\ncr_track 1 delete\nend 2\n"},
      {"numbers", "tolvin nav change 1\nwpts -1 save\nwpts 4294967299 save\nend 2\n"},
  };
}

std::vector<FuzzSeed> TEST_NavFlashScanSeeds(void) {
  using navgen::File;
  // A body is a status, a zero byte, the next link and twelve items, 28 bytes like a waypoint.
  // Here only the first item is used; 0xFFFF marks the end of the chain and the empty places.
  navgen::Bytes groupBody = {0x91, 0x00, 0xFF, 0xFF};
  for (int i = 0; i < 12; i++) navgen::Put16(groupBody, i == 0 ? 0x0003 : 0xFFFF);
  navgen::Bytes cut = File(147984, 2, 3, 7, navgen::Waypoint(1, 5, 250, 9, 1000, -2000, "CUT"));
  // Thirty bytes end the file inside the 28-byte record, since the leading word and the header
  // come before it.
  cut.resize(30);
  // Some seeds disagree with themselves on purpose: a rovelo record in the waypoint folder, a
  // route that counts 0x3FFFFFFF points and lists none, a track that counts 60,000 points without
  // any, and a leading word one higher than in the others.
  return {
      s_record("waypoint", 0, File(147984, 2, 3, 0, navgen::Waypoint(1, 5, 250, 1700000000, 1000, -2000, "HOME"))),
      s_record("keepfix_v2", 0, File(147984, 2, 2, 12, navgen::Waypoint(1, 31, 0, 5, 0, 0, "KF007"))),
      s_record("group_body", 0, File(147984, 2, 3, 2999, groupBody)),
      s_record("cut_waypoint", 0, cut),
      s_record("rovelo_in_wpts", 0, File(147984, 4, 1, 3, navgen::Rovelo(1, 1, "R", 0, {{1, 1}}))),
      s_record("route", 1, File(147984, 3, 3, 49, navgen::Route(3, false, true, 1, "R1", {0, 1, 4096}))),
      s_record("route_count", 1, File(147984, 3, 3, 4, navgen::Route(0x3FFFFFFF, true, false, 1, "BIG", {}))),
      s_record("track", 2 + 4 * 5,
               File(147984, 1, 3, 5,
                    navgen::Track(4, 0, 9, 0, 0, 30, 30, 0, 0, 30, 30, "T5",
                                  {{10, 10, 1}, {0x7FFF, 0x7FFF, 0}, {-0x8000, -0x8000, 0}, {20, 20, 2}}))),
      s_record("track_bad_count", 2, File(147984, 1, 3, 0, navgen::Track(60000, 21834, 9, 0, 0, 0, 0, 0, 0, 0, 0, "X", {}))),
      s_record("rovelo", 3, File(147984, 4, 1, 0, navgen::Rovelo(2, 12, "ABCDEFGHIJKLMN", 0, {{7, 8}, {9, 10}}))),
      s_record("bad_word", 3, File(147985, 4, 1, 0, navgen::Rovelo(1, 1, "W", 0, {}))),
  };
}

std::vector<FuzzSeed> TEST_NavJournalSeeds(void) {
  // A gap is two steps in a row, both values 0x7FFF and then both -0x8000; lone_marker has only
  // the first of them. out_of_world starts one unit beyond edge_of_world. The tail of partial_tail
  // is built with its length, as the zero byte in it would end a plain C string.
  return {
      {"base_only", s_text(navgen::Journal(100, 200, 0, {}))},
      {"steps", s_text(navgen::Journal(100, 200, 0, {{1, -1, 5}, {30, 40, 6}, {-7, 0, 0}}))},
      {"gap_start", s_text(navgen::Journal(500, 600, 9, {{0x7FFF, 0x7FFF, 9}, {-0x8000, -0x8000, 9}, {1, 1, 9}, {2, 2, 3}}))},
      {"gap_inside", s_text(navgen::Journal(0, 0, 0, {{5, 5, 1}, {0x7FFF, 0x7FFF, 0}, {-0x8000, -0x8000, 0}, {9, 9, 2}}))},
      {"lone_marker", s_text(navgen::Journal(0, 0, 0, {{0x7FFF, 0x7FFF, 1}, {1, 2, 3}}))},
      {"edge_of_world", s_text(navgen::Journal(20038300, 15433198, 0, {{32767, 32767, 1}, {32767, 32767, 1}}))},
      {"out_of_world", s_text(navgen::Journal(20038301, 0, 0, {{1, 1, 1}}))},
      {"partial_tail", s_text(navgen::Journal(3, 4, 0, {{1, 1, 1}})) + std::string("\x01\x00\x02", 3)},
  };
}

namespace {

// A group header in 28 bytes: 4 of status and flags, 4 zero, the parent, the first body and two
// zero fields, then the 12-byte name. The root has parent 0xFFFF.
navgen::Bytes s_head(U8 status, U16 parent, U16 first, const std::string& name) {
  navgen::Bytes b = {status, 1, 0, 0};
  navgen::Put32(b, 0);
  navgen::Put16(b, parent);
  navgen::Put16(b, 0);
  navgen::Put16(b, first);
  navgen::Put16(b, 0);
  navgen::PutName(b, name, 12);
  return b;
}

// items is taken by value because it is resized: a short list is filled with 0xFFFF and anything
// after the twelfth entry is dropped, so a body is 28 bytes whatever the caller passes.
navgen::Bytes s_body(U8 status, U16 next, std::vector<U16> items) {
  navgen::Bytes b = {status, 0};
  navgen::Put16(b, next);
  items.resize(12, 0xFFFF);
  for (U16 i : items) navgen::Put16(b, i);
  return b;
}

// The route count byte, the routes, then the slots.
FuzzSeed s_tree(const char* name, const std::vector<navgen::Bytes>& routes, const std::vector<navgen::Bytes>& slots) {
  // The route count is a single byte, so at most 255 routes fit. The slots have no count and run
  // to the end of the input.
  std::string bytes(1, static_cast<char>(routes.size()));
  for (const navgen::Bytes& r : routes) bytes += s_text(r);
  for (const navgen::Bytes& sl : slots) bytes += s_text(sl);
  return FuzzSeed{name, bytes};
}

}  // namespace

std::vector<FuzzSeed> TEST_NavGroupTreeSeeds(void) {
  const navgen::Bytes wp = navgen::Waypoint(1, 0, 0, 5, 10, 10, "W");
  const navgen::Bytes free(28, 0);
  std::vector<navgen::Bytes> full = {s_head(0x10, 0xFFFF, 0xC001, "Home")};
  // Bodies fill slots 1 to 39, each linked to the next: body 1 points to 0xC002, and body 39 ends
  // with 0xCFFF. Each lists slots 40 to 51, so the same twelve waypoints appear 39 times.
  for (U16 b = 1; b < 40; b++) {
    std::vector<U16> items;
    for (U16 i = 0; i < 12; i++) items.push_back(static_cast<U16>(40 + i));
    full.push_back(s_body(0x11, b + 1 < 40 ? static_cast<U16>(0xC000 + b + 1) : 0xCFFF, items));
  }
  // These have to follow the 40 slots above, because the bodies name them by position, 40 to 51.
  for (int i = 0; i < 12; i++) full.push_back(wp);
  // A slot's place in the list is its index, so adding one shifts every link after it. In loop,
  // bodies 1 and 2 point at each other and group A lists itself and the root. self_body is its own
  // next body, and chain_into_waypoint continues into slot 2, which holds a waypoint.
  return {
      s_tree("fresh", {}, {s_head(0x10, 0xFFFF, 0xC001, "Home"), s_body(0x11, 0xCFFF, {2}), wp}),
      s_tree("nested", {navgen::Route(2, false, false, 3, "R", {5, 6})},
             {s_head(0x10, 0xFFFF, 0xC001, "Home"), s_body(0x11, 0xFFFF, {0xC002, 0x8800}), s_head(0x10, 0xC000, 0xC003, "A"),
              s_body(0x11, 0xFFFF, {0xC004, 5}), s_head(0x10, 0xC002, 0xC005, "B"), s_body(0x11, 0xFFFF, {6}), wp}),
      s_tree("full_chains", {}, full),
      s_tree("loop", {},
             {s_head(0x10, 0xFFFF, 0xC001, "Home"), s_body(0x11, 0xC002, {0xC003, 5}), s_body(0x11, 0xC001, {5}),
              s_head(0x10, 0xC000, 0xC004, "A"), s_body(0x11, 0xFFFF, {0xC003, 0xC000}), wp, free}),
      s_tree("self_body", {}, {s_head(0x10, 0xFFFF, 0xC001, "Home"), s_body(0x11, 0xC001, {2}), wp}),
      s_tree("chain_into_waypoint", {}, {s_head(0x10, 0xFFFF, 0xC001, "Home"), s_body(0x11, 0xC002, {2}), wp, free}),
  };
}

namespace {

// The sync record is big-endian, so it has writers of its own next to navgen's little-endian ones:
// 0xC001 becomes C0 01.
void s_be16(navgen::Bytes& b, U16 v) {
  b.push_back(static_cast<U8>(v >> 8));
  b.push_back(static_cast<U8>(v));
}
void s_be32(navgen::Bytes& b, U32 v) {
  for (int i = 3; i >= 0; i--) b.push_back(static_cast<U8>(v >> (8 * i)));
}
// Pads with zeros or cuts to size. A name that fills the field has no terminator.
void s_name(navgen::Bytes& b, const std::string& name, size_t size) {
  for (size_t i = 0; i < size; i++) b.push_back(i < name.size() ? static_cast<U8>(name[i]) : 0);
}
// The same 28-byte slot as navgen::Waypoint writes, in the other byte order; negative coordinates
// go through U32 and keep their two's complement bits.
navgen::Bytes s_beWaypoint(U32 date, S32 x, S32 y, const std::string& name) {
  navgen::Bytes b = {1, 0};
  s_be16(b, 0);
  s_be32(b, date);
  s_be32(b, static_cast<U32>(x));
  s_be32(b, static_cast<U32>(y));
  s_name(b, name, 12);
  return b;
}
navgen::Bytes s_beHeader(U16 parent, U16 first, const std::string& name) {
  navgen::Bytes b = {0x10, 1};
  s_be16(b, 0);
  s_be32(b, 0);
  s_be16(b, parent);
  s_be16(b, 0);
  s_be16(b, first);
  s_be16(b, 0);
  s_name(b, name, 12);
  return b;
}
navgen::Bytes s_beBody(U16 next, std::vector<U16> items) {
  navgen::Bytes b = {0x11, 0};
  s_be16(b, next);
  items.resize(12, 0xFFFF);
  for (U16 i : items) s_be16(b, i);
  return b;
}
// The count is written as given and not taken from points, so a seed can claim more than it holds.
// Fifty points are written each time, which makes every route 4 + 4 + 20 + 100 = 128 bytes.
navgen::Bytes s_beRoute(U32 count, U32 date, const std::vector<U16>& points) {
  navgen::Bytes b;
  s_be32(b, count);
  s_be32(b, date);
  s_name(b, "R", 20);
  for (size_t i = 0; i < 50; i++) s_be16(b, i < points.size() ? points[i] : 0);
  return b;
}
// The record: CRC-32 of the payload, W, R, two zero words, the payload.
FuzzSeed s_sync(const char* name, const std::vector<navgen::Bytes>& slots, const std::vector<navgen::Bytes>& routes,
                int extraBytes = 0) {
  navgen::Bytes payload;
  for (const navgen::Bytes& sl : slots) payload.insert(payload.end(), sl.begin(), sl.end());
  for (const navgen::Bytes& r : routes) payload.insert(payload.end(), r.begin(), r.end());
  navgen::Bytes record;
  // The sum covers the payload only, and the inner call gives zlib's start value. With no slots
  // and no routes it is 0 and the record is just its 12 leading bytes.
  s_be32(record, static_cast<U32>(crc32(crc32(0L, Z_NULL, 0), payload.data(), static_cast<uInt>(payload.size()))));
  s_be16(record, static_cast<U16>(slots.size()));
  s_be16(record, static_cast<U16>(routes.size()));
  s_be32(record, 0);
  record.insert(record.end(), payload.begin(), payload.end());
  // extraBytes changes the length after the CRC and the counts are written, so both still describe
  // the full payload. With -1 the last byte is missing. The sum is done in int so that a negative
  // value works.
  record.resize(static_cast<size_t>(static_cast<int>(record.size()) + extraBytes), 0);
  return FuzzSeed{name, s_text(record)};
}

}  // namespace

std::vector<FuzzSeed> TEST_NavSyncRecordSeeds(void) {
  const navgen::Bytes root = s_beHeader(0xFFFF, 0xC001, "Home");
  const navgen::Bytes wp = s_beWaypoint(5, 10, -10, "W");
  // loop gives the root's body itself as the next one. route_count_too_big has a correct CRC and
  // length, so only the count inside the route is wrong.
  return {
      s_sync("empty", {}, {}),
      s_sync("tree_and_route", {root, s_beBody(0xCFFF, {2, 0x8800}), wp}, {s_beRoute(1, 3, {2})}),
      s_sync("nested", {root, s_beBody(0xCFFF, {0xC002}), s_beHeader(0xC000, 0xC003, "A"), s_beBody(0xFFFF, {4}), wp}, {}),
      s_sync("loop", {root, s_beBody(0xC001, {2}), wp}, {}),
      s_sync("route_count_too_big", {root, s_beBody(0xCFFF, {})}, {s_beRoute(0x3FFFFFFF, 3, {})}),
      s_sync("length_short", {root, s_beBody(0xCFFF, {2}), wp}, {}, -1),
  };
}

namespace {

// The data manager's input: route and track counts, the routes, the track headers, the slot
// count (little-endian), the slots, then (key, direction) pairs. Keys: 0 to 3 the cursor (the
// direction byte: 0 up, 1 down, 2 right, 3 left), 4 EXIT, 5 ZOOM IN, 6 ZOOM OUT, 7 MARK, 8 GO
// TO, 9 INFO, 10 MENU; bit 7 of the direction byte runs a one-second tick after the key.
FuzzSeed s_manager(const char* name, const std::vector<navgen::Bytes>& routes, const std::vector<navgen::Bytes>& tracks,
                   const std::vector<navgen::Bytes>& slots, const std::string& keys) {
  // Route and track counts are one byte each, so neither may pass 255; the slot count further down
  // takes two.
  std::string bytes;
  bytes += static_cast<char>(routes.size());
  bytes += static_cast<char>(tracks.size());
  for (const navgen::Bytes& r : routes) bytes += s_text(r);
  for (const navgen::Bytes& t : tracks) bytes += s_text(t).substr(0, 60);  // the header only
  // Low byte first: 3,000 slots are written as B8 0B.
  bytes += static_cast<char>(slots.size() & 0xFF);
  bytes += static_cast<char>(slots.size() >> 8);
  for (const navgen::Bytes& sl : slots) bytes += s_text(sl);
  std::string k;
  for (char c : keys) {
    switch (c) {
      // Each pair is built with an explicit length, because a literal that starts with a zero byte
      // would otherwise give an empty string.
      case 'u': k += std::string("\x00\x00", 2); break;
      case 'd': k += std::string("\x00\x01", 2); break;
      case 'r': k += std::string("\x00\x02", 2); break;
      case 'l': k += std::string("\x00\x03", 2); break;
      case 'x': k += std::string("\x04\x00", 2); break;
      case 'i': k += std::string("\x05\x00", 2); break;
      case 'o': k += std::string("\x06\x00", 2); break;
      // MARK is the one key here that sets bit 7 of the direction byte, so a one-second tick
      // follows it.
      case 'm': k += std::string("\x07\x80", 2); break;
      case 'g': k += std::string("\x08\x00", 2); break;
      default: break;
    }
  }
  return FuzzSeed{name, bytes + k};
}

}  // namespace

std::vector<FuzzSeed> TEST_NavManagerSeeds(void) {
  const navgen::Bytes wp = navgen::Waypoint(1, 3, 0, 5, 10, 10, "W");
  const navgen::Bytes free(28, 0);
  // Twelve characters without a terminator, an icon past the table, a man-overboard point.
  const navgen::Bytes longName = navgen::Waypoint(1, 200, 0, 5, 40, -40, "ABCDEFGHIJKL");
  const navgen::Bytes mob = navgen::Waypoint(2, 30, 0, 5, -10, 20, "MOB");
  const navgen::Bytes track = navgen::Track(3, 0, 7, 0, 0, 100, 100, 0, 0, 100, 100, "Trk", {});
  const std::string walk = "ddrdruldrxxlliodmgx";
  // 3,150 members: 2,700 waypoints, 50 routes and 50 tracks listed by 263 bodies of the root,
  // the rest repeats.
  std::vector<navgen::Bytes> full = {s_head(0x10, 0xFFFF, 0xC001, "Home")};
  std::vector<U16> members;
  // The first 2,700 members are the waypoint slots 300 to 2999, so the waypoints must later be
  // placed at exactly these positions.
  for (U16 w = 300; w < 3000; w++) members.push_back(w);
  // 0x8800 plus the index names a route, 0x8000 plus the index a track; route 49 is 0x8831.
  for (U16 r = 0; r < 50; r++) members.push_back(static_cast<U16>(0x8800 | r));
  for (U16 t = 0; t < 50; t++) members.push_back(static_cast<U16>(0x8000 | t));
  while (members.size() < 3156) members.push_back(static_cast<U16>(300 + members.size() % 7));
  // Each body copies the next twelve members. 263 bodies take 3,156 entries, and the list has to
  // be that long or the last copy would run past its end. Body 1 takes entries 0 to 11, body 263
  // entries 3,144 to 3,155.
  for (U16 b = 1; b <= 263; b++) {
    std::vector<U16> items(members.begin() + (b - 1) * 12, members.begin() + b * 12);
    full.push_back(s_body(0x11, b < 263 ? static_cast<U16>(0xC000 + b + 1) : 0xFFFF, items));
  }
  while (full.size() < 300) full.push_back(free);
  // The empty slots before this loop bring the store to 300 entries, so waypoint w ends up in slot
  // w. Odd slots get the plain waypoint, even ones the name without a terminator.
  for (U16 w = 300; w < 3000; w++) full.push_back(w % 2 ? wp : longName);
  std::vector<navgen::Bytes> routes;
  for (U16 r = 0; r < 50; r++) routes.push_back(navgen::Route(2, r % 2, false, 3, "R", {300, 301}));
  std::vector<navgen::Bytes> tracks(50, track);
  // In body_loop the three bodies of the root form a ring, 1 to 2 to 3 and back to 1. In
  // own_ancestor group A lists both the root and itself, so walking into it can go on without end.
  return {
      s_manager("nested", {navgen::Route(2, false, false, 3, "R", {5, 6})}, {track},
                {s_head(0x10, 0xFFFF, 0xC001, "Home"), s_body(0x11, 0xFFFF, {0xC002, 0x8800, 0x8000, 7}),
                 s_head(0x10, 0xC000, 0xC003, "A"), s_body(0x11, 0xFFFF, {0xC004, 5}), s_head(0x10, 0xC002, 0xC005, "B"),
                 s_body(0x11, 0xFFFF, {6}), wp, longName, mob},
                walk),
      s_manager("body_loop", {}, {},
                {s_head(0x10, 0xFFFF, 0xC001, "Home"), s_body(0x11, 0xC002, {4, 5}), s_body(0x11, 0xC003, {5, 6}),
                 s_body(0x11, 0xC001, {6, 4}), wp, wp, mob},
                walk),
      s_manager("own_ancestor", {}, {},
                {s_head(0x10, 0xFFFF, 0xC001, "Home"), s_body(0x11, 0xFFFF, {0xC002, 5}), s_head(0x10, 0xC000, 0xC003, "A"),
                 s_body(0x11, 0xFFFF, {0xC000, 0xC002, 5}), free, wp},
                "rdrrlldrrdrrx"),
      s_manager("members_3150", routes, tracks, full, "dddddddddduuuuuuuuuuurdrxiiiioooooox"),
  };
}

std::vector<FuzzSeed> TEST_NavTreeOpsSeeds(void) {
  const navgen::Bytes wp = navgen::Waypoint(1, 3, 0, 5, 10, 10, "Dock");
  const navgen::Bytes far = navgen::Waypoint(1, 53, 0, 7, 90000, -90000, "Old dock 2");
  const navgen::Bytes mob = navgen::Waypoint(2, 30, 0, 5, -10, 20, "MOB");
  const navgen::Bytes track = navgen::Track(3, 0, 7, 0, 0, 100, 100, 0, 0, 100, 100, "Trk", {});
  // A and B members of each other, a three-body loop in the root, a route in A holding W twice.
  const std::vector<navgen::Bytes> mutual = {
      s_head(0x10, 0xFFFF, 0xC001, "Home"), s_body(0x11, 0xC002, {0xC004, 0x8800, 0x8000, 7}),
      s_body(0x11, 0xC003, {8, 9}),         s_body(0x11, 0xC001, {7, 0xC006}),
      s_head(0x10, 0xC000, 0xC005, "A"),    s_body(0x11, 0xFFFF, {0xC006, 7, 0x8801}),
      s_head(0x10, 0xC004, 0xC007, "B"),    s_body(0x11, 0xFFFF, {0xC004, 8}),
      wp, far, mob};
  const std::vector<navgen::Bytes> routes = {navgen::Route(2, false, false, 3, "R", {7, 8, 7}),
                                             navgen::Route(2, true, false, 2, "S", {9, 7})};
  // With no keys, s_manager gives just the counts, routes, track header and slots; only its bytes
  // are used and its name is dropped.
  const std::string store = s_manager("store", routes, {track}, mutual, "").bytes;
  // Operation and argument take one byte each, then comes the store, which every seed here shares,
  // and last the tail that the operation reads.
  auto seed = [&](const std::string& name, U8 op, U8 arg, const std::string& tail) {
    std::string bytes;
    bytes += static_cast<char>(op);
    bytes += static_cast<char>(arg);
    return FuzzSeed{name, bytes + store + tail};
  };
  // Little-endian numbers: 7, group 0xC004, route 0x8800, track 0x8000, the empty value 0xFFFF and
  // the root 0xC000. The six sorts thus get every kind of member and an entry that names nothing.
  const std::string ids = std::string("\x07\x00\x04\xC0\x00\x88\x00\x80\xFF\xFF\x00\xC0", 12);
  std::vector<FuzzSeed> out;
  const char* orders[] = {"sort_atoz", "sort_ztoa", "sort_newest", "sort_oldest", "sort_distance", "sort_icon"};
  for (U8 o = 0; o < 6; o++) out.push_back(seed(orders[o], o, 0, ids));
  out.push_back(seed("search_name", 6, 1, "Dock"));
  out.push_back(seed("search_date", 7, 0, "11/17/23"));
  out.push_back(seed("search_distance", 8, 2, std::string("\x00", 1)));
  out.push_back(seed("search_icon", 9, 3, ""));
  out.push_back(seed("search_category", 10, 2, ""));
  // This is entry 11 of the list, and TEST_NavMultiSelectSeeds picks it by that number and relies
  // on its two-byte tail. A seed added before it, or a longer tail, would break the store cut out
  // there.
  out.push_back(seed("all_instances", 11, 0, std::string("\x07\x00", 2)));
  out.push_back(seed("group_delete", 12, 0, ""));
  out.push_back(seed("reorder", 13, 0, std::string("\x00\x81\x02\x01", 4)));
  out.push_back(seed("group_distance", 14, 0, std::string("\x04\xC0", 2)));
  // The middle point 0x3FFF lies outside the store, between two that are inside.
  out.push_back(seed("route_copy", 15, 0, s_text(navgen::Route(2, true, false, 3, "C", {7, 0x3FFF, 8}))));
  out.push_back(seed("selection", 16, 0, std::string("\x04\xC0\x00\xC0\x07\x00\x00\xC0", 8)));
  // A copy into A, and a move of A into B (inside A, refused) and of W into B.
  out.push_back(seed("copy", 17, 0, std::string("\x04\xC0\x07\x00\x00\xC0\x04\xC0\x00\xC0", 10)));
  // In both tails the target group comes first, then pairs of an item and the directory it is
  // taken from. Here the target is 0xC006, followed by 0xC004 from the root and 7 from 0xC004.
  out.push_back(seed("move", 18, 0, std::string("\x06\xC0\x04\xC0\x00\xC0\x07\x00\x04\xC0", 10)));
  return out;
}

std::vector<FuzzSeed> TEST_NavMultiSelectSeeds(void) {
  // The tree ops' seeds carry the store after their two leading bytes; its first seed has no tail.
  const std::string sorted = TEST_NavTreeOpsSeeds()[11].bytes;  // "all_instances": the store + 2 bytes
  // Two bytes go at the front and two at the end, so the length is the size less 4.
  const std::string store = sorted.substr(2, sorted.size() - 4);
  // A recorded-track header of 256 bytes: its count (offset 0) and closest point (offset 80).
  auto header = [](U32 count, U32 closest) {
    std::string h(256, '\0');
    for (int b = 0; b < 4; b++) {
      h[static_cast<size_t>(b)] = static_cast<char>((count >> (8 * b)) & 0xFF);
      h[static_cast<size_t>(80 + b)] = static_cast<char>((closest >> (8 * b)) & 0xFF);
    }
    return h;
  };
  // Kind and flags, the store, the 256-byte track header, then the toggles up to the end of the
  // input.
  auto seed = [&](const std::string& name, U8 kind, U8 flags, const std::string& h, const std::string& toggles) {
    return FuzzSeed{name, std::string(1, static_cast<char>(kind)) + static_cast<char>(flags) + store + h + toggles};
  };
  // Toggles (directory, item): A selected from the root, then W (7) inside A and B (0xC006) inside A.
  const std::string inside = std::string("\x00\xC0\x04\xC0\x04\xC0\x07\x00\x04\xC0\x06\xC0", 12);
  // The route 0x8800 is selected from the root, then its points 7 and 8 with the route itself as
  // their directory.
  const std::string route = std::string("\x00\xC0\x00\x88\x00\x88\x07\x00\x00\x88\x08\x00", 12);
  std::vector<FuzzSeed> out;
  // The closest point is 5000 with a count of 3, so it lies far outside the track;
  // export_yes_fetch has 351 of 352, the last valid index.
  out.push_back(seed("hide_inside_group", 8, 1, header(3, 5000), inside));
  out.push_back(seed("show_inside_route", 7, 1, header(0, 0), route));
  out.push_back(seed("export_yes_fetch", 2, 1 | 2 | 64, header(352, 351), inside));
  out.push_back(seed("export_no", 2, 1, header(3, 1), inside));
  out.push_back(seed("vectro_yes", 10, 1 | 2, header(3, 2), route));
  out.push_back(seed("share_lock_tree", 5, 1 | 4 | 8, header(3, 0), inside));
  out.push_back(seed("lock_selected", 6, 1, header(1, 0), route));
  out.push_back(seed("hide_show_tree", 9, 16 | 32, header(2, 1), inside));
  return out;
}

namespace {

// The forms' input: form, language, a style and a colour for the stored track, the 256-byte
// record (zero-filled), then (key, direction) pairs as the manager's seeds write them, and 'y'
// for an answer to the open question.
FuzzSeed s_form(const char* name, U8 form, U8 language, U8 style, U8 colour, const navgen::Bytes& record,
                const std::string& keys) {
  std::string bytes;
  bytes += static_cast<char>(form);
  bytes += static_cast<char>(language);
  bytes += static_cast<char>(style);
  bytes += static_cast<char>(colour);
  std::string r = s_text(record);
  // The record is padded or cut to 256 bytes, so the keys start at byte 260 for every form.
  r.resize(256, '\0');
  bytes += r;
  for (char c : keys) {
    switch (c) {
      case 'u': bytes += std::string("\x00\x00", 2); break;
      case 'd': bytes += std::string("\x00\x01", 2); break;
      case 'r': bytes += std::string("\x00\x02", 2); break;
      case 'l': bytes += std::string("\x00\x03", 2); break;
      case 'x': bytes += std::string("\x04\x00", 2); break;
      case 'i': bytes += std::string("\x05\x00", 2); break;
      // The codes belong to this target: m gives 06 00 here, but 07 80 in s_manager, so key
      // strings cannot be moved from one to the other.
      case 'm': bytes += std::string("\x06\x00", 2); break;
      // The answer has no key number of its own; it is key 0 with bit 7 set in the direction byte.
      case 'y': bytes += std::string("\x00\x80", 2); break;
      default: break;
    }
  }
  return FuzzSeed{name, bytes};
}

}  // namespace

std::vector<FuzzSeed> TEST_NavFormsSeeds(void) {
  // A Korean name: the preset code 0xFDD1 and two 16-bit letters, big-endian, no terminator.
  navgen::Bytes korean = navgen::Waypoint(1, 5, 0, 5, 100, 200, "");
  const U8 name[12] = {0xFD, 0xD1, 0xAC, 0x00, 0xB1, 0x98, 0xFD, 0xED, 0x00, 0x41, 0xFD, 0xFF};
  // The name is the last 12 bytes of the 28-byte slot, so it is laid over the end of the record.
  std::copy(name, name + 12, korean.end() - 12);
  const navgen::Bytes plain = navgen::Waypoint(1, 200, 0, 5, 1000, -2000, "ABCDEFGHIJKL");
  const navgen::Bytes track = navgen::Track(3, 0, 7, 0, 0, 100, 100, 0, 0, 100, 100, "Trk", {});
  navgen::Bytes rovelo = navgen::Rovelo(2, 9, "RoveloName12", 1, {{1, 1}, {5, 5}});
  // Done before the two writes below, so that bytes 40 and 44 exist; s_form would bring the record
  // to the same length later.
  rovelo.resize(256);
  rovelo[44] = 200;  // colour 200 (u32Color)
  rovelo[40] = 9;    // style 9 (u32Style)
  // The group header of slot 2 under the root with an empty body.
  const navgen::Bytes group = s_head(0x10, 0xC000, 0xFFFF, "GRP");
  // Right through the latitude's whole mask and past its end.
  const std::string latitude = "ddddr" + std::string(14, 'r') + "x";
  // Several strings end in x and y, which is EXIT and then the answer to the question it may open.
  // The two literals are joined by the language into one string. The same plain record goes to
  // several forms, so its icon 200 and its name without an end are tried in each.
  return {
      s_form("korean_name", 2, 23, 0, 0, korean, "rrrruuurrrdddlx" "y"),
      s_form("latitude_end", 2, 0, 0, 0, plain, latitude + "y"),
      s_form("track_style7", 8, 0, 7, 200, track, "ddlldlrdrx" "y"),
      s_form("rovelo_colour200", 10, 0, 0, 0, rovelo, "dldldldr"),
      s_form("saveas_track", 9, 22, 3, 1, track, "rrudx" "y"),
      s_form("settings", 0, 0, 0, 0, plain, "lddldrx"),
      s_form("picker", 1, 5, 0, 0, plain, "lddm"),
      s_form("new_group", 6, 0, 0, 0, group, "rudddx" "y"),
      s_form("edit_group", 5, 22, 0, 0, group, "rrrdrx" "y"),
      s_form("new_waypoint", 3, 11, 0, 0, plain, "rrrrdddx" "y"),
  };
}

namespace {

// Appends low byte first through unsigned shifts, so negative numbers cast to U32 are written in
// two's complement.
void s_vPut32(std::string* p, U32 v) {
  for (int k = 0; k < 4; k++) *p += static_cast<char>((v >> (8 * k)) & 0xFF);
}
void s_vPut16(std::string* p, U32 v) {
  *p += static_cast<char>(v & 0xFF);
  *p += static_cast<char>((v >> 8) & 0xFF);
}
// The fields are wider than what is written: course, speed, time to the closest point and age are
// cut to 16 bits, so a tcpa of -5 becomes FB FF.
struct DIALOG_VESSEL {
  U32 mmsi;
  S32 lat, lon;  // 1e-6 degrees
  U32 cog, sog;  // tenths
  S32 tcpa;      // tenths of a minute
  U8 type, flags;
  U32 age;
  const char* name;  // 20 bytes are written, padded with blanks
};
// Steps: u d r l x(EXIT) i(INFO) m(MENU) k(MARK) y(answer) t(time-out); "H" before a step holds it.
std::string s_steps(const std::string& keys) {
  std::string out;
  char hold = 0;
  for (char c : keys) {
    if (c == 'H') {
      // Held until the next known letter and then cleared. The value 3 is the repeat byte, from
      // which NAV_EDIT_FUZZ_vKey makes a count of 4; without H it is 0 and the count is 1.
      hold = 3;
      continue;
    }
    // A letter's place in this string is its step number, so the order must match the receiver: u
    // to k are the keys 0 to 7, y is 8, the answer, and t is 9, a step of the caller's own.
    const char* order = "udrlximkyt";
    const char* at = std::strchr(order, c);
    // strchr also finds the terminator when asked for a zero character, which would give step 10,
    // so zero is ruled out apart from the null result.
    if (at == nullptr || c == 0) continue;
    out += static_cast<char>(at - order);
    out += hold;
    hold = 0;
  }
  return out;
}
FuzzSeed s_dialog(const char* name, U8 dialog, U8 language, const std::vector<U32>& settings,
                  const std::vector<DIALOG_VESSEL>& vessels, const std::vector<std::pair<U8, std::string>>& lakes,
                  const std::vector<navgen::Bytes>& waypoints, const std::string& keys) {
  std::string b;
  b += static_cast<char>(dialog);
  b += static_cast<char>(language);
  // Exactly eight settings are written, with zeros for those not given, so what follows starts at
  // byte 34.
  for (size_t k = 0; k < 8; k++) s_vPut32(&b, k < settings.size() ? settings[k] : 0);
  b += static_cast<char>(vessels.size());
  for (const DIALOG_VESSEL& v : vessels) {
    s_vPut32(&b, v.mmsi);
    s_vPut32(&b, static_cast<U32>(v.lat));
    s_vPut32(&b, static_cast<U32>(v.lon));
    s_vPut16(&b, v.cog);
    s_vPut16(&b, v.sog);
    s_vPut16(&b, static_cast<U32>(v.tcpa));
    b += static_cast<char>(v.type);
    b += static_cast<char>(v.flags);
    s_vPut16(&b, v.age);
    std::string n = v.name;
    // Blanks fill a short name and a longer one is cut; "GULF STREAM EXPLORER" has exactly 20
    // characters and gets no blank.
    n.resize(20, ' ');
    b += n;
  }
  b += static_cast<char>(lakes.size());
  for (const auto& l : lakes) {
    b += static_cast<char>(l.first);
    // The length is a single byte, so a lake's name may have at most 255 characters.
    b += static_cast<char>(l.second.size());
    b += l.second;
  }
  b += static_cast<char>(waypoints.size());
  for (const navgen::Bytes& w : waypoints) b += s_text(w);
  b += s_steps(keys);
  return {name, b};
}
// Copies the bits instead of converting the value: 1.5 becomes 0x3FC00000, not 1.
U32 s_floatBits(float f) {
  U32 u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace

std::vector<FuzzSeed> TEST_NavEditDialogsSeeds(void) {
  // Settings in the order SNWS, SCPA, STCP, SNCP, SNCC, SNDS, SNDC, SNRC.
  const std::vector<U32> plain = {0, s_floatBits(1.5f), 300, 1, 3, 2, 15, 15};
  // Each value is far from the plain set, and the float is finite but huge, so a dialog has to
  // cope with settings it would not have stored itself.
  const std::vector<U32> wild = {77, s_floatBits(1e30f), 4000000000u, 9, 200, 4000000000u, 99, 77};
  const std::vector<DIALOG_VESSEL> two = {
      {366000001, 25710000, -80210000, 1800, 30, 120, 30, 15, 2000, "SHORT"},
      {366000002, 25700000, -80200000, 900, 55, -5, 70, 15, 0, "GULF STREAM EXPLORER"}};
  std::vector<DIALOG_VESSEL> eleven;
  // Every field changes with k to give the list something to sort and tell apart: vessel 10 has
  // course 100, tcpa 70, type 40, flags 10 and age 0, and the odd ones have age 2000.
  for (U32 k = 0; k < 11; k++)
    eleven.push_back({static_cast<U32>(211000000 + k), 25700000, -80200000, 10 * k, 50, static_cast<S32>(k) * 7,
                      static_cast<U8>(30 + k), static_cast<U8>(k & 15), static_cast<U32>(k % 2 ? 2000 : 0), "VESSEL"});
  // The names mix a leading digit, upper and lower case and a 60-character one, and the groups 0,
  // 1 and 2 are not in order.
  const std::vector<std::pair<U8, std::string>> lakes = {
      {0, "7 Mile Pond"}, {1, "Swan Lake"}, {0, "silver lake"}, {0, std::string(60, 'b')}, {2, "Bay Lake"}};
  const std::vector<navgen::Bytes> points = {navgen::Waypoint(1, 5, 0, 5, 100, 200, "Alpha"),
                                             navgen::Waypoint(1, 71, 0, 9, 300, 400, "ABCDEFGHIJKL"),
                                             navgen::Waypoint(3, 30, 0, 7, -50, 20, "MOB")};
  return {
      s_dialog("track_defaults_random", 0, 0, plain, {}, {}, {}, "ddlllrrxy"),
      s_dialog("current_track_wild", 1, 22, wild, {}, {}, {}, "rdrdlldrxy"),
      s_dialog("cpa_limits_japanese", 2, 22, wild, {}, {}, {}, "rHuuurrrrrrriiHddxy"),
      s_dialog("cpa_limits_edit", 2, 0, plain, {}, {}, {}, "rdrrrrrrrruuuirrxyy"),
      s_dialog("target_list_timeout", 3, 0, plain, two, {}, {}, "dtdumkr"),
      s_dialog("target_list_eleven", 3, 5, plain, eleven, {}, {}, "ddddddddddddtuuuuuurx"),
      s_dialog("waypoint_list", 4, 0, {5, 0, 0, 0, 0, 0, 0, 0}, {}, {}, points, "rlldddry"),
      s_dialog("lake_list_groups", 5, 0, plain, {}, lakes, {}, "rrrrrludddry"),
      s_dialog("prediction_lakes", 6, 22, plain, {}, lakes, {}, "rrlddr"),
      s_dialog("point_list_actions", 7, 0, {6, 0, 0, 0, 0, 0, 0, 0}, {}, {}, points, "rrrrrrllllldddrudxx"),
      s_dialog("route_list", 8, 0, plain, {}, {}, points, "rrldry"),
      s_dialog("track_edit", 10, 0, plain, {}, {}, points, "ruuHurrrrrrrrrrdrdxy"),
  };
}

namespace {

// fuzz_nav_edit_records: dialog, language, index, the boat flag and the ten settings, a store of
// the given routes and slots (no saved tracks), then steps as the dialogs' seeds write them.
struct EDIT_RECORDS_SETTINGS {
  // The defaults are the plain case; a seed changes only what it is about.
  U32 datum = 0, format = 6, sort = 0, heading = 30, distance = 32;
  float variation = 0;
  S32 boatX = 0, boatY = 0;
  float boatLat = 0, boatLon = 0;
  bool boat = false;
};
FuzzSeed s_editRecords(const char* name, U8 dialog, U8 language, U16 index, const EDIT_RECORDS_SETTINGS& s,
                       const std::vector<navgen::Bytes>& routes, const std::vector<navgen::Bytes>& slots,
                       const std::string& keys) {
  std::string b;
  b += static_cast<char>(dialog);
  b += static_cast<char>(language);
  s_vPut16(&b, index);
  b += static_cast<char>(routes.size());
  // The count of saved tracks, which is zero for every seed of this target; the byte must stay so
  // that the following fields keep their places.
  b += '\0';
  b += static_cast<char>(s.boat ? 1 : 0);
  // Ten values of 32 bits follow in a fixed order: these five, the variation, the boat's position
  // in metres and its position in degrees.
  for (U32 v : {s.datum, s.format, s.sort, s.heading, s.distance}) s_vPut32(&b, v);
  s_vPut32(&b, s_floatBits(s.variation));
  // Y is written before X, although the struct declares them the other way round; the same order,
  // latitude first, holds for the degrees.
  s_vPut32(&b, static_cast<U32>(s.boatY));
  s_vPut32(&b, static_cast<U32>(s.boatX));
  s_vPut32(&b, s_floatBits(s.boatLat));
  s_vPut32(&b, s_floatBits(s.boatLon));
  for (const navgen::Bytes& r : routes) b += s_text(r);
  s_vPut16(&b, static_cast<U32>(slots.size()));
  for (const navgen::Bytes& w : slots) b += s_text(w);
  b += s_steps(keys);
  return {name, b};
}

}  // namespace

std::vector<FuzzSeed> TEST_NavEditRecordsSeeds(void) {
  // Three waypoints near 25 N 80 W (Mercator metres), a man-overboard point, an empty slot; the
  // store repeats the slots through the bank.
  const navgen::Bytes empty(28, 0);
  // One degree of longitude is about 111,319.49 metres here, so 80 degrees west gives Alpha's x of
  // -8905559, and each of the next two lies 0.1 degree further west.
  const std::vector<navgen::Bytes> slots = {navgen::Waypoint(1, 5, 0, 5, -8905559, 2875744, "Alpha"),
                                            navgen::Waypoint(1, 71, 0, 9, -8916691, 2888300, "BRAVO"),
                                            navgen::Waypoint(1, 29, 0, 7, -8927823, 2900880, "Ch"),
                                            navgen::Waypoint(2, 30, 0, 5, -8900000, 2870000, "MOB"),
                                            empty,
                                            empty,
                                            empty,
                                            empty};
  std::vector<U16> twelve;
  // The points cycle through the first three slots, 0, 1, 2, 0 and so on, which gives a long route
  // from few waypoints.
  for (U16 k = 0; k < 12; k++) twelve.push_back(k % 3);
  const std::vector<navgen::Bytes> routes = {
      navgen::Route(3, false, false, 3, "R1", {0, 1, 2}),
      navgen::Route(12, false, false, 4, "Twelve", twelve),
      // Damaged: a count past 50, points outside every bank, a name without an end.
      navgen::Route(200, false, false, 5, std::string(20, 'N'), {0, 0xFFFF, 0x7000, 0x3FFF, 2})};
  EDIT_RECORDS_SETTINGS plain;
  EDIT_RECORDS_SETTINGS shifted = plain;
  shifted.datum = 2;  // European 1950
  shifted.format = 5;
  EDIT_RECORDS_SETTINGS boat = plain;
  boat.boat = true;
  boat.heading = 31;  // magnetic, with a variation
  boat.variation = 4.5f;
  // -8,900,000 metres divided by 111,319.49 is -79.95 degrees, so this agrees with the longitude
  // set below.
  boat.boatX = -8900000;
  boat.boatY = 2860000;
  boat.boatLat = 24.9f;
  boat.boatLon = -79.95f;
  // Starts from the boat's settings, so the boat flag and position stay valid while the choices
  // and the variation go far out of range.
  EDIT_RECORDS_SETTINGS wild = boat;
  wild.datum = 4000000000u;
  wild.format = 77;
  wild.sort = 9;
  wild.heading = 99;
  wild.distance = 1000;
  wild.variation = 1e30f;
  // The index picks the record: slot 3 is the man-overboard point, 0x3FFF lies outside the store,
  // and route 2 is the damaged one. route_info_damaged also sets the top bit of the dialog byte,
  // which turns 2 into 0x82.
  return {
      s_editRecords("waypoint_name_save", 0, 0, 0, plain, routes, slots, "rruurrrrrrdrrrruuuxy"),
      s_editRecords("waypoint_position_icon", 0, 5, 1, shifted, routes, slots, "ddrruuurrrrrrrrrdrrrrdruuuuxy"),
      s_editRecords("waypoint_wide_language", 0, 22, 2, plain, routes, slots, "rruurllxxy"),
      s_editRecords("waypoint_man_overboard", 0, 0, 3, plain, routes, slots, "rrudddrxy"),
      s_editRecords("waypoint_outside", 0, 0, 0x3FFF, wild, routes, slots, "rrrx"),
      s_editRecords("route_add_save", 1, 0, 0, plain, routes, slots, "drrrrdrlldrrluxxy"),
      s_editRecords("route_damaged", 1, 22, 2, wild, routes, slots, "rrrrrrddrrrrdddrruuxyxy"),
      s_editRecords("route_info_boat", 2, 0, 1, boat, routes, slots, "dddddddddduuux"),
      s_editRecords("route_info_damaged", 2 | 0x80, 22, 2, wild, routes, slots, "ddddddddddrlx"),
  };
}
