// The transmit power for a depth: low below 15 m, medium from 15 m to 55 m, high deeper.
#pragma once

#include "sonar/frontend/s_multi_tx.h"

TXPOWER H_XMITPOWER_eSelectTransmitPower(float fDepthInMetres, BOOLEAN bIceMode);
