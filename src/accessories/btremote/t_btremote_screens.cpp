// The wireless remote's screens: the full-screen data-box page with the remote's battery, the
// "Sync New Remote" instruction dialog with the unit keys it takes, the "Remote Syncing is
// Complete" box and the small confirmation box that tells what a key did.
#include <cstdio>
#include <cstring>

#include "accessories/btremote/t_btremote_int.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "instruments/nmea/t_nmea.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_truetype.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_format.h"

namespace {

// Each table has one slot per language. s_pcText picks the slot, so pass the table itself around,
// not one of its strings.
#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)
TEXT(tDepth, "Depth");
TEXT(tSpeed, "Speed");
TEXT(tCourse, "Course");
TEXT(tVoltage, "Voltage");
TEXT(tXTE, "XTE");
TEXT(tBearing, "Bearing");
TEXT(tSync_New_Remote, "Sync New Remote");
TEXT(tSyncLine1, "1. Simultaneously press the LEFT and RIGHT ARROW keys once to begin sync process.");
TEXT(tSyncLine2, "2. Then press the PLUS key multiple times until a sync confirmation is displayed.");
TEXT(tCancel, "Cancel");
TEXT(tSyncComplete, "Remote Syncing is Complete");
#undef TEXT

BTREMOTE_STATE& St(void) { return T_BTREMOTE_State(); }

constexpr U32 BOLD = 2;
constexpr U32 KEY_EXIT = 0x8;
constexpr U32 KEY_CURSOR = 0x10;

// A failed fetch or a number outside the tables both give 0, so the result can index a text table
// without a further check.
U32 s_u32Language(void) {
  U32 u32Lang = 0;
  if (!H_DATABASE_bFetchU32(FCID("SLNG"), &u32Lang, nullptr, nullptr) || u32Lang >= DB_LANGUAGE_COUNT) return 0;
  return u32Lang;
}

// Falls back from the current language to entry 0 and then to an empty string. The result is never
// null, so callers measure and draw it unchecked.
const char* s_pcText(DB_TEXT_TABLE p) {
  if (p == nullptr) return "";
  const U32 u32Lang = s_u32Language();
  const char* pc = u32Lang < DB_LANGUAGE_COUNT ? p[u32Lang] : nullptr;
  return pc != nullptr ? pc : (p[0] != nullptr ? p[0] : "");
}

// The mask keeps the index within 0 to 255, whatever entry number is passed.
COLOR s_Color(U32 u32Entry) { return gCOLOR_pcolColorTable[u32Entry & 0xFF]; }

void s_vFill(BITMAP* pBitmap, U32 u32Entry, S32 x, S32 y, S32 w, S32 h) {
  POINT pt = {x, y};
  G_BOX_vDrawFilled(pBitmap, s_Color(u32Entry), &pt, static_cast<U32>(w), static_cast<U32>(h));
}

void s_vFillRGB(BITMAP* pBitmap, COLOR color, S32 x, S32 y, S32 w, S32 h) {
  POINT pt = {x, y};
  G_BOX_vDrawFilled(pBitmap, color, &pt, static_cast<U32>(w), static_cast<U32>(h));
}

void s_vOutline(BITMAP* pBitmap, U32 u32Entry, S32 x, S32 y, S32 w, S32 h) {
  POINT pt = {x, y};
  G_BOX_vDraw(pBitmap, s_Color(u32Entry), &pt, static_cast<U32>(w), static_cast<U32>(h));
}

// A text whose right end is at x.
void s_vPutRight(BITMAP* pBitmap, const char* pc, S32 x, S32 y, U32 u32Size) {
  // The width must be measured with the same size and weight as the drawing below, or the right
  // edge drifts. A text 120 wide with x = 500 starts at 380.
  const S32 w = static_cast<S32>(G_TRUETYPE_u32GetWidth(pc, u32Size, BOLD));
  POINT pt = {x - w, y};
  G_TRUETYPE_vPut(pBitmap, pc, &pt, s_Color(35), u32Size, BOLD);
}

typedef void (*INFO_BOX_RENDERING_FUNCTION)(BITMAP* pBitmap, POINT* pPoint, U32 u32Flags, U32 u32Language);

// pcItem and pTitle are indexed by page, 0 or 1. ptTitle is where the title starts, while ptValue
// and ptUnits give the right end of their texts.
struct DATA_BOX {
  const char* pcItem[2];
  DB_TEXT_TABLE pTitle[2];
  POINT ptTitle, ptValue, ptUnits;
};
// Only the first and last boxes change between the pages: Depth becomes XTE and Voltage becomes
// Bearing. The units of the Speed box end at 961 instead of 1011, which leaves room for the
// battery that starts at 971.
const DATA_BOX s_aBoxes[4] = {
    {{"BDEP", "BXTE"}, {tDepth, tXTE}, {13, 544}, {500, 312}, {500, 544}},
    {{"BSPD", "BSPD"}, {tSpeed, tSpeed}, {524, 544}, {1011, 312}, {961, 544}},
    {{"BHDG", "BHDG"}, {tCourse, tCourse}, {524, 245}, {1011, 13}, {1011, 245}},
    {{"BVLT", "BBRG"}, {tVoltage, tBearing}, {13, 245}, {500, 13}, {500, 245}},
};

FOURCHARID s_Id(const char* pc) {
  return T_BTREMOTE_Id(pc);
}

void s_vDrawBox(BITMAP* pBitmap, const DATA_BOX& box, U32 u32Page) {
  DB_DATA_TYPE dbValue;
  dbValue.u64Raw = 0;
  BOOLEAN bItemValid = FALSE;
  DB_ATTRIBUTES attr{};
  if (!H_DATABASE_bFetch(s_Id(box.pcItem[u32Page]), &dbValue, &bItemValid, &attr)) return;
  const BOOLEAN bUnicode = ACCESSORIES_SEAM(U_WSTRING_bIsUnicodeLanguage)();
  // Such an item does not hold the reading itself but the id of the data item to show, so the box
  // takes two lookups. A pointer item instead holds a function that draws the whole box.
  if (attr.DataType == D_FCID) {
    char acValue[40] = "";
    char acUnits[20] = "";
    BOOLEAN bValid = FALSE;
    const FONT_DEF* pFont = bUnicode ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
    T_INFO_vGetData(static_cast<FOURCHARID>(dbValue.u32Val), &bValid, acValue, acUnits, pFont, pFont,
                    s_u32Language());
    // The last byte of each buffer is forced to zero, so measuring and drawing stop inside the
    // arrays even if a text filled them.
    acValue[sizeof(acValue) - 1] = '\0';
    acUnits[sizeof(acUnits) - 1] = '\0';
    // A valid reading shows whenever its text is not empty. An invalid one shows only on draws
    // where bDataFlashOn is set, so it blinks, and its title, units and divider blink with it
    // because the return comes before them.
    const BOOLEAN bShow = (acValue[0] != '\0' && bValid) || (!bValid && St().bDataFlashOn);
    if (!bShow) return;
    POINT ptTitle = box.ptTitle;
    G_TRUETYPE_vPut(pBitmap, s_pcText(box.pTitle[u32Page]), &ptTitle, s_Color(35), 44, BOLD);
    s_vPutRight(pBitmap, acValue, box.ptValue.x, box.ptValue.y, 133);
    s_vPutRight(pBitmap, acUnits, box.ptUnits.x, box.ptUnits.y, 44);
    // The divider follows the width of the units. Units 60 wide ending at 500 start at 440, so the
    // 4 pixel bar covers 426 to 429 and leaves a gap of 10.
    const S32 s32UnitsLeft = box.ptUnits.x - static_cast<S32>(G_TRUETYPE_u32GetWidth(acUnits, 44, BOLD));
    s_vFill(pBitmap, 236, s32UnitsLeft - 14, box.ptUnits.y - 22, 4, 75);
  } else if (attr.DataType == D_POINTER && dbValue.vpPointer != nullptr) {
    // The stored pointer must have exactly this signature. The function gets the title point as
    // its origin and does its own layout.
    auto pfn = reinterpret_cast<INFO_BOX_RENDERING_FUNCTION>(dbValue.vpPointer);
    POINT pt = box.ptTitle;
    pfn(pBitmap, &pt, 0, s_u32Language());
  }
}

void s_vDrawBattery(BITMAP* pBitmap) {
  U32 u32Battery = St().u32BatteryStatus;
  // A level of 0 draws no battery at all, not an empty one.
  if (u32Battery == 0) return;
  if (u32Battery > 100) u32Battery = 100;  // a level byte above 100 would draw outside the battery
  // Rounds up to steps of ten percent: 1 to 10 give 1, 11 gives 2 and 100 gives 10.
  const S32 s32Level = static_cast<S32>((u32Battery + 9) / 10);
  s_vFill(pBitmap, 243, 971, 522, 53, 78);
  s_vOutline(pBitmap, 32, 971, 522, 53, 78);
  s_vOutline(pBitmap, 236, 972, 523, 51, 76);
  s_vOutline(pBitmap, 238, 973, 524, 49, 74);
  s_vFill(pBitmap, 239, 975, 526, 42, 71);
  if (s32Level <= 0) return;
  // Step 1 gives a bar 4 high and step 10 one of 67. Starting at 528, the tallest ends at 595,
  // inside the trough that runs from 526 to 597.
  const S32 h = 7 * s32Level - 3;
  // Steps 1 and 2 count as low, so the colours change at 20 percent and below; 21 percent is
  // already step 3.
  const BOOLEAN bLow = s32Level < 3;
  // Three strips of 3, 34 and 3 pixels sit side by side from 976 to 1016 and form one bar with
  // differently coloured edges. These are direct colour values, not palette entries, hence
  // s_vFillRGB.
  s_vFillRGB(pBitmap, bLow ? 0xFC10 : 0x9ED4, 976, 528, 3, h);
  s_vFillRGB(pBitmap, bLow ? 0xF800 : 0x3DA9, 979, 528, 34, h);
  s_vFillRGB(pBitmap, bLow ? 0x7800 : 0x1AC4, 1013, 528, 3, h);
  // The symbol goes on last, since the bar would cover it otherwise.
  const POINT ptSymbol = {979, 536};
  G_ICON_vPut(pBitmap, &Remote_Battery_Symbol, &ptSymbol);
}


}  // namespace

