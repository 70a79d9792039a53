// The process task's settings: the items it declares and its reactions to their changes.
#include <algorithm>
#include <initializer_list>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_sema.h"
#include "unit/startup/t_startup.h"
#include "core/net/net_source_type.h"
#include "sonar/process/s_depth_candidates.h"
#include "sonar/process/s_filter.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/process/s_tvg.h"
#include "sonar/process/t_n_process.h"
#include "sonar/process/t_n_process_depth.h"
#include "sonar/process/t_n_process_int.h"
#include "sonar/history/t_n_process_pacing.h"
#include "sonar/ping/u_ping.h"
#include "sonar/sonar_seams.h"
#include "gfx/text/u_wstring.h"

namespace {
namespace text {
// Declares the process task's settings in the data store and keeps the task's state in step with
// them. Registration writes the defaults, subscribes the M_PROCESS mailbox, reads some values back
// and ends by requesting the registered items for that mailbox. Each change then reaches
// T_N_PROCESS_vHandleNewData, which picks a branch by item id, stores the value in the shared
// T_N_PROCESS_STATE and passes it on to the filter, TVG, depth or ping code where they hold a
// copy. Beam choices are first checked against what the transducer and the model support.
typedef const char* const TEXTS[DB_LANGUAGE_COUNT];
TEXTS Depth_Alarm = U_WSTRING_ENGLISH_TEXTS("Depth Alarm");
TEXTS Depth_Offset = U_WSTRING_ENGLISH_TEXTS("Depth Offset");
TEXTS Water_Type = U_WSTRING_ENGLISH_TEXTS("Water Type");
TEXTS Nadiview_Beam_Width = U_WSTRING_ENGLISH_TEXTS("Nadiview Beam Width");
TEXTS Zadi_ZA_Sensitivity = U_WSTRING_ENGLISH_TEXTS("Zadi ZA Sensitivity");
TEXTS Depth = U_WSTRING_ENGLISH_TEXTS("Depth");
}  // namespace text

// Either this noise filter value or the transducer number below is enough to turn the energy
// criterion off.
constexpr U32 NOISE_FILTER_NO_ENERGY = 75;
constexpr U32 TRANSDUCER_NO_ENERGY = 15;
// Beam bits of the model (a column of the transducer table) that the imaging frequencies need.
constexpr U32 BEAM_BIT_SSF3 = 0x1000;
constexpr U32 BEAM_BIT_SSF5 = 0x800;

// bInvalid is passed through to the registration; the gain item "SACG" is the one subscribed here
// with TRUE.
void Subscribe(FOURCHARID id, BOOLEAN bInvalid = FALSE) {
  H_DATABASE_bRegisterForDataWithConditions(id, M_PROCESS, TRUE, bInvalid, FALSE);
}
void WriteU32(FOURCHARID id, U32 v, U32 p, DATA_TYPE type = D_UNKNOWN, DB_TEXT_TABLE pText = nullptr) {
  H_DATABASE_bUpdateEverythingU32(id, v, p, type, pText, DB_NEVER_EXPIRES);
}
void WriteS32(FOURCHARID id, S32 v, U32 p, DATA_TYPE type) {
  H_DATABASE_bUpdateEverythingS32(id, v, p, type, nullptr, DB_NEVER_EXPIRES);
}
void WriteFloat(FOURCHARID id, float v, U32 p, DATA_TYPE type, DB_TEXT_TABLE pText) {
  H_DATABASE_bUpdateEverythingFloat(id, v, p, type, pText, DB_NEVER_EXPIRES);
}
void WriteBoolean(FOURCHARID id, BOOLEAN v, U32 p) {
  H_DATABASE_bUpdateEverythingBoolean(id, v, p, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
// The default is returned both when the item cannot be fetched and when it is marked invalid, so
// callers need no check of their own.
U32 ReadU32(FOURCHARID id, U32 dflt) {
  U32 v = dflt;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(id, &v, &bValid, nullptr) || bValid == FALSE) return dflt;
  return v;
}
BOOLEAN ReadBoolean(FOURCHARID id, BOOLEAN dflt) {
  BOOLEAN v = dflt, bValid = FALSE;
  if (!H_DATABASE_bFetchBoolean(id, &v, &bValid, nullptr) || bValid == FALSE) return dflt;
  return v != FALSE ? TRUE : FALSE;
}

BOOLEAN EnergyCriterion(const T_N_PROCESS_STATE& s) {
  return s.u32NoiseFilterValue != NOISE_FILTER_NO_ENERGY && s.u32Selected2DTransducer != TRANSDUCER_NO_ENERGY ? TRUE
                                                                                                               : FALSE;
}

// The state keeps the full value while the ping module gets at most 255: 300 is stored as 300 and
// passed on as 255.
void SetBeamSelected(T_N_PROCESS_STATE& s, U32 u32Beam) {
  s.u32BeamSelected = u32Beam;
  U_PING_vSetBeamSelected(static_cast<BEAM>(std::min<U32>(u32Beam, 0xFF)));
}

// The beams the 2D transducer gives, as far as the model supports them.
U32 Beams2D(const T_N_PROCESS_STATE& s) {
  return S_TRANSDUCER_u32GetBeamsForTransducerAndSource(static_cast<U8>(std::min<U32>(s.u32Selected2DTransducer, 0xFF)),
                                                        SONAR_SOURCE_2D) &
         s.u32SupportedBeams;
}

// The valid counts of the depth choice when both 2D beams are shown: the low frequency wins.
void PreferLowFrequency(void) {
  // Copies the whole history, changes two counts and writes it back, so the last chosen beam and
  // the other counts survive.
  BEAM_DEPTH_HISTORY h = *T_N_PROCESS_pGetBeamDepthHistory();
  h.u32HFBeamValidCnt = 0;
  h.u32LFBeamValidCnt = 6;
  T_N_PROCESS_vSetBeamDepthHistory(&h);
}

// "YDIF": a frequency the model cannot transmit is refused.
void AcceptDIFrequency(T_N_PROCESS_STATE& s, U32 u32Value) {
  // A refused value leaves the earlier frequency in place. Only these two ids are tested against
  // the model; other values are stored as they come.
  if (u32Value == FCID("SSF3") && (s.u32SupportedBeams & BEAM_BIT_SSF3) == 0) return;
  if (u32Value == FCID("SSF5") && (s.u32SupportedBeams & BEAM_BIT_SSF5) == 0) return;
  s.fcidDIFreq = u32Value;
}

// Used while chirp is on. The requested value is set first and then replaced by 64 where the
// transducer lacks the beams for it: without bits 0x30, values 0 to 5 become 64; without bit 0x8,
// value 0 does. Values 11 and 12 stay and favour the low frequency in the depth choice.
void SelectChirpBeam(T_N_PROCESS_STATE& s, U32 u32Value) {
  const U32 beams = Beams2D(s);
  SetBeamSelected(s, u32Value);
  if ((beams & 0x30) == 0 && (u32Value == 64 || u32Value <= 5)) {
    SetBeamSelected(s, 64);
  } else if ((beams & 0x8) == 0 && u32Value == 0) {
    SetBeamSelected(s, 64);
  } else if (u32Value == 11 || u32Value == 12) {
    PreferLowFrequency();
  }
}

// Used while chirp is off. Values above 5 count as 5. Without bits 0x6, choices 0 and 5 fall back
// to beam 1; without bit 0x8, choice 0 does. With only bit 0x8 present, a request for 9 becomes 5
// and then 1. Choice 0 survives only when both groups are there, and then favours the low
// frequency.
void SelectBeam(T_N_PROCESS_STATE& s, U32 u32Value) {
  const U32 beams = Beams2D(s);
  U32 sel = std::min<U32>(u32Value, 5);
  if ((beams & 0x6) == 0 && (sel == 0 || sel == 5)) {
    sel = 1;
  } else if ((beams & 0x8) == 0) {
    if (sel == 0) sel = 1;
  } else if (sel == 0) {
    PreferLowFrequency();
  }
  SetBeamSelected(s, sel);
}

BOOLEAN InTvgOffState(U32 u32State) { return u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE; }
}  // namespace

void T_N_PROCESS_vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults) {
  T_N_PROCESS_STATE& s = T_N_PROCESS_rState();
  // Forced factory defaults are written at the priority used for live updates, otherwise at the
  // priority of default settings.
  const U32 p = bForceFactoryDefaults != FALSE ? P_NORMAL : P_DEFAULT_SETTING;

  s.u32PlaybackMode = ReadU32(FCID("CPSP"), s.u32PlaybackMode);
  Subscribe(FCID("CSRE"));
  Subscribe(FCID("CCST"));
  WriteFloat(FCID("SSDA"), 0.0f, p, D_DEPTH, text::Depth_Alarm);
  WriteFloat(FCID("YSDA"), 0.0f, p, D_DEPTH, text::Depth_Alarm);
  Subscribe(FCID("YSDA"));
  WriteU32(FCID("SSCL"), 5, p);
  s.u32Selected2DTransducer = ReadU32(FCID("YST1"), s.u32Selected2DTransducer);
  Subscribe(FCID("YST1"));
  // Read before the TVG section below, which decides its default from this state.
  s.u32SystemState = ReadU32(FCID("CCST"), s.u32SystemState);
  WriteU32(FCID("SSNF"), 25, p);
  WriteU32(FCID("YSNF"), 25, p);
  Subscribe(FCID("YSNF"));
  s.u32NoiseFilterValue = ReadU32(FCID("YSNF"), 25);
  // Needs both the transducer and the noise filter value, so it must come after the two reads
  // above.
  s.bUseEnergyAboveThreshold = EnergyCriterion(s);
  S_DEPTH_vSetEnergyCriteriaFlag(s.bUseEnergyAboveThreshold);
  WriteU32(FCID("SSSL"), 0, p);
  s.u32SideScanFilter = 0;
  Subscribe(FCID("SSSL"));
  WriteFloat(FCID("SDPO"), 0.0f, p, D_DEPTH, text::Depth_Offset);
  WriteFloat(FCID("YDPO"), 0.0f, p, D_DEPTH, text::Depth_Offset);
  WriteU32(FCID("SSZC"), 0, p);
  WriteU32(FCID("SSWA"), WATER_FRESH, p, D_UNKNOWN, text::Water_Type);
  WriteU32(FCID("YSWA"), WATER_FRESH, p, D_UNKNOWN, text::Water_Type);
  Subscribe(FCID("YSWA"));
  WriteU32(FCID("SDBW"), 2, p, D_UNKNOWN, text::Nadiview_Beam_Width);
  Subscribe(FCID("SDBW"));
  WriteU32(FCID("SSFS"), 5, p, D_UNKNOWN, text::Zadi_ZA_Sensitivity);
  WriteU32(FCID("YSFS"), 5, p, D_UNKNOWN, text::Zadi_ZA_Sensitivity);
  Subscribe(FCID("YSFS"));
  WriteU32(FCID("SSN8"), 100, p);
  WriteU32(FCID("SSN5"), 80, p);
  WriteU32(FCID("SSN2"), 160, p);
  WriteU32(FCID("SSN4"), 255, p);
  for (FOURCHARID id : {FCID("SSN8"), FCID("SSN5"), FCID("SSN2"), FCID("SSN4")}) Subscribe(id);
  WriteU32(FCID("CSRB"), 255, P_UNOWNED);
  // The value of this item is itself an item id, which is why it is typed D_FCID.
  WriteU32(FCID("BDEP"), FCID("IDEP"), P_NORMAL, D_FCID, text::Depth);
  WriteS32(FCID("SSDB"), 1637, p, D_SIGNED32);
  // One foot, converted to the store's internal depth unit.
  WriteFloat(FCID("SSSD"), static_cast<float>(dConvertToInternal(1.0, D_DEPTH, U_FEET)), p, D_DEPTH, nullptr);
  WriteS32(FCID("SSMB"), 3, p, D_SIGNED32);
  WriteU32(FCID("TSNR"), M_PROCESS, P_NORMAL, D_MAILBOX);
  Subscribe(FCID("ISEN"));

  // The 2D TVG display mode starts off in the simulator and the demonstration.
  const BOOLEAN bTvg = InTvgOffState(s.u32SystemState) ? FALSE : TRUE;
  // The state's flag is only cleared here. Turning it on is left to a "YTVG" change.
  if (bTvg == FALSE) s.bSelectTvgView = FALSE;
  WriteBoolean(FCID("STVG"), bTvg, p);
  WriteBoolean(FCID("YTVG"), bTvg, p);
  Subscribe(FCID("YTVG"));
  S_TVG_TvgRawSonarSet2DMode(s.bSelectTvgView);
  WriteBoolean(FCID("SISF"), TRUE, p);
  WriteBoolean(FCID("YISF"), TRUE, p);
  Subscribe(FCID("YISF"));
  // Read back after the default is written, so the state follows what the store holds rather than
  // the default just offered.
  s.bSelectImagingTvgView = ReadBoolean(FCID("SISF"), TRUE);
  S_TVG_TvgRawSonarSetImagingMode(s.bSelectImagingTvgView);
  WriteBoolean(FCID("SEAS"), TRUE, p);
  WriteU32(FCID("SEAF"), 3, p);
  s.bExpAverageSelect = TRUE;
  // The averaging starts from fresh data, matching the flag set to TRUE above.
  S_FILTER_vInitExponentialAverageData();
  Subscribe(FCID("SEAS"));
  Subscribe(FCID("SEAF"));
  WriteBoolean(FCID("SJIG"), FALSE, p);
  for (FOURCHARID id : {FCID("SITM"), FCID("SJIG"), FCID("YJIG")}) Subscribe(id);
  s.bJiggingModeOn = ReadBoolean(FCID("SJIG"), FALSE);
  T_N_PROCESS_vSetJiggingMode(s.bJiggingModeOn);
  WriteU32(FCID("SDDS"), 1, p);
  s.u32DigitalDepthSource = ReadU32(FCID("SDDS"), 1);
  Subscribe(FCID("SDDS"));
  for (FOURCHARID id : {FCID("YSSV"), FCID("YDIF"), FCID("YSLD"), FCID("YCFE"), FCID("YCFT"), FCID("CVEW"),
                        FCID("ENPM"), FCID("YMSS"), FCID("YSPL")})
    Subscribe(id);
  S32 gain = 0;
  BOOLEAN bValid = FALSE;
  // Without a valid stored gain the state's own value stays, and that is then handed to the bottom
  // tracker.
  if (H_DATABASE_bFetchS32(FCID("SACG"), &gain, &bValid, nullptr) && bValid != FALSE) s.s32BTGain = gain;
  SONAR_SEAM(SetBTGain)(s.s32BTGain);
  Subscribe(FCID("SACG"), TRUE);
  // Kept last: items subscribed after this request would not be part of it.
  H_DATABASE_vSendMailboxAllRegisteredItems(M_PROCESS);
}

