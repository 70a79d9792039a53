// sfstool [--card DIR] [SCRIPT]: the fishing-area search engine on the board folder
// (TOLVIN_BOARD), on one thread, driven by one command per line from SCRIPT or standard input.
// Each command is answered, and the answer flushed, once its call returned. --card inserts host
// folder DIR as the card of slot 0, mounted at "/mnt/mmc0". The engine's own progress lines go
// to standard error.
//
//   utm ZONE E N               -> ll LAT LON          (ConvertUTMtoLatLonDouble)
//   ll ZONE LAT LON            -> utm E N | utm unchanged (zone 0)
//   band LAT                   -> band LETTER
//   zone LAT LON               -> zone 15T            (the position's own zone and band)
//   load PATH FOLDER NAME...   -> load 0|1, then the status line
//   cache                      -> the status line, after a load from the cache
//   status                     -> status name=... loaded=... points=... maxdepth=... width=...
//                                 height=... cell=... zone=... utm=L,B,R,T deg=LAT,LON,LAT,LON
//                                 preview=0|1 WxH seq=N finished=0|1 matches=N
//   species                    -> species I NAME, season I J NAME, tod I J K NAME,
//                                 cond I J K N <twelve numbers>, adjust I J K N CHANGE NAME
//   search species I J K       -> search 0|1 matches=N seq=N
//   search advanced F=V...     -> search 0|1 matches=N seq=N   (fields of CAdvancedSearchData)
//   clear                      -> clear seq=N
//   cells                      -> cell COLUMN ROW ... (columns outer), cells COUNT
//   box L B R T                -> fish LON LAT | fish none
//   overlay SCALE PPMMM CX CY L B R T W H OUT.png [SEQ] -> overlay seq=N
//   preview OUT.png            -> preview WxH
// The prediction task runs on the tool's thread from the first "menu" command on (it loads the
// cached lake then); its mailbox is delivered after every command and, while its layer is
// registered, the layer is drawn into a 1024 x 600 bitmap as the view task would:
//   menu open INDEX            -> the menu of lake INDEX of the card's lake list, then the state
//   menu key exit|north|south|east|west [N] -> N presses (each followed by a frame), the state
//   menu frame                 -> frame up=0|1
//   menu snap OUT.png          -> snap OUT.png          (the last frame)
//   menu state                 -> menu up=0|1 tab=T index=N item=TITLE|- sub=TITLE|- flyout=TITLE|-
//                                 top=N bottom=N searching=0|1 noresults=0|1
//   menu items                 -> CS01=V CS02=V ... CS40=V  ("-" for an item not set)
//   menu boxes                 -> box TEXT for each message box queued since the last call, then
//                                 boxes N
// A bad command answers "error REASON" and the tool goes on.
#include <sys/mount.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "board/host/png_dump.h"
#include "board/host/sd_slots.h"
#include "board/util/u_convert.h"
#include "chart/sources/u_sfs.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "fishing/fishing_seams.h"
#include "fishing/sfs_engine.h"
#include "fishing/sfs_overlay.h"
#include "fishing/sfs_utm.h"
#include "fishing/t_biteplanner.h"
#include "fishing/t_biteplanner_menu.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "gfx/raster/g_buffers.h"

