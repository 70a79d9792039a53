// The chart-source layer.
#include "chart/sources/u_chart_generic.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/sendfile.h>
#include <vector>

#include "board/host/hostfs.h"
#include "unit/cards/t_mmc.h"
#include "board/navmath/u_nav_geometry.h"
#include "chart/render/t_chart_images.h"
#include "chart/sources/u_chart_generic_select.h"
#include "chart/task/t_chart_render.h"
#include "chart/chart_seams.h"
#include "core/store/fs_utils.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_buffers.h"

namespace {

// Counts the characters without the terminator, so the buffer is allocated one byte larger.
// pcEnumChartInfoNext offers the library one character less and writes its own terminator at index
// 511.
constexpr U32 INFO_BUFFER_CHARS = 512;
// Room for 14 characters and the terminator; pcChartCardName cuts its result to 13 characters at
// the end.
constexpr U32 CARD_NAME_BYTES = 15;

// State of the open lake chart. Close and the test reset put it back to all null by assigning an
// empty value, so a null pSFInstance is the test for "nothing open". The heap and text-buffer
// pointers are copies of the s_puc and s_pc variables below and have to be cleared together with
// them.
struct SHOALCRAFT_INSTANCE {
  ClInstance pSFInstance;
  ClBitmap clBitmap;
  U32 u32BitmapPixels;  // room of clBitmap's index image
  ClPalette* pSFPalette;
  U8* pucSFHeap;
  U32 nSFHeapSize;
  ClEnumTextHandle hChartInfoEnum;
  char* pcChartInfoBuf;
  // Next unread piece inside pcChartInfoBuf. Null, or a position on the terminator, makes
  // pcEnumChartInfoNext fetch the text of another object.
  char* pcChartInfoBufPtr;
  U32 nChartInfoBufLen;
};

struct RAVICK_INSTANCE {
  U_CHART_GENERIC_ChartInstance_RBTestChartData rec;  // wexFile kept open between renders
  BITMAP Bitmap;
  std::vector<U32> uBitmap;  // 1350 x 768 RGB565 pixels
};

// Atomic because the mode getters read it without RES_CHART_GENERIC. The base map is both the
// start value and the fallback after a close, so this mode alone does not prove that the base-map
// file is open.
std::atomic<U32> s_ChartInstanceType{CSM_RAVICKBASEMAP};
SHOALCRAFT_INSTANCE s_ChartInstance_Shoalcraft{};
RAVICK_INSTANCE s_ChartInstance_RBTestChartData{};
// The library heap and the index image, both from T_CHART_pvMalloc. They are set and cleared as a
// pair: if either is null, the next open allocates both.
U8* s_pucHeap = nullptr;
U8* s_pucBitmap = nullptr;
char* s_pcChartInfoBuf = nullptr;
// First 8 characters of the open layer's cache id plus a terminator. vGetCurrentPathName hands out
// just the 8 characters.
char s_ChartPath[9] = {};
// One buffer per slot. pcChartCardName returns a pointer into it, so a later call for the same
// slot overwrites a name still in use.
char cppCardName[2][CARD_NAME_BYTES] = {};
// Last usable result of fScaleAdjustment, returned again when a view gives no valid scale.
double s_dScaleAdjustment = 1.0;

// RES_CHART_GENERIC, held for a scope.
struct GenericLock {
  GenericLock() { L_MUTEX_LockWait(RES_CHART_GENERIC); }
  ~GenericLock() { L_MUTEX_Unlock(RES_CHART_GENERIC); }
  GenericLock(const GenericLock&) = delete;
  GenericLock& operator=(const GenericLock&) = delete;
};

// Writes the current mode to "IPCS". The open functions call it on their failure paths too, so the
// item then shows the mode that the preceding close left.
void s_vPublishMode(void) {
  H_DATABASE_bUpdateEverythingU32(FCID("IPCS"), s_ChartInstanceType.load(), P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
}

bool s_bFolderExists(const char* path) { return FS_GetFileAttributes(path) == FS_ATTR_DIRECTORY; }

// "<card path>/shoalcft" of a layer exists.
bool s_bLayerFolder(S32 nIndex, char* folder, size_t size) {
  // The index arrives as a U32 cast to signed, so a value from 0x80000000 up shows as negative and
  // is refused here before any lookup.
  if (nIndex < 0 || !U_CHART_GENERIC_bIsListLoaded()) return false;
  const char* card = U_CHART_GENERIC_pGetCardPath(static_cast<U32>(nIndex));
  if (card == nullptr) return false;
  const int n = std::snprintf(folder, size, "%s/shoalcft", card);
  // A path that did not fit would name another folder, so truncation counts as "no folder".
  if (n < 0 || static_cast<size_t>(n) >= size) return false;
  return s_bFolderExists(folder);
}

// Raises the scale step of the pane that shows the new source by one when it is valid and at
// most 8 (the lake chart and the base map draw nothing finer).
void s_vRaiseScale(void) {
  const FOURCHARID fcid = CHART_SEAM(T_NAV_bIsMyChartPlusChartLeftView)(CHART_SEAM(U_VIEW_eCurrentView)(), CHART_SEAM(U_VIEW_eCurrentSplit)())
                              ? FCID("SNCL")
                              : FCID("SNCS");
  S32 nScale = 0;
  BOOLEAN bValid = FALSE;
  // A step of 8 becomes 9, while 9 and above stay as they are. An item that is missing or not
  // valid is not written.
  if (H_DATABASE_bFetchS32(fcid, &nScale, &bValid, nullptr) && bValid && nScale <= 8) {
    H_DATABASE_bUpdateValueS32(fcid, nScale + 1, P_NORMAL);
  }
}

// The render scale of a view for the lake-chart library: metres per 2^20 pixels, corrected for
// the latitude.
double s_dRenderScale(S32 nCentreY, double dPixelsPerMMM, double dFactor) {
  // For example, a scaling of 1024, 256 pixels per 2^20 metres and a factor of 1048576 give 1 *
  // 1048576 / 256 = 4096. The result 0 means "no scale": a zero scaling would divide by zero, and
  // the negated comparison also refuses NaN.
  const U16 u16Scaling = U_NAV_u16ScalingMMPerKm(nCentreY);
  if (u16Scaling == 0 || !(dPixelsPerMMM > 0)) return 0.0;
  return 1024.0 / u16Scaling * dFactor / dPixelsPerMMM;
}

// Scale and radius of the object-text search at a position: from "ICPM" (the chart view's
// pixels per 2^20 metres, a signed 32-bit item as the chart pane writes it) when valid, else 0
// and 20.
void s_vEnumScale(double dLatitude, double dLongitude, double* pdScale, double* pdRadius) {
  S32 nPixelsPerMMM = 0;
  BOOLEAN bValid = FALSE;
  *pdScale = 0.0;
  *pdRadius = 20.0;
  // Returning here keeps the defaults of 0 and 20 set above.
  if (!H_DATABASE_bFetchS32(FCID("ICPM"), &nPixelsPerMMM, &bValid, nullptr) || !bValid || nPixelsPerMMM <= 0) return;
  const double fPixelsPerMetre = nPixelsPerMMM;
  POSITION at{dLatitude, dLongitude};
  POINT m{};
  // 0x80000000 is the success code; with any other result the defaults stay. The factors used
  // below differ by 25, so the radius is 25 times the scale: 4096 goes with 102400.
  if (nv_DegrToMeter(&at, &m) != 0x80000000u) return;
  *pdScale = s_dRenderScale(m.y, fPixelsPerMetre, 1048576.0);
  *pdRadius = s_dRenderScale(m.y, fPixelsPerMetre, 26214400.0);
}

// The array reference accepts just a four-character id with its terminator. A missing or invalid
// item counts as "not equal".
bool s_bValidU32(const char (&id)[5], U32 u32Want) {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID(id), &v, &bValid, nullptr) && bValid && v == u32Want;
}

// Any slot other than 0 reads "CSL1", so callers check the slot range themselves. The start value
// of -1 fails their "> 0" and ">= 1" tests when the fetch leaves it alone.
S32 s_nSlotType(U32 u32Slot) {
  S32 v = -1;
  H_DATABASE_bFetchS32(u32Slot == 0 ? FCID("CSL0") : FCID("CSL1"), &v, nullptr, nullptr);
  return v;
}

}  // namespace

