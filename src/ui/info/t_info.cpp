// The info task: readout settings and their menus, the choice lists, the readout palette and
// the blink clock.
#include "ui/info/t_info.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "ui/menu/menu_texts.h"
#include "gfx/raster/color.h"
#include "base/layer_id.h"
#include "base/menu_priority.h"
#include "ui/info/t_info_format.h"
#include "ui/info/t_info_services.h"
#include "ui/info/u_fonts.h"
#include "ui/menu/u_menu.h"
#include "ui/menu/u_menu_controls.h"
#include "ui/ui_seams.h"
#include "gfx/text/u_wstring.h"

// Each entry is the id of a setting, not of a readout. The setting's value is the id of a choice
// item such as "BDEP", so finding what a slot shows takes a further fetch.
const FOURCHARID fcidSelectionSonar[T_INFO_SLOTS] = {FCID("SIS1"), FCID("SIS2"), FCID("SIS3"),
                                                     FCID("SIS4"), FCID("SIS5"), FCID("SIS6")};
// Holds the same ids as fcidSelectionSonar, so a readout picked for a standard slot applies to the
// sonar and the chart layouts alike.
const FOURCHARID fcidSelectionTrackChart[T_INFO_SLOTS] = {FCID("SIS1"), FCID("SIS2"), FCID("SIS3"),
                                                          FCID("SIS4"), FCID("SIS5"), FCID("SIS6")};
const FOURCHARID fcidSelectionNavigation[T_INFO_SLOTS] = {FCID("SC50"), FCID("SC51"), FCID("SC52"),
                                                          FCID("SC53"), FCID("SC54"), FCID("SC55")};

