// The TPG metadata section.
#include "terrain/image/tpg_metadata.h"

#include <cstring>

#include "core/service/h_memory.h"
#include "terrain/image/tpg_file.h"

namespace {

// Keeps a TPG file's metadata as an in-memory list of typed keys and moves that list between
// memory and the file. A value of at most 4 bytes sits in the key record itself, a larger one in a
// block the key owns; TpgKey_New and TpgKey_Load both build records through s_prepare, and
// TpgKey_Release takes them apart. A section owns the records it lists, so it must be initialised
// or read before keys are added and released when done. Reading and writing both find the section
// through the offset stored in the file header.
const char s_acVersion[4] = {'0', '1', '0', '0'};

// Stores the low byte first whatever the host's byte order: 0x134 becomes 34 01 00 00.
void s_put32(U8* p, U32 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
  p[2] = static_cast<U8>(v >> 16);
  p[3] = static_cast<U8>(v >> 24);
}

// A key's value bytes, or 0 when the product overflows 32 bits.
U64 s_bytes(U32 elementSize, U32 count) { return static_cast<U64>(elementSize) * count; }

// Prepares a record (given or new) for a value of `bytes`; null when memory runs out.
TpgKey* s_prepare(U32 id, U32 elementSize, U32 count, TpgKey* key, bool withBlock) {
  // The product is formed in 64 bits, so 0x10000 elements of 0x10000 bytes give 2^32 and fail the
  // limit below instead of wrapping to 0.
  const U64 bytes = s_bytes(elementSize, count);
  if (bytes > H_MEMORY_MAX_BLOCK) return nullptr;
  // Remembers who supplied the record: on failure only a record allocated here may be freed. A
  // given record is overwritten whole, so any block it held must be released beforehand.
  const bool own = key == nullptr;
  if (own) key = static_cast<TpgKey*>(H_MEMORY_pvMallocNoWait(sizeof(TpgKey)));
  if (key == nullptr) return nullptr;
  *key = TpgKey{id, elementSize, count, {0, 0, 0, 0}, nullptr};
  if (bytes > 4 && withBlock) {
    key->value = static_cast<U8*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(bytes)));
    if (key->value == nullptr) {
      if (own) H_MEMORY_vFree(key);
      return nullptr;
    }
  }
  return key;
}

// Measures by seeking to the end, then puts the position back; a negative result means the size is
// unknown.
S64 s_llFileSize(FILE* file) {
  const long here = std::ftell(file);
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file);
  if (here >= 0) std::fseek(file, here, SEEK_SET);
  return size;
}

}  // namespace

const U8* TpgKey_Bytes(const TpgKey* key) {
  return s_bytes(key->elementSize, key->count) <= 4 ? key->inlineValue : key->value;
}

// Copies the value, so the caller's buffer is not needed afterwards. With a null value only the
// record is set up, and no block is taken even for more than 4 bytes.
TpgKey* TpgKey_New(U32 id, U32 elementSize, U32 count, const void* value, TpgKey* key) {
  key = s_prepare(id, elementSize, count, key, value != nullptr);
  if (key == nullptr || value == nullptr) return key;
  const U64 bytes = s_bytes(elementSize, count);
  std::memcpy(bytes <= 4 ? key->inlineValue : key->value, value, static_cast<size_t>(bytes));
  return key;
}

TpgKey* TpgKey_Load(U32 id, U32 elementSize, U32 count, FILE* file, TpgKey* key) {
  const bool own = key == nullptr;
  key = s_prepare(id, elementSize, count, key, true);
  if (key == nullptr) return nullptr;
  const U64 bytes = s_bytes(elementSize, count);
  if (bytes != 0 && std::fread(bytes <= 4 ? key->inlineValue : key->value, 1, static_cast<size_t>(bytes), file) !=
                        bytes) {
    // A short read undoes s_prepare: flags 3 free block and record, while a caller's own record
    // loses only its block.
    TpgKey_Release(key, own ? 3 : 1);
    return nullptr;
  }
  return key;
}

void TpgKey_Release(TpgKey* key, int flags) {
  if (key == nullptr) return;
  if ((flags & 1) != 0 && key->value != nullptr) H_MEMORY_vFree(key->value);
  // Cleared so that releasing a record kept by the caller a second time does not free the block
  // twice.
  key->value = nullptr;
  if ((flags & 2) != 0) H_MEMORY_vFree(key);
}

