// The live-charting task (see the header).
#include "livemap/t_soundmesh_live.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "core/store/run_state.h"
#include "engine/nv/nv_math.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "livemap/livemap_seams.h"
#include "livemap/u_datafilemng.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator_render.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/dialog/u_dialog.h"

namespace smx_text {
// Runs the live-charting task: it waits on a mailbox and three timers and hands each wake-up to
// one handler. Start-up subscribes to data-store items, whose changes arrive as mail and mostly
// set modes, paths and pending flags; the update timer then acts on those flags, takes soundings
// and drives the mapper. Storage trouble becomes a single current message, drawn through a view
// layer, and the answers come back through the message-box callbacks. In simulation a further
// timer writes recorded positions and depths into the same store items that the recording tick
// reads.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE SMX_Card_Locked = U_WSTRING_ENGLISH_TEXTS("Soundmesh Nullmark card is locked.");
TABLE SMX_Card_Removed =
    U_WSTRING_ENGLISH_TEXTS("Selected Soundmesh Nullmark Card removed.  Save location is now set to");
TABLE SMX_Overwrite_Confirmation =
    U_WSTRING_ENGLISH_TEXTS("Selected Soundmesh Live save location is full.  Recording is now paused.");
TABLE SMX_Internal_Limit_Reached = U_WSTRING_ENGLISH_TEXTS(
    "You have reached the limit of the Soundmesh Live internal storage.  To continue creating and saving custom "
    "maps using Soundmesh Live, insert your Soundmesh Nullmark Map card in the SD card slot.  Would you like to "
    "delete the current map and start a new one?");
TABLE SMX_Card_Location = U_WSTRING_ENGLISH_TEXTS(
    "Inserted Soundmesh Nullmark card is now the selected Soundmesh Live save location.  Any internal Soundmesh "
    "Live map data has been moved to the inserted card.");
TABLE SD_Card1 = U_WSTRING_ENGLISH_TEXTS("SD Card (1)");
TABLE SD_Card2 = U_WSTRING_ENGLISH_TEXTS("SD Card (2)");
TABLE Internal = U_WSTRING_ENGLISH_TEXTS("Internal");
}  // namespace smx_text

