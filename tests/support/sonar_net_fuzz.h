// The input layouts of fuzz_ping_stream and fuzz_sonar_gmsg, shared by the harnesses and the
// seed writer.
//   fuzz_ping_stream: 16 bytes of group address (as received: not necessarily terminated),
//     one flag byte (bit 0 the 360 pod deployed, bit 1 a sweeping view, bit 2 a model with
//     imaging, bit 3 every kind registering instead of connected, bit 4 playback), then the
//     stream body. Shorter inputs are padded with zeros.
//   fuzz_sonar_gmsg: one byte choosing the handler row (modulo the rows), the sender's address
//     (4 bytes, little-endian), one byte of network kinds (low nibble) and client kinds (high
//     nibble), then the packed body read through the row's descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

// Queues, mailboxes, the database and the doubles of the sonar's network neighbours.
void SONAR_NET_FUZZ_vInit(void);
void SONAR_NET_FUZZ_vStream(const uint8_t* data, size_t size);
void SONAR_NET_FUZZ_vGmsg(const uint8_t* data, size_t size);

std::vector<FuzzSeed> SONAR_NET_FUZZ_StreamSeeds(void);
std::vector<FuzzSeed> SONAR_NET_FUZZ_GmsgSeeds(void);