namespace {

FILE* s_out = stdout;

void answer(const char* format, ...) __attribute__((format(printf, 1, 2)));
void answer(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(s_out, format, args);
  va_end(args);
  std::fputc('\n', s_out);
  std::fflush(s_out);
}

bool number(const std::string& s, double* p) {
  char* end = nullptr;
  *p = std::strtod(s.c_str(), &end);
  return !s.empty() && end != nullptr && *end == '\0';
}
bool integer(const std::string& s, long long* p) {
  char* end = nullptr;
  *p = std::strtoll(s.c_str(), &end, 10);
  return !s.empty() && end != nullptr && *end == '\0';
}

void status() {
  CFishSearch* e = CFishSearch::instance();
  answer("status name=%s loaded=%d points=%u maxdepth=%d width=%u height=%u cell=%d zone=%d utm=%.1f,%.1f,%.1f,%.1f "
         "deg=%.6f,%.6f,%.6f,%.6f preview=%d %dx%d seq=%d finished=%d matches=%d",
         e->pcLakeName(), e->bIsLakeLoaded() ? 1 : 0, e->u32GetTotalPoints(), e->s32GetMaxDepth(), e->u32Width(),
         e->u32Height(), e->s32GetCellSize(), e->s32GetUtmZone(), e->m_dUtmLeftBottomX, e->m_dUtmLeftBottomY,
         e->m_dUtmRightTopX, e->m_dUtmRightTopY, e->m_dLeftBottomLat, e->m_dLeftBottomLong, e->m_dRightTopLat,
         e->m_dRightTopLong, e->bPreviewLoaded() ? 1 : 0, e->m_bitmapWidth, e->m_bitmapHeight, e->s32GetSequenceNo(),
         e->bSearchFinished() ? 1 : 0, e->s32GetMatchingCount());
}

void species() {
  const SFS_FISH_SEARCH_INFO* info = pGetSearchCondition();
  for (int i = 0; i < info->s32MaxFishInfo; ++i) {
    const SINGLE_FISH_INFO& sp = info->sFishInfo[i];
    answer("species %d %s", i, sp.cFishSpeciesName);
    for (int j = 0; j < sp.s32FishSeason; ++j) {
      const FISH_INFO_SEASON& se = sp.sFishSeason[j];
      answer("season %d %d %s", i, j, se.cFishInfoSeasonName);
      for (int k = 0; k < se.s32FishTimeofDay; ++k) {
        const FISH_INFO_TIME_OF_DAY& t = se.sFishTimeofDay[k];
        answer("tod %d %d %d %s", i, j, k, t.cFishInfoTimeofDay);
        const FISH_INFO_SPECIES_SEARCH_INFO& r = t.sSpeciesCondition.sFishSpeciesSearchInfo;
        for (int n = 0; n < r.s32SearchInfo; ++n) {
          const FISH_INFO_SPECIES_SINGLE_SEARCH_INFO& c = r.sSearchInfo[n];
          answer("cond %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", i, j, k, n, c.m_minDepth, c.m_maxDepth,
                 c.m_minPlaniform, c.m_maxPlaniform, c.m_minProfile, c.m_maxProfile, c.m_minSlope, c.m_maxSlope,
                 c.m_minProximityType, c.m_maxProximityValue, c.m_minRegion, c.m_maxRegion);
        }
        for (int n = 0; n < t.sSpeciesCondition.s32SearchInfoOthers; ++n)
          answer("adjust %d %d %d %d %d %s", i, j, k, n, t.sSpeciesCondition.sOtherInfo[n].s32ChangeInDepth,
                 t.sSpeciesCondition.sOtherInfo[n].cSearchInfoName);
      }
    }
  }
}

int* field(CAdvancedSearchData& a, const std::string& name) {
  static const char* const names[32] = {
      "bEntireLake", "bInlets", "bMainLakeChannel", "bCovesBaysWithInlets", "bCovesBaysSideChannel", "s32DepthEnum",
      "s32DepthLower", "s32DepthHigher", "bFlat", "bGradual", "bModerate", "bSharp", "bVerySharp", "bNorth",
      "bNortheast", "bNorthwest", "bSouth", "bSoutheast", "bSouthwest", "bEast", "bWest", "s32SunExposure",
      "s32Season", "s32TimeOfDay", "s32ProximityEnum", "s32ProximityDistance", "s32ProximitySearchType",
      "bPointsHumps", "bInsideBends", "bLedgesLips", "bBasesOfDropoffs", "bSpotsOnSpots"};
  for (int i = 0; i < 32; ++i)
    if (name == names[i]) return &a.bEntireLake + i;
  return nullptr;
}

void searchAnswer(BOOLEAN b) {
  answer("search %d matches=%d seq=%d", b ? 1 : 0, Sfs_GetTotalSearchResultPoints(),
         CFishSearch::instance()->s32GetSequenceNo());
}

bool writePng(const std::string& path, const BITMAP& bitmap) {
  // Rows of the buffer run from the top.
  return PNG_DUMP_bWriteRgb565(path.c_str(), reinterpret_cast<const U16*>(bitmap.pBuffer),
                               static_cast<U32>(bitmap.pixels_wide), static_cast<U32>(bitmap.pixels_high),
                               bitmap.__u32PixelWidthOfBuffer) == TRUE;
}

// ---- the prediction menu ----------------------------------------------------------------------

bool s_bMenuStarted = false;
bool s_bLayerUp = false;
std::vector<std::string> s_boxes;
std::vector<U32> s_screen(1024 * 600 / 2 + 8, 0);
BITMAP s_bitmap{};

void menuPump() {
  while (void* m = L_MBOX_Receive(M_BITEPLANNER)) T_BITEPLANNER_vHandleMessage(m);
}

void menuFrame() {
  std::fill(s_screen.begin(), s_screen.end(), 0u);
  G_BUFFERS_pCreateBitmap(1024, 600, &s_bitmap, s_screen.data());
  if (s_bLayerUp) T_BITEPLANNER_vDrawBiteplannerMenu(&s_bitmap, nullptr);
}

void menuStart() {
  if (s_bMenuStarted) return;
  s_bMenuStarted = true;
  static FISHING_SEAMS seams{};
  seams.U_VIEW_bRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                                   DB_TEXT_TABLE, DB_TEXT_TABLE) -> BOOLEAN {
    s_bLayerUp = true;
    return TRUE;
  };
  seams.U_VIEW_bUnRegisterLayer = [](LAYER_ID) -> BOOLEAN {
    s_bLayerUp = false;
    return TRUE;
  };
  seams.U_KEYBOARD_bRegisterKeys = [](MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) -> BOOLEAN {
    return TRUE;
  };
  seams.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32) -> BOOLEAN { return TRUE; };
  seams.T_MESSAGEBOX_vSetupBasicMessage = [](const char* text, U32) { s_boxes.push_back(text); };
  seams.T_NAV_vSelectQBLakeListToCursorTo = [] { std::fprintf(stderr, "sfstool: the lake list would open\n"); };
  seams.L_SEMA_Signal = [](SEMA) -> ERC { return 0; };
  FISHING_vSetSeams(&seams);
  T_BITEPLANNER_vInit();
  menuPump();
}

