// The sonar settings items of the history task: their declaration with defaults, the
// subscriptions of the task's mailbox, the choice of the transducers of the four sonar sources,
// and the composite down-looking imaging flag.
#include <atomic>
#include <initializer_list>

#include "board/devices/model.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/frontend/s_transducer.h"
#include "gfx/text/u_wstring.h"

namespace {

// Builds a file-static table with DB_LANGUAGE_COUNT entries from one English text, in the form the
// database helpers below take as their text argument. The tables live as long as the program, so a
// pointer handed on from here stays valid.
#define HISTORY_TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)
HISTORY_TEXT(s_tSonarView, "Sonar View");
HISTORY_TEXT(s_tNadiviewView, "Nadiview View");
HISTORY_TEXT(s_tSplitSonarView, "Split Sonar View");
HISTORY_TEXT(s_tSonarZoomView, "Sonar Zoom View");
HISTORY_TEXT(s_tBigDigitsView, "Big Digits View");
HISTORY_TEXT(s_tLativiewView, "Latiview View");
HISTORY_TEXT(s_tDownSideSonar, "Down/Side/Sonar Combo View");
HISTORY_TEXT(s_tSideSonar, "Side/Sonar Combo View");
HISTORY_TEXT(s_tSideSide, "Side/Side Combo View");
HISTORY_TEXT(s_tSideDown, "Side/Down Combo View");
HISTORY_TEXT(s_tSideSonarDown, "Side/Sonar/Down Combo View");
HISTORY_TEXT(s_tDownSide, "Down/Side Combo View");
HISTORY_TEXT(s_tDownSonar, "Down/Sonar Combo View");
HISTORY_TEXT(s_t360View, "360 View");
HISTORY_TEXT(s_t360Sonar, "360/Sonar Combo View");
HISTORY_TEXT(s_t360Chart, "360/Chart Combo View");
HISTORY_TEXT(s_tColorPalette, "Color Palette");
HISTORY_TEXT(s_tSonar, "Sonar");
HISTORY_TEXT(s_tColorBar, "Color Bar");
HISTORY_TEXT(s_tTemperature, "Temperature");
HISTORY_TEXT(s_tBottomView, "Bottom View");
HISTORY_TEXT(s_tSensitivity, "Sensitivity");
HISTORY_TEXT(s_t83kHzBalance, "83kHz Balance");
HISTORY_TEXT(s_t50kHzSensitivity, "50kHz Sensitivity");
HISTORY_TEXT(s_t455kHzBalance, "455kHz Balance");
HISTORY_TEXT(s_tZoomLevel, "Zoom Level");
HISTORY_TEXT(s_tBottomLock, "Bottom Lock");
HISTORY_TEXT(s_tBottomRange, "Bottom Range");
HISTORY_TEXT(s_tPalebarLevel, "Palebar Level");
HISTORY_TEXT(s_tUnitsDepth, "Units - Depth");
HISTORY_TEXT(s_tChartSpeed, "Chart Speed");
HISTORY_TEXT(s_tBeamSelect, "Beam Select");
HISTORY_TEXT(s_tDepthLines, "Depth Lines");
HISTORY_TEXT(s_tFinmark, "Finmark +");
HISTORY_TEXT(s_tFishAlarm, "Fish Alarm");
HISTORY_TEXT(s_tFrequencyLabel, "Frequency Label");
HISTORY_TEXT(s_tMediumOffset, "Medium Sensitivity Offset");
HISTORY_TEXT(s_tLowOffset, "Low Sensitivity Offset");
HISTORY_TEXT(s_tHighOffset, "High (455 kHz) Sensitivity Offset");
HISTORY_TEXT(s_tSIRangeLines, "SI Range Lines");
HISTORY_TEXT(s_tSINavigation, "SI Navigation");
HISTORY_TEXT(s_tSIReadouts, "SI Readouts");
HISTORY_TEXT(s_tTvgAdjust, "TVG Adjust");
HISTORY_TEXT(s_tSIRange, "SI Range");
HISTORY_TEXT(s_t360Range, "360 Range");
HISTORY_TEXT(s_t360Depth, "360 Depth");
HISTORY_TEXT(s_tConnectedTransducer, "Connected Transducer");
#undef HISTORY_TEXT

// The write helpers read this at the moment of the call, so vRegisterDatabaseItems must set it
// before its first item. It is P_NORMAL in a factory reset and P_DEFAULT_SETTING in an ordinary
// start.
U32 s_P = P_DEFAULT_SETTING;  // the writer priority of this pass

// The array reference takes exactly four characters and the terminator, so a literal of any other
// length does not compile. Names held as plain pointers have no such check and go through s_fcid
// instead.
constexpr FOURCHARID s_id(const char (&id)[5]) { return FCID(id); }

// Like its three siblings, writes the whole entry (value, type, text) at the priority of the pass
// and with no expiry. An item that needs a fixed priority in both kinds of pass has to call
// H_DATABASE directly, or go through s_vFloat's last argument.
void s_vBool(const char (&id)[5], BOOLEAN v, DB_TEXT_TABLE text = nullptr) {
  H_DATABASE_bUpdateEverythingBoolean(s_id(id), v, s_P, D_UNKNOWN, text, DB_NEVER_EXPIRES);
}
void s_vU32(const char (&id)[5], U32 v, DB_TEXT_TABLE text = nullptr, DATA_TYPE type = D_UNKNOWN) {
  H_DATABASE_bUpdateEverythingU32(s_id(id), v, s_P, type, text, DB_NEVER_EXPIRES);
}
void s_vS32(const char (&id)[5], S32 v, DB_TEXT_TABLE text = nullptr, DATA_TYPE type = D_SIGNED32) {
  H_DATABASE_bUpdateEverythingS32(s_id(id), v, s_P, type, text, DB_NEVER_EXPIRES);
}
// 0xFFFFFFFF stands for "no priority given" and selects s_P. "CSIR" passes P_NORMAL and so is
// written at that priority in an ordinary start too.
void s_vFloat(const char (&id)[5], float v, DATA_TYPE type, DB_TEXT_TABLE text = nullptr, U32 u32Priority = 0xFFFFFFFF) {
  H_DATABASE_bUpdateEverythingFloat(s_id(id), v, u32Priority == 0xFFFFFFFF ? s_P : u32Priority, type, text,
                                    DB_NEVER_EXPIRES);
}

// The result tells whether the item could be fetched. Callers test it where a missing item needs
// its own fallback, as "YTVG" and "SSTS" do.
BOOLEAN s_bLoadU32(const char (&id)[5], U32* p) { return H_DATABASE_bFetchU32(s_id(id), p, nullptr, nullptr); }
BOOLEAN s_bLoadBool(const char (&id)[5], BOOLEAN* p) { return H_DATABASE_bFetchBoolean(s_id(id), p, nullptr, nullptr); }

// The three conditions are positional BOOLEANs in the order changed, invalid, updated, so swapping
// two of them still compiles but subscribes to something else.
void s_vSubscribe(FOURCHARID id, BOOLEAN bChanged, BOOLEAN bInvalid, BOOLEAN bUpdated) {
  H_DATABASE_bRegisterForDataWithConditions(id, M_HISTORY, bChanged, bInvalid, bUpdated);
}

// The subscriptions, by their conditions.
const char* const s_apcChangedOrUpdated[] = {"SSVL", "SSIN", "SIRO", "YSSV", "YASS", "MSSC", "MSSD", "YMSS", "MSSS",
                                             "SADS", "YADS", "SARM", "YQSS", "YISS", "YISR", "YQSO", "YQSR"};
// An entry must have four characters, because s_fcid reads p[0] to p[3] without looking for the
// end of the string. A name belongs in one of the two lists only, since s_vSubscribeAll registers
// both with different conditions.
const char* const s_apcChangedOnly[] = {
    "CSIR", "YDIF", "YSIF", "SSSL", "SDSL", "SSPL", "SSCI", "SSTO", "SSBV", "ISEN", "SSEN", "YSLD", "SSUD", "SSS2",
    "SDLC", "SSS8", "SSS5", "S2SG", "SSS4", "SDSC", "SSSC", "SSSS", "SSSN", "SMSC", "SNIM", "SMSS", "SMSN", "SMSG",
    "SMSL", "SDSS", "SDSN", "SSWV", "SSWU", "SSWL", "SSZL", "SSBL", "SSBR", "SSZB", "SSWF", "YUDP", "SSSP", "YICA",
    "SSRW", "SSRT", "SZRW", "SSQL", "CSCH", "CSCW", "YSWA", "SDBW", "YTVG", "ISPD", "SSAS", "LSTS", "SSTS", "YST1",
    "YST2", "YST3", "YST4", "ENPM", "ELPM", "ECPM", "YSPL", "YMSC", "YSSR", "SSSR", "YASR", "SIOL", "SIOR", "SSDL",
    "YSFI", "YSFA", "CSPD", "SSZW", "CVEW", "CVAS", "SZS2", "SZSH", "SZDH", "SZDS", "SZD2", "SZD3", "SZDZ", "SZCS",
    "SZC2", "SZC4", "CSBP", "CCST", "CPTS", "CPFL", "CPF2", "CPFS", "YMRR", "SSPB", "YSPS", "SSPS", "SSPO", "SMDD",
    "SMSB", "SRNG", "YMSE", "YBMT", "YMSM", "YBT2", "YMSO", "MBMS", "MHLE", "YMHL", "SLNG", "SZP2", "SZPC", "SITM",
    "SMTM", "SCFB", "SCMC", "SCLS", "SCHS", "SCIC", "SCJC", "SCFE", "SCFT", "SCLL", "SCLU", "SCML", "SCMU", "SCTL",
    "SCTU", "SCHL", "SCHU", "SCIE", "SCJE", "SC2L", "SC2U", "SC4L", "SC4U", "SC8L", "SC8U", "SC1L", "SC1U", "SCAL",
    "SCAU", "SCBL", "SCBU", "SCEL", "SCEU", "SCFL", "SCFU", "SCF1", "SCF2", "SCF3", "SCF4", "SCF5", "SCF6", "YCF1",
    "YCF2", "YCF3", "YCF4", "YCF5", "YCF6", "YCFE", "YCIE", "YCJE", "YCFT", "YCLL", "YCLU", "YCML", "YCMU", "YCTL",
    "YCTU", "YCHL", "YCHU", "YC2L", "YC2U", "YC4L", "YC4U", "YC8L", "YC8U", "YC1L", "YC1U", "YCAL", "YCAU", "YCBL",
    "YCBU", "YCEL", "YCEU", "YCFL", "YCFU", "SDBO", "SIS1", "SIS2", "SIS3", "SIS4", "SIS5", "SC50", "SC51", "SC52",
    "SC53", "SC54", "SIS6", "SC55", "YMDI"};

// Packs the first character into the lowest byte: "YST2" is 0x59, 0x53, 0x54, 0x32 and gives
// 0x32545359. The result has to equal what FCID gives for the same name, or the subscription goes
// to another item. The casts through U8 keep a negative char from spreading its sign into the
// upper bytes.
FOURCHARID s_fcid(const char* p) {
  return static_cast<FOURCHARID>(static_cast<U8>(p[0])) | static_cast<FOURCHARID>(static_cast<U8>(p[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(p[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(p[3])) << 24;
}

// "IDEP" is the one item for which the task also asks to hear that the value became invalid. The
// super-user items match the reads in steps 5 and 16 of vRegisterDatabaseItems, so the flag must
// have been loaded before this is called.
void s_vSubscribeAll(BOOLEAN bSuperUser) {
  for (const char* p : s_apcChangedOnly) s_vSubscribe(s_fcid(p), TRUE, FALSE, FALSE);
  for (const char* p : s_apcChangedOrUpdated) s_vSubscribe(s_fcid(p), TRUE, FALSE, TRUE);
  s_vSubscribe(FCID("IDEP"), TRUE, TRUE, FALSE);
  if (bSuperUser) {
    s_vSubscribe(FCID("SA2D"), TRUE, FALSE, FALSE);
    s_vSubscribe(FCID("SDLN"), TRUE, FALSE, FALSE);
  }
}

// Takes the two round figures a user would expect and converts the one for the model:
// s_fDepth(15.0, 5.0) is 15 feet on a domestic model and 5 metres on others. The result is in
// internal units, whichever was chosen.
float s_fDepth(double feet, double metres) {
  return MODEL_bDomesticModel() ? static_cast<float>(dConvertToInternal(feet, D_DEPTH, U_FEET))
                                : static_cast<float>(dConvertToInternal(metres, D_DEPTH, U_METRES));
}

// A transducer row the table knows (an unserialised unit's 0xFFFFFFFF is none).
bool s_bRow(U32 t) { return t >= 1 && t < TRANSDUCER_ROWS; }

// The factory choice: "SSTD", else the default transducer.
U32 s_u32FactoryTransducer(void) {
  // "SSTD" counts only when it can be fetched and names a row of the table. A value of 0 or
  // 0xFFFFFFFF therefore falls through to the default transducer, just like a missing item.
  U32 t = 0;
  if (s_bLoadU32("SSTD", &t) && s_bRow(t)) return t;
  return S_TRANSDUCER_u32GetDefaultTransducer();
}

// Derives everything from one transducer number: its mask of sonar sources decides which of "YST1"
// to "YST4" receive that number, and the copies are then set from the same values. The caller
// holds RES_S_INFO, since the copies are read by the drawing side.
void s_vTransducers(BOOLEAN bFactory, U32 u32State) {
  T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  U32 local = 0;
  // A start that finds no stored transducer (a fresh unit) takes the factory choice as a
  // reset does, so that the simulator of a new unit has its 2D sonar.
  if (bFactory || !s_bLoadU32("SSTS", &local)) local = s_u32FactoryTransducer();
  // Only the low byte of the number selects the row, while "SSTS" below is written with the full
  // value.
  U32 mask = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(local & 0xFF));
  // Written before the detection test, so the connected transducer and its sources stay on record
  // even when the test sets local and mask to 0 for the rest of the pass.
  s_vU32("SSTS", local, s_tConnectedTransducer);
  s_vU32("SSES", mask, s_tConnectedTransducer);
  // Simulation and point of sale need no hardware and skip the test. In other states a missing
  // "ITXD", 0 or 0xFFFFFFFF counts as nothing detected, and then "YST1", "YST3" and "LSTS" are
  // written as 0.
  if (u32State != STATE_SIMULATION && u32State != STATE_POINT_OF_SALE) {
    U32 detected = 0;
    if (!s_bLoadU32("ITXD", &detected) || detected == 0xFFFFFFFF || detected == 0) local = mask = 0;
  }
  const U32 yst1 = S_TRANSDUCER_u32GetElementBit(mask, SONAR_SOURCE_2D) != 0 ? local : 0;
  s_vU32("YST1", yst1, s_tConnectedTransducer);
  U32 yst3 = 0;
  if (S_TRANSDUCER_u32GetElementBit(mask, SONAR_SOURCE_SI) != 0) {
    yst3 = local;
    log_me("[%d]%s: update YST3 to %d", __LINE__, "vRegisterDatabaseItems", yst3);
  }
  // Has to be published before "YST2" is worked out, because the factory branch there reads "YST3"
  // back from the database.
  s_vU32("YST3", yst3, s_tConnectedTransducer);
  U32 yst2 = 0;
  if (S_TRANSDUCER_u32GetElementBit(mask, SONAR_SOURCE_DI) != 0) {
    yst2 = local;
    log_me("[%d]%s: update YST2 to %d", __LINE__, "vRegisterDatabaseItems", yst2);
  } else if (bFactory) {
    // In a factory reset, a transducer without a down-looking element lends its side-looking one:
    // a "YST3" other than 0 is taken for "YST2" as well. An ordinary start leaves "YST2" at 0 in
    // that case.
    U32 now = 0;
    if (s_bLoadU32("YST3", &now) && now != 0) yst2 = now;
  }
  s_vU32("YST2", yst2, s_tConnectedTransducer);
  U32 yst4 = 0;
  if (S_TRANSDUCER_u32GetElementBit(mask, SONAR_SOURCE_360) != 0) {
    // The 360 source does not take the local number. It is 16 in simulation and point of sale and
    // 0 otherwise, and the item is written only when the mask has the 360 element.
    yst4 = u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE ? 16 : 0;
    s_vU32("YST4", yst4, s_tConnectedTransducer);
  }
  // Holds the number after the detection test, so it can be 0 while "SSTS" still names a
  // transducer. It goes out at P_NORMAL in both kinds of pass, not at s_P.
  H_DATABASE_bUpdateEverythingU32(FCID("LSTS"), local, P_NORMAL, D_UNKNOWN, s_tConnectedTransducer, DB_NEVER_EXPIRES);
  c.u32LocalTransducer = local;
  // The index order is 2D, down, side, 360, the same as "YST1" to "YST4", although the side value
  // is worked out before the down value.
  c.au32TransducerSelect[0] = yst1;
  c.au32TransducerSelect[1] = yst2;
  c.au32TransducerSelect[2] = yst3;
  c.au32TransducerSelect[3] = yst4;
  // Must come after "YST2" is written, since the flag is computed from the database item and not
  // from the copies.
  T_N_HISTORY_vSetCompositeDIMode();
}

}  // namespace

// Publishes the defaults, fills the task's copies and subscribes the mailbox, in an order later
// steps depend on. It blocks until "CCST" can be fetched and for 2 s more, then holds RES_S_INFO
// until it returns. A caller already holding that lock would keep the panes from drawing during
// the wait.
void t_n_history::vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults) {
  T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  HISTORY_ADD_STATE& add = *T_N_HISTORY_pAddState();
  // 1. The run state.
  U32 u32State = 0;
  while (!s_bLoadU32("CCST", &u32State)) T_N_HISTORY_vSleep(1);
  // The transducer items (12.) are published 2 s after the pass begins. The wait is here, before
  // RES_S_INFO: the sonar panes draw under that lock and would stand still for it.
  T_N_HISTORY_vSleep(2000);
  // The copies and SonarViewInfo written below are what the sonar panes draw (their draw lock is
  // RES_S_INFO) and what the process task's column adder reads: all of it under the lock.
  L_MUTEX_SCOPE info(RES_S_INFO);
  // 2.
  s_P = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;

  // 3. Views, side-looking display items, 2D and imaging settings.
  s_vBool("SV14", FALSE, s_tSonarView);
  s_vBool("SVSO", TRUE, s_tSonarView);
  s_vBool("SVDO", TRUE, s_tNadiviewView);
  s_vBool("SVSS", FALSE, s_tSplitSonarView);
  s_vBool("SV16", FALSE, s_tSplitSonarView);
  s_vBool("SVSZ", TRUE, s_tSonarZoomView);
  s_vBool("SVBD", TRUE, s_tBigDigitsView);
  s_vBool("SV15", FALSE, s_tBigDigitsView);
  s_vBool("SV10", FALSE, s_tSonarZoomView);
  s_vBool("SSVL", FALSE, s_tSIRangeLines);
  s_vBool("SSIN", TRUE, s_tSINavigation);
  s_vBool("SVSV", TRUE, s_tLativiewView);
  s_vBool("SIRO", TRUE, s_tSIReadouts);
  s_vFloat("CSIR", 0.0f, D_DEPTH, nullptr, P_NORMAL);
  s_vBool("SVDZ", TRUE, s_tDownSideSonar);
  s_vU32("ICSI", 0);
  H_DATABASE_bUpdateValueU32(FCID("SSBD"), 0, P_NORMAL);
  s_vU32("SSIE", 0);
  s_vU32("SSSL", 0);
  s_vU32("SDSL", 0);
  s_vU32("SPAL", 1, s_tColorPalette);
  s_vU32("SSPL", 3, s_tSonar);
  s_vBool("SSCI", TRUE, s_tColorBar);
  s_vBool("SSTO", FALSE, s_tTemperature);
  s_vU32("SSBV", 0, s_tBottomView);
  H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), TRUE, P_UNOWNED);
  s_vFloat("SSLD", 0.0f, D_DEPTH);
  s_vFloat("YSLD", 0.0f, D_DEPTH);
  s_vFloat("SSUD", 0.0f, D_DEPTH);
  s_vU32("SSS2", 10, s_tSensitivity);
  s_vU32("SDLC", 10, s_tSensitivity);
  s_vS32("SSS8", 0, s_t83kHzBalance);
  s_vS32("SSS5", 0, s_t50kHzSensitivity);
  s_vU32("S2SG", 20);
  s_vS32("SSS4", 0, s_t455kHzBalance);
  s_vU32("SDSC", 6);
  s_vU32("SSSC", 6);
  s_vS32("SSST", 256, s_tTvgAdjust);
  s_vS32("SSSS", 10);
  s_vU32("SSSN", 10);
  s_vU32("SSSG", 10);
  s_vU32("SMSC", 6);
  s_vBool("SNIM", FALSE);
  s_vU32("SMSS", 10);
  s_vU32("SMSN", 10);
  s_vU32("SMSG", 10);
  s_vU32("SMSL", 0);
  // These copies start from the same figures as the items above (10 for sensitivities, 20 for
  // "S2SG", 6 for the colours), not from a read of the database. A changed default has to be
  // changed in both places.
  c.u8FullScreenSensitivity200kHz = c.u8StoredSetSensitivity = 10;
  c.u8ContrastDL = 10;
  c.u32SonarGamma = 20;
  c.u32SIColor = c.u32DIColor = c.u32SweepColor = 6;
  c.s32SideScanSensitivity = 10;
  c.u32SideScanContrast = c.u32SideScanGamma = 10;
  c.u32SweepScanSensitivity = c.u32SweepScanContrast = c.u32SweepScanGamma = 10;

