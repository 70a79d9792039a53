/*
 * Keeps the lists of sonar, temperature and GPS sources behind the network source tabs, and
 * mirrors each tab's choice into the database. Local setup, restored selections and outside
 * callers feed T_ETHERNET_vAddNetSource, which merges a record into a matching entry or inserts a
 * new one. Sources that vanish are greyed and stay in their list until
 * T_ETHERNET_vRemoveAllNetSources frees them. T_ETHERNET_bSelectNetSource marks one entry per tab,
 * has T_ETHERNET_vSaveNetSource store it and then adjusts the sonar items.
 * T_ETHERNET_vInitTabTable must run first, because adding finds its tabs by the kinds in that
 * table. The lists and tab records are shared under RES_NET_DIALOG.
 */
#include "net/t_ethernet_sources.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "board/host/hostfs.h"
#include "board/devices/model.h"
#include "core/gen/service_tables.h"
#include "core/store/fs_utils.h"
#include "core/service/h_memory.h"
#include "core/service/h_tick.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "unit/startup/t_startup.h"
#include "net/t_ethernet.h"
#include "net/t_ethernet_menu.h"
#include "net/t_ethernet_setup_menu.h"
#include "net/t_net_services.h"
#include "net/t_slp_client.h"
#include "gfx/text/u_wstring.h"

