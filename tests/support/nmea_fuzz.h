// The bodies of the serial fuzz targets, shared with the test that runs their seeds.
//
// NMEA_FUZZ_vReceive: byte 0 chooses the run state (3, 4 or 6 by its value modulo 3; the
// input is ignored in 4 and 6 as the NMEA task ignores it there) and, with bit 7, turns every
// 0xff byte into an element with error bits; byte 1 chooses the port (internal GPS, external,
// external AIS by its value modulo 3); the rest is queued on that port as far as its queue
// takes it and framed until the queue is empty. Every sentence the parser gets must be
// terminated within the 150-byte buffer.
//
// NMEA_FUZZ_vUartReceive: byte 0 gives the number of registrations (modulo 4) on channel 2,
// the next bytes their trigger characters; the rest arrives on channel 2 after the start
// period. What the receive queue holds must be exactly what a model of the channel keeps:
// nothing until the first line end, then only lines that began with a registered character
// (and everything after, once the channel is taken), at most the queue's 256 elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fuzz_seeds.h"

// NMEA_FUZZ_vSentence: byte 0 chooses the port (external serial, internal serial, network,
// NMEA 2000 by its value modulo 4); byte 1 the run state (3, 4, 9, 11 by its low two bits),
// "SAIS" with bit 7 and "*hh" after the text with bit 6; the rest (at most 200 bytes, cut at a
// zero byte) is the sentence given to the parser. What the AIS decoder gets must be
// terminated within the 150-byte copy, the list of satellites in use never holds more than 12,
// and the parser's own record of its writes stays in bounds.
void NMEA_FUZZ_vSentence(const uint8_t* data, size_t size);
void NMEA_FUZZ_vReceive(const uint8_t* data, size_t size);
void NMEA_FUZZ_vUartReceive(const uint8_t* data, size_t size);

std::vector<FuzzSeed> NMEA_FUZZ_ReceiveSeeds(void);
std::vector<FuzzSeed> NMEA_FUZZ_SentenceSeeds(void);
std::vector<FuzzSeed> NMEA_FUZZ_UartReceiveSeeds(void);
