// The decoder against OpenJPEG: every file of the option matrix is started and its
// properties compared with what opj_dump reports; so is the output of j2kdec --info.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "core/service/h_memory.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_image.h"
#include "support/child_process.h"
#include "support/jp2_callbacks.h"
#include "support/jp2_opj.h"

namespace {

// The sum is formed in 64 bits because a + b - 1 can pass 2^32 when a is a coordinate near the top
// of the U32 range. b must not be 0. CeilDiv(5, 2) is 6 / 2 = 3.
U32 CeilDiv(U32 a, U32 b) { return static_cast<U32>((static_cast<U64>(a) + b - 1) / b); }

// The colour space code a JP2 file's first colour box ("colr") states (or the raw
// codestream's rule).
S32 ExpectedColourSpace(const std::string& bytes, bool jp2, const TEST_JP2_Dump& dump) {
  // A raw codestream carries no colour box, so the component transform flag decides: any non-zero
  // mct counts as sRGB, 0 as grey.
  if (!jp2) return dump.mct != 0 ? JP2_COLOUR_SRGB : JP2_COLOUR_GREY;
  size_t at = bytes.find("colr");
  // Past the four letters come three single-byte fields and the four-byte colour code, so 4 + 3 +
  // 4 = 11 bytes have to be there before p[6] may be read. A missing or cut box gives -1, as does
  // a code outside the three below.
  if (at == std::string::npos || at + 11 > bytes.size()) return -1;
  const U8* p = reinterpret_cast<const U8*>(bytes.data()) + at + 4;
  // The code is stored big-endian: 00 00 00 11 gives 17, grey. The first byte is widened to U32
  // before its shift, as 0x80 or more moved up 24 bits would not fit a signed int.
  U32 enumcs = (static_cast<U32>(p[3]) << 24) | (p[4] << 16) | (p[5] << 8) | p[6];
  switch (enumcs) {
    case 16:
      return JP2_COLOUR_SRGB;
    case 17:
      return JP2_COLOUR_GREY;
    case 18:
      return JP2_COLOUR_SYCC;
    default:
      return -1;
  }
}

// One compressed case with everything the tests compare against. After a failed compression path
// and bytes stay empty, which is why the tests assert that bytes is not empty before using the
// rest.
struct Fixture {
  TEST_JP2_Case c;
  std::string path;
  std::string bytes;
  TEST_JP2_Dump dump;
};

// Compresses and dumps a case, once per test program.
const Fixture& Prepare(const TEST_JP2_Case& c) {
  // The name alone is the key, so two cases with the same name would share the first one's file.
  // Map nodes do not move on later insertions, which keeps the references handed out earlier
  // valid.
  static std::map<std::string, Fixture> s_fixtures;
  auto it = s_fixtures.find(c.name);
  if (it != s_fixtures.end()) return it->second;
  Fixture f;
  f.c = c;
  std::string error;
  f.path = TEST_JP2_Compress(c, &error);
  // An ASSERT macro returns without a value and cannot be used in a function that returns a
  // reference. The failure is recorded here and the incomplete fixture is still stored, so the
  // compression is not tried again.
  EXPECT_FALSE(f.path.empty()) << error;
  if (!f.path.empty()) {
    f.bytes = TEST_JP2_ReadFile(f.path);
    EXPECT_TRUE(TEST_JP2_OpjDump(f.path, &f.dump, &error)) << error;
  }
  return s_fixtures.emplace(c.name, f).first->second;
}

std::intptr_t Get(JP2_Decomp_Handle handle, S32 id, S32 tile, S16 component) {
  // The odd start value makes a call that reports success without storing anything show up in the
  // caller's comparison. Callers pass 0 for a tile or component that the property does not depend
  // on.
  std::intptr_t value = -12345;
  EXPECT_EQ(JP2_Decompress_GetProp(handle, id, &value, tile, component), 0) << "property " << id;
  return value;
}

// Compares every property with opj_dump.
void CompareWithDump(JP2_Decomp_Handle handle, const Fixture& f) {
  const TEST_JP2_Dump& dump = f.dump;
  U32 components = static_cast<U32>(dump.components.size());
  EXPECT_EQ(Get(handle, JP2_PROP_COMPONENTS, 0, 0), components);
  EXPECT_EQ(Get(handle, JP2_PROP_TILE_WIDTH, 0, 0), dump.tdx);
  EXPECT_EQ(Get(handle, JP2_PROP_TILE_HEIGHT, 0, 0), dump.tdy);
  U32 tiles = dump.tw * dump.th;
  EXPECT_EQ(Get(handle, JP2_PROP_TILES, 0, 0), tiles);
  EXPECT_EQ(Get(handle, JP2_PROP_IS_JP2, 0, 0), f.c.extension == "jp2" ? 1 : 0);
  EXPECT_EQ(Get(handle, JP2_PROP_XSIZ, 0, 0), dump.x1);
  EXPECT_EQ(Get(handle, JP2_PROP_YSIZ, 0, 0), dump.y1);
  EXPECT_EQ(Get(handle, JP2_PROP_XOSIZ, 0, 0), dump.x0);
  EXPECT_EQ(Get(handle, JP2_PROP_YOSIZ, 0, 0), dump.y0);
  EXPECT_EQ(Get(handle, JP2_PROP_XTOSIZ, 0, 0), dump.tx0);
  EXPECT_EQ(Get(handle, JP2_PROP_YTOSIZ, 0, 0), dump.ty0);
  EXPECT_EQ(Get(handle, JP2_PROP_COLOUR_SPACE, 0, 0), ExpectedColourSpace(f.bytes, f.c.extension == "jp2", dump));
  for (U32 c = 0; c < components; c++) {
    const TEST_JP2_Dump::Component& dc = dump.components[c];
    S16 channel = static_cast<S16>(c);
    // A component's size is the difference of two rounded-up edges, not the rounded-up difference.
    // With x0 = 1, x1 = 4 and dx = 2 it is 2 - 1 = 1, whereas rounding 3 / 2 up would give 2.
    EXPECT_EQ(Get(handle, JP2_PROP_WIDTH, 0, channel), CeilDiv(dump.x1, dc.dx) - CeilDiv(dump.x0, dc.dx)) << c;
    EXPECT_EQ(Get(handle, JP2_PROP_HEIGHT, 0, channel), CeilDiv(dump.y1, dc.dy) - CeilDiv(dump.y0, dc.dy)) << c;
    EXPECT_EQ(Get(handle, JP2_PROP_BIT_DEPTH, 0, channel), dc.prec) << c;
    EXPECT_EQ(Get(handle, JP2_PROP_SIGNED, 0, channel), dc.sgnd) << c;
  }
  for (U32 t = 0; t < tiles; t++) {
    S32 tile = static_cast<S32>(t);
    // Bit 0 of the coding style tells of user-defined precincts and is shifted out; the two bits
    // kept are the SOP and EPH markers. A csty of 7 gives 3, and 1 gives 0.
    EXPECT_EQ(Get(handle, JP2_PROP_MARKERS, tile, 0), (dump.csty >> 1) & 3) << t;
    EXPECT_EQ(Get(handle, JP2_PROP_PROGRESSION, tile, 0), dump.prg) << t;
    EXPECT_EQ(Get(handle, JP2_PROP_LAYERS, tile, 0), dump.numlayers) << t;
    for (U32 c = 0; c < components; c++) {
      // The dump's record is chosen by component only and held against each tile in turn, so a
      // matrix file whose tiles differ in coding parameters would fail here.
      const TEST_JP2_Dump::TileComponent& tc = dump.tile_components[c];
      S16 channel = static_cast<S16>(c);
      EXPECT_EQ(Get(handle, JP2_PROP_GUARD_BITS, tile, channel), tc.numgbits);
      EXPECT_EQ(Get(handle, JP2_PROP_REVERSIBLE, tile, channel), tc.qmfbid);
      EXPECT_EQ(Get(handle, JP2_PROP_LEVELS, tile, channel), tc.numresolutions - 1);
      EXPECT_EQ(Get(handle, JP2_PROP_BLOCK_WIDTH, tile, channel), tc.cblkw);
      EXPECT_EQ(Get(handle, JP2_PROP_BLOCK_HEIGHT, tile, channel), tc.cblkh);
      EXPECT_EQ(Get(handle, JP2_PROP_BLOCK_STYLE, tile, channel), tc.cblksty);
      EXPECT_EQ(tc.precincts.size(), tc.numresolutions) << "opj_dump lists every resolution";
      // One LL band plus three bands for each decomposition level: six resolutions make 3 * 5 + 1
      // = 16. The loops below run over the dump's lists, so a short list would quietly compare
      // less without these two size checks.
      EXPECT_EQ(tc.stepsizes.size(), 3 * (tc.numresolutions - 1) + 1) << "opj_dump lists every band";
      const JP2_Component& record = handle->image->tiles[t].components[c];
      EXPECT_EQ(record.quant_style, tc.qntsty);
      EXPECT_EQ(record.roi_shift, tc.roishift);
      for (size_t b = 0; b < tc.stepsizes.size(); b++) {
        EXPECT_EQ(record.exponent[b], tc.stepsizes[b].second) << "band " << b;
        // Quantisation style 0 transmits exponents only, and the decoder's record is expected to
        // hold 1 as the mantissa whatever the dump prints there.
        EXPECT_EQ(record.mantissa[b], tc.qntsty == 0 ? 1u : tc.stepsizes[b].first) << "band " << b;
      }
      for (size_t r = 0; r < tc.precincts.size(); r++) {
        U32 ppx = 0, ppy = 0;
        EXPECT_EQ(JP2_Decompress_GetPrecinct(handle, &ppx, &ppy, tile, channel, static_cast<S32>(r)), 0);
        EXPECT_EQ(ppx, tc.precincts[r].first) << "resolution " << r;
        EXPECT_EQ(ppy, tc.precincts[r].second) << "resolution " << r;
      }
    }
  }
  EXPECT_EQ(handle->first_tile_part, dump.main_header_end);
  EXPECT_EQ(handle->codestream_position, dump.main_header_start);
  std::vector<std::pair<U32, U32>> comments;
  for (const TEST_JP2_Dump::Marker& m : dump.markers) {
    // 0xFF64 is the COM marker. The length the decoder records is two less than the dump's, while
    // the position is compared unchanged. Comparing whole vectors also checks the number and order
    // of the comments.
    if (m.type == 0xFF64) comments.emplace_back(m.pos, m.len - 2);
  }
  std::vector<std::pair<U32, U32>> recorded;
  for (U32 i = 0; i < handle->com.count; i++) recorded.emplace_back(handle->com.offsets[i], handle->com.lengths[i]);
  EXPECT_EQ(recorded, comments);
}

class Jp2Matrix : public ::testing::TestWithParam<TEST_JP2_Case> {};

TEST_P(Jp2Matrix, PropertiesEqualOpjDump) {
  const Fixture& f = Prepare(GetParam());
  ASSERT_FALSE(f.bytes.empty());
  std::vector<S32> pools;
  // Free space is noted after Prepare and before the first start, to be compared once both passes
  // have ended. Pools count from 1 and the vector from 0, hence pool - 1 in that comparison.
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) pools.push_back(H_MEMORY_s32PoolAvailable(pool));
  for (bool defaults : {true, false}) {
    SCOPED_TRACE(defaults ? "default callbacks" : "counting callbacks");
    TEST_JP2_Source source;
    source.bytes = f.bytes;
    TEST_JP2_Allocator allocator;
    JP2_Decomp_Handle handle = nullptr;
    // In the default pass the counting allocator is not handed over, so its live count stays 0 by
    // itself; the pool comparison after the loop is the check that can catch a leak there.
    ASSERT_EQ(TEST_JP2_Start(&handle, &source, defaults ? nullptr : &allocator), 0);
    CompareWithDump(handle, f);
    EXPECT_EQ(JP2_Decompress_End(handle), 0);
    EXPECT_EQ(allocator.live, 0u);
  }
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++)
    EXPECT_EQ(H_MEMORY_s32PoolAvailable(pool), pools[pool - 1]) << pool;
}

