// A terrain dataset of our own on the test's board folder: the info file and tile files written
// with terrain_writer, the library's cache set up, the dataset opened.
#pragma once

#include <string>
#include <vector>

#include "support/image_files.h"
#include "support/terrain_writer.h"
#include "terrain/dam/dam_block_cache.h"
#include "terrain/dam/dam_dataset.h"
#include "terrain/dam/dam_tile.h"

namespace dam_test {

// The cache of the 3D chart task, smaller: slots of 4096 bytes.
inline void InitCache(S32 slots = 64, S32 blockSize = 4096) {
  DatasetMgr_Destructor(&gDatasetMgr);
  DatasetMgr_DatasetMgr(&gDatasetMgr);
  ReleaseBlockCache();
  InitBlockCache(slots, blockSize, nullptr);
  SetLoadBlockCallback(DoLoadBlock);
}

// A square tile record of a dataset of tiles SIZE units a side.
inline terrain::TileRecord Tile(const std::string& name, int column, int row, double size, int grid) {
  terrain::TileRecord t;
  t.name = name;
  t.xMin = column * size;
  t.yMin = row * size;
  t.xMax = t.xMin + size;
  t.yMax = t.yMin + size;
  t.step = size / (grid - 1);
  t.grid = static_cast<U16>(grid);
  t.stages = 1;
  return t;
}

// Writes DIR/NAME.DDS with the tiles (no supertiles) and each tile's file DIR/<name>.dam.
inline std::string WriteDataset(const std::string& dir, const std::vector<terrain::TileRecord>& tiles,
                                const std::vector<terrain::Bytes>& files, double resolution = 0) {
  terrain::InfoHeader h;
  double xmax = 0, ymax = 0;
  for (const auto& t : tiles) {
    xmax = std::max(xmax, t.xMax);
    ymax = std::max(ymax, t.yMax);
  }
  h.xMax = xmax;
  h.yMax = ymax;
  h.resolution = resolution > 0 ? resolution : (tiles.empty() ? 1 : tiles[0].step);
  std::vector<terrain::TileFileEntry> entries(tiles.size());
  const std::string path = dir + "/DATA.DDS";
  TEST_IMG_Put(path, terrain::InfoFile(h, tiles, entries, {}));
  for (size_t i = 0; i < files.size() && i < tiles.size(); i++) TEST_IMG_Put(dir + "/" + tiles[i].name + ".dam", files[i]);
  return path;
}

}  // namespace dam_test
