// Tile textures, height maps, shading, the composite and validity maps, read from tile files
// written in the test: texture information per kind, the readers' refusals, JPEG 2000
// reduction, the composite's colour arithmetic, the validity bitmap's bit order.
#include <gtest/gtest.h>

#include <dirent.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "dam_fixture.h"
#include "support/image_files.h"
#include "support/jp2_opj.h"
#include "terrain/dam/dam_codecs.h"
#include "terrain/dam/dam_texture.h"

namespace {

using terrain::Bytes;

// The count includes the "." and ".." entries and the descriptor opendir itself holds, so it is
// not the true number of open files. Those extras are the same in two calls, so only the
// difference between calls means anything. Returns -1 when the directory cannot be read.
int OpenFiles() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (readdir(d) != nullptr) n++;
  closedir(d);
  return n;
}

// A grid-3 tile with one block per tree and the given images.
terrain::TileData TexturedTile(int grid = 3) {
  // The corner coordinates 2 are grid - 1 for the default grid of 3. Passing another grid changes
  // header.grid alone; the corners, levels and blocks stay as they are here.
  terrain::TileData t;
  t.header.grid = static_cast<U16>(grid);
  t.header.levels = 3;
  t.header.blockSize = 16;
  t.header.blocks0 = 1;
  t.header.blocks1 = 1;
  t.header.cornerX[1] = t.header.cornerX[2] = 2;
  t.header.cornerY[2] = t.header.cornerY[3] = 2;
  t.blocks = {Bytes{0x30, 0x00, 0x00}, Bytes{0x30, 0x00, 0x00}};
  return t;
}

// compressBound gives the worst-case length, compress then overwrites n with the length really
// used, and the resize cuts the unused tail so that the stream stored in the tile has its exact
// size.
Bytes Zip(const Bytes& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(n);
  compress(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()));
  out.resize(n);
  return out;
}

// Writes the tile as the dataset's only tile, opens it, loads it; the tile object.
DamTile* Load(const terrain::TileData& t, S32 loadBuffer = 1 << 20) {
  // Cache and load buffer are set up afresh on each call, so a test can load several tiles in
  // turn; a small loadBuffer lets it provoke the size refusals.
  dam_test::InitCache();
  ReleaseLoadBuffer();
  InitLoadBuffer(loadBuffer, nullptr);
  const std::string path = dam_test::WriteDataset("/tmp/tex", {dam_test::Tile("TEX", 0, 0, 10, t.header.grid)},
                                                  {terrain::TileFileBytes(t, terrain::BlockKind::Plain)});
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
  // stand in a function that returns one. Callers therefore check the returned pointer themselves.
  EXPECT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, path.c_str()), 1);
  EXPECT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), 1) << gDatasetMgrLastLoadResult;
  return gDatasetMgr.tileObjects[0];
}

DamTexture Request(std::vector<U8>& pixels, unsigned long dim, U8 bpp) {
  // The 0xEE fill shows afterwards whether a read touched the pixels. The request points into the
  // vector, so the vector must outlive it, and a second Request on the same vector can move the
  // storage and leave the earlier request dangling.
  pixels.assign(dim * dim * bpp, 0xEE);
  return DamTexture{0, dim, dim, pixels.data(), bpp};
}

