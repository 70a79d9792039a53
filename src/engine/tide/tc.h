// The tide predictor of the chart engine: the fixed-point kernel and the moon's quarter phases
// (tc_fixed, tc_moon), the harmonic core (tc_harmonic: constituent table, node factors, terms,
// sums, root finder), heights and high and low waters of reference and secondary stations
// (tc_heights), harmonic station loading from the ports data (tc_load), and the sun, moon and
// time functions (tc_astro). Everything runs on the caller's thread; the only state is the
// caller's BPTABLE (its HarmonicInfoTable holds the component arrays and the work buffer), so
// two predictions on one table must not run at the same time.
//
// Times: the TC_ moon calls and the sun and moon entries take seconds since 1970 (UTC); the
// predictors count unsigned seconds since 1 January 2000 00:00 on the station's standard-time
// clock ("prediction time"); the moon functions without TC_ count seconds since 2000 (UTC).
#pragma once

#include "engine/nv/ut_date.h"
#include "engine/ports/bp.h"

// ---- Result codes ----
constexpr ERRORCODE TC_SUCCESS = 0x80000000u;
constexpr ERRORCODE TC_VALUE_MISSING = 0x10010017u;      // a station value missing or out of its field
constexpr ERRORCODE TC_NO_SUNRISE = 0x10010018u;
constexpr ERRORCODE TC_NO_SUNSET = 0x10010019u;
constexpr ERRORCODE TC_NO_SUN_EVENTS = 0x1001001Au;
constexpr ERRORCODE TC_NO_MOONRISE_ON_DATE = 0x1001001Bu;
constexpr ERRORCODE TC_NO_MOONSET_ON_DATE = 0x1001001Cu;
constexpr ERRORCODE TC_NO_MOON_EVENTS = 0x1001001Du;
constexpr ERRORCODE TC_DATE_OUT_OF_RANGE = 0x1001001Eu;   // before February 2000 / outside the moon tables
constexpr ERRORCODE TC_ERR_SHORT_BLOCK = 0x00010009u;     // a station block shorter than its layout
constexpr ERRORCODE TC_ERR_NO_CROSSING = 0x0001001Cu;     // horizon crossing not found
constexpr ERRORCODE TC_ERR_DIRECTION = 0x0001001Du;       // bad direction, moon event search failed
constexpr ERRORCODE TC_ERR_TOO_MANY = 0x0001001Eu;        // more than 150 constituents
constexpr ERRORCODE TC_ERR_CONVERSION = 0x00010021u;      // date or time cannot be converted
constexpr ERRORCODE TC_ERR_REFERENCE = 0x00010023u;       // reference station of the wrong kind

constexpr U32 TC_UNIX_2000 = 946684800u;   // 1 January 2000 00:00 UTC in seconds since 1970
constexpr U32 TC_FEBRUARY_2000 = 949363200u;

// ---- Fixed point (tc_fixed) ----
constexpr fixed FIXED_ONE = 0x10000;
fixed int_to_fixed(S32 n);
S32 round_fixed_to_int(fixed a);
fixed fixed_minus(fixed a);
fixed unsigned_change_sign(fixed a);
fixed fixed_add(fixed a, fixed b);
fixed fixed_subtract(fixed a, fixed b);
fixed fixed_multiply_int(fixed a, S32 n);
fixed fixed_scale(fixed a, U32 d);                 // d = 0 gives 0
S32 fixed_same_sign(fixed a, fixed b);
S32 int_same_sign(S32 a, S32 b);
fixed fixed_multiply(fixed a, fixed b);
fixed fixed_square(fixed a);
fixed fixed_long_ratio(U32 a, U32 b);              // a <= b; b = 0 gives 0
fixed fixed_divide(fixed a, fixed b);              // b = 0 gives 0
fixed fixed_square_root(fixed a);                  // a <= 0 gives 0
fixed fixed_distance(fixed t);                     // 0 <= t <= 1.0 (clamped)
fixed fixed_positive_sin(fixed angle);
fixed fixed_positive_cos(fixed angle);
fixed fixed_reduced_atan(fixed t);                 // 0 <= t <= 1.0 (clamped)
void cartesian_to_polar(fixed x, fixed y, fixed* angle, fixed* length);
extern const U32 sqrt_scale[9];

// ---- Moon phases (tc_moon): events 0 .. 2523, 6 January 2000 to 5 January 2051 ----
constexpr S32 TC_MOON_LAST_EVENT = 2523;
S32 moon_approximated_phase(S32 n);                 // seconds since 2000, no table term
S32 moon_phase_time(S32 n);                         // T(n), 0 <= n <= 2523
// No event after (next) or before (previous, fraction) the time: TC_DATE_OUT_OF_RANGE, nothing written.
ERRORCODE next_moon_phase(S64 t, S32* eventTime, S32* kind);
ERRORCODE previous_moon_phase(S64 t, S32* eventTime, S32* kind);
ERRORCODE moon_phase_fraction(S64 t, fixed* lunations);
ERRORCODE TC_next_moon_phase(S64 unixTime, S64* eventTime, S32* kind);
ERRORCODE TC_previous_moon_phase(S64 unixTime, S64* eventTime, S32* kind);
ERRORCODE TC_moon_phase_fraction(S64 unixTime, fixed* lunations);

// ---- Harmonic core (tc_harmonic) ----
constexpr S32 TC_CONSTITUENTS = 133;
constexpr S32 TC_GLOBAL_SLOTS = 85;
constexpr U32 TC_GRID_END = 1610612736u;   // 14 January 2051 08:25:36 UTC, the node tables' end

