// Recording callbacks and a decoder for the JPEG 2000 output tests.
#include "support/jp2_decode.h"

// Turns each run back into numbers filed by position, so that values can be compared whatever the
// order of the runs. A channel without a stated width is taken as one byte per sample.
S32 TEST_JP2_RecordOutput(const void* data, S16 channel, U32 row, U32 column, U32 count, JP2_Callback_Param param) {
  TEST_JP2_Delivery* d = reinterpret_cast<TEST_JP2_Delivery*>(param);
  U32 w = d->width.count(channel) ? d->width[channel] : 1;
  const U8* p = static_cast<const U8*>(data);
  TEST_JP2_Run run;
  run.channel = channel;
  run.row = row;
  run.column = column;
  run.count = count;
  run.bytes.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(count) * w);
  d->runs.push_back(run);
  if (d->aborted) d->runs_after_abort++;
  bool sign = d->is_signed.count(channel) && d->is_signed[channel];
  for (U32 i = 0; i < count; i++) {
    U64 v = 0;
    for (U32 b = 0; b < w; b++) {
      // The bytes 0x12 0x34 get shifts 8 and 0 in big-endian order, giving 0x1234, and shifts 0
      // and 8 in little-endian order, giving 0x3412.
      U32 shift = d->byte_order == 1 ? 8 * (w - 1 - b) : 8 * b;
      v |= static_cast<U64>(p[static_cast<size_t>(i) * w + b]) << shift;
    }
    S64 s = static_cast<S64>(v);
    // Sign extension by hand: a one-byte 0xFE is 254 with its top bit set, and 254 - 256 = -2.
    if (sign && ((v >> (8 * w - 1)) & 1)) s -= S64{1} << (8 * w);
    auto key = std::make_pair(row, column + i);
    if (d->samples[channel].count(key)) d->duplicate = true;
    d->samples[channel][key] = s;
  }
  return d->answer;
}

// With abort_after at 3, two questions pass and the third stops. Later ones are answered the same
// way until Clear, because the count only grows.
S32 TEST_JP2_CountingAbort(JP2_Callback_Param param, void*, U32) {
  TEST_JP2_Delivery* d = reinterpret_cast<TEST_JP2_Delivery*>(param);
  d->abort_questions++;
  if (d->abort_after != 0 && d->abort_questions >= d->abort_after) {
    d->aborted = true;
    return 1;
  }
  return 0;
}

// The widths are read before the output callback is installed, since the recorder cuts runs into
// samples by them. The decoder is handed the addresses of source, allocator and out, so this
// object must stay in place while the handle lives.
int TEST_JP2_Decoder::Start(const std::string& bytes) {
  source.bytes = bytes;
  int r = TEST_JP2_Start(&handle, &source, &allocator);
  if (r != JP2_OK) return r;
  channels = static_cast<U32>(Get(JP2_PROP_COMPONENTS));
  for (U32 c = 0; c < channels; c++) {
    std::intptr_t depth = Get(JP2_PROP_BIT_DEPTH, static_cast<S16>(c));
    out.width[static_cast<S16>(c)] = depth <= 8 ? 1 : depth <= 16 ? 2 : 4;
    out.is_signed[static_cast<S16>(c)] = Get(JP2_PROP_SIGNED, static_cast<S16>(c)) != 0;
  }
  JP2_Decompress_SetProp(handle, JP2_PROP_BYTE_ORDER, out.byte_order);
  JP2_Decompress_SetProp(handle, JP2_PROP_OUTPUT_CALLBACK, reinterpret_cast<std::intptr_t>(&TEST_JP2_RecordOutput));
  JP2_Decompress_SetProp(handle, JP2_PROP_OUTPUT_PARAM, reinterpret_cast<std::intptr_t>(&out));
  JP2_Decompress_SetProp(handle, JP2_PROP_ABORT_CALLBACK, reinterpret_cast<std::intptr_t>(&TEST_JP2_CountingAbort));
  JP2_Decompress_SetProp(handle, JP2_PROP_ABORT_PARAM, reinterpret_cast<std::intptr_t>(&out));
  return JP2_OK;
}

std::intptr_t TEST_JP2_Decoder::Get(S32 id, S16 channel) {
  std::intptr_t value = 0;
  if (JP2_Decompress_GetProp(handle, id, &value, 0, channel) != JP2_OK) return -1;
  return value;
}

TEST_JP2_Decoder::~TEST_JP2_Decoder() {
  if (handle != nullptr) JP2_Decompress_End(handle);
}
