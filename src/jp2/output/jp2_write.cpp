// The output writer.
#include "jp2/output/jp2_write.h"

#include <new>

#include "jp2/stream/jp2_decomp.h"

// The caller must hand Set_Initial_Memory an area of at least this many bytes, aligned for a
// JP2_Write, since the record is built in place there.
int JP2_Write_Decomp_Get_Initial_Requirements(U64* size, U16) {
  *size = sizeof(JP2_Write);
  return JP2_OK;
}

int JP2_Write_Decomp_Set_Initial_Memory(JP2_Decomp* decomp, void* area, U64* used) {
  decomp->writer = new (area) JP2_Write{};
  *used = sizeof(JP2_Write);
  return JP2_OK;
}

int JP2_Write_Decomp_Output(const JP2_Write* writer, const void* samples, S16 channel, U32 row, U32 column, U32 count) {
  if (writer->callback == nullptr) return JP2_OK;
  return writer->callback(samples, channel, row, column, count, writer->param);
}

int JP2_Clip_and_Write_Decomp_Array(const JP2_Write* writer, const U8* samples, U32 bytes, U64 count, U64 row,
                                    U64 column, S16 channel, const U64 region[4]) {
  // Must come first: past it row is at least region[2] and the run ends right of region[0], so the
  // unsigned subtractions below cannot wrap.
  if (row < region[2] || row >= region[3] || column >= region[1] || column + count <= region[0]) return JP2_OK;
  // With columns 10 to 19 and five samples from column 8, from is 10 and to is 13: two samples are
  // skipped and three go out at column 0.
  U64 from = column < region[0] ? region[0] : column;
  U64 to = column + count < region[1] ? column + count : region[1];
  return JP2_Write_Decomp_Output(writer, samples + (from - column) * bytes, channel, static_cast<U32>(row - region[2]),
                                 static_cast<U32>(from - region[0]), static_cast<U32>(to - from));
}