void T_BTREMOTE_vDrawRemoteInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  BTREMOTE_STATE& t = St();
  // Flips once per draw and before any box is drawn, so all invalid readings on the page blink in
  // step. The blink rate is therefore the redraw rate.
  t.bDataFlashOn = t.bDataFlashOn ? FALSE : TRUE;
  G_BMP_vSet(pBitmap, s_Color(238));
  s_vOutline(pBitmap, 236, 1, 1, 1022, 598);
  s_vOutline(pBitmap, 239, 2, 2, 1020, 596);
  s_vOutline(pBitmap, 32, 0, 0, 1024, 600);
  s_vFill(pBitmap, 236, 510, 13, 4, 285);
  s_vFill(pBitmap, 236, 510, 312, 4, 285);
  s_vFill(pBitmap, 236, 13, 298, 998, 4);
  // Page 2 selects index 1 and every other value index 0, which keeps the index within the
  // two-element arrays of DATA_BOX.
  const U32 u32Page = t.u32DataBarPage == 2 ? 1 : 0;
  for (const DATA_BOX& box : s_aBoxes) s_vDrawBox(pBitmap, box, u32Page);
  s_vDrawBattery(pBitmap);
}

void T_BTREMOTE_vShowDataBar(BOOLEAN bShow) {
  BTREMOTE_STATE& t = St();
  if (bShow) {
    // bDataBarDisplayOn makes repeated calls harmless: the layer is registered and the keys are
    // taken once per showing.
    if (t.bDataBarDisplayOn) return;
    ACCESSORIES_SEAM(U_VIEW_bRegisterLayer)(T_BTREMOTE_vDrawRemoteInfoLayer, INFO_BT_REMOTE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
    T_BTREMOTE_vTakeUnitKeys();
    t.bDataBarDisplayOn = TRUE;
    return;
  }
  if (!t.bDataBarDisplayOn) return;
  ACCESSORIES_SEAM(U_VIEW_bUnRegisterLayer)(INFO_BT_REMOTE_LAYER);
  // The sync dialog needs the same unit keys, so they stay taken while it is up. Its cancel branch
  // in T_BTREMOTE_vHandleUnitKey then gives them back.
  if (!t.bSyncMessage) T_BTREMOTE_vGiveBackUnitKeys();
  t.bDataBarDisplayOn = FALSE;
}

void T_BTREMOTE_vHandleUnitKey(const MSG_KEY_CHANGE* pKey) {
  BTREMOTE_STATE& t = St();
  if (t.bDataBarDisplayOn) {
    // Any unit key hides the page and is swallowed without a click.
    T_BTREMOTE_vShowDataBar(FALSE);
    // With the sync dialog up as well, the press that hid the page goes on and is also tested as
    // an answer to the dialog.
    if (!t.bSyncMessage) return;
  }
  if (!t.bSyncMessage) return;
  // Either the exit key or the cursor pressed to the east cancels the dialog. Any other key leaves
  // it up and only clicks, with FALSE as the argument.
  if (pKey->key == KEY_EXIT || (pKey->key == KEY_CURSOR && pKey->cursor == CURSOR_EAST)) {
    T_BTREMOTE_vKeyClick(TRUE);
    ACCESSORIES_SEAM(U_VIEW_bUnRegisterLayer)(INFO_BT_CONF_LAYER);
    // The data page was hidden above if it was showing, so neither screen needs the keys any
    // longer.
    T_BTREMOTE_vGiveBackUnitKeys();
    t.bSyncMessage = FALSE;
    return;
  }
  T_BTREMOTE_vKeyClick(FALSE);
}

void T_BTREMOTE_vSyncNewRemote(void) {
  // The menu task runs this under RES_MENU, so it cannot take RES_BT_REMOTE (the task takes that
  // before RES_MENU): it writes nothing of the task's and hands the pairing over as a message.
  ACCESSORIES_SEAM(T_MENU_vRemoveMenus)();
  T_BTREMOTE_bPostCommand(CMD_ID_BLUETOOTH_REMOTE_SYNC);
}

void T_BTREMOTE_vStartSync(void) {
  BTREMOTE_STATE& t = St();
  T_BTREMOTE_vTakeUnitKeys();
  // While this flag is set, hiding the data page does not release the keys, and
  // T_BTREMOTE_vHandleUnitKey accepts the cancel keys.
  t.bSyncMessage = TRUE;
  ACCESSORIES_SEAM(U_VIEW_bRegisterLayer)(T_BTREMOTE_vRenderSyncMessage, INFO_BT_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                            nullptr, nullptr);
  T_BTREMOTE_vSendRequest(BLUETOOTH_TYPE_SET_MODE, REMOTE_MODE_PAIRING);
}

void T_BTREMOTE_vRenderSyncMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  const BOOLEAN bUnicode = ACCESSORIES_SEAM(U_WSTRING_bIsUnicodeLanguage)();
  U_DIALOG_vDrawTwoInstructionDialogWithIconAndConfirm(
      pBitmap, s_pcText(tSync_New_Remote), &Remote_Sync_Graphic, s_pcText(tSyncLine1), s_pcText(tSyncLine2),
      bUnicode ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr, nullptr, s_pcText(tCancel),
      JUSTIFICATION_LEFT, JUSTIFICATION_SCREEN_CENTER, FALSE, TRUE, 620, 400);
}