typedef struct tag_ConstituentRow {
  U32 P;      // period numerator: period P / 2^e seconds
  S32 e;
  S32 node;   // node-factor slot
  S32 V0;     // equilibrium argument at 2000, turns
  S32 u;      // correction slot (43 + u)
} CONSTITUENT_ROW;
extern const CONSTITUENT_ROW constituent_table[TC_CONSTITUENTS];

typedef struct tag_GlobalTideData {
  fixed slot[TC_GLOBAL_SLOTS];
} GLOBAL_TIDE_DATA;

typedef struct tag_ConstituentTerm {
  fixed A;
  fixed phi;
} CONSTITUENT_TERM;

typedef struct tag_HarmonicSeries {
  SINT16 mean_level;       // millimetres (tides)
  S32 count;               // components, at most 150
  tide_component* components;
  S32 meridian_offset;     // standard time minus universal time, seconds
  S32 time_shift;          // local time offset minus meridian offset, seconds
} HARMONIC_SERIES;

// The set-up and evaluation operations of the root finder.
typedef void (*TC_SETUP_FN)(const HARMONIC_SERIES* series, const fixed* ratios, CONSTITUENT_TERM* terms, U32 t);
typedef fixed (*TC_EVAL_FN)(const HARMONIC_SERIES* series, const fixed* ratios, const CONSTITUENT_TERM* terms, U32 t);

fixed compute_global_tide_data(GLOBAL_TIDE_DATA* g, U32 universalTime);
void set_tide_data(const HARMONIC_SERIES* series, const GLOBAL_TIDE_DATA* g, CONSTITUENT_TERM* terms);
void compute_local_tide_data(const HARMONIC_SERIES* series, CONSTITUENT_TERM* terms, U32 t);
fixed sum_variable_components(const HARMONIC_SERIES* series, const CONSTITUENT_TERM* terms, U32 t);
fixed sum_components(const HARMONIC_SERIES* series, const CONSTITUENT_TERM* terms, U32 t);
fixed compute_primary_derivative(const HARMONIC_SERIES* series, const CONSTITUENT_TERM* terms, U32 t);
S32 min_period_index(S32 kept, S32 candidate);
S32 search_min_period(const HARMONIC_SERIES* series);
void compute_component_ratios(const HARMONIC_SERIES* series, S32 fastest, fixed* ratios);
void setup_derivative(const HARMONIC_SERIES* series, const fixed* ratios, CONSTITUENT_TERM* terms, U32 t);
fixed evaluate_tide_derivative(const HARMONIC_SERIES* series, const fixed* ratios, const CONSTITUENT_TERM* terms,
                               U32 t);
fixed compute_angle(S32 row, fixed offset, U32 t);
fixed period_fraction(U32 a, U32 b, S32 d);
U32 search_zero(const HARMONIC_SERIES* series, const fixed* ratios, CONSTITUENT_TERM* terms, U32 lastSetup, U32 t0,
                U32 t1, fixed f0, fixed f1, TC_SETUP_FN setup, TC_EVAL_FN evaluate);

// ---- Heights and extremes (tc_heights) ----
typedef enum { HIGH_TIDE = 0, LOW_TIDE = 1, UP_TIDE = 2, DOWN_TIDE = 3, RISING = 4, FALLING = 5, NOTIDE = 6 } TIDE_KIND;
constexpr U32 TC_SEARCH_SPAN = 144000;   // 40 hours
constexpr S32 TC_TIDE_STEP = 10800;

typedef struct tag_TideEvent {
  S32 kind;
  U32 time;
} TIDE_EVENT;

typedef struct tag_TideExtreme {
  S32 time;
  S32 adjusted;
  S32 kind;
  S32 value;
  S32 direction;
} TIDE_EXTREME;

typedef struct tag_SecondaryTide {
  const HARMONIC_SERIES* reference;
  S32 hw_time;       // seconds
  SINT16 hw_offset;  // millimetres
  fixed hw_ratio;
  S32 lw_time;
  SINT16 lw_offset;
  fixed lw_ratio;
  S32 meridian_offset;
  S32 time_shift;
} SECONDARY_TIDE;

typedef struct tag_ExtremesRing EXTREMES_RING;
typedef void (*TC_EVENT_FN)(TIDE_EXTREME* out, const HARMONIC_SERIES* series, U32 t, fixed* ratios);
struct tag_ExtremesRing {
  TIDE_EXTREME slot[12];
  U32 current;
  U32 previous;
  S32 minimum;
  S32 maximum;
  S32 slack_time;
  S32 slack_adjusted;
  S32 step;
  // Set when a walk (advance_extremes) ended at its limit short of its target: the adjusted
  // times of the station fall behind faster than the walk can go, and no later walk of the
  // same ring is tried.
  S32 stalled;
  const void* secondary;
  TC_EVENT_FN next_event;
  TC_EVENT_FN previous_event;
  S32 (*is_none)(const TIDE_EXTREME* slot);
  S32 (*secondary_time)(EXTREMES_RING* ring, U32 index);
  void (*post_load)(EXTREMES_RING* ring, const HARMONIC_SERIES* series, fixed* ratios);
};

typedef struct tag_SecondaryEvent {
  S32 kind;
  S32 time;     // adjusted time
  S32 height;   // millimetres
} SECONDARY_EVENT;