const char* title(SFS_menu_item* p) { return p == nullptr ? "-" : SFS_pcText(p->pMenuTitle); }

void menuState() {
  const T_BITEPLANNER_STATE& b = g_Biteplanner;
  const S16 t = b.s16CurrentTab;
  const S16 i = b.SFSMenuTabs[t].s16CurrentMenuIndex;
  answer("menu up=%d tab=%d index=%d item=%s sub=%s flyout=%s top=%d bottom=%d searching=%d noresults=%d",
         T_BITEPLANNER_bMenuIsUp() ? 1 : 0, t, i, i == 0 ? "-" : title(b.pSelectedMenuItem.load()),
         b.pFirstSubmenu.load() == nullptr ? "-" : title(b.pSelectedSubmenuItem.load()),
         b.pFirstFlyoutSubmenu.load() == nullptr ? "-" : title(b.pSelectedFlyoutSubmenuItem.load()),
         b.s16TopMenuIndex.load(), b.s16BottomMenuIndex.load(), b.bSearching ? 1 : 0, b.bNoResults ? 1 : 0);
}

void menuCommand(const std::vector<std::string>& w) {
  menuStart();
  long long z = 0;
  if (w.size() == 3 && w[1] == "open" && integer(w[2], &z)) {
    U_SFS_bLoadLakeList(SFS_MMC0);
    T_BITEPLANNER_vSetupBiteplannerMenu(static_cast<S32>(z));
    menuPump();
    menuFrame();
    menuState();
  } else if ((w.size() == 3 || w.size() == 4) && w[1] == "key") {
    static const std::pair<const char*, CURSOR_POSITION> dirs[] = {
        {"north", CURSOR_NORTH}, {"south", CURSOR_SOUTH}, {"east", CURSOR_EAST}, {"west", CURSOR_WEST}};
    long long n = 1;
    if (w.size() == 4 && (!integer(w[3], &n) || n < 1 || n > 1000)) return answer("error bad count %s", w[3].c_str());
    bool exitKey = w[2] == "exit";
    CURSOR_POSITION cursor = CURSOR_ILLEGAL;
    for (const auto& d : dirs)
      if (w[2] == d.first) cursor = d.second;
    if (!exitKey && cursor == CURSOR_ILLEGAL) return answer("error unknown key %s", w[2].c_str());
    for (long long k = 0; k < n; ++k) {
      auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
      m->header.Cmd = CMD_ID_KEY_CHANGE;
      m->key = exitKey ? KEY_BIT_EXIT : KEY_BIT_CURSOR;
      m->state = KEY_DOWN;
      m->count = 1;
      m->cursor = exitKey ? CURSOR_ILLEGAL : cursor;
      L_MBOX_Send(M_BITEPLANNER, m, NORMAL_PRIORITY, 0);
      menuPump();
      menuFrame();
    }
    menuState();
  } else if (w.size() == 2 && w[1] == "frame") {
    menuPump();
    menuFrame();
    answer("frame up=%d", s_bLayerUp ? 1 : 0);
  } else if (w.size() == 3 && w[1] == "snap") {
    if (s_bitmap.pBuffer == nullptr) menuFrame();
    if (!writePng(w[2], s_bitmap)) return answer("error cannot write %s", w[2].c_str());
    answer("snap %s", w[2].c_str());
  } else if (w.size() == 2 && w[1] == "state") {
    menuPump();
    menuState();
  } else if (w.size() == 2 && w[1] == "items") {
    menuPump();
    std::string line;
    for (int i = 1; i <= 40; ++i) {
      char id[5];
      std::snprintf(id, sizeof id, "CS%02d", i);
      S32 v = 0;
      char item[24];
      if (H_DATABASE_bFetchS32(SFS_Fcid(id), &v, nullptr, nullptr))
        std::snprintf(item, sizeof item, "%s=%d", id, static_cast<int>(v));
      else
        std::snprintf(item, sizeof item, "%s=-", id);
      if (!line.empty()) line += ' ';
      line += item;
    }
    answer("%s", line.c_str());
  } else if (w.size() == 2 && w[1] == "boxes") {
    menuPump();
    for (const std::string& b : s_boxes) answer("box %s", b.c_str());
    answer("boxes %zu", s_boxes.size());
    s_boxes.clear();
  } else {
    answer("error unknown or malformed menu command");
  }
}

