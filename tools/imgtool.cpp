// imgtool [SCRIPT]: the image toolkit on files of the host, one command a line from SCRIPT or
// standard input, each answered with one line (after any lines it lists). A bad command or
// argument answers "error TEXT" and the tool goes on; it ends with 0 at the end of input.
// The toolkit is started as the platform set-up starts it.
//
//   info PATH                                   info W H DEPTH | info RESULT
//   fill HEX                                    fill (the next targets are filled with it)
//   method near|linear                          method OLD
//   threshold T                                 threshold OLD
//   read PATH SL ST SW SH TL TT TW TH W H DEPTH [OUT]
//                                               read RESULT factor F cache T decoded N hits K
//   copy IN OUT SL ST SW SH TL TT TW TH W H DEPTH METHOD                       copy RESULT
//   rotate IN OUT SCX SCY TCX TCY ANGLE W H DEPTH METHOD                       rotate
//   transform IN OUT SCX SCY TCX TCY M0 M1 M2 M3 W H DEPTH METHOD              transform
//   empty SIZE | resize SIZE COUNT              empty RESULT | resize RESULT
//   tpg write IN OUT TILE QUALITY none|builtin|file [C,R ...]                  tpg wrote BYTES
//   tpg dump PATH                               tpg W H TILE ACROSS DOWN prefix OFFSET LENGTH
//                                               meta OFFSET, then "tile C R LEFT TOP W H OFFSET
//                                               LENGTH" per entry and "key ID SIZE COUNT HEX"
//   tpg meta PATH add ID SIZE COUNT HEX | tpg meta PATH remove ID              meta RESULT
//   synth OUT W H SEED                          synth (a procedural aerial picture)
//
// Images: depth 3 is a binary PPM (P6, maxval 255); depth 2 a 16-bit PGM (P5, maxval 65535,
// big-endian words) holding RGB565 words. Paths are paths of the host.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/aerial_synth.h"
#include "support/tpg_writer.h"
#include "terrain/image/iit_toolkit.h"
#include "terrain/image/tpg_file.h"
#include "terrain/image/tpg_metadata.h"
#include "terrain/t_chart_3d_toolkit.h"