TEST(DamTexture, InformationPerKind) {
  terrain::TileData t = TexturedTile();
  // Height is 64 wide with one channel and colour 32 wide with three, so an answer taken from the
  // wrong kind cannot pass.
  t.height = TEST_IMG_Jpeg(TEST_IMG_Grey(64, 64, 1), 64, 64, 1);
  t.header.height = {0, 0, 64, DAM_CODEC_JPEG};
  t.colour = TEST_IMG_Jpeg(TEST_IMG_Rgb(32, 32, 2), 32, 32, 3);
  t.header.colour = {0, 0, 32, DAM_CODEC_JPEG};
  DamTile* tile = Load(t);
  ASSERT_NE(tile, nullptr);
  DamTextureInfo info;
  ASSERT_EQ(DamTile_GetTextureInfo(tile, DAM_TEXTURE_COLOUR, &info), 1);
  EXPECT_EQ(std::vector<int>({info.width, info.height, info.bytesPerPixel, info.present}), (std::vector<int>{32, 32, 3, 1}));
  ASSERT_EQ(DamTile_GetTextureInfo(tile, DAM_TEXTURE_HEIGHT, &info), 1);
  EXPECT_EQ(std::vector<int>({info.width, info.height, info.bytesPerPixel, info.present}), (std::vector<int>{64, 64, 1, 1}));
  // No shading: kinds 2 and 3 not present, still answered.
  for (int kind : {DAM_TEXTURE_SHADING, DAM_TEXTURE_COMPOSITE}) {
    // Preset to a value the call would not give, so the 0 below must have been written. In the
    // first round width still holds 64 from the height query, so its 0 is also a fresh write.
    info.present = 7;
    EXPECT_EQ(DamTile_GetTextureInfo(tile, kind, &info), 1) << kind;
    EXPECT_EQ(info.present, 0) << kind;
    EXPECT_EQ(info.width, 0) << kind;
  }
  // An unknown kind returns 0, whereas a known kind without an image returns 1 with present 0.
  // Reading makes no such distinction: both cases give 0.
  EXPECT_EQ(DamTile_GetTextureInfo(tile, 4, &info), 0);
  std::vector<U8> px;
  DamTexture req = Request(px, 64, 1);
  EXPECT_EQ(DamTile_ReadTexture(tile, 4, &req), 0);
  EXPECT_EQ(DamTile_ReadTexture(tile, DAM_TEXTURE_SHADING, &req), 0);
  EXPECT_EQ(DamTile_ReadTexture(tile, DAM_TEXTURE_COMPOSITE, &req), 0);
}

TEST(DamTexture, JpegImagesDecodeAtTheRequestedSize) {
  terrain::TileData t = TexturedTile();
  const std::vector<U8> rgb = TEST_IMG_Rgb(64, 64, 3);
  t.colour = TEST_IMG_Jpeg(rgb, 64, 64, 3);
  t.header.colour = {0, 0, 64, DAM_CODEC_JPEG};
  const std::vector<U8> grey = TEST_IMG_Grey(64, 64, 4);
  t.shade = TEST_IMG_Jpeg(grey, 64, 64, 1);
  t.header.shade = {0, 0, 64, DAM_CODEC_JPEG};
  DamTile* tile = Load(t);
  ASSERT_NE(tile, nullptr);

  // Reference decodes of the same streams through the codec alone.
  auto reference = [](const Bytes& stream, int dim, int channels) {
    // The expected pixels come from decoding the same stream at the same size, not from the source
    // image, so JPEG loss does not matter and the comparisons can be exact to the byte.
    std::vector<U8> out(static_cast<size_t>(dim) * dim * channels);
    JpegParams p{dim, dim, channels, 0, stream.data(), static_cast<U32>(stream.size()), out.data(),
                 static_cast<U32>(out.size()), 0};
    EXPECT_EQ(JpegDecompress(&p), 1);
    return out;
  };
  std::vector<U8> px;
  DamTexture req = Request(px, 64, 3);
  ASSERT_EQ(DamTile_ReadTexture(tile, DAM_TEXTURE_COLOUR, &req), 1);
  EXPECT_EQ(px, reference(t.colour, 64, 3));
  // The stored image is 64 wide; asking for 32 here and 16 below has the decoder reduce it by 2
  // and by 4.
  req = Request(px, 32, 3);
  ASSERT_EQ(DamTile_ReadTexture(tile, DAM_TEXTURE_COLOUR, &req), 1);
  EXPECT_EQ(px, reference(t.colour, 32, 3));
  req = Request(px, 16, 1);
  ASSERT_EQ(DamTile_ReadTexture(tile, DAM_TEXTURE_SHADING, &req), 1);
  EXPECT_EQ(px, reference(t.shade, 16, 1));

  // One byte a pixel for the colour texture: refused before the file is opened (the tile
  // file removed proves it is not needed).
  std::remove(TEST_IMG_Host("/tmp/tex/TEX.dam").c_str());
  req = Request(px, 64, 1);
  EXPECT_EQ(DamTile_ReadRGBTexture(tile, &req), 0);
  EXPECT_EQ(px, std::vector<U8>(64 * 64, 0xEE));
  req = Request(px, 64, 3);
  EXPECT_EQ(DamTile_ReadRGBTexture(tile, &req), 0);  // file gone
}

