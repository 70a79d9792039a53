// The tile-components of a tile: their array with each one's bounds, and the tree of
// resolutions, precincts, bands and code-blocks below one tile-component.
#pragma once

#include "base/types.h"

struct JP2_Memory;
struct JP2_Image;
struct JP2_Format;
struct JP2_Component;

// The tile-components of one tile with their bounds; adds the tiles of the first tile row
// and column to the component sizes of the output record and tile 0's corner to its origins.
int JP2_Component_Array_New(JP2_Component** components, JP2_Memory* memory, const JP2_Image* image, U32 tile,
                            JP2_Format* format);
int JP2_Component_Array_Delete(JP2_Component** components, JP2_Memory* memory);

// Makes the resolutions of tile-component component of tile, then for every resolution its
// precincts, for every precinct its bands and for every band with code-blocks its block
// array. 0, or -1 leaving what was made in place for the free operation.
int JP2_Component_Allocate_Resolution_to_Block_Arrays(JP2_Component* components, JP2_Memory* memory,
                                                      const JP2_Image* image, U32 tile, U32 component);
// Frees that tree (block arrays and tag trees, band arrays, precinct arrays, resolutions); a
// tile-component without resolutions is left as it is. The first failing free stops the
// walk and is returned.
int JP2_Component_Free_Resolution_to_Block_Arrays(JP2_Component* components, JP2_Memory* memory,
                                                  const JP2_Image* image, U32 tile, U32 component);
