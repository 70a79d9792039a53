// libjpeg behind one wrapper. s_nRun is the only function that calls into libjpeg: it sets
// libjpeg's documented recovery point (setjmp, with the error exit longjmp-ing back to it) and
// holds no C++ object with a destructor, so a corrupt stream unwinds no C++ frame and only
// C objects are released on the way back.
#include "terrain/image/iit_jpeg.h"

#include <csetjmp>
#include <cstring>

#include <jpeglib.h>

#include "board/host/hostfs.h"

// The stream of the file job in progress. s_nFile opens and closes it, so it is null between jobs.
FILE* gJpgFileStream = nullptr;

namespace {

enum JOB_KIND { JOB_INFO, JOB_DECODE, JOB_COMPRESS };
// What the stream must match before a decode.
enum JOB_CHECK { CHECK_SIZE, CHECK_COMPONENTS, CHECK_OUTPUT };

// One request, built by each public function and carried out by s_nRun. A null file selects the
// memory source. The scale is not fixed for CHECK_OUTPUT, where s_nRun works it out from the
// header.
struct JOB {
  JOB_KIND kind;
  FILE* file;       // a file source, else memory (params->input, params->inputSize)
  bool tile;        // the TPG tile settings (no block smoothing, no dithering)
  JOB_CHECK check;
  int numerator, denominator;
  JpegParams* params;
};

struct ERROR_MGR {
  // Must stay the first member: libjpeg only knows this part, and s_errorExit casts its address
  // back to the whole ERROR_MGR.
  jpeg_error_mgr pub;
  jmp_buf back;
};

// libjpeg requires that an error exit does not return, and its default one ends the process. The
// jump lands in the setjmp of the function that is running the job.
void s_errorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<ERROR_MGR*>(cinfo->err)->back, 1); }
// Replaces the default, which prints messages to stderr.
void s_silent(j_common_ptr) {}

// The memory source: the whole stream is the buffer; an exhausted stream gets an end-of-image
// marker so that a truncated stream ends cleanly.
struct MEM_SOURCE {
  // First member for the same reason as in ERROR_MGR: s_srcFill casts cinfo->src back to
  // MEM_SOURCE.
  jpeg_source_mgr pub;
  const U8* stream;
  U8 eoi[2];
  U32 size;
};
void s_srcInit(j_decompress_ptr) {}
// Runs when the stream's bytes are used up. The marker lives in the source object itself, so the
// pointer stays valid for the whole decode, and a further call simply supplies it again.
boolean s_srcFill(j_decompress_ptr cinfo) {
  MEM_SOURCE* src = reinterpret_cast<MEM_SOURCE*>(cinfo->src);
  src->eoi[0] = 0xFF;
  src->eoi[1] = JPEG_EOI;
  src->pub.next_input_byte = src->eoi;
  src->pub.bytes_in_buffer = 2;
  return TRUE;
}
void s_srcSkip(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  size_t n = static_cast<size_t>(count);
  // A skip beyond the data stops at its end: with 10 bytes left, skipping 50 leaves 0, and the
  // next read then goes to s_srcFill.
  if (n > src->bytes_in_buffer) n = src->bytes_in_buffer;
  src->next_input_byte += n;
  src->bytes_in_buffer -= n;
}
void s_srcTerm(j_decompress_ptr) {}

// The memory destination cannot grow: a full buffer suspends libjpeg and the job fails.
struct MEM_DEST {
  jpeg_destination_mgr pub;
  U8* buffer;
  U32 capacity;
  bool full;
};
void s_dstInit(j_compress_ptr) {}
// libjpeg calls this as soon as the last free byte is used, so a stream that exactly fills the
// buffer also fails. The capacity has to be larger than the result by at least one byte.
boolean s_dstFull(j_compress_ptr cinfo) {
  reinterpret_cast<MEM_DEST*>(cinfo->dest)->full = true;
  return FALSE;
}
void s_dstTerm(j_compress_ptr) {}