namespace {

constexpr const char* SOURCE_NAME = "./Working/SOURCE/t_info";
// Serves as the first delay and as the repeat time. Each tick flips the blink phase once, so a
// full on-and-off cycle takes two periods, 2000 ms.
constexpr U32 BLINK_PERIOD_MS = 1000;
// Capacity of each choice list with the "Off" entry included, which leaves room for 49 database
// items. Entries beyond that are left out of the list.
constexpr U32 CHOICES = 50;
// Names that agree in their first ten characters count as equal when the lists are sorted and
// merged.
constexpr U32 NAME_COMPARE_CHARS = 10;

// ---- State (read by the drawing library on other threads)
std::atomic<DATA_BOXES_OPTION> s_eInfoDataBoxOption{DATA_BOXES_OVERLAY};
std::atomic<BOOLEAN> s_bBlinkStateOn{FALSE};
std::atomic<int> s_nPropIconId{0};
std::atomic<U32> s_ePalette{0};
std::atomic<BOOLEAN> s_bUseInvertedXTEBoatIcon{FALSE};
std::atomic<BOOLEAN> s_bChirpLabelOn{FALSE};
std::atomic<U8> s_u8Alpha{0};

// ---- The task's own state (its thread only)
bool s_bRunning = false;
// Tells the first rebuild, which registers the "SDBO" selector once, from later ones, which must
// first take the old slot items out.
bool s_bFirstTime = true;
bool s_bRunSystemSeen = false;
TIMER_INFO* s_pBlinkTimer = nullptr;
// TRUE after a rebuild that ended in an NMEA 2000 view, so that further rebuilds in those views
// can return early.
BOOLEAN u32IsN2KSelectReadoutMenuUnregister = FALSE;

// The choice lists handed to the menu task (constant addresses for the life of the process).
DB_TEXT_TABLE aBoxBChoices[CHOICES];
// Index i here belongs to index i of aBoxBChoices, so an insertion has to shift both arrays
// together.
U32 aBoxBValues[CHOICES];
U32 s_u32BCount = 0;
DB_TEXT_TABLE aBoxQChoices[CHOICES];
U32 aBoxQValues[CHOICES];
U32 s_u32QCount = 0;
DB_TEXT_TABLE aBoxBplusQChoicesTemp[CHOICES];
U32 aBoxBplusQValuesTemp[CHOICES];
U32 s_u32MergedCount = 0;

// ---- Texts
const T_INFO_TEXT Digital_Readouts("Digital Readouts");
const T_INFO_TEXT Boxes("Boxes");
const T_INFO_TEXT Overlay("Overlay");
const T_INFO_TEXT Off("Off");
const T_INFO_TEXT Select_Readouts("Select Readouts");
const T_INFO_TEXT Select_Nav_Readouts("Select Nav Readouts");
const T_INFO_TEXT Digits_Format("Digits Format");
const T_INFO_TEXT Small_tenths("Small tenths");
const T_INFO_TEXT Large_tenths("Large tenths");
const T_INFO_TEXT No_tenths("No tenths");
const T_INFO_TEXT Units_Depth("Units - Depth");
const T_INFO_TEXT Meters("Meters");
const T_INFO_TEXT Feet("Feet");
const T_INFO_TEXT Fathoms("Fathoms");
const T_INFO_TEXT Timer("Timer");
const T_INFO_TEXT Readout_1("Readout 1"), Readout_2("Readout 2"), Readout_3("Readout 3"), Readout_4("Readout 4"),
    Readout_5("Readout 5"), Readout_6("Readout 6");
// The navigation sub-menu's items are tables of their own: items are known by their table.
const T_INFO_TEXT Nav_Readout_1("Readout 1"), Nav_Readout_2("Readout 2"), Nav_Readout_3("Readout 3"),
    Nav_Readout_4("Readout 4"), Nav_Readout_5("Readout 5"), Nav_Readout_6("Readout 6");

const DB_TEXT_TABLE s_aDataBoxChoices[] = {Boxes, Overlay, Off};
const U32 s_aDataBoxValues[] = {DATA_BOXES_ON, DATA_BOXES_OVERLAY, DATA_BOXES_OFF};
const DB_TEXT_TABLE s_aDigitsChoices[] = {Small_tenths, Large_tenths, No_tenths};
// The chosen number is stored in "SFMT" and cast straight to DIGITS_FORMAT when a box is drawn, so
// these values must stay in step with that enum and with the order of the texts above.
const U32 s_aDigitsValues[] = {1, 2, 3};
const DB_TEXT_TABLE s_aDepthChoices[] = {Meters, Feet, Fathoms};
const U32 s_aDepthValues[] = {U_METRES, U_FEET, U_FATHOMS};
const DB_TEXT_TABLE s_aSelectReadouts[] = {Select_Readouts};
const DB_TEXT_TABLE s_aSelectNavReadouts[] = {Select_Nav_Readouts};

// The slot selectors in registration order.
struct SLOT_SELECTOR {
  FOURCHARID id;
  const T_INFO_TEXT* title;
  // Picks the parent sub-menu and the list together: true gives the merged "B" and "Q" choices,
  // false the "B" choices alone.
  bool navigation;
  // Counts from 0 within each sub-menu, so a standard and a navigation slot may share a priority.
  MENU_PRIORITY priority;
};
// Both sixth slots stand at the end, so a position in this table is not a slot number.
const SLOT_SELECTOR s_slotSelectors[] = {
    {FCID("SIS1"), &Readout_1, false, MENU_PRIORITY_0},     {FCID("SIS2"), &Readout_2, false, MENU_PRIORITY_1},
    {FCID("SIS3"), &Readout_3, false, MENU_PRIORITY_2},     {FCID("SIS4"), &Readout_4, false, MENU_PRIORITY_3},
    {FCID("SIS5"), &Readout_5, false, MENU_PRIORITY_4},     {FCID("SC50"), &Nav_Readout_1, true, MENU_PRIORITY_0},
    {FCID("SC51"), &Nav_Readout_2, true, MENU_PRIORITY_1},  {FCID("SC52"), &Nav_Readout_3, true, MENU_PRIORITY_2},
    {FCID("SC53"), &Nav_Readout_4, true, MENU_PRIORITY_3},  {FCID("SC54"), &Nav_Readout_5, true, MENU_PRIORITY_4},
    {FCID("SIS6"), &Readout_6, false, MENU_PRIORITY_5},     {FCID("SC55"), &Nav_Readout_6, true, MENU_PRIORITY_5},
};

// The settings and their defaults, in the order they are written.
struct SETTING {
  FOURCHARID id;
  U32 value;
  // The slot settings need D_FCID here, because T_INFO_bFCIDIsValidSelection rejects a slot whose
  // stored type is anything else.
  DATA_TYPE type;
};
const SETTING s_settings[] = {
    {FCID("SIS1"), FCID("BDEP"), D_FCID}, {FCID("SIS2"), FCID("BTMP"), D_FCID}, {FCID("SIS3"), FCID("BPOS"), D_FCID},
    {FCID("SIS4"), FCID("BTMO"), D_FCID}, {FCID("SIS5"), FCID("BSPD"), D_FCID}, {FCID("SC50"), FCID("BDEP"), D_FCID},
    {FCID("SC51"), FCID("BHDG"), D_FCID}, {FCID("SC52"), FCID("QBRG"), D_FCID}, {FCID("SC53"), FCID("QCTD"), D_FCID},
    {FCID("SC54"), FCID("QTSP"), D_FCID}, {FCID("SIS6"), FCID("BVLT"), D_FCID}, {FCID("SC55"), FCID("BVLT"), D_FCID},
    {FCID("SDBO"), DATA_BOXES_OVERLAY, D_FCID}, {FCID("SFMT"), SMALL_TENTHS, D_UNKNOWN},
};

// ---- Neighbours
TIMER_INFO* s_timerStart(TIMER_INFO* slot, U32 start, U32 recur, SEMA sema) {
  return UI_SEAM(L_TIMER_Start)(slot, start, recur, sema);
}
void s_checkTimer(void) { T_ALARM_vCheckTimer(); }
ERC s_signal(SEMA sema) { return UI_SEAM(L_SEMA_Signal)(sema); }

// A negative language becomes a very large number here, fails the range test in s_pcName and so
// ends in the English fallback instead of indexing outside the table.
U32 s_u32Language(void) { return static_cast<U32>(nCurrentLanguage()); }

// A name in language nLang and its text form: the table's entry or, for a table holding only
// the English entry (as some items' tables do), the English entry widened into buffer as the
// menus show it; an empty text for none.
const char* s_pcName(DB_TEXT_TABLE table, U32 nLang, char* pBuffer, U32 u32Bytes) {
  if (nLang < DB_LANGUAGE_COUNT && table[nLang] != nullptr) return table[nLang];
  const char* text = U_MENU_pcText(table, pBuffer, u32Bytes);
  // The literal carries two zero bytes, its own and the implicit one, so it reads as empty in the
  // 8-bit and in the 16-bit text form.
  return text != nullptr ? text : "\0";
}

// Compares two names of the current language over at most 10 characters.
S32 s_s32Compare(DB_TEXT_TABLE a, DB_TEXT_TABLE b, U32 nLang) {
  // The limit is handed over in bytes: ten characters are 20 bytes while texts are 16-bit and 10
  // bytes otherwise.
  const U32 bytes = U_WSTRING_bIsUnicodeLanguage() ? 2 * NAME_COMPARE_CHARS : NAME_COMPARE_CHARS;
  // Both names may have to be widened for the same comparison, so each gets its own buffer. The 24
  // bytes hold ten 16-bit characters with room left for the ending zero.
  char bufferA[2 * NAME_COMPARE_CHARS + 4];
  char bufferB[2 * NAME_COMPARE_CHARS + 4];
  return U_WSTRING_s32w_strncmp(s_pcName(a, nLang, bufferA, sizeof bufferA), s_pcName(b, nLang, bufferB, sizeof bufferB),
                                bytes);
}

// The choices whose ids begin with cMatch, sorted by name with "Off" among them.
U32 vFetchAllBeginningWith(char cMatch, DB_TEXT_TABLE* aChoices, U32* aValues, U32 nLang) {
  // "Off" has the value 0, which the selection tests refuse, so choosing it leaves the slot
  // without a readout.
  aChoices[0] = Off;
  aValues[0] = 0;
  U32 count = 1;
  MULTI_FETCH_CONTROL_STRUCTURE control;
  // The same structure goes into each fetch of the loop below, so it is cleared once here and must
  // not be reset between calls.
  memset(&control, 0, sizeof control);
  control.cMatch = static_cast<U8>(cMatch);
  while (count < CHOICES && H_DATABASE_bFetchNextBeginningWith(&control)) {
    // An item without a name table has nothing to show or sort by; it is passed over without using
    // up an entry.
    if (control.extras.ppcText == nullptr) continue;
    // Finds the insertion place. Equal names are stepped over, so they keep the order in which
    // they were fetched. With only "Off" in the list, "Depth" stops at 0 and pushes "Off" to index
    // 1, while "Temp" passes it and lands at 1.
    U32 at = 0;
    while (at < count && s_s32Compare(aChoices[at], control.extras.ppcText, nLang) <= 0) at++;
    // Shifts from the back so that no entry is overwritten before it is copied. The loop condition
    // keeps count below CHOICES, so index count is still inside the arrays.
    for (U32 i = count; i > at; i--) {
      aChoices[i] = aChoices[i - 1];
      aValues[i] = aValues[i - 1];
    }
    aChoices[at] = control.extras.ppcText;
    aValues[at] = control.id;
    count++;
  }
  return count;
}

// The level follows the stored copy of "SDBO", so that copy must be up to date before the
// sub-menus are registered.
MENU_USER_LEVEL s_eSubMenuLevel(void) {
  return s_eInfoDataBoxOption.load() == DATA_BOXES_ON ? M_ADVANCED : M_SUPER_USER;
}

void s_vRegisterSubMenus(MENU_USER_LEVEL level) {
  U_MENU_bRegisterMainSubMenu(Select_Readouts, menu_text::Setup, MENU_DIGITAL_READOUTS, s_aSelectReadouts,
                              s_aSelectReadouts, nullptr, 1, level);
  U_MENU_bRegisterMainSubMenu(Select_Nav_Readouts, menu_text::Setup, MENU_DIGITAL_NAV_READOUTS,
                              s_aSelectNavReadouts, s_aSelectNavReadouts, nullptr, 1, level);
}

U32 s_u32FetchSetting(FOURCHARID id, U32 fallback) {
  // The result of the fetch is not checked: the fallback is already in place and stands if nothing
  // is written over it.
  U32 value = fallback;
  H_DATABASE_bFetchU32(id, &value, nullptr, nullptr);
  return value;
}

void s_vNewData(const MESSAGE_NEW_DATA* m) {
  const U32 value = m->dbValue.u32Val;
  if (m->FourCharId == FCID("SPAL")) {
    T_INFO_vApplyPalette(value);
  } else if (m->FourCharId == FCID("SDBO")) {
    // Only the copy changes here. The sub-menu level derived from it follows at the next rebuild.
    T_INFO_vStoreDataBoxOption(static_cast<DATA_BOXES_OPTION>(value));
  } else if (m->FourCharId == FCID("CCLO")) {
    s_bChirpLabelOn = value != 0 ? TRUE : FALSE;
  } else if (m->FourCharId == FCID("SLNG")) {
    // The lists are sorted by the names of the current language, so a new language needs a new
    // order and not just new texts.
    T_INFO_vUpdateInfoboxChoices();
    U_FONTS_vSelectFontSet(value);
  }
}

void s_vRunSystem(void) {
  // The message may come more than once; this flag keeps the menus from being registered again.
  // The timer has its own null test below, so a start that gave no timer is tried again with the
  // next message.
  if (!s_bRunSystemSeen) {
    s_bRunSystemSeen = true;
    U_MENU_bRegisterMainSelectorMenu(Digits_Format, menu_text::Setup, MENU_DIGITS_FORMAT, FCID("SFMT"), 3,
                                     s_aDigitsChoices, s_aDigitsValues, M_ADVANCED);
    U_MENU_bRegisterMainSelectorMenu(Units_Depth, menu_text::Setup, MENU_UNITS_DEPTH, FCID("YUDP"), 3,
                                     s_aDepthChoices, s_aDepthValues, M_BASIC);
    T_INFO_vUpdateInfoboxChoices();
    // Set last, after the menus and lists exist, because from here on data messages and list
    // updates are acted upon.
    s_bRunning = true;
  }
  if (s_pBlinkTimer == nullptr) s_pBlinkTimer = s_timerStart(nullptr, BLINK_PERIOD_MS, BLINK_PERIOD_MS, SEMA_TIMER_INFO);
}

void s_vDrainMailbox(void) {
  // Reads until the mailbox is empty, so one wake-up handles all messages that have gathered.
  while (void* message = L_MBOX_Receive(M_INFO)) {
    const GENERIC_MESSAGE* header = static_cast<const GENERIC_MESSAGE*>(message);
    switch (header->Cmd) {
      case CMD_ID_RESET_POS:
        T_INFO_vSetDefaultSettings(TRUE);
        break;
      case CMD_ID_RUN_SYSTEM:
        s_vRunSystem();
        break;
      case CMD_ID_NEW_DATA:
        if (s_bRunning) s_vNewData(static_cast<const MESSAGE_NEW_DATA*>(message));
        break;
      default:
        break;
    }
    // Releases each message, including those ignored above. The handlers must therefore copy what
    // they need and keep no pointer into it.
    H_MEMORY_vDumpMail(message);
  }
}

void s_vBlinkTick(void) {
  // Steps through 0, 1, 2 and back to 0, one step per tick, so the three frames take three
  // seconds.
  s_nPropIconId = (s_nPropIconId.load() + 1) % 3;
  s_checkTimer();
  s_bBlinkStateOn = s_bBlinkStateOn.load() ? FALSE : TRUE;
  // Signalled after the new frame and phase are stored, so that the redraw it asks for finds them.
  s_signal(SEMA_VIEW_UPDATE);
}

}  // namespace

