// Intake of community tile archives (see u_socialdata_intake.h).
#include "livemap/u_socialdata_intake.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/service/log_me.h"
#include "core/store/fs_utils.h"
#include "livemap/u_socialdatamng.h"

namespace {

// Moves tile archives from a card's folders into its tile folder and unpacks them there.
// U_SOCIALDATAMNG_vProcessZipFiles drives the run: it moves the archives it finds, then lists the
// tile folder afresh and unpacks what is there, so an archive kept by an earlier run is tried
// again. U_SOCIALDATA_INTAKE_s32Unzip checks the whole directory before it extracts, writes the
// entries to scratch files and then renames them. The folder paths come from SocialDataMng, so
// U_SOCIALDATAMNG_vSetCardPaths must have run first. The helpers report a refusal through a reason
// pointer that ends up in the log.
constexpr U32 kLocalSig = 0x04034B50u, kCentralSig = 0x02014B50u, kEndSig = 0x06054B50u;
// The end record is 22 bytes plus a comment whose length is a 16-bit number, so it must start
// within the last 65,557 bytes.
constexpr size_t kEndMin = 22, kEndSearch = 22 + 65535;
constexpr size_t kCentralMin = 46, kLocalMin = 30;
// Bounds of what is read into memory: a directory of 65,535 entries with names of up to 128
// characters and some extra fields fits 16 MiB; deflate never needs much more than its output.
constexpr U32 kCentralMax = 16u << 20, kPackedMax = SOCIALDATA_INTAKE_MAX_ENTRY + (1u << 20);

// Assembled byte by byte, so neither the alignment of p nor the byte order of the host matters: 50
// 4B 03 04 reads as 0x04034B50.
U32 s_u16(const U8* p) { return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8; }
U32 s_u32(const U8* p) { return s_u16(p) | s_u16(p + 2) << 16; }

// Holds the values of the central directory, which stay in force where a local header leaves its
// sizes and CRC open.
struct Entry {
  std::string name;
  U32 u32Method, u32Crc, u32Compressed, u32Size, u32LocalAt;
};

struct FileCloser {
  void operator()(FILE* f) const {
    if (f != nullptr) fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A short read is a failure, so callers never work on a half-filled buffer.
bool s_bReadAt(FILE* f, long at, U8* out, size_t n) {
  return fseek(f, at, SEEK_SET) == 0 && fread(out, 1, n, f) == n;
}

// The central directory, checked entry by entry; false with a reason when the archive is refused.
bool s_bDirectory(FILE* f, long size, std::vector<Entry>* entries, const char** why) {
  const size_t tail = std::min<size_t>(static_cast<size_t>(size), kEndSearch);
  // The comma expression stores the reason and then returns false; the refusals below use the same
  // form.
  if (tail < kEndMin) return *why = "too short for an archive", false;
  std::vector<U8> buf(tail);
  if (!s_bReadAt(f, size - static_cast<long>(tail), buf.data(), tail)) return *why = "unreadable", false;
  long end = -1;
  // Walks backwards from the last place where 22 bytes fit and also tries position 0. A signature
  // counts only if its comment length reaches exactly to the end of the file, so a chance match
  // inside a comment is normally passed over.
  for (size_t i = tail - kEndMin + 1; i-- > 0;)
    if (s_u32(&buf[i]) == kEndSig && i + kEndMin + s_u16(&buf[i + 20]) == tail) {
      end = static_cast<long>(i);
      break;
    }
  if (end < 0) return *why = "no end of central directory", false;
  const U8* e = &buf[static_cast<size_t>(end)];
  const U32 count = s_u16(e + 10), cdSize = s_u32(e + 12), cdAt = s_u32(e + 16);
  if (s_u16(e + 4) != 0 || s_u16(e + 6) != 0 || s_u16(e + 8) != count) return *why = "spans several disks", false;
  // All ones in a field means that the real value stands in a zip64 record, which this reader does
  // not parse.
  if (count == 0xFFFF || cdSize == 0xFFFFFFFFu || cdAt == 0xFFFFFFFFu) return *why = "zip64 archive", false;
  // Turns the position in the tail into a file offset: with 100,000 bytes, a tail of 65,557 and
  // end at 65,535 this is 34,443 + 65,535 = 99,978, 22 bytes before the end.
  const long endAt = size - static_cast<long>(tail) + end;
  if (static_cast<long>(cdAt) + static_cast<long>(cdSize) > endAt) return *why = "central directory outside the file", false;
  if (cdSize > kCentralMax) return *why = "central directory too large", false;
  std::vector<U8> cd(cdSize);
  if (cdSize > 0 && !s_bReadAt(f, static_cast<long>(cdAt), cd.data(), cdSize)) return *why = "unreadable", false;
  size_t at = 0;
  for (U32 k = 0; k < count; k++) {
    if (at + kCentralMin > cd.size() || s_u32(&cd[at]) != kCentralSig) return *why = "damaged central directory", false;
    const U8* c = &cd[at];
    const U32 flags = s_u16(c + 8), nameLen = s_u16(c + 28), extraLen = s_u16(c + 30), commentLen = s_u16(c + 32);
    // The three lengths come from the file, so they are checked before the name is copied out of
    // the buffer.
    if (at + kCentralMin + nameLen + extraLen + commentLen > cd.size()) return *why = "damaged central directory", false;
    Entry x{std::string(reinterpret_cast<const char*>(c + kCentralMin), nameLen), s_u16(c + 10), s_u32(c + 16),
            s_u32(c + 20), s_u32(c + 24), s_u32(c + 42)};
    // Bit 0 marks an encrypted entry and bit 6 strong encryption.
    if ((flags & 0x41) != 0) return *why = "encrypted entry", false;
    if (x.u32Compressed == 0xFFFFFFFFu || x.u32Size == 0xFFFFFFFFu || x.u32LocalAt == 0xFFFFFFFFu)
      return *why = "zip64 entry", false;
    if (x.u32Method != 0 && x.u32Method != 8) return *why = "unsupported method", false;
    if (x.u32Method == 0 && x.u32Compressed != x.u32Size) return *why = "stored entry with two sizes", false;
    // Both sizes are bounded here because s_bEntry allocates its buffers from them.
    if (x.u32Size > SOCIALDATA_INTAKE_MAX_ENTRY || x.u32Compressed > kPackedMax) return *why = "entry above 8 MiB", false;
    // The name is later appended to the folder path. As no slash passes the check, an entry lands
    // directly in that folder; a single other name, even that of a directory entry, refuses the
    // whole archive.
    if (!U_SOCIALDATA_INTAKE_bPlainTileName(x.name.c_str(), x.name.size())) return *why = "entry name not a tile name", false;
    entries->push_back(std::move(x));
    at += kCentralMin + nameLen + extraLen + commentLen;
  }
  // An archive without entries also gets here and is accepted with an empty list.
  return true;
}

// One entry's bytes, its local header checked against the directory, inflated and verified.
bool s_bEntry(FILE* f, long size, const Entry& x, std::vector<U8>* out, const char** why) {
  U8 h[kLocalMin];
  if (static_cast<long>(x.u32LocalAt) + static_cast<long>(kLocalMin) > size ||
      !s_bReadAt(f, static_cast<long>(x.u32LocalAt), h, kLocalMin) || s_u32(h) != kLocalSig)
    return *why = "local header missing", false;
  const U32 flags = s_u16(h + 6), nameLen = s_u16(h + 26), extraLen = s_u16(h + 28);
  if (s_u16(h + 8) != x.u32Method || (flags & 0x41) != 0) return *why = "local header differs", false;
  // With bit 3 set the CRC and sizes follow the data and the header fields may be zero, so they
  // are compared only when the bit is clear.
  if ((flags & 0x08) == 0 && (s_u32(h + 14) != x.u32Crc || s_u32(h + 18) != x.u32Compressed || s_u32(h + 22) != x.u32Size))
    return *why = "local header differs", false;
  std::vector<U8> name(nameLen);
  if (nameLen != x.name.size() || !s_bReadAt(f, static_cast<long>(x.u32LocalAt + kLocalMin), name.data(), nameLen) ||
      memcmp(name.data(), x.name.data(), nameLen) != 0)
    return *why = "local header differs", false;
  // Uses the extra length of the local header, since the directory's extra field for the same
  // entry may have another length.
  const long dataAt = static_cast<long>(x.u32LocalAt) + static_cast<long>(kLocalMin + nameLen + extraLen);
  if (dataAt + static_cast<long>(x.u32Compressed) > size) return *why = "entry beyond the file", false;
  std::vector<U8> packed(x.u32Compressed);
  if (x.u32Compressed > 0 && !s_bReadAt(f, dataAt, packed.data(), packed.size())) return *why = "unreadable", false;
  if (x.u32Method == 0) {
    *out = std::move(packed);
  } else {
    // One byte more than declared exposes a stream that is too long: with 100 declared and 150
    // packed, inflate stops at 101 without reaching the stream's end, and the entry is refused.
    out->assign(static_cast<size_t>(x.u32Size) + 1, 0);
    z_stream z{};
    // Negative window bits select raw deflate, as ZIP entries carry no zlib header.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return *why = "no inflater", false;
    z.next_in = packed.data();
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = out->data();
    z.avail_out = static_cast<uInt>(out->size());
    // All input and all output space are supplied at once, so this single call has to reach the
    // end of the stream.
    const int rc = inflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END || produced != x.u32Size) return *why = "inflated size differs", false;
    out->resize(x.u32Size);
  }
  if (crc32(0L, out->data(), static_cast<uInt>(out->size())) != x.u32Crc) return *why = "bad CRC", false;
  return true;
}

bool s_bWriteFile(const std::string& path, const std::vector<U8>& bytes) {
  FILE* f = HOSTFS_fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = (bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  // fclose stands first so that the file is closed even after a short write; its result counts
  // because buffered bytes may fail only then.
  return (fclose(f) == 0) && ok;
}

bool s_bCopyFile(const std::string& from, const std::string& to) {
  File in(HOSTFS_fopen(from.c_str(), "rb"));
  if (!in) return false;
  FILE* out = HOSTFS_fopen(to.c_str(), "wb");
  if (out == nullptr) return false;
  U8 buf[16384];
  bool ok = true;
  for (size_t n; (n = fread(buf, 1, sizeof buf, in.get())) > 0;)
    if (fwrite(buf, 1, n, out) != n) ok = false;
  // fread returns 0 both at the end and on an error; only ferror tells a full copy from a cut one.
  if (ferror(in.get())) ok = false;
  if (fclose(out) != 0) ok = false;
  // A partial copy is removed, or the later listing of the tile folder would pick it up as an
  // archive.
  if (!ok) HOSTFS_unlink(to.c_str());
  return ok;
}

bool s_bIsDir(const char* path) { return (FS_GetFileAttributes(path) & 0xFF) != FS_ATTR_MISSING &&
                                         (FS_GetFileAttributes(path) & FS_ATTR_DIRECTORY) != 0; }

// Archive names of a folder, in alphabetical order.
std::vector<std::string> s_Archives(const char* folder) {
  std::vector<std::string> names;
  TOLVIN_DIR* dir = FS_OpenDir(folder);
  if (dir == nullptr) return names;
  char name[FS_NAME_SIZE];
  while (TOLVIN_DIRENT* e = FS_ReadDir(dir)) {
    FS_DirEnt2Name(e, name);
    if (U_SOCIALDATAMNG_s32VerifyZrsZip(name) && (e->attr & FS_ATTR_DIRECTORY) == 0) names.emplace_back(name);
  }
  FS_CloseDir(dir);
  // Sorting makes the result independent of directory order: where two archives hold the same
  // tile, the one with the later name is unpacked last.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

BOOLEAN U_SOCIALDATA_INTAKE_bPlainTileName(const char* pcName, size_t len) {
  if (pcName == nullptr || len < 5 || len > 128 || pcName[0] == '.') return FALSE;
  for (size_t i = 0; i < len; i++) {
    const unsigned char c = static_cast<unsigned char>(pcName[i]);
    // This also refuses a NUL inside the given length, which would cut the name short once it is
    // used as a C string.
    if (!isalnum(c) && c != '_' && c != '-' && c != '.') return FALSE;
  }
  return tolower(static_cast<unsigned char>(pcName[len - 3])) == 'z' &&
                 tolower(static_cast<unsigned char>(pcName[len - 2])) == 'r' &&
                 tolower(static_cast<unsigned char>(pcName[len - 1])) == 's'
             ? TRUE
             : FALSE;
}

S32 U_SOCIALDATA_INTAKE_s32Unzip(const char* pcArchive, const char* pcFolder) {
  File f(HOSTFS_fopen(pcArchive, "rb"));
  if (!f) {
    log_me("[%d]%s: %s: cannot open", __LINE__, __func__, pcArchive);
    return -1;
  }
  const U32 size32 = FS_GetFileSize(f.get());
  const long size = size32 == 0xFFFFFFFFu ? -1 : static_cast<long>(size32);
  std::vector<Entry> entries;
  const char* why = "";
  if (size < 0 || !s_bDirectory(f.get(), size, &entries, &why)) {
    log_me("[%d]%s: %s refused: %s", __LINE__, __func__, pcArchive, why);
    return -1;
  }
  // Every entry into a scratch file of the folder first; only a whole archive is renamed in.
  std::vector<std::string> scratch;
  // Captures the list by reference, so it removes whatever has been recorded by the time it is
  // called.
  const auto drop = [&scratch]() {
    for (const std::string& s : scratch) HOSTFS_unlink(s.c_str());
  };
  std::vector<U8> bytes;
  for (size_t i = 0; i < entries.size(); i++) {
    char path[512];
    // The name ends in neither "zrs" nor "zip", so a leftover scratch file is taken neither for a
    // tile nor for an archive.
    snprintf(path, sizeof path, "%s~zrs%05u.tmp", pcFolder, static_cast<unsigned>(i));
    // The path is recorded before the write, so that drop also removes a file written only in
    // part.
    if (!s_bEntry(f.get(), size, entries[i], &bytes, &why) || !(scratch.emplace_back(path), s_bWriteFile(path, bytes))) {
      // s_bEntry sets a reason on each failure, so an empty one means that the write failed.
      if (*why == '\0') why = "cannot write the tile";
      log_me("[%d]%s: %s refused: %s (%s)", __LINE__, __func__, pcArchive, why, entries[i].name.c_str());
      drop();
      return -1;
    }
    why = "";
  }
  // Starts only when all entries have been verified and written; scratch[i] belongs to entries[i]
  // because each pass above added exactly one path.
  for (size_t i = 0; i < entries.size(); i++) {
    const std::string to = std::string(pcFolder) + entries[i].name;
    if (HOSTFS_rename(scratch[i].c_str(), to.c_str()) != 0) {
      log_me("[%d]%s: %s: cannot place %s", __LINE__, __func__, pcArchive, to.c_str());
      drop();
      return -1;
    }
  }
  return static_cast<S32>(entries.size());
}

void U_SOCIALDATAMNG_vMoveFileToBase(const char* strPath, const char* strFile) {
  const SocialDataMng_Struct& m = SocialDataMng;
  const std::string from = std::string(strPath) + strFile, to = std::string(m.cBasePath) + strFile;
  if (HOSTFS_rename(from.c_str(), to.c_str()) == 0) return;
  // Reached when the rename fails, as it does between two file systems. The source is deleted only
  // after a complete copy.
  if (s_bCopyFile(from, to) && HOSTFS_unlink(from.c_str()) == 0) return;
  log_me("[%d]%s: cannot move %s", __LINE__, __func__, from.c_str());
}

void U_SOCIALDATAMNG_vUnzipAndWipe(const char* strFile) {
  const SocialDataMng_Struct& m = SocialDataMng;
  const std::string path = std::string(m.cBasePath) + strFile;
  const S32 n = U_SOCIALDATA_INTAKE_s32Unzip(path.c_str(), m.cBasePath);
  // Only a negative result keeps the archive; one with 0 entries counts as unpacked and is
  // removed.
  if (n < 0) {
    log_me("[%d]%s: %s kept", __LINE__, __func__, strFile);
    return;
  }
  if (HOSTFS_unlink(path.c_str()) != 0) log_me("[%d]%s: cannot remove %s", __LINE__, __func__, path.c_str());
  log_me("[%d]%s: unzipped %d files", __LINE__, __func__, static_cast<int>(n));
}

void U_SOCIALDATAMNG_vProcessZipFiles(void) {
  const SocialDataMng_Struct& m = SocialDataMng;
  if (m.cBasePath[0] == '\0') return;
  bool exists = s_bIsDir(m.cBasePath);
  if (exists) {
    log_me("[%d]%s: zrsocial dir exists", __LINE__, __func__);
  } else {
    log_me("[%d]%s: creating zrsocial dir %s", __LINE__, __func__, m.cBasePath);
  }
  for (const char* folder : {m.cRootPath, m.cZrPath}) {
    if (folder[0] == '\0') continue;
    for (const std::string& name : s_Archives(folder)) {
      // The folder is created only once an archive has been found, so a card without archives gets
      // no new folder. The second test accepts a folder that exists although mkdir failed.
      if (!exists) exists = HOSTFS_mkdir(m.cBasePath, 0777) == 0 || s_bIsDir(m.cBasePath);
      if (exists) U_SOCIALDATAMNG_vMoveFileToBase(folder, name.c_str());
    }
  }
  if (!exists) return;
  const std::vector<std::string> names = s_Archives(m.cBasePath);
  for (const std::string& name : names) U_SOCIALDATAMNG_vUnzipAndWipe(name.c_str());
}
