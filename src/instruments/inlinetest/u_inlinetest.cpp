// The in-line test's parameter storage (the stored layouts written and read field by field)
// and its screen helpers.
#include "instruments/inlinetest/u_inlinetest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/store/t_nvram.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_string.h"
#include "instruments/inlinetest/t_inlinetest.h"
#include "ui/dialog/u_dialog.h"
#include "ui/dialog/u_dialog_bars.h"
#include "gfx/text/u_wstring.h"

namespace {

// Keeps the in-line test's parameters as a fixed little-endian record inside a block of 16-bit
// words, and draws the test's text boxes. Loading asks the NVRAM task for the block, detects its
// layout, and passes older ones through a common intermediate record into the current form, which
// is then written back. Encoding and decoding go byte by byte, so the stored form does not depend
// on struct padding or host byte order. Both directions must list the fields in the same order.
// The loader keeps its last block between calls and falls back on it when a read fails.
void Put16(U8* p, S16 v) {
  const U16 u = static_cast<U16>(v);
  p[0] = static_cast<U8>(u);
  p[1] = static_cast<U8>(u >> 8);
}
void Put32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<U8>(v >> (8 * i));
}
S16 Get16(const U8* p) { return static_cast<S16>(static_cast<U16>(p[0] | p[1] << 8)); }
U16 GetU16(const U8* p) { return static_cast<U16>(p[0] | p[1] << 8); }
// Each byte is widened to U32 before shifting; as an int, a top byte of 0x80 or more would be
// shifted into the sign bit.
U32 Get32(const U8* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}
// Copies the bit pattern with memcpy, since reading the integer through a float pointer would
// break the aliasing rules.
float GetFloat(const U8* p) {
  const U32 u = Get32(p);
  float f;
  static_assert(sizeof f == sizeof u);
  memcpy(&f, &u, sizeof f);
  return f;
}
// An older layout's float as a whole number toward zero within the 16-bit range.
S16 s_s16FromFloat(float f) {
  // NaN and infinity must be caught first, because NaN would pass both range checks below and its
  // conversion to an integer is undefined. Examples: -3.7 gives -3 and 40000 gives 32767.
  if (!std::isfinite(f)) return 0;
  const double d = std::trunc(static_cast<double>(f));
  if (d <= -32768.0) return -32768;
  if (d >= 32767.0) return 32767;
  return static_cast<S16>(d);
}

// The second older layout in memory (the fields the conversion reads).
struct V2_RECORD {
  U32 u32NumberOfBeams;
  U32 au32Frequency[8];
  U32 au32MinDepth[8];
  U32 au32MaxDepth[8];
  U32 au32MinPeak[8];
  U32 au32MaxPeak[8];
  U32 au32Noise[8];
  float fSpeedMin, fSpeedMax, fWaterMin, fWaterMax, fBatteryMin, fBatteryMax, fAuxMin, fAuxMax;
  U8 u8MaxCno, u8MinCno, u8SatelliteNo;
  U8 u8Bandwidth;
};

// Reads fixed offsets, the highest being byte 472, so the buffer must hold at least 473 bytes.
// Fields without a place in V2_RECORD are skipped.
void s_vReadV2(const U8* b, V2_RECORD* r) {
  *r = V2_RECORD{};
  r->u32NumberOfBeams = Get32(b);
  const U8* pBeams = b + 8;  // V1_BEAM_DATA: 8 entries per array
  for (int i = 0; i < 8; i++) {
    r->au32Frequency[i] = Get32(pBeams + 4 + 4 * i);
    // The arrays lie one after another, 32 bytes each, so the minimum depth of beam 2 is at 8 + 36
    // + 8 = byte 52.
    r->au32MinDepth[i] = Get32(pBeams + 36 + 4 * i);
    r->au32MaxDepth[i] = Get32(pBeams + 68 + 4 * i);
    r->au32MinPeak[i] = Get32(pBeams + 100 + 4 * i);
    r->au32MaxPeak[i] = Get32(pBeams + 132 + 4 * i);
    r->au32Noise[i] = Get32(pBeams + 164 + 4 * i);
  }
  r->fSpeedMin = GetFloat(b + 396);
  r->fSpeedMax = GetFloat(b + 400);
  r->fWaterMin = GetFloat(b + 404);
  r->fWaterMax = GetFloat(b + 408);
  r->fBatteryMin = GetFloat(b + 420);
  r->fBatteryMax = GetFloat(b + 424);
  r->u8MaxCno = b[448];
  r->u8MinCno = b[449];
  r->u8SatelliteNo = b[450];
  r->fAuxMin = GetFloat(b + 464);
  r->fAuxMax = GetFloat(b + 468);
  r->u8Bandwidth = b[472];
}

