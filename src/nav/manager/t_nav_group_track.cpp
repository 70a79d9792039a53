// The saved-track and recorded-track forms of the data manager.
#include "nav/manager/t_nav_group_track.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/layer_id.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_cursor.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_format.h"
#include "ui/keys/u_keyboard.h"

namespace {

// Builds the edit forms for saved and recorded tracks, checks what the user entered and writes it
// to the store. An opener copies the slot into a static record, fills the row array and the name
// buffer and hands a static window to the generic edit window. The window's update hook turns the
// rows back into the record, and its save hook writes the record to the slot named by the link.
// The forms share s_aRows, s_aName and s_Window, so opening one replaces what another left there.
// Openers and save hooks hold the navigation data lock while they read or write a track slot.
NAV_GROUP_MANAGER& g = g_NavGroup;

NAV_GROUP_TEXT s_txtEditTrack = U_WSTRING_ENGLISH_TEXTS("Edit Track");
NAV_GROUP_TEXT s_txtSaveAsTrack = U_WSTRING_ENGLISH_TEXTS("Save as Track");
NAV_GROUP_TEXT s_txtEditRovelo = U_WSTRING_ENGLISH_TEXTS("Edit Rovelo");
NAV_GROUP_TEXT s_txtName = U_WSTRING_ENGLISH_TEXTS("Name");
NAV_GROUP_TEXT s_txtVisibility = U_WSTRING_ENGLISH_TEXTS("Visibility");
NAV_GROUP_TEXT s_txtStyle = U_WSTRING_ENGLISH_TEXTS("Style");
NAV_GROUP_TEXT s_txtColor = U_WSTRING_ENGLISH_TEXTS("Color");
NAV_GROUP_TEXT s_txtSave = U_WSTRING_ENGLISH_TEXTS("Save");
NAV_GROUP_TEXT s_txtHidden = U_WSTRING_ENGLISH_TEXTS("Hidden");
NAV_GROUP_TEXT s_txtVisible = U_WSTRING_ENGLISH_TEXTS("Visible");
NAV_GROUP_TEXT s_txtCreated = U_WSTRING_ENGLISH_TEXTS("Created");
NAV_GROUP_TEXT s_txtTrackpoints = U_WSTRING_ENGLISH_TEXTS("Trackpoints");
NAV_GROUP_TEXT s_txtRoveloPoints = U_WSTRING_ENGLISH_TEXTS("Rovelo Points");
NAV_GROUP_TEXT s_txtInUse = U_WSTRING_ENGLISH_TEXTS("The selected data is in use and cannot be edited");
NAV_GROUP_TEXT s_txtNewName = U_WSTRING_ENGLISH_TEXTS("You must specify a new name");
NAV_GROUP_TEXT Out_Of_Track_Memory = U_WSTRING_ENGLISH_TEXTS("No more tracks can be saved. Out of track memory.");
// The order is fixed by the records: the row's byte is the visibility flag itself, so entry 0 must
// read hidden and entry 1 visible.
DB_TEXT_TABLE s_aVisibility[2] = {s_txtHidden, s_txtVisible};

// Sixteen key bits with just bit 4 clear; the cursor key is registered on its own with other
// options.
constexpr U32 KEYS_ALL_BUT_CURSOR = 0xFFEF;
// Upper bits of a recorded-track link; the slot goes into the low six bits, so slot 7 becomes
// 0x4C07.
constexpr U16 ROVELO_LINK = 0x4C00;

// The name buffer holds 20 characters of either width and a terminator.
char s_aName[2 * 20 + 4];
// The working records are static because the window keeps pointers into them after the opener has
// returned.
TRACK_INFO s_TrackRecord = {};
TRACK_HEADER s_SaveAsRecord = {};
ROVELO_INFO s_RoveloRecord = {};
// Room for the longest form: five rows and the empty row whose null name ends the list.
EDIT_FIELD s_aRows[6];
POPUP_EDIT_WINDOW s_Window;
char s_aFooterCreated[96], s_aFooterCount[64];
const char* s_apFooter[3] = {s_aFooterCreated, s_aFooterCount, nullptr};
U16 s_u16SaveAsSource = NAV_GROUP_NO_ITEM;

struct LOCK : L_MUTEX_SCOPE {
  LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

void s_vGood(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }
void s_vBad(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }
bool s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
const char* s_tx(const NAV_GROUP_TEXT& t) { return t[nCurrentLanguage()]; }

// Tests the index against both the shown count and the array size before reading. With nothing
// highlighted it yields NAV_GROUP_NO_ITEM, which the slot functions turn down, so the menu actions
// end in the bad click.
U16 s_u16Highlighted(void) {
  if (g.u16HighlightIndex >= g.u16ShowItemsCount || g.u16HighlightIndex >= NAV_GROUP_SHOW_MAX) return NAV_GROUP_NO_ITEM;
  return g.u16ShowItemIDs[g.u16HighlightIndex];
}
// False for a form opened without the manager window, where the current group is
// NAV_GROUP_NO_ITEM; the save hooks then skip rebuilding a directory.
bool s_bShowsDirectory(void) { return NAV_bIsGroupLink(g.u16CurrentGroupID) || NAV_bIsRouteLink(g.u16CurrentGroupID); }

// A stored value as a row's U8 within its table (an unknown value shows entry 0).
U8 s_u8Within(U32 v, U32 u32Count) { return v < u32Count ? static_cast<U8>(v) : 0; }

// The two footers: "Created: date time" and the point count.
void s_vFooters(U32 u32DateTime, U32 u32Count, const NAV_GROUP_TEXT& unit) {
  // T_INFO_vFormatTime fills the time and the date separately, and the footer joins them in the
  // opposite order, date first.
  char sTime[64] = {}, sDate[64] = {};
  T_INFO_vFormatTime(static_cast<time_t>(u32DateTime), TRUE, TRUE, sTime, sDate, nullptr);
  const bool wide = s_bWide();
  std::memset(s_aFooterCreated, 0, sizeof s_aFooterCreated);
  NAV_GROUP_vCopyText(s_aFooterCreated, sizeof s_aFooterCreated, s_tx(s_txtCreated));
  // Literal ASCII has to be widened to match its neighbours: an 8-bit piece inside 16-bit text
  // would shift the byte pairs that follow.
  NAV_GROUP_vAppendAscii(s_aFooterCreated, sizeof s_aFooterCreated, ": ", wide);
  NAV_GROUP_vAppendText(s_aFooterCreated, sizeof s_aFooterCreated, sDate);
  NAV_GROUP_vAppendAscii(s_aFooterCreated, sizeof s_aFooterCreated, " ", wide);
  NAV_GROUP_vAppendText(s_aFooterCreated, sizeof s_aFooterCreated, sTime);
  char count[16];
  std::snprintf(count, sizeof count, "%u ", static_cast<unsigned>(u32Count));
  std::memset(s_aFooterCount, 0, sizeof s_aFooterCount);
  // A count of 123 with the saved-track unit gives "123 Trackpoints"; the blank comes from the
  // number's format, not from the unit text.
  NAV_GROUP_vAppendAscii(s_aFooterCount, sizeof s_aFooterCount, count, wide);
  NAV_GROUP_vAppendText(s_aFooterCount, sizeof s_aFooterCount, s_tx(unit));
}

// The name row: u16Chars positions (8-bit 'C'), or u16Wide positions of 'U' in the 16-bit
// languages.
EDIT_FIELD s_nameRow(U16 u16Chars, U16 u16Wide) {
  // The masks are static because the returned row points at them. Both are refilled on each call,
  // since the last call cut one short: after an 11-character form, the zero at position 11 would
  // otherwise also end the mask of a 19-character form.
  static char s_aMaskC[24], s_aMaskU[24];
  std::memset(s_aMaskC, 'C', sizeof s_aMaskC - 1);
  std::memset(s_aMaskU, 'U', sizeof s_aMaskU - 1);
  const bool wide = s_bWide();
  const U16 n = wide ? u16Wide : u16Chars;
  char* mask = wide ? s_aMaskU : s_aMaskC;
  // n has to stay below the 24 bytes of the mask; the callers pass at most 19.
  mask[n] = 0;
  return EDIT_FIELD{s_txtName, 0, wide ? EDIT_TYPE_CHAR_U : EDIT_TYPE_CHAR, n, s_aName, mask, 0, FALSE,
                    nullptr,   nullptr, 0, FALSE};
}

// The name field of a record into the row's buffer, cut to the row's positions.
void s_vNameIntoRow(const char* pField, U32 u32Field, U16 u16Chars) {
  std::memset(s_aName, 0, sizeof s_aName);
  // u16Chars counts characters, so the 16-bit form doubles it: 19 positions are 19 bytes, 9 wide
  // positions are 18 bytes.
  const U32 bytes = (s_bWide() ? 2u : 1u) * u16Chars;
  // The size passed leaves room for a terminator of the right width: 19 + 1 or 18 + 2, both 20
  // bytes. The source length is also held to the field, so a short field is not read past its end.
  NAV_GROUP_vCopyName(s_aName, bytes + (s_bWide() ? 2 : 1), pField, u32Field < bytes ? u32Field : bytes);
}

EDIT_FIELD s_saveRow(void) {
  return EDIT_FIELD{s_txtSave, -1, EDIT_TYPE_SAVE, 1, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
}

void s_vOpen(DB_TEXT_TABLE title, S32 s32Width, S32 s32Height, const char** ppFooter, void* pRecord,
             BOOLEAN (*pUpdate)(POPUP_EDIT_WINDOW*), void (*pSave)(void*, U32), U32 u32Link) {
  // Clearing the window first drops hooks left by an earlier form, such as the destroy function
  // set for a stand-alone one. Callers that need an extra hook must therefore set it after this
  // function.
  s_Window = POPUP_EDIT_WINDOW{};
  s_Window.window.strTitle = title;
  const S32 o = static_cast<S32>(T_INFO_u32XOrigin());
  // Centres the form in the area to the right of the origin. With origin 0 and a 420 by 388 form
  // the anchor is (302, 106); with origin 100 the x becomes 100 + 504 / 2 = 352.
  s_Window.window.ptAnchor = POINT{o + (1024 - s32Width - o) / 2, (600 - s32Height) / 2};
  s_Window.window.nWidth = s32Width;
  s_Window.window.nHeight = s32Height;
  s_Window.window.ppStrFooter = ppFooter;
  s_Window.pEditFields = s_aRows;
  s_Window.pUpdateDataFunc = pUpdate;
  s_Window.pSaveFunc = pSave;
  s_Window.pData = pRecord;
  // The form remembers its item as a link, not a slot; the save-as check reads the source track
  // back from here.
  s_Window.u32Index = u32Link;
  T_NAV_GROUP_vOpenEditWindow(&s_Window);
}

// The row's text into a name field, trailing blanks removed (never the first character).
void s_vRowIntoField(char* pField, U32 u32Field) {
  const bool wide = s_bWide();
  // The field is zeroed to its full length before the text goes in, so the bytes behind a short
  // name are defined and whole fields can be compared with memcmp.
  std::memset(pField, 0, u32Field);
  NAV_GROUP_vTextToField(pField, u32Field, s_aName, sizeof s_aName, wide);
  NAV_GROUP_vTrimTrailingBlanks(pField, u32Field, wide);
}

// Rows that pick from a list hold their choice in the first byte of the value buffer; a row
// without a buffer, such as Save, reads as 0.
U8 s_u8Row(POPUP_EDIT_WINDOW* w, U32 i) {
  const EDIT_FIELD& f = w->pEditFields[i];
  return f.value_string != nullptr ? static_cast<U8>(f.value_string[0]) : 0;
}

// The store's free saved-track slot exists.
bool s_bTrackSlotFree(void) {
  // A point count of 0 marks a slot as free. A slot whose header cannot be had is passed over, not
  // counted as free.
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) {
    const TRACK_HEADER* h = T_NAV_pGetTrackHeader(i);
    if (h != nullptr && h->u16Count == 0) return true;
  }
  return false;
}

}  // namespace

// Accepts a track link just when its unit bits (mask 0x17C0) equal this unit's, then takes the
// slot from the low six bits. With unit bits 0x0040, link 0x8045 gives slot 5. Six bits reach 63,
// so the range check turns away 50 to 63.
U16 T_NAV_GROUP_u16OwnTrackSlot(U16 u16Link) {
  if (!NAV_bIsTrackLink(u16Link) || (u16Link & 0x17C0) != T_NAV_GROUP_DATA_u16Getu7UnitID()) return NAV_GROUP_NO_ITEM;
  const U16 slot = u16Link & 0x3F;
  return slot < NAV_MAX_TRACKS ? slot : NAV_GROUP_NO_ITEM;
}

// The kind is tested with mask 0xCE00 and the slot is taken from the low six bits: 0x4C07 gives 7,
// while 0x4C3F gives 63, which is out of range and refused.
U16 T_NAV_GROUP_u16RoveloSlot(U16 u16Link) {
  if ((u16Link & 0xCE00) != ROVELO_LINK) return NAV_GROUP_NO_ITEM;
  const U16 slot = u16Link & 0x3F;
  return slot < NAV_MAX_ROVELOS ? slot : NAV_GROUP_NO_ITEM;
}

// Relies on the row order of the edit-track form: row 2 is the style, row 3 the colour. Styles 1
// to 3 leave the colour row active; 0 and values above 3 make it inactive. The name checks stop it
// on a shorter form, whose list ends with a nameless row.
void T_NAV_GROUP_vEditTrackStyleChange(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pEditFields == nullptr || pWindow->pEditFields[2].name == nullptr ||
      pWindow->pEditFields[3].name == nullptr)
    return;
  const U8 style = s_u8Row(pWindow, 2);
  pWindow->pEditFields[3].bInactive = (style < 1 || style > 3) ? TRUE : FALSE;
}

