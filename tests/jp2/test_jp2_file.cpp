// JP2 file boxes: recognition, the box walk, colour specifications, the palette, component
// mapping and channel definitions, resolution, metadata boxes and ICC profiles.
#include <gtest/gtest.h>

#include <cstring>

#include "board/host/hostfs.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "jp2/output/jp2_format.h"
#include "jp2/stream/jp2_icc.h"
#include "support/jp2_callbacks.h"
#include "support/jp2_writer.h"

namespace {

// Owns one decoder from start to end. The constructor only records the start result, so that a
// test can expect a refusal as well as a success. The handle points at the source and the
// allocator, which are therefore members of the same object and are still alive when the
// destructor body ends the decoder. The live count is checked after that, also when the start
// failed, so every test using this struct is a leak test too.
struct Decoder {
  TEST_JP2_Source source;
  TEST_JP2_Allocator allocator;
  JP2_Decomp_Handle handle = nullptr;
  int started = 0;

  explicit Decoder(const std::string& bytes) {
    // The input has to be in place before the start, which already reads the boxes.
    source.bytes = bytes;
    started = TEST_JP2_Start(&handle, &source, &allocator);
  }
  ~Decoder() {
    // A refused start may leave no handle to end; the allocation count below is checked in either
    // case.
    if (handle != nullptr) {
      EXPECT_EQ(JP2_Decompress_End(handle), 0);
    }
    EXPECT_EQ(allocator.live, 0u);
  }
  // The preset -12345 comes back if the call fails or leaves the value alone, so a comparison in
  // the test fails as well. A failure here is not fatal: the test goes on with that value.
  std::intptr_t Get(S32 id, S16 component = 0) {
    std::intptr_t value = -12345;
    EXPECT_EQ(JP2_Decompress_GetProp(handle, id, &value, 0, component), 0) << "property " << id;
    return value;
  }
};

// A 16 x 16 codestream in one tile, all components alike and at full resolution. As in a SIZ
// marker, ssiz is the depth less one: 7 stands for 8 unsigned bits. The default tile-part is
// enough, as the tests here read headers and metadata and decode no samples.
std::string Grey(U32 components = 1, U8 ssiz = 7) {
  TEST_JP2_Siz siz;
  siz.xsiz = siz.ysiz = siz.xtsiz = siz.ytsiz = 16;
  for (U32 c = 0; c < components; c++) siz.components.push_back({ssiz, 1, 1});
  return TEST_JP2_Codestream(siz, TEST_JP2_PlainCOD(1) + TEST_JP2_PlainQCD(1), {TEST_JP2_TilePart{}});
}

// Puts header_boxes into the JP2 header of a file around Grey. Callers pass the boxes that belong
// beside the image header, not the image header itself; tests that build jp2h by hand start from
// Lead and Ihdr instead.
std::string File(const std::string& header_boxes, U32 components = 1, U8 ssiz = 7) {
  TEST_JP2_FileParts parts;
  parts.header_boxes = header_boxes;
  return TEST_JP2_Wrap(Grey(components, ssiz), parts);
}

// The file before jp2h (signature and file type box), for files put together by hand.
std::string Lead(void) { return TEST_JP2_Signature() + TEST_JP2_Ftyp("jp2 ", {"jp2 "}); }

// Matches Grey: 16 x 16, and 7 for a depth of 8 bits. As a complete box it is 22 bytes, 8 of
// header and 14 of contents, a size some tests below reckon with.
std::string Ihdr(U16 components = 1) { return TEST_JP2_Ihdr(16, 16, components, 7); }

// The bytes are spelled out so that the reader is held to something other than the tests' own
// writer, which builds the other files here. The lengths depend on each other: after a change
// inside a box, its own length, that of the box around it and the two offsets expected below must
// follow.
TEST(Jp2Boxes, AFileWrittenOutByHand) {
  // clang-format off
  const U8 bytes[] = {
      0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A,                            // signature
      0x00, 0x00, 0x00, 0x14, 'f', 't', 'y', 'p', 'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' ',  // file type
      0x00, 0x00, 0x00, 0x2D, 'j', 'p', '2', 'h',                                                     // JP2 header
      0x00, 0x00, 0x00, 0x16, 'i', 'h', 'd', 'r', 0, 0, 0, 8, 0, 0, 0, 8, 0, 1, 7, 7, 0, 0,           // 8 x 8, 1 comp.
      0x00, 0x00, 0x00, 0x0F, 'c', 'o', 'l', 'r', 1, 0, 0, 0, 0, 0, 17,                               // greyscale
      0x00, 0x00, 0x00, 0x5D, 'j', 'p', '2', 'c',                                                     // codestream box
      0xFF, 0x4F,                                                                                     // SOC
      0xFF, 0x51, 0x00, 0x29, 0x00, 0x00,                                                             // SIZ, Rsiz
      0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0,                                                 // size, offset
      0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0,                                                 // tile size, offset
      0x00, 0x01, 0x07, 0x01, 0x01,                                                                   // 1 component
      0xFF, 0x52, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x04, 0x04, 0x00, 0x01,             // COD
      0xFF, 0x5C, 0x00, 0x07, 0x40, 0x40, 0x48, 0x48, 0x50,                                           // QCD
      0xFF, 0x90, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x01,                         // SOT
      0xFF, 0x93, 0x00,                                                                               // SOD, one byte
      0xFF, 0xD9};                                                                                    // EOC
  // clang-format on
  Decoder d(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
  ASSERT_EQ(d.started, 0);
  EXPECT_EQ(d.Get(JP2_PROP_IS_JP2), 1);
  EXPECT_EQ(d.Get(JP2_PROP_XSIZ), 8);
  EXPECT_EQ(d.Get(JP2_PROP_WIDTH), 8);
  EXPECT_EQ(d.Get(JP2_PROP_BIT_DEPTH), 8);
  EXPECT_EQ(d.Get(JP2_PROP_COLOUR_SPACE), JP2_COLOUR_GREY);
  EXPECT_EQ(d.Get(JP2_PROP_LEVELS), 1);
  // The top three bits of the QCD style byte 0x40 hold the guard bits: 0x40 >> 5 = 2.
  EXPECT_EQ(d.Get(JP2_PROP_GUARD_BITS), 2);
  // COD stores the exponent less two: the byte 4 gives 2^(4 + 2) = 64.
  EXPECT_EQ(d.Get(JP2_PROP_BLOCK_WIDTH), 64);
  // Signature 12, file type 20, JP2 header 0x2D = 45 and the 8 byte header of the codestream box:
  // 12 + 20 + 45 + 8 = 85.
  EXPECT_EQ(d.handle->codestream_position, 85u);
  // The main header ahead of SOT: SOC 2, SIZ 2 + 41, COD 2 + 12, QCD 2 + 7, together 68 bytes.
  EXPECT_EQ(d.handle->first_tile_part, 85u + 68);
  // Both the decoder's signature pattern and the one the test writer emits are held to the
  // hand-written bytes; if the two were only compared with each other, a shared mistake would go
  // unnoticed.
  EXPECT_EQ(std::memcmp(pucSignatureBox, bytes, 12), 0);
  EXPECT_EQ(TEST_JP2_Signature(), std::string(reinterpret_cast<const char*>(bytes), 12));
}

// A file counts as JP2 when the brand or an entry of the compatibility list is known. The second
// file has an unknown brand and an unknown first entry, so the whole list must be searched to
// accept it.
TEST(Jp2Boxes, TheFileTypeMustNameJp2OrJpx) {
  std::string rest = TEST_JP2_Box("jp2h", Ihdr()) + TEST_JP2_Box("jp2c", Grey());
  Decoder other(TEST_JP2_Signature() + TEST_JP2_Ftyp("abcd", {"efgh"}) + rest);
  EXPECT_EQ(other.started, JP2_ERR_CODESTREAM) << "read as a raw codestream, which has no SOC";
  Decoder jpx(TEST_JP2_Signature() + TEST_JP2_Ftyp("abcd", {"efgh", "jpx "}) + rest);
  ASSERT_EQ(jpx.started, 0);
  EXPECT_EQ(jpx.Get(JP2_PROP_IS_JP2), 1);
  // The codestream box comes last in this file, so its contents start at the file's size less the
  // codestream's.
  EXPECT_EQ(jpx.handle->codestream_position, jpx.source.bytes.size() - Grey().size());
  Decoder brand(Lead() + rest);
  ASSERT_EQ(brand.started, 0);
  EXPECT_EQ(brand.Get(JP2_PROP_IS_JP2), 1);
}

// Each file has one bad length, and the error tells the kind: lengths that contradict the box
// structure are codestream errors, those that do not fit 32 bits are unsupported, and a file that
// stops too soon is ended input.
TEST(Jp2Boxes, UnsoundLengthsEndTheWalkInOnePass) {
  std::string cs = TEST_JP2_Box("jp2c", Grey());
  std::string jp2h = TEST_JP2_Box("jp2h", Ihdr());
  std::string colr = TEST_JP2_ColrEnum(0, 0, 16);
  // A length includes its header, so 4 and 7 are below the 8 bytes of a short header and 15 is
  // below the 16 of a long one. 0x100000010 would pass as 16 if only its low 32 bits were kept.
  // 0xFFFFFFF0 fits 32 bits, but that box starts at byte 62, so its end does not. A top-level
  // length of 0 reaches the end of the file and swallows the codestream box behind it.
  struct {
    const char* what;
    std::string file;
    int result;
  } cases[] = {
      {"length 4", Lead() + jp2h + TEST_JP2_RawBox(4, "xml ", "") + cs, JP2_ERR_CODESTREAM},
      {"length 7", Lead() + jp2h + TEST_JP2_RawBox(7, "free", "abc") + cs, JP2_ERR_CODESTREAM},
      {"XLBox 15", Lead() + jp2h + TEST_JP2_RawLongBox(15, "free", "") + cs, JP2_ERR_CODESTREAM},
      {"XLBox above 32 bits", Lead() + jp2h + TEST_JP2_RawLongBox(0x100000010ull, "free", "") + cs,
       JP2_ERR_UNSUPPORTED},
      {"end beyond 2^32 - 1", Lead() + jp2h + TEST_JP2_RawBox(0xFFFFFFF0u, "free", "") + cs, JP2_ERR_UNSUPPORTED},
      {"sub-box past its superbox",
       Lead() + TEST_JP2_Box("jp2h", Ihdr() + TEST_JP2_RawBox(40, "colr", std::string("\x01\0\0\0\0\0\x10", 7))) + cs,
       JP2_ERR_CODESTREAM},
      {"sub-box header past its superbox", Lead() + TEST_JP2_Box("jp2h", Ihdr() + std::string("\0\0\0", 3)) + cs,
       JP2_ERR_CODESTREAM},
      {"top-level length 0 before the codestream", Lead() + jp2h + TEST_JP2_RawBox(0, "free", "") + cs,
       JP2_ERR_CODESTREAM},
      {"no codestream", Lead() + jp2h, JP2_ERR_CODESTREAM},
      {"superbox cut short", Lead() + TEST_JP2_RawBox(200, "jp2h", Ihdr()), JP2_ERR_INPUT_ENDED},
      {"header cut short", Lead() + jp2h + std::string("\0\0\0\x10xm", 6), JP2_ERR_INPUT_ENDED},
  };
  for (const auto& c : cases) {
    Decoder d(c.file);
    EXPECT_EQ(d.started, c.result) << c.what;
  }
}

// Inside a superbox, length 0 stops at the superbox's end and not at the file's. If it ran on, the
// codestream box that follows would be lost and the start would fail.
TEST(Jp2Boxes, ASubBoxOfLengthZeroRunsToItsSuperboxsEnd) {
  // The contents are method 1, precedence 0, approximation 0 and EnumCS 16, which is sRGB. The
  // explicit count of 3 is needed because a string built from the literal alone would stop at its
  // first zero byte.
  std::string colr = TEST_JP2_RawBox(0, "colr", std::string("\x01\x00\x00", 3) + TEST_JP2_Be32(16));
  Decoder d(Lead() + TEST_JP2_Box("jp2h", Ihdr(3) + colr) + TEST_JP2_Box("jp2c", Grey(3)));
  ASSERT_EQ(d.started, 0);
  EXPECT_EQ(d.Get(JP2_PROP_COLOUR_SPACE), JP2_COLOUR_SRGB);
}

TEST(Jp2Boxes, LongHeadersHoldTheirContentsAfterSixteenBytes) {
  // substr(8) drops the short header of a finished box and leaves its contents to be wrapped again
  // under a 16 byte header. The palette box keeps its short header, so both forms stand side by
  // side in one superbox.
  std::string header = TEST_JP2_LongBox("ihdr", Ihdr().substr(8)) +
                       TEST_JP2_LongBox("colr", TEST_JP2_ColrEnum(0, 0, 16).substr(8)) +
                       TEST_JP2_Pclr({7, 7, 7}, {{1, 2, 3}}) +
                       TEST_JP2_LongBox("cmap", TEST_JP2_Cmap({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}}).substr(8));
  std::string file =
      Lead() + TEST_JP2_LongBox("jp2h", header) + TEST_JP2_LongBox("xml ", "<x/>") + TEST_JP2_LongBox("jp2c", Grey());
  Decoder d(file);
  ASSERT_EQ(d.started, 0);
  EXPECT_EQ(d.Get(JP2_PROP_COLOUR_SPACE), 21);
  // Three entries of 4 bytes are 12 bytes of contents. Taking 8 instead of 16 bytes off the box
  // length would leave 20 and give 5 entries.
  EXPECT_EQ(d.handle->cmap_count, 3u) << "the mapping's count comes from its contents";
  const U8* data = nullptr;
  U32 length = 0;
  EXPECT_EQ(JP2_Decompress_GetXML_Data(d.handle, 0, &data, &length), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), "<x/>");
}

