// The 64-bit unique id of a recorded track: SHA-1 over the unit's hardware address ("eth0",
// else "eth0:avahi", else nothing), the name (up to its first zero, at most 12 bytes), the
// point count and the date (4 bytes each, least significant first); the id is the digest's
// first word in bits 0-31, the low 12 bits of its second word in bits 32-43, 6 in bits 44-47.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"

void U_VECTRO_COMMON_vGenerateRoveloUID(ROVELO* pRovelo);
// The id of a header (the record's other fields are not read).
U64 U_VECTRO_COMMON_u64RoveloUID(const ROVELO_HEADER* pHeader);
