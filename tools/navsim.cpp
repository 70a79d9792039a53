// navsim [--board DIR] [SCRIPT]: the navigation task's own code on one thread, without the
// task's thread or timer. Commands come from SCRIPT (or standard input), one per line, "#"
// starts a comment; the service clock starts at 0 and moves by exactly 1000 ms at the start of
// every tick. After every command mailbox 16 is emptied through the loop's own dispatch, then
// the alarm mailbox ("alarm +S TEXT" for a set message of slot S, "alarm -S" for a clear).
// Waypoints ("wpt") and saved routes ("rte") are named by the script; "goto", "travel",
// "skip", "cancel", "resetxte", "mob" and "cancelmob" run the navigation's own actions, and a
// question box prints "ask TEXT" and waits for "answer yes|no". "mark" runs the Mark key's
// handling, "target N" and "grid N" put target rings or a grid on slot N, "key NAME down|up
// [COUNT]" hands a key event to the task's key handler (a cursor release's 600 ms snap timer
// fires after the command; an Info release, which the keyboard task never hands the navigation
// task, prints "key filtered"); key clicks print "click good" or "click bad". "circle LAT LON" plans
// a circle there with the radius "SPCR" (it needs a fix and a heading) and prints its centre,
// step and current index, its 360 points ("cpt B X Y") and the circle indexes of its two
// navigation lists ("cnav ccw ...", "cnav cw ..."); "pattern DIR START PASSED RADIUS CX CY"
// hands the navigation a circle pattern as the motor link reports it. "manager" opens the
// navigation data manager as its menu action does and "mgr" prints its state: "mgr state S mode
// M dir LINK parent LINK depth D high H first F count N incn I" (links as four hex digits, "-"
// for none), "path", "instr", "bar upper", "bar lower", "sort", one "row K LINK NAME" per row on
// screen, "note TEXT" while a note is up, "conf TEXT" for the option popup's question on screen,
// the open edit form ("form X Y W H dirty D TITLE", one "field K HL KIND FLAGS VALUE LABEL" per
// shown row, "footer TEXT", "editor TITLE" while the text editor is up) and "menu LEVEL K TEXT idle|highlighted|expanded" for
// each entry of the open popup menu's shown levels; keys reach it through "key". "draw FILE.png" draws
// the manager's layers and the navigation dialogs' layer 304 over colour entry 34 and writes the
// 1024 x 600 picture. The navigation dialogs: "action TEXT" runs what the navigation task
// registered with the menu task under that English text (e.g. "action Target List"); "edit"
// prints "edit state N TITLE" and, by state, "list pos P top T count N sort S group G" with one
// "entry K NAME" per visible row ("action K TEXT" in the point action list), "trk row R pos P
// name HEX visible V style S color C choice C random R dirty D", "cpa row R pos P value TEXT"
// and "tcpa row R pos P value TEXT", or "aislist sel I start S mmsi M" with one "aisrow K MMSI
// NAME COG SOG TCPA" per row; "ais MMSI LAT LON COG SOG TYPE [NAME] [age=S]" puts a vessel into
// the NMEA task's pool ("_" in NAME for blanks; the first registers the AIS menus);
// "aistimeout" runs the NMEA task's time-out check over the pool; "lakes 0|1 FILE" loads a lake
// list from lines "NAME|HD|INFO1|INFO2|LAT|LON|SCALE"; "open track N|tracklist|routelist
// [dir]|lakes 0|1|waypoints|points|waypoint SLOT|route SLOT|routeinfo SLOT" calls a setup
// directly ("open yes|no"; a SLOT may be a name of "wpt" or "rte"), its callbacks print
// "selected N [rev]", "saved N", "cancelled N"; "edit" prints the waypoint dialog as "wpt row S
// pos P name HEX lat HEX lon HEX icon I dirty D", the route dialog as "rte row S pos P top T rpos
// P rtop T name HEX points I,... dirty D" and the route information dialog as "rinfo top T" with
// one "rrow K NAME DIST BRG" per row (texts as their bytes in hex; blanks left out of a row's fields).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/host/hostfs.h"
#include "nav/host/navmgr_verb.h"
#include "nav/manager/t_nav_group_info.h"
#include "nav/edit/t_nav_edit_rinfo.h"
#include "nav/edit/t_nav_edit_route.h"
#include "nav/edit/t_nav_edit_wpt.h"
#include "nav/store/t_nav_data.h"
#include "support/nav_card.h"
#include "tool_end.h"
#include "unit/power/t_battery.h"
#include "core/store/fs_utils.h"
#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "unit/startup/main_start.h"
#include "engine/nv/nv_math.h"
#include "nav/task/t_nav.h"
#include "nav/infobox/astro_info.h"
#include "nav/infobox/gtime.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_truetype.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_layers.h"
#include <png.h>
#include "nav/task/t_nav_cursor.h"
#include "nav/task/t_nav_mark.h"
#include "nav/task/t_nav_target.h"
#include "nav/task/t_nav_mob.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_travel.h"
#include "nav/store/t_nav_twr.h"
#include "nav/motor/t_nav_vectro.h"
#include "board/host/png_dump.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "nav/manager/t_nav_conf.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_edit.h"
#include "nav/manager/t_nav_group_draw.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/t_nav_group_text.h"
#include "gfx/text/u_wstring.h"
#include "nav/edit/t_nav_edit.h"
#include "nav/nav_seams.h"
#include "nav/edit/t_nav_edit_ais.h"
#include "nav/edit/t_nav_edit_select.h"
#include "nav/edit/t_nav_edit_track.h"
#include "nav/task/t_nav_info.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "ui/menu/u_menu.h"

// The group tree's root and links (its header's colour names clash with the drawing's).
U16 T_NAV_GROUP_DATA_nGetRootGroup(void);
BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16 u16IndexGroup, U16 u16IndexLinkToAdd);

