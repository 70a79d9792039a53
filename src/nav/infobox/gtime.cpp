// Time helpers over timespec values, and the clock setters through the host's command seam.
#include "nav/infobox/gtime.h"

#include <cstdio>
#include <cstring>

#include "board/host/hostcmd.h"
#include "core/service/log_me.h"
#include "nav/nav_seams.h"

namespace {

// Builds and combines timespec values with integer arithmetic, and changes the system clock by
// handing argument lists to s_iRun, the one place that reaches the host command seam.
// GTIME_bSubTime relies on GTIME_nCompareTime for the sign of its result, and GTIME_bAbsTime
// expects both fields to carry that sign. Sums and differences are built in a local and stored
// last, so the output may be one of the inputs. No state is kept between calls.
constexpr long NS_PER_S = 1000000000L;

int s_iRun(const char* const argv[]) { return NAV_SEAM(HOST_CMD_iRun)(argv); }

// 1 to 253 characters of letters, digits, "-" and ".".
bool s_bServerNameOk(const char* pcName) {
  if (pcName == nullptr) return false;
  size_t n = 0;
  // The bound lets n reach 254, so an overlong name is told apart from a full one. With 253 good
  // characters the terminator at index 253 stops the loop and the name passes; with 254 the loop
  // ends at n = 254 and the final range test rejects it.
  for (; n <= 253 && pcName[n] != 0; n++) {
    const char c = pcName[n];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return false;
  }
  return n >= 1 && n <= 253;
}

}  // namespace

BOOLEAN GTIME_bInitTime(struct timespec* pTime, S32 s32Milliseconds) {
  // Division and remainder both truncate toward zero, so the two fields share a sign: -1500 gives
  // -1 s and -500000000 ns.
  pTime->tv_sec = s32Milliseconds / 1000;
  pTime->tv_nsec = static_cast<long>(s32Milliseconds % 1000) * 1000000L;
  return TRUE;
}

BOOLEAN GTIME_bMakeTime(struct timespec* pTime, S32 s32Hours, S32 s32Minutes, S32 s32Seconds, S32 s32Milliseconds) {
  // Widening to time_t comes before the multiplication, so large hour counts are not multiplied in
  // S32. The parts are not range-checked and simply add up: 1 h, 2 min, 3 s, 4500 ms gives 3727 s
  // and 500000000 ns.
  pTime->tv_sec = static_cast<time_t>(s32Seconds) + 60 * static_cast<time_t>(s32Minutes) +
                  3600 * static_cast<time_t>(s32Hours) + s32Milliseconds / 1000;
  pTime->tv_nsec = static_cast<long>(s32Milliseconds % 1000) * 1000000L;
  return TRUE;
}

BOOLEAN GTIME_bMakeDate(struct timespec* pTime, S32 s32Year, S32 s32Month, S32 s32Day, BOOLEAN bFromUTC) {
  struct tm tm = {};
  // struct tm counts years from 1900 and months from 0. Out-of-range days roll over instead of
  // failing, so 30 February 2023 becomes 2 March.
  tm.tm_year = s32Year - 1900;
  tm.tm_mon = s32Month - 1;
  tm.tm_mday = s32Day;
  tm.tm_isdst = 0;
  const time_t t = bFromUTC ? timegm(&tm) : mktime(&tm);
  if (t == static_cast<time_t>(-1)) return FALSE;
  pTime->tv_sec = t;
  pTime->tv_nsec = 0;
  return TRUE;
}

BOOLEAN GTIME_bGetTime(struct timespec* pTime) { return clock_gettime(CLOCK_REALTIME, pTime) == 0 ? TRUE : FALSE; }

S32 GTIME_nCompareTime(const struct timespec* pA, const struct timespec* pB) {
  if (pA->tv_sec != pB->tv_sec) return pA->tv_sec > pB->tv_sec ? 1 : -1;
  if (pA->tv_nsec != pB->tv_nsec) return pA->tv_nsec > pB->tv_nsec ? 1 : -1;
  return 0;
}

BOOLEAN GTIME_bAddTime(const struct timespec* pA, const struct timespec* pB, struct timespec* pSum) {
  struct timespec s;
  s.tv_sec = pA->tv_sec + pB->tv_sec;
  s.tv_nsec = pA->tv_nsec + pB->tv_nsec;
  // One carry is enough when both inputs hold less than a second of nanoseconds, as their sum then
  // stays below two seconds.
  if (s.tv_nsec >= NS_PER_S) {
    s.tv_sec += 1;
    s.tv_nsec -= NS_PER_S;
  }
  *pSum = s;
  return TRUE;
}

BOOLEAN GTIME_bSubTime(const struct timespec* pA, const struct timespec* pB, struct timespec* pDifference) {
  // The order is settled first because the borrow goes in opposite directions. 2.2 s - 1.5 s gives
  // 1 s and -300000000 ns, corrected to 0 s and 700000000 ns. 1.5 s - 3.2 s gives -2 s and
  // 300000000 ns, corrected to -1 s and -700000000 ns.
  const bool bEarlier = GTIME_nCompareTime(pA, pB) < 0;
  struct timespec d;
  d.tv_sec = pA->tv_sec - pB->tv_sec;
  d.tv_nsec = pA->tv_nsec - pB->tv_nsec;
  if (!bEarlier && d.tv_nsec < 0) {
    d.tv_sec -= 1;
    d.tv_nsec += NS_PER_S;
  } else if (bEarlier && d.tv_nsec > 0) {
    d.tv_sec += 1;
    d.tv_nsec -= NS_PER_S;
  }
  *pDifference = d;
  return TRUE;
}

BOOLEAN GTIME_bAbsTime(struct timespec* pTime) {
  if (pTime->tv_sec < 0) pTime->tv_sec = -pTime->tv_sec;
  if (pTime->tv_nsec < 0) pTime->tv_nsec = -pTime->tv_nsec;
  return TRUE;
}

BOOLEAN GTIME_bSetTime(const struct timespec* pTime) {
  const time_t t = pTime->tv_sec;
  struct tm tm = {};
  char acDate[64] = {};
  if (gmtime_r(&t, &tm) == nullptr || asctime_r(&tm, acDate) == nullptr) {
    log_me("GTIME: the time cannot be written as a date");
    return FALSE;
  }
  const size_t n = strnlen(acDate, sizeof acDate);
  // asctime_r ends its text with a newline, which must not become part of the command argument.
  if (n > 0 && acDate[n - 1] == '\n') acDate[n - 1] = 0;
  // The date text contains spaces but stays a single argument. It is UTC, hence "-u", and carries
  // whole seconds only, so tv_nsec is ignored.
  const char* const argv[] = {"date", "-u", "-s", acDate, nullptr};
  const int status = s_iRun(argv);
  if (status != 0) {
    log_me("GTIME: setting the clock failed (status %d)", status);
    return FALSE;
  }
  return TRUE;
}

BOOLEAN GTIME_bSetTimeWithNtpServer(const char* pcServer) {
  if (!s_bServerNameOk(pcServer)) {
    log_me("GTIME: bad time server name");
    return FALSE;
  }
  const char* const argv[] = {"ntpdate", "-s", "-u", pcServer, nullptr};
  const int status = s_iRun(argv);
  log_me("Return value = %d", status);
  return status == 0 ? TRUE : FALSE;
}
