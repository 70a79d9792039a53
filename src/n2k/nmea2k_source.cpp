/*
 * Keeps, for each category of data, the list of NMEA 2000 sources heard so far and which of them
 * serves instance 1 and instance 2. NMEA2kSource_bSaveSource finds or adds the sender of a record
 * and refreshes its time; NMEA2kSource_bIsSourceLost later judges from that time whether a
 * selected source has gone quiet. The lists and the selected GPS text are shared under
 * RES_NMEASRC_MGR, while the data and gateway states are atomics read without it.
 * NMEA2kSource_bInit has to run before sources can be saved. Calls into the network list, the
 * alarm mailbox and the data store are made with the lists unlocked.
 */
#include "n2k/nmea2k_source.h"

#include <atomic>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "n2k/n2k_data_mgr.h"
#include "n2k/n2k_datagram.h"
#include "n2k/t_ethbcast.h"
#include "n2k/n2k_seams.h"
#include "net/t_ethernet_sources.h"
#include "core/net/net_source_type.h"
#include "ui/alarm/t_alarm.h"

namespace {

struct NMEA2kSourceInfo {
  // The key text from NMEA2kSource_vKeyText, filled with zeros to the end so that whole fields can
  // be compared with memcmp.
  char info[N2K_SOURCE_TEXT_SIZE];
  // Bit 0 stands for instance 1 and bit 1 for instance 2; the value 3 means that the source serves
  // both.
  U8 u8SelectedSourceInstance;
  // Time in ms of the last record or selection, per instance, refreshed only while the entry holds
  // that instance. 0 means never stamped and 0xFFFFFFFF marks the "None" entry; neither is ever
  // reported as lost.
  U32 u32TimeStamp[2];
  U8 u8Serial;  // the entry's number in its list's creation order: it keys the entry's values
  bool bOffered;  // a GPS entry offered to the Ethernet task's source list
  U32 u32ListCheck;  // when it was last offered or looked for in that list
};

// One category: its entries in list order (position 0 the newest).
struct T_SourceInstance {
  NMEA2kSourceInfo m_list[N2K_SOURCES_PER_CATEGORY];
  // Counts the "None" entry too, so a seeded list with one real source has a count of 2.
  U32 m_u32SourceCount;
  // 2 for engine and tank, whose second source is given instance 2 automatically; 0 elsewhere.
  U8 m_u8RequestedSources;
  // Keeps a full list from being logged again with each record of a source that found no room.
  bool m_bFullLogged;
};

T_SourceInstance s_NMEADataSources[N2K_SOURCE_COUNT_CATEGORIES];
std::atomic<bool> m_bInited{false};
std::atomic<bool> m_bNMEA2kSourceValid{false};
std::atomic<bool> m_bNMEA2kGatewayConnected{false};
std::atomic<U32> m_bNMEA2kDataUpdatedTick{0};
std::atomic<U32> m_bNMEA2kHeartBeatUpdatedTick{0};
char NMEA2kSelectedGPSSource[N2K_SOURCE_TEXT_SIZE];  // under the list lock
// TRUE while no loss of the slot is pending: slots 0-12 by category for instance 1, 11 for the
// second engine, 12 for the second tank.
bool bIsSourceLostFirstTime[15];

// The value for instance 2 has the id right after the one for instance 1, for example 72 after 71;
// NMEA2kSource_bGetCurSelectedSource relies on this when it subtracts 1.
constexpr U32 ForInstance2[] = {72, 76, 43, 68, 72, 76, 84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 48, 53, 57, 61, 80, 179};
constexpr U32 EngineID[] = {42, 71, 75, 83, 87, 91, 95, 111, 60, 67, 68};
constexpr U32 TankID[] = {47, 46, 51, 79};

// Holds the list lock for a scope, so that every early return releases it. No code here calls
// another lock-taking method while holding it.
struct SourceLock {
  SourceLock() { L_MUTEX_LockWait(RES_NMEASRC_MGR); }
  ~SourceLock() { L_MUTEX_Unlock(RES_NMEASRC_MGR); }
  SourceLock(const SourceLock&) = delete;
  SourceLock& operator=(const SourceLock&) = delete;
};

template <size_t N>
bool s_bIn(const U32 (&list)[N], U32 id) {
  for (U32 v : list) {
    if (v == id) return true;
  }
  return false;
}

bool s_bCategoryKeepsInstance(U32 eSourceType) {
  // In these three categories the whole text is the key, so texts that differ only after the
  // second comma remain separate sources.
  return eSourceType == e_NMEA2kSourceEngine || eSourceType == e_NMEA2kSourceTank || eSourceType == e_NMEA2kSourceGPS;
}

// The first entry holding the instance bit, or the count.
U32 s_u32FirstSelected(const T_SourceInstance& c, U8 u8Instance) {
  for (U32 i = 0; i < c.m_u32SourceCount; i++) {
    if ((c.m_list[i].u8SelectedSourceInstance & u8Instance) != 0) return i;
  }
  // The count is one past the last position, so callers recognise "none" by comparing the result
  // with it.
  return c.m_u32SourceCount;
}

// Inserts an entry at position 0; FALSE when the list is full.
bool s_bLinkFirst(T_SourceInstance& c, const char acKey[N2K_SOURCE_TEXT_SIZE], U8 u8Bits, U32 u32Now) {
  // The check comes first because the move below shifts all entries up by one place and needs a
  // free one at the end.
  if (c.m_u32SourceCount >= N2K_SOURCES_PER_CATEGORY) return false;
  std::memmove(&c.m_list[1], &c.m_list[0], sizeof(NMEA2kSourceInfo) * c.m_u32SourceCount);
  NMEA2kSourceInfo& e = c.m_list[0];
  std::memset(&e, 0, sizeof e);
  std::memcpy(e.info, acKey, N2K_SOURCE_TEXT_SIZE);
  e.u8SelectedSourceInstance = u8Bits;
  e.u32TimeStamp[0] = (u8Bits & 1) ? u32Now : 0;
  e.u32TimeStamp[1] = (u8Bits & 2) ? u32Now : 0;
  // Positions shift with each insertion but this number does not. "None" gets 0, the first real
  // source 1, the next 2. Entries are never removed singly, only a whole list at once, so no two
  // entries of a list share a number.
  e.u8Serial = static_cast<U8>(c.m_u32SourceCount);
  c.m_u32SourceCount++;
  return true;
}

void s_vSeedNone(void) {
  char key[N2K_SOURCE_TEXT_SIZE] = {};
  std::memcpy(key, N2K_NONE_SOURCE_TEXT, sizeof N2K_NONE_SOURCE_TEXT);
  for (U32 t = 0; t <= e_NMEA2kSourceWind; t++) {
    if (s_bLinkFirst(s_NMEADataSources[t], key, 0, 0)) {
      // With no instance bit and these stamps the entry can be selected by the user without ever
      // raising a loss alarm.
      s_NMEADataSources[t].m_list[0].u32TimeStamp[0] = 0xFFFFFFFF;
      s_NMEADataSources[t].m_list[0].u32TimeStamp[1] = 0xFFFFFFFF;
    }
  }
}

// Gives the instance bit to the entry at u32Index and takes it from any other (under the lock).
void s_vMoveSelection(T_SourceInstance& c, U8 u8Instance, U32 u32Index, U32 u32Now) {
  // At most two entries change, the one gaining the bit and the one losing it, so the loop ends
  // after the second change. If the target already holds the bit, no other entry does and nothing
  // is left to do.
  const U32 slot = u8Instance == 2 ? 1 : 0;
  int changes = 0;
  for (U32 i = 0; i < c.m_u32SourceCount && changes < 2; i++) {
    NMEA2kSourceInfo& e = c.m_list[i];
    const bool holds = (e.u8SelectedSourceInstance & u8Instance) != 0;
    if (i == u32Index) {
      if (holds) break;
      e.u8SelectedSourceInstance |= u8Instance;
      // The new stamp gives a source that was quiet while unselected a full N2K_SOURCE_LOST_MS
      // before it can count as lost. The mark of the "None" entry has to survive.
      if (e.u32TimeStamp[slot] != 0xFFFFFFFF) e.u32TimeStamp[slot] = u32Now;
      changes++;
    } else if (holds) {
      e.u8SelectedSourceInstance &= static_cast<U8>(~u8Instance);
      changes++;
    }
  }
}

BOOLEAN s_bItemTrue(FOURCHARID id) {
  BOOLEAN b = FALSE, bValid = FALSE;
  // An item that is missing, not valid or false gives FALSE alike.
  return H_DATABASE_bFetchBoolean(id, &b, &bValid, nullptr) && bValid && b ? TRUE : FALSE;
}

void s_vMarkDataSeen(void) {
  // The exchange makes the first record after a quiet time write SNID. The fetch below covers the
  // case where the item was lost or set to 0 while data kept coming: the next record writes it
  // again.
  if (!m_bNMEA2kSourceValid.exchange(true)) H_DATABASE_bUpdateValueU32(FCID("SNID"), 1, P_NORMAL);
  U32 u32Snid = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SNID"), &u32Snid, &bValid, nullptr) || !bValid || u32Snid == 0) {
    H_DATABASE_bUpdateValueU32(FCID("SNID"), 1, P_NORMAL);
  }
}