TEST(DamTexture, ImageLargerThanTheLoadBufferLeavesTheFileClosed) {
  terrain::TileData t = TexturedTile();
  t.colour = TEST_IMG_Jpeg(TEST_IMG_Rgb(64, 64, 5), 64, 64, 3);
  t.header.colour = {0, 0, 64, DAM_CODEC_JPEG};
  // The limit is taken from the encoded stream, not from the pixels: one byte less than the stream
  // refuses it, exactly its length accepts it.
  const S32 size = static_cast<S32>(t.colour.size());
  DamTile* tile = Load(t, size - 1);
  ASSERT_NE(tile, nullptr);
  std::vector<U8> px;
  DamTexture req = Request(px, 64, 3);
  // Taken after the load, so files opened by the dataset itself are in both counts and only a
  // descriptor left behind by the failed read would make them differ.
  const int before = OpenFiles();
  EXPECT_EQ(DamTile_ReadTexture(tile, DAM_TEXTURE_COLOUR, &req), 0);
  EXPECT_EQ(OpenFiles(), before);
  // At exactly its size it reads.
  ReleaseLoadBuffer();
  InitLoadBuffer(size, nullptr);
  EXPECT_EQ(DamTile_ReadTexture(tile, DAM_TEXTURE_COLOUR, &req), 1);
  EXPECT_EQ(OpenFiles(), before);
}

TEST(DamTexture, Jpeg2000HeightMapAtAReduction) {
  // Five resolutions are the full size and four halvings, so the reduction by 4 used below (512 to
  // 128, two halvings) exists in the stream. Tiles of 128 x 128 cut the image into 4 x 4 parts, so
  // the reduced decode also has to join tiles.
  TEST_JP2_Case c{"dam_tile_height_512", {512, 512, 1, 8, false, {}, 5}, {"-n", "5", "-t", "128,128"}, "j2k"};
  std::string error;
  const std::string path = TEST_JP2_Compress(c, &error);
  ASSERT_FALSE(path.empty()) << error;
  const std::string s = TEST_JP2_ReadFile(path);
  terrain::TileData t = TexturedTile();
  t.height.assign(s.begin(), s.end());
  t.header.height = {0, 0, 512, DAM_CODEC_JP2};
  DamTile* tile = Load(t);
  ASSERT_NE(tile, nullptr);
  for (int dim : {128, 512}) {
    int w = 0, h = 0;
    // Jp2_GetImage takes no image argument and works on what the last decode left in the codec.
    // The tile read further down may replace that, so each round decodes again.
    ASSERT_EQ(Jp2_DecodeImage(t.height.data(), static_cast<U32>(t.height.size()), &w, &h), 1);
    std::vector<U8> want(static_cast<size_t>(dim) * dim);
    ASSERT_EQ(Jp2_GetImage(want.data(), 512 / dim, dim, 1), 1) << dim;  // factor 4, then 1
    std::vector<U8> px;
    DamTexture req = Request(px, static_cast<unsigned long>(dim), 1);
    ASSERT_EQ(DamTile_ReadHeightMap(tile, &req), 1) << dim;
    EXPECT_EQ(px, want) << dim;
  }
}