TEST_P(Jp2Matrix, EveryFailedAllocationOfStartIsMinus1) {
  const Fixture& f = Prepare(GetParam());
  ASSERT_FALSE(f.bytes.empty());
  U64 total = 0;
  {
    TEST_JP2_Source source;
    source.bytes = f.bytes;
    TEST_JP2_Allocator allocator;
    JP2_Decomp_Handle handle = nullptr;
    ASSERT_EQ(TEST_JP2_Start(&handle, &source, &allocator), 0);
    // Read before JP2_Decompress_End, so that the total covers the start alone and each n up to it
    // falls inside the start.
    total = allocator.allocations;
    EXPECT_EQ(JP2_Decompress_End(handle), 0);
  }
  // Each round gets a new source and allocator, so counting begins again at 1 and the n-th request
  // is the same one as in the successful run.
  for (U64 n = 1; n <= total; n++) {
    TEST_JP2_Source source;
    source.bytes = f.bytes;
    TEST_JP2_Allocator allocator;
    allocator.fail_at = n;
    // A non-null start value proves that the failed start itself clears the handle.
    // JP2_Decompress_End is not called in this loop, so the live count of 0 also means the start
    // released whatever it had obtained before the failure.
    JP2_Decomp_Handle handle = reinterpret_cast<JP2_Decomp_Handle>(&source);
    ASSERT_EQ(TEST_JP2_Start(&handle, &source, &allocator), JP2_ERR_MEMORY) << "allocation " << n;
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(allocator.live, 0u);
  }
}