void s_vClearAlarm(U32 u32Alarm) {
  auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvMallocNoWait(sizeof(ALARM_CLEAR_MESSAGE)));
  if (m == nullptr) return;
  std::memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_CLEAR_ALARM;
  m->Priority = u32Alarm;
  // A message that was sent belongs to the receiver; one that the mailbox refused is still owned
  // here and is freed.
  if (N2K_SEAM(L_MBOX_Send)(M_ALARM, m, 2, 0) != 0) H_MEMORY_vFree(m);
}

// TRUE when the Ethernet task's source list holds the gateway GPS of that source text.
BOOLEAN s_bNetSourceListed(const char acText[64]) {
  // The visitor is a plain function pointer and cannot capture, so the text sought and the result
  // travel through pContext. The walk covers the whole list even after a match.
  struct Look {
    const char* pcText;
    bool bFound;
  } look{acText, false};
  N2K_SEAM(T_ETHERNET_vForEachSource)(
      [](U32, const NETSOURCE_ITEM* e, void* pContext) {
        auto* p = static_cast<Look*>(pContext);
        if (e->eModel == ETH_MODEL_GATEWAY && std::memcmp(e->nmea2kSourceInfo, p->pcText, 64) == 0) p->bFound = true;
      },
      &look);
  return look.bFound ? TRUE : FALSE;
}

}  // namespace

