// The board layer's table of outward calls.
#include "board/board_seams.h"

#include <atomic>

namespace {
std::atomic<const BOARD_SEAMS*> s_pSeams{nullptr};
}  // namespace

void BOARD_vSetSeams(const BOARD_SEAMS* pSeams) { s_pSeams.store(pSeams, std::memory_order_release); }

const BOARD_SEAMS* BOARD_pSeams(void) { return s_pSeams.load(std::memory_order_acquire); }
