// Card exchange of navigation data: the exports (all data, or a selection through the selection
// space), the import of a card into the import buffer and its merge into the unit, and the
// track look-up on the card (see t_nav_data.h).
//
// An export writes every file under its name with "~" appended, forced to the card; only when
// all are written does it rename each over its old name and delete the entries the new set does
// not hold, so a failed or killed export never loses the last good copy. The import and the
// card task look only at names ending ".YT", ".YWR" and ".YIT" and so never see a "~" file.
#include "nav/store/t_nav_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "board/host/hostfs.h"
#include "unit/cards/t_mmc.h"
#include "board/util/u_file.h"
#include "core/store/fs_utils.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "gfx/text/g_truetype.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "nav/nav_seams.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_group_index.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/store/t_nav_twr_space.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/dialog/u_dialog.h"
#include "ui/keys/u_keyboard.h"
#include "gfx/text/u_wstring.h"

namespace {

// One text per language, indexed by the language number. Entry 0 is the one s_pcText falls back
// on, so it must be filled.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Export_Fail = U_WSTRING_ENGLISH_TEXTS("Export to MMC/SD card failed.");
TABLE Export_Success = U_WSTRING_ENGLISH_TEXTS("Nav data successfully exported to MMC/SD card.");
TABLE Load_data_confirm = U_WSTRING_ENGLISH_TEXTS("Upload Nav Data from SD card?");
TABLE Chartplotter_saving = U_WSTRING_ENGLISH_TEXTS("Saving tracks, waypoints and routes to MMC/SD card. Please wait.");
TABLE Loading_Data3 =
    U_WSTRING_ENGLISH_TEXTS("Loading tracks, waypoints and routes from MMC/SD card.  Please wait...");
TABLE No_new_nav_data_found = U_WSTRING_ENGLISH_TEXTS("No new nav data found.");
TABLE Loaded_tracks = U_WSTRING_ENGLISH_TEXTS("Loaded # tracks.");
TABLE Loaded_Trk_Waypt_Rte_Grp_Rovelo =
    U_WSTRING_ENGLISH_TEXTS("Loaded # tracks, # waypoints, # routes, # groups and # rovelos");
TABLE Loaded_Trk_Waypt_Rte_Rovelo = U_WSTRING_ENGLISH_TEXTS("Loaded # tracks, # waypoints, # routes and # rovelos.");
TABLE Loaded_tracks_waypoints_routes_and_groups =
    U_WSTRING_ENGLISH_TEXTS("Loaded # tracks, # waypoints # routes and # groups.");
TABLE Loaded_tracks_waypoints_and_routes = U_WSTRING_ENGLISH_TEXTS("Loaded # tracks, # waypoints and # routes.");
TABLE Loaded_not_enough_memory = U_WSTRING_ENGLISH_TEXTS("Not enough memory to load all nav data.");

const char* const kFolder = "TOLVIN";
const char* const kSlotFile = "DATA.YWR";
const char* const kRoveloFile = "DATA.YIT";
// The most characters a result note may have before it is widened to two bytes each; the buffer in
// s_vResultNote is sized from it.
constexpr U32 kNoteMax = 255;
// Groups in groups are copied and merged by recursion: a card's tree (or a unit's) nested deeper
// than this is cut there, so the task's stack holds.
constexpr U32 kMaxNesting = 256;

const char* s_pcText(DB_TEXT_TABLE t) {
  // A language number outside the table, or a language without a text of its own, gets entry 0, so
  // callers need no null check.
  const int language = nCurrentLanguage();
  const char* p = language >= 0 && language < static_cast<int>(DB_LANGUAGE_COUNT) ? t[language] : nullptr;
  return p != nullptr ? p : t[0];
}

// ---------------------------------------------------------------- neighbours
void s_vNote(DB_TEXT_TABLE pText) { T_NAV_vSetNavUINote(pText, nullptr, FALSE); }
void s_vConfirm(const char* pcStatement, void (*pfnNo)(void), void (*pfnYes)(void), BOOLEAN bLeft, U32 u32Timer) {
  NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(pcStatement, pfnNo, pfnYes, bLeft, u32Timer);
}
void s_vDrawMessage(BITMAP* pBitmap, DB_TEXT_TABLE pText, JUSTIFICATION eText) {
  const FONT_DEF* font = U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  U_DIALOG_vDrawDialog(pBitmap, s_pcText(pText), font, nullptr, nullptr, eText, JUSTIFICATION_CENTER);
}
// The saving or loading message layer (TRUE: loading), registered and removed.
void s_vShowMessageLayer(BOOLEAN bLoading) {
  // Both messages share one layer number, so s_vRemoveMessageLayer serves the export and the
  // import alike, and the two cannot be up side by side.
  NAV_SEAM(U_VIEW_bRegisterLayer)(bLoading ? T_NAV_DATA_vDrawLoadingMessage : T_NAV_DATA_vDrawSavingMessage,
                                  NAV_DATA_LOAD_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
}
void s_vRemoveMessageLayer(void) { NAV_SEAM(U_VIEW_bUnRegisterLayer)(NAV_DATA_LOAD_MESSAGE_LAYER); }
void s_vViewUpdate(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE); }
// All keys taken for the navigation task during an import, and given back.
void s_vTakeKeys(void) {
  // The two masks do not overlap: 0xFFEF leaves out bit 0x10, which the second call registers by
  // itself with other flags and as a cursor key.
  NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, 0x10, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
}
void s_vGiveKeysBack(void) { NAV_SEAM(U_KEYBOARD_bUnregisterKeys)(M_NAV, 0xFFFE); }
void s_vSleep(U32 ms) { NAV_SEAM(L_CLOCK_Sleep)(ms); }
void s_vYield(void) { NAV_SEAM(L_CLOCK_Sleep)(0); }
// The card folder to write ("/mnt/mmc<n>/TOLVIN", freed by the caller) and the card's root.
char* s_pcMakeDirectory(void) {
  char folder[] = "TOLVIN";
  char* list[] = {folder, nullptr};
  return NAV_SEAM(T_MMC_pcDeviceMakeDirectory)(list, nullptr);
}
char* s_pcDeviceRoot(int nDeviceID) { return NAV_SEAM(U_FILE_psCreateDeviceName)("mmc", nDeviceID); }


// Holds RES_NAV_DATA for a scope, so that early returns release it too. Copying is ruled out
// because a copy would unlock a second time.
struct Lock {
  Lock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~Lock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

// A path block of the board layer, freed with H_MEMORY_vFree.
std::string s_takePath(char* p) {
  // Takes over the block: it is copied, then freed, and must not be used by the caller afterwards.
  // Null gives an empty string, which s_vExport treats as no card. Trailing slashes go, so
  // "/mnt/mmc1/" becomes "/mnt/mmc1", while a lone "/" stays.
  if (p == nullptr) return "";
  std::string s = p;
  H_MEMORY_vFree(p);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool s_bEndsWith(const std::string& name, const char* ext) { return U_FILE_bCheckExtension(name.c_str(), ext) != FALSE; }

// The bare names of the regular files of a folder (at most 4,096; folders are passed over).
std::vector<std::string> s_files(const std::string& folder) {
  // A folder that cannot be opened gives an empty list, the same as an empty folder; callers that
  // must tell the two apart check the folder's attributes first.
  std::vector<std::string> names;
  TOLVIN_DIR* dir = FS_OpenDir(folder.c_str());
  if (dir == nullptr) return names;
  while (TOLVIN_DIRENT* e = FS_ReadDir(dir)) {
    if (e->attr == FS_ATTR_DIRECTORY || names.size() >= 4096) continue;
    char name[FS_NAME_SIZE];
    FS_DirEnt2Name(e, name);
    names.emplace_back(name);
  }
  FS_CloseDir(dir);
  // Sorting makes the order independent of the card's directory. For the names an export writes,
  // the import thus reads "000.YT" and the other tracks first, then "DATA.YIT", then "DATA.YWR".
  std::sort(names.begin(), names.end());
  return names;
}

// A link a body chain continues with: a group slot, or 0xCFFF (slot 2999, the root's
// not-shared chain).
bool s_bChainLink(U16 link) { return link == NAV_LINK_SHARE_LOCK || NAV_bIsGroupLink(link); }

// ---------------------------------------------------------------- export
// One exchange file written under "<name>~" and forced to the card.
class CardFile {
 public:
  // The old file under the final name stays untouched until Place. Opening with "wb" also empties
  // a "~" file left by an export that was cut off.
  CardFile(const std::string& folder, const std::string& name) : m_final(folder + "/" + name), m_temp(m_final + "~") {
    m_file = HOSTFS_fopen(m_temp.c_str(), "wb");
  }
  // Any early return of an export destroys its CardFile objects, and that alone removes the "~"
  // files already written; no error path has to clean up.
  ~CardFile() { Abandon(); }
  bool IsOpen() const { return m_file != nullptr; }
  // A short write is remembered: every later Write returns false, and Close then removes the file,
  // even if a caller overlooked the first failure.
  bool Write(const U8* p, size_t n) {
    if (m_file == nullptr) return false;
    if (std::fwrite(p, 1, n, m_file) != n) m_bFailed = true;
    return !m_bFailed;
  }
  // Closes it; FALSE (and the file removed) when anything failed.
  bool Close() {
    if (m_file == nullptr) return false;
    // The order counts: fflush hands the buffered bytes to the system, fsync forces them to the
    // card, and fclose comes last because it ends the descriptor fsync needs.
    bool ok = !m_bFailed && std::fflush(m_file) == 0;
    const int fd = fileno(m_file);
    if (ok && fd >= 0) ::fsync(fd);
    // fclose stands on the left of the && so that the file is closed even when an earlier step has
    // failed. Its own result counts as well, since closing can report a late write error.
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    if (!ok) {
      FS_Remove(m_temp.c_str());
      return false;
    }
    m_bClosed = true;
    return true;
  }
  void Abandon() {
    if (m_file != nullptr) {
      std::fclose(m_file);
      m_file = nullptr;
    }
    // After a rename the "~" name is gone and nothing may be removed. In the other states the
    // temporary file goes; if Close has removed it already, the unlink finds nothing.
    if (!m_bPlaced) HOSTFS_unlink(m_temp.c_str());
  }
  bool Place() {
    // Only a file that Close found complete may replace the old one. The rename puts it over an
    // existing file of that name in one step; if it fails, m_bPlaced stays false and the
    // destructor removes the "~" file.
    if (!m_bClosed) return false;
    m_bPlaced = HOSTFS_rename(m_temp.c_str(), m_final.c_str()) == 0;
    return m_bPlaced;
  }
  // The part after the last slash: "/mnt/mmc1/TOLVIN/003.YT" gives "003.YT". s_vPlace compares it
  // with the names in the folder.
  std::string BaseName() const { return m_final.substr(m_final.rfind('/') + 1); }

 private:
  // Members are initialised in the order of declaration, and m_temp is built from m_final, so
  // m_final has to stay first.
  std::string m_final, m_temp;
  FILE* m_file = nullptr;
  // The states follow each other: written without m_bFailed, then m_bClosed, then m_bPlaced. A
  // file that is closed but not placed is still deleted by the destructor.
  bool m_bFailed = false, m_bClosed = false, m_bPlaced = false;
};

// What an export writes: the unit's data (null space) or a selection space.
bool s_bWriteSlotsAndRoutes(CardFile& file, NAV_DATA_SPACE* pData) {
  // When the fill cannot start, the file is left open here; its destructor closes and removes it.
  if (!T_NAV_DATA_bFillBufferStartSlots(pData)) return false;
  std::vector<U8> segment(NAV_PCLINK_BLOCK);
  bool ok = true;
  for (;;) {
    // Each call puts the next piece into the segment and returns its length in bytes; 0 means that
    // slots and routes are all delivered. The unit and a selection space have separate fill
    // functions but the same protocol.
    const U32 n = pData != nullptr ? T_NAV_DATA_u32FillSelectedBufferSegment(pData, segment.data())
                                   : T_NAV_DATA_u32FillBufferSegment(segment.data(), nullptr);
    if (n == 0) break;
    if (!file.Write(segment.data(), n)) {
      ok = false;
      // A failed write leaves the loop before the fill has reached its closing 0, so the fill is
      // ended explicitly.
      T_NAV_DATA_vFillBufferEnd();
      break;
    }
  }
  return file.Close() && ok;
}

bool s_bWriteTrack(CardFile& file, U32 index) {
  // A track record is about 128 KB, too large for the task's stack, so it is built on the heap.
  std::unique_ptr<U8[]> record(new U8[NAV_DATA_TRACK_SIZE]);
  // The index in the header is the exporter's track entry. Group links name the track by it, and
  // s_vReadTrackFile tries to put the track back at that entry.
  const NAV_DATA_STRUCTURE_HEADER h = {NAV_DATA_TYPE_TRACK, NAV_DATA_TRACK_V3, 0, static_cast<U16>(index), 0};
  T_NAV_DATA_vHeaderToBytes(&h, record.get());
  const TRACK* t = T_NAV_NVRAM_pLoadTrack(static_cast<S32>(index));
  U_NAV_vTrackToBytes(t, record.get() + NAV_DATA_HEADER_BYTES);
  // The loaded track belongs to the NVRAM layer and is valid up to this release, so its bytes are
  // copied into the record before it.
  T_NAV_NVRAM_vReleaseTrack();
  // Header and body are first put together in host order and then turned to big endian in place.
  // Swapping before both are complete would leave mixed byte orders in the file.
  T_NAV_DATA_vHostToBigEndian(record.get());
  const bool ok = file.Write(record.get(), NAV_DATA_TRACK_SIZE);
  return file.Close() && ok;
}

// Appends one record to a file shared by all recorded tracks. Unlike s_bWriteTrack it leaves the
// file open; s_bExport closes it after the last record.
bool s_bWriteRovelo(CardFile& file, U32 index, const ROVELO* pRovelo) {
  U8 record[NAV_DATA_ROVELO_SIZE];
  const NAV_DATA_STRUCTURE_HEADER h = {NAV_DATA_TYPE_ROVELO, NAV_DATA_ROVELO_V1, NAV_DATA_ROVELO_SIZE, static_cast<U16>(index), 0};
  T_NAV_DATA_vHeaderToBytes(&h, record);
  NAV_vRoveloToBytes(pRovelo, record + NAV_DATA_HEADER_BYTES);
  T_NAV_DATA_vHostToBigEndian(record);
  if (!file.Write(record, sizeof record)) {
    log_me("FS_FWrite Error -1 ");
    return false;
  }
  return true;
}

std::string s_trackFileName(U32 index) {
  // Three digits with leading zeros, so index 7 gives "007.YT" and the names sort in the order of
  // the entries.
  char name[16];
  std::snprintf(name, sizeof name, "%03u.YT", index);
  return name;
}

// Puts every new file in place, then deletes what the new set does not hold.
void s_vPlace(const std::string& folder, std::vector<std::unique_ptr<CardFile>>& files) {
  // Runs only once every file of the set is written and closed. Old files go last: if track 5 has
  // been deleted in the unit since the last export, "005.YT" is not in the new set and is removed
  // here.
  std::vector<std::string> keep;
  for (auto& f : files) {
    if (f->Place()) keep.push_back(f->BaseName());
  }
  for (const std::string& name : s_files(folder)) {
    // Names beginning with a dot are not part of the exchange set and are left alone.
    if (name.empty() || name[0] == '.') continue;
    bool kept = false;
    // The comparison ignores case, because a card's file system may list a name in another case
    // than it was written; "data.ywr" must count as the new "DATA.YWR" and not be deleted.
    for (const std::string& k : keep) kept = kept || strcasecmp(k.c_str(), name.c_str()) == 0;
    if (!kept) FS_Remove((folder + "/" + name).c_str());
  }
}

// Common end of an export once the message layer is up. "CSNE" is cleared on success and on
// failure alike; the early return in s_vExport clears it itself because no layer has been
// registered yet.
void s_vEndExport(bool ok) {
  s_vRemoveMessageLayer();
  H_DATABASE_bUpdateValueBoolean(FCID("CSNE"), FALSE, P_NORMAL);
  s_vNote(ok ? Export_Success : Export_Fail);
}

// The whole export from the unit (null) or a selection space.
bool s_bExport(const std::string& folder, NAV_DATA_SPACE* pSelection, bool bSelection) {
  // Declared before the lock and thus destroyed after it: on a failure the navigation data is
  // released first, and the "~" files are removed afterwards.
  std::vector<std::unique_ptr<CardFile>> files;
  // Held for the whole export, so that slots, routes, tracks and recorded tracks on the card come
  // from one state of the data and their links to each other fit.
  Lock lock;
  // Slots and routes.
  files.push_back(std::make_unique<CardFile>(folder, kSlotFile));
  if (!files.back()->IsOpen()) {
    log_me("T_NAV_DATA: cannot create %s", kSlotFile);
    return false;
  }
  if (bSelection) {
    if (pSelection == nullptr) return false;
    // The selected items are copied into the space before the group display goes back to browsing,
    // because the copy asks for the list of selected items.
    T_NAV_DATA_vCopySelectedBufferSegment(pSelection);
    T_NAV_GROUP_vReturnToBrowseState();
  }
  if (!s_bWriteSlotsAndRoutes(*files.back(), bSelection ? pSelection : nullptr)) return false;
  // Saved tracks, each in its own file; a short write fails the export after the others.
  bool ok = true;
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) {
    // For a selection the space holds just the header, and s_bWriteTrack loads track i from the
    // unit. The header must therefore stand at the same index in the space as in the unit, which
    // is why s_bCopyItemEX hands that index to T_NAV_nAddTrackEX.
    const TRACK_HEADER* h = bSelection ? T_NAV_pGetTrackHeaderEX(pSelection, i) : T_NAV_pGetTrackHeader(i);
    if (h == nullptr || h->u16Count == 0) continue;
    s_vYield();
    files.push_back(std::make_unique<CardFile>(folder, s_trackFileName(i)));
    if (!files.back()->IsOpen()) return false;
    ok = s_bWriteTrack(*files.back(), i) && ok;
  }
  if (!ok) return false;
  // Recorded tracks.
  files.push_back(std::make_unique<CardFile>(folder, kRoveloFile));
  CardFile& yit = *files.back();
  if (!yit.IsOpen()) {
    log_me("T_NAV_DATA: cannot create %s", kRoveloFile);
    return false;
  }
  for (U32 i = 0; i < NAV_MAX_ROVELOS && ok; i++) {
    const ROVELO* r = nullptr;
    if (bSelection) {
      const ROVELO_HEADER* h = T_NAV_pGetRoveloHeaderEX(pSelection, i);
      // A selection holds a header that refers to the unit's data: the low 16 bits of
      // u32MMCToRoveloId are the unit's index, and 0xFFFF there means that no data belongs to it.
      if (h == nullptr || h->nCount == 0 || (h->u32MMCToRoveloId & 0xFFFF) == 0xFFFF) continue;
      r = T_NAV_pGetRovelo(h->u32MMCToRoveloId & 0xFFFF);
    } else {
      r = T_NAV_TWR_pRoveloSlot(i);
    }
    if (r == nullptr || r->tHeader.nCount == 0) continue;
    // The record carries i, the entry within the exported space, as group links count by that. In
    // a selection it can differ from the unit's index from which the data was fetched.
    ok = s_bWriteRovelo(yit, i, r);
    s_vYield();
  }
  // Close is called before ok is looked at, so the file is finished in either case; nothing has
  // been renamed up to this point.
  if (!yit.Close() || !ok) return false;
  s_vPlace(folder, files);
  return true;
}

void s_vExport(bool bSelection) {
  const std::string folder = s_takePath(s_pcMakeDirectory());
  if (folder.empty()) {
    H_DATABASE_bUpdateValueBoolean(FCID("CSNE"), FALSE, P_NORMAL);
    s_vNote(Export_Fail);
    return;
  }
  s_vShowMessageLayer(FALSE);
  // Wakes the view so that the message can appear before the long work on the card begins.
  s_vViewUpdate();
  NAV_DATA_SPACE* pSelection = nullptr;
  if (bSelection) {
    // The buffer has to exist before its space is asked for, and it is freed after the export
    // whatever the outcome. A null space makes s_bExport fail.
    T_NAV_vInitializeNavDataBuffer();
    pSelection = T_NAV_nGetSelectNavDataSpace();
  }
  const bool ok = s_bExport(folder, pSelection, bSelection);
  if (bSelection) T_NAV_vFreeNavDataBuffer();
  s_vEndExport(ok);
}

// ---------------------------------------------------------------- selection space
constexpr U16 kGroupLinkBase = NAV_LINK_GROUP_BASE;

// A header without content: the first body is NAV_NO_INDEX, so the body chain is empty. The parent
// index is only a note in the header; the group appears in its parent once a link to it is added
// there.
GROUP_HEADER s_newHeader(U8 icon, U32 date, BOOLEAN bHide, U16 parent, const char* name) {
  GROUP_HEADER h;
  std::memset(&h, 0, sizeof h);
  h.u8Status = NAV_KIND_GROUP_HEADER;
  h.bHide = bHide;
  h.u8Icon = icon;
  h.u32DateTime = date;
  h.u16ParentIndex = parent;
  h.u16FirstBodyIndex = NAV_NO_INDEX;
  // The name field is copied whole and not as a C string, because wide text contains zero bytes.
  // The source must therefore hold at least sizeof h.sName bytes.
  if (name != nullptr) std::memcpy(h.sName, name, sizeof h.sName);
  return h;
}

GROUP_BODY s_newBody(U16 next) {
  GROUP_BODY b;
  std::memset(&b, 0, sizeof b);
  b.u8Status = NAV_KIND_GROUP_BODY;
  b.u16NextIndex = next;
  // Empty places must be NAV_NO_INDEX. Left at 0 by the memset, they would read as links to
  // waypoint slot 0.
  for (U16& i : b.u16Item) i = NAV_NO_INDEX;
  return b;
}

// Brings the waypoint into the form the space stores: MOB stays MOB, any other kind becomes saved,
// and the not-shared bit is cleared. Look-ups in the space must change their probe the same way.
U16 s_u16CopyWaypointEX(NAV_DATA_SPACE* pData, const WAYPOINT& src) {
  WAYPOINT w = src;
  w.u8Status = src.u8Status == NAV_KIND_MOB ? NAV_KIND_MOB : NAV_KIND_SAVED;
  w.bWpNotShared = 0;
  return T_NAV_nAddWaypointEX(pData, &w, FALSE);
}

BOOLEAN s_bCopyItemEX(NAV_DATA_SPACE* pData, U16 link, U16 group, bool bTop, U32 depth);

// Copies one group with its content: a new header in the space, a link to it in the target group,
// then each item of the body chain through s_bCopyItemEX, which comes back here for a group in the
// group.
BOOLEAN s_bCopyGroupEX(NAV_DATA_SPACE* pData, U16 from, U16 to, U32 depth) {
  const GROUP_SLOT* src = T_NAV_pGetGroupSlot(from);
  // The depth starts at 0 and grows by one per nested group, so levels 0 to 256 are copied and a
  // deeper group is refused. This also ends the recursion for groups that contain each other.
  if (src == nullptr || src->header.u8Status != NAV_KIND_GROUP_HEADER || depth > kMaxNesting) return FALSE;
  GROUP_HEADER h = s_newHeader(src->header.u8Icon, src->header.u32DateTime, src->header.bHide, to, src->header.sName);
  const U16 copy = T_NAV_GROUP_DATA_nNewGroupEX(pData, &h);
  BOOLEAN result = copy != NAV_NO_INDEX && T_NAV_GROUP_DATA_bAddLinkEX(pData, to, copy);
  if (copy == NAV_NO_INDEX) return FALSE;
  // Marks the body slots already walked, so that a damaged chain leading back to an earlier body
  // ends instead of running forever.
  std::vector<bool> seen(NAV_WAYPOINT_SLOTS, false);
  U16 body = src->header.u16FirstBodyIndex;
  while (s_bChainLink(body)) {
    const U32 slot = NAV_u32GroupSlotOf(body);
    const GROUP_SLOT* b = T_NAV_pGetGroupSlot(body);
    if (seen[slot] || b == nullptr || b->body.u8Status != NAV_KIND_GROUP_BODY) break;
    seen[slot] = true;
    // The body is taken by value: the recursion below fetches other slots, and the items and the
    // next index must not depend on the pointer staying valid.
    const GROUP_BODY content = b->body;
    for (U16 item : content.u16Item) result = s_bCopyItemEX(pData, item, copy, false, depth + 1);
    body = content.u16NextIndex;
  }
  T_NAV_vActivateUpdateHideStatus();
  return result;
}

// Copies what a unit link names into the space and links the copy under the given group. The
// numbers change on the way: the new link is made from the slot or index the item got in the
// space. bTop affects only a log line; depth is passed on for nested groups.
BOOLEAN s_bCopyItemEX(NAV_DATA_SPACE* pData, U16 link, U16 group, bool bTop, U32 depth) {
  const U16 unitId = T_NAV_GROUP_DATA_u16Getu7UnitID();
  switch (NAV_eClassifyLink(link, unitId)) {
    case NAV_LINK_WAYPOINT: {
      if (NAV_u32Bank(link) != 0) return FALSE;
      const WAYPOINT& src = T_NAV_TWR_pBank0()[NAV_u32Slot(link)];
      if (src.u8Status < NAV_KIND_SAVED || src.u8Status > NAV_KIND_MOB) return FALSE;
      // A waypoint already in the space (a selected route's point) is linked, not copied again.
      WAYPOINT probe = src;
      // The probe gets the same changes as s_u16CopyWaypointEX makes. Without them an earlier copy
      // would not compare equal, and the point would be stored twice.
      probe.u8Status = src.u8Status == NAV_KIND_MOB ? NAV_KIND_MOB : NAV_KIND_SAVED;
      probe.bWpNotShared = 0;
      U16 slot = T_NAV_TWR_u16FindWaypointEX(pData, &probe);
      if (slot == NAV_NO_INDEX) slot = s_u16CopyWaypointEX(pData, src);
      return slot != NAV_NO_INDEX && T_NAV_GROUP_DATA_bAddLinkEX(pData, group, slot);
    }
    case NAV_LINK_GROUP: return s_bCopyGroupEX(pData, link, group, depth);
    case NAV_LINK_ROUTE: {
      const ROUTE* src = T_NAV_pGetRoute(link & 0x7FF);
      if (src == nullptr) return FALSE;
      ROUTE r;
      // The route is stored without points first. Its point numbers are slots of the unit and mean
      // nothing in the space, so each waypoint is found or copied there and then linked to the
      // route.
      std::memset(&r, 0, sizeof r);
      r.bHide = src->bHide;
      r.u32DateTime = src->u32DateTime;
      std::memcpy(r.sName, src->sName, sizeof r.sName);
      const U16 index = T_NAV_nAddRouteEX(pData, &r);
      if (index == NAV_NO_INDEX) return FALSE;
      const U16 routeLink = static_cast<U16>(NAV_LINK_ROUTE_BASE + index);
      const BOOLEAN linked = T_NAV_GROUP_DATA_bAddLinkEX(pData, group, routeLink);
      const ROUTE points = *src;
      for (U32 j = 0; j < std::min<U32>(points.nCount, NAV_MAX_ROUTE_POINTS); j++) {
        const U16 p = points.anWaypoint[j];
        if (p < NAV_WAYPOINT_SLOTS) {
          const WAYPOINT& w = T_NAV_TWR_pBank0()[p];
          // A point whose slot holds no saved or MOB waypoint adds nothing, and the following
          // points are still taken.
          if (w.u8Status == NAV_KIND_SAVED || w.u8Status == NAV_KIND_MOB) {
            WAYPOINT probe = w;
            probe.u8Status = w.u8Status == NAV_KIND_MOB ? NAV_KIND_MOB : NAV_KIND_SAVED;
            probe.bWpNotShared = 0;
            U16 slot = T_NAV_TWR_u16FindWaypointEX(pData, &probe);
            if (slot == NAV_NO_INDEX) slot = s_u16CopyWaypointEX(pData, w);
            if (slot != NAV_NO_INDEX) T_NAV_GROUP_DATA_bAddLinkEX(pData, routeLink, slot);
          }
        }
        ROUTE* dst = T_NAV_pGetRouteEX(pData, index);
        if (dst != nullptr) {
          ROUTE copy = *dst;
          T_NAV_vSaveRouteEX(pData, index, &copy, FALSE);
        }
      }
      return linked;
    }
    case NAV_LINK_TRACK: {
      const U32 index = link & 0x3F;
      const TRACK_HEADER* h = T_NAV_pGetTrackHeader(index);
      if (h == nullptr || h->u16Count == 0) return FALSE;
      // Static because a whole TRACK would not fit well on the stack of a recursive function; two
      // copies must therefore not run at the same time. Only the header is filled, as
      // s_bWriteTrack later loads the points from the unit.
      static TRACK t;
      std::memset(&t, 0, sizeof t);
      t.sHeader = *h;
      const U16 n = T_NAV_nAddTrackEX(pData, &t, h->u32DateTime, h->sName, FALSE, static_cast<U16>(index));
      if (n == NAV_NO_INDEX) return FALSE;
      // A track link carries the unit ID beside the index, because tracks of other units are told
      // apart by it.
      return T_NAV_GROUP_DATA_bAddLinkEX(pData, group, static_cast<U16>(NAV_LINK_TRACK_BASE | unitId | n));
    }
    case NAV_LINK_ROVELO: {
      const U32 index = link & 0x3F;
      ROVELO_HEADER h;
      std::memset(&h, 0, sizeof h);
      T_NAV_vCopyRoveloHeader(index, &h);
      if (h.nCount == 0) return FALSE;
      // Notes the unit's index in the copied header. s_bExport follows it back to the recorded
      // data, which is not copied into the space.
      h.u32MMCToRoveloId = index;
      if (bTop) log_me("Adding Rovelo %d to NavDataStore", static_cast<int>(index));
      const U16 n = T_NAV_nAddRoveloHeaderEX(pData, &h, FALSE);
      if (n == NAV_NO_INDEX) return FALSE;
      return T_NAV_GROUP_DATA_bAddLinkEX(pData, group, static_cast<U16>(NAV_LINK_ROVELO_BASE + n));
    }
    case NAV_LINK_FOREIGN_TRACK: return FALSE;  // another unit's saved track is left out
    case NAV_LINK_NOTHING: return FALSE;        // empty links, indexes out of range
  }
  return FALSE;
}

// ---------------------------------------------------------------- import
S32 s_s32DeviceID = 0;
// The card from which s_vMergeTrack fetches the track points. The value 2 stands for no card; it
// is set for the duration of an import and put back after the merge.
int s_nImportedMMCDeviceID = 2;
// Set as soon as one record has landed in the import buffer. If it is still FALSE after reading,
// the merge is skipped and the note says that nothing new was found.
BOOLEAN s_bNavDataImportFromHere = FALSE;
BOOLEAN s_bNoNavDataForImport = FALSE;
BOOLEAN s_bOutOfMemoryForLoading = FALSE;
// Count what the merge really added. Items found already in the unit are not counted, so importing
// the same card twice ends with the note that nothing new was found.
U32 s_nGroupsLoadedFromMMC = 0, s_nWaypointsLoadedFromMMC = 0, s_nRoutesLoadedFromMMC = 0, s_nTracksLoadedFromMMC = 0,
    s_nRovelosLoadedFromMMC = 0;
// INITIAL also means that no import is running; the other values are the number of dots after the
// loading text.
enum GROUP_MMC_DISPLAY_STRING { MMC_STRING_INITIAL = 0, MMC_STRING_ONE_DOT, MMC_STRING_TWO_DOT, MMC_STRING_THREE_DOT };
GROUP_MMC_DISPLAY_STRING s_eMMCLoadingString = MMC_STRING_INITIAL;

// The end of the file and a header cut short both give false, which ends the reading loops without
// an error.
bool s_bReadHeader(FILE* f, NAV_DATA_STRUCTURE_HEADER* h) {
  U8 b[NAV_DATA_HEADER_BYTES];
  if (std::fread(b, 1, sizeof b, f) != sizeof b) return false;
  T_NAV_DATA_vHeaderFromBytes(b, h);
  return true;
}

// With a card root of "/mnt/mmc1/" this gives "/mnt/mmc1/TOLVIN". Whether the folder exists is for
// the caller to check.
std::string s_cardFolder(int nDeviceID) { return s_takePath(s_pcDeviceRoot(nDeviceID)) + "/" + kFolder; }

// Puts only the track's header into the import buffer. The points are fetched from the card again
// when the merge finds that the track is needed.
void s_vReadTrackFile(FILE* f) {
  NAV_DATA_STRUCTURE_HEADER h;
  if (!s_bReadHeader(f, &h)) return;
  U8* p = static_cast<U8*>(T_NAV_DATA_pvReadItem(f, &h));
  if (p == nullptr) return;
  if (h.u8Type == NAV_DATA_TYPE_TRACK) {
    static TRACK t;
    std::memset(&t.sHeader, 0, sizeof t.sHeader);
    NAV_vTrackHeaderFromBytes(p, &t.sHeader);
    // Group links name the track by the exporter's index: it goes there when that entry is free.
    TRACK_HEADER* at = h.u16Index < NAV_MAX_TRACKS ? T_NAV_pGetTrackHeaderFromMMC(h.u16Index) : nullptr;
    if (at != nullptr && at->u16Count == 0 && t.sHeader.u16Count != 0) {
      *at = t.sHeader;
      s_bNavDataImportFromHere = TRUE;
    } else if (T_NAV_nAddTrackFromMMC(&t, t.sHeader.u32DateTime) != NAV_NO_INDEX) {
      s_bNavDataImportFromHere = TRUE;
    }
  }
  std::free(p);
}

void s_vReadRoveloFile(FILE* f) {
  NAV_DATA_STRUCTURE_HEADER h;
  // Reads record after record, at most 4096. A record of another type, or one that cannot be read,
  // ends the file.
  for (U32 records = 0; records < 4096 && s_bReadHeader(f, &h); records++) {
    U8* p = static_cast<U8*>(T_NAV_DATA_pvReadItem(f, &h));
    if (p == nullptr) return;
    if (h.u8Type != NAV_DATA_TYPE_ROVELO) {
      std::free(p);
      return;
    }
    static ROVELO r;
    NAV_vRoveloFromBytes(p, &r);
    std::free(p);
    // The UID is completed before the look-up, so that the recording is searched for and stored
    // with the identity it will keep.
    if (r.tHeader.u64UID == 0) NAV_SEAM(U_VECTRO_COMMON_vGenerateRoveloUID)(&r);
    U16 index = T_NAV_u16FindRovelo(&r);
    // The recording itself goes into the unit here, before the merge; s_vMergeRovelo only adds the
    // link. u32DisplayedOnChart is borrowed as a mark meanwhile: 1 for a recording just added, 0
    // for one the unit already had.
    if (index != NAV_NO_INDEX) {
      r.tHeader.u32DisplayedOnChart = 0;
    } else {
      index = T_NAV_u16RoveloAdd(&r);
      r.tHeader.u32DisplayedOnChart = 1;
    }
    // Ties the card's header to the unit's entry. When the unit had no room this is NAV_NO_INDEX,
    // which s_vMergeRovelo reports as lack of memory.
    r.tHeader.u32MMCToRoveloId = index;
    ROVELO_HEADER* at = h.u16Index < NAV_MAX_ROVELOS ? T_NAV_pGetRoveloHeaderFromMMC(h.u16Index) : nullptr;
    if (at != nullptr && at->nCount == 0 && r.tHeader.nCount != 0) {
      *at = r.tHeader;
      s_bNavDataImportFromHere = TRUE;
    } else if (T_NAV_nAddRoveloHeaderFromMMC(&r.tHeader, r.tHeader.u32DateTime, r.tHeader.sName, FALSE) != NAV_NO_INDEX) {
      s_bNavDataImportFromHere = TRUE;
    }
  }
}

void s_vReadSlotFile(FILE* f) {
  // Maps a slot number on the card to the slot its record got in the import buffer. Route points
  // are translated through it, so the slots must come before the routes in the file; a point whose
  // slot has not been read counts as missing.
  std::vector<U16> match(NAV_WAYPOINT_SLOTS, NAV_NO_INDEX);
  bool rootTaken = false;
  NAV_DATA_STRUCTURE_HEADER h;
  while (s_bReadHeader(f, &h)) {
    if (h.u8Type != NAV_DATA_TYPE_SLOT && h.u8Type != NAV_DATA_TYPE_ROUTE) continue;  // its header only
    U8* p = static_cast<U8*>(T_NAV_DATA_pvReadItem(f, &h));
    if (p == nullptr) return;
    if (h.u8Type == NAV_DATA_TYPE_SLOT) {
      WAYPOINT w;
      GROUP_SLOT slot;
      std::memset(&w, 0, sizeof w);
      std::memset(&slot, 0, sizeof slot);
      // The low six bits of the first byte hold the kind; the upper two are not part of it and are
      // masked off before the comparison.
      const U8 kind = p[0] & 0x3F;
      const bool group = kind == NAV_KIND_GROUP_HEADER || kind == NAV_KIND_GROUP_BODY;
      if (kind == NAV_KIND_GROUP_HEADER) NAV_vGroupHeaderFromBytes(p, &slot.header);
      else if (kind == NAV_KIND_GROUP_BODY) NAV_vGroupBodyFromBytes(p, &slot.body);
      else NAV_vWaypointFromBytes(p, &w);
      // The first group record of the file is taken as the card's root and replaces the buffer's
      // root at slot 0. An export must therefore write its root before any other group.
      if (group && !rootTaken) {
        rootTaken = true;
        if (T_NAV_nReplaceRootGroup(&slot, TRUE) != NAV_NO_INDEX && h.u16Index < NAV_WAYPOINT_SLOTS) match[h.u16Index] = 0;
      } else if (h.u16Index < NAV_WAYPOINT_SLOTS) {
        // The mark is moved to the record's own slot number before the add, so that the record
        // keeps its number. Links inside groups are not translated through match and depend on
        // that.
        T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(h.u16Index);
        const U16 at = group ? T_NAV_nAddGroupFromMMC(&slot, TRUE) : T_NAV_nAddWaypointFromMMC(&w, TRUE);
        if (at != NAV_NO_INDEX) {
          match[h.u16Index] = at;
          // The next record never overwrites this one, even when the file's order is not.
          T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(at + 1);
          s_bNavDataImportFromHere = TRUE;
        }
      }
    } else {
      ROUTE r;
      NAV_vRouteFromBytes(p, &r);
      // Every point is mapped to where its waypoint landed, also after a missing one: a point
      // left as the card's slot number would name another waypoint of the import, or none.
      bool missing = false;
      // The count comes from the card and is capped at the size of the point array.
      for (U32 j = 0; j < std::min<U32>(r.nCount, NAV_MAX_ROUTE_POINTS); j++) {
        const U16 point = r.anWaypoint[j];
        const U16 mapped = point < NAV_WAYPOINT_SLOTS ? match[point] : NAV_NO_INDEX;
        r.anWaypoint[j] = mapped;
        missing = missing || mapped == NAV_NO_INDEX;
      }
      // A route with a gap is kept as long as it has a date; s_vMergeRoute later leaves the gap as
      // an empty place. The route is stored under its card index, because group links name it by
      // that.
      if (!(missing && r.u32DateTime == 0) && h.u16Index < NAV_MAX_ROUTES) {
        T_NAV_vSaveRouteFromMMC(h.u16Index, &r);
        s_bNavDataImportFromHere = TRUE;
      }
    }
    std::free(p);
  }
}

// ---- The merge
struct ImportSpace {
  NAV_DATA_SPACE space;
  bool ok;
};
ImportSpace s_importSpace(void) {
  // Gathers the import buffer's parts into one space for the functions that work on any space. The
  // pointers are borrowed and end with T_NAV_vFreeImportingBuffer; ok is false if one of the parts
  // is missing.
  ImportSpace s;
  s.space = {T_NAV_pGetWaypointDataSpaceOnMMC(), T_NAV_pGetRouteFromMMC(0), T_NAV_pGetTrackHeaderFromMMC(0),
             T_NAV_pGetRoveloHeaderFromMMC(0), NAV_SPACE_ITEMS, NAV_SPACE_SLOTS, NAV_SPACE_ITEMS, NAV_SPACE_ITEMS};
  s.ok = s.space.pWaypoint != nullptr && s.space.pRoute != nullptr && s.space.pTrackHeader != nullptr &&
         s.space.pRoveloHeader != nullptr;
  return s;
}

// The merge ends early when the store is full (s_bStop), a group reached twice is not merged
// again (a card's tree may hold cycles).
bool s_bStop = false;
// One mark per import slot, for group headers and bodies alike. T_NAV_DATA_vInsertFromRootToUnit
// sizes and clears it before each merge.
std::vector<bool> s_visited;

// TRUE means a store is full, and the whole merge stops; FALSE means one item could not be placed,
// and the merge goes on with the next. Both add the memory text to the result note.
void s_vOutOfMemory(bool bEnd) {
  s_bOutOfMemoryForLoading = TRUE;
  if (bEnd) s_bStop = true;
}

const WAYPOINT* s_pImportSlot(U32 slot) { return slot < NAV_WAYPOINT_SLOTS ? T_NAV_pGetWaypointFromMMC(slot) : nullptr; }

bool s_bImportWaypoint(U16 link) {
  // Links from 0x4000 upward name groups, routes and tracks, not waypoints, and are refused before
  // the slot is looked at.
  if (link >= 0x4000 || NAV_u32Slot(link) >= NAV_WAYPOINT_SLOTS) return false;
  const WAYPOINT* w = s_pImportSlot(NAV_u32Slot(link));
  return w != nullptr && (w->u8Status == NAV_KIND_SAVED || w->u8Status == NAV_KIND_MOB);
}

// The unit waypoint equal to an import slot, found or copied; 0xFFFF (and the merge ended)
// when the bank is full. *pbNew tells a copy.
U16 s_u16UnitWaypoint(const WAYPOINT& src, bool* pbNew) {
  WAYPOINT w = src;
  w.u8Status = src.u8Status == NAV_KIND_MOB ? NAV_KIND_MOB : NAV_KIND_SAVED;
  *pbNew = false;
  const U16 found = T_NAV_GROUP_u16FindEqualWaypoint(&w);
  if (found != NAV_NO_INDEX) return found;
  const U16 added = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  if (added == NAV_NO_INDEX) {
    s_vOutOfMemory(true);
    return NAV_NO_INDEX;
  }
  *pbNew = true;
  return added;
}

// A link into a unit group; an item of the same content already there counts as linked.
bool s_bLink(U16 parent, U16 link) {
  return T_NAV_GROUP_DATA_bAddLink(parent, link) || T_NAV_bHasSameContentLinkInTargetGroup(parent, link);
}

// Counted only when the waypoint was copied now and its link is in place. One that the unit
// already had is linked without being counted.
void s_vMergeWaypoint(const WAYPOINT& src, U16 parent) {
  bool fresh = false;
  const U16 slot = s_u16UnitWaypoint(src, &fresh);
  if (slot == NAV_NO_INDEX) return;
  if (!s_bLink(parent, slot)) s_vOutOfMemory(false);
  else if (fresh) s_nWaypointsLoadedFromMMC++;
}

// First builds the route as it would be stored, then looks for it in the target group and in the
// whole unit. If it is found nowhere, an empty route is stored, linked, and filled point by point.
void s_vMergeRoute(U32 index, U16 parent) {
  const ROUTE* pImp = T_NAV_pGetRouteFromMMC(index);
  // A date of 0 marks an unused route entry; a count above the array size can only come from
  // damaged data.
  if (pImp == nullptr || pImp->u32DateTime == 0 || pImp->nCount > NAV_MAX_ROUTE_POINTS) return;
  const ROUTE imp = *pImp;
  // The import's points are slots of the import buffer; the routes' hide and not-shared bits do
  // not count in either comparison. Compared is the route as the placing below stores it (a point
  // equal to the one before it once), so a card imported again finds what it brought before.
  ROUTE probe = imp;
  // The probe is filled without repeats: points A, A, B give A, B and a count of 2. Comparing the
  // raw three points with the stored two would make the route look new at every import.
  probe.nCount = 0;
  U8 before[NAV_SLOT_BYTES] = {}, here[NAV_SLOT_BYTES] = {};
  bool havePoint = false;
  for (U32 j = 0; j < imp.nCount; j++) {
    const U16 p = imp.anWaypoint[j];
    const bool valid = p < NAV_WAYPOINT_SLOTS && s_bImportWaypoint(p);
    if (valid) NAV_vWaypointToBytes(s_pImportSlot(p), here);
    // The comparison starts at byte 1, because byte 0 holds the kind and its flag bits. Two slots
    // with the same content are thus one point, even if their kinds differ.
    if (valid && havePoint && std::memcmp(before + 1, here + 1, NAV_SLOT_BYTES - 1) == 0) continue;
    probe.anWaypoint[probe.nCount] = p;
    probe.nCount = probe.nCount + 1;
    // After an unusable point the next one has nothing to be compared with and is always taken, as
    // in the placing loop below.
    havePoint = valid;
    std::memcpy(before, here, sizeof before);
  }
  ImportSpace card = s_importSpace();
  U16 found = NAV_NO_INDEX;
  {
    const T_NAV_GROUP_INDEX_QUIET quiet;  // reads only
    if (T_NAV_bFindRouteInGroup(&probe, &card.space, parent)) return;
    found = T_NAV_u16FindRouteEx(&probe, &card.space);
  }
  // The route exists in the unit but not in this group: a link is enough, and the loaded count
  // stays as it is.
  if (found != NAV_NO_INDEX) {
    if (!s_bLink(parent, static_cast<U16>(NAV_LINK_ROUTE_BASE + found))) s_vOutOfMemory(false);
    return;
  }
  ROUTE r;
  std::memset(&r, 0, sizeof r);
  r.bHide = imp.bHide;
  r.bRtNotShared = imp.bRtNotShared;
  // The route starts with its full count and only empty places. The loop below fills them one by
  // one and shortens the route for each repeated point.
  r.nCount = imp.nCount;
  r.u32DateTime = imp.u32DateTime;
  std::memcpy(r.sName, imp.sName, sizeof r.sName);
  for (U16& p : r.anWaypoint) p = NAV_NO_INDEX;
  const U16 slot = T_NAV_u16FindAvailableRoute(imp.bRtNotShared);
  if (slot == NAV_NO_INDEX || slot >= NAV_MAX_ROUTES) {
    s_vOutOfMemory(true);
    return;
  }
  // The route is stored before it is linked, so that the link names an existing route.
  T_NAV_vRouteStore(slot, &r, FALSE, FALSE);
  const U16 link = static_cast<U16>(NAV_LINK_ROUTE_BASE + slot);
  if (!T_NAV_GROUP_DATA_bAddLink(parent, link)) {
    s_vOutOfMemory(false);
    return;
  }
  s_nRoutesLoadedFromMMC++;
  // Each point at its place; a point that names no waypoint of the import (damage) stays an empty
  // place, and a point equal to the one before it is kept once (the route one point shorter).
  U32 place = 0;
  U16 last = NAV_NO_INDEX;
  for (U32 j = 0; j < imp.nCount && !s_bStop; j++) {
    if (imp.anWaypoint[j] >= NAV_WAYPOINT_SLOTS || !s_bImportWaypoint(imp.anWaypoint[j])) {
      place++;
      // Forgets the last waypoint after a gap, so that an equal point behind the gap is not
      // dropped as a repeat; the probe above follows the same rule.
      last = NAV_NO_INDEX;
      continue;
    }
    bool fresh = false;
    const U16 w = s_u16UnitWaypoint(*s_pImportSlot(imp.anWaypoint[j]), &fresh);
    if (w == NAV_NO_INDEX) break;
    if (fresh) s_nWaypointsLoadedFromMMC++;
    // The call moves place and last on. For A, A, B the first A goes to place 0, the second equals
    // last and is dropped, and B goes to place 1.
    T_NAV_GROUP_DATA_bRouteAddLinkOnline(link, w, place, &place, &last);
  }
}

bool s_bSameTrackHeader(const TRACK_HEADER& a, const TRACK_HEADER& b) { return T_NAV_DATA_bTrackHeaderCompare(&a, &b) != FALSE; }

bool s_bGetTrackFromMMC(int nDeviceID, const TRACK_HEADER* pHeader, TRACK* pTrack);

// The import buffer has only the track's header, so the points are read from the card during the
// merge; the card must still be present at that time.
void s_vMergeTrack(U32 index, U16 parent, bool bRootless) {
  const TRACK_HEADER* pImp = T_NAV_pGetTrackHeaderFromMMC(index);
  if (pImp == nullptr || pImp->u16Count == 0 || pImp->u32DateTime == 0) return;
  const TRACK_HEADER imp = *pImp;
  // An equal track of this unit in the group is linked already: nothing is copied.
  if (T_NAV_u16FindInGroup(FIND_TRACK_IN_GROUP, &imp, parent) != NAV_NO_INDEX) return;
  // A TRACK is large, and its allocation may fail without an exception. Then only this track is
  // skipped, and the note mentions the lack of memory.
  std::unique_ptr<TRACK> track(new (std::nothrow) TRACK);
  if (!track) {
    s_vOutOfMemory(false);
    return;
  }
  std::memset(track.get(), 0, sizeof(TRACK));
  // A track the card no longer holds is not added.
  if (s_nImportedMMCDeviceID == 2 || !s_bGetTrackFromMMC(s_nImportedMMCDeviceID, &imp, track.get())) return;
  const U32 date = track->sHeader.u32DateTime;
  char name[20];
  std::memcpy(name, track->sHeader.sName, sizeof name);
  const U16 n = T_NAV_nAddTrack(track.get(), date, name, FALSE);
  // The range check also covers NAV_NO_INDEX. No free track entry means that no further track
  // would fit, so the merge ends.
  if (n >= NAV_MAX_TRACKS) {
    s_vOutOfMemory(true);
    return;
  }
  if (bRootless) {
    T_NAV_vSetTrackVisibility(n, T_NAV_bGetTrackVisibility(index));
    T_NAV_bSetTrackStyle(n, T_NAV_nGetTrackStyle(index));
    T_NAV_bSetTrackColor(n, T_NAV_nGetTrackColor(index));
  }
  if (T_NAV_GROUP_DATA_bAddLink(parent, static_cast<U16>(NAV_LINK_TRACK_BASE | T_NAV_GROUP_DATA_u16Getu7UnitID() | n))) {
    s_nTracksLoadedFromMMC++;
  } else {
    s_vOutOfMemory(false);
  }
}

// Only links the recording, which s_vReadRoveloFile has already stored in the unit;
// u32MMCToRoveloId leads from the card's header to the unit's entry.
void s_vMergeRovelo(U32 index, U16 parent, bool bRootless) {
  ROVELO_HEADER* pImp = T_NAV_pGetRoveloHeaderFromMMC(index);
  if (pImp == nullptr || pImp->nCount == 0 || pImp->u32DateTime == 0) {
    log_me("Rovelo was not found in the MMC buffer");
    return;
  }
  if (T_NAV_u16FindInGroup(FIND_ROVELO_IN_GROUP, pImp, parent) != NAV_NO_INDEX) return;
  // No valid unit entry means that the recording found no room while the card was being read.
  if ((pImp->u32MMCToRoveloId & 0xFFFF) == 0xFFFF || pImp->u32MMCToRoveloId >= NAV_MAX_ROVELOS) {
    s_vOutOfMemory(true);
    return;
  }
  if (!T_NAV_GROUP_DATA_bAddLink(parent, static_cast<U16>(NAV_LINK_ROVELO_BASE + pImp->u32MMCToRoveloId))) {
    if (bRootless) log_me("Add Link FAILED");
    s_vOutOfMemory(false);
  } else if (pImp->u32DisplayedOnChart == 1) {
    // The mark is cleared with the count, so a recording linked from several groups of the card is
    // counted once.
    pImp->u32DisplayedOnChart = 0;
    s_nRovelosLoadedFromMMC++;
  }
}

void s_vMergeGroup(U16 importGroup, U16 parent, U32 depth);

// Sorts an item by the bits of its link and hands it to the merge function of its kind. Groups are
// tested first, since their links from 0xC000 upward share bits with the other kinds. Unknown
// links and empty places do nothing.
void s_vMergeLink(U16 item, U16 parent, U32 depth) {
  if (item == NAV_NO_INDEX || s_bStop) return;
  if (item >= 0xC000) {
    if (NAV_u32GroupSlotOf(item) >= NAV_WAYPOINT_SLOTS) return;
    const WAYPOINT* slot = s_pImportSlot(NAV_u32GroupSlotOf(item));
    if (slot == nullptr || slot->u8Status != NAV_KIND_GROUP_HEADER) return;
    GROUP_HEADER imp;
    std::memcpy(&imp, slot, sizeof imp);
    // A group with an equal header in the same parent is reused, so the card's content is merged
    // into it instead of into a second group beside it.
    U16 target = T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &imp, parent);
    if (target == NAV_NO_INDEX) {
      GROUP_HEADER h = s_newHeader(imp.u8Icon, imp.u32DateTime, imp.bHide, parent, imp.sName);
      h.bWpNotShared = imp.bWpNotShared;
      target = T_NAV_GROUP_DATA_nNewGroup(&h);
      if (target == NAV_NO_INDEX) {
        s_vOutOfMemory(true);
        return;
      }
      if (T_NAV_GROUP_DATA_bAddLink(parent, target)) {
        s_nGroupsLoadedFromMMC++;
        T_NAV_GROUP_vUpdateGroupNameCounter();
      } else {
        s_vOutOfMemory(false);
      }
    }
    // New or found, the target group now receives the items of the card's group, one level deeper.
    s_vMergeGroup(item, target, depth + 1);
  } else if (item < 0x4000) {
    if (s_bImportWaypoint(item)) s_vMergeWaypoint(*s_pImportSlot(NAV_u32Slot(item)), parent);
  } else if (NAV_bIsRouteLink(item)) {
    s_vMergeRoute(item & 0x37FF, parent);
  } else if ((item & 0xC800) == 0x8000) {
    // 0x8005, for example, gives 0x8000 under the mask and track entry 5. The unit ID bits are not
    // looked at, so tracks exported by another unit are merged too.
    if ((item & 0x3F) < NAV_MAX_TRACKS) s_vMergeTrack(item & 0x3F, parent, false);
  } else if ((item & 0xCE00) == NAV_LINK_ROVELO_BASE) {
    if ((item & 0x3F) < NAV_MAX_ROVELOS) s_vMergeRovelo(item & 0x3F, parent, false);
  }
}

// Walks the body chain of one card group and merges each item into the given unit group. It and
// s_vMergeLink call each other, one round per level of nesting.
void s_vMergeGroup(U16 importGroup, U16 parent, U32 depth) {
  const U32 headSlot = NAV_u32GroupSlotOf(importGroup);
  if (headSlot >= NAV_WAYPOINT_SLOTS || s_visited[headSlot]) return;
  // This check comes before the group is marked as visited, so a group cut off here can still be
  // merged if a shorter path leads to it.
  if (depth > kMaxNesting) {
    log_me("T_NAV_DATA: groups nested deeper than %u are not merged", kMaxNesting);
    return;
  }
  // Marked before its items are walked; a group that contains itself, directly or through others,
  // is then turned away at the second visit.
  s_visited[headSlot] = true;
  const WAYPOINT* head = s_pImportSlot(headSlot);
  if (head == nullptr || head->u8Status != NAV_KIND_GROUP_HEADER) return;
  U16 body = NAV_GroupHeaderOf(head).u16FirstBodyIndex;
  while (!s_bStop && s_bChainLink(body)) {
    const U32 slot = NAV_u32GroupSlotOf(body);
    const WAYPOINT* b = s_pImportSlot(slot);
    if (b == nullptr || b->u8Status != NAV_KIND_GROUP_BODY || s_visited[slot]) return;
    s_visited[slot] = true;
    const GROUP_BODY content = NAV_GroupBodyOf(b);
    for (U16 item : content.u16Item) s_vMergeLink(item, parent, depth);
    body = content.u16NextIndex;
  }
}

// For a card without a root group there is no tree to follow. Each waypoint, route, track and
// recorded track in the buffer is therefore linked directly into the given unit group.
void s_vMergeRootless(U16 parent) {
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS && !s_bStop; s++) {
    const WAYPOINT* w = s_pImportSlot(s);
    if (w == nullptr || (w->u8Status != NAV_KIND_SAVED && w->u8Status != NAV_KIND_MOB)) continue;
    // Waypoints already in the group are passed over before any copying.
    if (T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, w, parent) != NAV_NO_INDEX) continue;
    s_vMergeWaypoint(*w, parent);
  }
  for (U32 i = 0; i < NAV_MAX_ROUTES && !s_bStop; i++) s_vMergeRoute(i, parent);
  for (U32 i = 0; i < NAV_MAX_TRACKS && !s_bStop; i++) s_vMergeTrack(i, parent, true);
  for (U32 i = 0; i < NAV_MAX_ROVELOS && !s_bStop; i++) {
    const ROVELO_HEADER* h = T_NAV_pGetRoveloHeaderFromMMC(i);
    if (h != nullptr && h->nCount != 0) s_vMergeRovelo(i, parent, true);
  }
}

