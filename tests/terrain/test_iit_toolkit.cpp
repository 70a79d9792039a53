// The image toolkit: file types, the resampling plan, the tile caches and the cached tiled
// reads of TPG and JPEG 2000 files, with the worked example of a 1000 x 600 TPG.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "support/image_files.h"
#include "support/jp2_opj.h"
#include "support/tpg_writer.h"
#include "terrain/image/iit_jp2.h"
#include "terrain/image/iit_toolkit.h"
#include "terrain/image/tpg_file.h"

namespace {

// Runs the toolkit with a 3 MiB load buffer and three tile caches, for tiles of 256, 128 and 64
// pixels, and checks both the pixels and the route by which they were read. A read plans a
// power-of-two reduction, looks for a cache whose tile size equals the reduced tile, decodes the
// tiles not yet held and copies into the target; without such a cache the region is decoded
// directly. The route shows in the global gIITReadStats, which describes the latest read only, so
// it must be checked before the next one. Expected pixels come from the tile decoders called
// directly or from opj_decompress.
class IitToolkitTest : public ::testing::Test {
 protected:
  std::vector<U8> load = std::vector<U8>(3145728);
  std::vector<U8> c256 = std::vector<U8>(iitCacheBytes(256, 64));
  std::vector<U8> c128 = std::vector<U8>(iitCacheBytes(128, 128));
  std::vector<U8> c64 = std::vector<U8>(iitCacheBytes(64, 256));
  void SetUp() override {
    // The three arrays run in parallel: one index gives the tile size, tile count and memory of
    // one cache, and the memory must have been sized with the same pair.
    const S32 sizes[3] = {256, 128, 64}, counts[3] = {64, 128, 256};
    void* const memory[3] = {c256.data(), c128.data(), c64.data()};
    ASSERT_EQ(iitInitToolkit(load.data(), static_cast<U32>(load.size()), 3, sizes, counts, memory), 0);
  }
  void TearDown() override {
    iitShutdown();
    iitSetInterpolationMethod(ITL_NEAREST);
    // ThresholdAndMethod expects 1.3 and nearest as the previous settings, so tests that change
    // them must not leak into others.
    iitSetResamplingThreshold(1.3f);
  }
};

// A 16-bit picture that owns its pixels, with an ItlImage pointing at them. In a copy, px is
// separate but image.data still points into the original, so use a copy for px and at() only, not
// as the target of a read.
struct Target {
  std::vector<U16> px;
  ItlImage image;
  Target(S32 w, S32 h, U16 fill = 0) : px(static_cast<size_t>(w) * h, fill) {
    image = ItlImage{reinterpret_cast<U8*>(px.data()), w, h, 2, static_cast<U32>(px.size() * 2)};
  }
  U16 at(S32 x, S32 y) const { return px[static_cast<size_t>(y) * image.width + x]; }
};

// One string for the four counters, so that a single comparison checks them together and a failure
// prints them all. A cache of 0 means that the read used none.
std::string Stats() {
  return "factor " + std::to_string(gIITReadStats.factor) + " cache " + std::to_string(gIITReadStats.cacheTileSize) +
         " decoded " + std::to_string(gIITReadStats.decoded) + " hits " + std::to_string(gIITReadStats.hits);
}

// The list of a cache, front to back.
std::vector<const Tile*> List(S32 size) {
  std::vector<const Tile*> out;
  for (S32 i = 0; i < gTileCacheArrCount; i++) {
    if (gTileCacheArr[i].tileSize != size) continue;
    // firstTile and lastTile are end markers held in the cache itself and carry no picture, so the
    // walk starts after the one and stops at the address of the other. Tiles not yet loaded are
    // listed too.
    for (const Tile* t = gTileCacheArr[i].firstTile.next; t != &gTileCacheArr[i].lastTile; t = t->next) out.push_back(t);
  }
  return out;
}

TEST(IitFileType, ByTheLastExtensionWhateverTheCase) {
  EXPECT_EQ(iitFileType("/a/PHOTO.JPG"), IIT_FILE_JPEG);
  EXPECT_EQ(iitFileType("x.jpeg"), IIT_FILE_JPEG);
  EXPECT_EQ(iitFileType("x.G1"), IIT_FILE_JPEG);
  EXPECT_EQ(iitFileType("a.b.tpg"), IIT_FILE_TPG);
  EXPECT_EQ(iitFileType("m.jp2"), IIT_FILE_JP2);
  EXPECT_EQ(iitFileType("m.g2"), IIT_FILE_JP2);
  EXPECT_EQ(iitFileType("tpg"), IIT_FILE_TPG);  // no dot: the whole path
  EXPECT_EQ(iitFileType("nodot"), IIT_FILE_NONE);
  EXPECT_EQ(iitFileType("p.png"), IIT_FILE_NONE);
  EXPECT_EQ(iitFileType(""), IIT_FILE_NONE);
  EXPECT_EQ(iitFileType(nullptr), IIT_FILE_NONE);
}

TEST_F(IitToolkitTest, TheUnknownKindsAreRefused) {
  Target t(4, 4);
  const ItlRect r{0, 0, 4, 4};
  // No file is written for these paths, yet the answer is a type error and not an open error: the
  // name is judged before the file is touched.
  EXPECT_EQ(iitReadImage("nodot", &t.image, &r, &r), IIT_ERR_TYPE);
  EXPECT_EQ(iitReadImage("/tmp/p.png", &t.image, &r, &r), IIT_ERR_TYPE);
  ImageInfo info;
  EXPECT_EQ(iitGetImageInfo("/tmp/p.png", &info), IIT_ERR_TYPE);
  EXPECT_EQ(iitGetImage("/tmp/p.png", &r, 4, 4, 2), nullptr);
}

TEST_F(IitToolkitTest, ThePlanReducesByPowersOfTwoAndPicksTheCache) {
  const ItlRect s{0, 0, 1024, 1024};
  // Reduction goes on while target / source is below the stored threshold of 0.65. 600 / 1024 is
  // 0.59, so it halves once; 700 / 1024 is 0.68 and stays at 1; 256 / 1024 halves twice, from 0.25
  // through 0.5 to 1.
  const struct {
    S32 target, factor;
  } cases[] = {{256, 4}, {600, 2}, {700, 1}, {2048, 1}};
  for (const auto& c : cases) {
    const ItlRect d{0, 0, c.target, c.target};
    ResamplePlan plan;
    ItlRect b;
    // A tile size of 0 stands for a picture without usable tiles, so there is a factor but no
    // cache.
    EXPECT_EQ(iitPlan(0, &s, &d, 0, &plan, &b), nullptr);
    EXPECT_EQ(plan.factor, c.factor) << c.target;
  }
  ResamplePlan plan;
  ItlRect b;
  const ItlRect half{0, 0, 300, 200}, eighth{0, 0, 128, 128}, sixtyfourth{0, 0, 16, 16};
  const ItlRect src{100, 50, 600, 400};
  // 600 to 300 gives factor 2, and a 256 tile at half size needs the cache of 128. The bounds grow
  // to whole tiles: columns 100 to 699 touch tiles 0 to 2, so 768 wide, and rows 50 to 449 touch
  // tiles 0 and 1, so 512 high.
  TileCache* c = iitPlan(256, &src, &half, 8, &plan, &b);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->tileSize, 128);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.width, 768);
  EXPECT_EQ(b.height, 512);
  // At factor 8 a 256 tile shrinks to 32 pixels, for which no cache exists. The plan is still
  // filled in for a direct decode.
  EXPECT_EQ(iitPlan(256, &s, &eighth, 8, &plan, &b), nullptr);
  EXPECT_EQ(plan.factor, 8);
  // TPG reductions stop at 8; the copy does the rest.
  EXPECT_EQ(iitPlan(256, &s, &sixtyfourth, 8, &plan, &b), nullptr);
  EXPECT_EQ(plan.factor, 8);
}