U32 u32GetSourceType(U32 id) {
  // Ids without a category give e_NMEA2kSourceMAX, which callers have to test before using it as
  // an index. That includes 333, the heartbeat's id, and second-instance ids such as 72, for which
  // callers look up 71.
  if (id == 2 || id == 123 || id == 124 || id == 129 || id == 130 || id == 134 || id == 136 || id == 138 ||
      id == 146 || id == 147 || id == 149 || (id >= 202 && id <= 332)) {
    return e_NMEA2kSourceGPS;
  }
  if (s_bIn(EngineID, id) || (id >= 178 && id <= 201)) return e_NMEA2kSourceEngine;
  if (s_bIn(TankID, id)) return e_NMEA2kSourceTank;
  if (id == 1) return e_NMEA2kSourceSpeed;
  if (id == 8 || id == 12) return e_NMEA2kSourceDepth;
  if (id == 132 || id == 133) return e_NMEA2kSourceAttitude;
  if (id == 125 || id == 126 || id == 131) return e_NMEA2kSourceHeading;
  if (id == 155 || id == 159) return e_NMEA2kSourceTempAir;
  if (id == 154) return e_NMEA2kSourceTempWater;
  if (id == 160) return e_NMEA2kSourceHumidity;
  if (id == 158) return e_NMEA2kSourcePressure;
  if (id >= 161 && id <= 177) return e_NMEA2kSourceWind;
  return e_NMEA2kSourceMAX;
}

BOOLEAN bIsForInstance2(U32 dataId) { return s_bIn(ForInstance2, dataId) ? TRUE : FALSE; }

void NMEA2kSource_vKeyText(U32 eSourceType, const char* pcSourceInfo, char acKey[N2K_SOURCE_TEXT_SIZE]) {
  std::memset(acKey, 0, N2K_SOURCE_TEXT_SIZE);
  if (pcSourceInfo == nullptr) return;
  // At most 63 characters are taken, so the zeroed key always ends with a NUL.
  const size_t length = strnlen(pcSourceInfo, N2K_SOURCE_TEXT_SIZE - 1);
  if (s_bCategoryKeepsInstance(eSourceType)) {
    std::memcpy(acKey, pcSourceInfo, length);
    return;
  }
  size_t out = 0;
  int commas = 0;
  bool copying = true;
  for (size_t i = 0; i < length; i++) {
    const char c = pcSourceInfo[i];
    // Leaves out the text from the second comma up to the next line break: "A,B,C\nD" becomes
    // "A,B\nD". Texts that differ only in that part therefore share one entry. Later commas are
    // copied, because the count matches 2 only once.
    if (copying && c == ',' && ++commas == 2) {
      copying = false;
      continue;
    }
    if (!copying && c == '\n') copying = true;
    if (copying) acKey[out++] = c;
  }
}