namespace {

using namespace smx_text;

constexpr U32 kMinFreeKB = 10000;
// Eight hours of soundings.
constexpr S32 kMaxInternalSeconds = 28800;
// Counted down once per update tick, so 55 ticks of 100 ms let about 5.5 seconds pass without a
// good depth before live data counts as lost.
constexpr S32 kLiveDataTicks = 55;
// About a quarter of a metre along a meridian.
constexpr double kMovedDeg = 2.248651708435622e-6;
constexpr double kChartLat = 34.103941, kChartLong = -84.206975;
constexpr U32 kPriority = 2;
constexpr LAYER_ID kLayer = MMC_SOUNDMESH_LIVE_MESSAGE_LAYER;

std::atomic<SMX_MESSAGES> s_eErrorMessage{NO_MESSAGE};
std::atomic<BOOLEAN> s_bMessageDisplayed{FALSE};
// Indexed by message code. An entry is TRUE while that message's box is up, which keeps redraws
// from adding a second one; s_vAnswered clears it.
std::atomic<BOOLEAN> s_bMessageOn[6];
// Holds the value of the save-location item, where internal storage is INTERNAL; the data file
// manager is given -1 for the same choice.
std::atomic<U32> s_u32DeviceNum{INTERNAL};
// Makes the simulation timer read a fresh starting sample before it goes on; it stays set until
// one has been read.
std::atomic<BOOLEAN> s_bInitSMXSimFlag{FALSE};
// Makes the update timer clear the data and centre on the simulated position, once simulation mode
// is on.
std::atomic<BOOLEAN> s_bPendingSimulationTrigger{FALSE};
// Set when the log or its place changes; the next update tick then triggers the mapper and clears
// it.
BOOLEAN s_bPendingDataPathTrigger = FALSE;
SYSTEM_STATE s_eCurrentState = STATE_STARTUP;
BOOLEAN s_bSmxUseShoreLine = TRUE;
float s_fMaxDpt = 409.0f, s_fMaxBT = 3276.0f;
float s_fLatPrev = 0.0f, s_fLongPrev = 0.0f;
U32 s_u32PosSimCnt = 0;
TIMER_INFO* s_pSMXErrorMsgTimer = nullptr;
TIMER_INFO* s_pSoundmeshUpdateTimer = nullptr;
TIMER_INFO* s_pSoundmeshSimTimer = nullptr;
BOOLEAN s_bSimTimerStarted = FALSE;
// The sample that will be published next, one step behind the last one read, so that a heading
// towards its successor can be worked out.
double s_dCurrentSimLat = 0.0, s_dCurrentSimLong = 0.0;
float s_fCurrentDpt = 0.0f;

// A language without its own text falls back to the first entry of the table.
const char* s_pcText(const char* const* table) {
  const int lang = nCurrentLanguage();
  return table[lang] != nullptr ? table[lang] : table[0];
}

// Start-up uses its timer pointers right after the null test, so it depends on this call not
// coming back.
[[noreturn]] void s_vFatal(int line, const char* text) {
  ERROR_error("Working/SOURCE/t_soundmesh_live", line, text);
  U_RESET_vReset(FALSE, FALSE);
}

BOOLEAN s_bGPS(void) { return LIVEMAP_SEAM(T_NAV_bGPSDetected)(); }

U32 s_u32FreeKB(S32 s32Device) {
  U32 u32FreeKB = 0;  // a card whose volume cannot be read has no room
  VOL_INFO info{};
  if (LIVEMAP_SEAM(T_MMC_bGetVolumeInfoFromDeviceIndex)(static_cast<int>(s32Device), &info)) u32FreeKB = info.u32FreeKB;
  log_me("[%d]%s: device %d, free space %d KB", __LINE__, __func__, static_cast<int>(s32Device),
         static_cast<int>(u32FreeKB));
  return u32FreeKB;
}

// The word is cleared here as well as the store item, so ticks that run before the store's notice
// arrives already see recording off.
void s_vRecordingOff(void) {
  g_SoundmeshLiveWords.bSoundmeshOn = FALSE;
  H_DATABASE_bUpdateValueU32(FCID("CSMX"), 0, kPriority);
}

// The current save location's storage is full: the message is shown and recording stops.
BOOLEAN s_bStorageFull(void) {
  // A negative device is internal storage, which is limited by recorded time instead of free
  // space. Both limits are exclusive: exactly 10000 KB free or exactly 28800 seconds still counts
  // as room.
  const S32 s32Device = U_DATAFILEMNG_s32GetCurrentDeviceNum();
  if (s32Device >= 0) {
    if (s_u32FreeKB(s32Device) < kMinFreeKB) {
      T_SOUNDMESH_LIVE_vAddMessage(SMX_OVERWRITE_CONFIRM);
      s_vRecordingOff();
      return TRUE;
    }
  } else if (U_DATAFILEMNG_s32GetSavedDataInSec() > kMaxInternalSeconds) {
    T_SOUNDMESH_LIVE_vAddMessage(SMX_INTERNAL_LIMIT_REACHED);
    s_vRecordingOff();
    return TRUE;
  }
  return FALSE;
}

// The target keeps its old value unless the item is both present and valid.
BOOLEAN s_bFetchFloat(FOURCHARID id, float* pfValue) {
  BOOLEAN bValid = FALSE;
  float f = 0.0f;
  if (!H_DATABASE_bFetchFloat(id, &f, &bValid, nullptr) || !bValid) return FALSE;
  *pfValue = f;
  return TRUE;
}

float s_fBottomValue(FOURCHARID id) {
  float f = 0.0f;
  // The negated range test also turns NaN into -1, the mark for no value.
  if (!s_bFetchFloat(id, &f) || !(f >= 0.0f && f <= s_fMaxBT)) return -1.0f;
  return f;
}

void s_vRegrid(void) {
  // Switches to the mode that is already on, so that changed shoreline or bottom settings reach
  // the grid; other display modes are left alone.
  if (LiveMapper.s32DisplayMap == 1) U_LIVEMAPPER_vSwitchDisplayMode(TRUE);
}

void s_vSaveLocation(U32 u32Value) {
  log_me("[%d]%s: SACS triggered (%d)", __LINE__, __func__, static_cast<int>(u32Value));
  // Simulation and point-of-sale runs keep the path set by s_vSimulationState.
  if (s_eCurrentState == STATE_SIMULATION || s_eCurrentState == STATE_POINT_OF_SALE) return;
  S32 s32Device = -1;
  char cPath[64];
  if (u32Value == SD_CARD1 || u32Value == SD_CARD2) {
    s32Device = static_cast<S32>(u32Value);
    // A card without room is refused before anything changes: the old location, its open log and
    // s_u32DeviceNum all stay.
    if (s_u32FreeKB(s32Device) < kMinFreeKB) {
      T_SOUNDMESH_LIVE_vAddMessage(SMX_OVERWRITE_CONFIRM);
      return;
    }
    std::snprintf(cPath, sizeof cPath, "/mnt/mmc%d/zrdata", static_cast<int>(s32Device));
  } else if (u32Value == INTERNAL) {
    std::snprintf(cPath, sizeof cPath, "/usr/tolvin/zrdata");
  } else {
    return;
  }
  // A running log is closed while the old path is still active and a new one is opened after the
  // switch, so no log spans two locations.
  const BOOLEAN bRecording = g_SoundmeshLiveWords.bSoundmeshOn;
  if (bRecording) U_LIVEMAPPER_bCloseLog();
  U_DATAFILEMNG_vSetActiveLogPath(s32Device);
  if (bRecording) U_LIVEMAPPER_bCreateLog();
  U_DATAFILEMNG_vSetCurrentDeviceNum(s32Device);
  U_DATAFILEMNG_vFindNextSequence(cPath);
  log_me("[%d]%s: new path = %s", __LINE__, __func__, cPath);
  // Internal files are moved only when a card was chosen; for internal storage the device is -1.
  if (s32Device >= 0) U_DATAFILEMNG_vMoveFilesToMMC();
  s_bPendingDataPathTrigger = TRUE;
  // The exchange yields the former choice, so the notice appears on a move from internal storage
  // to a card, but not from card to card or when the same card is set again.
  const U32 u32Previous = s_u32DeviceNum.exchange(u32Value);
  if (u32Previous == INTERNAL && u32Value != INTERNAL) T_SOUNDMESH_LIVE_vAddMessage(SMX_SAVE_LOCATION_CHANGE);
}

void s_vRecording(BOOLEAN bOn) {
  log_me("[%d]%s: soundmesh live recoding %s", __LINE__, __func__, bOn ? "ON" : "OFF");
  g_SoundmeshLiveWords.bSoundmeshOn = bOn;
  if (bOn) {
    // The full-storage test comes first and does its own message and switch-off, so a full
    // location does not also report a locked card. With room left, a log that cannot be created is
    // reported as a locked card.
    if (!s_bStorageFull() && !U_LIVEMAPPER_bCreateLog()) {
      T_SOUNDMESH_LIVE_vAddMessage(SMX_CARD_LOCKED);
      s_vRecordingOff();
    }
  } else {
    U_LIVEMAPPER_bCloseLog();
  }
  s_bPendingDataPathTrigger = TRUE;
}

void s_vSimulationState(void) {
  s_bPendingSimulationTrigger = TRUE;
  s_bInitSMXSimFlag = TRUE;
  U_DATAFILEMNG_vSetSimulationMode(TRUE);
  U_DATAFILEMNG_vSetActiveLogPath(-1);
  char cPath[] = "/usr/tolvin/zr_sim";
  U_DATAFILEMNG_vFindNextSequence(cPath);
  // The state notice can come more than once; the flag keeps a running timer from being started
  // again.
  if (s_pSoundmeshSimTimer != nullptr && !s_bSimTimerStarted) {
    L_TIMER_Start(s_pSoundmeshSimTimer, 1000, 1000, SEMA_TIMER_SMX_SIM);
    s_bSimTimerStarted = TRUE;
  }
}

// Turns one store notice into its action. The id decides which member of the value is read: a
// float for the depth offset, a signed number for the bottom gain, unsigned for the others.
// Unlisted ids are ignored.
void s_vHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  const FOURCHARID id = pMsg->FourCharId;
  const DB_DATA_TYPE& v = pMsg->dbValue;
  if (id == FCID("CSMX")) {
    s_vRecording(v.u32Val != 0 ? TRUE : FALSE);
  } else if (id == FCID("SACS")) {
    s_vSaveLocation(v.u32Val);
  } else if (id == FCID("SACM")) {
    U_LIVEMAPPER_vSwitchDisplayMode(v.u32Val != 0 ? TRUE : FALSE);
  } else if (id == FCID("SACC")) {
    U_LIVEMAPPER_vSwitchZRDisplayType();
    s_bPendingDataPathTrigger = TRUE;
  } else if (id == FCID("SCLO")) {
    // Zero switches the offset off but hands back the last value, so LiveMapper keeps it.
    if (v.fVal == 0.0f) {
      U_LIVEMAPPER_vSetDepthOffset(FALSE, LiveMapper.fDptOffset);
    } else {
      U_LIVEMAPPER_vSetDepthOffset(TRUE, v.fVal);
    }
  } else if (id == FCID("SACP")) {
    LiveMapper.s32MappingLocation = v.u32Val == 1 ? SOUNDMESH_MAPPING_LOCATION_AUTO : SOUNDMESH_MAPPING_LOCATION_MANUAL;
  } else if (id == FCID("SACR")) {
    s_bSmxUseShoreLine = v.u32Val != 0 ? TRUE : FALSE;
    log_me("[%d]%s: soundmesh live use shore line %d", __LINE__, __func__, static_cast<int>(s_bSmxUseShoreLine));
    U_DATAFILEMNG_vSetUseShoreline(s_bSmxUseShoreLine);
    s_vRegrid();
  } else if (id == FCID("SABT")) {
    log_me("[%d]%s: soundmesh live bt type %d", __LINE__, __func__, static_cast<int>(v.u32Val));
    U_DATAFILEMNG_vSetBTDataType(v.u32Val);
    s_vRegrid();
  } else if (id == FCID("SACG")) {
    log_me("[%d]%s: soundmesh live bt gain %d", __LINE__, __func__, static_cast<int>(v.s32Val));
    U_DATAFILEMNG_vSetBTGain(v.s32Val);
  } else if (id == FCID("CSL0") || id == FCID("CSL1")) {
    // A card recognised or gone: a blank charting card gives its shoreline whatever the save
    // location (a write-protected one never becomes the save location).
    U_DATAFILEMNG_vReloadShoreline();
    s_vRegrid();
  } else if (id == FCID("CCST")) {
    s_eCurrentState = static_cast<SYSTEM_STATE>(v.u32Val);
    if (s_eCurrentState == STATE_SIMULATION || s_eCurrentState == STATE_POINT_OF_SALE) s_vSimulationState();
  }
}