namespace {

// An image held by the tool, stored top to bottom of the vector as w * h * depth bytes without row
// padding. Blank and Load set the four fields together, and the later code relies on them
// agreeing.
struct Picture {
  S32 w = 0, h = 0, depth = 0;
  std::vector<U8> bytes;  // depth 2: host-order 16-bit words
  // A view for the toolkit that points into bytes and owns nothing, so the Picture must outlive it
  // and bytes must not be resized while it is in use.
  ItlImage image() { return ItlImage{bytes.data(), w, h, depth, static_cast<U32>(bytes.size())}; }
};

// Thrown by Fail and caught in main, where it ends the current command but not the tool.
struct Failure {
  std::string text;
};
[[noreturn]] void Fail(const std::string& text) { throw Failure{text}; }

// Makes a relative path absolute from the working directory, which fits the board root of "/" set
// in main. The normalising works on the text alone, so an output file need not exist yet.
std::string Host(const std::string& path) { return std::filesystem::absolute(path).lexically_normal().string(); }

// Base 0 lets the script write 0x10 for 16, but also makes 010 mean 8. Out-of-range text saturates
// in strtoll and then fails the 32-bit range test, so callers may cast the result to S32 without
// loss. A cast to U32 wraps negatives: -1 becomes 4294967295.
S64 Int(const std::string& s) {
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (s.empty() || *end != '\0' || v < -2147483648LL || v > 2147483647LL) Fail("bad number " + s);
  return v;
}
float Float(const std::string& s) {
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (s.empty() || *end != '\0') Fail("bad number " + s);
  return v;
}
int Method(const std::string& s) {
  if (s == "near") return ITL_NEAREST;
  if (s == "linear") return ITL_BILINEAR;
  Fail("bad method " + s);
}

// Set by the fill command and kept from one command to the next until changed. Blank reads it as
// RRGGBB for depth 3 and takes the low 16 bits as one RGB565 word for depth 2.
U32 s_fill = 0;

// Makes the target for the drawing commands, filled with s_fill so that pixels the toolkit leaves
// alone can be told apart in the saved result. After "fill FF8000" a depth 3 pixel is 255, 128, 0,
// while a depth 2 pixel is the word 0x8000. The size limit is the same as in Load and is tested
// before anything is allocated.
Picture Blank(S64 w, S64 h, S64 depth) {
  if (w < 1 || h < 1 || w > 16384 || h > 16384 || (depth != 2 && depth != 3)) Fail("bad image size or depth");
  Picture p;
  p.w = static_cast<S32>(w);
  p.h = static_cast<S32>(h);
  p.depth = static_cast<S32>(depth);
  p.bytes.resize(static_cast<size_t>(w) * h * depth);
  for (size_t i = 0; i < static_cast<size_t>(w) * h; i++) {
    if (depth == 2) {
      const U16 v = static_cast<U16>(s_fill);
      std::memcpy(&p.bytes[i * 2], &v, 2);
    } else {
      p.bytes[i * 3] = static_cast<U8>(s_fill >> 16);
      p.bytes[i * 3 + 1] = static_cast<U8>(s_fill >> 8);
      p.bytes[i * 3 + 2] = static_cast<U8>(s_fill);
    }
  }
  return p;
}

// A stream that failed to open ignores the writes and stays failed, so the one test at the end
// also covers a bad path. An existing file is replaced.
void Save(const Picture& p, const std::string& path) {
  std::ofstream f(Host(path), std::ios::binary | std::ios::trunc);
  if (p.depth == 3) {
    f << "P6\n" << p.w << " " << p.h << "\n255\n";
    f.write(reinterpret_cast<const char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size()));
  } else {
    f << "P5\n" << p.w << " " << p.h << "\n65535\n";
    for (size_t i = 0; i + 1 < p.bytes.size(); i += 2) {
      U16 v;
      std::memcpy(&v, &p.bytes[i], 2);
      // The file wants the high byte first whatever the host's order: the word 0x1234 goes out as
      // 0x12, 0x34. Load does the reverse.
      f.put(static_cast<char>(v >> 8));
      f.put(static_cast<char>(v & 0xFF));
    }
  }
  if (!f) Fail("cannot write " + path);
}

// Accepts the two forms that Save writes. The header is read as four plain words, so a header with
// a comment line in it is refused.
Picture Load(const std::string& path) {
  std::ifstream f(Host(path), std::ios::binary);
  if (!f) Fail("cannot read " + path);
  std::string magic;
  long w = 0, h = 0, max = 0;
  f >> magic >> w >> h >> max;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more would swallow
  // pixel bytes that happen to equal a space or newline.
  f.get();
  if (!f || (magic != "P6" && magic != "P5") || w < 1 || h < 1 || w > 16384 || h > 16384 ||
      (magic == "P6" && max != 255) || (magic == "P5" && max != 65535))
    Fail("not a P6/255 or P5/65535 image: " + path);
  Picture p;
  p.w = static_cast<S32>(w);
  p.h = static_cast<S32>(h);
  p.depth = magic == "P6" ? 3 : 2;
  p.bytes.resize(static_cast<size_t>(w) * h * p.depth);
  f.read(reinterpret_cast<char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size()));
  // A read that ends early sets the fail state, so a truncated picture is refused; bytes after the
  // last pixel are ignored.
  if (!f) Fail("short image " + path);
  if (p.depth == 2) {
    for (size_t i = 0; i < p.bytes.size(); i += 2) {
      // Both bytes are combined into v before the word is stored over them, which makes the
      // conversion in place possible.
      const U16 v = static_cast<U16>((p.bytes[i] << 8) | p.bytes[i + 1]);
      std::memcpy(&p.bytes[i], &v, 2);
    }
  }
  return p;
}

// ---- The procedural aerial picture (tests/support/aerial_synth).