// The template with each "#" replaced by the next number; a template with fewer marks than
// numbers gives its text up to the first mark.
std::string s_fill(const char* pcTemplate, const std::vector<U32>& numbers) {
  const std::string t = pcTemplate;
  // "Loaded # tracks, # waypoints and # routes." with 2, 5 and 1 becomes "Loaded 2 tracks, 5
  // waypoints and 1 routes.". The marks are filled from left to right, so a translation must name
  // the items in the same order.
  if (static_cast<size_t>(std::count(t.begin(), t.end(), '#')) < numbers.size()) return t.substr(0, t.find('#'));
  std::string out;
  size_t k = 0;
  for (char c : t) {
    if (c == '#' && k < numbers.size()) out += std::to_string(numbers[k++]);
    else out += c;
  }
  return out;
}

void s_vResultNote(void) {
  const U32 T = s_nTracksLoadedFromMMC, W = s_nWaypointsLoadedFromMMC, R = s_nRoutesLoadedFromMMC,
            G = s_nGroupsLoadedFromMMC, I = s_nRovelosLoadedFromMMC;
  std::string note;
  // The text is chosen by which counts are not 0: tracks alone get the short text, otherwise
  // groups and recorded tracks are named only if some were added. Two recorded tracks and nothing
  // else still list 0 tracks, 0 waypoints and 0 routes.
  if (T + W + R + G + I == 0) note = s_pcText(No_new_nav_data_found);
  else if (W == 0 && R == 0 && G == 0 && I == 0) note = s_fill(s_pcText(Loaded_tracks), {T});
  else if (I != 0 && G != 0) note = s_fill(s_pcText(Loaded_Trk_Waypt_Rte_Grp_Rovelo), {T, W, R, G, I});
  else if (I != 0) note = s_fill(s_pcText(Loaded_Trk_Waypt_Rte_Rovelo), {T, W, R, I});
  else if (G != 0) note = s_fill(s_pcText(Loaded_tracks_waypoints_routes_and_groups), {T, W, R, G});
  else note = s_fill(s_pcText(Loaded_tracks_waypoints_and_routes), {T, W, R});
  if (s_bOutOfMemoryForLoading && note.size() < 254) {
    // The memory text takes the place of the counts and is not appended to them.
    if (note.size() > 1) note.clear();
    note += " ";
    note += s_pcText(Loaded_not_enough_memory);
  }
  if (note.size() > kNoteMax) note.resize(kNoteMax);
  // Two bytes for each of 255 characters and the terminator, 512 in all. The zero fill supplies
  // the terminator, and the text is widened in place within this buffer.
  std::vector<char> text(2 * (kNoteMax + 1), 0);
  std::memcpy(text.data(), note.c_str(), note.size());
  U_WSTRING_vReplaceNarrowWithWide(text.data());
  T_NAV_ALARM_vSetNavUIRawNote(text.data());
}

