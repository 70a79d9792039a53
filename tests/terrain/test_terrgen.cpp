// terrgen's datasets read back through the terrain library, its errors, and terrdump.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "dam_fixture.h"
#include "engine/nv/nv_math.h"
#include "support/jp2_opj.h"
#include "terrain/dam/dam_codecs.h"
#include "terrain/dam/dam_tree.h"
#include "terrain/dam/dam_txl.h"

namespace {

using terrain::Bytes;

// Runs terrgen and terrdump as shell commands on descriptions the tests write, then checks exit
// status, printed lines and the files made. Datasets are read back through the global gDatasetMgr
// and the block cache, so a read goes in a fixed order: set up the cache, open, load, close before
// the next open. The library is given the /tmp paths, while the tools and the file system calls
// get the host path from TEST_IMG_Host. ReadBack walks the trees of each tile into a Collect and
// checks their shape and error bounds.
struct Result {
  int status = -1;
  std::string out;
};
// Joins standard error to the output, since the tests also look for error reports there. A status
// of -1 means the command could not be started or did not exit normally.
Result RunCommand(const std::string& command) {
  Result r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  // The pipe is read to its end first, so a command with much output cannot block on a full pipe
  // while pclose waits for it.
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Counts lines that begin with the prefix. The space that ends most prefixes matters: "node 1 "
// does not count a line for node 10.
int Lines(const std::string& out, const std::string& prefix) {
  std::istringstream in(out);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
  return n;
}

// Writes a description into the unit folder DIR and runs terrgen into DIR/out.
Result Terrgen(const std::string& dir, const std::string& desc) {
  const std::string host = TEST_IMG_Host(dir);
  // Output of an earlier run is removed, so a file found later was written by this one.
  std::filesystem::remove_all(host);
  std::filesystem::create_directories(host);
  // The temporary stream closes at the end of the statement, so the text is on disk before terrgen
  // starts.
  std::ofstream(host + "/desc.txt") << desc;
  return RunCommand(std::string(std::getenv("TOLVIN_TERRGEN")) + " " + host + "/desc.txt " + host + "/out");
}

// Every record of both trees of every tile; heights by grid point must agree wherever a point
// appears, and every error bounds its plane over the heights of the grid points inside.
struct Collect {
  // Stored heights by grid point, the key being (x, y) in cells of the tile.
  std::map<std::pair<int, int>, S32> z;
  std::vector<DamNode> nodes;
  // Triangles share corners, so a point is put many times; a value that differs from the first one
  // counts here.
  int conflicts = 0;
  int count[2] = {0, 0};
  int deepest = 0;
  // Keeps the first height seen for a point, whatever comes later.
  void Put(int x, int y, S32 v) {
    auto it = z.find({x, y});
    if (it == z.end()) {
      z[{x, y}] = v;
    } else if (it->second != v) {
      conflicts++;
    }
  }
};
// The callback for DamTree_Walk, with the Collect passed as user pointer. Nodes are copied because
// their errors can be checked only after both trees have delivered their heights.
void Visit(const DamNode* n, void* user) {
  Collect& c = *static_cast<Collect*>(user);
  c.count[n->tree->index]++;
  c.deepest = std::max<int>(c.deepest, n->level);
  c.Put(n->apexX, n->apexY, n->apexZ);
  c.Put(n->base1X, n->base1Y, n->base1Z);
  c.Put(n->base2X, n->base2Y, n->base2Z);
  c.Put(n->splitX, n->splitY, n->splitZ);
  c.nodes.push_back(*n);
}

// Checks each tile of a dataset with 2^k cells a side and hands out tile 0's heights if asked. It
// returns void as the ASSERT macros require; a failed one ends this function but not the test that
// called it.
void ReadBack(const std::string& dds, int k, std::map<std::pair<int, int>, S32>* tile0 = nullptr) {
  dam_test::InitCache(256, 4096);
  ASSERT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, dds.c_str()), 1);
  // The tile files lie in the 3D folder beside the info file. The open call sets dataPath, so the
  // suffix goes on after it and before the first load.
  std::snprintf(gDatasetMgr.dataPath + std::strlen(gDatasetMgr.dataPath), 8, "3D/");
  for (S32 t = 0; t < gDatasetMgr.tileCount; t++) {
    ASSERT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, t), 1) << t << " " << gDatasetMgrLastLoadResult;
    DamTile* tile = gDatasetMgr.tileObjects[t];
    EXPECT_EQ(tile->levels, 2 * k + 1);
    Collect c;
    const DamTreeVisitor v{Visit, nullptr, &c, 0};
    for (int i = 0; i < 2; i++) DamTree_Walk(tile->tree[i], 24, &v);
    // A binary tree with node levels 1 to 2k has 2^(2k) - 1 records: 255 for k = 4. Below them lie
    // 256 leaf triangles a tree, together the 2 x 16 x 16 triangles of the tile.
    const int records = (1 << (2 * k)) - 1;
    EXPECT_EQ(c.count[0], records) << t;
    EXPECT_EQ(c.count[1], records) << t;
    EXPECT_EQ(c.deepest, 2 * k);
    EXPECT_EQ(c.conflicts, 0) << t;
    const int n = (1 << k) + 1;
    EXPECT_EQ(static_cast<int>(c.z.size()), n * n) << t;  // every grid point is reached
    int unbounded = 0;
    for (const DamNode& d : c.nodes) {
      const double x0 = d.apexX, y0 = d.apexY, x1 = d.base1X, y1 = d.base1Y, x2 = d.base2X, y2 = d.base2Y;
      // Twice the signed area of the triangle. Dividing by it makes u and w the shares of base1
      // and base2 whichever way the corners turn.
      const double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
      for (int r = static_cast<int>(std::min({y0, y1, y2})); r <= std::max({y0, y1, y2}); r++) {
        for (int q = static_cast<int>(std::min({x0, x1, x2})); q <= std::max({x0, x1, x2}); q++) {
          const double u = ((q - x0) * (y2 - y0) - (x2 - x0) * (r - y0)) / det;
          const double w = ((x1 - x0) * (r - y0) - (q - x0) * (y1 - y0)) / det;
          // Skips grid points of the bounding box that lie outside the triangle; the small margin
          // keeps those on an edge. With corners (0,0), (2,0), (0,2) the point (1,1) has u = w =
          // 0.5, a sum of exactly 1, and counts.
          if (u < -1e-9 || w < -1e-9 || u + w > 1 + 1e-9) continue;
          const double plane = d.apexZ + u * (d.base1Z - d.apexZ) + w * (d.base2Z - d.apexZ);
          // The height on the triangle's plane may differ from the stored one by at most the
          // node's error, here in the same units as the heights.
          if (std::fabs(c.z[{q, r}] - plane) > d.error + 1e-6) unbounded++;
        }
      }
    }
    EXPECT_EQ(unbounded, 0) << t;
    if (t == 0 && tile0 != nullptr) *tile0 = c.z;
  }
  DatasetMgr_CloseDataset(&gDatasetMgr);
}

