// The output writer.
#include "jp2/jp2_write.h"

#include <new>

#include "jp2/jp2_decomp.h"

// Places the writer in caller-supplied memory and forwards runs of samples through it to the
// callback.
int JP2_Write_Decomp_Get_Initial_Requirements(U64* size, U16) {
  *size = sizeof(JP2_Write);
  return JP2_OK;
}

int JP2_Write_Decomp_Set_Initial_Memory(JP2_Decomp* decomp, void* area, U64* used) {
  // The callback starts null, so until one is set output is dropped and still counts as success.
  decomp->writer = new (area) JP2_Write{};
  *used = sizeof(JP2_Write);
  return JP2_OK;
}

int JP2_Write_Decomp_Output(const JP2_Write* writer, const void* samples, S16 channel, U32 row, U32 column, U32 count) {
  if (writer->callback == nullptr) return JP2_OK;
  return writer->callback(samples, channel, row, column, count, writer->param);
}