// A current track file whose 60-byte header differs is passed over without reading its 131,072
// bytes; other files are read whole. The file is left just after its 8-byte header.
bool s_bTrackHeaderMayMatch(FILE* f, const NAV_DATA_STRUCTURE_HEADER& h, const TRACK_HEADER& wanted) {
  // TRUE means only that the file has to be read whole; the caller compares again then. Other
  // versions have a different layout on the card, so their header cannot be judged here.
  if (h.u8Type != NAV_DATA_TYPE_TRACK || h.u8Version != NAV_DATA_TRACK_V3) return true;
  U8 b[NAV_DATA_HEADER_BYTES + TRACK_HEADER_BYTES] = {};
  T_NAV_DATA_vHeaderToBytes(&h, b);
  const long at = std::ftell(f);
  const bool read = std::fread(b + NAV_DATA_HEADER_BYTES, 1, TRACK_HEADER_BYTES, f) == TRACK_HEADER_BYTES;
  // Goes back to just behind the 8-byte header, where T_NAV_DATA_pvReadItem expects to start.
  std::fseek(f, at, SEEK_SET);
  if (!read) return true;
  // The header alone in host order: a count of 0 converts no deltas.
  const U16 count = static_cast<U16>(b[8] << 8 | b[9]);
  // Bytes 8 and 9 are the point count, high byte first: 1 and 44 give 300. It is set to 0 because
  // b ends behind the header and holds no points to convert, and it is put back into th for the
  // comparison.
  b[8] = b[9] = 0;
  // The conversion gets a header it may change; the caller still needs h as it was read.
  NAV_DATA_STRUCTURE_HEADER copy = h;
  T_NAV_DATA_vBigEndianToHost(&copy, b + NAV_DATA_HEADER_BYTES);
  TRACK_HEADER th;
  NAV_vTrackHeaderFromBytes(b + NAV_DATA_HEADER_BYTES, &th);
  th.u16Count = count;
  return s_bSameTrackHeader(th, wanted);
}