void s_vSetDefaultSettings(void) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("CACD"), FALSE, kPriority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("CALL"), FALSE, kPriority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // Recording is off after every start and position reset until the item is set again.
  H_DATABASE_bUpdateEverythingU32(FCID("CSMX"), 0, kPriority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// The recording tick: one sounding a second.
void s_vRecordingTick(BOOLEAN bSimulation) {
  float fDpt = 0.0f;
  BOOLEAN bDepth = FALSE;
  // In simulation the depth is the one T_SOUNDMESH_LIVE_vHandleSimDataTimer stored, and the
  // storage limits are not checked. Otherwise full storage ends the tick before a sounding is
  // read.
  if (bSimulation) {
    bDepth = s_bFetchFloat(FCID("SBAO"), &fDpt);
  } else {
    if (s_bStorageFull()) return;
    bDepth = s_bFetchFloat(FCID("IDEP"), &fDpt);
  }
  if (bDepth && fDpt > 0.0f && fDpt < s_fMaxDpt) {
    // A good depth alone keeps live data alive, even with no fix or while standing still.
    g_SoundmeshLiveWords.s32HasLiveDataCnt = kLiveDataTicks;
    float fLat = 0.0f, fLong = 0.0f;
    // A sounding is logged only at a valid position: a lost fix (the items timed out) would log
    // it at 0 degrees 0 degrees and stretch the log's box across the world.
    const bool bFix = s_bFetchFloat(FCID("ILTD"), &fLat) && s_bFetchFloat(FCID("ILND"), &fLong) &&
                      std::isfinite(fLat) && std::isfinite(fLong) && std::fabs(fLat) <= 90.0f &&
                      std::fabs(fLong) <= 180.0f;
    // A boat at rest adds no soundings. A degree of longitude shrinks with the cosine of the
    // latitude, so its threshold grows: at 60 degrees it is twice that of latitude. Near 34
    // degrees neighbouring float values lie about 3.8e-6 apart, more than the latitude threshold,
    // so any change of latitude there counts as movement.
    const BOOLEAN bMoved =
        bFix && (std::fabs(fLat - s_fLatPrev) > static_cast<float>(kMovedDeg) ||
                 std::fabs(fLong - s_fLongPrev) > kMovedDeg / std::cos(fLat * 0.017453333333333335));
    if (bMoved) {
      s_fLatPrev = fLat;
      s_fLongPrev = fLong;
      const float fHardness = s_fBottomValue(FCID("ITWE"));
      const float fWeed = s_fBottomValue(FCID("ITVE"));
      // Hardness and weed may be -1 here: a missing bottom value does not hold back the depth.
      U_LIVEMAPPER_bProcessNewData(fLat, fLong, fDpt, fHardness, fWeed);
      U_LIVEMAPPER_vAutomationManager();
    }
  }
  // Runs whether or not a sounding was taken, so mapping work goes on while the boat stands still.
  U_LIVEMAPPER_bUpdateManager();
  U_MAPGENERATOR_bSetSmxUpdated();
}

void s_vAnswered(SMX_MESSAGES eCode, DB_TEXT_TABLE pText) {
  // The box is found again by its text, so this must be the same table that raised it. The flag is
  // cleared last: while the layer can still be drawn, a redraw must not raise the box anew.
  T_MESSAGEBOX_vRemoveAllMatching(s_pcText(pText));
  T_SOUNDMESH_LIVE_vRemoveMessage();
  s_bMessageOn[eCode] = FALSE;
}

}  // namespace

