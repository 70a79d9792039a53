// NMEA 0183 output on the external port (see t_nmea_output.h).

#include "instruments/nmea/t_nmea_output.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "instruments/instruments_seams.h"
#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "engine/engine_types.h"
#include "engine/nv/nv_math.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "instruments/nmea/t_nmea_receive.h"
#include "gfx/text/u_wstring.h"

namespace {

// Turns the unit's stored values into NMEA text and hands it to the UART, one set of sentences per
// cycle. T_NMEA_vHandleTransmit has s_vFill read the database into a local NMEA_OUT_DATA and
// passes that snapshot to the sentence functions. Those check their own enable flags and send a
// form with empty fields when the values are not valid; GGA also fetches a few optional items
// itself. The text goes out through s_vSend, which adds the checksum. Between cycles only s_nState
// is kept, the step of the rotation.
constexpr U8 OUTPUT_CHANNEL = 2;


const char* const s_aNmeaTalkerId[2] = {"IN", "GP"};
// Runs from 0 to 3 and is advanced after each cycle, whether or not anything was sent.
int s_nState = 0;

// A talker id other than NMEA_TALKER_ID_GP falls back to "IN", so the index stays inside the
// table.
const char* s_pcTalker() { return s_aNmeaTalkerId[T_NMEA_eTalkerId() == NMEA_TALKER_ID_GP ? 1 : 0]; }

// Formats one sentence ("$..*" without its check digits), finishes it with the checksum and
// CR LF and queues it on the output channel. A text that does not fit is not sent.
__attribute__((format(printf, 1, 2))) void s_vSend(const char* pcFormat, ...) {
  char acText[400];
  va_list args;
  va_start(args, pcFormat);
  // The six bytes held back leave room for two check digits, CR, LF and the terminator. vsnprintf
  // returns the length it wanted to write, so n at or above the limit means the text was cut. A
  // format that does not end in "*" is dropped as well, because the two placeholders must stand
  // right behind it.
  const int n = vsnprintf(acText, sizeof(acText) - 6, pcFormat, args);
  va_end(args);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof(acText) - 6 || acText[n - 1] != '*') return;
  acText[n] = 'X';
  acText[n + 1] = 'X';
  acText[n + 2] = '\0';
  T_NMEA_u8AppendChecksum(acText, sizeof(acText));
  INSTRUMENTS_SEAM(U_UART_bTransmitData)(OUTPUT_CHANNEL, acText, static_cast<int>(strlen(acText)));
}

// Succeeds when the item can be fetched and, with bNeedValid, is also flagged valid; without it a
// value whose valid flag is off is still taken. The array reference makes the compiler accept
// four-letter literals but not shorter or longer ones. The two functions below keep the same rule.
bool s_bU32(const char (&id)[5], U32* pu32, bool bNeedValid) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID(id), pu32, &bValid, nullptr) && (!bNeedValid || bValid);
}
bool s_bS32(const char (&id)[5], S32* ps32, bool bNeedValid) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(FCID(id), ps32, &bValid, nullptr) && (!bNeedValid || bValid);
}
bool s_bFloat(const char (&id)[5], float* pf, bool bNeedValid) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchFloat(FCID(id), pf, &bValid, nullptr) && (!bNeedValid || bValid);
}
// Gives 0.0 when the item cannot be fetched and does not look at its valid flag.
float s_fItem(const char (&id)[5]) {
  float f = 0.0f;
  return s_bFloat(id, &f, false) ? f : 0.0f;
}

// The snapshot keeps the database's internal units; conversion happens while a sentence is being
// formatted.
double s_dMetres(float f) { return dConvertFromInternal(f, D_DEPTH, U_METRES); }
double s_dNautMiles(float f) { return dConvertFromInternal(f, D_DISTANCE, U_NAUT_MILES); }
double s_dKnots(float f) { return dConvertFromInternal(f, D_SPEED, U_KNOTS); }
// Variation counts east as positive. The added 360 keeps small headings from going negative: 5
// true with 10 east gives 355.
double s_dMagnetic(float fTrue, float fVariation) { return fmod(static_cast<double>(fTrue) - fVariation + 360.0, 360.0); }

// A failed conversion to degrees returns before pcText is touched, so the caller has to supply its
// own fallback text.
bool s_bFormatMercator(const POINT& point, char* pcText, size_t size) {
  POSITION position{};
  if (ENG_bIsError(nv_MeterToDegr(&point, &position))) return false;
  return T_NMEA_bFormatPosition(position.lat, position.lon, pcText, size);
}