// 2 x 2 tiles of 1024 units with 17 points a side: 16 cells of 64 units, so k is 4. The text ends
// with a line break so that tests can append items.
const char* kBase = "dataset TEST\norigin 25.6 -80.3\ntiles 2 2 1024 17\ntextures 32 80\n";

TEST(Terrgen, FlatLakeAndCoastReadBack) {
  // The three datasets in one run, each into a folder of its own; its lines start at its
  // "dataset" line.
  const char* const terrains[] = {"flat", "lake", "coast"};
  std::string args;
  for (const char* terrain : terrains) {
    const std::string host = TEST_IMG_Host(std::string("/tmp/gen-") + terrain);
    std::filesystem::remove_all(host);
    std::filesystem::create_directories(host);
    std::ofstream(host + "/desc.txt") << kBase << "terrain " << terrain << " 3\nblocks plain 512\nstages 3\nnormals on\nwater 1.5\n";
    args += " " + host + "/desc.txt " + host + "/out";
  }
  const Result all = RunCommand(std::string(std::getenv("TOLVIN_TERRGEN")) + args);
  ASSERT_EQ(all.status, 0) << all.out;
  std::vector<std::string> runs;
  std::istringstream lines(all.out);
  for (std::string line; std::getline(lines, line);) {
    // Text before the first "dataset" line still gets a run of its own, which would then show up
    // in the count below.
    if (line.rfind("dataset ", 0) == 0 || runs.empty()) runs.emplace_back();
    runs.back() += line + "\n";
  }
  ASSERT_EQ(runs.size(), std::size(terrains)) << all.out;
  for (size_t i = 0; i < std::size(terrains); i++) {
    SCOPED_TRACE(terrains[i]);
    const Result r{all.status, runs[i]};
    EXPECT_EQ(Lines(r.out, "dataset TEST origin "), 1) << r.out;
    EXPECT_EQ(Lines(r.out, "tile "), 4);
    EXPECT_EQ(Lines(r.out, "file "), 6);  // 4 tiles, the info file, the links
    const std::string dds = std::string("/tmp/gen-") + terrains[i] + "/out/TEST.DDS";
    ReadBack(dds, 4);
    // ReadBack has closed the dataset, so tile 3 is loaded afresh with a new cache to look at its
    // header fields.
    dam_test::InitCache(256, 4096);
    ASSERT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, dds.c_str()), 1);
    std::snprintf(gDatasetMgr.dataPath + std::strlen(gDatasetMgr.dataPath), 8, "3D/");
    ASSERT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 3), 1);
    DamTile* tile = gDatasetMgr.tileObjects[3];
    EXPECT_EQ(tile->stageCount, 3);
    EXPECT_EQ(tile->normals, 1);
    EXPECT_EQ(tile->tree[0]->nodes[1].apexWater, 12);  // 1.5 in fixed point
    EXPECT_EQ(tile->textures.heightCodec, DAM_CODEC_JPEG);
    EXPECT_EQ(tile->textures.shadeDim, 32);
    // 1024 / 16 = 64 units a cell, in the same eighths as the water height.
    EXPECT_EQ(tile->cellSize, 8 * 64);
    for (int s = 0; s < 3; s++) EXPECT_EQ(DatasetMgr_LoadTileStage(&gDatasetMgr, 3, s), 1);
    // Three stages were asked for, and loading stages 0 to 2 must bring in each block of the tile.
    EXPECT_EQ(tile->loadedBlocks, tile->blockCount);
    DatasetMgr_CloseDataset(&gDatasetMgr);
  }
}