TEST_F(IitToolkitTest, ThresholdAndMethod) {
  EXPECT_EQ(iitSetResamplingThreshold(2.5f), -1.0f);
  // The refused value left the setting alone. Half of the threshold is stored, and halving a float
  // is exact, so 1.3 compares equal to 0.65 without a tolerance.
  EXPECT_EQ(gIITResamplingThresh, 0.65f);
  // NaN fails every ordered comparison, so a range check that only looks for values too small or
  // too large would let it through.
  EXPECT_EQ(iitSetResamplingThreshold(0.0f / 0.0f), -1.0f);
  EXPECT_EQ(iitSetResamplingThreshold(1.5f), 1.3f);
  EXPECT_EQ(gIITResamplingThresh, 0.75f);
  EXPECT_EQ(iitSetInterpolationMethod(1), 0);
  EXPECT_EQ(iitSetInterpolationMethod(0), 1);
}

TEST_F(IitToolkitTest, TheWorkedExampleReadsSixTilesThenHitsThem) {
  const std::vector<U8> rgb = TEST_IMG_Rgb(1000, 600, 11);
  ASSERT_TRUE(TEST_IMG_Put("/mnt/mmc0/TopDown/worked.tpg", TEST_TPG_Write(rgb, 1000, 600, {})));
  const char* path = "/mnt/mmc0/TopDown/worked.tpg";
  Target t(300, 200);
  const ItlRect s{100, 50, 600, 400}, d{0, 0, 300, 200};
  ASSERT_EQ(iitReadImage(path, &t.image, &s, &d), 0);
  // The region spans tile columns 0 to 2 and rows 0 and 1, which makes six tiles, each kept at 128
  // x 128.
  EXPECT_EQ(Stats(), "factor 2 cache 128 decoded 6 hits 0");
  // Target (78, 0) is pixel (0, 25) of tile (256, 0) decoded at half size.
  ASSERT_EQ(TpgOpen(path), 1);
  std::vector<U8> half(128 * 128 * 3);
  int has = 0;
  // Column 1, row 0, reduced by 2: the same tile decoded without the cache, as an independent
  // source for the expected pixels.
  ASSERT_EQ(Tpg_DecodeTile(&gTpgDecomp, 1, 0, half.data(), static_cast<U32>(half.size()), 2, &has), 0);
  TpgClose();
  auto px = [&](S32 x, S32 y) {
    const U8* p = &half[(static_cast<size_t>(y) * 128 + x) * 3];
    return static_cast<U16>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
  };
  // Target x 78 is source 100 + 2 * 78 = 256, the first column of the second tile; y 0 is source
  // row 50, which is row 25 at half size.
  EXPECT_EQ(t.at(78, 0), px(0, 25));
  // The opposite corner of that tile: source (510, 254), less the tile's left edge of 256, is
  // (254, 254), halved to (127, 127).
  EXPECT_EQ(t.at(205, 102), px(127, 127));
  const Target first = t;

  ASSERT_EQ(iitReadImage(path, &t.image, &s, &d), 0);
  EXPECT_EQ(Stats(), "factor 2 cache 128 decoded 0 hits 6");
  EXPECT_EQ(t.px, first.px);
  // Moved right by one tile. Columns 1 to 3 are needed now: 1 and 2 are held (four hits), and
  // column 3 adds two tiles.
  const ItlRect right{356, 50, 600, 400};
  ASSERT_EQ(iitReadImage(path, &t.image, &right, &d), 0);
  EXPECT_EQ(Stats(), "factor 2 cache 128 decoded 2 hits 4");

  // A path too long to be a tile name is read without the cache, to the same pixels.
  std::string longPath = "/mnt/mmc0/" + std::string(200, 'd') + "/" + std::string(60, 'e') + "/w.tpg";
  // The path has 277 characters, split into two folders so that neither name alone is too long for
  // a file system.
  ASSERT_TRUE(TEST_IMG_Put(longPath, TEST_TPG_Write(rgb, 1000, 600, {})));
  Target u(300, 200);
  ASSERT_EQ(iitReadImage(longPath.c_str(), &u.image, &s, &d), 0);
  EXPECT_EQ(gIITReadStats.cacheTileSize, 0);
  EXPECT_EQ(u.px, first.px);
}