  // 4. Surface clutter and the super-user menus.
  if (!s_bLoadBool("YTVG", &c.bSelectTvgView)) c.bSelectTvgView = TRUE;
  // Read this early because the amplitude read, the depth line and the super-user subscriptions
  // further down all depend on it.
  s_bLoadBool("SMSU", &c.bSuperUserMenuSetting);
  s_vS32("SDSS", 10);
  c.s32NadiviewSensitivity = 10;

  // 5. Amplitude adjustment.
  if (c.bSuperUserMenuSetting) s_bLoadU32("SA2D", &c.u32AmplitudeAdjust);
  U32 yst2 = 0;
  // Comes after the super-user read so that it replaces that value: with "YST2" at 34 the
  // amplitude is 30 when the TVG view is selected, also when "YTVG" was missing, and 40 when it is
  // not. The "YST2" seen here is the one from before step 12 publishes this pass's choice.
  if (s_bLoadU32("YST2", &yst2) && yst2 == 34) {
    c.u32AmplitudeAdjust = c.bSelectTvgView ? 30 : 40;
    log_me("[%d]%s: %s mode SSF4 amplitude %d ", __LINE__, "vRegisterDatabaseItems",
           c.bSelectTvgView ? "Clear" : "Max", c.u32AmplitudeAdjust);
  }

