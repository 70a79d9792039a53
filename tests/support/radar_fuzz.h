// The radar's fuzz inputs and their seeds.
//
// fuzz_radar_frames: a sequence of chunks, each a kind byte, a two-byte little-endian length
// and that many bytes (fewer at the end). Kind % 5: 0 a scanner datagram to the pulse server's
// dispatch, 1 a setting-change body and 2 a registration body (through the standard reader) to
// the unit port's handlers, from the client address 10.0.0.(first byte); 3 a stream frame and 4
// a setting-change body (through the standard reader) to the radar client's handlers.
// fuzz_radar_playback: a recording file, read as pulse records and as CHIRP records into the
// radar data task, then one picture build of each kind.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "support/fuzz_seeds.h"

std::vector<U8> RADAR_FUZZ_Chunk(U8 u8Kind, const std::vector<U8>& bytes);
// A pulse recording record ("CRDR" + 4,320 bytes) and a CHIRP one ("CRDR", L, L bytes).
std::vector<U8> RADAR_FUZZ_PulseRecord(U32 u32Position, U32 u32DataLen, U32 u32SweepsPerPacket);
std::vector<U8> RADAR_FUZZ_ChirpRecord(U32 u32Position, U32 u32DataLen, U32 u32Spokes, U32 u32Samples, U8 u8Format);
std::vector<FuzzSeed> RADAR_FUZZ_FrameSeeds(void);
std::vector<FuzzSeed> RADAR_FUZZ_PlaybackSeeds(void);
// fuzz_chirp_datagrams: chunks as above, each one datagram of the CHIRP scanner or its adaptor
// read by the reader of its code (a spoke's samples read to its data length). The number of
// datagrams a reader took.
int RADAR_FUZZ_nChirpDatagrams(const U8* pu8, size_t size);
std::vector<FuzzSeed> RADAR_FUZZ_ChirpSeeds(void);
