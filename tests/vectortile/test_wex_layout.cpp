// The byte layouts of the vector-tile file, written out by hand: the writer must produce exactly
// these bytes and the reader must take exactly these fields from them.
#include <gtest/gtest.h>

#include <png.h>

#include "support/wex_writer.h"
#include "vectortile/wex_file.h"

using namespace Tarvel;

namespace {

// 168 header bytes, every field a value of its own.
const WexBytes HEADER = {
    0x6b, 0x63, 0x69, 0x76, 0x61, 0x52, 0x00, 0x00,  // "kcivaR" 0 0
    0xa8, 0, 0, 0, 0, 0, 0, 0,                        // HeaderSize 168
    0x10, 0, 0, 0, 0, 0, 0, 0,                        // BlockHeaderSize 16
    0x00, 0x00, 0x00, 0x40, 0, 0, 0, 0,               // FileSegmentSize 2^30
    0x02, 0, 0, 0, 0, 0, 0, 0,                        // FileSegmentCount 2
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,  // Uuid
    0x04, 0, 0, 0, 0, 0, 0, 0,                        // Version 4
    0x03, 0, 0, 0, 0, 0, 0, 0,                        // MinimumVersion 3
    0x09, 0, 0, 0, 0, 0, 0, 0,                        // Flags 9
    0x00, 0x01, 0, 0, 0, 0, 0, 0,                     // TileSize 256
    0x11, 0x01, 0, 0, 0, 0, 0, 0,                     // TileOffset 0x111
    0x34, 0x12, 0, 0, 0, 0, 0, 0,                     // PresentationOffset 0x1234
    0x00, 0x02, 0, 0, 0, 0, 0, 0,                     // FeatureOffset 0x200
    0xa8, 0, 0, 0, 0, 0, 0, 0,                        // DictionaryOffset 168
    0x20, 0, 0, 0, 1, 0, 0, 0,                        // InfoOffset 0x100000020
    1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,   // software 1.2.3.4
    5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0,               // BuildNumberIndex 5, EngineeringRevIndex 6, PartNameIndex 7
    0x58, 0x1b, 0, 0,                                 // BuildNumber 7000
    3, 0, 0, 0, 12, 0, 0, 0,                          // PartNumberMinor 3, PartNumberMajor 12
};

// Gives the writer the same values that HEADER spells out as bytes. The header size 168, block
// header size 16, segment size 2^30, version 4 and tile size 256 are not set here, so the
// comparison also pins what the writer fills in by itself.
WEX_HEADER_FIELDS s_HeaderFields() {
  WEX_HEADER_FIELDS h;
  h.segmentCount = 2;
  // Sixteen different bytes, so a UUID written in another byte order or from a wrong offset cannot
  // match.
  for (int i = 0; i < 16; i++) h.uuid[i] = static_cast<uint8_t>(i + 1);
  h.minimumVersion = 3;
  h.flags = 9;
  h.tileOffset = 0x111;
  h.presentationOffset = 0x1234;
  h.featureOffset = 0x200;
  h.dictionaryOffset = 168;
  // This is 2^32 + 32, too large for 32 bits: an offset cut to its low half would come out as 32
  // and fail both directions.
  h.infoOffset = 0x100000020;
  h.software[0] = 1;
  h.software[1] = 2;
  h.software[2] = 3;
  h.software[3] = 4;
  h.buildNumberIndex = 5;
  h.engineeringRevIndex = 6;
  h.partNameIndex = 7;
  h.buildNumber = 7000;
  // The part number is stored minor first, unlike the software version, which starts with its
  // major number.
  h.partNumberMinor = 3;
  h.partNumberMajor = 12;
  return h;
}

// Writer and reader are each held against the hand-written array rather than against each other,
// since a plain round trip would pass if both had the same field in the wrong place.
TEST(WexLayout, HeaderBytesAndFields) {
  // FromBytes gets a pointer without a length, so the size has to be settled before the array is
  // handed to it; ASSERT ends the test here if a byte was lost or added.
  ASSERT_EQ(HEADER.size(), 168u);
  EXPECT_EQ(WEX_HeaderBytes(s_HeaderFields()), HEADER);
  WexFileHeader h;
  h.FromBytes(HEADER.data());
  EXPECT_EQ(h.HeaderSize, 168);
  EXPECT_EQ(h.BlockHeaderSize, 16);
  EXPECT_EQ(h.FileSegmentSize, 1 << 30);
  EXPECT_EQ(h.FileSegmentCount, 2);
  EXPECT_EQ(h.Uuid.bytes[0], 1);
  EXPECT_EQ(h.Uuid.bytes[15], 16);
  EXPECT_EQ(h.Version, 4);
  EXPECT_EQ(h.MinimumVersion, 3);
  EXPECT_EQ(h.Flags, 9);
  EXPECT_EQ(h.TileSize, 256);
  EXPECT_EQ(h.TileOffset, 0x111);
  EXPECT_EQ(h.PresentationOffset, 0x1234);
  EXPECT_EQ(h.FeatureOffset, 0x200);
  EXPECT_EQ(h.DictionaryOffset, 168);
  EXPECT_EQ(h.InfoOffset, 0x100000020);
  EXPECT_EQ(h.SoftwareVersionMajor, 1);
  EXPECT_EQ(h.SoftwareVersionMinor, 2);
  EXPECT_EQ(h.SoftwareVersionBuild, 3);
  EXPECT_EQ(h.SoftwareVersionRevision, 4);
  EXPECT_EQ(h.BuildNumberIndex, 5u);
  EXPECT_EQ(h.EngineeringRevIndex, 6u);
  EXPECT_EQ(h.PartNameIndex, 7u);
  EXPECT_EQ(h.BuildNumber, 7000u);
  EXPECT_EQ(h.PartNumberMinor, 3u);
  EXPECT_EQ(h.PartNumberMajor, 12u);
}

// The 16 bytes are a 16-bit id, a 16-bit compression flag, a 32-bit data size and a 64-bit offset
// of the next block, all low byte first. Id 773 is 3 * 256 + 5, hence 05 03.
TEST(WexLayout, BlockHeader) {
  const WexBytes bytes = {0x05, 0x03, 0x01, 0x00, 0x44, 0x33, 0x22, 0x11, 0x20, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(WEX_BlockHeaderBytes(773, 1, 0x11223344, 0x100000020), bytes);
  WexBlockHeader h;
  h.FromBytes(bytes.data());
  EXPECT_EQ(h.BlockId, 773);
  EXPECT_TRUE(h.Compressed());
  EXPECT_EQ(h.DataSize, 0x11223344);
  EXPECT_EQ(h.NextBlockOffset, 0x100000020);
}

// The offset table has one entry more than there are strings: string i runs from offset i to
// offset i + 1, with no terminator in the text. "abc" spans 0 to 3 and the empty string 3 to 3, so
// two strings need three offsets.
TEST(WexLayout, Dictionary) {
  WexBytes bytes(16, 0);  // Uuid
  const WexBytes rest = {2, 0, 0, 0,  0, 0,  1, 0,  0, 0, 0, 0, 0, 0, 0, 0,  // Count 2, Flags, Language 1, Reserved
                         0, 0, 0, 0,  3, 0, 0, 0,  3, 0, 0, 0,               // offsets 0, 3, 3
                         'a', 'b', 'c'};
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  EXPECT_EQ(WEX_DictionaryBytes({"abc", ""}, 1), bytes);
}

// A 32-byte header is followed by 8 bytes for each attribute, so one attribute gives
// AttributesSize 8.
TEST(WexLayout, FeatureDefinition) {
  const WexBytes bytes = {0x20, 0, 0x08, 0,  9, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  // HeaderSize, AttributesSize, name, attribution, priority
                          3, 0, 0, 0,  0xff, 0xff, 0xff, 0xff,  2, 0, 0, 0,  0xff, 0xff, 0xff, 0xff,  // type, point, line, area
                          4, 0, 0, 0,  0x04, 0x06,  4, 0};  // attribute: name 4, depth flags, size 4
  // The point and area indices stay unset and must be written as 0xffffffff, which the reader
  // returns as -1, no definition.
  WEX_FEATUREDEF_FIELDS d;
  d.nameIndex = 9;
  d.featureType = 3;
  d.line = 2;
  // The flags 0x0604 are stored as 04 06; IsDepth below must recognise a depth from them.
  d.attributes.push_back({4, 0x0604, 4});
  EXPECT_EQ(WEX_FeatureDefinitionBytes(d), bytes);
  WexFeatureDefinitionHeader h;
  h.FromBytes(bytes.data());
  EXPECT_EQ(h.AttributesSize, 8);
  EXPECT_EQ(h.NameIndex, 9u);
  EXPECT_EQ(h.FeatureType, 3);
  EXPECT_EQ(h.PointDefinitionIndex, -1);
  EXPECT_EQ(h.LineDefinitionIndex, 2);
  // The attribute list starts right after the 32 header bytes.
  const WexAttributeDefinition a(bytes.data() + 32, 0);
  EXPECT_EQ(a.NameIndex(), 4u);
  EXPECT_TRUE(a.IsDepth());
  EXPECT_EQ(a.ValueSize(), 4);
}

TEST(WexLayout, ColourTableAndTextDefinition) {
  // After the theme name index 5 come the colours as 32-bit words, low byte first: 0x00FF8040
  // becomes 40 80 ff 00, so blue is stored before green and red.
  EXPECT_EQ(WEX_ColorTableBytes(5, {0x00FF8040, 0x00102030}), (WexBytes{5, 0, 0, 0, 0x40, 0x80, 0xff, 0, 0x30, 0x20, 0x10, 0}));
  const WexBytes record = {3, 0, 0, 0,  1, 0,  0, 0,  0xff, 0xff,  2, 0,  // font, colour, bg, bg outline, outline
                           2, 1, 3, 1, 50, 1, 2, 1,  0xfe, 3, 4, 0};     // thicknesses … upper, hoff -2, voff 3, min level 4
  // The background outline is the one field left unset, and its expected bytes ff ff are a 16-bit
  // -1.
  WEX_TEXTDEF_FIELDS t;
  t.font = 3;
  t.colour = 1;
  t.background = 0;
  t.outline = 2;
  t.outlineThickness = 2;
  t.box = 1;
  t.padding = 3;
  t.stroke = 1;
  t.transparency = 50;
  t.type = 1;
  t.justification = 2;
  t.upper = 1;
  // Stored in a single signed byte, so -2 becomes 0xfe.
  t.hoff = -2;
  t.voff = 3;
  t.minLevel = 4;
  EXPECT_EQ(WEX_TextDefinitionRecord(t), record);
  // The block header holds its own length 12, the theme name index 5 and the record length 24; the
  // records follow without a gap.
  WexBytes block = {12, 0, 0, 0, 5, 0, 0, 0, 24, 0, 0, 0};
  block.insert(block.end(), record.begin(), record.end());
  EXPECT_EQ(WEX_TextDefinitionBytes(5, {t}), block);
}

// A 4 x 2 RGBA PNG, stored uncompressed: pixel (x, y) = (16y + 4x + 1, +2, +3, 200 + y).
const WexBytes PNG_4X2 = {
    0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a,
    0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 4, 0, 0, 0, 2, 8, 6, 0, 0, 0, 0x7f, 0xa8, 0x7d, 0x63,
    0, 0, 0, 45, 'I', 'D', 'A', 'T', 0x78, 0x01, 0x01, 34, 0, 0xdd, 0xff,
    0, 1, 2, 3, 200, 5, 6, 7, 200, 9, 10, 11, 200, 13, 14, 15, 200,
    0, 17, 18, 19, 201, 21, 22, 23, 201, 25, 26, 27, 201, 29, 30, 31, 201,
    0x73, 0x0e, 0x07, 0xc5, 0x44, 0x9d, 0x00, 0xa9,
    0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82,
};

TEST(WexLayout, PngSheet) {
  WexBytes pixels;
  for (int y = 0; y < 2; y++) {
    for (int x = 0; x < 4; x++) {
      pixels.insert(pixels.end(), {static_cast<uint8_t>(16 * y + 4 * x + 1), static_cast<uint8_t>(16 * y + 4 * x + 2),
                                   static_cast<uint8_t>(16 * y + 4 * x + 3), static_cast<uint8_t>(200 + y)});
    }
  }
  // Comparing whole files works because the image data is one stored block, whose bytes do not
  // depend on a compressor. Its length 34 is two rows of 1 filter byte and 4 * 4 pixel bytes.
  EXPECT_EQ(WEX_Png(4, 2, pixels), PNG_4X2);
  // And libpng reads the hand-written bytes back as the same pixels.
  png_image image{};
  // libpng's simplified reader refuses an image whose version is not set beforehand.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, PNG_4X2.data(), PNG_4X2.size()));
  image.format = PNG_FORMAT_RGBA;
  // The size macro uses the width and height read from the file and the format chosen above, so it
  // must come after both: 4 * 2 * 4 = 32 bytes.
  WexBytes out(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, the same layout as the expected pixels.
  // This call also releases what libpng holds for the image.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, out.data(), 0, nullptr));
  EXPECT_EQ(out, pixels);
}

}  // namespace
