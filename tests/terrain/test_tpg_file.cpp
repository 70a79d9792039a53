// TPG tiled images: the writer against a header and table entry written out by hand, the
// decoder's header checks, tiles, regions and reductions, and the metadata section.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/image_files.h"
#include "support/tpg_writer.h"
#include "terrain/image/iit_jpeg.h"
#include "terrain/image/tpg_file.h"
#include "terrain/image/tpg_metadata.h"

namespace {

// Builds TPG files in memory, changes chosen words or bytes in them, and checks what the decoder
// and the metadata functions answer. Picture makes a valid file, tests patch it at known offsets,
// and Opened puts the bytes on disk and holds a decoder on them for one scope. Le spells out
// expected words least significant byte first (300 becomes 2C 01 00 00), independently of the
// writer under test. Opened reuses one path unless given another, so two alive at once need
// different names. The metadata tests pass a FILE directly, without a decoder.
std::vector<U8> Le(std::initializer_list<U32> words) {
  std::vector<U8> out;
  for (U32 w : words)
    for (int i = 0; i < 4; i++) out.push_back(static_cast<U8>(w >> (8 * i)));
  return out;
}

// A decoder on a file written from bytes; its result of opening.
struct Opened {
  // Zeroed because the destructor ends the decoder even when opening failed, and the header checks
  // read its pointers after a failure.
  TpgDecoder d{};
  int result = 0;
  explicit Opened(const std::vector<U8>& bytes, const char* name = "/tmp/t.tpg") {
    // EXPECT rather than ASSERT: gtest's ASSERT returns from the function, which a constructor
    // does not allow.
    EXPECT_TRUE(TEST_IMG_Put(name, bytes));
    d.file = std::fopen(TEST_IMG_Host(name).c_str(), "rb");
    result = Tpg_Decompress_Start(&d);
  }
  // The decoder is ended while its file is still open; the null test covers a failed fopen, as
  // fclose must not get a null pointer.
  ~Opened() {
    Tpg_Decompress_End(&d);
    if (d.file != nullptr) std::fclose(d.file);
  }
};

std::vector<U8> Picture(U32 w, U32 h, TEST_TPG_PREFIX prefix = TEST_TPG_PREFIX::None, U32 tile = 256) {
  TEST_TPG_OPTIONS o;
  o.tileSize = tile;
  o.prefix = prefix;
  return TEST_TPG_Write(TEST_IMG_Rgb(w, h, 4), w, h, o);
}

TEST(TpgFile, TheWriterFollowsTheLayoutWrittenByHand) {
  const std::vector<U8> f = Picture(300, 200);
  // The fixed offsets below reach byte 100, so a shorter file has to stop the test here.
  ASSERT_GT(f.size(), 100u);
  std::vector<U8> header = {'T', 'P', 'G', '1', '0', '0', 'a', '0'};
  // Eleven words after the 8-byte magic make 52 bytes, which is also the table's offset. A width
  // of 300 needs two tiles of 256, a height of 200 needs one.
  const std::vector<U8> words = Le({256, 0, 0, 300, 200, 2, 1, 52, 0, 0, 0});
  header.insert(header.end(), words.begin(), words.end());
  EXPECT_EQ(std::vector<U8>(f.begin(), f.begin() + 52), header);
  // The second entry: left 256, top 0, 44 x 200, its data right after the first tile's.
  const U32 firstOffset = TEST_TPG_Word(f, 52 + 16), firstLength = TEST_TPG_Word(f, 52 + 20);
  // Two table entries of 24 bytes follow the header: 52 + 2 x 24 = 100.
  EXPECT_EQ(firstOffset, 100u);
  // Five of the second entry's six words, from 52 + 24 = 76; its width is 300 - 256 = 44. The
  // sixth, the length at 96, must reach exactly to the end of the file.
  const std::vector<U8> entry = Le({256, 0, 44, 200, firstOffset + firstLength});
  EXPECT_EQ(std::vector<U8>(f.begin() + 76, f.begin() + 96), entry);
  EXPECT_EQ(TEST_TPG_Word(f, 96), f.size() - firstOffset - firstLength);
  // The tile data is a complete JPEG stream.
  EXPECT_EQ(f[firstOffset], 0xFF);
  EXPECT_EQ(f[firstOffset + 1], 0xD8);
}

TEST(TpgFile, MagicAndHeaderChecks) {
  std::vector<U8> f = Picture(300, 200);
  {
    Opened o(f);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.d.across, 2);
    EXPECT_EQ(o.d.down, 1);
  }
  struct Case {
    const char* what;
    size_t at;
    U32 value;
  };
  // Each case spoils one word of a valid file. The table takes 48 bytes, so starting 47 before the
  // end it runs one byte over. For the huge tile size, 0x40000000 squared times 3 wraps to 0 in 32
  // bits, so a buffer size worked out that way would look harmless.
  const Case cases[] = {
      {"tile size 0", TPG_AT_TILE_SIZE, 0},
      {"width 0", TPG_AT_WIDTH, 0},
      {"height 0", TPG_AT_HEIGHT, 0},
      {"across short", TPG_AT_ACROSS, 1},
      {"across long", TPG_AT_ACROSS, 3},
      {"down long", TPG_AT_DOWN, 2},
      {"table outside the file", TPG_AT_TABLE, static_cast<U32>(f.size()) - 47},
      {"built-in prefix of 5 bytes", TPG_AT_PREFIX_LENGTH, 5},
      {"huge tile size", TPG_AT_TILE_SIZE, 0x40000000},
  };
  for (const Case& c : cases) {
    std::vector<U8> g = f;
    TEST_TPG_SetWord(&g, c.at, c.value);
    Opened o(g);
    EXPECT_EQ(o.result, TPG_ERR_NOT_TPG) << c.what;
    // A refused file must leave nothing allocated behind, and the pointers must be null because
    // Tpg_Decompress_End still runs on this decoder.
    EXPECT_EQ(o.d.table, nullptr) << c.what;
    EXPECT_EQ(o.d.buffer, nullptr) << c.what;
    EXPECT_EQ(o.d.prefix, nullptr) << c.what;
  }
  const struct {
    const char* magic;
    int result;
  } magics[] = {{"TPG100a1", 0}, {"TPG099a0", TPG_ERR_NOT_TPG}, {"XPG100a0", TPG_ERR_NOT_TPG}, {"TPG200a0", 0}};
  // A different last character and the higher version 200 are accepted; version 099 and a wrong
  // first letter are not.
  for (const auto& m : magics) {
    std::vector<U8> g = f;
    // Eight bytes leave out the string's terminator, which would otherwise overwrite the first
    // byte of the tile size.
    std::memcpy(g.data(), m.magic, 8);
    Opened o(g);
    EXPECT_EQ(o.result, m.result) << m.magic;
  }
  // Cut inside the 52-byte header with the magic intact, so the answer is a read error and not a
  // wrong format.
  std::vector<U8> shortFile(f.begin(), f.begin() + 40);
  Opened o(shortFile);
  EXPECT_EQ(o.result, TPG_ERR_IO);
}

