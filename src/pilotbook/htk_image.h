// Page images: every image shows the 32 x 32 placeholder (a diagonal cross); the picture arena
// is there for a picture reader.
#pragma once

#include "pilotbook/htk_init.h"

constexpr SINT HTK_NO_IMAGE_SIZE = 32;
constexpr U32 HTK_IMAGE_ARENA = 0x200000;

// Fills src and alt from the model's current image; available FALSE, 32 x 32, the placeholder.
ERRORCODE htk_loadImage(const HT_CONTEXT* model, IMAGE_ELEMENT* image);
// The placeholder: 1 on the cross (|c - r| <= 3 or |c + r - 31| <= 3), 255 elsewhere.
const UCHAR* htk_getNoImage(void);
// width x height bytes of the arena, null when they do not fit.
UCHAR* htk_getImageMemory(SINT width, SINT height);
void htk_resetImageBuffer(void);