// A waypoint name as a sentence field: at most twelve characters, each one that would end or
// shift a field (",", "*", "$", "!", "\", "^", "~") or is not printable replaced by a blank.
void s_vCopyName(U32 u32Slot, char (&acName)[NMEA_OUT_NAME_SIZE]) {
  memset(acName, 0, sizeof(acName));
  INSTRUMENTS_SEAM(T_NAV_vCopyWaypointName)(u32Slot, acName, sizeof(acName));
  acName[NMEA_OUT_NAME_SIZE - 1] = '\0';
  for (char& c : acName) {
    if (c == '\0') break;
    const unsigned char u = static_cast<unsigned char>(c);
    // A name "A,B" goes out as "A B"; left in, the comma would push every later field one place
    // on.
    if (u < 0x20 || u > 0x7E || strchr(",*$!\\^~", c) != nullptr) c = ' ';
  }
}

// Sets bGPSValid as its last step, so any earlier return leaves the GPS part marked as not valid.
// Fix, position, time, heading and speed must be valid, and the fix must not be 0; the two zone
// settings only have to be present.
void s_vFillGps(NMEA_OUT_DATA* d) {
  S32 s32Zone = 0;
  U32 u32Dst = 0;
  U32 u32Fix = 0;
  S32 s32Lat = 0;
  S32 s32Lon = 0;
  U32 u32Time = 0;
  const bool bValid = s_bU32("SDST", &u32Dst, false) && s_bS32("SLTZ", &s32Zone, false) &&
                      s_bU32("IPFI", &u32Fix, true) && u32Fix != 0 && s_bS32("ILAT", &s32Lat, true) &&
                      s_bS32("ILON", &s32Lon, true) &&
                      s_bFormatMercator(POINT{s32Lon, s32Lat}, d->sPosition, sizeof(d->sPosition)) &&
                      s_bU32("IDTM", &u32Time, true) && s_bFloat("IHDG", &d->fHeading, true) &&
                      s_bFloat("ISPD", &d->fSpeed, true);
  // Stays 0 when the chain above stopped before the fix was read.
  d->nFixIndicator = u32Fix;
  if (!bValid) return;
  const time_t t = static_cast<time_t>(u32Time);
  struct tm parts {};
  if (localtime_r(&t, &parts) == nullptr) return;
  // Folds a number into two digits, so each text is six digits and a comma and fits its eight
  // bytes. A tm_year of 124 stands for 2024 and gives 24.
  auto two = [](int n) { return static_cast<unsigned>(n < 0 ? -n : n) % 100u; };
  snprintf(d->sTime, sizeof(d->sTime), "%02u%02u%02u,", two(parts.tm_hour), two(parts.tm_min), two(parts.tm_sec));
  snprintf(d->sDate, sizeof(d->sDate), "%02u%02u%02u,", two(parts.tm_mday), two(parts.tm_mon + 1), two(parts.tm_year));
  // Zones beyond a day are not zones; they are clamped so the text stays in its field.
  if (s32Zone < -24 * 60) s32Zone = -24 * 60;
  if (s32Zone > 24 * 60) s32Zone = 24 * 60;
  // In minutes: -300 with the flag set becomes -240. As the clamp comes first, the sum can reach
  // 1500.
  d->nLocalTimeZone = s32Zone + (u32Dst != 0 ? 60 : 0);
  d->bGPSValid = TRUE;
}