// The arguments of each colour box are precedence, approximation and EnumCS. With equal
// precedences file order decides, and selecting a record by its index overrides that choice.
TEST(Jp2Colour, TheFirstOfEqualPrecedencesIsInForce) {
  Decoder d(File(TEST_JP2_ColrEnum(0, 1, 17) + TEST_JP2_ColrEnum(0, 2, 16) + TEST_JP2_ColrEnum(0, 3, 99)));
  ASSERT_EQ(d.started, 0);
  EXPECT_EQ(d.Get(JP2_PROP_COLOUR_SPACE), JP2_COLOUR_GREY);
  U32 count = 0;
  const JP2_Colour_Spec* records = nullptr;
  ASSERT_EQ(JP2_Decompress_GetColorSpec(d.handle, &count, &records), 0);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(records[1].colour_space, JP2_COLOUR_SRGB);
  EXPECT_EQ(records[1].approximation, 2);
  EXPECT_EQ(records[2].colour_space, JP2_COLOUR_GREY) << "an unknown EnumCS is greyscale";
  // The box itself says precedence 0 and approximation 3; both are replaced when the EnumCS is
  // unknown.
  EXPECT_EQ(records[2].precedence, 128);
  EXPECT_EQ(records[2].approximation, 4);
  EXPECT_EQ(JP2_Decompress_SetColorSpec(d.handle, 1), 0);
  EXPECT_EQ(d.Get(JP2_PROP_COLOUR_SPACE), JP2_COLOUR_SRGB);
  // Indices count from 0, so with three records 3 is the first one refused.
  EXPECT_EQ(JP2_Decompress_SetColorSpec(d.handle, 3), JP2_ERR_CSPEC_INDEX);
  Decoder two(File(TEST_JP2_ColrEnum(0, 0, 16) + TEST_JP2_ColrEnum(0, 0, 18), 3));
  ASSERT_EQ(two.started, 0);
  EXPECT_EQ(two.Get(JP2_PROP_COLOUR_SPACE), JP2_COLOUR_SRGB);
  EXPECT_EQ(JP2_Decompress_SetColorSpec(two.handle, 1), 0);
  EXPECT_EQ(two.Get(JP2_PROP_COLOUR_SPACE), JP2_COLOUR_SYCC);
  EXPECT_EQ(JP2_Decompress_SetColorSpec(two.handle, 2), JP2_ERR_CSPEC_INDEX);
  EXPECT_EQ(two.Get(JP2_PROP_COLOUR_SPACE), JP2_COLOUR_SYCC) << "a refused index changes nothing";
  // The box with the higher precedence stands second, so file order alone would pick greyscale
  // here.
  Decoder higher(File(TEST_JP2_ColrEnum(0, 0, 17) + TEST_JP2_ColrEnum(2, 0, 18)));
  ASSERT_EQ(higher.started, 0);
  EXPECT_EQ(higher.Get(JP2_PROP_COLOUR_SPACE), JP2_COLOUR_SYCC) << "the higher precedence wins";
}

