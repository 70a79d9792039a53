// Seeds of the community-tile and blank-card fuzz targets (see livemap_sources_fuzz.h).
#include "support/livemap_sources_fuzz.h"

#include "lake_cards.h"

namespace {

std::string s_str(const LiveBytes& b) { return std::string(b.begin(), b.end()); }

// The three fields run apart so that samples differ: i = 999 gives 64935, 4596 and 699. Up to n =
// 1000, the largest used here, none of them wraps its 16-bit type.
std::vector<LiveSample> s_samples(int n) {
  std::vector<LiveSample> out;
  for (int i = 0; i < n; i++)
    out.push_back({static_cast<uint16_t>(i * 65), static_cast<uint16_t>(65535 - i * 61), static_cast<int16_t>(i - 300)});
  return out;
}

// Splits a 256 x 256 tile along a slanted line: class 2 before it, class 1 on it, class 0 beyond.
// The line falls one row for every three columns, from row 200 at column 0 to row 115 at column
// 255.
std::vector<uint8_t> s_shoreClasses(void) {
  std::vector<uint8_t> c(65536, 2);
  for (int r = 0; r < 256; r++)
    for (int col = 0; col < 256; col++) {
      if (r + col / 3 > 200) c[r * 256 + col] = 0;
      if (r + col / 3 == 200) c[r * 256 + col] = 1;
    }
  return c;
}

}  // namespace

// Tile 0 carries the slanted boundary and tile 1 is class 0 throughout, so the card has both a
// mixed and a uniform tile.
LiveBlankCard LIVEMAP_FUZZ_BaseCard(int zoom) {
  LiveBlankCard card;
  card.zoom = zoom;
  card.tiles[0] = LIVE_ShoreTile(s_shoreClasses());
  card.tiles[1] = LIVE_ShoreTile(std::vector<uint8_t>(65536, 0));
  return card;
}

// Roles 0 to 3 have their own names; any other value falls to the 'A' sub-file, whose name depends
// on the zoom as the index's does.
std::string LIVEMAP_FUZZ_CardFile(int role, int zoom) {
  switch (role) {
    case 0: return "setup.bin";
    case 1: return "zrgrddef.bin";
    case 2: return "zrsymls2.bin";
    case 3: return "zr" + std::to_string(zoom) + "X.bin";
    default: return "zr" + std::to_string(zoom) + "A.bin";
  }
}

std::vector<FuzzSeed> LIVEMAP_FUZZ_SocialSeeds(void) {
  std::vector<FuzzSeed> seeds;
  for (int n : {0, 1, 196, 197, 1000})
    seeds.push_back({"tile-" + std::to_string(n), s_str(LIVE_SocialTile(s_samples(n), 0.1f))});
  const LiveBytes tile = LIVE_SocialTile(s_samples(20), 0.5f);
  // The last member is the zip method: 0 stores the tile as it is, 8 deflates it.
  seeds.push_back({"archive-stored", s_str(LIVE_Zip({{LIVE_SocialTileName(1, 2), tile, 0}}))});
  seeds.push_back({"archive-deflated",
                   s_str(LIVE_Zip({{LIVE_SocialTileName(1, 2), tile, 8}, {LIVE_SocialTileName(3, 4), tile, 8}}))});
  return seeds;
}

std::vector<FuzzSeed> LIVEMAP_FUZZ_BlankCardSeeds(void) {
  std::vector<FuzzSeed> seeds;
  const int zooms[] = {20, 40, 80};
  for (int z = 0; z < 3; z++) {
    for (bool trailer : {false, true}) {
      LiveBlankCard card = LIVEMAP_FUZZ_BaseCard(zooms[z]);
      card.trailer = trailer;
      // The selector byte is zoom index + 3 * role. For zoom 40 and role 4 it is 13, which decodes
      // as 13 % 3 = 1 and 13 / 3 = 4.
      std::string bytes(1, static_cast<char>(z + 3 * 4));
      const LiveBytes file = LIVE_ShoreSubFile(card);
      bytes += s_str(file);
      seeds.push_back({"subfile-" + std::to_string(zooms[z]) + (trailer ? "-trailer" : ""), bytes});
    }
    // The set-up, grid definitions, symbols and index as the card has them.
    const LiveBlankCard card = LIVEMAP_FUZZ_BaseCard(zooms[z]);
    const std::string prefix = "zoom" + std::to_string(zooms[z]) + "-";
    seeds.push_back({prefix + "setup", std::string(1, static_cast<char>(z)) +
                                           s_str(LAKE_SetupBytes(card.zone, 3, "zr", 'A', "BLANKCARD", 5, 1))});
    std::vector<LakeGrid> grids;
    for (int i = 0; i < 13; i++) grids.push_back({i, card.minX, card.minY, card.minX + 3200, card.minY + 3200, 800, 800, 4, 4, 3.125});
    // Role 1 in the same encoding: z = 2 gives 5, so remainder 2 and quotient 1. Symbols and index
    // add 6 and 9 for roles 2 and 3.
    seeds.push_back({prefix + "grids", std::string(1, static_cast<char>(z + 3)) + s_str(LAKE_GridDefBytes(grids))});
    seeds.push_back({prefix + "symbols", std::string(1, static_cast<char>(z + 6)) + s_str(LAKE_SymBytes(100, 101, {{0, 0}, {1, 2}}))});
    seeds.push_back({prefix + "index", std::string(1, static_cast<char>(z + 9)) +
                                           s_str(LAKE_SubIndexBytes({{card.minX, card.minY, card.minX + 2000, card.minY + 2000}}))});
  }
  return seeds;
}