// bNavOutEnabled decides whether route sentences go out at all, bNavValid whether they carry
// values; enabled but not valid gives the empty forms. It reads bGPSValid, so s_vFillGps has to
// run before it.
void s_vFillNav(NMEA_OUT_DATA* d) {
  U32 u32Flag = 0;
  U32 u32Nip = 0;
  d->bNavOutEnabled = s_bU32("SNNE", &u32Flag, false) && u32Flag != 0 && s_bU32("INIP", &u32Nip, false) && u32Nip != 0;
  if (!d->bNavOutEnabled || !d->bGPSValid) return;
  U32 u32Orig = 0;
  U32 u32Dest = 0;
  U32 u32Ace = 0;
  U32 u32Ppd = 0;
  const bool bPresent = s_bU32("IOWP", &u32Orig, false) && s_bU32("IDWP", &u32Dest, false) &&
                        s_bFloat("ITRK", &d->fTRK, false) && s_bFloat("IXTE", &d->fXTE, false) &&
                        s_bFloat("IBRG", &d->fBRG, false) && s_bFloat("IDTG", &d->fDTG, false) &&
                        s_bFloat("IDCV", &d->fDCV, false) && s_bU32("IACE", &u32Ace, false) &&
                        s_bU32("IPPD", &u32Ppd, false);
  if (!bPresent) return;
  d->bACE = u32Ace != 0 ? TRUE : FALSE;
  d->bPPD = u32Ppd != 0 ? TRUE : FALSE;
  // s_vCopyName would turn characters outside printable ASCII into blanks, so with a Unicode
  // language fixed names take the place of the waypoint names.
  if (U_WSTRING_bIsUnicodeLanguage()) {
    snprintf(d->sOrigName, sizeof(d->sOrigName), "PREV_WPT");
    snprintf(d->sDestName, sizeof(d->sDestName), "NEXT_WPT");
  } else {
    s_vCopyName(u32Orig, d->sOrigName);
    s_vCopyName(u32Dest, d->sDestName);
  }
  POINT dest{};
  INSTRUMENTS_SEAM(T_NAV_vCopyWaypointPoint)(u32Dest, &dest);
  // Four commas stand for latitude, hemisphere, longitude and hemisphere left empty, which keeps
  // the fields behind them in place.
  if (!s_bFormatMercator(dest, d->sDestPosition, sizeof(d->sDestPosition))) snprintf(d->sDestPosition, sizeof(d->sDestPosition), ",,,,");
  d->bNavValid = TRUE;
}

// Clearing the snapshot first sets all flags to FALSE, so returning early with the main switch off
// silences every sentence function.
void s_vFill(NMEA_OUT_DATA* d) {
  memset(d, 0, sizeof(*d));
  // Position, time and date texts carry their own closing comma, which is why the formats put none
  // after them.
  snprintf(d->sPosition, sizeof(d->sPosition), ",");
  snprintf(d->sTime, sizeof(d->sTime), ",");
  snprintf(d->sDate, sizeof(d->sDate), ",");
  U32 u32Flag = 0;
  d->bNMEAOutEnabled = s_bU32("SNOE", &u32Flag, false) && u32Flag != 0;
  if (!d->bNMEAOutEnabled) return;
  d->bGPSOutEnabled = s_bU32("SNGE", &u32Flag, false) && u32Flag != 0;
  d->fMagneticVariation = s_fItem("IMGV");
  d->fHeadingTrue = s_fItem("IHDC");
  d->fMagneticSensorHeading = s_fItem("IHDM");
  if (d->bGPSOutEnabled) {
    s_vFillGps(d);
    // The position may already be filled when a later item failed, so the texts are put back to
    // their empty form.
    if (!d->bGPSValid) {
      snprintf(d->sPosition, sizeof(d->sPosition), ",");
      snprintf(d->sTime, sizeof(d->sTime), ",");
      snprintf(d->sDate, sizeof(d->sDate), ",");
    }
  }
  s_vFillNav(d);
  d->bDepthValid = s_bFloat("IDEP", &d->fDepth, true) && s_bFloat("YDPO", &d->fDepthOffset, false);
  d->bTempValid = s_bFloat("ITMP", &d->fTemp, true);
}

void s_vDPT(const NMEA_OUT_DATA* d) {
  if (!d->bNMEAOutEnabled) return;
  if (d->bDepthValid) {
    // The offset is taken off the first field and sent alone in the second, so their sum is the
    // stored depth: 10.0 with an offset of 0.5 goes out as 9.5 and 0.5.
    s_vSend("$%sDPT,%3.1f,%3.1f*", s_pcTalker(), s_dMetres(d->fDepth) - s_dMetres(d->fDepthOffset),
            s_dMetres(d->fDepthOffset));
  } else {
    s_vSend("$%sDPT,,*", s_pcTalker());
  }
}

void s_vHDG(const NMEA_OUT_DATA* d) {
  if (!d->bGPSOutEnabled) return;
  if (d->bGPSValid) {
    // Deviation and its letter are the ones the parser kept from received HDG sentences.
    const char cDirection = T_NMEA_cMagDevDirection() == 'W' ? 'W' : 'E';
    // Variation is sent as a size and a letter, so -3.5 becomes "3.5,W".
    s_vSend("$%sHDG,%3.1f,%3.1f,%c,%3.1f,%c*", s_pcTalker(), d->fMagneticSensorHeading, T_NMEA_fMagDeviation(),
            cDirection, fabs(d->fMagneticVariation), d->fMagneticVariation < 0 ? 'W' : 'E');
  } else {
    s_vSend("$%sHDG,,,V,,V*", s_pcTalker());
  }
}