TEST(TpgFile, EveryPrefixKindDecodesTheSameTiles) {
  const U32 w = 300, h = 200;
  std::vector<std::vector<U8>> decoded;
  for (TEST_TPG_PREFIX kind : {TEST_TPG_PREFIX::None, TEST_TPG_PREFIX::Builtin, TEST_TPG_PREFIX::File}) {
    const std::vector<U8> f = Picture(w, h, kind);
    if (kind == TEST_TPG_PREFIX::Builtin) {
      // Offset 0 together with length 10 selects the built-in prefix; a prefix stored in the file
      // is longer than that.
      EXPECT_EQ(TEST_TPG_Word(f, TPG_AT_PREFIX), 0u);
      EXPECT_EQ(TEST_TPG_Word(f, TPG_AT_PREFIX_LENGTH), 10u);
      // The stored tile continues the JFIF segment after its length field.
      EXPECT_EQ(f[TEST_TPG_Word(f, 52 + 16)], 0x00);
    }
    if (kind == TEST_TPG_PREFIX::File) {
      EXPECT_GT(TEST_TPG_Word(f, TPG_AT_PREFIX_LENGTH), 10u);
    }
    Opened o(f);
    // ASSERT leaves the test, so the comparisons at the end can count on three decoded pictures.
    ASSERT_EQ(o.result, 0);
    std::vector<U8> px(w * h * 3, 0);
    ItlImage t{px.data(), static_cast<S32>(w), static_cast<S32>(h), 3, static_cast<U32>(px.size())};
    const ItlRect r{0, 0, static_cast<S32>(w), static_cast<S32>(h)};
    int has = 0;
    ASSERT_EQ(Tpg_DecodeRegion(&o.d, &r, &t, 1, &has), 0);
    EXPECT_EQ(has, 1);
    decoded.push_back(px);
  }
  // No tolerance although JPEG is lossy: where a stream's leading bytes are kept must not alter a
  // pixel.
  EXPECT_EQ(decoded[0], decoded[1]);
  EXPECT_EQ(decoded[0], decoded[2]);
}

