// terrdump DDS [--tile I]... [--nodes I DEPTH] [--links]: a terrain dataset read through the
// terrain library as the 3D chart task reads it (data path the info file's folder + "3D/", a
// 4096 x 4096-byte block cache, a 1 MiB load buffer). Prints the dataset, its tiles, the loaded
// tiles' headers, the records of both trees to a depth, the texture links, then the cache.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "terrain/dam/dam_block_cache.h"
#include "terrain/dam/dam_dataset.h"
#include "terrain/dam/dam_tile.h"
#include "terrain/dam/dam_tree.h"
#include "terrain/dam/dam_txl.h"
#include "terrain/dam/dam_lib.h"
#include "terrain/dam/dam_profile.h"

namespace {

// Block cache memory of 4096 blocks of 4096 bytes, 16 MiB, too large for the stack, so it is
// static. Query mode and the plain dump both hand over these same two arrays. A run uses just one
// of the modes, because main returns straight from s_nQueries.
U8 s_blocks[4096 * 4096];
U8 s_loadBuffer[1 << 20];

// Visitor for DamTree_Walk in main. It prints the record's integers as stored, without scaling, so
// two dumps can be compared exactly.
void Node(const DamNode* n, void*) {
  std::printf("node %d %d %d apex %d,%d,%d base1 %d,%d,%d base2 %d,%d,%d split %d,%d,%d error %d water %d normal %d flags %d\n",
              n->tree->index, n->id, n->level, n->apexX, n->apexY, n->apexZ, n->base1X, n->base1Y, n->base1Z, n->base2X,
              n->base2Y, n->base2Z, n->splitX, n->splitY, n->splitZ, n->error, n->splitWater, n->splitNormal, n->flags);
}
// Called for a node the walk could not reach, so there is no record to print and the id is worked
// out from the parent: parent 5 with child 1 gives 11. A null parent means the root, which is id
// 1. The tree index has to come in through user, because a null parent cannot supply it.
void Missing(const DamNode* parent, int child, void* user) {
  const int tree = *static_cast<int*>(user);
  std::printf("missing %d %d\n", tree, parent != nullptr ? 2 * parent->id + child : 1);
}

// Prints what a loaded tile keeps in memory. The tile object is used without a null test, so call
// this only after DatasetMgr_LoadTile returned 1, as main does.
void Header(S32 number) {
  const DamTile* t = gDatasetMgr.tileObjects[number];
  std::printf("header grid %d levels %d normals %d blocks %d %d blocksize %d flags %d stages %d cell %d z %d %d centre %d %d %d\n",
              t->gridSize, t->levels, t->normals, t->tree[0]->blockCount, t->tree[1]->blockCount, t->blockSize, t->blockFlags,
              t->stageCount, t->cellSize, t->minZ, t->maxZ, t->centreX, t->centreY, t->centreZ);
  // Levels plus the extra levels the manager handed the tile (its step over the resolution).
  const int extra = static_cast<int>(std::lround(gDatasetMgr.tiles[number].gridStep / gDatasetMgr.header.resolution));
  // Numbering starts at 1 and stops at 23 whatever the sum is. A tile of 12 levels whose step
  // equals the dataset resolution has extra 1, so radii 1 to 13 are printed.
  for (int k = 1; k <= t->levels + extra && k < 24; k++) std::printf("radius %d %d\n", k, t->radius[k]);
  for (int s = 0; s < t->stageCount; s++) {
    const StageInfo& st = t->stages[s];
    std::printf("stage %d %u %u %u %u %d\n", s, st.first0, st.count0, st.first1, st.count1, t->stageStates[s]);
  }
  // Entry 1 is the root of each tree, the same numbering Missing uses. Its three corners are
  // printed with their water values, which the "node" lines leave out.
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

// Query mode: the library started as the 3D chart task starts it, one command a line, each
// answered through the exported operations only.
int s_nQueries(const char* dds, std::istream& in) {
  // The library must have its load buffer and block memory before a dataset is opened. Failures
  // are printed on standard output in the same form as answers, so whoever reads the answers sees
  // them too.
  if (!InitDamLib(sizeof s_loadBuffer, s_loadBuffer, 4096, 4096, s_blocks)) {
    std::printf("error init 0\n");
    return 1;
  }
  char path[4096];
  // Makes the path absolute, which suits TOLVIN_BOARD being "/" (see main). When realpath fails,
  // for example because the file does not exist, the text is passed on as given and OpenDataset
  // reports the failure.
  if (realpath(dds, path) == nullptr) std::snprintf(path, sizeof path, "%s", dds);
  if (!OpenDataset(path)) {
    std::printf("error open 0\n");
    ShutDownDamLib();
    return 1;
  }
  std::string d2t = path;
  const size_t dot = d2t.rfind('.');
  // Swaps the extension, so "/maps/NAME.DDS" becomes "/maps/NAME.D2T". The result of opening the
  // link file is not tested, and the command loop starts either way.
  d2t = (dot == std::string::npos ? d2t : d2t.substr(0, dot)) + ".D2T";
  OpenTextureLinkFile(d2t.c_str());
  char data[DAM_PATH];
  // The data path is read after OpenDataset and changed before the first command, so that every
  // load looks in "3D/". The folder name is appended directly, which relies on the path ending in
  // a slash.
  GetDataPath(data);
  SetDataPath((std::string(data) + "3D/").c_str());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string cmd;
    // Blank lines give no answer. Any other line is answered, an unknown command with an "error
    // unknown" line, and the loop carries on to the end of the input.
    if (!(w >> cmd)) continue;
    if (cmd == "camera") {
      float x = 0, y = 0, z = 0;
      w >> x >> y >> z;
      SetCameraPos(x, y, z);
      // The position is read back from the library instead of echoing the arguments, so the answer
      // shows the converted integers. The view, fov, error and exag commands do the same through
      // gDamCamera.
      damFixed a, b, c;
      GetCameraPos_Fix(&a, &b, &c);
      std::printf("camera %d %d %d\n", a, b, c);
    } else if (cmd == "view") {
      float x = 0, y = 0, z = 0;
      w >> x >> y >> z;
      SetCameraViewDirection(x, y, z);
      const DamCamera& c = gDamCamera;
      std::printf("view %d %d %d\n", c.dirX, c.dirY, c.dirZ);
      const char* names[4] = {"left", "right", "top", "bottom"};
      const S32* planes[4] = {c.left, c.right, c.top, c.bottom};
      for (int i = 0; i < 4; i++) std::printf("plane %s %d %d %d\n", names[i], planes[i][0], planes[i][1], planes[i][2]);
    } else if (cmd == "fov") {
      float h = 0, v = 0;
      int d = 0;
      w >> h >> v >> d;
      SetFieldOfViewParams(h, v, d);
      std::printf("fov %d %d %d\n", gDamCamera.halfFovH, gDamCamera.halfFovV, gDamCamera.projDistance);
    } else if (cmd == "error") {
      float e = 0;
      w >> e;
      SetScreenError(e);
      std::printf("error %d\n", gDamCamera.screenError);
    } else if (cmd == "exag") {
      float e = 0;
      w >> e;
      SetVerticalExageration(e);
      std::printf("exag %d\n", gDamCamera.exaggeration);
    } else if (cmd == "light") {
      float x = 0, y = 0, z = 0;
      w >> x >> y >> z;
      SetLightDir(x, y, z);
      std::printf("light\n");
    } else if (cmd == "tile") {
      double x = 0, y = 0;
      int kind = 0;
      w >> x >> y >> kind;
      std::printf("tile %d\n", GetTileByPos(x, y, kind));
    } else if (cmd == "rect" || cmd == "frustum") {
      std::vector<S32> out;
      int n = 0;
      if (cmd == "rect") {
        DamRect r{};
        int kind = 0, max = 0;
        w >> r.west >> r.south >> r.east >> r.north >> kind >> max;
        // The limit is clamped before it sizes the buffer, so a negative or huge number in a
        // script cannot drive the allocation: 20000 becomes 16383. The extra element keeps the
        // vector non-empty when the limit is 0. The call must get the same clamped value.
        out.resize(static_cast<size_t>(std::clamp(max, 0, 16383)) + 1);
        n = GetTilesInRect(&r, kind, out.data(), std::clamp(max, 0, 16383));
      } else {
        float dist = 0;
        int max = 0;
        w >> dist >> max;
        out.resize(static_cast<size_t>(std::clamp(max, 0, 16383)) + 1);
        n = GetTilesInViewFrustum(dist, out.data(), std::clamp(max, 0, 16383));
      }
      std::printf("%s %d", cmd.c_str(), n);
      for (int i = 0; i < n; i++) std::printf(" %d", out[static_cast<size_t>(i)]);
      std::printf("\n");
    } else if (cmd == "load" || cmd == "release" || cmd == "status") {
      // A missing number leaves t at -1, because reading at the end of the line does not touch the
      // variable. A word that is not a number stores 0 instead, so "load abc" asks for tile 0.
      int t = -1;
      w >> t;
      const int r = cmd == "load" ? LoadTile(t) : cmd == "release" ? ReleaseTile(t) : GetTileStatus(t);
      std::printf("%s %d\n", cmd.c_str(), r);
    } else if (cmd == "loaded") {
      std::vector<S32> out(16384);
      const int n = GetLoadedTiles(out.data(), 16384);
      std::printf("loaded %d", n);
      // The count is printed as returned, but the list stops at the buffer's 16384 entries, so the
      // loop tests both limits.
      for (int i = 0; i < n && i < 16384; i++) std::printf(" %d", out[static_cast<size_t>(i)]);
      std::printf("\n");
    } else if (cmd == "z") {
      double x = 0, y = 0;
      int kind = 0;
      w >> x >> y >> kind;
      S32 z = 0, depth = 0, tile = -1;
      const int r = GetZValue(x, y, kind, &z, &depth, &tile);
      std::printf("z %d %d %d %d\n", r, z, depth, tile);
    } else if (cmd == "refine") {
      BeginNewRefinement();
      std::printf("refine\n");
    } else if (cmd == "discard") {
      int n = 0;
      w >> n;
      std::printf("discard %d\n", DiscardUnusedBlocks(n));
    } else if (cmd == "blocks") {
      std::printf("blocks %d\n", GetLoadedBlocks());
    } else if (cmd == "mesh") {
      int t = -1, max = 0, maxIdx = 0;
      std::string form, strip;
      w >> t >> max >> form >> strip >> maxIdx;
      // Both limits are clamped before they size the vectors below. A vertex takes three position
      // values, three normal values, one wt value and two uv values. A limit of 100 allocates 303
      // position and 202 uv values, the surplus keeping the vectors non-empty at 0.
      max = std::clamp(max, 0, 1 << 20);
      maxIdx = std::clamp(maxIdx, 0, 1 << 21);
      const bool isStrip = strip == "strip";
      std::vector<S32> idx(static_cast<size_t>(maxIdx) + 1);
      S32 indexCount = 0;
      if (form == "float") {
        std::vector<float> v(3 * static_cast<size_t>(max) + 3), n(3 * static_cast<size_t>(max) + 3), wt(static_cast<size_t>(max) + 1),
            uv(2 * static_cast<size_t>(max) + 2);
        // Only the strip call fills idx and indexCount. For a plain mesh indexCount stays 0, so
        // the index loop at the end of this command prints nothing.
        const S32 count = isStrip ? RefineTileStrip(t, v.data(), n.data(), wt.data(), uv.data(), max, idx.data(), maxIdx, &indexCount)
                                  : RefineTileMesh(t, v.data(), n.data(), wt.data(), uv.data(), max);
        std::printf("mesh %d %d %d\n", t, count, indexCount);
        for (S32 i = 0; i < count; i++)
          std::printf("v %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", v[3 * i], v[3 * i + 1], v[3 * i + 2], uv[2 * i], uv[2 * i + 1],
                      wt[i], n[3 * i], n[3 * i + 1], n[3 * i + 2]);
      } else {
        std::vector<S32> v(3 * static_cast<size_t>(max) + 3), wt(static_cast<size_t>(max) + 1), uv(2 * static_cast<size_t>(max) + 2);
        const S32 count = isStrip ? RefineTileStrip_Fix(t, v.data(), wt.data(), uv.data(), max, idx.data(), maxIdx, &indexCount)
                                  : RefineTileMesh_Fix(t, v.data(), wt.data(), uv.data(), max);
        std::printf("mesh %d %d %d\n", t, count, indexCount);
        for (S32 i = 0; i < count; i++)
          std::printf("v %d %d %d %d %d %d\n", v[3 * i], v[3 * i + 1], v[3 * i + 2], uv[2 * i], uv[2 * i + 1], wt[i]);
      }
      // Indices are printed in threes and an incomplete group at the end is dropped: 7 indices
      // give two lines.
      for (S32 i = 0; i + 2 < indexCount; i += 3) std::printf("i %d %d %d\n", idx[i], idx[i + 1], idx[i + 2]);
    } else if (cmd == "texture" || cmd == "validity") {
      int t = -1, kind = 0, dim = 0;
      std::string out;
      if (cmd == "texture") w >> t >> kind >> dim >> out;
      else w >> t >> out;
      DamTextureInfo info{};
      int result = 0;
      std::vector<U8> pixels;
      int side = 0, bpp = 1;
      if (cmd == "texture") {
        const int known = GetTextureInfo(t, kind, &info);
        side = std::clamp(dim, 0, 4096);
        bpp = info.bytesPerPixel == 3 ? 3 : 1;
        // The texture is read only when the tile has one and a positive side was asked for,
        // otherwise result stays 0. The buffer has the side the script asked for, not the stored
        // size, while the printed width and height come from the texture information.
        if (known && info.present && side > 0) {
          pixels.assign(static_cast<size_t>(side) * side * bpp, 0);
          DamTexture req{0, static_cast<unsigned long>(side), static_cast<unsigned long>(side), pixels.data(), static_cast<U8>(bpp)};
          result = ReadTexture(t, kind, &req);
        }
        std::printf("texture %d %d %d %d %d\n", result, info.width, info.height, info.bytesPerPixel, info.present);
      } else {
        // Validity belongs to cells, not grid points, so a grid of 65 points gives a 64 x 64 map.
        // The limit of 1024 matches a grid of 1025. A size of 0 makes side negative and skips the
        // read.
        side = GetTileGridSize(t) - 1;
        if (side > 0 && side <= 1024) {
          pixels.assign(static_cast<size_t>(side) * side, 0);
          DamTexture req{0, static_cast<unsigned long>(side), static_cast<unsigned long>(side), pixels.data(), 1};
          result = GetValidityMap(t, &req);
        }
        std::printf("validity %d\n", result);
      }
      if (result == 1 && !out.empty()) {
        if (FILE* f = std::fopen(out.c_str(), "wb")) {
          // Three bytes a pixel are written as a binary colour map (P6), one byte as a grey map
          // (P5), both with 255 as the largest sample.
          std::fprintf(f, "P%d\n%d %d\n255\n", bpp == 3 ? 6 : 5, side, side);
          std::fwrite(pixels.data(), 1, pixels.size(), f);
          std::fclose(f);
        }
      }
    } else if (cmd == "heightmap") {
      int n = 0;
      w >> n;
      n = std::clamp(n, 0, 300);
      std::vector<float> z(static_cast<size_t>(n) + 1, 0.0f);
      std::vector<U8> rgb(3 * static_cast<size_t>(n) + 3, 0);
      // There is one more height than there are colours, as the heights bound the bands. With n =
      // 2 the line holds 3 heights, then 6 colour values.
      for (int i = 0; i <= n; i++) w >> z[static_cast<size_t>(i)];
      for (int i = 0; i < 3 * n; i++) {
        int v = 0;
        w >> v;
        rgb[static_cast<size_t>(i)] = static_cast<U8>(v);
      }
      std::printf("heightmap %d\n", SetHeightMap(n, z.data(), rgb.data()));
    } else if (cmd == "hmap") {
      int t = -1;
      w >> t;
      float lo = 0, hi = 0;
      const int r = GetHMapMinMax(t, &lo, &hi);
      std::printf("hmap %d %.9g %.9g\n", r, lo, hi);
    } else if (cmd == "profile") {
      int m = 0, mode = 0;
      w >> m >> mode;
      std::vector<double> xs, ys;
      double x, y;
      while (w >> x >> y) xs.push_back(x), ys.push_back(y);
      m = std::clamp(m, 0, 1 << 16);
      std::vector<S32> z(static_cast<size_t>(m) + 1);
      std::vector<double> sx(static_cast<size_t>(m) + 1), sy(static_cast<size_t>(m) + 1);
      // The library is called only with at least one point and at least one sample wanted.
      // Otherwise the answer is 0 and no "p" lines follow.
      const int r = xs.empty() || m < 1 ? 0 : GetZProfile(xs.data(), ys.data(), static_cast<int>(xs.size()), m, mode, z.data(), sx.data(), sy.data());
      std::printf("profile %d\n", r);
      for (int i = 0; r == 1 && i < m; i++) {
        if (mode == 0) {
          float f;
          // In mode 0 the integer array carries the bit patterns of floats. Copying the bytes
          // recovers the value without reading an S32 through a float pointer, which the language
          // does not allow.
          std::memcpy(&f, &z[static_cast<size_t>(i)], 4);
          std::printf("p %.17g %.17g %.9g\n", sx[static_cast<size_t>(i)], sy[static_cast<size_t>(i)], f);
        } else {
          std::printf("p %.17g %.17g %d\n", sx[static_cast<size_t>(i)], sy[static_cast<size_t>(i)], z[static_cast<size_t>(i)]);
        }
      }
    } else if (cmd == "contour") {
      DamRect r{};
      w >> r.west >> r.south >> r.east >> r.north;
      const DamHeightGrid wanted{0, 64, 64, nullptr, 4};
      // No output buffers are passed, so the answer is the return value alone.
      std::printf("contour %d\n", GetContourLines(&r, &wanted, 0, 0, 0, nullptr, 0, nullptr));
    } else {
      std::printf("error unknown %s\n", cmd.c_str());
    }
  }
  // Closed in the reverse order of opening: link file, dataset, then the library that serves both.
  CloseTextureLinkFile();
  CloseDataset();
  ShutDownDamLib();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TOLVIN_BOARD", "/", 1);
  if (argc < 2) {
    std::fprintf(stderr, "usage: terrdump DDS [--tile I]... [--nodes I DEPTH] [--links] | DDS - | DDS --script FILE\n");
    return 2;
  }
  // "-" and "--script" are recognised only directly after DDS. Both hand the whole run to
  // s_nQueries, so the dump options below cannot be combined with them.
  if (argc >= 3 && std::string(argv[2]) == "-") return s_nQueries(argv[1], std::cin);
  if (argc >= 4 && std::string(argv[2]) == "--script") {
    std::ifstream script(argv[3]);
    if (!script) {
      std::fprintf(stderr, "terrdump: cannot read %s\n", argv[3]);
      return 2;
    }
    return s_nQueries(argv[1], script);
  }
  std::vector<int> tiles;
  int nodesTile = -1, depth = 0;
  bool links = false;
  // Options step over their own values with ++i. One whose values are missing fails the argc test,
  // falls through to the last branch and is reported as unknown. A repeated --tile adds a tile,
  // while a repeated --nodes replaces the earlier one.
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
  // The dump works on the manager directly rather than through InitDamLib, so it has to construct
  // the manager and supply both buffers itself before opening the dataset.
  DatasetMgr_DatasetMgr(&gDatasetMgr);
  InitBlockCache(4096, 4096, s_blocks);
  InitLoadBuffer(sizeof s_loadBuffer, s_loadBuffer);
  if (!DatasetMgr_OpenDataset(&gDatasetMgr, path)) {
    std::printf("error open 0\n");
    return 1;
  }
  // The tiles in the info file's folder + "3D/".
  const std::string data = std::string(gDatasetMgr.dataPath) + "3D/";
  // The new path goes through a separate string, because snprintf must not read from the buffer it
  // is writing.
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
  // --nodes also loads its tile, so "--nodes 3 2" works without "--tile 3". A tile already listed
  // is not added again.
  if (nodesTile >= 0 && std::find(tiles.begin(), tiles.end(), nodesTile) == tiles.end()) tiles.push_back(nodesTile);
  for (int i : tiles) {
    const int result = DatasetMgr_LoadTile(&gDatasetMgr, i);
    // Success prints 1. Otherwise the manager's last load result is printed as the reason, and the
    // remaining tiles are still tried.
    std::printf("load %d %d\n", i, result == 1 ? 1 : gDatasetMgrLastLoadResult);
    if (result != 1) continue;
    Header(i);
    if (i != nodesTile) continue;
    for (int t = 0; t < 2; t++) {
      int index = t;
      // The visitor keeps the address of index for Missing, so index must stay alive for the whole
      // walk.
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
          // Levels count from 1 but tiles from 0. An entry of width 0 names no picture and is
          // passed over.
          if (!DamTxl_GetEntry(&m, level, t, &e) || e.width == 0) continue;
          char name[17];
          // The stored name can fill all 16 bytes with no ending zero, hence the 17-byte copy.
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
  // Printed before the dataset is closed, so that it shows what the loads and walks above left in
  // the cache.
  std::printf("cache slots %d used %d list %d\n", gBlockCache.count, gBlockCache.used, GetLoadedBlocks());
  DatasetMgr_CloseDataset(&gDatasetMgr);
  ReleaseBlockCache();
  ReleaseLoadBuffer();
  return 0;
}