// Searches the track files of the card for one with an equal header and converts it into pTrack,
// which stays untouched if none is found. The search goes on after a match, so of several equal
// files the last by name counts.
bool s_bGetTrackFromMMC(int nDeviceID, const TRACK_HEADER* pHeader, TRACK* pTrack) {
  const std::string folder = s_cardFolder(nDeviceID);
  if (FS_GetFileAttributes(folder.c_str()) != FS_ATTR_DIRECTORY) return false;
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  bool found = false, locked = false;
  for (const std::string& name : s_files(folder)) {
    if (!s_bEndsWith(name, "YT")) continue;
    // The waits and the lock come with the first track file only; a folder without one costs
    // neither.
    if (!locked) {
      s_vSleep(100);
      s_vViewUpdate();
      s_vSleep(500);
      // During a merge the caller already holds RES_NAV_DATA, so this lock nests inside it and
      // needs its own unlock at the end.
      L_MUTEX_LockWait(RES_NAV_DATA);
      locked = true;
    }
    FILE* f = HOSTFS_fopen((folder + "/" + name).c_str(), "rb");
    if (f == nullptr) continue;
    NAV_DATA_STRUCTURE_HEADER h;
    if (s_bReadHeader(f, &h) && s_bTrackHeaderMayMatch(f, h, *pHeader)) {
      U8* p = static_cast<U8*>(T_NAV_DATA_pvReadItem(f, &h));
      if (p != nullptr && h.u8Type == NAV_DATA_TYPE_TRACK) {
        TRACK_HEADER th;
        NAV_vTrackHeaderFromBytes(p, &th);
        if (s_bSameTrackHeader(th, *pHeader)) {
          U_NAV_vTrackFromBytes(p, pTrack);
          found = true;
        }
      }
      // p may be null here when the record could not be read; free accepts that.
      std::free(p);
    }
    std::fclose(f);
  }
  if (locked) L_MUTEX_Unlock(RES_NAV_DATA);
  return found;
}