void s_vHDT(const NMEA_OUT_DATA* d) {
  if (!d->bGPSOutEnabled) return;
  if (d->bGPSValid) {
    s_vSend("$%sHDT,%3.1f,T*", s_pcTalker(), d->fHeadingTrue);
  } else {
    s_vSend("$%sHDT,,T*", s_pcTalker());
  }
}

void s_vGLL(const NMEA_OUT_DATA* d) {
  if (!d->bGPSOutEnabled) return;
  if (d->bGPSValid) {
    s_vSend("$%sGLL,%s%sA*", s_pcTalker(), d->sPosition, d->sTime);
  } else {
    s_vSend("$%sGLL,,,,,,V*", s_pcTalker());
  }
}

void s_vVTG(const NMEA_OUT_DATA* d) {
  if (!d->bGPSOutEnabled) return;
  if (d->bGPSValid) {
    s_vSend("$%sVTG,%3.1f,T,%3.1f,M,%3.1f,N,%3.1f,K*", s_pcTalker(), d->fHeading,
            s_dMagnetic(d->fHeading, d->fMagneticVariation), s_dKnots(d->fSpeed),
            dConvertFromInternal(d->fSpeed, D_SPEED, U_KPH));
  } else {
    s_vSend("$%sVTG,,T,,M,,N,,K*", s_pcTalker());
  }
}

void s_vMTW(const NMEA_OUT_DATA* d) {
  if (!d->bNMEAOutEnabled) return;
  if (d->bTempValid) {
    s_vSend("$%sMTW,%3.1f,C*", s_pcTalker(), dConvertFromInternal(d->fTemp, D_TEMPERATURE, U_CELSIUS));
  } else {
    s_vSend("$%sMTW,,*", s_pcTalker());
  }
}

void s_vRMC(const NMEA_OUT_DATA* d) {
  if (!d->bGPSOutEnabled) return;
  if (d->bGPSValid) {
    s_vSend("$%sRMC,%sA,%s%3.1f,%3.1f,%s%3.1f,%c*", s_pcTalker(), d->sTime, d->sPosition, s_dKnots(d->fSpeed),
            d->fHeading, d->sDate, fabs(d->fMagneticVariation), d->fMagneticVariation < 0 ? 'W' : 'E');
  } else {
    s_vSend("$%sRMC,,V,,,,,,,,,*", s_pcTalker());
  }
}

void s_vGGA(const NMEA_OUT_DATA* d) {
  if (!d->bGPSOutEnabled) return;
  if (!d->bGPSValid) {
    s_vSend("$%sGGA,,,,,,0,,,,,,,,*", s_pcTalker());
    return;
  }
  // An item that is missing or not valid leaves its text empty, and the commas of the format hold
  // its place.
  char acSats[16] = "";
  char acHdop[48] = "";
  char acAlt[48] = "";
  char acAge[48] = "";
  char acStation[16] = "";
  U32 u32 = 0;
  float f = 0.0f;
  if (s_bU32("ISAN", &u32, true)) snprintf(acSats, sizeof(acSats), "%02u", static_cast<unsigned>(u32 % 100));
  if (s_bFloat("IHDP", &f, true)) snprintf(acHdop, sizeof(acHdop), "%3.1f", f);
  if (s_bFloat("IALT", &f, true)) snprintf(acAlt, sizeof(acAlt), "%3.1f", f);
  float fAge = 0.0f;
  U32 u32Station = 0;
  // Fix 2 is the differential fix; age and station are sent together or not at all.
  if (d->nFixIndicator == 2 && s_bFloat("IDGA", &fAge, true) && s_bU32("IDGS", &u32Station, true)) {
    snprintf(acAge, sizeof(acAge), "%3.1f", fAge);
    snprintf(acStation, sizeof(acStation), "%04u", static_cast<unsigned>(u32Station % 10000));
  }
  // The lone comma passed as an argument yields two empty fields, those of the geoid separation
  // and its unit: "M,,," and then the age.
  s_vSend("$%sGGA,%s%s%d,%s,%s,%s,M,%s,%s,%s*", s_pcTalker(), d->sTime, d->sPosition,
          static_cast<int>(d->nFixIndicator % 10), acSats, acHdop, acAlt, ",", acAge, acStation);
}

