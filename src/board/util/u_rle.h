// Byte run-length coding with an adaptive marker: the encoder takes the byte value that occurs
// least often as the marker, so ordinary data grows very little while long runs shrink to four
// bytes. No state; safe on any thread.
//
// Stream: the marker M, then items until the input is used up:
//   a byte other than M            that byte, once
//   M, c (c = 0, 1, 2)             c + 1 Ms
//   M, c, S (3 <= c <= 127)        S, c + 1 times
//   M, h, l, S (h >= 0x80)         S, ((h & 0x7F) << 8) + l + 1 times
// Runs of at most 3 bytes other than M are written plain; no run is longer than 32,768.
#pragma once

// Encodes insize bytes into out, which must hold insize x 2 + 1 bytes (the worst case: every
// byte equal to the marker); returns the encoded length, 0 for empty input.
int U_RLE_Compress(const unsigned char* in, unsigned char* out, unsigned int insize);
// Decodes insize encoded bytes into out, which holds outsize bytes; returns the decoded
// length, or -1 when an item is cut off by the end of the input or would write past outsize
// (what was decoded before stays in out). Never reads past insize nor writes past outsize.
int U_RLE_Uncompress(const unsigned char* in, unsigned char* out, unsigned int insize, unsigned int outsize);