// The first older layout, turned into the second: its beams 1 and 0 become rows 0 and 1;
// what it does not have (rows 5-7, GPS values, auxiliary temperatures, bandwidth) stays 0.
void s_vReadV1(const U8* b, V2_RECORD* r) {
  *r = V2_RECORD{};
  r->u32NumberOfBeams = Get32(b);
  const U8* pBeams = b + 8;  // V2_BEAM_DATA: 5 entries per array
  for (int i = 0; i < 5; i++) {
    // Swaps the first two beams so that the rest of the conversion can treat both older layouts
    // alike; beams 2 to 4 keep their row.
    const int row = i == 0 ? 1 : (i == 1 ? 0 : i);
    r->au32Frequency[row] = Get32(pBeams + 4 + 4 * i);
    // With five entries the arrays are 20 bytes each, which is why these offsets differ from those
    // of the second layout.
    r->au32MinDepth[row] = Get32(pBeams + 24 + 4 * i);
    r->au32MaxDepth[row] = Get32(pBeams + 44 + 4 * i);
    r->au32MinPeak[row] = Get32(pBeams + 64 + 4 * i);
    r->au32MaxPeak[row] = Get32(pBeams + 84 + 4 * i);
    r->au32Noise[row] = Get32(pBeams + 104 + 4 * i);
  }
  r->fSpeedMin = GetFloat(b + 252);
  r->fSpeedMax = GetFloat(b + 256);
  r->fWaterMin = GetFloat(b + 260);
  r->fWaterMax = GetFloat(b + 264);
  r->fBatteryMin = GetFloat(b + 276);
  r->fBatteryMax = GetFloat(b + 280);
}

// Indexed by row. V2_RECORD has no receiver number, so converted rows take theirs from here.
constexpr S16 RECEIVERS[8] = {0, 0, 2, 2, 2, 1, 1, 1};

// Fills a cleared record, so the reserve fields end up as 0. Floats are clamped on the way,
// whereas the integer beam values simply keep their low 16 bits.
void s_vV2ToV3(const V2_RECORD& r, V3_TEST_PARAMETERS* p) {
  *p = V3_TEST_PARAMETERS{};
  // Must stay above 9: U_INLINETEST_bConvertBlock takes a smaller first word for an older layout
  // and would convert the record again on the next load.
  p->u32Version_X10 = 30;
  p->s16MaxSpeed = s_s16FromFloat(r.fSpeedMax);
  p->s16MinSpeed = s_s16FromFloat(r.fSpeedMin);
  p->s16MaxTransducerTemp = s_s16FromFloat(r.fWaterMax);
  p->s16MinTransducerTemp = s_s16FromFloat(r.fWaterMin);
  p->s16MaxPaddleWheelTemp = s_s16FromFloat(r.fAuxMax);
  p->s16MinPaddleWheelTemp = s_s16FromFloat(r.fAuxMin);
  p->s16MaxVoltage = s_s16FromFloat(r.fBatteryMax);
  p->s16MinVoltage = s_s16FromFloat(r.fBatteryMin);
  p->s16SatelliteNo = r.u8SatelliteNo;
  p->s16MaxCNOvalue = r.u8MaxCno;
  p->s16MinCNOvalue = r.u8MinCno;
  p->u8NumberSonarBeams = static_cast<U8>(r.u32NumberOfBeams);
  p->u8NumberMMC_Slots = 2;
  for (int i = 0; i < 8; i++) {
    V3_BEAM_DATA& d = p->aBeamData[i];
    d.s16TransmitFrequency = static_cast<S16>(r.au32Frequency[i]);
    d.s16RecieverNumber = RECEIVERS[i];
    // The older record has a single bandwidth, which is given to every row.
    d.s16Bandwidth = r.u8Bandwidth;
    d.s16MinSignalLevel = static_cast<S16>(r.au32MinPeak[i]);
    d.s16MaxSignalLevel = static_cast<S16>(r.au32MaxPeak[i]);
    d.s16MinDepth = static_cast<S16>(r.au32MinDepth[i]);
    d.s16MaxDepth = static_cast<S16>(r.au32MaxDepth[i]);
    d.s16NoiseFloor = static_cast<S16>(r.au32Noise[i]);
  }
}

