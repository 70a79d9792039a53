// The stream form of one ping, as a serving unit sends it to the multicast group of its source
// kind: a 276-byte little-endian record of the descriptor, then the raw samples, one byte
// each. Written and read field by field; the receiver trusts none of it.
#pragma once

#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"

// Bytes of the record before the samples.
constexpr U32 PING_STREAM_DESCRIPTOR_BYTES = 276;
// Offsets of the fish list inside the record and the size of one target in it.
constexpr U32 PING_STREAM_FISH_LIST_AT = 28;
constexpr U32 PING_STREAM_FISH_TARGET_AT = 32;
constexpr U32 PING_STREAM_FISH_TARGET_BYTES = 32;
static_assert(PING_STREAM_FISH_TARGET_AT + MAX_FISH_TARGETS * PING_STREAM_FISH_TARGET_BYTES == 224);

// Writes the descriptor's record with u32Samples as its sample count. The sender's buffer
// references and the previous-instance slots of the fish targets are written as 0; bIsLocal
// as FALSE (a copy is never the receiver's own ping).
void T_N_PING_vWritePingRecord(const PING_DESCRIPTOR* p, U32 u32Samples, U8 au8Record[PING_STREAM_DESCRIPTOR_BYTES]);

enum PING_STREAM_READ : U32 {
  PING_STREAM_READ_OK = 0,
  PING_STREAM_READ_SHORT = 1,         // fewer than 276 bytes, or fewer samples than announced
  PING_STREAM_READ_TOO_MANY = 2,      // more samples than a sample buffer holds
};

// Reads one stream body of u32Length bytes into p: every descriptor field and the samples into
// p's own raw buffer (which holds PING_MAX_SAMPLES). p's buffer references are kept, bIsLocal
// is set FALSE and the fish list holds at most 6 targets without previous instances. Nothing
// of p changes unless the body reads whole.
PING_STREAM_READ T_N_PING_eReadPingRecord(const U8* pBody, U32 u32Length, PING_DESCRIPTOR* p);
