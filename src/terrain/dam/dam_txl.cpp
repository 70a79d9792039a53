/*
 * Creates texture link files, raises their level count, and reads or rewrites single entries. A
 * file is a header of counts and level offsets, followed by one table per level with one
 * fixed-size entry per tile. The numbers go through one pair of little-endian helpers, so the
 * layout does not depend on the host's byte order. Create and resize work on a path with a stream
 * of their own, while get and update need a manager that has been opened first. That manager finds
 * entries through its own decoded copy of the header, so it does not notice a resize until it is
 * opened again.
 */
#include "terrain/dam/dam_txl.h"

#include <cstring>

#include "board/host/hostfs.h"

namespace {

// Going through U32 keeps a negative value's bit pattern and makes the shifts unsigned: -2 is
// stored as FE FF FF FF.
void s_vPut32(U8* p, S32 v) {
  const U32 u = static_cast<U32>(v);
  p[0] = static_cast<U8>(u);
  p[1] = static_cast<U8>(u >> 8);
  p[2] = static_cast<U8>(u >> 16);
  p[3] = static_cast<U8>(u >> 24);
}
S32 s_nGet32(const U8* p) {
  return static_cast<S32>(static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
                          (static_cast<U32>(p[3]) << 24));
}

// The counts take bytes 0 to 7 and the five offsets bytes 8 to 27. All five slots are written
// whatever the level count, so the header's size is fixed.
void s_vEncodeHeader(const DamTxlMgr& m, U8* bytes) {
  s_vPut32(bytes, m.resolutionCount);
  s_vPut32(bytes + 4, m.tileCount);
  for (int k = 0; k < DAM_TXL_MAX_LEVELS; k++) s_vPut32(bytes + 8 + 4 * k, m.levelOffset[k]);
}
void s_vDecodeHeader(const U8* bytes, DamTxlMgr* m) {
  m->resolutionCount = s_nGet32(bytes);
  m->tileCount = s_nGet32(bytes + 4);
  for (int k = 0; k < DAM_TXL_MAX_LEVELS; k++) m->levelOffset[k] = s_nGet32(bytes + 8 + 4 * k);
}

// The offset of a level's table: 28 + k x tile count x 32, when it fits the 32-bit field.
bool s_bTableOffset(int k, S32 tileCount, S32* offset) {
  // k is widened first, so the product is formed in 64 bits. With 100 tiles, table 1 starts at 28
  // + 1 x 100 x 32 = 3228.
  const S64 at = DAM_TXL_HEADER_BYTES + static_cast<S64>(k) * tileCount * DAM_TXL_ENTRY_BYTES;
  // On failure *offset keeps its old value.
  if (at > 0x7FFFFFFF) return false;
  *offset = static_cast<S32>(at);
  return true;
}

}  // namespace

// The name is copied as 16 raw bytes, so a name that fills the field has no terminator in the file
// either.
void DamTxl_vEncodeEntry(const DamTxlEntry* e, U8* bytes) {
  std::memcpy(bytes, e->name, 16);
  s_vPut32(bytes + 16, e->left);
  s_vPut32(bytes + 20, e->top);
  s_vPut32(bytes + 24, e->width);
  s_vPut32(bytes + 28, e->height);
}

void DamTxl_vDecodeEntry(const U8* bytes, DamTxlEntry* e) {
  std::memcpy(e->name, bytes, 16);
  e->left = s_nGet32(bytes + 16);
  e->top = s_nGet32(bytes + 20);
  e->width = s_nGet32(bytes + 24);
  e->height = s_nGet32(bytes + 28);
}

int DamTxl_CreateIndexFile(const char* path, int resolutionCount, int tileCount) {
  // A tile count of 0 is accepted and gives a file with only the header.
  if (path == nullptr || resolutionCount < 1 || resolutionCount > DAM_TXL_MAX_LEVELS || tileCount < 0) return 0;
  DamTxlMgr m{};
  m.resolutionCount = resolutionCount;
  m.tileCount = tileCount;
  for (int k = 0; k < resolutionCount; k++) {
    // Both calls write the same slot, so their order matters: the first only proves that the
    // table's end fits, the second replaces it with the start. For level 0 with 100 tiles the slot
    // holds 3228, then 28.
    if (!s_bTableOffset(k + 1, tileCount, &m.levelOffset[k]) || !s_bTableOffset(k, tileCount, &m.levelOffset[k])) return 0;
  }
  FILE* file = HOSTFS_fopen(path, "wb");
  if (file == nullptr) return 0;
  U8 header[DAM_TXL_HEADER_BYTES];
  s_vEncodeHeader(m, header);
  bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
  const U8 empty[DAM_TXL_ENTRY_BYTES] = {};
  for (S64 i = 0; ok && i < static_cast<S64>(resolutionCount) * tileCount; i++) {
    ok = std::fwrite(empty, 1, sizeof empty, file) == sizeof empty;
  }
  // The close comes first in the expression so that it runs even after a failed write, and a
  // failure while flushing the last bytes counts too.
  ok = std::fclose(file) == 0 && ok;
  return ok ? 1 : 0;
}