TEST(Terrgen, HeightsFromAPictureAndSupertiles) {
  // 3 x 2 tiles of grid 9: 25 x 17 points, row 0 north, 32768 + eighths.
  const int w = 25, h = 17;
  std::string pgm = "P5\n25 17\n65535\n";
  // Gives -20 to 19, so heights on both sides of zero are tested. Coordinates count from the
  // south-west corner.
  auto height = [](int x, int y) { return static_cast<int>((x * 3 + y * 5) % 40) - 20; };  // eighths
  for (int row = 0; row < h; row++) {
    for (int x = 0; x < w; x++) {
      // Picture rows run from north to south but y grows northward, so row 0 takes y = 16. The
      // offset of 32768 makes negative heights fit an unsigned sample.
      const int v = 32768 + height(x, h - 1 - row);
      pgm += static_cast<char>(v >> 8);
      pgm += static_cast<char>(v & 0xFF);
    }
  }
  const std::string host = TEST_IMG_Host("/tmp/pgm");
  std::filesystem::create_directories(host);
  std::ofstream(host + "/h.pgm", std::ios::binary) << pgm;
  const std::string desc = "dataset SUP\norigin 25.6 -80.3\ntiles 3 2 800 9\nsupertiles 2 2\nheights " + host +
                           "/h.pgm\nblocks fixed 64\ntextures none\ninvalid 1 0 0 1 0\n";
  const Result r = Terrgen("/tmp/sup", desc);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Lines(r.out, "file "), 4);  // two supertile files, the info file, the links
  std::map<std::pair<int, int>, S32> z;
  ReadBack("/tmp/sup/out/SUP.DDS", 3, &z);
  // Tile 0 is the south-west tile: its grid heights are the picture's.
  int wrong = 0;
  // The picture and tile 0 share their south-west corner, so the tile's grid points index the
  // height function directly.
  for (const auto& [p, v] : z) wrong += v != height(p.first, p.second);
  EXPECT_EQ(wrong, 0);
  dam_test::InitCache(64, 4096);
  ASSERT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, "/tmp/sup/out/SUP.DDS"), 1);
  // Three columns in groups of two need two supertiles, and the two rows fit in one group.
  EXPECT_EQ(gDatasetMgr.supertileCount, 2);
  // Supertile 0 holds tiles 0..3 ((0,0) (1,0) (0,1) (1,1)), supertile 1 tiles 4, 5.
  char name[DAM_PATH];
  U32 offset = 0;
  // Asked before the 3D suffix is added, so the name comes back without that folder. An offset
  // above 0 shows that tile 3 lies behind others in a shared file.
  DatasetMgr_GetTileFileInfo(&gDatasetMgr, 3, name, &offset);
  EXPECT_EQ(std::string(name), std::string("/tmp/sup/out/S0000.tdm"));
  EXPECT_GT(offset, 0u);
  EXPECT_EQ(gDatasetMgr.tiles[2].xMin, 0);
  EXPECT_EQ(gDatasetMgr.tiles[2].yMin, 800);
  EXPECT_EQ(gDatasetMgr.tiles[4].xMin, 1600);
  const double pos[2] = {1700, 900};
  // 1700 / 800 is column 2 and 900 / 800 is row 1: the upper tile of supertile 1. Plain row order
  // would also say 5, so the bounds of tiles 2 and 4 above are what prove the supertile numbering.
  EXPECT_EQ(DatasetMgr_FindTileByPos(&gDatasetMgr, pos), 5);
  std::snprintf(gDatasetMgr.dataPath + std::strlen(gDatasetMgr.dataPath), 8, "3D/");
  ASSERT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 1), 1);
  const DamTile* t1 = gDatasetMgr.tileObjects[1];
  EXPECT_EQ(t1->blockFlags & DAM_BLOCKS_FIXED, DAM_BLOCKS_FIXED);
  ASSERT_NE(t1->textures.validityOffset, 0u);
  // The validity bitmap: cells (0,0) and (1,0) invalid, all others valid.
  DatasetMgr_GetTileFileInfo(&gDatasetMgr, 1, name, &offset);
  const Bytes file = TEST_IMG_Read(TEST_IMG_Host("/tmp/sup/out/3D/S0000.tdm"));
  std::vector<U8> bits(8);
  // zlib reads the buffer's capacity from length and writes the unpacked size back to it. 8 x 8
  // cells at one bit each are 8 bytes.
  uLongf length = bits.size();
  // validityOffset counts from the start of the tile, which itself starts at offset within the
  // supertile file.
  ASSERT_EQ(uncompress(bits.data(), &length, file.data() + offset + t1->textures.validityOffset, t1->textures.validitySize), Z_OK);
  // Bits run from the high end of each byte and a set bit means valid: 0x3F is 0011 1111, so the
  // first two cells are invalid.
  EXPECT_EQ(bits, (std::vector<U8>{0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  DatasetMgr_CloseDataset(&gDatasetMgr);
}

TEST(Terrgen, PhotoLinksAndJp2Texture) {
  const std::string desc = std::string(kBase) + "terrain coast 2\nphoto AERIAL\n";
  const Result r = Terrgen("/tmp/photo", desc);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::filesystem::exists(TEST_IMG_Host("/tmp/photo/out/TopDown/AERIAL.tpg")));
  DamTxlMgr m{};
  ASSERT_EQ(DamTxl_OpenTxlMgr(&m, "/tmp/photo/out/TEST.D2T", 0), 1);
  EXPECT_EQ(m.resolutionCount, 2);
  // The coast's land is in the north row (tiles 2 and 3).
  DamTxlEntry e{};
  // A return of 1 does not mean there is a photo: a tile without one has an entry of width 0.
  EXPECT_EQ(DamTxl_GetEntry(&m, 1, 0, &e), 1);
  EXPECT_EQ(e.width, 0);
  ASSERT_EQ(DamTxl_GetEntry(&m, 2, 3, &e), 1);
  // The length is given, so the comparison takes six characters and does not rely on an end mark.
  EXPECT_EQ(std::string(e.name, 6), "AERIAL");
  // Tile 3 is the eastern tile of the north row, so its part starts 512 pixels from the left at
  // the top of the picture.
  EXPECT_EQ(e.left, 512);
  EXPECT_EQ(e.top, 0);
  EXPECT_EQ(e.width, 512);
  DamTxl_CloseTxlMgr(&m);
}

TEST(Terrgen, TexturesCutFromPicturesAndAJpeg2000Stream) {
  // An 8-bit picture of 2 x 2 tiles at 32 pixels a tile, row 0 north: a ramp west to east plus
  // 100 in the north-east tile.
  const std::string host = TEST_IMG_Host("/tmp/texin");
  std::filesystem::create_directories(host);
  std::string pgm = "P5\n64 64\n255\n";
  // The largest value is 63 x 2 + 100 = 226, so the sum stays within a byte.
  auto value = [](int x, int row) { return static_cast<U8>(x * 2 + (x >= 32 && row < 32 ? 100 : 0)); };
  for (int row = 0; row < 64; row++) {
    for (int x = 0; x < 64; x++) pgm += static_cast<char>(value(x, row));
  }
  std::ofstream(host + "/h.pgm", std::ios::binary) << pgm;
  // The stream is 64 pixels wide although the description asks for textures of 32, which lets the
  // check of shadeDim tell a stream taken over from one made by terrgen.
  TEST_JP2_Case c{"terrgen_shade_64", {64, 64, 1, 8, false, {}, 9}, {"-n", "3"}, "j2k"};
  std::string error;
  const std::string jp2 = TEST_JP2_Compress(c, &error);
  ASSERT_FALSE(jp2.empty()) << error;
  const std::string desc = std::string("dataset TEX\norigin 25.6 -80.3\ntiles 2 2 1024 17\ntextures 32 95\nterrain lake 1\n") +
                           "texture-heights " + host + "/h.pgm\njp2-texture 1 shade " + jp2 + "\n";
  const Result r = Terrgen("/tmp/tex", desc);
  ASSERT_EQ(r.status, 0) << r.out;
  dam_test::InitCache(64, 4096);
  ASSERT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, "/tmp/tex/out/TEX.DDS"), 1);
  std::snprintf(gDatasetMgr.dataPath + std::strlen(gDatasetMgr.dataPath), 8, "3D/");
  ASSERT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 3), 1);
  ASSERT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 1), 1);
  // Tile 3 (north-east): its height map is the picture's north-east quarter, row 0 south.
  const DamTextureDirectory& t3 = gDatasetMgr.tileObjects[3]->textures;
  EXPECT_EQ(t3.heightCodec, DAM_CODEC_JPEG);
  EXPECT_EQ(t3.heightDim, 32);
  const Bytes file3 = TEST_IMG_Read(TEST_IMG_Host("/tmp/tex/out/3D/T00003.dam"));
  std::vector<U8> plane(32 * 32);
  JpegParams p{32, 32, 1, 0, file3.data() + t3.heightOffset, t3.heightSize, plane.data(), 32 * 32, 0};
  ASSERT_EQ(JpegDecompress(&p), 1);
  double diff = 0;
  for (int j = 0; j < 32; j++) {
    // i is shifted into the eastern half, and plane row 0 is the south edge of the tile, which is
    // picture row 31.
    for (int i = 0; i < 32; i++) diff += std::abs(plane[j * 32 + i] - value(32 + i, 31 - j));
  }
  // JPEG is lossy, so the mean difference over 32 x 32 pixels is limited instead of asking for
  // equal bytes.
  EXPECT_LT(diff / 1024, 3.0);
  // Tile 1's shading is the JPEG 2000 stream itself, codec 1, its size.
  const DamTextureDirectory& t1 = gDatasetMgr.tileObjects[1]->textures;
  EXPECT_EQ(t1.shadeCodec, DAM_CODEC_JP2);
  EXPECT_EQ(t1.shadeDim, 64);
  const Bytes file1 = TEST_IMG_Read(TEST_IMG_Host("/tmp/tex/out/3D/T00001.dam"));
  const std::string stream = TEST_JP2_ReadFile(jp2);
  // The sizes must agree before the range is cut out and compared; the stream has to arrive byte
  // for byte, not compressed again.
  ASSERT_EQ(t1.shadeSize, stream.size());
  EXPECT_EQ(std::string(file1.begin() + t1.shadeOffset, file1.begin() + t1.shadeOffset + t1.shadeSize), stream);
  DatasetMgr_CloseDataset(&gDatasetMgr);
}