void s_vDoImport(void) { T_NAV_DATA_vDoImportFromMMC(); }

}  // namespace

// ---------------------------------------------------------------- public

void T_NAV_DATA_vDrawSavingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  s_vDrawMessage(pBitmap, Chartplotter_saving, JUSTIFICATION_CENTER);
}
void T_NAV_DATA_vDrawLoadingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  s_vDrawMessage(pBitmap, Loading_Data3, JUSTIFICATION_LEFT);
}

void T_NAV_DATA_vExportAllTracksWaypointsRoutes(void) { s_vExport(false); }
void T_NAV_DATA_vExportSelectedTracksWaypointsRoutes(void) { s_vExport(true); }

// Builds a complete tree in the space: a root group named "Home", its two bodies, then the
// selected items below it. The root is made first because the import takes the first group record
// of the file for the root.
void T_NAV_DATA_vCopySelectedBufferSegment(NAV_DATA_SPACE* pData) {
  if (pData == nullptr) return;
  std::unique_ptr<SELECT_EXPORT_DATA> list(new SELECT_EXPORT_DATA);
  std::memset(list.get(), 0, sizeof(SELECT_EXPORT_DATA));
  char home[12] = {};
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  // In a wide language each letter takes two bytes with the high byte first, so "Home" goes to
  // bytes 1, 3, 5 and 7; otherwise to bytes 0 to 3. The zero fill ends the text in both cases.
  for (int i = 0; i < 4; i++) home[wide ? 2 * i + 1 : i] = "Home"[i];
  GROUP_HEADER topHeader = s_newHeader(1, 0, FALSE, NAV_NO_INDEX, home);
  const U16 top = T_NAV_GROUP_DATA_nNewGroupEX(pData, &topHeader);
  if (top == NAV_NO_INDEX) return;
  // The two bodies of the root's form: a shared body ending in the share lock, and slot 2999.
  const U16 shared = T_NAV_nAllocGroupSlotEX(pData, FALSE);
  GROUP_SLOT slot;
  if (shared != NAV_NO_INDEX) {
    slot.body = s_newBody(NAV_LINK_SHARE_LOCK);
    T_NAV_bSetGroupSlotEX(pData, shared, &slot);
  }
  // The lock body has a fixed slot near the end of the store, so it is written only if the space
  // has all its slots.
  if (pData->pWaypoint != nullptr && pData->u16WaypointCount >= NAV_WAYPOINT_SLOTS) {
    WAYPOINT& lock = pData->pWaypoint[NAV_SHARE_LOCK_SLOT];
    GROUP_BODY b = s_newBody(NAV_NO_INDEX);
    b.bWpNotShared = 1;
    // Waypoints, group headers and group bodies share the same slots, so the body is copied over
    // the slot's bytes.
    std::memcpy(&lock, &b, sizeof lock);
  }
  T_NAV_GROUP_vExportSelectedDataItems(list.get());
  const U32 count = std::min<U32>(list->SelectedExportCount, NAV_WAYPOINT_SLOTS);
  // An item that cannot be copied is left out, and the others follow all the same.
  for (U32 i = 0; i < count; i++) s_bCopyItemEX(pData, list->SelectedExportIDs[i], top, true, 0);
  T_NAV_vActivateUpdateHideStatus();
}