void T_SOUNDMESH_LIVE_vRemoveMessage(void) {
  s_eErrorMessage = NO_MESSAGE;
  // The layer is unregistered only if it was put up, so the call does no harm without a message.
  if (s_bMessageDisplayed) LIVEMAP_SEAM(U_VIEW_bUnRegisterLayer)(kLayer);
  s_bMessageDisplayed = FALSE;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_SOUNDMESH_LIVE_vAddMessage(U32 u32Message) {
  // Without GPS, and for codes past the last message, nothing is shown and the current message
  // stays.
  if (!s_bGPS() || u32Message > SMX_SAVE_LOCATION_CHANGE) return;
  log_me("[%d]%s: Soundmesh live message = %d", __LINE__, __func__, static_cast<int>(u32Message));
  s_eErrorMessage = static_cast<SMX_MESSAGES>(u32Message);
  // A newer message replaces the older one; dropping the old layer first keeps one registration at
  // a time.
  if (s_bMessageDisplayed) LIVEMAP_SEAM(U_VIEW_bUnRegisterLayer)(kLayer);
  // These two have no button and disappear after 5 seconds; the others stay until answered. The
  // timer is allocated once and then reused, so a second card message starts the 5 seconds again.
  if (u32Message == SMX_CARD_LOCKED || u32Message == SMX_CARD_REMOVED) {
    if (s_pSMXErrorMsgTimer != nullptr) {
      log_me("[%d]%s: restart timer", __LINE__, __func__);
    } else {
      log_me("[%d]%s: start timer", __LINE__, __func__);
      s_pSMXErrorMsgTimer = L_TIMER_Allocate();
    }
    if (s_pSMXErrorMsgTimer != nullptr) L_TIMER_Start(s_pSMXErrorMsgTimer, 5000, 0, SEMA_TIMER_SMX_MSG);
  }
  // The draw function takes its text from s_eErrorMessage, so the code has to be stored before the
  // layer is registered.
  LIVEMAP_SEAM(U_VIEW_bRegisterLayer)(T_SOUNDMESH_LIVE_vDrawMessage, kLayer, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                      nullptr, nullptr);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  s_bMessageDisplayed = TRUE;
}

void T_SOUNDMESH_LIVE_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  const FONT_DEF* pFont =
      U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  // Read once, so that one drawing works with one code even if the message is removed meanwhile.
  const SMX_MESSAGES eCode = s_eErrorMessage;
  switch (eCode) {
    case SMX_CARD_LOCKED:
      LIVEMAP_SEAM(U_DIALOG_vDrawDialog)(pBitmap, s_pcText(SMX_Card_Locked), pFont, nullptr, nullptr,
                                         JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
      break;
    case SMX_CARD_REMOVED: {
      const U32 u32Location = s_u32DeviceNum;
      const char* pLocation = s_pcText(u32Location == SD_CARD1 ? SD_Card1 : u32Location == SD_CARD2 ? SD_Card2
                                                                                                     : Internal);
      char cText[1024];
      // Unicode texts take two bytes a character, so the limits passed are 512 characters for 1024
      // bytes, and the plain blank and full stop go through the converting call.
      if (U_WSTRING_bIsUnicodeLanguage()) {
        U_WSTRING_vw_strncpy(cText, s_pcText(SMX_Card_Removed), sizeof cText / 2, FALSE);
        U_WSTRING_vAscii2UnicodeCat(cText, " ", sizeof cText / 2);
        U_WSTRING_vw_strncat(cText, pLocation, sizeof cText / 2, FALSE);
        U_WSTRING_vAscii2UnicodeCat(cText, ".", sizeof cText / 2);
      } else {
        std::snprintf(cText, sizeof cText, "%s %s.", s_pcText(SMX_Card_Removed), pLocation);
      }
      LIVEMAP_SEAM(U_DIALOG_vDrawDialog)(pBitmap, cText, pFont, nullptr, nullptr, JUSTIFICATION_CENTER,
                                         JUSTIFICATION_CENTER);
      break;
    }
    case SMX_OVERWRITE_CONFIRM:
      // The layer may be drawn many times, but the exchange lets only the first drawing raise the
      // box.
      if (!s_bMessageOn[eCode].exchange(TRUE))
        T_MESSAGEBOX_vSetupConfMessageWithTitle(s_pcText(SMX_Overwrite_Confirmation), nullptr,
                                                T_SOUNDMESH_LIVE_vPause, FALSE, 0);
      break;
    case SMX_INTERNAL_LIMIT_REACHED:
      if (!s_bMessageOn[eCode].exchange(TRUE))
        T_MESSAGEBOX_vSetupWarnMessageWithTitle(s_pcText(SMX_Internal_Limit_Reached), T_SOUNDMESH_LIVE_vDeleteCancel,
                                                T_SOUNDMESH_LIVE_vDeleteFull, TRUE, 0);
      break;
    case SMX_SAVE_LOCATION_CHANGE:
      if (!s_bMessageOn[eCode].exchange(TRUE))
        T_MESSAGEBOX_vSetupConfMessageWithTitle(s_pcText(SMX_Card_Location), nullptr,
                                                T_SOUNDMESH_LIVE_vSaveNewLocation, FALSE, 0);
      break;
    default:
      break;
  }
}

void T_SOUNDMESH_LIVE_vPause(void) {
  log_me("[%d]%s: turn record off, card is full", __LINE__, __func__);
  // Needed although s_bStorageFull has already stopped recording: s_vSaveLocation raises the same
  // message for a full card and leaves recording on.
  H_DATABASE_bUpdateValueU32(FCID("CSMX"), 0, kPriority);
  s_vAnswered(SMX_OVERWRITE_CONFIRM, SMX_Overwrite_Confirmation);
}

void T_SOUNDMESH_LIVE_vDeleteFull(void) {
  log_me("[%d]%s: delete old map", __LINE__, __func__);
  // Recording is switched back on only after the files are gone and the file manager is set up
  // again; asked for earlier, it could open a log among the files being removed.
  H_DATABASE_bUpdateValueU32(FCID("CSMX"), 0, kPriority);
  U_DATAFILEMNG_vRemoveAllInternalFiles();
  U_DATAFILEMNG_vInit();
  H_DATABASE_bUpdateValueU32(FCID("CSMX"), 1, kPriority);
  s_vAnswered(SMX_INTERNAL_LIMIT_REACHED, SMX_Internal_Limit_Reached);
}

void T_SOUNDMESH_LIVE_vDeleteCancel(void) {
  log_me("[%d]%s: turn record off, don't delete old map", __LINE__, __func__);
  H_DATABASE_bUpdateValueU32(FCID("CSMX"), 0, kPriority);
  s_vAnswered(SMX_INTERNAL_LIMIT_REACHED, SMX_Internal_Limit_Reached);
}

void T_SOUNDMESH_LIVE_vSaveNewLocation(void) {
  log_me("[%d]%s: data now saving to device %d", __LINE__, __func__, static_cast<int>(s_u32DeviceNum.load()));
  // Only closes the box, as s_vSaveLocation made the switch before the message was raised.
  s_vAnswered(SMX_SAVE_LOCATION_CHANGE, SMX_Card_Location);
}

void T_SOUNDMESH_LIVE_vSetSMXSimulationPosition(double dLat, double dLon) {
  // The two flags restart playback from a fresh sample and let the next update tick clear the old
  // data and centre on the new position.
  s_bInitSMXSimFlag = TRUE;
  s_bPendingSimulationTrigger = TRUE;
  U_DATAFILEMNG_vSetSimulationPosition(dLat, dLon);
}

void T_SOUNDMESH_LIVE_vSetSMXSimulationMode(BOOLEAN bSimulation) {
  s_bInitSMXSimFlag = TRUE;
  s_bPendingSimulationTrigger = TRUE;
  U_DATAFILEMNG_vSetSimulationMode(bSimulation);
}

void T_SOUNDMESH_LIVE_vHandleTimer(void) {
  const BOOLEAN bSimulation = U_DATAFILEMNG_bGetSimulationMode();
  if (!s_bGPS()) return;
  T_SOUNDMESH_LIVE_WORDS& w = g_SoundmeshLiveWords;
  // The countdown stops at 0, so the loss is logged once for each interruption.
  if (w.s32HasLiveDataCnt > 0 && --w.s32HasLiveDataCnt == 0) log_me("[%d]%s: lost live data", __LINE__, __func__);
  // One tick does one of four jobs, in this order: a changed log or path, a restarted simulation,
  // recording, or idle mapping. A simulation restart that is pending together with a path change
  // waits for the next tick.
  if (s_bPendingDataPathTrigger) {
    log_me("[%d]%s: s_bPendingDataPathTrigger = TRUE", __LINE__, __func__);
    U_LIVEMAPPER_vSetAutoTrigger();
    U_LIVEMAPPER_bUpdateManager();
    s_bPendingDataPathTrigger = FALSE;
  } else if (bSimulation && s_bPendingSimulationTrigger) {
    // The old data must be gone before the centre moves and the mapper runs, or the first
    // simulated grid would be built with it.
    U_DATAFILEMNG_vClearAllData();
    double dLat = 0.0, dLong = 0.0;
    U_DATAFILEMNG_vGetSimulationPosition(&dLat, &dLong);
    U_LIVEMAPPER_vUpdateCenterPosition(dLat, dLong);
    U_LIVEMAPPER_bUpdateManager();
    s_bPendingSimulationTrigger = FALSE;
  } else if (w.bSoundmeshOn) {
    // Nine ticks out of ten only move the mapper on; the tenth takes a sounding.
    if (++s_u32PosSimCnt % 10 == 0) {
      s_vRecordingTick(bSimulation);
    } else {
      U_LIVEMAPPER_bUpdateManager();
      U_MAPGENERATOR_bSetSmxUpdated();
    }
  } else {
    if (w.bPendingMappingTrigger) {
      // The count goes on below zero while a mapping run is busy, so the waiting chart position is
      // taken on the first tick after the run ends. A count of 3 with an idle mapper applies it on
      // the third tick.
      const S32 s32Left = --w.s32PendingMappingTriggerCntDown;
      if (s32Left <= 0 && !U_LIVEMAPPER_bIsMapping()) {
        w.bPendingMappingTrigger = FALSE;
        U_LIVEMAPPER_vUpdateCenterPosition(w.dChartPosLat, w.dChartPosLong);
      }
    }
    U_LIVEMAPPER_bUpdateManager();
  }
}

void T_SOUNDMESH_LIVE_vHandleSimDataTimer(void) {
  if (!s_bGPS() || !g_SoundmeshLiveWords.bSoundmeshOn || !U_DATAFILEMNG_bGetSimulationMode()) return;
  float fHeading = 0.0f;
  if (s_bInitSMXSimFlag) {
    // When no sample can be read the flag stays set, and the next tick tries again.
    if (!U_DATAFILEMNG_bGetNextSimulationData(&s_dCurrentSimLat, &s_dCurrentSimLong, &s_fCurrentDpt)) return;
    s_bInitSMXSimFlag = FALSE;
  }
  double dLat = 0.0, dLong = 0.0;
  float fDpt = 0.0f;
  // Without a successor nothing is published and the current sample is kept for the next tick.
  if (!U_DATAFILEMNG_bGetNextSimulationData(&dLat, &dLong, &fDpt)) return;
  POSITION from = {}, to = {};
  from.lat = static_cast<FLOAT>(s_dCurrentSimLat);
  from.lon = static_cast<FLOAT>(s_dCurrentSimLong);
  to.lat = static_cast<FLOAT>(dLat);
  to.lon = static_cast<FLOAT>(dLong);
  POINT ptFrom = {}, ptTo = {};
  nv_DegrToMeter(&from, &ptFrom);
  nv_DegrToMeter(&to, &ptTo);
  FLOAT fAngle = 0.0f;
  // If the angle cannot be worked out, the heading stays 0.
  if (!ENG_bIsError(nv_RouteAngle(&ptFrom, &ptTo, &fAngle))) fHeading = static_cast<float>(fAngle);
  H_DATABASE_bUpdateEverythingFloat(FCID("SBAO"), s_fCurrentDpt, kPriority, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("ILTD"), static_cast<float>(s_dCurrentSimLat), kPriority, D_POSITION_LAT,
                                    nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("ILND"), static_cast<float>(s_dCurrentSimLong), kPriority, D_POSITION_LON,
                                    nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), fHeading, kPriority, D_HEADING, nullptr, DB_NEVER_EXPIRES);
  // With samples A, B and C, the first tick reads A and B and publishes A heading for B; the
  // second reads C and publishes B heading for C.
  s_dCurrentSimLat = dLat;
  s_dCurrentSimLong = dLong;
  s_fCurrentDpt = fDpt;
}