// ---- Settings and state

void T_INFO_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
  const U32 priority = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  for (const SETTING& setting : s_settings) {
    H_DATABASE_bUpdateEverythingU32(setting.id, setting.value, priority, setting.type, nullptr, DB_NEVER_EXPIRES);
  }
}

BOOLEAN T_INFO_bBlinkState(void) { return s_bBlinkStateOn.load(); }
void T_INFO_vSetAlpha(U32 u32AlphaVector) { s_u8Alpha = T_INFO_u8ConvertAlphaVector(u32AlphaVector); }
// Keeps the low eight bits only: 0x12345678 gives 0x78.
U8 T_INFO_u8ConvertAlphaVector(U32 u32AlphaVector) { return static_cast<U8>(u32AlphaVector & 0xFF); }

DATA_BOXES_OPTION T_INFO_eDataBoxOption(void) { return s_eInfoDataBoxOption.load(); }
int T_INFO_nPropIconId(void) { return s_nPropIconId.load(); }
void T_INFO_vResetPropIconId(void) { s_nPropIconId = 0; }
U32 T_INFO_u32Palette(void) { return s_ePalette.load(); }
BOOLEAN T_INFO_bUseInvertedXTEBoatIcon(void) { return s_bUseInvertedXTEBoatIcon.load(); }
BOOLEAN T_INFO_bChirpLabelOn(void) { return s_bChirpLabelOn.load(); }
U8 T_INFO_u8Alpha(void) { return s_u8Alpha.load(); }
void T_INFO_vStoreDataBoxOption(DATA_BOXES_OPTION eOption) { s_eInfoDataBoxOption = eOption; }

