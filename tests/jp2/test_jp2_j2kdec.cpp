// j2kdec's decoding against opj_decompress: matrix files whole, reduced and by region written
// as PGX and as netpbm and compared sample by sample after parsing both files; the
// conformance reproducers; the bytes it reads; the code-blocks, precincts and wavelet levels
// reduced and region decodes run; its exit statuses and messages for bad
// arguments and decoder errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/jp2_opj.h"

namespace {

std::string J2kdec() {
  const char* path = std::getenv("TOLVIN_J2KDEC");
  return path != nullptr ? path : "j2kdec";
}

const TEST_JP2_Case& MatrixCase(const std::string& name) {
  static std::vector<TEST_JP2_Case> s_matrix = TEST_JP2_Matrix();
  for (const TEST_JP2_Case& c : s_matrix)
    if (c.name == name) return c;
  static TEST_JP2_Case s_none;
  ADD_FAILURE() << "no case " << name;
  return s_none;
}

// A binary netpbm file (P5 or P6, comments allowed) as samples, channel-interleaved.
struct Pnm {
  U32 channels = 0, width = 0, height = 0, maxval = 0;
  std::vector<U32> samples;
};

bool ReadPnm(const std::string& path, Pnm* pnm) {
  std::string bytes = TEST_JP2_ReadFile(path);
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return false;
  pnm->channels = bytes[1] == '5' ? 1 : 3;
  size_t at = 2;
  U32 fields[3];
  for (U32& f : fields) {
    for (;;) {
      while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) at++;
      if (at < bytes.size() && bytes[at] == '#') {
        at = bytes.find('\n', at);
        if (at == std::string::npos) return false;
        continue;
      }
      break;
    }
    size_t end = at;
    while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end]))) end++;
    if (end == at) return false;
    f = static_cast<U32>(std::stoul(bytes.substr(at, end - at)));
    at = end;
  }
  at++;  // the single white-space byte
  pnm->width = fields[0], pnm->height = fields[1], pnm->maxval = fields[2];
  U32 size = pnm->maxval > 255 ? 2 : 1;
  size_t count = static_cast<size_t>(pnm->width) * pnm->height * pnm->channels;
  if (bytes.size() - at < count * size) return false;
  pnm->samples.resize(count);
  for (size_t i = 0; i < count; i++) {
    const U8* p = reinterpret_cast<const U8*>(bytes.data()) + at + i * size;
    pnm->samples[i] = size == 2 ? (p[0] << 8) | p[1] : p[0];
  }
  return true;
}

struct J2kRun {
  std::string file;
  std::vector<std::string> ours;    // j2kdec options
  std::vector<std::string> theirs;  // opj_decompress options
};

bool Irreversible(const TEST_JP2_Case& c) { return std::find(c.options.begin(), c.options.end(), "-I") != c.options.end(); }

std::string Tag(const J2kRun& r) {
  std::string t = r.file;
  for (const std::string& o : r.ours) t += "_" + o;
  for (char& ch : t)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return t;
}

const std::vector<J2kRun>& Runs() {
  static std::vector<J2kRun> s_runs = {
      {"grey-default", {}, {}},
      {"rgb-tiles", {"--reduce", "2"}, {"-r", "2"}},
      {"rgb-tiles", {"--region", "5,6,40,33", "--reduce", "1"}, {"-d", "5,6,40,33", "-r", "1"}},
      {"offsets", {"--region", "2,3,30,31"}, {"-d", "5,8,33,36"}},
      {"grey-12", {}, {}},
      {"signed-8", {}, {}},
      {"signed-16", {}, {}},
      {"rgba", {}, {}},
      {"irreversible", {"--reduce", "1"}, {"-r", "1"}},
      {"prog-cprl", {"--region", "0,0,64,20"}, {"-d", "0,0,64,20"}},
  };
  return s_runs;
}

class Jp2J2kdec : public ::testing::TestWithParam<J2kRun> {};

