// The scaling state.
#include "jp2/jp2_scale.h"

#include <new>

#include "jp2/jp2_decomp.h"

// Reports the size of the scaling state, then constructs it in an area the caller supplies, so
// nothing here allocates.
int JP2_Scale_Get_Initial_Requirements(U64* size, U16) {
  *size = sizeof(JP2_Scale);
  return JP2_OK;
}

int JP2_Scale_Set_Initial_Memory(JP2_Decomp* decomp, void* area, U64* used) {
  JP2_Scale* scale = new (area) JP2_Scale{};
  // Factors start at 1, meaning unscaled.
  scale->no_scaling = 1;
  scale->reduction = 1;
  scale->enlargement = 1;
  scale->largest_reduction = 1;
  decomp->scale = scale;
  *used = sizeof(JP2_Scale);
  return JP2_OK;
}
