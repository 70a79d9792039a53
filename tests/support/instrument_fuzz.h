// The bodies of the PC Connect and instrument-network fuzz targets, shared with the test that
// runs their seeds, and the seeds.
//
// PCC_FUZZ_vReceive: byte 0 holds flags: bit 0 "TURT" exists, bit 1 the NVRAM task answers,
// bit 2 XMODEM transfers succeed, bit 3 the unit was started in PC Connect, bit 4 "SMDL"
// exists, bit 5 "CGRP" is missing; bytes 1-2 (little-endian) the length of the command
// stream that follows (cut to what is there); the stream goes through the receiver in pieces
// cut at each 0xFE byte (the byte itself is dropped), each piece one reception; whatever
// follows the stream is the PC's side of every XMODEM receive (in 1024-byte blocks). The
// neighbours are doubles: the transmit checks that every answer begins with "#", the exits
// are recorded and return, the navigation stream is empty. Every software image goes into a
// board folder of the fuzz process's own under /tmp.
//
// INSTRUMENT_NET_FUZZ_vInput: byte 0 says whether sends succeed (bit 0) and whether the unit
// is in network mode (bit 1); then records until the bytes end: a kind byte (modulo 11), a
// sender (4 bytes, network order), a length byte and that many packed body bytes. Kinds 0-4
// go through the descriptors of the NMEA task's five handlers and then to the handler, 5-7
// to the three temperature handlers; 8 sends the body as a sentence of source 6 or 7; 9 is a
// register-for-data message to both tasks (ip = sender, user data = the body's first bytes);
// 10 a peer lost (time-out when the length is odd). Destinations never exceed 20, copies to
// the NMEA task are at most 149 characters, and every client record of the GPS server belongs
// to exactly one destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

void PCC_FUZZ_vReceive(const uint8_t* data, size_t size);
void INSTRUMENT_NET_FUZZ_vInput(const uint8_t* data, size_t size);

std::vector<FuzzSeed> PCC_FUZZ_Seeds(void);
std::vector<FuzzSeed> INSTRUMENT_NET_FUZZ_Seeds(void);
