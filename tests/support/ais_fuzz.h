// The AIS intake under fuzzing: the input is a sequence of lines (split at line ends), each a
// VDM sentence as the NMEA task hands it on (also read as an ABM and a BBM binary message), or
// "-N" to remove entry N; every line moves the receive time on. After each call the pool is
// checked: at most 150 targets, the used slots first, no two valid targets with one MMSI, every
// text terminated; and a binary message's fields in range and its bits within its payload. A
// broken rule aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fuzz_seeds.h"

void AIS_FUZZ_vRun(const uint8_t* data, size_t size);
// Seeds: every message type and part, fragments in and out of order, every refusal.
std::vector<FuzzSeed> AIS_FUZZ_Seeds(void);