BOOLEAN U_CHART_GENERIC_bParseSetup(const U8* pBytes, U32 u32Length, SETUPDATA* pSetup) {
  if (pBytes == nullptr || pSetup == nullptr || u32Length < U_CHART_GENERIC_SETUP_BYTES) return FALSE;
  // Built up from single bytes, so neither the alignment of pBytes nor the byte order of the
  // processor matters: 0F 00 00 00 gives 15.
  auto s32 = [pBytes](U32 at) {
    return static_cast<S32>(static_cast<U32>(pBytes[at]) | static_cast<U32>(pBytes[at + 1]) << 8 |
                            static_cast<U32>(pBytes[at + 2]) << 16 | static_cast<U32>(pBytes[at + 3]) << 24);
  };
  pSetup->iUTMZone = s32(0);
  pSetup->iMaxDepthLayer = s32(4);
  // The prefix is at bytes 8 to 11 and the card name at 12 to 23. Neither field gets a terminator,
  // so they must not be used as C strings.
  for (U32 i = 0; i < 4; i++) pSetup->cMapPrefix[i] = static_cast<char>(pBytes[8 + i]);
  for (U32 i = 0; i < 12; i++) pSetup->cCardName[i] = static_cast<char>(pBytes[12 + i]);
  return TRUE;
}

