// The read-data object: the caller's read callback with its parameter.
#pragma once

#include "base/types.h"
#include "jp2/jp2_decompress.h"

struct JP2_Memory;

struct JP2_Read_Data {
  JP2_Callback_Read read;
  JP2_Callback_Param param;
  U32 references;
};

// 0, or -1 when the record cannot be allocated (*read_data is then null).
int JP2_Read_Data_New(JP2_Read_Data** read_data, JP2_Memory* memory, JP2_Callback_Read read, JP2_Callback_Param param);
int JP2_Read_Data_Add_Ref(JP2_Read_Data* read_data);
// Drops one reference; at 0 frees the record and clears *read_data. Returns the free
// callback's result (0 while references remain).
int JP2_Read_Data_Delete(JP2_Read_Data** read_data, JP2_Memory* memory);

// Asks the callback for length bytes at offset into destination. Returns the bytes
// delivered (never more than length), 0 without an object or a callback.
U32 JP2_Read_Data_Array(JP2_Read_Data* read_data, U8* destination, U32 offset, U32 length);
