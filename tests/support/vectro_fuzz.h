// The input of fuzz_motor_link: byte 0 holds flags (bit 0: a motor registers and sends its
// motor-init list first; bit 1: a challenge sets the link's data key first, so enciphered
// bodies decipher), byte 1 chooses a row of the class's handler table (modulo its 47 rows),
// the rest is the body, read through the row's descriptor and handed to its handler, with the
// recording doubles for every neighbour.
// With bit 2 of byte 0 the simulated motor runs instead (byte 1 unused): the unit switches it on
// in the simulation run state on a fresh store, and the rest is a sequence of records, each a
// kind byte (modulo 5: command, settings item, go-to, track/contour, route), a little-endian
// 16-bit length and that many bytes; a command or settings item is its 12-byte body, the other
// three are wire bodies read through their descriptors. Each record goes to the simulator as the
// link task would send it, then one tick runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

constexpr size_t VECTRO_FUZZ_CONTROL = 2;
constexpr uint8_t VECTRO_FUZZ_LINK = 1;
constexpr uint8_t VECTRO_FUZZ_KEY = 2;
constexpr uint8_t VECTRO_FUZZ_SIM = 4;

void VECTRO_FUZZ_vSetUp(void);
void VECTRO_FUZZ_vRun(const uint8_t* data, size_t size);
// The data key the challenge of VECTRO_FUZZ_KEY sets.
extern const uint8_t VECTRO_FUZZ_DATA_KEY[16];
std::vector<FuzzSeed> VECTRO_FUZZ_Seeds(void);
// The seeds of the simulated motor (VECTRO_FUZZ_SIM): every command of its table, the cruise
// item and the three navigation bodies.
std::vector<FuzzSeed> VECTRO_FUZZ_SimSeeds(void);