// The loader's last block, kept between calls. While it is all zeros it is taken for the first
// older layout.
U8 s_au8LoaderBlock[SONAR_DATA_BLOCK_BYTES];

BOOLEAN s_bNvramMailbox(MBOX* pMbox) {
  U32 u32Mbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TNVR"), &u32Mbox, nullptr, nullptr)) return FALSE;
  *pMbox = static_cast<MBOX>(u32Mbox);
  return TRUE;
}

// Sends one read or write request and waits for the answer. The block is passed by pointer, so a
// read fills the caller's block. Returns FALSE without a mailbox, when the wait fails, or when the
// task reports no success.
BOOLEAN s_bRequest(CMD_ID cmd, SONAR_DATA_BLOCK* pBlock) {
  MBOX mbox = 0;
  if (!s_bNvramMailbox(&mbox)) return FALSE;
  auto* pMessage = static_cast<MSG_WRITE_SONAR_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MSG_WRITE_SONAR_DATA)));
  pMessage->Header.Cmd = cmd;
  pMessage->pSonarData = pBlock;
  // Preset so that only a receiver that sets the flag makes the request count as successful.
  pMessage->bSuccess = FALSE;
  if (T_INLINETEST_eSendWait(mbox, pMessage, 3, SEMA_TEST_PARAMS, 0) != 0) return FALSE;
  // Copied out before the message that holds it is freed.
  const BOOLEAN bSuccess = pMessage->bSuccess;
  H_MEMORY_vFree(pMessage);
  return bSuccess;
}

}  // namespace

// Stores the version in bytes 0 to 3, eleven values in 4 to 25, the two counts in 26 and 27 and
// the reserve in 28 to 39, followed by the beam rows.
void U_INLINETEST_vEncodeParameters(const V3_TEST_PARAMETERS* p, U8 b[V3_TEST_PARAMETERS_BYTES]) {
  memset(b, 0, V3_TEST_PARAMETERS_BYTES);
  Put32(b, p->u32Version_X10);
  // The position in this list is the stored position. The last pair runs minimum before maximum,
  // unlike the pairs above it, and the decoder's list has to match.
  const S16 aHead[11] = {p->s16MaxSpeed,          p->s16MinSpeed,          p->s16MaxTransducerTemp,
                         p->s16MinTransducerTemp, p->s16MaxPaddleWheelTemp, p->s16MinPaddleWheelTemp,
                         p->s16MaxVoltage,        p->s16MinVoltage,        p->s16SatelliteNo,
                         p->s16MinCNOvalue,       p->s16MaxCNOvalue};
  for (int i = 0; i < 11; i++) Put16(b + 4 + 2 * i, aHead[i]);
  b[26] = p->u8NumberMMC_Slots;
  b[27] = p->u8NumberSonarBeams;
  for (int i = 0; i < 6; i++) Put16(b + 28 + 2 * i, p->as16Reserve[i]);
  for (U32 r = 0; r < V3_BEAM_ROWS; r++) {
    const V3_BEAM_DATA& d = p->aBeamData[r];
    U8* q = b + V3_BEAM_DATA_OFFSET + r * V3_BEAM_DATA_BYTES;
    const S16 aRow[8] = {d.s16TransmitFrequency, d.s16RecieverNumber, d.s16Bandwidth, d.s16MinSignalLevel,
                         d.s16MaxSignalLevel,    d.s16MinDepth,       d.s16MaxDepth,  d.s16NoiseFloor};
    for (int i = 0; i < 8; i++) Put16(q + 2 * i, aRow[i]);
    // The reserve follows the eight values and fills bytes 16 to 27, so a row uses 28 bytes.
    for (int i = 0; i < 6; i++) Put16(q + 16 + 2 * i, d.as16BeamReserve[i]);
  }
}