void T_N_PROCESS_vHandleNewData(const MESSAGE_NEW_DATA* pMessage) {
  if (pMessage == nullptr) return;
  T_N_PROCESS_STATE& s = T_N_PROCESS_rState();
  const FOURCHARID id = pMessage->FourCharId;
  // The message carries one value with several typed members. Most branches use the unsigned or
  // boolean reading taken here; depths use fVal, and the gain and the view use s32Val.
  const DB_DATA_TYPE v = pMessage->dbValue;
  const U32 u = v.u32Val;
  const BOOLEAN b = u != 0 ? TRUE : FALSE;

  if (id == FCID("YJIG")) {
    s.bJiggingModeOn = b;
    T_N_PROCESS_vSetJiggingMode(b);
  } else if (id == FCID("YSLD")) {
    s.fLowerDepth = v.fVal;
    T_N_PROCESS_vSetLowerDepth(v.fVal);
  } else if (id == FCID("SSN8")) {
    // The cut-offs are bytes, so only the low 8 bits of the item are kept. They are compared with
    // the ping's peak noise in T_N_PROCESS_vFindFish.
    s.CutOffs.u8ZadiZACutOffThreshold83kHz = static_cast<U8>(u);
  } else if (id == FCID("SSN5")) {
    s.CutOffs.u8ZadiZACutOffThreshold50kHz = static_cast<U8>(u);
  } else if (id == FCID("SSN2")) {
    s.CutOffs.u8ZadiZACutOffThreshold200kHz = static_cast<U8>(u);
  } else if (id == FCID("SSN4")) {
    s.CutOffs.u8ZadiZACutOffThreshold455kHz = static_cast<U8>(u);
  } else if (id == FCID("YST1")) {
    s.u32Selected2DTransducer = u;
    s.bUseEnergyAboveThreshold = EnergyCriterion(s);
    // A transducer change passes the criterion on at once, including any noise filter change made
    // since the last one.
    S_DEPTH_vSetEnergyCriteriaFlag(s.bUseEnergyAboveThreshold);
  } else if (id == FCID("YSNF")) {
    // The bottom tracker learns of it with the next transducer change.
    s.u32NoiseFilterValue = u;
    s.bUseEnergyAboveThreshold = EnergyCriterion(s);
  } else if (id == FCID("YSDA")) {
    s.fDepthAlarm = v.fVal;
  } else if (id == FCID("YSWA")) {
    s.u32WaterType = u;
    T_N_PROCESS_vSetDepthChoiceWaterType(static_cast<WATER_TYPE>(u));
  } else if (id == FCID("YSFS")) {
    s.u32FishSensitivity = u;
  } else if (id == FCID("YDIF")) {
    AcceptDIFrequency(s, u);
  } else if (id == FCID("CSRE")) {
    // Files are closed only if recording was active and opened only if it was not, so a repeated
    // value does nothing. If opening fails, "CSRE" is set back to 0; should that change come back
    // here, the flag is still FALSE and nothing is closed.
    if (u == 0) {
      if (s.bRecordSonarActive != FALSE) T_MMC_vCloseSonarMMCFiles(FALSE);
      s.bRecordSonarActive = FALSE;
    } else if (s.bRecordSonarActive == FALSE) {
      if (T_MMC_bOpenSonarMMCFiles() != FALSE) {
        s.bRecordSonarActive = TRUE;
      } else {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        H_DATABASE_bUpdateValueU32(FCID("CSRE"), 0, P_NORMAL);
        SONAR_SEAM(T_MMC_vDrawErrorMessage)();
      }
    }
  } else if (id == FCID("SEAF")) {
    s.u32ExpAverageFactor = u;
    // The filter takes the switch and the factor together, so a change of either sends both.
    S_FILTER_vSetExpAverage(s.bExpAverageSelect, s.u32ExpAverageFactor);
  } else if (id == FCID("SEAS")) {
    s.bExpAverageSelect = b;
    S_FILTER_vSetExpAverage(s.bExpAverageSelect, s.u32ExpAverageFactor);
    // Averages are restarted when the filter is switched on, so that echoes from before it was off
    // do not blend into new ones.
    if (b != FALSE) S_FILTER_vInitExponentialAverageData();
  } else if (id == FCID("YCFE")) {
    s.bSourceChirpOn = b;
  } else if (id == FCID("YCFT")) {
    // Ignored while chirp is off; the beam is then chosen through "YSSV".
    if (s.bSourceChirpOn != FALSE) SelectChirpBeam(s, u);
  } else if (id == FCID("YSSV")) {
    // The same item has two meanings: with chirp on it carries the down-looking imaging frequency,
    // with chirp off the beam choice.
    if (s.bSourceChirpOn != FALSE)
      AcceptDIFrequency(s, u);
    else
      SelectBeam(s, u);
  } else if (id == FCID("YISF")) {
    s.bSelectImagingTvgView = b;
    S_TVG_TvgRawSonarSetImagingMode(b);
  } else if (id == FCID("YTVG")) {
    s.bSelectTvgView = b;
    S_TVG_TvgRawSonarSet2DMode(b);
  } else if (id == FCID("SACG")) {
    s.s32BTGain = v.s32Val;
    SONAR_SEAM(SetBTGain)(v.s32Val);
  } else if (id == FCID("SDDS")) {
    s.u32DigitalDepthSource = u;
  } else if (id == FCID("ENPM")) {
    s.u32SonarNetworkElementSelect = u;
  } else if (id == FCID("YSPL")) {
    s.u32MSSSweepState = u;
  } else if (id == FCID("YMSS") || id == FCID("MSSS")) {
    s.u32MSSState = u;
  } else if (id == FCID("SSSL")) {
    s.u32SideScanFilter = u;
  } else if (id == FCID("SITM")) {
    s.bTerrainMode = b;
  } else if (id == FCID("ISEN")) {
    s.bSonarEnabled = b;
    // Removes the published depth when sonar is disabled, so that readers do not go on showing the
    // last one.
    if (b == FALSE) H_DATABASE_vDeleteEntry(FCID("IDEP"));
  } else if (id == FCID("CVEW")) {
    s.s32CurrentView = v.s32Val;
  } else if (id == FCID("CCST")) {
    s.u32SystemState = u;
    // Only raised here; leaving playback does not lower it in this handler.
    if (u == STATE_PLAYBACK) s.bPrepareForPlayback = TRUE;
  }
}