Picture Synth(S64 w, S64 h, U32 seed) {
  const U32 saved = s_fill;
  s_fill = 0;
  Picture p = Blank(w, h, 3);
  s_fill = saved;
  // The generated bytes replace the blank ones completely; Blank serves here for its size check
  // and for setting the dimensions.
  p.bytes = TEST_IMG_Synth(p.w, p.h, seed);
  return p;
}

// ---- TPG commands

std::vector<U8> RgbOf(const Picture& p) {
  // The TPG writer is given three bytes a pixel, so a depth 2 picture is widened and a depth 3 one
  // is passed on unchanged.
  if (p.depth == 3) return p.bytes;
  std::vector<U8> out(static_cast<size_t>(p.w) * p.h * 3);
  for (size_t i = 0; i < out.size() / 3; i++) {
    U16 v;
    std::memcpy(&v, &p.bytes[i * 2], 2);
    // Scales 0..31 to 0..255 with both ends exact, rounding down between them: 31 gives 255 and 16
    // gives 4080 / 31 = 131. Green does the same from 0..63.
    out[i * 3] = static_cast<U8>(((v >> 11) & 31) * 255 / 31);
    out[i * 3 + 1] = static_cast<U8>(((v >> 5) & 63) * 255 / 63);
    out[i * 3 + 2] = static_cast<U8>((v & 31) * 255 / 31);
  }
  return out;
}

// Two lower-case digits a byte, so 10, 255 gives "0aff". No bytes give "-", which keeps the column
// present in the key line; Unhex turns it back into an empty value.
std::string Hex(const U8* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; i++) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s.empty() ? "-" : s;
}

// Takes the text two characters at a time, so the length must be even; a pair that strtol cannot
// read to its end rejects the whole value.
std::vector<U8> Unhex(const std::string& s) {
  if (s == "-") return {};
  if (s.size() % 2 != 0) Fail("odd hex " + s);
  std::vector<U8> out;
  for (size_t i = 0; i < s.size(); i += 2) {
    char* end = nullptr;
    const std::string two = s.substr(i, 2);
    const long v = std::strtol(two.c_str(), &end, 16);
    if (*end != '\0') Fail("bad hex " + s);
    out.push_back(static_cast<U8>(v));
  }
  return out;
}

// The lines come from two sources: the prefix and metadata words straight from the raw header, the
// rest from the opened TPG state. Tile lines are printed before the metadata is read, so a
// metadata failure shows as an error line after them.
void TpgDump(const std::string& path) {
  const std::string host = Host(path);
  std::vector<U8> header(TPG_HEADER_BYTES);
  {
    std::ifstream f(host, std::ios::binary);
    f.read(reinterpret_cast<char*>(header.data()), TPG_HEADER_BYTES);
    if (!f) Fail("cannot read " + path);
  }
  if (!TpgOpen(host.c_str())) Fail("not a TPG file: " + path);
  TpgInfo info;
  TpgGetInfo(&info);
  std::printf("tpg %d %d %d %d %d prefix %u %u meta %u\n", info.width, info.height, info.tileSize, info.across,
              info.down, TEST_TPG_Word(header, TPG_AT_PREFIX), TEST_TPG_Word(header, TPG_AT_PREFIX_LENGTH),
              TEST_TPG_Word(header, TPG_AT_METADATA));
  for (S32 r = 0; r < info.down; r++) {
    for (S32 c = 0; c < info.across; c++) {
      // The table runs row by row: with 5 tiles across, column 2 of row 3 is entry 2 + 3 * 5 = 17.
      const TpgTileEntry& e = gTpgDecomp.table[c + static_cast<size_t>(r) * info.across];
      std::printf("tile %d %d %u %u %u %u %u %u\n", c, r, e.left, e.top, e.width, e.height, e.offset, e.length);
    }
  }
  TpgMetadataSection s;
  // Uses the file that TpgOpen opened, so it has to come before TpgClose. The keys are printed
  // from the section afterwards, which is why it is released last.
  const int result = TpgMetadata_Read(gTpgDecomp.file, &s);
  TpgClose();
  if (result != 0) Fail("metadata " + std::to_string(result));
  for (U32 i = 0; i < s.count; i++) {
    const TpgKey* k = s.keys[i];
    std::printf("key %u %u %u %s\n", k->id, k->elementSize, k->count,
                Hex(TpgKey_Bytes(k), static_cast<size_t>(k->elementSize) * k->count).c_str());
  }
  TpgMetadata_ReleaseMetadataSection(&s);
}

