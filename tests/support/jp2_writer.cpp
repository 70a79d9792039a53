/*
 * Builds JP2 files and JPEG 2000 codestreams as byte strings, from big-endian integers up through
 * boxes and marker segments to whole files. The plain builders work out their length fields, while
 * the raw ones write the length they are given, so that a test can make it disagree with the
 * contents. TEST_JP2_Codestream joins main header and tile-parts, and TEST_JP2_Wrap puts a
 * codestream into boxes, reading the image size back from its SIZ segment. Field values go in as
 * given, so keeping segments consistent with each other is up to the caller.
 */
#include "support/jp2_writer.h"

#include <cstring>

// The mask lets the wider writers pass shifted values as they are, and it drops what does not fit:
// TEST_JP2_Be16(0x12345) writes 23 45.
std::string TEST_JP2_Be8(U32 value) { return std::string(1, static_cast<char>(value & 0xFF)); }

std::string TEST_JP2_Be16(U32 value) { return TEST_JP2_Be8(value >> 8) + TEST_JP2_Be8(value); }

std::string TEST_JP2_Be32(U32 value) { return TEST_JP2_Be16(value >> 16) + TEST_JP2_Be16(value); }

// Takes exactly four characters, so shorter type names must be filled up with spaces, as in "jP
// ".
static std::string s_type(const char* type) { return std::string(type, 4); }

std::string TEST_JP2_Box(const char* type, const std::string& contents) {
  // The length counts the 8 bytes of length and type: 4 bytes of contents give 12.
  return TEST_JP2_RawBox(static_cast<U32>(8 + contents.size()), type, contents);
}

std::string TEST_JP2_LongBox(const char* type, const std::string& contents) {
  // Here the header is 16 bytes: the 4-byte length, the type and the 8-byte length.
  return TEST_JP2_RawLongBox(16 + contents.size(), type, contents);
}

std::string TEST_JP2_RawBox(U32 lbox, const char* type, const std::string& contents) {
  return TEST_JP2_Be32(lbox) + s_type(type) + contents;
}

std::string TEST_JP2_RawLongBox(U64 xlbox, const char* type, const std::string& contents) {
  // A length of 1 announces that the real one follows the type in 8 bytes.
  return TEST_JP2_Be32(1) + s_type(type) + TEST_JP2_Be32(static_cast<U32>(xlbox >> 32)) +
         TEST_JP2_Be32(static_cast<U32>(xlbox)) + contents;
}

std::string TEST_JP2_Signature(void) { return TEST_JP2_Box("jP  ", "\x0D\x0A\x87\x0A"); }

std::string TEST_JP2_Ftyp(const char* brand, const std::vector<const char*>& compatible) {
  // The zero between the brand and the compatibility list is the minor version.
  std::string contents = s_type(brand) + TEST_JP2_Be32(0);
  for (const char* c : compatible) contents += s_type(c);
  return TEST_JP2_Box("ftyp", contents);
}

std::string TEST_JP2_Ihdr(U32 height, U32 width, U16 components, U8 bpc) {
  // HEIGHT, WIDTH, NC, BPC, C (7: wavelet), UnkC, IPR.
  return TEST_JP2_Box("ihdr", TEST_JP2_Be32(height) + TEST_JP2_Be32(width) + TEST_JP2_Be16(components) +
                                  TEST_JP2_Be8(bpc) + TEST_JP2_Be8(7) + TEST_JP2_Be8(0) + TEST_JP2_Be8(0));
}

std::string TEST_JP2_ColrEnum(U8 precedence, U8 approximation, U32 enumcs, const std::string& extra) {
  return TEST_JP2_Box(
      "colr", TEST_JP2_Be8(1) + TEST_JP2_Be8(precedence) + TEST_JP2_Be8(approximation) + TEST_JP2_Be32(enumcs) + extra);
}

std::string TEST_JP2_ColrIcc(U8 precedence, U8 approximation, const std::string& profile, U8 method) {
  return TEST_JP2_Box("colr", TEST_JP2_Be8(method) + TEST_JP2_Be8(precedence) + TEST_JP2_Be8(approximation) + profile);
}