TEST(DamTexture, CompositeScalesTheHeightColourByTheShading) {
  // Flat planes: height 0 everywhere, shading 255 on the left half and 127 on the right.
  const U32 d = 16;
  std::vector<U8> height(d * d, 0), shade(d * d);
  // With d = 16 the brightness step falls at column 8, on the edge between two 8 x 8 JPEG blocks.
  // Each block is flat, which lets the values survive encoding unchanged.
  for (U32 i = 0; i < d * d; i++) shade[i] = (i % d) < d / 2 ? 255 : 127;
  terrain::TileData t = TexturedTile();
  TEST_IMG_JPEG lossless;
  lossless.quality = 100;
  t.height = TEST_IMG_Jpeg(height, d, d, 1, lossless);
  t.header.height = {0, 0, static_cast<U16>(d), DAM_CODEC_JPEG};
  t.shade = TEST_IMG_Jpeg(shade, d, d, 1, lossless);
  t.header.shade = {0, 0, static_cast<U16>(d), DAM_CODEC_JPEG};
  DamTile* tile = Load(t);
  ASSERT_NE(tile, nullptr);
  // All other entries are black, so a coloured result proves that height 0 looks up entry 255: the
  // map is indexed from the top down.
  std::memset(gHeightColorMap, 0, sizeof gHeightColorMap);
  gHeightColorMap[255][0] = 200;
  gHeightColorMap[255][1] = 100;
  gHeightColorMap[255][2] = 0;
  // Decode of the planes as the composite sees them.
  std::vector<U8> sp(d * d);
  JpegParams p{static_cast<S32>(d), static_cast<S32>(d), 1, 0, t.shade.data(), static_cast<U32>(t.shade.size()), sp.data(), d * d, 0};
  ASSERT_EQ(JpegDecompress(&p), 1);
  // The exact colours expected below hold only if the shading decodes to exactly 255 and 127, so
  // this is checked first.
  ASSERT_EQ(sp[0], 255);
  ASSERT_EQ(sp[d - 1], 127);
  std::vector<U8> px;
  DamTexture req = Request(px, d, 3);
  ASSERT_EQ(DamTile_ReadTexture(tile, DAM_TEXTURE_COMPOSITE, &req), 1);
  EXPECT_EQ(std::vector<U8>(px.begin(), px.begin() + 3), (std::vector<U8>{200, 100, 0}));
  // 127/255 of 200 and 100 is 99.6 and 49.8; the expected 100 and 50 mean that cutting off the
  // fraction of that quotient would fail here.
  EXPECT_EQ(std::vector<U8>(px.begin() + 3 * (d - 1), px.begin() + 3 * d), (std::vector<U8>{100, 50, 0}));
  // One byte a pixel, or height + shading + both planes beyond the load buffer: 0.
  req = Request(px, d, 1);
  EXPECT_EQ(DamTile_ReadCompositeTexture(tile, &req), 0);
  ReleaseLoadBuffer();
  // The composite needs both encoded streams and both decoded planes in the load buffer at once:
  // the stream sizes plus 2 x 16 x 16 = 512 bytes. One byte less is refused, the exact sum is
  // enough.
  InitLoadBuffer(static_cast<S32>(t.height.size() + t.shade.size() + 2 * d * d - 1), nullptr);
  req = Request(px, d, 3);
  EXPECT_EQ(DamTile_ReadCompositeTexture(tile, &req), 0);
  ReleaseLoadBuffer();
  InitLoadBuffer(static_cast<S32>(t.height.size() + t.shade.size() + 2 * d * d), nullptr);
  EXPECT_EQ(DamTile_ReadCompositeTexture(tile, &req), 1);
}