// Counterpart for recorded tracks: both of their styles are drawn in a colour, so the row is
// switched back on whatever the style.
void T_NAV_GROUP_vEditRoveloStyleChange(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pEditFields == nullptr || pWindow->pEditFields[3].name == nullptr) return;
  pWindow->pEditFields[3].bInactive = FALSE;
}

// ---------------------------------------------------------------- editing a saved track
BOOLEAN T_NAV_GROUP_bEditTrackLink(U16 u16Link) {
  // The lock is held from the slot check to the end, so the header pointer and the visibility,
  // style and colour read after it belong to the same track. A slot with no points counts as empty
  // and is refused like a foreign link.
  LOCK lock;
  const U16 slot = T_NAV_GROUP_u16OwnTrackSlot(u16Link);
  const TRACK_HEADER* h = slot == NAV_GROUP_NO_ITEM ? nullptr : T_NAV_pGetTrackHeader(slot);
  if (h == nullptr || h->u16Count == 0) {
    s_vBad();
    return FALSE;
  }
  s_TrackRecord = TRACK_INFO{};
  // The form works on a copy; the stored track stays as it is until the save hook runs.
  s_TrackRecord.trackHeader = *h;
  s_TrackRecord.u8TrackVisible = T_NAV_bGetTrackVisibility(slot) ? 1 : 0;
  // Limits the style to 0..3 and the colour to 0..15, so a stored value of 200 shows as entry 0
  // instead of indexing past its table.
  s_TrackRecord.u8TrackStyle = s_u8Within(T_NAV_nGetTrackStyle(slot), 4);
  s_TrackRecord.u8TrackColor = s_u8Within(T_NAV_nGetTrackColor(slot), 16);
  s_aRows[0] = s_nameRow(19, 9);
  // Takes the position count from the row just built, so text and mask agree on 19 or 9
  // characters.
  s_vNameIntoRow(h->sName, sizeof h->sName, s_aRows[0].string_len);
  // The row edits the record's byte in place; there is no separate buffer for visibility, style or
  // colour.
  s_aRows[1] = EDIT_FIELD{s_txtVisibility, -1, EDIT_TYPE_STRING_LIST, 1,
                          reinterpret_cast<char*>(&s_TrackRecord.u8TrackVisible), nullptr, 0, FALSE, nullptr,
                          s_aVisibility, 2, FALSE};
  s_aRows[2] = EDIT_FIELD{s_txtStyle, -1, EDIT_TYPE_TRACKSTYLE, 1, reinterpret_cast<char*>(&s_TrackRecord.u8TrackStyle),
                          nullptr, 0, FALSE, T_NAV_GROUP_vEditTrackStyleChange, nullptr, 0, FALSE};
  s_aRows[3] = EDIT_FIELD{s_txtColor, -1, EDIT_TYPE_COLOR, 1, reinterpret_cast<char*>(&s_TrackRecord.u8TrackColor),
                          nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
  s_aRows[4] = s_saveRow();
  s_aRows[5] = EDIT_FIELD{};
  s_vFooters(h->u32DateTime, h->u16Count, s_txtTrackpoints);
  s_vOpen(s_txtEditTrack, 420, 388, s_apFooter, &s_TrackRecord, T_NAV_GROUP_bUpdateEditDataTrack, T_NAV_GROUP_vSaveTrack,
          u16Link);
  // Sets the colour row to suit the style just loaded, since the hook is otherwise tied to a
  // change of the style row. It has to follow s_vOpen, which clears the window and then sets its
  // rows.
  T_NAV_GROUP_vEditTrackStyleChange(&s_Window);
  return TRUE;
}

void T_NAV_GROUP_vEditTrack(U32) { T_NAV_GROUP_bEditTrackLink(s_u16Highlighted()); }

// Reads the rows back into the record and limits the list values once more. The name is accepted
// as typed, so the form is refused just for a missing window or record.
BOOLEAN T_NAV_GROUP_bUpdateEditDataTrack(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pData == nullptr) return FALSE;
  auto* rec = static_cast<TRACK_INFO*>(pWindow->pData);
  s_vRowIntoField(rec->trackHeader.sName, sizeof rec->trackHeader.sName);
  rec->u8TrackVisible = s_u8Within(s_u8Row(pWindow, 1), 2);
  rec->u8TrackStyle = s_u8Within(s_u8Row(pWindow, 2), 4);
  rec->u8TrackColor = s_u8Within(s_u8Row(pWindow, 3), 16);
  return TRUE;
}

