// navedit [--state N|none] [--card DIR|--card-ro DIR] [--card-free BYTES]: the navigation
// store's own code on the board folder (TOLVIN_BOARD), driven by one command per line on standard
// input. Each command is answered, and the answer flushed, only once its call returned: an
// answer means the change was acknowledged. --card inserts host folder DIR as the card of slot
// 0, mounted at "/mnt/mmc0" and marked present and writable (--card-ro: write-protected);
// --card-free lets only BYTES more be written to it. Every navigation note is printed as
// "note <text>" before the answer, and every confirmation box is answered "Yes".
//
//   wpt X Y NAME [opts]                 -> wpt SLOT | wpt none
//   setwpt SLOT X Y NAME [opts] [force] -> ok
//   delwpt SLOT [force]                 -> del 1 | del 0
//   route NAME SLOT... [ns] [date=N]    -> route N | route none
//   setroute N NAME SLOT... [force]     -> setroute 1 | setroute 0
//   track NAME [date=N] X,Y,D ...       -> track N | track none   ("gap" before a point)
//   deltrack N                          -> ok
//   cur X Y D [gap]                     -> cur COUNT
//   curscan                             -> J lines, end
//   list                                -> the tables as navdump prints them, end
//   group NAME PARENT [ns] [hide] [icon=N] [date=N] -> group LINK | group none
//   link G L | unlink G L               -> link 1|0, unlink 1|0
//   delgroup G                          -> delgroup 1|0
//   collect                             -> ok (a collection from the root)
//   delroute N [force]                  -> delroute 1|0
//   moveroute N                         -> moveroute N | moveroute none
//   deleteall [force]                   -> ok
//   backup | restore                    -> backup 1|0, restore 1|0
//   halves                              -> halves wmax=N wmin=N wsep=N rmax=N rmin=N rsep=N
//   hash                                -> hash shared=<8 hex> all=<8 hex>
//   syncout FILE                        -> syncout BYTES (the synced record of the shared half)
//   syncin FILE                         -> syncin 1|0 (a synced record stored, length checked)
//   rovelo NAME [date=N] [nolink] X,Y ... -> rovelo N | rovelo none (visible, its box computed)
//   delrovelo N [force]                 -> delrovelo 1|0
//   boat X Y                            -> ok ("ILON" X, "ILAT" Y)
//   backtrack                           -> backtrack N | backtrack none (from the tool's current track)
//   closest N                           -> closest TP BRG DTG | closest none
//   near X Y W L | at X Y [peers]       -> near SLOT|none, at SLOT|none
//   nearrovelo X Y W L [dir=D]          -> nearrovelo N|none (with dir the start/end search)
//   dups                                -> the initial scan, then D SLOT OF lines, end
//   sort ORDER [temp] [peers] [motor] [ends] -> L TYPE INDEX STARTEND lines, end
//   sortwpt ORDER [temp] [peers]        -> L 0 SLOT 0 lines, end
//   export                              -> note lines, ok (everything to the card)
//   exportsel LINK...                   -> note lines, ok (the links as the data manager's selection)
//   import                              -> note lines, ok (the card of slot 0)
//   pcsend FILE [nogroups]              -> pcsend BYTES BLOCKS (the PC-link stream into FILE)
//   pcreceive FILE                      -> ok (FILE in 1,024-byte blocks, the last padded with 0x1A)
//   peer add|del A.B.C.D                -> peer BANK
//   slice A.B.C.D add|edit|delete START FILE|COUNT -> slice 1|0 (28-byte slot records of FILE)
//   fetch A.B.C.D START COUNT FILE      -> fetch 1|0 (the slots written to FILE)
// Links (G, L, PARENT) are four hex digits.
// Options: icon=N depth=N date=N kind=1|2|3 ns hide import nolink. NAME is one word, "-" for
// an empty name. Without nolink an add (a saved track too) is also linked into the default group.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/store/fs_utils.h"
#include "core/net/gsocket.h"
#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_data.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/exchange/t_nav_network.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_bulk.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/store/t_nav_twr_shared.h"
#include "nav/store/t_nav_twr_sort.h"
#include "nav_print.h"
#include "tool_end.h"
#include "support/nav_card.h"
#include "support/nav_tick.h"
#include <arpa/inet.h>