  // 6.
  s_vU32("SDSN", 10);
  s_vU32("SDSG", 10);
  c.u32NadiviewContrast = c.u32NadiviewGamma = 10;
  s_vU32("SSWV", SIDE_BEAM_BOTH);
  s_vU32("SSWU", SIDE_BEAM_LEFT);
  s_vU32("SSWL", SIDE_BEAM_RIGHT);
  s_vU32("SSZL", 0, s_tZoomLevel);
  s_vBool("SSBL", FALSE, s_tBottomLock);
  const float fBottomRange = s_fDepth(15.0, 5.0);
  s_vFloat("SSBR", fBottomRange, D_DEPTH, s_tBottomRange);
  // The panes draw from SonarViewInfo, so the default goes there as well as into the item, from
  // one variable that keeps the two equal.
  SonarViewInfo.fBottomRange = fBottomRange;
  s_vS32("SSZB", 25, nullptr, D_PERCENT);
  c.s32ZoomBias = 25;
  s_vU32("SSWF", 140, s_tPalebarLevel);
  c.u8PalebarLevel = 140;

  // 7. Depth units: feet on every model; a domestic model takes feet or fathoms only.
  T_N_HISTORY_vSetDepthUnits(U_FEET);
  s_vU32("SUDP", U_FEET, s_tUnitsDepth, D_UNITS);
  s_vU32("YUDP", U_FEET, s_tUnitsDepth, D_UNITS);
  // The literal 2 in the call below is the length of this array and must follow it when a unit is
  // added or removed.
  const UNIT_TYPE valid[] = {U_FEET, U_FATHOMS};
  H_DATABASE_vCheckForValidUnits(FCID("YUDP"), valid, 2, U_FEET);
  // 8. The smallest depth span (the unit copy is feet here).
  SonarViewInfo.fMinDepthRangeDifference = static_cast<float>(dConvertToInternal(10.0, D_DEPTH, U_FEET));