void command(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string t; in >> t;) w.push_back(t);
  if (w.empty() || w[0][0] == '#') return;
  const std::string& c = w[0];
  if (c == "menu") return menuCommand(w);
  double a = 0, b = 0, d = 0;
  long long z = 0;
  if (c == "utm" && w.size() == 4 && integer(w[1], &z) && number(w[2], &a) && number(w[3], &b)) {
    double lat = 0, lon = 0;
    ConvertUTMtoLatLonDouble(a, b, &lat, &lon, static_cast<int>(z));
    answer("ll %.9f %.9f", lat, lon);
  } else if (c == "ll" && w.size() == 4 && integer(w[1], &z) && number(w[2], &a) && number(w[3], &b)) {
    if (z == 0) return answer("utm unchanged");
    double e = 0, n = 0;
    ConvertLatLontoUtmDouble(a, b, static_cast<int>(z), &e, &n);
    answer("utm %.4f %.4f", e, n);
  } else if (c == "band" && w.size() == 2 && number(w[1], &a)) {
    answer("band %c", UTMLetterDesignator(a));
  } else if (c == "zone" && w.size() == 3 && number(w[1], &a) && number(w[2], &b)) {
    double e = 0, n = 0;
    char text[8] = "";
    LLtoUTM(SFS_UTM_WGS84, a, b, &n, &e, 1, text);
    answer("zone %s", text);
  } else if (c == "load" && w.size() >= 4) {
    const size_t at = line.find(w[3], line.find(w[2], line.find(w[1]) + w[1].size()) + w[2].size());
    const std::string name = line.substr(at);
    answer("load %d", Sfs_LoadLakeData(w[1].c_str(), w[2].c_str(), name.c_str()) ? 1 : 0);
    status();
  } else if (c == "cache" && w.size() == 1) {
    Sfs_LoadLakeDataFromInternal();
    status();
  } else if (c == "status" && w.size() == 1) {
    status();
  } else if (c == "species" && w.size() == 1) {
    species();
  } else if (c == "search" && w.size() == 5 && w[1] == "species") {
    long long i = 0, j = 0, k = 0;
    const SFS_FISH_SEARCH_INFO* info = pGetSearchCondition();
    if (!integer(w[2], &i) || !integer(w[3], &j) || !integer(w[4], &k) || i < 0 || i >= info->s32MaxFishInfo || j < 0 ||
        j >= info->sFishInfo[i].s32FishSeason || k < 0 || k >= info->sFishInfo[i].sFishSeason[j].s32FishTimeofDay)
      return answer("error no such species, season or time of day");
    FISH_INFO_SPECIES_SEARCH_INFO s =
        info->sFishInfo[i].sFishSeason[j].sFishTimeofDay[k].sSpeciesCondition.sFishSpeciesSearchInfo;
    searchAnswer(Sfs_SearchLakeBySpieces(&s));
  } else if (c == "search" && w.size() >= 2 && w[1] == "advanced") {
    CAdvancedSearchData s;
    Sfs_InitAdvanceSearch(&s);
    for (size_t k = 2; k < w.size(); ++k) {
      const size_t eq = w[k].find('=');
      int* f = eq == std::string::npos ? nullptr : field(s, w[k].substr(0, eq));
      if (f == nullptr || !integer(w[k].substr(eq + 1), &z)) return answer("error bad criterion %s", w[k].c_str());
      *f = static_cast<int>(z);
    }
    searchAnswer(Sfs_SearchLakeAdvanceSearch(&s));
  } else if (c == "clear" && w.size() == 1) {
    Sfs_ClearSearchResult();
    answer("clear seq=%d", CFishSearch::instance()->s32GetSequenceNo());
  } else if (c == "cells" && w.size() == 1) {
    long count = 0;
    for (U32 col = 0; col < SFS_RESULT_COLUMNS; ++col) {
      const U8* bytes = SfsResult + col / 8 * SFS_RESULT_ROWS;
      for (U32 r = 0; r < SFS_RESULT_ROWS; ++r) {
        if (bytes[r] & (0x80u >> (col % 8))) {
          answer("cell %u %u", col, r);
          ++count;
        }
      }
    }
    answer("cells %ld", count);
  } else if (c == "box" && w.size() == 5 && number(w[1], &a) && number(w[2], &b) && number(w[3], &d)) {
    double t = 0, lon = 0, lat = 0;
    if (!number(w[4], &t)) return answer("error bad box");
    if (CFishSearch::instance()->bHasFishInBoundary(a, b, d, t, &lon, &lat))
      answer("fish %.9f %.9f", lon, lat);
    else
      answer("fish none");
  } else if (c == "overlay" && (w.size() == 12 || w.size() == 13)) {
    long long v[10];
    for (int k = 0; k < 10; ++k)
      if (!integer(w[1 + k], &v[k])) return answer("error bad number %s", w[1 + k].c_str());
    if (v[8] <= 0 || v[9] <= 0 || v[8] > 4096 || v[9] > 4096) return answer("error bad bitmap size");
    long long seq = 0;
    if (w.size() == 13 && !integer(w[12], &seq)) return answer("error bad sequence number");
    std::vector<U32> buffer(static_cast<size_t>((v[8] + 1) * (v[9] + 1) / 2 + 8), 0);
    BITMAP bitmap{};
    G_BUFFERS_pCreateBitmap(static_cast<U32>(v[8]), static_cast<U32>(v[9]), &bitmap, buffer.data());
    NAV_VIEW_INFO nvi{};
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.nChartScale = static_cast<S32>(v[0]);
    nvi.nPixelsPerMMM = static_cast<S32>(v[1]);
    S32 stored = static_cast<S32>(seq);
    T_Sfs_vRenderSfsOverlay(&nvi, &bitmap, static_cast<S32>(v[2]), static_cast<S32>(v[3]), static_cast<S32>(v[4]),
                            static_cast<S32>(v[5]), static_cast<S32>(v[6]), static_cast<S32>(v[7]), &stored);
    if (!writePng(w[11], bitmap)) return answer("error cannot write %s", w[11].c_str());
    answer("overlay seq=%d", stored);
  } else if (c == "preview" && w.size() == 2) {
    std::vector<U32> buffer(150 * 150 / 2 + 8, 0);
    BITMAP bitmap{};
    G_BUFFERS_pCreateBitmap(150, 150, &bitmap, buffer.data());
    Sfs_vRenderPreview(&bitmap, POINT{0, 0});
    if (!writePng(w[1], bitmap)) return answer("error cannot write %s", w[1].c_str());
    answer("preview %dx%d", CFishSearch::instance()->m_bitmapWidth, CFishSearch::instance()->m_bitmapHeight);
  } else {
    answer("error unknown or malformed command: %s", c.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string card, script;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--card") == 0 && i + 1 < argc) {
      card = argv[++i];
    } else if (argv[i][0] != '-' && script.empty()) {
      script = argv[i];
    } else {
      std::fprintf(stderr, "usage: sfstool [--card DIR] [SCRIPT]\n");
      return 2;
    }
  }
  s_out = fdopen(dup(STDOUT_FILENO), "w");
  dup2(STDERR_FILENO, STDOUT_FILENO);
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  H_DATABASE_vInit();
  HOSTFS_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  COLOR_vSetStandardPalette();
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  if (!G_TRUETYPE_bInit()) std::fprintf(stderr, "sfstool: the fonts could not be set up\n");
  if (!card.empty()) {
    SD_SLOTS_vStart();
    SD_SLOT_CARD slot = {};
    if (!SD_SLOTS_bInsert(0, card.c_str(), &slot) || HOSTFS_mount("/dev/mmcblk0p1", "/mnt/mmc0", "msdos", 0, "check=r") != 0) {
      std::fprintf(stderr, "sfstool: cannot insert the card %s\n", card.c_str());
      return 1;
    }
  }
  std::ifstream file;
  if (!script.empty()) {
    file.open(script);
    if (!file) {
      std::fprintf(stderr, "sfstool: cannot read %s\n", script.c_str());
      return 2;
    }
  }
  std::istream& in = script.empty() ? std::cin : file;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    command(line);
  }
  return 0;
}