namespace {

FILE* s_out = stdout;
S64 s_s64ClockMs = 0;
U32 s_u32Time = 1213461000;
U32 s_u32Ticks = 0;
constexpr MBOX ALARM_MBOX = M_ALARM;
std::string s_temporary;  // the board folder made for this run, removed at every exit

void s_vRemoveTemporary(void) {
  if (s_temporary.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(s_temporary, ec);
}

S64 s_s64Clock(void) { return s_s64ClockMs; }

// Waypoints and saved routes by the names the script gave them.
std::map<std::string, U16> s_waypoints;
std::map<std::string, U16> s_routes;

// The one queued question box: its text and its two answers.
struct QUESTION {
  std::string text;
  void (*pNo)(void) = nullptr;
  void (*pYes)(void) = nullptr;
};
std::vector<QUESTION> s_questions;
void s_vAsk(const char* pStatement, void (*pNo)(void), void (*pYes)(void), BOOLEAN, U32) {
  const std::string text = pStatement != nullptr ? pStatement : "";
  std::fprintf(s_out, "ask %s\n", text.c_str());
  s_questions.push_back(QUESTION{text, pNo, pYes});
}
void s_vUnask(const char* pStatement) {
  const std::string text = pStatement != nullptr ? pStatement : "";
  for (size_t i = s_questions.size(); i-- > 0;)
    if (s_questions[i].text == text) s_questions.erase(s_questions.begin() + static_cast<long>(i));
}
void s_vNoMenus(void) {}
// The active menu is written to "CMNU" as the menu task would.
void s_vNoActiveMenu(ACTIVE_MENU eMenu) { H_DATABASE_bUpdateValueU32(FCID("CMNU"), static_cast<U32>(eMenu), 2); }
// No network task runs here: the address never becomes ready, so no network mailbox is opened.
BOOLEAN s_bNoAddress(void) { return FALSE; }

// Key clicks print; every other signal goes to its semaphore.
ERC s_Signal(SEMA sema) {
  if (sema == SEMA_KEYCLICK_GOOD) std::fprintf(s_out, "click good\n");
  if (sema == SEMA_KEYCLICK_BAD) std::fprintf(s_out, "click bad\n");
  if (sema == SEMA_KEYCLICK_GOOD || sema == SEMA_KEYCLICK_BAD) return 0;
  return L_SEMA_Signal(sema);
}
// The cursor's snap timer runs out at the end of the command that started it.
bool s_bSnapTimer = false;
alignas(16) unsigned char s_snapSlot[256];
TIMER_INFO* s_pStartTimer(TIMER_INFO* slot, U32 start, U32 recur, SEMA sema) {
  if (sema != SEMA_CURSOR_STOP) return L_TIMER_Start(slot, start, recur, sema);
  s_bSnapTimer = true;
  return slot != nullptr ? slot : reinterpret_cast<TIMER_INFO*>(s_snapSlot);
}

struct KEY_NAME {
  const char* pcName;
  U32 u32Key;
  CURSOR_POSITION eCursor;
};
const KEY_NAME s_aKeys[] = {
    {"EXIT", KEY_BIT_EXIT, CURSOR_ILLEGAL},
    {"CURSOR_NORTH", KEY_BIT_CURSOR, CURSOR_NORTH},
    {"CURSOR_NORTH_EAST", KEY_BIT_CURSOR, CURSOR_NORTH_EAST},
    {"CURSOR_EAST", KEY_BIT_CURSOR, CURSOR_EAST},
    {"CURSOR_SOUTH_EAST", KEY_BIT_CURSOR, CURSOR_SOUTH_EAST},
    {"CURSOR_SOUTH", KEY_BIT_CURSOR, CURSOR_SOUTH},
    {"CURSOR_SOUTH_WEST", KEY_BIT_CURSOR, CURSOR_SOUTH_WEST},
    {"CURSOR_WEST", KEY_BIT_CURSOR, CURSOR_WEST},
    {"CURSOR_NORTH_WEST", KEY_BIT_CURSOR, CURSOR_NORTH_WEST},
    {"ZOOM_IN", KEY_BIT_ZOOM_IN, CURSOR_ILLEGAL},
    {"ZOOM_OUT", KEY_BIT_ZOOM_OUT, CURSOR_ILLEGAL},
    {"MARK", KEY_BIT_MARK, CURSOR_ILLEGAL},
    {"GOTO", KEY_BIT_GOTO, CURSOR_ILLEGAL},
    {"INFO", KEY_BIT_INFO, CURSOR_ILLEGAL},
};

[[noreturn]] void s_vBad(const std::string& line, const char* why) {
  std::fprintf(stderr, "navsim: %s: %s\n", why, line.c_str());
  std::fflush(s_out);
  s_vRemoveTemporary();
  std::_Exit(2);
}

bool s_bNumber(const std::string& w, double* pd) {
  if (w.empty()) return false;
  char* end = nullptr;
  *pd = std::strtod(w.c_str(), &end);
  return end != nullptr && *end == '\0';
}
bool s_bInteger(const std::string& w, long long* pn) {
  if (w.empty()) return false;
  char* end = nullptr;
  *pn = std::strtoll(w.c_str(), &end, 0);
  return end != nullptr && *end == '\0';
}
bool s_bId(const std::string& w) { return w.size() == 4; }

// The fix lost: the item goes, so that every reader sees no position (giving the item up
// alone would leave it valid).
void s_vInvalidate(const char* pc) {
  DB_DATA_TYPE v;
  if (H_DATABASE_bFetch(T_NAV_fcid(pc), &v, nullptr, nullptr)) H_DATABASE_vDeleteEntry(T_NAV_fcid(pc));
}

// The alarm mailbox: one entry per message, "+S" / "-S", with the set message's text.
std::vector<std::string> s_DrainAlarms(std::vector<std::string>* pTexts) {
  std::vector<std::string> marks;
  for (void* p = L_MBOX_Receive(ALARM_MBOX); p != nullptr; p = L_MBOX_Receive(ALARM_MBOX)) {
    auto* g = static_cast<GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_SET_ALARM || g->Cmd == CMD_ID_SET_EXT_ALARM) {
      auto* s = static_cast<ALARM_SET_MESSAGE*>(p);
      marks.push_back("+" + std::to_string(s->Priority));
      const char* text = s->pMessageString != nullptr ? s->pMessageString[0] : nullptr;
      pTexts->push_back("alarm +" + std::to_string(s->Priority) + " " + (text != nullptr ? text : ""));
    } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
      auto* c = static_cast<ALARM_CLEAR_MESSAGE*>(p);
      marks.push_back("-" + std::to_string(c->Priority));
      pTexts->push_back("alarm -" + std::to_string(c->Priority));
    }
    H_MEMORY_vDumpMail(p);
  }
  return marks;
}

void s_vDrainMenu(void);
void s_vCardExports(void);
void s_vAfterCommand(std::vector<std::string>* pMarks) {
  T_NAV_vDrainMailbox();
  s_vCardExports();
  s_vDrainMenu();
  std::vector<std::string> texts;
  std::vector<std::string> marks = s_DrainAlarms(&texts);
  if (pMarks != nullptr) *pMarks = marks;
  for (const std::string& t : texts) std::fprintf(s_out, "%s\n", t.c_str());
}

// A readout of one item in the tick line: "-" when missing or invalid.
std::string s_Field(const char* pc, char kind) {
  DB_DATA_TYPE v;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetch(T_NAV_fcid(pc), &v, &bValid, nullptr) || !bValid) return "-";
  char buf[64];
  switch (kind) {
    case 'a':
      std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v.fVal));
      break;
    case 'm':
      std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v.fVal));
      break;
    case 's':
      std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(v.s32Val));
      break;
    case 'b':
      std::snprintf(buf, sizeof buf, "%d", (v.u32Val & 0xFF) != 0 ? 1 : 0);
      break;
    default:
      std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(v.u32Val));
      break;
  }
  return buf;
}


// The almanac of a position and date on the shared instance, as "almanac" prints it.
void s_vAlmanac(double dLat, double dLon, U32 y, U32 m, U32 d, double dZone) {
  U32 a[8] = {};
  const bool bOk = ASTRO_bGetSunriseSunsetTimes(dLat, dLon, y, m, d, dZone, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]) &&
                   ASTRO_bGetMoonPhaseDates(dLat, dLon, y, m, d, dZone, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6],
                                            &a[7]) &&
                   ASTRO_bGetNextMoonPhase(dLat, dLon, y, m, d, dZone, &a[0], &a[1], &a[2]);
  const CAstroInfo* p = ASTRO_pGetInstance();
  if (!bOk || p == nullptr) {
    std::fprintf(s_out, "almanac failed\n");
    return;
  }
  std::fprintf(s_out, "almanac ok tomorrow %u-%u-%u\n", p->m_u32YearTomorrow, p->m_u32MonthTomorrow, p->m_u32DayTomorrow);
  std::fprintf(s_out, "sun rise %02u:%02u:%02u set %02u:%02u:%02u rise1 %02u:%02u:%02u set1 %02u:%02u:%02u dawn %02u:%02u:%02u "
               "dusk %02u:%02u:%02u\n",
               p->m_u32SunriseHours, p->m_u32SunriseMinutes, p->m_u32SunriseSeconds, p->m_u32SunsetHours,
               p->m_u32SunsetMinutes, p->m_u32SunsetSeconds, p->m_u32SunriseTomorrowHours, p->m_u32SunriseTomorrowMinutes,
               p->m_u32SunriseTomorrowSeconds, p->m_u32SunsetTomorrowHours, p->m_u32SunsetTomorrowMinutes,
               p->m_u32SunsetTomorrowSeconds, p->m_u32MorningTwilightHours, p->m_u32MorningTwilightMinutes,
               p->m_u32MorningTwilightSeconds, p->m_u32EveningTwilightHours, p->m_u32EveningTwilightMinutes,
               p->m_u32EveningTwilightSeconds);
  std::fprintf(s_out, "moon phase %.6f angle %.4f lit %.4f waxing %d quadrant %d new %u-%u-%u first %u-%u-%u full %u-%u-%u "
               "last %u-%u-%u\n",
               p->m_dMoonPhase, p->m_dMoonPhaseAngle, p->m_dMoonPercentIlluminated, p->m_bMoonWaxing ? 1 : 0,
               static_cast<int>(p->m_eQuadrum), p->m_u32NextNewMoon_u32Year, p->m_u32NextNewMoon_u32Month,
               p->m_u32NextNewMoon_u32Day, p->m_u32NextFirstQuarterMoon_u32Year, p->m_u32NextFirstQuarterMoon_u32Month,
               p->m_u32NextFirstQuarterMoon_u32Day, p->m_u32NextFullMoon_u32Year, p->m_u32NextFullMoon_u32Month,
               p->m_u32NextFullMoon_u32Day, p->m_u32NextLastQuarterMoon_u32Year, p->m_u32NextLastQuarterMoon_u32Month,
               p->m_u32NextLastQuarterMoon_u32Day);
  std::fprintf(s_out, "valid 0x%04X\n", p->m_u32ValidityFlags);
}

