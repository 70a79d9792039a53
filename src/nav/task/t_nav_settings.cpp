// Navigation settings and the task's initialisation: the mailbox item, timers, start values,
// the defaults of the navigation, chart-display and live-chart settings, and the subscriptions
// of the items whose changes the task handles.
#include <cmath>
#include <iterator>
#include "nav/nav_seams.h"

#include "board/devices/model.h"
#include "board/util/u_convert.h"
#include "unit/cards/u_movinand.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "nav/exchange/t_nav_newdata.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr.h"
#include "gfx/text/u_wstring.h"

// State of t_nav shared with the settings.
extern TIMER_INFO* s_clkAutoZoom;
// Both hide-status items are defined in another module; T_NAV_vInit gives them their start values,
// and the null test there keeps a timer from being allocated twice when the start runs again.
extern TIMER_INFO* s_pUpdateHideStatusTimer;
extern BOOLEAN s_bUpdateHideStatus;
void T_NAV_vRegisterNetworkMailbox(void);

namespace {

// One text pointer for each database language, with pointers and texts both const, so a table can
// be passed directly as the label of a setting.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Chart_View = U_WSTRING_ENGLISH_TEXTS("Chart View");
TABLE Birds_Eye_View = U_WSTRING_ENGLISH_TEXTS("Bird's Eye View");
TABLE Chart_Pilot_Book_View = U_WSTRING_ENGLISH_TEXTS("Chart/Pilot Book View");
TABLE Chart_Birds_Eye_Combo_View = U_WSTRING_ENGLISH_TEXTS("Chart/Bird's Eye Combo View");
TABLE Chart_Chart_Combo_View = U_WSTRING_ENGLISH_TEXTS("Chart/Chart Combo View");
TABLE Chart_Sonar_Combo_View = U_WSTRING_ENGLISH_TEXTS("Chart/Sonar Combo View");
TABLE Chart_2D_Combo_View = U_WSTRING_ENGLISH_TEXTS("Chart/2D Combo View");
TABLE Chart_Down_Combo_View = U_WSTRING_ENGLISH_TEXTS("Chart/Down Combo View");
TABLE Chart_Sonar_Down_Combo_View = U_WSTRING_ENGLISH_TEXTS("Chart/Sonar/Down Combo View");
TABLE Chart_Side_Combo_View = U_WSTRING_ENGLISH_TEXTS("Chart/Side Combo View");
TABLE Chart_Sonar_Side_Combo_View = U_WSTRING_ENGLISH_TEXTS("Chart/Sonar/Side Combo View");
TABLE Chart_Down_Side_Combo_View = U_WSTRING_ENGLISH_TEXTS("Chart/Down/Side Combo View");

constexpr U32 NEVER = DB_NEVER_EXPIRES;

// The array reference of five chars accepts only a four-character literal plus its terminator, so
// an id of the wrong length does not compile. Ids held in a const char* cannot use these helpers,
// which is why the loops below go through T_NAV_fcid. The helpers drop the store's result, so a
// refused write passes unnoticed here.
void U(const char (&id)[5], U32 v, U32 p, DATA_TYPE t = D_UNKNOWN, DB_TEXT_TABLE label = nullptr) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, p, t, label, NEVER);
}
void S(const char (&id)[5], S32 v, U32 p, DATA_TYPE t = D_UNKNOWN) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, p, t, nullptr, NEVER);
}
void F(const char (&id)[5], float v, U32 p, DATA_TYPE t = D_UNKNOWN) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, p, t, nullptr, NEVER);
}
void B(const char (&id)[5], BOOLEAN v, U32 p, DB_TEXT_TABLE label = nullptr) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), v, p, D_UNKNOWN, label, NEVER);
}
// A distance default given in the region's unit, stored in metres.
float Dist(double metres, double feet) {
  // The two arguments are separate round figures, not conversions of each other, so the stored
  // default depends on the region: Dist(5, 16) gives 16 ft = 4.8768 m on a domestic model and 5 m
  // on the others.
  return MODEL_bDomesticModel() ? static_cast<float>(dConvertToInternal(feet, D_DISTANCE, U_FEET))
                                : static_cast<float>(dConvertToInternal(metres, D_DISTANCE, U_METRES));
}
BOOLEAN s_bMissingOrInvalid(const char (&id)[5]) {
  // Starts as FALSE so that a failed fetch and an item marked invalid both end as TRUE; the
  // fetched value itself is not used.
  BOOLEAN bValid = FALSE;
  DB_DATA_TYPE v;
  return (!H_DATABASE_bFetch(FCID(id), &v, &bValid, nullptr) || !bValid) ? TRUE : FALSE;
}

