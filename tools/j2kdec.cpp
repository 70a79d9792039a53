// j2kdec: the JPEG 2000 decoder on a file from the command line.
//   j2kdec IN --info   starts a decoder on IN (a JP2 file or a raw codestream, told apart
//                      by their content) and prints its properties:
//   line 1             P3 P6 P7 P8 P9 P10 P11 P12 P13 P14 P15 P20 of the image;
//   per component c    "C<c>" with P1 P2 P4 P5;
//   then               "T0" with P60 P61 P62 of tile 0;
//   per component c    "T0 C<c>" with P70 to P75 of tile 0.
// Each value is written "P<id> <value>", a refused property "P<id> E<code>". A failing start
// ends with status 1 and "j2kdec: IN: error N: meaning" on standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "jp2/jp2_decompress.h"

namespace {

void* s_malloc(S32 size, JP2_Callback_Param) { return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr; }

S32 s_free(void* block, JP2_Callback_Param) {
  std::free(block);
  return 0;
}

U32 s_read(U8* destination, U32 offset, U32 count, JP2_Callback_Param param) {
  const std::vector<U8>* input = reinterpret_cast<const std::vector<U8>*>(param);
  if (offset >= input->size()) return 0;
  size_t available = std::min<size_t>(count, input->size() - offset);
  std::memcpy(destination, input->data() + offset, available);
  return static_cast<U32>(available);
}

bool s_load(const char* path, std::vector<U8>* bytes) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  U8 buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
  bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

// " P<id> <value>" or " P<id> E<code>".
std::string s_property(JP2_Decomp_Handle handle, S32 id, S32 tile, S16 component) {
  std::intptr_t value = 0;
  int result = JP2_Decompress_GetProp(handle, id, &value, tile, component);
  std::string text = " P" + std::to_string(id) + " ";
  return text + (result == JP2_OK ? std::to_string(value) : "E" + std::to_string(result));
}

void s_printInfo(JP2_Decomp_Handle handle) {
  std::intptr_t components = 0;
  JP2_Decompress_GetProp(handle, JP2_PROP_COMPONENTS, &components, 0, 0);
  std::string line;
  for (S32 id : {3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20}) line += s_property(handle, id, 0, 0);
  std::printf("%s\n", line.c_str() + 1);
  for (S32 c = 0; c < components; c++) {
    line = "C" + std::to_string(c);
    for (S32 id : {1, 2, 4, 5}) line += s_property(handle, id, 0, static_cast<S16>(c));
    std::printf("%s\n", line.c_str());
  }
  line = "T0";
  for (S32 id : {60, 61, 62}) line += s_property(handle, id, 0, 0);
  std::printf("%s\n", line.c_str());
  for (S32 c = 0; c < components; c++) {
    line = "T0 C" + std::to_string(c);
    for (S32 id : {70, 71, 72, 73, 74, 75}) line += s_property(handle, id, 0, static_cast<S16>(c));
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3 || std::strcmp(argv[2], "--info") != 0) {
    std::fprintf(stderr, "usage: %s IN --info\n", argv[0]);
    return 2;
  }
  const char* path = argv[1];
  std::vector<U8> input;
  if (!s_load(path, &input)) {
    std::fprintf(stderr, "j2kdec: %s: cannot read the file\n", path);
    return 1;
  }
  if (input.size() > 0xFFFFFFFFull) {
    std::fprintf(stderr, "j2kdec: %s: larger than 4 GiB\n", path);
    return 1;
  }
  JP2_Decomp_Handle handle = nullptr;
  int result =
      JP2_Decompress_Start(&handle, s_malloc, 0, s_free, 0, s_read, reinterpret_cast<JP2_Callback_Param>(&input));
  if (result != JP2_OK) {
    std::fprintf(stderr, "j2kdec: %s: error %d: %s\n", path, result, JP2_Decompress_Get_Result_Text(result));
    return 1;
  }
  s_printInfo(handle);
  result = JP2_Decompress_End(handle);
  if (result != JP2_OK) {
    std::fprintf(stderr, "j2kdec: %s: error %d: %s\n", path, result, JP2_Decompress_Get_Result_Text(result));
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