int DamTxl_ResizeResolutionCount(const char* path, int newCount) {
  if (path == nullptr || newCount > DAM_TXL_MAX_LEVELS) return 0;
  FILE* file = HOSTFS_fopen(path, "r+b");
  if (file == nullptr) return 0;
  U8 header[DAM_TXL_HEADER_BYTES];
  DamTxlMgr m{};
  if (std::fread(header, 1, sizeof header, file) != sizeof header) {
    std::fclose(file);
    return 0;
  }
  s_vDecodeHeader(header, &m);
  // Levels are never removed: an equal or smaller count succeeds and leaves the file as it was.
  if (newCount <= m.resolutionCount) {
    std::fclose(file);
    return 1;
  }
  S32 end = 0;
  if (m.resolutionCount < 0 || m.tileCount < 0 || !s_bTableOffset(newCount, m.tileCount, &end) ||
      std::fseek(file, end, SEEK_SET) != 0) {
    std::fclose(file);
    return 0;
  }
  // Offsets of existing levels stay as stored. The results can be ignored here because the offset
  // for newCount fitted above and these k are smaller.
  for (int k = m.resolutionCount; k < newCount; k++) s_bTableOffset(k, m.tileCount, &m.levelOffset[k]);
  m.resolutionCount = newCount;
  s_vEncodeHeader(m, header);
  bool ok = std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, file) == sizeof header;
  ok = std::fclose(file) == 0 && ok;
  return ok ? 1 : 0;
}

int DamTxl_OpenTxlMgr(DamTxlMgr* mgr, const char* path, int mode) {
  // This closes whatever the manager holds, so its file pointer must be null or a live stream
  // before the first open.
  DamTxl_CloseTxlMgr(mgr);
  mgr->resolutionCount = 0;
  if (path == nullptr || (mode != 0 && mode != 1)) return 0;
  FILE* file = HOSTFS_fopen(path, mode == 0 ? "rb" : "r+b");
  if (file == nullptr) return 0;
  U8 header[DAM_TXL_HEADER_BYTES];
  DamTxlMgr m{};
  // After a short read m stays zeroed, and the count check below rejects it.
  if (std::fread(header, 1, sizeof header, file) == sizeof header) s_vDecodeHeader(header, &m);
  if (m.resolutionCount < 1 || m.resolutionCount > DAM_TXL_MAX_LEVELS || m.tileCount < 0) {
    std::fclose(file);
    return 0;
  }
  *mgr = m;
  // Set after the copy, which has just overwritten the manager's file pointer with null.
  mgr->file = file;
  return 1;
}

void DamTxl_CloseTxlMgr(DamTxlMgr* mgr) {
  if (mgr->file != nullptr) std::fclose(mgr->file);
  mgr->file = nullptr;
}

int DamTxl_GetEntry(DamTxlMgr* mgr, int level, int tile, DamTxlEntry* entry) {
  if (mgr->file == nullptr || level < 1 || level > mgr->resolutionCount || tile < 0 || tile >= mgr->tileCount) return 0;
  // Levels count from 1, the offset slots from 0. With 100 tiles, level 2, tile 3 lies at 3228 + 3
  // x 32 = 3324.
  const S64 at = static_cast<S64>(static_cast<U32>(mgr->levelOffset[level - 1])) + static_cast<S64>(tile) * DAM_TXL_ENTRY_BYTES;
  U8 bytes[DAM_TXL_ENTRY_BYTES];
  if (fseeko(mgr->file, static_cast<off_t>(at), SEEK_SET) != 0) return 0;
  // The entry is decoded only after a full read, so a failure leaves the caller's entry unchanged.
  if (std::fread(bytes, 1, sizeof bytes, mgr->file) != sizeof bytes) return 0;
  DamTxl_vDecodeEntry(bytes, entry);
  return 1;
}

// Needs a manager opened in mode 1, since mode 0 opens the stream for reading only.
int DamTxl_UpdateEntry(DamTxlMgr* mgr, int level, int tile, const DamTxlEntry* entry) {
  if (mgr->file == nullptr || level < 1 || level > mgr->resolutionCount || tile < 0 || tile >= mgr->tileCount) return 0;
  const S64 at = static_cast<S64>(static_cast<U32>(mgr->levelOffset[level - 1])) + static_cast<S64>(tile) * DAM_TXL_ENTRY_BYTES;
  U8 bytes[DAM_TXL_ENTRY_BYTES];
  DamTxl_vEncodeEntry(entry, bytes);
  // Besides finding the entry, the seek is what C requires between a read and a write on the same
  // update stream.
  if (fseeko(mgr->file, static_cast<off_t>(at), SEEK_SET) != 0) return 0;
  if (std::fwrite(bytes, 1, sizeof bytes, mgr->file) != sizeof bytes) return 0;
  std::fflush(mgr->file);
  return 1;
}