// The box of a D_POINTER item drawn as the readout layer draws it, into a 158 x 98 bitmap filled
// with colour entry 32, written as an RGB PNG.
void s_vBox(const std::string& id, const std::string& file) {
  static bool s_bFonts = false;
  if (!s_bFonts) {
    s_bFonts = true;
    G_TRUETYPE_bInit();
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  }
  char ac[5] = {};
  std::memcpy(ac, id.data(), 4);
  DB_DATA_TYPE value = {};
  DB_ATTRIBUTES extras = {};
  const FOURCHARID fcid = FCID(reinterpret_cast<const char(&)[5]>(ac));
  T_INFO_BOX_DRAW_FUNCTION pfDraw = nullptr;
  if (H_DATABASE_bFetch(fcid, &value, nullptr, &extras) && extras.DataType == D_POINTER)
    std::memcpy(&pfDraw, &value.u64Raw, sizeof pfDraw);
  if (pfDraw == nullptr) {
    std::fprintf(s_out, "box %s missing\n", id.c_str());
    return;
  }
  constexpr S32 W = 158, H = 98;
  std::vector<U32> store(W * H / 2 + 1);
  BITMAP bmp = {};
  bmp.pBuffer = store.data();
  bmp.pixels_wide = bmp.pixels_wide_full_screen = W;
  bmp.pixels_high = bmp.pixels_high_full_screen = H;
  bmp.s32ClipLeft = bmp.s32ClipLeft_full_screen = 0;
  bmp.s32ClipRight = bmp.s32ClipRight_full_screen = W - 1;
  bmp.s32ClipBottom = bmp.s32ClipBottom_full_screen = 0;
  bmp.s32ClipTop = bmp.s32ClipTop_full_screen = H - 1;
  bmp.__u32PixelWidthOfBuffer = W;
  bmp.__u32PixelHeightOfBuffer = H;
  POINT origin{0, 0};
  G_BOX_vDrawFilled(&bmp, gCOLOR_pcolColorTable[32], &origin, W, H);
  const std::vector<U32> before = store;
  POINT at{0, 0};
  pfDraw(&bmp, &at, 0, T_INFO_u32Language());
  const COLOR* px = reinterpret_cast<const COLOR*>(store.data());
  std::vector<unsigned char> rgb(static_cast<size_t>(W) * H * 3);
  for (size_t i = 0; i < static_cast<size_t>(W) * H; ++i) {
    rgb[3 * i] = static_cast<unsigned char>((px[i] >> 11) << 3);
    rgb[3 * i + 1] = static_cast<unsigned char>(((px[i] >> 5) & 63) << 2);
    rgb[3 * i + 2] = static_cast<unsigned char>((px[i] & 31) << 3);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = W;
  image.height = H;
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
    std::fprintf(s_out, "box %s not written\n", id.c_str());
    return;
  }
  std::fprintf(s_out, "box %s %s\n", id.c_str(), store == before ? "empty" : "drawn");
}

void s_vTickLine(const std::vector<std::string>& marks) {
  S32 x = 0, y = 0;
  BOOLEAN bx = FALSE, by = FALSE;
  const bool bPos = H_DATABASE_bFetchS32(FCID("ILON"), &x, &bx, nullptr) && bx &&
                    H_DATABASE_bFetchS32(FCID("ILAT"), &y, &by, nullptr) && by;
  std::string sx = "-", sy = "-", slat = "-", slon = "-";
  if (bPos) {
    sx = std::to_string(x);
    sy = std::to_string(y);
    POINT pt = {x, y};
    POSITION pos = {};
    if (!ENG_bIsError(nv_MeterToDegr(&pt, &pos))) {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.6f", pos.lat);
      slat = buf;
      std::snprintf(buf, sizeof buf, "%.6f", pos.lon);
      slon = buf;
    }
  }
  std::string al;
  for (const std::string& m : marks) al += (al.empty() ? "" : ",") + m;
  if (al.empty()) al = "-";
  std::fprintf(s_out,
               "tick %u x=%s y=%s lat=%s lon=%s hdg=%s sog=%s trk=%u inip=%s iowp=%s idwp=%s itrk=%s brg=%s dtg=%s "
               "xte=%s dcv=%s ttg=%s idtf=%s iace=%s ippd=%s mobt=%s cbrg=%s cdst=%s al=%s\n",
               s_u32Ticks, sx.c_str(), sy.c_str(), slat.c_str(), slon.c_str(), s_Field("IHDG", 'm').c_str(),
               s_Field("ISOG", 'm').c_str(), static_cast<unsigned>(T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count),
               s_Field("INIP", 'u').c_str(), s_Field("IOWP", 'u').c_str(), s_Field("IDWP", 'u').c_str(),
               s_Field("ITRK", 'a').c_str(), s_Field("IBRG", 'a').c_str(), s_Field("IDTG", 'm').c_str(),
               s_Field("IXTE", 'm').c_str(), s_Field("IDCV", 'm').c_str(), s_Field("ITTG", 's').c_str(),
               s_Field("IDTF", 'm').c_str(), s_Field("IACE", 'b').c_str(), s_Field("IPPD", 'b').c_str(),
               s_Field("MOBT", 'u').c_str(), s_Field("ICBH", 'a').c_str(), s_Field("ICBD", 'm').c_str(), al.c_str());
}

void s_vTick(void) {
  s_s64ClockMs += 1000;
  ++s_u32Ticks;
  U32 u32State = 0;
  H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr);
  if (u32State != 4 && u32State != 6) {
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), s_u32Time, 2);
    ++s_u32Time;
  }
  T_NAV_vHandleUpdateTimer();
  T_NAV_vDrainMailbox();
  std::vector<std::string> texts;
  const std::vector<std::string> marks = s_DrainAlarms(&texts);
  s_vTickLine(marks);
  for (const std::string& t : texts) std::fprintf(s_out, "%s\n", t.c_str());
}


// A link as four hex digits, "-" for none.
std::string s_Link(U16 u16) {
  if (u16 == 0xFFFF) return "-";
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(u16));
  return buf;
}
// ---- The exports of a selection
// The motor export as handed over: "vectro export W w1,w2 R r1,r2" (slots in decimal).
void s_vVectroExport(U16 nW, U16* pW, U16 nR, U16* pR) {
  std::string line = "vectro export W";
  for (U16 i = 0; i < nW; i++) line += (i ? "," : " ") + std::to_string(pW[i]);
  line += " R";
  for (U16 i = 0; i < nR; i++) line += (i ? "," : " ") + std::to_string(pR[i]);
  std::fprintf(s_out, "%s\n", line.c_str());
  if (pW != nullptr) H_MEMORY_vFree(pW);
  if (pR != nullptr) H_MEMORY_vFree(pR);
}

// The card exports the navigation task posted to the SD card task, written by the store's card
// writer on the inserted card ("--card DIR").
void s_vCardExports(void) {
  for (void* p = L_MBOX_Receive(M_MMC); p != nullptr; p = L_MBOX_Receive(M_MMC)) {
    const auto* msg = static_cast<GENERIC_MESSAGE*>(p);
    if (msg->Cmd == CMD_ID_EXPORT_SELECTED_NAV_DATA) {
      std::fprintf(s_out, "card export selected\n");
      T_NAV_DATA_vExportSelectedTracksWaypointsRoutes();
    } else if (msg->Cmd == CMD_ID_EXPORT_NAV_DATA) {
      std::fprintf(s_out, "card export all\n");
      T_NAV_DATA_vExportAllTracksWaypointsRoutes();
    }
    H_MEMORY_vDumpMail(p);
  }
}

// The data manager's state and the open information window, as the unit's "navmgr" verb writes it.
void s_vManagerLines(void) { std::fputs(NAVMGR_VERB_sManagerLines().c_str(), s_out); }

// The manager's and the dialogs' layers drawn as the view task would (286, the edit dialogs'
// 304, then the option popup's 306) over colour entry 34, written as a PNG. No chart
// task runs: the preview pane keeps its frame.
void s_vNoChart(BITMAP*, WINDOW_SPECIFICATION*, POINT*, U16*) {}

// ---- The navigation dialogs: menu actions, AIS vessels, lake lists, and the "edit" readout

// The actions the navigation task registered with the menu task, by their English menu text.
std::map<std::string, MENU_FUNCTION> s_menuActions;
void s_vDrainMenu(void) {
  for (void* p = L_MBOX_Receive(M_MENU); p != nullptr; p = L_MBOX_Receive(M_MENU)) {
    auto* g = static_cast<GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM || g->Cmd == CMD_ID_REGISTER_FLOATING_MENU_ITEM) {
      const MSG_ADD_MENU_ITEM* m = static_cast<MSG_ADD_MENU_ITEM*>(p);
      const MENU_DESCRIPTOR& d = m->descriptor;
      const char* name = d.pMenuName != nullptr ? d.pMenuName[0] : nullptr;
      if ((d.control == M_ACTION || d.control == M_ACTION_HOT) && name != nullptr &&
          d.parameters.action.pt2Function != nullptr)
        s_menuActions[name] = d.parameters.action.pt2Function;
      if (d.control == M_ACTION_LIST && d.parameters.actionList.pActionListChoices != nullptr &&
          d.parameters.actionList.pt2Function != nullptr)
        for (U32 k = 0; k < d.parameters.actionList.numberChoices && k < 16; k++) {
          const DB_TEXT_TABLE t = d.parameters.actionList.pActionListChoices[k];
          if (t != nullptr && t[0] != nullptr && d.parameters.actionList.pt2Function[k] != nullptr)
            s_menuActions[t[0]] = d.parameters.actionList.pt2Function[k];
        }
    }
    H_MEMORY_vDumpMail(p);
  }
}

