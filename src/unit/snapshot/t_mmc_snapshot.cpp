// Screen snapshots and remote screenshots of the SD card task, and the PNG writer.
#include "unit/snapshot/t_mmc_snapshot.h"

#include <dirent.h>
#include <strings.h>
#include <zlib.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "unit/cards/t_mmc_services.h"
#include "unit/cards/t_mmc_status.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/snapshot/t_view_snapshot.h"
#include "unit/startup/main_start.h"
#include "unit/unit_seams.h"

namespace {

constexpr U8 s_au8Signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr S32 MAX_SNAPSHOT_NUMBER = 99999;
constexpr U32 WRITER_BUFFER = 4096;

std::mutex s_nameMutex;
char s_acStatusName[T_MMC_STATUS_FILE_NAME] = {};
std::atomic<int> s_nFailAllocAfter{-1};

void s_vPutU32(U8* p, U32 v) {
  p[0] = static_cast<U8>(v >> 24);
  p[1] = static_cast<U8>(v >> 16);
  p[2] = static_cast<U8>(v >> 8);
  p[3] = static_cast<U8>(v);
}

// With s_nFailAllocAfter at 2, two allocations go through, the third returns Z_NULL and the
// counter is then -1, which turns the forced failure off again.
voidpf s_pvCompressAlloc(voidpf, uInt items, uInt size) {
  int n = s_nFailAllocAfter.load();
  if (n >= 0) {
    s_nFailAllocAfter = n - 1;
    if (n == 0) return Z_NULL;
  }
  if (items != 0 && size > SIZE_MAX / items) return Z_NULL;
  return std::malloc(static_cast<size_t>(items) * size);
}
void s_vCompressFree(voidpf, voidpf p) { std::free(p); }

// Writes length, type, data and CRC in that order. The CRC covers the type and the data but not
// the length; an empty chunk may come with a null data pointer. It stops as soon as the sink
// refuses a part, so the output may then end inside a chunk.
BOOLEAN s_bChunk(PNG_SINK pfnSink, void* pContext, const char* pcType, const U8* pu8Data, U32 u32Length) {
  U8 head[8];
  s_vPutU32(head, u32Length);
  std::memcpy(head + 4, pcType, 4);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, head + 4, 4);
  if (u32Length > 0) crc = crc32(crc, pu8Data, u32Length);
  U8 tail[4];
  s_vPutU32(tail, static_cast<U32>(crc));
  if (!pfnSink(pContext, head, 8)) return FALSE;
  if (u32Length > 0 && !pfnSink(pContext, pu8Data, u32Length)) return FALSE;
  return pfnSink(pContext, tail, 4);
}

BOOLEAN s_bWriterSink(void* pContext, const U8* pu8Bytes, U32 u32Length) {
  auto* p = static_cast<BUFFERED_IO_CONTROL*>(pContext);
  return U_MMC_nBufferedWrite(pu8Bytes, static_cast<int>(u32Length), p) == static_cast<int>(u32Length) ? TRUE : FALSE;
}

void s_vStatus(SAVE_STATUS e) { T_MMC_vSetStatus(e); }

void s_vShowStatusLayer(void) {
  if (!T_MMC_bStatusLayerRegistered()) {
    T_MMC_vShowStatusLayer();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}

// Compares just the start, without regard to case, so "S00012" is taken by "s00012.dat" as well as
// by "S00012.PNG".
BOOLEAN s_bNameTaken(const std::vector<std::string>& names, const char* pcName) {
  const size_t n = std::strlen(pcName);
  for (const std::string& entry : names) {
    if (entry.size() >= n && strncasecmp(entry.c_str(), pcName, n) == 0) return TRUE;
  }
  return FALSE;
}

// Ends a snapshot that got no folder or no number, and frees the folder name if there is one. The
// last two calls match the end of T_MMC_vScreenDump: the release of the bitmap and the end of the
// save have to be announced on this way out too.
void s_vNoCard(char* pcFolder) {
  if (pcFolder != nullptr) H_MEMORY_vFree(pcFolder);
  T_MMC_vInvalidateThumbnailList();
  UNIT_SEAM(T_NAV_vHandleMark)();
  s_vStatus(NO_MMC);
  if (!T_MMC_bStatusLayerRegistered()) T_MMC_vShowStatusLayer();
  L_SEMA_Signal(SEMA_VIEW_RELEASE_BITMAP);
  T_VIEW_vSnapshotSaveComplete();
}

std::string s_name(S32 n, const char* pcExtension) {
  char text[16];
  std::snprintf(text, sizeof text, "S%05d%s", static_cast<int>(n), pcExtension);
  return text;
}

BOOLEAN s_bWriteThumbnail(const BITMAP* pBitmap, const THUMBNAIL_FILE_HEADER* pHeader, BUFFERED_IO_CONTROL* pWriter) {
  std::vector<U8> bytes(THUMBNAIL_DATA_FILE_BYTES);
  T_MMC_vFormatThumbnail(pBitmap, pHeader, bytes.data());
  return s_bWriterSink(pWriter, bytes.data(), static_cast<U32>(bytes.size()));
}

}  // namespace

