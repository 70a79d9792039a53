// JPEG decoding and compression of the image toolkit over libjpeg: from a file or from memory,
// at full size or scaled by 1/2, 1/4 or 1/8, and the TPG tile codec (its own memory source
// and destination). Results: 1 done, 0 refused or failed. A corrupt stream never ends the
// process: libjpeg's error exit returns to the operation, which releases its objects.
#pragma once

#include <cstdio>

#include "base/types.h"

// The request record of every JPEG operation. For a decode width, height and components are
// what the stream must have (an information query fills them in); output and capacity are
// the pixel buffer. For compression input holds the pixels, output the stream buffer.
struct JpegParams {
  S32 width;
  S32 height;
  S32 components;
  S32 quality;
  const U8* input;
  U32 inputSize;
  U8* output;
  U32 outputCapacity;
  U32 outputSize;
};

// The JPEG file open during a call of the file operations, else null.
extern FILE* gJpgFileStream;

int JpegGetFileInfo(const char* path, JpegParams* params);
int JpegMemGetInfo(JpegParams* params);
int JpegFileDecompress(const char* path, JpegParams* params);
int JpegFileDecompressScale(const char* path, JpegParams* params, int numerator, int denominator);
int JpegMemDecompress(JpegParams* params);
int JpegMemDecompressScale(JpegParams* params, int numerator, int denominator);
// Decodes to exactly width x height: libjpeg's scale is width / the image's width; 0 when the
// size libjpeg computes differs from the request (it reduces by 1/8 at most) or does not fit.
int JpegMemDecompressToSize(JpegParams* params);
int TJpegGetInfo(JpegParams* params);
int TJpegDecompress(JpegParams* params);
int TJpegDecompressScale(JpegParams* params, int numerator, int denominator);
// Optimised Huffman tables, floating-point DCT; 0 when the stream does not fit the output.
int TJpegCompress(JpegParams* params);
// Closes gJpgFileStream when open.
void CloseJPGFile(void);
