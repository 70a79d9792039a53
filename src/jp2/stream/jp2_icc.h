// ICC profiles of colour boxes ("colr"): the check that decides whether a profile is
// usable and restricted, and a diagnostic report of a profile's header and tag table.
#pragma once

#include "base/types.h"

// The fields of the 128-byte profile header (all big-endian in the profile).
struct JP2_ICC_Header {
  U32 size;
  U32 cmm_type;
  U32 version;
  U32 device_class;
  U32 colour_space;
  U32 connection_space;
  U16 date[6];  // year, month, day, hours, minutes, seconds
  U32 signature;
  U32 platform;
  U32 flags;
  U32 manufacturer;
  U32 model;
  U32 attributes[2];
  U32 intent;
  U32 illuminant[3];
  U32 creator;
  U8 id[16];
};

// A four-character signature as the profile holds it (big-endian), and a big-endian word.
constexpr U32 JP2_ICC_Signature(const char (&text)[5]) {
  return (static_cast<U32>(static_cast<U8>(text[0])) << 24) | (static_cast<U32>(static_cast<U8>(text[1])) << 16) |
         (static_cast<U32>(static_cast<U8>(text[2])) << 8) | static_cast<U8>(text[3]);
}
inline U32 JP2_ICC_U32(const U8* p) {
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}

// Where the tag table starts (its count of tags, then 12 bytes a tag).
constexpr U32 JP2_ICC_TAG_TABLE = 128;
constexpr U32 JP2_ICC_TAG_SIZE = 12;

// Whether the whole tag table lies within length bytes: true with its count of tags, false
// with *count 0.
bool JP2_ICC_Tag_Table_Fits(const U8* profile, U32 length, U32* count);
// Checks a profile of length bytes: at least 128 bytes, its size field within length, a
// known colour space, connection space XYZ or Lab and the 'acsp' signature. A restricted
// candidate (an input device profile from GRAY or a three-channel space to XYZ) needs a
// whole tag table and is restricted when it has the tone curves (and colourants) of its
// space. 0 with *restricted and *channels, or -56.
int JP2_ICC_Check(JP2_ICC_Header* header, const U8* profile, U32 length, U32* restricted, U32* channels);
// The check, and *usable set when the profile is restricted or its space is GRAY, RGB or
// YCbr.
int JP2_General_CheckICC(const U8* profile, U32 length, U32* usable, U32* restricted, U32* channels);
// Writes a report of the profile's header and tag table (jp2_icc_report.cpp) into "log.txt" in the unit's
// working folder (created or emptied). 0, or -56 for a profile the check refuses (nothing is
// written) or whose tag table is cut short (the report then ends before the tags).
int JP2_ICC_Parse(const U8* profile, U32 length);