// Values other than 2 and 3 give the white set, including the 0 that T_INFO_vMain uses when "SPAL"
// cannot be fetched.
T_INFO_PALETTE T_INFO_Palette(U32 u32Palette) {
  if (u32Palette == 2) return {{0x2815, 0x7BFF, 0x8C94, 0xFFFF}};  // blue background
  if (u32Palette == 3) return {{0x0000, 0x5AF5, 0x424A, 0xFFFF}};  // black background
  return {{0xFFFF, 0xB5B4, 0x424A, 0x0000}};                       // white background
}

void T_INFO_vApplyPalette(U32 u32Palette) {
  const T_INFO_PALETTE palette = T_INFO_Palette(u32Palette);
  // Entry 128 becomes the fill, 129 the secondary fill, 130 the border and 131 the text colour;
  // the box styles pick their colours by these numbers.
  COLOR_vSetColorTableSection(128, 4, palette.acColors);
  s_bUseInvertedXTEBoatIcon = u32Palette == 2 || u32Palette == 3 ? TRUE : FALSE;
  s_ePalette = u32Palette;
}

// ---- Selection tests

BOOLEAN T_INFO_bFCIDNonZero(FOURCHARID fcid) {
  U32 value = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(fcid, &value, &bValid, nullptr) && bValid && value != 0 ? TRUE : FALSE;
}