TEST(TpgFile, TilesAndRegions) {
  const U32 w = 512, h = 512;
  const std::vector<U8> f = Picture(w, h);
  Opened o(f);
  ASSERT_EQ(o.result, 0);
  // The four tiles in a mosaic at full size.
  std::vector<U8> mosaic(w * h * 3), tile(256 * 256 * 3);
  for (S32 r = 0; r < 2; r++) {
    for (S32 c = 0; c < 2; c++) {
      int has = 0;
      ASSERT_EQ(Tpg_DecodeTile(&o.d, c, r, tile.data(), static_cast<U32>(tile.size()), 1, &has), 0);
      EXPECT_EQ(has, 1);
      // Tile rows are packed at 256 x 3 bytes and mosaic rows at 512 x 3, so the copy goes row by
      // row. Tile (1, 1) starts at byte (256 x 512 + 256) x 3 = 393984.
      for (S32 y = 0; y < 256; y++)
        std::memcpy(&mosaic[((r * 256 + y) * w + c * 256) * 3], &tile[y * 256 * 3], 256 * 3);
    }
  }
  // A region over the four tiles at factor 1.
  std::vector<U8> px(256 * 256 * 3);
  ItlImage t{px.data(), 256, 256, 3, static_cast<U32>(px.size())};
  // Columns and rows 128 to 383 take a 128 x 128 quarter from each of the four tiles, so a wrong
  // offset in one of them shows up.
  const ItlRect r{128, 128, 256, 256};
  int has = 0;
  ASSERT_EQ(Tpg_DecodeRegion(&o.d, &r, &t, 1, &has), 0);
  for (S32 y = 0; y < 256; y++) {
    ASSERT_EQ(std::memcmp(&px[y * 256 * 3], &mosaic[((128 + y) * w + 128) * 3], 256 * 3), 0) << y;
  }
  // One full tile at factor 2 goes straight into a target of half the tile size: the tile
  // codec's own half-size decode.
  std::vector<U8> half(128 * 128 * 3), direct(128 * 128 * 3);
  ASSERT_EQ(Tpg_DecodeTile(&o.d, 1, 1, half.data(), static_cast<U32>(half.size()), 2, &has), 0);
  ItlImage t2{direct.data(), 128, 128, 3, static_cast<U32>(direct.size())};
  // The same pixels as tile (1, 1) above; 256 / 2 = 128 matches the target exactly.
  const ItlRect one{256, 256, 256, 256};
  ASSERT_EQ(Tpg_DecodeRegion(&o.d, &one, &t2, 2, &has), 0);
  EXPECT_EQ(direct, half);
  // Sizes that do not match, factors beyond libjpeg's 1/8, positions outside the table.
  const ItlRect odd{0, 0, 255, 256};
  EXPECT_EQ(Tpg_DecodeRegion(&o.d, &odd, &t2, 2, &has), TPG_ERR_ARGUMENT);
  // 256 / 16 = 16, so the sizes agree and the factor alone is the reason for refusal.
  std::vector<U8> px16(16 * 16 * 3);
  ItlImage t16{px16.data(), 16, 16, 3, static_cast<U32>(px16.size())};
  const ItlRect whole{0, 0, 256, 256};
  EXPECT_EQ(Tpg_DecodeRegion(&o.d, &whole, &t16, 16, &has), TPG_ERR_ARGUMENT);
  ItlRect rect;
  // The column comes before the row; columns 0 and 1 exist, so 2 is the first one outside.
  EXPECT_EQ(Tpg_GetTileRect(&o.d, 2, 0, &rect), TPG_ERR_ARGUMENT);
  EXPECT_EQ(Tpg_GetTileRect(&o.d, 1, 1, &rect), 0);
  EXPECT_EQ(rect.left, 256);
  EXPECT_EQ(rect.width, 256);
}