namespace {

// The answers; the unit's log, which goes to standard output, is sent to standard error.
FILE* s_out = stdout;

// The current track: the navigation task's, which back-tracks read.
TRACK& s_current = *T_NAV_pGetCurrentTrackPtr();
// Scratch for the track command, kept static so that a whole TRACK does not lie on the stack. It
// holds the previous command's points until the next track command zeroes it.
TRACK s_built;

// One record serves the commands that read options through s_options. A valid option that a
// command does not use is accepted and ignored: "delwpt 5 icon=3" reads just force.
struct Options {
  U8 icon = 0;
  U16 depth = 0;
  U32 date = 0;
  U8 kind = NAV_KIND_SAVED;
  bool ns = false, hide = false, import = false, nolink = false, force = false, dateGiven = false;
};

// The whole text must be a decimal number: "12x" fails because parsing stops at the x. The empty
// check is needed because strtoll would leave end at the terminator and "" would pass as 0. A
// number too large is clamped to the limits of long long, so a caller's range check then refuses
// it. The value may be written even when the result is false.
bool s_number(const std::string& text, long long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtoll(text.c_str(), &end, 10);
  return end != nullptr && *end == 0;
}

// Reads the options among words; FALSE (with the reason) for a word that is none.
bool s_options(const std::vector<std::string>& words, size_t from, Options* o, std::string* bad) {
  // Options may come in any order and a repeated one overwrites the earlier value. Options before
  // a bad word are already stored in o by then, so callers drop o on false.
  for (size_t i = from; i < words.size(); i++) {
    const std::string& w = words[i];
    // The value starts after the first '='. "icon=" leaves an empty value, which s_number refuses,
    // so the word is reported as bad.
    size_t eq = w.find('=');
    long long v = 0;
    if (w == "ns") o->ns = true;
    else if (w == "hide") o->hide = true;
    else if (w == "import") o->import = true;
    else if (w == "nolink") o->nolink = true;
    else if (w == "force") o->force = true;
    else if (eq != std::string::npos && s_number(w.substr(eq + 1), &v)) {
      // The range is tested together with the key, so a known key with a value out of range drops
      // to the last branch: "icon=256" is reported like an unknown word instead of being cut to 8
      // bits.
      const std::string key = w.substr(0, eq);
      if (key == "icon" && v >= 0 && v <= 255) o->icon = static_cast<U8>(v);
      else if (key == "depth" && v >= 0 && v <= 65535) o->depth = static_cast<U16>(v);
      else if (key == "date" && v >= 0 && v <= 0xFFFFFFFFll) {
        o->date = static_cast<U32>(v);
        o->dateGiven = true;
      } else if (key == "kind" && v >= 1 && v <= 3) o->kind = static_cast<U8>(v);
      else {
        *bad = w;
        return false;
      }
    } else {
      *bad = w;
      return false;
    }
  }
  return true;
}

// Names are fixed fields without a guaranteed terminator. The field is zeroed first so that a
// short name is padded and "-" leaves it all zero. A name of exactly size bytes fills the field,
// and a longer one is cut there, so readers must bound their reads by the field size.
void s_name(char* field, size_t size, const std::string& name) {
  std::memset(field, 0, size);
  if (name != "-") std::memcpy(field, name.c_str(), std::min(name.size(), size));  // unterminated when full
}

// The argument at is the index of the X word, so the same reader serves wpt (at 1) and setwpt (at
// 2, after the slot). In "setwpt 7 100 200 HOME icon=3" it takes 100, 200 and HOME from words 2 to
// 4 and reads options from word 5. The waypoint is written after the words have parsed, so a
// refused line leaves w untouched.
bool s_waypoint(const std::vector<std::string>& words, size_t at, WAYPOINT* w, Options* o, std::string* bad) {
  long long x = 0, y = 0;
  if (words.size() < at + 3 || !s_number(words[at], &x) || !s_number(words[at + 1], &y)) {
    *bad = "X Y NAME expected";
    return false;
  }
  if (!s_options(words, at + 3, o, bad)) return false;
  std::memset(w, 0, sizeof *w);
  w->u8Status = o->kind;
  w->bHide = o->hide;
  w->bWpNotShared = o->ns;
  w->u8Icon = o->icon;
  w->u16Depth = o->depth;
  w->u32DateTime = o->date;
  w->pt = {static_cast<S32>(x), static_cast<S32>(y)};
  s_name(w->sName, sizeof w->sName, words[at + 2]);
  return true;
}

// Route points, then options.
bool s_route(const std::vector<std::string>& words, size_t at, ROUTE* r, Options* o, std::string* bad) {
  std::memset(r, 0, sizeof *r);
  s_name(r->sName, sizeof r->sName, words[at]);
  size_t i = at + 1;
  U32 count = 0;
  long long v = 0;
  // The slot list ends at the first word that is not a number, so no separator is needed before
  // the options. "route A 3 9 ns" gives two points, 3 and 9, and options from "ns". The name is
  // taken by position before this loop, so a numeric name is not mistaken for a slot.
  for (; i < words.size() && s_number(words[i], &v); i++) {
    // The count is tested before the store below, which keeps the index inside anWaypoint. A route
    // that is too long is refused with the first surplus slot as the reason, not shortened.
    if (count >= NAV_MAX_ROUTE_POINTS || v < 0 || v > 0xFFFF) {
      *bad = words[i];
      return false;
    }
    r->anWaypoint[count++] = static_cast<U16>(v);
  }
  if (!s_options(words, i, o, bad)) return false;
  r->nCount = count;
  r->bRtNotShared = o->ns;
  r->u32DateTime = o->date;
  return true;
}

// Exactly four characters are required, so short forms such as "1f" must be written "001f". Four
// hex digits fit the 16 bits of a link, and both letter cases are read.
bool s_link(const std::string& text, U16* link) {
  if (text.size() != 4) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 16);
  if (end == nullptr || *end != 0) return false;
  *link = static_cast<U16>(v);
  return true;
}

// The mask keeps the lowest four bits, which lets s_hex4 shift without masking. For 0x1A2F the
// shift by 8 gives 0x1A, and the mask leaves "a"; the four digits come out as "1a2f", the form
// s_link reads back.
char s_hexDigit(U32 v) { return "0123456789abcdef"[v & 0xF]; }
std::string s_hex4(U16 v) { return {s_hexDigit(v >> 12), s_hexDigit(v >> 8), s_hexDigit(v >> 4), s_hexDigit(v)}; }

// The text is split at the first comma, so "5,6,7" fails: its second part "6,7" is not a number.
// Both values are held to 32 bits because callers cast them to S32 for a POINT. The outputs may be
// changed on false.
bool s_point(const std::string& text, long long* x, long long* y) {
  const size_t comma = text.find(',');
  return comma != std::string::npos && s_number(text.substr(0, comma), x) && s_number(text.substr(comma + 1), y) &&
         *x >= INT32_MIN && *x <= INT32_MAX && *y >= INT32_MIN && *y <= INT32_MAX;
}