BOOLEAN U_CHART_GENERIC_pGetPrefix(U32 u32Slot, char* pcPrefix) {
  if (pcPrefix == nullptr) return FALSE;
  // Emptied before the slot check, so a refused slot leaves an empty string and not old contents.
  pcPrefix[0] = '\0';
  if (u32Slot > 1) return FALSE;
  char path[64];
  std::snprintf(path, sizeof path, "/mnt/mmc%u/Shoalcft/setup.bin", static_cast<unsigned>(u32Slot));
  return U_CHART_GENERIC_bReadPrefix(path, pcPrefix);
}

U32 U_CHART_GENERIC_eGetChartSourceMode(void) { return s_ChartInstanceType.load(); }
BOOLEAN U_CHART_GENERIC_bIsChartVendor(void) { return s_ChartInstanceType.load() == CSM_NORMAL ? TRUE : FALSE; }
BOOLEAN U_CHART_GENERIC_bIsChartShoalcraft(void) {
  return s_ChartInstanceType.load() == CSM_SHOALCRAFT ? TRUE : FALSE;
}
BOOLEAN U_CHART_GENERIC_bIsChartRavick(void) {
  return s_ChartInstanceType.load() == CSM_RAVICKBASEMAP ? TRUE : FALSE;
}

// Only the mode changes here. vChartCardClose returns at once in vendor mode, so a lake chart has
// to be closed before this call, not after it.
void U_CHART_GENERIC_vSetChartSourceVendor(void) {
  s_ChartInstanceType.store(CSM_NORMAL);
  s_vPublishMode();
}

// Releases the lake chart, if that is the mode, and falls back to the base map. The base-map file
// stays open for reuse, and vendor mode is left untouched.
void U_CHART_GENERIC_vChartCardClose(void) {
  GenericLock lock;
  const U32 mode = s_ChartInstanceType.load();
  if (mode == CSM_NORMAL) return;
  if (mode == CSM_SHOALCRAFT) {
    SHOALCRAFT_INSTANCE& sf = s_ChartInstance_Shoalcraft;
    // The instance goes first, while the heap given to the library by ClSetHeap is still attached.
    if (sf.pSFInstance != nullptr) CHART_SEAM(ClDestroyInstance)(sf.pSFInstance);
    void* heap = nullptr;
    CHART_SEAM(ClReleaseHeap)(&heap);
    // Clears the copies of the heap, image and text pointers before the text buffer itself is
    // freed.
    sf = SHOALCRAFT_INSTANCE{};
    if (s_pcChartInfoBuf != nullptr) H_MEMORY_vFree(s_pcChartInfoBuf);
    s_pcChartInfoBuf = nullptr;
    s_pucBitmap = nullptr;
    s_pucHeap = nullptr;
  }
  s_ChartInstanceType.store(CSM_RAVICKBASEMAP);
  s_vPublishMode();
}

// Comes to 7 bytes per pixel, 3 from the rounded term and 4 from the integer term: 1350 x 768 =
// 1036800 pixels need 3110400 + 4147200 = 7257600 bytes.
U32 U_CHART_GENERIC_u32HeapSize(U32 nMapX, U32 nMapY) {
  const double d = std::floor(0.5 + nMapX * 3.0 * nMapY);
  return static_cast<U32>(d) + nMapX * nMapY * 4u;
}

