// Buffered file I/O for cards.
//
// The layer is the stream's buffer: streams it opens are unbuffered, so each whole-buffer read
// or write is one access of the file.
#include "board/util/u_mmc.h"

#include <cstdio>
#include <cstring>

#include "base/dd_util.h"
#include "board/host/hostfs.h"
#include "core/store/fs_utils.h"
#include "core/service/h_memory.h"

namespace {

// The accepted modes, matched exactly; a mode such as "r+" is refused. No entry both reads and
// writes, so a control works in one direction and its numCount has one meaning.
const ACCESS_MODES s_AccessModes[] = {
    {"r", U_MMC_MODE_READ},  {"rb", U_MMC_MODE_READ},
    {"w", U_MMC_MODE_WRITE}, {"wb", U_MMC_MODE_WRITE},
    {"a", U_MMC_MODE_WRITE | U_MMC_MODE_APPEND}, {"ab", U_MMC_MODE_WRITE | U_MMC_MODE_APPEND},
};

bool s_bFindMode(const char* mode, U8* flags) {
  if (mode == nullptr) return false;
  for (const ACCESS_MODES& entry : s_AccessModes) {
    if (strcmp(entry.cMode, mode) == 0) {
      *flags = entry.u8Flags;
      return true;
    }
  }
  return false;
}

// A buffer of size bytes from the pools; null when they cannot give one.
char* s_pcNewBuffer(int size) {
  if (size <= 0) return nullptr;
  return static_cast<char*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(size)));
}

// Frees the buffer only when the control allocated it; one passed in by the caller stays the
// caller's. The null pcBuffer left behind makes later read and write commands on the control
// return FALSE.
void s_vReleaseBuffer(BUFFERED_IO_CONTROL* p) {
  if (p->pcBuffer != nullptr && p->bAllocated) H_MEMORY_vFree(p->pcBuffer);
  p->pcBuffer = nullptr;
  p->pcCurrentPointer = nullptr;
  p->bAllocated = FALSE;
}

// Writes the first `used` bytes of the buffer. Returns the bytes that went out; the bytes that
// did not are moved to the front of the buffer so that nothing taken is lost.
size_t s_uWriteBuffer(BUFFERED_IO_CONTROL* p, FS_FILE* file, size_t used) {
  size_t written = used > 0 ? fwrite(p->pcBuffer, 1, used, file) : 0;
  // The ranges may overlap, hence memmove. If 200 of 512 bytes went out, bytes 200 to 511 move to
  // 0 to 311, and the caller must set its count and pointer to match.
  if (written < used) memmove(p->pcBuffer, p->pcBuffer + written, used - written);
  return written;
}

// Attaches a buffer to a control: pData when given (not owned), else a new one.
bool s_bAttachBuffer(BUFFERED_IO_CONTROL* p, char* pData, int size) {
  // Size 0 asks for the default size, which is possible only for a buffer allocated here; a buffer
  // given by the caller must come with its real size.
  if (size < 0 || (pData != nullptr && size == 0)) return false;
  if (size == 0) size = U_MMC_DEFAULT_BUFFER;
  p->pcBuffer = pData != nullptr ? pData : s_pcNewBuffer(size);
  if (p->pcBuffer == nullptr) return false;
  p->bAllocated = pData == nullptr ? TRUE : FALSE;
  p->numBufferSize = size;
  p->pcCurrentPointer = p->pcBuffer;
  return true;
}

}  // namespace