TEST(Terrgen, Errors) {
  struct Case {
    std::string desc;
    std::string message;
  };
  // Each description holds one mistake. Messages about a single item name the file and line; those
  // about the dataset as a whole, such as no tiles or a tile number past the last, carry no line.
  // With 2 x 2 tiles, number 4 is the first that does not exist.
  const Case cases[] = {
      {"dataset A\nbogus 1\n", "desc.txt:2: unknown item bogus"},
      {"dataset A\ntiles 2 2 1000 17\n", "desc.txt:2: SIZE must be a multiple of GRID - 1"},
      {"tiles 2 2 1024 16\n", "desc.txt:1: GRID must be 2^k + 1 with k 1..10"},
      {"dataset A\norigin 91 0\n", "desc.txt:2: origin outside the chart"},
      {"blocks zlib 8192\n", "desc.txt:1: block size 32 to 4096"},
      {"terrain hills 1\n", "desc.txt:1: unknown terrain hills"},
      {"stages 17\n", "desc.txt:1: 1 to 16 stages"},
      {"origin 25 x\n", "desc.txt:1: not a number: x"},
      {"dataset A\norigin 25 -80\n", "no tiles"},
      {std::string(kBase) + "photo P /nonexistent/p.ppm\n", "cannot read /nonexistent/p.ppm"},
      {std::string(kBase) + "jp2-texture 4 shade x.j2k\n", "jp2-texture of a tile that does not exist"},
      {std::string(kBase) + "invalid 9 0 0 1 1\n", "invalid cells of a tile that does not exist"},
  };
  // All in one run: one "terrgen: " line a description, in order.
  std::string args;
  for (size_t i = 0; i < std::size(cases); i++) {
    const std::string host = TEST_IMG_Host("/tmp/err" + std::to_string(i));
    std::filesystem::remove_all(host);
    std::filesystem::create_directories(host);
    std::ofstream(host + "/desc.txt") << cases[i].desc;
    args += " " + host + "/desc.txt " + host + "/out";
  }
  const Result r = RunCommand(std::string(std::getenv("TOLVIN_TERRGEN")) + args);
  // One failed description is enough for status 1, though the run goes through the whole list.
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> reports;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    // The output holds both streams, so just the reports are picked out; their order then pairs
    // them with the cases by index.
    if (line.find("terrgen: ") != std::string::npos) reports.push_back(line);
  }
  ASSERT_EQ(reports.size(), std::size(cases)) << r.out;
  for (size_t i = 0; i < std::size(cases); i++) {
    const std::string desc = TEST_IMG_Host("/tmp/err" + std::to_string(i)) + "/desc.txt";
    EXPECT_NE(reports[i].find(cases[i].message), std::string::npos) << cases[i].desc << reports[i];
    // The description's own path where the report names one.
    if (cases[i].message.rfind("desc.txt", 0) == 0) {
      EXPECT_NE(reports[i].find(desc + ":"), std::string::npos) << reports[i];
    }
  }
  // Between two good descriptions a failing one stops neither.
  const std::string good = TEST_IMG_Host("/tmp/err-good");
  std::filesystem::remove_all(good);
  std::filesystem::create_directories(good);
  std::ofstream(good + "/desc.txt") << kBase << "terrain flat 1\n";
  // The middle description is the one the loop above left in /tmp/err0, so this part has to follow
  // it.
  const Result mixed = RunCommand(std::string(std::getenv("TOLVIN_TERRGEN")) + " " + good + "/desc.txt " + good + "/a " +
                                  TEST_IMG_Host("/tmp/err0") + "/desc.txt " + good + "/b " + good + "/desc.txt " + good + "/c");
  EXPECT_EQ(mixed.status, 1) << mixed.out;
  EXPECT_TRUE(std::filesystem::exists(good + "/a/TEST.DDS")) << mixed.out;
  // The failing description leaves no output folder behind.
  EXPECT_FALSE(std::filesystem::exists(good + "/b")) << mixed.out;
  EXPECT_TRUE(std::filesystem::exists(good + "/c/TEST.DDS")) << mixed.out;
  // Arguments come in pairs of description and output folder; a description alone is a usage
  // error, with a status of its own.
  EXPECT_EQ(RunCommand(std::string(std::getenv("TOLVIN_TERRGEN")) + " " + good + "/desc.txt").status, 2);
}