// Opens the lake chart of a layer from the loaded list for an image of nMapX x nMapY. The caller
// gets no result: on failure the mode is the one left by the close, so success shows in the mode
// getters.
void U_CHART_GENERIC_vChartCardOpen(U32 u32LayerIndex, U32 nMapX, U32 nMapY) {
  // Runs before the lock below is taken, since the close locks for itself.
  U_CHART_GENERIC_vChartCardClose();
  char folder[300];
  const S32 nIndex = static_cast<S32>(u32LayerIndex);
  // The limit of 4096 keeps the 32-bit sizes from overflowing: 4096 x 4096 pixels at 7 bytes are
  // 117440512 bytes.
  if (nMapX == 0 || nMapY == 0 || nMapX > 4096 || nMapY > 4096 || !s_bLayerFolder(nIndex, folder, sizeof folder)) {
    s_vPublishMode();
    return;
  }
  {
    GenericLock lock;
    SHOALCRAFT_INSTANCE& sf = s_ChartInstance_Shoalcraft;
    const U32 u32Heap = U_CHART_GENERIC_u32HeapSize(nMapX, nMapY);
    if (s_pucHeap == nullptr || s_pucBitmap == nullptr) {
      s_pucHeap = static_cast<U8*>(T_CHART_pvMalloc(u32Heap));
      // The index image takes one byte per pixel and is not requested when the heap already
      // failed.
      s_pucBitmap = s_pucHeap != nullptr ? static_cast<U8*>(T_CHART_pvMalloc(nMapX * nMapY)) : nullptr;
    }
    if (s_pucHeap == nullptr || s_pucBitmap == nullptr) {
      // The image pool cannot hold the library's memory: no lake chart.
      log_me("[%d]%s: no room for the lake-chart heap of %u bytes", __LINE__, __func__, static_cast<unsigned>(u32Heap));
      s_pucHeap = s_pucBitmap = nullptr;
      s_vPublishMode();
      return;
    }
    sf.pucSFHeap = s_pucHeap;
    sf.nSFHeapSize = u32Heap;
    // The library must have its heap before ClCreateInstance is called.
    CHART_SEAM(ClSetHeap)(s_pucHeap, u32Heap);
    const char* cacheId = U_CHART_GENERIC_pGetChartCacheID(u32LayerIndex);
    std::snprintf(s_ChartPath, sizeof s_ChartPath, "%.8s", cacheId != nullptr ? cacheId : "");
    const char* card = U_CHART_GENERIC_pGetCardPath(u32LayerIndex);
    sf.pSFInstance = CHART_SEAM(ClCreateInstance)(card, nMapX * nMapY);
    // The heap is taken back from the library before the pointers to it are dropped. With both
    // statics null, the next open allocates afresh.
    if (sf.pSFInstance == nullptr) {
      void* heap = nullptr;
      CHART_SEAM(ClReleaseHeap)(&heap);
      sf.pSFPalette = nullptr;
      sf.pucSFHeap = nullptr;
      sf.nSFHeapSize = 0;
      log_me("[%d]%s: s_ChartInstance_Shoalcraft.pSFInstance = NULL", __LINE__, __func__);
      s_pucBitmap = nullptr;
      s_pucHeap = nullptr;
      log_me("[%d]%s: set s_pucHeap and s_pucBitmap to NULL", __LINE__, __func__);
      s_vPublishMode();
      return;
    }
    CHART_SEAM(ClGetChartPalette)(sf.pSFInstance, &sf.pSFPalette);
    sf.clBitmap = ClBitmap{static_cast<int>(nMapX), static_cast<int>(nMapY), s_pucBitmap};
    // Kept apart from clBitmap's width and height, because the render gets a writable pointer to
    // clBitmap and the allocated room must stay known.
    sf.u32BitmapPixels = nMapX * nMapY;
    sf.hChartInfoEnum = nullptr;
    if (s_pcChartInfoBuf == nullptr) s_pcChartInfoBuf = static_cast<char*>(H_MEMORY_pvMalloc(INFO_BUFFER_CHARS + 1));
    s_pcChartInfoBuf[0] = '\0';
    sf.pcChartInfoBuf = s_pcChartInfoBuf;
    sf.pcChartInfoBufPtr = nullptr;
    sf.nChartInfoBufLen = INFO_BUFFER_CHARS;
  }
  // Stored after the instance is complete, so a reader that sees this mode does not meet a
  // half-filled one. The publish comes last and reports the new mode.
  s_ChartInstanceType.store(CSM_SHOALCRAFT);
  s_vRaiseScale();
  s_vPublishMode();
}

