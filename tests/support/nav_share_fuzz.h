// The waypoint-sharing handlers fed with arbitrary bodies from arbitrary senders, for
// fuzz/fuzz_nav_gmsg and its seeds.
//
// Input: [0] the message (by 3: registration, slice, status), [1..4] the sender's IPv4
// address as it stands in a message header (network order), [5] flags (bit 0 sharing on, bits
// 1-3 units 127.0.0.3/.4/.5 already peers), then the body as it came on the wire. The body is
// read by the handler table's descriptor; a body that does not read reaches no handler. After
// each input the peer banks must be whole: bank 0 unchanged, at most three distinct peers none
// of which is this unit, free banks empty, only storable kinds in the banks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

void NAV_SHARE_FUZZ_vRun(const uint8_t* data, size_t size);
// What the sends of the last input were: "send", "request", "status", "disconnect".
std::vector<const char*> NAV_SHARE_FUZZ_Sent(void);
std::vector<FuzzSeed> NAV_SHARE_FUZZ_Seeds(void);