namespace {
// vFillStatement uses these names directly, without a language lookup. Its limits of 19 and 12
// must not exceed the length of this array.
const char* const s_apcPalette[19] = {"Palette 1",  "Palette 2",  "Palette 3",  "Palette 4",  "Palette 5",
                                      "Palette 6",  "Palette 7",  "Palette 8",  "Palette 9",  "Palette 10",
                                      "Palette 11", "Palette 12", "Palette 13", "Palette 14", "Palette 15",
                                      "Palette 16", "Palette 17", "Palette 18", "Palette 19"};
// A terminated copy of at most size - 1 characters.
void s_vCopy(char* pcDest, size_t size, const char* pcSrc) {
  // A null source gives an empty string. The size must be at least 1, as the terminator is always
  // written; with size 4, "Depth" becomes "Dep".
  size_t i = 0;
  for (; pcSrc != nullptr && i + 1 < size && pcSrc[i] != '\0'; i++) pcDest[i] = pcSrc[i];
  pcDest[i] = '\0';
}
// Compares entry 0 of the table and not the displayed text, so the match does not depend on the
// chosen language.
BOOLEAN s_bTitleIs(DB_TEXT_TABLE p, const char* pc) {
  return p != nullptr && p[0] != nullptr && strcmp(p[0], pc) == 0 ? TRUE : FALSE;
}
}  // namespace

