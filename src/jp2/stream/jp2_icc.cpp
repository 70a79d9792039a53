// ICC profile check (the report: jp2_icc_report.cpp).
#include "jp2/stream/jp2_icc.h"

#include "jp2/jp2_decompress.h"

namespace {

constexpr U32 s_sig(const char (&text)[5]) {
  return (static_cast<U32>(static_cast<U8>(text[0])) << 24) | (static_cast<U32>(static_cast<U8>(text[1])) << 16) |
         (static_cast<U32>(static_cast<U8>(text[2])) << 8) | static_cast<U8>(text[3]);
}

U32 s_u32(const U8* p) {
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}

U16 s_u16(const U8* p) { return static_cast<U16>((p[0] << 8) | p[1]); }

struct ColourSpace {
  U32 signature;
  U32 channels;
};

// The colour spaces a profile may describe, with their channel counts.
constexpr ColourSpace s_colourSpaces[] = {
    {s_sig("GRAY"), 1},  {s_sig("2CLR"), 2},  {s_sig("3CLR"), 3},  {s_sig("CMY "), 3},  {s_sig("HLS "), 3},
    {s_sig("HSV "), 3},  {s_sig("Lab "), 3},  {s_sig("Luv "), 3},  {s_sig("RGB "), 3},  {s_sig("XYZ "), 3},
    {s_sig("YCbr"), 3},  {s_sig("Yxy "), 3},  {s_sig("4CLR"), 4},  {s_sig("CMYK"), 4},  {s_sig("5CLR"), 5},
    {s_sig("6CLR"), 6},  {s_sig("7CLR"), 7},  {s_sig("8CLR"), 8},  {s_sig("9CLR"), 9},  {s_sig("ACLR"), 10},
    {s_sig("BCLR"), 11}, {s_sig("CCLR"), 12}, {s_sig("DCLR"), 13}, {s_sig("ECLR"), 14}, {s_sig("FCLR"), 15},
};

constexpr U32 s_headerSize = 128;
constexpr U32 s_tagTable = JP2_ICC_TAG_TABLE;
constexpr U32 s_tagSize = JP2_ICC_TAG_SIZE;


void s_readHeader(JP2_ICC_Header* header, const U8* p) {
  header->size = s_u32(p + 0);
  header->cmm_type = s_u32(p + 4);
  header->version = s_u32(p + 8);
  header->device_class = s_u32(p + 12);
  header->colour_space = s_u32(p + 16);
  header->connection_space = s_u32(p + 20);
  for (U32 i = 0; i < 6; i++) header->date[i] = s_u16(p + 24 + 2 * i);
  header->signature = s_u32(p + 36);
  header->platform = s_u32(p + 40);
  header->flags = s_u32(p + 44);
  header->manufacturer = s_u32(p + 48);
  header->model = s_u32(p + 52);
  header->attributes[0] = s_u32(p + 56);
  header->attributes[1] = s_u32(p + 60);
  header->intent = s_u32(p + 64);
  for (U32 i = 0; i < 3; i++) header->illuminant[i] = s_u32(p + 68 + 4 * i);
  header->creator = s_u32(p + 80);
  for (U32 i = 0; i < 16; i++) header->id[i] = p[84 + i];
}

}  // namespace

bool JP2_ICC_Tag_Table_Fits(const U8* profile, U32 length, U32* count) {
  *count = 0;
  if (length < s_tagTable + 4) return false;
  U32 tags = s_u32(profile + s_tagTable);
  if (static_cast<U64>(s_tagTable) + 4 + static_cast<U64>(s_tagSize) * tags > length) return false;
  *count = tags;
  return true;
}

int JP2_ICC_Check(JP2_ICC_Header* header, const U8* profile, U32 length, U32* restricted, U32* channels) {
  *restricted = 0;
  *channels = 0;
  if (profile == nullptr || length < s_headerSize) return JP2_ERR_ICC;
  s_readHeader(header, profile);
  if (header->size > length) return JP2_ERR_ICC;
  U32 count = 0;
  for (const ColourSpace& space : s_colourSpaces) {
    if (space.signature == header->colour_space) count = space.channels;
  }
  if (count == 0) return JP2_ERR_ICC;
  if (header->connection_space != s_sig("XYZ ") && header->connection_space != s_sig("Lab ")) return JP2_ERR_ICC;
  if (header->signature != s_sig("acsp")) return JP2_ERR_ICC;
  bool grey = header->colour_space == s_sig("GRAY");
  if (header->device_class == s_sig("scnr") && header->connection_space == s_sig("XYZ ") && (grey || count == 3)) {
    U32 tags = 0;
    if (!JP2_ICC_Tag_Table_Fits(profile, length, &tags)) return JP2_ERR_ICC;
    const U32 wanted[6] = {s_sig("rTRC"), s_sig("gTRC"), s_sig("bTRC"), s_sig("rXYZ"), s_sig("gXYZ"), s_sig("bXYZ")};
    bool found[6] = {};
    bool grayCurve = false;
    for (U32 i = 0; i < tags; i++) {
      U32 tag = s_u32(profile + s_tagTable + 4 + s_tagSize * i);
      if (tag == s_sig("kTRC")) grayCurve = true;
      for (int k = 0; k < 6; k++) found[k] = found[k] || tag == wanted[k];
    }
    bool all = true;
    for (bool f : found) all = all && f;
    *restricted = (grey ? grayCurve : all) ? 1 : 0;
  }
  *channels = count;
  return JP2_OK;
}

int JP2_General_CheckICC(const U8* profile, U32 length, U32* usable, U32* restricted, U32* channels) {
  *usable = 0;
  JP2_ICC_Header header{};
  int result = JP2_ICC_Check(&header, profile, length, restricted, channels);
  if (result != JP2_OK) return result;
  U32 space = header.colour_space;
  *usable = (*restricted != 0 || space == s_sig("GRAY") || space == s_sig("RGB ") || space == s_sig("YCbr")) ? 1 : 0;
  return JP2_OK;
}