TEST(Terrdump, PrintsTheDatasetAndGoesOnPastABadTile) {
  const Result g = Terrgen("/tmp/dump", std::string(kBase) + "terrain lake 5\nphoto P\n");
  ASSERT_EQ(g.status, 0) << g.out;
  const std::string host = TEST_IMG_Host("/tmp/dump/out");
  // Tile 1's file cut short after its header.
  Bytes one = TEST_IMG_Read(host + "/3D/T00001.dam");
  // The header survives but the data after it is gone, so the file opens and the load fails with
  // -22. The dump still ends with status 0.
  one.resize(150);
  TEST_IMG_Write(host + "/3D/T00001.dam", one);
  const std::string dump = std::getenv("TOLVIN_TERRDUMP");
  const Result r = RunCommand(dump + " " + host + "/TEST.DDS --tile 1 --tile 2 --nodes 0 2 --links");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("dataset tag DNV260a0 tiles 4 supertiles 0 0 origin "), std::string::npos) << r.out;
  EXPECT_EQ(Lines(r.out, "tile "), 4);
  EXPECT_NE(r.out.find("load 1 -22\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("load 2 1\nheader grid 17 levels 9 normals 0 "), std::string::npos) << r.out;
  EXPECT_EQ(Lines(r.out, "radius "), 2 * 10);  // tiles 2 and 0: levels 1 .. 9 + 1
  // Two levels of a binary tree are 1 + 2 = 3 records, printed for each of the two trees.
  EXPECT_EQ(Lines(r.out, "node 0 "), 3);
  EXPECT_EQ(Lines(r.out, "node 1 "), 3);
  EXPECT_NE(r.out.find("node 0 1 1 apex 0,0,"), std::string::npos);
  EXPECT_GT(Lines(r.out, "link 1 "), 0);
  // The links have two resolutions, with the same tiles listed under both.
  EXPECT_EQ(Lines(r.out, "link 1 "), Lines(r.out, "link 2 "));
  EXPECT_EQ(Lines(r.out, "cache slots 4096 used "), 1);
  // A tile file given in place of the info file must fail at the open, with this one line as the
  // whole output.
  const Result bad = RunCommand(dump + " " + host + "/3D/T00000.dam");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "error open 0\n");
}