BOOLEAN NMEA2kSource_bInit(void) {
  {
    SourceLock lock;
    std::memset(s_NMEADataSources, 0, sizeof s_NMEADataSources);
    s_NMEADataSources[e_NMEA2kSourceEngine].m_u8RequestedSources = 2;
    s_NMEADataSources[e_NMEA2kSourceTank].m_u8RequestedSources = 2;
    std::memset(NMEA2kSelectedGPSSource, 0, sizeof NMEA2kSelectedGPSSource);
    // True means no loss is pending, so the first loss of every slot can be reported.
    for (bool& b : bIsSourceLostFirstTime) b = true;
    m_bInited.store(true);
    s_vSeedNone();
  }
  // Called after the block above has released the list lock; its result is the result of the whole
  // start.
  return DataMgr_bInit();
}

BOOLEAN bSaveSourceNull(void) {
  if (!m_bInited.load()) {
    log_me("Fatal error not init ");
    return FALSE;
  }
  SourceLock lock;
  // Adds "None" without looking for one already there, so it belongs after
  // NMEA2kSource_vRemoveAllSouceList. NMEA2kSource_bSaveSource counts on this entry: the first
  // real source gets instance 1 only as the second entry of its list.
  s_vSeedNone();
  return TRUE;
}

BOOLEAN NMEA2kSource_bSaveSource(U32 dataId, const char* pSourceInfo, U32* pu32Index, U8* pu8Instance) {
  // Set before any test, so that a failed call reports no instance; *pu32Index stays untouched on
  // failure. The return value is TRUE only for a source that was newly listed, so FALSE also
  // covers a known one.
  if (pu8Instance != nullptr) *pu8Instance = 0;
  if (!m_bInited.load()) {
    log_me("Fatal error not init ");
    return FALSE;
  }
  if (pSourceInfo == nullptr) {
    log_me("Fatal error pSourceInfo is NULL ");
    return FALSE;
  }
  // Done before the category is looked up, so data of an id without a category counts as data seen
  // too.
  s_vMarkDataSeen();
  const U32 eType = u32GetSourceType(dataId);
  if (eType >= e_NMEA2kSourceMAX) return FALSE;
  char key[N2K_SOURCE_TEXT_SIZE];
  NMEA2kSource_vKeyText(eType, pSourceInfo, key);
  const U32 now = N2K_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
  // A GPS source is offered to the Ethernet task's list once that task has its network (it sets
  // its lists up when the address comes); until then the offer waits for a later record.
  const bool bOfferNow = eType == e_NMEA2kSourceGPS && s_bItemTrue(FCID("IERD")) && !s_bItemTrue(FCID("CSIM"));
  bool bListed = false, bOffer = false, bCheck = false;
  U32 u32Serial = 0;
  char checkText[N2K_SOURCE_TEXT_SIZE] = {};
  {
    SourceLock lock;
    T_SourceInstance& c = s_NMEADataSources[eType];
    NMEA2kSourceInfo* pEntry = nullptr;
    for (U32 i = 0; i < c.m_u32SourceCount && pEntry == nullptr; i++) {
      NMEA2kSourceInfo& e = c.m_list[i];
      if (std::strncmp(e.info, key, N2K_SOURCE_TEXT_SIZE) != 0) continue;
      pEntry = &e;
      if (pu8Instance != nullptr) *pu8Instance = e.u8SelectedSourceInstance;
      if (pu32Index != nullptr) *pu32Index = i;
      // Only instances the source serves are stamped; its other stamp is renewed by
      // s_vMoveSelection when it is chosen.
      if (e.u8SelectedSourceInstance & 1) e.u32TimeStamp[0] = now;
      if (e.u8SelectedSourceInstance & 2) e.u32TimeStamp[1] = now;
    }
    if (pEntry == nullptr) {
      const U32 u32CountBefore = c.m_u32SourceCount;
      U8 bits = 0;
      // Automatic selection by order of arrival, with "None" as the first entry. Engines A, B and
      // C get bits 1, 2 and 0; in a category that does not ask for two sources, B gets 0 as well.
      if (u32CountBefore + 1 == 2) {
        bits = 1;
      } else if (c.m_u8RequestedSources == 2 && u32CountBefore + 1 == 3) {
        bits = 2;
      }
      if (!s_bLinkFirst(c, key, bits, now)) {
        if (!c.m_bFullLogged) {
          c.m_bFullLogged = true;
          log_me("[%d]%s: source list %u full", __LINE__, "NMEA2kSource_bSaveSource", static_cast<unsigned>(eType));
        }
        return FALSE;
      }
      bListed = true;
      pEntry = &c.m_list[0];
      if (pu32Index != nullptr) *pu32Index = 0;
      if (pu8Instance != nullptr) *pu8Instance = bits;
      // The first GPS source heard becomes the chosen one; a choice already made is not replaced.
      if (eType == e_NMEA2kSourceGPS && NMEA2kSelectedGPSSource[0] == '\0') {
        std::memcpy(NMEA2kSelectedGPSSource, key, N2K_SOURCE_TEXT_SIZE);
      }
    }
    // The unsigned difference stays right when the millisecond timer wraps round.
    if (bOfferNow && pEntry->bOffered && dataId == DI_POSITION_1 && now - pEntry->u32ListCheck >= N2K_GPS_LIST_CHECK_MS) {
      // Once in a while a position record asks whether the Ethernet task still lists the
      // source: its lists are rebuilt when it finds its network, and a source offered just
      // before would stay missing.
      pEntry->u32ListCheck = now;
      pEntry->bOffered = false;
      bCheck = true;
    }
    // While a check is due the offer waits for its outcome; without the bCheck test each check
    // would offer a source that is still listed.
    if (bOfferNow && !pEntry->bOffered && !bCheck) {
      pEntry->bOffered = true;
      bOffer = true;
      u32Serial = pEntry->u8Serial;  // the list count before the entry was listed
      pEntry->u32ListCheck = now;
    }
    if (bCheck) {
      // Copied because pEntry must not be used after the unlock: a source added meanwhile moves
      // the entries.
      std::memcpy(checkText, pEntry->info, sizeof checkText);
      u32Serial = pEntry->u8Serial;
    }
  }
  if (bCheck) {
    const bool bMissing = !s_bNetSourceListed(checkText);
    SourceLock lock;
    T_SourceInstance& c = s_NMEADataSources[eType];
    for (U32 i = 0; i < c.m_u32SourceCount; i++) {
      // Found again by its number and not by its position, which may have changed while the lists
      // were unlocked.
      if (c.m_list[i].u8Serial == u32Serial) c.m_list[i].bOffered = !bMissing;
    }
    bOffer = bMissing;
  }
  // The network-source list and the gateway GPS choice take their own locks: they are called
  // with the source lists unlocked, so that no lock is ever taken in the other order.
  if (bOffer) {
    log_me("[%d]%s: NMEA 2000 GPS source %u offered", __LINE__, "NMEA2kSource_bSaveSource",
           static_cast<unsigned>(u32Serial));
    N2K_SEAM(T_ETHERNET_vAddNetSource)(key, ETH_MODEL_GATEWAY, dataId, u32Serial, u32Serial, GPS_SOURCE, TRUE, FALSE,
                                       nullptr);
    T_ETHBCAST_vSwtichGPS();
  }
  return bListed ? TRUE : FALSE;
}