int s_nCompress(JpegParams* p, ERROR_MGR* err, jpeg_compress_struct* cinfo) {
  MEM_DEST dest;
  std::memset(&dest, 0, sizeof dest);
  std::memset(cinfo, 0, sizeof *cinfo);
  // The error manager must be in place before jpeg_create_compress, which can itself raise an
  // error.
  cinfo->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = s_errorExit;
  err->pub.output_message = s_silent;
  // Returns 0 when first passed and 1 when s_errorExit jumps back. The struct was zeroed above, so
  // destroying it works even if creation did not finish.
  if (setjmp(err->back) != 0) {
    jpeg_destroy_compress(cinfo);
    return 0;
  }
  jpeg_create_compress(cinfo);
  // jpeg_set_defaults needs some input colour space to start from. The real one is set after it.
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  cinfo->data_precision = 8;
  // Any count other than 3 is declared greyscale. For a count such as 2, libjpeg then finds the
  // mismatch with input_components and ends in the error exit.
  cinfo->in_color_space = p->components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  cinfo->image_width = static_cast<JDIMENSION>(p->width);
  cinfo->image_height = static_cast<JDIMENSION>(p->height);
  cinfo->input_components = p->components;
  // Optimal Huffman tables need a pass over the whole image, so the coded data is written only
  // during jpeg_finish_compress. That is why the buffer is checked again after it.
  cinfo->optimize_coding = TRUE;
  cinfo->dct_method = JDCT_FLOAT;
  // Has to follow the change of in_color_space: it derives the stored colour space, which the
  // defaults chose for RGB.
  jpeg_default_colorspace(cinfo);
  jpeg_set_quality(cinfo, p->quality, TRUE);
  dest.pub.next_output_byte = p->output;
  dest.pub.free_in_buffer = p->outputCapacity;
  dest.pub.init_destination = s_dstInit;
  dest.pub.empty_output_buffer = s_dstFull;
  dest.pub.term_destination = s_dstTerm;
  dest.buffer = p->output;
  dest.capacity = p->outputCapacity;
  cinfo->dest = &dest.pub;
  jpeg_start_compress(cinfo, TRUE);
  // Input rows are packed without padding: 100 pixels of 3 components take 300 bytes.
  const size_t stride = static_cast<size_t>(p->width) * static_cast<size_t>(p->components == 3 ? 3 : 1);
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(p->input + cinfo->next_scanline * stride);
    // A suspended libjpeg accepts no row and returns 0. Calling again would not help, as the
    // buffer never gains room.
    if (jpeg_write_scanlines(cinfo, &row, 1) != 1 || dest.full) {
      jpeg_destroy_compress(cinfo);
      return 0;
    }
  }
  // A suspension while the last blocks are flushed ends in libjpeg's error exit.
  jpeg_finish_compress(cinfo);
  if (dest.full) {
    jpeg_destroy_compress(cinfo);
    return 0;
  }
  // The size is what is no longer free: capacity 10000 with 4000 left gives 6000. It is set only
  // on success.
  p->outputSize = dest.capacity - static_cast<U32>(dest.pub.free_in_buffer);
  jpeg_destroy_compress(cinfo);
  return 1;
}