// Works the slot out again under the lock, because the track may have gone while the form was
// open. In that case nothing is written, but the manager still returns to its list.
void T_NAV_GROUP_vSaveTrack(void* pRecord, U32 u32Link) {
  const auto* rec = static_cast<const TRACK_INFO*>(pRecord);
  if (rec == nullptr) return;
  LOCK lock;
  const U16 slot = T_NAV_GROUP_u16OwnTrackSlot(static_cast<U16>(u32Link));
  const TRACK_HEADER* h = slot == NAV_GROUP_NO_ITEM ? nullptr : T_NAV_pGetTrackHeader(slot);
  if (h != nullptr) {
    // Each property is written just when it differs, so saving an untouched form makes no store
    // changes. The name comparison covers the whole field, including the zeros behind the text.
    if (std::memcmp(h->sName, rec->trackHeader.sName, sizeof h->sName) != 0) T_NAV_vRenameTrack(slot, rec->trackHeader.sName);
    // Both sides are reduced to TRUE or FALSE before they are compared, so another non-zero value
    // does not look like a change.
    const BOOLEAN visible = rec->u8TrackVisible ? TRUE : FALSE;
    if ((T_NAV_bGetTrackVisibility(slot) ? TRUE : FALSE) != visible) T_NAV_vSetTrackVisibility(slot, visible);
    if (T_NAV_nGetTrackStyle(slot) != rec->u8TrackStyle) T_NAV_bSetTrackStyle(slot, rec->u8TrackStyle);
    if (T_NAV_nGetTrackColor(slot) != rec->u8TrackColor) T_NAV_bSetTrackColor(slot, rec->u8TrackColor);
  }
  if (s_bShowsDirectory()) T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, static_cast<U16>(u32Link));
  g.InputState = STATE_ITEM_LIST;
  T_NAV_vActivateUpdateHideStatus();
}