U32 NMEA2kSource_u32KeyIndex(U32 eSourceType, U32 u32Position) {
  if (eSourceType >= e_NMEA2kSourceMAX) return u32Position;
  SourceLock lock;
  const T_SourceInstance& c = s_NMEADataSources[eSourceType];
  // Turns a position into the fixed number used in value keys. In a list of three, position 0 has
  // number 2, so data id 8 for instance 1 is stored under 0x10000 + 9 x 256 + 2 = 0x10902, and
  // stays there when a newer source pushes the entry to position 1. A position outside the list
  // comes back unchanged.
  return u32Position < c.m_u32SourceCount ? c.m_list[u32Position].u8Serial : u32Position;
}

BOOLEAN NMEA2kSource_bSetSelectedSource(U32 eSourceType, U8 u8Instance, U32 u32Index) {
  // The instance is used as a bit mask, so a value such as 3 would move both instances at once.
  // u32Index is a position at the time of the call, not the entry's number.
  if (eSourceType > e_NMEA2kSourceSatellite || (u8Instance != 1 && u8Instance != 2)) return FALSE;
  SourceLock lock;
  T_SourceInstance& c = s_NMEADataSources[eSourceType];
  if (u32Index >= c.m_u32SourceCount) return FALSE;
  s_vMoveSelection(c, u8Instance, u32Index, N2K_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)());
  return TRUE;
}