S32 compute_primary_tide(const HARMONIC_SERIES* series, U32 t);
void compute_primary_tide_array(const HARMONIC_SERIES* series, U32 start, U32 step, U32 n, S32* out);
void next_primary_tide(TIDE_EVENT* out, const HARMONIC_SERIES* series, U32 t, fixed* ratios);
void previous_primary_tide(TIDE_EVENT* out, const HARMONIC_SERIES* series, U32 t, fixed* ratios);
void search_next_tide_extreme(TIDE_EXTREME* out, const HARMONIC_SERIES* series, U32 t, fixed* ratios);
void search_previous_tide_extreme(TIDE_EXTREME* out, const HARMONIC_SERIES* series, U32 t, fixed* ratios);
S32 is_null_tide_extreme(const TIDE_EXTREME* slot);
void skip_slack_search(EXTREMES_RING* ring, const HARMONIC_SERIES* series, fixed* ratios);
S32 compute_secondary_tide_time(EXTREMES_RING* ring, U32 index);
void load_extremes_array(EXTREMES_RING* ring, const HARMONIC_SERIES* series, U32 t, fixed* ratios);
void update_extremes(EXTREMES_RING* ring, U32 t);
void advance_extremes(EXTREMES_RING* ring, const HARMONIC_SERIES* series, U32 target, fixed* ratios);
S32 newest_extreme_none(const EXTREMES_RING* ring);
fixed tc_level_fraction(const EXTREMES_RING* ring, S32 value);
void compute_secondary_tide_array(const SECONDARY_TIDE* record, U32 start, U32 step, U32 n, S32* out, fixed* ratios);
void next_secondary_tides(const SECONDARY_TIDE* record, U32 t, SECONDARY_EVENT* out, U32 n, fixed* ratios);

// ---- Reversing currents (tc_currents) ----
// Currents are signed thousandths of the station's speed unit: positive flood, negative ebb.
typedef enum {
  MAX_FLOOD = 0, MAX_EBB = 1, SLACK_BEFORE_FLOOD = 2, SLACK_BEFORE_EBB = 3, FLOOD_CURRENT = 4,
  EBB_CURRENT = 5, UNDIRECT_CURRENT = 6, SLACK = 7, NOCURR = 8
} CURRENT_KIND;
constexpr U32 TC_CURRENT_REACH = 108000;   // 30 hours
constexpr S32 TC_CURRENT_STEP = 3600;

// A current series: the harmonic series first (the searches take it as one), then the
// directions. A hydraulic series predicts the signed square of the current in hundredths.
typedef struct tag_CurrentSeries {
  HARMONIC_SERIES series;
  U16 flood_direction;   // arc-minutes
  U16 ebb_direction;
  S32 hydraulic;
} CURRENT_SERIES;

typedef struct tag_SecondaryCurrent {
  const void* reference;   // CURRENT_SERIES (a rotary pair for rotary stations)
  S32 flood_time;          // maximum flood, seconds
  SINT16 flood_offset;     // thousandths
  fixed flood_ratio;
  S32 slack_flood_time;    // slack before flood
  S32 ebb_time;            // maximum ebb
  SINT16 ebb_offset;
  fixed ebb_ratio;
  S32 slack_ebb_time;      // slack before ebb
  U16 flood_direction;
  U16 ebb_direction;
  S32 meridian_offset;
  S32 time_shift;
} SECONDARY_CURRENT;

typedef struct tag_SecondaryCurrentEvent {
  S32 kind;
  S32 time;
  S32 current;
} SECONDARY_CURRENT_EVENT;

S32 compute_primary_current(const CURRENT_SERIES* series, U32 t);
void compute_primary_current_array(const CURRENT_SERIES* series, U32 start, U32 step, U32 n, S32* out);
void setup_primary_current(const HARMONIC_SERIES* series, const fixed* ratios, CONSTITUENT_TERM* terms, U32 t);
fixed evaluate_primary_current(const HARMONIC_SERIES* series, const fixed* ratios, const CONSTITUENT_TERM* terms,
                               U32 t);
void next_primary_current(TIDE_EVENT* out, const CURRENT_SERIES* series, U32 t, fixed* ratios);
void search_next_current_extreme(TIDE_EXTREME* out, const HARMONIC_SERIES* series, U32 t, fixed* ratios);
void search_previous_current_extreme(TIDE_EXTREME* out, const HARMONIC_SERIES* series, U32 t, fixed* ratios);
S32 is_null_current_extreme(const TIDE_EXTREME* slot);
void search_current_slack(EXTREMES_RING* ring, const HARMONIC_SERIES* series, fixed* ratios);
S32 compute_secondary_current_time(EXTREMES_RING* ring, U32 index);
void compute_secondary_current_array(const SECONDARY_CURRENT* record, U32 start, U32 step, U32 n, S32* out,
                                     fixed* ratios);
void next_secondary_currents(const SECONDARY_CURRENT* record, U32 t, SECONDARY_CURRENT_EVENT* out, U32 n,
                             fixed* ratios);

// ---- Station loading (tc_load) ----
// The working record of a harmonic tide station (the caller owns it, one call long).
typedef struct tag_NoaaTideData {
  BPTABLE* table;
  SLONG ReferenceMeridian;   // seconds
  SLONG OwnMeridian;
  SLONG OwnLocalOffset;      // LocalTimeOffset - own meridian
  FLOAT Datum;               // millimetres
  FLOAT HWTimeDiff;          // minutes
  FLOAT LWTimeDiff;
  FLOAT HWRatio;
  FLOAT LWRatio;
  FLOAT HWHeightDiff;        // millimetres
  FLOAT LWHeightDiff;
  FLOAT Levels[4];           // millimetres
  HARMONIC_SERIES Primary;
  SECONDARY_TIDE Secondary;
} NOAA_TIDE_DATA;