// ---------------------------------------------------------------- save as
BOOLEAN T_NAV_GROUP_bSaveAsTrackLink(U16 u16Link) {
  // Makes the same checks as the edit form, but offers the name alone: one row, Save, and no
  // footer. Appearance is copied from the source when the track is stored.
  LOCK lock;
  const U16 slot = T_NAV_GROUP_u16OwnTrackSlot(u16Link);
  const TRACK_HEADER* h = slot == NAV_GROUP_NO_ITEM ? nullptr : T_NAV_pGetTrackHeader(slot);
  if (h == nullptr || h->u16Count == 0) {
    s_vBad();
    return FALSE;
  }
  s_u16SaveAsSource = u16Link;
  s_SaveAsRecord = *h;
  s_aRows[0] = s_nameRow(19, 9);
  s_vNameIntoRow(h->sName, sizeof h->sName, s_aRows[0].string_len);
  s_aRows[1] = s_saveRow();
  s_aRows[2] = EDIT_FIELD{};
  s_vOpen(s_txtSaveAsTrack, 420, 148, nullptr, &s_SaveAsRecord, T_NAV_GROUP_bUpdateEditDataSaveAsTrack,
          T_NAV_GROUP_vDoSaveAsTrack, u16Link);
  return TRUE;
}

void T_NAV_GROUP_vSaveAsTrack(U32) { T_NAV_GROUP_bSaveAsTrackLink(s_u16Highlighted()); }

