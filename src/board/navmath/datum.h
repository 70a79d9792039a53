// Datum shift: latitude/longitude between WGS 84 and a local datum by the standard Molodensky
// transformation (height 0), with the shift parameters of NIMA TR 8350.2 Appendix B for the 30
// datums that have a row; the others convert with zero shifts (longitude normalised only).
#pragma once

#include "base/types.h"

// The selectable datums; the number is what settings store.
enum DATUM_PLANE : U32 {
  // Conversions hand the input back untouched for this value, without normalising the longitude.
  DATUM_WGS_84 = 0,
  DATUM_Chatham_1971 = 1,
  DATUM_European_1950_mean = 2,
  DATUM_European_1979_mean = 3,
  DATUM_Ireland_1965 = 4,
  DATUM_Ordnance_Survey_of_Great_Britain_36 = 5,
  DATUM_Rome_1940 = 6,
  DATUM_Australian_Geodetic_1966 = 7,
  DATUM_Australian_Geodetic_1984 = 8,
  DATUM_Swiss_CH_1903 = 9,
  DATUM_Bermuda_1957 = 10,
  DATUM_Cape_Canaveral_Mean = 11,
  DATUM_Geodetic_Datum_1949 = 12,
  DATUM_LC_5_Astro = 13,
  DATUM_North_American_1927_Alaska = 14,
  DATUM_North_American_1927_Bahamas = 15,
  DATUM_North_American_1927_Canada_Mean = 16,
  DATUM_North_American_1927_Canal_Zone = 17,
  DATUM_North_American_1927_Carribean = 18,
  DATUM_North_American_1927_Central_America = 19,
  DATUM_North_American_1927_Cuba = 20,
  DATUM_North_American_1927_Greenland = 21,
  DATUM_North_American_1927_Mean = 22,
  DATUM_North_American_1927_Mexico = 23,
  DATUM_North_American_1927_San_Salvador = 24,
  DATUM_North_American_1983 = 25,
  DATUM_Old_Hawaiian_Mean = 26,
  DATUM_Puerto_Rico = 27,
  DATUM_South_American_1969_Mean = 28,
  DATUM_Tokyo_Mean = 29,
  // The first number without a row. From here to DATUM_Zanderij the lookup ends at the terminator
  // and the shifts are zero, so a custom datum has no parameters of its own in the table.
  DATUM_Custom_Datum = 30,
  DATUM_AFG = 31,
  DATUM_ARC_1950_mean = 32,
  DATUM_ARC_1960_mean = 33,
  DATUM_Adindan = 34,
  DATUM_Ain_El_Abd_1970 = 35,
  DATUM_Alaska_Canada_NAD27 = 36,
  DATUM_Anna_1_Astro_1965 = 37,
  DATUM_Ascension_Island_58 = 38,
  DATUM_Astro_B4_Sor_Atoll = 39,
  DATUM_Astro_Beacon_E = 40,
  DATUM_Astro_Pos_71_4 = 41,
  DATUM_Astronomic_Stn_52 = 42,
  DATUM_Bellevue_IGN = 43,
  DATUM_Bogota_Observatory = 44,
  DATUM_Bukit_Rimpah = 45,
  DATUM_Camp_Area_Astro = 46,
  DATUM_Campo_Inchauspe = 47,
  DATUM_Canton_Island_1966 = 48,
  DATUM_Cape = 49,
  DATUM_Carthage = 50,
  DATUM_Chua_Astro = 51,
  DATUM_Corrego_Alegre = 52,
  DATUM_Corrego_Alegre_Provisional = 53,
  DATUM_Cyprus = 54,
  DATUM_DOS_1968 = 55,
  DATUM_Djakarta_Batavia = 56,
  DATUM_Easter_lsland_1967 = 57,
  DATUM_Egypt = 58,
  DATUM_European_1950 = 59,
  DATUM_Finnish_Nautical_Chart = 60,
  DATUM_GUX_1_Astro = 61,
  DATUM_Gandajika_Base = 62,
  // Treated like WGS 84, as are DATUM_Montjong_Lowe and DATUM_Sierra_Leone_1960: the conversion
  // returns before any lookup.
  DATUM_Ghana = 63,
  DATUM_Guam_1963 = 64,
  DATUM_Gunung_Segara = 65,
  DATUM_Gunung_Serindung_1962 = 66,
  DATUM_Herat_North = 67,
  DATUM_Hjorsey_1955 = 68,
  DATUM_Hong_Kong_1963 = 69,
  DATUM_Hu_Tzu_Shan = 70,
  DATUM_ISTS_073_Astro_69 = 71,
  DATUM_Indian = 72,
  DATUM_Iran = 73,
  DATUM_Johnston_Island_61 = 74,
  DATUM_Kandawala = 75,
  DATUM_Kerguelen_Island = 76,
  DATUM_Kertau_48 = 77,
  DATUM_La_Reunion = 78,
  DATUM_Liberia_1964 = 79,
  DATUM_Luzon = 80,
  DATUM_Mahe_1971 = 81,
  DATUM_Marco_Astro = 82,
  DATUM_Masirah_Is_Nahrwan = 83,
  DATUM_Massawa = 84,
  DATUM_Merchich = 85,
  DATUM_Midway_Astro_61 = 86,
  DATUM_Mindanao = 87,
  DATUM_Minna = 88,
  DATUM_Montjong_Lowe = 89,
  DATUM_Nahrwan = 90,
  DATUM_Naparima_BWI = 91,
  DATUM_Observatorio_1966 = 92,
  DATUM_Old_Egyptian = 93,
  DATUM_Old_Hawaiian_Kauai = 94,
  DATUM_Old_Hawaiian_Maui = 95,
  DATUM_Old_Hawaiian_Oahu = 96,
  DATUM_Oman = 97,
  DATUM_Pico_De_Las_Nieves = 98,
  DATUM_Pitcairn_Astro_67 = 99,
  DATUM_Provisional_South_American_1956_mean = 100,
  DATUM_Provisional_South_Chilean_1963 = 101,
  DATUM_Qornoq = 102,
  DATUM_Quatar_National = 103,
  DATUM_SE_Asia_Indian = 104,
  DATUM_SAD69_Brazil = 105,
  DATUM_Santa_Braz = 106,
  DATUM_Santo_DOS = 107,
  DATUM_Sapper_Hill_43 = 108,
  DATUM_Schwarzeck = 109,
  DATUM_Sicily = 110,
  DATUM_Sierra_Leone_1960 = 111,
  DATUM_South_Asia = 112,
  DATUM_Southwest_Base = 113,
  DATUM_Tananarive_Observatory_25 = 114,
  DATUM_Thai_Viet_Indian = 115,
  DATUM_Timbalai_1948 = 116,
  DATUM_Tristan_Astro_1968 = 117,
  DATUM_Unites_Arab_Emirates_Nahrwan = 118,
  DATUM_Viti_Levu_1916 = 119,
  DATUM_WGS_72 = 120,
  DATUM_Wake_Eniwetok_60 = 121,
  DATUM_Yacare = 122,
  // The row search uses this as its upper bound. A table row with a larger number would stop the
  // search for every datum not found before it, and its deltas would be used for them, so a datum
  // added after this one needs the bound moved.
  DATUM_Zanderij = 123,
  // Has to stay above the last datum: the search has no index check and relies on this row to
  // stop.
  NO_MORE_DATUMS = 124,
};