// "P<id> <value>" pairs of a j2kdec line after its leading words.
std::map<int, std::string> Pairs(const std::string& line) {
  std::map<int, std::string> pairs;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    // Leading words such as T0 or C1 are passed over. A value is read together with its key, so
    // "C0 P1 64 P2 48" gives {1: "64", 2: "48"}. A repeated id keeps its last value.
    if (word.size() < 2 || word[0] != 'P') continue;
    std::string value;
    words >> value;
    pairs[std::atoi(word.c_str() + 1)] = value;
  }
  return pairs;
}

std::string J2kdec(void) {
  // The environment variable names another binary; the fallback is relative, so it depends on the
  // directory the tests are run from.
  const char* path = std::getenv("TOLVIN_J2KDEC");
  return path != nullptr ? path : "build/j2kdec";
}

// Runs j2kdec --info on a matrix file and compares its lines with opj_dump.
void CompareJ2kdec(const TEST_JP2_Case& c) {
  SCOPED_TRACE(c.name);
  const Fixture& f = Prepare(c);
  ASSERT_FALSE(f.bytes.empty());
  ChildResult run = TEST_RunProgram({J2kdec(), f.path, "--info"}, {}, 60000);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines = TEST_Lines(run.out);
  const TEST_JP2_Dump& d = f.dump;
  size_t n = d.components.size();
  // One global line, n component lines, one line for tile 0 and n lines for its components: 8 for
  // three components. This must stop the test, since the code below indexes up to lines[1 + 2 *
  // n].
  ASSERT_GE(lines.size(), 2 + 2 * n);
  std::map<int, std::string> global = Pairs(lines[0]);
  // Pairs drops order and leading words, so the beginning of the line is checked on the text
  // itself.
  EXPECT_EQ(lines[0].substr(0, 3), "P3 ");
  std::map<int, std::string> expected = {{3, std::to_string(n)},
                                         {6, std::to_string(d.tdx)},
                                         {7, std::to_string(d.tdy)},
                                         {8, std::to_string(d.tw * d.th)},
                                         {9, f.c.extension == "jp2" ? "1" : "0"},
                                         {10, std::to_string(d.x1)},
                                         {11, std::to_string(d.y1)},
                                         {12, std::to_string(d.x0)},
                                         {13, std::to_string(d.y0)},
                                         {14, std::to_string(d.tx0)},
                                         {15, std::to_string(d.ty0)},
                                         {20, std::to_string(ExpectedColourSpace(f.bytes, f.c.extension == "jp2", d))}};
  // Comparing whole maps makes an additional property fail as well as a missing or wrong one.
  EXPECT_EQ(global, expected);
  // This c is the component index and hides the case of the same name; the case is still reachable
  // as f.c.
  for (size_t c = 0; c < n; c++) {
    const auto& dc = d.components[c];
    EXPECT_EQ(lines[1 + c].substr(0, 3), "C" + std::to_string(c) + " ");
    EXPECT_EQ(Pairs(lines[1 + c]),
              (std::map<int, std::string>{{1, std::to_string(CeilDiv(d.x1, dc.dx) - CeilDiv(d.x0, dc.dx))},
                                          {2, std::to_string(CeilDiv(d.y1, dc.dy) - CeilDiv(d.y0, dc.dy))},
                                          {4, std::to_string(dc.prec)},
                                          {5, std::to_string(dc.sgnd)}}));
  }
  // Compared as a complete string, which fixes the order and spacing of the tool's output too. The
  // same holds for the tile-component lines below.
  EXPECT_EQ(lines[1 + n], "T0 P60 " + std::to_string((d.csty >> 1) & 3) + " P61 " + std::to_string(d.prg) + " P62 " +
                              std::to_string(d.numlayers));
  for (size_t c = 0; c < n; c++) {
    const auto& tc = d.tile_components[c];
    EXPECT_EQ(lines[2 + n + c], "T0 C" + std::to_string(c) + " P70 " + std::to_string(tc.numgbits) + " P71 " +
                                    std::to_string(tc.qmfbid) + " P72 " + std::to_string(tc.numresolutions - 1) +
                                    " P73 " + std::to_string(tc.cblkw) + " P74 " + std::to_string(tc.cblkh) + " P75 " +
                                    std::to_string(tc.cblksty));
  }
}