// Lake lists read by "lakes 0|1 FILE" (NAME|HD|INFO1|INFO2|LAT|LON|SCALE per line).
struct NAVSIM_LAKE {
  std::string name, info1, info2;
  bool hd;
  double lat, lon;
  S32 scale;
};
std::vector<NAVSIM_LAKE> s_lakes[2];
const NAVSIM_LAKE* s_pLake(U32 i, U32 t) { return i < s_lakes[t ? 1 : 0].size() ? &s_lakes[t ? 1 : 0][i] : nullptr; }
U32 s_u32LakeCount(U32 t) { return static_cast<U32>(s_lakes[t ? 1 : 0].size()); }
BOOLEAN s_bLakeValid(U32 i, U32 t) { return s_pLake(i, t) != nullptr ? TRUE : FALSE; }
const char* s_pcLakeName(U32 i, U32 t) { return s_pLake(i, t) != nullptr ? s_pLake(i, t)->name.c_str() : nullptr; }
BOOLEAN s_bLakeHD(U32 i) { return s_pLake(i, 0) != nullptr && s_pLake(i, 0)->hd ? TRUE : FALSE; }
const char* s_pcLakeInfo1(U32 i) { return s_pLake(i, 0) != nullptr ? s_pLake(i, 0)->info1.c_str() : ""; }
const char* s_pcLakeInfo2(U32 i) { return s_pLake(i, 0) != nullptr ? s_pLake(i, 0)->info2.c_str() : ""; }
double s_dLakeLat(U32 i) { return s_pLake(i, 0) != nullptr ? s_pLake(i, 0)->lat : 0; }
double s_dLakeLon(U32 i) { return s_pLake(i, 0) != nullptr ? s_pLake(i, 0)->lon : 0; }
S32 s_s32LakeScale(U32 i) { return s_pLake(i, 0) != nullptr ? s_pLake(i, 0)->scale : 0; }

bool s_bLoadLakes(U32 t, const std::string& file) {
  std::ifstream in(file);
  if (!in) return false;
  s_lakes[t].clear();
  for (std::string line; std::getline(in, line) && s_lakes[t].size() < 65536;) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, '|');) f.push_back(x);
    if (f.empty() || f[0].empty()) continue;
    f.resize(7);
    NAVSIM_LAKE l{f[0].substr(0, 63), f[2].substr(0, 63), f[3].substr(0, 63), f[1] == "1", 0, 0, 0};
    l.lat = std::strtod(f[4].c_str(), nullptr);
    l.lon = std::strtod(f[5].c_str(), nullptr);
    l.scale = static_cast<S32>(std::strtol(f[6].c_str(), nullptr, 10));
    s_lakes[t].push_back(l);
  }
  return true;
}

// A vessel in the NMEA task's pool in MMSI order, heard "age" seconds before "IDTM".
bool s_bAddVessel(ULONG mmsi, double lat, double lon, double cog, double sog, U32 type, const std::string& name,
                  U32 age) {
  L_MUTEX_SCOPE lock(RES_AIS_DATA);
  AISPOOL* pool = T_NMEA_pAisPool();
  UINT at = 0;
  while (at < pool->NumOfTargets && pool->TargetStruct[at].aisInfo.MMSI < mmsi) at++;
  const bool bSame = at < pool->NumOfTargets && pool->TargetStruct[at].aisInfo.MMSI == mmsi;
  if (!bSame) {
    if (pool->NumOfTargets >= AIS_POOL_TARGETS) return false;
    std::memmove(&pool->TargetStruct[at + 1], &pool->TargetStruct[at],
                 sizeof(ais_DeviceInfo) * (pool->NumOfTargets - at));
    pool->NumOfTargets++;
  }
  ais_DeviceInfo& d = pool->TargetStruct[at];
  std::memset(&d, 0, sizeof d);
  aisTargetINFO& v = d.aisInfo;
  v.validTarget = TRUE;
  v.MMSI = mmsi;
  v.Latitude = lat;
  v.Longitude = lon;
  v.Cog = cog;
  v.Sog = sog;
  v.ShipType = static_cast<UCHAR>(type);
  v.TCPA = -1;
  for (enValFlagIndex f : {MMSI_FLAG_INDEX, SOG_FLAG_INDEX, COG_FLAG_INDEX, SHIPPOS_FLAG_INDEX, SHIPTYPE_FLAG_INDEX})
    v.validityFlag[f] = TRUE;
  if (!name.empty()) {
    std::snprintf(reinterpret_cast<char*>(v.Name), AIS_NAME_SIZE, "%s", name.c_str());
    v.validityFlag[NAME_FLAG_INDEX] = TRUE;
  }
  U32 now = 0;
  H_DATABASE_bFetchU32(FCID("IDTM"), &now, nullptr, nullptr);
  d.ReceiveLastTime = now - age;
  return true;
}

std::string s_Hex(const char* pc, U32 u32Bytes) {
  std::string out;
  char b[4];
  for (U32 i = 0; i < u32Bytes; i++) {
    std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(pc[i]));
    out += b;
  }
  return out;
}

// The bytes of a text up to its end (8-bit, or 16-bit with bWide), within its field.
U32 s_u32TextBytes(const char* pc, U32 u32Size, bool bWide) {
  U32 n = 0;
  if (bWide) {
    while (n + 1 < u32Size && (pc[n] != 0 || pc[n + 1] != 0)) n += 2;
  } else {
    while (n < u32Size && pc[n] != 0) n++;
  }
  return n;
}