BOOLEAN NMEA2kSource_bGetCurSelectedSource(U32 dataId, U32* pu32Index) {
  U32 id = dataId;
  U8 instance = 1;
  if (bIsForInstance2(dataId)) {
    // Data id 72 is looked up as 71 with instance 2, since only the first id of the pair has a
    // category.
    id = dataId - 1;
    instance = 2;
  }
  const U32 eType = u32GetSourceType(id);
  if (eType >= e_NMEA2kSourceMAX) return FALSE;
  SourceLock lock;
  const T_SourceInstance& c = s_NMEADataSources[eType];
  // A lone entry in a seeded list is "None", which is no source; for GPS one entry is enough.
  if (eType == e_NMEA2kSourceGPS ? c.m_u32SourceCount == 0 : c.m_u32SourceCount <= 1) return FALSE;
  const U32 p = s_u32FirstSelected(c, instance);
  if (p >= c.m_u32SourceCount) return FALSE;
  if (pu32Index != nullptr) *pu32Index = p;
  return TRUE;
}

U32 NMEA2kSource_u32GetSourceIndex(U32 eSourceType, U8 u8LookforInstance) {
  if (eSourceType >= e_NMEA2kSourceMAX) return 0;
  SourceLock lock;
  // Gives the list's count when no entry holds the instance. 0 is ambiguous: it is the newest
  // entry, but also the answer for an unknown category.
  return s_u32FirstSelected(s_NMEADataSources[eSourceType], u8LookforInstance);
}

U32 NMEA2kSource_u32GetSourceInfo(U32 eSourceType, U8 u8LookforInstance, char* str, U32 u32Capacity) {
  if (eSourceType >= e_NMEA2kSourceMAX) return 255;
  SourceLock lock;
  const T_SourceInstance& c = s_NMEADataSources[eSourceType];
  U32 last = 255;
  for (U32 i = 0; i < c.m_u32SourceCount; i++) {
    // u32Capacity counts texts, not bytes, so str needs u32Capacity x 64 bytes. Entries beyond it
    // are not copied but are still searched for the selection.
    if (str != nullptr && i < u32Capacity) std::memcpy(str + i * N2K_SOURCE_TEXT_SIZE, c.m_list[i].info, N2K_SOURCE_TEXT_SIZE);
    if ((c.m_list[i].u8SelectedSourceInstance & u8LookforInstance) != 0) last = i;
  }
  return last;
}

U32 NMEA2kSource_u32GetSourceCount(U32 eSourceType) {
  if (eSourceType >= e_NMEA2kSourceMAX) return 0;
  SourceLock lock;
  return s_NMEADataSources[eSourceType].m_u32SourceCount;
}

U32 NMEA2kSource_u32GetEngineCount(void) {
  const U32 n = NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceEngine);
  // Takes off the "None" entry: a count of 3 means two engines. The test keeps an empty list at 0,
  // where the unsigned subtraction would wrap.
  return n > 0 ? n - 1 : 0;
}
U32 NMEA2kSource_u32GetTankCount(void) {
  const U32 n = NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceTank);
  return n > 0 ? n - 1 : 0;
}