TEST(Jp2Colour, CieLabParametersOrTheirDefaults) {
  // Seven different values, so that two fields read in the wrong order show up.
  std::string seven;
  for (U32 v : {1u, 2u, 3u, 4u, 5u, 6u, 7u}) seven += TEST_JP2_Be32(v);
  Decoder full(File(TEST_JP2_ColrEnum(0, 0, 14, seven), 3));
  ASSERT_EQ(full.started, 0);
  JP2_LAB lab{};
  ASSERT_EQ(JP2_Decompress_GetLAB(full.handle, &lab), 0);
  EXPECT_EQ((std::vector<U32>{lab.rl, lab.ol, lab.ra, lab.oa, lab.rb, lab.ob, lab.il}),
            (std::vector<U32>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(JP2_Decompress_GetLAB(full.handle, nullptr), JP2_ERR_NULL_POINTER);

  TEST_JP2_Siz siz;
  siz.xsiz = siz.ysiz = siz.xtsiz = siz.ytsiz = 16;
  // Depths of 8, 12 and 6 bits. They differ so that an offset worked out from the wrong component
  // gives a different number; with equal depths such a mix-up would not show.
  siz.components = {{7, 1, 1}, {11, 1, 1}, {5, 1, 1}};
  TEST_JP2_FileParts parts;
  parts.header_boxes = TEST_JP2_ColrEnum(0, 0, 14);
  Decoder defaults(TEST_JP2_Wrap(
      TEST_JP2_Codestream(siz, TEST_JP2_PlainCOD(1) + TEST_JP2_PlainQCD(1), {TEST_JP2_TilePart{}}), parts));
  ASSERT_EQ(defaults.started, 0);
  ASSERT_EQ(JP2_Decompress_GetLAB(defaults.handle, &lab), 0);
  EXPECT_EQ((std::vector<U32>{lab.rl, lab.ol, lab.ra, lab.oa, lab.rb, lab.ob, lab.il}),
            (std::vector<U32>{100, 0, 170, 2048, 200, 32, 0x00443530}))
      << "offsets from 12 and 6 bits";

  // One component cannot supply the three depths the default offsets are worked out from. The file
  // is still accepted, and only the request for the parameters is refused.
  Decoder grey(File(TEST_JP2_ColrEnum(0, 0, 14)));
  ASSERT_EQ(grey.started, 0) << "the depths are only needed when asked";
  EXPECT_EQ(JP2_Decompress_GetLAB(grey.handle, &lab), JP2_ERR_COLOUR_SPACE);
  Decoder srgb(File(TEST_JP2_ColrEnum(0, 0, 16), 3));
  EXPECT_EQ(JP2_Decompress_GetLAB(srgb.handle, &lab), JP2_ERR_COLOUR_SPACE);
}

TEST(Jp2Colour, IccProfiles) {
  // The profile is turned from the default input class into a display profile. It still has the
  // full RGB tags, so the class alone is what keeps it from being restricted.
  TEST_JP2_Icc monitor;
  monitor.device_class = 0x6D6E7472;  // 'mntr'
  monitor.tags = TEST_JP2_IccRgbTags();
  std::string profile = TEST_JP2_IccProfile(monitor);
  Decoder d(File(TEST_JP2_ColrIcc(0, 0, profile), 3));
  ASSERT_EQ(d.started, 0);
  EXPECT_EQ(d.Get(JP2_PROP_COLOUR_SPACE), JP2_COLOUR_ICC);
  EXPECT_EQ(d.handle->format->colour.icc_restricted, 0u) << "a display profile is never restricted";
  EXPECT_EQ(d.handle->format->colour.icc_channels, 3u);
  U8* copy = nullptr;
  U32 length = 0;
  ASSERT_EQ(JP2_Decompress_GetICC(d.handle, &copy, &length), 0);
  ASSERT_EQ(length, profile.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy), length), profile);
  // The caller may write to the bytes it was handed. The next call must deliver the profile as it
  // stood in the file, which it could not if the first call had given out the stored bytes
  // themselves.
  copy[0] ^= 0xFF;
  ASSERT_EQ(JP2_Decompress_GetICC(d.handle, &copy, &length), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy), length), profile) << "the stored profile is untouched";
  EXPECT_EQ(JP2_Decompress_GetICC(d.handle, nullptr, &length), JP2_ERR_NULL_POINTER);

  // Method 2 announces an ICC profile, but the contents end after the precedence byte: 8 bytes of
  // header and 2 of contents.
  Decoder tiny(File(TEST_JP2_Box("colr", std::string("\x02\x00", 2))));
  EXPECT_EQ(tiny.started, JP2_ERR_COLOUR_SPACE) << "10 bytes hold no profile";
  TEST_JP2_Icc cmykPcs = monitor;
  cmykPcs.connection_space = 0x434D594B;
  Decoder pcs(File(TEST_JP2_ColrIcc(0, 0, TEST_JP2_IccProfile(cmykPcs)), 3));
  EXPECT_EQ(pcs.started, JP2_ERR_ICC);
  Decoder grey(File(TEST_JP2_ColrEnum(0, 0, 17)));
  // copy and length still hold the results of the first decoder, so the null pointer and the 0
  // checked next prove that a refused call clears its outputs.
  EXPECT_EQ(JP2_Decompress_GetICC(grey.handle, &copy, &length), JP2_ERR_COLOUR_SPACE);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(length, 0u);
}

