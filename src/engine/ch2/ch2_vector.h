// Coordinate chains and vectors: the reader that turns the chains of the current line or area
// feature into chart-view pixels, 64 points per call.
//
// A feature's vector data is a count (of the record's length-field size) and that many UINT32
// references: bits 0-29 the offset of a chain, bit 30 hidden, bit 31 starts a new part. A chain
// is a UINT16 x and y in grid units, then opcodes up to 0x00: 0x88 an absolute U16 x, y; 0x89
// an S8 dx, dy; a high nibble 8 an S8 dx with dy from the low nibble; a low nibble 8 an S8 dy
// with dx from the high nibble; else dx, dy from the two nibbles (8-15 are -8..-1).
#pragma once

#include "engine/ch2/ch2_feature.h"

typedef struct vectorcontext2_tag {
  S64 iAbsoluteX;   // the current point in chart-view pixels, in 64 bits against hostile chains
  S64 iAbsoluteY;
  SINT iRemdX;      // remainders below one pixel, 0..2^s - 1
  SINT iRemdY;
  UINT32 uiCurrentMemoryLocation;   // where a full buffer resumes inside the chain
  UINT32 ulAddressOfNextCOORDS;     // the next reference
  UINT32 ulNumberOfPointerInTheCOORDS;
  UINT32 ulCOORDSPointerCounter;    // references finished
  UINT32 ulCurrentAddressOfSpatialData;
  BOOL bIsHiddenLine;
} VECTORCONTEXT2;

constexpr SINT CH2_VECTOR_POINTS = 64;
typedef struct mapdata2_tag {
  SINT iCount;                           // values used, two per point
  SINT iBuf[2 * CH2_VECTOR_POINTS];
} MAPDATA2;

// Emitted points are held inside +-2^30.
constexpr S64 CH2_VECTOR_LIMIT = S64{1} << 30;
// The chart view scalings the decoder accepts: tables for 0..7, shifts for over-zoom to -14.
constexpr SINT CH2_MIN_SCALING = -14;
constexpr SINT CH2_MAX_SCALING = 7;

ERRORCODE ch2_GetVector(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* feature, VECTORCONTEXT2* vector,
                        MAPDATA2* buffer);
// The same for the second reference list of an area item of a multiple-area record.
ERRORCODE ch2_GetVectorForBridge(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* feature,
                                 VECTORCONTEXT2* vector, MAPDATA2* buffer);
// A count of the record's length-field size at the map context's cursor.
UINT32 ch2_ReadNumberOfLineSegments(MAPCONTEXT2* map);