// Returns TRUE once per loss. The slot's flag then stays false and silences further calls until
// the source is heard again, which clears the alarm and arms the slot anew.
BOOLEAN NMEA2kSource_bIsSourceLost(U32 eSourceType, U8 u8LookForInstance, U32 u32CurTime) {
  if (u8LookForInstance != 1 && u8LookForInstance != 2) return FALSE;
  if (eSourceType >= e_NMEA2kSourceMAX) return FALSE;
  U32 t = 0;
  {
    SourceLock lock;
    const T_SourceInstance& c = s_NMEADataSources[eSourceType];
    const U32 p = s_u32FirstSelected(c, u8LookForInstance);
    if (p >= c.m_u32SourceCount) return FALSE;
    t = c.m_list[p].u32TimeStamp[u8LookForInstance - 1];
  }
  // A record may arrive after the caller read the time. With a stamp of 1005 and a current time of
  // 1000 the unsigned age would be 4294967291 and look like a loss; the signed difference of 5
  // shows that the source is alive.
  if (t == 0xFFFFFFFF || t == 0 || static_cast<S32>(t - u32CurTime) >= 0) return FALSE;
  U32 slot = eSourceType;
  U32 alarm = DATASOURCE_ALARM_ENGINE + eSourceType;
  if (u8LookForInstance == 2) {
    // The second instance has its own slot and alarm, so losing engine 2 neither hides nor clears
    // the loss of engine 1.
    slot = eSourceType == e_NMEA2kSourceTank ? 12 : 11;
    alarm = eSourceType == e_NMEA2kSourceTank ? DATASOURCE_ALARM_TANK2 : DATASOURCE_ALARM_ENGINE2;
  }
  const U32 age = u32CurTime - t;
  if (age <= N2K_SOURCE_LOST_MS) {
    if (bIsSourceLostFirstTime[slot]) return FALSE;
    // A reported loss is withdrawn only when the age is down to N2K_SOURCE_BACK_MS; an age between
    // the two limits changes nothing.
    if (age <= N2K_SOURCE_BACK_MS) {
      s_vClearAlarm(alarm);
      bIsSourceLostFirstTime[slot] = true;
    }
    return FALSE;
  }
  if (!bIsSourceLostFirstTime[slot]) return FALSE;
  // One leading value stands for the category: while the store still returns a valid one, the
  // source is not reported. A category without a case leaves 0, and the age alone decides.
  U32 firstId = 0;
  switch (eSourceType) {
    case e_NMEA2kSourceEngine: firstId = u8LookForInstance == 2 ? DI_ENGINE1_RPM : DI_ENGINE0_RPM; break;
    case e_NMEA2kSourceTank: firstId = u8LookForInstance == 2 ? DI_TANK_FUEL1_LEVEL : DI_TANK_FUEL0_LEVEL; break;
    case e_NMEA2kSourceSpeed: firstId = DI_SPEED_THROUGH_WATER; break;
    case e_NMEA2kSourceDepth: firstId = DI_DEPTH; break;
    case e_NMEA2kSourceAttitude: firstId = DI_PITCH; break;
    case e_NMEA2kSourceHeading: firstId = DI_HEADING_TRUE; break;
    case e_NMEA2kSourceTempAir: firstId = DI_AIR_TEMPERATURE_OUTSIDE; break;
    case e_NMEA2kSourceTempWater: firstId = DI_SEA_TEMPERATURE; break;
    case e_NMEA2kSourceHumidity: firstId = DI_HUMIDITY_OUTSIDE; break;
    case e_NMEA2kSourcePressure: firstId = DI_BAROMETRIC_PRESSURE; break;
    case e_NMEA2kSourceWind: firstId = DI_APPARENT_WIND_SPEED; break;
    default: log_me("pDataIDArray is NULL !!!"); break;
  }
  if (firstId != 0) {
    DB_DATA_TYPE value = DB_VALUE_U32(N2K_INVALID_VALUE);
    U32 stamp = 0;
    if (DataMgr_bGetData(firstId, &value, &stamp) && value.u32Val != N2K_INVALID_VALUE) return FALSE;
    if (!DataMgr_bHasData(firstId)) log_me("Invalid DataId !!!! ");
  }
  bIsSourceLostFirstTime[slot] = false;
  return TRUE;
}

BOOLEAN NMEA2kSource_bCheckNMEA2KGateway(U32 dataId, U32 u32value, const char*) {
  // Both the id and the value have to match. A heartbeat proves that the gateway is there but does
  // not make the source data valid.
  if (dataId != DI_MAX || u32value != N2K_HEARTBEAT_VALUE) return FALSE;
  m_bNMEA2kGatewayConnected.store(true);
  m_bNMEA2kHeartBeatUpdatedTick.store(N2K_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)());
  return TRUE;
}

BOOLEAN NMEA2kSource_bDataRefresh(U32 u32tick) {
  // One method with two uses: a tick other than 0 records that data came, and 0 asks for the check
  // of the time limits.
  if (u32tick != 0) {
    m_bNMEA2kSourceValid.store(true);
    m_bNMEA2kDataUpdatedTick.store(u32tick);
    return TRUE;
  }
  const U32 now = N2K_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
  if (now - m_bNMEA2kDataUpdatedTick.load() > N2K_DATA_VALID_MS) {
    m_bNMEA2kSourceValid.store(false);
    // Reached only when data has stopped as well, so either data or heartbeats are enough to keep
    // the gateway connected.
    if (now - m_bNMEA2kHeartBeatUpdatedTick.load() > N2K_DATA_VALID_MS) m_bNMEA2kGatewayConnected.store(false);
  }
  return TRUE;
}

