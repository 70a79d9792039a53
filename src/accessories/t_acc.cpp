// The accessory task and the "Accessory Test" view.
#include "accessories/t_acc.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "accessories/motor/t_vectro.h"
#include "board/devices/h_accpower.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "net/t_eth_updater.h"
#include "radar/u_radar_server_chirp.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_layers.h"
#include "ui/menu/u_menu_controls.h"

namespace {

// Keeps a list of accessories sorted by name, works out from the database which are connected, and
// draws them as a two-column view. The task starts with the fixed rows, then handles mailbox
// messages that rebuild the list or add the bus units found under ids beginning with X. Connection
// flags are not pushed in: whoever walks the list refreshes each node as it goes. The task and the
// drawing share the list, so walking and relinking happen under s_listLock, and old nodes are
// freed only after they have been unlinked.
#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)
TEXT(Temperature, "Temperature");
TEXT(Speed, "Speed");
TEXT(Gateway, "NMEA2K Gateway");
TEXT(Gps, "GPS");
TEXT(Radar, "Radar");
TEXT(Orbiview, "Orbiview");
TEXT(Vectro, "Vectro");
TEXT(Remote, "Remote");
TEXT(Remote_Dongle, "Remote Dongle");
TEXT(Gps_Heading, "GPS + Heading Sensor");
TEXT(Accessory_Test, "Accessory Test");
TEXT(Playback, "Playback");
TEXT(Simulation, "Simulation");
#undef TEXT

struct ROW {
  DB_TEXT_TABLE name;
  FOURCHARID id;
  BOOLEAN bShowVer;
};
// The order matters only for the cut at ROWS_16BIT: languages with 16-bit text get the first six
// rows, so Vectro, Remote and Remote Dongle are left out there. The order on screen comes from the
// sorted insert.
const ROW s_aSupported[] = {
    {Temperature, FCID("ITMP"), FALSE}, {Speed, FCID("ISTW"), FALSE}, {Gateway, FCID("SNID"), TRUE},
    {Gps, FCID("IPFI"), FALSE},         {Radar, FCID("IRDR"), FALSE}, {Orbiview, FCID("IMSS"), TRUE},
    {Vectro, FCID("IPUF"), TRUE},       {Remote, FCID("IBTR"), FALSE}, {Remote_Dongle, FCID("IBTD"), FALSE},
};
constexpr U32 ROWS_16BIT = 6;
// Names that agree in their first 30 characters count as equal, and the second one is then not
// listed.
constexpr U32 NAME_COMPARE_CHARS = 30;
// Values of the run state item CCST.
constexpr U32 STATE_DIAGNOSTIC = 7, STATE_POINT_OF_SALE = 6;

std::mutex s_listLock;  // the list's links, for the task and the draw callback
SUPPORTED_ACCESSORY* s_pHead = nullptr;
// Indexed by bus unit. Unit 0 marks the fixed accessories in a node, so no bus accessory uses
// entry 0.
UNIT_STATUS s_aUnits[ACC_BUS_UNITS];
BOOLEAN s_bShutDown = FALSE;
// Set once the view has been forced on for diagnostics; shutdown then writes s_u32SavedSvac back,
// so the forced value does not outlive the session.
BOOLEAN s_bForcedView = FALSE;
U32 s_u32SavedSvac = 0;

void s_vFreeList(SUPPORTED_ACCESSORY* p) {
  while (p != nullptr) {
    // The link must be read before the node is freed.
    SUPPORTED_ACCESSORY* next = p->next;
    H_MEMORY_vFree(p);
    p = next;
  }
}

// Never returns null, so callers can pass the result straight on. It may point into buf, which
// must therefore live as long as the result is used.
const char* s_pcName(DB_TEXT_TABLE t, char* buf, U32 n) {
  const char* p = U_MENU_pcText(t, buf, n);
  return p != nullptr ? p : "";
}

// <0, 0, >0 as a sorts before, with or after b.
S32 s_s32Compare(DB_TEXT_TABLE a, DB_TEXT_TABLE b) {
  // Two buffers, as both names are needed at the same time.
  char ba[96], bb[96];
  const char* pa = s_pcName(a, ba, sizeof ba);
  const char* pb = s_pcName(b, bb, sizeof bb);
  // 16-bit text can hold zero bytes inside a character, at which strcmp would stop.
  if (U_WSTRING_bIsUnicodeLanguage()) return U_WSTRING_s32w_strncmp(pa, pb, NAME_COMPARE_CHARS);
  // The extra zeroed byte ends the copy, because strncpy adds no terminator to a name of 30
  // characters or more. Only the first letter is folded: "radar" equals "Radar", but "RADAR" sorts
  // before both.
  char ca[NAME_COMPARE_CHARS + 1] = {}, cb[NAME_COMPARE_CHARS + 1] = {};
  strncpy(ca, pa, NAME_COMPARE_CHARS);
  strncpy(cb, pb, NAME_COMPARE_CHARS);
  ca[0] = static_cast<char>(toupper(static_cast<unsigned char>(ca[0])));
  cb[0] = static_cast<char>(toupper(static_cast<unsigned char>(cb[0])));
  return strcmp(ca, cb);
}

// Inserts by name into the list at *ppHead; FALSE (node not linked) for a name listed already.
bool s_bInsert(SUPPORTED_ACCESSORY** ppHead, SUPPORTED_ACCESSORY* node) {
  // Walks the links rather than the nodes, so inserting at the head needs no special case.
  // Orbiview put into GPS, Radar passes GPS, stops at Radar and is linked between them.
  SUPPORTED_ACCESSORY** at = ppHead;
  while (*at != nullptr) {
    const S32 c = s_s32Compare(node->pAccessoryName, (*at)->pAccessoryName);
    // The node still belongs to the caller, which has to free it.
    if (c == 0) return false;
    if (c < 0) break;
    at = &(*at)->next;
  }
  node->next = *at;
  *at = node;
  return true;
}

SUPPORTED_ACCESSORY* s_pNode(DB_TEXT_TABLE name, FOURCHARID id, U8 unit, BOOLEAN bShowVer) {
  auto* p = static_cast<SUPPORTED_ACCESSORY*>(H_MEMORY_pvMalloc(sizeof(SUPPORTED_ACCESSORY)));
  if (p == nullptr) return nullptr;
  // Only the pointer is kept, so the text table must outlive the node.
  p->pAccessoryName = name;
  p->bConnected = FALSE;
  p->FourCharId = id;
  p->unitID = unit;
  p->next = nullptr;
  p->bShowVer = bShowVer;
  return p;
}

U32 s_u32RunState(void) {
  // Stays 0 when the item is absent, which matches neither state constant.
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID("CCST"), &v, nullptr, nullptr);
  return v;
}

}  // namespace