// A profile can be sound without being restricted, and sound without being usable: the RGB profile
// lacking a tag and the display profile pass unrestricted, and the CMYK one passes with usable 0.
// The refused profiles are each spoiled in a single respect, so the result can be traced to it.
TEST(Jp2Colour, TheIccCheck) {
  TEST_JP2_Icc rgb;
  rgb.tags = TEST_JP2_IccRgbTags();
  TEST_JP2_Icc grey;
  grey.colour_space = 0x47524159;  // 'GRAY'
  // The single tag's data starts right after the table: 128 bytes of header, 4 of count and 12 for
  // one entry make 144.
  grey.tags = {{0x6B545243, 144, 14}};
  TEST_JP2_Icc missingTag = rgb;
  // Takes off the last of the six RGB tags. The profile stays valid with three channels, but is no
  // longer restricted.
  missingTag.tags.pop_back();
  TEST_JP2_Icc monitor = rgb;
  monitor.device_class = 0x6D6E7472;
  TEST_JP2_Icc cmyk;
  cmyk.device_class = 0x70727472;  // 'prtr'
  cmyk.colour_space = 0x434D594B;
  cmyk.connection_space = 0x4C616220;  // 'Lab '
  TEST_JP2_Icc wrapping = rgb;
  wrapping.tags.clear();
  TEST_JP2_Icc noTable = rgb;
  noTable.tag_table = false;
  TEST_JP2_Icc badSpace = monitor;
  badSpace.colour_space = 0x41424344;
  TEST_JP2_Icc badSignature = monitor;
  // One more than the file signature 0x61637370, so a comparison that skips the last byte would
  // let it pass.
  badSignature.signature = 0x61637371;
  TEST_JP2_Icc bigSize = monitor;
  bigSize.size = 100000;
  std::string wrapped = TEST_JP2_IccProfile(wrapping);
  wrapped.replace(128, 4, TEST_JP2_Be32(0x15555556));  // 132 + 12 x count wraps to 140 in 32 bits
  // Makes the profile at least 148 bytes long. That is more than the wrapped 140, so only a bound
  // check that does not wrap can refuse the count.
  wrapped += std::string(16, '\0');
  // The order here is restricted, channels, usable, while the function takes usable first. The
  // zeros in rows with an error are fill and are not compared.
  struct {
    const char* what;
    std::string profile;
    int result;
    U32 restricted, channels, usable;
  } cases[] = {
      {"restricted RGB", TEST_JP2_IccProfile(rgb), 0, 1, 3, 1},
      {"restricted GRAY", TEST_JP2_IccProfile(grey), 0, 1, 1, 1},
      {"RGB lacking bXYZ", TEST_JP2_IccProfile(missingTag), 0, 0, 3, 1},
      {"display profile", TEST_JP2_IccProfile(monitor), 0, 0, 3, 1},
      {"CMYK to Lab", TEST_JP2_IccProfile(cmyk), 0, 0, 4, 0},
      {"tag count wrapping", wrapped, JP2_ERR_ICC, 0, 0, 0},
      {"candidate without tag table", TEST_JP2_IccProfile(noTable), JP2_ERR_ICC, 0, 0, 0},
      {"unknown colour space", TEST_JP2_IccProfile(badSpace), JP2_ERR_ICC, 0, 0, 0},
      {"no acsp", TEST_JP2_IccProfile(badSignature), JP2_ERR_ICC, 0, 0, 0},
      {"size beyond the length", TEST_JP2_IccProfile(bigSize), JP2_ERR_ICC, 0, 0, 0},
      {"shorter than its header", TEST_JP2_IccProfile(monitor).substr(0, 127), JP2_ERR_ICC, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // 9 is not expected in any row, so an output left unwritten by a successful check is noticed.
    U32 restricted = 9, channels = 9, usable = 9;
    const U8* bytes = reinterpret_cast<const U8*>(c.profile.data());
    EXPECT_EQ(JP2_General_CheckICC(bytes, static_cast<U32>(c.profile.size()), &usable, &restricted, &channels),
              c.result)
        << c.what;
    if (c.result != 0) continue;
    EXPECT_EQ(restricted, c.restricted) << c.what;
    EXPECT_EQ(channels, c.channels) << c.what;
    EXPECT_EQ(usable, c.usable) << c.what;
  }
}

// Returns the whole report, read in blocks because its size is not known beforehand.
std::string ReadReport(void) {
  FILE* file = HOSTFS_fopen("log.txt", "r");
  // A missing report must differ from an empty one: the report test expects an empty file after a
  // refusal, and an empty string here would hide that no file was there.
  if (file == nullptr) return "(none)";
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  fclose(file);
  return text;
}

TEST(Jp2Colour, TheIccReport) {
  // The report is read back through the host file system, which is set up before anything is
  // parsed.
  HOSTFS_vInit();
  TEST_JP2_Icc icc;
  icc.tags = TEST_JP2_IccRgbTags();
  // The tag data ends at byte 277, so the profile is longer than its tags need. The report must
  // show the size 300 from the header and not a size worked out from the tags.
  icc.length = 300;
  // Sixteen different bytes, so that a swapped byte or half shows in the two printed 64-bit words.
  for (U8 i = 0; i < 16; i++) icc.id[i] = i;
  std::string profile = TEST_JP2_IccProfile(icc);
  ASSERT_EQ(JP2_ICC_Parse(reinterpret_cast<const U8*>(profile.data()), static_cast<U32>(profile.size())), 0);
  // The text is compared to the last space. Tag data starts at 128 + 4 + 6 x 12 = 204, and the
  // second number of a range is the last byte, not the one after it: 204 to 217 are 14 bytes. The
  // three curve tags share one piece of data, hence the equal ranges.
  EXPECT_EQ(ReadReport(),
            "\n"
            "Parsing ICC Profile Header\n"
            "--------------------------\n"
            "Profile Size      : 300\n"
            "CMM Type signature: 1818455411\n"
            "Profile Version   : 02.16.00.00\n"
            "Device/Profile    : 0x73636e72 (Input Device)\n"
            "Colour Space      : 'RGB'\n"
            "PCS               : 'XYZ'\n"
            "Created           : 30/06/2015 at 14: 5: 9\n"
            "Profile File Sig  : 0x61637370\n"
            "Primary Platform  : Apple Computer, Inc.\n"
            "Profile Flags     : 0x00000000\n"
            "Device Man.       : NKON\n"
            "Device Model      : MD12\n"
            "Device Attribute  : 0x00000000 0x00000001\n"
            "Rendering Intent  : 0x00000000\n"
            "XYZ Number        : (63190, 65536, 54061)\n"
            "Profile Creator   : 'tolv'\n"
            "Profile ID        : 0x0001020304050607 0x08090a0b0c0d0e0f\n"
            "\n"
            "Parsing ICC Profile Tag Table\n"
            "-----------------------------\n"
            "Tag    0 : 0x72545243 (  204 ->   217)  Red TRC\n"
            "Tag    1 : 0x67545243 (  204 ->   217)  Green TRC\n"
            "Tag    2 : 0x62545243 (  204 ->   217)  Blue TRC\n"
            "Tag    3 : 0x7258595a (  218 ->   237)  Red Colorant\n"
            "Tag    4 : 0x6758595a (  238 ->   257)  Green Colorant\n"
            "Tag    5 : 0x6258595a (  258 ->   277)  Blue Colorant\n");
  // A refused profile empties the report.
  icc.connection_space = 0x434D594B;
  profile = TEST_JP2_IccProfile(icc);
  EXPECT_EQ(JP2_ICC_Parse(reinterpret_cast<const U8*>(profile.data()), static_cast<U32>(profile.size())), JP2_ERR_ICC);
  EXPECT_EQ(ReadReport(), "");
}

TEST(Jp2Colour, AProfileClaimingMoreThanTheFileHolds) {
  // A profile of 0x80000004 bytes claimed in a file of about 300 bytes.
  std::string colr = TEST_JP2_RawBox(0x80000004u + 11, "colr", std::string("\x02\x00\x00", 3) + std::string(200, 'p'));
  // The lengths agree with each other: the colour box has 8 bytes of header and 3 ahead of the
  // profile, and jp2h adds its own 8 and the 22 of ihdr. The box structure is thus sound, and the
  // end of the input is what stops the reading.
  Decoder d(Lead() + TEST_JP2_RawBox(8 + 22 + 0x80000004u + 11, "jp2h", Ihdr() + colr));
  // Confirms the premise: 32 + 8 + 22 + 11 + 200 = 273 bytes are there.
  EXPECT_LT(d.source.bytes.size(), 300u);
  EXPECT_EQ(d.started, JP2_ERR_INPUT_ENDED);
  EXPECT_LE(d.allocator.largest_request, 10240u + 8) << "nothing is sized from the claim";
}

// A palette image: pclr, cmap and cdef as given, Csiz components.
std::string PaletteFile(const std::string& boxes, U32 components, U32 enumcs = 16) {
  // The colour box comes first. The default EnumCS 16, sRGB, has three colours, so a mapping that
  // is to be accepted must supply at least three channels.
  return File(TEST_JP2_ColrEnum(0, 0, enumcs) + boxes, components);
}

TEST(Jp2ChannelMap, APaletteMappedWithoutChannelDefinition) {
  // One row per palette entry, one value per column. The decoder delivers it the other way round,
  // as entries[slot][entry], with the columns in the order of the mapping.
  std::vector<std::vector<U32>> entries = {{10, 20, 30}, {11, 21, 31}};
  Decoder d(PaletteFile(TEST_JP2_Pclr({7, 0x88, 15}, entries) + TEST_JP2_Cmap({{1, 1, 2}, {1, 1, 0}, {1, 1, 1}}), 2));
  ASSERT_EQ(d.started, 0);
  const JP2_Palette* palette = nullptr;
  ASSERT_EQ(JP2_Decompress_GetPalette(d.handle, &palette), 0);
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->num_columns, 3u);
  EXPECT_EQ(palette->num_entries, 2u);
  // Slot k takes column PCOL_k: 2, 0, 1.
  EXPECT_EQ(palette->depth[0], 16);
  // The depth bytes hold the depth less one, with the sign in the top bit. Slot 1 is column 0, 7
  // for 8 bits; slot 2 is column 1, 0x88 for 9 signed bits.
  EXPECT_EQ(palette->depth[1], 8);
  EXPECT_EQ(palette->depth[2], 9);
  EXPECT_EQ(palette->is_signed[2], 1);
  // Slot 0 is column 2, and its entry 1 is the 31 of the second row. In the same way slot 1 gives
  // 10 from column 0, and slot 2 gives 21 from column 1.
  EXPECT_EQ(palette->entries[0][1], 31u);
  EXPECT_EQ(palette->entries[1][0], 10u);
  EXPECT_EQ(palette->entries[2][1], 21u);
  EXPECT_EQ(d.handle->format->channel_map[0], 1u) << "output channel 0 carries the palette indices";
  EXPECT_EQ(d.handle->format->channel_map[1], 0u);
  const JP2_Channel_Description* channels = nullptr;
  U32 count = 0;
  ASSERT_EQ(JP2_Decompress_GetChannelDefs(d.handle, &channels, &count), 0);
  // Three palette columns and two components, less the component that holds the indices, as its
  // columns take its place.
  ASSERT_EQ(count, 3u + 2 - 1);
  EXPECT_EQ(channels[0].type, JP2_CHANNEL_COLOUR);
  EXPECT_EQ(channels[0].association, 1u);
  EXPECT_EQ(channels[2].association, 3u);
  EXPECT_EQ(channels[3].type, JP2_CHANNEL_UNSPECIFIED);
  EXPECT_EQ(d.Get(JP2_PROP_BIT_DEPTH, 1), 8) << "output channel 1 is component 0";
}

