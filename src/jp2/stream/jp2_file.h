// JP2 file boxes: recognising a JP2 file, walking its boxes to the codestream, reading the
// JP2 header's colour, palette, component mapping, channel definition and resolution boxes,
// recording the metadata boxes, and building the output channel map.
#pragma once

#include "base/types.h"
#include "jp2/jp2_decompress.h"

struct JP2_Cache;
struct JP2_Decomp;

// The 12-byte signature box every JP2 file starts with.
extern const U8 pucSignatureBox[12];
// The UUID of IPTC metadata boxes.
extern const U8 pucJP2_UUID_IPTC[16];

// Box types.
constexpr U32 JP2_BOX_FTYP = 0x66747970;   // 'ftyp'
constexpr U32 JP2_BOX_JP2H = 0x6A703268;   // 'jp2h'
constexpr U32 JP2_BOX_IHDR = 0x69686472;   // 'ihdr'
constexpr U32 JP2_BOX_COLR = 0x636F6C72;   // 'colr'
constexpr U32 JP2_BOX_PCLR = 0x70636C72;   // 'pclr'
constexpr U32 JP2_BOX_CMAP = 0x636D6170;   // 'cmap'
constexpr U32 JP2_BOX_CDEF = 0x63646566;   // 'cdef'
constexpr U32 JP2_BOX_RES = 0x72657320;    // 'res '
constexpr U32 JP2_BOX_RESC = 0x72657363;   // 'resc'
constexpr U32 JP2_BOX_RESD = 0x72657364;   // 'resd'
constexpr U32 JP2_BOX_JP2C = 0x6A703263;   // 'jp2c'
constexpr U32 JP2_BOX_JP2I = 0x6A703269;   // 'jp2i'
constexpr U32 JP2_BOX_XML = 0x786D6C20;    // 'xml '
constexpr U32 JP2_BOX_UUID = 0x75756964;   // 'uuid'
constexpr U32 JP2_BOX_UINF = 0x75696E66;   // 'uinf'
constexpr U32 JP2_BOX_ULST = 0x756C7374;   // 'ulst'
constexpr U32 JP2_BOX_URL = 0x75726C20;    // 'url '
constexpr U32 JP2_BRAND_JP2 = 0x6A703220;  // 'jp2 '
constexpr U32 JP2_BRAND_JPX = 0x6A707820;  // 'jpx '

// A list of metadata boxes (or, for the comment list, of COM segments). For boxes the
// offset is that of a short header (a long header's start plus 8) and the length the box
// length less the extra 8 bytes, so the contents start at offset + 8 and are length - 8
// bytes long; length 0 means the box runs to the end of the input. For COM segments: the
// marker position and Lcom.
struct JP2_Meta_Data {
  U32* offsets;  // one block with lengths and identifiers
  U32* lengths;
  U8* identifiers;  // 16 bytes per entry, UUID list only
  U32 keep_identifiers;
  U32 count;
  U32 capacity;
};

// One colour box ("colr").
struct JP2_CSpec_Entry {
  S32 code;
  S32 precedence;
  S32 approximation;
  U8* profile;  // ICC profile: a block of twice its length
  U32 profile_length;
  JP2_LAB lab;
  U32 lab_defaults;
};

struct JP2_CSpec_List {
  JP2_CSpec_Entry* entries;  // one block with records
  JP2_Colour_Spec* records;  // what GetColorSpec hands out
  U32 count;
  U32 capacity;
  U32 selected;
  S32 highest;  // highest precedence seen, -1000 while empty
};

struct JP2_Cmap_Entry {
  U32 cmp;   // component
  U32 mtyp;  // 0 direct use, 1 palette mapping
  U32 pcol;  // palette column
};

struct JP2_Cdef_Entry {
  U32 cn;    // channel
  U32 typ;   // 0 colour, 1 opacity, 2 premultiplied opacity
  U32 asoc;  // association
};

// 1 for a JP2 file (*next then the offset after its file type box), 0 for anything else, -1
// when the cache cannot allocate.
int JP2_File_Check_Format(JP2_Decomp* decomp, U32* next, U32 offset);
// 1 and NC when the input is a JP2 file whose header has an image header box, 0 when not,
// -1 when the cache cannot allocate.
int JP2_File_Get_Number_Components(JP2_Cache* cache, U16* number);
// Walks the top-level boxes from start to the contiguous codestream box, reading the JP2
// header and recording metadata boxes; *codestream receives where the codestream starts
// (relative to start). -19 when the input ends (or a box runs to its end) before it.
int JP2_File_Read_To_Codestream_Box(JP2_Decomp* decomp, U32* codestream, U32 start);
// Continues the walk after the codestream box once, recording metadata boxes; it ends at
// the first header that cannot be read or is not sound. 0, or -1.
int JP2_File_Read_Additional_Boxes(JP2_Decomp* decomp);

int JP2_File_Meta_Data_Init(JP2_Meta_Data* list, U32 keep_identifiers);
// Appends an entry (identifier: 16 bytes, required exactly for a list that keeps them:
// -100 otherwise); -1 when the list cannot grow.
int JP2_File_Meta_Data_Add(JP2_Decomp* decomp, JP2_Meta_Data* list, U32 offset, U32 length, const U8* identifier);
int JP2_File_Meta_Data_Free(JP2_Decomp* decomp, JP2_Meta_Data* list);

int JP2_File_CSpec_Init(JP2_CSpec_List* list);
// Appends an entry (taking over the profile block); one of strictly higher precedence than
// any before becomes the colour description in force (JP2_File_CSpec_Set's result).
int JP2_File_CSpec_Add(JP2_Decomp* decomp, JP2_CSpec_List* list, const JP2_CSpec_Entry* entry);
// Makes entry index the colour description in force: -55 beyond the list, an ICC
// profile's check result.
int JP2_File_CSpec_Set(JP2_Decomp* decomp, JP2_CSpec_List* list, U32 index);
int JP2_File_CSpec_Free(JP2_Decomp* decomp, JP2_CSpec_List* list);

// Number of colour channels of the colour space in force.
U32 JP2_File_Colour_Channels(const JP2_Decomp* decomp);
// The output channel map and the channel descriptions from the palette, component mapping
// and channel definition. 0, -1, -59, -61, -62, -63.
int JP2_File_Build_Component_Map(JP2_Decomp* decomp);
// Releases everything the box readers made: metadata lists, colour specifications,
// palette, component mapping, channel definitions and channel descriptions. The first
// failing free stops it.
int JP2_File_Release(JP2_Decomp* decomp);
