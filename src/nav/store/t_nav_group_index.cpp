// The group-content index: group chains and the equal-waypoint lists of bank 0, in memory only.
#include "nav/store/t_nav_group_index.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"

namespace {

constexpr U32 CHAIN_CACHE = 4;
constexpr U32 PLACES = 12;
constexpr U32 NO_SLOT = 0xFFFFFFFF;

// Answers built at an older generation are out of date.
std::atomic<U32> s_u32Generation{1};
// Counted per thread, so one task's reading walk does not hide pointers handed out to another
// task.
thread_local int s_nQuiet = 0;
std::atomic<bool> s_bEnabled{true};

NAV_GROUP_CHAIN s_aChain[CHAIN_CACHE];
U32 s_u32NextVictim = 0;
std::atomic<U32> s_u32Builds{0};

// The equal-waypoint lists of bank 0.
struct BANK_KEYS {
  bool bValid = false;
  U32 u32Generation = 0;
  // The key each slot was filed under. When a change is announced the slot already holds its new
  // content, so the old key could not be worked out again.
  U64 au64Key[NAV_WAYPOINT_SLOTS] = {};
  bool abKeyed[NAV_WAYPOINT_SLOTS] = {};
  std::unordered_map<U64, std::vector<U16>> slots;  // ascending
};
BANK_KEYS s_bank;

// FNV-1a over the fields a comparison reads, each appended in turn.
struct KEY {
  // The running hash starts at the 64-bit offset basis. The callers put a kind byte first (1
  // waypoint, 2 group, 3 bank slot), which keeps equal fields of different kinds from feeding the
  // same bytes.
  U64 u64 = 0xcbf29ce484222325ULL;
  void add(const void* p, size_t n) {
    const U8* b = static_cast<const U8*>(p);
    for (size_t i = 0; i < n; i++) {
      u64 ^= b[i];
      u64 *= 0x100000001b3ULL;
    }
  }
  template <typename T>
  void add(T v) {
    add(&v, sizeof v);
  }
};

// Two ways to drop a chain meet here: clearing bValid drops this one, while moving the shared
// generation on drops whatever was built before it.
bool s_bCurrent(const NAV_GROUP_CHAIN& c) { return c.bValid && c.u32Generation == s_u32Generation.load(std::memory_order_relaxed); }

bool s_bBit(const std::vector<U64>& v, U32 i) { return (v[i >> 6] >> (i & 63)) & 1; }
void s_vSetBit(std::vector<U64>& v, U32 i) { v[i >> 6] |= U64{1} << (i & 63); }

void s_vKey(NAV_GROUP_CHAIN& c, U64 key, U16 link) {
  // At least half the entries stay free, so a probe meets a free one and ends. The size starts at
  // 64 and doubles, which keeps it a power of two for the mask; the 33rd key (2 * 33 > 64) takes
  // it to 128.
  if (2 * (c.u32Keyed + 1) > c.keys.size()) {
    // Grown to twice the room and filled again.
    std::vector<U64> keys(std::max<size_t>(64, 2 * c.keys.size()));
    std::vector<U16> keyed(keys.size(), NAV_NO_INDEX);
    const size_t mask = keys.size() - 1;
    for (size_t i = 0; i < c.keys.size(); i++) {
      if (c.keyed[i] == NAV_NO_INDEX) continue;
      size_t j = static_cast<size_t>(c.keys[i]) & mask;
      while (keyed[j] != NAV_NO_INDEX) j = (j + 1) & mask;
      keys[j] = c.keys[i];
      keyed[j] = c.keyed[i];
    }
    c.keys.swap(keys);
    c.keyed.swap(keyed);
  }
  const size_t mask = c.keys.size() - 1;
  size_t j = static_cast<size_t>(key) & mask;
  while (c.keyed[j] != NAV_NO_INDEX) j = (j + 1) & mask;
  c.keys[j] = key;
  c.keyed[j] = link;
  c.u32Keyed++;
}

const WAYPOINT* s_pGroupSlot(U16 link) {
  if (link != NAV_LINK_SHARE_LOCK && !NAV_bIsGroupLink(link)) return nullptr;
  return T_NAV_TWR_pcSlot(0, NAV_u32GroupSlotOf(link));
}

// A placed link: counted, its content keyed, the slot it names noted as read.
void s_vRegister(NAV_GROUP_CHAIN& c, U16 item) {
  s_vSetBit(c.placed, item);
  if (NAV_bIsWaypointLink(item)) {
    const U32 bank = NAV_u32Bank(item), slot = NAV_u32Slot(item);
    s_vSetBit(c.itemsRead, bank * NAV_WAYPOINT_SLOTS + slot);
    s_vKey(c, T_NAV_GROUP_INDEX_u64WaypointKey(T_NAV_TWR_pcSlot(bank, slot)), item);
  } else if (NAV_bIsGroupLink(item)) {
    const U32 slot = NAV_u32GroupSlotOf(item);
    // Noted before the kind is looked at, so a later write that turns the slot into a group still
    // drops the chain. Group slots lie in bank 0, so the slot number is the bit number.
    s_vSetBit(c.itemsRead, slot);
    const WAYPOINT* g = T_NAV_TWR_pcSlot(0, slot);
    if (NAV_bIsGroupKind(g->u8Status)) {
      const GROUP_HEADER h = NAV_GroupHeaderOf(g);
      s_vKey(c, T_NAV_GROUP_INDEX_u64GroupKey(&h), item);
    }
  } else if (NAV_bIsRouteLink(item)) {
    c.routes.push_back(item);
  }
}

void s_vReset(NAV_GROUP_CHAIN& c, U16 group, U16 start) {
  c.u16Group = group;
  c.u16Start = start;
  // Read before the walk begins: a forget from another task during the build leaves the new chain
  // already out of date.
  c.u32Generation = s_u32Generation.load(std::memory_order_relaxed);
  c.bValid = false;
  c.bodies.clear();
  c.u32FirstBlank = NAV_CHAIN_NO_BLANK;
  c.placed.assign(65536 / 64, 0);
  c.keys.clear();
  c.keyed.clear();
  c.u32Keyed = 0;
  c.routes.clear();
  c.slotsRead.assign((NAV_WAYPOINT_SLOTS + 63) / 64, 0);
  c.itemsRead.assign((NAV_WAYPOINT_BANKS * NAV_WAYPOINT_SLOTS + 63) / 64, 0);
  c.u32ExpectedSlot = NO_SLOT;
}

// The chain as both walks of an add see it, or false where they would part: a slot that is no
// body, a body met before or naming itself, more than 750 bodies, or a not-shared chain that
// leads back to its own start.
bool s_bBuild(NAV_GROUP_CHAIN& c, U16 group, U16 start) {
  s_u32Builds.fetch_add(1, std::memory_order_relaxed);
  s_vReset(c, group, start);
  if (!NAV_bIsGroupLink(group)) return false;
  const U32 head = NAV_u32GroupSlotOf(group);
  if (T_NAV_TWR_pcSlot(0, head)->u8Status != NAV_KIND_GROUP_HEADER) return false;
  s_vSetBit(c.slotsRead, head);
  // A start of NAV_NO_INDEX gives a valid chain with no bodies and no blank place.
  for (U16 link = start; link != NAV_NO_INDEX;) {
    const WAYPOINT* p = s_pGroupSlot(link);
    if (p == nullptr || p->u8Status != NAV_KIND_GROUP_BODY) return false;
    const U32 slot = NAV_u32GroupSlotOf(link);
    if (s_bBit(c.slotsRead, slot) || c.bodies.size() >= NAV_GROUP_VISIT_MAX) return false;
    const GROUP_BODY b = NAV_GroupBodyOf(p);
    if (b.u16NextIndex == link) return false;
    s_vSetBit(c.slotsRead, slot);
    for (U32 i = 0; i < PLACES; i++) {
      const U16 item = b.u16Item[i];
      if (item != NAV_NO_INDEX) {
        s_vRegister(c, item);
      } else if (c.u32FirstBlank == NAV_CHAIN_NO_BLANK) {
        // The list does not yet hold this body, so its size is this body's number: place 5 of the
        // third body is 2 * 12 + 5 = 29.
        c.u32FirstBlank = static_cast<U32>(c.bodies.size()) * PLACES + i;
      }
    }
    c.bodies.push_back(link);
    if (b.u16NextIndex == NAV_LINK_SHARE_LOCK) {
      if (start == NAV_LINK_SHARE_LOCK) return false;
      break;
    }
    link = b.u16NextIndex;
  }
  c.bValid = true;
  return true;
}

U64 s_u64BankKey(const WAYPOINT& w) {
  KEY k;
  k.add(static_cast<U8>(3));
  k.add(static_cast<U8>(w.u8Status));
  k.add(static_cast<U8>(w.bWpNotShared));
  k.add(w.u8Icon);
  k.add(w.u16Depth);
  k.add(w.u32DateTime);
  k.add(w.pt.x);
  k.add(w.pt.y);
  // Hashed up to the terminator, so bytes left behind it do not part two equal names.
  k.add(w.sName, strnlen(w.sName, sizeof w.sName));
  return k.u64;
}

bool s_bBankKind(U8 kind) { return kind == NAV_KIND_SAVED || kind == NAV_KIND_MOB; }

void s_vUnkeySlot(U32 slot) {
  if (!s_bank.abKeyed[slot]) return;
  s_bank.abKeyed[slot] = false;
  auto it = s_bank.slots.find(s_bank.au64Key[slot]);
  if (it == s_bank.slots.end()) return;
  std::vector<U16>& v = it->second;
  v.erase(std::remove(v.begin(), v.end(), static_cast<U16>(slot)), v.end());
  if (v.empty()) s_bank.slots.erase(it);
}

void s_vKeySlot(U32 slot) {
  const WAYPOINT& w = *T_NAV_TWR_pcSlot(0, slot);
  if (!s_bBankKind(w.u8Status)) return;
  const U64 key = s_u64BankKey(w);
  s_bank.au64Key[slot] = key;
  s_bank.abKeyed[slot] = true;
  std::vector<U16>& v = s_bank.slots[key];
  // The slot must not be filed already, or it would be listed twice; upper_bound keeps the order,
  // so 5 goes between 3 and 9.
  v.insert(std::upper_bound(v.begin(), v.end(), static_cast<U16>(slot)), static_cast<U16>(slot));
}

}  // namespace