BOOLEAN T_INFO_bFCIDIsValidSelection(FOURCHARID fcid) {
  U32 value = 0;
  DB_ATTRIBUTES attributes{};
  if (!H_DATABASE_bFetchU32(fcid, &value, nullptr, &attributes)) return FALSE;
  if (attributes.DataType != D_FCID || value == 0) return FALSE;
  // The chosen item only has to exist. Its validity is not asked, so a readout without valid data
  // still counts as selected.
  return H_DATABASE_bFetch(value, nullptr, nullptr, nullptr);
}

const FOURCHARID* T_INFO_pActiveSelection(void) {
  return T_INFO_bFCIDNonZero(FCID("INIP")) ? fcidSelectionNavigation : fcidSelectionSonar;
}

BOOLEAN T_INFO_bFCIDIsValidBoxSelection(int nBox) {
  // The range test must come before the lookup, since the slot tables have exactly T_INFO_SLOTS
  // entries.
  if (nBox < 0 || nBox >= T_INFO_SLOTS) return FALSE;
  return T_INFO_bFCIDIsValidSelection(T_INFO_pActiveSelection()[nBox]);
}

// ---- The readout menus

const DB_TEXT_TABLE* T_INFO_pSelectReadoutsNames(void) { return s_aSelectReadouts; }

