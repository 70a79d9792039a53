// The bit writer.
#include "jp2/tier1/jp2_buffer.h"

#include "jp2/jp2_decompress.h"

// Packs bits into a caller's array from bit 7 of each byte down, or'ing in the ones while zeros
// write nothing. JP2_Buffer_Init must run first, and JP2_Buffer_Copy_Bits sends each bit through
// JP2_Buffer_Put_Bit, so stuffing applies there too.
int JP2_Buffer_Init(JP2_Bit_Buffer* buffer, U8* destination, U32 capacity, U32 raw) {
  buffer->raw = raw;
  buffer->count = 0;
  buffer->capacity = capacity;
  buffer->bit = 7;
  buffer->current = destination;
  buffer->start = destination;
  if (!raw && capacity != 0) *destination = 0;
  return JP2_OK;
}

int JP2_Buffer_Put_Bit(JP2_Bit_Buffer* buffer, U32 bit) {
  // Tested before the write, since current points past the array once count reaches capacity.
  if (buffer->count >= buffer->capacity) return JP2_BUFFER_FULL;
  if (bit != 0) *buffer->current |= static_cast<U8>(1u << buffer->bit);
  if (buffer->bit > 0) {
    buffer->bit--;
    return JP2_OK;
  }
  U8 completed = *buffer->current;
  buffer->count++;
  buffer->current++;
  buffer->bit = 7;
  if (buffer->count < buffer->capacity) *buffer->current = 0;
  // After 0xFF the top bit of the next byte is a stuffed 0.
  if (completed == 0xFF) buffer->bit = 6;
  return JP2_OK;
}

int JP2_Buffer_Copy_Bits(JP2_Bit_Buffer* buffer, U32 value, U32 n) {
  for (U32 i = n; i > 0; i--) {
    int result = JP2_Buffer_Put_Bit(buffer, (value >> (i - 1)) & 1);
    if (result != JP2_OK) return result;
  }
  return JP2_OK;
}

int JP2_Buffer_Next_Byte(JP2_Bit_Buffer* buffer) {
  // After a completed 0xFF bit is 6, so this still emits the stuffed byte, as 0x00 if nothing
  // followed.
  if (buffer->bit == 7) return JP2_OK;
  if (buffer->count >= buffer->capacity) return JP2_ERR_CODESTREAM;
  buffer->count++;
  buffer->current++;
  buffer->bit = 7;
  if (!buffer->raw && buffer->count < buffer->capacity) *buffer->current = 0;
  return JP2_OK;
}