void T_NAV_GROUP_INDEX_vSetEnabled(BOOLEAN bEnabled) {
  s_bEnabled.store(bEnabled != FALSE);
  T_NAV_GROUP_INDEX_vForget();
}
BOOLEAN T_NAV_GROUP_INDEX_bEnabled(void) { return s_bEnabled.load() ? TRUE : FALSE; }

// ---------------------------------------------------------------- keeping it true
void T_NAV_GROUP_INDEX_vForget(void) { s_u32Generation.fetch_add(1, std::memory_order_relaxed); }

void T_NAV_GROUP_INDEX_vHandedOut(void) {
  if (s_nQuiet == 0) T_NAV_GROUP_INDEX_vForget();
}

void T_NAV_GROUP_INDEX_vSlotChanged(U32 u32Bank, U32 u32Slot) {
  if (u32Bank >= NAV_WAYPOINT_BANKS || u32Slot >= NAV_WAYPOINT_SLOTS) return;
  for (NAV_GROUP_CHAIN& c : s_aChain) {
    if (!s_bCurrent(c)) continue;
    // Tested before the expected slot, so a write to a slot that a place names drops the chain
    // even when the add announced it.
    if (s_bBit(c.itemsRead, u32Bank * NAV_WAYPOINT_SLOTS + u32Slot)) {
      c.bValid = false;
    } else if (u32Bank == 0 && s_bBit(c.slotsRead, u32Slot)) {
      // The announcement covers one write: it is cleared here, which later proves to the add that
      // the write was seen, and a second write to the slot drops the chain.
      if (c.u32ExpectedSlot == u32Slot) c.u32ExpectedSlot = NO_SLOT;
      else c.bValid = false;
    }
  }
  if (u32Bank == 0 && s_bank.bValid && s_bank.u32Generation == s_u32Generation.load(std::memory_order_relaxed)) {
    // Taken out under the stored old key first, then filed by what the slot holds now; a kind that
    // is not kept simply stays out.
    s_vUnkeySlot(u32Slot);
    s_vKeySlot(u32Slot);
  }
}

