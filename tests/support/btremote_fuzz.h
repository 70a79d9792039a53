// The input of fuzz_btremote: a sequence of records fed to the wireless remote task's handlers
// with the recording doubles for every neighbour. Each record starts with an operation byte:
//   0 button: key (signed byte), state, timestamp (2 bytes, x10 ms)
//   1 status: type, 8 status bytes
//   2 generic relay message: type, value
//   3 unit key: key bit (0-31), cursor
//   4 item notice: item (index into BTREMOTE_FUZZ_ITEMS), value (4 bytes, little-endian)
//   5 timer expiry: semaphore (index 0-3), clock step in seconds
//   6 menu: a check box selected (context byte), or with bit 7 "Sync New Remote"
//   7 draw: the confirmation box's statement is filled as the view task would
// A short record ends the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

constexpr size_t BTREMOTE_FUZZ_ITEM_COUNT = 40;
extern const char* const BTREMOTE_FUZZ_ITEMS[BTREMOTE_FUZZ_ITEM_COUNT];

void BTREMOTE_FUZZ_vSetUp(void);
void BTREMOTE_FUZZ_vRun(const uint8_t* data, size_t size);
std::vector<FuzzSeed> BTREMOTE_FUZZ_Seeds(void);