// Refreshes one node. Bus units are judged by s_aUnits, fixed accessories by their database item.
// It may also change a node's id and name, so callers hold the list's lock.
void T_ACC_vUpdateConnectionStatus(SUPPORTED_ACCESSORY* n) {
  if (n == nullptr) return;
  if (n->unitID != 0) {
    const U32 st = n->unitID < ACC_BUS_UNITS ? s_aUnits[n->unitID].unitStatus : 0;
    // In the point-of-sale state every bus unit is shown as connected, whatever its status.
    n->bConnected = (s_u32RunState() == STATE_POINT_OF_SALE || st == CONNECT_ONLINE || st == CONNECT_GATEWAY) ? TRUE
                                                                                                              : FALSE;
    return;
  }
  DB_DATA_TYPE v;
  v.u64Raw = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetch(n->FourCharId, &v, &bValid, nullptr) || !bValid) {
    // Orbiview keeps its last flag while its item has no valid value; the others drop to
    // unconnected.
    if (n->FourCharId != FCID("IMSS")) n->bConnected = FALSE;
    return;
  }
  switch (n->FourCharId) {
    case FCID("ISTW"): {
      BOOLEAN bTms = FALSE;
      U32 dummy = 0;
      // A boat at rest reads a speed of 0, so a valid ITMS also proves the sensor present.
      n->bConnected = (v.fVal != 0.0f || (H_DATABASE_bFetchU32(FCID("ITMS"), &dummy, &bTms, nullptr) && bTms)) ? TRUE
                                                                                                             : FALSE;
      break;
    }
    case FCID("IRDR"):
    case FCID("IBTR"):
    case FCID("IBTD"):
    case FCID("SNID"):
      n->bConnected = v.u32Val != 0 ? TRUE : FALSE;
      break;
    case FCID("IMSS"): {
      U32 u = 0;
      BOOLEAN b = FALSE;
      if (H_DATABASE_bFetchU32(FCID("IMSS"), &u, &b, nullptr)) n->bConnected = (b && u != 0) ? TRUE : FALSE;
      break;
    }
    case FCID("IPFI"): {
      U32 g = 0;
      BOOLEAN bg = FALSE;
      // One receiver is shown under two identities. A GPSC of 5 turns the plain GPS node into the
      // heading sensor in place, without moving it in the list.
      if (H_DATABASE_bFetchU32(FCID("GPSC"), &g, &bg, nullptr) && bg && g == 5) {
        n->FourCharId = FCID("GPSC");
        n->pAccessoryName = Gps_Heading;
        n->bConnected = TRUE;
      } else {
        n->bConnected = v.u32Val != 0 ? TRUE : FALSE;
      }
      break;
    }
    case FCID("GPSC"):
      if (v.u32Val != 0) {
        n->bConnected = TRUE;
      } else {
        // The way back: with GPSC at 0, an IPFI of 1 or 2 makes the node plain GPS again and
        // connected, while an IPFI of 0 leaves it a heading sensor, unconnected.
        U32 fix = 0;
        H_DATABASE_bFetchU32(FCID("IPFI"), &fix, nullptr, nullptr);
        if (fix == 1 || fix == 2) {
          n->FourCharId = FCID("IPFI");
          n->pAccessoryName = Gps;
          n->bConnected = TRUE;
        } else {
          n->bConnected = FALSE;
        }
      }
      break;
    case FCID("IPUF"):
      n->bConnected = (v.u32Val != 0 && !U_WSTRING_bIsUnicodeLanguage()) ? TRUE : FALSE;
      break;
    default:
      // For the remaining ids a valid value is enough, so a temperature of 0 counts as connected.
      n->bConnected = TRUE;
      break;
  }
}

