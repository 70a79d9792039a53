// The built-in English demonstration script (8-bit text, one command per line, LF line ends).
#pragma once

#include "base/types.h"

extern const char POS_SCRIPT_EN[];
extern const U32 POS_SCRIPT_EN_BYTES;