// Tests in order: a valid source, a changed name, a free slot. The record gets the new name after
// the last test, so a refusal leaves it as it was.
BOOLEAN T_NAV_GROUP_bUpdateEditDataSaveAsTrack(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pData == nullptr) return FALSE;
  // A form on anything but this unit's saved track is refused without a message.
  const U16 slot = T_NAV_GROUP_u16OwnTrackSlot(static_cast<U16>(pWindow->u32Index));
  const TRACK_HEADER* src = slot == NAV_GROUP_NO_ITEM ? nullptr : T_NAV_pGetTrackHeader(slot);
  if (src == nullptr || src->u16Count == 0) return FALSE;
  auto* rec = static_cast<TRACK_HEADER*>(pWindow->pData);
  char name[sizeof rec->sName];
  // Built in a local field so that it can be compared with the source before the record is
  // touched.
  s_vRowIntoField(name, sizeof name);
  if (std::memcmp(name, src->sName, sizeof name) == 0) {
    T_NAV_vSetNavUIError(s_txtNewName);
    return FALSE;
  }
  // All 50 slots in use: refused here, so the form stays (the add would store nothing).
  if (!s_bTrackSlotFree()) {
    T_NAV_vSetNavUIError(Out_Of_Track_Memory);
    s_vBad();
    return FALSE;
  }
  std::memcpy(rec->sName, name, sizeof rec->sName);
  return TRUE;
}