// The list's readers below walk it from here under the list's lock.
SUPPORTED_ACCESSORY* T_ACC_pGetAccoryList(void) { return s_pHead; }

namespace {

// The row's text: the name, the version or the radar's serial.
void s_vRowName(const SUPPORTED_ACCESSORY* n, char* out, size_t len) {
  char buf[96];
  const char* name = s_pcName(n->pAccessoryName, buf, sizeof buf);
  if (n->FourCharId == FCID("IRDR")) {
    U8 serial[17] = {};
    if (U_RADAR_SERVER_CHIRP_bGetRadarInfo(serial)) {
      // Ends the serial even if all 16 characters are used.
      serial[16] = 0;
      snprintf(out, len, "CHIRP-%s %s", name, reinterpret_cast<const char*>(serial));
      return;
    }
  }
  snprintf(out, len, "%s", name);
  if (!n->bShowVer) return;
  U32 version = 0;
  if (n->FourCharId == FCID("IPUF")) {
    // The third argument of strncat is the room left without the terminator, so a long name is cut
    // rather than overrun.
    if (T_VECTRO_u16GetRemoteSwVersion() > 3000) strncat(out, " BT", len - strlen(out) - 1);
    version = T_VECTRO_u16GetVersion();
  } else {
    // The version is looked up by the text just shown, not by the id.
    version = T_ETH_UPDATER_u32GetClientVersion(name);
  }
  // A version of 0 adds nothing; 3120 becomes " v3.120".
  if (version != 0) {
    char v[24];
    snprintf(v, sizeof v, " v%4.3f", static_cast<double>(version) * 0.001);
    strncat(out, v, len - strlen(out) - 1);
  }
}

void s_vLine(BITMAP* b, U32 entry, S32 x0, S32 y0, S32 x1, S32 y1) { U_MENU_vLine(b, U_MENU_Color(entry), x0, y0, x1, y1); }

}  // namespace