T_NAV_GROUP_INDEX_QUIET::T_NAV_GROUP_INDEX_QUIET() { s_nQuiet++; }
T_NAV_GROUP_INDEX_QUIET::~T_NAV_GROUP_INDEX_QUIET() { s_nQuiet--; }
// Sets the count to 0 whatever the depth, for example from 2, and the destructor puts 2 back, so
// these scopes must end in reverse order of their start.
T_NAV_GROUP_INDEX_LOUD::T_NAV_GROUP_INDEX_LOUD() : m_nOuter(s_nQuiet) { s_nQuiet = 0; }
T_NAV_GROUP_INDEX_LOUD::~T_NAV_GROUP_INDEX_LOUD() { s_nQuiet = m_nOuter; }

// ---------------------------------------------------------------- chains
U64 T_NAV_GROUP_INDEX_u64WaypointKey(const WAYPOINT* p) {
  KEY k;
  k.add(static_cast<U8>(1));
  k.add(p->u8Icon);
  k.add(p->u16Depth);
  k.add(p->u32DateTime);
  k.add(p->pt.x);
  k.add(p->pt.y);
  // Unlike the bank key, the whole name field counts, including bytes after the terminator.
  k.add(p->sName, sizeof p->sName);
  return k.u64;
}

U64 T_NAV_GROUP_INDEX_u64GroupKey(const GROUP_HEADER* p) {
  KEY k;
  k.add(static_cast<U8>(2));
  k.add(static_cast<U8>(p->u8Status));
  k.add(static_cast<U8>(p->bHide));
  k.add(static_cast<U8>(p->bWpNotShared));
  k.add(p->u8Icon);
  k.add(p->u16Depth);
  k.add(p->u32DateTime);
  k.add(p->sName, sizeof p->sName);
  return k.u64;
}