TEST(Jp2ChannelMap, UnmappedColumnsTakeTheLastSlotsInAscendingOrder) {
  // Each value equals its column number, so reading entry 0 of every slot tells which column
  // landed there. The mapping names 4, 1 and 3; columns 0 and 2 are left over and follow in that
  // order.
  std::vector<std::vector<U32>> entries = {{0, 1, 2, 3, 4}};
  Decoder d(PaletteFile(TEST_JP2_Pclr({7, 7, 7, 7, 7}, entries) + TEST_JP2_Cmap({{0, 1, 4}, {0, 1, 1}, {0, 1, 3}}), 1));
  ASSERT_EQ(d.started, 0);
  const JP2_Palette* palette = nullptr;
  ASSERT_EQ(JP2_Decompress_GetPalette(d.handle, &palette), 0);
  std::vector<U32> order;
  for (U32 k = 0; k < 5; k++) order.push_back(palette->entries[k][0]);
  EXPECT_EQ(order, (std::vector<U32>{4, 1, 3, 0, 2}));
}

TEST(Jp2ChannelMap, ChannelDefinitionsPlaceColoursThenOpacities) {
  // Each definition is channel, type, association. Channels 2, 0 and 1 are colours 1, 2 and 3 and
  // take outputs 0 to 2. The opacity channel is defined first and still goes to output 3, behind
  // the colours.
  Decoder d(File(TEST_JP2_ColrEnum(0, 0, 16) + TEST_JP2_Cdef({{3, 1, 0}, {2, 0, 1}, {0, 0, 2}, {1, 0, 3}}), 4));
  ASSERT_EQ(d.started, 0);
  const U32* map = d.handle->format->channel_map;
  EXPECT_EQ((std::vector<U32>{map[0], map[1], map[2], map[3]}), (std::vector<U32>{2, 0, 1, 3}));
  const JP2_Channel_Description* channels = nullptr;
  U32 count = 0;
  ASSERT_EQ(JP2_Decompress_GetChannelDefs(d.handle, &channels, &count), 0);
  ASSERT_EQ(count, 4u);
  EXPECT_EQ(channels[3].type, JP2_CHANNEL_OPACITY);
  // Association 0 ties the opacity to the whole image and not to one colour.
  EXPECT_EQ(channels[3].association, 0u);
}

