// Steps of the process task's per-ping road: which imaging pings take a single pass, and the
// fish of a ping.
#pragma once

#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"
#include "sonar/process/s_tvg.h"

// Beams 2-4 of the transducers that give a whole imaging column in one ping.
BOOLEAN T_N_PROCESS_bIsSinglePassImagingBeam(BEAM beam);

// Peak-noise limits above which no fish are searched ("SSN5", "SSN8", "SSN2", "SSN4").
typedef struct {
  U8 u8ZadiZACutOffThreshold50kHz;
  U8 u8ZadiZACutOffThreshold83kHz;
  U8 u8ZadiZACutOffThreshold200kHz;
  U8 u8ZadiZACutOffThreshold455kHz;
} FISH_CUTOFFS;

// The fish of a ping: a simulated ping's own list moved by the depth-offset shift; none for a
// real single-pass imaging ping or a ping whose peak noise reaches its beam's cut-off; else
// the echo scan.
void T_N_PROCESS_vFindFish(FISH_TARGET_LIST* pList, PING_DESCRIPTOR* pPing, S32 s32OffsetShift, WATER_TYPE eWaterType,
                           U8 u8FishSensitivity, const FISH_CUTOFFS* pCutOffs);