// bUpdated TRUE asks for a notice on every update, even one that repeats the value; FALSE asks for
// one only on a change. The notices go to the task's mailbox M_NAV.
void s_vSubscribe(const char (&id)[5], BOOLEAN bUpdated) {
  H_DATABASE_bRegisterForDataWithConditions(FCID(id), M_NAV, TRUE, FALSE, bUpdated);
}

// A start that cannot go on: the error logged, the unit reset.
void s_vFatal(const char* file, int line, const char* description) {
  // Logged before the reset is requested, so that the reason is reported while the unit still
  // runs.
  NAV_SEAM(ERROR_error)(file, line, description);
  NAV_SEAM(U_RESET_vReset)(FALSE, FALSE);
}

}  // namespace

void T_NAV_vSetDefaultSettings(BOOLEAN bForce) {
  // Most of the list follows this priority: 2 for a forced reset to defaults, 15 for the call from
  // T_NAV_vInit. Writes with a literal 2 or 15 ignore bForce on purpose of their own line, so
  // check which kind a line is before copying it.
  const U32 P = bForce ? 2 : 15;
  // Only a forced reset touches these two; at a start they keep whatever they hold.
  if (bForce) {
    H_DATABASE_bUpdateValueU32(FCID("SWDI"), 0, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("STOS"), FALSE, 2);
  }
  U("SUHD", U_DEG_TRUE, P, D_UNITS);
  U("SCOR", 0, P);
  S("SNTI", 1, P, D_TIME);
  F("SNTD", Dist(5, 16), P, D_DISTANCE);
  F("SNCR", 0, P, D_DISTANCE);
  B("SNWP", FALSE, P);
  B("SNWD", TRUE, P);
  U("SSCW", 341, P);
  U("SSDW", 341, P);
  F("SNAO", Dist(100, 300), P, D_DISTANCE);
  F("SNAA", Dist(50, 150), P, D_DISTANCE);
  F("CNDA", 0, P, D_DISTANCE);
  U("SDTM", 0, P);
  U("SCCP", 1, P);
  B("SPVO", TRUE, P);
  F("SNGA", 0, P, D_FLOAT);
  U("ITWP", 0xFFFF, P, D_WAYPOINT);
  U("IGWP", 0xFFFF, P, D_WAYPOINT);
  B("SNCM", FALSE, P);
  B("SNUP", TRUE, P);
  // Speed and automatic chart settings.
  if (bForce) {
    F("SNOS", 2.2352045f, 2, D_SPEED);
    U("SVOS", 0, 2);
    B("SAZM", FALSE, 2);
    B("SARS", FALSE, 2);
  } else {
    float fSnos = 2.2352045f;
    BOOLEAN bValid = FALSE;
    // The default is assigned again because a fetch that fails or reports an invalid value may
    // still have changed fSnos. A valid stored speed is written back unchanged, now with its type
    // and without expiry.
    if (!(H_DATABASE_bFetchFloat(FCID("SNOS"), &fSnos, &bValid, nullptr) && bValid)) fSnos = 2.2352045f;
    F("SNOS", fSnos, P, D_SPEED);
    // At a start these three are filled only when nothing usable is stored. The test is needed
    // because the write uses priority 2 instead of P and would otherwise replace the user's value.
    if (s_bMissingOrInvalid("SVOS")) U("SVOS", 0, 2);
    if (s_bMissingOrInvalid("SAZM")) B("SAZM", FALSE, 2);
    if (s_bMissingOrInvalid("SARS")) B("SARS", FALSE, 2);
  }
  B("SDST", FALSE, P);
  S("SLTZ", -300, P);
  U("SIDF", 0, P);
  U("SITF", 3, P);
  U("SIPF", 6, P);
  S("SNBS", 18, P);
  S("SNCS", 17, P);
  S("SNCL", 17, P);
  S("INCN", 16, 15);
  // The simulation's start position.
  const BOOLEAN bChartInFlash = U_MOVINAND_eGetMovinandState(0) == MOVINAND_STATE_CORVALE ? TRUE : FALSE;
  U32 u32State = 0;
  const BOOLEAN bState = H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr);
  // The start position gets priority 2 only on a forced reset with a readable "CCST" that is not
  // point of sale. For example, a forced reset in point of sale, or with "CCST" unreadable, still
  // writes at 15, although P is 2.
  const U32 uStart = (bForce && bState && u32State != STATE_POINT_OF_SALE) ? 2 : 15;
  // Latitude and longitude are chosen by the same flag and belong together; changing one value
  // alone would move the start to an unrelated place.
  S("SNLT", bChartInFlash ? 4030779 : 2944465, uStart, D_POSITION_LAT_MM);
  S("SNLN", bChartInFlash ? -9350309 : -8930670, uStart, D_POSITION_LON_MM);
  U("SNTV", 0xFFFFFFFF, P);
  U("SNV2", 0xFFFFFFFF, P);
  static const char* const apcSns[8] = {"SNS1", "SNS2", "SNS3", "SNS4", "SNS5", "SNS6", "SNS7", "SNS8"};
  static const char* const apcSnc[8] = {"SNC1", "SNC2", "SNC3", "SNC4", "SNC5", "SNC6", "SNC7", "SNC8"};
  for (U32 i = 0; i < 8; ++i) {
    const char* a = apcSns[i];
    const char* c = apcSnc[i];
    H_DATABASE_bUpdateEverythingU32(T_NAV_fcid(a), 0, P, D_UNKNOWN, nullptr, NEVER);
    H_DATABASE_bUpdateEverythingU32(T_NAV_fcid(c), 0, P, D_UNKNOWN, nullptr, NEVER);
  }
  U("SNRC", 0, P);
  U("SNDC", 0, P);
  U("SNDS", 0, P);
  U("SNDV", 0xFFFFFFFF, P);
  U("SNCC", 9, P);
  U("SNCP", 3, P);
  B("IPEN", FALSE, 15);
  B("IPPB", FALSE, 15);
  U("SPOT", 60, P);
  U("SPVT", 1, P);
  U("SPCO", 0, P);
  B("SP3E", TRUE, P);
  B("SP3O", TRUE, P);
  B("SP23", FALSE, P);
  B("SPNI", FALSE, P);
  B("SPRG", FALSE, P);
  B("SPRB", FALSE, P);
  F("SPCR", Dist(9, 30), P, D_DISTANCE);
  // The editor and the data manager receive the same priority, so their defaults are as strong or
  // as weak as the ones written here.
  T_NAV_EDIT_vReset(P);
  T_NAV_GROUP_vReset(P);
  // This runs at a start too, before T_NAV_vInit calls T_NAV_vInitTracksWaypointsRoutes, so
  // nothing called from here may count on that step having been done.
  T_NAV_vEndNavigationNow();
  // The pointer can be null because T_NAV_vInit accepts a failed allocation of this timer. The
  // period of 0 makes it a one-shot of 5000 ms.
  if (s_clkAutoZoom != nullptr) NAV_SEAM(L_TIMER_Start)(s_clkAutoZoom, 5000, 0, SEMA_NAVI_AUTOZOOM_RESTORE);
  s_u16MOBWaypoint = 0xFFFF;
  // Both items were already written above at P; these value-only writes use priority 2, so a start
  // clears them as firmly as a forced reset does.
  H_DATABASE_bUpdateValueU32(FCID("IGWP"), 0xFFFF, 2);
  H_DATABASE_bUpdateValueU32(FCID("ITWP"), 0xFFFF, 2);
  // View enables and split sizes.
  B("SV17", FALSE, P, Chart_View);
  B("SVNA", TRUE, P, Chart_View);
  B("SVHI", TRUE, P, Birds_Eye_View);
  B("SVCH", FALSE, P, Chart_Pilot_Book_View);
  // Written out in full because the helper S has no label parameter; the split sizes below do the
  // same.
  H_DATABASE_bUpdateEverythingS32(FCID("SZCH"), 50, P, D_UNKNOWN, Chart_Pilot_Book_View, NEVER);
  B("SVCB", TRUE, P, Chart_Birds_Eye_Combo_View);
  H_DATABASE_bUpdateEverythingS32(FCID("SZCB"), 50, P, D_UNKNOWN, Chart_Birds_Eye_Combo_View, NEVER);
  B("SVCC", TRUE, P, Chart_Chart_Combo_View);
  B("SV20", FALSE, P, Chart_Chart_Combo_View);
  H_DATABASE_bUpdateEverythingS32(FCID("SZCC"), 50, P, D_UNKNOWN, Chart_Chart_Combo_View, NEVER);
  B("SVCO", TRUE, P, Chart_Sonar_Combo_View);
  B("SV19", FALSE, P, Chart_Sonar_Combo_View);
  H_DATABASE_bUpdateEverythingS32(FCID("SZCO"), 40, P, D_UNKNOWN, Chart_2D_Combo_View, NEVER);
  B("SVCQ", TRUE, P, Chart_Down_Combo_View);
  H_DATABASE_bUpdateEverythingS32(FCID("SZCD"), 40, P, D_UNKNOWN, Chart_Down_Combo_View, NEVER);
  B("SVC1", FALSE, P, Chart_Sonar_Down_Combo_View);
  B("SVCS", TRUE, P, Chart_Side_Combo_View);
  H_DATABASE_bUpdateEverythingS32(FCID("SZCS"), 50, P, D_UNKNOWN, Chart_Side_Combo_View, NEVER);
  B("SVC2", FALSE, P, Chart_Sonar_Side_Combo_View);
  B("SVC6", FALSE, P, Chart_Down_Side_Combo_View);
  // Chart offsets and key state.
  for (const char* pc : {"OSXS", "OSYS", "OSXL", "OSYL", "KSMC", "KSLC"})
    H_DATABASE_bUpdateValueFloat(T_NAV_fcid(pc), 0.0f, 2);
  for (const char* pc : {"KZMC", "KZLC", "KTMC", "KTLC"}) H_DATABASE_bUpdateValueS32(T_NAV_fcid(pc), 0, 2);
  T_NAV_INFO_vReset();
  // T_NAV_vStartTrack is called only when the track is not yet enabled; otherwise "CTRE" alone is
  // written, and a track in progress is not started again.
  if (T_NAV_bTrackEnabled())
    H_DATABASE_bUpdateValueBoolean(FCID("CTRE"), TRUE, 2);
  else
    T_NAV_vStartTrack();
  // Live-chart, bottom and lake-chart display.
  H_DATABASE_bUpdateEverythingFloat(FCID("SACN"), 0.0f, P, D_DEPTH, nullptr, NEVER);
  // The depth limits bypass Dist, so every region gets the same stored figures.
  H_DATABASE_bUpdateEverythingFloat(FCID("SACX"), 30.48f, P, D_DEPTH, nullptr, NEVER);
  U("SACT", 0, P);
  U("SART", 0, P);
  B("SACH", TRUE, P);
  B("SARO", FALSE, P);
  U("SACB", 1, P);
  U("SARA", 2, P);
  U("SACI", 2, P);
  U("SARI", 2, P);
  U("SCCI", 3, P);
  U("CSMX", 0, P);
  U("SACL", 1, P);
  U("SARL", 1, P);
  U("SAC1", 3, P);
  for (const char* pc : {"SAC2", "SAC3", "SAC4", "SARC"})
    H_DATABASE_bUpdateEverythingU32(T_NAV_fcid(pc), 1, P, D_UNKNOWN, nullptr, NEVER);
  B("SACD", TRUE, P);
  B("SARD", TRUE, P);
  B("SACR", TRUE, P);
  B("SABL", FALSE, P);
  B("SABR", TRUE, P);
  U("SABT", 1, P);
  H_DATABASE_bUpdateValueU32(FCID("SABA"), 80, P);
  H_DATABASE_bUpdateValueU32(FCID("SABI"), 10, P);
  H_DATABASE_bUpdateValueU32(FCID("SABC"), 4, P);
  H_DATABASE_bUpdateValueU32(FCID("SAHL"), 0, P);
  H_DATABASE_bUpdateValueU32(FCID("SARH"), 0, P);
  H_DATABASE_bUpdateValueU32(FCID("SAVA"), 80, P);
  H_DATABASE_bUpdateValueU32(FCID("SAVI"), 10, P);
  H_DATABASE_bUpdateValueU32(FCID("SAVC"), 1, P);
  H_DATABASE_bUpdateValueU32(FCID("SAVL"), 0, P);
  H_DATABASE_bUpdateValueU32(FCID("SARV"), 0, P);
  S("SACG", -4, P, D_SIGNED32);
  U("SARE", 0, P);
  U("SACE", 0, P);
  U("SACC", 2, P);
}