std::string TEST_JP2_Pclr(const std::vector<U8>& bi, const std::vector<std::vector<U32>>& entries) {
  std::string contents = TEST_JP2_Be16(static_cast<U32>(entries.size())) + TEST_JP2_Be8(static_cast<U32>(bi.size()));
  for (U8 b : bi) contents += TEST_JP2_Be8(b);
  for (const std::vector<U32>& entry : entries) {
    // An entry with fewer values than columns is written short, and surplus values are left out.
    for (size_t i = 0; i < bi.size() && i < entry.size(); i++) {
      // The low 7 bits hold the depth minus 1 and the top bit the sign. A value of 7 takes one
      // byte per entry, 11 means 12 bits and takes two.
      U32 bytes = ((bi[i] & 0x7Fu) + 1 + 7) / 8;
      for (U32 k = bytes; k > 0; k--) contents += TEST_JP2_Be8(entry[i] >> (8 * (k - 1)));
    }
  }
  return TEST_JP2_Box("pclr", contents);
}

std::string TEST_JP2_Cmap(const std::vector<std::array<U32, 3>>& entries) {
  std::string contents;
  for (const auto& e : entries) contents += TEST_JP2_Be16(e[0]) + TEST_JP2_Be8(e[1]) + TEST_JP2_Be8(e[2]);
  return TEST_JP2_Box("cmap", contents);
}

std::string TEST_JP2_Cdef(const std::vector<std::array<U32, 3>>& entries) {
  // Unlike cmap, this box starts with a count of its entries.
  std::string contents = TEST_JP2_Be16(static_cast<U32>(entries.size()));
  for (const auto& e : entries) contents += TEST_JP2_Be16(e[0]) + TEST_JP2_Be16(e[1]) + TEST_JP2_Be16(e[2]);
  return TEST_JP2_Box("cdef", contents);
}

std::string TEST_JP2_ResolutionBox(const char* type, U16 vrn, U16 vrd, S8 vre, U16 hrn, U16 hrd, S8 hre) {
  // Both exponents come after the two fractions in the box, unlike the order of the parameters.
  // They are signed bytes, so -1 is written as FF.
  return TEST_JP2_Box(type, TEST_JP2_Be16(vrn) + TEST_JP2_Be16(vrd) + TEST_JP2_Be16(hrn) + TEST_JP2_Be16(hrd) +
                                TEST_JP2_Be8(static_cast<U8>(vre)) + TEST_JP2_Be8(static_cast<U8>(hre)));
}

static U32 s_read32(const std::string& bytes, size_t at) {
  // Reading 0 past the end lets TEST_JP2_Wrap take truncated or empty codestreams.
  if (at + 4 > bytes.size()) return 0;
  const U8* p = reinterpret_cast<const U8*>(bytes.data()) + at;
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}

std::string TEST_JP2_Wrap(const std::string& codestream, const TEST_JP2_FileParts& parts) {
  std::string header;
  // Without image_header the jp2h box holds header_boxes alone, so a test can leave out the ihdr
  // box or supply its own.
  if (parts.image_header) {
    // SIZ follows SOC: Xsiz at 8, Ysiz at 12, XOsiz at 16, YOsiz at 20, Csiz at 40, Ssiz at 42.
    U32 width = s_read32(codestream, 8) - s_read32(codestream, 16);
    U32 height = s_read32(codestream, 12) - s_read32(codestream, 20);
    U16 components = codestream.size() > 42
                         ? static_cast<U16>((static_cast<U8>(codestream[40]) << 8) | static_cast<U8>(codestream[41]))
                         : 0;
    // The depth of the first component stands for all of them; a codestream too short to hold it
    // gives 7, that is 8 bits.
    U8 bpc = codestream.size() > 42 ? static_cast<U8>(codestream[42]) : 7;
    header = TEST_JP2_Ihdr(height, width, components, bpc);
  }
  return TEST_JP2_Signature() + TEST_JP2_Ftyp("jp2 ", {"jp2 "}) + TEST_JP2_Box("jp2h", header + parts.header_boxes) +
         parts.before + TEST_JP2_Box("jp2c", codestream) + parts.after;
}

std::string TEST_JP2_Marker(U16 marker) { return TEST_JP2_Be16(marker); }

std::string TEST_JP2_Segment(U16 marker, const std::string& body) {
  // The length counts its own two bytes but not the marker: a body of 3 bytes gives 5. It has 16
  // bits, so a body may hold at most 65533 bytes.
  return TEST_JP2_RawSegment(marker, static_cast<U16>(2 + body.size()), body);
}

std::string TEST_JP2_RawSegment(U16 marker, U16 length, const std::string& body) {
  return TEST_JP2_Be16(marker) + TEST_JP2_Be16(length) + body;
}