// The range is checked in 64 bits before the cast, so 2147483648 is refused instead of wrapping to
// a negative number. The value is left untouched on false.
bool s_s32(const std::string& text, S32* value) {
  long long v = 0;
  if (!s_number(text, &v) || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<S32>(v);
  return true;
}

// The words after the first ones that must each be one of the flags; FALSE for another word.
bool s_flags(const std::vector<std::string>& words, size_t from, const std::vector<std::string>& names,
             std::vector<bool>* set) {
  // The result has one entry per name, in the order of names, so callers read flags by position.
  // The order of the words on the line does not matter, and a repeated flag is harmless.
  set->assign(names.size(), false);
  for (size_t i = from; i < words.size(); i++) {
    size_t k = 0;
    while (k < names.size() && names[k] != words[i]) k++;
    if (k == names.size()) return false;
    (*set)[k] = true;
  }
  return true;
}

// An empty result means that the command is not one of those handled here, and s_handle then tries
// s_handleExchange. Each command handled here must therefore return some text, even on failure.
// The caller guarantees at least one word.
std::string s_handleRovelo(const std::vector<std::string>& words) {
  const std::string& cmd = words[0];
  long long v = 0;
  if (cmd == "rovelo") {
    if (words.size() < 2) return "error NAME expected";
    // Static keeps the point array off the stack, but it also keeps the last command's points,
    // hence the memset before any point is added.
    static ROVELO r;
    std::memset(&r, 0, sizeof r);
    s_name(r.tHeader.sName, sizeof r.tHeader.sName, words[1]);
    bool nolink = false;
    for (size_t i = 2; i < words.size(); i++) {
      long long x = 0, y = 0;
      if (words[i] == "nolink") {
        nolink = true;
      } else if (words[i].rfind("date=", 0) == 0 && s_number(words[i].substr(5), &v) && v >= 0 && v <= 0xFFFFFFFFll) {
        // The word is first tried as an option and then as a point. The point count is checked
        // before it is used as an index, so one point too many ends in the error below. Nothing
        // has been stored at that stage, because the add comes after the loop.
        r.tHeader.u32DateTime = static_cast<U32>(v);
      } else if (s_point(words[i], &x, &y) && r.tHeader.nCount < NAV_MAX_ROVELO_POINTS) {
        r.aTrackPoints[r.tHeader.nCount++] = POINT{static_cast<S32>(x), static_cast<S32>(y)};
      } else {
        return "error " + words[i];
      }
    }
    // The box depends on the complete point list, so it is computed after the loop and before the
    // record is handed to the store.
    T_NAV_VECTRO_vCalculateLLURPoints(&r);
    r.tHeader.u32Visible = 1;
    // The two calls differ in the group link: T_NAV_u16RoveloAdd is the nolink path. Both take the
    // finished record and give NAV_NO_INDEX when nothing was stored.
    const U16 n = nolink ? T_NAV_u16RoveloAdd(&r) : T_NAV_u16SaveRoveloFromCopyMove(&r);
    return n == NAV_NO_INDEX ? "rovelo none" : "rovelo " + std::to_string(n);
  }
  if (cmd == "delrovelo") {
    std::vector<bool> f;
    if (words.size() < 2 || !s_number(words[1], &v) || v < 0 || v > 0xFFFFFFFFll || !s_flags(words, 2, {"force"}, &f)) {
      return "error N [force] expected";
    }
    return std::string("delrovelo ") + (T_NAV_bDeleteRovelo(static_cast<U32>(v), f[0] ? TRUE : FALSE) ? "1" : "0");
  }
  if (cmd == "boat") {
    S32 x = 0, y = 0;
    if (words.size() != 3 || !s_s32(words[1], &x) || !s_s32(words[2], &y)) return "error boat X Y";
    H_DATABASE_bUpdateValueS32(FCID("ILON"), x, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), y, P_NORMAL);
    return "ok";
  }
  if (cmd == "backtrack") {
    // The call that makes the back-track returns no index, so the slots in use are noted first and
    // compared afterwards. With slots 0 and 1 filled before and slot 2 filled by the call, the
    // answer is "backtrack 2". If no empty slot gained points, the answer is "none".
    bool before[NAV_MAX_ROVELOS];
    for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) before[i] = T_NAV_TWR_pRoveloSlot(i)->tHeader.nCount != 0;
    T_NAV_TWR_vCreateBackTrackRovelo(10.0);
    for (U32 i = 0; i < NAV_MAX_ROVELOS; i++)
      if (!before[i] && T_NAV_TWR_pRoveloSlot(i)->tHeader.nCount != 0) return "backtrack " + std::to_string(i);
    return "backtrack none";
  }
  if (cmd == "closest") {
    if (words.size() != 2 || !s_number(words[1], &v) || v < 0 || v > 0xFFFFFFFFll) return "error N expected";
    T_NAV_vSetRoveloClosest(static_cast<U32>(v));
    // The search leaves its result in the slot's own header, so the slot is read after the call. A
    // null slot is answered as "none".
    const ROVELO* r = T_NAV_TWR_pRoveloSlot(static_cast<U32>(v));
    if (r == nullptr) return "closest none";
    return "closest " + std::to_string(r->tHeader.u32ClosestTP) + " " + std::to_string(r->tHeader.u32ClosestBRG) + " " +
           std::to_string(r->tHeader.u32ClosestDTG);
  }
  if (cmd == "near" || cmd == "nearrovelo") {
    S32 x = 0, y = 0, w = 0, l = 0;
    if (words.size() < 5 || !s_s32(words[1], &x) || !s_s32(words[2], &y) || !s_s32(words[3], &w) || !s_s32(words[4], &l)) {
      return "error " + cmd + " X Y W L";
    }
    // A given direction lies from 0 to 0xFFFF, so -1 can stand for no direction. It later chooses
    // between the plain search and the start/end search.
    long long dir = -1;
    // This branch is empty on purpose: a valid sixth word has already put its value in dir. For
    // any other line the next test demands exactly five words, so "near" with a dir word or
    // "nearrovelo" with a bad one is refused, naming the last word.
    if (cmd == "nearrovelo" && words.size() == 6 && words[5].rfind("dir=", 0) == 0 && s_number(words[5].substr(4), &dir) &&
        dir >= 0 && dir <= 0xFFFF) {
    } else if (words.size() != 5) {
      return "error " + words.back();
    }
    const POINT pt = {x, y};
    U16 found = NAV_NO_INDEX;
    if (cmd == "near") found = T_NAV_nFindNearbyWaypoint(pt, w, l, 0);
    else if (dir < 0) found = T_NAV_nFindNearbyRovelo(pt, w, l);
    else found = T_NAV_nFindNearbyRoveloStartEnd(pt, w, l, static_cast<U16>(dir), nullptr);
    return cmd + (found == NAV_NO_INDEX ? " none" : " " + std::to_string(found));
  }
  if (cmd == "at") {
    S32 x = 0, y = 0;
    std::vector<bool> f;
    if (words.size() < 3 || !s_s32(words[1], &x) || !s_s32(words[2], &y) || !s_flags(words, 3, {"peers"}, &f)) {
      return "error at X Y [peers]";
    }
    const U16 found = T_NAV_nFindWaypointAtPosition(POINT{x, y}, f[0] ? TRUE : FALSE);
    return found == NAV_NO_INDEX ? "at none" : "at " + std::to_string(found);
  }
  if (cmd == "dups") {
    // The scan runs before the duplicate queries below. Their lines go straight to s_out, ahead of
    // the "end" that main prints, so a reader can collect lines until "end".
    T_NAV_TWR_vInitialScan();
    for (U32 i = 0; i < NAV_SLOT_INDEXES; i++) {
      if (T_NAV_TWR_bIsDuplicateWaypoint(i)) std::fprintf(s_out, "D %u %u\n", i, T_NAV_TWR_nGetDuplicateWaypointIndex(i));
    }
    return "end";
  }
  if (cmd == "sort" || cmd == "sortwpt") {
    std::vector<bool> f;
    const bool points = cmd == "sort";
    // The order of these names fixes the meaning of f[0] to f[3] below, so a new flag belongs at
    // the end. sortwpt knows just the first two and refuses "motor" and "ends" as unknown words.
    const std::vector<std::string> names = points ? std::vector<std::string>{"temp", "peers", "motor", "ends"}
                                                  : std::vector<std::string>{"temp", "peers"};
    if (words.size() < 2 || !s_number(words[1], &v) || v < 0 || v > 6 || !s_flags(words, 2, names, &f)) {
      return "error " + cmd + " ORDER [flags]";
    }
    const NAV_WPT_SORT_ORDER order = static_cast<NAV_WPT_SORT_ORDER>(v);
    U32 count = 0;
    if (points) {
      // The sorter is given no capacity, and count is purely an output, so the list must have room
      // for the largest possible result before the call.
      std::vector<ST_POINT_TYPE_INDEX> list(NAV_SORTED_POINTS_MAX);
      T_NAV_vGetSortedPointsList(order, &count, list.data(), f[0], f[1], f[2], f[3]);
      for (U32 i = 0; i < count; i++) {
        const ST_POINT_TYPE_INDEX& e = list[i];
        // The start/end mark is read from the field that belongs to the entry's type. Types other
        // than rovelo and route have none and print 0.
        const U32 startEnd = e.nType == TWR_POINT_TYPE_ROVELO ? e.nRoveloStartEnd : e.nType == TWR_POINT_TYPE_ROUTE ? e.nRouteStartEnd : 0;
        std::fprintf(s_out, "L %u %u %u\n", static_cast<U32>(e.nType), static_cast<U32>(e.nIndex), startEnd);
      }
    } else {
      // Sized for the slots of all banks, since the peers flag can bring in waypoints beyond the
      // first bank and the call is given no capacity.
      std::vector<U16> list(NAV_WAYPOINT_BANKS * NAV_WAYPOINT_SLOTS);
      T_NAV_vGetSortedWaypoints(order, &count, list.data(), f[0], f[1]);
      for (U32 i = 0; i < count; i++) std::fprintf(s_out, "L 0 %u 0\n", list[i]);
    }
    return "end";
  }
  return "";
}