// The exact reverse of the encoder; it sets the reserve fields too, so decoding and encoding again
// loses none of them.
void U_INLINETEST_vDecodeParameters(const U8 b[V3_TEST_PARAMETERS_BYTES], V3_TEST_PARAMETERS* p) {
  p->u32Version_X10 = Get32(b);
  S16* aHead[11] = {&p->s16MaxSpeed,          &p->s16MinSpeed,          &p->s16MaxTransducerTemp,
                    &p->s16MinTransducerTemp, &p->s16MaxPaddleWheelTemp, &p->s16MinPaddleWheelTemp,
                    &p->s16MaxVoltage,        &p->s16MinVoltage,        &p->s16SatelliteNo,
                    &p->s16MinCNOvalue,       &p->s16MaxCNOvalue};
  for (int i = 0; i < 11; i++) *aHead[i] = Get16(b + 4 + 2 * i);
  p->u8NumberMMC_Slots = b[26];
  p->u8NumberSonarBeams = b[27];
  for (int i = 0; i < 6; i++) p->as16Reserve[i] = Get16(b + 28 + 2 * i);
  for (U32 r = 0; r < V3_BEAM_ROWS; r++) {
    V3_BEAM_DATA& d = p->aBeamData[r];
    const U8* q = b + V3_BEAM_DATA_OFFSET + r * V3_BEAM_DATA_BYTES;
    S16* aRow[8] = {&d.s16TransmitFrequency, &d.s16RecieverNumber, &d.s16Bandwidth, &d.s16MinSignalLevel,
                    &d.s16MaxSignalLevel,    &d.s16MinDepth,       &d.s16MaxDepth,  &d.s16NoiseFloor};
    for (int i = 0; i < 8; i++) *aRow[i] = Get16(q + 2 * i);
    for (int i = 0; i < 6; i++) d.as16BeamReserve[i] = Get16(q + 16 + 2 * i);
  }
}

// Low byte first: the word 0x1234 becomes 0x34, 0x12.
void U_INLINETEST_vBlockBytes(const SONAR_DATA_BLOCK* pBlock, U8 au8Out[SONAR_DATA_BLOCK_BYTES]) {
  for (U32 i = 0; i < SONAR_DATA_WORDS; i++) {
    au8Out[2 * i] = static_cast<U8>(pBlock->au16Data[i]);
    au8Out[2 * i + 1] = static_cast<U8>(pBlock->au16Data[i] >> 8);
  }
}

void U_INLINETEST_vBlockFromBytes(const U8 au8In[SONAR_DATA_BLOCK_BYTES], SONAR_DATA_BLOCK* pBlock) {
  for (U32 i = 0; i < SONAR_DATA_WORDS; i++) pBlock->au16Data[i] = GetU16(au8In + 2 * i);
}

void U_INLINETEST_vEncodeSonarBlock(const V3_TEST_PARAMETERS* pParams, SONAR_DATA_BLOCK* pBlock) {
  // The block is longer than the record, so the bytes after the record stay zero.
  U8 au8Bytes[SONAR_DATA_BLOCK_BYTES] = {};
  U_INLINETEST_vEncodeParameters(pParams, au8Bytes);
  U_INLINETEST_vBlockFromBytes(au8Bytes, pBlock);
}

