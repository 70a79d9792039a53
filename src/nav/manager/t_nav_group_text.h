// Text helpers of the data manager: names read within their fields and texts joined in the
// current language's form (8-bit text, or 16-bit big-endian text in the 16-bit languages).
// Every copy is bounded by its destination and terminated in the language's form.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"

// A screen text in every language.
typedef const char* const NAV_GROUP_TEXT[DB_LANGUAGE_COUNT];

// Characters of a text within u32Bytes (pairs of bytes in the 16-bit form).
U32 NAV_GROUP_u32TextChars(const char* pText, U32 u32Bytes, bool bWide);
// A name field of u32Field bytes (maybe without terminator) into pDest of u32Size bytes.
void NAV_GROUP_vCopyName(char* pDest, U32 u32Size, const char* pField, U32 u32Field);
// A terminated text of the current form into pDest (cut to fit).
void NAV_GROUP_vCopyText(char* pDest, U32 u32Size, const char* pText);
// Appends a terminated text of the current form.
void NAV_GROUP_vAppendText(char* pDest, U32 u32Size, const char* pText);
// Appends 8-bit ASCII, widened when bWide.
void NAV_GROUP_vAppendAscii(char* pDest, U32 u32Size, const char* pAscii, bool bWide);
// The text as 8-bit text for logs and tools (16-bit codes below 256 kept, others '?').
void NAV_GROUP_vToNarrow(char* pDest, U32 u32Size, const char* pText, U32 u32Bytes);
// Removes the trailing blanks of a name field of u32Bytes bytes (never its first character).
void NAV_GROUP_vTrimTrailingBlanks(char* pField, U32 u32Bytes, bool bWide);
// Copies a row's text into a name field of u32Field bytes (unterminated when it fills it).
void NAV_GROUP_vTextToField(char* pField, U32 u32Field, const char* pText, U32 u32TextBytes, bool bWide);
