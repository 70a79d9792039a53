// The card task's status and notice layers.
#include "unit/cards/t_mmc_status.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "unit/cards/t_mmc.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_tick.h"
#include "core/service/l_sema.h"
#include "unit/startup/t_startup_services.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_string.h"
#include "base/layer_id.h"
#include "gfx/text/u_wstring.h"
#include "unit/unit_seams.h"

namespace {

// Shows card messages as view layers that draw and time themselves. Callers set the status, file
// name or line count and then register a layer; from then on its draw function reads that shared
// state at each draw, builds the text in the current language's form and, for the status and
// import messages, removes the layer once its time is up. The flags and timers are atomic and the
// file name has a mutex, since they are set outside the drawing code. The card warning has no
// timer and stays until it is removed explicitly.
constexpr U32 s_kStatusShowMs = 3000;
constexpr U32 s_kImportShowMs = 10000;
constexpr U32 s_kEndFillCount = 1042;
constexpr U32 s_kNoticeMaxLines = 5;

// English texts; every other language shows them too until translations exist.
const char* const s_kSuccessfully_saved = "Successfully saved";
const char* const s_kFailure_saving = "Failure Saving";
const char* const s_kSaving = "Saving";
const char* const s_kNo_card_found_BT_transfer =
    "No writable MMC/SD card found.  Unit cannot write to an SD card with an active Lurewatch Transfer.";
const char* const s_kNo_card_found = "No writable MMC/SD card found";
const char* const s_kDeleting_all_images = "Deleting all images";
const char* const s_kDeleting_all_recordings = "Deleting all recordings";
const char* const s_kDeleting = "Deleting";
const char* const s_kDeleted_all_images = "Successfully deleted all images";
const char* const s_kDeleted_all_recordings = "Successfully deleted all recordings";
const char* const s_kSuccessfully_deleted = "Successfully deleted";
const char* const s_kNo_Vendor = "Writing to Vendor cards is not allowed";
const char* const s_kAcquiring = "Acquiring";
const char* const s_kMMC_Card_Full = "Memory Card Full.  Recording has stopped.";
const char* const s_kMMC_Create_Error_BT_transfer =
    "Error creating file.  Recording has stopped.  Unit cannot write to an SD card with an active Lurewatch Transfer.";
const char* const s_kMMC_Create_Error = "Error creating file.  Recording has stopped.";
const char* const s_kMMC_Write_Error = "Error writing to MMC card.  Recording has stopped.";
const char* const s_kMMC_Read_Error = "Error reading the sonar recording.  Playback has stopped.";
const char* const s_kMMC_File_Too_Big =
    "The sonar recording has reached maximum length and stopped. Start a new recording to continue.";
const char* const s_kImporting_Not_Allowed_While_Navigating =
    "Navigation data cannot be imported while navigating. Cancel navigation and re-insert MMC/SD card to import data.";
const char* const s_kJapanese_CD_Vendor =
    "Approval by Japan Coast Guard: 252509 6th June 2013 Geodetic Reference System : WGS-84.";

// Tells whether the status message is up, and is the gate against registering it twice.
std::atomic<bool> s_bRegistered{false};
// Tick at which a finished status was first drawn; 0 means the display time has not started.
std::atomic<U32> s_u32StartTime{0};
// Start tick of the import notice, kept apart from the status message's start time.
std::atomic<U32> s_timer{0};
std::atomic<int> s_numLineCnt{0};
std::mutex s_nameMutex;
char s_cFileName[T_MMC_STATUS_FILE_NAME];
// Composed on the view task's thread only.
char s_cMisc[T_MMC_STATUS_TEXT_BYTES + 2];

const FONT_DEF* s_pFont(U32 size) {
  bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  // Only 14 selects the small font; any other size gets the 17 one. Unicode languages need the
  // other font family for their characters.
  if (size == 14) return wide ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  return wide ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
}

// Puts an 8-bit composed text into s_cMisc in the current language's form, bounded.
void s_vPublishText(const char* narrow) {
  // The buffer is two bytes longer than the text limit, which leaves a 16-bit zero behind a
  // widened text of full length.
  memset(s_cMisc, 0, sizeof s_cMisc);
  if (U_WSTRING_bIsUnicodeLanguage()) {
    U_WSTRING_vWidenNarrowText(s_cMisc, narrow, T_MMC_STATUS_TEXT_BYTES);
  } else {
    snprintf(s_cMisc, T_MMC_STATUS_TEXT_BYTES + 1, "%s", narrow);
  }
}

BOOLEAN s_bRegisterLayer(DRAW_FUNCTION* pfnDraw, LAYER_ID layer) {
  return UNIT_SEAM(U_VIEW_bRegisterLayer)(pfnDraw, layer, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

BOOLEAN s_bFetchBoolean(FOURCHARID id, BOOLEAN* pbValue) {
  BOOLEAN valid = FALSE;
  // TRUE only when the fetch worked and the item is marked valid; otherwise *pbValue must not be
  // relied on.
  return (H_DATABASE_bFetchBoolean(id, pbValue, &valid, nullptr) && valid) ? TRUE : FALSE;
}

void s_vRemoveStatusLayer(void) {
  UNIT_SEAM(U_VIEW_bUnRegisterLayer)(MMC_MESSAGE_LAYER);
  // Lowered after the unregister: if the flag fell first, another thread could register the
  // message anew and have it removed at once.
  s_bRegistered.store(false);
  // Gives the next message its full display time instead of what is left of this one's.
  s_u32StartTime.store(0);
}

}  // namespace

// Resets the state only and unregisters nothing from the view.
void T_MMC_vResetStatusLayers(void) {
  s_bRegistered.store(false);
  s_u32StartTime.store(0);
  s_timer.store(0);
  s_numLineCnt.store(0);
  std::lock_guard<std::mutex> lock(s_nameMutex);
  memset(s_cFileName, 0, sizeof s_cFileName);
  memset(s_cMisc, 0, sizeof s_cMisc);
}

void T_MMC_vSetStatusFileName(const char* pcName) {
  std::lock_guard<std::mutex> lock(s_nameMutex);
  memset(s_cFileName, 0, sizeof s_cFileName);
  // A long name is cut to the buffer; null leaves the name empty.
  if (pcName != nullptr) snprintf(s_cFileName, sizeof s_cFileName, "%s", pcName);
}

void T_MMC_vSetStatusLineCount(int numLines) { s_numLineCnt.store(numLines); }

BOOLEAN T_MMC_bStatusLayerRegistered(void) { return s_bRegistered.load() ? TRUE : FALSE; }

// The shared buffer itself, rewritten at each status draw and holding the 16-bit form in a Unicode
// language.
const char* T_MMC_pcStatusText(void) { return s_cMisc; }

void T_MMC_vShowStatusLayer(void) {
  bool expected = false;
  // Test and set in one step, so that of two simultaneous callers only one registers the layer.
  if (s_bRegistered.compare_exchange_strong(expected, true)) s_bRegisterLayer(T_MMC_vDrawMessage, MMC_MESSAGE_LAYER);
}

void T_MMC_vDrawErrorMessage(void) {
  // A message already on screen keeps its status; the create error does not replace it.
  if (s_bRegistered.load()) return;
  // Set before the layer is shown, so that the first draw already finds the error.
  T_MMC_vSetStatus(MMC_CREATE_ERROR);
  T_MMC_vShowStatusLayer();
}

void T_MMC_vHandleStatusKey(const MSG_KEY_CHANGE* pMessage) {
  // Other keys are ignored. The exit key also ends messages that have no time limit, such as
  // MMC_FILE_TOO_BIG.
  if (pMessage == nullptr || pMessage->key != KEY_BIT_EXIT) return;
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  U_KEYBOARD_bUnregisterKeys(M_MMC, KEY_BIT_EXIT);
  s_vRemoveStatusLayer();
}

void T_MMC_vShowCardWarning(void) { s_bRegisterLayer(T_MMC_vDrawCardWarningMessage, MMC_WARNING_MESSAGE_LAYER); }

void T_MMC_vRemoveCardWarning(void) { UNIT_SEAM(U_VIEW_bUnRegisterLayer)(MMC_WARNING_MESSAGE_LAYER); }

void T_MMC_vShowImportNotice(void) {
  // Stored before registering, because the first draw may follow at once and would otherwise
  // measure from an old start.
  s_timer.store(UNIT_SEAM(H_TICK_u32ReadFreeRunningTimerInSystemTicks)());
  s_bRegisterLayer(T_MMC_vDrawImportMessage, MMC_MESSAGE_LAYER);
}

void T_MMC_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  (void)pSpec;
  // Stops a draw that comes after the message was removed.
  if (!s_bRegistered.load()) return;
  SAVE_STATUS status = T_MMC_eGetStatus();
  if (status == BUSY || status == DELETING || status == BUSY_ENDFILL) {
    // While work is in progress the time stays unset, so the 3000 ticks begin with the first draw
    // after it ends, however long it took.
    s_u32StartTime.store(0);
  } else if (s_u32StartTime.load() == 0) {
    U32 now = UNIT_SEAM(H_TICK_u32ReadFreeRunningTimerInSystemTicks)();
    // Tick 0 is stored as 1, because 0 means not started.
    s_u32StartTime.store(now != 0 ? now : 1);
  } else if (UNIT_SEAM(H_TICK_u32ReadFreeRunningTimerInSystemTicks)() - s_u32StartTime.load() >= s_kStatusShowMs && status != MMC_FILE_TOO_BIG) {
    s_vRemoveStatusLayer();
    return;
  }
  BOOLEAN transfer = FALSE;
  // Either of the two items being true selects the transfer wording; DLIP is asked only when DCIP
  // is false or unreadable, and a second failure counts as false.
  if (!s_bFetchBoolean(FCID("DCIP"), &transfer) || !transfer) {
    if (!s_bFetchBoolean(FCID("DLIP"), &transfer)) transfer = FALSE;
  }
  char name[T_MMC_STATUS_FILE_NAME];
  {
    std::lock_guard<std::mutex> lock(s_nameMutex);
    // Copied under the lock, so that the name cannot change halfway through and the lock is not
    // held while drawing.
    memcpy(name, s_cFileName, sizeof name);
  }
  name[sizeof name - 1] = '\0';
  char text[T_MMC_STATUS_TEXT_BYTES + 1] = {};
  U32 size = 17;
  switch (status) {
    case SUCCESS: snprintf(text, sizeof text, "%s %s", s_kSuccessfully_saved, name); break;
    case FAILURE: snprintf(text, sizeof text, "%s %s", s_kFailure_saving, name); break;
    // Six lines count as one percent: a line count of 300 shows 50%.
    case BUSY: snprintf(text, sizeof text, "%s %s: %d%%", s_kSaving, name, s_numLineCnt.load() / 6); break;
    case NO_MMC: snprintf(text, sizeof text, "%s", transfer ? s_kNo_card_found_BT_transfer : s_kNo_card_found); break;
    case DELETING:
      // The name doubles as a selector: these two exact texts choose a whole sentence, and
      // anything else is appended as a file name.
      if (strcmp(name, "all images") == 0) {
        snprintf(text, sizeof text, "%s", s_kDeleting_all_images);
      } else if (strcmp(name, "all recordings") == 0) {
        snprintf(text, sizeof text, "%s", s_kDeleting_all_recordings);
      } else {
        snprintf(text, sizeof text, "%s %s", s_kDeleting, name);
      }
      break;
    case DELETED:
      if (strcmp(name, "all images") == 0) {
        snprintf(text, sizeof text, "%s", s_kDeleted_all_images);
      } else if (strcmp(name, "all recordings") == 0) {
        snprintf(text, sizeof text, "%s", s_kDeleted_all_recordings);
      } else {
        snprintf(text, sizeof text, "%s %s", s_kSuccessfully_deleted, name);
      }
      break;
    case VENDOR_WRITE_DISABLE: snprintf(text, sizeof text, "%s", s_kNo_Vendor); break;
    case BUSY_ENDFILL:
    case BUSY_ENDFILL_DONE: {
      U32 count = 0;
      BOOLEAN valid = FALSE;
      H_DATABASE_bFetchU32(FCID("CTCU"), &count, &valid, nullptr);
      // Multiplied in 64 bits so that a large count cannot overflow; 521 gives 50. Counts above
      // 1042 are held at 100 below.
      U32 percent = static_cast<U32>(static_cast<U64>(count) * 100 / s_kEndFillCount);
      if (percent > 100) percent = 100;
      snprintf(text, sizeof text, "%s : %u%%", s_kAcquiring, percent);
      // Happens only above 1042, so at exactly 1042 the text says 100% while the status is still
      // busy. The next draw then starts the display time.
      if (count > s_kEndFillCount) T_MMC_vSetStatus(BUSY_ENDFILL_DONE);
      break;
    }
    case MMC_FULL: snprintf(text, sizeof text, "%s", s_kMMC_Card_Full); size = 14; break;
    case MMC_CREATE_ERROR:
      snprintf(text, sizeof text, "%s", transfer ? s_kMMC_Create_Error_BT_transfer : s_kMMC_Create_Error);
      size = 14;
      break;
    case MMC_WRITE_ERROR: snprintf(text, sizeof text, "%s", s_kMMC_Write_Error); size = 14; break;
    case MMC_FILE_TOO_BIG: snprintf(text, sizeof text, "%s", s_kMMC_File_Too_Big); break;
    case MMC_READ_ERROR: snprintf(text, sizeof text, "%s", s_kMMC_Read_Error); size = 14; break;
  }
  s_vPublishText(text);
  UNIT_SEAM(U_DIALOG_vDrawDialog)(pBitmap, s_cMisc, s_pFont(size), nullptr, nullptr, JUSTIFICATION_CENTER,
                                  JUSTIFICATION_CENTER);
}

void T_MMC_vDrawImportMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  (void)pSpec;
  char text[T_MMC_STATUS_TEXT_BYTES + 2] = {};
  if (U_WSTRING_bIsUnicodeLanguage()) {
    U_WSTRING_vWidenNarrowText(text, s_kImporting_Not_Allowed_While_Navigating, T_MMC_STATUS_TEXT_BYTES);
  } else {
    snprintf(text, sizeof text, "%s", s_kImporting_Not_Allowed_While_Navigating);
  }
  UNIT_SEAM(U_DIALOG_vDrawDialog)(pBitmap, text, s_pFont(14), nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
  // Checked after drawing, so the notice appears at least once even if its first draw comes late.
  if (UNIT_SEAM(H_TICK_u32ReadFreeRunningTimerInSystemTicks)() - s_timer.load() > s_kImportShowMs) UNIT_SEAM(U_VIEW_bUnRegisterLayer)(MMC_MESSAGE_LAYER);
}

void T_MMC_vDrawCardWarningMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  (void)pSpec;
  if (pBitmap == nullptr) return;
  char text[T_MMC_STATUS_TEXT_BYTES + 2] = {};
  if (U_WSTRING_bIsUnicodeLanguage()) {
    U_WSTRING_vWidenNarrowText(text, s_kJapanese_CD_Vendor, T_MMC_STATUS_TEXT_BYTES);
  } else {
    snprintf(text, sizeof text, "%s", s_kJapanese_CD_Vendor);
  }
  const FONT_DEF* font = s_pFont(17);
  const S32 width = pBitmap->pixels_wide;
  const S32 height = pBitmap->pixels_high;
  U32 boxWidth = UNIT_SEAM(G_STRING_u32GetWidth)(font, text) + 4;
  U32 lines = 1;
  // The first test keeps width - 4 from going negative and turning into a huge unsigned value. On
  // a 320-pixel bitmap, wrapping starts when the one-line box reaches 316.
  if (width >= 4 && boxWidth >= static_cast<U32>(width - 4)) {
    LINEOFTEXT wrapped[U_DIALOG_MAX_LINES] = {};
    U32 count = UNIT_SEAM(U_DIALOG_u16ExtractTextIntoLines)(text, wrapped, font, static_cast<U16>(width - 4), FALSE);
    // Keeps the loop below inside the array whatever count comes back; the next limit holds the
    // box to five lines.
    if (count > U_DIALOG_MAX_LINES) count = U_DIALOG_MAX_LINES;
    if (count > s_kNoticeMaxLines) count = s_kNoticeMaxLines;
    if (count > 1) {
      U32 widest = 0;
      for (U32 i = 0; i < count; i++) {
        if (wrapped[i].u16WidthOfLine > widest) widest = wrapped[i].u16WidthOfLine;
      }
      // The box shrinks to the widest wrapped line; with one line or none it keeps the width
      // measured above.
      boxWidth = widest + 4;
    }
    if (count > 0) lines = count;
  }
  // Two pixels above, below and between the lines: three lines of height 20 give 60 + 8 = 68.
  U32 boxHeight = lines * UNIT_SEAM(G_STRING_u32GetHeight)(font) + 2 * (lines + 1);
  // Half the box is made signed before subtracting, so that a box larger than the bitmap gives a
  // negative corner instead of wrapping round. A 200-pixel box on 320 starts at 60.
  POINT anchor = {width / 2 - static_cast<S32>(boxWidth / 2), height / 2 - static_cast<S32>(boxHeight / 2)};
  COLOR background = 0;
  COLOR foreground = 0;
  COLOR outline = 0;
  COLOR_vFetchColorTableSection(196, 1, &background);
  COLOR_vFetchColorTableSection(199, 1, &foreground);
  COLOR_vFetchColorTableSection(130, 1, &outline);
  UNIT_SEAM(U_DIALOG_vDrawMessageBlockOutlined)(pBitmap, text, font, 0, JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM,
                                                &anchor, boxWidth, background, foreground, outline);
}
