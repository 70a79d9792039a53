/*
 * Wraps the image and compression libraries for the terrain code, and holds its sine tables and a
 * small owned string type. JPEG 2000 takes two calls: Jp2_DecodeImage opens the decoder and
 * reports the size, then Jp2_GetImage decodes into the caller's pixels and closes it. In between,
 * the decoder and its input and output records live in globals, so one image is handled at a time.
 * The Jpx_ functions are the callbacks through which the decoder gets memory, reads its input and
 * delivers samples.
 */
#include "terrain/dam/dam_codecs.h"

#include <strings.h>
#include <zlib.h>

#include <cmath>
#include <cstring>

#include "core/service/h_memory.h"

JpxDecompInput gJpxDecompInput = {0, nullptr};
JP2_Decomp_Handle gJpxDecompHandle = nullptr;
JpxDecompOutput gJpxDecompOutput = {nullptr, 0, 0, 0};
S32 cosTable[512];
S32 sinTable[512];

namespace {

bool s_bTablesBuilt = false;

// Clears the handle, so a repeated call does nothing.
void s_vEndDecoder(void) {
  if (gJpxDecompHandle != nullptr) JP2_Decompress_End(gJpxDecompHandle);
  gJpxDecompHandle = nullptr;
}

S32 s_nRound(double v) { return static_cast<S32>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

char* s_pcCopy(const char* text, size_t length) {
  char* copy = static_cast<char*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(length + 1)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

}  // namespace

// Ends an unfinished decode first. On success the decoder stays open and data is only pointed to,
// so the bytes must remain valid until Jp2_GetImage returns.
int Jp2_DecodeImage(const U8* data, U32 size, int* width, int* height) {
  s_vEndDecoder();
  gJpxDecompInput = JpxDecompInput{size, data};
  JP2_Decomp_Handle handle = nullptr;
  int result = JP2_Decompress_Start(&handle, Jpx_Malloc, 0, Jpx_Free, 0, Jpx_Decomp_Read,
                                    reinterpret_cast<JP2_Callback_Param>(&gJpxDecompInput));
  // Stored before the result is checked, so that the failure path can end a decoder that was
  // partly set up.
  gJpxDecompHandle = handle;
  std::intptr_t components = 0, h = 0, w = 0;
  if (result == JP2_OK) result = JP2_Decompress_GetProp(handle, JP2_PROP_COMPONENTS, &components, 0, 0);
  if (result == JP2_OK) result = JP2_Decompress_GetProp(handle, JP2_PROP_HEIGHT, &h, 0, 0);
  if (result == JP2_OK) result = JP2_Decompress_GetProp(handle, JP2_PROP_WIDTH, &w, 0, 0);
  if (result != JP2_OK) {
    s_vEndDecoder();
    return 0;
  }
  gJpxDecompOutput = JpxDecompOutput{nullptr, static_cast<S32>(w), static_cast<S32>(h), static_cast<S32>(components)};
  if (width != nullptr) *width = static_cast<int>(w);
  if (height != nullptr) *height = static_cast<int>(h);
  return 1;
}

// Works once per Jp2_DecodeImage, because the decoder is closed on success and failure alike. The
// image must be square, and pixels must hold width * width * components bytes.
int Jp2_GetImage(U8* pixels, int reduction, int width, int components) {
  if (gJpxDecompHandle == nullptr) return 0;
  int result = JP2_OK;
  // A power of two shares no bit with the number below it: 4 & 3 is 0 and passes, 6 & 5 is 4 and
  // is refused.
  const bool power = reduction > 0 && (reduction & (reduction - 1)) == 0;
  if (pixels == nullptr || !power || components != gJpxDecompOutput.components) result = JP2_ERR_VALUE;
  if (result == JP2_OK && reduction != 1) result = JP2_Decompress_SetProp(gJpxDecompHandle, JP2_PROP_REDUCTION, reduction);
  // The size the decoder will deliver at this reduction must be the caller's.
  std::intptr_t w = 0, h = 0;
  if (result == JP2_OK) result = JP2_Decompress_GetProp(gJpxDecompHandle, JP2_PROP_WIDTH, &w, 0, 0);
  if (result == JP2_OK) result = JP2_Decompress_GetProp(gJpxDecompHandle, JP2_PROP_HEIGHT, &h, 0, 0);
  if (result == JP2_OK && (w != width || h != width)) result = JP2_ERR_VALUE;
  if (result == JP2_OK) {
    gJpxDecompOutput.pixels = pixels;
    gJpxDecompOutput.width = static_cast<S32>(w);
    gJpxDecompOutput.height = static_cast<S32>(h);
    result = JP2_Decompress_SetProp(gJpxDecompHandle, JP2_PROP_OUTPUT_PARAM,
                                    reinterpret_cast<JP2_Callback_Param>(&gJpxDecompOutput));
  }
  if (result == JP2_OK) {
    result = JP2_Decompress_SetProp(gJpxDecompHandle, JP2_PROP_OUTPUT_CALLBACK,
                                    reinterpret_cast<JP2_Callback_Param>(Jpx_Decomp_Write));
  }
  if (result == JP2_OK) result = JP2_Decompress_Image(gJpxDecompHandle);
  s_vEndDecoder();
  return result == JP2_OK ? 1 : 0;
}

void* Jpx_Malloc(S32 size, JP2_Callback_Param) {
  if (size <= 0) return nullptr;
  return H_MEMORY_pvMallocNoWait(static_cast<U32>(size));
}

S32 Jpx_Free(void* block, JP2_Callback_Param) {
  if (block != nullptr) H_MEMORY_vFree(block);
  return 0;
}

// Reads from memory as if from a file. A request past the end is filled up with zeros but only the
// real bytes are counted: with 100 bytes, offset 90 and count 16, it copies 10, clears 6 and
// returns 10.
U32 Jpx_Decomp_Read(U8* buffer, U32 offset, U32 count, JP2_Callback_Param input) {
  const JpxDecompInput* in = reinterpret_cast<const JpxDecompInput*>(input);
  if (in == nullptr || in->data == nullptr || buffer == nullptr) return 0;
  if (offset >= in->size) return 0;
  // Added in 64 bits, as offset + count could wrap in 32.
  if (static_cast<U64>(offset) + count <= in->size) {
    std::memcpy(buffer, in->data + offset, count);
    return count;
  }
  const U32 there = in->size - offset;
  std::memset(buffer, 0, count);
  std::memcpy(buffer, in->data + offset, there);
  return there;
}

S32 Jpx_Decomp_Write(const void* samples, S16 component, U32 row, U32 column, U32 count, JP2_Callback_Param output) {
  const JpxDecompOutput* out = reinterpret_cast<const JpxDecompOutput*>(output);
  if (out == nullptr || out->pixels == nullptr) return -3;
  if (count == 0) return 0;
  const S32 components = gJpxDecompOutput.components;
  // Bounds the run to the image, so a wrong row, column or component is refused before a byte is
  // written.
  if (component < 0 || component >= components || out->width <= 0 || row >= static_cast<U32>(out->height) ||
      static_cast<U64>(column) + count > static_cast<U64>(out->width)) {
    return -3;
  }
  const U8* in = static_cast<const U8*>(samples);
  // Samples arrive one component at a time and are stored interleaved. At width 64 with 3
  // components, row 2, column 5, component 1 lands at (2 * 64 + 5) * 3 + 1 = 400, and the next
  // sample 3 bytes on.
  U8* p = out->pixels + (static_cast<size_t>(row) * static_cast<size_t>(out->width) + column) * components + component;
  for (U32 k = 0; k < count; k++) p[static_cast<size_t>(k) * components] = in[k];
  return 0;
}

// The result is 1 in each case, even for null, so it says nothing about success. The fields are
// cleared first so that values from an earlier image do not linger.
int JpegGetInfo(JpegParams* params) {
  if (params == nullptr) return 1;
  params->width = params->height = params->components = 0;
  JpegMemGetInfo(params);
  return 1;
}

int JpegDecompress(JpegParams* params) {
  if (params == nullptr) return 0;
  // The caller must have filled in the dimensions. 640 x 480 with 3 components needs 921600 bytes;
  // a zero or negative dimension makes the need 0, which is refused.
  const U64 need = static_cast<U64>(params->width > 0 ? params->width : 0) * static_cast<U64>(params->height > 0 ? params->height : 0) *
                   static_cast<U64>(params->components > 0 ? params->components : 0);
  if (need == 0 || need > params->outputCapacity) return 0;
  return JpegMemDecompressToSize(params);
}

int JpegCompress(JpegParams* params) {
  if (params == nullptr || params->width <= 0 || params->height <= 0) return 0;
  if (params->components != 1 && params->components != 3) return 0;
  params->outputSize = 0;
  return TJpegCompress(params);
}

// destinationLength carries the room in and the compressed size out. Returns zlib's code, 0 for
// success.
int Zipper_EncodeData(const U8* source, U32 sourceLength, U8* destination, U32* destinationLength, U16 level) {
  uLongf length = *destinationLength;
  // The cast lets a level of 65535 reach zlib as -1, its default level.
  const int result = compress2(destination, &length, source, sourceLength, static_cast<S16>(level));
  *destinationLength = static_cast<U32>(length);
  return result;
}

// Same length convention as the encoder; the inflated size must be known beforehand, as zlib fails
// when the room is too small.
int Zipper_DecodeData(const U8* source, U32 sourceLength, U8* destination, U32* destinationLength) {
  uLongf length = *destinationLength;
  const int result = uncompress(destination, &length, source, sourceLength);
  *destinationLength = static_cast<U32>(length);
  return result;
}

void InitCosSinTables(void) {
  if (s_bTablesBuilt) return;
  for (int i = 0; i < 512; i++) {
    // The factor is 2 pi / 512, so index 128 is a quarter turn, with cosine 0 and sine 64.
    const double angle = i * static_cast<double>(0.012271846644580364);
    cosTable[i] = s_nRound(64.0 * std::cos(angle));
    sinTable[i] = s_nRound(64.0 * std::sin(angle));
  }
  s_bTablesBuilt = true;
}

void LString_LString(LString* s) { s->text = nullptr; }
// Overwrites text without freeing it, so it is meant for a string that holds nothing yet;
// LString_Set replaces an existing one.
void LString_LString2(LString* s, const char* text) { s->text = text != nullptr ? s_pcCopy(text, std::strlen(text)) : nullptr; }
void LString_Destructor(LString* s) {
  if (s->text != nullptr) H_MEMORY_vFree(s->text);
  s->text = nullptr;
}
void LString_Set(LString* s, const char* text) {
  // Copied before the old text is freed, so text may point into this same string. If the
  // allocation fails the string ends up null.
  char* copy = text != nullptr ? s_pcCopy(text, std::strlen(text)) : nullptr;
  LString_Destructor(s);
  s->text = copy;
}
// Empties in place and keeps the buffer; a null text stays null.
void LString_SetNullStr(LString* s) {
  if (s->text != nullptr) s->text[0] = '\0';
}
const char* LString_StrPtr(const LString* s) { return s->text; }
int LString_Length(const LString* s) { return s->text != nullptr ? static_cast<int>(std::strlen(s->text)) : 0; }
// Ignores case. A null on either side compares unequal, even to another null.
int LString_IsEqualString(const LString* s, const char* text) {
  return s->text != nullptr && text != nullptr && strcasecmp(s->text, text) == 0 ? 1 : 0;
}
// Gives the position of the last c counted from 1, or 0 when there is none. The terminator is
// excluded because strrchr would find it.
int LString_OffsetCharEnd(const LString* s, char c) {
  if (s->text == nullptr) return 0;
  const char* last = std::strrchr(s->text, c);
  return last != nullptr && c != '\0' ? static_cast<int>(last - s->text) + 1 : 0;
}
// Positions count from 1 and both ends are included: 2 to 4 of "terrain" is "err". Ends outside
// the text are clamped, and an empty source leaves the destination as it was.
void LString_CopyChars(const LString* s, int from, int to, LString* destination) {
  const int length = LString_Length(s);
  if (length == 0 || destination == nullptr) return;
  if (to > length) to = length;
  if (from > to) from = to;
  if (from < 1) from = 1;
  const int count = to - from + 1;
  if (count <= 0) return;
  if (destination->text != nullptr && LString_Length(destination) == count) {
    // Reuses a buffer of equal length; memmove because source and destination may be the same
    // string.
    std::memmove(destination->text, s->text + from - 1, static_cast<size_t>(count));
    destination->text[count] = '\0';
    return;
  }
  char* copy = s_pcCopy(s->text + from - 1, static_cast<size_t>(count));
  LString_Destructor(destination);
  destination->text = copy;
}
// The directory keeps its slash: "maps/a.dat" gives "maps/" and "a.dat". Either output may be
// null, but directory must not be s itself, which is read again for the name.
void LString_SplitFilePath(const LString* s, LString* directory, LString* name) {
  const int length = LString_Length(s);
  if (length == 0) {
    if (directory != nullptr) LString_Set(directory, "");
    return;
  }
  const int k = LString_OffsetCharEnd(s, '/');
  if (k > 0) {
    if (directory != nullptr) LString_CopyChars(s, 1, k, directory);
    if (name != nullptr) {
      if (k < length) {
        LString_CopyChars(s, k + 1, length, name);
      } else {
        LString_Set(name, "");
      }
    }
  } else {
    if (directory != nullptr) LString_Set(directory, "");
    if (name != nullptr) LString_CopyChars(s, 1, length, name);
  }
}
// Yields the part after the last dot, without the dot: "a.dat" gives "dat". With no dot, or a dot
// at the end, the extension is emptied; it must not be a null pointer.
void LString_GetExtension(const LString* s, LString* extension) {
  const int length = LString_Length(s);
  const int k = LString_OffsetCharEnd(s, '.');
  if (k > 0 && k < length) {
    LString_CopyChars(s, k + 1, length, extension);
  } else {
    LString_SetNullStr(extension);
  }
}
