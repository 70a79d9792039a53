/*
 * Accepts a beam and a frequency and does nothing with either.
 */
#include "board/devices/h_recselect.h"

void H_RECSELECT_vConnectElementToReceiver(BEAM Beam, U32 u32Frequency) {
  (void)Beam;
  (void)u32Frequency;
}