// Stores a copy of the source track under the new name, gives it the source's appearance and links
// it into the shown group. The whole record is copied to a heap buffer taken before the lock;
// without that buffer nothing is stored.
void T_NAV_GROUP_vDoSaveAsTrack(void* pRecord, U32 u32Link) {
  const auto* rec = static_cast<const TRACK_HEADER*>(pRecord);
  if (rec == nullptr) return;
  const U16 src = T_NAV_GROUP_u16OwnTrackSlot(static_cast<U16>(u32Link));
  if (src == NAV_GROUP_NO_ITEM) return;
  auto* copy = static_cast<TRACK*>(NAV_SEAM(H_MEMORY_pvMallocNoWait)(TRACK_RECORD_BYTES));
  if (copy == nullptr) {
    log_me("T_NAV_GROUP_vDoSaveAsTrack: no buffer for the track copy\n");
    return;
  }
  {
    LOCK lock;
    // The loaded record is copied before the name is changed, so the source in the load buffer
    // keeps its own name.
    const TRACK* loaded = T_NAV_NVRAM_pLoadTrack(static_cast<S32>(src));
    // 0xFFFF means nothing was added; it stands both for a source that could not be read and for a
    // failed add.
    U16 added = 0xFFFF;
    // A source whose record cannot be read loads empty: copying it would add an empty track
    // and link it into the shown group.
    if (loaded == nullptr || loaded->sHeader.u16Count == 0) {
      log_me("T_NAV_GROUP_vDoSaveAsTrack: track %u could not be read; nothing copied\n", static_cast<unsigned>(src));
    } else {
      std::memcpy(copy, loaded, TRACK_RECORD_BYTES);
      std::memset(copy->sHeader.sName, 0, sizeof copy->sHeader.sName);
      std::memcpy(copy->sHeader.sName, rec->sName, sizeof copy->sHeader.sName);
      // Two zero bytes behind the field end the name in either width, even when it fills the field
      // completely.
      char name[sizeof rec->sName + 2] = {};
      std::memcpy(name, rec->sName, sizeof rec->sName);
      added = T_NAV_nAddTrack(copy, copy->sHeader.u32DateTime, name, FALSE);
    }
    // Pairs with the load above and runs on the failure path too.
    T_NAV_NVRAM_vReleaseTrack();
    if (added != 0xFFFF && added < NAV_MAX_TRACKS) {
      // Builds the link the slot functions can take apart again: unit bits 0x0040 and slot 12 give
      // 0x804C.
      const U16 link = static_cast<U16>(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | added);
      // Visibility, style and colour are kept per slot beside the track record, so copying the
      // record does not bring them along.
      T_NAV_vSetTrackVisibility(added, T_NAV_bGetTrackVisibility(src));
      T_NAV_bSetTrackStyle(added, T_NAV_nGetTrackStyle(src));
      T_NAV_bSetTrackColor(added, T_NAV_nGetTrackColor(src));
      // A new track is linked into a shown group, but not into a shown route, which passes just
      // the directory test below.
      if (NAV_bIsGroupLink(g.u16CurrentGroupID)) T_NAV_GROUP_DATA_bAddLink(g.u16CurrentGroupID, link);
      if (s_bShowsDirectory()) T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, static_cast<U16>(u32Link));
      g.InputState = STATE_ITEM_LIST;
      T_NAV_vActivateUpdateHideStatus();
    }
  }
  // Reached whether or not the track was added, so the buffer is returned on each path that got
  // one.
  NAV_SEAM(H_MEMORY_vFree)(copy);
}

