// Picture readers of the SD card task: a saved snapshot PNG (the writer's form: 1024 x 600,
// 8-bit RGB, rows filtered None or Sub; other filters are taken as None) or, when the PNG is
// missing, an uncompressed 24-bit BMP of the same name, into a full-screen bitmap; and the
// picture built into the program. Every reader fills the bitmap grey (colour entry 34) first,
// reads only the bytes that are there and reports through the card task's status.
#pragma once

#include <cstddef>

#include "unit/cards/t_mmc.h"
#include "base/types.h"
#include "base/g_types.h"

// Where the rows of a decoded picture go: the first row at y = base + 599 down to base, the
// pixels from x = x0. bHonourSub FALSE takes every row as unfiltered.
struct PICTURE_PLACEMENT {
  PIXEL x0;
  PIXEL base;
  BOOLEAN bHonourSub;
};

// Decodes a PNG held in memory into the bitmap (no grey fill); SUCCESS or FAILURE.
SAVE_STATUS T_MMC_eDecodePngMemory(const U8* pu8Data, size_t nSize, BITMAP* pBitmap, const PICTURE_PLACEMENT* pPlace);

// The built-in picture: its bytes from *nCurrentPos (at most nSize; 0 at or past the end).
int U_MMC_nShoalcraftImageRead(char* pBuffer, int nSize, int* nCurrentPos);
int U_MMC_nShoalcraftImageSize(void);
const U8* U_MMC_pu8ShoalcraftImage(void);