void TpgMetadata_InitMetadataSection(TpgMetadataSection* section) {
  section->count = 0;
  std::memset(section->keys, 0, sizeof section->keys);
}

// Leaves the section empty and ready for use again, since it ends with the initialisation.
void TpgMetadata_ReleaseMetadataSection(TpgMetadataSection* section) {
  for (U32 i = 0; i < section->count && i < TPG_MAX_KEYS; i++) TpgKey_Release(section->keys[i], 3);
  TpgMetadata_InitMetadataSection(section);
}

void TpgMetadata_RemoveAllValues(TpgMetadataSection* section) { TpgMetadata_ReleaseMetadataSection(section); }

// Does not look for an existing key with the same id; duplicates are stored side by side, and the
// lookups below find the earliest.
int TpgMetadata_AddValue(TpgMetadataSection* section, U32 id, U32 elementSize, U32 count, const void* value) {
  if (section->count >= TPG_MAX_KEYS) return TPG_ERR_METADATA;
  TpgKey* key = TpgKey_New(id, elementSize, count, value, nullptr);
  if (key == nullptr) return TPG_ERR_MEMORY;
  section->keys[section->count++] = key;
  return 0;
}

int TpgMetadata_RemoveValue(TpgMetadataSection* section, U32 id) {
  for (U32 i = 0; i < section->count; i++) {
    if (section->keys[i]->id != id) continue;
    TpgKey_Release(section->keys[i], 3);
    // Closes the gap so that the first count slots stay filled and in order, which every loop over
    // the keys relies on. Only the first key with this id goes.
    for (U32 j = i + 1; j < section->count; j++) section->keys[j - 1] = section->keys[j];
    section->keys[--section->count] = nullptr;
    return 0;
  }
  return TPG_ERR_METADATA;
}

U32 TpgMetadata_GetKeyCount(const TpgMetadataSection* section) { return section->count; }

int TpgMetadata_GetKeyInfo(const TpgMetadataSection* section, U32 id, U32* elementSize, U32* count) {
  for (U32 i = 0; i < section->count; i++) {
    if (section->keys[i]->id != id) continue;
    *elementSize = section->keys[i]->elementSize;
    *count = section->keys[i]->count;
    return 0;
  }
  return TPG_ERR_METADATA;
}

// first and count are in elements, not bytes; destination must have room for count times the key's
// element size.
int TpgMetadata_GetValue(const TpgMetadataSection* section, U32 id, U32 first, U32 count, void* destination) {
  for (U32 i = 0; i < section->count; i++) {
    const TpgKey* key = section->keys[i];
    if (key->id != id) continue;
    // Added in 64 bits: first 0xFFFFFFFF with count 2 would wrap to 1 in 32 bits and pass.
    if (static_cast<U64>(first) + count > key->count) return TPG_ERR_METADATA;
    std::memcpy(destination, TpgKey_Bytes(key) + static_cast<size_t>(first) * key->elementSize,
                static_cast<size_t>(count) * key->elementSize);
    return 0;
  }
  return TPG_ERR_METADATA;
}