void s_vEditLines(void) {
  const NAV_EDIT_STATE e = T_NAV_EDIT_eGetState();
  const DB_TEXT_TABLE title = T_NAV_EDIT_pGetTitle();
  std::fprintf(s_out, "edit state %u %s\n", static_cast<unsigned>(e),
               e == NAV_EDIT_NONE ? "-" : T_NAV_EDIT_pcListTitle(title, 0));
  char text[96];
  if (e == NAV_EDIT_SELECT_WAYPOINT) {
    const WPT_SEL w = T_NAV_EDIT_sGetWptSel();
    std::fprintf(s_out, "list pos %d top %d count %u sort %u group %u\n", static_cast<int>(w.nPosition),
                 static_cast<int>(w.nTop), static_cast<unsigned>(w.nCount), static_cast<unsigned>(w.eSortBy),
                 static_cast<unsigned>(w.eSortByLakeList));
    const S32 first = w.nTop < 0 ? 0 : w.nTop;
    for (S32 k = first; k < first + 9 && static_cast<U32>(k) < w.nCount; k++) {
      T_NAV_EDIT_vWptSelEntryText(static_cast<U32>(k), text, sizeof text);
      std::fprintf(s_out, "entry %d %s\n", static_cast<int>(k), text);
    }
  } else if (e == NAV_EDIT_SELECT_TWR_POINT || e == NAV_EDIT_SELECT_TWR_POINT_ACTION) {
    const TWR_POINT_SEL p = T_NAV_EDIT_sGetTwrPointSel();
    std::fprintf(s_out, "list pos %d top %d count %u sort %u group 0\n", static_cast<int>(p.nPosition),
                 static_cast<int>(p.nTop), static_cast<unsigned>(p.nCount), static_cast<unsigned>(p.eSortBy));
    const S32 first = p.nTop < 0 ? 0 : p.nTop;
    for (S32 k = first; k < first + 9 && static_cast<U32>(k) < p.nCount; k++) {
      T_NAV_vGetTwrPointName(&p.atSortedList[k], text, sizeof text, TRUE);
      std::fprintf(s_out, "entry %d %s\n", static_cast<int>(k), text);
    }
    if (e == NAV_EDIT_SELECT_TWR_POINT_ACTION) {
      static const char* const s_apc[3] = {"GoTo Position", "Keepfix", "Circle"};
      const TWR_POINT_SEL_ACTION a = T_NAV_EDIT_sGetTwrPointSelAction();
      for (U32 k = 0; k < a.nCount && k < 3; k++) std::fprintf(s_out, "action %u %s\n", static_cast<unsigned>(k), s_apc[k]);
    }
  } else if (e == NAV_EDIT_SELECT_ROUTE) {
    const RTE_SEL r = T_NAV_EDIT_sGetRteSel();
    std::fprintf(s_out, "list pos %d top %d count %u sort %u group 0\n", static_cast<int>(r.nPosition),
                 static_cast<int>(r.nTop), static_cast<unsigned>(r.nCount), r.bReverse ? 1u : 0u);
    for (U32 k = 0; k < r.nCount; k++) {
      ST_POINT_TYPE_INDEX entry{};
      entry.nIndex = r.au16SortedIndexes[k];
      entry.nType = TWR_POINT_TYPE_ROUTE;
      T_NAV_vGetTwrPointName(&entry, text, sizeof text, FALSE);
      std::fprintf(s_out, "entry %u %s\n", static_cast<unsigned>(k), text);
    }
  } else if (e == NAV_EDIT_SELECT_TRACK) {
    const TRK_SEL l = T_NAV_EDIT_sGetTrackSel();
    std::fprintf(s_out, "list pos %d top %d count %u sort 0 group 0\n", static_cast<int>(l.nPosition),
                 static_cast<int>(l.nTop), static_cast<unsigned>(l.nCount));
  } else if (e >= NAV_EDIT_CURRENT_TRACK_APPEARANCE && e <= NAV_EDIT_TRACK_DEFAULT) {
    const TRK_EDIT t = T_NAV_EDIT_sGetTrackEdit();
    std::fprintf(s_out, "trk row %u pos %d name %s visible %d style %u color %u choice %u random %d dirty %d\n",
                 static_cast<unsigned>(t.eState), static_cast<int>(t.nPosition),
                 s_Hex(t.sName, sizeof t.sName).c_str(), t.bVisible ? 1 : 0, static_cast<unsigned>(t.u32Style),
                 static_cast<unsigned>(t.u32ActualColor), static_cast<unsigned>(t.u32ColorSetting),
                 t.bUseRandomColor ? 1 : 0, t.bDirty ? 1 : 0);
  } else if (e == NAV_EDIT_AIS_CPA_LIMIT) {
    const AIS_EDIT a = T_NAV_EDIT_sGetAisEdit();
    char cpa[16], tcpa[16];
    U_WSTRING_vUnicode2Ascii(cpa, a.sCPA, sizeof cpa, FALSE);
    U_WSTRING_vUnicode2Ascii(tcpa, a.sTCPA, sizeof tcpa, FALSE);
    std::fprintf(s_out, "cpa row %u pos %d value %s\n", static_cast<unsigned>(a.eState), static_cast<int>(a.nPosition),
                 cpa);
    std::fprintf(s_out, "tcpa row %u pos %d value %s\n", static_cast<unsigned>(a.eState),
                 static_cast<int>(a.nPosition), tcpa);
  } else if (e == NAV_EDIT_WAYPOINT) {
    const WPT_EDIT p = T_NAV_EDIT_sGetWptEdit();
    std::fprintf(s_out, "wpt row %u pos %d name %s lat %s lon %s icon %u dirty %d\n", static_cast<unsigned>(p.eState),
                 static_cast<int>(p.nPosition), s_Hex(p.Waypoint.sName, s_u32TextBytes(p.Waypoint.sName, sizeof p.Waypoint.sName, true)).c_str(),
                 s_Hex(p.sLat, s_u32TextBytes(p.sLat, sizeof p.sLat, p.bWide != FALSE)).c_str(),
                 s_Hex(p.sLon, s_u32TextBytes(p.sLon, sizeof p.sLon, p.bWide != FALSE)).c_str(),
                 static_cast<unsigned>(p.Waypoint.u8Icon), p.bDirty ? 1 : 0);
  } else if (e == NAV_EDIT_ROUTE) {
    const RTE_EDIT r = T_NAV_EDIT_sGetRteEdit();
    std::string points;
    for (U32 k = 0; k < r.Route.nCount && k < NAV_MAX_ROUTE_POINTS; k++)
      points += (k > 0 ? "," : "") + std::to_string(r.Route.anWaypoint[k]);
    std::fprintf(s_out, "rte row %u pos %d top %d rpos %d rtop %d name %s points %s dirty %d\n",
                 static_cast<unsigned>(r.eState), static_cast<int>(r.nPosition), static_cast<int>(r.nTop),
                 static_cast<int>(r.nRtePosition), static_cast<int>(r.nRteTop),
                 s_Hex(r.Route.sName, s_u32TextBytes(r.Route.sName, sizeof r.Route.sName, true)).c_str(),
                 points.empty() ? "-" : points.c_str(), r.bDirty ? 1 : 0);
  } else if (e == NAV_EDIT_ROUTE_INFO) {
    const RTE_INFO r = T_NAV_EDIT_sGetRteInfo();
    std::fprintf(s_out, "rinfo top %d\n", static_cast<int>(r.nRteTop));
    RTE_INFO_ROW rows[RTE_INFO_ROWS];
    const U32 count = T_NAV_EDIT_u32RouteInfoRows(rows, RTE_INFO_ROWS);
    // Blanks inside a field (a distance and its unit) are left out, so each field is one word.
    auto word = [](const char* pc) {
      std::string out;
      for (; *pc != 0; pc++)
        if (*pc != ' ') out += *pc;
      return out.empty() ? std::string("-") : out;
    };
    for (U32 k = 0; k < count; k++)
      std::fprintf(s_out, "rrow %d %s %s %s\n", static_cast<int>(rows[k].nEntry), word(rows[k].sName).c_str(),
                   word(rows[k].sDistance).c_str(), word(rows[k].sBearing).c_str());
  } else if (e == NAV_AIS_LIST) {
    T_NAV_EDIT_vAisListFollow();
    const AIS_LIST l = T_NAV_EDIT_sGetAisList();
    std::fprintf(s_out, "aislist sel %d start %d mmsi %lu\n", static_cast<int>(l.nSelIndex),
                 static_cast<int>(l.nStartIndex), static_cast<unsigned long>(l.nMMSI));
    L_MUTEX_SCOPE lock(RES_AIS_DATA);
    for (S32 k = l.nStartIndex; k < l.nStartIndex + 10; k++) {
      ais_DeviceInfo* p = nullptr;
      if (!T_NMEA_bScanAisPoints(k, &p) || p == nullptr) break;
      const aisTargetINFO& v = p->aisInfo;
      char name[AIS_NAME_SIZE + 1] = {};
      std::memcpy(name, v.Name, AIS_NAME_SIZE);
      name[AIS_NAME_SIZE - 1] = 0;
      std::fprintf(s_out, "aisrow %d %lu %s %.0f %.1f %.2f\n", static_cast<int>(k), static_cast<unsigned long>(v.MMSI),
                   v.validityFlag[NAME_FLAG_INDEX] && name[0] != 0 ? name : "-", v.Cog, v.Sog, v.TCPA);
    }
  }
}

void s_vSelected(U32 n) { std::fprintf(s_out, "selected %u\n", static_cast<unsigned>(n)); }
void s_vSelectedQB(S32 n) { std::fprintf(s_out, "selected %d\n", static_cast<int>(n)); }
void s_vSelectedRoute(U32 n, BOOLEAN bReverse) {
  std::fprintf(s_out, "selected %u%s\n", static_cast<unsigned>(n), bReverse ? " rev" : "");
}
void s_vSelectedPoint(ST_POINT_TYPE_INDEX* p) {
  std::fprintf(s_out, "selected %u\n", p != nullptr ? static_cast<unsigned>(p->nIndex) : 0xFFFFu);
}
void s_vSaved(U32 n) { std::fprintf(s_out, "saved %u\n", static_cast<unsigned>(n)); }
void s_vCancelled(U32 n) { std::fprintf(s_out, "cancelled %u\n", static_cast<unsigned>(n)); }

bool s_bDrawManager(const std::string& file) {
  static bool s_bFonts = false;
  if (!s_bFonts) s_bFonts = G_TRUETYPE_bInit() != FALSE;
  std::vector<U32> pixels(1024 * 600 / 2, 0);
  BITMAP frame{};
  G_BUFFERS_pCreateBitmap(1024, 600, &frame, pixels.data());
  POINT origin{0, 0};
  G_BOX_vDrawFilled(&frame, gCOLOR_pcolColorTable[34], &origin, 1024, 600);
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = NAV_GROUP_MAIN_LAYER;
  spec.activeWindow = SPLIT_FULL_WINDOW;
  spec.drawWindowType = SPLIT_FULL_WINDOW;
  spec.drawWindow = {0, 599, 1023, 0};
  T_NAV_GROUP_vRender(&frame, &spec);
  spec.currentLayer = NAV_EDIT_LAYER;
  T_NAV_EDIT_vRender(&frame, &spec);
  spec.currentLayer = NAV_CONF_LAYER;
  T_NAV_CONF_vRender(&frame, &spec);
  const std::string path = std::filesystem::absolute(file).string();
  return PNG_DUMP_bWriteRgb565(path.c_str(), reinterpret_cast<const U16*>(pixels.data()), 1024, 600, 1024) != FALSE;
}