void T_SOUNDMESH_LIVE_vHandleMessage(void* pMessage) {
  const GENERIC_MESSAGE* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
  if (pGeneric->Cmd == CMD_ID_NEW_DATA) {
    s_vHandleNewData(static_cast<const MESSAGE_NEW_DATA*>(pMessage));
  } else if (pGeneric->Cmd == CMD_ID_RESET_POS) {
    // A position reset also sets the mapping location item to 1, which means automatic.
    s_vSetDefaultSettings();
    H_DATABASE_bUpdateEverythingU32(FCID("SACP"), 1, kPriority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // The handler owns the mail and releases it here for every command, so the pointer is dead after
  // the call.
  H_MEMORY_vDumpMail(pMessage);
}

void T_SOUNDMESH_LIVE_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_SOUNDMESH_LIVE_vMain", static_cast<long>(syscall(SYS_gettid)));
  s_u32PosSimCnt = 0;
  // A true result is taken to mean that the mailbox item already belongs to another task, and
  // start-up ends there.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TSMX"), M_SOUNDMESH_LIVE, kPriority, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES))
    s_vFatal(__LINE__, "Somebody else registered the Soundmesh Live Mailbox");
  s_pSoundmeshUpdateTimer = L_TIMER_Allocate();
  s_pSoundmeshSimTimer = L_TIMER_Allocate();
  if (s_pSoundmeshUpdateTimer == nullptr || s_pSoundmeshSimTimer == nullptr) s_vFatal(__LINE__, "No timers available");
  // First tick after one second, then every 100 ms; the sounding rate and the live-data countdown
  // both rest on this period.
  L_TIMER_Start(s_pSoundmeshUpdateTimer, 1000, 100, SEMA_TIMER_SMX_UPDATE);
  s_vSetDefaultSettings();
  H_DATABASE_bUpdateEverythingU32(FCID("SACP"), 1, 15, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_SOUNDMESH_LIVE_WORDS& w = g_SoundmeshLiveWords;
  // The pending flags and counters are cleared before the subscriptions, because notices may set
  // them again from then on.
  s_bPendingSimulationTrigger = FALSE;
  s_bPendingDataPathTrigger = FALSE;
  w.bPendingMappingTrigger = FALSE;
  w.s32PendingMappingTriggerCntDown = 0;
  w.s32HasLiveDataCnt = 0;
  w.dChartPosLat = kChartLat;
  w.dChartPosLong = kChartLong;
  U_LIVEMAPPER_vInit();
  U_LIVEMAPPER_vSetDefaults();
  LiveMapper.bBackToLocalUpdate = TRUE;
  U_LIVEMAPPER_vUpdateCenterPosition(w.dChartPosLat, w.dChartPosLong);
  const auto subscribe = [](FOURCHARID id, BOOLEAN bUpdated) {
    H_DATABASE_bRegisterForDataWithConditions(id, M_SOUNDMESH_LIVE, TRUE, FALSE, bUpdated);
  };
  U32 u32 = 0;
  subscribe(FCID("CSMX"), FALSE);
  subscribe(FCID("SACS"), TRUE);
  subscribe(FCID("SACM"), FALSE);
  if (H_DATABASE_bFetchU32(FCID("SACM"), &u32, nullptr, nullptr)) U_LIVEMAPPER_vSwitchDisplayMode(u32 != 0);
  subscribe(FCID("SACC"), FALSE);
  subscribe(FCID("SACP"), FALSE);
  // Preset so that a failed fetch leaves the mapping location automatic.
  u32 = 1;
  H_DATABASE_bFetchU32(FCID("SACP"), &u32, nullptr, nullptr);
  LiveMapper.s32MappingLocation = u32 == 1 ? SOUNDMESH_MAPPING_LOCATION_AUTO : SOUNDMESH_MAPPING_LOCATION_MANUAL;
  subscribe(FCID("SCLO"), FALSE);
  float fOffset = 0.0f;
  if (H_DATABASE_bFetchFloat(FCID("SCLO"), &fOffset, nullptr, nullptr)) LiveMapper.fDptOffset = fOffset;
  subscribe(FCID("SACR"), TRUE);
  s_bSmxUseShoreLine = TRUE;
  if (H_DATABASE_bFetchU32(FCID("SACR"), &u32, nullptr, nullptr)) s_bSmxUseShoreLine = u32 != 0;
  U_DATAFILEMNG_vSetUseShoreline(s_bSmxUseShoreLine);
  subscribe(FCID("CSL0"), FALSE);
  subscribe(FCID("CSL1"), FALSE);
  subscribe(FCID("SABT"), TRUE);
  subscribe(FCID("SACG"), TRUE);
  // Replaces the built-in limits for depth and bottom values that the recording tick tests
  // against.
  U_LIVEMAPPER_vGetDataValsMax(&s_fMaxDpt, &s_fMaxBT);
  subscribe(FCID("CCST"), FALSE);
  // A run state chosen before the subscription sends no notice: it is taken as one.
  U32 u32State = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, &bValid, nullptr) && bValid) {
    // Sent through the normal notice handler, so a simulation chosen before start-up takes the
    // same path as one chosen later.
    MESSAGE_NEW_DATA notice = {};
    notice.Header.Cmd = CMD_ID_NEW_DATA;
    notice.FourCharId = FCID("CCST");
    notice.dbValue.u32Val = u32State;
    notice.bValid = TRUE;
    s_vHandleNewData(&notice);
  }
}