TEST(TpgFile, ATileWithoutDataWritesNothing) {
  TEST_TPG_OPTIONS opt;
  // Both tiles of the upper row, given as column and row. The region below, columns 200 to 299 and
  // rows 50 to 149, touches just these two.
  opt.empty = {{0, 0}, {1, 0}};
  const std::vector<U8> f = TEST_TPG_Write(TEST_IMG_Rgb(300, 300, 1), 300, 300, opt);
  Opened o(f);
  ASSERT_EQ(o.result, 0);
  EXPECT_EQ(Tpg_TileContainsData(&o.d, 0, 0), 0);
  EXPECT_EQ(Tpg_TileContainsData(&o.d, 0, 1), 1);
  std::vector<U8> px(100 * 100 * 3, 0x5A);
  ItlImage t{px.data(), 100, 100, 3, static_cast<U32>(px.size())};
  const ItlRect r{200, 50, 100, 100};
  // Neither 0 nor 1, so the check proves that the call stores its answer. Missing data is a
  // success with has = 0, not an error.
  int has = 7;
  ASSERT_EQ(Tpg_DecodeRegion(&o.d, &r, &t, 1, &has), 0);
  EXPECT_EQ(has, 0);
  EXPECT_EQ(px, std::vector<U8>(100 * 100 * 3, 0x5A));
}

TEST(TpgFile, ATileLongerThanItsBufferIsRefusedBeforeReading) {
  std::vector<U8> f = Picture(300, 200, TEST_TPG_PREFIX::Builtin);
  // Prefix plus length one byte above 256 x 256 x 3, with the bytes there in the file.
  const U32 length = 256 * 256 * 3 - 10 + 1;
  // The length word of the first entry. With the 10-byte prefix the tile comes to 196609 bytes,
  // one more than 256 x 256 x 3 = 196608.
  TEST_TPG_SetWord(&f, 52 + 20, length);
  // The file grows by the claimed length, so the refusal cannot come from running past its end.
  f.resize(f.size() + length, 0);
  Opened o(f);
  ASSERT_EQ(o.result, 0);
  std::vector<U8> px(256 * 256 * 3);
  int has = 0;
  EXPECT_EQ(Tpg_DecodeTile(&o.d, 0, 0, px.data(), static_cast<U32>(px.size()), 1, &has), TPG_ERR_IO);
  // A tile whose stream is damaged.
  std::vector<U8> g = Picture(300, 200);
  const U32 at = TEST_TPG_Word(g, 52 + 16);
  // The first two bytes, FF D8, stay, so the data still begins like a JPEG and the failure comes
  // from decoding, with its own error code.
  for (U32 i = at + 2; i < at + 200; i++) g[i] = 0x11;
  // A second path, because o still has the default one open.
  Opened bad(g, "/tmp/bad.tpg");
  ASSERT_EQ(bad.result, 0);
  EXPECT_EQ(Tpg_DecodeTile(&bad.d, 0, 0, px.data(), static_cast<U32>(px.size()), 1, &has), TPG_ERR_TILE);
}

// ---- The metadata section

