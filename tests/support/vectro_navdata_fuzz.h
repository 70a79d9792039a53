// The input of fuzz_motor_navdata: byte 0 chooses one of the navigation-data rows of the motor's
// handler table (modulo their number), bytes 1-2 the item index of the request token, byte 3
// the link's state (bit 0 navigation allowed, bit 1 a route in travel, bit 2 a hold, bit 3 a
// navigation, bits 4-6 the remote id), the rest is the body: read through the row's descriptor
// (a track body enciphered first under the fuzz data key, as the motor sends it) into a store
// on a fresh board folder, with the recording doubles for every neighbour. After each message
// the store's invariants must hold, else the run aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

constexpr size_t VECTRO_NAVDATA_FUZZ_CONTROL = 4;

void VECTRO_NAVDATA_FUZZ_vSetUp(void);
void VECTRO_NAVDATA_FUZZ_vRun(const uint8_t* data, size_t size);
// FALSE when a count passes its capacity or a route names a slot without a waypoint.
bool VECTRO_NAVDATA_FUZZ_bInvariantsHold(void);
std::vector<FuzzSeed> VECTRO_NAVDATA_FUZZ_Seeds(void);