// Reads the metadata section, changes it in memory and writes it back to the same file. The
// returned code is that of the first step that did not give 0, and the write is skipped after such
// a step.
int TpgMeta(const std::vector<std::string>& a) {
  const std::string host = Host(a[2]);
  // Opens for update: the file must exist already and its contents are kept.
  FILE* f = std::fopen(host.c_str(), "r+b");
  if (f == nullptr) Fail("cannot open " + a[2]);
  TpgMetadataSection s;
  int result = TpgMetadata_Read(f, &s);
  if (result == 0) {
    if (a[3] == "add" && a.size() == 8) {
      const std::vector<U8> value = Unhex(a[7]);
      const S64 size = Int(a[5]), count = Int(a[6]);
      // AddValue gets a bare pointer, so SIZE times COUNT must match the bytes held: size 2 and
      // count 3 need 12 hex digits. Negatives are refused before the casts, and two values below
      // 2^31 cannot overflow the 64-bit product.
      if (size < 0 || count < 0 || static_cast<U64>(size) * static_cast<U64>(count) != value.size()) {
        // Fail leaves the function by an exception, so the section and the file are given back
        // first.
        TpgMetadata_ReleaseMetadataSection(&s);
        std::fclose(f);
        Fail("value is not SIZE x COUNT bytes");
      }
      result = TpgMetadata_AddValue(&s, static_cast<U32>(Int(a[4])), static_cast<U32>(size), static_cast<U32>(count),
                                    value.data());
    } else if (a[3] == "remove" && a.size() == 5) {
      result = TpgMetadata_RemoveValue(&s, static_cast<U32>(Int(a[4])));
    } else {
      TpgMetadata_ReleaseMetadataSection(&s);
      std::fclose(f);
      Fail("usage: tpg meta PATH add ID SIZE COUNT HEX | tpg meta PATH remove ID");
    }
    if (result == 0) result = TpgMetadata_Write(f, &s);
  }
  TpgMetadata_ReleaseMetadataSection(&s);
  std::fclose(f);
  return result;
}

// Blocks lent to the toolkit's tile cache by resize. They are kept to the end of the run, since
// the toolkit receives only a raw pointer; growing the outer vector moves the inner vectors but
// not their memory.
std::vector<std::vector<U8>> s_cacheMemory;