fixed tc_ToFixed(FLOAT x);             // 0 for a value that does not fit
FLOAT tc_ToFLOAT(fixed f);
// The one checked conversion of station values: x rounded half away from zero into lo..hi;
// FALSE (nothing stored) for the missing-value marker, NaN or a value outside.
BOOL tc_bRoundToInt(FLOAT x, S64 lo, S64 hi, S64* out);
// The little-endian 4-byte float at the cursor (the cursor advances by 4); exponents 32 or
// more from the bias give the missing-value marker.
FLOAT tc_ReadFloat(const UCHAR** cursor);
SINT IsNaF(const FLOAT* value);
SINT IsNaN(const UCHAR** cursor, FLOAT* value);
FLOAT tc_MissingValue();
// n pairs of floats amplitude and phase (degrees) from the cursor into components, amplitudes x
// factor; pair i is row i of the constituent table. A missing value, an amplitude 0 and a row
// beyond the table are skipped; an amplitude that does not fit is TC_VALUE_MISSING.
ERRORCODE tc_ReadConstituents(const UCHAR* cursor, SINT n, FLOAT factor, tide_component* out, S32* count);
// A datum (float) x factor into value and, truncated, the series' mean; missing or too large:
// TC_VALUE_MISSING.
ERRORCODE tc_ReadDatum(const UCHAR* cursor, FLOAT factor, FLOAT* value, SINT16* mean);
NOAA_TIDE_DATA* tc_InitGlobalsStruct(NOAA_TIDE_DATA* record, SINT kind, BPTABLE* table);
ERRORCODE tc_GetGlobalCommonConstituents(BPTABLE* table);
ERRORCODE tc_NOAATideDataLoad(NOAA_TIDE_DATA* record, SINT item, UINT32 offset, UINT32 referenceOffset, SINT length,
                              U32* kind);

// ---- Sun, moon and time (tc_astro) ----
ERRORCODE tc_SetLocalTimeOffset(BPTABLE* table, UT_TIMEOFS offset);
ERRORCODE tc_SetMagneticVariation(BPTABLE* table, FLOAT variation);
FLOAT tc_MagneticVariation(const BPTABLE* table, FLOAT direction);
ERRORCODE tc_GetTimeMeridian(BPTABLE* table, SINT code, BOOL current, SLONG* out);
ERRORCODE tc_julian2time_t(double jd, S64* seconds);
ERRORCODE tc_time_t2julian(S64 seconds, double* jd);
SINT tc_sign(double x);
double tc_atan_circ(double x, double y);
void tc_altit(double dec, double hourAngle, double lat, double* alt);
void tc_lst(double jd, double lonHoursWest, double* lst);
void tc_lpsun(double jd, double* ra, double* dec);
void tc_lpmoon(double jd, double lat, double lst, double* ra, double* dec);
void tc_body_altitude(double jd, FLOAT lat, FLOAT lonHoursWest, SINT body, double* alt);
ERRORCODE tc_jd_sun_alt(double alt, double guess, FLOAT lat, FLOAT lonHoursWest, SINT* rising, SINT body, double* jd);
ERRORCODE tc_find_next_body_event(double* jd, FLOAT lat, FLOAT lonHoursWest, SINT* rising, SINT direction, SINT body);
ERRORCODE tc_next_sun_event(S64* unixTime, FLOAT lat, FLOAT lon, SINT direction, SINT* rising);
ERRORCODE tc_next_moon_event(S64* unixTime, FLOAT lat, FLOAT lon, SINT direction, SINT* rising);
ERRORCODE tc_GetSunriseSunset(S32 offset, UT_DATE date, FLOAT lat, FLOAT lon, UT_TIME* rise, UT_TIME* set);
ERRORCODE tc_GetMoonriseMoonset(S32 offset, UT_DATE date, FLOAT lat, FLOAT lon, UT_TIME* rise, UT_TIME* set);
ERRORCODE tc_GetNextPrevMoonPhase(S32 offset, UT_DATETIME* when, SINT* phase, SINT direction);
ERRORCODE tc_GetPrevMoonPhase(S32 offset, UT_DATETIME* when, SINT* phase);
ERRORCODE tc_GetNextMoonPhase(S32 offset, UT_DATETIME* when, SINT* phase);
ERRORCODE tc_GetMoonPhase(S32 offset, UT_DATETIME when, SINT* phase);
ERRORCODE tc_flmoon(SINT n, SINT phase, double* jd);

// ---- Rotary currents (tc_rotary) ----
// A two-component current: the perpendicular components A and B of the current vector. Speeds in
// thousandths, never negative; directions in arc-minutes 0 .. 21599.
typedef struct tag_RotaryPair {
  const CURRENT_SERIES* a;
  const CURRENT_SERIES* b;
  S16 reference;        // arc-minutes added to the vector's angle (0 for rotary stations)
  U16 flood_direction;  // arc-minutes
  U16 ebb_direction;
} ROTARY_PAIR;

typedef struct tag_RotaryEvent {
  S32 kind;        // 0 maximum, 2 minimum, 8 none (local); MAX_FLOOD .. SLACK_BEFORE_EBB, NOCURR (classified)
  U32 time;
  S32 direction;
  S32 speed;
} ROTARY_EVENT;

constexpr U32 TC_ROTARY_TERMS = 4 * TC_MAX_COMPONENTS;   // A, B, derivative A, derivative B