void T_BTREMOTE_vFillStatement(CONF_MSG_BOX* pBox) {
  char acSelection[96];
  memset(acSelection, 0, sizeof(acSelection));
  if (s_bTitleIs(pBox->pTitle, "Chart Declutter")) {
    s_vCopy(pBox->cStatement, sizeof(pBox->cStatement), "On");
    return;
  }
  // The selection comes back in one of two ways: 0xFFFFFFFF means the text in acSelection is used
  // as it is, any other value is an index to be turned into a text below.
  const U32 u32Index = ACCESSORIES_SEAM(T_MENU_u32GetSelection)(pBox->pTitle, acSelection);
  acSelection[sizeof(acSelection) - 1] = '\0';
  const char* pc = acSelection;
  if (u32Index != 0xFFFFFFFF) {
    // Starts from blank, so an index that fits no list shows an empty statement.
    pc = "";
    U32 u32Palettes = 0;
    if (s_bTitleIs(pBox->pTitle, "Sonar Colors")) u32Palettes = 19;
    if (s_bTitleIs(pBox->pTitle, "Imaging Colors") || s_bTitleIs(pBox->pTitle, "SI Colors") ||
        s_bTitleIs(pBox->pTitle, "360 Color")) {
      u32Palettes = 12;
    }
    T_BTREMOTE_CHOICES c;
    const REMOTE_KEY_ACTION* pRow = St().pBoxAction;
    if (u32Palettes != 0) {
      // For a limit of 12, index 11 gives "Palette 12" and index 12 leaves the statement blank.
      if (u32Index < u32Palettes) pc = s_apcPalette[u32Index];
    } else if (pRow != nullptr && pRow->u32AddMenuIndex != 0 && T_BTREMOTE_bChoices(pRow->u32AddMenuIndex, &c) &&
               c.pTexts != nullptr && u32Index < c.u32Count) {
      // The tests above run in order: c is read only after T_BTREMOTE_bChoices has succeeded, and
      // the index is checked against its count before use.
      pc = s_pcText(c.pTexts[u32Index]);
    }
  }
  s_vCopy(pBox->cStatement, sizeof(pBox->cStatement), pc);
}

