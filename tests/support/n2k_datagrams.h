// Gateway datagrams written field by field from their byte layout: the 96-byte record (tags,
// CRC-16 with U_CRC16_vCrc16 over the 86 bytes from `len`, version 1, the value, the data id and
// the zero-filled source text), the heartbeat, and a repair of arbitrary bytes into a record that
// passes the framing and CRC checks. Shared by the tests, the fuzz target's seeds and n2kgw.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "support/fuzz_seeds.h"

struct N2kRecord {
  U32 dataId = 0;
  U8 dataType = 28;  // D_FLOAT
  U32 value = 0;
  std::string source;  // at most 63 characters are written; the rest of the 64 bytes are 0
  U8 packetType = 0;
  U8 sourceType = 0;
  U32 ip = 0;
  U32 sequence = 0;
};

// The 96 bytes of the record.
std::vector<U8> N2K_TEST_Record(const N2kRecord& r);
// The bytes of a float value / of a record of a float or unsigned value.
U32 N2K_TEST_FloatBits(float f);
std::vector<U8> N2K_TEST_Float(U32 dataId, float f, const std::string& source);
std::vector<U8> N2K_TEST_Unsigned(U32 dataId, U32 u, const std::string& source);
// The heartbeat: id 333, value 0xaa55a55a, type 30.
std::vector<U8> N2K_TEST_Heartbeat(const std::string& source);
// Rewrites the tags, `len`, `version` and the CRC of a datagram of at least 32 bytes whose
// length is a multiple of 4, so that only its body decides what happens to it.
void N2K_TEST_Repair(std::vector<U8>& bytes);
// The CRC-16 of the bytes from offset 6 up to the end tag.
U16 N2K_TEST_Crc(const std::vector<U8>& bytes);

// The seeds of fuzz_n2k_datagram: sequences of (two-byte length, flag, bytes) holding records of
// every category, the heartbeat, tanks, fuel rates, a GPS with satellites, and bad datagrams.
std::vector<FuzzSeed> N2K_TEST_FuzzSeeds(void);
// Records of fuzz_n2k_values: every property-table id with typical, boundary and non-finite
// values under the unit items.
std::vector<FuzzSeed> N2K_TEST_ValueFuzzSeeds(void);