void compute_primary_rotary(current_data* out, const ROTARY_PAIR* pair, U32 t);
void compute_primary_rotary_array(const ROTARY_PAIR* pair, U32 start, U32 step, U32 n, current_data* out);
void setup_rotary(const ROTARY_PAIR* pair, const fixed* ratios, CONSTITUENT_TERM* terms, U32 t);
fixed compute_rotary_derivative(const ROTARY_PAIR* pair, const fixed* ratios, const CONSTITUENT_TERM* terms, U32 t);
void next_local_primary_rotary(ROTARY_EVENT* out, const ROTARY_PAIR* pair, U32 t, fixed* ratios);
void next_primary_rotary(ROTARY_EVENT* out, const ROTARY_PAIR* pair, U32 t, fixed* ratios);
S32 identify_rotary_event(const ROTARY_EVENT* candidate, const ROTARY_PAIR* pair, fixed* ratios);
S32 identify_rotary(S32 kind);
// TRUE when the direction lies in the flood half of the pair (both ends included).
BOOL tc_bInFloodHalf(U32 direction, U16 flood, U16 ebb);
void previous_local_primary_rotary(ROTARY_EVENT* out, const ROTARY_PAIR* pair, U32 t, fixed* ratios);
void search_next_rotary_extreme(TIDE_EXTREME* out, const HARMONIC_SERIES* pair, U32 t, fixed* ratios);
void search_previous_rotary_extreme(TIDE_EXTREME* out, const HARMONIC_SERIES* pair, U32 t, fixed* ratios);
S32 is_null_rotary_extreme(const TIDE_EXTREME* slot);
S32 compute_secondary_rotary_time(EXTREMES_RING* ring, U32 index);
U32 secondary_rotary_direction(const EXTREMES_RING* ring, U16 flood, U16 ebb, U32 reference);
// Subordinate rotary stations: record->reference is the reference's ROTARY_PAIR.
void compute_secondary_rotary_array(const SECONDARY_CURRENT* record, U32 start, U32 step, U32 n, current_data* out,
                                    U32* kinds, fixed* ratios);
void next_secondary_rotaries(const SECONDARY_CURRENT* record, U32 t, ROTARY_EVENT* out, U32 n, fixed* ratios);

// ---- Harmonic current stations (tc_current_load) ----
// The working record of a harmonic current station (the caller owns it, one call long). The
// secondary parameters keep the card's values (missing: tc_MissingValue); the parts hold them
// as the predictors use them.
typedef struct tag_NoaaCurrentData {
  BPTABLE* table;
  SLONG ReferenceMeridian;   // seconds
  SLONG OwnMeridian;
  SLONG OwnLocalOffset;      // LocalTimeOffset - own meridian
  FLOAT Datum1;              // thousandths (hundredths for a hydraulic station)
  FLOAT Datum2;
  FLOAT SlackFloodTime;      // seconds: offset 1
  FLOAT SlackEbbTime;        // offset 3
  FLOAT FloodTime;           // offset 2 (maximum flood)
  FLOAT EbbTime;             // offset 4 (maximum ebb)
  FLOAT FloodRatio;          // ratio 1
  FLOAT EbbRatio;            // ratio 2
  FLOAT Unused1;
  FLOAT Unused2;
  FLOAT PrimaryDir1;         // degrees: flood and ebb directions of the harmonic block
  FLOAT PrimaryDir2;
  FLOAT SecondaryDir1;       // of the secondary block
  FLOAT SecondaryDir2;
  U32 Form;                  // kind word bits 2-3 of the station whose constituents were loaded
  CURRENT_SERIES First;      // HarmonicComponentA
  CURRENT_SERIES Second;     // HarmonicComponentB (two-component currents)
  SECONDARY_CURRENT Secondary;
  ROTARY_PAIR Pair;          // two-component currents
} NOAA_CURRENT_DATA;

NOAA_CURRENT_DATA* tc_InitCurrentStruct(NOAA_CURRENT_DATA* record, BPTABLE* table);
ERRORCODE tc_SecondaryCurrentDataLoad(NOAA_CURRENT_DATA* record, SINT item, UINT32 offset, UC_BUFFER* buffer);
ERRORCODE tc_NOAACurrentDataLoad(NOAA_CURRENT_DATA* record, SINT item, UINT32 offset, SINT referenceType,
                                 UINT32 referenceOffset, SINT length, U32* kind);

// ---- Tide and current tables (tc_noaa) ----
// Result records. Time: a UT_TIMEOFS (HHMMSS, hours past 24 allowed) from the tc_ calls, seconds
// since 1970 on the caller's clock from the TC_ calls (64 bits: the tables reach 2050).
typedef struct tag_tide {
  UCHAR Type;        // TIDE_KIND
  S64 Time;
  FLOAT Intensity;   // metres
} TIDE;
typedef struct tag_current {
  UCHAR Type;        // CURRENT_KIND
  S64 Time;
  FLOAT Direction;   // degrees (arc-minutes at the TC_ level)
  FLOAT Intensity;   // the station's speed unit; negative for ebb at the TC_ level
} CURRENT;
typedef struct tag_tides {
  TIDE Tide[5];
} DAILY_TIDES;
typedef struct tag_currents {
  CURRENT Curr[11];
} DAILY_CURRENTS;

constexpr ERRORCODE TC_ERR_DATE = 0x00010021u;          // = TC_ERR_CONVERSION
constexpr ERRORCODE TC_ERR_KIND = 0x0001001Du;          // current form or event kind not supported
constexpr ERRORCODE TC_ERR_UNSUPPORTED = 0x0001001Fu;   // station kind not supported for the quantity
constexpr ERRORCODE TC_ERR_STEP = 0x00010024u;          // series step 0
constexpr ERRORCODE TC_ERR_NO_DATA = 0x00010011u;       // (daily currents) the station lists no data
constexpr ERRORCODE TC_NOT_A_STATION = 0x10010012u;
constexpr ERRORCODE TC_NO_NAME = 0x1001000Du;