BUFFERED_IO_CONTROL* U_MMC_psBufferedOpen(const char* pcName, const char* pcMode, char* pBuffer, int nBufferLength) {
  U8 flags = 0;
  if (pcName == nullptr || !s_bFindMode(pcMode, &flags)) return nullptr;
  auto* p = static_cast<BUFFERED_IO_CONTROL*>(H_MEMORY_pvMallocNoWait(sizeof(BUFFERED_IO_CONTROL)));
  if (p == nullptr) return nullptr;
  memset(p, 0, sizeof *p);
  p->u8ModeFlags = flags;
  if (!s_bAttachBuffer(p, pBuffer, nBufferLength)) {
    H_MEMORY_vFree(p);
    return nullptr;
  }
  p->numCount = 0;
  // An append starts with an empty buffer at the end of the file: its first whole-buffer write
  // goes after the bytes already there, none of them written twice.
  char mode[8];
  // In glibc the added "e" asks for close-on-exec. The table's modes have at most two letters, so
  // the text fits with room to spare.
  snprintf(mode, sizeof mode, "%se", pcMode);
  p->pFile = HOSTFS_fopen(pcName, mode);
  if (p->pFile == nullptr) {
    s_vReleaseBuffer(p);
    H_MEMORY_vFree(p);
    return nullptr;
  }
  // setvbuf has to come before any other operation on the stream, so it precedes the seek.
  setvbuf(p->pFile, nullptr, _IONBF, 0);
  // The seek also makes ftell start from the existing size: with 1000 bytes in the file and 20 in
  // the buffer, U_MMC_nBufferedTell gives 1020.
  if ((flags & U_MMC_MODE_APPEND) != 0) fseek(p->pFile, 0, SEEK_END);
  return p;
}

// When reading, numCount is the number of unread bytes from pcCurrentPointer on. With a buffer of
// 512 bytes, 100 of them unread, a request for 700 is served as 100, 512 and 88. The result falls
// short of nSize when the stream gives no more, and is 0 for a control not opened for reading.
int U_MMC_nBufferedRead(void* pBuffer, int nSize, BUFFERED_IO_CONTROL* p) {
  if (p == nullptr || p->pcBuffer == nullptr || (p->u8ModeFlags & U_MMC_MODE_READ) == 0 || pBuffer == nullptr) return 0;
  auto* out = static_cast<char*>(pBuffer);
  int delivered = 0;
  while (delivered < nSize) {
    if (p->numCount <= 0) {
      size_t n = fread(p->pcBuffer, 1, static_cast<size_t>(p->numBufferSize), p->pFile);
      if (n == 0) break;
      p->pcCurrentPointer = p->pcBuffer;
      p->numCount = static_cast<int>(n);
    }
    int chunk = nSize - delivered < p->numCount ? nSize - delivered : p->numCount;
    DD_UTIL_Memcpy(out + delivered, p->pcCurrentPointer, static_cast<U32>(chunk));
    p->pcCurrentPointer += chunk;
    p->numCount -= chunk;
    delivered += chunk;
  }
  return delivered;
}

// Here numCount is the number of bytes held in the buffer, counted from its front. The result is
// the number of bytes taken over, which may still be in the buffer and not yet in the file.
int U_MMC_nBufferedWrite(const Byte* pBuffer, int nSize, BUFFERED_IO_CONTROL* p) {
  if (p == nullptr || p->pcBuffer == nullptr || (p->u8ModeFlags & U_MMC_MODE_WRITE) == 0 || pBuffer == nullptr ||
      nSize < 1) {
    return 0;
  }
  int taken = 0;
  while (taken < nSize) {
    int room = p->numBufferSize - p->numCount;
    int chunk = nSize - taken < room ? nSize - taken : room;
    DD_UTIL_Memcpy(p->pcBuffer + p->numCount, pBuffer + taken, static_cast<U32>(chunk));
    p->numCount += chunk;
    taken += chunk;
    // A full buffer goes out at once, so there is normally room at the top of the loop. If the
    // card took nothing, the buffer stays full: the next call copies 0 bytes and tries this write
    // again before taking more.
    if (p->numCount == p->numBufferSize) {
      size_t written = s_uWriteBuffer(p, p->pFile, static_cast<size_t>(p->numCount));
      p->numCount -= static_cast<int>(written);
      p->pcCurrentPointer = p->pcBuffer + p->numCount;
      if (p->numCount != 0) return taken;  // the card took less: stop here
    }
    p->pcCurrentPointer = p->pcBuffer + p->numCount;
  }
  return taken;
}

int U_MMC_nBufferedTell(BUFFERED_IO_CONTROL* p) {
  if (p == nullptr || p->pFile == nullptr) return -1;
  long position = ftell(p->pFile);
  if (position < 0) return -1;
  // The stream runs ahead of a reader by the unread bytes: after 100 bytes from a first fill of
  // 512, 512 - 412 = 100. For a writer it lags behind by the bytes held, so they are added.
  if ((p->u8ModeFlags & U_MMC_MODE_READ) != 0) return static_cast<int>(position - p->numCount);
  if ((p->u8ModeFlags & U_MMC_MODE_WRITE) != 0) return static_cast<int>(position + p->numCount);
  return -1;
}

