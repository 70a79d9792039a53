// Writes RGB565 pictures as 8-bit RGB PNG files on the host, and the host-control verb
// "snap FILE.png", which writes the framebuffer's scanned-out page (page 0 before the first
// pan). Channels are expanded as the unit's snapshot writer does: R = (p >> 11) << 3,
// G = ((p >> 5) & 63) << 2, B = (p & 31) << 3.
#pragma once

#include "base/types.h"

// Writes width x height pixels (rows top first, stridePixels apart) to a host path. FALSE,
// after logging why, when it cannot.
BOOLEAN PNG_DUMP_bWriteRgb565(const char* hostPath, const U16* pixels, U32 width, U32 height, U32 stridePixels);

// Writes the scanned-out page of "/dev/fb0" to a host path (relative to the working
// directory).
BOOLEAN PNG_DUMP_bSnap(const char* hostPath);

// Registers the verb "snap".
void PNG_DUMP_vStart(void);
