// ICC profile check (the report: jp2_icc_report.cpp).
#include "jp2/stream/jp2_icc.h"

#include "jp2/jp2_decompress.h"

namespace {

// Decides whether an ICC profile is acceptable and what it may be used for. The big-endian header
// bytes are decoded into a JP2_ICC_Header, whose fields are then tested one after another, and the
// tag table is scanned only when the header describes a candidate for the restricted kind.
// JP2_General_CheckICC runs that check and works out the usable flag from the header it filled.
// Nothing is kept between calls; results leave through the pointer arguments.
U16 s_u16(const U8* p) { return static_cast<U16>((p[0] << 8) | p[1]); }

struct ColourSpace {
  U32 signature;
  U32 channels;
};

// The colour spaces a profile may describe, with their channel counts.
constexpr ColourSpace s_colourSpaces[] = {
    {JP2_ICC_Signature("GRAY"), 1},  {JP2_ICC_Signature("2CLR"), 2},  {JP2_ICC_Signature("3CLR"), 3},  {JP2_ICC_Signature("CMY "), 3},  {JP2_ICC_Signature("HLS "), 3},
    {JP2_ICC_Signature("HSV "), 3},  {JP2_ICC_Signature("Lab "), 3},  {JP2_ICC_Signature("Luv "), 3},  {JP2_ICC_Signature("RGB "), 3},  {JP2_ICC_Signature("XYZ "), 3},
    {JP2_ICC_Signature("YCbr"), 3},  {JP2_ICC_Signature("Yxy "), 3},  {JP2_ICC_Signature("4CLR"), 4},  {JP2_ICC_Signature("CMYK"), 4},  {JP2_ICC_Signature("5CLR"), 5},
    {JP2_ICC_Signature("6CLR"), 6},  {JP2_ICC_Signature("7CLR"), 7},  {JP2_ICC_Signature("8CLR"), 8},  {JP2_ICC_Signature("9CLR"), 9},  {JP2_ICC_Signature("ACLR"), 10},
    {JP2_ICC_Signature("BCLR"), 11}, {JP2_ICC_Signature("CCLR"), 12}, {JP2_ICC_Signature("DCLR"), 13}, {JP2_ICC_Signature("ECLR"), 14}, {JP2_ICC_Signature("FCLR"), 15},
};

constexpr U32 s_headerSize = 128;
constexpr U32 s_tagTable = JP2_ICC_TAG_TABLE;
constexpr U32 s_tagSize = JP2_ICC_TAG_SIZE;


// Reads up to byte 99 (the id is 16 bytes from 84) and tests nothing, so the caller must have
// established the length first.
void s_readHeader(JP2_ICC_Header* header, const U8* p) {
  header->size = JP2_ICC_U32(p + 0);
  header->cmm_type = JP2_ICC_U32(p + 4);
  header->version = JP2_ICC_U32(p + 8);
  header->device_class = JP2_ICC_U32(p + 12);
  header->colour_space = JP2_ICC_U32(p + 16);
  header->connection_space = JP2_ICC_U32(p + 20);
  for (U32 i = 0; i < 6; i++) header->date[i] = s_u16(p + 24 + 2 * i);
  header->signature = JP2_ICC_U32(p + 36);
  header->platform = JP2_ICC_U32(p + 40);
  header->flags = JP2_ICC_U32(p + 44);
  header->manufacturer = JP2_ICC_U32(p + 48);
  header->model = JP2_ICC_U32(p + 52);
  header->attributes[0] = JP2_ICC_U32(p + 56);
  header->attributes[1] = JP2_ICC_U32(p + 60);
  header->intent = JP2_ICC_U32(p + 64);
  for (U32 i = 0; i < 3; i++) header->illuminant[i] = JP2_ICC_U32(p + 68 + 4 * i);
  header->creator = JP2_ICC_U32(p + 80);
  for (U32 i = 0; i < 16; i++) header->id[i] = p[84 + i];
}

}  // namespace