namespace {

// Locks RES_NET_DIALOG for a scope.
struct Lock {
  // Functions here call each other with the lock held, as T_ETHERNET_vInitTabTable does with
  // T_ETHERNET_vRemoveAllNetSources, so the mutex must let its owner lock it again.
  Lock() { L_MUTEX_LockWait(RES_NET_DIALOG); }
  ~Lock() { L_MUTEX_Unlock(RES_NET_DIALOG); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

// Indexed by tab: 0-3 are the sonar kinds, 4-7 the four temperature slots, 8 GPS and 9 the status
// tab.
ETH_TAB_MENU_CTRL s_tabCtrl[ETH_SOURCE_TABS] = {};
// Each list owns its entries; pointers such as pSavedItem only borrow them.
NETSOURCE_MENU s_sourceLists[ETH_SOURCE_TABS] = {};
// The low 24 bits of SMAC, set by T_ETHERNET_vSetupLocalSonarSources; ETH_NO_SOURCE until then.
U32 s_u32LocalUniqueID = ETH_NO_SOURCE;
// Transducer of the last ungreyed SI selection. With s_u32MacLastSI, the SNSI value read at that
// moment, it finds the DI entry to grey when the SI choice changes.
U32 s_u32LastSI = 0;
U32 s_u32MacLastSI = ETH_NO_SOURCE;
// Makes the ids of gateway entries, 0xFF00 to 0xFFFF.
U8 s_u8GatewayCounter = 0;
// Lets T_ETHERNET_vHandleNMEA2kNetSourceStatus act on changes of the connection and ignore
// repeats.
BOOLEAN s_bLastGatewayStatus = FALSE;
// Which of the two own sensors a temperature tab has already received by default;
// T_ETHERNET_vSetDefaultTemp uses them to share the sensors out.
BOOLEAN s_bAssignedTransTemp = FALSE, s_bAssignedAuxTemp = FALSE;
// TRUE while a tab still owes the user a "source not found" dialog; showing it clears the flag.
BOOLEAN s_bNoSourceActive[ETH_LIST_TABS] = {};
// Grows to at most 4 and goes back to 0 when all sources are removed.
U32 s_u32NumTempTabs = 0;
// First-boot deadlines: 2D, DI, SI, 360, GPS.
std::atomic<U32> s_u32Deadline[5] = {};
// TRUE while a first-boot deadline may be pending. It is atomic so that T_ETHERNET_bFirstBootCheck
// can return early without the lock.
std::atomic<BOOLEAN> s_bSonarDetectTimerActive{FALSE};
// Replaces the free running timer when set; nullptr means the timer.
std::atomic<U32 (*)(void)> s_pfClock{nullptr};

// The tab number is appended, so tab 8 keeps its model text in /usr/tolvin/networkTab/8.
const char* const TAB_FILE_PREFIX = "/usr/tolvin/networkTab/";
// Each item holds four bytes of the 64-byte gateway text, in this order. Reordering the names
// would scramble texts that are already stored.
const char* const s_gatewayItems[16] = {"SNN0", "SNN1", "SNN2", "SNN3", "SNN4", "SNN5", "SNN6", "SNN7",
                                        "SNN8", "SNN9", "SNNA", "SNNB", "SNNC", "SNND", "SNNF", "SNNG"};
// Models that count as the first generation of the family (the generation items).
const char* const s_firstGeneration[6] = {"TORVA 140 G INT", "TORVA 145 INT", "TORVA 150 DI G",
                                          "TORVA 155 INT",   "TORVA 160 G",   "TORVA 165 G"};

// The pointer is loaded once into a local, so a change by another thread cannot fall between the
// test and the call.
U32 s_u32Now(void) {
  U32 (*clock)(void) = s_pfClock.load();
  return clock != nullptr ? clock() : H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
}

// TRUE needs both a successful fetch and a value marked valid; the callers treat anything else as
// missing.
BOOLEAN s_bFetchValidU32(FOURCHARID id, U32* pu32Value) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(id, pu32Value, &bValid, nullptr) && bValid;
}

// Neither the result nor the validity is checked: the default is returned when the fetch leaves v
// untouched.
U32 s_u32ItemOr(FOURCHARID id, U32 u32Default) {
  U32 v = u32Default;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

// Copies at most nSize - 1 bytes and terminates; a null source gives an empty text. Bytes after
// the terminator are not cleared, which matters to T_ETHERNET_eMatchRecords: it compares whole
// fields and relies on the entry having been zeroed first.
void s_vCopy(char* pDest, size_t nSize, const char* pSource) {
  if (pSource == nullptr) {
    pDest[0] = '\0';
    return;
  }
  std::snprintf(pDest, nSize, "%.*s", static_cast<int>(nSize - 1), pSource);
}

// Joins the beam masks of the four sonar kinds, so the tests below see every beam the transducer
// has in any of them.
U32 s_u32Beams(U32 u32Transducer) {
  U32 beams = 0;
  for (U32 kind = 0; kind < 4; kind++) {
    beams |= S_TRANSDUCER_u32GetBeamsForTransducerAndSource(static_cast<U8>(u32Transducer), static_cast<U16>(kind));
  }
  return beams;
}
// Any of bits 20-23 counts as a DI beam of the transducer's own.
BOOLEAN s_bOwnDI(U32 t) { return (s_u32Beams(t) & 0x00F00000) != 0; }
BOOLEAN s_bSideBeam(U32 t) { return (s_u32Beams(t) & 0x00003C00) != 0; }
// A DI picture has to be composed when there are side beams (bits 10-13), no DI beam and bit 24 is
// clear. Beams 0x00000400 qualify; 0x01000400 and 0x00100400 do not.
BOOLEAN s_bCompositeDI(U32 t) { return s_bSideBeam(t) && !s_bOwnDI(t) && (s_u32Beams(t) & 0x01000000) == 0; }

// The tab of a kind: sonar kinds their own tab, GPS 8; temperature has four (4-7).
S32 s_tabOfKind(U32 eKind) {
  // Sonar kinds are numbered like their tabs, 0 to 3, so the kind itself is the index.
  if (eKind <= SONAR_SOURCE_360) return static_cast<S32>(eKind);
  if (eKind == GPS_SOURCE) return 8;
  // Temperature ends here too, since one kind fills four tabs; callers must test for a negative
  // result.
  return -1;
}

// Shows the dialog a tab owes, once: the flag is cleared afterwards, so further calls do nothing
// until T_ETHERNET_vSetNoSourceActive sets it again.
void s_vDialogNotFoundAgain(U32 tab) {
  if (tab >= ETH_LIST_TABS || !s_bNoSourceActive[tab]) return;
  if (tab == 8) {
    T_ETHERNET_vShowDialog(DIA_GPS_SOURCE_NOT_FOUND, ETH_NO_SOURCE);
  } else if (tab <= 3) {
    // Needs the four sonar dialog ids to be consecutive and in tab order.
    T_ETHERNET_vShowDialog(DIA_SONAR_2D_SOURCE_NOT_FOUND + tab, ETH_NO_SOURCE);
  } else {
    // Temperature tabs have no such dialog, and their flag stays set.
    return;
  }
  s_bNoSourceActive[tab] = FALSE;
}

// Each tab's dialog, withdrawn by its "source lost" type.
void s_vWithdrawDialog(U32 tab) {
  // Indexed by tab, not in numeric order: type 14 belongs to GPS at the end, so tab 3 uses 13 and
  // tab 4 uses 15.
  static const U32 lostType[ETH_LIST_TABS] = {10, 11, 12, 13, 15, 16, 17, 18, 14};
  if (tab < ETH_LIST_TABS) T_ETHERNET_vDismissDialogByMessage(lostType[tab]);
}

// A display text of a table cell (62 bytes) in the language's form: a language table's entry
// (some tables hold 8-bit text in every language: the 16-bit test decides), else an 8-bit
// text, widened while a 16-bit language is in use (copying 8-bit text as 16-bit text would
// read past its end).
void s_vPutText(char* dest, const char* const* table, const char* plain) {
  const int lang = nCurrentLanguage();
  // A language without its own entry falls back to entry 0; if that is null as well, the plain
  // text is used.
  const char* text = table != nullptr ? (table[lang] != nullptr ? table[lang] : table[0]) : nullptr;
  if (text != nullptr) {
    U_WSTRING_vAscii2Unicode(dest, text, 60, FALSE);
  } else if (U_WSTRING_bIsUnicodeLanguage()) {
    U_WSTRING_vWidenNarrowText(dest, plain != nullptr ? plain : "", 60);
  } else {
    std::strncpy(dest, plain != nullptr ? plain : "", 61);
  }
  // Two zero bytes end the cell, since a 16-bit text needs a full zero character. An 8-bit text is
  // thereby cut to 60 bytes.
  dest[60] = dest[61] = '\0';
}

void s_vDisplayStrings(NETSOURCE_ITEM* e) {
  auto put = [](char* dest, const char* const* table, const char* plain) { s_vPutText(dest, table, plain); };
  // Both cells are cleared first because T_ETHERNET_eMatchRecords compares col4Str byte by byte;
  // leftovers behind a shorter text would look like a change.
  std::memset(e->col3Str, 0, sizeof e->col3Str);
  std::memset(e->col4Str, 0, sizeof e->col4Str);
  switch (e->eType) {
    case GPS_SOURCE:
      // For GPS, column 3 is 1 for the internal receiver and 0 for the external one, matching
      // T_ETHERNET_vSetupLocalGPSSources.
      put(e->col3Str, nullptr, e->eCol3Val == 1 ? "Int." : "Ext.");
      // Column 4 is the fix type: 0 is no fix, 1 a fix and anything else enhanced. The plain words
      // serve when the language table has no text.
      put(e->col4Str, T_NMEA_pFixTypeFromEnum(e->eCol4Val), e->eCol4Val == 0 ? "No Fix" : e->eCol4Val == 1 ? "Fix" : "Enhanced");
      break;
    case TEMP_SOURCE:
      put(e->col3Str, nullptr, e->eCol3Val == 0 ? "Transducer" : e->eCol3Val == 1 ? "Aux. Temperature" : "");
      break;
    case SONAR_SOURCE_2D:
    case SONAR_SOURCE_DI:
    case SONAR_SOURCE_SI:
    case SONAR_SOURCE_360: {
      // For sonar, column 3 is the transducer number and column 4 its beam mask.
      put(e->col3Str, S_TRANSDUCER_pasGetTransducerName(static_cast<U8>(e->eCol3Val & 0xFF)), "");
      if (e->eCol4Val == 0) {
        put(e->col4Str, nullptr, "None");
      } else {
        const char* f = nullptr;
        U32 t = e->eCol3Val;
        // The frequency text is looked up by beam mask or by transducer number; the last argument,
        // TRUE for a transducer number, tells the two apart.
        if (e->eType == SONAR_SOURCE_DI || e->eType == SONAR_SOURCE_SI) {
          f = reinterpret_cast<const char*>(S_TRANSDUCER_pbyteGetFrequencyString(e->eCol4Val, static_cast<U8>(e->eType), FALSE));
        } else if (e->eType == SONAR_SOURCE_360) {
          // 2D transducers 28-31 and 33-35 go by number, while 32 takes the beam mask branch
          // below.
          f = reinterpret_cast<const char*>(S_TRANSDUCER_pbyteGetFrequencyString(t, 3, TRUE));
        } else if ((t >= 28 && t <= 31) || (t >= 33 && t <= 35)) {
          f = reinterpret_cast<const char*>(S_TRANSDUCER_pbyteGetFrequencyString(t, 0, TRUE));
        } else {
          f = reinterpret_cast<const char*>(S_TRANSDUCER_pbyteGetFrequencyString(e->eCol4Val, 0, FALSE));
        }
        put(e->col4Str, nullptr, f != nullptr ? f : "");
      }
      // Derived from the beams on each rebuild. It takes part in matching, so a unit that switches
      // chirp on replaces its old record.
      if (e->eType != SONAR_SOURCE_360) e->bChirpOn = (e->eCol4Val & ETH_CHIRP_BEAMS) != 0;
      break;
    }
    default:
      break;
  }
}

void s_vUnitName(char acName[13]) { T_ETHERNET_vGetUnitName(acName, THIS_UNIT_NAME); }

// Stores up to 12 characters in three items, the prefix plus 0 to 2, with the first character in
// bits 31-24. "BOW" gives 0x424F5700 and two zero words. The gateway text uses the opposite byte
// order, so the two routines cannot be swapped.
void s_vWriteName(U32 prefixIndex, const char* pcName) {
  const char* prefix = T_ETHERNET_pcNamePrefix(prefixIndex);
  if (prefix == nullptr) return;
  bool ended = false;
  for (int i = 0; i < 3; i++) {
    U32 word = 0;
    for (int k = 0; k < 4; k++) {
      // After the terminator zeros are packed without reading on, so a short name may sit in a
      // buffer of fewer than 12 bytes.
      char c = ended ? '\0' : pcName[i * 4 + k];
      if (c == '\0') ended = true;
      word |= static_cast<U32>(static_cast<U8>(c)) << (24 - 8 * k);
    }
    // Room for three prefix characters, one digit and the terminator.
    char id[5];
    std::snprintf(id, sizeof id, "%s%d", prefix, i);
    H_DATABASE_bUpdateEverythingU32(ETH_FCID(id), word, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
}

// Keeps the model text that T_ETHERNET_vRestoreSavedSources reads back, since the database items
// hold only the model number. The directory is made on first use.
void s_vWriteModelFile(U32 tab, const char* pcModel) {
  if (FS_GetFileAttributes("/usr/tolvin/networkTab") == 255) HOSTFS_mkdir("/usr/tolvin/networkTab", 0777);
  char path[64];
  std::snprintf(path, sizeof path, "%s%u", TAB_FILE_PREFIX, tab);
  FILE* file = HOSTFS_fopen(path, "wt");
  // A file that cannot be opened is passed over silently; the selection itself is still saved.
  if (file == nullptr) return;
  std::fputs(pcModel, file);
  std::fclose(file);
}

// Returns 0 for model numbers up to 73 and for the six listed texts, otherwise 1. The text must
// match exactly.
U32 s_u32Generation(const NETSOURCE_ITEM* e) {
  if (e->eModel <= 73) return 0;
  for (const char* first : s_firstGeneration) {
    if (std::strcmp(first, e->modelStr) == 0) return 0;
  }
  return 1;
}

// Returns a zeroed entry, or nullptr without memory. Zeroing leaves it unlinked, unselected and
// not greyed, and pads its text fields for the byte comparisons in T_ETHERNET_eMatchRecords.
NETSOURCE_ITEM* s_pNewEntry(void) {
  auto* e = static_cast<NETSOURCE_ITEM*>(H_MEMORY_pvMallocNoWait(sizeof(NETSOURCE_ITEM)));
  if (e != nullptr) std::memset(e, 0, sizeof *e);
  return e;
}

// Inserts in name order (equal names: a larger column 3 first at the head, else before the
// equal names further down).
void s_vInsert(NETSOURCE_MENU* list, NETSOURCE_ITEM* e) {
  // The list takes ownership of the entry here. The caller must have checked ETH_LIST_LIMIT, as no
  // bound is tested.
  list->numMenuItems++;
  NETSOURCE_ITEM* head = list->pHeadItem;
  if (head == nullptr) {
    list->pHeadItem = list->pTailItem = e;
    return;
  }
  int c = std::strncmp(e->sourceName, head->sourceName, 16);
  // With "BOW" and column 3 of 0 at the head, a new "BOW" with 1 becomes the head, while one with
  // 0 goes in right after it.
  if (c < 0 || (c == 0 && e->eCol3Val > head->eCol3Val)) {
    e->pNextItem = head;
    head->pPrevItem = e;
    list->pHeadItem = e;
    return;
  }
  NETSOURCE_ITEM* after = head;
  // The strict comparison stops at the first equal name, so the new entry lands in front of it.
  while (after->pNextItem != nullptr && std::strncmp(after->pNextItem->sourceName, e->sourceName, 16) < 0) {
    after = after->pNextItem;
  }
  // The new entry takes over the old successor before after->pNextItem is overwritten; the other
  // way round the rest of the list would be lost.
  e->pPrevItem = after;
  e->pNextItem = after->pNextItem;
  if (after->pNextItem != nullptr) {
    after->pNextItem->pPrevItem = e;
  } else {
    list->pTailItem = e;
  }
  after->pNextItem = e;
}

void s_vFirstBoot(U32 eKind, S32 tab, NETSOURCE_ITEM* e) {
  U32 mask = 0;
  // SSFB has one bit for each kind that has not had its first source. Without a valid mask nothing
  // is chosen automatically.
  if (!s_bFetchValidU32(FCID("SSFB"), &mask)) return;
  // GPS uses bit 4 and each sonar kind its own number; the same number indexes s_u32Deadline.
  U32 bit = eKind == GPS_SOURCE ? 4 : eKind;
  if (bit > 4 || (mask & (1u << bit)) == 0) return;
  if (!e->bGrayed) {
    // This unit's own source is taken at once. Another unit's source waits two seconds, which
    // leaves time for others to arrive.
    if (e->id == s_u32LocalUniqueID) {
      T_ETHERNET_bSelectNetSource(tab, e, FALSE);
    } else {
      // The Ethernet task owns the first-boot timer: arm the deadline and tell it.
      s_u32Deadline[bit].store(s_u32Now() + 2000);
      // The deadline is stored before the flag and the signal, so the woken task finds it in
      // place.
      s_bSonarDetectTimerActive.store(TRUE);
      L_SEMA_Signal(SEMA_XDUCER_DETECT_FIRSTBOOT);
    }
  }
  // The bit goes even if the source was greyed: the first insertion of a kind uses up its
  // first-boot chance.
  mask &= ~(1u << bit);
  H_DATABASE_bUpdateValueU32(FCID("SSFB"), mask, P_NORMAL);
}

// Finds this unit's entry with the given column 3, greyed or not. Only the low 24 bits of the id
// are compared, because the top byte carries the sensor and temperature slot.
NETSOURCE_ITEM* s_pFindOwn(U32 tab, U32 u32Col3) {
  U32 mac = 0;
  if (!s_bFetchValidU32(FCID("SMAC"), &mac)) return nullptr;
  for (NETSOURCE_ITEM* e = s_sourceLists[tab].pHeadItem; e != nullptr; e = e->pNextItem) {
    if ((e->id & 0xFFFFFF) == (mac & 0xFFFFFF) && e->eCol3Val == u32Col3) return e;
  }
  return nullptr;
}

// Gateway texts: 64 bytes, four to an item, first byte in bits 7-0.
void s_vGatewayItems(BOOLEAN bSave, char acText[64]) {
  for (int i = 0; i < 16; i++) {
    FOURCHARID id = ETH_FCID(s_gatewayItems[i]);
    if (bSave) {
      U32 word = 0;
      // The first of each four bytes goes into bits 7-0, so "ABCD" becomes 0x44434241; reading
      // must unpack in the same order.
      for (int k = 0; k < 4; k++) word |= static_cast<U32>(static_cast<U8>(acText[i * 4 + k])) << (8 * k);
      H_DATABASE_bUpdateValueU32(id, word, P_NORMAL);
    } else {
      // Starts at 0, so an item whose fetch writes nothing reads as four zero bytes.
      U32 word = 0;
      H_DATABASE_bFetchU32(id, &word, nullptr, nullptr);
      for (int k = 0; k < 4; k++) acText[i * 4 + k] = static_cast<char>((word >> (8 * k)) & 0xFF);
    }
  }
}

// Makes an NMEA2K gateway the GPS source. The saved text and SGPD let T_ETHERNET_vAddNetSource
// recognise the same gateway later and select it again; choosing another kind of GPS source clears
// SGPD.
void s_vSelectGateway(char acText[64]) {
  s_vGatewayItems(TRUE, acText);
  NMEA2kSource_vSelectNMEA2kGPS(acText, TRUE);
  U_NMEA_Adaptor_vUnregisterToNMEA2kView(NMEA0183_GPS_DEVICE);
  T_ETHBCAST_vSwtichGPS();
  H_DATABASE_bUpdateValueBoolean(FCID("SGPD"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SGPP"), 11, P_NORMAL);
}

// Stores the transducer in use for a sonar kind, 0 for none. Kinds above 3 are ignored.
void s_vSetYst(U32 kind, U32 value) {
  static const FOURCHARID yst[4] = {FCID("YST1"), FCID("YST2"), FCID("YST3"), FCID("YST4")};
  if (kind < 4) H_DATABASE_bUpdateValueU32(yst[kind], value, P_NORMAL);
}

// The first entry of a unit (id bits 23-0) with a transducer in every DI list: greyed.
void s_vGreyDI(U32 u32Unit, U32 u32Transducer) {
  for (NETSOURCE_ITEM* e = s_sourceLists[SONAR_SOURCE_DI].pHeadItem; e != nullptr; e = e->pNextItem) {
    // The transducer must match too, so another DI entry of the same unit is left alone.
    if ((e->id & 0xFFFFFF) == (u32Unit & 0xFFFFFF) && e->eCol3Val == u32Transducer) {
      e->bGrayed = TRUE;
      break;
    }
  }
}

}  // namespace

void T_ETHERNET_vSetSourceClock(U32 (*pfClock)(void)) { s_pfClock.store(pfClock); }
// Null for a tab out of range. The pointer leads into shared state and no lock is taken here.
ETH_TAB_MENU_CTRL* T_ETHERNET_pTab(U32 tab) { return tab < ETH_SOURCE_TABS ? &s_tabCtrl[tab] : nullptr; }
NETSOURCE_MENU* T_ETHERNET_pList(U32 tab) { return tab < ETH_SOURCE_TABS ? &s_sourceLists[tab] : nullptr; }
U32 T_ETHERNET_u32NumTempTabs(void) { return s_u32NumTempTabs; }
void T_ETHERNET_vSetNoSourceActive(U32 tab) {
  if (tab < ETH_LIST_TABS) s_bNoSourceActive[tab] = TRUE;
}
U32 T_ETHERNET_u32FirstBootDeadline(U32 index) { return index < 5 ? s_u32Deadline[index].load() : 0; }
BOOLEAN T_ETHERNET_bFirstBootActive(void) { return s_bSonarDetectTimerActive.load(); }

// Clears the flag but keeps the deadlines; they are looked at again if a later source sets the
// flag.
void T_ETHERNET_vFirstBootStop(void) {
  s_bSonarDetectTimerActive.store(FALSE);
}

// Selects the first listed source of each kind whose deadline has passed. TRUE means another
// deadline is still to come, so the check has to be repeated.
BOOLEAN T_ETHERNET_bFirstBootCheck(void) {
  if (!s_bSonarDetectTimerActive.load()) return FALSE;
  Lock lock;
  static const FOURCHARID saved[3] = {FCID("SN2D"), FCID("SNDI"), FCID("SNSI")};
  // Maps the deadline index to its tab; index 4 is GPS on tab 8.
  static const U32 tabs[5] = {0, 1, 2, 3, 8};
  BOOLEAN bArmed = FALSE;
  U32 now = s_u32Now();
  for (U32 i = 0; i < 5; i++) {
    U32 deadline = s_u32Deadline[i].load();
    // 0 marks a deadline that is not armed, and 1 is skipped in the same way.
    if (deadline == 0 || deadline == 1) continue;
    // The signed difference survives a wrap of the timer: armed at 0xFFFFFFF0 the deadline is
    // 0x7C0, and the difference starts at -2000 rather than at a huge positive number.
    if (static_cast<S32>(now - deadline) <= 0) {
      bArmed = TRUE;
      continue;
    }
    NETSOURCE_ITEM* first = s_sourceLists[tabs[i]].pHeadItem;
    U32 value = 0;
    if (i < 3) H_DATABASE_bFetchU32(saved[i], &value, nullptr, nullptr);
    // For 2D, DI and SI a choice already saved wins over the automatic one; 360 and GPS are
    // selected without that test.
    if (first != nullptr && (i >= 3 || value == 0 || value == ETH_NO_SOURCE)) {
      T_ETHERNET_bSelectNetSource(static_cast<S32>(tabs[i]), first, FALSE);
      s_u32Deadline[i].store(0);
    }
  }
  if (!bArmed) s_bSonarDetectTimerActive.store(FALSE);
  return bArmed;
}

// Puts every tab back to its starting state and empties the lists. The saved selections in the
// database are untouched, so T_ETHERNET_vRestoreSavedSources can follow.
void T_ETHERNET_vInitTabTable(void) {
  // The items of a row are, in order, the selected id, the info word and, for sonar, the beam
  // mask; then come the name prefix and the kind. Temperature fills four rows, and only the status
  // tab starts active.
  static const ETH_TAB_MENU_CTRL defaults[ETH_SOURCE_TABS] = {
      {FCID("SN2D"), FCID("S0NS"), FCID("S4NS"), SONAR_SOURCE_NAME_2D, SONAR_SOURCE_2D, ETH_NO_SOURCE, nullptr, FALSE},
      {FCID("SNDI"), FCID("S1NS"), FCID("S5NS"), SONAR_SOURCE_NAME_DI, SONAR_SOURCE_DI, ETH_NO_SOURCE, nullptr, FALSE},
      {FCID("SNSI"), FCID("S2NS"), FCID("S6NS"), SONAR_SOURCE_NAME_SI, SONAR_SOURCE_SI, ETH_NO_SOURCE, nullptr, FALSE},
      {FCID("S360"), FCID("S3NS"), FCID("S7NS"), SONAR_SOURCE_NAME_360, SONAR_SOURCE_360, ETH_NO_SOURCE, nullptr, FALSE},
      {FCID("SNT1"), FCID("ST1D"), 0, TEMP1_SOURCE_NAME, TEMP_SOURCE, ETH_NO_SOURCE, nullptr, FALSE},
      {FCID("SNT2"), FCID("ST2D"), 0, TEMP2_SOURCE_NAME, TEMP_SOURCE, ETH_NO_SOURCE, nullptr, FALSE},
      {FCID("SNT3"), FCID("ST3D"), 0, TEMP3_SOURCE_NAME, TEMP_SOURCE, ETH_NO_SOURCE, nullptr, FALSE},
      {FCID("SNT4"), FCID("ST4D"), 0, TEMP4_SOURCE_NAME, TEMP_SOURCE, ETH_NO_SOURCE, nullptr, FALSE},
      {FCID("SNGP"), FCID("SDNG"), 0, GPS_SOURCE_NAME, GPS_SOURCE, ETH_NO_SOURCE, nullptr, FALSE},
      {0, 0, 0, THIS_UNIT_NAME, STATUS_SOURCE, ETH_NO_SOURCE, nullptr, TRUE},
  };
  Lock lock;
  // The lists own heap entries, so they are freed here and not simply overwritten.
  T_ETHERNET_vRemoveAllNetSources();
  std::memcpy(s_tabCtrl, defaults, sizeof s_tabCtrl);
  std::memset(s_bNoSourceActive, 0, sizeof s_bNoSourceActive);
  for (auto& d : s_u32Deadline) d.store(0);
  s_u32LocalUniqueID = ETH_NO_SOURCE;
  s_u32LastSI = 0;
  s_u32MacLastSI = ETH_NO_SOURCE;
  s_bLastGatewayStatus = FALSE;
  s_bAssignedTransTemp = s_bAssignedAuxTemp = FALSE;
}

void T_ETHERNET_vRemoveAllNetSources(void) {
  Lock lock;
  s_u32NumTempTabs = 0;
  for (U32 tab = 0; tab < ETH_LIST_TABS; tab++) {
    NETSOURCE_ITEM* e = s_sourceLists[tab].pHeadItem;
    while (e != nullptr) {
      // The successor is read before the entry is freed.
      NETSOURCE_ITEM* next = e->pNextItem;
      H_MEMORY_vFree(e);
      e = next;
    }
    s_sourceLists[tab] = NETSOURCE_MENU{};
    // This pointer leads into the list just freed, so it must be dropped with it.
    s_tabCtrl[tab].pSavedItem = nullptr;
    s_tabCtrl[tab].u32SelectedValue = ETH_NO_SOURCE;
  }
}

// Compares a new record n with a listed one o: a different source, a replacement of it, or a
// duplicate. Greyed and selected states are not compared; the caller merges them.
ETH_ITEM_MATCH T_ETHERNET_eMatchRecords(const NETSOURCE_ITEM* n, const NETSOURCE_ITEM* o) {
  // Two records of this model count as the same source whatever their ids.
  if (n->eModel == NET_NAME_ENUM_VECTRO_LINK && o->eModel == NET_NAME_ENUM_VECTRO_LINK) return ETH_REPLACEMENT;
  if ((n->id & 0xFFFFFF) != (o->id & 0xFFFFFF)) return ETH_DIFFERENT;
  // For temperature and GPS, column 3 names the sensor, so sensors 0 and 1 of one unit are
  // separate entries. For one sonar kind it is the transducer: a unit going from 5 to 9 replaces
  // its record.
  if (n->eType == TEMP_SOURCE || n->eType == GPS_SOURCE || n->eType != o->eType) {
    if (n->eCol3Val != o->eCol3Val) return ETH_DIFFERENT;
  } else if (n->eCol3Val != o->eCol3Val) {
    return ETH_REPLACEMENT;
  }
  if (std::memcmp(n->sourceName, o->sourceName, 16) != 0 || std::memcmp(n->col4Str, o->col4Str, 61) != 0 ||
      n->bChirpOn != o->bChirpOn) {
    return ETH_REPLACEMENT;
  }
  if (std::memcmp(n->modelStr, o->modelStr, 62) != 0) return ETH_REPLACEMENT;
  // The plain text reads "Enhanced" for every fix type above 1, so the number is compared as well.
  if (n->eType == GPS_SOURCE && n->eCol4Val != o->eCol4Val) return ETH_REPLACEMENT;
  return ETH_DUPLICATE;
}

// Builds an entry from a text of three lines: a first field, the model and the source name. pcText
// must have 64 readable bytes, since all of them are copied. The result is not yet in a list and
// belongs to the caller; nullptr means a malformed text, a zero data id or no memory.
NETSOURCE_ITEM* T_ETHERNET_pCreateNMEA2kGPSSource(U32 eKind, const char* pcText, U32 u32DataId, U32 u32Index,
                                                  U32 u32UniqueId) {
  if (eKind == INVALID_SOURCE || u32DataId == 0 || pcText == nullptr) return nullptr;
  const void* nul = std::memchr(pcText, '\0', 64);
  if (nul == nullptr) return nullptr;
  size_t length = static_cast<const char*>(nul) - pcText;
  const char* first = static_cast<const char*>(std::memchr(pcText, '\n', length));
  if (first == nullptr) return nullptr;
  // Searches only what is left of the text. In "7\nGPS\n42" the breaks are at 1 and 5 and the
  // length is 8, so 6 bytes are searched, the model has 5 - 1 - 1 = 3 characters and the name is
  // "42".
  const char* second = static_cast<const char*>(std::memchr(first + 1, '\n', length - (first + 1 - pcText)));
  if (second == nullptr) return nullptr;
  NETSOURCE_ITEM* e = s_pNewEntry();
  if (e == nullptr) return nullptr;
  size_t modelLength = static_cast<size_t>(second - first - 1);
  // Cut to 15 bytes; the zeroed entry supplies the terminator.
  std::memcpy(e->modelStr, first + 1, modelLength < 15 ? modelLength : 15);
  s_vCopy(e->sourceName, 16, second + 1);
  s_vPutText(e->col3Str, nullptr, "NMEA2K");
  s_vPutText(e->col4Str, T_NMEA_pFixTypeFromEnum(1), "Fix");
  // The whole text is kept, as it is what the saved gateway is compared with.
  std::memcpy(e->nmea2kSourceInfo, pcText, 64);
  e->eModel = ETH_MODEL_GATEWAY;
  e->eCol3Val = ETH_MODEL_GATEWAY;
  e->eType = eKind;
  // Holds the gateway's index, by which T_ETHERNET_vHandleNMEA2kNetSourceStatus finds the entry.
  e->eCol4Val = u32Index;
  e->id = u32UniqueId;
  U32 number = 0;
  // Reads the leading digits of the name: "42" gives 42, and a name that starts with another
  // character gives 0.
  for (const char* p = e->sourceName; *p >= '0' && *p <= '9'; p++) number = number * 10 + static_cast<U32>(*p - '0');
  char text[64];
  std::memcpy(text, pcText, 64);
  T_ETHBCAST_vAddGPSinfo(text, number, static_cast<U8>(u32Index));
  return e;
}

// TRUE stores the 64 bytes, FALSE fills acText from the database.
void T_ETHERNET_vHandleNMEA2kGPSName(BOOLEAN bSave, char acText[64]) { s_vGatewayItems(bSave, acText); }

// Builds a record for every tab of the kind, then merges it into a matching entry or inserts it in
// name order. An entry that was merged or refused is freed here. Afterwards come the gateway
// selection, first-boot handling and the tab update.
void T_ETHERNET_vAddNetSource(const char* pcName, U32 u32Model, U32 u32Col3, U32 u32Col4, U32 u32UniqueId, U32 eKind,
                              BOOLEAN bGreyed, BOOLEAN bChirpCapable, const char* pcModelText) {
  Lock lock;
  U32 mac = s_u32ItemOr(FCID("SMAC"), 0);
  // 1. A DI picture composed from side beams comes only from the unit of the selected SI.
  if (eKind == SONAR_SOURCE_DI && !s_bOwnDI(u32Col3)) {
    U32 si = s_u32ItemOr(FCID("SNSI"), 0);
    // ETH_NO_SOURCE in SNSI stands for this unit, so then only its own SMAC value is let through.
    if (u32UniqueId != (si == ETH_NO_SOURCE ? mac : si)) return;
  }
  bool bInserted = false;
  NETSOURCE_ITEM* pGatewaySelected = nullptr;
  NETSOURCE_ITEM* pInsertedInKindTab = nullptr;
  for (U32 tab = 0; tab < ETH_LIST_TABS; tab++) {
    // A temperature kind matches tabs 4-7, so one sensor gets a separate entry in each of them;
    // the other kinds match one tab.
    if (s_tabCtrl[tab].typeData != eKind) continue;
    NETSOURCE_MENU* list = &s_sourceLists[tab];
    NETSOURCE_ITEM* e = nullptr;
    const bool gateway = u32Model == ETH_MODEL_GATEWAY;
    if (gateway) {
      e = T_ETHERNET_pCreateNMEA2kGPSSource(eKind, pcName, u32Col3, u32Col4, u32UniqueId);
      if (e == nullptr) return;
      BOOLEAN bSelectedGateway = FALSE, bValid = FALSE;
      if (H_DATABASE_bFetchBoolean(FCID("SGPD"), &bSelectedGateway, &bValid, nullptr) && bValid && bSelectedGateway) {
        char saved[64];
        s_vGatewayItems(FALSE, saved);
        // All 64 bytes must agree, so a gateway that sends a different text is not selected again.
        if (std::memcmp(saved, e->nmea2kSourceInfo, 64) == 0) {
          e->bSelected = TRUE;
          pGatewaySelected = e;
        }
      }
    } else {
      e = s_pNewEntry();
      if (e == nullptr) {
        log_me("[%d]%s: source list %d full", __LINE__, "T_ETHERNET_vAddNetSource", static_cast<int>(tab));
        return;
      }
      // This unit's entries use its current name from the database, not the one passed in.
      if ((u32UniqueId & 0xFFFFFF) == (mac & 0xFFFFFF)) {
        char name[13];
        s_vUnitName(name);
        s_vCopy(e->sourceName, 16, name);
      } else {
        s_vCopy(e->sourceName, 16, pcName);
      }
      e->bGrayed = bGreyed;
      // Model numbers beyond the known range become NET_NAME_ENUM_UNKNOWN.
      e->eModel = u32Model < NET_NAME_ENUM_UNKNOWN ? u32Model : NET_NAME_ENUM_UNKNOWN;
      s_vCopy(e->modelStr, 62, pcModelText != nullptr ? pcModelText : T_ETHERNET_vGetModelFromEnum(e->eModel));
      e->eType = eKind;
      e->eCol3Val = u32Col3;
      e->eCol4Val = u32Col4;
      e->id = u32UniqueId;
      e->bChirpCapable = bChirpCapable;
      // Needs the kind and both column values, and must come before the merge, which compares the
      // texts made here.
      s_vDisplayStrings(e);
      // This unit's own 2D, DI or SI source starts out selected when the saved item says that
      // nothing is chosen.
      if (eKind <= SONAR_SOURCE_SI && (u32UniqueId & 0xFFFFFF) == (mac & 0xFFFFFF) && (u32UniqueId >> 24) == 0 &&
          s_u32ItemOr(s_tabCtrl[tab].fcid, 0) == ETH_NO_SOURCE) {
        e->bSelected = TRUE;
      }
      // Bits 31-30 take the temperature slot, so one sensor has a different id in each tab:
      // 0x01123456 stays as it is on tab 4 and becomes 0x41123456 on tab 5 and 0xC1123456 on tab
      // 7.
      if (eKind == TEMP_SOURCE) e->id = (u32UniqueId & 0x3FFFFFFF) | ((tab - 4) << 30);
    }
    // 4. Merge.
    bool matched = false;
    // Gateway entries skip the merge and go straight to insertion.
    for (NETSOURCE_ITEM* old = list->pHeadItem; !gateway && old != nullptr && !matched; old = old->pNextItem) {
      ETH_ITEM_MATCH m = T_ETHERNET_eMatchRecords(e, old);
      if (m == ETH_DIFFERENT) continue;
      matched = true;
      if (m == ETH_DUPLICATE) {
        // A duplicate can bring a greyed entry back, but a greyed duplicate does not grey a live
        // one.
        if (!e->bGrayed) old->bGrayed = FALSE;
        if (eKind == GPS_SOURCE || eKind <= SONAR_SOURCE_360) s_vDialogNotFoundAgain(tab);
        if (!old->bGrayed && old->bSelected) s_vWithdrawDialog(tab);
      } else {
        bool wasGreyed = old->bGrayed;
        // The record is overwritten in place with its links and selection put back, so the list
        // and any pSavedItem pointing at it stay valid. Its position is kept even if the name
        // changed.
        NETSOURCE_ITEM* next = old->pNextItem;
        NETSOURCE_ITEM* prev = old->pPrevItem;
        BOOLEAN selected = old->bSelected;
        *old = *e;
        old->pNextItem = next;
        old->pPrevItem = prev;
        old->bSelected = selected;
        // The database follows a changed selection, but a greyed record does not overwrite what
        // was saved.
        if (old->bSelected && !e->bGrayed) T_ETHERNET_vSaveNetSource(static_cast<U8>(tab));
        bool otherUnitsSonar = eKind <= SONAR_SOURCE_SI && (old->id & 0xFFFFFF) != (mac & 0xFFFFFF);
        // No "not found" dialog when the selected sonar source of another unit comes back from
        // grey.
        if (!(otherUnitsSonar && wasGreyed && old->bSelected) && (eKind == GPS_SOURCE || eKind <= SONAR_SOURCE_360)) {
          s_vDialogNotFoundAgain(tab);
        }
        if (old->bSelected && !old->bGrayed) s_vWithdrawDialog(tab);
      }
      H_MEMORY_vFree(e);
      e = nullptr;
    }
    if (matched) continue;
    // 5. Insertion, within the list's bound.
    if (list->numMenuItems >= ETH_LIST_LIMIT) {
      log_me("[%d]%s: source list %d full", __LINE__, "T_ETHERNET_vAddNetSource", static_cast<int>(tab));
      // The entry is about to be freed, so it must not be used for the gateway selection after the
      // loop.
      if (e == pGatewaySelected) pGatewaySelected = nullptr;
      H_MEMORY_vFree(e);
      continue;
    }
    // Replaces the id passed in: the first gateway gets 0xFF00, the next 0xFF01.
    if (gateway) e->id = 0xFF00u + s_u8GatewayCounter++;
    s_vInsert(list, e);
    bInserted = true;
    if (static_cast<S32>(tab) == s_tabOfKind(eKind)) pInsertedInKindTab = e;
    // Saves an own source that was preselected above.
    if (e->bSelected && !gateway) T_ETHERNET_vSaveNetSource(static_cast<U8>(tab));
  }
  // 6. A gateway entry came back selected.
  if (pGatewaySelected != nullptr) s_vSelectGateway(pGatewaySelected->nmea2kSourceInfo);
  // 7.
  if (bInserted) {
    S32 tab = s_tabOfKind(eKind);
    if (tab >= 0) {
      NETSOURCE_ITEM* e = pInsertedInKindTab;
      if (e != nullptr) s_vFirstBoot(eKind, tab, e);
      // Runs after s_vFirstBoot, which therefore sees the greyed flag as the caller passed it.
      if (eKind <= SONAR_SOURCE_360 && e != nullptr && e->id == s_u32LocalUniqueID &&
          !T_STARTUP_bIsSonarTransducerDetected()) {
        e->bGrayed = TRUE;
      }
      s_vDialogNotFoundAgain(static_cast<U32>(tab));
    } else if (eKind == TEMP_SOURCE) {
      // A new sensor may call for one more temperature tab.
      T_ETHERNET_vUpdateTempCount();
    }
  }
  T_ETHERNET_vUpdateNetworkSourceTabs(eKind);
}

// Greys the matching entry and keeps it listed, so a selection survives until the source returns.
// A temperature sensor is greyed in all four of its tabs, as the break leaves only the inner loop.
void T_ETHERNET_vDeleteNetSource(U32 u32UniqueId, U32 u32Col3, U32 eKind) {
  {
    Lock lock;
    for (U32 tab = 0; tab < ETH_LIST_TABS; tab++) {
      if (s_tabCtrl[tab].typeData != eKind) continue;
      for (NETSOURCE_ITEM* e = s_sourceLists[tab].pHeadItem; e != nullptr; e = e->pNextItem) {
        if ((e->id & 0xFFFFFF) == (u32UniqueId & 0xFFFFFF) && e->eCol3Val == u32Col3 && e->eType == eKind) {
          e->bGrayed = TRUE;
          break;
        }
      }
    }
  }
  T_ETHERNET_vUpdateNetworkSourceTabs(eKind);
}

void T_ETHERNET_vNetsourceConnected(FOURCHARID tabItem, U32 u32MacTail) {
  // Must stay in tab order, because the index picks the list.
  static const FOURCHARID items[9] = {FCID("SN2D"), FCID("SNDI"), FCID("SNSI"), FCID("S360"), FCID("SNT1"),
                                      FCID("SNT2"), FCID("SNT3"), FCID("SNT4"), FCID("SNGP")};
  Lock lock;
  // ETH_NO_SOURCE as the unit means this unit.
  U32 unit = u32MacTail == ETH_NO_SOURCE ? s_u32LocalUniqueID : u32MacTail;
  for (U32 tab = 0; tab < 9; tab++) {
    if (items[tab] != tabItem) continue;
    for (NETSOURCE_ITEM* e = s_sourceLists[tab].pHeadItem; e != nullptr; e = e->pNextItem) {
      if (e->bGrayed && (e->id & 0xFFFFFF) == (unit & 0xFFFFFF)) e->bGrayed = FALSE;
    }
  }
}

// Packs the kind in bits 7-0, column 3 in 23-16 and the model in 31-24: kind 2, transducer 26 and
// model 50 give 0x321A0002. A gateway has 0xFF on top and its index in bits 15-8, so index 3 gives
// 0xFF00030B. T_ETHERNET_vRestoreSavedSources unpacks the same layout.
U32 T_ETHERNET_u32InfoWord(const NETSOURCE_ITEM* e) {
  if (e->eModel == ETH_MODEL_GATEWAY) return 0xFF000000u + (e->eCol4Val << 8) + 11;
  return (e->eType & 0xFF) | ((e->eCol3Val & 0xFF) << 16) | ((e->eModel & 0xFF) << 24);
}

// Writes the tab's selected entry to the database and the tab record. Selecting changes only the
// flag in the entry, so this must follow it.
void T_ETHERNET_vSaveNetSource(U8 tab) {
  if (tab >= ETH_LIST_TABS) return;
  Lock lock;
  ETH_TAB_MENU_CTRL& t = s_tabCtrl[tab];
  NETSOURCE_ITEM* e = s_sourceLists[tab].pHeadItem;
  while (e != nullptr && !e->bSelected) e = e->pNextItem;
  // With nothing selected, ETH_NO_SOURCE is written to both items, which a restore reads as no
  // choice.
  if (e == nullptr) {
    H_DATABASE_bUpdateValueU32(t.fcid, ETH_NO_SOURCE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(t.info, ETH_NO_SOURCE, P_NORMAL);
    t.u32SelectedValue = ETH_NO_SOURCE;
    t.pSavedItem = nullptr;
    return;
  }
  U32 mac = 0;
  BOOLEAN bMac = s_bFetchValidU32(FCID("SMAC"), &mac);
  if (t.typeData == GPS_SOURCE) {
    if (e->eModel == ETH_MODEL_GATEWAY) {
      s_vSelectGateway(e->nmea2kSourceInfo);
    } else {
      H_DATABASE_bUpdateValueU32(t.fcid, e->id, P_NORMAL);
      U_NMEA_Adaptor_vRegisterToNMEA2kView(NMEA0183_GPS_DEVICE, EXTERNAL_NMEA0183_DEVICE);
      H_DATABASE_bUpdateValueBoolean(FCID("SGPD"), FALSE, P_NORMAL);
      // 14 stands when SMAC is unknown. With SMAC 0x123456, id 0x123456 gives 6 and 0x1123456, the
      // internal receiver, gives 7; other units give 10 or 4 by model. The whole id is compared,
      // since the top byte tells the receivers apart.
      U32 choice = 14;
      if (bMac) {
        if (e->id == (mac & 0xFFFFFF)) {
          choice = 6;
        } else if (e->id == ((mac & 0xFFFFFF) | 0x1000000)) {
          choice = 7;
        } else {
          choice = e->eModel == NET_NAME_ENUM_VECTRO_LINK ? 10 : 4;
        }
      }
      H_DATABASE_bUpdateValueU32(FCID("SGPP"), choice, P_NORMAL);
      T_ETHBCAST_vSwtichGPS();
    }
  } else {
    H_DATABASE_bUpdateValueU32(t.fcid, e->id, P_NORMAL);
  }
  s_vWriteName(t.namePrefix, e->sourceName);
  s_vWriteModelFile(tab, e->modelStr);
  if (tab < 4) {
    static const FOURCHARID mst[4] = {FCID("MST1"), FCID("MST2"), FCID("MST3"), FCID("MST4")};
    H_DATABASE_bUpdateValueU32(mst[tab], s_u32Generation(e), P_NORMAL);
  }
  H_DATABASE_bUpdateValueU32(t.info, T_ETHERNET_u32InfoWord(e), P_NORMAL);
  // Only the sonar tabs have an item for the beam mask.
  if (tab < 4) H_DATABASE_bUpdateValueU32(t.capabilitiesFcid, e->eCol4Val, P_NORMAL);
  t.u32SelectedValue = e->id;
  t.pSavedItem = e;
  if (t.typeData == GPS_SOURCE && e->eModel != ETH_MODEL_GATEWAY) {
    char name[13];
    s_vUnitName(name);
    // A source under a name other than this unit's ends with 10 or 4 here, even if SMAC was
    // missing and 14 was written above.
    if (U_WSTRING_s32w_strncmp(e->sourceName, name, 16) != 0) {
      H_DATABASE_bUpdateEverythingU32(FCID("SGPP"), e->eModel == NET_NAME_ENUM_VECTRO_LINK ? 10 : 4, P_NORMAL,
                                      D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    }
  }
}

// Selects pEntry and clears the others in its tab; a user's press on the entry already selected
// deselects it. TRUE means that the selection changed. pEntry must be in this tab's list, or the
// flags are cleared with nothing saved.
BOOLEAN T_ETHERNET_bSelectNetSource(S32 tab, NETSOURCE_ITEM* pEntry, BOOLEAN bUserPressed) {
  if (tab < 0 || tab >= static_cast<S32>(ETH_LIST_TABS)) return FALSE;
  U32 mac = s_u32ItemOr(FCID("SMAC"), 0);
  U32 local = s_u32ItemOr(FCID("ELPM"), 0), network = s_u32ItemOr(FCID("ENPM"), 0);
  Lock lock;
  NETSOURCE_MENU& list = s_sourceLists[tab];
  if (list.pHeadItem == nullptr) return FALSE;
  const U32 kind = s_tabCtrl[tab].typeData;
  bool changed = false, isLocal = false, isRemote = false;
  NETSOURCE_ITEM* pDeselect = nullptr;
  U32 transducer = 0, uniqueId = 0;
  for (NETSOURCE_ITEM* e = list.pHeadItem; e != nullptr; e = e->pNextItem) {
    if (e != pEntry) {
      e->bSelected = FALSE;
      continue;
    }
    if (!e->bSelected) {
      e->bSelected = TRUE;
      changed = true;
      if (tab <= 3) {
        if ((e->id & 0xFFFFFF) == (mac & 0xFFFFFF)) {
          isLocal = true;
        } else if (!e->bGrayed) {
          // A greyed source of another unit is selected, but the sonar is not switched to it.
          isRemote = true;
        }
      }
      transducer = e->eCol3Val;
      uniqueId = e->id;
    } else if (bUserPressed) {
      // Only a user's press can deselect, so a program may ask for the same source twice without
      // losing it.
      pDeselect = e;
    }
  }
  if (!changed && pDeselect != nullptr) {
    s_vWithdrawDialog(static_cast<U32>(tab));
    if (tab == 8) {
      H_DATABASE_bUpdateEverythingU32(FCID("SGPP"), 14, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    }
    pDeselect->bSelected = FALSE;
    if (tab <= 3) {
      // One bit per kind: 1 for 2D, 2 for DI, 4 for SI and 8 for 360. ELPM is used for this unit's
      // sources and ENPM for those of others.
      U32 bit = 1u << kind;
      if ((pDeselect->id & 0xFFFFFF) == (mac & 0xFFFFFF) && (local & bit) != 0) {
        if (kind == SONAR_SOURCE_SI) {
          U32 di = s_u32ItemOr(FCID("YST2"), 0), si = s_u32ItemOr(FCID("YST3"), 0);
          // An SI transducer with side beams may have supplied the DI picture. If the DI
          // transducer has no DI beam of its own, DI goes together with SI.
          if (s_bSideBeam(si) && !s_bOwnDI(di)) {
            s_vSetYst(SONAR_SOURCE_DI, 0);
            // Only the local copy is changed; the write of ELPM below stores both cleared bits.
            local &= ~2u;
            T_ETHERNET_vDeleteNetSource(mac, di, SONAR_SOURCE_DI);
          }
        }
        local &= ~bit;
        H_DATABASE_bUpdateValueU32(FCID("ELPM"), local, P_NORMAL);
      } else if ((pDeselect->id & 0xFFFFFF) != (mac & 0xFFFFFF) && (network & bit) != 0) {
        network &= ~bit;
        H_DATABASE_bUpdateValueU32(FCID("ENPM"), network, P_NORMAL);
      }
      s_vSetYst(kind, 0);
      if (kind == SONAR_SOURCE_DI) T_N_HISTORY_vSetCompositeDIMode();
      if (kind == SONAR_SOURCE_SI && s_u32LastSI != 26 && s_u32LastSI != 31 &&
          s_u32ItemOr(FCID("SNDI"), 0) == s_u32MacLastSI) {
        s_vSetYst(SONAR_SOURCE_DI, 0);
        s_vGreyDI(s_u32MacLastSI, s_u32LastSI);
        T_ETHERNET_vUpdateNetworkSourceTabs(SONAR_SOURCE_DI);
        T_N_HISTORY_vSetCompositeDIMode();
      }
    }
    ETH_TAB_MENU_CTRL& t = s_tabCtrl[tab];
    H_DATABASE_bUpdateValueU32(t.fcid, ETH_NO_SOURCE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(t.info, ETH_NO_SOURCE, P_NORMAL);
    if (tab <= 3) H_DATABASE_bUpdateEverythingU32(t.capabilitiesFcid, 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    t.u32SelectedValue = ETH_NO_SOURCE;
    t.pSavedItem = nullptr;
    return TRUE;
  }
  if (!changed) return FALSE;
  s_vWithdrawDialog(static_cast<U32>(tab));
  // Must come before the sonar steps, which read pSavedItem and the new SNSI.
  T_ETHERNET_vSaveNetSource(static_cast<U8>(tab));
  if (isLocal && T_STARTUP_bIsSonarTransducerDetected()) {
    T_N_PING_vSwitchToLocalSonar(kind);
  } else if (isRemote) {
    T_N_PING_vSwitchToNetworkSonar(kind, transducer, uniqueId);
  }
  if (tab <= 3) {
    NETSOURCE_ITEM* saved = s_tabCtrl[tab].pSavedItem;
    // A greyed selection is remembered, but its kind runs without a transducer.
    if (saved != nullptr && saved->bGrayed) {
      s_vSetYst(kind, 0);
      if (kind == SONAR_SOURCE_DI) T_N_HISTORY_vSetCompositeDIMode();
    } else if (saved != nullptr) {
      U32 t = saved->eCol3Val;
      if (kind == SONAR_SOURCE_2D || kind == SONAR_SOURCE_360) {
        s_vSetYst(kind, t);
      } else if (kind == SONAR_SOURCE_DI) {
        s_vSetYst(kind, t);
        T_N_HISTORY_vSetCompositeDIMode();
      } else {
        // Both are read before YST3 changes: previous is still the old SI transducer, and d the DI
        // transducer in use at this moment.
        U32 d = s_u32ItemOr(FCID("YST2"), 0), previous = s_u32ItemOr(FCID("YST3"), 0);
        // The old SI source was supplying the DI picture, so DI is stopped, its entry greyed and
        // its bit cleared for both own and network sources.
        if (s_bSideBeam(previous) && !s_bOwnDI(d)) {
          s_vSetYst(SONAR_SOURCE_DI, 0);
          T_N_HISTORY_vSetCompositeDIMode();
          U32 diUnit = s_u32ItemOr(FCID("SNDI"), 0);
          s_vGreyDI(diUnit == ETH_NO_SOURCE ? mac : diUnit, d);
          H_DATABASE_bUpdateValueU32(FCID("ELPM"), s_u32ItemOr(FCID("ELPM"), 0) & ~2u, P_NORMAL);
          H_DATABASE_bUpdateValueU32(FCID("ENPM"), s_u32ItemOr(FCID("ENPM"), 0) & ~2u, P_NORMAL);
        }
        if (s_bCompositeDI(s_u32LastSI)) {
          s_vGreyDI(s_u32MacLastSI == ETH_NO_SOURCE ? mac : s_u32MacLastSI, s_u32LastSI);
        }
        s_vSetYst(SONAR_SOURCE_SI, t);
        // Reads the id that T_ETHERNET_vSaveNetSource has just stored.
        s_u32MacLastSI = s_u32ItemOr(FCID("SNSI"), ETH_NO_SOURCE);
        if (s_bCompositeDI(t)) {
          // Offers the composed DI picture as a source of its own. It passes the unit test in
          // T_ETHERNET_vAddNetSource because SNSI already names this unit.
          T_ETHERNET_vAddNetSource(saved->sourceName, saved->eModel, t, saved->eCol4Val, saved->id, SONAR_SOURCE_DI,
                                   FALSE, FALSE, saved->modelStr);
          U32 diSelected = s_u32ItemOr(FCID("SNDI"), ETH_NO_SOURCE);
          if (diSelected == ETH_NO_SOURCE) diSelected = mac;
          // DI starts from the new SI transducer only if no DI transducer was in use and the DI
          // choice is the same unit; ETH_NO_SOURCE counts as this unit.
          if (d == 0 && diSelected == s_u32MacLastSI) {
            s_vSetYst(SONAR_SOURCE_DI, t);
            bool own = (s_u32MacLastSI & 0xFFFFFF) == (mac & 0xFFFFFF);
            FOURCHARID maskItem = own ? FCID("ELPM") : FCID("ENPM");
            H_DATABASE_bUpdateValueU32(maskItem, s_u32ItemOr(maskItem, 0) | 2u, P_NORMAL);
          }
        }
        s_u32LastSI = t;
      }
    }
  }
  return TRUE;
}

// Flips the entry and saves the tab, but leaves the transducer items, the ELPM and ENPM masks and
// the sonar switching alone, unlike T_ETHERNET_bSelectNetSource. pEntry must be in the tab's list.
BOOLEAN T_ETHERNET_bToggleNetSource(S32 tab, NETSOURCE_ITEM* pEntry) {
  if (tab < 0 || tab >= static_cast<S32>(ETH_LIST_TABS)) return FALSE;
  Lock lock;
  if (s_sourceLists[tab].pHeadItem == nullptr) return FALSE;
  bool found = false;
  for (NETSOURCE_ITEM* e = s_sourceLists[tab].pHeadItem; e != nullptr; e = e->pNextItem) {
    if (e == pEntry) {
      e->bSelected = !e->bSelected;
      found = true;
    } else {
      e->bSelected = FALSE;
    }
  }
  if (!found) return FALSE;
  if (pEntry->bSelected) s_vWithdrawDialog(static_cast<U32>(tab));
  T_ETHERNET_vSaveNetSource(static_cast<U8>(tab));
  return TRUE;
}

BOOLEAN T_ETHERNET_bSetNetSource(U32 eKind, U32 u32TempSlot, U32 u32UniqueId, U32 u32Col3, BOOLEAN) {
  S32 tab = -1;
  if (eKind <= SONAR_SOURCE_360) tab = static_cast<S32>(eKind);
  // Temperature slots 0-3 are tabs 4-7.
  if (eKind == TEMP_SOURCE && u32TempSlot <= 3) tab = static_cast<S32>(4 + u32TempSlot);
  if (eKind == GPS_SOURCE) tab = 8;
  if (tab < 0) return FALSE;
  NETSOURCE_ITEM* found = nullptr;
  {
    Lock lock;
    for (NETSOURCE_ITEM* e = s_sourceLists[tab].pHeadItem; e != nullptr && found == nullptr; e = e->pNextItem) {
      // A sonar source is found by its unit alone; temperature and GPS also need column 3, since
      // one unit can have two sensors.
      if ((e->id & 0xFFFFFF) == (u32UniqueId & 0xFFFFFF) && (eKind <= 3 || e->eCol3Val == u32Col3)) found = e;
    }
  }
  return found != nullptr ? T_ETHERNET_bSelectNetSource(tab, found, FALSE) : FALSE;
}

// Reports the one source a tab could use. This unit's source wins and ends the search uncounted;
// otherwise the id is given only if exactly one other source is live. Two others return 2 with
// ETH_NO_SOURCE.
int T_ETHERNET_nGetSourceCount(int tab, BOOLEAN* pbThisUnit, U32* pu32UniqueId, U32* pu32Col3) {
  U32 mac = 0;
  // Returns before the outputs are written, so callers must set them beforehand or ignore them on
  // 0.
  if (!s_bFetchValidU32(FCID("SMAC"), &mac) || tab < 0 || tab >= static_cast<int>(ETH_LIST_TABS)) return 0;
  Lock lock;
  *pbThisUnit = FALSE;
  *pu32UniqueId = ETH_NO_SOURCE;
  *pu32Col3 = 0;
  int count = 0;
  for (NETSOURCE_ITEM* e = s_sourceLists[tab].pHeadItem; e != nullptr; e = e->pNextItem) {
    if (e->bGrayed) continue;
    bool own = (e->id & 0xFFFFFF) == (mac & 0xFFFFFF);
    // Without a detected transducer this unit's 2D, DI and SI entries do not count as usable.
    if (own && tab <= 2 && !T_STARTUP_bIsSonarTransducerDetected()) continue;
    *pu32UniqueId = e->id;
    *pu32Col3 = e->eCol3Val;
    if (own) {
      *pbThisUnit = TRUE;
      break;
    }
    count++;
  }
  if (count != 1 && !*pbThisUnit) {
    *pu32UniqueId = ETH_NO_SOURCE;
    *pu32Col3 = 0;
  }
  return count;
}

void T_ETHERNET_vSetDefaultTemp(U8 tab) {
  U32 mac = 0;
  if (!s_bFetchValidU32(FCID("SMAC"), &mac) || tab < 4 || tab > 7) return;
  Lock lock;
  BOOLEAN trans = T_TEMP_bIsSensorPresent(0), aux = T_TEMP_bIsSensorPresent(1);
  bool done = false;
  // With both sensors present and listed, the tabs share them: tab 4 gets the transducer's, tab 5
  // finds the flags unequal and gets the auxiliary one, and tabs 6 and 7 find both set and get the
  // transducer's again.
  if (trans && (!aux || s_bAssignedTransTemp == s_bAssignedAuxTemp)) {
    NETSOURCE_ITEM* e = s_pFindOwn(tab, 0);
    if (e != nullptr) {
      T_ETHERNET_bSelectNetSource(tab, e, FALSE);
      s_bAssignedTransTemp = TRUE;
      done = true;
    }
  }
  // Also reached when the transducer's sensor is present but has no entry.
  if (!done && aux) {
    NETSOURCE_ITEM* e = s_pFindOwn(tab, 1);
    if (e != nullptr) {
      T_ETHERNET_bSelectNetSource(tab, e, FALSE);
      s_bAssignedAuxTemp = TRUE;
    }
  }
}

void T_ETHERNET_vSetDefaultGPS(void) {
  U32 mac = 0;
  if (!s_bFetchValidU32(FCID("SMAC"), &mac)) return;
  Lock lock;
  U32 external = 0, internal = 0;
  // An external receiver comes first. Once GPSE is non-zero the internal one is not tried, even if
  // the external entry is missing.
  if (s_bFetchValidU32(FCID("GPSE"), &external) && external != 0) {
    NETSOURCE_ITEM* e = s_pFindOwn(8, 0);
    if (e != nullptr) T_ETHERNET_bSelectNetSource(8, e, FALSE);
  } else if (s_bFetchValidU32(FCID("GPSI"), &internal) && internal != 0) {
    NETSOURCE_ITEM* e = s_pFindOwn(8, 1);
    if (e != nullptr) T_ETHERNET_bSelectNetSource(8, e, FALSE);
  }
}

BOOLEAN T_ETHERNET_bSetDefaultLocalSource(U32 eKind, U32 u32Slot) {
  if (eKind == TEMP_SOURCE && u32Slot <= 3) {
    T_ETHERNET_vSetDefaultTemp(static_cast<U8>(4 + u32Slot));
    return TRUE;
  }
  if (eKind == GPS_SOURCE) {
    T_ETHERNET_vSetDefaultGPS();
    return TRUE;
  }
  // Sonar kinds report TRUE although nothing is selected for them here.
  return eKind <= SONAR_SOURCE_360 ? TRUE : FALSE;
}

void T_ETHERNET_vUpdateTempCount(void) {
  Lock lock;
  // Each sensor is listed in all four temperature tabs, so the first list stands for them all.
  U32 n = s_sourceLists[4].numMenuItems;
  U32 k = 0;
  for (U32 slot = 1; slot <= 4; slot++) {
    U32 id = 0, info = 0;
    // Slot 1 is tab 4; k ends as the highest slot that has a saved choice.
    if (s_bFetchValidU32(s_tabCtrl[3 + slot].fcid, &id) && id != ETH_NO_SOURCE &&
        s_bFetchValidU32(s_tabCtrl[3 + slot].info, &info) && info != ETH_NO_SOURCE) {
      k = slot;
    }
  }
  // Two sensors and a saved choice in slot 3 give three tabs. The count is capped at 4 and does
  // not shrink when sensors go.
  U32 want = n > k ? n : k;
  if (want > 4) want = 4;
  if (want > s_u32NumTempTabs) s_u32NumTempTabs = want;
  for (U32 slot = 0; slot < s_u32NumTempTabs; slot++) {
    ETH_TAB_MENU_CTRL& t = s_tabCtrl[4 + slot];
    if (t.bActive) continue;
    // A tab with a selection keeps it; an empty one gets a default before it is activated.
    if (t.u32SelectedValue == ETH_NO_SOURCE) T_ETHERNET_vSetDefaultTemp(static_cast<U8>(4 + slot));
    t.bActive = TRUE;
  }
  H_DATABASE_bUpdateValueU32(FCID("ITMC"), s_u32NumTempTabs, P_NORMAL);
}

void T_ETHERNET_vSetupLocalSonarSources(void) {
  U32 mac = 0;
  BOOLEAN bMac = s_bFetchValidU32(FCID("SMAC"), &mac);
  BOOLEAN on = FALSE, valid = FALSE;
  U32 connected = 0, t = 0;
  // The tests stop at the first failure, so t may never be fetched; the greying branch below reads
  // SSTS again for that reason.
  bool have = H_DATABASE_bFetchBoolean(FCID("SSEN"), &on, &valid, nullptr) && valid && on &&
              s_bFetchValidU32(FCID("ITXD"), &connected) && connected == 1 && s_bFetchValidU32(FCID("SSTS"), &t) && bMac;
  // Set before any source is added, because the first-boot step compares new ids with it.
  if (bMac) s_u32LocalUniqueID = mac & 0xFFFFFF;
  if (have) {
    char name[13];
    s_vUnitName(name);
    U32 model = 0;
    H_DATABASE_bFetchU32(FCID("SMDL"), &model, nullptr, nullptr);
    const char* modelText = MODEL_pcFetchModelText(static_cast<MODEL_TYPE>(model));
    U32 modelId = T_SLP_CLIENT_u32GetDeviceModelNameEnum();
    U32 sources = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(t));
    // SI comes before DI: a composed DI is accepted only from the unit in SNSI, and adding SI may
    // write that item.
    static const U32 order[3] = {SONAR_SOURCE_2D, SONAR_SOURCE_SI, SONAR_SOURCE_DI};
    for (U32 kind : order) {
      if ((sources & (1u << kind)) == 0) continue;
      T_ETHERNET_vAddNetSource(name, modelId, t, S_TRANSDUCER_u32GetBeamsForTransducerAndSource(static_cast<U8>(t), kind),
                               mac, kind, FALSE, FALSE, modelText);
    }
    // A transducer with SI (bit 4) but no DI (bit 2) is also offered as a DI source, using its SI
    // beams.
    if ((sources & 4u) != 0 && (sources & 2u) == 0) {
      T_ETHERNET_vAddNetSource(name, modelId, t,
                               S_TRANSDUCER_u32GetBeamsForTransducerAndSource(static_cast<U8>(t), SONAR_SOURCE_SI), mac,
                               SONAR_SOURCE_DI, FALSE, FALSE, modelText);
    }
  } else if (bMac) {
    U32 transducer = s_u32ItemOr(FCID("SSTS"), 0);
    for (U32 kind : {SONAR_SOURCE_2D, SONAR_SOURCE_SI, SONAR_SOURCE_DI, SONAR_SOURCE_360}) {
      T_ETHERNET_vDeleteNetSource(mac, transducer, kind);
    }
  }
}

void T_ETHERNET_vSetupLocalTempSources(void) {
  U32 mac = 0;
  if (!s_bFetchValidU32(FCID("SMAC"), &mac)) return;
  {
    Lock lock;
    // Cleared before the sensors are added, since each new one can assign defaults through
    // T_ETHERNET_vUpdateTempCount.
    s_bAssignedTransTemp = s_bAssignedAuxTemp = FALSE;
  }
  char name[13];
  s_vUnitName(name);
  U32 model = 0;
  H_DATABASE_bFetchU32(FCID("SMDL"), &model, nullptr, nullptr);
  const char* modelText = MODEL_pcFetchModelText(static_cast<MODEL_TYPE>(model));
  U32 modelId = T_SLP_CLIENT_u32GetDeviceModelNameEnum();
  for (U32 sensor = 0; sensor < 2; sensor++) {
    // Sensor 1 is marked by bit 24 of the id; the slot bits are added for each tab by
    // T_ETHERNET_vAddNetSource.
    U32 id = (mac & 0xFFFFFF) | (sensor == 1 ? 0x1000000u : 0);
    if (T_TEMP_bIsSensorPresent(static_cast<int>(sensor))) {
      T_ETHERNET_vAddNetSource(name, modelId, sensor, 0, id, TEMP_SOURCE, FALSE, FALSE, modelText);
    } else {
      T_ETHERNET_vDeleteNetSource(id, sensor, TEMP_SOURCE);
    }
  }
}

void T_ETHERNET_vSetupLocalGPSSources(void) {
  U32 mac = 0;
  if (!s_bFetchValidU32(FCID("SMAC"), &mac)) return;
  char name[13];
  s_vUnitName(name);
  U32 model = 0;
  H_DATABASE_bFetchU32(FCID("SMDL"), &model, nullptr, nullptr);
  const char* modelText = MODEL_pcFetchModelText(static_cast<MODEL_TYPE>(model));
  U32 modelId = T_SLP_CLIENT_u32GetDeviceModelNameEnum();
  U32 external = 0, internal = 0;
  bool greyed = false;
  if (s_bFetchValidU32(FCID("GPSE"), &external) && external != 0) {
    T_ETHERNET_vAddNetSource(name, modelId, 0, T_NMEA_u32GetExternalIPFI(), mac & 0xFFFFFF, GPS_SOURCE, FALSE, FALSE,
                             modelText);
  } else {
    T_ETHERNET_vDeleteNetSource(mac, 0, GPS_SOURCE);
    greyed = true;
  }
  if (s_bFetchValidU32(FCID("GPSI"), &internal) && internal != 0) {
    // The internal receiver has column 3 of 1 and bit 24 set in its id, which is how
    // T_ETHERNET_vSaveNetSource tells it from the external one.
    T_ETHERNET_vAddNetSource(name, modelId, 1, T_NMEA_u32GetInternalIPFI(), (mac & 0xFFFFFF) | 0x1000000u, GPS_SOURCE,
                             FALSE, FALSE, modelText);
  } else {
    T_ETHERNET_vDeleteNetSource((mac & 0xFFFFFF) | 0x1000000u, 1, GPS_SOURCE);
    greyed = true;
  }
  if (greyed) T_ETHERNET_vUpdateNetworkSourceTabs(GPS_SOURCE);
}

void T_ETHERNET_vHandleNMEA2kNetSourceStatus(BOOLEAN bConnected, U8 u8Index) {
  Lock lock;
  if (bConnected == s_bLastGatewayStatus) return;
  s_bLastGatewayStatus = bConnected;
  for (NETSOURCE_ITEM* e = s_sourceLists[8].pHeadItem; e != nullptr; e = e->pNextItem) {
    // Index 255 addresses every gateway entry.
    if (e->eModel != ETH_MODEL_GATEWAY || (u8Index != 255 && e->eCol4Val != u8Index)) continue;
    e->bGrayed = bConnected ? FALSE : TRUE;
    if (!e->bSelected) continue;
    if (bConnected) {
      // While the selected gateway is connected, the NMEA0183 device is taken off the NMEA2K view;
      // losing the connection registers it again.
      U_NMEA_Adaptor_vUnregisterToNMEA2kView(NMEA0183_GPS_DEVICE);
    } else {
      U_NMEA_Adaptor_vRegisterToNMEA2kView(NMEA0183_GPS_DEVICE, EXTERNAL_NMEA0183_DEVICE);
    }
  }
}

// Rebuilds the texts from the values kept in each entry, because the stored cells are fixed in the
// language they were made in.
void T_ETHERNET_vUpdateDisplayStrings(void) {
  Lock lock;
  for (U32 tab = 0; tab < ETH_LIST_TABS; tab++) {
    for (NETSOURCE_ITEM* e = s_sourceLists[tab].pHeadItem; e != nullptr; e = e->pNextItem) {
      if (e->eModel == ETH_MODEL_GATEWAY) {
        std::memset(e->col3Str, 0, sizeof e->col3Str);
        std::memset(e->col4Str, 0, sizeof e->col4Str);
        s_vPutText(e->col3Str, nullptr, e->eCol3Val == 1 ? "Int." : "Ext.");
        s_vPutText(e->col4Str, T_NMEA_pFixTypeFromEnum(e->eCol4Val),
                   e->eCol4Val == 0 ? "No Fix" : e->eCol4Val == 1 ? "Fix" : "Enhanced");
      } else {
        s_vDisplayStrings(e);
      }
    }
  }
}

// Rebuilds each tab's saved choice as a greyed entry and selects it, so it is shown before its
// unit is heard. A later record of the same source merges into the entry and ungreys it.
void T_ETHERNET_vRestoreSavedSources(void) {
  Lock lock;
  for (U32 tab = 0; tab < ETH_LIST_TABS; tab++) {
    ETH_TAB_MENU_CTRL& t = s_tabCtrl[tab];
    // A missing saved id or info reads as "no selection": a board that never saved one
    // restores nothing.
    U32 id = s_u32ItemOr(t.fcid, ETH_NO_SOURCE), info = s_u32ItemOr(t.info, ETH_NO_SOURCE);
    if (id == ETH_NO_SOURCE || info == ETH_NO_SOURCE) {
      // GPS without a saved choice falls back to this unit's receivers, so they must already be
      // listed to be found.
      if (t.typeData == GPS_SOURCE) T_ETHERNET_vSetDefaultGPS();
      continue;
    }
    char model[62] = {};
    char path[64];
    std::snprintf(path, sizeof path, "%s%u", TAB_FILE_PREFIX, tab);
    FILE* file = HOSTFS_fopen(path, "r");
    if (file != nullptr) {
      // Takes one line of at most 61 characters; an empty file gives an empty text.
      if (std::fgets(model, sizeof model, file) == nullptr) model[0] = '\0';
      std::fclose(file);
    } else {
      U32 smdl = 0;
      H_DATABASE_bFetchU32(FCID("SMDL"), &smdl, nullptr, nullptr);
      s_vCopy(model, sizeof model, MODEL_pcFetchModelText(static_cast<MODEL_TYPE>(smdl)));
    }
    char name[13];
    T_ETHERNET_vGetUnitName(name, t.namePrefix);
    // An info word of another kind does not fit this tab and is skipped.
    if ((info & 0xFF) != t.typeData) continue;
    // A sonar beam mask does not fit into the info word and comes from its own item; the other
    // kinds use bits 15-8.
    U32 col4 = tab < 4 ? s_u32ItemOr(t.capabilitiesFcid, 0) : (info >> 8) & 0xFF;
    T_ETHERNET_vAddNetSource(name, info >> 24, (info >> 16) & 0xFF, col4, id, info & 0xFF, TRUE, FALSE, model);
    for (NETSOURCE_ITEM* e = s_sourceLists[tab].pHeadItem; e != nullptr; e = e->pNextItem) {
      // The id was rebuilt for each temperature tab, so the entry is looked up by unit and sensor
      // instead of the whole id.
      if ((e->id & 0xFFFFFF) == (id & 0xFFFFFF) && (t.typeData <= 3 || e->eCol3Val == ((info >> 16) & 0xFF))) {
        T_ETHERNET_bSelectNetSource(static_cast<S32>(tab), e, FALSE);
        break;
      }
    }
  }
}

// Calls pfVisit for every entry, greyed ones included, with the lock held. The next link is read
// after the callback returns, so it must not free the entry.
void T_ETHERNET_vForEachSource(void (*pfVisit)(U32 tab, const NETSOURCE_ITEM* pEntry, void* pContext), void* pContext) {
  Lock lock;
  for (U32 tab = 0; tab < ETH_LIST_TABS; tab++) {
    for (const NETSOURCE_ITEM* e = s_sourceLists[tab].pHeadItem; e != nullptr; e = e->pNextItem) {
      pfVisit(tab, e, pContext);
    }
  }
}