BOOLEAN T_MMC_bWritePngIDATSection(PNG_SINK pfnSink, void* pContext, const U8* pu8Buffer, U32 u32Length) {
  return s_bChunk(pfnSink, pContext, "IDAT", pu8Buffer, u32Length);
}

// Compresses row by row and passes each full buffer on as one IDAT chunk, so the picture is not
// held in memory a second time. On FALSE the sink may already have received part of a file, which
// the caller must discard. *pnRowsDone counts the rows given to deflate, also when a later step
// fails.
BOOLEAN T_MMC_bEncodePng(const BITMAP* pBitmap, PNG_SINK pfnSink, void* pContext, int* pnRowsDone) {
  if (pnRowsDone != nullptr) *pnRowsDone = 0;
  if (pBitmap == nullptr || pBitmap->pBuffer == nullptr || pBitmap->pixels_wide_full_screen != static_cast<S32>(PNG_WIDTH) ||
      pBitmap->pixels_high_full_screen != static_cast<S32>(PNG_HEIGHT) || pBitmap->__u32PixelWidthOfBuffer < PNG_WIDTH ||
      pBitmap->__u32PixelHeightOfBuffer < PNG_HEIGHT) {
    return FALSE;
  }
  if (!pfnSink(pContext, s_au8Signature, sizeof s_au8Signature)) return FALSE;
  U8 ihdr[13];
  s_vPutU32(ihdr, PNG_WIDTH);
  s_vPutU32(ihdr + 4, PNG_HEIGHT);
  ihdr[8] = 8;   // bit depth
  ihdr[9] = 2;   // true colour
  ihdr[10] = 0;  // deflate
  ihdr[11] = 0;  // adaptive filtering (every row uses None)
  ihdr[12] = 0;  // not interlaced
  if (!s_bChunk(pfnSink, pContext, "IHDR", ihdr, sizeof ihdr)) return FALSE;

  std::vector<U8> out(PNG_IDAT_BYTES);
  std::vector<U8> row(PNG_ROW_BYTES);
  z_stream zs = {};
  zs.zalloc = s_pvCompressAlloc;
  zs.zfree = s_vCompressFree;
  // Level 1, a 4096-byte window and memory level 5 keep time and memory low; the result is still
  // an ordinary zlib stream, which a reader with a larger window accepts.
  if (deflateInit2(&zs, 1, Z_DEFLATED, 12, 5, Z_DEFAULT_STRATEGY) != Z_OK) return FALSE;
  zs.next_out = out.data();
  zs.avail_out = PNG_IDAT_BYTES;
  BOOLEAN bOk = TRUE;
  const COLOR* pPixels = reinterpret_cast<const COLOR*>(pBitmap->pBuffer);
  for (U32 r = 0; r < PNG_HEIGHT && bOk; r++) {
    const COLOR* pRow = pPixels + static_cast<size_t>(r) * pBitmap->__u32PixelWidthOfBuffer;
    row[0] = 0;
    for (U32 x = 0; x < PNG_WIDTH; x++) {
      const COLOR p = pRow[x];
      // The low bits are filled with zeros, so white 0xFFFF becomes 248, 252, 248. Shifting them
      // out again on reading gives the same 16-bit colour.
      row[1 + 3 * x] = static_cast<U8>((p >> 11) << 3);
      row[2 + 3 * x] = static_cast<U8>(((p >> 5) & 63) << 2);
      row[3 + 3 * x] = static_cast<U8>((p & 31) << 3);
    }
    zs.next_in = row.data();
    zs.avail_in = PNG_ROW_BYTES;
    // deflate may stop with input left when the output buffer fills; the buffer is then sent and
    // the same row goes on. Z_BUF_ERROR is no failure here, it reports a call without progress.
    while (zs.avail_in > 0 && bOk) {
      const int ret = deflate(&zs, Z_NO_FLUSH);
      if (ret != Z_OK && ret != Z_BUF_ERROR) {
        bOk = FALSE;
      } else if (zs.avail_out == 0) {
        bOk = T_MMC_bWritePngIDATSection(pfnSink, pContext, out.data(), PNG_IDAT_BYTES);
        zs.next_out = out.data();
        zs.avail_out = PNG_IDAT_BYTES;
      }
    }
    if (pnRowsDone != nullptr) *pnRowsDone = static_cast<int>(r + 1);
  }
  // Z_FINISH is repeated until Z_STREAM_END, as what deflate still holds may need more than one
  // buffer. The last chunk carries just the bytes in use, and an empty one is not written.
  while (bOk) {
    const int ret = deflate(&zs, Z_FINISH);
    if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) {
      bOk = FALSE;
      break;
    }
    if (zs.avail_out == 0 || ret == Z_STREAM_END) {
      const U32 n = PNG_IDAT_BYTES - zs.avail_out;
      if (n > 0) bOk = T_MMC_bWritePngIDATSection(pfnSink, pContext, out.data(), n);
      zs.next_out = out.data();
      zs.avail_out = PNG_IDAT_BYTES;
    }
    if (ret == Z_STREAM_END) break;
  }
  deflateEnd(&zs);
  if (!bOk) return FALSE;
  return s_bChunk(pfnSink, pContext, "IEND", nullptr, 0);
}