// Hands out the live entry: what a caller writes there decides the next connection check.
UNIT_STATUS* T_ACC_pUnitStatus(U32 u32Unit) { return u32Unit < ACC_BUS_UNITS ? &s_aUnits[u32Unit] : nullptr; }

void T_ACC_vReset(void) {
  SUPPORTED_ACCESSORY* old = nullptr;
  {
    // Unlinks under the lock and frees outside it, which keeps the lock short.
    std::lock_guard<std::mutex> lock(s_listLock);
    old = s_pHead;
    s_pHead = nullptr;
  }
  s_vFreeList(old);
  memset(s_aUnits, 0, sizeof s_aUnits);
  s_bShutDown = s_bForcedView = FALSE;
  s_u32SavedSvac = 0;
}

void T_ACC_vInitSupportedAccessories(void) {
  const U32 rows = U_WSTRING_bIsUnicodeLanguage() ? ROWS_16BIT : sizeof s_aSupported / sizeof s_aSupported[0];
  // Built aside and swapped in whole, so the drawing never meets a half-filled list.
  SUPPORTED_ACCESSORY* head = nullptr;
  for (U32 i = 0; i < rows; i++) {
    SUPPORTED_ACCESSORY* n = s_pNode(s_aSupported[i].name, s_aSupported[i].id, 0, s_aSupported[i].bShowVer);
    if (n != nullptr && !s_bInsert(&head, n)) H_MEMORY_vFree(n);
  }
  SUPPORTED_ACCESSORY* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(s_listLock);
    old = s_pHead;
    s_pHead = head;
  }
  s_vFreeList(old);  // no frame walks them any more
}

