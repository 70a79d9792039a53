// The water temperature task: local sensors, settings, menus and alarms.
#include "instruments/sensors/t_temp.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "instruments/instruments_seams.h"
#include "unit/startup/t_startup.h"
#include "unit/startup/t_startup_states.h"
#include "instruments/sensors/t_temp_int.h"
#include "instruments/sensors/t_tone.h"
#include "net/t_net_services.h"
#include "base/menu_priority.h"
#include "ui/alarm/t_alarm.h"
#include "ui/alarm/u_alarm.h"
#include "ui/info/u_info.h"
#include "gfx/text/u_wstring.h"

namespace temp_text {
// One text pointer per language. The tables are handed over as pointers to menus, database items
// and alarm messages, so they must have static lifetime, as these namespace constants do.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Temp_Offset = U_WSTRING_ENGLISH_TEXTS("Temp. Offset");
TABLE Temp_Alarm = U_WSTRING_ENGLISH_TEXTS("Temp. Alarm");
TABLE Aux_Temp_Offset = U_WSTRING_ENGLISH_TEXTS("Aux. Temp. Offset");
TABLE Aux_Temp_Alarm = U_WSTRING_ENGLISH_TEXTS("Aux. Temp. Alarm");
TABLE Units_Temp = U_WSTRING_ENGLISH_TEXTS("Units - Temp");
TABLE Temperature = U_WSTRING_ENGLISH_TEXTS("Temperature");
TABLE Aux_Temperature = U_WSTRING_ENGLISH_TEXTS("Aux. Temperature");
TABLE Temp_1 = U_WSTRING_ENGLISH_TEXTS("Temp.1");
TABLE Temp_2 = U_WSTRING_ENGLISH_TEXTS("Temp.2");
TABLE Temp_3 = U_WSTRING_ENGLISH_TEXTS("Temp.3");
TABLE Temp_4 = U_WSTRING_ENGLISH_TEXTS("Temp.4");
TABLE Temp1_Alarm = U_WSTRING_ENGLISH_TEXTS("Temp1 Alarm");
TABLE Temp2_Alarm = U_WSTRING_ENGLISH_TEXTS("Temp2 Alarm");
TABLE Temp3_Alarm = U_WSTRING_ENGLISH_TEXTS("Temp3 Alarm");
TABLE Temp4_Alarm = U_WSTRING_ENGLISH_TEXTS("Temp4 Alarm");
TABLE Remote_Temp_Alarm = U_WSTRING_ENGLISH_TEXTS("Remote Temp Alarm");
TABLE Remote_Aux_Temp_Alarm = U_WSTRING_ENGLISH_TEXTS("Remote Aux Temp Alarm");
TABLE Off = U_WSTRING_ENGLISH_TEXTS("Off");
TABLE Degree = U_WSTRING_ENGLISH_TEXTS("\xB0");
// The literal is split because a hex escape takes in all hex digits that follow it: written in one
// piece, the C would be read as part of the character code. The same holds for the F below.
TABLE Celsius = U_WSTRING_ENGLISH_TEXTS("\xB0" "C");
TABLE Fahrenheit = U_WSTRING_ENGLISH_TEXTS("\xB0" "F");
}  // namespace temp_text