TEST_F(IitToolkitTest, TheLeastRecentlyUsedTileGoes) {
  // 72 tiles, more than the 64 that the cache of 256 holds.
  const U32 w = 9 * 256, h = 8 * 256;
  ASSERT_TRUE(TEST_IMG_Put("/tmp/many.tpg", TEST_TPG_Write(std::vector<U8>(w * h * 3, 120), w, h, {})));
  Target t(256, 256);
  auto read = [&](S32 k) {
    const ItlRect s{(k % 9) * 256, (k / 9) * 256, 256, 256};
    const ItlRect d{0, 0, 256, 256};
    EXPECT_EQ(iitReadImage("/tmp/many.tpg", &t.image, &s, &d), 0);
  };
  // The last of the 65 reads finds the cache full and pushes out tile 0, which has gone unused the
  // longest.
  for (S32 k = 0; k < 65; k++) read(k);
  EXPECT_EQ(Stats(), "factor 1 cache 256 decoded 1 hits 0");
  // Tile 2 is still held, and the hit makes it the most recent, so the reload of tile 0 below
  // displaces another tile.
  read(2);
  EXPECT_EQ(gIITReadStats.hits, 1);
  read(0);  // the 65th tile took its place
  EXPECT_EQ(gIITReadStats.decoded, 1);
  // Emptying, then a resize to the same count, which touches nothing.
  EXPECT_EQ(iitResizeCache(256, 64, nullptr), 0);
  // Still a hit, which shows that the resize to the same count, with no memory given, kept the
  // loaded tiles.
  read(0);
  EXPECT_EQ(gIITReadStats.hits, 1);
  EXPECT_EQ(iitEmptyCache(256), 0);
  read(0);
  EXPECT_EQ(gIITReadStats.decoded, 1);
  EXPECT_EQ(iitEmptyCache(100), IIT_ERR_ARGUMENT);
  EXPECT_EQ(iitResizeCache(100, 4, c256.data()), IIT_ERR_ARGUMENT);
  EXPECT_EQ(iitResizeCache(256, 1001, c256.data()), IIT_ERR_ARGUMENT);
  EXPECT_EQ(iitResizeCache(256, 2, c256.data()), 0);
  // The list holds one entry per tile of capacity, loaded or not, so its length shows the new
  // count.
  EXPECT_EQ(List(256).size(), 2u);
}

