/*
 * Loads libopenjp2 with dlopen on first use and runs it on codestreams held in memory. The public
 * functions describe their work in a Run and hand it to s_run, which creates codec and stream,
 * reads the header, applies reduction and area, decodes, copies the components out and frees
 * everything. The stream callbacks share one read position, kept on s_run's stack. When the
 * library is missing, s_run returns false before calling into it.
 */
#include "support/jp2_libopenjp2.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include <openjpeg-2.5/openjpeg.h>

namespace {

// The pointer types come from the header's declarations through decltype, so a call is checked
// against the real signature although nothing is linked. There is no destructor: the library stays
// loaded until the process ends.
struct OpenJpeg {
  void* library = nullptr;
  decltype(&opj_create_decompress) create_decompress = nullptr;
  decltype(&opj_set_default_decoder_parameters) set_default_decoder_parameters = nullptr;
  decltype(&opj_setup_decoder) setup_decoder = nullptr;
  decltype(&opj_codec_set_threads) set_threads = nullptr;
  decltype(&opj_stream_create) stream_create = nullptr;
  decltype(&opj_stream_set_read_function) stream_set_read_function = nullptr;
  decltype(&opj_stream_set_skip_function) stream_set_skip_function = nullptr;
  decltype(&opj_stream_set_seek_function) stream_set_seek_function = nullptr;
  decltype(&opj_stream_set_user_data) stream_set_user_data = nullptr;
  decltype(&opj_stream_set_user_data_length) stream_set_user_data_length = nullptr;
  decltype(&opj_read_header) read_header = nullptr;
  decltype(&opj_decode) decode = nullptr;
  decltype(&opj_end_decompress) end_decompress = nullptr;
  decltype(&opj_image_destroy) image_destroy = nullptr;
  decltype(&opj_stream_destroy) stream_destroy = nullptr;
  decltype(&opj_destroy_codec) destroy_codec = nullptr;
  decltype(&opj_set_decoded_resolution_factor) set_decoded_resolution_factor = nullptr;
  decltype(&opj_set_decode_area) set_decode_area = nullptr;