int U_MMC_nBufferedSeek(BUFFERED_IO_CONTROL* p, int nOffset, int nOrigin) {
  if (p == nullptr || p->pcBuffer == nullptr || (p->u8ModeFlags & U_MMC_MODE_READ) == 0) return -1;
  long streamPosition = ftell(p->pFile);
  if (streamPosition < 0) return -1;
  // What the buffer holds: `filled` bytes of the file from bufferStart.
  long consumed = p->pcCurrentPointer - p->pcBuffer;
  // With the stream at 1024 and 100 of 512 buffered bytes consumed, numCount is 412, filled 512,
  // bufferStart 512 and the reader's position 612.
  long filled = consumed + p->numCount;
  long bufferStart = streamPosition - filled;
  long position = streamPosition - p->numCount;
  long target;
  switch (nOrigin) {
    case SEEK_SET: target = nOffset; break;
    case SEEK_CUR: target = position + nOffset; break;
    case SEEK_END: {
      U32 size = FS_GetFileSize(p->pFile);
      if (size == 0xFFFFFFFF) return -1;
      target = static_cast<long>(size) + nOffset;
      break;
    }
    default: return -1;
  }
  if (target < 0) return -1;
  // Inside the bytes the buffer holds: no access to the stream.
  if (filled > 0 && target >= bufferStart && target < bufferStart + filled) {
    p->pcCurrentPointer = p->pcBuffer + (target - bufferStart);
    p->numCount = static_cast<int>(bufferStart + filled - target);
    return 0;
  }
  // Otherwise the aligned block that holds the target.
  long mod = target % p->numBufferSize;
  long blockStart = target - mod;
  // Emptied before the stream moves: the old bytes no longer match its position, and a failure
  // below must not leave them readable.
  p->numCount = 0;
  p->pcCurrentPointer = p->pcBuffer;
  if (fseek(p->pFile, blockStart, SEEK_SET) != 0) return -1;
  size_t n = fread(p->pcBuffer, 1, static_cast<size_t>(p->numBufferSize), p->pFile);
  // The block must reach at least to the target: with mod 276, a read of 200 bytes means the
  // target lies beyond what the file gave.
  if (n == 0 || static_cast<long>(n) < mod) return -1;
  p->pcCurrentPointer = p->pcBuffer + mod;
  p->numCount = static_cast<int>(static_cast<long>(n) - mod);
  return 0;
}

int U_MMC_nBufferedFlush(void) { return 0; }

int U_MMC_nBufferedClose(BUFFERED_IO_CONTROL* p) {
  if (p == nullptr || p->pcBuffer == nullptr) return -1;
  // Held bytes go out before anything is released. After a short write the rest sits at the front
  // of the buffer with the count adjusted, so the caller can call again to try the remainder.
  if ((p->u8ModeFlags & U_MMC_MODE_WRITE) != 0 && p->numCount > 0) {
    size_t written = s_uWriteBuffer(p, p->pFile, static_cast<size_t>(p->numCount));
    p->numCount -= static_cast<int>(written);
    p->pcCurrentPointer = p->pcBuffer + p->numCount;
    if (p->numCount != 0) return -1;  // the control, its buffer and the stream stay open
  }
  s_vReleaseBuffer(p);
  // The stream pointer lives in the control, so the stream is closed before the control is freed.
  int result = LS_fclose(p->pFile);
  H_MEMORY_vFree(p);
  return result;
}

