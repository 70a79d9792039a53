// The scaling state and the scaling steps.
#include "jp2/output/jp2_scale.h"

#include <new>

#include "jp2/stream/jp2_decomp.h"

int JP2_Scale_Get_Initial_Requirements(U64* size, U16) {
  *size = sizeof(JP2_Scale);
  return JP2_OK;
}

int JP2_Scale_Set_Initial_Memory(JP2_Decomp* decomp, void* area, U64* used) {
  JP2_Scale* scale = new (area) JP2_Scale{};
  scale->no_scaling = 1;
  scale->reduction = 1;
  scale->enlargement = 1;
  scale->largest_reduction = 1;
  decomp->scale = scale;
  *used = sizeof(JP2_Scale);
  return JP2_OK;
}

void JP2_Scale_Downwards(const S64* line_store, U64 stride, U32 lines, U32 input_width, S64* output, U32 output_width,
                         U32 palette) {
  if (output_width == 0 || input_width == 0 || lines == 0) return;
  // Later samples of a group overwrite earlier ones: 5 inputs to 2 outputs map to 0, 0, 0, 1, 1,
  // leaving samples 2 and 4.
  if (palette) {
    // The last input sample of each group, on the first line.
    for (U32 i = 0; i < input_width; i++) output[static_cast<U64>(i) * output_width / input_width] = line_store[i];
    return;
  }
  for (U32 j = 0; j < lines; j++) {
    const S64* line = line_store + j * stride;
    U32 i = 0;
    for (U32 o = 0; o < output_width; o++) {
      S64 sum = 0;
      S64 count = 0;
      // The group index never falls as i grows, so one pass over the line serves all outputs. A
      // group is empty only when the output is wider than the input, and then yields 0.
      while (i < input_width && static_cast<U64>(i) * output_width / input_width == o) {
        sum += line[i++];
        count++;
      }
      S64 mean = count != 0 ? sum / count : 0;
      // Truncation happens at each line, so the result can fall below the true mean: group means
      // 10, 13, 13 give 10, 11, 11 rather than 12.
      output[o] = j == 0 ? mean : (static_cast<S64>(j) * output[o] + mean) / (static_cast<S64>(j) + 1);
    }
  }
}

void JP2_Scale_Upwards(const S64* previous, const S64* current, S64* output, U32 width, U32 factor, U32 row) {
  if (width == 0 || factor == 0) return;
  const S64 e = factor;
  // Multiplies before dividing to keep the fraction: from 10 to 20 with factor 4, row 1 gives 12.
  // Row 0 reproduces the previous line exactly.
  auto p = [&](U32 j) { return previous[j] + row * (current[j] - previous[j]) / e; };
  S64 here = p(0);
  for (U32 j = 0; j + 1 < width; j++) {
    S64 next = p(j + 1);
    for (U32 t = 0; t < factor; t++) output[static_cast<U64>(j) * factor + t] = here + (next - here) * t / e;
    here = next;
  }
  // The last sample has no right neighbour, so it is repeated factor times.
  for (U32 t = 0; t < factor; t++) output[static_cast<U64>(width - 1) * factor + t] = here;
}