TEST_F(IitToolkitTest, AFailedTileLoadLeavesTheCacheAsItWas) {
  std::vector<U8> f = TEST_TPG_Write(TEST_IMG_Rgb(512, 256, 3), 512, 256, {});
  const U32 at = TEST_TPG_Word(f, 52 + 24 + 16);  // the second tile's data
  // Only the second tile is damaged, from its third byte on, so one file offers both a good and a
  // bad tile.
  for (U32 i = at + 2; i < at + 300; i++) f[i] = 0x11;
  ASSERT_TRUE(TEST_IMG_Put("/tmp/half.tpg", f));
  Target t(256, 256, 0x4321);
  const ItlRect good{0, 0, 256, 256}, bad{256, 0, 256, 256}, whole{0, 0, 256, 256};
  ASSERT_EQ(iitReadImage("/tmp/half.tpg", &t.image, &good, &whole), 0);
  const std::vector<const Tile*> before = List(256);
  // Copied as a string because the pointer leads into the tile, where a later load could overwrite
  // the name and make the comparison meaningless.
  const std::string name = before[0]->filename;
  Target u(256, 256, 0x4321);
  EXPECT_EQ(iitReadImage("/tmp/half.tpg", &u.image, &bad, &whole), IIT_ERR_NOTHING);
  // Compares tile addresses in order, so a failed load that moved a tile to the front would show.
  EXPECT_EQ(List(256), before);
  EXPECT_EQ(std::string(before[0]->filename), name);
  // An empty name marks a tile that holds nothing. The failed load must not leave its name behind,
  // or a later read would take the tile for a hit.
  EXPECT_EQ(before[1]->filename[0], '\0');
  EXPECT_EQ(u.px, std::vector<U16>(256 * 256, 0x4321));
  // Both tiles: the error after something was drawn.
  const ItlRect both{0, 0, 512, 256}, wide{0, 0, 512, 256};
  Target v(512, 256);
  // The good tile was drawn and the bad one was not: this gives the decode error, while a read
  // that drew nothing gives IIT_ERR_NOTHING.
  EXPECT_EQ(iitReadImage("/tmp/half.tpg", &v.image, &both, &wide), IIT_ERR_DECODE);
}