void T_SOUNDMESH_LIVE_vMain(void) {
  T_SOUNDMESH_LIVE_vStart();
  const SEMA waitList[] = {SEMA_MBOX_SOUNDMESHLIVE, SEMA_TIMER_SMX_UPDATE, SEMA_TIMER_SMX_MSG, SEMA_TIMER_SMX_SIM, 0};
  for (;;) {
    const SEMA sema = L_SEMA_WaitMultiple(waitList);
    // Empties the mailbox before waiting again, so several messages behind one signal are all
    // handled.
    if (sema == SEMA_MBOX_SOUNDMESHLIVE) {
      while (void* pMessage = L_MBOX_Receive(M_SOUNDMESH_LIVE)) T_SOUNDMESH_LIVE_vHandleMessage(pMessage);
    } else if (sema == SEMA_TIMER_SMX_MSG) {
      T_SOUNDMESH_LIVE_vRemoveMessage();
    } else if (sema == SEMA_TIMER_SMX_UPDATE) {
      T_SOUNDMESH_LIVE_vHandleTimer();
    } else if (sema == SEMA_TIMER_SMX_SIM) {
      T_SOUNDMESH_LIVE_vHandleSimDataTimer();
    }
  }
}

SMX_MESSAGES T_SOUNDMESH_LIVE_eMessage(void) { return s_eErrorMessage; }
U32 T_SOUNDMESH_LIVE_u32SaveLocation(void) { return s_u32DeviceNum; }
BOOLEAN T_SOUNDMESH_LIVE_bMessageTimerRunning(void) {
  // False before the first card message too, as the timer is allocated only then.
  return s_pSMXErrorMsgTimer != nullptr && s_pSMXErrorMsgTimer->u8TimerState != TMRST_IDLE;
}
void T_SOUNDMESH_LIVE_vGetCurrentSim(double* pdLat, double* pdLong, float* pfDpt) {
  *pdLat = s_dCurrentSimLat;
  *pdLong = s_dCurrentSimLong;
  *pfDpt = s_fCurrentDpt;
}