// Adds a node for each named database item that starts with X and carries a unit number. It can be
// repeated: names already listed are refused by the insert and freed.
void T_ACC_vFindAllSupportedAccessories(void) {
  MULTI_FETCH_CONTROL_STRUCTURE walk;
  memset(&walk, 0, sizeof walk);
  walk.cMatch = 'X';
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    char text[5];
    H_DATABASE_pcIdText(walk.id, text);
    // The bus unit is written as two digits after the "X" ("X05A": unit 5) and must name a unit
    // of the table; anything else would read outside it.
    const bool bDigits = isdigit(static_cast<unsigned char>(text[1])) && isdigit(static_cast<unsigned char>(text[2]));
    // Anything but two digits becomes ACC_BUS_UNITS, which the range test below rejects together
    // with unit 0.
    const U32 unit = bDigits ? static_cast<U32>((text[1] - '0') * 10 + (text[2] - '0')) : ACC_BUS_UNITS;
    if (unit == 0 || unit >= ACC_BUS_UNITS) {
      log_me("accessories: item %s names no bus unit, not listed", text);
      continue;
    }
    if (walk.extras.ppcText == nullptr) continue;
    SUPPORTED_ACCESSORY* n = s_pNode(walk.extras.ppcText, walk.id, static_cast<U8>(unit), FALSE);
    if (n == nullptr) continue;
    // Taken anew for each insert, so the database walk itself runs without it.
    std::lock_guard<std::mutex> lock(s_listLock);
    if (!s_bInsert(&s_pHead, n)) H_MEMORY_vFree(n);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_ACC_vUpdateAccessoryStatus(void) {
  std::lock_guard<std::mutex> lock(s_listLock);
  for (SUPPORTED_ACCESSORY* n = T_ACC_pGetAccoryList(); n != nullptr; n = n->next) T_ACC_vUpdateConnectionStatus(n);
}

U32 T_ACC_u32Rows(char (*paRows)[96], U32 u32Max) {
  std::lock_guard<std::mutex> lock(s_listLock);
  U32 i = 0;
  for (SUPPORTED_ACCESSORY* n = T_ACC_pGetAccoryList(); n != nullptr && i < u32Max; n = n->next, i++) {
    T_ACC_vUpdateConnectionStatus(n);
    char name[72];
    s_vRowName(n, name, sizeof name);
    // Always fits: at most 71 characters of name, the bar and 11 of status make 83 of the 96.
    snprintf(paRows[i], 96, "%s|%s", name, n->bConnected ? "CONNECTED" : "UNCONNECTED");
  }
  return i;
}

void T_ACC_vStart(void) {
  T_ACC_vReset();
  // TRUE is taken to mean that the mailbox item already has an owner, and the unit is reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TAUX"), M_ACCESSORY, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Accessory Communications Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  H_ACCPOWER_vPowerOn();
  L_MBOX_DefineSema(M_ACC_REPLY, SEMA_ACC_REPLY);
  // FALSE when absent; a value the settings restored is kept, and given its text, which the
  // view list's menu row needs.
  U32 svac = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SVAC"), &svac, nullptr, nullptr)) svac = FALSE;
  H_DATABASE_bUpdateEverythingU32(FCID("SVAC"), svac, P_NORMAL, D_UNKNOWN, Accessory_Test, DB_NEVER_EXPIRES);
  U_VIEW_bRegisterLayer(T_ACC_vDrawInventoryView, DIAGNOSTIC_ACCESSORY_CATALOG, USED_BY_NONE, 0, FCID("SVAC"), FALSE,
                        Playback, Simulation, Simulation);
  U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, INFO_ACCESSORY_LAYER,
                        DIAGNOSTIC_ACCESSORY_CATALOG, 0, 0, TRUE, nullptr, nullptr, nullptr);
  T_ACC_vInitSupportedAccessories();
  // Makes a language change arrive as CMD_ID_NEW_DATA, on which the list is rebuilt, since names,
  // sort order and row count depend on the language.
  H_DATABASE_bRegisterForDataWithConditions(FCID("SLNG"), M_ACCESSORY, TRUE, FALSE, FALSE);
}

void T_ACC_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_ACC_vMain", static_cast<long>(syscall(SYS_gettid)));
  // Comes before the start, which registers this mailbox for data and so may bring the first
  // message.
  L_MBOX_DefineSema(M_ACCESSORY, SEMA_MBOX_ACC);
  T_ACC_vStart();
  for (;;) {
    L_SEMA_Wait(SEMA_MBOX_ACC);
    while (void* m = L_MBOX_Receive(M_ACCESSORY)) T_ACC_vHandleMessage(m);
  }
}

void T_ACC_COMM_vMain(void) { L_TASK_Terminate(static_cast<TASK>(0)); }

// Takes ownership of the message and releases it at the end, so each case must break, not return.
void T_ACC_vHandleMessage(void* pMessage) {
  auto* g = static_cast<GENERIC_MESSAGE*>(pMessage);
  switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
      // A repeated shutdown does nothing, and the saved view setting is restored before power goes
      // off.
      if (!s_bShutDown) {
        if (s_bForcedView) H_DATABASE_bUpdateValueU32(FCID("SVAC"), s_u32SavedSvac, P_NORMAL);
        H_ACCPOWER_vPowerOff();
        s_bShutDown = TRUE;
      }
      break;
    case CMD_ID_NEW_DATA:
      if (!s_bShutDown && static_cast<MESSAGE_NEW_DATA*>(pMessage)->FourCharId == FCID("SLNG"))
        T_ACC_vInitSupportedAccessories();
      break;
    case CMD_ID_RESET_POS:
      // The rebuild discards the bus units too, so the scan has to come second.
      T_ACC_vInitSupportedAccessories();
      T_ACC_vFindAllSupportedAccessories();
      break;
    case CMD_ID_RUN_SYSTEM:
      if (s_bShutDown) break;
      if (s_u32RunState() == STATE_DIAGNOSTIC) {
        // Has to be read before the update below overwrites it.
        H_DATABASE_bFetchU32(FCID("SVAC"), &s_u32SavedSvac, nullptr, nullptr);
        s_bForcedView = TRUE;
        H_DATABASE_bUpdateValueU32(FCID("SVAC"), TRUE, P_NORMAL);
      }
      T_ACC_vFindAllSupportedAccessories();
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}