bool JP2_ICC_Tag_Table_Fits(const U8* profile, U32 length, U32* count) {
  *count = 0;
  // The count word occupies bytes 128 to 131, so a profile of 128 to 131 bytes can pass the header
  // tests and still fail here.
  if (length < s_tagTable + 4) return false;
  U32 tags = JP2_ICC_U32(profile + s_tagTable);
  // Summed in 64 bits because the count comes straight from the profile: 0x15555556 tags times 12
  // would wrap to 8 in 32 bits and seem to fit. One tag needs 128 + 4 + 12 = 144 bytes.
  if (static_cast<U64>(s_tagTable) + 4 + static_cast<U64>(s_tagSize) * tags > length) return false;
  *count = tags;
  return true;
}

int JP2_ICC_Check(JP2_ICC_Header* header, const U8* profile, U32 length, U32* restricted, U32* channels) {
  *restricted = 0;
  *channels = 0;
  if (profile == nullptr || length < s_headerSize) return JP2_ERR_ICC;
  s_readHeader(header, profile);
  // A size field smaller than length is accepted; later bounds use length, not this field.
  if (header->size > length) return JP2_ERR_ICC;
  U32 count = 0;
  // Zero serves as "not found", which works because each table entry has at least one channel.
  for (const ColourSpace& space : s_colourSpaces) {
    if (space.signature == header->colour_space) count = space.channels;
  }
  if (count == 0) return JP2_ERR_ICC;
  if (header->connection_space != JP2_ICC_Signature("XYZ ") && header->connection_space != JP2_ICC_Signature("Lab ")) return JP2_ERR_ICC;
  if (header->signature != JP2_ICC_Signature("acsp")) return JP2_ERR_ICC;
  bool grey = header->colour_space == JP2_ICC_Signature("GRAY");
  // Other profiles skip this block and succeed with *restricted 0, so their tag table has not been
  // measured. A display RGB profile is one example.
  if (header->device_class == JP2_ICC_Signature("scnr") && header->connection_space == JP2_ICC_Signature("XYZ ") && (grey || count == 3)) {
    U32 tags = 0;
    if (!JP2_ICC_Tag_Table_Fits(profile, length, &tags)) return JP2_ERR_ICC;
    const U32 wanted[6] = {JP2_ICC_Signature("rTRC"), JP2_ICC_Signature("gTRC"), JP2_ICC_Signature("bTRC"), JP2_ICC_Signature("rXYZ"), JP2_ICC_Signature("gXYZ"), JP2_ICC_Signature("bXYZ")};
    bool found[6] = {};
    bool grayCurve = false;
    for (U32 i = 0; i < tags; i++) {
      U32 tag = JP2_ICC_U32(profile + s_tagTable + 4 + s_tagSize * i);
      if (tag == JP2_ICC_Signature("kTRC")) grayCurve = true;
      // Flags are only ever set, so tag order and repeated tags make no difference.
      for (int k = 0; k < 6; k++) found[k] = found[k] || tag == wanted[k];
    }
    bool all = true;
    for (bool f : found) all = all && f;
    *restricted = (grey ? grayCurve : all) ? 1 : 0;
  }
  *channels = count;
  return JP2_OK;
}

// Success does not imply usable: a sound CMYK profile returns JP2_OK with 4 channels and *usable
// 0. A Lab input profile to XYZ that lists all six tags is restricted, and therefore usable.
int JP2_General_CheckICC(const U8* profile, U32 length, U32* usable, U32* restricted, U32* channels) {
  *usable = 0;
  JP2_ICC_Header header{};
  int result = JP2_ICC_Check(&header, profile, length, restricted, channels);
  if (result != JP2_OK) return result;
  U32 space = header.colour_space;
  *usable = (*restricted != 0 || space == JP2_ICC_Signature("GRAY") || space == JP2_ICC_Signature("RGB ") || space == JP2_ICC_Signature("YCbr")) ? 1 : 0;
  return JP2_OK;
}