// Takes every fourth pixel of every fourth row, from the last buffer row upwards: in a 600-row
// bitmap k = 0 reads row 599 and k = 1 row 595. Each colour is stored high byte first. pu8Out
// needs room for the header and two bytes per thumbnail pixel.
void T_MMC_vFormatThumbnail(const BITMAP* pBitmap, const THUMBNAIL_FILE_HEADER* pHeader, U8* pu8Out) {
  T_MMC_vFormatThumbnailHeader(pHeader, pu8Out);
  const COLOR* pPixels = reinterpret_cast<const COLOR*>(pBitmap->pBuffer);
  const U32 h = static_cast<U32>(pBitmap->pixels_high_full_screen);
  U8* p = pu8Out + THUMBNAIL_FILE_HEADER_BYTES;
  for (U32 k = 0; k < THUMBNAIL_HEIGHT; k++) {
    const COLOR* pRow = pPixels + static_cast<size_t>(h - 1 - 4 * k) * pBitmap->__u32PixelWidthOfBuffer;
    for (U32 x = 0; x < THUMBNAIL_WIDTH; x++) {
      const COLOR c = pRow[4 * x];
      *p++ = static_cast<U8>(c >> 8);
      *p++ = static_cast<U8>(c);
    }
  }
}

// Fills all 12 bytes. The two-byte forms have room for few characters, so the first and the last
// ones are kept: "S00012" becomes FD FF and "S012" for Korean and Chinese, "S0012" for Japanese
// and Unicode English, each character as a zero byte and its code. Both take 10 bytes, which
// leaves two zeros as the end.
void T_MMC_vWaypointNameForLanguage(char* pDestination, const char* pSource, int nLanguage) {
  std::memset(pDestination, 0, 12);
  const size_t len = std::strlen(pSource);
  size_t tail = 0;
  size_t out = 0;
  if (nLanguage == LANGUAGE_KOREAN || nLanguage == LANGUAGE_SIMPLIFIED_CHINESE ||
      nLanguage == LANGUAGE_TRADITIONAL_CHINESE) {
    pDestination[out++] = static_cast<char>(0xFD);
    pDestination[out++] = static_cast<char>(0xFF);
    // len - 1 keeps a short name from repeating its first character: "S1" has a tail of 1.
    tail = len > 0 ? std::min<size_t>(3, len - 1) : 0;
  } else if (nLanguage == LANGUAGE_JAPANESE || nLanguage == LANGUAGE_ENGLISH_UNICODE) {
    tail = len > 0 ? std::min<size_t>(4, len - 1) : 0;
  } else {
    std::strncpy(pDestination, pSource, 12);
    return;
  }
  if (len == 0) return;
  auto widen = [&](char c) {
    pDestination[out++] = 0;
    pDestination[out++] = c;
  };
  widen(pSource[0]);
  for (size_t i = len - tail; i < len; i++) widen(pSource[i]);
}

void T_MMC_vHandleWaypointLanguage(char* pDestination, const char* pSource) {
  T_MMC_vWaypointNameForLanguage(pDestination, pSource, nCurrentLanguage());
}

