// The in-line test's parameter storage and screen helpers: the 264-byte parameter record in
// the 508-byte sonar data block that the NVRAM task keeps in "sonar.dat", the loader that
// converts the two older layouts earlier software stored, the write request, the boot
// loader's version text, and the text boxes of the test screens.
#pragma once

#include <cstddef>

#include "core/store/h_nvram.h"
#include "base/g_types.h"
#include "gfx/text/g_truetype.h"
#include "instruments/inlinetest/h_inlinetest.h"

constexpr size_t SONAR_DATA_BLOCK_BYTES = 508;
constexpr size_t V2_TEST_PARAMETERS_BYTES = 476;
constexpr size_t V1_TEST_PARAMETERS_BYTES = 304;

// The record's stored bytes (little-endian, field by field) and back.
void U_INLINETEST_vEncodeParameters(const V3_TEST_PARAMETERS* pParams, U8 au8Out[V3_TEST_PARAMETERS_BYTES]);
void U_INLINETEST_vDecodeParameters(const U8 au8In[V3_TEST_PARAMETERS_BYTES], V3_TEST_PARAMETERS* pParams);
// The block of a finished run: the record in bytes 0-263, zeros after.
void U_INLINETEST_vEncodeSonarBlock(const V3_TEST_PARAMETERS* pParams, SONAR_DATA_BLOCK* pBlock);
// The block's bytes (its 254 words little-endian) and back.
void U_INLINETEST_vBlockBytes(const SONAR_DATA_BLOCK* pBlock, U8 au8Out[SONAR_DATA_BLOCK_BYTES]);
void U_INLINETEST_vBlockFromBytes(const U8 au8In[SONAR_DATA_BLOCK_BYTES], SONAR_DATA_BLOCK* pBlock);

// Converts the 508 bytes of a stored block into a current record: a first word above 9 is the
// current layout (copied); otherwise the last nonzero byte above 300 means the second older
// layout, else the first. Older floats are turned into whole numbers toward zero, clamped to
// -32768..32767 (0 when not finite). Returns TRUE when the block was converted (not current).
BOOLEAN U_INLINETEST_bConvertBlock(const U8 au8Block[SONAR_DATA_BLOCK_BYTES], V3_TEST_PARAMETERS* pParams);
// Reads the stored block (when "TNVR" exists), converts it into the record, stores a
// converted block back and writes "STTP" = 0x4002CBF7.
void U_INLINETEST_vLoadTestParametersUserTest(V3_TEST_PARAMETERS* pParams);
// Posts the write request to the NVRAM task and waits for it; FALSE without "TNVR".
BOOLEAN U_INLINETEST_bWriteSonarData(SONAR_DATA_BLOCK* pSonar);
// Forgets the loader's copy of the block (tests).
void U_INLINETEST_vResetLoader(void);

// The boot loader's version: the first printable run of "/dev/mtd1" that holds "U-Boot 2" and
// "(", at most 60 characters; empty when there is none.
void U_INLINETEST_vBootLoaderVersion(char* pcOut, size_t nSize);
// Finds that run within nBytes of data.
void U_INLINETEST_vFindBootLoaderText(const U8* pu8Data, size_t nBytes, char* pcOut, size_t nSize);

// The screen's font (the bold 17 of the current text form) and text boxes.
const FONT_DEF* U_INLINETEST_pFont(void);
void U_INLINETEST_vDrawStatusMessage(BITMAP* pBitmap, const char* pcText);
void U_INLINETEST_vDrawKeyMessage(BITMAP* pBitmap, const char* pcPrompt, const char* pcLastKeyAction,
                                  const char* pcPrevKeyAction);
void U_INLINETEST_vDrawSonarData(BITMAP* pBitmap, const char* pcText, U32 u32Line);