bool s_address(const std::string& text, U32* address) {
  struct in_addr a;
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  *address = a.s_addr;
  return true;
}

// False means that the file could not be opened. An existing empty file gives true with no bytes,
// so callers must cope with an empty vector. Earlier contents of the vector are replaced.
bool s_readHost(const std::string& path, std::vector<U8>* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

// An existing file is replaced, and an empty vector leaves a file of length zero. Binary mode
// keeps the bytes unchanged.
bool s_writeHost(const std::string& path, const std::vector<U8>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// It follows the same convention as s_handleRovelo: an empty result means not handled. Because
// export and import test the word count along with the name, either one with extra words falls
// through to the end and is answered as an unknown command.
std::string s_handleExchange(const std::vector<std::string>& words) {
  const std::string& cmd = words[0];
  long long v = 0;
  if (cmd == "export" && words.size() == 1) {
    T_NAV_DATA_vExportAllTracksWaypointsRoutes();
    return "ok";
  }
  if (cmd == "exportsel") {
    // The links are collected in full before the selection is set, so a bad link on the line
    // leaves the earlier selection in place and starts no export.
    std::vector<U16> selection;
    for (size_t i = 1; i < words.size(); i++) {
      U16 link = 0;
      if (!s_link(words[i], &link)) return "error LINK " + words[i];
      selection.push_back(link);
    }
    NAV_CARD_vSelect(selection);  // the data manager's selection
    T_NAV_DATA_vExportSelectedTracksWaypointsRoutes();
    return "ok";
  }
  if (cmd == "import" && words.size() == 1) {
    T_NAV_DATA_vImportFromMMC(0);
    return "ok";
  }
  if (cmd == "pcsend") {
    if (words.size() < 2 || words.size() > 3 || (words.size() == 3 && words[2] != "nogroups")) {
      return "error pcsend FILE [nogroups]";
    }
    std::vector<U8> stream;
    U8 block[NAV_PCLINK_BLOCK];
    U32 blocks = 0;
    // The segment calls are given no position, so the fill has to be started anew here before the
    // first one. Each call then puts the next piece into block and returns its length, and 0 ends
    // the stream.
    T_NAV_DATA_vFillBufferInit();
    for (;;) {
      const U32 n = words.size() == 3 ? T_NAV_DATA_u32FillNoGroupBufferSegment(block, nullptr)
                                      : T_NAV_DATA_u32FillBufferSegment(block, nullptr);
      if (n == 0) break;
      // The n bytes returned are appended, not the whole block, so a short segment adds no
      // leftover bytes from the one before it.
      stream.insert(stream.end(), block, block + n);
      blocks++;
    }
    if (!s_writeHost(words[1], stream)) return "error cannot write " + words[1];
    return "pcsend " + std::to_string(stream.size()) + " " + std::to_string(blocks);
  }
  if (cmd == "pcreceive") {
    std::vector<U8> stream;
    if (words.size() != 2 || !s_readHost(words[1], &stream)) return "error pcreceive FILE";
    // Init, the segments in file order and then Free form one receive. Free is reached after the
    // last block, and an empty file still goes through Init and Free with no segment between them.
    T_NAV_DATA_vSaveBufferInit();
    for (size_t at = 0; at < stream.size(); at += NAV_PCLINK_BLOCK) {
      U8 block[NAV_PCLINK_BLOCK];
      // The block is padded before the copy so that the tail of a short last block is already set.
      // A file of 2,500 bytes gives blocks at 0, 1,024 and 2,048; the last copies 452 bytes and
      // keeps 572 bytes of padding, yet is passed on at full length.
      std::memset(block, 0x1A, sizeof block);
      std::memcpy(block, &stream[at], std::min<size_t>(NAV_PCLINK_BLOCK, stream.size() - at));
      T_NAV_DATA_vSaveBufferSegment(NAV_PCLINK_BLOCK, block, nullptr);
    }
    T_NAV_DATA_vSaveBufferFree();
    return "ok";
  }
  if (cmd == "peer") {
    U32 address = 0;
    if (words.size() != 3 || (words[1] != "add" && words[1] != "del") || !s_address(words[2], &address)) {
      return "error peer add|del A.B.C.D";
    }
    const int bank = words[1] == "add" ? T_NAV_NETWORK_nAddPeer(address) : T_NAV_NETWORK_nDeletePeer(address);
    return "peer " + std::to_string(bank);
  }
  if (cmd == "slice") {
    U32 address = 0;
    const std::vector<std::string> ops = {"add", "edit", "delete"};
    // The operation is looked up only when there are five words. One test for the end of the list
    // below thus refuses both a wrong word count and an unknown operation, before words[1], [3] or
    // [4] is touched.
    const auto op = words.size() == 5 ? std::find(ops.begin(), ops.end(), words[2]) : ops.end();
    if (op == ops.end() || !s_address(words[1], &address) || !s_number(words[3], &v) || v < 0 || v > 0xFFFF) {
      return "error slice A.B.C.D add|edit|delete START FILE|COUNT";
    }
    const U16 start = static_cast<U16>(v);
    std::vector<WAYPOINT> records;
    U16 count = 0;
    if (*op == "delete") {
      long long c = 0;
      if (!s_number(words[4], &c) || c < 0 || c > 0xFFFF) return "error COUNT";
      count = static_cast<U16>(c);
    } else {
      std::vector<U8> bytes;
      if (!s_readHost(words[4], &bytes)) return "error cannot read " + words[4];
      // Whole records are taken and a remainder is dropped: 60 bytes hold two records of 28 and
      // leave 4 bytes unused. The cap keeps the number within the 16-bit count passed to the
      // network code.
      const size_t n = std::min<size_t>(bytes.size() / NAV_SLOT_BYTES, 0xFFFF);
      records.resize(n);
      for (size_t i = 0; i < n; i++) NAV_vWaypointFromBytes(&bytes[i * NAV_SLOT_BYTES], &records[i]);
      count = static_cast<U16>(n);
    }
    // The operation's number is its position in ops: add 0, edit 1, delete 2. The order of that
    // list must therefore match NAV_NETWORK_OP.
    const NAV_NETWORK_OP eOp = static_cast<NAV_NETWORK_OP>(op - ops.begin());
    // A delete carries just a start and a count, so records is empty and a null pointer is passed.
    // The same happens for an add or edit from a file too short for one record.
    const BOOLEAN ok = T_NAV_NETWORK_bSetWaypointData(address, start, count, records.empty() ? nullptr : records.data(), eOp);
    return std::string("slice ") + (ok ? "1" : "0");
  }
  if (cmd == "fetch") {
    U32 address = 0;
    long long start = 0, count = 0;
    if (words.size() != 5 || !s_address(words[1], &address) || !s_number(words[2], &start) || start < 0 ||
        start > 0xFFFF || !s_number(words[3], &count) || count < 0 || count > 0xFFFF) {
      return "error fetch A.B.C.D START COUNT FILE";
    }
    // One record more than asked for keeps the vector from being empty, so the call gets a real
    // pointer even when COUNT is 0.
    std::vector<WAYPOINT> records(static_cast<size_t>(count) + 1);
    const BOOLEAN ok = T_NAV_NETWORK_bFetchWaypointData(address, static_cast<U16>(start), static_cast<U16>(count), records.data());
    if (ok) {
      // The file is written after a successful fetch, so "fetch 0" leaves an existing file as it
      // was. A successful fetch of 0 slots writes an empty file, and the loop below then indexes
      // nothing.
      std::vector<U8> bytes(static_cast<size_t>(count) * NAV_SLOT_BYTES);
      for (long long i = 0; i < count; i++) NAV_vWaypointToBytes(&records[static_cast<size_t>(i)], &bytes[static_cast<size_t>(i) * NAV_SLOT_BYTES]);
      if (!s_writeHost(words[4], bytes)) return "error cannot write " + words[4];
    }
    return std::string("fetch ") + (ok ? "1" : "0");
  }
  return "";
}

// A failed fetch counts as not normal. This ties the cur command to --state: main stores 3 by
// default, another number turns the result false, and with "none" main stores nothing.
bool s_normalRun(void) {
  U32 state = 0;
  return H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr) && state == 3;
}

// Splits the line at white space, runs the one command and returns its answer without printing it.
// Commands with several result lines write those to s_out themselves and return "end". A blank
// line also gets an answer, so a driver can count one answer per line sent.
std::string s_handle(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return "error empty line";
  const std::string& cmd = words[0];
  std::string bad;
  Options o;
  long long v = 0;
  if (cmd == "wpt") {
    WAYPOINT w;
    if (!s_waypoint(words, 1, &w, &o, &bad)) return "error " + bad;
    const U16 slot = T_NAV_u16WaypointAdd(&w, o.import, FALSE);
    if (slot == NAV_NO_INDEX) return "wpt none";
    // A waypoint's link is its slot number as it stands, whereas routes and tracks below add a
    // base to theirs. The link is made after the add because the slot is not known earlier.
    if (!o.nolink) T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), slot);
    return "wpt " + std::to_string(slot);
  }
  if (cmd == "setwpt") {
    WAYPOINT w;
    if (words.size() < 2 || !s_number(words[1], &v) || v < 0 || v > 0xFFFF) return "error SLOT expected";
    if (!s_waypoint(words, 2, &w, &o, &bad)) return "error " + bad;
    T_NAV_vSaveWaypoint(static_cast<U32>(v), &w, o.force, FALSE);
    return "ok";
  }
  if (cmd == "delwpt") {
    if (words.size() < 2 || !s_number(words[1], &v) || v < 0 || v > 0xFFFF) return "error SLOT expected";
    if (!s_options(words, 2, &o, &bad)) return "error " + bad;
    return std::string("del ") + (T_NAV_bDeleteWaypoint(static_cast<U32>(v), o.force) ? "1" : "0");
  }
  if (cmd == "route") {
    ROUTE r;
    if (words.size() < 2) return "error NAME expected";
    if (!s_route(words, 1, &r, &o, &bad)) return "error " + bad;
    const U16 n = T_NAV_nAddRoute(&r);
    if (n == NAV_NO_INDEX) return "route none";
    // The base moves the route number into the routes' part of the link numbers, so that route 3
    // and waypoint slot 3 remain different links.
    if (!o.nolink) T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), static_cast<U16>(NAV_LINK_ROUTE_BASE + n));
    return "route " + std::to_string(n);
  }
  if (cmd == "setroute") {
    ROUTE r;
    if (words.size() < 3 || !s_number(words[1], &v) || v < 0 || v > 0xFFFF) return "error N NAME expected";
    if (!s_route(words, 2, &r, &o, &bad)) return "error " + bad;
    return std::string("setroute ") + (T_NAV_bSaveRoute(static_cast<U32>(v), &r, o.force) ? "1" : "0");
  }
  if (cmd == "track") {
    if (words.size() < 2) return "error NAME expected";
    std::memset(&s_built, 0, sizeof s_built);
    // A gap belongs to the next point alone and is cleared once that point is added. In "gap 5,6,0
    // 7,8,0" the first point carries the gap and the second does not; a gap after the last point
    // has no effect.
    bool gap = false;
    U32 date = 0;
    for (size_t i = 2; i < words.size(); i++) {
      const std::string& w = words[i];
      long long x = 0, y = 0, d = 0;
      if (w == "gap") {
        gap = true;
      } else if (w.rfind("date=", 0) == 0 && s_number(w.substr(5), &v) && v >= 0 && v <= 0xFFFFFFFFll) {
        date = static_cast<U32>(v);
      } else {
        // The two commas cut the word in three. For "10,-20,35" c1 is 2 and c2 is 6, so the middle
        // part starts at 3 and is 3 characters long. A third comma would end up in the depth and
        // make it fail as a number.
        size_t c1 = w.find(','), c2 = w.find(',', c1 == std::string::npos ? 0 : c1 + 1);
        if (c1 == std::string::npos || c2 == std::string::npos || !s_number(w.substr(0, c1), &x) ||
            !s_number(w.substr(c1 + 1, c2 - c1 - 1), &y) || !s_number(w.substr(c2 + 1), &d) || d < 0 || d > 65535) {
          return "error " + w;
        }
        // Points go into the scratch track until the words run out. An error in a later word
        // returns before T_NAV_nAddTrack, so no partial track is stored.
        U_NAV_vAddTrackPoint(&s_built, POINT{static_cast<S32>(x), static_cast<S32>(y)}, static_cast<U16>(d), gap);
        gap = false;
      }
    }
    const U16 n = T_NAV_nAddTrack(&s_built, date, words[1] == "-" ? "" : words[1].c_str(), FALSE);
    if (n == NAV_NO_INDEX) return "track none";
    // A track's link also carries the unit's ID: base, ID and track number are joined with OR,
    // which needs them to occupy separate bits. This command does not read the common options, so
    // the link is made for each stored track and the word "nolink" is refused.
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(),
                              static_cast<U16>(NAV_LINK_TRACK_BASE | T_NAV_GROUP_DATA_u16Getu7UnitID() | n));
    return "track " + std::to_string(n);
  }
  if (cmd == "group") {
    U16 parent = 0;
    if (words.size() < 3 || !s_link(words[2], &parent)) return "error NAME PARENT expected";
    if (!s_options(words, 3, &o, &bad)) return "error " + bad;
    GROUP_HEADER h;
    std::memset(&h, 0, sizeof h);
    h.u8Status = NAV_KIND_GROUP_HEADER;
    h.bHide = o.hide;
    h.bWpNotShared = o.ns;
    h.u8Icon = o.icon;
    h.u32DateTime = o.date;
    // The zeroes from the memset would mean index 0 in these two fields, so they are set to
    // NAV_NO_INDEX: the new header starts with no parent and no body, and is attached to its
    // parent below.
    h.u16ParentIndex = NAV_NO_INDEX;
    h.u16FirstBodyIndex = NAV_NO_INDEX;
    s_name(h.sName, sizeof h.sName, words[1]);
    // Creating the header and attaching it happen under one lock, so a task that takes the same
    // mutex does not meet a group without a parent.
    L_MUTEX_LockWait(RES_NAV_DATA);
    U16 link = T_NAV_GROUP_DATA_nNewGroup(&h);
    if (link != NAV_NO_INDEX && !T_NAV_GROUP_DATA_bAddLink(parent, link)) {
      // The parent did not take the link, so the new slot is given back while the lock is still
      // held; otherwise it would stay in use with nothing leading to it. The answer is then "group
      // none".
      T_NAV_vFreeGroupSlot(link);
      link = NAV_NO_INDEX;
    }
    L_MUTEX_Unlock(RES_NAV_DATA);
    return link == NAV_NO_INDEX ? "group none" : "group " + s_hex4(link);
  }
  if (cmd == "link" || cmd == "unlink") {
    U16 group = 0, link = 0;
    if (words.size() != 3 || !s_link(words[1], &group) || !s_link(words[2], &link)) return "error G L expected";
    const BOOLEAN ok = cmd == "link" ? T_NAV_GROUP_DATA_bAddLink(group, link) : T_NAV_GROUP_DATA_bRemoveLink(group, link);
    return cmd + (ok ? " 1" : " 0");
  }
  if (cmd == "delgroup") {
    U16 group = 0;
    if (words.size() != 2 || !s_link(words[1], &group)) return "error G expected";
    return std::string("delgroup ") + (T_NAV_GROUP_DATA_bDeleteGroup(group) ? "1" : "0");
  }
  if (cmd == "collect") {
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
    return "ok";
  }
  if (cmd == "delroute") {
    if (words.size() < 2 || !s_number(words[1], &v) || v < 0 || v > 0xFFFF) return "error N expected";
    if (!s_options(words, 2, &o, &bad)) return "error " + bad;
    return std::string("delroute ") + (T_NAV_bDeleteRoute(static_cast<U32>(v), o.force) ? "1" : "0");
  }
  if (cmd == "moveroute") {
    if (words.size() != 2 || !s_number(words[1], &v) || v < 0 || v > 0xFFFF) return "error N expected";
    const U16 moved = T_NAV_u16MoveRoute(static_cast<U16>(v));
    return moved == NAV_NO_INDEX ? "moveroute none" : "moveroute " + std::to_string(moved);
  }
  if (cmd == "deleteall") {
    if (!s_options(words, 1, &o, &bad)) return "error " + bad;
    T_NAV_vDeleteAllTracksWaypointsRoutes(o.force);
    return "ok";
  }
  if (cmd == "backup" || cmd == "restore") {
    L_MUTEX_LockWait(RES_NAV_DATA);
    const BOOLEAN ok = cmd == "backup" ? T_NAV_bBackupAllWaypointsRoutes() : T_NAV_bRestoreAllWaypointsRoutes();
    L_MUTEX_Unlock(RES_NAV_DATA);
    return cmd + (ok ? " 1" : " 0");
  }
  if (cmd == "halves") {
    S32 wmax = 0, wmin = 0, wsep = 0;
    S16 rmax = 0, rmin = 0, rsep = 0;
    // The recount and both reads share one lock, so the six figures describe the same state of the
    // tables.
    L_MUTEX_LockWait(RES_NAV_DATA);
    // Recounted first (statistics only): the bounds as the tables now hold them.
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
    T_NAV_TWR_vGetSeparators(&wmax, &wmin, &wsep);
    T_NAV_TWR_vGetRouteSeparators(&rmax, &rmin, &rsep);
    L_MUTEX_Unlock(RES_NAV_DATA);
    return "halves wmax=" + std::to_string(wmax) + " wmin=" + std::to_string(wmin) + " wsep=" + std::to_string(wsep) +
           " rmax=" + std::to_string(rmax) + " rmin=" + std::to_string(rmin) + " rsep=" + std::to_string(rsep);
  }
  if (cmd == "hash") {
    L_MUTEX_LockWait(RES_NAV_DATA);
    // Both hashes are taken under one lock, so they can be compared as two views of the same data.
    const U32 shared = T_NAV_u32HashAllSharedNavData(), all = T_NAV_u32HashAllNavData();
    L_MUTEX_Unlock(RES_NAV_DATA);
    // The text needs 12 characters for "hash shared=", 8 digits, 5 for " all=", 8 digits and the
    // terminator: 34 of the 48 bytes.
    char text[48];
    std::snprintf(text, sizeof text, "hash shared=%08x all=%08x", shared, all);
    return text;
  }
  if (cmd == "syncout" || cmd == "syncin") {
    if (words.size() != 2) return "error FILE expected";
    std::vector<U8> record;
    if (cmd == "syncout") {
      // The writer is given no length, so the buffer has the full maximum size beforehand. It
      // returns the end of what it wrote, and the distance from the start becomes the record's
      // size.
      record.resize(NAV_SYNC_MAX_BYTES);
      const U8* end = T_NAV_pBufferSendSyncedGroupNavDataToCrosstie(record.data());
      record.resize(static_cast<size_t>(end - record.data()));
      std::ofstream file(words[1], std::ios::binary);
      file.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
      if (!file) return "error cannot write " + words[1];
      return "syncout " + std::to_string(record.size());
    }
    std::ifstream file(words[1], std::ios::binary);
    if (!file) return "error cannot read " + words[1];
    // At most one byte more than the largest record is read: a longer file is refused by length.
    record.resize(NAV_SYNC_MAX_BYTES + 1);
    file.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(record.size()));
    // The read normally hits the end of the file before the buffer is full, which sets the
    // stream's fail state, so the byte count is used here and not the stream's state.
    const U32 bytes = static_cast<U32>(file.gcount());
    return std::string("syncin ") + (T_NAV_bStoreSyncedRecord(record.data(), bytes) ? "1" : "0");
  }
  if (cmd == "deltrack") {
    if (words.size() != 2 || !s_number(words[1], &v) || v < 0) return "error N expected";
    T_NAV_vDeleteTrack(static_cast<U32>(v), FALSE);
    return "ok";
  }
  if (cmd == "cur") {
    long long x = 0, y = 0, d = 0;
    if (words.size() < 4 || words.size() > 5 || !s_number(words[1], &x) || !s_number(words[2], &y) ||
        !s_number(words[3], &d) || d < 0 || d > 65535 || (words.size() == 5 && words[4] != "gap")) {
      return "error cur X Y D [gap]";
    }
    const POINT pt = {static_cast<S32>(x), static_cast<S32>(y)};
    // The lock covers the state test and the add, and the point goes into the track shared with
    // the navigation task.
    L_MUTEX_LockWait(RES_NAV_DATA);
    // In the normal state the point goes through NAV_TICK_vAddPoint. In other states it is put
    // into the track with the same call that the track command uses for its scratch track.
    if (s_normalRun()) {
      NAV_TICK_vAddPoint(&s_current, pt, static_cast<U16>(d), words.size() == 5);
    } else {
      U_NAV_vAddTrackPoint(&s_current, pt, static_cast<U16>(d), words.size() == 5);
    }
    L_MUTEX_Unlock(RES_NAV_DATA);
    return "cur " + std::to_string(s_current.sHeader.u16Count);
  }
  if (cmd == "curscan") {
    NAV_PRINT_vTrackPoints(s_out, &s_current, -1);
    return "end";
  }
  if (cmd == "list") {
    // The lock is held over the whole listing, peers' banks included, so the printed tables belong
    // together.
    L_MUTEX_LockWait(RES_NAV_DATA);
    const NAV_PRINT_TABLES tables = {T_NAV_pGetWaypoint(0), T_NAV_pGetRoute(0), T_NAV_pGetTrackHeader(0),
                                     T_NAV_TWR_pRoveloSlot(0)};
    NAV_PRINT_vTables(s_out, tables, FALSE, nullptr, nullptr);
    // The peers' banks, numbered with the bank in bits 12-13.
    for (U32 bank = 1; bank < NAV_WAYPOINT_BANKS; bank++) {
      const WAYPOINT* slots = T_NAV_TWR_pBank(bank);
      for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
        // Free slots are skipped. The OR adds the bank above the slot number: slot 5 of bank 1 is
        // 5 | 0x1000 and prints as 4101, which works while slot numbers stay below 4,096.
        if (slots[i].u8Status != NAV_KIND_FREE) NAV_PRINT_vSlot(s_out, slots[i], i | (bank << 12));
      }
    }
    L_MUTEX_Unlock(RES_NAV_DATA);
    return "end";
  }
  // The commands not matched above are offered to the two other handlers in turn. An empty answer
  // from both is what makes a command unknown, so neither may return empty text for a command it
  // has carried out.
  std::string answer = s_handleRovelo(words);
  if (answer.empty()) answer = s_handleExchange(words);
  return answer.empty() ? "error unknown command " + cmd : answer;
}

}  // namespace