void T_BTREMOTE_vRenderMessageBox(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  BTREMOTE_STATE& t = St();
  // There is one unlock, at the end, so a return added in between would leave the mutex held.
  L_MUTEX_LockWait(RES_BT_REMOTE);  // the draw lock (nested): the flag and the box
  CONF_MSG_BOX* pBox = t.pMessageBox;
  // The completion notice takes precedence: a message box that is also set is not drawn while
  // bSyncComplete holds.
  if (t.bSyncComplete) {
    const BOOLEAN bUnicode = ACCESSORIES_SEAM(U_WSTRING_bIsUnicodeLanguage)();
    U_DIALOG_vDrawDialog(pBitmap, s_pcText(tSyncComplete),
                         bUnicode ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr, nullptr,
                         nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
  } else if (pBox != nullptr) {
    const BOOLEAN bDeploy = s_bTitleIs(pBox->pTitle, "Deploy/Retract") || s_bTitleIs(pBox->pTitle, "360 Pinging");
    // For these two titles the first draw works out the statement and saves it. Later draws repeat
    // the saved text while bMSSFrozen stays set, even if the selection changes meanwhile.
    if (bDeploy && t.bMSSFrozen) {
      s_vCopy(pBox->cStatement, sizeof(pBox->cStatement), t.cMSSStateString);
    } else {
      T_BTREMOTE_vFillStatement(pBox);
      if (bDeploy) {
        // The 360 state from its item: the task's mirror is its own.
        U32 u32Mss = 0;
        // A failed fetch leaves the previous state untouched.
        if (H_DATABASE_bFetchU32(FCID("YMSS"), &u32Mss, nullptr, nullptr)) t.u32MSSCurrentState = u32Mss;
        s_vCopy(t.cMSSStateString, sizeof(t.cMSSStateString), pBox->cStatement);
        t.bMSSFrozen = TRUE;
      }
    }
    pBox->cStatement[sizeof(pBox->cStatement) - 1] = '\0';
    const char* pcTitle = s_pcText(pBox->pTitle);
    const S32 s32TitleW = static_cast<S32>(G_TRUETYPE_u32GetWidth(pcTitle, 19, BOLD));
    const S32 s32TextW = static_cast<S32>(G_TRUETYPE_u32GetWidth(pBox->cStatement, 44, BOLD));
    // The wider of the two texts sets the width, with 33 pixels to spare on each side of it.
    const S32 w = (s32TitleW > s32TextW ? s32TitleW : s32TextW) + 66;
    const S32 h = 135;
    const S32 x0 = static_cast<S32>(T_INFO_u32XOrigin());
    // Centres the box in the area right of x0, not on the whole bitmap. With 1024 pixels, x0 = 200
    // and w = 300 it starts at 200 + 262 = 462.
    POINT corner = {x0 + (pBitmap->pixels_wide - x0 - w) / 2, (pBitmap->pixels_high - h) / 2};
    U_DIALOG_vDrawBorderAndTitle(pBitmap, &corner, pcTitle, JUSTIFICATION_CENTER, w, h, 80, FALSE);
    POINT ptText = {corner.x + (w - s32TextW) / 2, corner.y + 28};
    G_TRUETYPE_vPut(pBitmap, pBox->cStatement, &ptText, s_Color(35), 44, BOLD);
  }
  L_MUTEX_Unlock(RES_BT_REMOTE);
}
