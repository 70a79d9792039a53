/*
 * Builds two sets of seeds for JPEG 2000 fuzzing. One holds whole inputs: hand-written codestreams
 * and boxes, then encoder output, some of it with the packet headers moved into PPT or PPM
 * segments. The other decodes encoder output, picks a few code-blocks from each file and writes
 * each as a stand-alone input, paired with the values that decode gave. A file that cannot be made
 * or read adds a line to the error text, if the caller passed one, and is left out, so the lists
 * can come back shorter.
 */
#include "support/jp2_fuzz_seeds.h"

#include <algorithm>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_resolution.h"
#include "support/jp2_callbacks.h"
#include "support/jp2_codeblock_input.h"
#include "support/jp2_opj.h"
#include "support/jp2_tier1.h"
#include "support/jp2_restream.h"
#include "support/jp2_writer.h"

namespace {

std::string s_grey(U32 components = 1) {
  TEST_JP2_Siz siz;
  siz.xsiz = siz.ysiz = siz.xtsiz = siz.ytsiz = 16;
  for (U32 c = 0; c < components; c++) siz.components.push_back({7, 1, 1});
  return TEST_JP2_Codestream(siz, TEST_JP2_PlainCOD(1) + TEST_JP2_PlainQCD(1), {TEST_JP2_TilePart{}});
}

std::string s_file(const std::string& header, const std::string& codestream, const std::string& after = "") {
  TEST_JP2_FileParts parts;
  parts.header_boxes = header;
  parts.after = after;
  return TEST_JP2_Wrap(codestream, parts);
}

// Seeds for the reading of tile-parts and packets.
std::vector<FuzzSeed> s_readingSeeds(void) {
  TEST_JP2_Siz square;
  square.xsiz = square.ysiz = square.xtsiz = square.ytsiz = 64;
  square.components = {{7, 1, 1}};
  // Main POC of two entries (LRCP resolutions 0-1, then RLCP 0-3), a tile-part POC, two
  // tile-parts, the last without length.
  std::string poc = TEST_JP2_Segment(0xFF5F, std::string("\x00\x00\x00\x01\x02\x01\x00\x00\x00\x00\x01\x04\x01\x01", 14));
  // Three levels make four resolutions, each with one packet for the single layer and component. A
  // packet header that starts with a zero bit means an empty packet, so each zero byte is one
  // packet and each tile-part holds two of the four.
  std::vector<TEST_JP2_TilePart> pocParts(2);
  pocParts[0].segments = TEST_JP2_Segment(0xFF5F, std::string("\x00\x00\x00\x01\x01\x01\x02", 7));
  pocParts[0].body = std::string(2, '\0');
  pocParts[0].tnsot = 2;
  pocParts[1].body = std::string(2, '\0');
  pocParts[1].tpsot = 1;
  pocParts[1].tnsot = 2;
  // A Psot of zero lets the tile-part run up to the EOC marker, which is possible only for the
  // last one.
  pocParts[1].psot_zero = true;
  // 5 x 3 at (1, 1) with 32 levels, RPCL.
  TEST_JP2_Siz odd;
  odd.xsiz = 6;
  odd.ysiz = 4;
  odd.xosiz = odd.yosiz = 1;
  odd.xtsiz = 6;
  odd.ytsiz = 4;
  odd.components = {{7, 1, 1}};
  TEST_JP2_TilePart two;
  // One level down, the rows run from ceil(1 / 2) = 1 to ceil(4 / 2) = 2; two levels down, from 1
  // to ceil(4 / 4) = 1, which is empty. Of the 33 resolutions only the top two therefore have a
  // packet, and these are their two empty headers.
  two.body = std::string(2, '\0');
  // Two layers of an LL band of 2 x 1 code-blocks, with SOP and EPH.
  TEST_JP2_Siz wide = square;
  wide.xsiz = wide.xtsiz = 128;
  TEST_JP2_TilePart packets;
  std::string eph("\xFF\x92", 2);
  // The SOP counter rises by one per packet and an EPH closes each header. The bodies of 17 and 14
  // bytes have to agree with the lengths coded in the headers before them, so change them
  // together.
  packets.body = TEST_JP2_Segment(0xFF91, TEST_JP2_Be16(0)) + std::string("\xF3\x94\x40", 3) + eph +
                 std::string(17, 'a') + TEST_JP2_Segment(0xFF91, TEST_JP2_Be16(1)) + std::string("\xE2\x72\x80", 3) +
                 eph + std::string(14, 'b');
  // Two tiles indexed by TLM, the first with a tile-part POC.
  TEST_JP2_Siz pair = square;
  pair.xsiz = 128;
  std::vector<TEST_JP2_TilePart> pairParts(2);
  pairParts[0].segments = TEST_JP2_Segment(0xFF5F, std::string("\x00\x00\x00\x01\x02\x01\x00", 7));
  pairParts[0].body = std::string(2, '\0');
  pairParts[1].tile = 1;
  pairParts[1].body = std::string(2, '\0');
  // Psot covers the whole tile-part: 12 bytes of SOT, the header segments, 2 bytes of SOD and the
  // body. The second tile has no segments, so its length is 12 + 0 + 2 + 2 = 16.
  auto psot = [](const TEST_JP2_TilePart& p) { return static_cast<U32>(12 + p.segments.size() + 2 + p.body.size()); };
  // The byte 0x60 announces entries of a 16-bit tile index and a 32-bit length, so it must change
  // along with the widths written here.
  std::string tlm = TEST_JP2_Segment(0xFF55, TEST_JP2_Be8(0) + TEST_JP2_Be8(0x60) + TEST_JP2_Be16(0) +
                                                 TEST_JP2_Be32(psot(pairParts[0])) + TEST_JP2_Be16(1) +
                                                 TEST_JP2_Be32(psot(pairParts[1])));
  // One 8-bit component sub-sampled 5 x 3 on a 44 x 21 grid in tiles of 41 x 12: the right
  // column of tiles holds no sample and has no tile-part; tile 0 has one code-block.
  TEST_JP2_Siz sparse;
  sparse.xsiz = 44;
  sparse.ysiz = 21;
  sparse.xtsiz = 41;
  sparse.ytsiz = 12;
  // The right column spans 41 to 44 on the grid, and ceil(41 / 5) = ceil(44 / 5) = 9 leaves no
  // sample in it. Tile 0 gets 9 columns and ceil(12 / 3) = 4 rows.
  sparse.components = {{7, 5, 3}};
  TEST_JP2_TilePart sparsePart;
  sparsePart.body = std::string("\xCE\x30", 2) + std::string(12, '\x03');
  // A Maxshift region of interest (shift 9, magnitude bits 6) whose first code-block signals
  // 14 zero bit-planes (one coded plane), the second none.
  TEST_JP2_Siz roi = square;
  // The code-block exponents of 1 in the COD below mean sides of 2^(1 + 2) = 8, so this 16 x 8
  // area splits into two code-blocks.
  roi.xsiz = roi.xtsiz = 16;
  roi.ysiz = roi.ytsiz = 8;
  // The shift raises the band to 6 + 9 = 15 bit-planes, so 14 zero ones leave a single plane to
  // decode.
  TEST_JP2_TilePart roiPart;
  roiPart.body = std::string("\xF0\x00\x26\xF5\x40", 5) + std::string(26, '\x02');
  // Without quantisation the QCD carries one byte per band, which for 32 levels makes 3 x 32 + 1 =
  // 97.
  return {
      {"empty-tiles.j2k",
       TEST_JP2_Codestream(sparse, TEST_JP2_COD(0, 0, 1, 0, 0, 4, 4, 0, 1) + TEST_JP2_QCD(0x40, "\x40"), {sparsePart})},
      {"maxshift-background.j2k",
       TEST_JP2_Codestream(roi,
                           TEST_JP2_COD(0, 0, 1, 0, 0, 1, 1, 0, 1) + TEST_JP2_QCD(0x20, "\x30") +
                               TEST_JP2_Segment(0xFF5E, std::string("\x00\x00\x09", 3)),
                           {roiPart})},
      {"poc-tile-parts.j2k",
       TEST_JP2_Codestream(square, TEST_JP2_COD(0, 0, 1, 0, 3, 4, 4, 0, 1) + TEST_JP2_PlainQCD(3) + poc, pocParts)},
      {"levels-32.j2k",
       TEST_JP2_Codestream(odd, TEST_JP2_COD(0, 2, 1, 0, 32, 4, 4, 0, 1) + TEST_JP2_QCD(0x40, std::string(97, '\x40')),
                           {two})},
      {"packets.j2k", TEST_JP2_Codestream(wide, TEST_JP2_COD(6, 0, 2, 0, 0, 4, 4, 0, 1) + TEST_JP2_QCD(0x40, "\x40"),
                                          {packets})},
      {"tlm-pair.j2k",
       TEST_JP2_Codestream(pair, TEST_JP2_COD(0, 0, 1, 0, 1, 4, 4, 0, 1) + TEST_JP2_PlainQCD(1) + tlm, pairParts)},
  };
}

}  // namespace