TEST(DamTexture, HeightMapRange) {
  terrain::TileData t = TexturedTile();
  t.height = TEST_IMG_Jpeg(TEST_IMG_Grey(8, 8, 1), 8, 8, 1);
  t.header.height = {0, 0, 8, DAM_CODEC_JPEG};
  // Both limits are exact in binary floating point, so they can be compared with EXPECT_EQ after
  // the trip through the file.
  t.header.heightMinZ = -12.5f;
  t.header.heightMaxZ = 3.5f;
  DamTile* tile = Load(t);
  ASSERT_NE(tile, nullptr);
  float lo = 0, hi = 0;
  ASSERT_EQ(DamTile_GetHMapMinMax(tile, &lo, &hi), 1);
  EXPECT_EQ(lo, -12.5f);
  EXPECT_EQ(hi, 3.5f);
  // Minimum equal to maximum is an empty range: the call returns 0 and leaves the caller's value
  // alone, which the zeroed lo shows.
  tile->textures.heightMinZ = 3.5f;
  lo = hi = 0;
  EXPECT_EQ(DamTile_GetHMapMinMax(tile, &lo, &hi), 0);
  EXPECT_EQ(lo, 0.0f);
  // The good range is put back so that the zero offset alone causes the next refusal.
  tile->textures.heightMinZ = -12.5f;
  tile->textures.heightOffset = 0;
  EXPECT_EQ(DamTile_GetHMapMinMax(tile, &lo, &hi), 0);
}

// A grid-17 tile: 16 x 16 cells, 32 bytes of bitmap.
TEST(DamTexture, ValidityMapInBitOrder) {
  // One bit a cell: 16 x 16 = 256 cells make 32 bytes, two bytes a row.
  Bytes bitmap(32, 0xFF);
  bitmap[0] = 0xA5;
  bitmap[1] = 0x00;
  terrain::TileData t = TexturedTile(17);
  t.validity = Zip(bitmap);
  DamTile* tile = Load(t);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->validity, nullptr);  // loaded on first use
  std::vector<U8> px;
  DamTexture req = Request(px, 16, 1);
  ASSERT_EQ(DamTile_GetValidityMap(tile, &req), 1);
  // 0xA5 is 1010 0101, and each set bit becomes 0xFF and each clear bit 0.
  EXPECT_EQ(std::vector<U8>(px.begin(), px.begin() + 8), (std::vector<U8>{0xFF, 0, 0xFF, 0, 0, 0xFF, 0, 0xFF}));
  EXPECT_EQ(std::vector<U8>(px.begin() + 8, px.begin() + 16), std::vector<U8>(8, 0));
  EXPECT_EQ(std::vector<U8>(px.begin() + 16, px.end()), std::vector<U8>(256 - 16, 0xFF));
  req = Request(px, 16, 2);
  ASSERT_EQ(DamTile_GetValidityMap(tile, &req), 1);
  // With two bytes a pixel both bytes carry the same value, so byte order plays no part; these 16
  // bytes are the first 8 cells.
  EXPECT_EQ(std::vector<U8>(px.begin(), px.begin() + 16),
            (std::vector<U8>{0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF}));
  // Four bytes a pixel: nothing written, still 1.
  req = Request(px, 16, 4);
  EXPECT_EQ(DamTile_GetValidityMap(tile, &req), 1);
  EXPECT_EQ(px, std::vector<U8>(16 * 16 * 4, 0xEE));
  // A destination of N x N: 0.
  req = Request(px, 17, 1);
  EXPECT_EQ(DamTile_GetValidityMap(tile, &req), 0);
  // Cells: (column 0, row 0) valid, (1, 0) not, (10, 0) not (byte 1), (0, 1) valid (byte 2).
  EXPECT_EQ(DamTile_IsValidPoint(tile, 0, 0), 1);
  // Cell (column, row) is bit row x 16 + column: (10, 0) is bit 10 in the cleared byte 1, (0, 1)
  // is bit 16 in byte 2.
  EXPECT_EQ(DamTile_IsValidPoint(tile, 1, 0), 0);
  EXPECT_EQ(DamTile_IsValidPoint(tile, 7, 0), 1);
  EXPECT_EQ(DamTile_IsValidPoint(tile, 10, 0), 0);
  EXPECT_EQ(DamTile_IsValidPoint(tile, 0, 1), 1);
  // By bit number alone column 16 would land on bit 16, the valid cell (0, 1), so the 0 shows that
  // the column is checked against its range first.
  EXPECT_EQ(DamTile_IsValidPoint(tile, 16, 0), 0);  // outside the cells
  EXPECT_EQ(DamTile_IsValidPoint(tile, 0, -1), 0);
  DamTile_ReleaseValidityMap(tile);
  EXPECT_EQ(tile->validity, nullptr);
  EXPECT_EQ(DamTile_IsValidPoint(tile, 1, 0), 0);  // loads again
  EXPECT_NE(tile->validity, nullptr);

  // No validity map: every cell valid, no image.
  DamTile* whole = Load(TexturedTile(17));
  ASSERT_NE(whole, nullptr);
  // The diagonal visits each row and each column once.
  for (int c = 0; c < 16; c++) EXPECT_EQ(DamTile_IsValidPoint(whole, c, 15 - c), 1);
  req = Request(px, 16, 1);
  EXPECT_EQ(DamTile_GetValidityMap(whole, &req), 0);
  // 0 is the result both for a loaded map and for a tile without one, so callers must look at the
  // pointer to tell them apart.
  EXPECT_EQ(DamTile_LoadValidityMap(whole), 0);
  EXPECT_EQ(whole->validity, nullptr);
}

