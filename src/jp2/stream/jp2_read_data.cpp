// The read-data object.
#include "jp2/stream/jp2_read_data.h"

#include <new>

#include "jp2/stream/jp2_memory.h"

// The record starts with one reference, the creator's. It does not keep the memory object, so
// JP2_Read_Data_Delete has to be given it again.
int JP2_Read_Data_New(JP2_Read_Data** read_data, JP2_Memory* memory, JP2_Callback_Read read, JP2_Callback_Param param) {
  *read_data = nullptr;
  void* block = JP2_Memory_Alloc(memory, sizeof(JP2_Read_Data));
  if (block == nullptr) return JP2_ERR_MEMORY;
  JP2_Read_Data* created = new (block) JP2_Read_Data{};
  created->read = read;
  created->param = param;
  created->references = 1;
  *read_data = created;
  return JP2_OK;
}

int JP2_Read_Data_Add_Ref(JP2_Read_Data* read_data) {
  if (read_data != nullptr) read_data->references++;
  return JP2_OK;
}

int JP2_Read_Data_Delete(JP2_Read_Data** read_data, JP2_Memory* memory) {
  JP2_Read_Data* object = *read_data;
  if (object == nullptr) return JP2_OK;
  // With two holders the first call takes the count from 2 to 1 and only clears that caller's
  // pointer; the second call frees the record.
  if (--object->references > 0) {
    *read_data = nullptr;
    return JP2_OK;
  }
  return JP2_Memory_Free(memory, read_data);
}

U32 JP2_Read_Data_Array(JP2_Read_Data* read_data, U8* destination, U32 offset, U32 length) {
  if (read_data == nullptr || read_data->read == nullptr || length == 0) return 0;
  U32 delivered = read_data->read(destination, offset, length, read_data->param);
  // The callback's answer is capped: 12 for a length of 8 comes back as 8, while 5 is passed on as
  // a short read.
  return delivered < length ? delivered : length;
}