TEST_P(Jp2J2kdec, PgxEqualsOpenJpeg) {
  const J2kRun& run = GetParam();
  const TEST_JP2_Case& c = MatrixCase(run.file);
  std::string error;
  std::string path = TEST_JP2_Compress(c, &error);
  ASSERT_FALSE(path.empty()) << error;
  std::string base = TEST_JP2_FixtureFolder() + "/j2kdec-" + Tag(run);
  std::vector<std::string> argv = {J2kdec(), path, base + "-ours.pgx"};
  argv.insert(argv.end(), run.ours.begin(), run.ours.end());
  ChildResult ours = TEST_RunProgram(argv, {}, 60000);
  ASSERT_EQ(ours.status, 0) << ours.err;
  ASSERT_TRUE(TEST_JP2_OpjDecompress(path, base + "-theirs.pgx", run.theirs, &error)) << error;
  S64 tolerance = Irreversible(c) ? 1 : 0;
  for (U32 ch = 0; ch < c.image.components; ch++) {
    TEST_JP2_Pgx a, b;
    ASSERT_TRUE(TEST_JP2_ReadPgx(base + "-ours_" + std::to_string(ch) + ".pgx", &a, &error)) << error;
    ASSERT_TRUE(TEST_JP2_ReadPgx(base + "-theirs_" + std::to_string(ch) + ".pgx", &b, &error)) << error;
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    EXPECT_EQ(a.depth, b.depth);
    EXPECT_EQ(a.is_signed, b.is_signed);
    S64 worst = 0;
    for (size_t i = 0; i < a.samples.size(); i++) worst = std::max<S64>(worst, std::llabs(a.samples[i] - b.samples[i]));
    EXPECT_LE(worst, tolerance) << "channel " << ch;
  }
}