TEST(Jp2Oracle, J2kdecInfoEqualsOpjDump) {
  // A sample of the matrix: every process start of the sanitised tool costs a fifth of a
  // second.
  const std::set<std::string> sample = {
      "grey-default", "rgb-default", "raw-subsampled", "signed-16", "offsets",
      "rgba",         "prog-cprl",   "mode-63",        "sop-eph",   "irreversible-grey"};
  U32 compared = 0;
  for (const TEST_JP2_Case& c : TEST_JP2_Matrix()) {
    if (sample.count(c.name) == 0) continue;
    CompareJ2kdec(c);
    compared++;
  }
  // A case renamed or removed from the matrix would otherwise just be skipped and leave the sample
  // smaller without notice.
  EXPECT_EQ(compared, sample.size());
}

std::string CaseName(const ::testing::TestParamInfo<TEST_JP2_Case>& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    // GoogleTest accepts only letters, digits and underscores here: "mode-63" becomes "mode_63".
    // Names that differ only in punctuation would collide. The cast is needed because isalnum is
    // undefined for negative char values.
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// Both parameterised tests run for each case, and share its compressed file through Prepare when
// they run in one process.
INSTANTIATE_TEST_SUITE_P(Opj, Jp2Matrix, ::testing::ValuesIn(TEST_JP2_Matrix()), CaseName);

TEST(Jp2Oracle, TheMatrixCoversWhatItNames) {
  std::vector<TEST_JP2_Case> m = TEST_JP2_Matrix();
  auto has = [&](const std::string& option) {
    for (const TEST_JP2_Case& c : m) {
      for (const std::string& o : c.options) {
        // Whole words are compared with case, so "-t" is not satisfied by "-T", nor by an option's
        // value, which is a word of its own.
        if (o == option) return true;
      }
    }
    return false;
  };
  for (const char* option : {"-t", "-p", "-M", "-SOP", "-EPH", "-n", "-I", "-TP", "-c", "-b", "-r", "-s", "-d", "-T",
                             "-TLM", "-PLT", "-ROI", "-GuardBits", "-C"}) {
    EXPECT_TRUE(has(option)) << option;
  }
  bool signedImage = false, raw = false, four = false, sixteen = false, twelve = false, j2k = false, jp2 = false;
  for (const TEST_JP2_Case& c : m) {
    signedImage = signedImage || c.image.is_signed;
    // Set by a case that lists sub-sampling factors, whatever its file extension is.
    raw = raw || !c.image.subsampling.empty();
    four = four || c.image.components == 4;
    sixteen = sixteen || c.image.depth == 16;
    twelve = twelve || c.image.depth == 12;
    j2k = j2k || c.extension == "j2k";
    jp2 = jp2 || c.extension == "jp2";
  }
  EXPECT_TRUE(signedImage && raw && four && sixteen && twelve && j2k && jp2);
}

TEST(Jp2Oracle, AnOpjCommentIsLatinTextOfRegistration1) {
  for (const TEST_JP2_Case& c : TEST_JP2_Matrix()) {
    if (c.name != "comment") continue;
    const Fixture& f = Prepare(c);
    TEST_JP2_Source source;
    source.bytes = f.bytes;
    TEST_JP2_Allocator allocator;
    JP2_Decomp_Handle handle = nullptr;
    ASSERT_EQ(TEST_JP2_Start(&handle, &source, &allocator), 0);
    U32 count = 0;
    ASSERT_EQ(JP2_Decompress_GetCOM_Num(handle, &count), 0);
    ASSERT_EQ(count, 1u);
    U16 registration = 0;
    const U8* text = nullptr;
    U32 length = 0;
    ASSERT_EQ(JP2_Decompress_GetCOM_Data(handle, 0, &registration, &text, &length), 0);
    EXPECT_EQ(registration, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), length), "hello");
    EXPECT_EQ(JP2_Decompress_End(handle), 0);
    return;
  }
  // Reached only when no case bears the name, so that dropping the case from the matrix fails the
  // test instead of emptying it.
  FAIL() << "no comment case in the matrix";
}