BOOLEAN NMEA2kSource_bIsSourceValid(void) { return m_bNMEA2kSourceValid.load() ? TRUE : FALSE; }
BOOLEAN NMEA2kSource_bIsNMEA2kGatewayConnected(void) { return m_bNMEA2kGatewayConnected.load() ? TRUE : FALSE; }

void NMEA2kSource_vRemoveAllSouceList(void) {
  for (T_SourceInstance& c : s_NMEADataSources) {
    SourceLock lock;
    // Setting the count to 0 is enough, because entries beyond it are never read. "None" goes too
    // and the numbering starts again at 0; the selected GPS text is kept.
    c.m_u32SourceCount = 0;
    c.m_bFullLogged = false;
  }
}
void NMEA2kSource_vRemoveEngineSourceList(void) {
  SourceLock lock;
  s_NMEADataSources[e_NMEA2kSourceEngine].m_u32SourceCount = 0;
}
void NMEA2kSource_vRemoveTankSourceList(void) {
  SourceLock lock;
  s_NMEADataSources[e_NMEA2kSourceTank].m_u32SourceCount = 0;
}
void NMEA2kSource_vDumpEngineList(void) { log_me("===Dumy Engin ==="); }
void NMEA2kSource_vDumpTankList(void) { log_me("===Dumy Tank ==="); }

void NMEA2kSource_vSelectNMEA2kGPS(char acText[64], BOOLEAN bSave) {
  if (acText == nullptr) return;
  SourceLock lock;
  T_SourceInstance& c = s_NMEADataSources[e_NMEA2kSourceGPS];
  for (U32 i = 0; i < c.m_u32SourceCount; i++) {
    // Compares all 64 bytes, so acText has to be a complete zero-filled key text and not just a C
    // string.
    if (std::memcmp(c.m_list[i].info, acText, N2K_SOURCE_TEXT_SIZE) != 0) continue;
    s_vMoveSelection(c, 1, i, N2K_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)());
    // Without bSave only the instance bit moves, and NMEA2kSource_bIsSelectedNMEA2kGPS goes on
    // matching the earlier text.
    if (bSave) std::memcpy(NMEA2kSelectedGPSSource, acText, N2K_SOURCE_TEXT_SIZE);
    return;
  }
  log_me("Didn't find NMEA2k GPS!");
}

BOOLEAN NMEA2kSource_bIsSelectedNMEA2kGPS(U32 dataId, const char* pSourceInfo) {
  if (pSourceInfo == nullptr || u32GetSourceType(dataId) != e_NMEA2kSourceGPS) return FALSE;
  char key[N2K_SOURCE_TEXT_SIZE];
  // The incoming text goes through the same key step as the stored one, so the bytes after its end
  // are zero in both.
  NMEA2kSource_vKeyText(e_NMEA2kSourceGPS, pSourceInfo, key);
  SourceLock lock;
  return std::memcmp(key, NMEA2kSelectedGPSSource, N2K_SOURCE_TEXT_SIZE) == 0 ? TRUE : FALSE;
}

void NMEA2kSource_vRefreshNMEA2kGPS(void) {
  char texts[N2K_SOURCES_PER_CATEGORY][N2K_SOURCE_TEXT_SIZE];
  U32 n = 0;
  {
    SourceLock lock;
    const T_SourceInstance& c = s_NMEADataSources[e_NMEA2kSourceGPS];
    n = c.m_u32SourceCount;
    // The texts are copied out under the lock so that the network list, which has its own lock, is
    // called without it.
    for (U32 i = 0; i < n; i++) std::memcpy(texts[i], c.m_list[i].info, N2K_SOURCE_TEXT_SIZE);
  }
  for (U32 i = 0; i < n; i++) {
    N2K_SEAM(T_ETHERNET_vAddNetSource)(texts[i], ETH_MODEL_GATEWAY, DI_POSITION_1, 0, i, GPS_SOURCE, TRUE, FALSE,
                                       nullptr);
  }
}

BOOLEAN NMEA2kSource_bGPSAvailable(void) {
  SourceLock lock;
  // Tells that a GPS source has been chosen, not that it is still sending: the text is emptied
  // only by NMEA2kSource_bInit.
  return NMEA2kSelectedGPSSource[0] != '\0' ? TRUE : FALSE;
}