// ---------------------------------------------------------------- recorded tracks
namespace {

// Fills the form on recorded-track slot u16Slot (its header read).
void s_vOpenRovelo(U16 u16Slot) {
  // Expects the caller to hold the lock and to have checked the slot's range. Without a header the
  // record stays zeroed, and the form opens with an empty name and a count of 0.
  const ROVELO_HEADER* h = T_NAV_pGetRoveloHeader(u16Slot);
  s_RoveloRecord = ROVELO_INFO{};
  if (h != nullptr) s_RoveloRecord.RoveloHeader = *h;
  s_RoveloRecord.u8RoveloVisible = T_NAV_bGetRoveloVisibility(u16Slot) ? 1 : 0;
  // Recorded tracks have tables of their own: 2 styles and 17 colours, against 4 and 16 for saved
  // tracks.
  s_RoveloRecord.u8RoveloStyle = s_u8Within(T_NAV_nGetRoveloStyle(u16Slot), 2);
  s_RoveloRecord.u8RoveloColor = s_u8Within(T_NAV_nGetRoveloColor(u16Slot), 17);
  s_aRows[0] = s_nameRow(11, 5);
  s_vNameIntoRow(s_RoveloRecord.RoveloHeader.sName, sizeof s_RoveloRecord.RoveloHeader.sName, s_aRows[0].string_len);
  s_aRows[1] = EDIT_FIELD{s_txtVisibility, -1, EDIT_TYPE_STRING_LIST, 1,
                          reinterpret_cast<char*>(&s_RoveloRecord.u8RoveloVisible), nullptr, 0, FALSE, nullptr,
                          s_aVisibility, 2, FALSE};
  s_aRows[2] = EDIT_FIELD{s_txtStyle, -1, EDIT_TYPE_ROVELOSTYLE, 1, reinterpret_cast<char*>(&s_RoveloRecord.u8RoveloStyle),
                          nullptr, 0, FALSE, T_NAV_GROUP_vEditRoveloStyleChange, nullptr, 0, FALSE};
  s_aRows[3] = EDIT_FIELD{s_txtColor, -1, EDIT_TYPE_ROVELOCOLOR, 1, reinterpret_cast<char*>(&s_RoveloRecord.u8RoveloColor),
                          nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
  s_aRows[4] = s_saveRow();
  s_aRows[5] = EDIT_FIELD{};
  s_vFooters(s_RoveloRecord.RoveloHeader.u32DateTime, s_RoveloRecord.RoveloHeader.nCount, s_txtRoveloPoints);
  // The link is rebuilt from the slot, so a form opened by slot number and one opened by link are
  // saved the same way.
  s_vOpen(s_txtEditRovelo, 410, 388, s_apFooter, &s_RoveloRecord, T_NAV_GROUP_bUpdateEditDataRovelo,
          T_NAV_GROUP_vSaveRovelo, static_cast<U32>(ROVELO_LINK | u16Slot));
}

}  // namespace

// Refuses in two steps, a wrong link with the click alone and a track in use with a note as well.
// Unlike the saved-track openers it gives the good click itself.
BOOLEAN T_NAV_GROUP_bEditRoveloLink(U16 u16Link) {
  LOCK lock;
  const U16 slot = T_NAV_GROUP_u16RoveloSlot(u16Link);
  if (slot == NAV_GROUP_NO_ITEM) {
    s_vBad();
    return FALSE;
  }
  if (T_NAV_VECTRO_bIsRoveloUnderNavigation(slot)) {
    T_NAV_vSetNavUINote(s_txtInUse, nullptr, FALSE);
    s_vBad();
    return FALSE;
  }
  s_vOpenRovelo(slot);
  s_vGood();
  return TRUE;
}

void T_NAV_GROUP_vEditRovelo(U32) { T_NAV_GROUP_bEditRoveloLink(s_u16Highlighted()); }

void T_NAV_GROUP_vEditSelectedRovelo_Setup(U32 u32Rovelo, BOOLEAN bOverForm) {
  // Slot numbers out of range are turned into NAV_GROUP_NO_ITEM before the cast to 16 bits could
  // fold them onto a valid slot.
  const U16 slot = u32Rovelo < NAV_MAX_ROVELOS ? static_cast<U16>(u32Rovelo) : NAV_GROUP_NO_ITEM;
  {
    LOCK lock;
    if (slot == NAV_GROUP_NO_ITEM) {
      // Nothing to edit: an empty form is never opened.
      s_vBad();
      return;
    }
    s_vOpenRovelo(slot);
    // Over an open form the keys, the layer and the current group belong to that form and are left
    // alone.
    if (bOverForm) return;
    // With no current group, saving does not try to enter a directory that is not on screen.
    g.u16CurrentGroupID = NAV_GROUP_NO_ITEM;
    s_Window.window.pDestoryFunc = T_NAV_GROUP_vExitDialog;
  }
  // Called after the scope has ended, so the lock taken above is given back before keys and layer
  // are registered.
  T_NAV_GROUP_vStandAloneRoveloWindow();
}

// Takes two key sets as a dialog box, the cursor key with its own options, and then the layer that
// draws the popup. The lock is taken after that, for the manager's state.
void T_NAV_GROUP_vStandAloneRoveloWindow(void) {
  NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEYS_ALL_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                     REGISTER_DIALOG_BOX);
  NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  T_NAV_GROUP_vNameDrawLocks();
  NAV_SEAM(U_VIEW_bRegisterLayer)(T_NAV_GROUP_vRoveloSettingsRender, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE,
                                  nullptr, nullptr, nullptr);
  LOCK lock;
  g.InputState = STATE_ITEM_LIST;
  g.GroupMgrMode = MODE_ROVELO_SETTINGS;
  s_vGood();
}

