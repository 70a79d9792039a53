// The output record and the main memory of the output stage.
#include "jp2/output/jp2_format.h"

#include <algorithm>
#include <new>

#include "jp2/stream/jp2_common.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"

namespace {

// Both the size query and the layout call use this, so the sum they reach agrees only while each
// array is rounded up the same way.
U64 s_arrayBytes(U16 components) {
  U64 bytes = 4ull * components;
  JP2_Memory_Align(&bytes);
  return bytes;
}

U64 s_recordBytes(void) {
  U64 bytes = sizeof(JP2_Format);
  JP2_Memory_Align(&bytes);
  return bytes;
}

// Words of one line buffer: the widest tile (a tile never reaches beyond the image) plus 3.
U64 s_lineWords(const JP2_Image* image) {
  // The subtraction caps tiles larger than the image: with xtsiz 1024, xsiz 600 and xosiz 0,
  // widest is 600 and the buffer has 603 words.
  U64 widest = std::min<U64>(image->xtsiz, static_cast<U64>(image->xsiz) - image->xosiz);
  return widest + 3;
}

}  // namespace

int JP2_Format_Decomp_Get_Initial_Requirements(U64* size, U16 components) {
  *size = s_recordBytes() + 7 * s_arrayBytes(components);
  return JP2_OK;
}

int JP2_Format_Decomp_Set_Initial_Memory(JP2_Decomp* decomp, void* area, U64* used, U16 components) {
  U8* bytes = static_cast<U8*>(area);
  JP2_Format* format = new (area) JP2_Format{};
  U64 at = s_recordBytes();
  U32** arrays[7] = {&format->comp_width, &format->comp_height, &format->comp_x0,    &format->comp_y0,
                     &format->out_width,  &format->out_height,  &format->channel_map};
  // The offset moves by one aligned array per turn, so after seven turns it equals the size given
  // by JP2_Format_Decomp_Get_Initial_Requirements.
  for (U32** array : arrays) {
    *array = reinterpret_cast<U32*>(bytes + at);
    std::fill_n(*array, components, 0u);
    at += s_arrayBytes(components);
  }
  for (U32 c = 0; c < components; c++) format->channel_map[c] = c;
  format->num_components = components;
  format->colour.colour_space = JP2_COLOUR_GREY;
  // Denominators start at 1 in the otherwise zeroed record, so a ratio formed before any
  // resolution is stored does not divide by zero.
  format->colour.capture.vertical_denominator = 1;
  format->colour.capture.horizontal_denominator = 1;
  format->colour.display.vertical_denominator = 1;
  format->colour.display.horizontal_denominator = 1;
  format->native_byte_order = JP2_Common_Get_Native_Byte_Order();
  format->byte_order = format->native_byte_order;
  decomp->format = format;
  *used = at;
  return JP2_OK;
}

int JP2_Format_Decomp_Get_Main_Requirements(JP2_Decomp* decomp, U64* size) {
  *size = 0;
  JP2_Format* format = decomp->format;
  const JP2_Image* image = decomp->image;
  // This overwrites byte_order, so a different sample order has to be requested after this call.
  format->native_byte_order = JP2_Common_Get_Native_Byte_Order();
  format->byte_order = format->native_byte_order;
  // mct must already be settled here, since it decides both the checks and the number of buffers.
  // The transform combines samples of components 0-2 at the same index, hence the equal
  // subsampling.
  if (format->mct != 0) {
    if (image->num_components < 3) return JP2_ERR_COMPONENT_COUNT;
    for (U32 c = 1; c < 3; c++) {
      if (image->precision[c] != image->precision[0]) return JP2_ERR_MCT_DEPTH;
      if (image->xrsiz[c] != image->xrsiz[0] || image->yrsiz[c] != image->yrsiz[0]) return JP2_ERR_MCT_SUBSAMPLING;
    }
  }
  // The sums are widened because origin plus tile size can pass 32 bits. With xtosiz 0 and xtsiz
  // 256, an xosiz of 256 is refused, as the first tile would hold no image column.
  if (image->xosiz < image->xtosiz || image->yosiz < image->ytosiz ||
      image->xosiz >= static_cast<U64>(image->xtosiz) + image->xtsiz ||
      image->yosiz >= static_cast<U64>(image->ytosiz) + image->ytsiz)
    return JP2_ERR_IMAGE_OFFSET;
  U64 line = s_lineWords(image) * 4;
  JP2_Memory_Align(&line);
  *size = line * (format->mct != 0 ? 4 : 1);
  return JP2_OK;
}

int JP2_Format_Decomp_Set_Main_Memory(JP2_Decomp* decomp, void* block, U64* used) {
  JP2_Format* format = decomp->format;
  // Repeats the sizing of JP2_Format_Decomp_Get_Main_Requirements; the image dimensions and mct
  // must not change between the two calls, or the buffers would no longer match the block.
  U64 line = s_lineWords(decomp->image) * 4;
  JP2_Memory_Align(&line);
  U8* bytes = static_cast<U8*>(block);
  format->line_words = static_cast<U32>(s_lineWords(decomp->image));
  format->line_buffer = reinterpret_cast<U32*>(bytes);
  *used = line;
  // Without the transform the three pointers are set to null and only the line buffer takes space.
  for (U32*& buffer : format->mct_buffers) {
    buffer = nullptr;
    if (format->mct != 0) {
      buffer = reinterpret_cast<U32*>(bytes + *used);
      *used += line;
    }
  }
  return JP2_OK;
}