TEST(DemoTerrain, CoversTheSimulatorsWaters) {
  const std::string charts = std::string(DEMO_CARD) + "/VENDOR/CHARTS";
  // The info and link files copied into the board folder.
  for (const char* name : {"DEMO3D.DDS", "DEMO3D.D2T"}) TEST_IMG_Put(std::string("/tmp/demo3d/") + name, TEST_IMG_Read(charts + "/" + name));
  dam_test::InitCache(256, 4096);
  ASSERT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, "/tmp/demo3d/DEMO3D.DDS"), 1);
  // 6 x 6 tiles, numbered row by row from the south-west: 0 to 5 are the south row and 30 to 35
  // the north row.
  EXPECT_EQ(gDatasetMgr.tileCount, 36);
  const DatasetInfo& h = gDatasetMgr.header;
  EXPECT_EQ(h.xMax - h.xMin, 6 * 4096.0);
  EXPECT_EQ(h.yMax - h.yMin, 6 * 4096.0);
  EXPECT_GE(h.minZ, -21.0f);
  EXPECT_LE(h.maxZ, 15.0f);
  // The simulator's start lies at least 8 km inside every edge, in water.
  POSITION start{25.70797, -80.22242};
  POINT m{0, 0};
  nv_DegrToMeter(&start, &m);
  // The least of the four distances to the edges, so one check covers all sides. The header's
  // bounds are in the same metres that nv_DegrToMeter gives.
  EXPECT_GE(std::min({m.x - h.xMin, h.xMax - m.x, m.y - h.yMin, h.yMax - m.y}), 8000.0);
  // Tile positions count from the dataset's origin, so it is taken off first.
  const double pos[2] = {m.x - h.originX, m.y - h.originY};
  const S32 tile = DatasetMgr_FindTileByPos(&gDatasetMgr, pos);
  // The number is used as an index next, so a negative result, no tile, must end the test here.
  ASSERT_GE(tile, 0);
  EXPECT_LT(gDatasetMgr.tiles[tile].minZ, -9.0f);
  // Sea floor in the south row, land in the north row, 129 points a tile.
  for (int c = 0; c < 6; c++) {
    EXPECT_EQ(gDatasetMgr.tiles[c].gridSize, 129);
    EXPECT_LE(gDatasetMgr.tiles[c].maxZ, -10.0f);
    EXPECT_GT(gDatasetMgr.tiles[30 + c].minZ, 0.0f);
  }
  DatasetMgr_CloseDataset(&gDatasetMgr);
  DamTxlMgr links{};
  ASSERT_EQ(DamTxl_OpenTxlMgr(&links, "/tmp/demo3d/DEMO3D.D2T", 0), 1);
  DamTxlEntry e{};
  // Tile 35 is the last of the north row, on land, and has a photo; tile 0 in the sea has an entry
  // of width 0.
  ASSERT_EQ(DamTxl_GetEntry(&links, 1, 35, &e), 1);
  EXPECT_EQ(std::string(e.name, 6), "DEMO3D");
  ASSERT_EQ(DamTxl_GetEntry(&links, 1, 0, &e), 1);
  EXPECT_EQ(e.width, 0);
  DamTxl_CloseTxlMgr(&links);
  EXPECT_TRUE(std::filesystem::exists(charts + "/TOPDOWN/DEMO3D.tpg"));
}

}  // namespace

