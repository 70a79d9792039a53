// terrdump DDS [--tile I]... [--nodes I DEPTH] [--links]: a terrain dataset read through the
// terrain library as the 3D chart task reads it (data path the info file's folder + "3D/", a
// 4096 x 4096-byte block cache, a 1 MiB load buffer). Prints the dataset, its tiles, the loaded
// tiles' headers, the records of both trees to a depth, the texture links, then the cache.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "terrain/dam/dam_block_cache.h"
#include "terrain/dam/dam_dataset.h"
#include "terrain/dam/dam_tile.h"
#include "terrain/dam/dam_tree.h"
#include "terrain/dam/dam_txl.h"

namespace {

U8 s_blocks[4096 * 4096];
U8 s_loadBuffer[1 << 20];

void Node(const DamNode* n, void*) {
  std::printf("node %d %d %d apex %d,%d,%d base1 %d,%d,%d base2 %d,%d,%d split %d,%d,%d error %d water %d normal %d flags %d\n",
              n->tree->index, n->id, n->level, n->apexX, n->apexY, n->apexZ, n->base1X, n->base1Y, n->base1Z, n->base2X,
              n->base2Y, n->base2Z, n->splitX, n->splitY, n->splitZ, n->error, n->splitWater, n->splitNormal, n->flags);
}
void Missing(const DamNode* parent, int child, void* user) {
  const int tree = *static_cast<int*>(user);
  std::printf("missing %d %d\n", tree, parent != nullptr ? 2 * parent->id + child : 1);
}

void Header(S32 number) {
  const DamTile* t = gDatasetMgr.tileObjects[number];
  std::printf("header grid %d levels %d normals %d blocks %d %d blocksize %d flags %d stages %d cell %d z %d %d centre %d %d %d\n",
              t->gridSize, t->levels, t->normals, t->tree[0]->blockCount, t->tree[1]->blockCount, t->blockSize, t->blockFlags,
              t->stageCount, t->cellSize, t->minZ, t->maxZ, t->centreX, t->centreY, t->centreZ);
  // Levels plus the extra levels the manager handed the tile (its step over the resolution).
  const int extra = static_cast<int>(std::lround(gDatasetMgr.tiles[number].gridStep / gDatasetMgr.header.resolution));
  for (int k = 1; k <= t->levels + extra && k < 24; k++) std::printf("radius %d %d\n", k, t->radius[k]);
  for (int s = 0; s < t->stageCount; s++) {
    const StageInfo& st = t->stages[s];
    std::printf("stage %d %u %u %u %u %d\n", s, st.first0, st.count0, st.first1, st.count1, t->stageStates[s]);
  }
  for (int i = 0; i < 2; i++) {
    const DamNode& r = t->tree[i]->nodes[1];
    std::printf("corner %d %d,%d,%d,%d %d,%d,%d,%d %d,%d,%d,%d\n", i, r.apexX, r.apexY, r.apexZ, r.apexWater, r.base1X, r.base1Y,
                r.base1Z, r.base1Water, r.base2X, r.base2Y, r.base2Z, r.base2Water);
  }
  const DamTextureDirectory& x = t->textures;
  std::printf("texdir colour %u %u %u %u validity %u %u height %u %u %u %u %.9g %.9g shade %u %u %u %u\n", x.colourOffset,
              x.colourSize, x.colourDim, x.colourCodec, x.validityOffset, x.validitySize, x.heightOffset, x.heightSize, x.heightDim,
              x.heightCodec, x.heightMinZ, x.heightMaxZ, x.shadeOffset, x.shadeSize, x.shadeDim, x.shadeCodec);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TOLVIN_BOARD", "/", 1);
  if (argc < 2) {
    std::fprintf(stderr, "usage: terrdump DDS [--tile I]... [--nodes I DEPTH] [--links]\n");
    return 2;
  }
  std::vector<int> tiles;
  int nodesTile = -1, depth = 0;
  bool links = false;
  for (int i = 2; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--tile" && i + 1 < argc) {
      tiles.push_back(std::atoi(argv[++i]));
    } else if (a == "--nodes" && i + 2 < argc) {
      nodesTile = std::atoi(argv[++i]);
      depth = std::atoi(argv[++i]);
    } else if (a == "--links") {
      links = true;
    } else {
      std::fprintf(stderr, "terrdump: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  char path[4096];
  if (realpath(argv[1], path) == nullptr) std::snprintf(path, sizeof path, "%s", argv[1]);
  DatasetMgr_DatasetMgr(&gDatasetMgr);
  InitBlockCache(4096, 4096, s_blocks);
  InitLoadBuffer(sizeof s_loadBuffer, s_loadBuffer);
  if (!DatasetMgr_OpenDataset(&gDatasetMgr, path)) {
    std::printf("error open 0\n");
    return 1;
  }
  // The tiles in the info file's folder + "3D/".
  const std::string data = std::string(gDatasetMgr.dataPath) + "3D/";
  std::snprintf(gDatasetMgr.dataPath, sizeof gDatasetMgr.dataPath, "%s", data.c_str());
  const DatasetInfo& h = gDatasetMgr.header;
  std::printf("dataset tag %.8s tiles %d supertiles %d %d origin %.17g %.17g extents %.17g %.17g %.17g %.17g z %.9g %.9g "
              "resolution %.17g flags %d %d\n",
              h.tag, gDatasetMgr.tileCount, h.supertileColumns, h.supertileRows, h.originX, h.originY, h.xMin, h.yMin, h.xMax,
              h.yMax, h.minZ, h.maxZ, h.resolution, h.flagsA, h.flagsB);
  for (int i = 0; i < gDatasetMgr.tileCount; i++) {
    const TileInfo& t = gDatasetMgr.tiles[i];
    char file[DAM_PATH];
    U32 offset = 0;
    DatasetMgr_GetTileFileInfo(&gDatasetMgr, i, file, &offset);
    std::printf("tile %d %s extents %.17g %.17g %.17g %.17g z %.9g %.9g step %.17g grid %d stages %d size %d file %s offset %u\n", i,
                t.name, t.xMin, t.yMin, t.xMax, t.yMax, t.minZ, t.maxZ, t.gridStep, t.gridSize, t.stages, t.dataSize, file, offset);
  }
  if (nodesTile >= 0 && std::find(tiles.begin(), tiles.end(), nodesTile) == tiles.end()) tiles.push_back(nodesTile);
  for (int i : tiles) {
    const int result = DatasetMgr_LoadTile(&gDatasetMgr, i);
    std::printf("load %d %d\n", i, result == 1 ? 1 : gDatasetMgrLastLoadResult);
    if (result != 1) continue;
    Header(i);
    if (i != nodesTile) continue;
    for (int t = 0; t < 2; t++) {
      int index = t;
      const DamTreeVisitor v{Node, Missing, &index, 0};
      DamTree_Walk(gDatasetMgr.tileObjects[i]->tree[t], depth, &v);
    }
  }
  if (links) {
    DamTxlMgr m{};
    std::string d2t = path;
    const size_t dot = d2t.rfind('.');
    d2t = (dot == std::string::npos ? d2t : d2t.substr(0, dot)) + ".D2T";
    if (DamTxl_OpenTxlMgr(&m, d2t.c_str(), 0)) {
      for (int level = 1; level <= m.resolutionCount; level++) {
        for (int t = 0; t < m.tileCount; t++) {
          DamTxlEntry e{};
          if (!DamTxl_GetEntry(&m, level, t, &e) || e.width == 0) continue;
          char name[17];
          std::memcpy(name, e.name, 16);
          name[16] = '\0';
          std::printf("link %d %d %s %d %d %d %d\n", level, t, name, e.left, e.top, e.width, e.height);
        }
      }
      DamTxl_CloseTxlMgr(&m);
    } else {
      std::printf("links none\n");
    }
  }
  std::printf("cache slots %d used %d list %d\n", gBlockCache.count, gBlockCache.used, GetLoadedBlocks());
  DatasetMgr_CloseDataset(&gDatasetMgr);
  ReleaseBlockCache();
  ReleaseLoadBuffer();
  return 0;
}