TEST(Jp2Oracle, OpjDecompressGivesTheSeededImageBack) {
  for (const TEST_JP2_Case& c : TEST_JP2_Matrix()) {
    if (c.name != "grey-default") continue;
    const Fixture& f = Prepare(c);
    // The process id keeps test programs running at the same time from writing the same output
    // file.
    std::string output = TEST_JP2_FixtureFolder() + "/grey-default-decoded-" + std::to_string(getpid()) + ".pgm";
    std::string error;
    ASSERT_TRUE(TEST_JP2_OpjDecompress(f.path, output, {}, &error)) << error;
    std::string decoded = TEST_JP2_ReadFile(output);
    // Removed before any comparison, so a failing check leaves no file behind.
    unlink(output.c_str());
    std::string original = TEST_JP2_EncodePnm(TEST_JP2_MakeImage(c.image));
    U32 samples = c.image.width * c.image.height;
    // Guards the subtraction below, which would wrap for a shorter file. Only the last width *
    // height bytes are compared, one byte per sample, so the headers of the two PNM writers may
    // differ.
    ASSERT_GE(decoded.size(), samples);
    EXPECT_EQ(decoded.substr(decoded.size() - samples), original.substr(original.size() - samples)) << "lossless";
    return;
  }
  FAIL() << "no grey-default case in the matrix";
}

TEST(Jp2Oracle, J2kdecReportsAFailedStart) {
  std::string path = TEST_JP2_FixtureFolder() + "/not-a-codestream.bin";
  // Sixty-four bytes of 0x11 contain no start-of-codestream marker, so the start has to fail.
  ASSERT_TRUE(TEST_JP2_WriteFile(path, std::string(64, '\x11')));
  ChildResult run = TEST_RunProgram({J2kdec(), path, "--info"}, {}, 60000);
  // A file that cannot be decoded gives status 1, an empty standard output and one message on
  // standard error. The call further down, without --info, is a usage error and gives 2, so
  // scripts can tell the two apart.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "j2kdec: " + path + ": error -19: the codestream is not valid for this decoder\n");
  ChildResult usage = TEST_RunProgram({J2kdec(), path}, {}, 60000);
  EXPECT_EQ(usage.status, 2);
}

}  // namespace