namespace {

using namespace temp_text;

// Alarms stay silent until more than this time has passed since T_TEMP_vStart. The check is made
// when a data notice arrives, not by a timer.
constexpr U32 START_DELAY_MS = 5000;
constexpr U32 TEMP_READOUT_WINDOW = 1;
// Length of the simulated cycle in readings: 240 steps of warming, then 240 of cooling.
constexpr U32 SIM_POSITIONS = 480;
constexpr float FAHRENHEIT_TO_CELSIUS = 0.5555556f;

// Offsets are temperature differences in the user's unit, from -10 to 10 in steps of 0.5.
// s_vUnitsChanged clamps to the same bounds. The menu call gets no row count, hence the closing
// row of zeros.
const MENU_LIMITS s_sTempOffsetLimits[] = {{static_cast<UNIT_TYPE>(0), -10.0f, 10.0f, 0.5f},
                                           {static_cast<UNIT_TYPE>(0), 0.0f, 0.0f, 0.0f}};
const MENU_LIMITS s_sTempLimits[] = {{U_FAHRENHEIT, 32.0f, 120.0f, 1.0f},
                                     {U_CELSIUS, 0.0f, 50.0f, 1.0f},
                                     {static_cast<UNIT_TYPE>(0), 0.0f, 0.0f, 0.0f}};

// The thermistor curve: a monotone cubic (Fritsch-Carlson) through the calibration points of
// the sensor, rounded to hundredths; 99.9 up to entry 66, and the open-input entry 1023.
struct Knot {
  // Table position, which is the raw count divided by 64; the value beside it is in degrees
  // Celsius.
  int index;
  double value;
};
// Indices must rise strictly: the slopes divide by their differences and the interval search walks
// them in order. The values fall throughout, so all slopes are negative.
constexpr Knot KNOTS[] = {{66, 99.9},   {100, 85.37}, {200, 61.05}, {300, 46.54}, {400, 35.51},
                          {500, 26.04}, {550, 21.56}, {600, 17.14}, {650, 12.69}, {700, 8.10},
                          {800, -2.04}, {900, -15.34}, {1000, -44.19}, {1022, -83.96}};
constexpr size_t KNOT_COUNT = sizeof(KNOTS) / sizeof(KNOTS[0]);

// Computes the slope of each interval, picks a tangent at each knot, limits the tangents so that
// the curve cannot overshoot between knots, then evaluates the cubic for each table entry. Entries
// outside the knots take the value of the nearest end knot.
std::array<float, TEMP_TABLE_ENTRIES> s_vBuildTable(void) {
  std::array<float, TEMP_TABLE_ENTRIES> table{};
  double slope[KNOT_COUNT - 1];
  double tangent[KNOT_COUNT];
  for (size_t k = 0; k + 1 < KNOT_COUNT; k++) {
    slope[k] = (KNOTS[k + 1].value - KNOTS[k].value) / (KNOTS[k + 1].index - KNOTS[k].index);
  }
  tangent[0] = slope[0];
  tangent[KNOT_COUNT - 1] = slope[KNOT_COUNT - 2];
  for (size_t k = 1; k + 1 < KNOT_COUNT; k++) {
    // A change of direction or a flat neighbour gets a level tangent, otherwise the mean of both
    // slopes. At index 100 the slopes are about -0.427 and -0.243, which gives -0.335.
    tangent[k] = slope[k - 1] * slope[k] <= 0.0 ? 0.0 : (slope[k - 1] + slope[k]) / 2.0;
  }
  for (size_t k = 0; k + 1 < KNOT_COUNT; k++) {
    if (slope[k] == 0.0) {
      tangent[k] = tangent[k + 1] = 0.0;
      continue;
    }
    const double a = tangent[k] / slope[k];
    const double b = tangent[k + 1] / slope[k];
    const double s = a * a + b * b;
    // Tangents too steep for their interval are scaled back to a circle of radius 3, which keeps
    // the cubic monotone. Between entries 900 and 1000, a is about 0.73 and b about 3.63; the
    // squares sum to 13.7, so both tangents shrink by a factor of about 0.81.
    if (s > 9.0) {
      const double t = 3.0 / std::sqrt(s);
      tangent[k] = t * a * slope[k];
      tangent[k + 1] = t * b * slope[k];
    }
  }
  for (U32 i = 0; i < TEMP_TABLE_ENTRIES; i++) {
    double value = KNOTS[0].value;
    if (static_cast<int>(i) >= KNOTS[KNOT_COUNT - 1].index) {
      value = KNOTS[KNOT_COUNT - 1].value;
    } else if (static_cast<int>(i) > KNOTS[0].index) {
      // The two branches above leave indices strictly between the first and last knot, so the
      // search stops before k + 1 runs off the array. An index equal to a knot ends at t = 1 and
      // yields that knot's value.
      size_t k = 0;
      while (KNOTS[k + 1].index < static_cast<int>(i)) k++;
      const double h = KNOTS[k + 1].index - KNOTS[k].index;
      const double t = (static_cast<int>(i) - KNOTS[k].index) / h;
      const double t2 = t * t, t3 = t2 * t;
      // Cubic Hermite form; h turns the tangents from per-entry into per-interval slopes. Entry
      // 150 lies halfway between 85.37 and 61.05: the mean 73.21 plus 12.5 * (-0.335 + 0.194)
      // gives 71.45.
      value = (2 * t3 - 3 * t2 + 1) * KNOTS[k].value + (t3 - 2 * t2 + t) * h * tangent[k] +
              (-2 * t3 + 3 * t2) * KNOTS[k + 1].value + (t3 - t2) * h * tangent[k + 1];
    }
    table[i] = static_cast<float>(std::round(value * 100.0) / 100.0);
  }
  // Overrides the value the loop has just stored for the last entry. At -65 it lies so far below
  // the valid range that even the largest offset of 10 cannot lift it to a publishable
  // temperature.
  table[TEMP_TABLE_ENTRIES - 1] = -65.0f;
  return table;
}
// Built on the first call and then shared; the language makes the initialisation of a
// function-local static safe against concurrent first calls.
const std::array<float, TEMP_TABLE_ENTRIES>& s_table(void) {
  static const std::array<float, TEMP_TABLE_ENTRIES> table = s_vBuildTable();
  return table;
}

// The start-delay clock; the waits for "AD02", "AD00" and "TALR".
U32 s_u32Millis(void) { return static_cast<U32>(INSTRUMENTS_SEAM(L_CLOCK_qwGetTimeInMillis)()); }
// Marks the task inactive for the length of the wait, the same bracket T_TEMP_vMain puts around
// its semaphore.
void s_vSleep(U32 u32Ms) {
  L_TASK_Deactivate();
  INSTRUMENTS_SEAM(L_CLOCK_Sleep)(u32Ms);
  L_TASK_Activate();
}

// Indexed by sensor: the transducer and paddlewheel slots have raw inputs of their own, those from
// SENSOR_TEMP1 on are network slots fed from elsewhere.
TEMP_SENSOR_CONTROL s_sTempControl[NUMBER_OF_SENSORS];
// The slots' found flags as other threads read them (the network announcements): the task
// writes the slots without a lock, also while it sets them up again at its start.
std::atomic<BOOLEAN> s_abSensorPresent[NUMBER_OF_SENSORS];
// Network mode, taken from "SFEF". It decides the alarm names, which slot writes "ITMP", and
// whether a local reading is published directly or passed on through the network slots.
BOOLEAN s_bNetworkFound = FALSE;
BOOLEAN s_bPOS_mode = FALSE;
BOOLEAN s_bStartDelayComplete = FALSE;
BOOLEAN s_bShutDown = FALSE;
U32 s_u32StartTime = 0;
// Zero until T_TEMP_vStart has read "TALR"; s_vSendAlarm drops its messages until then.
U32 s_u32AlarmMailbox = 0;
// How many local sensors have had their menus set up: 0, 1 or 2. The first brings the main menus,
// the second the auxiliary ones.
U32 s_u32LocalMenus = 0;
bool s_abAdcTimeOutKnown[2] = {false, false};  // the two local slots' raw items seen

struct SlotStart {
  FOURCHARID info, alarm, offset;
  DB_TEXT_TABLE label;
  U16 simPosition;
};
// Rows are matched to slots by position, so their order must follow the sensor index. An offset
// item of 0 means no calibration item yet. Both local slots start on the shared "SATM" and "SCAT";
// s_vSetupMenus later moves the paddlewheel to its own pair.
const SlotStart s_start[NUMBER_OF_SENSORS] = {
    {FCID("ITMT"), FCID("SATM"), FCID("SCAT"), Temperature, 34},
    {FCID("ITMS"), FCID("SATM"), FCID("SCAT"), Temperature, 0},
    {FCID("ITMT"), FCID("SATM"), 0, Temp_1, 34},
    {FCID("ITMS"), FCID("SATX"), 0, Temp_2, 34},
    {FCID("IRTP"), FCID("SRTM"), 0, Temp_3, 34},
    {FCID("IRTS"), FCID("SRTX"), 0, Temp_4, 34},
};

void s_vInitSlot(U32 i) {
  TEMP_SENSOR_CONTROL& s = s_sTempControl[i];
  s = TEMP_SENSOR_CONTROL{};
  s.u32Source = i;
  s.u8SensorType = static_cast<U8>(i);
  s.fcidInfoItem = s_start[i].info;
  s.fcidAlarmItem = s_start[i].alarm;
  s.fcidCalibrationItem = s_start[i].offset;
  s.pString = s_start[i].label;
  s.u16SimPosition = s_start[i].simPosition;
  // An explicit marker is needed because 0 is itself a slot number; a cleared field would look
  // like a link to the first local sensor.
  s.u32NetworkSource = TEMP_NO_SOURCE;
  s.u32LocalSource = TEMP_NO_SOURCE;
  s.bNetworkSensor = i >= SENSOR_TEMP1 ? TRUE : FALSE;
  s.eUnits = U_CELSIUS;
  // Clearing the structure does not touch the atomic copy that other threads read, so the flag
  // goes through the setter.
  T_TEMP_vSetFound(&s, FALSE);
}

// Writes the defaults of all temperature settings: at start with the default priority, and at
// P_NORMAL for a reset or on entering simulation. The alarm names depend on s_bNetworkFound, which
// must therefore be known before the call. Region 1 selects Celsius; any other value, or none,
// selects Fahrenheit.
void s_vDeclareSettings(U32 u32Priority) {
  U32 u32Region = 0;
  H_DATABASE_bFetchU32(FCID("SLNS"), &u32Region, nullptr, nullptr);
  const U32 u32Units = u32Region == 1 ? U_CELSIUS : U_FAHRENHEIT;
  H_DATABASE_bUpdateEverythingBoolean(FCID("SFTM"), FALSE, u32Priority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const BOOLEAN n = s_bNetworkFound;
  H_DATABASE_bUpdateEverythingFloat(FCID("SATM"), 0.0f, u32Priority, D_TEMPERATURE, n ? Temp1_Alarm : Temp_Alarm,
                                    DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("SATX"), 0.0f, u32Priority, D_TEMPERATURE, n ? Temp2_Alarm : Temp_Alarm,
                                    DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("SRTM"), 0.0f, u32Priority, D_TEMPERATURE,
                                    n ? Temp3_Alarm : Remote_Temp_Alarm, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("SRTX"), 0.0f, u32Priority, D_TEMPERATURE,
                                    n ? Temp4_Alarm : Remote_Aux_Temp_Alarm, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("SCAT"), 0.0f, u32Priority, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("SCAX"), 0.0f, u32Priority, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
  // The units last: their notice converts the offsets, which by then are the defaults.
  H_DATABASE_bUpdateEverythingU32(FCID("SUTE"), u32Units, u32Priority, D_UNITS, nullptr, DB_NEVER_EXPIRES);
  if (u32Priority == P_NORMAL) {
    // The found flags tell what the sensors did: a reset does not make a present sensor absent.
    H_DATABASE_bUpdateEverythingBoolean(FCID("IFTS"), s_sTempControl[SENSOR_TRANSDUCER].bSensorFound, P_NORMAL,
                                        D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingBoolean(FCID("IFTA"), s_sTempControl[SENSOR_PADDLEWHEEL].bSensorFound, P_NORMAL,
                                        D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
}

// Falls back to Celsius while "SUTE" cannot be read.
UNIT_TYPE s_eReadUnits(void) {
  U32 u32Units = U_CELSIUS;
  H_DATABASE_bFetchU32(FCID("SUTE"), &u32Units, nullptr, nullptr);
  return static_cast<UNIT_TYPE>(u32Units);
}

// A missing or non-finite value becomes 0, which means no correction for an offset and a disabled
// alarm for a setpoint.
float s_fReadFloat(FOURCHARID id) {
  float f = 0.0f;
  if (!H_DATABASE_bFetchFloat(id, &f, nullptr, nullptr) || !std::isfinite(f)) return 0.0f;
  return f;
}

// Which slot writes "ITMP".
U32 s_u32PrimarySlot(void) {
  // In network mode the first network slot is the main temperature; otherwise the transducer wins
  // over the paddlewheel. With neither found the transducer is returned, which lets the simulated
  // transducer, not marked found, still write "ITMP".
  if (s_bNetworkFound) return SENSOR_TEMP1;
  if (s_sTempControl[SENSOR_TRANSDUCER].bSensorFound) return SENSOR_TRANSDUCER;
  if (s_sTempControl[SENSOR_PADDLEWHEEL].bSensorFound) return SENSOR_PADDLEWHEEL;
  return SENSOR_TRANSDUCER;
}

// The alarm slot and text of a sensor slot; no text: no alarm is raised.
void s_vAlarmSlot(const TEMP_SENSOR_CONTROL* p, U32* pu32Slot, DB_TEXT_TABLE* ppText) {
  *ppText = nullptr;
  // Outside network mode the sensor that supplies "ITMP" owns the main alarm, whichever of the two
  // local ones it is. The switch below serves all other cases.
  if (!s_bNetworkFound && p->u32Source <= SENSOR_PADDLEWHEEL && p->u32Source == s_u32PrimarySlot()) {
    *pu32Slot = WATER_TEMPERATURE_ALARM;
    *ppText = Temp_Alarm;
    return;
  }
  switch (p->u32Source) {
    // Leaves the text null: a transducer that is not the main sensor raises no alarm, but a clear
    // message for the slot can still go out.
    case SENSOR_TRANSDUCER: *pu32Slot = AUX_WATER_TEMPERATURE_ALARM; break;
    case SENSOR_PADDLEWHEEL: *pu32Slot = AUX_WATER_TEMPERATURE_ALARM; *ppText = Aux_Temp_Alarm; break;
    case SENSOR_TEMP1: *pu32Slot = WATER_TEMPERATURE_ALARM; *ppText = Temp1_Alarm; break;
    case SENSOR_TEMP2: *pu32Slot = AUX_WATER_TEMPERATURE_ALARM; *ppText = Temp2_Alarm; break;
    case SENSOR_TEMP3: *pu32Slot = REMOTE_WATER_TEMPERATURE_ALARM; *ppText = Temp3_Alarm; break;
    default: *pu32Slot = REMOTE_AUX_WATER_TEMPERATURE_ALARM; *ppText = Temp4_Alarm; break;
  }
}

// Builds a set or clear message on the heap and posts it to the alarm task. Once the send succeeds
// the receiver owns it; a non-zero result means it was not taken, so it is freed here. Only
// setting needs a text.
void s_vSendAlarm(const TEMP_SENSOR_CONTROL* p, bool bSet) {
  U32 u32Slot = 0;
  DB_TEXT_TABLE pText = nullptr;
  s_vAlarmSlot(p, &u32Slot, &pText);
  if (bSet && pText == nullptr) return;
  if (s_u32AlarmMailbox == 0) return;
  void* pMessage = nullptr;
  if (bSet) {
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
    m->header.Cmd = CMD_ID_SET_ALARM;
    m->Priority = u32Slot;
    m->pMessageString = pText;
    m->InitialToneID = TONE_GENERAL_ALERT;
    m->ReminderToneID = TONE_USE_CUSTOM;
    pMessage = m;
  } else {
    auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
    m->header.Cmd = CMD_ID_CLEAR_ALARM;
    m->Priority = u32Slot;
    pMessage = m;
  }
  if (INSTRUMENTS_SEAM(L_MBOX_Send)(static_cast<MBOX>(s_u32AlarmMailbox), pMessage, NORMAL_PRIORITY, static_cast<SEMA>(0)) != 0) {
    H_MEMORY_vFree(pMessage);
  }
}

void s_vRegisterMainMenus(void) {
  INSTRUMENTS_SEAM(U_MENU_bRegisterMainSliderMenu)(Temp_Offset, menu_text::Setup, MENU_TEMP_OFFSET, FCID("SCAT"),
                                         s_sTempOffsetLimits, nullptr, nullptr, Degree, M_ADVANCED);
  INSTRUMENTS_SEAM(U_MENU_bRegisterMainSliderMenu)(Temp_Alarm, menu_text::Alarms, MENU_TEMPERATURE_ALARM, FCID("SATM"),
                                         s_sTempLimits, Off, nullptr, nullptr, M_BASIC);
}

// The menus of the first and second local slot to deliver a temperature.
void s_vSetupMenus(TEMP_SENSOR_CONTROL* p) {
  // Set before anything else so that each slot comes through here once; s_vNewReading tests the
  // flag before calling.
  p->bMenusUp = TRUE;
  if (s_u32LocalMenus == 0) {
    s_u32LocalMenus = 1;
    s_vRegisterMainMenus();
    H_DATABASE_bUpdateEverythingU32(FCID("BTMP"), FCID("ITMP"), P_NORMAL, D_FCID, Temperature, DB_NEVER_EXPIRES);
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    // "SFTM" remembers that the readout has been put on screen, so later starts do not force it
    // back. Simulation shows it regardless. The flag is set only if the info box accepted the
    // readout, and s_vDeclareSettings clears it.
    BOOLEAN bShown = FALSE;
    H_DATABASE_bFetchBoolean(FCID("SFTM"), &bShown, nullptr, nullptr);
    if (s_bPOS_mode || !bShown) {
      if (INSTRUMENTS_SEAM(U_INFO_bDisplayInInfoBox)(FCID("BTMP"), TEMP_READOUT_WINDOW)) {
        H_DATABASE_bUpdateValueBoolean(FCID("SFTM"), TRUE, P_NORMAL);
      }
    }
    // Network slots tied to the same calibration item take over the offset at once, without
    // waiting for a change notice.
    for (U32 i = SENSOR_TEMP1; i < NUMBER_OF_SENSORS; i++) {
      if (s_sTempControl[i].fcidCalibrationItem == p->fcidCalibrationItem) {
        s_sTempControl[i].fCalibration = p->fCalibration;
      }
    }
    return;
  }
  if (s_u32LocalMenus >= 2) return;
  s_u32LocalMenus = 2;
  // Whichever local sensor reports second, it is the paddlewheel that becomes auxiliary, in line
  // with s_u32PrimarySlot preferring the transducer. From here on it follows "SCAX" and "SATX" and
  // no longer reacts to "SCAT" and "SATM".
  TEMP_SENSOR_CONTROL& pw = s_sTempControl[SENSOR_PADDLEWHEEL];
  pw.pString = Aux_Temperature;
  pw.fcidCalibrationItem = FCID("SCAX");
  pw.fCalibration = s_fReadFloat(FCID("SCAX"));
  H_DATABASE_bRegisterForDataWithConditions(FCID("SCAX"), M_WTEMP, TRUE, FALSE, FALSE);
  for (U32 i = SENSOR_TEMP1; i < NUMBER_OF_SENSORS; i++) {
    if (s_sTempControl[i].fcidCalibrationItem == FCID("SCAX")) s_sTempControl[i].fCalibration = pw.fCalibration;
  }
  pw.fcidAlarmItem = FCID("SATX");
  // The setpoint now comes from another item, so the next check must decide afresh on which side
  // of it the water is.
  pw.eTempAlarmState = INITIAL_STATE;
  pw.fAlarmSetpoint = s_fReadFloat(FCID("SATX"));
  pw.bAlarmEnabled = pw.fAlarmSetpoint >= 0.1f ? TRUE : FALSE;
  H_DATABASE_bRegisterForDataWithConditions(FCID("SATX"), M_WTEMP, TRUE, FALSE, FALSE);
  INSTRUMENTS_SEAM(U_MENU_bRegisterMainSliderMenu)(Aux_Temp_Offset, menu_text::Setup, MENU_TEMP_OFFSET, FCID("SCAX"),
                                         s_sTempOffsetLimits, nullptr, nullptr, Degree, M_ADVANCED);
  INSTRUMENTS_SEAM(U_MENU_bRegisterMainSliderMenu)(Aux_Temp_Alarm, menu_text::Alarms, MENU_AUX_TEMPERATURE_ALARM,
                                         FCID("SATX"), s_sTempLimits, Off, nullptr, nullptr, M_BASIC);
  H_DATABASE_bUpdateEverythingU32(FCID("BTMX"), FCID("ITMS"), P_NORMAL, D_FCID, Aux_Temperature, DB_NEVER_EXPIRES);
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

// Published values live twice as long as the raw item, so one late reading does not expire them: 3
// becomes 6, and 0 becomes 1. Anything from half of DB_NEVER_EXPIRES up is pinned there, which
// also keeps the doubling from overflowing. Network slots get a minimum of their own.
U32 s_u32TimeOut(const TEMP_SENSOR_CONTROL* p) {
  U32 u32TimeOut = p->u32AdcTimeOut >= DB_NEVER_EXPIRES / 2 ? DB_NEVER_EXPIRES : p->u32AdcTimeOut * 2;
  if (u32TimeOut < 1) u32TimeOut = 1;
  if (p->bNetworkSensor && u32TimeOut < TEMP_NETWORK_ITEM_TIMEOUT_S) u32TimeOut = TEMP_NETWORK_ITEM_TIMEOUT_S;
  return u32TimeOut;
}

// The raw item's own time-out, once the item exists (the published temperatures live twice as
// long); FALSE while it does not.
bool s_bLearnAdcTimeOut(U32 u32Slot, FOURCHARID fcidRaw) {
  // Looked up once per start; s_vStartLocalSlot clears the flag. Until it succeeds the slot's
  // time-out stays 0, which s_u32TimeOut raises to 1.
  if (s_abAdcTimeOutKnown[u32Slot]) return true;
  DB_DATA_TYPE value;
  DB_ATTRIBUTES attributes{};
  if (!H_DATABASE_bFetch(fcidRaw, &value, nullptr, &attributes)) return false;
  s_sTempControl[u32Slot].u32AdcTimeOut = attributes.u32TimeOut;
  s_abAdcTimeOutKnown[u32Slot] = true;
  return true;
}

// A new raw reading of local slot s (0 or 1): the notice's value, or the simulated reading.
void s_vNewReading(U32 u32Slot, const MESSAGE_NEW_DATA* pData) {
  // Turns a raw count into a temperature, marks the sensor found on its first valid value, and
  // then publishes. Without a network the slot publishes itself; in network mode the reading goes
  // to the remote destinations and to the network slots that use this sensor.
  TEMP_SENSOR_CONTROL* p = &s_sTempControl[u32Slot];
  U32 u32Raw = 0;
  // In simulation the notice serves only as a clock; its value and validity are ignored.
  if (s_bPOS_mode) {
    const U32 u32P = p->u16SimPosition;
    // A triangle wave: position 0 gives 41600, table entry 650 or 12.69 degrees, and position 240
    // gives 35200, entry 550 or 21.56 degrees. Position 479 gives 41573, which leads back smoothly
    // to the start.
    u32Raw = u32P < 240 ? 41600 - 6400 * u32P / 240 : 35200 + 6400 * (u32P - 240) / 240;
    p->u16SimPosition = static_cast<U16>((u32P + 1) % SIM_POSITIONS);
  } else {
    if (!pData->bValid) return;
    u32Raw = pData->dbValue.u32Val;
  }
  p->u32RawCounts = u32Raw;
  float fCelsius = 0.0f;
  const BOOLEAN bConverted = T_TEMP_bRawToCelsius(u32Raw, p->fCalibration, p->eUnits, &fCelsius);
  if (bConverted) p->fTemperature = fCelsius;
  if (s_bPOS_mode) {
    // The simulated water: published without the validity check, the slot not marked found.
    if (!bConverted) return;
    if (!s_bNetworkFound) {
      if (!p->bMenusUp) s_vSetupMenus(p);
      T_TEMP_vPublish(p, s_u32TimeOut(p));
      return;
    }
  } else if (!bConverted || !T_TEMP_bIsValidTemperature(fCelsius)) {
    return;  // stored, not published, no alarm
  }
  // The flag and its database item are written only on the change to found; later readings skip
  // this.
  if (!p->bSensorFound && !s_bPOS_mode) {
    T_TEMP_vSetFound(p, TRUE);
    H_DATABASE_bUpdateEverythingBoolean(u32Slot == SENSOR_TRANSDUCER ? FCID("IFTS") : FCID("IFTA"), TRUE, P_NORMAL,
                                        D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  if (!s_bNetworkFound) {
    if (!p->bMenusUp) s_vSetupMenus(p);
    T_TEMP_vPublish(p, s_u32TimeOut(p));
    return;
  }
  T_TEMP_bSendToNetworkDestinations(u32Slot);
  for (U32 i = SENSOR_TEMP1; i < NUMBER_OF_SENSORS; i++) {
    TEMP_SENSOR_CONTROL* n = &s_sTempControl[i];
    if (n->u32LocalSource != u32Slot) continue;
    float fNet = 0.0f;
    // Converted again from the raw count, since a network slot may carry another offset than the
    // local one. For the same reason the range check below is made on this slot's own result.
    if (!T_TEMP_bRawToCelsius(u32Raw, n->fCalibration, n->eUnits, &fNet)) continue;
    n->u32RawCounts = u32Raw;
    n->fTemperature = fNet;
    T_TEMP_vSetFound(n, TRUE);
    if (s_bPOS_mode || T_TEMP_bIsValidTemperature(fNet)) T_TEMP_vPublish(n, s_u32TimeOut(p));
  }
}

// Starts the alarm logic afresh for a new setpoint. Values below 0.1, including 0 and non-finite
// ones, switch the alarm off and clear one that may be showing.
void s_vSetpointChanged(TEMP_SENSOR_CONTROL* p, float fValue) {
  p->eTempAlarmState = INITIAL_STATE;
  p->fAlarmSetpoint = std::isfinite(fValue) ? fValue : 0.0f;
  if (p->fAlarmSetpoint < 0.1f) {
    p->bAlarmEnabled = FALSE;
    s_vSendAlarm(p, false);
  } else {
    p->bAlarmEnabled = TRUE;
  }
}

// Rescales the offsets when the display unit changes; temperatures and setpoints are not converted
// here. An offset is a difference, so just the factor counts, without the 32: 4.0 in Celsius
// becomes 7.2 in Fahrenheit. 8.0 would be 14.4 and is clamped to 10, so going back gives about
// 5.56.
void s_vUnitsChanged(UNIT_TYPE eNew) {
  TEMP_SENSOR_CONTROL& t = s_sTempControl[SENSOR_TRANSDUCER];
  TEMP_SENSOR_CONTROL& pw = s_sTempControl[SENSOR_PADDLEWHEEL];
  const UNIT_TYPE eOld = pw.eUnits;
  // Without this a repeated notice of the same unit would go on to rewrite the offset items for
  // nothing.
  if (eNew == eOld) return;
  for (TEMP_SENSOR_CONTROL* p : {&t, &pw}) {
    if (eOld == U_CELSIUS && eNew == U_FAHRENHEIT) {
      p->fCalibration = std::fmax(-10.0f, std::fmin(10.0f, p->fCalibration * 1.8f));
    } else if (eOld == U_FAHRENHEIT && eNew == U_CELSIUS) {
      p->fCalibration *= FAHRENHEIT_TO_CELSIUS;
    }
  }
  H_DATABASE_bUpdateValueFloat(FCID("SCAX"), pw.fCalibration, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("SCAT"), t.fCalibration, P_NORMAL);
  t.eUnits = pw.eUnits = eNew;
  if (s_bNetworkFound) {
    for (U32 i = SENSOR_TEMP1; i < NUMBER_OF_SENSORS; i++) {
      TEMP_SENSOR_CONTROL& n = s_sTempControl[i];
      // Network slots copy the offset of the local item they are tied to; a slot tied to neither
      // has no correction.
      n.fCalibration = n.fcidCalibrationItem == FCID("SCAT")   ? t.fCalibration
                       : n.fcidCalibrationItem == FCID("SCAX") ? pw.fCalibration
                                                               : 0.0f;
      n.eUnits = eNew;
    }
  }
  // The alarm window is half a degree of the chosen unit, so it has to follow the change.
  for (TEMP_SENSOR_CONTROL& s : s_sTempControl) T_TEMP_vSetWindow(&s);
}

void s_vSimulationState(U32 u32State) {
  const BOOLEAN bSim = u32State == STATE_POINT_OF_SALE || u32State == STATE_SIMULATION ? TRUE : FALSE;
  // Defaults are restored only on the way in. Moving between the two simulated states, or leaving
  // them, keeps the settings.
  const BOOLEAN bEntering = bSim && !s_bPOS_mode;
  s_bPOS_mode = bSim;
  if (bEntering) s_vDeclareSettings(P_NORMAL);
}

void s_vNewData(const MESSAGE_NEW_DATA* pData) {
  // The unsigned difference stays right when the millisecond counter wraps. Once set, the flag
  // holds until T_TEMP_vReset.
  if (!s_bStartDelayComplete && s_u32Millis() - s_u32StartTime > START_DELAY_MS) s_bStartDelayComplete = TRUE;
  const FOURCHARID id = pData->FourCharId;
  const float fValue = pData->dbValue.fVal;
  TEMP_SENSOR_CONTROL* s = s_sTempControl;
  if (id == FCID("SATM")) {
    s_vSetpointChanged(&s[SENSOR_TEMP1], fValue);
    s_vSetpointChanged(&s[SENSOR_TRANSDUCER], fValue);
    // The paddlewheel shares "SATM" until s_vSetupMenus gives it "SATX".
    if (s[SENSOR_PADDLEWHEEL].fcidAlarmItem == FCID("SATM")) s_vSetpointChanged(&s[SENSOR_PADDLEWHEEL], fValue);
  } else if (id == FCID("SATX")) {
    s_vSetpointChanged(&s[SENSOR_TEMP2], fValue);
    s_vSetpointChanged(&s[SENSOR_PADDLEWHEEL], fValue);
  } else if (id == FCID("SRTM")) {
    s_vSetpointChanged(&s[SENSOR_TEMP3], fValue);
  } else if (id == FCID("SRTX")) {
    s_vSetpointChanged(&s[SENSOR_TEMP4], fValue);
  } else if (id == FCID("SCAT") || id == FCID("SCAX")) {
    const float f = std::isfinite(fValue) ? fValue : 0.0f;
    for (TEMP_SENSOR_CONTROL& c : s_sTempControl) {
      if (c.fcidCalibrationItem == id) c.fCalibration = f;
    }
  } else if (id == FCID("SUTE")) {
    s_vUnitsChanged(static_cast<UNIT_TYPE>(pData->dbValue.u32Val));
  } else if (id == FCID("AD02")) {
    // The time-out comes first because publishing the reading uses it. This also catches an input
    // that did not exist when the task started.
    s_bLearnAdcTimeOut(SENSOR_TRANSDUCER, id);
    s_vNewReading(SENSOR_TRANSDUCER, pData);
  } else if (id == FCID("AD00")) {
    s_bLearnAdcTimeOut(SENSOR_PADDLEWHEEL, id);
    s_vNewReading(SENSOR_PADDLEWHEEL, pData);
  } else if (id == FCID("CCST")) {
    s_vSimulationState(pData->dbValue.u32Val);
  } else if (id == FCID("SFEF")) {
    // An invalid notice counts as no network. The mode is switched before the menus are updated.
    s_bNetworkFound = pData->bValid && pData->dbValue.u32Val != 0 ? TRUE : FALSE;
    T_TEMP_vUpdateNetworkTempMenus(0, TRUE);
  } else if (id == FCID("ITMC")) {
    T_TEMP_vUpdateNetworkTempMenus(pData->bValid ? pData->dbValue.u32Val : 0, FALSE);
  } else if (id == FCID("IERD")) {
    if (INSTRUMENTS_SEAM(T_ETHERNET_bIsAddressReady)()) T_TEMP_NET_vRegister();
  } else if (id == FCID("SNT1") || id == FCID("SNT2") || id == FCID("SNT3") || id == FCID("SNT4")) {
    // The fourth character sits in the top byte: "SNT3" gives '3' - '1' = 2, the third network
    // slot.
    const U32 u32Slot = SENSOR_TEMP1 + ((id >> 24) - '1');  // the last character
    T_TEMP_vSetNetworkSource(static_cast<TEMP_SENSOR_INDEX>(u32Slot),
                             pData->bValid ? pData->dbValue.u32Val : TEMP_NO_SOURCE);
  }
}

// Starts a local slot from its raw item. An input nobody has published yet (the analogue inputs
// are read only while the sonar side runs, and not at all without their devices) is not waited
// for: the task would hold back its start and, through SEMA_TEMP_INIT, the Ethernet task with
// it. The subscription brings the first reading when it comes.
void s_vStartLocalSlot(U32 u32Slot, FOURCHARID fcidRaw, bool bSubscribeOffset) {
  TEMP_SENSOR_CONTROL* p = &s_sTempControl[u32Slot];
  DB_DATA_TYPE value{};
  BOOLEAN bValid = FALSE;
  s_abAdcTimeOutKnown[u32Slot] = false;
  // Both calls must succeed: the first learns the time-out, the second fetches the value to start
  // with.
  const bool bThere = s_bLearnAdcTimeOut(u32Slot, fcidRaw) && H_DATABASE_bFetch(fcidRaw, &value, &bValid, nullptr);
  if (!bThere) {
    char acId[5];
    log_me("T_TEMP: %s not published yet, the sensor starts with its first reading", H_DATABASE_pcIdText(fcidRaw, acId));
  }
  p->eUnits = s_eReadUnits();
  p->fCalibration = s_fReadFloat(p->fcidCalibrationItem);
  p->fAlarmSetpoint = s_fReadFloat(p->fcidAlarmItem);
  p->bAlarmEnabled = p->fAlarmSetpoint >= 0.1f ? TRUE : FALSE;
  T_TEMP_vSetWindow(p);
  MESSAGE_NEW_DATA first{};
  first.FourCharId = fcidRaw;
  first.dbValue = value;
  first.bValid = bValid;
  // Handled after units, offset, setpoint and window are loaded, since conversion and alarm check
  // depend on them. It may also run s_vSetupMenus, which can change the items subscribed below.
  if (bThere && bValid) s_vNewReading(u32Slot, &first);
  H_DATABASE_bRegisterForDataWithConditions(fcidRaw, M_WTEMP, TRUE, TRUE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(p->fcidAlarmItem, M_WTEMP, TRUE, FALSE, FALSE);
  // False for the paddlewheel, which starts on the transducer's "SCAT"; "SCAX" is subscribed when
  // s_vSetupMenus assigns it.
  if (bSubscribeOffset) H_DATABASE_bRegisterForDataWithConditions(p->fcidCalibrationItem, M_WTEMP, TRUE, FALSE, FALSE);
}

}  // namespace

// ---- Shared with the network half

TEMP_SENSOR_CONTROL* T_TEMP_pControl(U32 u32Index) {
  return u32Index < NUMBER_OF_SENSORS ? &s_sTempControl[u32Index] : nullptr;
}
// Keeps the slot's flag and its atomic copy in step. The index comes from pointer subtraction, so
// p must point into s_sTempControl; a copy obtained from T_TEMP_bSensor will not do.
void T_TEMP_vSetFound(TEMP_SENSOR_CONTROL* p, BOOLEAN bFound) {
  p->bSensorFound = bFound;
  s_abSensorPresent[p - s_sTempControl].store(bFound);
}
BOOLEAN T_TEMP_bNetworkMode(void) { return s_bNetworkFound; }

void T_TEMP_vSetWindow(TEMP_SENSOR_CONTROL* p) {
  // Temperatures are compared in Celsius, so half a degree Fahrenheit is written as 0.5 * 5 / 9 =
  // 0.2777778.
  const float f = p->eUnits == U_FAHRENHEIT ? 0.2777778f : 0.5f;
  p->fAlarmWindow = p->fAlarmHysteresis = f;
}

// Loads the setpoint from the slot's current alarm item. Unlike s_vSetpointChanged it leaves the
// alarm state as it is.
void T_TEMP_vReadSetpoint(TEMP_SENSOR_CONTROL* p) {
  p->fAlarmSetpoint = s_fReadFloat(p->fcidAlarmItem);
  if (p->fAlarmSetpoint < 0.1f) {
    p->bAlarmEnabled = FALSE;
    s_vSendAlarm(p, false);
  } else {
    p->bAlarmEnabled = TRUE;
  }
}

// Writes the slot's own item and, for the primary slot, "ITMP" as well. The alarm check hangs on
// publication, so a reading rejected earlier cannot trigger it.
void T_TEMP_vPublish(TEMP_SENSOR_CONTROL* p, U32 u32TimeOut) {
  H_DATABASE_bUpdateEverythingFloat(p->fcidInfoItem, p->fTemperature, P_NORMAL, D_TEMPERATURE, p->pString, u32TimeOut);
  if (p->u32Source == s_u32PrimarySlot()) {
    H_DATABASE_bUpdateEverythingFloat(FCID("ITMP"), p->fTemperature, P_NORMAL, D_TEMPERATURE, Temperature,
                                      u32TimeOut);
  }
  T_TEMP_vCheckAlarm(p);
}

// Raises an alarm when the water reaches the setpoint from either side, then waits for it to move
// clear before arming again, so that small swings do not repeat the alarm. While the start delay
// runs or the alarm is off, the state stands still.
void T_TEMP_vCheckAlarm(TEMP_SENSOR_CONTROL* p) {
  if (!s_bStartDelayComplete || !p->bAlarmEnabled) return;
  const float SP = p->fAlarmSetpoint, W = p->fAlarmWindow, H = p->fAlarmHysteresis, T = p->fTemperature;
  if (!std::isfinite(T)) return;
  switch (p->eTempAlarmState) {
    case INITIAL_STATE:
      // The first temperature only picks the side to watch from; it raises nothing, even if
      // already beyond the setpoint.
      p->eTempAlarmState = T > SP ? WAITING_TO_DROP_BELOW_SP : WAITING_TO_EXCEED_SP;
      break;
    case WAITING_TO_EXCEED_SP:
      // Fires one window early: with a setpoint of 20 and a window of 0.5, a rising temperature
      // alarms at 19.5 and a falling one below 20.5.
      if (T >= SP - W) {
        s_vSendAlarm(p, true);
        p->eTempAlarmState = WAITING_TO_EXCEED_SP_PLUS_HYST;
      }
      break;
    case WAITING_TO_DROP_BELOW_SP:
      if (T < SP + W) {
        s_vSendAlarm(p, true);
        p->eTempAlarmState = WAITING_TO_DROP_BELOW_SP_LESS_HYST;
      }
      break;
    case WAITING_TO_EXCEED_SP_PLUS_HYST:
      // With setpoint 20 and window and hysteresis of 0.5 each, the alarm rearms above 21 to watch
      // for a fall, or at 19 and below to watch for a rise. In between it stays quiet.
      if (T > SP + W + H) {
        p->eTempAlarmState = WAITING_TO_DROP_BELOW_SP;
      } else if (T <= SP - (W + H)) {
        p->eTempAlarmState = WAITING_TO_EXCEED_SP;
      }
      break;
    case WAITING_TO_DROP_BELOW_SP_LESS_HYST:
      if (T < SP - (W + H)) {
        p->eTempAlarmState = WAITING_TO_EXCEED_SP;
      } else if (T >= SP + W + H) {
        p->eTempAlarmState = WAITING_TO_DROP_BELOW_SP;
      }
      break;
    default:
      p->eTempAlarmState = INITIAL_STATE;
      break;
  }
}

// Puts back the alarm menus and readout entries according to the sensors found: the main ones if
// either is there, the auxiliary ones if both are.
void T_TEMP_vRestoreLocalMenus(void) {
  const BOOLEAN bT = s_sTempControl[SENSOR_TRANSDUCER].bSensorFound;
  const BOOLEAN bP = s_sTempControl[SENSOR_PADDLEWHEEL].bSensorFound;
  if (bT || bP) {
    INSTRUMENTS_SEAM(U_MENU_bRegisterMainSliderMenu)(Temp_Alarm, menu_text::Alarms, MENU_TEMPERATURE_ALARM, FCID("SATM"),
                                           s_sTempLimits, Off, nullptr, nullptr, M_BASIC);
    H_DATABASE_bUpdateEverythingU32(FCID("BTMP"), FCID("ITMP"), P_NORMAL, D_FCID, Temperature, DB_NEVER_EXPIRES);
  }
  if (bT && bP) {
    INSTRUMENTS_SEAM(U_MENU_bRegisterMainSliderMenu)(Aux_Temp_Alarm, menu_text::Alarms, MENU_AUX_TEMPERATURE_ALARM,
                                           FCID("SATX"), s_sTempLimits, Off, nullptr, nullptr, M_BASIC);
    H_DATABASE_bUpdateEverythingU32(FCID("BTMX"), FCID("ITMS"), P_NORMAL, D_FCID, Aux_Temperature,
                                    DB_NEVER_EXPIRES);
  }
}

// Takes away just the alarm menus; the offset menus stay, which is why T_TEMP_vRestoreLocalMenus
// does not register them again.
void T_TEMP_vUnregisterLocalAlarmMenus(void) {
  INSTRUMENTS_SEAM(U_MENU_bUnregisterMainMenuItem)(Temp_Alarm, menu_text::Alarms);
  INSTRUMENTS_SEAM(U_MENU_bUnregisterMainMenuItem)(Aux_Temp_Alarm, menu_text::Alarms);
}

// ---- The table and conversions

float T_TEMP_fTableEntry(U32 u32Index) { return u32Index < TEMP_TABLE_ENTRIES ? s_table()[u32Index] : NAN; }

// Dividing by 64 maps a 16-bit count onto the table, 65535 giving entry 1023. The result is in
// Celsius whatever the unit; the unit applies to the offset alone. Count 38400 is entry 600 or
// 17.14, and an offset of 1.8 in Fahrenheit adds 1.0 for 18.14. On FALSE the output is left
// untouched.
BOOLEAN T_TEMP_bRawToCelsius(U32 u32Raw, float fOffset, UNIT_TYPE eUnits, float* pfCelsius) {
  // Raw readings are 16-bit counts: anything larger would index past the table.
  if (u32Raw > 0xFFFF) return FALSE;
  const float fAdd = eUnits == U_FAHRENHEIT ? fOffset * FAHRENHEIT_TO_CELSIUS : fOffset;
  *pfCelsius = s_table()[u32Raw / 64] + fAdd;
  return TRUE;
}

// Both bounds are exclusive, and a NaN fails the comparisons. The table's end values, 99.9 and
// -65, stay outside even with an offset of 10.
BOOLEAN T_TEMP_bIsValidTemperature(float f) { return f > -20.0f && f < 80.0f ? TRUE : FALSE; }

// Reads the atomic copy rather than the slot, so other threads may call it.
BOOLEAN T_TEMP_bIsSensorPresent(int nSensorIndex) {
  if (nSensorIndex < 0 || nSensorIndex >= static_cast<int>(NUMBER_OF_SENSORS)) return FALSE;
  return s_abSensorPresent[nSensorIndex].load();
}

BOOLEAN T_TEMP_bSensor(U32 u32Index, TEMP_SENSOR_CONTROL* pCopy) {
  if (u32Index >= NUMBER_OF_SENSORS || pCopy == nullptr) return FALSE;
  *pCopy = s_sTempControl[u32Index];
  return TRUE;
}

void T_TEMP_vReset(void) {
  for (U32 i = 0; i < NUMBER_OF_SENSORS; i++) s_vInitSlot(i);
  s_bNetworkFound = s_bPOS_mode = s_bStartDelayComplete = s_bShutDown = FALSE;
  s_u32StartTime = 0;
  s_u32AlarmMailbox = 0;
  s_u32LocalMenus = 0;
  s_abAdcTimeOutKnown[0] = s_abAdcTimeOutKnown[1] = false;
  T_TEMP_NET_vReset();
}

// ---- The task

void T_TEMP_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_TEMP_vMain", static_cast<long>(syscall(SYS_gettid)));
  s_u32StartTime = s_u32Millis();
  for (U32 i = 0; i < NUMBER_OF_SENSORS; i++) s_vInitSlot(i);
  // A TRUE result is taken to mean that the mailbox item existed already, so another task holds
  // the name and the unit is reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TTEM"), M_WTEMP, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Water Temperature Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  BOOLEAN bNetwork = FALSE, bValid = FALSE;
  // Subscribed before the value is read, so a change between the two steps still arrives as a
  // message. The mode must be known before s_vDeclareSettings chooses the alarm names.
  H_DATABASE_bRegisterForDataWithConditions(FCID("SFEF"), M_WTEMP, TRUE, FALSE, FALSE);
  s_bNetworkFound = H_DATABASE_bFetchBoolean(FCID("SFEF"), &bNetwork, &bValid, nullptr) && bValid && bNetwork;
  H_DATABASE_bRegisterForDataWithConditions(FCID("ITMC"), M_WTEMP, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("IERD"), M_WTEMP, TRUE, FALSE, FALSE);
  // Covers an address that was ready before this task started; one that comes later is handled
  // through the "IERD" notice.
  if (INSTRUMENTS_SEAM(T_ETHERNET_bIsAddressReady)()) T_TEMP_NET_vRegister();
  s_vDeclareSettings(P_DEFAULT_SETTING);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SUTE"), M_WTEMP, TRUE, TRUE, TRUE);
  // The transducer goes first, so when both inputs already have readings it sets up the main menus
  // and the paddlewheel the auxiliary ones.
  s_vStartLocalSlot(SENSOR_TRANSDUCER, FCID("AD02"), true);
  s_vStartLocalSlot(SENSOR_PADDLEWHEEL, FCID("AD00"), false);
  // Network slots have no raw input to start from; they get their setpoint, units and window here,
  // and readings later.
  for (U32 i = SENSOR_TEMP1; i < NUMBER_OF_SENSORS; i++) {
    TEMP_SENSOR_CONTROL* p = &s_sTempControl[i];
    p->fAlarmSetpoint = s_fReadFloat(p->fcidAlarmItem);
    p->bAlarmEnabled = p->fAlarmSetpoint >= 0.1f ? TRUE : FALSE;
    H_DATABASE_bRegisterForDataWithConditions(p->fcidAlarmItem, M_WTEMP, TRUE, FALSE, FALSE);
    p->eUnits = s_eReadUnits();
    T_TEMP_vSetWindow(p);
  }
  for (FOURCHARID id : {FCID("SNT1"), FCID("SNT2"), FCID("SNT3"), FCID("SNT4")}) {
    H_DATABASE_bRegisterForDataWithConditions(id, M_WTEMP, TRUE, FALSE, FALSE);
  }
  T_TEMP_vUpdateNetworkTempMenus(0, TRUE);
  static const DB_TEXT_TABLE s_unitTexts[] = {Celsius, Fahrenheit};
  static const U32 s_unitValues[] = {U_CELSIUS, U_FAHRENHEIT};
  INSTRUMENTS_SEAM(U_MENU_bRegisterMainSelectorMenu)(Units_Temp, menu_text::Setup, MENU_UNITS_TEMP, FCID("SUTE"), 2,
                                           s_unitTexts, s_unitValues, M_BASIC);
  // Holds the start until the alarm task has published its mailbox. The semaphore below is
  // signalled after that, so whoever waits on it is held back too.
  U32 u32Alarm = 0;
  while (!H_DATABASE_bFetchU32(FCID("TALR"), &u32Alarm, nullptr, nullptr)) s_vSleep(1);
  s_u32AlarmMailbox = u32Alarm;
  L_SEMA_Signal(SEMA_TEMP_INIT);
}

// Handles one message and takes over its ownership: all paths end by freeing it here, except the
// received network message, which the network layer frees. After shutdown, messages are freed
// unread.
void T_TEMP_vHandleMessage(void* pMessage) {
  auto* pGeneric = static_cast<GENERIC_MESSAGE*>(pMessage);
  if (s_bShutDown) {
    H_MEMORY_vDumpMail(pMessage);
    return;
  }
  switch (pGeneric->Cmd) {
    case CMD_ID_SHUTDOWN:
      T_TEMP_NET_vShutdown();
      s_bShutDown = TRUE;
      break;
    case CMD_ID_NEW_DATA:
      s_vNewData(static_cast<const MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_RESET_POS:
      s_vDeclareSettings(P_NORMAL);
      break;
    case CMD_ID_RUN_SYSTEM: {
      U32 u32State = 0;
      // The current state is applied by hand before subscribing; until this command arrives the
      // task does not follow "CCST".
      if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr)) s_vSimulationState(u32State);
      H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_WTEMP, TRUE, FALSE, FALSE);
      break;
    }
    case CMD_ID_GMSG_RECEIVE:
      U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(pMessage));
      return;  // dispatched and freed by the network layer
    case CMD_ID_GMSG_DISCONNECT:
    case CMD_ID_CLIENT_MONITOR_TIMEOUT:
      T_TEMP_bHandlePeerDisconnect(static_cast<MSG_GMSG_DISCONNECT*>(pMessage), FALSE);
      break;
    // Same handling as the two cases above; the flag tells a server time-out from a client's
    // disconnect or time-out.
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
      T_TEMP_bHandlePeerDisconnect(static_cast<MSG_GMSG_DISCONNECT*>(pMessage), TRUE);
      break;
    case CMD_ID_NETWORK_REGISTER_4DATA:
      T_TEMP_NET_vHandleRegister4Data(pMessage);
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}

// Each wake-up empties the mailbox completely, so messages that arrived together are handled in
// one go. The task counts as inactive only while it waits.
void T_TEMP_vMain(void) {
  T_TEMP_vStart();
  for (;;) {
    L_TASK_Deactivate();
    L_SEMA_Wait(SEMA_MBOX_WTEMP);
    L_TASK_Activate();
    while (void* pMessage = L_MBOX_Receive(M_WTEMP)) T_TEMP_vHandleMessage(pMessage);
  }
}

// Has no work of its own: the task ends itself as soon as it runs.
void T_XDUCERID_vMain(void) { L_TASK_Terminate(TASK_XIDTASK); }