TEST_F(IitToolkitTest, ARegionWithoutDataLeavesTheTargetAsFilled) {
  TEST_TPG_OPTIONS o;
  // The picture is 2 x 2 tiles of 256, so these four entries leave no tile with data. The region
  // from 10 to 309 touches each of them.
  o.empty = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  ASSERT_TRUE(TEST_IMG_Put("/tmp/empty.tpg", TEST_TPG_Write(TEST_IMG_Rgb(512, 512, 1), 512, 512, o)));
  Target t(100, 100, 0xABCD);
  const ItlRect s{10, 10, 300, 300}, d{0, 0, 100, 100};
  EXPECT_EQ(iitReadImage("/tmp/empty.tpg", &t.image, &s, &d), IIT_ERR_NOTHING);
  EXPECT_EQ(t.px, std::vector<U16>(100 * 100, 0xABCD));
  EXPECT_EQ(iitReadImage("/tmp/absent.tpg", &t.image, &s, &d), IIT_ERR_OPEN);
  ImageInfo info{};
  // For a missing TPG the info call answers with a decode error where the read answers with an
  // open error; callers cannot compare the two codes.
  EXPECT_EQ(iitGetImageInfo("/tmp/absent.tpg", &info), IIT_ERR_DECODE);
  // The information comes without tile data, so an empty picture still reports its size and depth.
  EXPECT_EQ(iitGetImageInfo("/tmp/empty.tpg", &info), 0);
  EXPECT_EQ(info.width, 512);
  EXPECT_EQ(info.depth, 3);
}

TEST_F(IitToolkitTest, AHugeTpgIntoATinyTargetStopsAtOneEighth) {
  const U32 n = 4096;
  ASSERT_TRUE(TEST_IMG_Put("/tmp/huge.tpg", TEST_TPG_Write(std::vector<U8>(n * n * 3, 200), n, n, {})));
  Target t(64, 64);
  const ItlRect s{0, 0, 4096, 4096}, d{0, 0, 64, 64};
  ASSERT_EQ(iitReadImage("/tmp/huge.tpg", &t.image, &s, &d), 0);
  // 4096 to 64 would be 1/64, but the reduction stops at 8 and leaves 512 x 512 for the copy to
  // shrink. Tiles of 32 have no cache, and the two counters cover cached tiles only, so they stay
  // at 0.
  EXPECT_EQ(Stats(), "factor 8 cache 0 decoded 0 hits 0");
  // A flat picture stays flat: every pixel the grey of 200 (one step of rounding allowed).
  for (U16 p : t.px) {
    EXPECT_NEAR(p >> 11, 200 >> 3, 1);
    EXPECT_NEAR((p >> 5) & 63, 200 >> 2, 1);
  }
  // The returned picture belongs to the caller and goes back through iitFreeImage.
  ItlImage* image = iitGetImage("/tmp/huge.tpg", &s, 32, 32, 3);
  ASSERT_NE(image, nullptr);
  EXPECT_NEAR(image->data[0], 200, 2);
  iitFreeImage(image);
}

// ---- JPEG 2000

std::string Jp2File(const std::string& name, U32 size, U32 components, U32 depth,
                    const std::vector<std::string>& options) {
  TEST_JP2_Case c;
  c.name = name;
  c.image.width = c.image.height = size;
  c.image.components = components;
  c.image.depth = depth;
  // A fixed seed, so cases of the same size and format get the same picture.
  c.image.seed = 3;
  c.options = options;
  c.extension = "jp2";
  std::string error;
  const std::string path = TEST_JP2_Compress(c, &error);
  // ASSERT cannot be used in a function that returns a value, so a failed compression returns an
  // empty path and the caller has to cope with it.
  EXPECT_FALSE(path.empty()) << error;
  return path;
}