NAV_GROUP_CHAIN* T_NAV_GROUP_INDEX_pChain(U16 u16Group, U16 u16Start) {
  if (!s_bEnabled.load(std::memory_order_relaxed)) return nullptr;
  NAV_GROUP_CHAIN* pick = nullptr;
  for (NAV_GROUP_CHAIN& c : s_aChain) {
    if (c.u16Group != u16Group || c.u16Start != u16Start) continue;
    if (s_bCurrent(c)) return &c;
    // A stale entry for the same pair is rebuilt in place, so no pair takes up two entries.
    pick = &c;
  }
  for (U32 i = 0; pick == nullptr && i < CHAIN_CACHE; i++)
    if (!s_bCurrent(s_aChain[i])) pick = &s_aChain[i];
  if (pick == nullptr) {
    pick = &s_aChain[s_u32NextVictim];
    s_u32NextVictim = (s_u32NextVictim + 1) % CHAIN_CACHE;
  }
  // Without this, a writable pointer handed out during the walk would move the generation on and
  // leave the chain stale as soon as it is built.
  const T_NAV_GROUP_INDEX_QUIET quiet;
  // The pointer is to a cache entry that a later query may rebuild for another group, so it should
  // not be kept across queries.
  return s_bBuild(*pick, u16Group, u16Start) ? pick : nullptr;
}