TEST(TpgMetadata, KeysAddGetAndRemove) {
  TpgMetadataSection s;
  TpgMetadata_InitMetadataSection(&s);
  const U16 two = 0xBEEF;
  const U8 twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_EQ(TpgMetadata_AddValue(&s, 1, 2, 1, &two), 0);
  ASSERT_EQ(TpgMetadata_AddValue(&s, 2, 1, 12, twelve), 0);
  ASSERT_EQ(TpgMetadata_AddValue(&s, 3, 4, 1, twelve), 0);
  EXPECT_EQ(s.keys[0]->value, nullptr);  // two bytes live in the record
  // Removing the middle key closes the gap: key 3 moves from index 2 to index 1.
  ASSERT_EQ(TpgMetadata_RemoveValue(&s, 2), 0);
  ASSERT_EQ(TpgMetadata_GetKeyCount(&s), 2u);
  EXPECT_EQ(s.keys[0]->id, 1u);
  EXPECT_EQ(s.keys[1]->id, 3u);
  EXPECT_EQ(TpgMetadata_RemoveValue(&s, 2), TPG_ERR_METADATA);
  U8 out[12] = {};
  ASSERT_EQ(TpgMetadata_AddValue(&s, 2, 1, 12, twelve), 0);
  // Items 4 to 11 end exactly at the count of 12; starting at 5 would need a thirteenth and is
  // refused.
  EXPECT_EQ(TpgMetadata_GetValue(&s, 2, 4, 8, out), 0);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[7], 12);
  EXPECT_EQ(TpgMetadata_GetValue(&s, 2, 5, 8, out), TPG_ERR_METADATA);
  EXPECT_EQ(TpgMetadata_GetValue(&s, 9, 0, 1, out), TPG_ERR_METADATA);
  U32 size = 0, count = 0;
  EXPECT_EQ(TpgMetadata_GetKeyInfo(&s, 2, &size, &count), 0);
  EXPECT_EQ(count, 12u);
  TpgMetadata_ReleaseMetadataSection(&s);
  // Ids 0 to 255 fill the section to its limit of 256 keys. It is used again straight after the
  // release, without a new init.
  for (U32 i = 0; i < 256; i++) ASSERT_EQ(TpgMetadata_AddValue(&s, i, 1, 1, &i), 0);
  EXPECT_EQ(TpgMetadata_AddValue(&s, 256, 1, 1, twelve), TPG_ERR_METADATA);
  TpgMetadata_ReleaseMetadataSection(&s);
  EXPECT_EQ(s.count, 0u);
}

