// Writes JPEG 2000 boxes and codestream marker segments from hand-stated fields, byte by
// byte in their big-endian layouts, for the decoder's tests and seed corpora. Nothing is
// checked: a test may state any value, sound or not.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/types.h"

// Big-endian fields.
std::string TEST_JP2_Be8(U32 value);
std::string TEST_JP2_Be16(U32 value);
std::string TEST_JP2_Be32(U32 value);

// Boxes. Box: a short header whose LBox covers the contents. LongBox: LBox 1 and an XLBox
// covering the contents. RawBox / RawLongBox: the header as stated, then the contents.
std::string TEST_JP2_Box(const char* type, const std::string& contents);
std::string TEST_JP2_LongBox(const char* type, const std::string& contents);
std::string TEST_JP2_RawBox(U32 lbox, const char* type, const std::string& contents);
std::string TEST_JP2_RawLongBox(U64 xlbox, const char* type, const std::string& contents);

// The 12-byte signature box; a file type box with a brand, minor version 0 and a
// compatibility list.
std::string TEST_JP2_Signature(void);
std::string TEST_JP2_Ftyp(const char* brand, const std::vector<const char*>& compatible);
// JP2 header sub-boxes.
std::string TEST_JP2_Ihdr(U32 height, U32 width, U16 components, U8 bpc);
// An enumerated colour box ("colr"); extra bytes (CIELab parameters) follow EnumCS.
std::string TEST_JP2_ColrEnum(U8 precedence, U8 approximation, U32 enumcs, const std::string& extra = "");
std::string TEST_JP2_ColrIcc(U8 precedence, U8 approximation, const std::string& profile, U8 method = 2);
// A palette: B_i per column, then per entry one value per column in (depth + 7) / 8 bytes.
std::string TEST_JP2_Pclr(const std::vector<U8>& bi, const std::vector<std::vector<U32>>& entries);
// Component mapping entries {CMP, MTYP, PCOL}; channel definition entries {Cn, Typ, Asoc}.
std::string TEST_JP2_Cmap(const std::vector<std::array<U32, 3>>& entries);
std::string TEST_JP2_Cdef(const std::vector<std::array<U32, 3>>& entries);
// A capture ("resc") or display ("resd") resolution box.
std::string TEST_JP2_ResolutionBox(const char* type, U16 vrn, U16 vrd, S8 vre, U16 hrn, U16 hrd, S8 hre);

// A JP2 file around a codestream: signature, file type (brand "jp2 "), a JP2 header of an
// image header box (from the codestream's SIZ) and header_boxes, the boxes before, the
// contiguous codestream box, the boxes after.
struct TEST_JP2_FileParts {
  std::string header_boxes;
  std::string before;
  std::string after;
  bool image_header = true;
};
std::string TEST_JP2_Wrap(const std::string& codestream, const TEST_JP2_FileParts& parts);

// Codestream marker segments: a bare marker, and a segment whose length covers the body.
std::string TEST_JP2_Marker(U16 marker);
std::string TEST_JP2_Segment(U16 marker, const std::string& body);
// The same with a stated length field.
std::string TEST_JP2_RawSegment(U16 marker, U16 length, const std::string& body);

struct TEST_JP2_Siz {
  U16 rsiz = 0;
  U32 xsiz = 0, ysiz = 0, xosiz = 0, yosiz = 0, xtsiz = 0, ytsiz = 0, xtosiz = 0, ytosiz = 0;
  std::vector<std::array<U8, 3>> components;  // Ssiz, XRsiz, YRsiz
};
std::string TEST_JP2_SIZ(const TEST_JP2_Siz& siz);
// COD and COC with their coding-style fields; the precinct bytes follow when given.
std::string TEST_JP2_COD(U8 scod, U8 progression, U16 layers, U8 mct, U8 levels, U8 xcb, U8 ycb, U8 style, U8 transform,
                         const std::string& precincts = "");
