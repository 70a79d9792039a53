// The image toolkit's thin wrapper over the JPEG 2000 decoder: one decoder at a time, its file
// read whole into the end of the toolkit's load buffer, regions decoded at a reduction factor
// into an image of the load buffer. Results: 1 success, 0 failure.
#pragma once

#include <cstdio>

#include "jp2/jp2_decompress.h"
#include "terrain/image/itl_image.h"

struct Jp2Info {
  S32 width;
  S32 height;
  S32 components;
  S32 bitDepth;
  S32 signedFlag;   // the decoder's per-component flag
  S32 colourSpace;  // 10 greyscale or unspecified, 20 sRGB, 30 sYCC, ...
  S32 tiles;        // 1 for an untiled file
  S32 tileWidth;
  S32 tileHeight;
};
// The user data of the output callback: the load-buffer image being filled.
struct Jp2OutputTarget {
  S32 width;
  S32 height;
  S32 bytesPerPixel;
  U8* pixels;
};
// The file held in memory.
struct Jp2MemInput {
  U32 size;
  const U8* data;
};

extern JP2_Decomp_Handle gLwHandle;
extern FILE* gDecompInput;
extern Jp2MemInput gDecompMemInput;

int JwMemOpen(const char* path);
int JwFileOpen(const char* path);
void JwMemClose(void);
void JwFileClose(void);
int JwGetInfo(Jp2Info* info);
int JwCompatible(const Jp2Info* info);
// Decodes region (in pixels of the reduced image) at the reduction factor into target, whose
// size must be the region's at bytes per pixel = the file's components.
int JwDecompress(ItlImage* target, const ItlRect* region, int factor);

void* Jw_Malloc(S32 size, JP2_Callback_Param param);
S32 Jw_Free(void* block, JP2_Callback_Param param);
U32 Jw_Decomp_Read(U8* buffer, U32 offset, U32 count, JP2_Callback_Param input);
U32 Jw_Decomp_MemRead(U8* buffer, U32 offset, U32 count, JP2_Callback_Param input);
S32 Jw_Decomp_Write(const void* samples, S16 component, U32 row, U32 column, U32 count, JP2_Callback_Param target);