std::vector<FuzzSeed> TEST_JP2_FuzzSeeds(std::string* error) {
  // CIELab, enumerated colour space 14, takes seven 32-bit parameters; the cielab-defaults seed
  // leaves them out.
  std::string seven;
  for (U32 v = 1; v <= 7; v++) seven += TEST_JP2_Be32(v);
  TEST_JP2_Icc grey;
  grey.colour_space = 0x47524159;
  grey.tags = {{0x6B545243, 144, 14}};
  TEST_JP2_Siz offsets;
  offsets.xsiz = 40;
  offsets.ysiz = 30;
  offsets.xosiz = 3;
  offsets.yosiz = 5;
  offsets.xtosiz = 1;
  offsets.ytosiz = 2;
  offsets.xtsiz = offsets.ytsiz = 16;
  // The first number is the depth less one, with bit 7 for signed, so 0x8B is a signed 12-bit
  // component. The other two are its horizontal and vertical sub-sampling.
  offsets.components = {{7, 1, 1}, {0x8B, 2, 1}, {7, 1, 2}};
  std::vector<TEST_JP2_TilePart> parts(9);
  for (U16 t = 0; t < 9; t++) parts[t].tile = t;
  parts[4].segments = TEST_JP2_COD(6, 4, 3, 0, 2, 2, 3, 0x3F, 0) + TEST_JP2_Segment(0xFF61, TEST_JP2_Be8(0) + "ppt") +
                      TEST_JP2_Segment(0xFF58, std::string("\0\x01\x02", 3));
  std::vector<FuzzSeed> seeds = {
      {"rich.jp2", TEST_JP2_RichFile()},
      {"rich.j2k", TEST_JP2_RichCodestream()},
      {"simple.j2k", s_grey()},
      {"offsets-tiles.j2k", TEST_JP2_Codestream(offsets, TEST_JP2_PlainCOD(2) + TEST_JP2_PlainQCD(2), parts)},
      {"cielab.jp2", s_file(TEST_JP2_ColrEnum(0, 0, 14, seven), s_grey(3))},
      {"cielab-defaults.jp2", s_file(TEST_JP2_ColrEnum(1, 0, 14) + TEST_JP2_ColrEnum(0, 0, 16), s_grey(3))},
      {"icc-grey.jp2", s_file(TEST_JP2_ColrIcc(0, 0, TEST_JP2_IccProfile(grey)), s_grey())},
      {"palette-cdef.jp2",
       s_file(TEST_JP2_ColrEnum(0, 0, 16) + TEST_JP2_Pclr({7, 0x8F, 0x9F, 3}, {{1, 2, 3, 4}, {5, 6, 7, 8}}) +
                  TEST_JP2_Cmap({{0, 1, 3}, {0, 1, 1}, {0, 1, 0}, {1, 0, 0}}) +
                  TEST_JP2_Cdef({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 2, 0}}),
              s_grey(2))},
      {"resolution.jp2", s_file(TEST_JP2_Box("res ", TEST_JP2_ResolutionBox("resc", 11811, 3, 0, 39370, 1, -1) +
                                                         TEST_JP2_ResolutionBox("resd", 72, 1, 2, 96, 0, -3)),
                                s_grey())},
      {"long-headers.jp2", TEST_JP2_Signature() + TEST_JP2_Ftyp("jp2 ", {"jpx "}) +
                               TEST_JP2_LongBox("jp2h", TEST_JP2_Ihdr(16, 16, 1, 7) + TEST_JP2_ColrEnum(0, 0, 17)) +
                               TEST_JP2_LongBox("uuid", std::string(16, 'u') + "data") +
                               TEST_JP2_LongBox("jp2c", s_grey())},
      {"open-ended-xml.jp2", s_file("", s_grey(), TEST_JP2_Box("jp2i", "ip") + TEST_JP2_RawBox(0, "xml ", "<open>"))},
      {"short-uuid.jp2", s_file("", s_grey(), TEST_JP2_Box("uuid", "short"))},
  };
  for (FuzzSeed& seed : s_readingSeeds()) seeds.push_back(seed);
  // Matched by exact name against the matrix; a name that is not there yields neither a seed nor
  // an error.
  const char* fromOpj[] = {"grey-default", "rgb-default", "raw-subsampled", "tlm",        "offsets", "prog-cprl",
                           "signed-16",    "roi",         "tile-parts-r",   "mode-63",    "layers"};
  for (const TEST_JP2_Case& c : TEST_JP2_Matrix()) {
    bool wanted = false;
    for (const char* name : fromOpj) wanted = wanted || c.name == name;
    if (!wanted) continue;
    std::string failure;
    std::string path = TEST_JP2_Compress(c, &failure);
    if (path.empty()) {
      if (error != nullptr) *error += failure + "\n";
      continue;
    }
    seeds.push_back({"opj-" + c.name + "." + c.extension, TEST_JP2_ReadFile(path)});
    if (c.name != "layers") continue;
    // The same with SOP, EPH and PLT, its packet headers moved into PPT and into PPM segments.
    TEST_JP2_Case marked = c;
    marked.name += "-sop-eph-plt";
    marked.options.insert(marked.options.end(), {"-SOP", "-EPH", "-PLT"});
    path = TEST_JP2_Compress(marked, &failure);
    // If the encoder failed, cs is empty and both packings below report that same failure text,
    // because the header packing is never called.
    std::string cs = path.empty() ? "" : TEST_JP2_CodestreamOf(TEST_JP2_ReadFile(path));
    for (TEST_JP2_Packing packing : {TEST_JP2_Packing::PPT, TEST_JP2_Packing::PPM}) {
      std::string packed;
      if (cs.empty() || !TEST_JP2_PackHeaders(cs, packing, &packed, &failure)) {
        if (error != nullptr) *error += failure + "\n";
        continue;
      }
      seeds.push_back({std::string("opj-layers-") + (packing == TEST_JP2_Packing::PPT ? "ppt" : "ppm") + ".j2k", packed});
    }
  }
  return seeds;
}