TEST_F(IitToolkitTest, AJpeg2000OfTilesReadsThroughTheSmallestCache) {
  const std::string file = Jp2File("terrain-1024-tiles", 1024, 3, 8, {"-t", "256,256", "-n", "4"});
  ASSERT_TRUE(TEST_IMG_Put("/tmp/tiles.jp2", TEST_IMG_Read(file)));
  Target t(256, 256);
  const ItlRect s{0, 0, 1024, 1024}, d{0, 0, 256, 256};
  ASSERT_EQ(iitReadImage("/tmp/tiles.jp2", &t.image, &s, &d), 0);
  // 1024 to 256 is factor 4, so 256 tiles become 64 and the region takes 4 x 4 of them. The four
  // resolutions asked for with -n reach down to 1/8, so 1/4 is available.
  EXPECT_EQ(Stats(), "factor 4 cache 64 decoded 16 hits 0");
  // The decoder's whole image at reduction 4.
  ASSERT_EQ(JwMemOpen("/tmp/tiles.jp2"), 1);
  std::vector<U8> rgb(256 * 256 * 3);
  ItlImage whole{rgb.data(), 256, 256, 3, static_cast<U32>(rgb.size())};
  // The rectangle is in reduced pixels: 256 x 256 is the whole picture at 1/4. It matches the
  // target size, so the cached read must give identical pixels.
  ASSERT_EQ(JwDecompress(&whole, &d, 4), 1);
  JwMemClose();
  EXPECT_EQ(t.px, TEST_IMG_To565(rgb));
  ImageInfo info{};
  ASSERT_EQ(iitGetImageInfo("/tmp/tiles.jp2", &info), 0);
  EXPECT_EQ(info.width, 1024);
  EXPECT_EQ(info.depth, 3);
}