void T_INFO_vUpdateInfoboxChoices(void) {
  const U32 nLang = s_u32Language();
  const MENU_USER_LEVEL level = s_eSubMenuLevel();
  const U32 view = s_u32FetchSetting(FCID("CVEW"), 0);
  const bool n2kView = view >= static_cast<U32>(NMEA2K_GAGUE_VIEW) && view <= static_cast<U32>(NMEA2K_DATA_VIEW);
  if (s_bFirstTime) {
    U_MENU_bRegisterMainSelectorMenu(Digital_Readouts, menu_text::Setup, MENU_READOUTS_OPTION, FCID("SDBO"), 3,
                                     s_aDataBoxChoices, s_aDataBoxValues, M_ADVANCED);
    T_INFO_vStoreDataBoxOption(static_cast<DATA_BOXES_OPTION>(s_u32FetchSetting(FCID("SDBO"), DATA_BOXES_OVERLAY)));
    // The level is worked out afresh because the line above may have changed the option after the
    // local copy was taken.
    s_vRegisterSubMenus(s_eSubMenuLevel());
    s_bFirstTime = false;
  } else {
    if (u32IsN2KSelectReadoutMenuUnregister && n2kView) return;
    // The old items go first: they were registered with the addresses of the choice arrays, which
    // are rewritten in place further down.
    for (const SLOT_SELECTOR& slot : s_slotSelectors) {
      U_MENU_bUnregisterSubMenuItem(slot.navigation ? Select_Nav_Readouts : Select_Readouts, *slot.title);
    }
    s_vRegisterSubMenus(level);
  }
  if (n2kView) {
    // The NMEA 2000 views keep the slot sub-menus empty.
    u32IsN2KSelectReadoutMenuUnregister = TRUE;
    return;
  }
  u32IsN2KSelectReadoutMenuUnregister = FALSE;
  s_u32BCount = vFetchAllBeginningWith('B', aBoxBChoices, aBoxBValues, nLang);
  s_u32QCount = vFetchAllBeginningWith('Q', aBoxQChoices, aBoxQValues, nLang);
  // The merged list: the "Q" list with every "B" entry placed by name; an entry whose place
  // already holds the same value ("Off") is not added twice.
  for (U32 i = 0; i < s_u32QCount; i++) {
    aBoxBplusQChoicesTemp[i] = aBoxQChoices[i];
    aBoxBplusQValuesTemp[i] = aBoxQValues[i];
  }
  s_u32MergedCount = s_u32QCount;
  for (U32 b = 0; b < s_u32BCount && s_u32MergedCount < CHOICES; b++) {
    // With "Q" holding Off and Range and "B" holding Depth, Off and Speed, Depth goes in at 0, the
    // second Off meets the first and is dropped, and Speed goes to the end: Depth, Off, Range,
    // Speed.
    U32 at = 0;
    while (at < s_u32MergedCount && s_s32Compare(aBoxBplusQChoicesTemp[at], aBoxBChoices[b], nLang) < 0) at++;
    if (at < s_u32MergedCount && aBoxBplusQValuesTemp[at] == aBoxBValues[b]) continue;
    for (U32 i = s_u32MergedCount; i > at; i--) {
      aBoxBplusQChoicesTemp[i] = aBoxBplusQChoicesTemp[i - 1];
      aBoxBplusQValuesTemp[i] = aBoxBplusQValuesTemp[i - 1];
    }
    aBoxBplusQChoicesTemp[at] = aBoxBChoices[b];
    aBoxBplusQValuesTemp[at] = aBoxBValues[b];
    s_u32MergedCount++;
  }
  // Runs after both lists are complete, because each registration passes the entry count as it is
  // now; a longer list needs a new registration.
  for (const SLOT_SELECTOR& slot : s_slotSelectors) {
    if (slot.navigation) {
      U_MENU_bRegisterSubMenuSelectorMenu(*slot.title, Select_Nav_Readouts, nullptr, slot.priority, slot.id,
                                          s_u32MergedCount, aBoxBplusQChoicesTemp, aBoxBplusQValuesTemp, M_BASIC);
    } else {
      U_MENU_bRegisterSubMenuSelectorMenu(*slot.title, Select_Readouts, nullptr, slot.priority, slot.id, s_u32BCount,
                                          aBoxBChoices, aBoxBValues, M_BASIC);
    }
  }
}

