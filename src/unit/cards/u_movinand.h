// The internal-flash script of a service card. "movinand.inf" in a card's root (8-bit text,
// the first 512 bytes and 10 lines read; keys case-sensitive, values of METHOD not) names an
// image (FILE), what to do (METHOD: COPY, COMPARE, IMAGE) and the chart set it is for
// (SIGNATURE). The board's internal flash is the internal data folder tree ("/usr/tolvin/",
// device "mvn" unit 0); "movinand.sig" there says which chart set is installed. A script whose
// condition holds takes the unit over (other tasks shut down, chart task ended, a progress
// view on layer 90) and ends on a result screen; after a COPY the unit resets (status 10).
//
// Only work that was done is reported done. A folder COPY copies the card folder's tree into
// the internal data folder (folders created, files replaced) and writes "movinand.sig"; a
// folder COMPARE compares the tree file by file. Raw images of a flash device (file COPY, file
// COMPARE, IMAGE) are not supported on this board: they end in an error without reading or
// writing image data.
#pragma once

#include "base/types.h"
#include "gfx/view/u_view.h"

// The internal flash's state, shown in the burn-in form of "Transducer not connected".
typedef enum tag_MOVINAND_STATE : U32 {
  MOVINAND_STATE_BLANK = 1,
  MOVINAND_STATE_INCOMPLETE = 2,
  MOVINAND_STATE_VELMAP = 3,
  MOVINAND_STATE_NVB = 4,
  MOVINAND_STATE_CORVALE = 5,
} MOVINAND_STATE;
// The state from the signature file of the internal data folder, read once and cached.
MOVINAND_STATE U_MOVINAND_eGetMovinandState(U32 u32DeviceId);
// The state's text ("MoviNAND Blank" for a value without a text of its own).
const char* U_MOVINAND_pcGetMovinandStateText(MOVINAND_STATE eState);

enum MOVINAND_METHOD : U32 {
  MOVINAND_METHOD_UNDEFINED = 0,
  MOVINAND_METHOD_COPY = 1,
  MOVINAND_METHOD_COMPARE = 2,
  MOVINAND_METHOD_IMAGE = 3,
};

struct MOVINAND_INF_DATA {
  char* pFileName;   // allocated from the pools; freed by U_MOVINAND_vFreeInfData
  char* pSignature;  // allocated from the pools
  MOVINAND_METHOD eMethod;
};

// Most bytes of the script and of the signature file read.
constexpr U32 MOVINAND_MAX_SCRIPT = 512;
constexpr U32 MOVINAND_MAX_LINES = 10;
constexpr U32 MOVINAND_MARKER_LENGTH = 25;

// Runs the script of card slot numID when it applies; then it does not return. FALSE when
// there is no script, it does not parse, or its condition does not hold.
BOOLEAN U_MOVINAND_bUpdateMoviNAND(int numID);

// The parsed script of a file (a unit path). TRUE with all three fields set when FILE, METHOD
// and SIGNATURE are present and the method is known; FALSE with nothing left allocated
// otherwise.
BOOLEAN U_MOVINAND_bParseMovinandInf(const char* pMovinandInf, MOVINAND_INF_DATA* pInfData);
// The same over script bytes in memory (at most 512 of them are looked at).
BOOLEAN U_MOVINAND_bParseMovinandInfText(const char* pText, U32 u32Length, MOVINAND_INF_DATA* pInfData);
void U_MOVINAND_vFreeInfData(MOVINAND_INF_DATA* pInfData);
// The trimmed value of "key = value" when the trimmed key equals pKey exactly, allocated from
// the pools; null when the key text does not occur, there is no "=", the key differs, the
// value is empty, or no block is free.
char* U_MOVINAND_psParseMovinandInfLine(const char* pLine, const char* pKey);

// Compares every file of the folder tree pDirName1 with the same file below pDirName2 ("mvn:0:"
// names the internal data folder root). Both names are unit paths; a failure leaves its text
// in the result message (U_MOVINAND_pcResultText).
BOOLEAN U_MOVINAND_bCompareDirectory(const char* pDirName1, const char* pDirName2);

// The progress view (layer 90): the background 0x2080 and the progress text in a dialog. It
// draws under RES_NAND_HDWR, under which the card task writes both texts; the script's run names
// that lock for the draw (U_MOVINAND_bNameDrawLock) before it writes either.
void U_MOVINAND_vDrawProgressScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
BOOLEAN U_MOVINAND_bNameDrawLock(void);

// The progress text and the result text as the view shows them.
const char* U_MOVINAND_pcProgressText(void);
const char* U_MOVINAND_pcResultText(void);

// Forgets the cached state (tests).
void U_MOVINAND_vForgetState(void);