void T_SOUNDMESH_LIVE_vReset(void) {
  // Each timer is stopped before it is released, and its pointer is nulled so that a later start
  // or card message allocates a new one.
  for (TIMER_INFO** pp : {&s_pSMXErrorMsgTimer, &s_pSoundmeshUpdateTimer, &s_pSoundmeshSimTimer}) {
    if (*pp != nullptr) {
      L_TIMER_Stop(*pp);
      L_TIMER_Release(*pp);
      *pp = nullptr;
    }
  }
  // Must go with the released timer, or a later simulation would not start its new one.
  s_bSimTimerStarted = FALSE;
  s_eErrorMessage = NO_MESSAGE;
  s_bMessageDisplayed = FALSE;
  for (auto& b : s_bMessageOn) b = FALSE;
  s_u32DeviceNum = INTERNAL;
  s_bInitSMXSimFlag = FALSE;
  s_bPendingSimulationTrigger = FALSE;
  s_bPendingDataPathTrigger = FALSE;
  s_eCurrentState = STATE_STARTUP;
  s_bSmxUseShoreLine = TRUE;
  s_fLatPrev = s_fLongPrev = 0.0f;
  s_u32PosSimCnt = 0;
  s_dCurrentSimLat = s_dCurrentSimLong = 0.0;
  s_fCurrentDpt = 0.0f;
  g_SoundmeshLiveWords.bSoundmeshOn = FALSE;
  g_SoundmeshLiveWords.s32HasLiveDataCnt = 0;
}