BOOLEAN T_NAV_DATA_vCopySelectedGroupBufferSegment(NAV_DATA_SPACE* pData, U16 FromIndexGroup, U16 ToIndexGroup) {
  return s_bCopyGroupEX(pData, FromIndexGroup, ToIndexGroup, 0);
}

// Only asks; the import runs when the user agrees. While "CBMI" is not 0 the call does nothing and
// shows no message.
void T_NAV_DATA_vImportFromMMC(int nDeviceID) {
  U32 busy = 0;
  H_DATABASE_bFetchU32(FCID("CBMI"), &busy, nullptr, nullptr);
  if (busy != 0) return;
  // The confirmation's callback has no parameters, so the card number waits here for
  // T_NAV_DATA_vDoImportFromMMC.
  s_s32DeviceID = nDeviceID;
  s_vConfirm(s_pcText(Load_data_confirm), nullptr, s_vDoImport, TRUE, 0);
}

// Reads the card into the import buffer, merges the buffer into the unit, then frees it. The
// navigation task holds the keys from before the reading until after the merge.
void T_NAV_DATA_vDoImportFromMMC(void) {
  BOOLEAN sharing = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SEND"), &sharing, nullptr, nullptr);
  if (sharing) T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  s_nImportedMMCDeviceID = s_s32DeviceID;
  s_bNavDataImportFromHere = FALSE;
  s_bNoNavDataForImport = FALSE;
  T_NAV_vInitializeImportingBuffer();
  s_vTakeKeys();
  // From here until the end of the import T_NAV_DATA_vGetMMCLoading returns TRUE.
  s_eMMCLoadingString = MMC_STRING_ONE_DOT;
  const std::string folder = s_cardFolder(s_s32DeviceID);
  if (T_NAV_pGetWaypointDataSpaceOnMMC() == nullptr || FS_GetFileAttributes(folder.c_str()) != FS_ATTR_DIRECTORY) {
    s_bNoNavDataForImport = TRUE;
  } else {
    bool started = false;
    for (const std::string& name : s_files(folder)) {
      const bool yt = s_bEndsWith(name, "YT"), yit = s_bEndsWith(name, "YIT"), ywr = s_bEndsWith(name, "YWR");
      if (!yt && !yit && !ywr) continue;
      // The message and the lock wait for the first matching file, so a folder without navigation
      // data shows no message. The pauses come before the lock, which gives the view time to draw
      // the message.
      if (!started) {
        started = true;
        s_vShowMessageLayer(TRUE);
        s_vSleep(100);
        s_vViewUpdate();
        s_vSleep(500);
        L_MUTEX_LockWait(RES_NAV_DATA);
      }
      FILE* f = HOSTFS_fopen((folder + "/" + name).c_str(), "rb");
      if (f == nullptr) continue;
      if (yt) s_vReadTrackFile(f);
      else if (yit) s_vReadRoveloFile(f);
      else s_vReadSlotFile(f);
      std::fclose(f);
    }
    if (sharing) T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    if (started) {
      // Released before the merge, which takes the lock itself and does its clean-up scan without
      // it.
      L_MUTEX_Unlock(RES_NAV_DATA);
      s_vRemoveMessageLayer();
    }
    if (!s_bNavDataImportFromHere) s_bNoNavDataForImport = TRUE;
  }
  // Also called when nothing was read, because it shows the note for that case and resets the
  // flag.
  T_NAV_DATA_vInsertFromRootToUnit();
  // The merge reads from this buffer to its end, so it cannot be freed earlier.
  T_NAV_vFreeImportingBuffer();
  T_NAV_GROUP_vRefreshDirectory();
  s_eMMCLoadingString = MMC_STRING_INITIAL;
  s_vGiveKeysBack();
  T_NAV_vActivateUpdateHideStatus();
}