// Opens the built-in base map; the layer index is not used. If the file fails its check or cannot
// be opened, the mode left by the close stays.
void U_CHART_GENERIC_vChartCardOpenRavick(U32) {
  U_CHART_GENERIC_vChartCardClose();
  char path[64];
  std::snprintf(path, sizeof path, "%s%s.wex", "/usr/tolvin/", "yvbmwd");
  if (!CHART_SEAM(WexFile_Check)(path)) {
    s_vPublishMode();
    return;
  }
  {
    GenericLock lock;
    RAVICK_INSTANCE& rv = s_ChartInstance_RBTestChartData;
    // A handle from an earlier open is used again, since vChartCardClose does not close this file.
    if (rv.rec.wexFile == nullptr) rv.rec.wexFile = CHART_SEAM(WexFile_Open)(path);
    if (rv.rec.wexFile == nullptr) {
      s_vPublishMode();
      return;
    }
    std::fprintf(stderr, "part number is %d-%d\n", static_cast<int>(CHART_SEAM(WexFile_PartNumberMajor)(rv.rec.wexFile)),
                 static_cast<int>(CHART_SEAM(WexFile_PartNumberMinor)(rv.rec.wexFile)));
    const char* build = CHART_SEAM(WexFile_BuildNumber)(rv.rec.wexFile);
    // Passing a null pointer to %s is undefined, hence the substitute text.
    std::fprintf(stderr, "build number is %s\n", build != nullptr ? build : "** not defined **");
    // One RGB565 colour is doubled to fill two pixels per word: 0x1234 becomes 0x12341234. The
    // image of 1350 x 768 pixels therefore takes 518400 words.
    const U32 fill = static_cast<U16>(gCOLOR_pcolColorTable[34]);
    rv.uBitmap.assign(static_cast<size_t>(CHART_IMAGE_WIDTH) * CHART_IMAGE_HEIGHT / 2, fill | fill << 16);
    rv.Bitmap = BITMAP{};
    // This bitmap and rec.Bitmap below both point into uBitmap's storage. Anything that resizes
    // the vector must set up both again.
    G_BUFFERS_pCreateBitmap(CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, &rv.Bitmap, rv.uBitmap.data());
    rv.rec.Bitmap = U_CHART_GENERIC_Bitmap_RBTestChartData{CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT,
                                                            reinterpret_cast<COLOR*>(rv.uBitmap.data())};
  }
  s_ChartInstanceType.store(CSM_RAVICKBASEMAP);
  s_vRaiseScale();
  s_vPublishMode();
}

// Points the open instance at another layer's folder without closing it or allocating again. TRUE
// means that the folder was found; with no instance open, just the stored cache id changes.
U32 U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(U32 u32Index, U32 u32Width, U32 u32Height) {
  char folder[300];
  if (!s_bLayerFolder(static_cast<S32>(u32Index), folder, sizeof folder)) return FALSE;
  // Another task than the renderer may switch: the source state's lock after the image lock.
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);
  {
    GenericLock lock;
    const char* card = U_CHART_GENERIC_pGetCardPath(u32Index);
    if (s_ChartInstance_Shoalcraft.pSFInstance != nullptr) {
      CHART_SEAM(ClCreatePath)(s_ChartInstance_Shoalcraft.pSFInstance, card, u32Width * u32Height);
    }
    const char* cacheId = U_CHART_GENERIC_pGetChartCacheID(u32Index);
    std::snprintf(s_ChartPath, sizeof s_ChartPath, "%.8s", cacheId != nullptr ? cacheId : "");
  }
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
  return TRUE;
}

void U_CHART_GENERIC_vGetCurrentPathName(char* pcPath) {
  if (pcPath == nullptr) return;
  GenericLock lock;
  // Copies exactly 8 characters and no terminator, so the caller needs 8 bytes of room and has to
  // end the string itself.
  std::memcpy(pcPath, s_ChartPath, 8);
}

// Draws with the current non-vendor source and returns that render's result. 0x8100 means that no
// source here could draw, as in vendor mode or in lake-chart mode without an instance.
U32 U_CHART_GENERIC_vRenderChart(NAV_VIEW_INFO* pNVI, BOOLEAN bRight) {
  GenericLock lock;
  // The demo flag comes before the mode: the image is then requested from another task, whatever
  // source is set.
  if (U_CHART_GENERIC_bIsPOSMode()) {
    U32 u32Mailbox = 0;
    if (!H_DATABASE_bFetchU32(FCID("TMMC"), &u32Mailbox, nullptr, nullptr)) return 0x8100u;
    auto* msg = static_cast<MSG_LOAD_SHOALCRAFT_IMAGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_LOAD_SHOALCRAFT_IMAGE)));
    msg->header.Cmd = CMD_ID_LOAD_SHOALCRAFT_IMAGE;
    msg->pBitmap = pNVI != nullptr ? pNVI->pBitmap : nullptr;
    // The message is not freed here after sending; it now belongs to the receiver. The success
    // code below says that the request was sent, not that the image is loaded.
    L_MBOX_Send(static_cast<MBOX>(u32Mailbox), msg, 3, static_cast<SEMA>(0));
    return 0x80000000u;
  }
  const U32 mode = s_ChartInstanceType.load();
  if (mode == CSM_RAVICKBASEMAP) return U_CHART_GENERIC_vRenderChart_RvTestChartData(pNVI);
  if (mode == CSM_SHOALCRAFT && s_ChartInstance_Shoalcraft.pSFInstance != nullptr) {
    const U32 result = U_CHART_GENERIC_vRenderChart_Shoalcraft(pNVI, bRight);
    // The lake-chart render can end with the mode changed to the base map. The mode is read again
    // so that the pane is still drawn in this call.
    if (s_ChartInstanceType.load() == CSM_RAVICKBASEMAP) return U_CHART_GENERIC_vRenderChart_RvTestChartData(pNVI);
    return result;
  }
  return 0x8100u;
}

