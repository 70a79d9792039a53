// The terrain dataset library's codecs and helpers: whole-image JPEG 2000 decoding over the
// JPEG 2000 decoder, JPEG in memory over libjpeg, zlib for blocks and validity maps, the
// camera's 512-step cosine and sine tables and the heap string with its path splitting.
// Results 1 success, 0 failure (zlib: its own codes).
#pragma once

#include "base/types.h"
#include "jp2/jp2_decompress.h"
#include "terrain/image/iit_jpeg.h"

struct JpxDecompInput {
  U32 size;
  const U8* data;
};
// Samples 8 bits per component, components interleaved, rows of width x components bytes.
struct JpxDecompOutput {
  U8* pixels;
  S32 width;
  S32 height;
  S32 components;
};

extern JpxDecompInput gJpxDecompInput;
extern JP2_Decomp_Handle gJpxDecompHandle;
extern JpxDecompOutput gJpxDecompOutput;

// Starts the decoder on the bytes and reports the full image size.
int Jp2_DecodeImage(const U8* data, U32 size, int* width, int* height);
// Decodes the image of the last Jp2_DecodeImage at 1/reduction into pixels, which hold width x
// width x components bytes: 0 before decoding when the reduction is not a power of two, the
// reduced image is not width x width or has another component count. Always ends the decoder.
int Jp2_GetImage(U8* pixels, int reduction, int width, int components);
void* Jpx_Malloc(S32 size, JP2_Callback_Param param);
S32 Jpx_Free(void* block, JP2_Callback_Param param);
U32 Jpx_Decomp_Read(U8* buffer, U32 offset, U32 count, JP2_Callback_Param input);
// -3 without an output record or for a run outside its width x height.
S32 Jpx_Decomp_Write(const void* samples, S16 component, U32 row, U32 column, U32 count, JP2_Callback_Param output);

// Always 1; fills width, height and components (0 for a stream without a readable header).
int JpegGetInfo(JpegParams* params);
// Decodes at exactly the requested width and height: 0 when the stream's
// components differ, the output does not fit, or libjpeg cannot scale to the request.
int JpegDecompress(JpegParams* params);
// 0 for a size of 0, components other than 1 or 3, or an output buffer that fills.
int JpegCompress(JpegParams* params);

int Zipper_EncodeData(const U8* source, U32 sourceLength, U8* destination, U32* destinationLength, U16 level);
int Zipper_DecodeData(const U8* source, U32 sourceLength, U8* destination, U32* destinationLength);

extern S32 cosTable[512];
extern S32 sinTable[512];
void InitCosSinTables(void);

// A heap string (pool memory): null for no text.
struct LString {
  char* text;
};
void LString_LString(LString* s);
void LString_LString2(LString* s, const char* text);
void LString_Destructor(LString* s);
void LString_Set(LString* s, const char* text);
void LString_SetNullStr(LString* s);
const char* LString_StrPtr(const LString* s);
int LString_Length(const LString* s);
int LString_IsEqualString(const LString* s, const char* text);
int LString_OffsetCharEnd(const LString* s, char c);
void LString_CopyChars(const LString* s, int from, int to, LString* destination);
void LString_SplitFilePath(const LString* s, LString* directory, LString* name);
void LString_GetExtension(const LString* s, LString* extension);