  // 9.
  s_vU32("SSSP", 5, s_tChartSpeed);
  s_vU32("SICA", 0);
  // Read back instead of copying the 0 just written, so that the copy follows what the database
  // holds after the write. "SSRT", "YSSV", "YSSR" and "SCFB" are handled the same way.
  s_bLoadU32("SICA", &c.eConeAngleSelection);
  s_vU32("SSRW", 0);
  s_vFloat("SSRT", 1.0f, D_FLOAT);
  H_DATABASE_bFetchFloat(FCID("SSRT"), &c.fLvsWidthMultiplier, nullptr, nullptr);
  s_vU32("SZRW", 85);
  s_vU32("SSQL", 1);
  H_DATABASE_bUpdateValueU32(FCID("CSCH"), 600, P_UNOWNED);
  H_DATABASE_bUpdateValueU32(FCID("CSCW"), 512, P_UNOWNED);
  H_DATABASE_bUpdateValueU32(FCID("YSWA"), 0, P_UNOWNED);
  H_DATABASE_bUpdateValueU32(FCID("SDBW"), 2, P_UNOWNED);

  // 10. The speed alarm never survives a restart.
  H_DATABASE_bUpdateEverythingFloat(FCID("SSAS"), static_cast<float>(dConvertToInternal(8.0, D_SPEED, U_MPH)),
                                    P_NORMAL, D_SPEED, nullptr, DB_NEVER_EXPIRES);