// The order matters: the mailbox item comes before the subscriptions that name M_NAV as receiver,
// and the defaults come before the display settings are read into their copies, so that the copies
// hold usable values even on a first start.
void T_NAV_vInit(void) {
  // Timers are taken once per process (tools and tests run the start again).
  if (s_clkAutoZoom == nullptr) s_clkAutoZoom = L_TIMER_Allocate();
  // TRUE: the write was refused, another writer holds the item.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TNAV"), M_NAV, 2, D_MAILBOX, nullptr, NEVER))
    s_vFatal(__FILE__, __LINE__, "Somebody else registered the Nav Task Mailbox");
  s_bUpdateHideStatus = TRUE;
  if (s_pUpdateHideStatusTimer == nullptr) s_pUpdateHideStatusTimer = L_TIMER_Allocate();
  // Unlike the auto-zoom timer, which may stay null and is tested before use, a failure here ends
  // the start.
  if (s_pUpdateHideStatusTimer == nullptr)
    s_vFatal(__FILE__, __LINE__, "Could allocate waypoint management hide status timer");
  s_vSubscribe("SLNG", TRUE);
  F("IDST", 0.0f, 2, D_DISTANCE);
  S("IETM", 0, 2, D_TIME);
  s_vSubscribe("IPNE", FALSE);
  T_NAV_VECTRO_vFetchVersion3();
  s_vSubscribe("IP30", FALSE);
  // The last argument is 1 where the other full writes use NEVER, so this zero is allowed to
  // expire.
  H_DATABASE_bUpdateEverythingFloat(FCID("IPOT"), 0.0f, 2, D_DISTANCE, nullptr, 1);
  F("IPID", 0.0f, 2, D_FLOAT);
  F("IPIO", 0.0f, 2, D_DISTANCE);
  s_vSubscribe("SPCN", FALSE);
  T_NAV_vSetDefaultSettings(FALSE);
  T_NAV_ALARM_vInit();
  s_vSubscribe("IERD", FALSE);
  T_NAV_vRegisterNetworkMailbox();
  for (const char* pc : {"CVEW", "CNDA", "CVAS", "SCCP", "CCST", "IPEN", "IPPB", "SPCO"})
    H_DATABASE_bRegisterForDataWithConditions(T_NAV_fcid(pc), M_NAV, TRUE, FALSE, FALSE);
  B("CCNC", FALSE, 2);
  B("SCTV", TRUE, 2);
  B("IARO", FALSE, 2);
  B("IARA", TRUE, 2);
  B("IAZR", TRUE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("KZHD"), FALSE, 2);
  s_vSubscribe("SNHL", FALSE);
  // Held across both calls, so that another task taking RES_NAV_DATA cannot see the state after
  // the reset but before the tracks, waypoints and routes are set up.
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_TICK_vReset();
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
  s_vSubscribe("CLWC", TRUE);
  s_vSubscribe("CLRT", TRUE);
  // Written before its subscription; the other way round, this start value would itself raise a
  // notice to the task.
  S("CCRT", -1, 2);
  s_vSubscribe("CCRT", TRUE);
  for (const char* pc : {"IRT0", "IRT1", "IRT2", "IRT3", "IRT4", "CSD0", "CSD1", "CMNU"})
    H_DATABASE_bRegisterForDataWithConditions(T_NAV_fcid(pc), M_NAV, TRUE, FALSE, TRUE);
  S("CSDE", -1, 2);
  // The live-chart and lake-chart display settings: notices on every update, the others on a
  // change. A setting kept from the last run sends no notice, so each is read into its copy now
  // (the chart panes draw by the copies: the live chart and its colour bar stayed hidden after a
  // start until a setting changed).
  static const char* const s_apcDisplay[] = {
      "SACN", "SACX", "SACL", "SARE", "SACE", "SARL", "SACT", "SART", "SACH", "SARO", "SACB", "SARA",
      "SACI", "SARI", "SCCI", "SAC1", "SAC2", "SAC3", "SAC4", "SARC", "SACD", "SARD", "SACR", "SABT",
      "SABL", "SABR", "SAHL", "SARH", "SABI", "SABA", "SABC", "SAVL", "SARV", "SAVI", "SAVA", "SAVC",
      "SACG", "SCDC", "SCOC", "SCHD", "SCOD", "SCHZ", "SCOZ", "SCLO", "SACS", "SCHR"};
  // The number of entries at the end of the table that report changes only. With 46 entries, index
  // 44 gives 45 < 46 and subscribes to every update, while index 45 gives 46 < 46, which is false.
  // New settings therefore belong before "SCHR", unless this count is raised too.
  constexpr size_t CHANGED_ONLY = 1;  // "SCHR", the last
  for (size_t i = 0; i < std::size(s_apcDisplay); i++)
    H_DATABASE_bRegisterForDataWithConditions(T_NAV_fcid(s_apcDisplay[i]), M_NAV, TRUE, FALSE,
                                              i + CHANGED_ONLY < std::size(s_apcDisplay) ? TRUE : FALSE);
  // These four are not in s_apcDisplay, so the fetch below does not read them.
  for (const char* pc : {"YUDP", "SACC", "SCB1", "SCSL"})
    H_DATABASE_bRegisterForDataWithConditions(T_NAV_fcid(pc), M_NAV, TRUE, FALSE, FALSE);
  // Comes after the subscriptions, so a setting changed in between still raises a notice instead
  // of leaving an old value in its copy.
  T_NAV_NEWDATA_vFetchSettings(s_apcDisplay, std::size(s_apcDisplay));
  S("CSLR", 0, 2);
  s_vSubscribe("CSLR", FALSE);
  s_vSubscribe("CSL0", TRUE);
  s_vSubscribe("CSL1", TRUE);
}
