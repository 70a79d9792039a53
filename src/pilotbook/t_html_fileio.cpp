// Page file hooks over the host layer's streams.

#include "pilotbook/t_html_fileio.h"

#include "board/host/hostfs.h"
#include "core/store/fs_utils.h"

namespace {

// Seeks to the record's offset; FALSE without a stream or when the seek fails.
BOOLEAN SeekTo(HT_FILE* file) {
  if (file == nullptr || file->fileid == nullptr) return FALSE;
  return std::fseek(file->fileid, static_cast<long>(file->offset), SEEK_SET) == 0;
}

// Brings the record up to date after a read. If ftell fails the old offset stays, and the next
// read starts there again.
void After(HT_FILE* file) {
  const long pos = std::ftell(file->fileid);
  if (pos >= 0) file->offset = static_cast<unsigned long>(pos);
  file->start = file->offset == 0;
  file->end = LS_feof(file->fileid) != 0;
}

// Reads n bytes; the count actually read.
size_t ReadBytes(HT_FILE* file, unsigned char* out, size_t n) {
  // Each read seeks first, so the record's offset, not the stream's own position, decides where
  // reading goes on.
  if (!SeekTo(file)) return 0;
  const size_t got = std::fread(out, 1, n, file->fileid);
  After(file);
  return got;
}

}  // namespace

int pb_fileopen(const char* filename, HT_FILE* file) {
  if (file == nullptr) return -1;
  file->fileid = filename != nullptr ? HOSTFS_fopen(filename, "rb") : nullptr;
  file->offset = 0;
  if (file->fileid == nullptr) {
    file->start = 0;
    file->end = 0;
    return -1;
  }
  file->start = TRUE;
  file->end = LS_feof(file->fileid) != 0;
  return 0;
}

int pb_fileclose(HT_FILE* file) {
  if (file == nullptr || file->fileid == nullptr) return -1;
  const int rc = LS_fclose(file->fileid);
  // Cleared even when closing fails, so a second close returns -1 without touching the stream.
  file->fileid = nullptr;
  return rc == 0 ? 0 : -1;
}

// Bytes come back as 0 to 255, which keeps -1 free for the end.
int pb_readbyte(HT_FILE* file) {
  unsigned char b = 0;
  return ReadBytes(file, &b, 1) == 1 ? b : -1;
}

// Bytes 34 12 (hex) give 0x1234. With a single byte left the result is -1, yet the offset still
// moves past that byte.
int pb_readword(HT_FILE* file) {
  unsigned char b[2] = {0, 0};
  return ReadBytes(file, b, 2) == 2 ? (b[0] | (b[1] << 8)) : -1;
}

S32 pb_readlong(HT_FILE* file) {
  unsigned char b[4] = {0, 0, 0, 0};
  if (ReadBytes(file, b, 4) != 4) return -1;
  // The bytes are widened to U32 before shifting, so a top byte of 0x80 or more does not shift
  // into an int's sign bit.
  return static_cast<S32>(static_cast<U32>(b[0]) | (static_cast<U32>(b[1]) << 8) |
                          (static_cast<U32>(b[2]) << 16) | (static_cast<U32>(b[3]) << 24));
}

int pb_readblock(void* buffer, size_t* size, HT_FILE* file) {
  if (size == nullptr) return -1;
  if (buffer == nullptr || file == nullptr || file->fileid == nullptr) {
    *size = 0;
    return -1;
  }
  *size = ReadBytes(file, static_cast<unsigned char*>(buffer), *size);
  // A short read, even of 0 bytes, also returns 0; the caller has to look at *size.
  return 0;
}

int printer(const char*, ...) { return 0; }
int tracer(const char*, ...) { return 0; }