// Starts one past the last number used, "SFID", and goes on to the first that no file name in the
// folder begins with. 0 means that the folder could not be opened or that no number is free, so 0
// itself is not a usable number. The caller stores the result in "SFID".
S32 T_MMC_s32NextSnapshotNumber(const char* pcFolder) {
  S32 n = 0;
  if (H_DATABASE_bFetchS32(FCID("SFID"), &n, nullptr, nullptr)) {
    n = n + 1;
  } else {
    H_DATABASE_bUpdateEverythingS32(FCID("SFID"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    n = 1;
  }
  DIR* dir = HOSTFS_opendir(pcFolder);
  if (dir == nullptr) return 0;
  std::vector<std::string> names;
  while (struct dirent* d = readdir(dir)) names.emplace_back(d->d_name);
  closedir(dir);
  S32 tries = 0;
  while (tries <= MAX_SNAPSHOT_NUMBER) {
    // After 99999 comes 100000, whose remainder 0 is turned into 1; tries grows on each pass, so a
    // full folder ends the search.
    n = n % 100000;
    if (n <= 0) {
      n = 1;
      tries += 2;
      continue;
    }
    if (!s_bNameTaken(names, s_name(n, "").c_str())) return n;
    tries += 1;
    n += 1;
  }
  return 0;
}

void T_MMC_vSetPictureStatusName(const char* pcName) {
  {
    std::lock_guard<std::mutex> lock(s_nameMutex);
    std::snprintf(s_acStatusName, sizeof s_acStatusName, "%s", pcName != nullptr ? pcName : "");
  }
  T_MMC_vSetStatusFileName(pcName);
}

const char* T_MMC_pcPictureStatusName(void) {
  std::lock_guard<std::mutex> lock(s_nameMutex);
  return s_acStatusName;
}

void T_MMC_vFailCompressAllocation(int nAfter) { s_nFailAllocAfter = nAfter; }

// Saves a picture and its thumbnail file under one number. The message's bitmap is used in place
// and is not freed here; SEMA_VIEW_RELEASE_BITMAP is signalled once it has been read for the last
// time. A null message or bitmap takes the same way out as a missing card.
void T_MMC_vScreenDump(MSG_GET_SCREEN_DUMP* pMessage) {
  const BITMAP* pBitmap = pMessage != nullptr ? pMessage->pBitmap : nullptr;
  s_vStatus(BUSY);
  T_MMC_vSetPictureStatusName("");
  s_vShowStatusLayer();
  U32 sizes[] = {PNG_IMAGE_BYTES, THUMBNAIL_DATA_FILE_BYTES, 0};
  T_MMC_vSetStatusLineCount(0);
  char snapshot[] = "SNAPSHOT";
  char images[] = "IMAGES";
  char* folders[] = {snapshot, images, nullptr};
  char* pcFolder = pBitmap != nullptr ? T_MMC_pcDeviceMakeDirectory(folders, sizes) : nullptr;
  if (pcFolder == nullptr) return s_vNoCard(nullptr);
  s_vStatus(BUSY);
  const S32 n = T_MMC_s32NextSnapshotNumber(pcFolder);
  if (n == 0) return s_vNoCard(pcFolder);
  // The number is used up before anything is written, so the snapshot after a failed one goes on
  // from the next.
  H_DATABASE_bUpdateValueS32(FCID("SFID"), n, P_NORMAL);

  THUMBNAIL_FILE_HEADER header = {};
  U32 u32Capture = 0;
  H_DATABASE_bFetchU32(FCID("SCSC"), &u32Capture, nullptr, nullptr);
  if (u32Capture != 0) {
    char name[12];
    T_MMC_vHandleWaypointLanguage(name, s_name(n, "").c_str());
    BOOLEAN bValid = FALSE;
    // The waypoint carries the short name without extension; the header's name is set to the PNG
    // file name further down.
    UNIT_SEAM(T_NAV_vHandleNamedMarkWithIcon)(name, WAYPOINT_SNAPSHOT_ICON, &header.Image_Waypoint.pt, &bValid);
    header.WaypointValid = bValid ? TRUE : FALSE;
  }
  const std::string png = s_name(n, ".PNG");
  T_MMC_vSetPictureStatusName(png.c_str());
  std::snprintf(header.Image_Waypoint.sName, sizeof header.Image_Waypoint.sName, "%s", png.c_str());
  const std::string pngPath = std::string(pcFolder) + "/" + png;
  const std::string datPath = std::string(pcFolder) + "/" + s_name(n, ".DAT");
  H_MEMORY_vFree(pcFolder);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);

  float fDepth = 0;
  BOOLEAN bDepthValid = FALSE;
  if (H_DATABASE_bFetchFloat(FCID("IDEP"), &fDepth, &bDepthValid, nullptr) && bDepthValid) {
    // Depth in hundredths, rounded: 12.34 becomes 1234. An invalid or absent depth stays 0.
    header.Image_Waypoint.u16Depth = static_cast<U16>(std::lround(static_cast<double>(fDepth) * 100.0));
  }
  U32 u32Time = 0;
  BOOLEAN bTimeValid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time, &bTimeValid, nullptr) && bTimeValid) {
    header.Image_Waypoint.u32DateTime = u32Time;
  }

  BOOLEAN bOk = FALSE;
  BUFFERED_IO_CONTROL* pPng = U_MMC_psBufferedOpen(pngPath.c_str(), "wb", nullptr, WRITER_BUFFER);
  BUFFERED_IO_CONTROL* pDat = pPng != nullptr ? U_MMC_psBufferedOpen(datPath.c_str(), "wb", nullptr, WRITER_BUFFER) : nullptr;
  if (pPng != nullptr && pDat != nullptr) {
    int nRows = 0;
    bOk = T_MMC_bEncodePng(pBitmap, s_bWriterSink, pPng, &nRows);
    T_MMC_vSetStatusLineCount(nRows);
    if (bOk) bOk = s_bWriteThumbnail(pBitmap, &header, pDat);
  }
  // Closing is part of the save: buffered bytes may be written only now, so a close that fails
  // makes the save fail.
  if (pPng != nullptr && U_MMC_nBufferedClose(pPng) != 0) bOk = FALSE;
  if (pDat != nullptr && U_MMC_nBufferedClose(pDat) != 0) bOk = FALSE;
  if (bOk) {
    s_vStatus(SUCCESS);
  } else {
    // Picture and thumbnail are removed together, each only if it was opened above.
    if (pPng != nullptr) HOSTFS_unlink(pngPath.c_str());
    if (pDat != nullptr) HOSTFS_unlink(datPath.c_str());
    s_vStatus(FAILURE);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  T_MMC_vInvalidateThumbnailList();
  if (!T_MMC_bStatusLayerRegistered()) T_MMC_vShowStatusLayer();
  L_SEMA_Signal(SEMA_VIEW_RELEASE_BITMAP);
  T_VIEW_vSnapshotSaveComplete();
}