// Netpbm: one file for grey and RGB, OUT_<n>.pgm for other layouts, as opj_decompress
// -split-pnm writes them; signed samples plus 2^(d-1).
TEST_P(Jp2J2kdec, NetpbmEqualsOpenJpeg) {
  const J2kRun& run = GetParam();
  const TEST_JP2_Case& c = MatrixCase(run.file);
  // j2kdec writes a signed three-component PPM as every netpbm file, plus 2^(d-1).
  // opj_decompress (2.5) writes the decoded values of such a PPM without that offset, clamped
  // to 0..maxval: its samples are compared with ours less 2^(d-1), clamped alike, so that
  // every sample at or above the offset in ours is checked exactly and one of ours below it
  // must be 0 in theirs.
  bool signedPpm = c.image.is_signed && c.image.components == 3;
  std::string error;
  std::string path = TEST_JP2_Compress(c, &error);
  ASSERT_FALSE(path.empty()) << error;
  bool single = c.image.components == 1 || c.image.components == 3;
  // (opj_decompress splits only into a .ppm name; j2kdec splits whatever layout it cannot
  // write into one file.)
  std::string extension = c.image.components == 1 ? ".pgm" : ".ppm";
  std::string base = TEST_JP2_FixtureFolder() + "/j2kdec-pnm-" + Tag(run);
  std::vector<std::string> argv = {J2kdec(), path, base + "-ours" + extension};
  argv.insert(argv.end(), run.ours.begin(), run.ours.end());
  ChildResult ours = TEST_RunProgram(argv, {}, 60000);
  ASSERT_EQ(ours.status, 0) << ours.err;
  std::vector<std::string> options = run.theirs;
  if (single) {
    ASSERT_TRUE(TEST_JP2_OpjDecompress(path, base + "-theirs" + extension, options, &error)) << error;
  } else {
    std::vector<std::string> opj = {TEST_JP2_Tool("opj_decompress"), "-i", path, "-o", base + "-theirs" + extension,
                                    "-split-pnm"};
    opj.insert(opj.end(), options.begin(), options.end());
    ChildResult theirs = TEST_RunProgram(opj, {}, 60000);
    ASSERT_EQ(theirs.status, 0) << theirs.out << theirs.err;
  }
  std::vector<std::string> files;
  if (single)
    files.push_back(extension);
  else
    for (U32 ch = 0; ch < c.image.components; ch++) files.push_back("_" + std::to_string(ch) + ".pgm");
  S64 tolerance = Irreversible(c) ? 1 : 0;
  for (const std::string& f : files) {
    Pnm a, b;
    ASSERT_TRUE(ReadPnm(base + "-ours" + f, &a)) << f;
    ASSERT_TRUE(ReadPnm(base + "-theirs" + f, &b)) << f;
    ASSERT_EQ(a.channels, b.channels);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    EXPECT_EQ(a.maxval, b.maxval);
    S64 worst = 0, offset = signedPpm ? S64{1} << (c.image.depth - 1) : 0;
    U64 positive = 0;
    for (size_t i = 0; i < a.samples.size(); i++) {
      S64 ourValue = static_cast<S64>(a.samples[i]) - offset;
      if (signedPpm) {
        positive += ourValue > 0 ? 1 : 0;
        ourValue = std::clamp<S64>(ourValue, 0, a.maxval);
      }
      worst = std::max<S64>(worst, std::llabs(ourValue - b.samples[i]));
    }
    EXPECT_LE(worst, tolerance) << f;
    if (signedPpm) {
      EXPECT_GT(positive, a.samples.size() / 4) << "enough samples above the offset are compared";
      // Every sample, below the offset too, is the reference's decoded value plus 2^(d-1).
      ASSERT_TRUE(TEST_JP2_OpjDecompress(path, base + "-theirs.pgx", options, &error)) << error;
      for (U32 ch = 0; ch < 3; ch++) {
        TEST_JP2_Pgx pgx;
        ASSERT_TRUE(TEST_JP2_ReadPgx(base + "-theirs_" + std::to_string(ch) + ".pgx", &pgx, &error)) << error;
        ASSERT_EQ(static_cast<size_t>(pgx.width) * pgx.height * 3, a.samples.size());
        S64 off = 0;
        for (size_t i = 0; i < pgx.samples.size(); i++)
          off = std::max<S64>(off, std::llabs(static_cast<S64>(a.samples[i * 3 + ch]) - offset - pgx.samples[i]));
        EXPECT_LE(off, tolerance) << "channel " << ch;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Opj, Jp2J2kdec, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<J2kRun>& info) { return Tag(info.param); });

// The two reproducers of the conformance suite kept beside the project (TOLVIN_JP2_DATA):
// p0_04 (three 8-bit 9-7 components, six levels, three guard bits, 20 layers, precincts,
// termination on every pass) and p0_06 (four 12-bit components with sub-sampling, 9-7 and 5-3
// mixed, guard bits 3 to 6, a region of interest on one). Whole, reduced by 2 and 8 and by
// region, every component within max(1, 2^(d - 8)) of opj_decompress (the 5-3 one exactly).
// Both came out as noise when six-level decodes took the 16-bit fixed form.
TEST(Jp2J2kdecReproducers, ConformanceStreamsDecodeWithinTheBound) {
  const char* folder = std::getenv("TOLVIN_JP2_DATA");
  ASSERT_TRUE(folder != nullptr && *folder != 0) << "TOLVIN_JP2_DATA names the reproducers' folder";
  std::filesystem::create_directories(TEST_JP2_FixtureFolder());
  struct Case {
    const char* file;
    std::vector<std::string> ours, theirs;
    std::vector<S64> tolerance;  // per component
  } cases[] = {
      {"p0_04", {}, {}, {1, 1, 1}},
      {"p0_04", {"--reduce", "1"}, {"-r", "1"}, {1, 1, 1}},
      {"p0_04", {"--reduce", "3"}, {"-r", "3"}, {1, 1, 1}},
      {"p0_04", {"--region", "100,50,300,250"}, {"-d", "100,50,300,250"}, {1, 1, 1}},
      {"p0_06", {}, {}, {16, 16, 16, 0}},
      {"p0_06", {"--reduce", "1"}, {"-r", "1"}, {16, 16, 16, 0}},
      {"p0_06", {"--reduce", "3"}, {"-r", "3"}, {16, 16, 16, 0}},
      {"p0_06", {"--region", "7,9,400,120"}, {"-d", "7,9,400,120"}, {16, 16, 16, 0}},
  };
  for (const Case& c : cases) {
    std::string path = std::string(folder) + "/" + c.file + ".j2k";
    std::string tag = c.file;
    for (const std::string& o : c.ours) tag += "_" + o;
    for (char& ch : tag)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    SCOPED_TRACE(tag);
    ASSERT_FALSE(TEST_JP2_ReadFile(path).empty()) << "cannot read " << path;
    std::string base = TEST_JP2_FixtureFolder() + "/reproducer-" + tag;
    std::vector<std::string> argv = {J2kdec(), path, base + "-ours.pgx"};
    argv.insert(argv.end(), c.ours.begin(), c.ours.end());
    ChildResult ours = TEST_RunProgram(argv, {}, 60000);
    ASSERT_EQ(ours.status, 0) << ours.err;
    std::string error;
    ASSERT_TRUE(TEST_JP2_OpjDecompress(path, base + "-theirs.pgx", c.theirs, &error)) << error;
    for (size_t ch = 0; ch < c.tolerance.size(); ch++) {
      TEST_JP2_Pgx a, b;
      ASSERT_TRUE(TEST_JP2_ReadPgx(base + "-ours_" + std::to_string(ch) + ".pgx", &a, &error)) << error;
      ASSERT_TRUE(TEST_JP2_ReadPgx(base + "-theirs_" + std::to_string(ch) + ".pgx", &b, &error)) << error;
      ASSERT_EQ(a.width, b.width) << "component " << ch;
      ASSERT_EQ(a.height, b.height) << "component " << ch;
      ASSERT_GT(a.samples.size(), 0u);
      S64 worst = 0;
      for (size_t i = 0; i < a.samples.size(); i++) worst = std::max<S64>(worst, std::llabs(a.samples[i] - b.samples[i]));
      EXPECT_LE(worst, c.tolerance[ch]) << "component " << ch;
    }
  }
}

// Writes a side x side 8-bit grey PGM of seeded noise (every code-block of it has coding
// passes, and it hardly compresses) into the fixture folder; false when it cannot.
bool WriteNoisePgm(const std::string& path, U32 side) {
  std::string pgm = "P5\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
  U32 state = 12345;
  for (U32 i = 0; i < side * side; i++) {
    state = state * 1664525u + 1013904223u;
    pgm += static_cast<char>(state >> 24);
  }
  std::filesystem::create_directories(TEST_JP2_FixtureFolder());
  return TEST_JP2_WriteFile(path, pgm);
}

// j2kdec reads its input through the decoder's read callback, never the whole file at once:
// on a 2048 x 2048 grey 5-3 file of noise in 256 x 256 tiles (64 tile-parts of about the same
// size), a 512 x 512 region on four tiles reads more than those four tile-parts and under a
// quarter of the file (the four tile-parts, the main header and a cache block at each other
// tile-part's header), under an eighth with a tile-part index (TLM), and decodes as
// opj_decompress does. --stats prints the count.
TEST(Jp2J2kdecReading, ARegionOfATiledFileReadsOnlyTheTilePartsItNeeds) {
  const U32 side = 2048;
  std::string folder = TEST_JP2_FixtureFolder();
  ASSERT_TRUE(WriteNoisePgm(folder + "/reading-noise.pgm", side));
  struct Case {
    const char* name;
    std::vector<std::string> options;
    U64 region_limit_divisor;
  } cases[] = {{"reading-tiled", {}, 4}, {"reading-tiled-tlm", {"-TLM"}, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = folder + "/" + c.name + ".j2k";
    std::vector<std::string> compress = {TEST_JP2_Tool("opj_compress"), "-i", folder + "/reading-noise.pgm", "-o", file,
                                         "-t", "256,256"};
    compress.insert(compress.end(), c.options.begin(), c.options.end());
    ChildResult made = TEST_RunProgram(compress, {}, 120000);
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    U64 size = TEST_JP2_ReadFile(file).size();
    ASSERT_GT(size, U64{side} * side / 2) << "noise does not compress";
    auto readCount = [&](const std::vector<std::string>& options, const std::string& out, U64* read) {
      std::vector<std::string> argv = {J2kdec(), file, out, "--stats"};
      argv.insert(argv.end(), options.begin(), options.end());
      ChildResult r = TEST_RunProgram(argv, {}, 120000);
      ASSERT_EQ(r.status, 0) << r.err;
      unsigned long long n = 0, total = 0, reads = 0;
      ASSERT_EQ(std::sscanf(r.out.c_str(), "read %llu of %llu bytes in %llu reads", &n, &total, &reads), 3) << r.out;
      EXPECT_EQ(total, size);
      EXPECT_GT(reads, 0u);
      *read = n;
    };
    U64 region = 0;
    readCount({"--region", "512,768,1024,1280"}, folder + "/" + c.name + "-region.pgx", &region);
    EXPECT_LT(region, size / c.region_limit_divisor) << region << " of " << size;
    EXPECT_GT(region, size / 16) << "the four tile-parts are read";
    std::string error;
    ASSERT_TRUE(TEST_JP2_OpjDecompress(file, folder + "/" + c.name + "-theirs.pgx", {"-d", "512,768,1024,1280"}, &error))
        << error;
    TEST_JP2_Pgx a, b;
    ASSERT_TRUE(TEST_JP2_ReadPgx(folder + "/" + c.name + "-region_0.pgx", &a, &error)) << error;
    ASSERT_TRUE(TEST_JP2_ReadPgx(folder + "/" + c.name + "-theirs_0.pgx", &b, &error)) << error;
    ASSERT_EQ(a.width, 512u);
    ASSERT_EQ(a.height, 512u);
    EXPECT_EQ(a.samples, b.samples);
  }
}

// A reduced decode decodes only the code-blocks of the resolutions it keeps and runs no
// inverse wavelet level above the one asked; a region decode only the code-blocks whose
// samples the synthesis of the region reads, in the tiles the region meets (--stats: "decoded
// B code-blocks in P precincts, L wavelet levels"). The file: 1024 x 1024 grey 5-3 noise (every
// code-block has coding passes) in 256 x 256 tiles, three levels, 32 x 32 code-blocks, one
// precinct a resolution. Per tile the bands hold 1 (LL), 3, 12 and 48 code-blocks at
// resolutions 0 to 3.
//
// The regions' counts by hand, per dimension and resolution (5-3: a rebuilt sample reads the
// low-pass samples one position and the high-pass samples two positions either side, inside
// the tile; the window of a resolution below is the low-pass samples read above it):
// - inside tile (1, 1), columns and rows 300-339: at resolution 3 low-pass 150-170 and
//   high-pass 149-170, code-blocks 4 and 5 of both (2 x 2 in each of the 3 bands: 12); below,
//   one code-block a band (3 + 3 + 1): 19.
// - across the four tiles around (512, 512), 480-543: the tile edges cut the reach, so each
//   tile decodes one code-block a band at every resolution: 4 x (3 + 3 + 3 + 1) = 40.
// - columns 448-511 (ending on the tile edge), rows 300-339: only tile (1, 1); at resolution
//   3 low-pass 224-255 (code-block 7), high-pass 223-255 (code-blocks 6 and 7): HL 2 x 2, LH
//   1 x 2, HH 2 x 2 = 10; below 3 + 3 + 1: 17.
// - columns 512-575 (starting on the tile edge), rows 300-339: only tile (2, 1); at
//   resolution 3 low-pass 256-288 and high-pass 256-288 (code-blocks 8 and 9; sample 575
//   reads low-pass sample 288): 12; below 3 + 3 + 1: 19.
TEST(Jp2J2kdecCounts, ReducedAndRegionDecodesDecodeOnlyTheCodeBlocksTheyNeed) {
  std::string folder = TEST_JP2_FixtureFolder();
  ASSERT_TRUE(WriteNoisePgm(folder + "/counts-noise.pgm", 1024));
  std::string file = folder + "/counts-tiled.j2k";
  ChildResult made = TEST_RunProgram({TEST_JP2_Tool("opj_compress"), "-i", folder + "/counts-noise.pgm", "-o", file,
                                      "-t", "256,256", "-n", "4", "-b", "32,32"},
                                     {}, 120000);
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  struct Case {
    std::vector<std::string> options;
    U64 blocks, precincts, levels;
  } cases[] = {
      // Whole image: 16 tiles of 64 code-blocks, 4 resolutions, 3 levels.
      {{}, 1024, 64, 48},
      // Reduced: the resolutions kept (3, 2, 1; by 16 only resolution 0, the rest averaged).
      {{"--reduce", "1"}, 16 * 16, 16 * 3, 16 * 2},
      {{"--reduce", "2"}, 16 * 4, 16 * 2, 16 * 1},
      {{"--reduce", "4"}, 16 * 1, 16 * 1, 0},
      // Regions (by hand, above).
      {{"--region", "300,300,340,340"}, 19, 4, 3},
      {{"--region", "480,480,544,544"}, 40, 16, 12},
      {{"--region", "448,300,512,340"}, 17, 4, 3},
      {{"--region", "512,300,576,340"}, 19, 4, 3},
  };
  std::map<std::string, unsigned long long> read;  // bytes read by the options
  unsigned long long fileSize = 0;
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& o : c.options) label += o + " ";
    SCOPED_TRACE(label);
    std::vector<std::string> argv = {J2kdec(), file, folder + "/counts-out.pgm", "--stats"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    ChildResult r = TEST_RunProgram(argv, {}, 120000);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string counts = r.out.substr(std::min(r.out.find('\n') + 1, r.out.size()));
    unsigned long long blocks = 0, precincts = 0, levels = 0;
    ASSERT_EQ(std::sscanf(counts.c_str(), "decoded %llu code-blocks in %llu precincts, %llu wavelet levels", &blocks,
                          &precincts, &levels),
              3)
        << r.out;
    EXPECT_EQ(blocks, c.blocks);
    EXPECT_EQ(precincts, c.precincts);
    EXPECT_EQ(levels, c.levels);
    unsigned long long bytes = 0, size = 0, reads = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "read %llu of %llu bytes in %llu reads", &bytes, &size, &reads), 3) << r.out;
    read[label] = bytes;
    fileSize = size;
  }
  // The bytes read: all of them for the whole image. The file is one layer in LRCP order, so
  // a reduced decode's reading of a tile ends after its kept resolutions: by 4 (resolutions 0
  // and 1) and by 16 (resolution 0) they hold a sixteenth and a sixty-fourth of a tile's
  // samples of noise, and what is read of each of the 16 tiles beyond its share lies within
  // two cache blocks (10,240 bytes): its tile-part header and the block its kept packets end
  // in; one block more holds the main header. (Reading every packet header, as before, read
  // 423,583 bytes for both.)
  EXPECT_EQ(read[""], fileSize);
  EXPECT_LT(read["--reduce 1 "], fileSize);
  const unsigned long long slack = 16ull * 2 * 10240 + 10240;
  EXPECT_LE(read["--reduce 2 "], fileSize / 16 + slack);
  EXPECT_LE(read["--reduce 4 "], fileSize / 64 + slack);
  EXPECT_LT(read["--reduce 4 "], read["--reduce 2 "]);
  EXPECT_LT(read["--reduce 2 "], read["--reduce 1 "]);
}

