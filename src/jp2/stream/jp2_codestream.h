// Codestream marker segments: the main header once at start, the header of each tile-part
// when the tile-parts are read. Values go into the image, tile and tile-component records
// by the precedence of their segments; at SOD the packet-header and body positions of the
// tile-part are set.
#pragma once

#include "base/types.h"

struct JP2_Cache;
struct JP2_Decomp;
struct JP2_Image;
struct JP2_Memory;

// Markers.
constexpr U16 JP2_MARKER_SOC = 0xFF4F;
constexpr U16 JP2_MARKER_SIZ = 0xFF51;
constexpr U16 JP2_MARKER_COD = 0xFF52;
constexpr U16 JP2_MARKER_COC = 0xFF53;
constexpr U16 JP2_MARKER_TLM = 0xFF55;
constexpr U16 JP2_MARKER_PLM = 0xFF57;
constexpr U16 JP2_MARKER_PLT = 0xFF58;
constexpr U16 JP2_MARKER_QCD = 0xFF5C;
constexpr U16 JP2_MARKER_QCC = 0xFF5D;
constexpr U16 JP2_MARKER_RGN = 0xFF5E;
constexpr U16 JP2_MARKER_POC = 0xFF5F;
constexpr U16 JP2_MARKER_PPM = 0xFF60;
constexpr U16 JP2_MARKER_PPT = 0xFF61;
constexpr U16 JP2_MARKER_CRG = 0xFF63;
constexpr U16 JP2_MARKER_COM = 0xFF64;
constexpr U16 JP2_MARKER_SOT = 0xFF90;
constexpr U16 JP2_MARKER_SOP = 0xFF91;
constexpr U16 JP2_MARKER_EPH = 0xFF92;
constexpr U16 JP2_MARKER_SOD = 0xFF93;
constexpr U16 JP2_MARKER_EOC = 0xFFD9;

// Reads the main header from the SOC marker at *position to the first SOT, whose position
// it leaves in *position and in the handle. Creates the tiles and tile-components after
// SIZ and records the main header's COM segments. 0 or an error.
int JP2_Codestream_Read_Main_Header(JP2_Decomp* decomp, U32* position);
// Reads the tile-part header whose SOT marker is at position, up to its SOD. *next: where
// the next tile-part starts (0 when it runs to EOC); *tile: Isot (JP2_NO_TILE until the SOT
// segment has been read). 0 or an error.
int JP2_Codestream_Read_Tile_Header(JP2_Decomp* decomp, U32* next, U32 position, U32* tile);
// Moves the PPM reading state over the packed headers of the next tile-part, as its SOD
// would, without reading the tile-part (nothing to do without PPM segments). 0, or the error
// of reading its Nppm.
int JP2_Codestream_Skip_Packed_Headers(JP2_Decomp* decomp);
// The number of components before the decoder exists: from the JP2 image header box, else
// Csiz of a raw codestream (position 40). -2 when that cannot be read, -6 for 0 or more than
// 16384.
int JP2_Codestream_Get_Number_Components(JP2_Cache* cache, U16* count);

// One marker segment reader: (image, cache, memory, segment length, 1 in a tile-part
// header, position after the length field, tile of the tile-part) -> 0 or an error.
typedef int (*JP2_Marker_Reader)(JP2_Image* image, JP2_Cache* cache, JP2_Memory* memory, U16 length, U32 tile_header,
                                 U32 position, U32 tile);