U32 T_NAV_GROUP_INDEX_u32ChainBuilds(void) { return s_u32Builds.load(std::memory_order_relaxed); }

void T_NAV_GROUP_INDEX_vExpectWrite(NAV_GROUP_CHAIN* pChain, U32 u32Slot) {
  if (pChain != nullptr && s_bCurrent(*pChain)) pChain->u32ExpectedSlot = u32Slot;
}

void T_NAV_GROUP_INDEX_vPlacedInBlank(NAV_GROUP_CHAIN* pChain, U16 u16Link) {
  if (pChain == nullptr || !s_bCurrent(*pChain)) return;
  NAV_GROUP_CHAIN& c = *pChain;
  // The write expected was seen (or the chain was dropped by another); else nothing is known.
  if (c.u32ExpectedSlot != NO_SLOT || c.u32FirstBlank == NAV_CHAIN_NO_BLANK) {
    c.bValid = false;
    return;
  }
  s_vRegister(c, u16Link);
  // The next blank place lies after the one just filled: every earlier place holds a link.
  const U32 total = static_cast<U32>(c.bodies.size()) * PLACES;
  U32 next = NAV_CHAIN_NO_BLANK;
  // After place 29 is filled the search starts at 30, place 6 of body 2, and at 36 goes on to body
  // 3. The bodies are read afresh, since the chain keeps their links and not their places.
  for (U32 pos = c.u32FirstBlank + 1; pos < total && next == NAV_CHAIN_NO_BLANK;) {
    const GROUP_BODY b = NAV_GroupBodyOf(s_pGroupSlot(c.bodies[pos / PLACES]));
    for (U32 i = pos % PLACES; i < PLACES; i++, pos++) {
      if (b.u16Item[i] == NAV_NO_INDEX) {
        next = pos;
        break;
      }
    }
  }
  c.u32FirstBlank = next;
}

void T_NAV_GROUP_INDEX_vPlacedInNewBody(NAV_GROUP_CHAIN* pChain, U16 u16Body, U16 u16Link) {
  if (pChain == nullptr || !s_bCurrent(*pChain)) return;
  NAV_GROUP_CHAIN& c = *pChain;
  const U32 slot = NAV_u32GroupSlotOf(u16Body);
  // A chain past 750 bodies is one the add walk refuses: walked from now on.
  if (c.u32ExpectedSlot != NO_SLOT || c.u32FirstBlank != NAV_CHAIN_NO_BLANK || s_bBit(c.slotsRead, slot) ||
      c.bodies.size() >= NAV_GROUP_VISIT_MAX) {
    c.bValid = false;
    return;
  }
  s_vSetBit(c.slotsRead, slot);
  c.bodies.push_back(u16Body);
  s_vRegister(c, u16Link);
  // The link took place 0 of the new body, so place 1 is next: for a third body, 2 * 12 + 1 = 25.
  c.u32FirstBlank = static_cast<U32>(c.bodies.size() - 1) * PLACES + 1;
}

// ---------------------------------------------------------------- equal waypoints of bank 0
const std::vector<U16>* T_NAV_GROUP_INDEX_pEqualWaypointSlots(const WAYPOINT* pWaypoint) {
  const U32 now = s_u32Generation.load(std::memory_order_relaxed);
  if (!s_bank.bValid || s_bank.u32Generation != now) {
    s_bank.slots.clear();
    std::memset(s_bank.abKeyed, 0, sizeof s_bank.abKeyed);
    for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) s_vKeySlot(s);
    s_bank.bValid = true;
    // The generation was read before the fill, so a forget during it leaves the lists stale and
    // the next query builds them again.
    s_bank.u32Generation = now;
  }
  auto it = s_bank.slots.find(s_u64BankKey(*pWaypoint));
  // Points into the map: the next slot change or rebuild can alter or free the list.
  return it == s_bank.slots.end() ? nullptr : &it->second;
}