// Merges the import buffer into the unit: along the card's group tree if it has a root, otherwise
// item by item. Then it scans the groups, renews the store statistics and shows the result note.
void T_NAV_DATA_vInsertFromRootToUnit(void) {
  s_nGroupsLoadedFromMMC = s_nWaypointsLoadedFromMMC = s_nRoutesLoadedFromMMC = s_nTracksLoadedFromMMC =
      s_nRovelosLoadedFromMMC = 0;
  s_bOutOfMemoryForLoading = FALSE;
  s_bStop = false;
  if (s_bNoNavDataForImport) {
    s_bNoNavDataForImport = FALSE;
    s_vNote(No_new_nav_data_found);
  } else {
    {
      // The lock covers only the merge; its scope ends before the garbage collection scan, and the
      // statistics take it anew.
      Lock lock;
      ImportSpace imp = s_importSpace();
      if (imp.ok) {
        s_visited.assign(NAV_WAYPOINT_SLOTS, false);
        const GROUP_SLOT* root = T_NAV_pGetRootGroupSlotEX(&imp.space);
        const U16 unitRoot = T_NAV_GROUP_DATA_vGetRootGroupIndex();
        if (root != nullptr) {
          // The root slot lies inside the space's waypoint array, so the pointer difference is its
          // slot number. Added to the group base it forms the link with which s_vMergeGroup
          // starts.
          const U32 rootSlot = static_cast<U32>(reinterpret_cast<const WAYPOINT*>(root) - imp.space.pWaypoint);
          s_vMergeGroup(static_cast<U16>(kGroupLinkBase + rootSlot), unitRoot, 0);
        } else {
          s_vMergeRootless(unitRoot);
        }
      }
      s_nImportedMMCDeviceID = 2;
    }
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_vGetRootGroupIndex());
    {
      Lock lock;
      T_NAV_TWR_vStatisticWaypointStore(TRUE);
      T_NAV_TWR_vStatisticRouteStore(TRUE);
    }
    s_vResultNote();
  }
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
}