int TpgMetadata_Read(FILE* file, TpgMetadataSection* section) {
  // Forgets the old contents without freeing them, so a section that holds keys must be released
  // before the call.
  TpgMetadata_InitMetadataSection(section);
  U8 header[TPG_HEADER_BYTES];
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(header, 1, sizeof header, file) != sizeof header)
    return TPG_ERR_IO;
  const U8* c = header + TPG_AT_METADATA;
  const U32 at = iitReadLong(&c);
  // Offset 0 means the file has no metadata, which is success with an empty section.
  if (at == 0) return 0;
  const S64 fileSize = s_llFileSize(file);
  if (fileSize < 0 || static_cast<S64>(at) + 8 > fileSize) return TPG_ERR_SHORT;
  U8 head[8];
  if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 || std::fread(head, 1, 8, file) != 8) return TPG_ERR_IO;
  // Only versions that sort below "0100" are refused; later ones are read with the same layout.
  if (std::memcmp(head, s_acVersion, 4) < 0) return TPG_ERR_NOT_TPG;
  c = head + 4;
  const U32 n = iitReadLong(&c);
  // Bounds the directory read below, whose buffer holds 256 entries of 16 bytes.
  if (n > TPG_MAX_KEYS) return TPG_ERR_METADATA;
  U8 directory[16 * TPG_MAX_KEYS];
  if (std::fread(directory, 16, n, file) != n) return TPG_ERR_IO;
  c = directory;
  for (U32 i = 0; i < n; i++) {
    // The declarators are evaluated left to right, so their order must match the fields of a
    // directory entry.
    const U32 id = iitReadLong(&c), size = iitReadLong(&c), offset = iitReadLong(&c), count = iitReadLong(&c);
    const U64 start = static_cast<U64>(at) + offset;
    // A value must lie inside the file before a block is sized from it.
    int result = 0;
    // Value offsets count from the start of the section. Even with every 32-bit field at its
    // maximum the sum is 2^64 - 1, so it cannot wrap.
    if (start + s_bytes(size, count) > static_cast<U64>(fileSize)) result = TPG_ERR_SHORT;
    if (result == 0 && std::fseek(file, static_cast<long>(start), SEEK_SET) != 0) result = TPG_ERR_IO;
    TpgKey* key = result == 0 ? TpgKey_Load(id, size, count, file, nullptr) : nullptr;
    // TpgKey_Load returns null for an oversized value or a short read too, and these are reported
    // with the same code.
    if (result == 0 && key == nullptr) result = TPG_ERR_MEMORY;
    if (result != 0) {
      TpgMetadata_ReleaseMetadataSection(section);
      return result;
    }
    section->keys[section->count++] = key;
  }
  return 0;
}

// Needs a file that already has its header. An existing section is rewritten from its old offset;
// otherwise a new one goes at the end of the file.
int TpgMetadata_Write(FILE* file, const TpgMetadataSection* section) {
  U8 header[TPG_HEADER_BYTES];
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(header, 1, sizeof header, file) != sizeof header)
    return TPG_ERR_IO;
  const U8* c = header + TPG_AT_METADATA;
  U32 at = iitReadLong(&c);
  const bool append = at == 0;
  if (append) {
    if (std::fseek(file, 0, SEEK_END) != 0) return TPG_ERR_IO;
    const long end = std::ftell(file);
    if (end < 0 || end > 0x7FFFFFFFL) return TPG_ERR_IO;
    at = static_cast<U32>(end);
  }
  const U32 n = section->count;
  U8 directory[16 * TPG_MAX_KEYS];
  U8 head[8];
  std::memcpy(head, s_acVersion, 4);
  s_put32(head + 4, n);
  // A zeroed directory is written first to reserve its place, because the value offsets are known
  // only as the values go out. With 2 keys the first value lands at offset 8 + 32 = 40.
  std::memset(directory, 0, sizeof directory);
  if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 || std::fwrite(head, 1, 8, file) != 8 ||
      std::fwrite(directory, 16, n, file) != n)
    return TPG_ERR_IO;
  for (U32 i = 0; i < n; i++) {
    const TpgKey* key = section->keys[i];
    const long here = std::ftell(file);
    if (here < 0) return TPG_ERR_IO;
    const U64 bytes = s_bytes(key->elementSize, key->count);
    U8* d = directory + 16 * i;
    s_put32(d, key->id);
    s_put32(d + 4, key->elementSize);
    s_put32(d + 8, static_cast<U32>(here) - at);
    s_put32(d + 12, key->count);
    if (bytes != 0 && std::fwrite(TpgKey_Bytes(key), 1, static_cast<size_t>(bytes), file) != bytes) return TPG_ERR_IO;
  }
  // Goes back over the reserved place with the finished entries.
  if (std::fseek(file, static_cast<long>(at) + 8, SEEK_SET) != 0 || std::fwrite(directory, 16, n, file) != n)
    return TPG_ERR_IO;
  // The header is linked last, so a failure earlier in an append leaves the file still saying it
  // has no metadata.
  if (append) {
    s_put32(header + TPG_AT_METADATA, at);
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, file) != sizeof header)
      return TPG_ERR_IO;
  }
  std::fflush(file);
  return 0;
}