int s_nRun(JOB* job) {
  ERROR_MGR err;
  JpegParams* p = job->params;
  if (job->kind == JOB_COMPRESS) {
    jpeg_compress_struct cc;
    return s_nCompress(p, &err, &cc);
  }
  jpeg_decompress_struct cinfo;
  MEM_SOURCE src;
  // Zeroed before the recovery point is set, so that an error during creation can still go through
  // jpeg_destroy_decompress.
  std::memset(&cinfo, 0, sizeof cinfo);
  std::memset(&src, 0, sizeof src);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = s_errorExit;
  err.pub.output_message = s_silent;
  if (setjmp(err.back) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  if (job->file != nullptr) {
    // The stream remains s_nFile's. Destroying the decoder does not close it.
    jpeg_stdio_src(&cinfo, job->file);
  } else {
    if (p->input == nullptr) {
      jpeg_destroy_decompress(&cinfo);
      return 0;
    }
    src.pub.init_source = s_srcInit;
    src.pub.fill_input_buffer = s_srcFill;
    src.pub.skip_input_data = s_srcSkip;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = s_srcTerm;
    src.stream = p->input;
    src.size = p->inputSize;
    src.pub.next_input_byte = p->input;
    src.pub.bytes_in_buffer = p->inputSize;
    cinfo.src = &src.pub;
  }
  // With TRUE, a stream that holds tables but no image is an error and leaves through the recovery
  // point.
  const int header = jpeg_read_header(&cinfo, TRUE);
  // An info job ends here and needs no output buffer. On failure before this point the params keep
  // their old values.
  if (job->kind == JOB_INFO) {
    p->width = static_cast<S32>(cinfo.image_width);
    p->height = static_cast<S32>(cinfo.image_height);
    p->components = cinfo.num_components;
    jpeg_destroy_decompress(&cinfo);
    return header == JPEG_HEADER_OK ? 1 : 0;
  }
  // Formed in 64 bits, since 65535 x 65535 x 3 is about 12.9 billion.
  const U64 full = static_cast<U64>(cinfo.image_width) * cinfo.image_height * static_cast<U64>(cinfo.num_components);
  // For a decode, components is an input: the caller states what it expects, and a different
  // stream is refused rather than converted.
  bool ok = cinfo.num_components == p->components && (p->components == 1 || p->components == 3) &&
            p->output != nullptr;
  // An unscaled decode is checked against the full size here; a scaled one against the size
  // it will really have, once libjpeg has computed it below.
  if (job->check == CHECK_SIZE) {
    ok = ok && static_cast<S64>(cinfo.image_width) == p->width && static_cast<S64>(cinfo.image_height) == p->height &&
         full <= p->outputCapacity;
  }
  // The requested size: libjpeg scales by requested width / image width.
  if (job->check == CHECK_OUTPUT) {
    // Only the width sets the scale: 256 wanted from 1024 x 512 gives 256/1024, hence 256 x 128.
    // The height is compared later, and the width test here also rules out a zero denominator.
    ok = ok && p->width > 0 && p->height > 0 && cinfo.image_width > 0;
    job->numerator = p->width;
    job->denominator = static_cast<int>(cinfo.image_width);
  }
  if (!ok) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  // These settings must come after jpeg_read_header, which fills in its own defaults.
  cinfo.out_color_space = p->components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  cinfo.dct_method = JDCT_IFAST;
  if (job->tile) {
    cinfo.do_block_smoothing = FALSE;
    cinfo.dither_mode = JDITHER_NONE;
  } else {
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.do_block_smoothing = TRUE;
  }
  cinfo.scale_num = static_cast<unsigned>(job->numerator);
  cinfo.scale_denom = static_cast<unsigned>(job->denominator);
  // Computes the output size from the scale without starting the decode, so the buffer can be
  // checked before anything is written.
  jpeg_calc_output_dimensions(&cinfo);
  const size_t stride = static_cast<size_t>(cinfo.output_width) * static_cast<size_t>(cinfo.output_components);
  // libjpeg offers only certain scales, so the size it reaches can differ from the one asked for.
  // Such a request is refused.
  const bool exact = job->check != CHECK_OUTPUT || (static_cast<S64>(cinfo.output_width) == p->width &&
                                                    static_cast<S64>(cinfo.output_height) == p->height);
  // The final guard for every decode. The scaled size is not written back to params; libjpeg
  // rounds it up, so width 1001 at 1/2 gives rows of 501 pixels.
  if (!exact || stride * cinfo.output_height > p->outputCapacity) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = p->output + static_cast<size_t>(cinfo.output_scanline) * stride;
    // If no row comes, leaving the loop early makes jpeg_finish_decompress raise an error for the
    // missing rows, so the job returns 0 and not 1.
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return 1;
}

// A supported scale: 1/1, 1/2, 1/4 or 1/8.
bool s_bScale(int numerator, int denominator) {
  // Other ratios are refused before any file is opened.
  return numerator == 1 && (denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8);
}

int s_nFile(const char* path, JOB* job) {
  if (path == nullptr) return 0;
  CloseJPGFile();
  gJpgFileStream = HOSTFS_fopen(path, "rb");
  if (gJpgFileStream == nullptr) return 0;
  job->file = gJpgFileStream;
  const int result = s_nRun(job);
  // Reached after a corrupt stream as well, because the jump ends inside s_nRun, which then
  // returns normally.
  CloseJPGFile();
  return result;
}

int s_nMem(JOB* job) { return s_nRun(job); }

}  // namespace