// Returns no result: if the card or the track is missing, pGetTrack keeps what it held, so a
// caller that must know should clear it beforehand.
void T_NAV_DATA_vGetTrackFromMMCByTrackHeader(int nDeviceID, TRACK_HEADER* pTrackHeader, TRACK* pGetTrack) {
  if (pTrackHeader == nullptr || pGetTrack == nullptr) return;
  s_bGetTrackFromMMC(nDeviceID, pTrackHeader, pGetTrack);
}

BOOLEAN T_NAV_DATA_vGetMMCLoading(void) { return s_eMMCLoadingString != MMC_STRING_INITIAL ? TRUE : FALSE; }

// Each call moves the display on by one step: one, two, three dots, then one again. Without a
// running import it stays at 0.
U32 T_NAV_DATA_vDisplayMMCLoading(void) {
  if (s_eMMCLoadingString != MMC_STRING_INITIAL) {
    s_eMMCLoadingString = s_eMMCLoadingString == MMC_STRING_THREE_DOT
                              ? MMC_STRING_ONE_DOT
                              : static_cast<GROUP_MMC_DISPLAY_STRING>(s_eMMCLoadingString + 1);
  }
  return s_eMMCLoadingString;
}

// Ends the loading display and gives the keys back; it does not stop an import that is running.
void T_NAV_DATA_vStopDisplayMMCLoading(void) {
  s_eMMCLoadingString = MMC_STRING_INITIAL;
  s_vGiveKeysBack();
}