void s_vZDA(const NMEA_OUT_DATA* d) {
  if (!d->bGPSOutEnabled) return;
  if (!d->bGPSValid) {
    s_vSend("$%sZDA,,,,,,*", s_pcTalker());
    return;
  }
  const S32 zone = d->nLocalTimeZone;
  const S32 magnitude = zone < 0 ? -zone : zone;
  // The date text is taken apart by character, so "050324," becomes "05,03,2024". The sign stands
  // once, before the hours: a zone of -330 gives "-05,30".
  s_vSend("$%sZDA,%s%c%c,%c%c,20%c%c,%s%02d,%02d*", s_pcTalker(), d->sTime, d->sDate[0], d->sDate[1], d->sDate[2],
          d->sDate[3], d->sDate[4], d->sDate[5], zone < 0 ? "-" : "", static_cast<int>(magnitude / 60),
          static_cast<int>(magnitude % 60));
}

}  // namespace

void T_NMEA_vTransmitBWR(NMEA_OUT_DATA* d) {
  if (!d->bNMEAOutEnabled || !d->bNavOutEnabled) return;
  if (d->bNavValid) {
    s_vSend("$%sBWR,%s%s%3.1f,T,%3.1f,M,%5.3f,N,%s*", s_pcTalker(), d->sTime, d->sDestPosition, d->fBRG,
            s_dMagnetic(d->fBRG, d->fMagneticVariation), s_dNautMiles(d->fDTG), d->sDestName);
  } else {
    s_vSend("$%sBWR,,,,,,,,,,,,*", s_pcTalker());
  }
}

void T_NMEA_vTransmitAPB(NMEA_OUT_DATA* d) {
  if (!d->bNMEAOutEnabled || !d->bNavOutEnabled) return;
  if (d->bNavValid) {
    // A negative cross-track error sends 'R', zero or positive 'L', and the size goes without a
    // sign. The bearing fills both the bearing to the destination and the heading to steer.
    s_vSend("$%sAPB,A,A,%5.3f,%c,N,%c,%c,%3.1f,T,%s,%3.1f,T,%3.1f,T*", s_pcTalker(), fabs(s_dNautMiles(d->fXTE)),
            d->fXTE < 0 ? 'R' : 'L', d->bACE ? 'A' : 'V', d->bPPD ? 'A' : 'V', d->fTRK, d->sDestName, d->fBRG, d->fBRG);
  } else {
    s_vSend("$%sAPB,A,V,,,,V,V,,,,,,,*", s_pcTalker());
  }
}

void T_NMEA_vTransmitRMB(NMEA_OUT_DATA* d) {
  if (!d->bNMEAOutEnabled || !d->bNavOutEnabled) return;
  if (d->bNavValid) {
    double dXte = fabs(s_dNautMiles(d->fXTE));
    // Both values are capped to keep their fields in range: 12.3 miles off track goes out as
    // 9.990.
    if (dXte > 9.99) dXte = 9.99;
    double dDtg = s_dNautMiles(d->fDTG);
    if (dDtg > 999.9) dDtg = 999.9;
    // The last letter joins the two arrival flags that APB sends separately; either one gives 'A'.
    s_vSend("$%sRMB,A,%5.3f,%c,%s,%s,%s%5.3f,%3.1f,%3.1f,%c*", s_pcTalker(), dXte, d->fXTE < 0 ? 'R' : 'L',
            d->sOrigName, d->sDestName, d->sDestPosition, dDtg, d->fBRG, s_dKnots(d->fDCV),
            d->bACE || d->bPPD ? 'A' : 'V');
  } else {
    s_vSend("$%sRMB,V,,,,,,,,,,,,V*", s_pcTalker());
  }
}

// Depth and the two headings go out in each cycle, the rest in turn. Steps 1 and 3 share the
// default case, so RMB and RMC come every second cycle, as do APB, BWR and MTW, while GLL, VTG,
// GGA and ZDA come every fourth.
void T_NMEA_vHandleTransmit(void) {
  NMEA_OUT_DATA d;
  s_vFill(&d);
  s_vDPT(&d);
  s_vHDG(&d);
  s_vHDT(&d);
  switch (s_nState) {
    case 0:
      T_NMEA_vTransmitAPB(&d);
      T_NMEA_vTransmitBWR(&d);
      s_vGLL(&d);
      s_vVTG(&d);
      s_vMTW(&d);
      break;
    case 2:
      T_NMEA_vTransmitAPB(&d);
      T_NMEA_vTransmitBWR(&d);
      s_vGGA(&d);
      s_vZDA(&d);
      s_vMTW(&d);
      break;
    default:
      T_NMEA_vTransmitRMB(&d);
      s_vRMC(&d);
      break;
  }
  s_nState = (s_nState + 1) % 4;
}

void T_NMEA_vResetOutput(void) { s_nState = 0; }
