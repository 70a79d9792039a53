// Decoding through the JPEG 2000 decoder's output callback in tests: a decoder started on
// bytes with the counting allocator, whose output callback records every run (channel, row,
// column, count, bytes) and every sample by position, and whose abort callback can stop
// after a number of lines.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "jp2/jp2_decompress.h"
#include "support/jp2_callbacks.h"

// One run as the output callback received it.
struct TEST_JP2_Run {
  S16 channel = 0;
  U32 row = 0, column = 0, count = 0;
  std::string bytes;
  bool operator==(const TEST_JP2_Run& o) const {
    return channel == o.channel && row == o.row && column == o.column && count == o.count && bytes == o.bytes;
  }
};

struct TEST_JP2_Delivery {
  // Settings: bytes per sample and signedness per channel, the byte order asked for (0
  // little-, 1 big-endian), the answer of the output callback, and after how many abort
  // questions the abort callback answers non-zero (0: never).
  std::map<S16, U32> width;
  std::map<S16, bool> is_signed;
  int byte_order = 0;
  S32 answer = 0;
  U64 abort_after = 0;
  // Observations: runs in order, samples by (row, column) per channel, whether a sample came
  // twice, abort questions, runs delivered after the abort callback said stop.
  std::vector<TEST_JP2_Run> runs;
  std::map<S16, std::map<std::pair<U32, U32>, S64>> samples;
  bool duplicate = false;
  U64 abort_questions = 0;
  U64 runs_after_abort = 0;
  bool aborted = false;
  void Clear() {
    runs.clear();
    samples.clear();
    duplicate = false;
    abort_questions = 0;
    runs_after_abort = 0;
    aborted = false;
  }
};

S32 TEST_JP2_RecordOutput(const void* data, S16 channel, U32 row, U32 column, U32 count, JP2_Callback_Param param);
S32 TEST_JP2_CountingAbort(JP2_Callback_Param param, void* opaque, U32 tile);

// A decoder on bytes with the counting allocator and both recording callbacks.
struct TEST_JP2_Decoder {
  TEST_JP2_Source source;
  TEST_JP2_Allocator allocator;
  JP2_Decomp_Handle handle = nullptr;
  TEST_JP2_Delivery out;
  U32 channels = 0;
  // Starts the decoder and reads the channels' depths and signedness. 0 or Start's error.
  int Start(const std::string& bytes);
  std::intptr_t Get(S32 id, S16 channel = 0);
  TEST_JP2_Decoder() = default;
  TEST_JP2_Decoder(const TEST_JP2_Decoder&) = delete;
  TEST_JP2_Decoder& operator=(const TEST_JP2_Decoder&) = delete;
  ~TEST_JP2_Decoder();
};
