// The decoder's memory object and the layout of the decoder record.
#include "jp2/stream/jp2_memory.h"

#include <cstring>
#include <new>

#include "jp2/stream/jp2_codestream.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/output/jp2_format.h"
#include "jp2/output/jp2_scale.h"
#include "jp2/output/jp2_write.h"

namespace {

// Wraps the host's allocation callbacks in a reference-counted object and lays out the decoder
// record inside one block. Allocations carry a small header in front of the pointer handed out,
// which freeing steps back over. The layout takes two passes: the requirements call adds up the
// record and the format, write and scale areas, and the set call places them in a block of that
// size. The two passes must agree on areas and alignment. The main memory pair hands the same two
// steps to the format code.
U64 s_aligned(U64 size) {
  JP2_Memory_Align(&size);
  return size;
}

// The mask works only for an alignment that is a power of two. With 16, for example, address
// 0x1009 moves up 7 bytes to 0x1010, and an aligned address stays put.
U8* s_alignedPointer(U8* pointer) {
  std::uintptr_t address = reinterpret_cast<std::uintptr_t>(pointer);
  std::uintptr_t rounded =
      (address + JP2_MEMORY_ALIGNMENT - 1) & ~static_cast<std::uintptr_t>(JP2_MEMORY_ALIGNMENT - 1);
  return pointer + (rounded - address);
}

}  // namespace

// The object comes straight from the callback without the block header, so it must be released
// through JP2_Memory_Delete and not JP2_Memory_Free_Block. The caller holds the first reference.
int JP2_Memory_New_With_Callbacks(JP2_Memory** memory, JP2_Callback_Malloc allocate,
                                  JP2_Callback_Param allocate_param, JP2_Callback_Free free,
                                  JP2_Callback_Param free_param) {
  *memory = nullptr;
  if (allocate == nullptr || free == nullptr) return JP2_ERR_MEMORY;
  void* block = allocate(static_cast<S32>(sizeof(JP2_Memory)), allocate_param);
  if (block == nullptr) return JP2_ERR_MEMORY;
  JP2_Memory* created = new (block) JP2_Memory{};
  created->allocate = allocate;
  created->allocate_param = allocate_param;
  created->free = free;
  created->free_param = free_param;
  created->references = 1;
  *memory = created;
  return JP2_OK;
}

int JP2_Memory_Add_Ref(JP2_Memory* memory) {
  if (memory != nullptr) memory->references++;
  return JP2_OK;
}

// Clears the caller's pointer even when other references remain. Only the last release destroys
// the object and returns the free callback's result.
int JP2_Memory_Delete(JP2_Memory** memory) {
  JP2_Memory* object = *memory;
  if (object == nullptr) return JP2_OK;
  *memory = nullptr;
  if (--object->references > 0) return JP2_OK;
  // Copied out first, because both live in the object that is about to be destroyed.
  JP2_Callback_Free release = object->free;
  JP2_Callback_Param param = object->free_param;
  object->~JP2_Memory();
  return release(object, param);
}

void* JP2_Memory_Alloc(JP2_Memory* memory, U64 size) {
  // The limit is tested on the 64-bit size, before it is narrowed to S32 for the callback.
  if (memory == nullptr || memory->allocate == nullptr || size == 0 || size > JP2_MEMORY_MAX_BLOCK) return nullptr;
  U8* block = static_cast<U8*>(memory->allocate(static_cast<S32>(size + JP2_MEMORY_HEADER), memory->allocate_param));
  if (block == nullptr) return nullptr;
  U32 header[2] = {0, static_cast<U32>(size)};
  std::memcpy(block, header, sizeof header);
  return block + JP2_MEMORY_HEADER;
}

// Only grows. A request no larger than old_size returns null and leaves the old block with the
// caller, whereas a failed allocation frees the old block before returning null.
void* JP2_Memory_Realloc(JP2_Memory* memory, void* old, U64 old_size, U64 new_size) {
  if (memory == nullptr || memory->allocate == nullptr || new_size == 0 || new_size <= old_size) return nullptr;
  U8* grown = static_cast<U8*>(JP2_Memory_Alloc(memory, new_size));
  if (grown == nullptr) {
    if (old != nullptr) JP2_Memory_Free(memory, &old);
    return nullptr;
  }
  if (old != nullptr) std::memcpy(grown, old, old_size);
  // Clears only the new part: growing 100 to 160 bytes copies 100 and zeroes 60. Without an old
  // block all 160 are zeroed, whatever old_size says.
  std::memset(grown + (old != nullptr ? old_size : 0), 0, new_size - (old != nullptr ? old_size : 0));
  if (old != nullptr) JP2_Memory_Free(memory, &old);
  return grown;
}