TEST_F(IitToolkitTest, Jpeg2000FilesTheToolkitCannotUse) {
  // 16-bit samples.
  ASSERT_TRUE(TEST_IMG_Put("/tmp/deep.jp2", TEST_IMG_Read(Jp2File("terrain-grey16", 32, 1, 16, {"-n", "2"}))));
  ImageInfo info{};
  EXPECT_EQ(iitGetImageInfo("/tmp/deep.jp2", &info), IIT_ERR_DECODE);
  Target t(32, 32, 0x1111);
  const ItlRect r{0, 0, 32, 32};
  // The read reports an unsuitable type where the info call reports a decode error. The decoder
  // handle must be released on this path too.
  EXPECT_EQ(iitReadImage("/tmp/deep.jp2", &t.image, &r, &r), IIT_ERR_TYPE);
  EXPECT_EQ(gLwHandle, nullptr);
  // An sRGB file whose colour box is made to say sYCC (enumerated colour space 18).
  std::vector<U8> sycc = TEST_IMG_Read(Jp2File("terrain-rgb32", 32, 3, 8, {"-n", "2"}));
  ASSERT_TRUE(TEST_IMG_Put("/tmp/srgb.jp2", sycc));
  // The untouched file is accepted first, so the refusal after the patch can only come from the
  // one changed byte.
  ASSERT_EQ(iitGetImageInfo("/tmp/srgb.jp2", &info), 0);
  bool patched = false;
  for (size_t i = 0; i + 11 < sycc.size() && !patched; i++) {
    // After the box type come the method (1 for enumerated), two more bytes and a four-byte
    // big-endian colour space, whose last byte is at i + 10; 16 is sRGB.
    if (std::memcmp(&sycc[i], "colr", 4) == 0 && sycc[i + 4] == 1 && sycc[i + 10] == 16) {
      sycc[i + 10] = 18;
      patched = true;
    }
  }
  ASSERT_TRUE(patched);
  ASSERT_TRUE(TEST_IMG_Put("/tmp/sycc.jp2", sycc));
  EXPECT_EQ(iitGetImageInfo("/tmp/sycc.jp2", &info), IIT_ERR_DECODE);
  // Colour spaces: sYCC and others are not compatible.
  Jp2Info j{32, 32, 3, 8, 0, 20, 1, 32, 32};
  EXPECT_EQ(JwCompatible(&j), 1);
  j.colourSpace = 30;
  EXPECT_EQ(JwCompatible(&j), 0);
  j.colourSpace = 10;
  j.signedFlag = 1;
  EXPECT_EQ(JwCompatible(&j), 0);

  // A 2.9 MiB file (a free box after the codestream) with a 512 x 512 RGB region: the pixels
  // and the file would overlap in the load buffer. Its tiles are not square: no cache, the
  // region is decoded directly.
  std::vector<U8> big =
      TEST_IMG_Read(Jp2File("terrain-1024-oblong", 1024, 3, 8, {"-t", "256,128", "-n", "4", "-r", "50"}));
  ASSERT_FALSE(big.empty());

  // The box length counts its own 8 header bytes, so pad is the full distance to the final size.
  // The codestream must stay smaller than that, or the unsigned subtraction wraps.
  const U32 pad = 3040870 - static_cast<U32>(big.size());
  const U8 box[8] = {static_cast<U8>(pad >> 24), static_cast<U8>(pad >> 16), static_cast<U8>(pad >> 8),
                     static_cast<U8>(pad), 'f', 'r', 'e', 'e'};
  big.insert(big.end(), box, box + 8);
  big.resize(3040870, 0);
  ASSERT_TRUE(TEST_IMG_Put("/tmp/big.jp2", big));
  Target u(512, 512, 0x2222);
  const ItlRect s{0, 0, 512, 512};
  // The region needs 512 x 512 x 3 = 786432 bytes, but beside the file only 3145728 - 3040870 =
  // 104858 remain. The 128 x 128 region below needs 49152 and fits.
  EXPECT_EQ(iitReadImage("/tmp/big.jp2", &u.image, &s, &s), IIT_ERR_TOO_BIG);
  EXPECT_EQ(u.px[0], 0x2222);
  // A smaller region fits beside the file.
  const ItlRect small{0, 0, 128, 128};
  EXPECT_EQ(iitReadImage("/tmp/big.jp2", &u.image, &small, &small), 0);
  EXPECT_EQ(gLwHandle, nullptr);
}