TEST(Jp2J2kdecArguments, BadArgumentsAndDecoderErrors) {
  std::string error;
  std::string path = TEST_JP2_Compress(MatrixCase("grey-default"), &error);
  ASSERT_FALSE(path.empty()) << error;
  std::string out = TEST_JP2_FixtureFolder() + "/j2kdec-arguments.pgm";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{path}, 2, "usage:"},
      {{path, out + ".txt"}, 2, "usage:"},
      {{path, out, "--reduce"}, 2, "usage:"},
      {{path, out, "--reduce", "x"}, 2, "usage:"},
      {{path, out, "--region", "5,5,5,9"}, 2, "usage:"},
      {{path, out, "--region", "1,2,3"}, 2, "usage:"},
      {{path, out, "--bogus"}, 2, "usage:"},
      {{path, out, "--stats", "1"}, 2, "usage:"},
      // A region outside the image is empty: the decoder's -67.
      {{path, out, "--region", "100,100,120,120"}, 1, "error -67: "},
      {{path + ".missing", out}, 1, "cannot read the file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {J2kdec()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ChildResult r = TEST_RunProgram(argv, {}, 60000);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(r.status, c.status) << line << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << line << r.err;
  }
  // A truncated file: the start's error with its meaning.
  std::string truncated = TEST_JP2_FixtureFolder() + "/j2kdec-truncated.j2k";
  ASSERT_TRUE(TEST_JP2_WriteFile(truncated, TEST_JP2_ReadFile(path).substr(0, 60)));
  ChildResult r = TEST_RunProgram({J2kdec(), truncated, out}, {}, 60000);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("j2kdec: " + truncated + ": error -", 0), 0u) << r.err;
}

}  // namespace