// Seconds since 1970 of a date and time read on one clock (64 bits); FALSE for an invalid date
// or time.
BOOL tc_bDateTimeToSeconds(UT_DATE date, UT_TIME time, S64* seconds);
// Date and time of day of seconds since 1970 (64 bits); FALSE outside years 1970-2069.
BOOL tc_bSecondsToDateTime(S64 seconds, UT_DATE* date, UT_TIME* time);

ERRORCODE TC_compute_primary_tide_array(const HARMONIC_SERIES* series, S64 start, U32 step, U32 count, TIDE* out,
                                        SINT* raw, fixed* ratios);
ERRORCODE TC_compute_secondary_tide_array(const SECONDARY_TIDE* record, S64 start, U32 step, U32 count, TIDE* out,
                                          SINT* raw, fixed* ratios);
ERRORCODE TC_next_primary_tides(const HARMONIC_SERIES* series, S64 start, TIDE* out, U32 n, fixed* ratios);
ERRORCODE TC_next_secondary_tides(const SECONDARY_TIDE* record, S64 start, TIDE* out, U32 n, fixed* ratios);
ERRORCODE TC_compute_primary_current_array(const CURRENT_SERIES* series, S64 start, U32 step, U32 count,
                                           CURRENT* out, SINT* raw);
ERRORCODE TC_compute_secondary_current_array(const SECONDARY_CURRENT* record, S64 start, U32 step, U32 count,
                                             CURRENT* out, SINT* raw, fixed* ratios);
ERRORCODE TC_next_primary_currents(const CURRENT_SERIES* series, S64 start, CURRENT* out, U32 n, fixed* ratios);
ERRORCODE TC_next_secondary_currents(const SECONDARY_CURRENT* record, S64 start, CURRENT* out, U32 n,
                                     fixed* ratios);
ERRORCODE TC_compute_primary_rotary_array(const ROTARY_PAIR* pair, S64 start, U32 step, U32 count, CURRENT* out,
                                          current_data* raw, fixed* ratios);
ERRORCODE TC_next_primary_rotaries(const ROTARY_PAIR* pair, S64 start, CURRENT* out, U32 n, fixed* ratios);
ERRORCODE TC_compute_secondary_rotary_array(const SECONDARY_CURRENT* record, S64 start, U32 step, U32 count,
                                            CURRENT* out, current_data* raw, U32* kinds, fixed* ratios);
ERRORCODE TC_next_secondary_rotaries(const SECONDARY_CURRENT* record, S64 start, CURRENT* out, U32 n, fixed* ratios);

ERRORCODE tc_NOAATide(NOAA_TIDE_DATA* station, SINT reference, UT_DATE date, UT_TIME time, TIDE* out);
ERRORCODE tc_NOAATides(NOAA_TIDE_DATA* station, SINT reference, UT_DATE date, UT_TIME time, SINT hours, U16 step,
                       TIDE* out);
ERRORCODE tc_NOAADailyTides(NOAA_TIDE_DATA* station, SINT reference, UT_DATE date, DAILY_TIDES* out);
ERRORCODE tc_NOAACurrent(NOAA_CURRENT_DATA* station, SINT reference, UT_DATE date, UT_TIME time, CURRENT* out);
ERRORCODE tc_NOAACurrents(NOAA_CURRENT_DATA* station, SINT secondary, U32 type, UT_DATE date, UT_TIME time,
                          SINT hours, U16 step, CURRENT* out);
ERRORCODE tc_NOAADailyCurrents(NOAA_CURRENT_DATA* station, SINT secondary, U32 type, UT_DATE date,
                               DAILY_CURRENTS* out);
ERRORCODE tc_NOAADailySecondaryCurrents(NOAA_CURRENT_DATA* station, UT_DATE date, DAILY_CURRENTS* table);
ERRORCODE tc_NOAADailySimpleCurrents(NOAA_CURRENT_DATA* station, SINT secondary, UT_DATE date,
                                     DAILY_CURRENTS* table);
// One rotary value of a reference two-component station at seconds since 1970 less the
// station's meridian offset: Time the seconds on the caller's clock, Direction in arc-minutes.
// 0x1001D for a station that is not rotary, 0x10021 for a time the tables do not reach.
ERRORCODE tc_NOAAPrimaryRotaryCurrent(NOAA_CURRENT_DATA* station, SINT ignored, S64 seconds, CURRENT* out);

// ---- The public tide and current functions (tc_interface) ----
constexpr U32 TC_LAST_DATE_SECONDS = 2556143999u;   // 31 December 2050 23:59:59
ERRORCODE tc_SplitDateTime(const UT_DATETIME* when, UT_DATE* date, UT_TIME* time, SINT* month, SINT* day);
ERRORCODE tc_GetTideByPortCode(BPTABLE* table, SINT code, UT_DATETIME when, TIDE* out);
ERRORCODE tc_GetCurrentByPortCode(BPTABLE* table, SINT code, UT_DATETIME when, CURRENT* out);
ERRORCODE tc_GetTidesByPortCode(BPTABLE* table, SINT code, UT_DATETIME start, SINT hours, U32 step, TIDE* out);
ERRORCODE tc_GetCurrentsByPortCode(BPTABLE* table, SINT code, UT_DATETIME start, SINT hours, U32 step,
                                   CURRENT* out);
