// The PC Connect screen: a notification while connected, the warning to upgrade the PC
// program, and the download and update notes, with the backlight stepped while they show.
#include <cstdio>
#include <cstring>

#include "core/store/h_language.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/text/g_truetype.h"
#include "instruments/pcc/t_pcc.h"
#include "ui/dialog/u_dialog.h"
#include "ui/dialog/u_dialog_bars.h"
#include "gfx/text/u_wstring.h"

namespace pcc_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
extern TABLE PC_Connect;
TABLE Software_Downloading = U_WSTRING_ENGLISH_TEXTS("Software Downloading");
TABLE Updating_Software =
    U_WSTRING_ENGLISH_TEXTS("Updating software to version #.###. Do not interrupt this operation!");
}  // namespace pcc_text

namespace {

// The warning exists in English only; every language shows it.
const char WARNING[] = "Must upgrade software-Skerrymoor PC";
// The step is also the backlight level sent to the display. It is kept between draws and is not
// rewound when a warning ends, so levels 0 to 2 appear only in the first run.
U32 s_u32WarningStep = 0;    // 0 .. 9, then 3 .. 9 again
U32 s_u32ProgressStep = 10;  // 10 down to 3

// A language index that is negative or past the table falls back to entry 0, so the lookup stays
// inside the array.
const char* s_pcText(pcc_text::TABLE table) {
  const int nLanguage = nCurrentLanguage();
  return table[nLanguage >= 0 && static_cast<U32>(nLanguage) < DB_LANGUAGE_COUNT ? nLanguage : 0];
}

// The font follows the current language, so the text passed in must already be in the encoding
// that font expects.
void s_vDialog(BITMAP* pBitmap, const char* pcText) {
  const FONT_DEF* font =
      U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  U_DIALOG_vDrawDialog(pBitmap, pcText, font, nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER);
}

// Each call sends the current level and then moves on, giving 10, 9 and so on down to 3 and then
// 10 again. One draw makes one step, so the pace of the fade is the redraw rate.
void s_vStepProgress(void) {
  T_PCC_vSetBacklight(static_cast<DISPLAY_BACKLIGHT>(s_u32ProgressStep));
  s_u32ProgressStep = s_u32ProgressStep <= 3 ? 10 : s_u32ProgressStep - 1;
}

}  // namespace

void T_PCC_vDrawScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  G_BMP_vSet(pBitmap, gCOLOR_pcolColorTable[0]);
  U_DIALOG_vDrawDialogGenericNotification(pBitmap, s_pcText(pcc_text::PC_Connect));
  if (T_PCC_bWarning()) {
    T_PCC_vSetBacklight(static_cast<DISPLAY_BACKLIGHT>(s_u32WarningStep));
    s_u32WarningStep = s_u32WarningStep >= 9 ? 3 : s_u32WarningStep + 1;
    // Twice the size of the narrow text, terminator included, leaves room for every character to
    // become 16 bits wide in place.
    char acText[2 * sizeof(WARNING)];
    snprintf(acText, sizeof(acText), "%s", WARNING);
    U_WSTRING_vReplaceNarrowWithWide(acText);
    s_vDialog(pBitmap, acText);
  }
  switch (T_PCC_eUpdateState()) {
    case PCC_UPDATE_DOWNLOAD:
      s_vStepProgress();
      s_vDialog(pBitmap, s_pcText(pcc_text::Software_Downloading));
      break;
    case PCC_UPDATE_REFLASH: {
      s_vStepProgress();
      const U32 u32Version = T_PCC_u32NewVersion();
      char acVersion[16];
      // The version is held in thousandths, and %03u keeps the leading zeros: 5007 becomes
      // "5.007".
      snprintf(acVersion, sizeof(acVersion), "%1u.%03u", u32Version / 1000, u32Version % 1000);
      // The version takes the place of "#.###"; in 16-bit languages the text helpers do it.
      char acText[512];
      if (U_WSTRING_bIsUnicodeLanguage()) {
        char* apArgs[] = {acVersion};
        U_WSTRING_vReplaceNarrowWithWide(acVersion);
        U_WSTRING_vReplaceCrossHatchWithNString(s_pcText(pcc_text::Updating_Software), acText, apArgs, 1, FALSE, FALSE);
      } else {
        const char* pcTemplate = s_pcText(pcc_text::Updating_Software);
        // The text before the mark, the version and the text from five characters past the mark
        // are joined, so 2345 gives "version 2.345. Do not interrupt". A translation without the
        // mark is shown as it stands.
        const char* pcHash = std::strstr(pcTemplate, "#.###");
        if (pcHash == nullptr) {
          snprintf(acText, sizeof(acText), "%s", pcTemplate);
        } else {
          snprintf(acText, sizeof(acText), "%.*s%s%s", static_cast<int>(pcHash - pcTemplate), pcTemplate, acVersion,
                   pcHash + 5);
        }
      }
      s_vDialog(pBitmap, acText);
      break;
    }
    default:
      // With no update running, the step doubles as a marker: once it equals the low level, later
      // draws leave the backlight alone. The restore waits while a warning shows, because the
      // warning drives the backlight itself.
      if (s_u32ProgressStep != DISPLAY_BACKLIGHT_LOW && !T_PCC_bWarning()) {
        s_u32ProgressStep = DISPLAY_BACKLIGHT_LOW;
        T_PCC_vSetBacklight(DISPLAY_BACKLIGHT_LOW);
      }
      break;
  }
}
