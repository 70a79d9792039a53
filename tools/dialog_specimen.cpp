// dialog_specimen DIR: one PNG per dialog form of the dialog library, drawn on a 1024 x 600
// screen with the start-up colour table, for looking at.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "board/host/png_dump.h"
#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/icons_generated.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/u_fonts.h"

namespace {

// Pixel memory and the bitmap that describes it, kept together so both last as long as one
// drawing. A pixel takes 16 bits, so two share a U32: 1024 * 600 / 2 gives 307200 words for 614400
// pixels. The constructor stores a raw pointer into the vector, so a copied Screen would still
// draw into the pixels of the original, and resizing the vector could leave the pointer dangling.
struct Screen {
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2);
  BITMAP bmp{};
  Screen() {
    bmp.pBuffer = store.data();
    bmp.pixels_wide = bmp.pixels_wide_full_screen = 1024;
    bmp.pixels_high = bmp.pixels_high_full_screen = 600;
    // The clip limits are the last usable coordinates, not sizes, hence 1023 and 599 for a 1024 x
    // 600 buffer.
    bmp.s32ClipRight = bmp.s32ClipRight_full_screen = 1023;
    bmp.s32ClipTop = bmp.s32ClipTop_full_screen = 599;
    bmp.__u32PixelWidthOfBuffer = 1024;
    bmp.__u32PixelHeightOfBuffer = 600;
    G_BMP_vSet(&bmp, 0x2965);
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    fprintf(stderr, "usage: dialog_specimen DIR\n");
    return 1;
  }
  const std::string dir = argv[1];
  // The result is not checked, so a directory that already exists does not stop the run. One that
  // cannot be created shows up later, when the first PNG fails to open and the program returns 3.
  mkdir(dir.c_str(), 0755);
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  // Has to come before the U_FONTS calls below; a failure ends the run with code 2 before anything
  // is drawn.
  if (!G_TRUETYPE_bInit()) {
    fprintf(stderr, "dialog_specimen: the fonts could not be set up\n");
    return 2;
  }
  // Passes the address of entry 80, so the icon palette begins there and not at the start of the
  // colour table.
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  const FONT_DEF* text = U_FONTS_pBoldFont(19);
  const char* message = "Shallow water. The depth under the boat is less than the alarm depth.";
  const char* const lines[] = {"The unit found a new chart card.", "Select the chart source in the chart menu.",
                               "Charts of the card are shown at once."};
  // Each pair holds the file name without its extension and the call that draws the form. The
  // lambdas capture by reference, so text, message and lines must outlive the loop that runs them.
  // Forms are drawn in the order listed, and a repeated name would overwrite the earlier picture.
  const std::vector<std::pair<std::string, std::function<void(BITMAP*)>>> forms = {
      {"confirm_without_title", [&](BITMAP* b) {
         U_DIALOG_vDrawDialogWithConfirm(b, nullptr, "Restore factory defaults?", text, "No", "Yes",
                                         JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
       }},
      {"confirm_with_title", [&](BITMAP* b) {
         U_DIALOG_vDrawDialogWithConfirm(b, "Warning", message, text, "Cancel", "OK", JUSTIFICATION_LEFT,
                                         JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
       }},
      {"two_sentences", [&](BITMAP* b) {
         U_DIALOG_vDraw2SentenceDialogWithConfirm(b, "Update", "A software update was found on the card.",
                                                  "Install it now?", text, "Later", "Install", JUSTIFICATION_CENTER,
                                                  JUSTIFICATION_CENTER, TRUE, TRUE);
       }},
      {"icon_instructions", [&](BITMAP* b) {
         U_DIALOG_vDrawTwoInstructionDialogWithIconAndConfirm(
             b, "Pairing", &Torva91012_incomingcall_notification_icon, "Hold the phone near the unit.",
             "Confirm the code on both screens.", text, "Cancel", "Pair", JUSTIFICATION_LEFT,
             JUSTIFICATION_SCREEN_CENTER, TRUE, TRUE, 520, 160);
       }},
      {"fixed_image", [&](BITMAP* b) {
         // The 3 is the number of entries in lines and must change with that array.
         U_DIALOG_vDrawDialogWithFixedImage(b, "New card", lines, 3, text, nullptr, "OK", JUSTIFICATION_LEFT,
                                            JUSTIFICATION_CENTER, FALSE, TRUE, FALSE, 0, &Yv_Torva_Footer_Both);
       }},
      {"pane_dialog", [&](BITMAP* b) {
         U_DIALOG_vDrawLocalDialogWithConfirm(b, nullptr, "Radar is in standby.", text, "Off", "Transmit",
                                              JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0, 512,
                                              1024, nullptr, nullptr, nullptr);
       }},
      {"alarm_bar", [&](BITMAP* b) { U_DIALOG_vDrawDialogAlarm(b, "Shallow Water Alarm"); }},
      {"notification_bar", [&](BITMAP* b) { U_DIALOG_vDrawDialogGenericNotification(b, "Recording sonar"); }},
      {"notification_bar_with_icon", [&](BITMAP* b) {
         U_DIALOG_vDrawDialogGenericNotificationWithIcon(b, "Incoming call: Harbour Office", ICON_INCOMING_PHONE_CALL);
       }},
      {"message_block_outlined", [&](BITMAP* b) {
         const POINT anchor{312, 300};
         U_DIALOG_vDrawMessageBlockOutlined(b, message, U_FONTS_pRegularFont(17), 4, JUSTIFICATION_CENTER,
                                            JUSTIFICATION_CENTER, &anchor, 400, 0x0000, 0xFFFF, 0xFDC4);
       }},
  };
  // A new Screen for each form keeps pixels or clip changes of one drawing out of the next.
  for (const auto& [name, draw] : forms) {
    Screen screen;
    draw(&screen.bmp);
    const std::string path = dir + "/" + name + ".png";
    // The words are read back as 16-bit pixels; the last 1024 is the row stride, equal to the
    // width because rows have no padding.
    if (!PNG_DUMP_bWriteRgb565(path.c_str(), reinterpret_cast<const U16*>(screen.store.data()), 1024, 600, 1024)) {
      fprintf(stderr, "dialog_specimen: cannot write %s\n", path.c_str());
      return 3;
    }
    // Printed only after a successful write, so standard output lists just the finished files. A
    // failure stops at that form and leaves the earlier PNGs in place.
    printf("%s\n", path.c_str());
  }
  return 0;
}