// Labels a table row. The formula takes the ellipsoid's shape from da and df instead, so changing
// a row's ellipsoid means changing both deltas too.
enum ELLIPSOID : U32 {
  _AIRY = 0,
  _MODIFIED_AIRY = 1,
  _AUSTRALIAN_NATIONAL = 2,
  _BESSEL_1841 = 3,
  _BESSEL_1841_NAMBIA = 4,
  _CLARKE_1866 = 5,
  _CLARKE_1880 = 6,
  _EVEREST_INDIA_1830 = 7,
  _EVEREST_INDIA_1956 = 8,
  _EVEREST_MALAYSIA_1948 = 9,
  _EVEREST_MALAYSIA_1969 = 10,
  _EVEREST_BRUNEI = 11,
  _EVEREST_PAKISTAN = 12,
  _FISCHER_1960 = 13,
  _MODIFIED_FISCHER_1960 = 14,
  _FISCHER_1968 = 15,
  _GRS_1967 = 16,
  _GRS_1980 = 17,
  _HELMERT_1906 = 18,
  _HOUGH = 19,
  _INTERNATIONAL = 20,
  _KRASSOVSKY = 21,
  _SOUTH_AMERICAN_1969 = 22,
  _WGS_60 = 23,
  _WGS_66 = 24,
  _WGS_72 = 25,
  _WGS_84 = 26,
};

// da = a(WGS 84) - a(local) in metres; df = (f(WGS 84) - f(local)) x 10^4; dx, dy, dz = the
// local datum's origin shift to WGS 84 in metres.
struct ELLIPSOID_DELTAS {
  // The scale of df matters when a row is entered: 0.11960023 for _AIRY stands for 0.000011960023,
  // which makes the local flattening 0.00335281 - 0.00001196 = 0.00334085, about 1/299.325.
  double da, df, dx, dy, dz;
};
struct GEODETIC_DATUM {
  // The key the lookup compares; the row's position is not used as an index, although the two
  // agree for 0 to 29.
  DATUM_PLANE datum;
  ELLIPSOID ellipsoid;
  ELLIPSOID_DELTAS deltas;
};
// Rows for datums 0 to 29 in order, then the terminator NO_MORE_DATUMS with zero deltas.
constexpr U32 DATUM_ROWS = 31;
// Constant, so conversions can read it from several threads without a lock.
extern const GEODETIC_DATUM GeodeticDatum[DATUM_ROWS];

// Holds its own copy of the deltas, so a caller can run the formula with values that are not in
// the table.
struct DATUM_INFO {
  ELLIPSOID_DELTAS deltas;
  const void* spec;  // not used
};
// The public conversions take degrees, so they scale to radians before filling this and set alt to
// 0. A direct caller of the formula has to do the same scaling.
struct GEODETIC_POSITION {
  double lat, lon, alt;  // radians, metres
};
// Added to a local position these give WGS 84; subtracted from a WGS 84 position they give the
// local one. The latitude and longitude conversions leave dh unused.
struct POSITION_DELTAS {
  double d_phi, d_lambda, dh;  // radians, metres
};

// Degrees in and out. The inputs are passed by value, so the output pointers may point at the
// caller's own input variables. Both outputs are written on every path and must not be null.
void WGS84_2_Datum(double WLatDeg, double WLonDeg, double* pLatDeg, double* pLonDeg, DATUM_PLANE dp);
// The datum comes first here but last in WGS84_2_Datum. An unscoped enum converts silently to
// double, so check the argument order when changing one call into the other.
void Datum_2_WGS84(DATUM_PLANE dp, double WLatDeg, double WLonDeg, double* pLatDeg, double* pLonDeg);
// The shift from the local datum to WGS 84 at pInput.
void datum_Molodensky(const DATUM_INFO* pDatum, const GEODETIC_POSITION* pInput, POSITION_DELTAS* pOutput);