TEST(Jp2ChannelMap, WithoutPaletteAndDefinitionTheMapIsTheIdentity) {
  Decoder d(File(TEST_JP2_ColrEnum(0, 0, 16), 4));
  ASSERT_EQ(d.started, 0);
  const JP2_Channel_Description* channels = nullptr;
  U32 count = 0;
  ASSERT_EQ(JP2_Decompress_GetChannelDefs(d.handle, &channels, &count), 0);
  ASSERT_EQ(count, 4u);
  for (U32 c = 0; c < 3; c++) {
    EXPECT_EQ(d.handle->format->channel_map[c], c);
    EXPECT_EQ(channels[c].type, JP2_CHANNEL_COLOUR);
    // Associations count colours from 1, channels from 0.
    EXPECT_EQ(channels[c].association, c + 1);
  }
  EXPECT_EQ(channels[3].type, JP2_CHANNEL_UNSPECIFIED) << "beyond the three colours of sRGB";
}

TEST(Jp2ChannelMap, InconsistentBoxes) {
  // A sound palette and a sound mapping, from which the cases depart in one point each, so that
  // the error can be put down to that point.
  std::string pclr3 = TEST_JP2_Pclr({7, 7, 7}, {{1, 2, 3}});
  std::string mapped3 = TEST_JP2_Cmap({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}});
  // Some cases rest on counting: with one component, the mapping entry for component 1 is beyond
  // Csiz, and the depth byte 0x20 means 33 bits. In the last definition case, channel 3 is
  // component 0 taken directly, though that component already serves as the palette index.
  struct {
    const char* what;
    std::string boxes;
    U32 components;
    int result;
  } cases[] = {
      {"palette without mapping", pclr3, 1, JP2_ERR_PCLR_WITHOUT_CMAP},
      {"mapping without palette", mapped3, 1, JP2_ERR_CMAP_WITHOUT_PCLR},
      {"definition lacking association 2", pclr3 + mapped3 + TEST_JP2_Cdef({{0, 0, 1}, {2, 0, 3}}), 1, JP2_ERR_CDEF},
      {"column beyond the palette", pclr3 + TEST_JP2_Cmap({{0, 1, 0}, {0, 1, 1}, {0, 1, 3}}), 1, JP2_ERR_CMAP},
      {"component beyond Csiz", pclr3 + TEST_JP2_Cmap({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}, {1, 0, 0}}), 1, JP2_ERR_CMAP},
      {"definition naming a missing channel", pclr3 + mapped3 + TEST_JP2_Cdef({{0, 0, 1}, {1, 0, 2}, {5, 0, 3}}), 1,
       JP2_ERR_CDEF},
      {"fewer mapping entries than colours", pclr3 + TEST_JP2_Cmap({{0, 1, 0}, {0, 1, 1}}), 1, JP2_ERR_CMAP},
      {"fewer palette columns than colours",
       TEST_JP2_Pclr({7, 7}, {{1, 2}}) + TEST_JP2_Cmap({{0, 1, 0}, {0, 1, 1}, {0, 1, 1}}), 1, JP2_ERR_CMAP},
      {"a component placed twice", TEST_JP2_Cdef({{0, 0, 1}, {0, 0, 2}, {1, 0, 3}}), 3, JP2_ERR_CDEF},
      {"the index component defined again",
       pclr3 + TEST_JP2_Cmap({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}, {0, 0, 0}}) +
           TEST_JP2_Cdef({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 0}}),
       1, JP2_ERR_CDEF},
      {"palette column deeper than 32 bits", TEST_JP2_Pclr({7, 0x20, 7}, {}) + mapped3, 1, JP2_ERR_UNSUPPORTED},
  };
  for (const auto& c : cases) {
    Decoder d(File(TEST_JP2_ColrEnum(0, 0, 16) + c.boxes, c.components));
    EXPECT_EQ(d.started, c.result) << c.what;
  }
}

TEST(Jp2ChannelMap, APaletteLargerThanItsBox) {
  // Announces 65535 entries in 255 columns of 8 bits, which would be 16711425 bytes of palette.
  std::string contents = TEST_JP2_Be16(65535) + TEST_JP2_Be8(255) + std::string(255, '\x07');
  // This shortens the contents from 258 bytes to 92, so the box ends within the column depths,
  // before a single entry.
  contents.resize(92, '\0');
  Decoder d(File(TEST_JP2_Box("pclr", contents) + TEST_JP2_Cmap({{0, 1, 0}})));
  EXPECT_EQ(d.started, JP2_ERR_INPUT_ENDED);
  // Far below the announced palette, so an allocation made from the two counts before the bytes
  // are known to be there would break this bound.
  EXPECT_LE(d.allocator.largest_request, 10240u + 8);
}

