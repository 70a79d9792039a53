// Base types and result codes of the chart vendor engine (drawing library, navigation
// mathematics and, later, the chart reader). The engine names its types in upper case and
// reports every outcome as an ERRORCODE.
#pragma once

#include "base/types.h"

// Engine base types. SINT is 32-bit signed; SLONG and UCHAR come from base/types.h.
typedef U32 UINT32;
typedef U16 UINT16;
typedef signed char SCHAR;
typedef double FLOAT;
typedef double DOUBLE;
// BOOL: a 4-byte truth value, FALSE 0 / TRUE 1 (the macros of base/types.h).
typedef S32 BOOL;

// ERRORCODE: 0x80000000 is success; codes from 0x10000000 up are conditions after which the
// caller goes on with valid outputs; a code whose top four bits are zero is an error.
typedef S16 SINT16;

typedef UINT32 ERRORCODE;
constexpr ERRORCODE ENG_SUCCESS = 0x80000000u;
constexpr ERRORCODE ENG_FIRST_CONDITION = 0x10000000u;

// TRUE when the code is an error (below 0x10000000): callers stop a sequence of calls there.
constexpr bool ENG_bIsError(ERRORCODE e) { return e < ENG_FIRST_CONDITION; }

// PIXEL, POINT and POSITION are the program's shared types of base/types.h.
