// Inputs of fuzz/fuzz_social_tiles and fuzz/fuzz_blank_card and their seeds.
//   fuzz_social_tiles: the whole input is one tile file (decrypted and loaded into arrays of
//   1,000 points) and one archive (taken in from the card root).
//   fuzz_blank_card: byte 0 chooses the card's shoreline zoom (value % 3: 20, 40, 80) and the
//   file the rest replaces ((value / 3) % 5: setup, grid definitions, symbols, sub-file index,
//   sub-file 'A'); then the card is loaded and a shoreline extraction runs over its cells.
#pragma once

#include <string>
#include <vector>

#include "support/fuzz_seeds.h"
#include "support/livemap_cards.h"

// The zoom-15 tile the social target loads, and the base card of the blank-card target.
constexpr int LIVEMAP_FUZZ_TILE_X = 17441, LIVEMAP_FUZZ_TILE_Y = 9481;
LiveBlankCard LIVEMAP_FUZZ_BaseCard(int zoom);
// The card file a role replaces ("setup.bin", ...), for a zoom.
std::string LIVEMAP_FUZZ_CardFile(int role, int zoom);

std::vector<FuzzSeed> LIVEMAP_FUZZ_SocialSeeds(void);
std::vector<FuzzSeed> LIVEMAP_FUZZ_BlankCardSeeds(void);