TEST(Jp2Resolution, CaptureAndDisplayInEveryUnit) {
  // Each box holds numerator, denominator and exponent, vertical first. The capture values are
  // written differently but agree: 11811 / 3 and 39370 x 10^-1 are both 3937 per metre, and 3937 x
  // 0.0254 = 99.9998 rounds to 100 per inch.
  std::string res = TEST_JP2_Box("res ", TEST_JP2_ResolutionBox("resc", 11811, 3, 0, 39370, 1, -1) +
                                             TEST_JP2_ResolutionBox("resd", 72, 0, 0, 96, 1, 0));
  Decoder d(File(res));
  ASSERT_EQ(d.started, 0);
  const U32 expected[3] = {100, 393700, 3937};
  for (S32 unit = 0; unit < 3; unit++) {
    U32 v = 0, h = 0;
    ASSERT_EQ(JP2_Decompress_GetResolution(d.handle, &v, &h, nullptr, unit, 0), 0);
    EXPECT_EQ(v, expected[unit]) << unit;
    EXPECT_EQ(h, expected[unit]) << unit;
  }
  JP2_Resolution_Raw raw{};
  // Set to 9 so that the zeros expected next must have been written by the call.
  U32 v = 9, h = 9;
  // Only the vertical denominator is 0; 96 / 1 would be a valid horizontal value, yet it is
  // dropped as well. The raw fields still come back as the box holds them.
  ASSERT_EQ(JP2_Decompress_GetResolution(d.handle, &v, &h, &raw, 2, 1), 0);
  EXPECT_EQ(v, 0u) << "a denominator 0 gives 0 for both";
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(raw.vertical_numerator, 72);
  EXPECT_EQ(raw.horizontal_numerator, 96);
  ASSERT_EQ(JP2_Decompress_GetResolution(d.handle, &v, &h, &raw, 0, 0), 0);
  EXPECT_EQ(raw.vertical_denominator, 3);
  EXPECT_EQ(raw.horizontal_exponent, -1);
  // Units run from 0 to 2 and kinds from 0, capture, to 1, display; the first value past each
  // range has an error of its own.
  EXPECT_EQ(JP2_Decompress_GetResolution(d.handle, &v, &h, nullptr, 3, 0), JP2_ERR_RESOLUTION_UNIT);
  EXPECT_EQ(JP2_Decompress_GetResolution(d.handle, &v, &h, nullptr, 0, 2), JP2_ERR_RESOLUTION_KIND);
  EXPECT_EQ(JP2_Decompress_GetResolution(d.handle, nullptr, &h, nullptr, 0, 0), JP2_ERR_NULL_POINTER);
  Decoder whole(File(TEST_JP2_Box("res ", TEST_JP2_ResolutionBox("resd", 72, 1, 0, 96, 1, 0))));
  ASSERT_EQ(JP2_Decompress_GetResolution(whole.handle, &v, &h, nullptr, 2, 1), 0);
  EXPECT_EQ(v, 72u) << "a denominator of 1 gives the numerator itself";
  EXPECT_EQ(h, 96u);
  ASSERT_EQ(JP2_Decompress_GetResolution(whole.handle, &v, &h, nullptr, 0, 1), 0);
  // 72 x 0.0254 = 1.83 goes up and 96 x 0.0254 = 2.44 goes down. The pair pins rounding to
  // nearest: cutting would give 1 and 2, rounding up 2 and 3.
  EXPECT_EQ(v, 2u);  // 1.83 dots per inch
  EXPECT_EQ(h, 2u);  // 2.44
  Decoder none(File(""));
  ASSERT_EQ(JP2_Decompress_GetResolution(none.handle, &v, &h, &raw, 1, 0), 0);
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(raw.vertical_denominator, 1) << "numerators 0 and denominators 1 without a resolution box";
}

TEST(Jp2Resolution, SubBoxesMustBeResolutionBoxesOfEighteenBytes) {
  // 8 bytes of header and 9 of contents, one short. The second file has the right length of 18 but
  // an unknown type, so length and type are each tested alone.
  std::string seventeen = TEST_JP2_Box("resc", std::string(9, '\x01'));
  Decoder d(File(TEST_JP2_Box("res ", seventeen)));
  EXPECT_EQ(d.started, JP2_ERR_RES_BOX);
  Decoder other(File(TEST_JP2_Box("res ", TEST_JP2_Box("resx", std::string(10, '\x01')))));
  EXPECT_EQ(other.started, JP2_ERR_RES_BOX);
}

// Builds the string by length, because the data can hold zero bytes and need not end with one.
std::string Text(const U8* data, U32 length) { return std::string(reinterpret_cast<const char*>(data), length); }

TEST(Jp2Metadata, BoxesBeforeAndAfterTheCodestream) {
  Decoder d(TEST_JP2_RichFile());
  ASSERT_EQ(d.started, 0);
  U32 count = 0;
  const U8* data = nullptr;
  U32 length = 0;
  ASSERT_EQ(JP2_Decompress_GetXML_Num(d.handle, &count), 0);
  EXPECT_EQ(count, 2u) << "the XML box after the codestream is found";
  ASSERT_EQ(JP2_Decompress_GetXML_Data(d.handle, 1, &data, &length), 0);
  EXPECT_EQ(Text(data, length), "<after/>");
  // The index equals the count and is the first one refused. The pointer left by the call before
  // must be cleared.
  EXPECT_EQ(JP2_Decompress_GetXML_Data(d.handle, 2, &data, &length), JP2_ERR_META_INDEX);
  EXPECT_EQ(data, nullptr);
  ASSERT_EQ(JP2_Decompress_GetIP_Num(d.handle, &count), 0);
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(JP2_Decompress_GetIP_Data(d.handle, 0, &data, &length), 0);
  EXPECT_EQ(Text(data, length), "rights");
  ASSERT_EQ(JP2_Decompress_GetUUID_Num(d.handle, &count), 0);
  EXPECT_EQ(count, 2u);
  ASSERT_EQ(JP2_Decompress_GetIPTC_Num(d.handle, &count), 0);
  EXPECT_EQ(count, 1u) << "only the IPTC identifier counts";
  // IPTC boxes have an index of their own: number 0 here is number 1 among the UUID boxes, whose
  // number 0 holds other data.
  ASSERT_EQ(JP2_Decompress_GetIPTC_Data(d.handle, 0, &data, &length), 0);
  EXPECT_EQ(Text(data, length), "iptc data");
  EXPECT_EQ(JP2_Decompress_GetIPTC_Data(d.handle, 1, &data, &length), JP2_ERR_META_INDEX);
  ASSERT_EQ(JP2_Decompress_GetUUID_Data(d.handle, 0, &data, &length), 0);
  EXPECT_EQ(Text(data, length), "other data");
  U8 id[16];
  ASSERT_EQ(JP2_Decompress_GetUUID_Id(d.handle, 1, id), 0);
  const U8 iptc[16] = {0x33, 0xC7, 0xA4, 0xD2, 0xB8, 0x1D, 0x47, 0x23, 0xA0, 0xBA, 0xF1, 0xA3, 0xE0, 0x97, 0xAD, 0x38};
  EXPECT_EQ(std::memcmp(id, iptc, 16), 0);
  EXPECT_EQ(JP2_Decompress_GetUUID_Id(d.handle, 1, nullptr), JP2_ERR_NULL_POINTER);
  EXPECT_EQ(JP2_Decompress_GetUUID_Id(d.handle, 2, id), JP2_ERR_META_INDEX);
  ASSERT_EQ(JP2_Decompress_GetUUID_Info_Num(d.handle, &count), 0);
  EXPECT_EQ(count, 1u);
  const U8* identifiers = nullptr;
  const U8* location = nullptr;
  U16 idCount = 0;
  U32 locationLength = 0;
  ASSERT_EQ(JP2_Decompress_GetUUID_Info_Data(d.handle, 0, &identifiers, &idCount, &location, &locationLength), 0);
  ASSERT_EQ(idCount, 2);
  // The identifiers lie one after the other, 16 bytes each, so the second starts at byte 16.
  EXPECT_EQ(std::memcmp(identifiers + 16, iptc, 16), 0);
  EXPECT_EQ(Text(location, locationLength), "http://example.org/x");
  ASSERT_EQ(JP2_Decompress_GetCOM_Num(d.handle, &count), 0);
  EXPECT_EQ(count, 2u);
  U16 registration = 9;
  ASSERT_EQ(JP2_Decompress_GetCOM_Data(d.handle, 0, &registration, &data, &length), 0);
  // Registration 1 marks text and 0 binary data, as the contents of the two comments show.
  EXPECT_EQ(registration, 1);
  EXPECT_EQ(Text(data, length), "made by hand");
  ASSERT_EQ(JP2_Decompress_GetCOM_Data(d.handle, 1, &registration, &data, &length), 0);
  EXPECT_EQ(registration, 0);
  EXPECT_EQ(Text(data, length), std::string("\x01\x02\x03", 3));
  EXPECT_EQ(JP2_Decompress_GetXML_Num(d.handle, nullptr), JP2_ERR_NULL_POINTER);
  EXPECT_EQ(JP2_Decompress_GetXML_Data(d.handle, 0, nullptr, &length), JP2_ERR_NULL_POINTER);
  EXPECT_EQ(JP2_Decompress_GetCOM_Data(d.handle, 0, nullptr, &data, &length), JP2_ERR_NULL_POINTER);
}