  OpenJpeg() {
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a decode; RTLD_LOCAL
    // keeps the library's symbols out of later lookups by others.
    library = dlopen("libopenjp2.so.7", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    bool ok = Load(create_decompress, "opj_create_decompress") &&
              Load(set_default_decoder_parameters, "opj_set_default_decoder_parameters") &&
              Load(setup_decoder, "opj_setup_decoder") && Load(set_threads, "opj_codec_set_threads") &&
              Load(stream_create, "opj_stream_create") &&
              Load(stream_set_read_function, "opj_stream_set_read_function") &&
              Load(stream_set_skip_function, "opj_stream_set_skip_function") &&
              Load(stream_set_seek_function, "opj_stream_set_seek_function") &&
              Load(stream_set_user_data, "opj_stream_set_user_data") &&
              Load(stream_set_user_data_length, "opj_stream_set_user_data_length") &&
              Load(read_header, "opj_read_header") && Load(decode, "opj_decode") &&
              Load(end_decompress, "opj_end_decompress") && Load(image_destroy, "opj_image_destroy") &&
              Load(stream_destroy, "opj_stream_destroy") && Load(destroy_codec, "opj_destroy_codec") &&
              Load(set_decoded_resolution_factor, "opj_set_decoded_resolution_factor") &&
              Load(set_decode_area, "opj_set_decode_area");
    // All or nothing: library is the one sign of availability that callers test, so a single
    // missing function must reset it to null. Pointers loaded before the failure are stale after
    // dlclose and must not be called.
    if (!ok) {
      dlclose(library);
      library = nullptr;
    }
  }
  // Takes the member by reference, so its own type F drives the cast from dlsym's void pointer. A
  // new function needs both a member and a Load in the chain above.
  template <typename F>
  bool Load(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
  }
};

OpenJpeg& s_opj(void) {
  // Built on the first call, so programs that never ask for the library don't load it; C++ makes
  // this initialisation happen once even with several threads.
  static OpenJpeg s_library;
  return s_library;
}

// Borrows the bytes; the string must outlive the stream that reads it.
struct MemoryStream {
  const std::string* bytes;
  OPJ_SIZE_T at;
};

OPJ_SIZE_T s_read(void* buffer, OPJ_SIZE_T count, void* user) {
  MemoryStream* s = static_cast<MemoryStream*>(user);
  // OpenJPEG takes -1 as the end of the stream; returning 0 would not say so.
  if (s->at >= s->bytes->size()) return static_cast<OPJ_SIZE_T>(-1);
  // The last read may be short: with 100 bytes, at 90, a request for 64 copies 10.
  OPJ_SIZE_T n = std::min<OPJ_SIZE_T>(count, s->bytes->size() - s->at);
  std::memcpy(buffer, s->bytes->data() + s->at, n);
  s->at += n;
  return n;
}

OPJ_OFF_T s_skip(OPJ_OFF_T count, void* user) {
  MemoryStream* s = static_cast<MemoryStream*>(user);
  // Stops at the end of the data: at 90 of 100 bytes, a skip of 20 leaves the position at 100, and
  // the next read reports the end.
  s->at = std::min<OPJ_SIZE_T>(s->at + static_cast<OPJ_SIZE_T>(count), s->bytes->size());
  return count;
}

OPJ_BOOL s_seek(OPJ_OFF_T position, void* user) {
  MemoryStream* s = static_cast<MemoryStream*>(user);
  // A position equal to the size is accepted, as it is a valid place to stand; one beyond it is
  // refused and leaves the position unchanged.
  if (position < 0 || static_cast<OPJ_SIZE_T>(position) > s->bytes->size()) return OPJ_FALSE;
  s->at = static_cast<OPJ_SIZE_T>(position);
  return OPJ_TRUE;
}

}  // namespace

bool TEST_JP2_OpjAvailable(void) { return s_opj().library != nullptr; }

namespace {

// What one run of the library does: read the header only, or decode at a reduction factor,
// the whole image or an area of the reference grid.
struct Run {
  // A default Run reads the header and stops; the fields for reduction and area have no effect
  // unless this is set.
  bool decode = false;
  unsigned reduce = 0;
  bool area = false;
  // Corners of the area, used when area is true; x1 and y1 are exclusive.
  unsigned x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool jp2 = false;
  int threads = 0;  // opj_codec_set_threads
  std::vector<TEST_JP2_OpjComponent>* components = nullptr;  // filled after a decode when given
};

// Reads the header and, when asked, decodes, on the calling thread.
bool s_run(const std::string& codestream, const Run& run) {
  OpenJpeg& opj = s_opj();
  if (opj.library == nullptr) return false;
  MemoryStream memory{&codestream, 0};
  opj_codec_t* codec = opj.create_decompress(run.jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_dparameters_t parameters;
  opj.set_default_decoder_parameters(&parameters);
  opj.setup_decoder(codec, &parameters);
  opj.set_threads(codec, run.threads);  // 0: no worker threads, the decode runs on the caller's thread
  opj_stream_t* stream = opj.stream_create(1 << 16, OPJ_TRUE);
  opj.stream_set_read_function(stream, s_read);
  opj.stream_set_skip_function(stream, s_skip);
  opj.stream_set_seek_function(stream, s_seek);
  // The null argument is the function that would free the user data: memory lives on this stack
  // frame, so the library must not free it.
  opj.stream_set_user_data(stream, &memory, nullptr);
  // The callbacks don't report a total size, so the library has to be told how many bytes there
  // are.
  opj.stream_set_user_data_length(stream, codestream.size());
  opj_image_t* image = nullptr;
  // Creates the image. It may stay null after a failure, which is why the clean-up tests it.
  bool ok = opj.read_header(stream, codec, &image);
  // The factor and the area go in after the header and before the decode. Each step depends on ok,
  // so the first refusal skips the rest but still reaches the clean-up.
  if (ok && run.decode && run.reduce != 0) ok = opj.set_decoded_resolution_factor(codec, run.reduce);
  if (ok && run.decode && run.area)
    ok = opj.set_decode_area(codec, image, static_cast<OPJ_INT32>(run.x0), static_cast<OPJ_INT32>(run.y0),
                             static_cast<OPJ_INT32>(run.x1), static_cast<OPJ_INT32>(run.y1));
  // A decode counts as successful only if end_decompress accepts the rest of the stream too.
  if (ok && run.decode) ok = opj.decode(codec, stream, image) && opj.end_decompress(codec, stream);
  if (ok && run.components != nullptr) {
    run.components->clear();
    for (OPJ_UINT32 c = 0; c < image->numcomps; c++) {
      const opj_image_comp_t& comp = image->comps[c];
      TEST_JP2_OpjComponent out;
      out.width = comp.w;
      out.height = comp.h;
      out.dx = comp.dx;
      out.dy = comp.dy;
      out.x0 = comp.x0;
      out.y0 = comp.y0;
      out.prec = comp.prec;
      out.is_signed = comp.sgnd != 0;
      // The samples belong to the image and must be copied before it is destroyed. A component
      // without data keeps its size but has no samples. The cast widens the product before it can
      // overflow 32 bits.
      if (comp.data != nullptr) out.samples.assign(comp.data, comp.data + static_cast<size_t>(comp.w) * comp.h);
      run.components->push_back(std::move(out));
    }
  }
  // There is no return between creating the codec and this point, so failed runs free their
  // objects as well.
  if (image != nullptr) opj.image_destroy(image);
  opj.stream_destroy(stream);
  opj.destroy_codec(codec);
  return ok;
}

}  // namespace

bool TEST_JP2_OpjReadHeader(const std::string& codestream) { return s_run(codestream, Run{}); }

bool TEST_JP2_OpjDecodeCodestream(const std::string& codestream) {
  Run run;
  run.decode = true;
  return s_run(codestream, run);
}

// Each level halves the size, rounding up: a 64 x 48 image with reduce 1 decodes to 32 x 24.
bool TEST_JP2_OpjDecodeReduced(const std::string& codestream, unsigned reduce, int threads) {
  Run run;
  run.decode = true;
  run.reduce = reduce;
  run.threads = threads;
  return s_run(codestream, run);
}

// The corners are given at full resolution whatever reduce is: columns 0 to 64 with reduce 1 come
// out 32 samples wide.
bool TEST_JP2_OpjDecodeArea(const std::string& codestream, unsigned reduce, unsigned x0, unsigned y0, unsigned x1,
                            unsigned y1, int threads) {
  Run run;
  run.decode = true;
  run.reduce = reduce;
  run.threads = threads;
  run.area = true;
  run.x0 = x0;
  run.y0 = y0;
  run.x1 = x1;
  run.y1 = y1;
  return s_run(codestream, run);
}

// *out is cleared only after a successful decode, so after a failure it still holds what the
// caller had in it.
bool TEST_JP2_OpjDecodeComponents(const std::string& bytes, bool jp2, std::vector<TEST_JP2_OpjComponent>* out) {
  Run run;
  run.decode = true;
  run.jp2 = jp2;
  run.components = out;
  return s_run(bytes, run);
}
