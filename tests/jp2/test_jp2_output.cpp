// Whole-image, region and reduced decodes through the output callback, compared sample by
// sample with opj_decompress's PGX output over the option matrix: the reversible 5-3 path
// exactly in both integer forms, the 9-7 path within one sample unit in the float form and
// within the fixed form's bound in the 16-bit fixed form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "jp2/stream/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_image.h"
#include "support/child_process.h"
#include "support/jp2_callbacks.h"
#include "support/jp2_images.h"
#include "support/jp2_libopenjp2.h"
#include "support/jp2_opj.h"
#include "support/jp2_restream.h"
#include "support/jp2_writer.h"

namespace {

struct Delivered {
  // Per channel: (row, column) -> sample, and the run trail in order.
  std::map<S16, std::map<std::pair<U32, U32>, S64>> samples;
  std::vector<std::tuple<S16, U32, U32, U32>> runs;
  std::map<S16, U32> width;  // bytes per sample
  std::map<S16, bool> is_signed;
  bool duplicate = false;
  S32 answer = 0;
};

S32 Output(const void* data, S16 channel, U32 row, U32 column, U32 count, JP2_Callback_Param param) {
  Delivered* d = reinterpret_cast<Delivered*>(param);
  d->runs.emplace_back(channel, row, column, count);
  const U8* p = static_cast<const U8*>(data);
  U32 w = d->width[channel];
  for (U32 i = 0; i < count; i++) {
    U64 v = 0;
    for (U32 b = 0; b < w; b++) v |= static_cast<U64>(p[i * w + b]) << (8 * b);  // little-endian asked for
    S64 s = static_cast<S64>(v);
    if (d->is_signed[channel] && (v >> (8 * w - 1)) & 1) s -= S64{1} << (8 * w);
    auto key = std::make_pair(row, column + i);
    if (d->samples[channel].count(key)) d->duplicate = true;
    d->samples[channel][key] = s;
  }
  return d->answer;
}

struct Decoder {
  TEST_JP2_Source source;
  TEST_JP2_Allocator allocator;
  JP2_Decomp_Handle handle = nullptr;
  Delivered out;
  U32 components = 0;
  std::vector<U32> depth;
  int Start(const std::string& bytes) {
    source.bytes = bytes;
    int r = TEST_JP2_Start(&handle, &source, &allocator);
    if (r != JP2_OK) return r;
    std::intptr_t v = 0;
    JP2_Decompress_GetProp(handle, JP2_PROP_COMPONENTS, &v, 0, 0);
    components = static_cast<U32>(v);
    for (U32 c = 0; c < components; c++) {
      JP2_Decompress_GetProp(handle, JP2_PROP_BIT_DEPTH, &v, 0, static_cast<S16>(c));
      depth.push_back(static_cast<U32>(v));
      out.width[static_cast<S16>(c)] = v <= 8 ? 1 : v <= 16 ? 2 : 4;
      JP2_Decompress_GetProp(handle, JP2_PROP_SIGNED, &v, 0, static_cast<S16>(c));
      out.is_signed[static_cast<S16>(c)] = v != 0;
    }
    JP2_Decompress_SetProp(handle, JP2_PROP_BYTE_ORDER, 0);
    JP2_Decompress_SetProp(handle, JP2_PROP_OUTPUT_CALLBACK, reinterpret_cast<std::intptr_t>(&Output));
    JP2_Decompress_SetProp(handle, JP2_PROP_OUTPUT_PARAM, reinterpret_cast<std::intptr_t>(&out));
    return JP2_OK;
  }
  ~Decoder() {
    if (handle != nullptr) JP2_Decompress_End(handle);
  }
};

// opj_decompress takes a raw three-component codestream whose second component is
// sub-sampled for sYCC and converts it to full-size RGB, so its output is no oracle for the
// samples this decoder delivers (as decoded, at their own size); Jp2Differential compares it
// with libopenjp2's components instead.
bool Skipped(const TEST_JP2_Case& c) { return c.name == "raw-subsampled"; }

// The largest difference allowed from opj_decompress for component c after a decode: none on
// the 5-3 path; on the 9-7 path one sample unit in the float form, and in the 16-bit fixed form
// (the default for unsigned components of up to 16 bits reconstructed through up to five
// levels) max(1, 2^(d - 8)): the form keeps 12 - d fraction bits whatever the guard bits, a
// resolution of 2^(d - 12) sample units, and the rounded dequantisation and lifting steps of
// every level stay within 16 of those units.
S64 Tolerance(const Decoder& d, U32 c, bool wide) {
  const JP2_Component& tc = d.handle->image->tiles[0].components[c];
  if (tc.transform != 0) return 0;
  U32 depth = JP2_Image_Depth(d.handle->image, c);
  // At 16 bits the reference's own reconstruction strays from the source image by up to 3
  // where this decoder's float form stays within 1 of it (TheBoundTableHolds shows both), so
  // the float form is held to 2^(d - 14) there.
  if (wide || tc.wide_arith != 0 || JP2_Image_Is_Signed(d.handle->image, c) || depth > 16)
    return depth > 14 ? S64{1} << (depth - 14) : 1;
  S32 exponent = static_cast<S32>(depth) - 8;
  return exponent <= 0 ? 1 : S64{1} << exponent;
}

// Decodes the case whole (reduced by 2^reduce) and compares with opj_decompress -r reduce;
// wide asks for the 32-bit forms (property 16). *worst_seen gets the largest difference.
void CompareWhole(const TEST_JP2_Case& c, U32 reduce, bool wide = false, S64* worst_seen = nullptr,
                  U32* wide_form = nullptr) {
  std::string error;
  std::string path = TEST_JP2_Compress(c, &error);
  ASSERT_FALSE(path.empty()) << error;
  Decoder d;
  ASSERT_EQ(d.Start(TEST_JP2_ReadFile(path)), JP2_OK);
  if (wide) {
    ASSERT_EQ(JP2_Decompress_SetProp(d.handle, JP2_PROP_WIDE_ARITH, 1), JP2_OK);
  }
  if (reduce != 0 && JP2_Decompress_SetProp(d.handle, JP2_PROP_REDUCTION, 1 << reduce) != JP2_OK) return;
  ASSERT_EQ(JP2_Decompress_Image(d.handle), JP2_OK);
  // opj_decompress reduces only within the levels of every component; beyond them this
  // decoder averages (tests/jp2/test_jp2_scaling).
  for (U32 c = 0; c < d.components; c++) {
    std::intptr_t levels = 0;
    JP2_Decompress_GetProp(d.handle, JP2_PROP_LEVELS, &levels, 0, static_cast<S16>(c));
    if (reduce > static_cast<U32>(levels)) GTEST_SKIP() << "opj_decompress cannot reduce beyond the levels";
  }
  EXPECT_FALSE(d.out.duplicate);
  if (wide_form != nullptr) *wide_form = d.handle->image->tiles[0].components[0].wide_arith;
  std::string base = TEST_JP2_FixtureFolder() + "/out-" + c.name + "-r" + std::to_string(reduce);
  std::vector<std::string> options;
  if (reduce != 0) options = {"-r", std::to_string(reduce)};
  ASSERT_TRUE(TEST_JP2_OpjDecompress(path, base + ".pgx", options, &error)) << error;
  for (U32 ch = 0; ch < d.components; ch++) {
    S64 tolerance = Tolerance(d, ch, wide);
    TEST_JP2_Pgx pgx;
    ASSERT_TRUE(TEST_JP2_ReadPgx(base + "_" + std::to_string(ch) + ".pgx", &pgx, &error)) << error;
    std::intptr_t w = 0, h = 0;
    JP2_Decompress_GetProp(d.handle, JP2_PROP_WIDTH, &w, 0, static_cast<S16>(ch));
    JP2_Decompress_GetProp(d.handle, JP2_PROP_HEIGHT, &h, 0, static_cast<S16>(ch));
    ASSERT_EQ(static_cast<U32>(w), pgx.width) << c.name << " channel " << ch;
    ASSERT_EQ(static_cast<U32>(h), pgx.height) << c.name << " channel " << ch;
    const auto& got = d.out.samples[static_cast<S16>(ch)];
    ASSERT_EQ(got.size(), static_cast<size_t>(pgx.width) * pgx.height) << c.name << " channel " << ch;
    S64 worst = 0;
    for (U32 y = 0; y < pgx.height; y++)
      for (U32 x = 0; x < pgx.width; x++)
        worst = std::max<S64>(worst, std::llabs(got.at({y, x}) - pgx.samples[static_cast<size_t>(y) * pgx.width + x]));
    EXPECT_LE(worst, tolerance) << c.name << " channel " << ch;
    if (worst_seen != nullptr) *worst_seen = std::max(*worst_seen, worst);
  }
}

class Jp2Output : public ::testing::TestWithParam<TEST_JP2_Case> {};

TEST_P(Jp2Output, WholeImageEqualsOpenJpeg) {
  if (Skipped(GetParam())) GTEST_SKIP();
  CompareWhole(GetParam(), 0);
}

TEST_P(Jp2Output, ReducedByTwoEqualsOpenJpeg) {
  if (Skipped(GetParam())) GTEST_SKIP();
  CompareWhole(GetParam(), 1);
}

// The 32-bit forms asked for (property 16): the 5-3 exact, the 9-7 float form within one.
TEST_P(Jp2Output, WholeImageInTheWideFormsEqualsOpenJpeg) {
  if (Skipped(GetParam())) GTEST_SKIP();
  CompareWhole(GetParam(), 0, true);
}

std::string CaseName(const ::testing::TestParamInfo<TEST_JP2_Case>& info) {
  std::string n;
  for (char ch : info.param.name) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Opj, Jp2Output, ::testing::ValuesIn(TEST_JP2_Matrix()), CaseName);

// ---------------------------------------------------------------- the 16-bit forms

// The fixed form's bound at 8, 12 and 16 bits (1, 16 and 256, with 1 or 2 guard bits: one
// guard bit must not let the lifting's overshoot wrap; the files of 3 guard bits take the float
// form and its bound), whole and reduced, with five levels; and the short form exact at 8 and
// 11 bits (the deepest it serves). The float form of the same files stays within one.
TEST(Jp2SixteenBitForms, TheBoundTableHolds) {
  struct Case {
    const char* name;
    U32 depth;
    std::vector<std::string> options;
  } cases[] = {
      {"fixed-8", 8, {"-I", "-n", "6"}},
      {"fixed-8-g3", 8, {"-I", "-n", "6", "-GuardBits", "3"}},
      {"fixed-8-g1", 8, {"-I", "-n", "6", "-GuardBits", "1"}},
      {"fixed-12-g1", 12, {"-I", "-n", "6", "-GuardBits", "1"}},
      {"fixed-12", 12, {"-I", "-n", "6"}},
      {"fixed-16", 16, {"-I", "-n", "6"}},
      {"short-8", 8, {"-n", "6"}},
      {"short-11", 11, {"-n", "6"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TEST_JP2_ImageSpec spec;
    spec.width = 150;
    spec.height = 110;
    spec.components = 1;
    spec.depth = k.depth;
    spec.seed = 61;
    TEST_JP2_Case c{std::string("forms-") + k.name, spec, k.options, "j2k"};
    S64 worst = 0;
    CompareWhole(c, 0, false, &worst);
    CompareWhole(c, 2, false, &worst);
    RecordProperty(std::string(k.name) + "-worst", static_cast<int>(worst));
    CompareWhole(c, 0, true);
    // At 16 bits, the float form against the source image itself: within one sample unit
    // (the quantisation of -I is finer than a sample unit there; at 8 bits it is not).
    if (k.depth != 16) continue;
    std::string error;
    std::string path = TEST_JP2_Compress(c, &error);
    ASSERT_FALSE(path.empty()) << error;
    Decoder d;
    ASSERT_EQ(d.Start(TEST_JP2_ReadFile(path)), JP2_OK);
    ASSERT_EQ(JP2_Decompress_SetProp(d.handle, JP2_PROP_WIDE_ARITH, 1), JP2_OK);
    ASSERT_EQ(JP2_Decompress_Image(d.handle), JP2_OK);
    TEST_JP2_Image source = TEST_JP2_MakeImage(spec);
    S64 fromSource = 0;
    for (U32 y = 0; y < spec.height; y++)
      for (U32 x = 0; x < spec.width; x++)
        fromSource = std::max<S64>(
            fromSource, std::llabs(d.out.samples[0].at({y, x}) - source.planes[0][static_cast<size_t>(y) * spec.width + x]));
    EXPECT_LE(fromSource, 1) << "the float form reproduces the source image";
  }
}

// One image coded by the reference encoder with 1, 2, 3, 4 and 7 guard bits, 9-7, at 8 and 12
// bits through five and seven levels (and 16 bits through seven): every decode within the
// bound of the form it takes, whole and reduced by 4. Up to five levels reconstructed with up to
// two guard bits take the fixed form, the rest the float form. Decodes of six and seven levels
// in the fixed form wrapped in the lifting (the lowest band carries K^2 per level) and came out
// as noise.
TEST(Jp2SixteenBitForms, EveryGuardBitCountAndLevelCountWithinTheBound) {
  struct Case {
    U32 depth;
    const char* resolutions;  // levels + 1
    U32 guard;
  };
  std::vector<Case> cases;
  for (U32 depth : {8u, 12u})
    for (const char* resolutions : {"6", "8"})
      for (U32 guard : {1u, 2u, 3u, 4u, 7u}) cases.push_back({depth, resolutions, guard});
  cases.push_back({16, "8", 3});
  for (const Case& k : cases) {
    std::string name = "guard-" + std::to_string(k.depth) + "-n" + k.resolutions + "-g" + std::to_string(k.guard);
    SCOPED_TRACE(name);
    TEST_JP2_ImageSpec spec;
    spec.width = 192;
    spec.height = 144;
    spec.depth = k.depth;
    spec.seed = 67;
    TEST_JP2_Case c{name, spec, {"-I", "-n", k.resolutions, "-GuardBits", std::to_string(k.guard)}, "j2k"};
    bool sevenLevels = std::string(k.resolutions) == "8";
    U32 wholeForm = 2, reducedForm = 2;
    CompareWhole(c, 0, false, nullptr, &wholeForm);
    CompareWhole(c, 2, false, nullptr, &reducedForm);
    // 1 the float form, 0 the fixed one; reduced by 4, five levels or fewer are reconstructed.
    EXPECT_EQ(wholeForm, sevenLevels || k.guard > 2 ? 1u : 0u) << "the form of the whole decode";
    EXPECT_EQ(reducedForm, k.guard > 2 ? 1u : 0u) << "the form of the reduced decode";
  }
}

// A 16-bit image of full-scale stripes (0 and 65535, 1 to 4 samples wide) through the 9-7
// wavelet: the overshoot of the synthesis past full scale is clamped to 0-65535 in the fixed
// form as at every depth, so no sample wraps (a wrapped one would be off by about 65535).
TEST(Jp2SixteenBitForms, FullScaleStripesAt16BitsDoNotWrap) {
  const U32 width = 96, height = 64;
  std::string pgm = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n65535\n";
  for (U32 y = 0; y < height; y++)
    for (U32 x = 0; x < width; x++) {
      U32 period = 1 + (y / 16);  // stripes 1, 2, 3 and 4 samples wide
      bool on = (x / period) % 2 == 0;
      pgm += on ? "\xFF\xFF" : std::string(2, '\0');
    }
  std::filesystem::create_directories(TEST_JP2_FixtureFolder());
  std::string base = TEST_JP2_FixtureFolder() + "/forms-stripes-16";
  ASSERT_TRUE(TEST_JP2_WriteFile(base + ".pgm", pgm));
  ChildResult made = TEST_RunProgram(
      {TEST_JP2_Tool("opj_compress"), "-i", base + ".pgm", "-o", base + ".j2k", "-I", "-n", "4"}, {}, 60000);
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  std::string error;
  ASSERT_TRUE(TEST_JP2_OpjDecompress(base + ".j2k", base + "-theirs.pgx", {}, &error)) << error;
  TEST_JP2_Pgx pgx;
  ASSERT_TRUE(TEST_JP2_ReadPgx(base + "-theirs_0.pgx", &pgx, &error)) << error;
  Decoder d;
  ASSERT_EQ(d.Start(TEST_JP2_ReadFile(base + ".j2k")), JP2_OK);
  ASSERT_EQ(d.handle->image->tiles[0].components[0].transform, 0u);
  ASSERT_EQ(JP2_Decompress_Image(d.handle), JP2_OK);
  const auto& got = d.out.samples[0];
  ASSERT_EQ(got.size(), static_cast<size_t>(width) * height);
  S64 worst = 0, tolerance = Tolerance(d, 0, false);
  U32 extremes = 0;
  for (U32 y = 0; y < height; y++)
    for (U32 x = 0; x < width; x++) {
      S64 ours = got.at({y, x}), theirs = pgx.samples[static_cast<size_t>(y) * width + x];
      worst = std::max<S64>(worst, std::llabs(ours - theirs));
      extremes += theirs == 0 || theirs == 65535 ? 1 : 0;
    }
  EXPECT_EQ(tolerance, 256);
  EXPECT_LE(worst, tolerance);
  EXPECT_GT(extremes, 0u) << "the reference clamps overshoots past full scale";
}

// ---------------------------------------------------------------- components as decoded

const TEST_JP2_Case& MatrixCase(const std::string& name) {
  static std::vector<TEST_JP2_Case> s_matrix = TEST_JP2_Matrix();
  for (const TEST_JP2_Case& c : s_matrix)
    if (c.name == name) return c;
  static TEST_JP2_Case s_none;
  ADD_FAILURE() << "no case " << name;
  return s_none;
}

std::string CaseBytes(const std::string& name) {
  std::string error;
  std::string path = TEST_JP2_Compress(MatrixCase(name), &error);
  EXPECT_FALSE(path.empty()) << error;
  return TEST_JP2_ReadFile(path);
}

// The contiguous codestream of a JP2 file written by opj_compress (its "jp2c" box), found by
// walking the top-level boxes.
std::string Codestream(const std::string& file) {
  size_t at = 0;
  while (at + 8 <= file.size()) {
    U32 length = (static_cast<U32>(static_cast<U8>(file[at])) << 24) | (static_cast<U8>(file[at + 1]) << 16) |
                 (static_cast<U8>(file[at + 2]) << 8) | static_cast<U8>(file[at + 3]);
    if (file.compare(at + 4, 4, "jp2c") == 0) return file.substr(at + 8, length == 0 ? std::string::npos : length - 8);
    if (length < 8) break;
    at += length;
  }
  ADD_FAILURE() << "no codestream box";
  return "";
}

// Our decode, without the colour transform switched off, against libopenjp2's components:
// each component at its own size, nothing converted, every sample delivered once.
void CompareComponents(const std::string& what, const std::string& bytes, bool jp2, const std::string& reference,
                       S64 tolerance) {
  SCOPED_TRACE(what);
  std::vector<TEST_JP2_OpjComponent> ref;
  ASSERT_TRUE(TEST_JP2_OpjDecodeComponents(reference, jp2, &ref));
  Decoder d;
  ASSERT_EQ(d.Start(bytes), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Image(d.handle), JP2_OK);
  EXPECT_FALSE(d.out.duplicate);
  ASSERT_EQ(d.components, ref.size());
  for (U32 c = 0; c < d.components; c++) {
    const TEST_JP2_OpjComponent& r = ref[c];
    const auto& got = d.out.samples[static_cast<S16>(c)];
    ASSERT_EQ(got.size(), static_cast<size_t>(r.width) * r.height) << "component " << c;
    S64 worst = 0;
    for (U32 y = 0; y < r.height; y++)
      for (U32 x = 0; x < r.width; x++)
        worst = std::max<S64>(worst, std::llabs(got.at({y, x}) - r.samples[static_cast<size_t>(y) * r.width + x]));
    EXPECT_LE(worst, tolerance) << "component " << c << " (" << r.width << " x " << r.height << ")";
  }
}

TEST(Jp2Differential, SubsampledComponentsAtTheirOwnSize) {
  std::string file = CaseBytes("raw-subsampled");
  CompareComponents("raw-subsampled as a JP2 file", file, true, file, 0);
  std::string codestream = Codestream(file);
  CompareComponents("raw-subsampled as a codestream", codestream, false, codestream, 0);
}

// JP2 files whose colour box is sYCC (enumerated 18) or an ICC profile, around codestreams of
// three components: both decoders deliver the components, unconverted.
TEST(Jp2Differential, SyccAndIccFilesComparedAsComponents) {
  TEST_JP2_Icc monitor;
  monitor.device_class = 0x6D6E7472;  // 'mntr'
  monitor.tags = TEST_JP2_IccRgbTags();
  struct Case {
    const char* name;
    std::string colour_box;
    S64 tolerance;
  } cases[] = {
      {"raw-subsampled", TEST_JP2_ColrEnum(0, 0, 18), 0},
      {"prog-cprl", TEST_JP2_ColrEnum(0, 0, 18), 0},
      {"irreversible", TEST_JP2_ColrIcc(0, 0, TEST_JP2_IccProfile(monitor)), 1},
      {"raw-subsampled", TEST_JP2_ColrIcc(0, 0, TEST_JP2_IccProfile(monitor)), 0},
  };
  for (const Case& c : cases) {
    std::string bytes = CaseBytes(c.name);
    std::string codestream = MatrixCase(c.name).extension == "jp2" ? Codestream(bytes) : bytes;
    TEST_JP2_FileParts parts;
    parts.header_boxes = c.colour_box;
    std::string file = TEST_JP2_Wrap(codestream, parts);
    CompareComponents(std::string(c.name) + " with colour box " + std::to_string(c.colour_box.size()) + " bytes", file,
                      true, file, c.tolerance);
  }
}

// A reference encoder's 9-7 codestream with its quantisation segment rewritten by hand to
// derived quantisation (the LL band's exponent and mantissa alone, the others derived from
// them), with the encoder's two guard bits or four (which raises every coefficient by two
// bit-planes, into the range the guard bits allow: the fixed form wrapped there, so four guard
// bits take the float form); both decoders read the same bytes, and their components agree
// within the bound of the form the decode takes.
TEST(Jp2Differential, DerivedQuantisationWrittenByHand) {
  struct Case {
    U32 depth;
    const char* resolutions;
    U32 guard;
  } cases[] = {{8, "6", 2}, {8, "6", 4}, {8, "8", 2}, {12, "6", 2}, {12, "8", 4}};
  for (const Case& k : cases) {
    std::string name = "derived-" + std::to_string(k.depth) + "-n" + k.resolutions;
    TEST_JP2_ImageSpec spec;
    spec.width = 192;
    spec.height = 144;
    spec.depth = k.depth;
    spec.seed = 71;
    TEST_JP2_Case c{name, spec, {"-I", "-n", k.resolutions}, "j2k"};
    std::string error;
    std::string path = TEST_JP2_Compress(c, &error);
    ASSERT_FALSE(path.empty()) << error;
    std::string codestream = TEST_JP2_ReadFile(path);
    TEST_JP2_Layout layout;
    ASSERT_TRUE(TEST_JP2_ReadLayout(codestream, &layout, &error)) << error;
    const TEST_JP2_SegmentAt* qcd = nullptr;
    for (const TEST_JP2_SegmentAt& s : layout.main_segments)
      if (s.marker == 0xFF5C) qcd = &s;
    ASSERT_NE(qcd, nullptr);
    ASSERT_EQ(static_cast<U8>(codestream[qcd->offset + 4]) & 0x1F, 2) << "expounded as the encoder wrote it";
    std::string first = codestream.substr(qcd->offset + 5, 2);
    std::string rewritten = codestream.substr(0, qcd->offset) + TEST_JP2_QCD(static_cast<U8>(k.guard << 5 | 1), first) +
                            codestream.substr(qcd->offset + 2 + qcd->length);
    std::string file = TEST_JP2_FixtureFolder() + "/" + name + "-g" + std::to_string(k.guard) + ".j2k";
    ASSERT_TRUE(TEST_JP2_WriteFile(file, rewritten));
    CompareComponents(file, rewritten, false, rewritten, k.depth > 8 ? S64{1} << (k.depth - 8) : 1);
    Decoder d;
    ASSERT_EQ(d.Start(rewritten), JP2_OK);
    ASSERT_EQ(JP2_Decompress_Image(d.handle), JP2_OK);
    const JP2_Component& tc = d.handle->image->tiles[0].components[0];
    EXPECT_EQ(tc.quant_style, 1u);
    EXPECT_EQ(tc.guard_bits, k.guard);
  }
}

// A codestream cut inside a packet of tile 5 (of 4 x 4): the decode delivers what the data
// holds without error: tiles 0-4 exactly as the whole file decodes, tile 5 whole (from the
// data before the cut), nothing of the later tiles, which have no tile-part left.
TEST(Jp2Differential, ACodestreamCutInsideAPacket) {
  std::string whole = CaseBytes("large-tiled");  // 256 x 256 RGB, tiles of 64 x 64
  std::vector<size_t> sot;
  size_t at = whole.find(std::string("\xFF\x90", 2));
  while (at != std::string::npos && at + 10 <= whole.size() && whole.compare(at, 2, "\xFF\x90") == 0) {
    sot.push_back(at);
    U32 psot = (static_cast<U32>(static_cast<U8>(whole[at + 6])) << 24) | (static_cast<U8>(whole[at + 7]) << 16) |
               (static_cast<U8>(whole[at + 8]) << 8) | static_cast<U8>(whole[at + 9]);
    if (psot == 0) break;
    at += psot;
  }
  ASSERT_EQ(sot.size(), 16u);
  ASSERT_EQ(static_cast<U8>(whole[sot[5] + 5]), 5u) << "Isot of the sixth tile-part";
  size_t cut = sot[5] + (sot[6] - sot[5]) / 2;
  std::string shortened = whole.substr(0, cut);
  std::vector<TEST_JP2_OpjComponent> ref;
  ASSERT_TRUE(TEST_JP2_OpjDecodeComponents(whole, false, &ref));
  ASSERT_EQ(ref.size(), 3u);
  Decoder d;
  ASSERT_EQ(d.Start(shortened), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Image(d.handle), JP2_OK);
  EXPECT_FALSE(d.out.duplicate);
  for (U32 c = 0; c < 3; c++) {
    const auto& got = d.out.samples[static_cast<S16>(c)];
    EXPECT_EQ(got.size(), 6u * 64 * 64) << "tiles 0-5";
    U32 differing = 0;
    for (const auto& [pos, value] : got) {
      U32 tile = pos.first / 64 * 4 + pos.second / 64;
      ASSERT_LE(tile, 5u);
      if (tile < 5) {
        ASSERT_EQ(value, ref[c].samples[static_cast<size_t>(pos.first) * 256 + pos.second])
            << "component " << c << " row " << pos.first << " column " << pos.second;
      } else {
        differing += value != ref[c].samples[static_cast<size_t>(pos.first) * 256 + pos.second] ? 1 : 0;
      }
    }
    EXPECT_GT(differing, 0u) << "tile 5 lost the data after the cut";
  }
}

}  // namespace