namespace {

// The input of one code-block of a read decoder; false when it does not fit the layout.
bool s_codeblockInput(JP2_Decomp_Handle handle, const std::string& bytes, const TEST_JP2_DecodedBlock& d,
                      U32 variant, TEST_JP2_CodeblockInput* input) {
  JP2_Tile& tile = handle->image->tiles[d.tile];
  JP2_Component& tc = tile.components[d.component];
  JP2_Band& band = tc.resolutions[d.resolution].precincts[d.precinct].bands[d.band];
  JP2_Block_Array* blocks = band.blocks;
  // The layout stores the layer count modulo 8, so more than eight layers cannot be expressed.
  if (tile.num_layers > 8) return false;
  input->width = d.width;
  input->height = d.height;
  // The bits follow the layout's order from bit 0 up: bypass with termall gives 1 + 4 = 5.
  input->style = static_cast<U8>(tc.bypass | tc.reset << 1 | tc.termall << 2 | tc.vcausal << 3 | tc.pterm << 4 |
                                 tc.segsym << 5);
  input->slot = static_cast<U8>(JP2_Resolution_Band_Slot(d.resolution, d.band));
  input->wide = static_cast<U8>(variant & 1);
  input->bitplanes = static_cast<U8>(band.num_bitplanes[d.block]);
  input->roi_shift = tc.roi_shift;
  input->passes = static_cast<U8>(d.passes);
  input->layers.clear();
  input->data.clear();
  for (U32 l = 0; l < tile.num_layers; l++) {
    U32 length = JP2_Block_Array_Get_Code_Length(blocks, d.block, l);
    U32 position = JP2_Block_Array_Get_Code_Position(blocks, d.block, l);
    // A contribution has to fit the layout's 16 bits. The sum is taken in 64 bits because a
    // position near 2^32 would otherwise wrap and pass the check.
    if (length > 0xFFFF || position + static_cast<U64>(length) > bytes.size()) return false;
    input->layers.push_back(static_cast<U16>(length));
    input->data += bytes.substr(position, length);
  }
  const U32* segments = JP2_Block_Array_Get_Segment_Length_Array(blocks, d.block);
  // Only trailing zero lengths are dropped, since a segment is known by its index: 7, 0, 5, 0, 0
  // becomes 7, 0, 5.
  U32 count = blocks->max_segments;
  while (count > 0 && segments[count - 1] == 0) count--;
  input->segments.assign(segments, segments + count);
  return true;
}

}  // namespace