void s_vHandle(const std::string& raw) {
  std::string line = raw.substr(0, raw.find('#'));
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string word; in >> word;) w.push_back(word);
  if (w.empty()) return;
  const std::string& c = w[0];
  double d[4] = {};
  long long n = 0;
  if (c == "state" && w.size() == 2 && s_bInteger(w[1], &n) && n >= 0 && n <= 0xFFFFFFFFll) {
    H_DATABASE_bUpdateValueU32(FCID("CCST"), static_cast<U32>(n), 2);
  } else if (c == "time" && w.size() == 2 && s_bInteger(w[1], &n) && n >= 0 && n <= 0xFFFFFFFFll) {
    s_u32Time = static_cast<U32>(n);
  } else if (c == "fix" && w.size() == 5 && s_bNumber(w[1], &d[0]) && s_bNumber(w[2], &d[1]) &&
             s_bNumber(w[3], &d[2]) && s_bNumber(w[4], &d[3])) {
    POSITION pos = {d[0], d[1]};
    POINT pt = {};
    if (ENG_bIsError(nv_DegrToMeter(&pos, &pt))) s_vBad(raw, "position out of range");
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), pt.y, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), pt.x, 2);
    H_DATABASE_bUpdateValueFloat(FCID("ILTD"), static_cast<float>(d[0]), 2);
    H_DATABASE_bUpdateValueFloat(FCID("ILND"), static_cast<float>(d[1]), 2);
    H_DATABASE_bUpdateValueFloat(FCID("ISOG"), static_cast<float>(d[2]), 2);
    H_DATABASE_bUpdateValueFloat(FCID("IHDG"), static_cast<float>(d[3]), 2);
    H_DATABASE_bUpdateValueU32(FCID("IPFI"), 2, 2);
    // The unit's navigation task registers its menus and readouts once a fix is seen.
    if (!T_NAV_bGPSDetected()) T_NAV_vHandleGPSDetected();
  } else if (c == "almanac" && (w.size() == 6 || w.size() == 7) && s_bNumber(w[1], &d[0]) && s_bNumber(w[2], &d[1])) {
    long long y = 0, m = 0, day = 0;
    double zone = 0;
    if (!s_bInteger(w[3], &y) || !s_bInteger(w[4], &m) || !s_bInteger(w[5], &day) || y < 0 || m < 0 || day < 0 ||
        y > 0xFFFF || m > 0xFF || day > 0xFF || (w.size() == 7 && !s_bNumber(w[6], &zone)))
      s_vBad(raw, "bad date");
    s_vAlmanac(d[0], d[1], static_cast<U32>(y), static_cast<U32>(m), static_cast<U32>(day), zone);
  } else if (c == "box" && w.size() == 3 && s_bId(w[1])) {
    s_vBox(w[1], w[2]);
  } else if (c == "clock" && w.size() == 3 && w[1] == "set" && s_bInteger(w[2], &n) && n >= 0 && n <= 0xFFFFFFFFll) {
    struct timespec t = {};
    t.tv_sec = static_cast<time_t>(n);
    std::fprintf(s_out, "clock set %d\n", GTIME_bSetTime(&t) ? 1 : 0);
  } else if (c == "clock" && w.size() == 3 && w[1] == "ntp") {
    std::fprintf(s_out, "clock ntp %d\n", GTIME_bSetTimeWithNtpServer(w[2].c_str()) ? 1 : 0);
  } else if (c == "nofix" && w.size() == 1) {
    s_vInvalidate("ILAT");
    s_vInvalidate("ILON");
    s_vInvalidate("IPFI");
  } else if (c == "depth" && w.size() == 2 && s_bNumber(w[1], &d[0])) {
    H_DATABASE_bUpdateValueFloat(FCID("IDEP"), static_cast<float>(d[0]), 2);
  } else if (c == "cursor" && w.size() == 2 && w[1] == "off") {
    H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, 2);
  } else if (c == "cursor" && w.size() == 3 && s_bNumber(w[1], &d[0]) && s_bNumber(w[2], &d[1])) {
    POSITION pos = {d[0], d[1]};
    POINT pt = {};
    if (ENG_bIsError(nv_DegrToMeter(&pos, &pt))) s_vBad(raw, "position out of range");
    H_DATABASE_bUpdateValueS32(FCID("ICLT"), pt.y, 2);
    H_DATABASE_bUpdateValueS32(FCID("ICLN"), pt.x, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
  } else if (c == "set" && w.size() == 4 && s_bId(w[1])) {
    const FOURCHARID id = T_NAV_fcid(w[1].c_str());
    if (w[2] == "s32" && s_bInteger(w[3], &n) && n >= INT32_MIN && n <= INT32_MAX)
      H_DATABASE_bUpdateValueS32(id, static_cast<S32>(n), 2);
    else if (w[2] == "u32" && s_bInteger(w[3], &n) && n >= 0 && n <= 0xFFFFFFFFll)
      H_DATABASE_bUpdateValueU32(id, static_cast<U32>(n), 2);
    else if (w[2] == "float" && s_bNumber(w[3], &d[0]))
      H_DATABASE_bUpdateValueFloat(id, static_cast<float>(d[0]), 2);
    else if (w[2] == "bool" && (w[3] == "0" || w[3] == "1"))
      H_DATABASE_bUpdateValueBoolean(id, w[3] == "1" ? TRUE : FALSE, 2);
    else
      s_vBad(raw, "bad value");
  } else if (c == "show" && w.size() >= 2) {
    for (size_t i = 1; i < w.size(); ++i) {
      if (!s_bId(w[i])) s_vBad(raw, "bad item id");
      DB_DATA_TYPE v;
      BOOLEAN bValid = FALSE;
      if (!H_DATABASE_bFetch(T_NAV_fcid(w[i].c_str()), &v, &bValid, nullptr)) {
        std::fprintf(s_out, "item %s missing\n", w[i].c_str());
      } else {
        std::fprintf(s_out, "item %s %s %u %.6g\n", w[i].c_str(), bValid ? "valid" : "expired", v.u32Val,
                     static_cast<double>(v.fVal));
      }
    }
  } else if (c == "wpt" && w.size() == 4 && s_bNumber(w[2], &d[0]) && s_bNumber(w[3], &d[1])) {
    POSITION pos = {d[0], d[1]};
    WAYPOINT wp = {};
    if (ENG_bIsError(nv_DegrToMeter(&pos, &wp.pt))) s_vBad(raw, "position out of range");
    wp.u8Status = NAV_KIND_SAVED;
    std::strncpy(wp.sName, w[1].c_str(), sizeof wp.sName);
    const U16 slot = T_NAV_nAddWaypoint(&wp, FALSE);
    if (slot != 0xFFFF) s_waypoints[w[1]] = slot;
    std::fprintf(s_out, "wpt %s slot=%u x=%d y=%d\n", w[1].c_str(), static_cast<unsigned>(slot), wp.pt.x, wp.pt.y);
  } else if (c == "goto" && w.size() == 2) {
    const auto it = s_waypoints.find(w[1]);
    if (it == s_waypoints.end()) s_vBad(raw, "no such waypoint");
    const BOOLEAN b = T_NAV_bWaypointToCurrentRoute(it->second);
    std::fprintf(s_out, "goto %s %s\n", w[1].c_str(), b ? "ok" : "refused");
  } else if (c == "rte" && w.size() >= 3 && w.size() - 2 <= NAV_MAX_ROUTE_POINTS) {
    ROUTE r = {};
    for (size_t i = 2; i < w.size(); ++i) {
      const auto it = s_waypoints.find(w[i]);
      if (it == s_waypoints.end()) s_vBad(raw, "no such waypoint");
      r.anWaypoint[i - 2] = it->second;
    }
    r.nCount = static_cast<U32>(w.size() - 2);
    std::strncpy(r.sName, w[1].c_str(), sizeof r.sName - 1);
    const U16 index = T_NAV_nAddRoute(&r);
    if (index != 0xFFFF) s_routes[w[1]] = index;
    std::fprintf(s_out, "rte %s index=%d\n", w[1].c_str(), index == 0xFFFF ? -1 : static_cast<int>(index));
  } else if (c == "travel" && (w.size() == 3 || w.size() == 4) && (w[2] == "fwd" || w[2] == "rev")) {
    const auto it = s_routes.find(w[1]);
    if (it == s_routes.end()) s_vBad(raw, "no such route");
    long long k = 0;
    if (w.size() == 4 && (!s_bInteger(w[3], &k) || k < 0 || k > 0xFFFFFFFFll)) s_vBad(raw, "bad point");
    T_NAV_vTravelSavedRoute(it->second, static_cast<U32>(k), w[2] == "rev" ? TRUE : FALSE);
  } else if (c == "skip" && w.size() == 1) {
    T_NAV_vSkipNextWaypoint();
  } else if (c == "cancel" && w.size() == 1) {
    T_NAV_vCancelNavigation();
  } else if (c == "resetxte" && w.size() == 1) {
    T_NAV_vResetXTE();
  } else if (c == "mob" && w.size() == 1) {
    T_NAV_vHandleSemaphore(SEMA_KEYBOARD_LONG_GOTO);
  } else if (c == "cancelmob" && w.size() == 1) {
    T_NAV_vCancelMOB();
  } else if (c == "answer" && w.size() == 2 && (w[1] == "yes" || w[1] == "no")) {
    if (s_questions.empty()) s_vBad(raw, "no question open");
    const QUESTION q = s_questions.front();
    s_questions.erase(s_questions.begin());
    void (*pfn)(void) = w[1] == "yes" ? q.pYes : q.pNo;
    if (pfn != nullptr) pfn();
  } else if (c == "mark" && w.size() == 1) {
    T_NAV_vHandleMarkKey();
  } else if ((c == "target" || c == "grid") && w.size() == 2 && s_bInteger(w[1], &n) && n >= 0 &&
             n <= 0xFFFFFFFFll) {
    if (c == "target")
      T_NAV_vTargetWaypoint(static_cast<U32>(n));
    else
      T_NAV_vGridWaypoint(static_cast<U32>(n));
  } else if (c == "edit" && w.size() == 1) {
    s_vEditLines();
  } else if (c == "action" && w.size() >= 2) {
    std::string text = w[1];
    for (size_t i = 2; i < w.size(); ++i) text += " " + w[i];
    const auto it = s_menuActions.find(text);
    if (it == s_menuActions.end()) s_vBad(raw, "no such menu action");
    it->second();
  } else if (c == "ais" && (w.size() >= 7 && w.size() <= 9)) {
    double v[5] = {};
    long long mmsi = 0, type = 0;
    if (!s_bInteger(w[1], &mmsi) || mmsi <= 0 || mmsi > 999999999 || !s_bNumber(w[2], &v[0]) ||
        !s_bNumber(w[3], &v[1]) || !s_bNumber(w[4], &v[2]) || !s_bNumber(w[5], &v[3]) || !s_bInteger(w[6], &type) ||
        type < 0 || type > 255)
      s_vBad(raw, "bad vessel");
    std::string name;
    long long age = 0;
    for (size_t i = 7; i < w.size(); ++i) {
      if (w[i].rfind("age=", 0) == 0) {
        if (!s_bInteger(w[i].substr(4), &age) || age < 0 || age > 0xFFFFFFFFll) s_vBad(raw, "bad age");
      } else {
        name = w[i];
        for (char& ch : name)
          if (ch == '_') ch = ' ';
      }
    }
    const bool bFirst = T_NMEA_u32GetAisNumOfTargets() == 0 && s_menuActions.find("Target List") == s_menuActions.end();
    if (!s_bAddVessel(static_cast<ULONG>(mmsi), v[0], v[1], v[2], v[3], static_cast<U32>(type), name,
                      static_cast<U32>(age)))
      s_vBad(raw, "pool full");
    if (bFirst) T_NAV_vSetupAISMenuItems();
  } else if (c == "aistimeout" && w.size() == 1) {
    L_MUTEX_SCOPE lock(RES_AIS_DATA);
    AISPOOL* pool = T_NMEA_pAisPool();
    for (S32 i = static_cast<S32>(pool->NumOfTargets) - 1; i >= 0; --i)
      if (static_cast<UINT>(i) < pool->NumOfTargets)
        T_NMEA_bAisCheckTimeout(&pool->TargetStruct[i], static_cast<UINT>(i));
  } else if (c == "lakes" && w.size() == 3 && (w[1] == "0" || w[1] == "1")) {
    if (!s_bLoadLakes(w[1] == "1" ? 1 : 0, w[2])) s_vBad(raw, "cannot read the lake list");
  } else if (c == "open" && w.size() >= 2) {
    static const char* const s_title[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Select");
    BOOLEAN b = TRUE;
    if (w[1] == "track" && w.size() == 3 && s_bInteger(w[2], &n) && n >= 0 && n <= 0xFFFF)
      T_NAV_EDIT_vEditTrackSetup(static_cast<U32>(n), s_vSaved, s_vCancelled, s_title);
    else if (w[1] == "tracklist" && w.size() == 2)
      b = T_NAV_EDIT_bSelectTrackSetup(s_vSelected, nullptr, s_title);
    else if (w[1] == "routelist" && (w.size() == 2 || (w.size() == 3 && w[2] == "dir")))
      b = T_NAV_EDIT_bSelectRouteSetup(w.size() == 3 ? TRUE : FALSE, s_vSelectedRoute, nullptr, s_title);
    else if (w[1] == "lakes" && w.size() == 3 && (w[2] == "0" || w[2] == "1"))
      b = w[2] == "0" ? T_NAV_EDIT_bSelectLakeListSetup(s_vSelected, s_title)
                      : T_NAV_EDIT_bSelectQBLakeListSetup(s_vSelectedQB, s_title);
    else if (w[1] == "waypoints" && w.size() == 2)
      b = T_NAV_EDIT_bSelectWaypointSetup(s_vSelected, nullptr, s_title, TRUE);
    else if (w[1] == "points" && w.size() == 2)
      b = T_NAV_EDIT_bSelectTWRPointSetup(s_vSelectedPoint, nullptr, s_title, TRUE, TRUE, TRUE);
    else if ((w[1] == "waypoint" || w[1] == "route" || w[1] == "routeinfo") && w.size() == 3) {
      // SLOT: a number, or the name a "wpt" or "rte" line gave.
      const auto& names = w[1] == "waypoint" ? s_waypoints : s_routes;
      const auto it = names.find(w[2]);
      if (it != names.end()) n = it->second;
      else if (!s_bInteger(w[2], &n) || n < 0 || n > 0xFFFF) s_vBad(raw, "no such item");
      if (w[1] == "waypoint") T_NAV_EDIT_vEditWaypointSetup(static_cast<U32>(n), s_vSaved, s_vCancelled, s_title);
      else if (w[1] == "route") T_NAV_EDIT_vEditRouteSetup(static_cast<U32>(n), s_vSaved, s_vCancelled, s_title);
      else T_NAV_EDIT_vRouteInfoSetup(static_cast<U32>(n), s_title);
      b = T_NAV_EDIT_eGetState() != NAV_EDIT_NONE ? TRUE : FALSE;
    }
    else
      s_vBad(raw, "unknown dialog");
    std::fprintf(s_out, "open %s\n", b ? "yes" : "no");
  } else if (c == "link" && w.size() == 3 && (w[1] == "wpt" || w[1] == "rte")) {
    // A named waypoint or route linked into the root group (as the manager lists it).
    const bool bWpt = w[1] == "wpt";
    const auto wit = s_waypoints.find(w[2]);
    const auto rit = s_routes.find(w[2]);
    if (bWpt ? wit == s_waypoints.end() : rit == s_routes.end()) s_vBad(raw, "no such item");
    const U16 link = bWpt ? wit->second : static_cast<U16>(NAV_LINK_ROUTE_BASE | rit->second);
    L_MUTEX_SCOPE lock(RES_NAV_DATA);
    std::fprintf(s_out, "link %s %s\n", s_Link(link).c_str(),
                 T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), link) ? "ok" : "refused");
  } else if (c == "manager" && w.size() == 1) {
    T_NAV_GROUP_vSetup();
  } else if (c == "mgr" && w.size() == 1) {
    s_vManagerLines();
  } else if (c == "draw" && w.size() == 2) {
    if (!s_bDrawManager(w[1])) s_vBad(raw, "cannot write the picture");
  } else if (c == "key" && (w.size() == 3 || w.size() == 4) && (w[2] == "down" || w[2] == "up")) {
    const KEY_NAME* pKey = nullptr;
    for (const KEY_NAME& k : s_aKeys)
      if (w[1] == k.pcName) pKey = &k;
    if (pKey == nullptr) s_vBad(raw, "unknown key");
    const bool bDown = w[2] == "down";
    long long count = bDown ? 1 : 0;
    if (w.size() == 4 && (!s_bInteger(w[3], &count) || count < 0 || count > 0xFFFFll)) s_vBad(raw, "bad count");
    // The keyboard task hands the navigation task Info on its press only (the task registers it
    // for KEY_DOWN wherever it takes it): a release never reaches the task on the unit.
    if (pKey->u32Key == KEY_BIT_INFO && !bDown) {
      std::fprintf(s_out, "key filtered\n");
      return;
    }
    MSG_KEY_CHANGE msg = {};
    msg.header.Cmd = CMD_ID_KEY_CHANGE;
    msg.key = pKey->u32Key;
    msg.state = bDown ? KEY_DOWN : KEY_UP;
    msg.count = static_cast<U32>(count);
    msg.cursor = pKey->u32Key == KEY_BIT_CURSOR ? (bDown ? pKey->eCursor : CURSOR_UP) : CURSOR_ILLEGAL;
    T_NAV_vHandleKeys(&msg);
    if (s_bSnapTimer) {
      s_bSnapTimer = false;
      T_NAV_vHandleSemaphore(SEMA_CURSOR_STOP);
    }
  } else if (c == "circle" && w.size() == 3 && s_bNumber(w[1], &d[0]) && s_bNumber(w[2], &d[1])) {
    POSITION pos = {d[0], d[1]};
    POINT pt = {};
    if (ENG_bIsError(nv_DegrToMeter(&pos, &pt))) s_vBad(raw, "position out of range");
    float fRadius = 6.0f;
    if (!H_DATABASE_bFetchFloat(FCID("SPCR"), &fRadius, nullptr, nullptr)) fRadius = 6.0f;
    DB_DATA_TYPE v;
    BOOLEAN bx = FALSE, by = FALSE;
    const bool bFix = H_DATABASE_bFetch(FCID("ILAT"), &v, &by, nullptr) && by &&
                      H_DATABASE_bFetch(FCID("ILON"), &v, &bx, nullptr) && bx &&
                      H_DATABASE_bFetch(FCID("IHDG"), &v, nullptr, nullptr);
    T_NAV_bInitializeCircleMode(&pt);
    Circle_Mode_Data* pc = &CircleModePlanning;
    if (!bFix || !T_NAV_bUpdateCircleModeRaidus(fRadius, TRUE, pc, TRUE)) {
      std::fprintf(s_out, "circle refused\n");
    } else {
      std::fprintf(s_out, "circle x=%.0f y=%.0f r=%.2f step=%d cur=%d ccw=%d cw=%d\n", pc->dCircleModelMMX,
                   pc->dCircleModelMMY, pc->dCircleModeRadiusInMeter, pc->s32CircleModeStepInDegree,
                   pc->s32CircleCurrentIndex, pc->s32CircleDirectionLeft, pc->s32CircleDirectionRight);
      for (int b = 0; b < 360; ++b) {
        const POINT p = T_NAV_ptCirclePoint(pc, b);
        std::fprintf(s_out, "cpt %d %d %d\n", b, p.x, p.y);
      }
      for (const BOOLEAN bLeft : {TRUE, FALSE}) {
        std::string list = bLeft ? "cnav ccw" : "cnav cw";
        const int nCount = bLeft ? pc->s32CircleDirectionLeft : pc->s32CircleDirectionRight;
        for (int k = 0; k < nCount; ++k) list += " " + std::to_string(T_NAV_nCircleNavigationIndex(pc, bLeft, k));
        std::fprintf(s_out, "%s\n", list.c_str());
      }
    }
  } else if (c == "pattern" && w.size() == 7) {
    long long a[3] = {};
    double dRadius = 0, cx = 0, cy = 0;
    for (int i = 0; i < 3; ++i)
      if (!s_bInteger(w[static_cast<size_t>(i) + 1], &a[i]) || a[i] < INT32_MIN || a[i] > INT32_MAX)
        s_vBad(raw, "bad number");
    if (!s_bNumber(w[4], &dRadius) || !s_bNumber(w[5], &cx) || !s_bNumber(w[6], &cy) || !(std::fabs(cx) < 2e9) ||
        !(std::fabs(cy) < 2e9))
      s_vBad(raw, "bad number");
    if (!T_NAV_bUpdateNetworkPatternMode(0, static_cast<S32>(a[0]), static_cast<S32>(a[1]), static_cast<S32>(a[2]),
                                         dRadius, static_cast<int>(cx), static_cast<int>(cy)))
      std::fprintf(s_out, "pattern refused\n");
  } else if (c == "sim" && w.size() == 1) {
    T_NAV_vInitSimulation();
    const POINT start = T_NAV_SIM_ptStart();
    std::fprintf(s_out, "sim x=%d y=%d\n", start.x, start.y);
  } else if (c == "tick" && w.size() <= 2) {
    long long count = 1;
    if (w.size() == 2 && (!s_bInteger(w[1], &count) || count < 0 || count > 10000000)) s_vBad(raw, "bad count");
    for (long long i = 0; i < count; ++i) s_vTick();
    std::fflush(s_out);
    return;
  } else {
    s_vBad(raw, "unknown command or bad argument");
  }
  s_vAfterCommand(nullptr);
  std::fflush(s_out);
}

}  // namespace