// Ratio between the scale the view wants and the closest one the library offers: 4096 wanted and
// 5000 offered give 0.8192. Outside lake-chart mode it is reset to 1.
double U_CHART_GENERIC_fScaleAdjustment(NAV_VIEW_INFO* pNVI) {
  GenericLock lock;
  if (s_ChartInstanceType.load() != CSM_SHOALCRAFT) {
    s_dScaleAdjustment = 1.0;
    return 1.0;
  }
  if (pNVI == nullptr) return s_dScaleAdjustment;
  const double s = s_dRenderScale(pNVI->ptCenterMM.y, pNVI->nPixelsPerMMM, 1048576.0);
  const double closest = s > 0 ? CHART_SEAM(ClAdjustToClosestScale)(s) : 0.0;
  // A zero, negative or non-finite scale leaves the previous adjustment in force, which also
  // avoids a division by zero.
  if (s > 0 && closest > 0 && std::isfinite(closest)) s_dScaleAdjustment = s / closest;
  return s_dScaleAdjustment;
}

BOOLEAN U_CHART_GENERIC_bIsChartCardValid(U32 u32Slot) {
  GenericLock lock;
  // The range test has to come first, because s_nSlotType would read slot 1's item for any higher
  // number.
  return u32Slot <= 1 && s_nSlotType(u32Slot) > 0 ? TRUE : FALSE;
}

// Builds the display name of a slot's card. Type 3 has a fixed name; other types from 1 up need a
// readable setup.bin, whose prefix leads to the info file. The result is an empty string when no
// source gives a name, and null just for a slot above 1.
char* U_CHART_GENERIC_pcChartCardName(U32 u32Slot) {
  if (u32Slot > 1) return nullptr;
  GenericLock lock;
  char* name = cppCardName[u32Slot];
  std::memset(name, 0, CARD_NAME_BYTES);
  const S32 eType = s_nSlotType(u32Slot);
  if (eType == 3) {
    std::snprintf(name, CARD_NAME_BYTES, "%s", "Mapwright");
  } else if (eType >= 1) {
    char prefix[3];
    char setup[64];
    std::snprintf(setup, sizeof setup, "/mnt/mmc%u/Shoalcft/setup.bin", static_cast<unsigned>(u32Slot));
    FILE* f = HOSTFS_fopen(setup, "rbe");
    bool bSetup = f != nullptr;
    if (f != nullptr) std::fclose(f);
    if (bSetup && U_CHART_GENERIC_pGetPrefix(u32Slot, prefix)) {
      // Slot 0 with the prefix "ab" gives "/mnt/mmc0/Shoalcft/abinfo.txt".
      char info[64];
      std::snprintf(info, sizeof info, "/mnt/mmc%u/Shoalcft/%c%cminfo.txt", static_cast<unsigned>(u32Slot), prefix[0],
                    prefix[1]);
      char line[256];
      FILE* fi = HOSTFS_fopen(info, "rbe");
      if (fi != nullptr) {
        if (U_CHART_GENERIC_bReadLine(fi, 6, line, sizeof line)) std::snprintf(name, CARD_NAME_BYTES, "%.14s", line);
        std::fclose(fi);
      } else {
        char card[16];
        std::snprintf(card, sizeof card, "/mnt/mmc%u/", static_cast<unsigned>(u32Slot));
        char asked[CARD_NAME_BYTES] = {};
        if (CHART_SEAM(ClChartCardName)(card, asked, 14) == 1) {
          // The library is offered 14 characters; the 15th byte is set here so that the string
          // ends whatever it wrote.
          asked[14] = '\0';
          if (eType == 6) {
            std::snprintf(name, CARD_NAME_BYTES, "%.13s+", asked);
          } else if (eType == 5) {
            std::snprintf(name, CARD_NAME_BYTES, "%.11s-QB", asked);
          } else {
            std::snprintf(name, CARD_NAME_BYTES, "%s", asked);
          }
        }
      }
    }
  }
  // A line end within the first 13 characters ends the name; the 14th is always the end.
  name[13] = '\0';
  // bReadLine removes the line feed but not a carriage return, so a file with CR LF line ends
  // would otherwise leave one in the name.
  for (U32 i = 0; i < 13; i++) {
    if (name[i] == '\r' || name[i] == '\n') {
      name[i] = '\0';
      break;
    }
  }
  log_me("[%d]%s: cpCardName %s length %d", __LINE__, __func__, name, static_cast<int>(std::strlen(name)));
  return name;
}

