// Column stores with known contents and recording doubles of the sonar cursor's neighbours.
#include "support/sonar_cursor_fixture.h"

#include <algorithm>
#include <cstdio>

#include "core/service/h_memory.h"
#include "support/wide_text.h"

// Writes every column whatever u32NextFree is, so columns at and beyond the next free one also
// hold valid positions.
void TEST_vFillCursorStore(FULL_SCREEN_TSU* pStore, U32 u32NextFree) {
  for (U32 k = 0; k < TSU_COLUMNS; k++) {
    TSU_STORE_COLUMN& c = pStore->aTsuStore[k];
    c.u8SampleFactor = 1;
    c.Location.bPositionValid = TRUE;
    c.Location.s32LongitudeMM = TEST_CursorColumnLongitude(k);
    c.Location.s32LatitudeMM = TEST_CursorColumnLatitude(k);
    c.fDepthMetres = TEST_CursorColumnDepth(k);
    c.HeadingSource = HEADING_SOURCE_GPS;
    c.fHeadingTrueDegrees = static_cast<float>(k % 360);
    c.u32PingIndex = k;
  }
  pStore->u32NextFreeColumn = u32NextFree;
  // The store counts as full even when u32NextFree is small.
  pStore->u32ColumnsInUse = TSU_COLUMNS;
}

namespace {
// The doubles below are lambdas without captures, so they reach the record through this one
// object, which is shared by all users of the fixture.
TEST_CURSOR_RECORD s_Record;

// Logs one call as text, cut at 95 characters. Formats may use fewer than six numbers, since
// printf ignores surplus arguments; each conversion must suit an unsigned.
void Line(const char* format, unsigned a, unsigned b = 0, unsigned c = 0, unsigned d = 0, unsigned e = 0,
          unsigned f = 0) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b, c, d, e, f);
  s_Record.calls.emplace_back(text);
}

// The cursor's neighbours in other areas; the degree and datum conversions are the real ones.
SONAR_SEAMS s_vDoubles(void) {
  // Value-initialised, so a seam that is not assigned below stays empty.
  SONAR_SEAMS s = {};
  s.U_KEYBOARD_bRegisterKeys = [](MBOX, U32 keys, KEY_STATE state, BOOLEAN repeat, BOOLEAN accel, CURSOR_MODE mode,
                                  KEY_USAGE usage) -> BOOLEAN {
    // The logged order differs from the parameter order: usage and mode come before repeat and
    // accel.
    Line("keys+ 0x%X %u %u %u %u %u", keys, state, usage, mode, repeat, accel);
    return TRUE;
  };
  s.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32 keys) -> BOOLEAN {
    Line("keys- 0x%X", keys);
    return TRUE;
  };
  s.U_VIEW_bUnRegisterLayer = [](LAYER_ID layer) -> BOOLEAN {
    Line("layer- %u", static_cast<unsigned>(layer));
    return TRUE;
  };
  s.U_VIEW_eCurrentView = []() { return s_Record.eView; };
  s.U_VIEW_eCurrentSplit = []() { return s_Record.eSplit; };
  s.L_SEMA_Signal = [](SEMA sema) -> ERC {
    Line("sema %u", static_cast<unsigned>(sema));
    return 0;
  };
  s.L_MBOX_Send = [](MBOX, void* pMessage, PRIORITY priority, SEMA) -> ERC {
    Line("send %u", priority);
    // The record now owns the message; nothing frees it until clear() runs.
    s_Record.mail.push_back(pMessage);
    return 0;
  };
  s.T_MESSAGEBOX_vRemoveAllMatching = [](const char* pText) {
    s_Record.calls.push_back("remove " + TEST_ScreenText(pText));
  };
  s.T_MENU_vRemoveMenus = []() { s_Record.calls.emplace_back("menus-"); };
  s.T_NAV_vUpdateCursorDistAndBearing = [](POINT*, POINT*) { s_Record.calls.emplace_back("nav-bearing"); };
  s.T_NAV_vUpdateCursorWaypoint = [](U16 u16Waypoint) { Line("waypoint %u", u16Waypoint); };
  return s;
}
// Lives for the whole process, so a pointer to it may be kept by whoever installs the seams.
const SONAR_SEAMS s_Seams = s_vDoubles();
}  // namespace

// Compares whole lines: "sema 1" does not count "sema 100".
int TEST_CURSOR_RECORD::count(const std::string& line) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), line));
}
// Frees the recorded messages before dropping their pointers, so pointers taken from mail earlier
// are dead afterwards. eView and eSplit keep their values.
void TEST_CURSOR_RECORD::clear() {
  calls.clear();
  for (void* p : mail) H_MEMORY_vFree(p);
  mail.clear();
}
TEST_CURSOR_RECORD& TEST_CursorRecord(void) { return s_Record; }
const SONAR_SEAMS& TEST_CursorSeams(void) { return s_Seams; }