// Runs the same buffering on a control the caller owns, one command per call: initialize,
// transfer, close. When writing, numCount is the free room left, not the bytes held as in
// U_MMC_nBufferedWrite. A control set up by INITIALIZE_WRITE must therefore not be passed to the
// U_MMC_nBuffered functions, although its mode flags would let it through.
BOOLEAN U_MMC_bBufferedIO(BUFFERED_IO_COMMAND eCommand, BUFFERED_IO_CONTROL* pIoControl, char* pData, int numByteCount,
                          FS_FILE* pFile) {
  BUFFERED_IO_CONTROL* p = pIoControl;
  if (p == nullptr) return FALSE;
  // A stream given with any command replaces the stored one; null keeps the earlier stream. The
  // two initialize commands clear the control afterwards and so store pFile again.
  if (pFile != nullptr) p->pFile = pFile;
  switch (eCommand) {
    case INITIALIZE_READ: {
      memset(p, 0, sizeof *p);
      p->pFile = pFile;
      p->u8ModeFlags = U_MMC_MODE_READ;
      if (!s_bAttachBuffer(p, pData, numByteCount)) return FALSE;
      // The first block is read at once, so an empty file already gives FALSE here. The buffer is
      // attached by then and still needs CLOSE_READ to release it.
      size_t n = p->pFile != nullptr ? fread(p->pcBuffer, 1, static_cast<size_t>(p->numBufferSize), p->pFile) : 0;
      p->numCount = static_cast<int>(n);
      return n > 0 ? TRUE : FALSE;
    }
    case INITIALIZE_WRITE:
      memset(p, 0, sizeof *p);
      p->pFile = pFile;
      p->u8ModeFlags = U_MMC_MODE_WRITE;
      if (!s_bAttachBuffer(p, pData, numByteCount)) return FALSE;
      // The whole buffer is free at the start.
      p->numCount = p->numBufferSize;
      return TRUE;
    case BUFFERED_READ: {
      if (p->pcBuffer == nullptr || pData == nullptr || numByteCount < 0) return FALSE;
      int delivered = 0;
      while (delivered < numByteCount) {
        if (p->numCount <= 0) {
          size_t n = p->pFile != nullptr ? fread(p->pcBuffer, 1, static_cast<size_t>(p->numBufferSize), p->pFile) : 0;
          // FALSE means the stream ended before the full count; the bytes copied so far are in
          // pData, but their number is not reported.
          if (n == 0) return FALSE;
          p->pcCurrentPointer = p->pcBuffer;
          p->numCount = static_cast<int>(n);
        }
        int chunk = numByteCount - delivered < p->numCount ? numByteCount - delivered : p->numCount;
        DD_UTIL_Memcpy(pData + delivered, p->pcCurrentPointer, static_cast<U32>(chunk));
        p->pcCurrentPointer += chunk;
        p->numCount -= chunk;
        delivered += chunk;
      }
      return TRUE;
    }
    case BUFFERED_WRITE: {
      if (p->pcBuffer == nullptr || (pData == nullptr && numByteCount > 0) || numByteCount < 0) return FALSE;
      int taken = 0;
      while (taken < numByteCount) {
        int chunk = numByteCount - taken < p->numCount ? numByteCount - taken : p->numCount;
        DD_UTIL_Memcpy(p->pcCurrentPointer, pData + taken, static_cast<U32>(chunk));
        p->pcCurrentPointer += chunk;
        p->numCount -= chunk;
        taken += chunk;
        if (p->numCount == 0) {
          // Full: out in one piece; whatever the card did not take stays at the front.
          size_t written = p->pFile != nullptr ? s_uWriteBuffer(p, p->pFile, static_cast<size_t>(p->numBufferSize)) : 0;
          // What went out becomes free room: if 200 of 512 bytes were written, 312 remain at the
          // front, numCount is 200 and the next byte goes to index 312.
          p->numCount = static_cast<int>(written);
          p->pcCurrentPointer = p->pcBuffer + (p->numBufferSize - static_cast<int>(written));
          if (written == 0) return FALSE;
        }
      }
      return TRUE;
    }
    case CLOSE_READ:
      // The stream is closed only when the caller passes it with this command; with null it stays
      // open.
      if (p->pFile != nullptr && pFile != nullptr) LS_fclose(pFile);
      s_vReleaseBuffer(p);
      return TRUE;
    case CLOSE_WRITE: {
      bool bAllOut = true;
      if (p->pcBuffer != nullptr) {
        // Size minus free room gives the bytes still held. The buffer is released whether or not
        // they all go out, so FALSE is the only sign of a short write and the command cannot be
        // repeated for the rest.
        size_t used = static_cast<size_t>(p->numBufferSize - p->numCount);
        size_t written = p->pFile != nullptr ? s_uWriteBuffer(p, p->pFile, used) : 0;
        bAllOut = written == used;
        s_vReleaseBuffer(p);
      }
      if (pFile != nullptr) LS_fclose(pFile);
      return bAllOut ? TRUE : FALSE;
    }
  }
  return FALSE;
}
