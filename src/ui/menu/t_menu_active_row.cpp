/*
 * Paints the highlighted row over the plain one, working from shared state that the list layers
 * prepare. A layer must first set s_activeItemAnchor and s_minMenuWidth and hold the menu lock,
 * because the drawing takes no lock itself and reads the live item from T_MENU_pActiveItem. Title
 * and value share the upper line at ay + 32, which leaves room below them for the control; y grows
 * upward. Limit texts are terminated in local copies of the parameters, but sub-menu and
 * action-list items can have their unitsValue written back.
 */
#include "ui/menu/t_menu_active_row.h"

#include <algorithm>
#include <cstring>

#include "gfx/raster/g_box.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "gfx/icons_generated.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/t_menu_strings.h"
#include "ui/menu/u_menu_controls.h"
#include "gfx/text/u_wstring.h"

// Set while a layer draws its rows, so the active row must be painted after that loop and under
// the same lock.
POINT s_activeItemAnchor = {0, 0};

namespace {

constexpr U32 TITLE_BYTES = 50;
// Matches the 54-pixel row pitch of the list layers; a control of CONTROL_HEIGHT takes the lower
// half.
constexpr U32 ROW_HEIGHT = 54;
constexpr U32 CONTROL_HEIGHT = 27;

S32 s_w(const ICON* icon) { return static_cast<S32>(G_ICON_u32GetWidth(icon)); }
S32 s_h(const ICON* icon) { return static_cast<S32>(G_ICON_u32GetHeight(icon)); }

// A null icon draws nothing, so optional icons can be passed without a test.
void s_icon(BITMAP* bmp, const ICON* icon, S32 x, S32 y) {
  if (icon == nullptr) return;
  const POINT at{x, y};
  G_ICON_vPut(bmp, icon, &at);
}

// Sizes are tested while still signed, because a negative one would become huge in the cast to
// U32. With W = 3, s_frame asks for a width of -1 and that outline is skipped.
void s_outline(BITMAP* bmp, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  POINT at{x, y};
  G_BOX_vDraw(bmp, U_MENU_Color(MENU_CLR_AMBER), &at, static_cast<U32>(w), static_cast<U32>(h));
}

// Three nested outlines, each one pixel further in and two pixels smaller, make the three-pixel
// border: for W = 410 the widths are 410, 408 and 406.
void s_frame(BITMAP* bmp, S32 ax, S32 ay, S32 W) {
  s_outline(bmp, ax + 1, ay, W, 54);
  s_outline(bmp, ax + 2, ay + 1, W - 2, 52);
  s_outline(bmp, ax + 3, ay + 2, W - 4, 50);
}

// The limit texts of a copy handed to a control, each cut at 24 bytes and terminated.
void s_terminate(char (&text)[MENU_VALUE_STRING_CHARS]) {
  // Two zero bytes are needed because the text may be in 16-bit units, where one zero byte is half
  // a terminator.
  text[MENU_VALUE_STRING_CHARS - 2] = '\0';
  text[MENU_VALUE_STRING_CHARS - 1] = '\0';
}

}  // namespace

