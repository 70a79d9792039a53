// Time helpers over POSIX timespec values: building a time from milliseconds, from hours and
// minutes or from a calendar date, reading, comparing, adding, subtracting, taking the absolute
// value, and setting the system clock through the host's command seam (never a shell).
#pragma once

#include <ctime>

#include "base/types.h"

BOOLEAN GTIME_bInitTime(struct timespec* pTime, S32 s32Milliseconds);
BOOLEAN GTIME_bMakeTime(struct timespec* pTime, S32 s32Hours, S32 s32Minutes, S32 s32Seconds, S32 s32Milliseconds);
// The date at 00:00:00 as UTC (bFromUTC) or local time; FALSE (the time untouched) when the
// conversion fails.
BOOLEAN GTIME_bMakeDate(struct timespec* pTime, S32 s32Year, S32 s32Month, S32 s32Day, BOOLEAN bFromUTC);
BOOLEAN GTIME_bGetTime(struct timespec* pTime);
// 1 when A is later, -1 when earlier, 0 when equal.
S32 GTIME_nCompareTime(const struct timespec* pA, const struct timespec* pB);
BOOLEAN GTIME_bAddTime(const struct timespec* pA, const struct timespec* pB, struct timespec* pSum);
BOOLEAN GTIME_bSubTime(const struct timespec* pA, const struct timespec* pB, struct timespec* pDifference);
BOOLEAN GTIME_bAbsTime(struct timespec* pTime);
// Runs "date -u -s <24-character date text>" through the command seam; TRUE exactly when it
// reports exit status 0.
BOOLEAN GTIME_bSetTime(const struct timespec* pTime);
// Runs "ntpdate -s -u <server>" through the command seam after checking the name (1 to 253
// letters, digits, "-" and "."; anything else logs "GTIME: bad time server name" and runs
// nothing); TRUE exactly when the seam reports exit status 0.
BOOLEAN GTIME_bSetTimeWithNtpServer(const char* pcServer);
// The command runner is HOST_CMD_iRun through NAV_SEAMS (nav/nav_seams.h).