// The block must come from JP2_Memory_Alloc or JP2_Memory_Realloc, since the address given to the
// callback is JP2_MEMORY_HEADER bytes lower.
int JP2_Memory_Free_Block(JP2_Memory* memory, void* block) {
  if (block == nullptr || memory == nullptr) return JP2_OK;
  return memory->free(static_cast<U8*>(block) - JP2_MEMORY_HEADER, memory->free_param);
}

int JP2_Memory_Align(U64* size) {
  *size = (*size + JP2_MEMORY_ALIGNMENT - 1) & ~static_cast<U64>(JP2_MEMORY_ALIGNMENT - 1);
  return JP2_OK;
}

// Runs before a decoder record exists, so the component count is taken from the codestream through
// the cache. Both outputs stay 0 on failure.
int JP2_Memory_Decomp_Get_Initial_Requirements(U64* size, U16* components, JP2_Cache* cache) {
  *size = 0;
  *components = 0;
  U16 count = 0;
  int result = JP2_Codestream_Get_Number_Components(cache, &count);
  if (result != JP2_OK) return result;
  U64 format = 0, write = 0, scale = 0;
  if ((result = JP2_Format_Decomp_Get_Initial_Requirements(&format, count)) != JP2_OK) return result;
  if ((result = JP2_Write_Decomp_Get_Initial_Requirements(&write, count)) != JP2_OK) return result;
  if ((result = JP2_Scale_Get_Initial_Requirements(&scale, count)) != JP2_OK) return result;
  // The block starts aligned for the handle; every later area starts at the next aligned
  // address, which the slack covers.
  *size = s_aligned(sizeof(JP2_Decomp)) + s_aligned(format) + s_aligned(write) + s_aligned(scale) +
          JP2_MEMORY_ALIGNMENT - 1;
  *components = count;
  return JP2_OK;
}

int JP2_Memory_Decomp_Set_Initial_Memory(JP2_Decomp* decomp, U64 size, U16 components) {
  U8* start = reinterpret_cast<U8*>(decomp);
  U8* end = start + size;
  // Cleared before the first step that can fail, so an early return does not leave old block
  // contents in these pointers.
  decomp->palette = nullptr;
  decomp->cmap = nullptr;
  decomp->cdef = nullptr;
  decomp->scratch = nullptr;
  decomp->format = nullptr;
  decomp->image = nullptr;
  U8* area = s_alignedPointer(start + sizeof(JP2_Decomp));
  U64 used = 0;
  int result = JP2_Format_Decomp_Set_Initial_Memory(decomp, area, &used, components);
  if (result != JP2_OK) return result;
  // Each call reports the size of its own area in used, so the next area must be derived before
  // used is overwritten.
  area = s_alignedPointer(area + used);
  if ((result = JP2_Write_Decomp_Set_Initial_Memory(decomp, area, &used)) != JP2_OK) return result;
  area = s_alignedPointer(area + used);
  if ((result = JP2_Scale_Set_Initial_Memory(decomp, area, &used)) != JP2_OK) return result;
  // Compares the finished layout with the size from the first pass; an area added to only one pass
  // can show up here.
  if (area + used > end) return JP2_ERR_INTERNAL;
  // Written last, so a record whose layout failed is not marked by this call.
  decomp->magic = JP2_DECOMP_MAGIC;
  return JP2_OK;
}

int JP2_Memory_Decomp_Get_Main_Requirements(JP2_Decomp* decomp, U64* size) {
  return JP2_Format_Decomp_Get_Main_Requirements(decomp, size);
}

// The block must have the size reported by JP2_Memory_Decomp_Get_Main_Requirements; the amount
// used is dropped here, not compared.
int JP2_Memory_Decomp_Set_Main_Memory(JP2_Decomp* decomp, void* block) {
  U64 used = 0;
  return JP2_Format_Decomp_Set_Main_Memory(decomp, block, &used);
}