void T_ACC_vDrawInventoryView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  const S32 x0 = static_cast<S32>(T_INFO_u32XOrigin());
  const S32 w = 1024 - x0;
  const bool b16 = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  U_MENU_vFill(pBitmap, 238, 0, 0, 1024, 600);
  U_MENU_vOutline(pBitmap, 32, x0, 0, w, 560);
  U_MENU_vFill(pBitmap, 237, x0 + 1, 1, w - 2, 558);
  U_MENU_vOutline(pBitmap, 32, x0, 560, w, 40);
  U_MENU_vFill(pBitmap, 238, x0 + 1, 561, w - 2, 38);
  char buf[96];
  const char* title = s_pcName(Accessory_Test, buf, sizeof buf);
  const S32 tw = U_MENU_s32TextWidth(U_MENU_pFont(17, TRUE), title);
  U_MENU_vText(pBitmap, 35, x0 + (w - tw) / 2, 572, U_MENU_pFont(19, TRUE), title);
  s_vLine(pBitmap, 236, x0, 598, 1022, 598);
  s_vLine(pBitmap, 236, x0, 598, x0, 561);
  s_vLine(pBitmap, 239, x0 + 1, 561, 1022, 561);
  s_vLine(pBitmap, 239, 1022, 561, 1022, 597);
  {
    // Held over all rows, because names and flags are read while they are drawn.
    std::lock_guard<std::mutex> lock(s_listLock);
    S32 y = 531;
    // Rows start next to the title strip and step by 38 from 531 to 37, so at most 14 are shown.
    for (SUPPORTED_ACCESSORY* n = T_ACC_pGetAccoryList(); n != nullptr && y > 0; n = n->next, y -= 38) {
      T_ACC_vUpdateConnectionStatus(n);
      char name[72];
      const char* shown = name;
      if (b16) {
        // The row formatter works on byte strings and would cut 16-bit text at its first zero
        // byte, so here the name goes out without version or serial.
        shown = s_pcName(n->pAccessoryName, name, sizeof name);  // already 16-bit text
      } else {
        s_vRowName(n, name, sizeof name);
      }
      U_MENU_vText(pBitmap, 35, x0 + 12, y, U_MENU_pFont(17, FALSE), shown);
      const char* status = n->bConnected ? "CONNECTED" : "UNCONNECTED";
      char sbuf[32];
      const char* st = status;
      if (b16) {
        // The longer status needs 24 bytes as 16-bit text with its terminator, within the 32
        // available.
        U_WSTRING_vAscii2Unicode(sbuf, status, sizeof sbuf, TRUE);
        st = sbuf;
      }
      const FONT_DEF* f = U_MENU_pFont(17, TRUE);
      const S32 sw = U_MENU_s32TextWidth(f, st);
      // Right-aligned at 1012: a text 100 wide starts at 912, and the line below it ends 10 short
      // of that.
      U_MENU_vText(pBitmap, n->bConnected ? 241 : 35, 1012 - sw, y, f, st);
      s_vLine(pBitmap, 236, x0 + 22, y, 1002 - sw, y);
    }
  }
  s_vLine(pBitmap, 236, x0, 559, 1022, 559);
  s_vLine(pBitmap, 236, x0, 559, x0, 1);
  s_vLine(pBitmap, 238, x0 + 1, 1, 1022, 1);
  s_vLine(pBitmap, 238, 1022, 1, 1022, 558);
}
