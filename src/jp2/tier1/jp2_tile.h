// The tiles of an image: their array with each tile's bounds, and the tree below each tile's
// tile-components (resolutions, precincts, bands, code-blocks) that exists while a tile is
// read and decoded.
#pragma once

#include "base/types.h"

struct JP2_Memory;
struct JP2_Image;
struct JP2_Tile;

// The image's tile array with every tile's bounds on the reference grid, all else 0. 0 or -1.
int JP2_Tile_Array_New(JP2_Tile** tiles, JP2_Memory* memory, const JP2_Image* image);
// Frees the array only.
int JP2_Tile_Array_Delete(JP2_Tile** tiles, JP2_Memory* memory);

// Makes the resolution-to-block arrays of every tile-component of tile (any it still has are
// freed first); arrays_ready is 1 once all exist. 0, or the first error (-1), leaving what was
// made for the next free.
int JP2_Tile_Allocate_Resolution_to_Block_Arrays(JP2_Tile* tiles, JP2_Memory* memory, const JP2_Image* image, U32 tile);
// Frees them for every tile-component and clears arrays_ready. The first failing free stops
// the release and is returned.
int JP2_Tile_Free_Resolution_to_Block_Arrays(JP2_Tile* tiles, JP2_Memory* memory, const JP2_Image* image, U32 tile);

// The band buffers of tile: for every tile-component, every band of resolutions
// min(levels_to_decode, num_levels) down to 0, each with the accumulated factor of its
// resolution (1.0 at the highest, times K for each dimension in which the resolution above
// has two samples or more); then two tier-1 work areas for the largest code-block they report,
// cleared, in one block kept in the tile's work_buffer and the image's ebcot_buffer (the first
// area's start, start + 4 bytes, and the second area's start). The image's decode region must be set. 0, or -1 with nothing
// left allocated.
int JP2_Tile_Allocate_Band_Buffers(JP2_Tile* tiles, JP2_Memory* memory, JP2_Image* image, U32 tile);
// Deletes every band buffer of the tile and frees the work area. 0 or the first error; the
// release goes on past it.
int JP2_Tile_Free_Band_Buffers(JP2_Tile* tiles, JP2_Memory* memory, JP2_Image* image, U32 tile);