namespace {

// terrdump's query mode: the library started as the 3D chart task starts it, commands answered
// through the exported operations.
TEST(Terrdump, QueriesThroughTheLibrary) {
  const Result g = Terrgen("/tmp/query", std::string(kBase) + "terrain lake 5\n");
  ASSERT_EQ(g.status, 0) << g.out;
  const std::string host = TEST_IMG_Host("/tmp/query/out");
  std::ofstream(host + "/script.txt") << "camera 512 512 2000\nview 0 0 -1\nerror 0\nexag 1\nfov 170 30 512\n"
                                         "tile 100 100 1\ntile 100 100 2\nrect 0 0 2048 2048 1 10\nstatus 0\nload 0\nloaded\n"
                                         "z 64 128 1\nz 64 128 2\nmesh 0 2000 fix\nmesh 0 2000 float strip 3000\n"
                                         "frustum 0 10\nprofile 3 0 64 128 64 3000\ncontour 5000 5000 6000 6000\n"
                                         "refine\nblocks\nheightmap 2 -10 0 10 1 2 3 4 5 6\nheightmap 1 0 10 1 2 3\n"
                                         "texture 0 3 32 " + host + "/composite.ppm\nhmap 0\ntexture 0 4 32 x\nvalidity 0 " + host + "/valid.pgm\n"
                                         "release 0\nloaded\nbogus\n";
  const std::string dump = std::getenv("TOLVIN_TERRDUMP");
  const Result r = RunCommand(dump + " " + host + "/TEST.DDS --script " + host + "/script.txt");
  ASSERT_EQ(r.status, 0) << r.out;
  // Each text is searched for on its own, so their order is not checked. Lengths come back in
  // eighths: camera height 2000 as 16000 and exaggeration 1 as 8. At error 0 the mesh has 2 x 16 x
  // 16 triangles, which makes 1536 corners.
  for (const char* want : {"camera 4096 4096 16000\n", "view 0 0 -64\nplane left 13 0 8\nplane right -14 0 8\nplane top 0 -16 4\n"
                           "plane bottom 0 15 4\n", "error 0\n", "exag 8\n", "fov 43 21 4800\n", "tile 0\n", "tile -1\n",
                           "rect 4 0 1 2 3\n", "status 0\n", "load 1\n", "loaded 1 0\n", "z -1 ", "mesh 0 1536 0\n",
                           "profile 1\n", "contour 1\n", "refine\n", "heightmap 1\nheightmap 0\n", "texture 0 0 0 0 0\n", "texture 1 32 32 3 1\nhmap 1 ",
                           "validity 0\n", "release 1\n", "loaded 0\n", "error unknown bogus\n"}) {
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
  }
  // The grid point (64, 128) is grid (1, 2) of tile 0 (64 units a cell): its height in eighths.
  dam_test::InitCache(256, 4096);
  ASSERT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, "/tmp/query/out/TEST.DDS"), 1);
  std::snprintf(gDatasetMgr.dataPath + std::strlen(gDatasetMgr.dataPath), 8, "3D/");
  ASSERT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), 1);
  Collect c;
  // Keeps the split points alone, which is enough here because (1, 2) is the split point of some
  // node.
  const DamTreeVisitor v{[](const DamNode* n, void* u) { static_cast<Collect*>(u)->z[{n->splitX, n->splitY}] = n->splitZ; }, nullptr, &c, 0};
  for (int t = 0; t < 2; t++) DamTree_Walk(gDatasetMgr.tileObjects[0]->tree[t], 24, &v);
  // Makes sure the point was met, since the lookup below would otherwise create it with height 0.
  ASSERT_EQ(c.z.count({1, 2}), 1u);
  const S32 z = c.z[{1, 2}];
  // The answer gives the height and then the depth below zero, which is 0 for a point on land.
  EXPECT_NE(r.out.find("z 1 " + std::to_string(z) + " " + std::to_string(z < 0 ? -z : 0) + " 0\n"), std::string::npos) << z << "\n" << r.out;
  // The strip: 1536 indices, its vertices shared with the triangle before.
  const size_t at = r.out.find("mesh 0 ", r.out.find("mesh 0 1536 0\n") + 1);
  ASSERT_NE(at, std::string::npos);
  int strip = 0, indices = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str() + at, "mesh 0 %d %d", &strip, &indices), 2);
  EXPECT_EQ(indices, 1536);
  EXPECT_LT(strip, 1536);
  // Each of the 17 x 17 = 289 grid points is needed at least once; fewer than 1536 vertices shows
  // that triangles share them.
  EXPECT_GE(strip, 289);
  // Both meshes print their vertices: 1536 for the plain one, with three to a triangle, and the
  // shared ones of the strip.
  EXPECT_EQ(Lines(r.out, "v "), 1536 + strip);
  // Three indices a line: 1536 / 3 = 512 triangles.
  EXPECT_EQ(Lines(r.out, "i "), 512);
  EXPECT_EQ(Lines(r.out, "p "), 3);
  EXPECT_EQ(TEST_IMG_Read(host + "/composite.ppm").size(), 13u + 32 * 32 * 3);  // "P6\n32 32\n255\n" and the pixels
  DatasetMgr_CloseDataset(&gDatasetMgr);
}

}  // namespace
