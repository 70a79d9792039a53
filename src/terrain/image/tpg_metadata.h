// The metadata section of a TPG file: typed key/value entries ("0100", the key count, a
// directory of (id, element size, value offset, element count) and the values).
#pragma once

#include <cstdio>

#include "base/types.h"

constexpr U32 TPG_MAX_KEYS = 256;

struct TpgKey {
  U32 id;
  U32 elementSize;
  U32 count;
  U8 inlineValue[4];  // values of at most 4 bytes
  U8* value;          // larger values: a block of the key's own
};
struct TpgMetadataSection {
  U32 count;
  TpgKey* keys[TPG_MAX_KEYS];
};

void TpgMetadata_InitMetadataSection(TpgMetadataSection* section);
void TpgMetadata_ReleaseMetadataSection(TpgMetadataSection* section);
void TpgMetadata_RemoveAllValues(TpgMetadataSection* section);
int TpgMetadata_AddValue(TpgMetadataSection* section, U32 id, U32 elementSize, U32 count, const void* value);
int TpgMetadata_RemoveValue(TpgMetadataSection* section, U32 id);
U32 TpgMetadata_GetKeyCount(const TpgMetadataSection* section);
int TpgMetadata_GetKeyInfo(const TpgMetadataSection* section, U32 id, U32* elementSize, U32* count);
int TpgMetadata_GetValue(const TpgMetadataSection* section, U32 id, U32 first, U32 count, void* destination);
// The value bytes of a key (held in the record or in its block).
const U8* TpgKey_Bytes(const TpgKey* key);
// Fills the section from a file open for reading.
int TpgMetadata_Read(FILE* file, TpgMetadataSection* section);
// Writes the section into a file open for reading and writing.
int TpgMetadata_Write(FILE* file, const TpgMetadataSection* section);

TpgKey* TpgKey_New(U32 id, U32 elementSize, U32 count, const void* value, TpgKey* key);
TpgKey* TpgKey_Load(U32 id, U32 elementSize, U32 count, FILE* file, TpgKey* key);
// Flag 1 frees the value block, flag 2 the record itself.
void TpgKey_Release(TpgKey* key, int flags);