// Each seed carries the values from decoding its whole file, which serve as the reference for the
// stand-alone decode of the same code-block.
std::vector<TEST_JP2_CodeblockSeed> TEST_JP2_CodeblockFuzzSeeds(std::string* error) {
  std::vector<TEST_JP2_CodeblockSeed> seeds;
  const char* tier1[] = {"nl0-mode-0",    "nl0-mode-1",       "nl0-mode-2",          "nl0-mode-4",
                         "nl0-mode-8",    "nl0-mode-32",      "nl0-mode-63",         "nl0-mode-5",
                         "nl0-mode-38",   "nl0-blocks-4x4",   "nl0-blocks-8x4-mode-63", "nl0-grey-16",
                         "nl0-signed-16", "nl0-layers-4",     "nl0-layers-3-bypass-termall", "nl0-roi",
                         "nl0-height-5"};
  std::vector<TEST_JP2_Case> cases;
  for (const TEST_JP2_Case& c : TEST_JP2_Tier1Matrix()) {
    if (std::find_if(std::begin(tier1), std::end(tier1), [&c](const char* n) { return c.name == n; }) !=
        std::end(tier1))
      cases.push_back(c);
  }
  // Bands of every kind from a file with wavelet levels.
  for (const TEST_JP2_Case& c : TEST_JP2_Matrix()) {
    if (c.name == "mode-63" || c.name == "mode-1") cases.push_back(c);
  }
  // Counts candidates across all files, including refused ones; its lowest bit alternates the
  // numeric form asked for in the seeds, which is not taken from the file.
  U32 variant = 0;
  for (const TEST_JP2_Case& c : cases) {
    std::string failure;
    std::string path = TEST_JP2_Compress(c, &failure);
    if (path.empty()) {
      if (error != nullptr) *error += failure + "\n";
      continue;
    }
    TEST_JP2_Source source;
    source.bytes = TEST_JP2_ReadFile(path);
    TEST_JP2_Allocator allocator;
    JP2_Decomp_Handle handle = nullptr;
    // Either call can fail, and after the second has failed the decoder is already running, so the
    // handle must be ended before moving on.
    if (TEST_JP2_Start(&handle, &source, &allocator) != 0 || JP2_Decomp_Read_For_Tiles(handle, nullptr, 32) != 0) {
      if (error != nullptr) *error += "cannot read " + path + "\n";
      if (handle != nullptr) JP2_Decompress_End(handle);
      continue;
    }
    std::vector<TEST_JP2_DecodedBlock> blocks = TEST_JP2_DecodeBlocks(handle);
    // One code-block of every band slot met, and the last code-block of the file.
    std::vector<const TEST_JP2_DecodedBlock*> chosen;
    // One bit per band slot, set by the first code-block that decoded without error. A failed one
    // leaves its bit clear, so a later code-block of the same slot can take its place.
    U32 slots = 0;
    for (const TEST_JP2_DecodedBlock& d : blocks) {
      U32 slot = 1u << JP2_Resolution_Band_Slot(d.resolution, d.band);
      if ((slots & slot) == 0 && d.result == 0) {
        slots |= slot;
        chosen.push_back(&d);
      }
    }
    // A non-empty choice also proves that blocks is not empty, so back() is valid. The picks are
    // in decoding order, so comparing with the last pick is enough to avoid seeding the final
    // code-block twice.
    if (!chosen.empty() && blocks.back().result == 0 && chosen.back() != &blocks.back())
      chosen.push_back(&blocks.back());
    for (const TEST_JP2_DecodedBlock* d : chosen) {
      TEST_JP2_CodeblockInput input;
      if (!s_codeblockInput(handle, source.bytes, *d, variant++, &input)) continue;
      std::string name = c.name + "-c" + std::to_string(d->component) + "-r" + std::to_string(d->resolution) + "-b" +
                         std::to_string(d->band) + "-" + std::to_string(d->block) + ".cb";
      seeds.push_back({{name, TEST_JP2_WriteCodeblockInput(input)}, d->values});
    }
    // The handle has to live until here, because s_codeblockInput reads the records out of its
    // image.
    JP2_Decompress_End(handle);
  }
  return seeds;
}