std::string TEST_JP2_COC(U16 component, bool two_byte, U8 scoc, U8 levels, U8 xcb, U8 ycb, U8 style, U8 transform,
                         const std::string& precincts = "");
// QCD and QCC: Sqcd then the SPqcd bytes as given.
std::string TEST_JP2_QCD(U8 sqcd, const std::string& values);
std::string TEST_JP2_QCC(U16 component, bool two_byte, U8 sqcc, const std::string& values);
// A sound COD (LRCP, 1 layer, the 5-3 wavelet, 64 x 64 code-blocks) and QCD (no
// quantisation, 3 levels + 1 exponent bytes) for a number of levels.
std::string TEST_JP2_PlainCOD(U8 levels, U8 mct = 0);
std::string TEST_JP2_PlainQCD(U8 levels);
std::string TEST_JP2_SOT(U16 isot, U32 psot, U8 tpsot, U8 tnsot);

// One tile-part: its SOT (Psot covering it unless psot_zero), the header segments, SOD and
// the body.
struct TEST_JP2_TilePart {
  U16 tile = 0;
  std::string segments;
  std::string body = std::string(1, '\0');
  U8 tpsot = 0;
  U8 tnsot = 1;
  bool psot_zero = false;
};
// SOC, SIZ, the main-header segments (COD, QCD, ... as given), the tile-parts and EOC.
std::string TEST_JP2_Codestream(const TEST_JP2_Siz& siz, const std::string& main_segments,
                                const std::vector<TEST_JP2_TilePart>& tile_parts);
// A one-tile greyscale 8-bit codestream of width x height with a plain COD and QCD.
std::string TEST_JP2_SimpleCodestream(U32 width, U32 height, U32 components = 1, U8 levels = 1);

// An ICC profile: the 128-byte header from the fields, then (unless tag_table is false) the
// tag count and 12-byte tag entries, then zero bytes up to length (0: no padding). size 0
// writes the profile's own length into the size field.
struct TEST_JP2_Icc {
  U32 size = 0;
  U32 cmm_type = 0x6C636D73;  // 'lcms'
  U32 version = 0x02100000;
  U32 device_class = 0x73636E72;      // 'scnr'
  U32 colour_space = 0x52474220;      // 'RGB '
  U32 connection_space = 0x58595A20;  // 'XYZ '
  std::array<U16, 6> date = {2015, 6, 30, 14, 5, 9};
  U32 signature = 0x61637370;  // 'acsp'
  U32 platform = 0x4150504C;   // 'APPL'
  U32 flags = 0;
  U32 manufacturer = 0x4E4B4F4E;  // 'NKON'
  U32 model = 0x4D443132;         // 'MD12'
  std::array<U32, 2> attributes = {0, 1};
  U32 intent = 0;
  std::array<U32, 3> illuminant = {0x0000F6D6, 0x00010000, 0x0000D32D};
  U32 creator = 0x746F6C76;  // 'tolv'
  std::array<U8, 16> id = {};
  bool tag_table = true;
  std::vector<std::array<U32, 3>> tags;  // signature, offset, size
  U32 length = 0;
};
std::string TEST_JP2_IccProfile(const TEST_JP2_Icc& icc);
// The six tags of a restricted RGB input profile.
std::vector<std::array<U32, 3>> TEST_JP2_IccRgbTags(void);

// A codestream with every main-header segment the decoder reads: 3 components of 8 bits,
// 2 x 2 tiles of 32 x 32, COD with precincts, COC, QCD, QCC, RGN, POC, PPM, TLM and two
// COM segments, one tile-part per tile.
std::string TEST_JP2_RichCodestream(void);
// A JP2 file around it with every box the decoder reads: an ICC colour box ("colr"), a
// palette with its component mapping, a channel definition, resolution boxes, XML and
// intellectual property boxes before the codestream, UUID (one IPTC), UUID info and XML
// boxes after it.
std::string TEST_JP2_RichFile(void);
