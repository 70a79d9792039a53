// The exchange fuzz targets' bodies and their seeds, shared by fuzz/ and the seed test:
// fuzz_nav_exchange_item (a header and record through the reader and the conversions),
// fuzz_nav_import (a card folder imported and merged into a small store), fuzz_nav_pclink_receive
// (blocks to the PC-link receiver) and fuzz_nav_peer_slice (slices and fetches of a peer's bank).
// Each body traps on a broken invariant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

void NAV_EXCHANGE_FUZZ_vItem(const uint8_t* data, size_t size);
// Input: U32 little-endian length and the bytes of DATA.YWR, the same for "000.YT", then DATA.YIT.
void NAV_EXCHANGE_FUZZ_vImport(const uint8_t* data, size_t size);
void NAV_EXCHANGE_FUZZ_vPcLink(const uint8_t* data, size_t size);
// Input: operation U8, start and count U16 (little-endian) of the slice, start and count of a
// fetch, then 28-byte slot records (host order).
void NAV_EXCHANGE_FUZZ_vPeerSlice(const uint8_t* data, size_t size);

// The last note the import showed.
const char* NAV_EXCHANGE_FUZZ_pcLastNote(void);

std::vector<FuzzSeed> NAV_EXCHANGE_FUZZ_ItemSeeds(void);
std::vector<FuzzSeed> NAV_EXCHANGE_FUZZ_ImportSeeds(void);
std::vector<FuzzSeed> NAV_EXCHANGE_FUZZ_PcLinkSeeds(void);
std::vector<FuzzSeed> NAV_EXCHANGE_FUZZ_PeerSliceSeeds(void);