void T_MENU_vDrawMenuActiveItem(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  menu_item* item = T_MENU_pActiveItem();
  if (pBitmap == nullptr || item == nullptr) return;
  const S32 ax = s_activeItemAnchor.x;
  const S32 ay = s_activeItemAnchor.y;
  const S32 W = static_cast<S32>(s_minMenuWidth);
  const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  const FONT_DEF* bold14 = U_MENU_pFont(14, TRUE);

  // 1. The row.
  if (W > 4) {
    // The guard above keeps W - 4 positive before the cast. For W = 410 the fill covers 406
    // pixels, ax + 2 to ax + 407.
    POINT at{ax + 2, ay + 2};
    G_BOX_vDrawFilled(pBitmap, U_MENU_Color(MENU_CLR_BODY), &at, static_cast<U32>(W - 4), 49);
  }

  // 2, 3. Title, list icon and shifts.
  char title[TITLE_BYTES];
  const ICON* listIcon = nullptr;
  const ICON* marker = nullptr;
  T_MENU_vRowTitle(item, title, sizeof title, &listIcon, &marker);
  S32 shift = 0;
  if (listIcon != nullptr) {
    // The offset fixes the icon's top edge, not its bottom: 24 pixels high it starts at ay + 31,
    // 40 high at ay + 15.
    s_icon(pBitmap, listIcon, ax + 3, ay + 55 - s_h(listIcon));
    shift += s_w(listIcon);
  }
  // This is just a reference; the fields are read once control is known to be M_ACTION_EXT.
  const M_ACTION_EXT_PARAMETERS& ext = item->parameters.actionExt;
  if (item->control == M_ACTION_EXT && ext.bDispIconAlways && ext.pMenuActiveIcon != nullptr) {
    // Makes room for the icon that step 6 draws left of the title. A list icon 20 wide and an
    // action icon 30 wide give a shift of 60, so the title starts at ax + 71.
    shift += s_w(ext.pMenuActiveIcon) + 10;
  }

  // 4. The title.
  POINT titleAnchor{ax + 11 + shift, ay + 32};
  G_STRING_vPut(pBitmap, U_MENU_Color(MENU_CLR_TEXT), &titleAnchor, regular, title);
  if (item->control == M_ANGLE_ADJUST) s_icon(pBitmap, &Radar_hdg_right_icon, titleAnchor.x + 4, ay + 32);

  // 5. The value text.
  if (item->control != M_SELECTION_BOX && item->control != M_LEFT_RIGHT_ACTION) {
    // The two kinds excluded above get no value text here; what they show comes from the control
    // in step 6.
    char value[MENU_VALUE_TEXT_CHARS];
    memcpy(value, item->value_string, sizeof value);
    value[sizeof value - 2] = '\0';
    value[sizeof value - 1] = '\0';
    POINT at{ax + W - 10 - static_cast<S32>(G_STRING_u32GetWidth(regular, value)), ay + 32};
    G_STRING_vPut(pBitmap, U_MENU_Color(MENU_CLR_AMBER), &at, bold, value);
  }

  // 6. The control.
  const U32 uW = W > 0 ? static_cast<U32>(W) : 0;
  // Set by a case that has already drawn the focus frame, so step 7 does not paint it over that
  // case's control.
  bool bFramed = false;
  switch (item->control) {
    case M_SLIDER:
    case M_SLIDER_IMMEDIATE:
    case M_SLIDER_VARIABLE_STEP: {
      // Works on a copy, so terminating the limit texts leaves the registered item unchanged.
      M_SLIDER_PARAMETERS copy = item->parameters.slider;
      s_terminate(copy.maxString);
      s_terminate(copy.minString);
      // Centres the 132-pixel slider: with W = 410 it starts at ax + 139 for the variable-step
      // kind and at ax + 143 for the others, which also have a selector icon at the left.
      const S32 cx = ax + (item->control == M_SLIDER_VARIABLE_STEP ? 0 : 4) + (W - 132) / 2;
      if (item->control != M_SLIDER_VARIABLE_STEP) s_icon(pBitmap, copy.pSelectorIcon, ax + 10, ay);
      U_MENU_vDrawControlSlider(pBitmap, POINT{cx, ay}, item->unitsValue, &copy, item->dataFormat, 132, ROW_HEIGHT);
      break;
    }
    case M_PROGRESS_BAR: {
      M_PROGRESS_BAR_PARAMETERS copy = item->parameters.progress;
      s_terminate(copy.maxString);
      s_terminate(copy.minString);
      U_MENU_vDrawControlProgressBar(pBitmap, POINT{ax + (W - 132) / 2, ay}, item->unitsValue, &copy,
                                     item->dataFormat, 132, ROW_HEIGHT);
      break;
    }
    case M_SELECTION_BOX: {
      const M_SELECTION_BOX_PARAMETERS& p = item->parameters.selector;
      // The height follows the content: the font for a text list, the tallest icon plus 2 for an
      // icon list (20, 28 and 24 give 30), and 0 when there is neither.
      U32 ch = 0;
      if (p.pSelectionList != nullptr) {
        ch = G_STRING_u32GetHeight(bold14);
      } else if (p.pSelectionIcons != nullptr) {
        for (U32 i = 0; i < p.numberSelections && i < 256; i++) {
          ch = std::max(ch, G_ICON_u32GetHeight(p.pSelectionIcons[i]));
        }
        ch += 2;
      }
      const S32 S = static_cast<S32>(s_minSelectorWidth);
      U_MENU_vDrawControlSelectionBox(pBitmap, POINT{ax + (W - S) / 2, ay + 4}, p.CurSelection, &p,
                                      s_minSelectorWidth, ch, U_MENU_Color(MENU_CLR_LIST_ROW));
      break;
    }
    case M_NUMERIC_ENTRY: {
      M_NUMERIC_ENTRY_PARAMETERS copy = item->parameters.numEntry;
      s_terminate(copy.maxString);
      s_terminate(copy.minString);
      // Measured on the copy after its texts are terminated, then used both to centre the box and
      // to size it.
      const U32 cw = T_MENU_u32FindNumericEntryBoxWidth(&copy, item->dataFormat);
      U_MENU_vDrawControlNumericEntry(pBitmap, POINT{ax + (W - static_cast<S32>(cw)) / 2, ay}, item->unitsValue,
                                      &copy, item->dataFormat, cw, ROW_HEIGHT);
      break;
    }
    case M_ACTION:
    case M_ACTION_HOT: {
      const ICON* selector = item->parameters.action.pSelectorIcon;
      if (item->control == M_ACTION && selector != nullptr) s_icon(pBitmap, selector, ax + W / 2 - s_w(selector) / 2, ay + 1);
      U_MENU_vDrawControlAction(pBitmap, POINT{ax, ay + 1}, item->unitsValue.u32Val, uW, CONTROL_HEIGHT);
      break;
    }
    case M_ACTION_EXT:
      // The same condition as in step 3, so the icon is drawn exactly when the title was shifted
      // to make room for it.
      if (ext.bDispIconAlways && ext.pMenuActiveIcon != nullptr) {
        if (ext.bDispIconOnly) {
          s_icon(pBitmap, ext.pMenuActiveIcon, ax + 18, ay + 13);
        } else {
          s_icon(pBitmap, ext.pMenuActiveIcon, ax + 10, ay + 24);
        }
      }
      U_MENU_vDrawControlAction(pBitmap, POINT{ax, ay + 1}, item->unitsValue.u32Val, uW, CONTROL_HEIGHT);
      break;
    case M_SUB_MENU:
    case M_SUB_MENU_HOT: {
      // An item with its own icon shows that instead of the control, and the break also skips the
      // unitsValue update. An icon 30 high is centred at ay + 12.
      if (item->pMenuIcon != nullptr) {
        s_icon(pBitmap, item->pMenuIcon, ax + W - 10 - s_w(item->pMenuIcon), ay + (54 - s_h(item->pMenuIcon)) / 2);
        break;
      }
      // The control draws from unitsValue, so the current value is copied there first. This
      // changes the registered item itself, which is why the caller must hold the lock.
      item->unitsValue = item->value;
      if (item->control == M_SUB_MENU) {
        U_MENU_vDrawControlSubMenu(pBitmap, POINT{ax, ay + 1}, item->unitsValue.u32Val, &item->parameters.submenu, uW,
                                   CONTROL_HEIGHT);
      } else {
        U_MENU_vDrawControlSubMenuWithNoArrow(pBitmap, POINT{ax, ay + 1}, item->unitsValue.u32Val,
                                              &item->parameters.submenu, uW, CONTROL_HEIGHT);
      }
      break;
    }
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN: {
      const ICON* selector = item->parameters.actionList.pSelectorIcon;
      s_icon(pBitmap, selector, ax + W / 2 - s_w(selector) / 2, ay);
      if (item->control == M_ACTION_LIST) {
        // The open choice list lies over the frame.
        s_frame(pBitmap, ax, ay, W);
        bFramed = true;
      }
      item->unitsValue = item->value;
      U_MENU_vDrawControlActionList(pBitmap, POINT{ax, ay}, item->unitsValue.u32Val, &item->parameters.actionList, uW,
                                    CONTROL_HEIGHT);
      break;
    }
    case M_CHECK_LIST:
    case M_CHECK_BOX: {
      const ICON* radio = item->unitsValue.u32Val != 0 ? &Torva_9_10_Radio_On : &Torva_9_10_Radio_Off;
      // The same place as in the plain row of T_MENU_vDrawSubMenuItems, so the radio icon does not
      // move when the row is highlighted.
      s_icon(pBitmap, radio, ax + W - 5 - s_w(radio), ay);
      if (item->control == M_CHECK_LIST) {
        U_MENU_vDrawControlCheckList(pBitmap, POINT{ax, ay}, item->unitsValue.u32Val, uW, CONTROL_HEIGHT);
      } else {
        U_MENU_vDrawControlCheckBox(pBitmap, POINT{ax, ay}, item->unitsValue.u32Val, uW, CONTROL_HEIGHT);
      }
      break;
    }
    case M_ANGLE_ADJUST: {
      const M_ANGLE_ADJUST_PARAMETERS& p = item->parameters.angleadjust;
      s_icon(pBitmap, p.pChkIcon, ax + 10, ay);
      char text[2 * MENU_VALUE_TEXT_CHARS + 2];
      const char* name = U_MENU_pcText(p.pChkItemName, text, sizeof text);
      if (name != nullptr) {
        POINT at{ax + 10 + s_w(p.pChkIcon) + 4, ay + 8};
        G_STRING_vPut(pBitmap, U_MENU_Color(MENU_CLR_ENTRY_TEXT), &at, bold14, name);
      }
      break;
    }
    case M_LEFT_RIGHT_ACTION:
      U_MENU_vDrawLeftRightAction(pBitmap, POINT{ax + 11, ay + 4}, &item->parameters.leftRightAction, uW,
                                  G_STRING_u32GetHeight(bold14), s_bLeftRightActionStarted, s_u32LastCursorDown);
      break;
    // Other kinds have no control but still get title, value and frame.
    default:
      break;
  }

  // 7. The focus frame.
  if (!bFramed) s_frame(pBitmap, ax, ay, W);
}
