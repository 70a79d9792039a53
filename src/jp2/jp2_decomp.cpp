// The decoder handle.
#include "jp2/jp2_decomp.h"

#include <cstring>
#include <new>

#include "jp2/jp2_image.h"
#include "jp2/jp2_memory.h"

// Asks the input for the block size first, then allocates, lays out the block and creates the
// image. *decomp is set only at the very end, so a caller never sees a half-built handle.
int JP2_Decomp_New(JP2_Decomp** decomp, JP2_Cache* cache, JP2_Read_Data* read_data, JP2_Read_Bits* bits,
                   JP2_Memory* memory) {
  *decomp = nullptr;
  U64 size = 0;
  U16 components = 0;
  int result = JP2_Memory_Decomp_Get_Initial_Requirements(&size, &components, cache);
  if (result != JP2_OK) return result;
  void* block = JP2_Memory_Alloc(memory, size);
  if (block == nullptr) return JP2_ERR_MEMORY;
  // Clears the whole block; the placement new below initialises only the handle at its start, not
  // the parts that lie behind it.
  std::memset(block, 0, size);
  JP2_Decomp* created = new (block) JP2_Decomp{};
  result = JP2_Memory_Decomp_Set_Initial_Memory(created, size, components);
  if (result == JP2_OK) {
    created->memory = memory;
    created->read_data = read_data;
    created->cache = cache;
    created->bits = bits;
    result = JP2_Image_New(&created->image, memory, components);
  }
  if (result != JP2_OK) {
    // Wiping the magic before the free keeps the released block from still looking like a live
    // handle.
    created->magic = 0;
    JP2_Memory_Free(memory, &block);
    return result;
  }
  JP2_File_Meta_Data_Init(&created->xml, 0);
  JP2_File_Meta_Data_Init(&created->ip, 0);
  JP2_File_Meta_Data_Init(&created->uuid, 1);
  JP2_File_Meta_Data_Init(&created->uinf, 0);
  JP2_File_Meta_Data_Init(&created->com, 0);
  JP2_File_CSpec_Init(&created->cspec);
  *decomp = created;
  return JP2_OK;
}

int JP2_Decomp_Check_Handle_and_Timeout(const JP2_Decomp* decomp) {
  if (decomp == nullptr) return JP2_ERR_HANDLE;
  U32 first = 0;
  // Compares only the first word, so magic must remain the first member of JP2_Decomp.
  std::memcpy(&first, decomp, sizeof first);
  return first == JP2_DECOMP_MAGIC ? JP2_OK : JP2_ERR_HANDLE;
}

int JP2_Decomp_Read_To_Codestream_Box(JP2_Decomp* decomp, U32* start) {
  *start = 0;
  U32 next = 0;
  int result = JP2_File_Check_Format(decomp, &next, 0);
  // Negative is an error, 0 a raw codestream, anything above 0 a JP2 file.
  if (result < 0) return result;
  if (result == 0) {
    decomp->image->is_jp2_file = 0;
    return JP2_OK;
  }
  decomp->image->is_jp2_file = 1;
  U32 codestream = 0;
  // The position found is relative to next: with next 12 and codestream 73, *start becomes 85.
  result = JP2_File_Read_To_Codestream_Box(decomp, &codestream, next);
  if (result != JP2_OK) return result;
  *start = next + codestream;
  return JP2_OK;
}

S16 JP2_Decomp_Get_Output_Component_Index(const JP2_Decomp* decomp) { return decomp->output_component; }

int JP2_Decomp_Set_Output_Component_Index(JP2_Decomp* decomp, S16 index) {
  decomp->output_component = index;
  return JP2_OK;
}

int JP2_Decomp_Check_Abort(const JP2_Decomp* decomp, U32 tile) {
  if (decomp->abort_callback == nullptr) return JP2_OK;
  void* opaque = const_cast<JP2_Decomp*>(decomp);
  // Any nonzero answer from the callback stops the decoding.
  return decomp->abort_callback(decomp->abort_param, opaque, tile) != 0 ? JP2_ERR_ABORTED : JP2_OK;
}