// Regions of untiled photos: the decoder holds band lines and wavelet rows over the columns
// the region needs, not over the image's width, so a 256 x 256 region of a photo of any of
// these widths decodes within the pool, with the pixels of a whole decode (opj_decompress)
// cut to the region.
TEST_F(IitToolkitTest, RegionsOfUntiledJpeg2000PhotosDecodeWithinThePool) {
  struct Case {
    U32 size;
    S32 left, top;
  };
  // Besides odd offsets inside the picture, the regions touch the right edge (768 + 256 = 1024),
  // the bottom edge (1792 + 256 = 2048) and two opposite corners of the largest size.
  const Case cases[] = {
      {1024, 389, 517}, {1024, 768, 0},   {2048, 1111, 1500}, {2048, 0, 1792},
      {4096, 2917, 1309}, {4096, 3840, 3840}, {4096, 0, 0},
  };
  // Reference planes by picture size, so seven cases need only three whole decodes. An empty entry
  // means not decoded yet.
  std::map<U32, std::vector<TEST_JP2_Pgx>> whole;
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.size) + " at " + std::to_string(c.left) + ", " + std::to_string(c.top);
    // A ratio of 40 brings even the 4096 picture from 48 MiB to roughly 1.2 MiB, which leaves room
    // in the load buffer for the file and the region.
    const std::string file = Jp2File("terrain-untiled-" + std::to_string(c.size), c.size, 3, 8, {"-r", "40"});
    ASSERT_FALSE(file.empty()) << what;
    ASSERT_TRUE(TEST_IMG_Put("/tmp/photo.jp2", TEST_IMG_Read(file))) << what;
    Target t(256, 256, 0x1234);
    const ItlRect s{c.left, c.top, 256, 256}, d{0, 0, 256, 256};
    ASSERT_EQ(iitReadImage("/tmp/photo.jp2", &t.image, &s, &d), 0) << what << ": " << Stats();
    EXPECT_EQ(gLwHandle, nullptr) << what;
    // The whole image as opj_decompress decodes it (once per size), cut to the region.
    std::vector<TEST_JP2_Pgx>& planes = whole[c.size];
    if (planes.empty()) {
      // opj_decompress writes one PGX file per component and adds _0, _1 and _2 to the base name,
      // hence the three reads below.
      const std::string base = TEST_JP2_FixtureFolder() + "/toolkit-untiled-" + std::to_string(c.size);
      std::string error;
      ASSERT_TRUE(TEST_JP2_OpjDecompress(file, base + ".pgx", {}, &error)) << error;
      planes.resize(3);
      for (U32 ch = 0; ch < 3; ch++)
        ASSERT_TRUE(TEST_JP2_ReadPgx(base + "_" + std::to_string(ch) + ".pgx", &planes[ch], &error)) << error;
    }
    std::vector<U8> rgb(256 * 256 * 3);
    for (U32 ch = 0; ch < 3; ch++) {
      const TEST_JP2_Pgx& pgx = planes[ch];
      ASSERT_EQ(pgx.width, c.size);
      for (U32 y = 0; y < 256; y++)
        for (U32 x = 0; x < 256; x++)
          rgb[(y * 256 + x) * 3 + ch] = static_cast<U8>(
              pgx.samples[static_cast<size_t>(c.top + y) * pgx.width + static_cast<U32>(c.left) + x]);
    }
    EXPECT_EQ(t.px, TEST_IMG_To565(rgb)) << what;
  }
}

TEST(IitJp2, MemoryReadsAtTheEndZeroFill) {
  const U8 data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Jp2MemInput in{16, data};
  U8 out[10];
  // Filled with 0xFF so that the zeros checked later must have been written by the read.
  std::memset(out, 0xFF, sizeof out);
  // Ten bytes from offset 14 of 16: two are real, the other eight are zeroed, and the return value
  // counts the real ones only.
  EXPECT_EQ(Jw_Decomp_MemRead(out, 14, 10, reinterpret_cast<JP2_Callback_Param>(&in)), 2u);
  EXPECT_EQ(out[0], 15);
  EXPECT_EQ(out[1], 16);
  for (int i = 2; i < 10; i++) EXPECT_EQ(out[i], 0);
  EXPECT_EQ(Jw_Decomp_MemRead(out, 16, 4, reinterpret_cast<JP2_Callback_Param>(&in)), 0u);
  EXPECT_EQ(Jw_Decomp_MemRead(out, 4, 4, reinterpret_cast<JP2_Callback_Param>(&in)), 4u);
  EXPECT_EQ(out[0], 5);
}

// Without the fixture, because it needs its own small load buffer: 4096 bytes for a file of 5000.
TEST(IitJp2, AFileLargerThanTheLoadBufferDoesNotOpen) {
  std::vector<U8> small(4096);
  ASSERT_EQ(iitInitToolkit(small.data(), static_cast<U32>(small.size()), 0, nullptr, nullptr, nullptr), 0);
  ASSERT_TRUE(TEST_IMG_Put("/tmp/five.jp2", std::vector<U8>(5000, 0)));
  EXPECT_EQ(JwMemOpen("/tmp/five.jp2"), 0);
  ImageInfo info{};
  EXPECT_EQ(iitGetImageInfo("/tmp/five.jp2", &info), IIT_ERR_OPEN);
  // Shut down while the small buffer still exists, and before the next start, which must refuse a
  // null buffer.
  iitShutdown();
  EXPECT_EQ(iitInitToolkit(nullptr, 0, 0, nullptr, nullptr, nullptr), IIT_ERR_MEMORY);
}

}  // namespace