TEST(DamTexture, ValidityFailuresLeaveNoMap) {
  // A stream of 32769 bytes: -23, nothing attached.
  terrain::TileData t = TexturedTile(17);
  t.validity = Bytes(32769, 0);
  DamTile* tile = Load(t);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(DamTile_LoadValidityMap(tile), -23);
  EXPECT_EQ(tile->validity, nullptr);
  // A map that exists but cannot be loaded makes the cell invalid, unlike a tile with no map,
  // where cells count as valid.
  EXPECT_EQ(DamTile_IsValidPoint(tile, 0, 0), 0);

  // A stream that does not inflate: -11, nothing attached.
  t.validity = Bytes(40, 0x55);
  tile = Load(t);
  ASSERT_NE(tile, nullptr);
  // 0x55 0x55 fails the zlib header check, so inflating stops at the very start.
  EXPECT_EQ(DamTile_LoadValidityMap(tile), -11);
  EXPECT_EQ(tile->validity, nullptr);

  // The tile file unreadable, then readable again: the second load inflates.
  Bytes bitmap(32, 0);
  // Only the highest bit is set and cell (0, 0) is the valid one below, so column 0 is the top bit
  // of a byte. 0xA5 reads the same from both ends; this byte settles the direction.
  bitmap[0] = 0x80;
  t.validity = Zip(bitmap);
  tile = Load(t);
  ASSERT_NE(tile, nullptr);
  const std::string host = TEST_IMG_Host("/tmp/tex/TEX.dam");
  // The bytes are kept so that the same file can be put back after the failed load, at the place
  // the loaded tile expects it.
  const Bytes file = TEST_IMG_Read(host);
  std::remove(host.c_str());
  EXPECT_EQ(DamTile_LoadValidityMap(tile), -2);
  EXPECT_EQ(tile->validity, nullptr);
  ASSERT_TRUE(TEST_IMG_Write(host, file));
  // A failed load must not be remembered: the same tile object succeeds once its file is back.
  EXPECT_EQ(DamTile_LoadValidityMap(tile), 0);
  ASSERT_NE(tile->validity, nullptr);
  EXPECT_EQ(DamTile_IsValidPoint(tile, 0, 0), 1);
  EXPECT_EQ(DamTile_IsValidPoint(tile, 1, 0), 0);
}

}  // namespace