// Clearing the pointer makes a second call harmless.
void CloseJPGFile(void) {
  if (gJpgFileStream != nullptr) std::fclose(gJpgFileStream);
  gJpgFileStream = nullptr;
}

// Fills in width, height and components only. The check and scale in the job play no part.
int JpegGetFileInfo(const char* path, JpegParams* params) {
  JOB job{JOB_INFO, nullptr, false, CHECK_SIZE, 1, 1, params};
  return s_nFile(path, &job);
}
int JpegMemGetInfo(JpegParams* params) {
  JOB job{JOB_INFO, nullptr, false, CHECK_SIZE, 1, 1, params};
  return s_nMem(&job);
}
int JpegFileDecompress(const char* path, JpegParams* params) {
  JOB job{JOB_DECODE, nullptr, false, CHECK_SIZE, 1, 1, params};
  return s_nFile(path, &job);
}
// The width and height in params are not compared with the image; only the components must match
// and the output must be large enough.
int JpegFileDecompressScale(const char* path, JpegParams* params, int numerator, int denominator) {
  if (!s_bScale(numerator, denominator)) return 0;
  JOB job{JOB_DECODE, nullptr, false, CHECK_COMPONENTS, numerator, denominator, params};
  return s_nFile(path, &job);
}
int JpegMemDecompress(JpegParams* params) {
  JOB job{JOB_DECODE, nullptr, false, CHECK_SIZE, 1, 1, params};
  return s_nMem(&job);
}
// Width, height and output capacity are checked against the unscaled image, although the rows
// written are the reduced ones.
int JpegMemDecompressScale(JpegParams* params, int numerator, int denominator) {
  if (!s_bScale(numerator, denominator)) return 0;
  JOB job{JOB_DECODE, nullptr, false, CHECK_SIZE, numerator, denominator, params};
  return s_nMem(&job);
}
int JpegMemDecompressToSize(JpegParams* params) {
  if (params == nullptr) return 0;
  // The 1/1 is replaced in s_nRun once the image's width is known.
  JOB job{JOB_DECODE, nullptr, false, CHECK_OUTPUT, 1, 1, params};
  return s_nMem(&job);
}
// Returns 1 whatever the stream holds. If the header cannot be read, params keeps its previous
// values, so set them beforehand to recognise that case.
int TJpegGetInfo(JpegParams* params) {
  JOB job{JOB_INFO, nullptr, true, CHECK_SIZE, 1, 1, params};
  s_nMem(&job);
  return 1;
}
int TJpegDecompress(JpegParams* params) {
  JOB job{JOB_DECODE, nullptr, true, CHECK_SIZE, 1, 1, params};
  return s_nMem(&job);
}
// Like JpegFileDecompressScale, but from memory and with the tile settings.
int TJpegDecompressScale(JpegParams* params, int numerator, int denominator) {
  if (!s_bScale(numerator, denominator)) return 0;
  JOB job{JOB_DECODE, nullptr, true, CHECK_COMPONENTS, numerator, denominator, params};
  return s_nMem(&job);
}
int TJpegCompress(JpegParams* params) {
  if (params == nullptr || params->width <= 0 || params->height <= 0 || params->components <= 0) return 0;
  if (params->output == nullptr || params->input == nullptr) return 0;
  // Quality 0 is allowed, and libjpeg treats it as 1.
  if (params->quality < 0 || params->quality > 100) return 0;
  JOB job{JOB_COMPRESS, nullptr, true, CHECK_SIZE, 1, 1, params};
  return s_nRun(&job);
}