std::string TEST_JP2_SIZ(const TEST_JP2_Siz& siz) {
  std::string body = TEST_JP2_Be16(siz.rsiz) + TEST_JP2_Be32(siz.xsiz) + TEST_JP2_Be32(siz.ysiz) +
                     TEST_JP2_Be32(siz.xosiz) + TEST_JP2_Be32(siz.yosiz) + TEST_JP2_Be32(siz.xtsiz) +
                     TEST_JP2_Be32(siz.ytsiz) + TEST_JP2_Be32(siz.xtosiz) + TEST_JP2_Be32(siz.ytosiz) +
                     TEST_JP2_Be16(static_cast<U32>(siz.components.size()));
  // Each triple is depth minus 1 (with the sign in the top bit), then horizontal and vertical
  // subsampling; {7, 1, 1} is unsigned 8-bit at full resolution.
  for (const auto& c : siz.components) body += TEST_JP2_Be8(c[0]) + TEST_JP2_Be8(c[1]) + TEST_JP2_Be8(c[2]);
  return TEST_JP2_Segment(0xFF51, body);
}

// The five bytes that COD and COC have in common. The code-block sizes are exponents minus 2, so 4
// stands for 64.
static std::string s_codingStyle(U8 levels, U8 xcb, U8 ycb, U8 style, U8 transform) {
  return TEST_JP2_Be8(levels) + TEST_JP2_Be8(xcb) + TEST_JP2_Be8(ycb) + TEST_JP2_Be8(style) + TEST_JP2_Be8(transform);
}

std::string TEST_JP2_COD(U8 scod, U8 progression, U16 layers, U8 mct, U8 levels, U8 xcb, U8 ycb, U8 style, U8 transform,
                         const std::string& precincts) {
  // The precinct bytes are appended as they come. When bit 0 of scod is set there must be one per
  // resolution, levels + 1 in all.
  return TEST_JP2_Segment(0xFF52, TEST_JP2_Be8(scod) + TEST_JP2_Be8(progression) + TEST_JP2_Be16(layers) +
                                      TEST_JP2_Be8(mct) + s_codingStyle(levels, xcb, ycb, style, transform) +
                                      precincts);
}

std::string TEST_JP2_COC(U16 component, bool two_byte, U8 scoc, U8 levels, U8 xcb, U8 ycb, U8 style, U8 transform,
                         const std::string& precincts) {
  // The width of the index follows from the component count in SIZ, one byte below 257 components
  // and two from there on; the caller must choose to match. The same holds for QCC.
  std::string index = two_byte ? TEST_JP2_Be16(component) : TEST_JP2_Be8(component);
  return TEST_JP2_Segment(0xFF53,
                          index + TEST_JP2_Be8(scoc) + s_codingStyle(levels, xcb, ycb, style, transform) + precincts);
}

std::string TEST_JP2_QCD(U8 sqcd, const std::string& values) {
  return TEST_JP2_Segment(0xFF5C, TEST_JP2_Be8(sqcd) + values);
}

std::string TEST_JP2_QCC(U16 component, bool two_byte, U8 sqcc, const std::string& values) {
  std::string index = two_byte ? TEST_JP2_Be16(component) : TEST_JP2_Be8(component);
  return TEST_JP2_Segment(0xFF5D, index + TEST_JP2_Be8(sqcc) + values);
}

// LRCP order, one layer, 64 x 64 code-blocks and the reversible transform, without SOP or EPH
// markers.
std::string TEST_JP2_PlainCOD(U8 levels, U8 mct) { return TEST_JP2_COD(0, 0, 1, mct, levels, 4, 4, 0, 1); }

std::string TEST_JP2_PlainQCD(U8 levels) {
  std::string values;
  // The exponent sits in the upper five bits: 8 << 3 = 0x40 for LL and 9 << 3 = 0x48 for the rest,
  // so one level gives 40 48 48 48.
  for (U32 i = 0; i < 3u * levels + 1; i++) values += TEST_JP2_Be8((8 + (i > 0 ? 1 : 0)) << 3);
  return TEST_JP2_QCD(0x40, values);  // two guard bits, no quantisation
}

std::string TEST_JP2_SOT(U16 isot, U32 psot, U8 tpsot, U8 tnsot) {
  return TEST_JP2_Segment(0xFF90,
                          TEST_JP2_Be16(isot) + TEST_JP2_Be32(psot) + TEST_JP2_Be8(tpsot) + TEST_JP2_Be8(tnsot));
}