ERRORCODE tc_DailyTidesByPortCode(BPTABLE* table, SINT code, UT_DATE date, DAILY_TIDES* out);
ERRORCODE tc_DailyCurrentsByPortCode(BPTABLE* table, SINT code, UT_DATE date, DAILY_CURRENTS* out);
// Finds and loads the harmonic current station of a port code into record (set up for table);
// *kind its kind word, *secondary 1 for a subordinate station. 0x1001F for an Admiralty stream.
ERRORCODE tc_LoadCurrentStationByPortCode(BPTABLE* table, SINT code, NOAA_CURRENT_DATA* record, U32* kind,
                                          SINT* secondary);
ERRORCODE tc_GetTideByPortName(BPTABLE* table, const char* name, UT_DATETIME when, TIDE* out);
ERRORCODE tc_GetCurrentByPortName(BPTABLE* table, const char* name, UT_DATETIME when, CURRENT* out);
ERRORCODE tc_GetTidesByPortName(BPTABLE* table, const char* name, UT_DATETIME start, SINT hours, U32 step,
                                TIDE* out);
ERRORCODE tc_GetCurrentsByPortName(BPTABLE* table, const char* name, UT_DATETIME start, SINT hours, U32 step,
                                   CURRENT* out);
ERRORCODE tc_DailyTidesByPortName(BPTABLE* table, const char* name, UT_DATE date, DAILY_TIDES* out);
ERRORCODE tc_DailyCurrentsByPortName(BPTABLE* table, const char* name, UT_DATE date, DAILY_CURRENTS* out);

// ---- Admiralty stations (tc_ba_load) ----
// The working record of an Admiralty tide station (standard port, or a secondary port's own
// differences and then its standard port). Missing values stay tc_MissingValue().
typedef struct tag_BaTideData {
  BPTABLE* table;
  const struct tag_BaTideParam* parameters;
  UINT16 flags;                // bit 0 mean level table, bits 1-12 monthly rows, bit 13 monthly heights
  SLONG meridian;              // seconds
  FLOAT phase[12][4];          // degrees, constituents 1-4; row m - 1 for month m, row 0 the constant
  FLOAT amplitude[12][4];      // metres
  FLOAT phase5[12];
  FLOAT amplitude5[12];
  FLOAT phase6[12];
  FLOAT amplitude6[12];
  FLOAT mean_level[10];        // metres
  FLOAT monthly[12];           // metres
  FLOAT levels[4];             // metres
  SINT reference_kind;
  SINT own_kind;
  FLOAT port_time[4];          // seconds: standard-port times (values 1, 3, 5, 7)
  FLOAT time_difference[4];    // seconds (values 2, 4, 6, 8)
  FLOAT height_difference[4];  // metres
  FLOAT further[12];
} BA_TIDE_DATA;

// A tidal stream station: 13 groups for the hours -6 .. +6 about high water at its reference port.
typedef struct tag_BaStreamData {
  BPTABLE* table;
  SINT meridian_word;
  FLOAT group[13][5];          // hour, direction (degrees), spring rate, second value, neap rate
} BA_STREAM_DATA;

// The parameters of one date (heights in millimetres, phases in turns).
typedef struct tag_BaTideParam {
  SINT16 mean_level;
  SINT16 monthly_height;
  fixed phase[6];
  SINT16 amplitude[6];
  SLONG meridian;
  SLONG local_offset;   // seconds: LocalTimeOffset - meridian, whole (zones 9 hours and more apart)
} BA_TIDE_PARAM;

BA_TIDE_DATA* tc_InitBATideStruct(BA_TIDE_DATA* record, BPTABLE* table);
ERRORCODE tc_BATideDataLoad(BA_TIDE_DATA* record, SINT item, UINT32 offset, UINT32 referenceOffset, SINT length,
                            U32* kind);
ERRORCODE tc_BAExtraTideDataLoad(BA_TIDE_DATA* record, const UC_BUFFER* block, SINT length);
ERRORCODE tc_BACurrentDataLoad(BA_TIDE_DATA* tide, BA_STREAM_DATA* stream, SINT item, UINT32 offset,
                               SINT referenceType, UINT32 referenceOffset, SINT length, U32* kind);
ERRORCODE tc_GetTideParamByDate(BA_TIDE_DATA* record, UT_DATE date, UT_TIME time, BA_TIDE_PARAM* out);

// ---- Admiralty standard-port heights (tc_ba_tide); times are prediction times ----
S32 ba_compute_primary_tide(const BA_TIDE_PARAM* block, U32 t);
void ba_compute_primary_tide_array(const BA_TIDE_PARAM* block, U32 start, U32 step, U32 n, S32* out);
void ba_next_primary_tide(TIDE_EVENT* out, const BA_TIDE_PARAM* block, U32 t0);
// On the caller's clock value L (prediction time L - local_offset - 2000-01-01): n heights from L
// every `step` seconds (Time the clock value, Type RISING above the previous value, else FALLING,
// the first taking the second's), in batches of 256 through `buffer`; and the next n high or low
// waters (each searched from 3 hours after the one before), their height also for NOTIDE.
ERRORCODE TC_ba_compute_primary_tide_array(const BA_TIDE_PARAM* block, S64 L, U32 step, U32 n, TIDE* out,
                                           S32* buffer);
ERRORCODE TC_ba_next_primary_tides(const BA_TIDE_PARAM* block, S64 L, TIDE* out, U32 n);
// On the caller's clock (universal time + LocalTimeOffset), as the harmonic tables. primary: 1 a
// standard port, 0 a secondary port (its standard port loaded with its differences).
ERRORCODE tc_BATide(BA_TIDE_DATA* station, SINT primary, UT_DATE date, UT_TIME time, TIDE* out);
ERRORCODE tc_BATides(BA_TIDE_DATA* station, SINT primary, UT_DATE date, UT_TIME time, SINT hours, U16 step,
                     TIDE* out);