// Startup has a fixed order: arguments, output streams, services, state, seams, card, and then the
// store, which is loaded before "ready" is printed. Bad arguments end the program with status 2
// before any of this begins. A driver should wait for "ready" before it takes lines as answers.
int main(int argc, char** argv) {
  // 3 is the state that s_normalRun looks for. -1 stands for "none" and cannot be typed as a
  // number, since negative values are refused below.
  long long state = 3;
  std::string card;
  bool cardReadOnly = false;
  // -1 means that no limit was given; 0 is a real limit that leaves no room on the card.
  long long cardFree = -1;
  for (int i = 1; i < argc; i++) {
    // The option needs a word after it, so a trailing --card falls through to the usage text. If
    // both forms are given, the last one decides the folder as well as the write protection.
    if ((std::strcmp(argv[i], "--card") == 0 || std::strcmp(argv[i], "--card-ro") == 0) && i + 1 < argc) {
      cardReadOnly = std::strcmp(argv[i], "--card-ro") == 0;
      card = argv[++i];
    } else if (std::strcmp(argv[i], "--card-free") == 0 && i + 1 < argc) {
      if (!s_number(argv[++i], &cardFree) || cardFree < 0) {
        std::fprintf(stderr, "navedit: bad byte count %s\n", argv[i]);
        return 2;
      }
    } else if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc) {
      std::string value = argv[++i];
      if (value == "none") state = -1;
      else if (!s_number(value, &state) || state < 0 || state > 0xFFFFFFFFll) {
        std::fprintf(stderr, "navedit: bad state %s\n", value.c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: navedit [--state N|none] [--card DIR|--card-ro DIR] [--card-free BYTES]\n");
      return 2;
    }
  }
  // The order matters: the real standard output is duplicated into s_out first, and then
  // descriptor 1 is pointed at standard error. The other way round, the answers would go to
  // standard error together with the log.
  s_out = fdopen(dup(STDOUT_FILENO), "w");
  dup2(STDERR_FILENO, STDOUT_FILENO);
  // The services come up before the database, the file system and the store, and the mutexes
  // before anything below locks RES_NAV_DATA.
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  HOSTFS_vInit();
  LS_sync_vInit();
  // The state is stored before the navigation store starts, so it is in place for the startup as
  // well as for the commands. With "none" nothing is written.
  if (state >= 0) H_DATABASE_bUpdateValueU32(FCID("CCST"), static_cast<U32>(state), P_NORMAL);
  // The exchange answers its questions "Yes"; no screen, keys or waits. Its notes are the
  // navigation task's, printed after each command.
  static NAV_SEAMS exchange = {};
  // The box is answered inside the call that sets it up: yes runs before that call returns, on the
  // same stack. Code that asks a question therefore finds the confirmed action already carried out
  // when it goes on.
  exchange.T_MESSAGEBOX_vSetupConfMessageWithTitle = [](const char*, void (*)(void), void (*yes)(void), BOOLEAN,
                                                        U32) {
    if (yes != nullptr) yes();
  };
  exchange.U_VIEW_bRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                                      DB_TEXT_TABLE, DB_TEXT_TABLE) -> BOOLEAN { return TRUE; };
  exchange.U_VIEW_bUnRegisterLayer = [](LAYER_ID) -> BOOLEAN { return TRUE; };
  // Signals and sleeps return at once, so a command runs to its end within s_handle without
  // waiting for another task or for time to pass.
  exchange.L_SEMA_Signal = [](SEMA) -> ERC { return 0; };
  exchange.U_KEYBOARD_bRegisterKeys = [](MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) -> BOOLEAN {
    return TRUE;
  };
  exchange.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32) -> BOOLEAN { return TRUE; };
  exchange.L_CLOCK_Sleep = [](U32) {};
  // The table is passed by address, hence the static object. It is installed before the network
  // code and the store start; members not assigned above stay null from the empty initialiser.
  NAV_vSetSeams(&exchange);
  T_NAV_NETWORK_bInit(nullptr);
  // The card goes in before the store is started. The limit on free bytes names the mount point,
  // so it is set after the insertion, and without a card it has no effect.
  if (!card.empty()) {
    if (!NAV_CARD_bInsert(0, card, cardReadOnly)) {
      std::fprintf(stderr, "navedit: cannot insert the card %s\n", card.c_str());
      TOOL_vEnd(2, s_out);
    }
    if (cardFree >= 0) HOSTFS_vSetFreeBytes("/mnt/mmc0", cardFree);
  }
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_LockWait(RES_NAV_DATA);
  // The current track is read back after the store is initialised and before "ready", so the first
  // cur or backtrack already works on the saved points.
  T_NAV_NVRAM_vScanCurrentTrack(&s_current);
  L_MUTEX_Unlock(RES_NAV_DATA);
  std::fprintf(s_out, "ready\n");
  std::fflush(s_out);
  for (std::string line; std::getline(std::cin, line);) {
    // The notes form one growing list, so its size before the command marks where this command's
    // notes begin. With 3 before and 5 after, entries 3 and 4 are printed. Notes made during
    // startup lie below the first mark and are not printed.
    const size_t notesBefore = NAV_CARD_Notes().size();
    const std::string answer = s_handle(line);
    const std::vector<std::string>& notes = NAV_CARD_Notes();
    for (size_t i = notesBefore; i < notes.size(); i++) std::fprintf(s_out, "note %s\n", notes[i].c_str());
    std::fprintf(s_out, "%s\n", answer.c_str());
    // A stream to a pipe is fully buffered, so without the flush a driver waiting for the answer
    // before sending its next line would hang.
    std::fflush(s_out);
  }
  // End of input is the normal way out: there is no quit command, and the loop above ends when no
  // further line can be read.
  TOOL_vEnd(0, s_out);
}