std::string TEST_JP2_Codestream(const TEST_JP2_Siz& siz, const std::string& main_segments,
                                const std::vector<TEST_JP2_TilePart>& tile_parts) {
  std::string out = TEST_JP2_Marker(0xFF4F) + TEST_JP2_SIZ(siz) + main_segments;
  for (const TEST_JP2_TilePart& part : tile_parts) {
    // Psot runs from the SOT marker to the end of the body: 12 bytes of SOT segment with its
    // marker, the header segments, 2 for SOD and the body, so an empty tile-part has 14. A Psot of
    // 0 means up to EOC and therefore fits the last tile-part only.
    U32 psot = static_cast<U32>(12 + part.segments.size() + 2 + part.body.size());
    out += TEST_JP2_SOT(part.tile, part.psot_zero ? 0 : psot, part.tpsot, part.tnsot) + part.segments +
           TEST_JP2_Marker(0xFF93) + part.body;
  }
  return out + TEST_JP2_Marker(0xFFD9);
}

std::string TEST_JP2_SimpleCodestream(U32 width, U32 height, U32 components, U8 levels) {
  TEST_JP2_Siz siz;
  siz.xsiz = width;
  siz.ysiz = height;
  // Tiles as large as the image make exactly one tile, which the single tile-part covers.
  siz.xtsiz = width;
  siz.ytsiz = height;
  for (U32 c = 0; c < components; c++) siz.components.push_back({7, 1, 1});
  return TEST_JP2_Codestream(siz, TEST_JP2_PlainCOD(levels) + TEST_JP2_PlainQCD(levels), {TEST_JP2_TilePart{}});
}

std::string TEST_JP2_IccProfile(const TEST_JP2_Icc& icc) {
  // The size field comes first in the profile but is known last, so everything after it is
  // collected here and the size is put in front at the end.
  std::string body = TEST_JP2_Be32(icc.cmm_type) + TEST_JP2_Be32(icc.version) + TEST_JP2_Be32(icc.device_class) +
                     TEST_JP2_Be32(icc.colour_space) + TEST_JP2_Be32(icc.connection_space);
  for (U16 d : icc.date) body += TEST_JP2_Be16(d);
  body += TEST_JP2_Be32(icc.signature) + TEST_JP2_Be32(icc.platform) + TEST_JP2_Be32(icc.flags) +
          TEST_JP2_Be32(icc.manufacturer) + TEST_JP2_Be32(icc.model) + TEST_JP2_Be32(icc.attributes[0]) +
          TEST_JP2_Be32(icc.attributes[1]) + TEST_JP2_Be32(icc.intent);
  for (U32 v : icc.illuminant) body += TEST_JP2_Be32(v);
  body += TEST_JP2_Be32(icc.creator);
  // Sixteen bytes are read whatever the container holds, so id must have that many.
  body += std::string(reinterpret_cast<const char*>(icc.id.data()), 16);
  body += std::string(28, '\0');  // reserved
  // Without the table its count is left out too, and the profile ends after the header.
  if (icc.tag_table) {
    body += TEST_JP2_Be32(static_cast<U32>(icc.tags.size()));
    for (const auto& t : icc.tags) body += TEST_JP2_Be32(t[0]) + TEST_JP2_Be32(t[1]) + TEST_JP2_Be32(t[2]);
  }
  // The 4 bytes are the size field itself. A length beyond the contents is filled up with zeros; a
  // smaller one has no effect.
  size_t total = 4 + body.size();
  if (icc.length > total) {
    body += std::string(icc.length - total, '\0');
    total = icc.length;
  }
  // A size other than 0 replaces the computed one, so that the declared and the real size can
  // differ.
  return TEST_JP2_Be32(icc.size != 0 ? icc.size : static_cast<U32>(total)) + body;
}

std::vector<std::array<U32, 3>> TEST_JP2_IccRgbTags(void) {
  // The offsets follow from the layout: 128 header bytes, 4 for the count and 6 * 12 for the table
  // make 204. The three curves share the 14 bytes there, and the colorants of 20 bytes each follow
  // from 218 to 278.
  return {{0x72545243, 204, 14}, {0x67545243, 204, 14}, {0x62545243, 204, 14},   // rTRC gTRC bTRC
          {0x7258595A, 218, 20}, {0x6758595A, 238, 20}, {0x6258595A, 258, 20}};  // rXYZ gXYZ bXYZ
}