TEST(Jp2Metadata, ABoxOfLengthZeroAtTheEndRunsToTheEnd) {
  // Two sizes on either side of the measuring step: 1024 is two steps of 512, while 700 lies
  // between the first and the second.
  for (U32 size : {700u, 1024u}) {
    std::string contents;
    // The letters repeat every 26 bytes, which does not divide 512, so a block of 512 delivered
    // twice or left out changes the text.
    for (U32 i = 0; i < size; i++) contents += static_cast<char>('a' + i % 26);
    TEST_JP2_FileParts parts;
    parts.after = TEST_JP2_Box("jp2i", "ip") + TEST_JP2_RawBox(0, "xml ", contents);
    Decoder d(TEST_JP2_Wrap(Grey(), parts));
    ASSERT_EQ(d.started, 0);
    U32 count = 0;
    ASSERT_EQ(JP2_Decompress_GetXML_Num(d.handle, &count), 0);
    ASSERT_EQ(count, 1u);
    ASSERT_EQ(JP2_Decompress_GetIP_Num(d.handle, &count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(d.handle->additional_boxes_read, 1u) << "the box ended the walk";
    const U8* data = nullptr;
    U32 length = 0;
    // The measure grows by 512 from the header: 1024 reaches the end exactly, 700 overshoots.
    EXPECT_EQ(JP2_Decompress_GetXML_Data(d.handle, 0, &data, &length), size == 700 ? JP2_TRUNCATED : 0) << size;
    // Compared for both sizes: the truncation result for 700 bytes only says that the measured
    // length went past the input, and the contents are complete all the same.
    EXPECT_EQ(Text(data, length), contents);
  }
}

TEST(Jp2Metadata, ClaimsBeyondTheInputAreCutToTheBytesPresent) {
  TEST_JP2_FileParts parts;
  // Claims 2^31 bytes and brings 1000. The length delivered must be what is there, and the largest
  // allocation must stay near that too.
  parts.after = TEST_JP2_RawBox(0x80000000u, "xml ", std::string(1000, 'x'));
  Decoder d(TEST_JP2_Wrap(Grey(), parts));
  ASSERT_EQ(d.started, 0);
  const U8* data = nullptr;
  U32 length = 0;
  EXPECT_EQ(JP2_Decompress_GetXML_Data(d.handle, 0, &data, &length), JP2_TRUNCATED);
  EXPECT_EQ(length, 1000u);
  EXPECT_LT(d.allocator.largest_request, 20000u);
  // A UUID box too short for its identifier holds no data.
  TEST_JP2_FileParts shortUuid;
  // Ten bytes of contents, where the identifier alone takes 16. The box is still counted: its data
  // is empty, and the identifier comes back with the six absent bytes as zeros.
  shortUuid.after = TEST_JP2_Box("uuid", "0123456789");
  Decoder u(TEST_JP2_Wrap(Grey(), shortUuid));
  ASSERT_EQ(u.started, 0);
  EXPECT_EQ(JP2_Decompress_GetUUID_Data(u.handle, 0, &data, &length), JP2_TRUNCATED);
  EXPECT_EQ(length, 0u);
  U8 id[16];
  ASSERT_EQ(JP2_Decompress_GetUUID_Id(u.handle, 0, id), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(id), 16), std::string("0123456789") + std::string(6, '\0'));
}

TEST(Jp2Metadata, UnsoundBoxesAfterTheCodestreamEndTheWalk) {
  // The last member is the number of XML boxes found before the walk ends. In the first case the
  // box holding c is sound but lies behind the bad one, so the count stays 1. A UUID box cut
  // within its identifier is not counted at all.
  struct {
    const char* what;
    std::string after;
    U32 xml;
  } cases[] = {
      {"length 5", TEST_JP2_Box("xml ", "a") + TEST_JP2_RawBox(5, "xml ", "b") + TEST_JP2_Box("xml ", "c"), 1},
      {"XLBox 8", TEST_JP2_Box("xml ", "a") + TEST_JP2_RawLongBox(8, "xml ", "b"), 1},
      {"end beyond 2^32 - 1", TEST_JP2_RawBox(0xFFFFFFF0u, "xml ", "b"), 0},
      {"header cut short", TEST_JP2_Box("xml ", "a") + std::string("\0\0", 2), 1},
      {"identifier cut short", TEST_JP2_Box("xml ", "a") + TEST_JP2_RawBox(100, "uuid", "0123"), 1},
  };
  for (const auto& c : cases) {
    TEST_JP2_FileParts parts;
    parts.after = c.after;
    Decoder d(TEST_JP2_Wrap(Grey(), parts));
    // The start succeeds, since the codestream lies ahead of the bad box, and the counting calls
    // succeed as well: they end the walk and keep what was found up to there.
    ASSERT_EQ(d.started, 0) << c.what;
    U32 count = 99;
    EXPECT_EQ(JP2_Decompress_GetXML_Num(d.handle, &count), 0) << c.what;
    EXPECT_EQ(count, c.xml) << c.what;
    EXPECT_EQ(JP2_Decompress_GetUUID_Num(d.handle, &count), 0) << c.what;
    EXPECT_EQ(count, 0u) << c.what;
  }
}

}  // namespace