// ---- The task

void T_INFO_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, __func__, static_cast<long>(syscall(SYS_gettid)));
  // A true result is taken to mean that "TINF" was registered before, and the system is reset
  // because two owners cannot share the mailbox.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TINF"), M_INFO, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error(SOURCE_NAME, __LINE__, "Somebody else registered the Info Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // Comes before the fetches below so that they find a value even when nothing was saved.
  T_INFO_vSetDefaultSettings(FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SLNG"), M_INFO, TRUE, FALSE, FALSE);
  U_FONTS_vSelectFontSet(s_u32Language());
  // The starting values are fetched directly, since s_vDrainMailbox discards data messages until
  // the run message has been handled.
  s_bChirpLabelOn = s_u32FetchSetting(FCID("CCLO"), 0) != 0 ? TRUE : FALSE;
  H_DATABASE_bRegisterForDataWithConditions(FCID("CCLO"), M_INFO, TRUE, FALSE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SDBO"), M_INFO, TRUE, FALSE, FALSE);
  T_INFO_vStoreDataBoxOption(static_cast<DATA_BOXES_OPTION>(s_u32FetchSetting(FCID("SDBO"), DATA_BOXES_OVERLAY)));
  H_DATABASE_bRegisterForDataWithConditions(FCID("SPAL"), M_INFO, TRUE, FALSE, FALSE);
  T_INFO_vApplyPalette(s_u32FetchSetting(FCID("SPAL"), 0));
  H_DATABASE_bUpdateEverythingU32(FCID("ITAW"), 0, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  // Makes the timer selectable: "BTAW" is a choice item named Timer whose value points to the
  // instrument item "ITAW". Its first letter brings it into the "B" list and so into the merged
  // list too.
  H_DATABASE_bUpdateEverythingU32(FCID("BTAW"), FCID("ITAW"), P_NORMAL, D_FCID, Timer, DB_NEVER_EXPIRES);
  // The 0 ends the list for the wait call.
  const SEMA waitList[] = {SEMA_MBOX_INFO, SEMA_INFOBOX_UPDATE, SEMA_TIMER_INFO, 0};
  for (;;) {
    const SEMA fired = L_SEMA_WaitMultiple(waitList);
    if (fired == SEMA_TIMER_INFO) {
      s_vBlinkTick();
    } else if (fired == SEMA_INFOBOX_UPDATE) {
      // Requests that arrive before the run message can be dropped, as s_vRunSystem builds the
      // lists itself.
      if (s_bRunning) T_INFO_vUpdateInfoboxChoices();
    } else if (fired == SEMA_MBOX_INFO) {
      s_vDrainMailbox();
    }
  }
}