std::string TEST_JP2_RichCodestream(void) {
  TEST_JP2_Siz siz;
  siz.xsiz = 64;
  siz.ysiz = 64;
  // Tiles of 32 x 32 divide the 64 x 64 image into four.
  siz.xtsiz = 32;
  siz.ytsiz = 32;
  siz.components = {{7, 1, 1}, {7, 1, 1}, {7, 1, 1}};
  // Several segments depend on each other. COD sets the precinct bit and two levels, hence three
  // precinct bytes. The 0x60 in TLM selects two-byte tile numbers and four-byte lengths. PPM holds
  // four records of one byte, one for each tile-part below, so a change in their number has to
  // change both.
  std::string main =
      TEST_JP2_COD(1, 2, 2, 0, 2, 3, 3, 0, 1, "\x55\x66\x77") + TEST_JP2_COC(1, false, 0, 1, 2, 2, 0x08, 0) +
      TEST_JP2_PlainQCD(2) +
      TEST_JP2_QCC(2, false, 0x22,
                   TEST_JP2_Be16(0x4801) + TEST_JP2_Be16(0x5002) + TEST_JP2_Be16(0x5003) + TEST_JP2_Be16(0x5804)) +
      TEST_JP2_Segment(0xFF5E, TEST_JP2_Be8(2) + TEST_JP2_Be8(0) + TEST_JP2_Be8(5)) +
      TEST_JP2_Segment(0xFF5F, TEST_JP2_Be8(0) + TEST_JP2_Be8(0) + TEST_JP2_Be16(2) + TEST_JP2_Be8(3) +
                                   TEST_JP2_Be8(3) + TEST_JP2_Be8(1)) +
      TEST_JP2_Segment(0xFF55, TEST_JP2_Be8(0) + TEST_JP2_Be8(0x60) + TEST_JP2_Be16(0) + TEST_JP2_Be32(100) +
                                   TEST_JP2_Be16(1) + TEST_JP2_Be32(100)) +
      TEST_JP2_Segment(0xFF60, TEST_JP2_Be8(0) + TEST_JP2_Be32(1) + std::string(1, '\0') + TEST_JP2_Be32(1) +
                                   std::string(1, '\0') + TEST_JP2_Be32(1) + std::string(1, '\0') + TEST_JP2_Be32(1) +
                                   std::string(1, '\0')) +
      TEST_JP2_Segment(0xFF64, TEST_JP2_Be16(1) + "made by hand") +
      TEST_JP2_Segment(0xFF64, TEST_JP2_Be16(0) + std::string("\x01\x02\x03", 3));
  std::vector<TEST_JP2_TilePart> parts(4);
  for (U16 t = 0; t < 4; t++) parts[t].tile = t;
  return TEST_JP2_Codestream(siz, main, parts);
}

std::string TEST_JP2_RichFile(void) {
  TEST_JP2_Icc icc;
  icc.tags = TEST_JP2_IccRgbTags();
  // The tag data ends at 278, so 300 covers it; the bytes from 204 on are zeros.
  icc.length = 300;
  std::vector<std::vector<U32>> entries;
  for (U32 i = 0; i < 4; i++) entries.push_back({i * 10, i * 20, i * 30});
  TEST_JP2_FileParts parts;
  // cmap sends component 0 through the three palette columns and passes components 1 and 2 on
  // directly. cdef makes channels 0 to 2 the colours and channel 3 the opacity of the whole image.
  // The capture resolutions agree in value though not in form: 11811 / 3 and 39370 * 10^-1 are
  // both 3937.
  parts.header_boxes = TEST_JP2_ColrIcc(0, 0, TEST_JP2_IccProfile(icc)) + TEST_JP2_Pclr({7, 7, 7}, entries) +
                       TEST_JP2_Cmap({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}, {1, 0, 0}, {2, 0, 0}}) +
                       TEST_JP2_Cdef({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 0}}) +
                       TEST_JP2_Box("res ", TEST_JP2_ResolutionBox("resc", 11811, 3, 0, 39370, 1, -1) +
                                                TEST_JP2_ResolutionBox("resd", 72, 1, 0, 96, 1, 0));
  parts.before = TEST_JP2_Box("xml ", "<before/>") + TEST_JP2_Box("jp2i", "rights");
  // The length is explicit because a uuid box begins with exactly 16 identifier bytes, and the
  // contents follow without a separator.
  std::string iptc(reinterpret_cast<const char*>("\x33\xC7\xA4\xD2\xB8\x1D\x47\x23\xA0\xBA\xF1\xA3\xE0\x97\xAD\x38"),
                   16);
  std::string other(16, '\x11');
  // The count of 2 in ulst must match the identifiers behind it, and the four zero bytes in the
  // url box are its version and flags.
  parts.after = TEST_JP2_Box("uuid", other + "other data") + TEST_JP2_Box("uuid", iptc + "iptc data") +
                TEST_JP2_Box("uinf", TEST_JP2_Box("ulst", TEST_JP2_Be16(2) + other + iptc) +
                                         TEST_JP2_Box("url ", std::string(4, '\0') + "http://example.org/x")) +
                TEST_JP2_Box("xml ", "<after/>");
  return TEST_JP2_Wrap(TEST_JP2_RichCodestream(), parts);
}