// Same pattern as the saved-track check, with the limits of the recorded-track tables: 2
// visibilities, 2 styles, 17 colours.
BOOLEAN T_NAV_GROUP_bUpdateEditDataRovelo(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pData == nullptr) return FALSE;
  auto* rec = static_cast<ROVELO_INFO*>(pWindow->pData);
  s_vRowIntoField(rec->RoveloHeader.sName, sizeof rec->RoveloHeader.sName);
  rec->u8RoveloVisible = s_u8Within(s_u8Row(pWindow, 1), 2);
  rec->u8RoveloStyle = s_u8Within(s_u8Row(pWindow, 2), 2);
  rec->u8RoveloColor = s_u8Within(s_u8Row(pWindow, 3), 17);
  return TRUE;
}

// Writes each property without comparing it first, then stores the slot. An invalid link skips the
// writing, but the manager still goes back to its list.
void T_NAV_GROUP_vSaveRovelo(void* pRecord, U32 u32Link) {
  const auto* rec = static_cast<const ROVELO_INFO*>(pRecord);
  if (rec == nullptr) return;
  LOCK lock;
  const U16 slot = T_NAV_GROUP_u16RoveloSlot(static_cast<U16>(u32Link));
  if (slot != NAV_GROUP_NO_ITEM) {
    char name[sizeof rec->RoveloHeader.sName + 2] = {};
    std::memcpy(name, rec->RoveloHeader.sName, sizeof rec->RoveloHeader.sName);
    T_NAV_vRenameRovelo(slot, name);
    T_NAV_vSetRoveloVisibility(slot, rec->u8RoveloVisible ? TRUE : FALSE);
    T_NAV_bSetRoveloStyle(slot, rec->u8RoveloStyle);
    T_NAV_bSetRoveloColor(slot, rec->u8RoveloColor);
    // Fetched and written out after the setters, so the stored copy holds the new values.
    const ROVELO* r = T_NAV_pGetRovelo(slot);
    if (r != nullptr) T_NAV_NVRAM_vSaveRovelo(r, slot, FALSE);
    // A recorded track that was just hidden must not stay selected under the cursor; 0xFFFF clears
    // that selection.
    if (!rec->u8RoveloVisible && T_NAV_nCursorRovelo() == slot) T_NAV_vUpdateCursorRovelo(0xFFFF);
  }
  if (s_bShowsDirectory()) T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, static_cast<U16>(u32Link));
  g.InputState = STATE_ITEM_LIST;
  T_NAV_vActivateUpdateHideStatus();
}

// Draws under the lock, so the popup cannot be replaced between the checks and the call by code
// that also takes it.
void T_NAV_GROUP_vRoveloSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  LOCK lock;
  if (g.pPopupWindow != nullptr && g.pPopupWindow->bActive && g.pPopupWindow->pDrawFunc != nullptr)
    g.pPopupWindow->pDrawFunc(g.pPopupWindow, pBitmap);
}
