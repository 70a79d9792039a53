#include "support/jp2_fuzz_seeds.h"

#include "support/jp2_opj.h"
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

}  // namespace

std::vector<FuzzSeed> TEST_JP2_FuzzSeeds(std::string* error) {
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
  const char* fromOpj[] = {"grey-default", "rgb-default", "raw-subsampled", "tlm",
                           "offsets",      "prog-cprl",   "signed-16",      "roi"};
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
  }
  return seeds;
}