  // 11. Beam select.
  s_vU32("SSSV", 1, s_tBeamSelect);
  s_vU32("YSSV", 1, s_tBeamSelect);
  // Stays 1 only as a starting value; when the fetch fails, beamSelect is not touched. A fetched
  // value above 5 is cut to 5 before the cast, so 9 becomes 5.
  U32 beam = 1;
  if (s_bLoadU32("YSSV", &beam)) c.beamSelect = static_cast<BEAM>(beam > 5 ? 5 : beam);

  // 12. Transducers.
  s_vTransducers(bForceFactoryDefaults, u32State);

  // 13. Ping masks.
  s_bLoadU32("ENPM", &c.u32NetworkPingMask);
  s_bLoadU32("ELPM", &c.u32LocalPingMask);
  s_bLoadU32("ECPM", &c.u32ClientPingMask);
  // The add state keeps its own copy of the network mask, which has to start out equal to the one
  // in the task's copies.
  add.u32NetworkPingMask = c.u32NetworkPingMask;
  s_vU32("YSPL", 1);

  // 14. Side and sweep ranges, the remaining 2D items, split proportions.
  const float fRange = s_fDepth(100.0, 30.0);
  s_vFloat("SSSR", fRange, D_DEPTH, s_tSIRange);
  s_vFloat("SSDR", fRange, D_DEPTH, s_tSIRange);
  s_vFloat("YSSR", fRange, D_DEPTH, s_tSIRange);
  s_vFloat("SASR", fRange, D_DEPTH, s_t360Range);
  s_vFloat("YASR", fRange, D_DEPTH, s_t360Range);
  H_DATABASE_bFetchFloat(FCID("YSSR"), &c.fSideRange, nullptr, nullptr);
  // The limit is compared in internal depth units and is inclusive: exactly 16.0 gives TRUE. It
  // uses the range read back from "YSSR", not the default fRange.
  vMenuSideScanRangeOffset(c.fSideRange >= 16.0f ? TRUE : FALSE);
  s_vFloat("SIOL", 0.0f, D_DEPTH, s_tSIRange);
  s_vFloat("SIOR", 0.0f, D_DEPTH, s_tSIRange);
  s_vU32("SSDL", 3, s_tDepthLines);
  s_vBool("SSFI", FALSE, s_tFinmark);
  s_vBool("YSFI", FALSE, s_tFinmark);
  s_vU32("SSFA", 0, s_tFishAlarm);
  s_vU32("YSFA", 0, s_tFishAlarm);
  H_DATABASE_bUpdateEverythingFloat(FCID("CSPD"), 30.0f, P_UNOWNED, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  s_vU32("SSZW", 432);
  s_vS32("SZS2", 30, nullptr, D_UNKNOWN);
  s_vBool("SVS2", TRUE, s_tSideSonar);
  s_vS32("SZSH", 50, nullptr, D_UNKNOWN);
  s_vBool("SVSH", FALSE, s_tSideSide);
  s_vS32("SZDH", 50, nullptr, D_UNKNOWN);
  s_vBool("SVDH", TRUE, s_tSideDown);
  s_vBool("SSDH", TRUE, s_tSideSonarDown);
  s_vS32("SZDS", 30, nullptr, D_UNKNOWN);
  s_vBool("SVDS", FALSE, s_tDownSide);
  s_vS32("SZD2", 50, nullptr, D_UNKNOWN);
  s_vBool("SV2D", TRUE, s_tDownSonar);
  s_vS32("SZD3", 50, nullptr, D_UNKNOWN);
  s_vS32("SZC1", 30, nullptr, D_UNKNOWN);
  s_vS32("SZC2", 30, nullptr, D_UNKNOWN);
  s_vS32("SZC4", 30, nullptr, D_UNKNOWN);
  s_vS32("SZDZ", 30, nullptr, D_UNKNOWN);
  // This is the state read before the 2 s wait, the same one the transducer choice used. "CCST" is
  // among the subscribed items, so the notices at the end cover it too.
  c.u32SystemState = u32State;

  // 15. The 360 unit.
  s_vBool("SVPD", TRUE, s_t360View);
  s_vBool("SVPH", TRUE, s_t360View);
  s_vBool("MSSC", FALSE, s_t360View);
  s_vBool("MSSD", FALSE, s_t360View);
  // Neither write uses s_P: the full entry goes in at P_NORMAL and the value again at P_HIGHEST,
  // so both kinds of pass write FALSE at the same priorities. The NVRAM signal follows the second
  // write.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SMVW"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateValueBoolean(FCID("SMVW"), FALSE, P_HIGHEST);
  L_SEMA_Signal(SEMA_NVRAM_UPDATE);
  s_vU32("IMSS", 0);
  s_vU32("YMSE", 0);
  s_vU32("SSPB", 3);
  s_vU32("YSPS", 4);
  s_vU32("SSPS", 4);
  s_vU32("SSPO", 1);
  s_vU32("PPIZ", 0);
  s_vFloat("SADS", 0.0f, D_SPEED);
  s_vFloat("YADS", 0.0f, D_SPEED);
  s_vU32("SMDD", 8, s_t360Depth);
  s_vBool("SRNG", TRUE);
  s_vBool("SMSB", TRUE);
  s_vS32("SMHL", 0);
  s_vS32("YMHL", 0);
  s_vU32("MHLE", 0, nullptr, D_UNSIGNED32);
  s_vBool("SARM", FALSE);
  s_bLoadU32("SLNG", &c.u32OldLang);
  s_vS32("SZP2", 40, nullptr, D_UNKNOWN);
  s_vBool("SVP2", TRUE, s_t360Sonar);
  s_vS32("SZPC", 40, nullptr, D_UNKNOWN);
  s_vBool("SVP3", TRUE, s_t360Chart);

  // 16. The depth line (super user only).
  BOOLEAN bDepthLine = FALSE;
  // Without the super-user setting the line stays off, whatever "SDLN" holds. With it, a stored
  // FALSE is kept, and only a missing item is created as TRUE.
  if (c.bSuperUserMenuSetting) {
    if (!s_bLoadBool("SDLN", &bDepthLine)) {
      s_vBool("SDLN", TRUE);
      bDepthLine = TRUE;
    }
  }
  T_N_HISTORY_vSetAddFlag(add.bDrawDepthLine, bDepthLine);

  // 17. Contour modes.
  if (bForceFactoryDefaults) {
    // Both flags must be cleared before "SITM" and "SMTM" are published, because those items take
    // their value from the flags. In an ordinary start the flags keep their present state and that
    // state is what gets published.
    T_N_HISTORY_vSetAddFlag(add.bTerrainMode, FALSE);
    c.bSweepTerrainMode = FALSE;
  }
  s_vBool("SITM", add.bTerrainMode);
  s_vBool("SMTM", c.bSweepTerrainMode);

  // 18. CHIRP.
  s_vBool("SCFB", TRUE, s_tFrequencyLabel);
  s_bLoadBool("SCFB", &c.bFrequencyLabelOn);
  s_vS32("SCMC", 0, s_tMediumOffset);
  s_vS32("SCLS", 0, s_tLowOffset);
  s_vS32("SCHS", 0, s_tHighOffset);
  // The CHIRP ability and on/off items are only read in this step, not given defaults. "SCFB", the
  // offsets, "SCDW" and "SCIW" are the ones published here.
  s_bLoadBool("SCIC", &c.bImagingDIChirpable);
  s_bLoadBool("SCJC", &c.bImagingSIChirpable);
  s_vBool("SCDW", FALSE);
  s_vBool("SCIW", FALSE);
  s_bLoadBool("SCFE", &c.ChirpInfo.bLocalChirpOn);
  s_bLoadBool("SCIE", &c.ChirpInfo.ImagingDI.bLocalChirpOn);
  s_bLoadBool("SCJE", &c.ChirpInfo.ImagingSI.bLocalChirpOn);
  s_bLoadBool("YCFE", &c.ChirpInfo.bSourceChirpOn);
  s_bLoadBool("YCIE", &c.ChirpInfo.ImagingDI.bSourceChirpOn);
  s_bLoadBool("YCJE", &c.ChirpInfo.ImagingSI.bSourceChirpOn);
  // Needs u32LocalTransducer, which step 12 set, and passes 0 when no transducer was detected.
  S_TRANSDUCER_vUpdateBeamSelect(c.u32LocalTransducer);

  // 19-21.
  s_bLoadU32("SDBO", &c.eDataBoxOption);
  if (bForceFactoryDefaults) T_N_HISTORY_vSetDIBeamBlend();
  s_bLoadU32("SMDI", &c.u32MaxDI);

  // Subscribing after the defaults are written keeps a first pass from reporting its own writes
  // one by one; the closing call then reports the items together.
  s_vSubscribeAll(c.bSuperUserMenuSetting);
  // 22. The mailbox item last, then a notice of every subscribed item.
  H_DATABASE_bUpdateEverythingU32(FCID("TSMG"), M_HISTORY, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_vSendMailboxAllRegisteredItems(M_HISTORY);
}

// The flag is set by the ping, network and history tasks (each on its own source change) and
// read by the menu, view and remote tasks, under no common lock: one byte, stored and read whole.
void T_N_HISTORY_vSetCompositeDIMode(void) {
  // Reads the item, not au32TransducerSelect, so a task that changes the source must write "YST2"
  // before it calls this. For example 34 gives TRUE and 16 gives FALSE.
  U32 yst2 = 0;
  H_DATABASE_bFetchU32(FCID("YST2"), &yst2, nullptr, nullptr);
  const BOOLEAN composite = (yst2 == 5 || yst2 == 9 || yst2 == 10 || yst2 == 25 || yst2 == 34) ? TRUE : FALSE;
  std::atomic_ref<BOOLEAN>(T_N_HISTORY_pCopies()->bCompositeDIMode).store(composite, std::memory_order_relaxed);
}

// The relaxed load yields a whole value but no ordering, so a reader must not conclude from the
// flag that other copies are already up to date.
BOOLEAN T_N_HISTORY_bGetCompositeDIMode(void) {
  return std::atomic_ref<BOOLEAN>(T_N_HISTORY_pCopies()->bCompositeDIMode).load(std::memory_order_relaxed);
}
