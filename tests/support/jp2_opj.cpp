/*
 * Makes JPEG 2000 fixtures by running opj_compress on synthetic images, and reads back what the
 * OpenJPEG tools say about them. Two matrices list the cases; TEST_JP2_Compress turns a case into
 * a file kept in the fixture folder under a name that hashes its input and options, so later runs
 * reuse it. The dump parser and the PGX reader supply the structure and samples to compare with.
 * Failures come back as false or an empty string with the reason in *error, which must point to a
 * string.
 */
#include "support/jp2_opj.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "support/child_process.h"

namespace {

// FNV-1a, 64 bits.
U64 s_hash(const std::string& text, U64 hash = 1469598103934665603ull) {
  // The loop variable is unsigned so that bytes from 0x80 up are not sign-extended into the upper
  // bits of the hash.
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string s_hex(U64 value) {
  // Sixteen digits and the terminator; zero padding keeps the names equally long.
  char text[17];
  snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

bool s_makeFolder(const std::string& folder) {
  // Creates the parents first: "/tmp/a/b" tries "/tmp", "/tmp/a", then the whole path once no
  // slash is left. The search starts at 1 to pass over a leading slash.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string prefix = folder.substr(0, slash);
    // A folder that exists is fine, which also covers another process creating it at the same
    // moment.
    if (!prefix.empty() && mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

bool s_exists(const std::string& path) {
  struct stat st;
  // An empty file counts as absent, so a zero-length leftover is made again instead of being used
  // as a fixture.
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Writes through a temporary name and renames, so that test programs running side by side
// never see half a file.
bool s_writeAtomically(const std::string& path, const std::string& bytes) {
  // The process id keeps parallel writers apart, and staying in the same folder keeps the rename
  // within one file system, where it is atomic.
  std::string temporary = path + ".tmp" + std::to_string(getpid());
  if (!TEST_JP2_WriteFile(temporary, bytes)) return false;
  return rename(temporary.c_str(), path.c_str()) == 0;
}

TEST_JP2_ImageSpec s_image(U32 width, U32 height, U32 components, U32 depth = 8, bool isSigned = false,
                           std::vector<std::pair<U32, U32>> subsampling = {}, U32 seed = 1) {
  TEST_JP2_ImageSpec spec;
  spec.width = width;
  spec.height = height;
  spec.components = components;
  spec.depth = depth;
  spec.is_signed = isSigned;
  spec.subsampling = std::move(subsampling);
  spec.seed = seed;
  return spec;
}

// Reads "name=value" (value decimal, 0x hexadecimal or 2^n) after name in line.
bool s_field(const std::string& line, const std::string& name, U32* value) {
  // This is a plain substring match: "x0" is also found in "tx0=8". The parser therefore has to
  // know its section before it asks for a short name.
  size_t at = line.find(name + "=");
  if (at == std::string::npos) return false;
  const char* p = line.c_str() + at + name.size() + 1;
  // "2^6" gives 64; strtoul alone would stop at the caret and return 2. Other values are parsed
  // with base 0, which takes both decimal and 0x forms.
  if (p[0] == '2' && p[1] == '^') {
    *value = 1u << strtoul(p + 2, nullptr, 10);
    return true;
  }
  *value = static_cast<U32>(strtoul(p, nullptr, 0));
  return true;
}

// "(a,b) (c,d) ..." after the '=' of line.
std::vector<std::pair<U32, U32>> s_pairs(const std::string& line) {
  std::vector<std::pair<U32, U32>> pairs;
  // Starting at the '=' keeps a parenthesis in the label before it from being read as a pair. A
  // line without '=' gives an empty list.
  size_t at = line.find('=');
  while (at != std::string::npos && (at = line.find('(', at)) != std::string::npos) {
    char* end = nullptr;
    U32 a = static_cast<U32>(strtoul(line.c_str() + at + 1, &end, 10));
    // The first strtoul stops at the comma, and end + 1 steps over it.
    U32 b = static_cast<U32>(strtoul(end + 1, &end, 10));
    pairs.emplace_back(a, b);
    // Goes on behind the second number, so the next '(' found opens the next pair: "=(7,7) (6,6)"
    // gives two pairs.
    at = static_cast<size_t>(end - line.c_str());
  }
  return pairs;
}

}  // namespace

std::vector<TEST_JP2_Case> TEST_JP2_Matrix(void) {
  const TEST_JP2_ImageSpec grey = s_image(64, 48, 1);
  const TEST_JP2_ImageSpec rgb = s_image(64, 48, 3, 8, false, {}, 2);
  // Each entry is a name, an image, the opj_compress options and the extension, which selects a
  // raw codestream (j2k) or a JP2 file. The name becomes part of the fixture's file name, so it
  // must not contain a slash.
  std::vector<TEST_JP2_Case> m = {
      {"grey-default", grey, {}, "j2k"},
      {"rgb-default", rgb, {}, "jp2"},
      {"rgb-tiles", rgb, {"-t", "32,32", "-n", "5"}, "j2k"},
      {"prog-lrcp", rgb, {"-t", "32,32", "-n", "4", "-p", "LRCP", "-r", "40,10,1"}, "j2k"},
      {"prog-rlcp", rgb, {"-t", "32,32", "-n", "4", "-p", "RLCP", "-r", "40,10,1"}, "jp2"},
      {"prog-rpcl", rgb, {"-t", "32,32", "-n", "4", "-p", "RPCL", "-r", "40,10,1"}, "j2k"},
      {"prog-pcrl", rgb, {"-t", "32,32", "-n", "4", "-p", "PCRL", "-r", "40,10,1"}, "jp2"},
      {"prog-cprl", rgb, {"-t", "32,32", "-n", "4", "-p", "CPRL", "-r", "40,10,1"}, "j2k"},
      {"sop-eph", rgb, {"-SOP", "-EPH", "-n", "4"}, "jp2"},
      {"irreversible", rgb, {"-I"}, "j2k"},
      {"irreversible-grey", grey, {"-I", "-n", "3", "-GuardBits", "3"}, "jp2"},
      {"tile-parts-r", rgb, {"-t", "32,32", "-n", "3", "-TP", "R", "-r", "20,1"}, "j2k"},
      {"tile-parts-l", rgb, {"-t", "32,32", "-n", "3", "-TP", "L", "-r", "20,1"}, "jp2"},
      {"tile-parts-c", rgb, {"-t", "32,32", "-n", "3", "-TP", "C", "-r", "20,1"}, "j2k"},
      {"precincts", grey, {"-c", "[32,32],[16,16]", "-n", "4"}, "j2k"},
      {"blocks-4x4", grey, {"-b", "4,4", "-n", "3"}, "j2k"},
      {"blocks-16x64", grey, {"-b", "16,64", "-n", "3"}, "jp2"},
      {"blocks-32x8", grey, {"-b", "32,8", "-n", "3"}, "j2k"},
      {"layers", grey, {"-r", "40,20,10,5,1", "-n", "3"}, "j2k"},
      {"subsampled", grey, {"-s", "2,2", "-n", "3"}, "j2k"},
      {"raw-subsampled", s_image(64, 48, 3, 8, false, {{1, 1}, {2, 2}, {2, 2}}, 3), {"-n", "3"}, "jp2"},
      {"rgba", s_image(48, 32, 4, 8, false, {}, 4), {"-n", "3"}, "jp2"},
      {"grey-12", s_image(50, 40, 1, 12, false, {}, 5), {"-n", "4"}, "j2k"},
      {"grey-16", s_image(40, 30, 1, 16, false, {}, 6), {"-n", "3"}, "jp2"},
      {"rgb-12-irreversible", s_image(40, 40, 3, 12, false, {}, 7), {"-I", "-n", "3"}, "jp2"},
      {"signed-8", s_image(40, 30, 3, 8, true, {}, 8), {"-n", "3"}, "j2k"},
      {"signed-16", s_image(32, 32, 1, 16, true, {}, 9), {"-n", "3"}, "jp2"},
      {"offsets", rgb, {"-d", "3,5", "-T", "1,2", "-t", "24,20", "-n", "3"}, "j2k"},
      {"tlm", rgb, {"-t", "32,32", "-n", "3", "-TLM"}, "j2k"},
      {"plt", rgb, {"-t", "32,32", "-n", "3", "-PLT"}, "jp2"},
      {"roi", rgb, {"-ROI", "c=1,U=3", "-n", "3"}, "j2k"},
      {"guard-bits", grey, {"-GuardBits", "1", "-n", "3"}, "j2k"},
      {"comment", grey, {"-C", "hello", "-n", "3"}, "jp2"},
      {"large-tiled", s_image(256, 256, 3, 8, false, {}, 10), {"-t", "64,64", "-n", "4", "-p", "RPCL"}, "j2k"},
  };
  // -M takes a sum of code-block style flags: first each of the six alone, then 63 = 1 + 2 + 4 + 8
  // + 16 + 32 for all together.
  const char* modes[] = {"1", "2", "4", "8", "16", "32", "63"};
  for (const char* mode : modes) m.push_back({std::string("mode-") + mode, grey, {"-M", mode, "-n", "3"}, "j2k"});
  for (int n = 1; n <= 6; n++) {
    // -n counts resolutions, so n of them mean n - 1 wavelet levels; n = 1 has no wavelet at all.
    // Even counts go into JP2 files, odd ones into raw codestreams.
    m.push_back({"resolutions-" + std::to_string(n), grey, {"-n", std::to_string(n)}, n % 2 == 0 ? "jp2" : "j2k"});
  }
  return m;
}

std::vector<TEST_JP2_Case> TEST_JP2_Tier1Matrix(void) {
  const TEST_JP2_ImageSpec grey = s_image(64, 48, 1);
  std::vector<TEST_JP2_Case> m;
  auto add = [&m](const std::string& name, const TEST_JP2_ImageSpec& image, std::vector<std::string> options) {
    // One resolution means no wavelet levels, so the code-blocks hold the samples themselves and
    // tier 1 can be checked without an inverse transform.
    options.insert(options.begin(), {"-n", "1"});
    m.push_back({"nl0-" + name, image, options, "j2k"});
  };
  // After the single flags come sums of them: 3 = 1 + 2, 12 = 4 + 8, 38 = 2 + 4 + 32.
  for (const char* mode : {"0", "1", "2", "4", "8", "16", "32", "63", "3", "5", "12", "34", "40", "17", "38"})
    add(std::string("mode-") + mode, grey, {"-M", mode});
  add("blocks-4x4", grey, {"-b", "4,4"});
  add("blocks-16x64", grey, {"-b", "16,64"});
  add("blocks-64x16", grey, {"-b", "64,16"});
  // 130 x 70 in 64 x 64 blocks gives three columns and two rows, the last column 2 samples wide
  // and the last row 6 high, so cut-off blocks are covered.
  add("blocks-64x64", s_image(130, 70, 1, 8, false, {}, 3), {"-b", "64,64"});
  // opj_compress cannot terminate every pass of 4 x 4 code-blocks: all the other styles there.
  add("blocks-4x4-mode-59", grey, {"-b", "4,4", "-M", "59"});
  // 59 above is 63 without flag 4; these wider blocks carry all six flags.
  add("blocks-8x4-mode-63", grey, {"-b", "8,4", "-M", "63"});
  add("grey-12", s_image(50, 40, 1, 12, false, {}, 5), {});
  add("grey-16", s_image(40, 30, 1, 16, false, {}, 6), {"-M", "63"});
  add("grey-16-bypass", s_image(40, 30, 1, 16, false, {}, 7), {"-M", "1"});
  // opj_compress applies a component transform to three components by default; turning it off
  // keeps each component's code-blocks equal to its own samples.
  add("signed-8", s_image(40, 30, 3, 8, true, {}, 8), {"-mct", "0"});
  add("signed-16", s_image(32, 32, 1, 16, true, {}, 9), {"-M", "5"});
  add("rgb", s_image(64, 48, 3, 8, false, {}, 2), {"-mct", "0"});
  add("rgba-12", s_image(24, 20, 4, 12, false, {}, 4), {"-M", "12", "-mct", "0"});
  // -r lists one compression ratio per layer, falling from layer to layer; the closing 1 asks for
  // no further loss, so the last layer completes the image.
  add("layers-2", grey, {"-r", "20,1"});
  add("layers-3", grey, {"-r", "40,10,1", "-M", "4"});
  add("layers-4", grey, {"-r", "80,40,10,1", "-M", "1"});
  add("layers-3-bypass-termall", s_image(64, 48, 3, 8, false, {}, 11), {"-r", "40,10,1", "-M", "5", "-mct", "0"});
  add("roi", grey, {"-ROI", "c=0,U=5"});
  add("tiles", grey, {"-t", "32,16", "-M", "2"});
  // Tier 1 scans in stripes of four rows, so a height of 5 leaves a last stripe of a single row.
  add("height-5", s_image(64, 5, 1, 8, false, {}, 12), {"-M", "8"});
  return m;
}

std::string TEST_JP2_FixtureFolder(void) {
  const char* folder = getenv("TOLVIN_JP2_FIXTURES");
  // An empty variable counts as unset, so fixtures don't land in the root folder.
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp/tolvin-jp2-fixtures";
}

std::string TEST_JP2_Tool(const std::string& name) {
  // "opj_dump" is looked up as TOLVIN_OPJ_DUMP. A value there wins over PATH, and it is returned
  // without a check that the file exists.
  std::string variable = "TOLVIN_" + name;
  // toupper is undefined for negative values, hence the step through unsigned char.
  for (char& c : variable) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  const char* set = getenv(variable.c_str());
  if (set != nullptr && set[0] != '\0') return set;
  const char* path = getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  // The last resort is not checked either, so a missing tool shows up when a caller tries to run
  // it.
  return "/usr/bin/" + name;
}

std::string TEST_JP2_ReadFile(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  // A file that can't be opened and an empty file both give "", so callers can't tell them apart.
  if (file == nullptr) return "";
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  fclose(file);
  return bytes;
}

bool TEST_JP2_WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // result counts too, because buffered bytes may fail to reach a full disk only then.
  return fclose(file) == 0 && written;
}

std::string TEST_JP2_Compress(const TEST_JP2_Case& c, std::string* error) {
  TEST_JP2_Image image = TEST_JP2_MakeImage(c.image);
  std::string input = TEST_JP2_EncodePnm(image);
  std::vector<std::string> options = c.options;
  std::string inputExtension = c.image.components == 1 ? "pgm" : "ppm";
  // Signed, sub-sampled or four-component images have no PNM form. Raw data has no header, so the
  // -F option must describe its layout.
  if (input.empty()) {
    input = TEST_JP2_EncodeRaw(image);
    inputExtension = "raw";
    options.insert(options.begin(), {"-F", TEST_JP2_RawFormat(image)});
  }
  // The key covers the samples, the extension and the options, including the raw layout, so
  // changing a case makes a new file. The line breaks keep options "ab" and "a", "b" apart. The
  // version of opj_compress is not part of it: after changing the tool, clear the folder to get
  // new files.
  std::string key = input + "\n" + c.extension;
  for (const std::string& o : options) key += "\n" + o;
  std::string folder = TEST_JP2_FixtureFolder();
  std::string base = folder + "/" + c.name + "-" + s_hex(s_hash(key));
  std::string output = base + "." + c.extension;
  // A fixture made earlier is returned without running the tool, so a filled folder works even
  // where opj_compress is not installed.
  if (s_exists(output)) return output;
  if (!s_makeFolder(folder)) {
    *error = "cannot create " + folder;
    return "";
  }
  std::string source = base + "." + inputExtension;
  // Cases with the same key share this source file; it stays in the folder next to the output.
  if (!s_exists(source) && !s_writeAtomically(source, input)) {
    *error = "cannot write " + source;
    return "";
  }
  // The extension has to stay last because opj_compress picks the output format by it.
  std::string temporary = base + ".tmp" + std::to_string(getpid()) + "." + c.extension;
  std::vector<std::string> argv = {TEST_JP2_Tool("opj_compress"), "-i", source, "-o", temporary};
  argv.insert(argv.end(), options.begin(), options.end());
  ChildResult run = TEST_RunProgram(argv, {}, 60000);
  // Exit status 0 is not enough: the output must also exist and not be empty.
  if (run.status != 0 || !s_exists(temporary)) {
    *error = "opj_compress failed for " + c.name + ": " + run.out + run.err;
    unlink(temporary.c_str());
    return "";
  }
  // The final name appears only with complete contents, so the early return above can rely on
  // whatever it finds there.
  if (rename(temporary.c_str(), output.c_str()) != 0) {
    *error = "cannot rename " + temporary;
    return "";
  }
  return output;
}

bool TEST_JP2_OpjDump(const std::string& path, TEST_JP2_Dump* dump, std::string* error) {
  ChildResult run = TEST_RunProgram({TEST_JP2_Tool("opj_dump"), "-i", path}, {}, 60000);
  if (run.status != 0) {
    *error = "opj_dump failed on " + path + ": " + run.err;
    return false;
  }
  *dump = TEST_JP2_Dump{};
  // The text is read line by line, with section recording which block the current line belongs to.
  // Closing braces are not tracked: a section lasts until the next heading.
  enum Section { NONE, IMAGE, IMAGE_COMPONENT, CODESTREAM, TILE, TILE_COMPONENT, INDEX, MARKERS } section = NONE;
  for (const std::string& line : TEST_Lines(run.out)) {
    // Headings are tested before fields, so they end whatever section was open, and a heading line
    // is not searched for fields.
    if (line.find("Image info {") != std::string::npos)
      section = IMAGE;
    else if (line.find("Codestream info from main header") != std::string::npos)
      section = CODESTREAM;
    else if (line.find("Codestream index from main header") != std::string::npos)
      section = INDEX;
    else if (line.find("Marker list") != std::string::npos)
      section = MARKERS;
    else if (line.find("default tile {") != std::string::npos)
      section = TILE;
    else if (section == IMAGE || section == IMAGE_COMPONENT) {
      if (line.find("component ") != std::string::npos && line.find('{') != std::string::npos) {
        // Added before the section changes, so back() below has an element to refer to. From here
        // on the image's own x0 to y1 are no longer read.
        dump->components.emplace_back();
        section = IMAGE_COMPONENT;
      }
      U32 v = 0;
      if (section == IMAGE) {
        // Separate tests rather than an else chain, as one line may hold several fields, such as
        // x0 and y0.
        if (s_field(line, "x0", &v)) dump->x0 = v;
        if (s_field(line, "y0", &v)) dump->y0 = v;
        if (s_field(line, "x1", &v)) dump->x1 = v;
        if (s_field(line, "y1", &v)) dump->y1 = v;
      } else {
        TEST_JP2_Dump::Component& c = dump->components.back();
        if (s_field(line, "dx", &v)) c.dx = v;
        if (s_field(line, "dy", &v)) c.dy = v;
        if (s_field(line, "prec", &v)) c.prec = v;
        if (s_field(line, "sgnd", &v)) c.sgnd = v;
      }
    } else if (section == CODESTREAM) {
      U32 v = 0;
      if (s_field(line, "tx0", &v)) dump->tx0 = v;
      if (s_field(line, "ty0", &v)) dump->ty0 = v;
      if (s_field(line, "tdx", &v)) dump->tdx = v;
      if (s_field(line, "tdy", &v)) dump->tdy = v;
      if (s_field(line, "tw", &v)) dump->tw = v;
      if (s_field(line, "th", &v)) dump->th = v;
    } else if (section == TILE || section == TILE_COMPONENT) {
      if (line.find("comp ") != std::string::npos && line.find('{') != std::string::npos) {
        dump->tile_components.emplace_back();
        section = TILE_COMPONENT;
        // The opening line carries no fields of its own; the values follow on the next lines.
        continue;
      }
      U32 v = 0;
      if (section == TILE) {
        if (s_field(line, "csty", &v)) dump->csty = v;
        if (s_field(line, "prg", &v)) dump->prg = v;
        if (s_field(line, "numlayers", &v)) dump->numlayers = v;
        if (s_field(line, "mct", &v)) dump->mct = v;
        continue;
      }
      TEST_JP2_Dump::TileComponent& tc = dump->tile_components.back();
      // Matches the spelling opj_dump prints; correcting it here would leave the precincts empty.
      // Unlike the sections above, this chain takes one field per line and stops at the first
      // match.
      if (line.find("preccintsize") != std::string::npos)
        tc.precincts = s_pairs(line);
      else if (line.find("stepsizes") != std::string::npos)
        tc.stepsizes = s_pairs(line);
      else if (s_field(line, "numresolutions", &v))
        tc.numresolutions = v;
      else if (s_field(line, "cblkw", &v))
        tc.cblkw = v;
      else if (s_field(line, "cblkh", &v))
        tc.cblkh = v;
      else if (s_field(line, "cblksty", &v))
        tc.cblksty = v;
      else if (s_field(line, "qmfbid", &v))
        tc.qmfbid = v;
      else if (s_field(line, "qntsty", &v))
        tc.qntsty = v;
      else if (s_field(line, "numgbits", &v))
        tc.numgbits = v;
      else if (s_field(line, "roishift", &v))
        tc.roishift = v;
      else if (s_field(line, "csty", &v))
        tc.csty = v;
    } else if (section == INDEX) {
      U32 v = 0;
      if (s_field(line, "Main header start position", &v)) dump->main_header_start = v;
      if (s_field(line, "Main header end position", &v)) dump->main_header_end = v;
    } else if (section == MARKERS) {
      TEST_JP2_Dump::Marker marker;
      // A marker is kept only when type, position and length are all found, so other lines in the
      // list drop out.
      if (s_field(line, "type", &marker.type) && s_field(line, "pos", &marker.pos) &&
          s_field(line, "len", &marker.len)) {
        dump->markers.push_back(marker);
      }
    }
  }
  // Guards against a change in opj_dump's wording: unmatched lines are passed over silently, so
  // without this check a dump full of zeros would look like a result. Image and tile must list
  // equally many components.
  if (dump->components.empty() || dump->tile_components.size() != dump->components.size() || dump->tw == 0) {
    *error = "cannot read opj_dump's account of " + path + ":\n" + run.out;
    return false;
  }
  return true;
}

bool TEST_JP2_OpjDecompress(const std::string& input, const std::string& output,
                            const std::vector<std::string>& options, std::string* error) {
  std::vector<std::string> argv = {TEST_JP2_Tool("opj_decompress"), "-i", input, "-o", output};
  argv.insert(argv.end(), options.begin(), options.end());
  ChildResult run = TEST_RunProgram(argv, {}, 60000);
  // PGX output goes into one file per component, OUT_<n>.pgx.
  size_t dot = output.rfind('.');
  // For "out.pgx" the first component's file is "out_0.pgx"; either name is accepted as proof of
  // output.
  std::string first = dot == std::string::npos ? output : output.substr(0, dot) + "_0" + output.substr(dot);
  if (run.status != 0 || !(s_exists(output) || s_exists(first))) {
    *error = "opj_decompress failed on " + input + ": " + run.out + run.err;
    return false;
  }
  return true;
}

bool TEST_JP2_ReadPgx(const std::string& path, TEST_JP2_Pgx* pgx, std::string* error) {
  std::string bytes = TEST_JP2_ReadFile(path);
  size_t end = bytes.find('\n');
  // ML says the most significant byte comes first, which the sample loop relies on; files in the
  // other byte order are refused.
  if (bytes.compare(0, 5, "PG ML") != 0 || end == std::string::npos) {
    *error = "not a PGX file: " + path;
    return false;
  }
  *pgx = TEST_JP2_Pgx{};
  // Expects the sign as a word of its own: "+ 8 64 48" is unsigned, 8 bits deep, 64 wide and 48
  // high.
  std::stringstream header(bytes.substr(5, end - 5));
  std::string sign;
  header >> sign >> pgx->depth >> pgx->width >> pgx->height;
  pgx->is_signed = sign == "-";
  // Samples take whole bytes of size 1, 2 or 4, so a depth of 12 is read as two bytes.
  U32 size = pgx->depth <= 8 ? 1 : pgx->depth <= 16 ? 2 : 4;
  size_t count = static_cast<size_t>(pgx->width) * pgx->height;
  // The length is checked before a sample is read, so the loop below stays inside bytes. Extra
  // data at the end is ignored.
  if (header.fail() || pgx->depth == 0 || pgx->depth > 32 || bytes.size() - end - 1 < count * size) {
    *error = "malformed PGX file: " + path;
    return false;
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + end + 1;
  for (size_t i = 0; i < count; i++, p += size) {
    U32 v = 0;
    for (U32 b = 0; b < size; b++) v = (v << 8) | p[b];
    S64 value = v;
    // Sign-extends by hand: the single byte 0xFF is 255 - 256 = -1. Four-byte samples need no step
    // here, as the cast to S32 gives them their sign.
    if (pgx->is_signed && size < 4 && (v >> (8 * size - 1)) != 0) value -= S64{1} << (8 * size);
    pgx->samples.push_back(static_cast<S32>(value));
  }
  return true;
}
