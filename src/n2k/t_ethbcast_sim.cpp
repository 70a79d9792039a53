// The built-in NMEA 2000 values of the simulator and point-of-sale run states: a table of rows
// stepped every 100 ms through the same source and value path as the gateway's records.
#include <cmath>
#include <cstring>

#include "core/store/h_database.h"
#include "n2k/n2k_data_mgr.h"
#include "n2k/nmea2k_source.h"
#include "n2k/t_ethbcast.h"

// One row per line: data id, step, start, end, type, source text, interval in 100 ms ticks.
const DATAID_TABLE data_id_setting[N2K_SIMULATION_ROWS] = {
    {0, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nSimulation Data", 10},  // 0
    {1, 1.0f, 10.0f, 30.0f, D_FLOAT, "SIMUDATA\nWYQ,SPD2000,Instance 0\n1011020060", 10},  // 1
    {3, 0.0f, 20.0f, 20.0f, D_FLOAT, "SIMUDATA\nWYQ,SPD2000,Instance 0\n1011020060", 10},  // 2
    {4, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nWYQ,SPD2000,Instance 0\n1011020060", 10},  // 3
    {5, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nWYQ,SPD2000,Instance 0\n1011020060", 10},  // 4
    {6, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nWYQ,SPD2000,Instance 0\n1011020060", 10},  // 5
    {7, 1.0f, 10.0f, 30.0f, D_FLOAT, "SIMUDATA\nWYQ,SPD2000,Instance 0\n1011020060", 10},  // 6
    {8, 1.0f, 0.0f, 30.0f, D_FLOAT, "SIMUDATA\nWYQ,DEP2000,Instance 0\n1011020060", 10},  // 7
    {9, 1.0f, 0.0f, 30.0f, D_FLOAT, "SIMUDATA\nWYQ,DEP2000,Instance 0\n1011020060", 10},  // 8
    {10, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nWYQ,DEP2000,Instance 0\n1011020060", 10},  // 9
    {11, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nWYQ,DEP2000,Instance 0\n1011020060", 10},  // 10
    {12, 1.0f, 120.0f, 150.0f, D_FLOAT, "SIMUDATA\nWYQ,DEP2000,Instance 0\n1011020060", 10},  // 11
    {42, 10.0f, 0.0f, 3000.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 10},  // 12
    {42, 5.0f, 3001.0f, 4000.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 1\n1011020067", 10},  // 13
    {42, 15.0f, 4000.0f, 5000.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020060", 10},  // 14
    {42, 10.0f, 5500.0f, 8000.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 1\n1011020060", 10},  // 15
    {71, 1.0f, 60.0f, 65.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 10},  // 16
    {71, 1.0f, 55.0f, 60.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 1\n1011020067", 10},  // 17
    {71, 1.0f, 45.0f, 55.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020060", 10},  // 18
    {71, 1.0f, 55.0f, 75.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 1\n1011020060", 10},  // 19
    {75, 1.0f, 175.0f, 200.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 10},  // 20
    {75, 1.0f, 160.0f, 190.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 1\n1011020067", 10},  // 21
    {75, 1.0f, 150.0f, 180.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020060", 10},  // 22
    {75, 1.0f, 180.0f, 220.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 1\n1011020060", 10},  // 23
    {95, 1.0f, 130.0f, 140.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 20},  // 24
    {95, 2.0f, 1.0f, 30.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 1\n1011020067", 10},  // 25
    {95, 3.0f, 30.0f, 40.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020060", 10},  // 26
    {95, 4.0f, 40.0f, 120.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 1\n1011020060", 10},  // 27
    {67, 1.0f, 223.0f, 999.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 600},  // 28
    {83, 1.0f, 175.0f, 200.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 10},  // 29
    {87, 1.0f, 60.0f, 65.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 10},  // 30
    {91, 1.0f, 60.0f, 65.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 10},  // 31
    {99, 0.0f, 2.0f, 2.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 10},  // 32
    {103, 1.0f, 60.0f, 65.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 10},  // 33
    {107, 1.0f, 130.0f, 140.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 20},  // 34
    {111, 1.0f, 50.0f, 60.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 10},  // 35
    {115, 1.0f, 50.0f, 60.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 10},  // 36
    {119, 0.1f, 12.0f, 13.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 10},  // 37
    {47, 0.05f, 0.0f, 0.25f, D_FLOAT, "SIMUDATA\nWYQ,TAN2000,Instance 0\n1011020066", 10},  // 38
    {47, 0.06f, 0.25f, 0.51f, D_FLOAT, "SIMUDATA\nWYQ,TAN2000,Instance 1\n1011020066", 10},  // 39
    {47, 0.07f, 0.5f, 0.75f, D_FLOAT, "SIMUDATA\nWYQ,TAN3000,Instance 0\n1011020066", 10},  // 40
    {47, 0.08f, 0.75f, 1.0f, D_FLOAT, "SIMUDATA\nWYQ,TAN3000,Instance 1\n1011020066", 10},  // 41
    {79, 0.05f, 1.0f, 0.0f, D_FLOAT, "SIMUDATA\nWYQ,TAN2000,Instance 0\n1011020066", 10},  // 42
    {79, 0.07f, 1.0f, 0.0f, D_FLOAT, "SIMUDATA\nWYQ,TAN3000,Instance 0\n1011020066", 10},  // 43
    {46, 0.05f, 0.0f, 1.0f, D_FLOAT, "SIMUDATA\nWYQ,TAN2000,Instance 0\n1011020066", 10},  // 44
    {51, 0.0f, 200.0f, 200.0f, D_FLOAT, "SIMUDATA\nWYQ,TAN2000,Instance 0\n1011020066", 10},  // 45
    {52, 0.1f, 10.0f, 12.0f, D_FLOAT, "SIMUDATA\nWYQ,TAN2000,Instance 0\n1011020066", 20},  // 46
    {56, 1.0f, 60.0f, 65.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,TAN2000,Instance 0\n1011020066", 10},  // 47
    {60, 0.2f, 10.0f, 15.0f, D_FLOAT, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 20},  // 48
    {64, 1.0f, 50.0f, 100.0f, D_FLOAT, "SIMUDATA\nWYQ,TAN2000,Instance 0\n1011020066", 10},  // 49
    {65, 1.0f, 100.0f, 1.0f, D_FLOAT, "SIMUDATA\nWYQ,TAN2000,Instance 0\n1011020066", 20},  // 50
    {66, 1.0f, 300.0f, 0.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,TAN2000,Instance 0\n1011020066", 20},  // 51
    {125, 1.0f, 269.0f, 264.0f, D_FLOAT, "SIMUDATA\nWYQ,VES2000,Instance 0\n1011020060", 10},  // 52
    {126, 1.0f, 259.0f, 254.0f, D_FLOAT, "SIMUDATA\nWYQ,VES2000,Instance 0\n1011020060", 10},  // 53
    {127, 1.0f, 50.0f, 60.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,VES2000,Instance 0\n1011020060", 10},  // 54
    {131, 1.0f, 0.0f, 10.0f, D_FLOAT, "SIMUDATA\nWYQ,VES2000,Instance 0\n1011020060", 10},  // 55
    {132, 1.0f, 5.0f, -5.0f, D_FLOAT, "SIMUDATA\nWYQ,VES2000,Instance 0\n1011020060", 10},  // 56
    {133, 1.0f, 5.0f, -5.0f, D_FLOAT, "SIMUDATA\nWYQ,VES2000,Instance 0\n1011020060", 10},  // 57
    {145, 0.0f, 0.0f, 0.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,GPS2000,Instance 0\n1011020060", 10},  // 58
    {146, 1.0f, 14400.0f, 79800.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,GPS2000,Instance 0\n1011020060", 10},  // 59
    {147, 1.0f, 1293580800.0f, 1327135232.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,GPS2000,Instance 0\n1011020060", 10},  // 60
    {149, 1.0f, 14400.0f, 79800.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,GPS2000,Instance 0\n1011020060", 10},  // 61
    {151, 1.0f, 14400.0f, 79800.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,GPS2000,Instance 0\n1011020060", 10},  // 62
    {152, 0.0f, 0.0f, 0.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,GPS2000,Instance 0\n1011020060", 10},  // 63
    {134, 0.1f, -0.2f, 1.0f, D_FLOAT, "SIMUDATA\nWYQ,GPS2000,Instance 0\n1011020060", 10},  // 64
    {124, 1.0f, 270.0f, 275.0f, D_FLOAT, "SIMUDATA\nWYQ,GPS2000,Instance 0\n1011020060", 10},  // 65
    {129, 1.0f, 26.30124f, 78.47445f, D_POSITION_LAT, "SIMUDATA\nWYQ,GPS2000,Instance 0\n1011020060", 10},  // 66
    {123, 1.0f, 270.0f, 275.0f, D_FLOAT, "SIMUDATA\nWYQ,GPS2000,Instance 0\n1011020060", 10},  // 67
    {2, 1.0f, 10.0f, 30.0f, D_FLOAT, "SIMUDATA\nWYQ,GPS2000,Instance 0\n1011020060", 10},  // 68
    {154, 1.0f, -10.0f, 10.0f, D_FLOAT, "SIMUDATA\nWYQ,ENV2000,Instance 0\n1011020060", 10},  // 69
    {155, 1.0f, -10.0f, 30.0f, D_FLOAT, "SIMUDATA\nWYQ,ENV2000,Instance 0\n1011020060", 10},  // 70
    {156, 1.0f, 45.0f, 55.0f, D_FLOAT, "SIMUDATA\nWYQ,ENV2000,Instance 0\n1011020060", 10},  // 71
    {157, 1.0f, 55.0f, 65.0f, D_FLOAT, "SIMUDATA\nWYQ,ENV2000,Instance 0\n1011020060", 10},  // 72
    {158, 1.0f, 990.0f, 1000.0f, D_FLOAT, "SIMUDATA\nWYQ,ENV2000,Instance 0\n1011020060", 10},  // 73
    {159, 1.0f, 45.0f, 55.0f, D_FLOAT, "SIMUDATA\nWYQ,ENV2000,Instance 0\n1011020060", 10},  // 74
    {160, 0.01f, 0.65f, 0.75f, D_FLOAT, "SIMUDATA\nWYQ,ENV2000,Instance 0\n1011020060", 10},  // 75
    {161, 1.0f, 15.0f, 20.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 76
    {162, 1.0f, 35.0f, 40.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 77
    {163, 1.0f, 15.0f, 20.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 78
    {164, 1.0f, 35.0f, 40.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 79
    {166, 1.0f, 38.0f, 43.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 80
    {167, 1.0f, 159.0f, 164.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 81
    {168, 0.0f, 2.0f, 2.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 82
    {169, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 83
    {170, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 84
    {171, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 85
    {172, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 86
    {173, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 87
    {174, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 88
    {175, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 89
    {176, 1.0f, 234.0f, 239.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 90
    {177, 1.0f, 5.0f, 25.0f, D_FLOAT, "SIMUDATA\nWYQ,WIN2000,Instance 0\n1011020060", 10},  // 91
    {139, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nSimulation Data", 10},  // 92
    {140, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nSimulation Data", 10},  // 93
    {178, 1.0f, 0.0f, 1.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 300},  // 94
    {178, 1.0f, 0.0f, 1.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020060", 300},  // 95
    {179, 1.0f, 0.0f, 1.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 1\n1011020067", 300},  // 96
    {180, 1.0f, 0.0f, 1.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020060", 400},  // 97
    {181, 1.0f, 0.0f, 1.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 1\n1011020060", 500},  // 98
    {182, 1.0f, 0.0f, 1.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 600},  // 99
    {183, 1.0f, 0.0f, 1.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 1\n1011020067", 700},  // 100
    {184, 1.0f, 0.0f, 1.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020060", 800},  // 101
    {185, 1.0f, 0.0f, 1.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 1\n1011020060", 650},  // 102
    {187, 1.0f, 0.0f, 1.0f, D_UNSIGNED32, "SIMUDATA\nWYQ,ENG2000,Instance 0\n1011020067", 550},  // 103
    {333, 0.0f, 0.0f, 0.0f, D_FLOAT, "SIMUDATA\nSimulation Data", 1000},  // 104
};

namespace {

// The running state of one row of data_id_setting, held at the same index as the row. The table
// itself is const, so whatever moves, the value and its direction, lives here.
struct DATAID_FCID_MAP {
  U32 dataid;
  U32 datatype;
  FOURCHARID registered_fcid;
  float step;
  // Either 1 or -1 once registered; it multiplies step, so step itself stays positive in the table
  // even for a row that starts at its high end.
  float direction;
  float min;
  float max;
  // Kept as a float for unsigned rows too, so that small steps add up. Row 37 steps by 0.1 from 12
  // to 13: 12.1, 12.2 and so on are sent as 12 until the value reaches 13.
  float value;
  U16 interval;
};

// Indexed by row number and not by data id, since several rows share one id (42 has four). It must
// therefore hold at least N2K_SIMULATION_ROWS entries.
DATAID_FCID_MAP s_ID_MAP[N2K_DATA_ID_COUNT];
// A value of 1 means that the rows are not registered yet; s_vRegister raises it to
// N2K_SIMULATION_ROWS.
U16 s_u16registeredID_num = 1;
// Ticks counted for all rows together. T_SIMULATION_vClearIDMAP leaves it running, so after a
// clear the first step of a row can come sooner than a full interval.
U32 sim_counter = 0;
bool s_bSimInited = false;
bool s_bGpsSelected = false;

// Values travel as U32, so a float is passed by its bit pattern and not converted: 1.0f becomes
// 0x3F800000.
U32 s_u32Bits(float f) {
  U32 u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// A stepped value as the unsigned integer a D_UNSIGNED32 row sends.
U32 s_u32Unsigned(float f) {
  // Written as a negated comparison so that a value that is not a number also ends up as 0,
  // together with zero and negative values.
  if (!(f > 0.0f)) return 0;
  // 4294967040 is the largest float below 2^32. Converting a float of 2^32 or more to U32 is
  // undefined, so the value is capped before the cast.
  if (f >= 4294967040.0f) return 0xFFFFFFFF;
  return static_cast<U32>(f);
}

// Loads the starting state of the rows from the table. Row 0 is skipped and its entry stays zero,
// which the step test in T_SIMULATION_vTick then passes over.
void s_vRegister(void) {
  for (U32 i = 1; i < N2K_SIMULATION_ROWS; i++) {
    const DATAID_TABLE& row = data_id_setting[i];
    DATAID_FCID_MAP& e = s_ID_MAP[i];
    e.dataid = row.dataid;
    e.datatype = row.datatype;
    e.registered_fcid = 0xFFFFFFFE;
    // A row may run downwards, so the limits are sorted here and the start is kept apart in value.
    // Row 42 goes from 1.0 to 0.0: min is 0.0, max is 1.0 and value begins at 1.0.
    e.min = std::fmin(row.start, row.end);
    e.max = std::fmax(row.start, row.end);
    e.value = row.start;
    // Upwards also for a row that starts at its maximum. The first due step of row 42 gives 1.05,
    // which is over the limit, so the value is put back to 1.0 and the direction turns; the next
    // due step gives 0.95.
    e.direction = 1.0f;
    e.step = row.step;
    e.interval = row.interval;
    if ((row.datatype == 2 || row.datatype == D_POSITION_LAT) &&
        (row.dataid == DI_POSITION_1 || row.dataid == DI_POSITION_2)) {
      // A position row also sets the shared position, which T_SIMULATION_vTick reads back through
      // T_ETHBCAST_GetPosition.
      T_ETHBCAST_vSetPosition(26.30124, -78.47445);
    }
  }
  s_u16registeredID_num = N2K_SIMULATION_ROWS;
}

}  // namespace

// True from the first tick until the next T_SIMULATION_vClearIDMAP.
BOOLEAN T_SIMULATION_bGetSimulationMode(void) { return s_bSimInited ? TRUE : FALSE; }

// Puts the simulator back to its state before the first tick. The count and s_bSimInited have to
// be reset together: the next tick registers the rows again when it finds the flag down and the
// count at 1, and without that the zeroed steps would silence the rows. No lock guards this state,
// so a clear must not overlap a tick.
void T_SIMULATION_vClearIDMAP(void) {
  std::memset(s_ID_MAP, 0, sizeof s_ID_MAP);
  s_u16registeredID_num = 1;
  s_bSimInited = false;
  s_bGpsSelected = false;
}

// One 100 ms step of the simulator. For each moving row it works out the value, saves the row's
// source, selects the simulated GPS if needed and then sends the value under the index and
// instance of that source.
void T_SIMULATION_vTick(void) {
  if (!s_bSimInited) {
    s_bSimInited = true;
    // Registration waits for the first tick, so nothing of the simulator touches the position
    // before it runs.
    if (s_u16registeredID_num == 1) s_vRegister();
  }
  sim_counter++;
  // The last row of the table is not visited, so a row that is to be sent has to stand before it.
  for (U32 i = 0; i + 1 < N2K_SIMULATION_ROWS; i++) {
    DATAID_FCID_MAP& e = s_ID_MAP[i];
    const DATAID_TABLE& row = data_id_setting[i];
    U32 value = 0;
    // Fetched before the type is looked at further down: a row that is neither D_FLOAT nor
    // D_UNSIGNED32 keeps this value, so a position row sends the stored latitude and not its
    // stepped value.
    if (e.dataid == DI_POSITION_1) value = s_u32Bits(static_cast<float>(T_ETHBCAST_GetPosition().lat));
    // A zero step leaves the row out altogether: no source is saved and no value sent for it.
    if (e.step == 0.0f) continue;
    float fNew = e.value;
    // The interval slows the stepping, not the sending. Between due ticks the row goes out again
    // with its old value, so row 28 with interval 600 changes once a minute but is sent on each
    // tick. The zero test keeps the modulo from dividing by zero; such a row would stay at its
    // start.
    if (e.interval != 0 && sim_counter % e.interval == 0) fNew = e.value + e.step * e.direction;
    // The limit itself is allowed and only a step beyond it turns the row, so the end value lasts
    // two intervals. Row 1, begun with the counter at 0, reaches 30 at tick 200, is cut from 31
    // back to 30 at tick 210 and sends 29 at tick 220. Row 94 switches between 0 and 1 in the same
    // way and holds each for 600 ticks, twice its interval of 300.
    if (fNew > e.max) {
      e.value = fNew = e.max;
      e.direction = -1.0f;
    } else if (fNew < e.min) {
      // A step that does not divide the range is cut off here as well. Row 25 steps by 2 between 1
      // and 30: it climbs 27, 29, 30, comes down 28, 26 and so on to 2, and then stops at 1
      // instead of 0.
      e.value = fNew = e.min;
      e.direction = 1.0f;
    } else {
      e.value = fNew;
    }
    if (e.datatype == D_FLOAT) {
      value = s_u32Bits(fNew);
    } else if (e.datatype == D_UNSIGNED32) {
      value = s_u32Unsigned(fNew);
    }
    // Passed by address to NMEA2kSource_bSaveSource and then on to NMEA2kSource_bUpdateData. These
    // starting values are what the update gets if the save leaves them alone.
    U32 index = 0xFFFFFFFF;
    U8 instance = 0;
    char name[N2K_SOURCE_TEXT_SIZE];
    // A fresh copy per row, so the calls below work on a local buffer and not on the const table.
    std::memcpy(name, row.name, sizeof name);
    NMEA2kSource_bSaveSource(e.dataid, name, &index, &instance);
    // The simulated GPS is chosen at its first speed record, and again whenever the source lists
    // were rebuilt under it (a restore of defaults, as on a first start in the simulator, empties
    // them): otherwise speed and course over ground would stay without a source for good. A GPS
    // the user chose keeps its selection.
    if (e.dataid == DI_SPEED_OVER_GROUND_GPS_SPEED &&
        (!s_bGpsSelected || !NMEA2kSource_bGetCurSelectedSource(DI_SPEED_OVER_GROUND_GPS_SPEED, nullptr))) {
      // Raised so that later ticks ask for the selection again only when the speed has no selected
      // source. T_SIMULATION_vClearIDMAP lowers it, and the next run then selects the GPS once
      // more.
      s_bGpsSelected = true;
      // Stands between saving the source and sending its value, so the source has been offered to
      // the lists before it is selected, and the selection is made before this speed value
      // arrives.
      NMEA2kSource_vSelectNMEA2kGPS(name, FALSE);
    }
    NMEA2kSource_bUpdateData(index, instance, e.dataid, e.datatype, value);
  }
}
