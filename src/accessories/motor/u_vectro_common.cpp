// The unique id of a recorded track (see the header).
#include "accessories/motor/u_vectro_common.h"

#include <cstring>

#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro_int.h"
#include "board/util/u_sha1.h"

// Derives the id purely from the header's content and the unit's address, so the same name, count
// and date on one unit give the same id again. The generator below stores the result back in the
// header and must run anew after a change to them.
U64 U_VECTRO_COMMON_u64RoveloUID(const ROVELO_HEADER* pHeader) {
  SHA1_CTX sha;
  U_SHA1_vReset(&sha);
  U8 mac[6] = {};
  if (ACCESSORIES_SEAM(GSOCKET_bGetMacAddress)(mac, "eth0") ||
      ACCESSORIES_SEAM(GSOCKET_bGetMacAddress)(mac, "eth0:avahi")) {
    U_SHA1_vInput(&sha, mac, sizeof mac);
  }
  U_SHA1_vInput(&sha, pHeader->sName, static_cast<U32>(strnlen(pHeader->sName, sizeof pHeader->sName)));
  U8 tail[8];
  for (int i = 0; i < 4; i++) {
    tail[i] = static_cast<U8>(pHeader->nCount >> (8 * i));
    tail[4 + i] = static_cast<U8>(pHeader->u32DateTime >> (8 * i));
  }
  U_SHA1_vInput(&sha, tail, sizeof tail);
  U_SHA1_bFinal(&sha);
  const U32 w0 = sha.H[0];
  const U32 w1 = sha.H[1];
  // A second word of 0x12345ABC gives 0x6ABC in the upper half; bits 48 to 63 stay zero.
  return static_cast<U64>(w0) | static_cast<U64>((w1 & 0x0FFF) | 0x6000) << 32;
}

void U_VECTRO_COMMON_vGenerateRoveloUID(ROVELO* pRovelo) {
  if (pRovelo == nullptr) return;
  pRovelo->tHeader.u64UID = U_VECTRO_COMMON_u64RoveloUID(&pRovelo->tHeader);
}