// Counts lines from the current file position, so the caller passes a freshly opened file to get
// line numbers of the whole file.
BOOLEAN U_CHART_GENERIC_bReadLine(FILE* pFile, U32 u32Line, char* pcLine, U32 u32Size) {
  if (pFile == nullptr || pcLine == nullptr || u32Size == 0 || u32Line == 0) return FALSE;
  pcLine[0] = '\0';
  U32 line = 1, n = 0;
  for (;;) {
    const int c = std::fgetc(pFile);
    if (c == EOF) {
      pcLine[n] = '\0';
      return line == u32Line && n > 0 ? TRUE : FALSE;
    }
    if (line == u32Line) {
      if (c == '\n') {
        pcLine[n] = '\0';
        return TRUE;
      }
      // One byte is held back for the terminator. With a size of 4, "abcdef" is stored as "abc"
      // and the rest is read and dropped.
      if (n + 1 < u32Size) pcLine[n++] = static_cast<char>(c);
    } else if (c == '\n') {
      line++;
    }
  }
}

BOOLEAN U_CHART_GENERIC_bIsPOSMode(void) { return s_bValidU32("CCST", 6) && s_bValidU32("IPCG", TRUE) ? TRUE : FALSE; }

void U_CHART_GENERIC_vSetPOSMode(BOOLEAN bOn) {
  // The flag can be switched on only while "CCST" is 6; in any other state a request to switch on
  // writes FALSE.
  const BOOLEAN b = s_bValidU32("CCST", 6) && bOn ? TRUE : FALSE;
  H_DATABASE_bUpdateEverythingBoolean(FCID("IPCG"), b, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Starts a search for object texts around a position; pcEnumChartInfoNext then delivers the texts
// and pcEnumChartInfoEnd closes the search. FALSE means no open lake chart or a refusal by the
// library.
BOOLEAN U_CHART_GENERIC_bEnumChartInfoBegin(double dLatitude, double dLongitude) {
  GenericLock lock;
  double s = 0, r = 20;
  s_vEnumScale(dLatitude, dLongitude, &s, &r);
  SHOALCRAFT_INSTANCE& sf = s_ChartInstance_Shoalcraft;
  if (s_ChartInstanceType.load() != CSM_SHOALCRAFT || sf.pSFInstance == nullptr) return FALSE;
  // The old handle is overwritten, so a previous search has to be ended before this call. Clearing
  // the read position discards unread pieces of the old text.
  sf.hChartInfoEnum = nullptr;
  sf.pcChartInfoBufPtr = nullptr;
  return CHART_SEAM(ClBeginEnumObjectsText)(sf.pSFInstance, dLatitude, dLongitude, r, s, &sf.hChartInfoEnum) == 1 ? TRUE
                                                                                                              : FALSE;
}

// Returns the next piece of text, splitting each object's text at tabs and line feeds.
// "Buoy\tRed\r\n" gives "Buoy", then "Red", and the third call fetches the next object. An empty
// piece is returned as an empty string; null marks the end. The pointer leads into the shared
// buffer, so copy the text before the next call.
const char* U_CHART_GENERIC_pcEnumChartInfoNext(void) {
  GenericLock lock;
  SHOALCRAFT_INSTANCE& sf = s_ChartInstance_Shoalcraft;
  if (s_ChartInstanceType.load() != CSM_SHOALCRAFT || sf.pcChartInfoBuf == nullptr) return nullptr;
  if (sf.pcChartInfoBufPtr == nullptr || *sf.pcChartInfoBufPtr == '\0') {
    if (sf.hChartInfoEnum == nullptr) return nullptr;
    sf.pcChartInfoBuf[0] = '\0';
    if (CHART_SEAM(ClEnumNextObjectText)(sf.hChartInfoEnum, sf.pcChartInfoBuf, static_cast<int>(INFO_BUFFER_CHARS - 1)) != 1) {
      sf.pcChartInfoBufPtr = nullptr;
      return nullptr;
    }
    sf.pcChartInfoBuf[INFO_BUFFER_CHARS - 1] = '\0';
    sf.pcChartInfoBufPtr = sf.pcChartInfoBuf;
  }
  char* piece = sf.pcChartInfoBufPtr;
  char* end = piece + std::strcspn(piece, "\t\n");
  // The position moves on before the separator is overwritten. At the end of the text it stays on
  // the terminator, which triggers the next fetch.
  sf.pcChartInfoBufPtr = *end != '\0' ? end + 1 : end;
  *end = '\0';
  piece[std::strcspn(piece, "\r")] = '\0';
  return piece;
}

// Clearing the handle makes a second call harmless. After a change of source there is nothing to
// end here, since the close has already wiped the handle.
void U_CHART_GENERIC_pcEnumChartInfoEnd(void) {
  GenericLock lock;
  SHOALCRAFT_INSTANCE& sf = s_ChartInstance_Shoalcraft;
  if (s_ChartInstanceType.load() != CSM_SHOALCRAFT) return;
  if (sf.hChartInfoEnum != nullptr) CHART_SEAM(ClEndEnumObjectsText)(sf.hChartInfoEnum);
  sf.hChartInfoEnum = nullptr;
  sf.pcChartInfoBufPtr = nullptr;
}

void* U_CHART_GENERIC_vQSVPilotInit(double dLatitude, double dLongitude, S32 s32Points, double dSpacing, char* pcText,
                                    int* pnDepth, int anAzimuth[2], int anDeeper[2], int anUserPicked[2]) {
  GenericLock lock;
  double s = 0, r = 20;
  s_vEnumScale(dLatitude, dLongitude, &s, &r);
  if (s_ChartInstanceType.load() != CSM_SHOALCRAFT || s_ChartInstance_Shoalcraft.pSFInstance == nullptr) return nullptr;
  // Results go into locals first, so the caller's variables stay unchanged when no contour is
  // found. Each output pointer may be null.
  char acText[32] = {};
  int nDepth = 0;
  int anAz[2] = {}, anDeep[2] = {}, anUser[2] = {};
  void* pContext = CHART_SEAM(ClQSVPilotInit)(s_ChartInstance_Shoalcraft.pSFInstance, dLatitude, dLongitude, r, s32Points,
                                          dSpacing, acText, &nDepth, anAz, anDeep, anUser);
  if (pContext == nullptr) return nullptr;
  // Both directions go back: the navigation task offers either side and signs the offset by it.
  if (pcText != nullptr) std::snprintf(pcText, sizeof acText, "%s", acText);
  if (pnDepth != nullptr) *pnDepth = nDepth;
  for (int i = 0; i < 2; i++) {
    if (anAzimuth != nullptr) anAzimuth[i] = anAz[i];
    if (anDeeper != nullptr) anDeeper[i] = anDeep[i];
    if (anUserPicked != nullptr) anUserPicked[i] = anUser[i];
  }
  return pContext;
}

// Goes further than vChartCardClose: it also closes the base-map file and clears the path, names
// and scale adjustment. The mode is set without being published to "IPCS".
void U_CHART_GENERIC_vResetForTest(void) {
  GenericLock lock;
  if (s_ChartInstanceType.load() == CSM_SHOALCRAFT && s_ChartInstance_Shoalcraft.pSFInstance != nullptr) {
    CHART_SEAM(ClDestroyInstance)(s_ChartInstance_Shoalcraft.pSFInstance);
  }
  if (s_ChartInstance_RBTestChartData.rec.wexFile != nullptr) CHART_SEAM(WexFile_Close)(s_ChartInstance_RBTestChartData.rec.wexFile);
  s_ChartInstance_RBTestChartData.rec.wexFile = nullptr;
  s_ChartInstance_Shoalcraft = SHOALCRAFT_INSTANCE{};
  if (s_pcChartInfoBuf != nullptr) H_MEMORY_vFree(s_pcChartInfoBuf);
  s_pcChartInfoBuf = nullptr;
  s_pucHeap = s_pucBitmap = nullptr;
  std::memset(s_ChartPath, 0, sizeof s_ChartPath);
  std::memset(cppCardName, 0, sizeof cppCardName);
  s_dScaleAdjustment = 1.0;
  s_ChartInstanceType.store(CSM_RAVICKBASEMAP);
}

BOOLEAN U_CHART_GENERIC_bShoalcraftRender(U_CHART_GENERIC_SHOALCRAFT_RENDER* pRender) {
  if (pRender == nullptr) return FALSE;
  // The pointers filled in below lead into the shared state and this lock ends with the return, so
  // the caller's own hold on RES_CHART_GENERIC keeps them valid. The structure is filled even when
  // the result is FALSE.
  GenericLock lock;
  SHOALCRAFT_INSTANCE& sf = s_ChartInstance_Shoalcraft;
  *pRender = U_CHART_GENERIC_SHOALCRAFT_RENDER{sf.pSFInstance, &sf.clBitmap, sf.pSFPalette, s_ChartPath,
                                               sf.u32BitmapPixels};
  return sf.pSFInstance != nullptr ? TRUE : FALSE;
}

// Never null, even before the base map was opened; wexFile inside the record tells whether the
// file is open.
U_CHART_GENERIC_ChartInstance_RBTestChartData* U_CHART_GENERIC_pRavickInstance(void) {
  return &s_ChartInstance_RBTestChartData.rec;
}