TEST(TpgMetadata, WritingAppendsTheSectionByteForByteAndReadsBack) {
  const std::vector<U8> f = Picture(300, 200);
  ASSERT_TRUE(TEST_IMG_Put("/tmp/m.tpg", f));
  TpgMetadataSection s;
  TpgMetadata_InitMetadataSection(&s);
  const U8 v5[8] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
  const U8 v7[12] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'};
  ASSERT_EQ(TpgMetadata_AddValue(&s, 5, 2, 4, v5), 0);
  ASSERT_EQ(TpgMetadata_AddValue(&s, 7, 1, 12, v7), 0);
  // Opened for update, since the header word is patched in place and the rest of the file must
  // survive.
  FILE* file = std::fopen(TEST_IMG_Host("/tmp/m.tpg").c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(TpgMetadata_Write(file, &s), 0);
  std::fclose(file);
  TpgMetadata_ReleaseMetadataSection(&s);
  const std::vector<U8> g = TEST_IMG_Read(TEST_IMG_Host("/tmp/m.tpg"));
  std::vector<U8> expected = f;
  TEST_TPG_SetWord(&expected, TPG_AT_METADATA, static_cast<U32>(f.size()));
  // Version and key count take 8 bytes, then each key has 16: id, item size, offset, count.
  // Offsets count from the section's start: 8 + 2 x 16 = 40 for the first value, and 40 + 4 x 2 =
  // 48 for the next.
  const std::vector<U8> section = {'0', '1', '0', '0', 2, 0, 0, 0,  5, 0, 0, 0, 2, 0, 0, 0, 40, 0, 0, 0,
                                   4,   0,   0,   0,   7, 0, 0, 0,  1, 0, 0, 0, 48, 0, 0, 0, 12, 0, 0, 0};
  expected.insert(expected.end(), section.begin(), section.end());
  expected.insert(expected.end(), v5, v5 + 8);
  expected.insert(expected.end(), v7, v7 + 12);
  EXPECT_EQ(g, expected);

  file = std::fopen(TEST_IMG_Host("/tmp/m.tpg").c_str(), "r+b");
  ASSERT_EQ(TpgMetadata_Read(file, &s), 0);
  ASSERT_EQ(s.count, 2u);
  U8 out[12];
  EXPECT_EQ(TpgMetadata_GetValue(&s, 7, 0, 12, out), 0);
  EXPECT_EQ(std::memcmp(out, v7, 12), 0);
  // Rewritten over the old section with a 2-byte key only.
  ASSERT_EQ(TpgMetadata_RemoveValue(&s, 5), 0);
  ASSERT_EQ(TpgMetadata_RemoveValue(&s, 7), 0);
  const U16 two = 0x0102;
  ASSERT_EQ(TpgMetadata_AddValue(&s, 9, 2, 1, &two), 0);
  ASSERT_EQ(TpgMetadata_Write(file, &s), 0);
  // Emptied before reading, so the key checked next can only have come from the file.
  TpgMetadata_ReleaseMetadataSection(&s);
  ASSERT_EQ(TpgMetadata_Read(file, &s), 0);
  ASSERT_EQ(s.count, 1u);
  U16 back = 0;
  // Start and count are in items, not bytes: a count of 1 returns both bytes of this value.
  EXPECT_EQ(TpgMetadata_GetValue(&s, 9, 0, 1, &back), 0);
  EXPECT_EQ(back, 0x0102);
  TpgMetadata_ReleaseMetadataSection(&s);
  std::fclose(file);
}

TEST(TpgMetadata, SectionsThatClaimTooMuchAreRefused) {
  std::vector<U8> f = Picture(300, 200);
  const U32 at = static_cast<U32>(f.size());
  TEST_TPG_SetWord(&f, TPG_AT_METADATA, at);
  // 44 + 1 x 256 = 300, above the limit of 256 keys.
  const std::vector<U8> head = {'0', '1', '0', '0', 44, 1, 0, 0};  // 300 keys
  f.insert(f.end(), head.begin(), head.end());
  // Room for 300 entries of 16 bytes and more, so the key count is refused and not a short file.
  f.resize(f.size() + 300 * 16 + 300, 0);
  struct Case {
    const char* what;
    std::vector<U8> file;
    int result;
  };
  std::vector<Case> cases;
  cases.push_back({"300 keys", f, TPG_ERR_METADATA});
  std::vector<U8> old = f;
  std::memcpy(&old[at], "0099", 4);
  cases.push_back({"version 0099", old, TPG_ERR_NOT_TPG});
  std::vector<U8> beyond = f;
  TEST_TPG_SetWord(&beyond, TPG_AT_METADATA, static_cast<U32>(f.size()) + 1);
  cases.push_back({"section beyond the end", beyond, TPG_ERR_SHORT});
  std::vector<U8> big = f;
  TEST_TPG_SetWord(&big, at + 4, 1);
  // Offset 24 is right behind the single entry (8 + 16), but 1000 items of 1000000 bytes claim
  // 1000000000 bytes.
  const std::vector<U8> entry = Le({1, 1000000, 24, 1000});  // a value far outside the file
  std::memcpy(&big[at + 8], entry.data(), 16);
  cases.push_back({"value outside the file", big, TPG_ERR_SHORT});
  for (const Case& c : cases) {
    ASSERT_TRUE(TEST_IMG_Put("/tmp/meta.tpg", c.file));
    FILE* file = std::fopen(TEST_IMG_Host("/tmp/meta.tpg").c_str(), "rb");
    TpgMetadataSection s;
    EXPECT_EQ(TpgMetadata_Read(file, &s), c.result) << c.what;
    // After a refusal the section must hold no keys, not a partly read list.
    EXPECT_EQ(s.count, 0u) << c.what;
    std::fclose(file);
  }
}

}  // namespace
