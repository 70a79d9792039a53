// Resource texts of a chart file: the text of an id in the selected language, found by a
// halving search over the language's text index and by a linear walk over the text records
// behind it, with the first language as the fallback.
//
// A text record (type 48) holds a UINT16 first id, a UINT16 last id, then items in ascending id
// order to the record's end: UINT16 id, UINT16 length in bytes, the text (8-bit characters, or
// 16-bit characters in file byte order when the language's unicode indicator is 1).
#pragma once

#include "engine/ch2/ch2_attribute.h"
#include "engine/ch2/ch2_directory.h"

// Copies the text of id into text (at most *length bytes; no terminator) and sets *length to
// the characters copied: bytes for 8-bit texts, whole 16-bit characters for 16-bit texts.
// The text is in the selected language's form also when found in the first language.
// 0x80000000; 0x10008115 for ids 0-8 (text[0] is then 0); 0x10008114 when not found or the
// selected language is beyond the directory; 0x8130 for an item leaving its record.
ERRORCODE ch2_GetResourceText(UINT16 id, const RESOURCECONTEXT2* resources, UCHAR* text, UINT16* length);