int main(int argc, char** argv) {
  std::string board, script, card;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--board") == 0 && i + 1 < argc) {
      board = argv[++i];
    } else if (std::strcmp(argv[i], "--card") == 0 && i + 1 < argc) {
      card = argv[++i];
    } else if (argv[i][0] != '-' && script.empty()) {
      script = argv[i];
    } else {
      std::fprintf(stderr, "usage: navsim [--board DIR] [--card DIR] [SCRIPT]\n");
      return 2;
    }
  }
  std::string temporary;
  if (board.empty()) {
    char templ[] = "/tmp/navsim.XXXXXX";
    if (mkdtemp(templ) == nullptr) {
      std::perror("navsim: mkdtemp");
      return 2;
    }
    temporary = board = templ;
    s_temporary = temporary;
  }
  setenv("TOLVIN_BOARD", board.c_str(), 1);
  std::ifstream file;
  if (!script.empty()) {
    file.open(script);
    if (!file) {
      std::fprintf(stderr, "navsim: cannot read %s\n", script.c_str());
      s_vRemoveTemporary();
      return 2;
    }
  }
  std::istream& input = script.empty() ? std::cin : file;
  s_out = fdopen(dup(STDOUT_FILENO), "w");
  dup2(STDERR_FILENO, STDOUT_FILENO);
  L_CLOCK_vSetRawSource(s_s64Clock);
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  HOSTFS_vInit();
  LS_sync_vInit();
  H_DATABASE_bUpdateValueU32(FCID("TALR"), ALARM_MBOX, 2);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, 2);
  // The navigation task and dialogs: no interface address, clicks print, questions queue here,
  // timers start here, the lake lists are "lakes"'s. (The option popup's yes/no questions reach
  // s_vAsk through the data manager's.)
  static NAV_SEAMS editSeams = {};
  editSeams.T_ETHERNET_bIsAddressReady = s_bNoAddress;
  editSeams.L_SEMA_Signal = s_Signal;
  editSeams.T_MESSAGEBOX_vSetupConfMessageWithTitle = s_vAsk;
  editSeams.T_MESSAGEBOX_vRemoveAllMatching = s_vUnask;
  editSeams.T_MENU_vRemoveMenus = s_vNoMenus;
  editSeams.L_TIMER_Start = s_pStartTimer;
  editSeams.U_CHART_GENERIC_nLakeListGetNumberOfRecords = s_u32LakeCount;
  editSeams.U_CHART_GENERIC_bLakeListIsRecordValid = s_bLakeValid;
  editSeams.U_CHART_GENERIC_pcLakeListGetName = s_pcLakeName;
  editSeams.U_CHART_GENERIC_bLakeListIsHiDef = s_bLakeHD;
  editSeams.U_CHART_GENERIC_pcLakeListGetInfo1 = s_pcLakeInfo1;
  editSeams.U_CHART_GENERIC_pcLakeListGetInfo2 = s_pcLakeInfo2;
  editSeams.U_CHART_GENERIC_dLakeListGetLatitude = s_dLakeLat;
  editSeams.U_CHART_GENERIC_dLakeListGetLongitude = s_dLakeLon;
  editSeams.U_CHART_GENERIC_s32LakeListGetChartScale = s_s32LakeScale;
  // The data manager: its clicks print, its questions queue here (the two above); no menu,
  // keyboard or view task runs, so the menu, key and layer registrations go nowhere.
  editSeams.T_MENU_vUpdateActivateMenu = s_vNoActiveMenu;
  editSeams.T_CHART_vDrawChartInPopupWindow = s_vNoChart;
  editSeams.U_VECTRO_vExportToVectro = s_vVectroExport;
  NAV_vSetSeams(&editSeams);
  // Menu registrations come to the menu task's mailbox, which no task reads here: "action"
  // runs what the navigation task registered.
  H_DATABASE_bUpdateValueU32(FCID("TMNU"), M_MENU, 2);
  if (!card.empty()) {
    // The SD card task's mailbox is read after every command (no SD card task runs).
    H_DATABASE_bUpdateValueU32(FCID("TMMC"), M_MMC, 2);
    if (!NAV_CARD_bInsert(0, card, false)) {
      std::fprintf(stderr, "navsim: cannot insert the card %s\n", card.c_str());
      s_vRemoveTemporary();
      TOOL_vEnd(2, s_out);
    }
  }
  T_NAV_GROUP_vResetState();
  T_NAV_vResetState();
  T_NAV_vInit();
  s_vAfterCommand(nullptr);
  for (std::string line; std::getline(input, line);) s_vHandle(line);
  std::fflush(s_out);
  s_vRemoveTemporary();
  TOOL_vEnd(0, s_out);
}