// Stores the bytes of the message as they are under a .PNG name. The data is taken out of the
// message, so that disposing of the message later cannot free it a second time, and is freed here
// on both ways out. Numbers come from the same "SFID" as those of the snapshots.
void T_MMC_vVectroScreenshot(MSG_VECTRO_SCREENSHOT* pMessage) {
  U8* pData = pMessage != nullptr ? pMessage->pData : nullptr;
  const U32 u32Length = pMessage != nullptr ? pMessage->u32Length : 0;
  if (pMessage != nullptr) pMessage->pData = nullptr;
  T_MMC_vSetPictureStatusName("");
  s_vStatus(BUSY);
  s_vShowStatusLayer();
  char vectro[] = "VECTRO";
  char* folders[] = {vectro, nullptr};
  U32 sizes[] = {u32Length, 0};
  char* pcFolder = T_MMC_pcDeviceMakeDirectory(folders, sizes);
  S32 n = 0;
  if (pcFolder != nullptr) {
    s_vStatus(BUSY);
    n = T_MMC_s32NextSnapshotNumber(pcFolder);
  }
  if (n == 0) {
    if (pcFolder != nullptr) H_MEMORY_vFree(pcFolder);
    if (pData != nullptr) H_MEMORY_vFree(pData);
    s_vStatus(NO_MMC);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  H_DATABASE_bUpdateValueS32(FCID("SFID"), n, P_NORMAL);
  const std::string png = s_name(n, ".PNG");
  T_MMC_vSetPictureStatusName(png.c_str());
  const std::string path = std::string(pcFolder) + "/" + png;
  H_MEMORY_vFree(pcFolder);
  BOOLEAN bOk = FALSE;
  BUFFERED_IO_CONTROL* pFile = U_MMC_psBufferedOpen(path.c_str(), "wb", nullptr, WRITER_BUFFER);
  if (pFile != nullptr) {
    // A length of 0 gives an empty file and counts as success; a length without data is a failure.
    bOk = (u32Length == 0 || (pData != nullptr && s_bWriterSink(pFile, pData, u32Length))) ? TRUE : FALSE;
    if (U_MMC_nBufferedClose(pFile) != 0) bOk = FALSE;
  }
  if (bOk) {
    s_vStatus(SUCCESS);
  } else {
    if (pFile != nullptr) HOSTFS_unlink(path.c_str());
    s_vStatus(FAILURE);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  if (pData != nullptr) H_MEMORY_vFree(pData);
}