BOOLEAN U_INLINETEST_bConvertBlock(const U8 au8Block[SONAR_DATA_BLOCK_BYTES], V3_TEST_PARAMETERS* pParams) {
  if (Get32(au8Block) > 9) {
    U_INLINETEST_vDecodeParameters(au8Block, pParams);
    return FALSE;
  }
  // The search stops at index 0 even for a block of zeros, which then goes to the first layout. A
  // nonzero bandwidth at byte 472, for example, is enough to select the second.
  size_t nLast = SONAR_DATA_BLOCK_BYTES - 1;
  while (nLast > 0 && au8Block[nLast] == 0) nLast--;
  V2_RECORD v2;
  if (nLast > 300) {
    s_vReadV2(au8Block, &v2);
  } else {
    s_vReadV1(au8Block, &v2);
  }
  s_vV2ToV3(v2, pParams);
  return TRUE;
}

void U_INLINETEST_vResetLoader(void) { memset(s_au8LoaderBlock, 0, sizeof s_au8LoaderBlock); }

// The caller's record is filled even when the read fails, from the block kept by the previous
// call.
void U_INLINETEST_vLoadTestParametersUserTest(V3_TEST_PARAMETERS* pParams) {
  SONAR_DATA_BLOCK block;
  U_INLINETEST_vBlockFromBytes(s_au8LoaderBlock, &block);
  if (s_bRequest(CMD_ID_READ_SONAR_DATA, &block)) U_INLINETEST_vBlockBytes(&block, s_au8LoaderBlock);
  // A block already in the current layout ends here, so nothing is written back and "STTP" is left
  // alone.
  if (!U_INLINETEST_bConvertBlock(s_au8LoaderBlock, pParams)) return;
  // Puts the converted record into the kept block as well, so that a later load finds the current
  // layout even if its read fails.
  U_INLINETEST_vEncodeParameters(pParams, s_au8LoaderBlock);
  U_INLINETEST_vBlockFromBytes(s_au8LoaderBlock, &block);
  s_bRequest(CMD_ID_WRITE_SONAR_DATA, &block);
  H_DATABASE_bUpdateEverythingU32(FCID("STTP"), 0x4002CBF7u, P_TESTMODE, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Waits for the answer, so the caller's block has to stay valid until this returns.
BOOLEAN U_INLINETEST_bWriteSonarData(SONAR_DATA_BLOCK* pSonar) { return s_bRequest(CMD_ID_WRITE_SONAR_DATA, pSonar); }

// Splits the data into runs of printable characters and tabs and copies the first run holding both
// marks. The copy begins at the start of the run, not at the mark, and is cut to fit the buffer.
void U_INLINETEST_vFindBootLoaderText(const U8* pu8Data, size_t nBytes, char* pcOut, size_t nSize) {
  if (nSize == 0) return;
  pcOut[0] = '\0';
  size_t nStart = 0;
  // Goes one step past the data: index nBytes counts as unprintable, which closes a run that
  // reaches the very end.
  for (size_t i = 0; i <= nBytes; i++) {
    const bool bPrintable = i < nBytes && (isprint(pu8Data[i]) || pu8Data[i] == '\t');
    if (bPrintable) continue;
    const size_t nRun = i - nStart;
    if (nRun >= 4) {
      const std::string_view run(reinterpret_cast<const char*>(pu8Data + nStart), nRun);
      if (run.find("U-Boot 2") != std::string_view::npos && run.find('(') != std::string_view::npos) {
        // The smallest of the run, 60 and the room left for the terminator: a 100-character run in
        // a 32-byte buffer gives 31 characters.
        const size_t nCopy = std::min({nRun, static_cast<size_t>(60), nSize - 1});
        memcpy(pcOut, run.data(), nCopy);
        pcOut[nCopy] = '\0';
        return;
      }
    }
    nStart = i + 1;
  }
}

// The output is emptied first, so a device that cannot be opened gives an empty text.
void U_INLINETEST_vBootLoaderVersion(char* pcOut, size_t nSize) {
  if (nSize == 0) return;
  pcOut[0] = '\0';
  FILE* pFile = HOSTFS_fopen("/dev/mtd1", "rb");
  if (pFile == nullptr) return;
  // The boot loader's partition is small; read at most 4 MiB of it.
  constexpr size_t LIMIT = 4u << 20;
  std::string data;
  char acChunk[65536];
  size_t nRead;
  while (data.size() < LIMIT && (nRead = fread(acChunk, 1, sizeof acChunk, pFile)) > 0) data.append(acChunk, nRead);
  fclose(pFile);
  // The limit is tested before each read, so after short reads the last chunk can pass it; the
  // minimum keeps the search within it.
  U_INLINETEST_vFindBootLoaderText(reinterpret_cast<const U8*>(data.data()), std::min(data.size(), LIMIT), pcOut,
                                   nSize);
}

// Asks for the language on each call, so a changed language shows at the next drawing.
const FONT_DEF* U_INLINETEST_pFont(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
}

void U_INLINETEST_vDrawStatusMessage(BITMAP* pBitmap, const char* pcText) {
  U_DIALOG_vDrawDialog(pBitmap, pcText, U_INLINETEST_pFont(), nullptr, nullptr, JUSTIFICATION_CENTER,
                       JUSTIFICATION_SCREEN_CENTER);
}

void U_INLINETEST_vDrawKeyMessage(BITMAP* pBitmap, const char* pcPrompt, const char* pcLastKeyAction,
                                  const char* pcPrevKeyAction) {
  U_INLINETEST_vDrawStatusMessage(pBitmap, pcPrompt);
  POINT anchor = {2, 28};
  const U32 u32Height =
      U_DIALOG_u32DrawMessageBlock(pBitmap, pcLastKeyAction, U_INLINETEST_pFont(), 0, JUSTIFICATION_LEFT,
                                   JUSTIFICATION_TOP, &anchor, 1024, gCOLOR_pcolColorTable[35], gCOLOR_pcolColorTable[32]);
  // Moves the anchor by the height of the block just drawn, so a last action of several lines does
  // not cover the previous one.
  anchor.y += static_cast<PIXEL>(u32Height);
  U_DIALOG_u32DrawMessageBlock(pBitmap, pcPrevKeyAction, U_INLINETEST_pFont(), 0, JUSTIFICATION_LEFT, JUSTIFICATION_TOP,
                               &anchor, 1024, gCOLOR_pcolColorTable[35], gCOLOR_pcolColorTable[32]);
}

// The line number counts from 1 and selects one of the steps of an eighth of the bitmap's height.
void U_INLINETEST_vDrawSonarData(BITMAP* pBitmap, const char* pcText, U32 u32Line) {
  POINT anchor;
  anchor.x = 0;
  anchor.y = pBitmap->s32ClipTop - 2 - (pBitmap->pixels_high * (static_cast<S32>(u32Line) - 1)) / 8;
  U32 u32Width = G_STRING_u32GetWidth(U_INLINETEST_pFont(), pcText) + 8;
  // A bitmap of 2 pixels or less gives 0; subtracting without the test would wrap to a huge
  // unsigned width.
  const U32 u32Max = pBitmap->pixels_wide > 2 ? static_cast<U32>(pBitmap->pixels_wide - 2) : 0;
  if (u32Width > u32Max) u32Width = u32Max;
  U_DIALOG_vDrawMessageBlockOutlined(pBitmap, pcText, U_INLINETEST_pFont(), 0, JUSTIFICATION_CENTER, JUSTIFICATION_TOP,
                                     &anchor, u32Width, gCOLOR_pcolColorTable[35], gCOLOR_pcolColorTable[32],
                                     gCOLOR_pcolColorTable[32]);
}