ERRORCODE tc_BADailyTides(BA_TIDE_DATA* station, SINT primary, UT_DATE date, DAILY_TIDES* out);

// ---- Admiralty secondary ports (tc_ba_secondary) ----
constexpr ERRORCODE TC_ERR_INTERVAL = 0x00010018u;   // an event's time of day outside every interval

// A high or low water on the caller's clock (seconds), height in metres.
typedef struct tag_BaEvent {
  S32 kind;        // HIGH_TIDE, LOW_TIDE or NOTIDE
  S64 at;
  double height;
} BA_EVENT;

// The standard port's next high or low water after `from`, and its height at `at`.
ERRORCODE tc_BANextEvent(const BA_TIDE_DATA* station, const BA_TIDE_PARAM* block, S64 from, BA_EVENT* out);
ERRORCODE tc_BAHeightAt(const BA_TIDE_DATA* station, const BA_TIDE_PARAM* block, S64 at, double* metres);
// The standard port's events around `at`: previous P (before it; NOTIDE when none is found within
// 24 hours) and next N (at or after it).
ERRORCODE tc_GetBABigEvents(const BA_TIDE_DATA* station, const BA_TIDE_PARAM* block, S64 at, BA_EVENT* previous,
                            BA_EVENT* next);
// Completes dHWN/dLWN from the spring differences when only those are given; an event whose kind
// lacks its two height differences becomes NOTIDE.
void tc_SetBASecHeight(BA_EVENT* event, BA_TIDE_DATA* station);
// The time difference by the time of day of the event (midnight: the requested day's start).
ERRORCODE tc_GetBASecWaterTime(const BA_TIDE_DATA* station, S64 midnight, BA_EVENT* event);
// A standard event made the secondary port's: time and height differences, seasonal corrections.
ERRORCODE tc_GetBABigSec(const BA_TIDE_DATA* station, UT_DATE date, S64 midnight, BA_EVENT* event);
ERRORCODE tc_BASecondaryTide(BA_TIDE_DATA* station, UT_DATE date, UT_TIME time, TIDE* out);
// A standard port's day (times of day about the date: negative before it, past 24 hours after it)
// made the secondary port's in place; events leaving the date become NOTIDE.
ERRORCODE tc_BASecondaryDailyTides(BA_TIDE_DATA* station, UT_DATE date, DAILY_TIDES* inout);
// At most hours x 20 / step values (the count callers size the series for).
ERRORCODE tc_BASecondaryTides(BA_TIDE_DATA* station, UT_DATE date, UT_TIME time, SINT hours, U16 step, TIDE* out);

// ---- Admiralty tidal streams and the spring-neap cycle (tc_ba_stream) ----
constexpr ERRORCODE TC_FLAT_STREAM = 0x10010021u;   // all thirteen spring rates equal
constexpr ERRORCODE TC_SAME_HOURS = 0x1001001Fu;    // the four event hours are not distinct

// ceiling((first - second) / 86400).
ERRORCODE ddays(S64 first, S64 second, S64* days);
// The mean level at `at` (caller's clock) from the table: age of the tide (days), the level more
// than a week from springs, the levels 0 to 7 days from springs.
ERRORCODE tc_BA_Mean_Level(const BPTABLE* table, S64 at, const FLOAT table10[10], FLOAT* out);
// Up to three high waters of the standard port on the date (caller's clock seconds); none:
// 0x10010017.
ERRORCODE tc_GetHWTides(BA_TIDE_DATA* tide, UT_DATE date, SINT* count, S64 out[3]);
ERRORCODE tc_CheckBACurrent(const BA_STREAM_DATA* stream);
// The spring-neap weight P = n / (n + p) and the kind of the next moon phase.
ERRORCODE tc_DaySpringNeapRatio(const BA_STREAM_DATA* stream, S64 at, SINT* kind, FLOAT* P);
void tc_BADayCurrent(const BA_STREAM_DATA* stream, S32 hour, SINT kind, FLOAT P, CURRENT* out);
// The hours of the first slack, first maximum, second slack, second maximum.
ERRORCODE tc_FindBACurrentOffsets(const BA_STREAM_DATA* stream, SINT kind, FLOAT P, S32 hours[4]);
ERRORCODE tc_BACurrent(BA_TIDE_DATA* tide, BA_STREAM_DATA* stream, UT_DATE date, UT_TIME time, CURRENT* out);
ERRORCODE tc_BACurrents(BA_TIDE_DATA* tide, BA_STREAM_DATA* stream, UT_DATE date, UT_TIME time, SINT hours,
                        U16 step, CURRENT* out);
ERRORCODE tc_BADailyCurrents(BA_TIDE_DATA* tide, BA_STREAM_DATA* stream, UT_DATE date, DAILY_CURRENTS* out);

// The Admiralty predictors (kinds 0x20, 0x80, 0x90): the public functions reach them for those
// kinds.
// ask: 0 one value, 1 a series, 2 the day's table.
ERRORCODE tc_BATideByPortCode(BPTABLE* table, SINT item, UINT32 offset, U32 kind, UINT32 referenceOffset,
                              SINT length, SINT ask, UT_DATE date, UT_TIME time, SINT hours, U32 step, TIDE* out,
                              DAILY_TIDES* daily);
ERRORCODE tc_BACurrentByPortCode(BPTABLE* table, SINT item, UINT32 offset, U32 kind, SINT referenceType,
                                 UINT32 referenceOffset, SINT length, SINT ask, UT_DATE date, UT_TIME time,
                                 SINT hours, U32 step, CURRENT* out, DAILY_CURRENTS* daily);