// Runs one command. The words must not be empty, which main ensures. Answers are printed after the
// work and any saving, so a failed save gives an error line in place of the normal answer.
void Run(const std::vector<std::string>& a) {
  const std::string& c = a[0];
  // The count includes the command word itself.
  auto need = [&](size_t n) {
    if (a.size() != n) Fail("usage of " + c);
  };
  if (c == "info") {
    need(2);
    ImageInfo info{};
    const int result = iitGetImageInfo(Host(a[1]).c_str(), &info);
    if (result != 0) std::printf("info %d\n", result);
    else std::printf("info %d %d %d\n", info.width, info.height, info.depth);
  } else if (c == "fill") {
    need(2);
    char* end = nullptr;
    const unsigned long v = std::strtoul(a[1].c_str(), &end, 16);
    if (a[1].empty() || *end != '\0') Fail("bad hex " + a[1]);
    s_fill = static_cast<U32>(v);
    std::printf("fill\n");
  } else if (c == "method") {
    need(2);
    std::printf("method %d\n", iitSetInterpolationMethod(Method(a[1])));
  } else if (c == "threshold") {
    need(2);
    std::printf("threshold %.7g\n", static_cast<double>(iitSetResamplingThreshold(Float(a[1]))));
  } else if (c == "read") {
    // Command, path, eight rectangle numbers and W H DEPTH make 13 words; a fourteenth names the
    // output. In v, 0 to 3 are the source rectangle, 4 to 7 the target rectangle and 8 to 10 the
    // target image.
    if (a.size() != 13 && a.size() != 14) Fail("usage: read PATH SL ST SW SH TL TT TW TH W H DEPTH [OUT]");
    S64 v[11];
    for (int i = 0; i < 11; i++) v[i] = Int(a[2 + i]);
    Picture t = Blank(v[8], v[9], v[10]);
    ItlImage image = t.image();
    const ItlRect s{static_cast<S32>(v[0]), static_cast<S32>(v[1]), static_cast<S32>(v[2]), static_cast<S32>(v[3])};
    const ItlRect d{static_cast<S32>(v[4]), static_cast<S32>(v[5]), static_cast<S32>(v[6]), static_cast<S32>(v[7])};
    const int result = iitReadImage(Host(a[1]).c_str(), &image, &s, &d);
    // The target is saved whatever the result code, so the effect of a refused or partial read can
    // be seen too.
    if (a.size() == 14) Save(t, a[13]);
    std::printf("read %d factor %d cache %d decoded %d hits %d\n", result, gIITReadStats.factor,
                gIITReadStats.cacheTileSize, gIITReadStats.decoded, gIITReadStats.hits);
  } else if (c == "copy") {
    // The numbers are laid out as for read but start one word later, after OUT, and METHOD is the
    // last word. The source takes its depth from its file and the target from the command, so the
    // two may differ.
    need(15);
    Picture in = Load(a[1]);
    S64 v[11];
    for (int i = 0; i < 11; i++) v[i] = Int(a[3 + i]);
    Picture t = Blank(v[8], v[9], v[10]);
    ItlImage si = in.image(), ti = t.image();
    const ItlRect s{static_cast<S32>(v[0]), static_cast<S32>(v[1]), static_cast<S32>(v[2]), static_cast<S32>(v[3])};
    const ItlRect d{static_cast<S32>(v[4]), static_cast<S32>(v[5]), static_cast<S32>(v[6]), static_cast<S32>(v[7])};
    const int result = itlCopyImage(&si, &ti, &s, &d, Method(a[14]));
    Save(t, a[2]);
    std::printf("copy %d\n", result);
  } else if (c == "rotate" || c == "transform") {
    const bool rotate = c == "rotate";
    need(rotate ? 12 : 15);
    Picture in = Load(a[1]);
    const S64 scx = Int(a[3]), scy = Int(a[4]), tcx = Int(a[5]), tcy = Int(a[6]);
    // The words up to TCY are shared. ANGLE is one word and the matrix four, which moves W H DEPTH
    // from word 8 to word 11 and METHOD from 11 to 14.
    const size_t at = rotate ? 8 : 11;
    Picture t = Blank(Int(a[at]), Int(a[at + 1]), Int(a[at + 2]));
    ItlImage si = in.image(), ti = t.image();
    if (rotate) {
      itlRotateImage(&si, &ti, static_cast<S32>(scx), static_cast<S32>(scy), static_cast<S32>(tcx),
                     static_cast<S32>(tcy), Float(a[7]), Method(a[11]));
    } else {
      const float m[4] = {Float(a[7]), Float(a[8]), Float(a[9]), Float(a[10])};
      itlTransformImage(&si, &ti, static_cast<S32>(scx), static_cast<S32>(scy), static_cast<S32>(tcx),
                        static_cast<S32>(tcy), m, Method(a[14]));
    }
    Save(t, a[2]);
    std::printf("%s\n", c.c_str());
  } else if (c == "empty") {
    need(2);
    std::printf("empty %d\n", iitEmptyCache(static_cast<S32>(Int(a[1]))));
  } else if (c == "resize") {
    need(3);
    const S64 size = Int(a[1]), count = Int(a[2]);
    void* memory = nullptr;
    // Memory is allocated only for sizes within these bounds. Other values still go to the
    // toolkit, with a null pointer, so that its own answer is what gets printed.
    if (size > 0 && size <= 4096 && count > 0 && count <= 1000) {
      s_cacheMemory.emplace_back(iitCacheBytes(static_cast<S32>(size), static_cast<S32>(count)));
      memory = s_cacheMemory.back().data();
    }
    std::printf("resize %d\n", iitResizeCache(static_cast<S32>(size), static_cast<S32>(count), memory));
  } else if (c == "tpg" && a.size() >= 2 && a[1] == "write") {
    if (a.size() < 7) Fail("usage: tpg write IN OUT TILE QUALITY none|builtin|file [C,R ...]");
    const Picture in = Load(a[2]);
    TEST_TPG_OPTIONS o;
    const S64 tile = Int(a[4]), quality = Int(a[5]);
    if (tile < 8 || tile > 512 || quality < 1 || quality > 100) Fail("bad tile size or quality");
    o.tileSize = static_cast<U32>(tile);
    o.quality = static_cast<int>(quality);
    if (a[6] == "none") o.prefix = TEST_TPG_PREFIX::None;
    else if (a[6] == "builtin") o.prefix = TEST_TPG_PREFIX::Builtin;
    else if (a[6] == "file") o.prefix = TEST_TPG_PREFIX::File;
    else Fail("bad prefix kind " + a[6]);
    for (size_t i = 7; i < a.size(); i++) {
      // Each further word names a tile to leave empty, split at its first comma: "3,1" is column
      // 3, row 1. In "3,1,2" the rest "1,2" is refused by Int.
      const size_t comma = a[i].find(',');
      if (comma == std::string::npos) Fail("bad tile " + a[i]);
      o.empty.insert({static_cast<U32>(Int(a[i].substr(0, comma))), static_cast<U32>(Int(a[i].substr(comma + 1)))});
    }
    const std::vector<U8> file = TEST_TPG_Write(RgbOf(in), static_cast<U32>(in.w), static_cast<U32>(in.h), o);
    // An empty result means failure. Testing it before the output is opened keeps an existing file
    // from being truncated.
    if (file.empty()) Fail("a tile cannot be compressed");
    std::ofstream f(Host(a[3]), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!f) Fail("cannot write " + a[3]);
    std::printf("tpg wrote %zu\n", file.size());
  } else if (c == "tpg" && a.size() == 3 && a[1] == "dump") {
    TpgDump(a[2]);
  } else if (c == "tpg" && a.size() >= 5 && a[1] == "meta") {
    std::printf("meta %d\n", TpgMeta(a));
  } else if (c == "synth") {
    need(5);
    Save(Synth(Int(a[2]), Int(a[3]), static_cast<U32>(Int(a[4]))), a[1]);
    std::printf("synth\n");
  } else {
    // Also reached by tpg with an unknown subcommand or too few words, such as "tpg dump" without
    // a path.
    Fail("unknown command " + c);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Host paths: the board folder is the host's root.
  setenv("TOLVIN_BOARD", "/", 1);
  std::ifstream script;
  if (argc > 2) {
    std::fprintf(stderr, "usage: imgtool [SCRIPT]\n");
    return 2;
  }
  if (argc == 2) {
    script.open(argv[1]);
    if (!script) {
      std::fprintf(stderr, "imgtool: cannot read %s\n", argv[1]);
      return 2;
    }
  }
  // The cast gives both branches the type std::istream&; without it the conditional would have no
  // common type to bind.
  std::istream& in = argc == 2 ? static_cast<std::istream&>(script) : std::cin;
  T_CHART_3D_vInitImageToolkit();
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> a;
    for (std::string w; words >> w;) a.push_back(w);
    // Blank lines and lines whose first word starts with # get no answer, so a caller that counts
    // answers must not count them.
    if (a.empty() || a[0][0] == '#') continue;
    try {
      Run(a);
    } catch (const Failure& f) {
      // The command may have stopped halfway, so the toolkit's file is closed before the next one
      // runs.
      iitForceFileClose();
      std::printf("error %s\n", f.text.c_str());
    }
    // Output to a pipe is buffered in blocks; flushing after each command lets a program driving
    // the tool read the answer before it sends the next line.
    std::fflush(stdout);
  }
  return 0;
}
