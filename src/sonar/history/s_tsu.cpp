/*
 * Empties and copies the ping columns of the sample store; a buffer and its length belong to their
 * slot, so both operations leave them in place.
 */
#include "sonar/history/s_tsu.h"

#include <cstring>

void S_TSU_vResetColumn(TSU_STORE_COLUMN* pColumn) {
  pColumn->u8SampleFactor = 1;
  pColumn->u32SamplesInStore = 0;
  pColumn->fDepthMetres = 0.0f;
  pColumn->bNoiseTooHighForBlend = FALSE;
  pColumn->Location.bPositionValid = FALSE;
  pColumn->u32TimeStamp = 0;
  pColumn->HeadingSource = HEADING_SOURCE_NO_DATA;
  pColumn->fHeadingTrueDegrees = 0.0f;
  pColumn->u32PingIndex = 0;
  if (pColumn->au8Data != nullptr) std::memset(pColumn->au8Data, 0, pColumn->u32TSUDataLength);
}

void S_TSU_vCopyTsuColumn(TSU_STORE_COLUMN* pDestColumn, const TSU_STORE_COLUMN* pSrcColumn) {
  // Saved before the struct assignment overwrites them; otherwise both columns would point at the
  // source's buffer and the destination's own would be lost.
  U8* own = pDestColumn->au8Data;
  const U32 ownLength = pDestColumn->u32TSUDataLength;
  *pDestColumn = *pSrcColumn;
  pDestColumn->au8Data = own;
  // Both slots are 2048 bytes; never more than the smaller of the two is copied.
  U32 n = pSrcColumn->u32TSUDataLength < ownLength ? pSrcColumn->u32TSUDataLength : ownLength;
  if (own != nullptr && pSrcColumn->au8Data != nullptr && n != 0) std::memcpy(own, pSrcColumn->au8Data, n);
  pDestColumn->u32TSUDataLength = ownLength;
}
