// The data store: 512 hash buckets of item chains, the write rule, reading and iteration,
// subscriptions, change notices and the expiry pass.
//
// Blocks and the lock. Item nodes and subscription nodes come from the block pools, and the
// pools wait when they are empty. Nothing here waits while RES_DATABASE is held: a write
// looks its item up under the lock and, when it is missing, releases the lock, takes a block
// and tries again (a block that turns out not to be needed goes back); a subscription takes
// its block before locking. Notices are taken without waiting; one that finds the pools
// empty is remembered, logged and posted once the lock is released, so no notice is dropped.
//
// Nodes are never unlinked while the store runs, so an iterator may keep a node pointer
// between calls.
#include "core/store/h_database.h"
#include "core/store/h_database_batch.h"

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "board/devices/model.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"

namespace {

constexpr U32 BUCKET_COUNT = 512;
// The mask replaces a modulo and is right only while BUCKET_COUNT is a power of two.
constexpr U32 BUCKET_MASK = BUCKET_COUNT - 1;

struct MAILBOX_LIST_NODE;

struct REGISTERED_MBOX {
  DB_CONDITION_FLAGS Condition;
  MBOX Mailbox;
};

struct MAILBOX_LIST_NODE {
  REGISTERED_MBOX RegisteredMbox;
  MAILBOX_LIST_NODE* pNext;
};

// A node may exist without holding a value: a subscription to a missing item creates one, and a
// deletion leaves one behind. bCreated tells the two states apart, and the read functions treat a
// node without it as missing.
struct DATABASE_ELEMENT {
  FOURCHARID Id;
  DB_DATA_TYPE dbValue;
  DB_ATTRIBUTES ExtraData;
  time_t TimeStamp;     // wall clock of the last accepted write, for display
  U32 u32AgeStamp;      // monotonic seconds of the last accepted write: ages are measured on it
  // A smaller number is the stronger priority: s_bWrite refuses a write whose number is larger
  // than the one held here while the item is created and still valid.
  U32 u32Priority;
  MBOX mboxOwner;
  MAILBOX_LIST_NODE* pMboxList;
  DB_CONDITION_FLAGS Condition;
  BOOLEAN bCreated;
};

struct DATABASE_LIST_NODE {
  DATABASE_ELEMENT Element;
  DATABASE_LIST_NODE* pNext;
};

// New items start with bInvalid set and bCreated clear. The first write is therefore accepted at
// whatever priority and counts as a change, even if it writes the same zero that s_link puts in.
const DATABASE_ELEMENT DefaultDatabaseElement = {
    0, {0xFFFFFFFFull}, {D_UNKNOWN, nullptr, DB_NEVER_EXPIRES}, 0, 0, P_UNOWNED, 0, nullptr, {FALSE, FALSE, TRUE}, FALSE,
};

// Head and tail of each chain, guarded by RES_DATABASE. Both are null for an empty bucket, and
// s_link relies on that to tell an empty chain from one it can append to.
DATABASE_LIST_NODE* s_pDataBase[BUCKET_COUNT];
DATABASE_LIST_NODE* s_pTail[BUCKET_COUNT];

// The counters are atomic so that the statistics can be read without the store lock. They order
// nothing else, which is why relaxed increments are enough.
std::atomic<U32> s_u32Items{0};
std::atomic<U32> s_u32Subscriptions{0};
std::atomic<U32> s_u32NoticesSent{0};
std::atomic<U32> s_u32NoticesDeferred{0};
std::atomic<U32> s_u32BlockWaits{0};

U64 s_defaultMonotonic(void) { return L_CLOCK_qwGetTimeInMillis(); }
time_t s_defaultWall(void) { return time(nullptr); }
std::atomic<U64 (*)(void)> s_pfnMonotonic{s_defaultMonotonic};
std::atomic<time_t (*)(void)> s_pfnWall{s_defaultWall};

// Milliseconds are cut to whole seconds, so 1999 ms counts as 1. The 32-bit result may wrap; ages
// are taken by unsigned subtraction, which survives that.
U32 s_nowAge(void) { return static_cast<U32>(s_pfnMonotonic.load(std::memory_order_relaxed)() / 1000); }
time_t s_nowWall(void) { return s_pfnWall.load(std::memory_order_relaxed)(); }

// Folds higher bits of the id into the nine that pick the bucket. For id 0x45545553 the low nine
// bits of the three terms are 0x153, 0x115 and 0x0AA, and their exclusive or is 0x0EC, bucket 236.
U32 s_bucket(FOURCHARID id) { return (id ^ (id >> 10) ^ (id >> 5)) & BUCKET_MASK; }

// Compares the raw 64-bit word whatever type the item holds, so "changed" means that the stored
// bits differ, with no tolerance for floats.
bool s_same(const DB_DATA_TYPE& a, const DB_DATA_TYPE& b) { return a.u64Raw == b.u64Raw; }

// RES_DATABASE for the life of a scope.
class StoreLock {
 public:
  StoreLock() { L_MUTEX_LockWait(RES_DATABASE); }
  ~StoreLock() { L_MUTEX_Unlock(RES_DATABASE); }
  // A copy would unlock RES_DATABASE a second time when it is destroyed.
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
};

// A notice that found no free block while the lock was held.
struct DEFERRED_NOTICE {
  MBOX mailbox;
  FOURCHARID id;
  // The value is copied because the item may be rewritten once the lock is released; the late
  // notice still carries what was stored when the event happened.
  DB_DATA_TYPE value;
  BOOLEAN bValid;
};

// Notices of one operation that wait for the lock to be released. Empty (and allocation
// free) in the normal case.
class DeferredNotices {
 public:
  // There is no flush in a destructor, so whoever owns the object must call vFlush after the scope
  // of its StoreLock has closed. Copying is forbidden because two copies would post the same
  // notices twice.
  DeferredNotices() = default;
  DeferredNotices(const DeferredNotices&) = delete;
  DeferredNotices& operator=(const DeferredNotices&) = delete;
  void vAdd(const DEFERRED_NOTICE& notice) { m_notices.push_back(notice); }
  // Posts them; called without the lock, so taking a block may wait here.
  void vFlush(void);

 private:
  std::vector<DEFERRED_NOTICE> m_notices;
};

// Takes over the block: after a successful send it belongs to the receiving side, after a failed
// one it is freed here. A failed send is not retried or reported to the caller, it just does not
// count as sent.
void s_vPost(MESSAGE_NEW_DATA* notice, MBOX mailbox, FOURCHARID id, const DB_DATA_TYPE& value, BOOLEAN bValid) {
  memset(notice, 0, sizeof *notice);
  notice->Header.Cmd = CMD_ID_NEW_DATA;
  notice->FourCharId = id;
  notice->dbValue = value;
  notice->bValid = bValid;
  if (L_MBOX_Send(mailbox, notice, DATABASE_PRIORITY, 0) != lsSUCCESS) {
    H_MEMORY_vFree(notice);
    return;
  }
  s_u32NoticesSent.fetch_add(1, std::memory_order_relaxed);
}

// The menu task writes items while it holds the menu lock, which every task that registers a
// menu item needs: it waits for a notice block at most NOTICE_WAIT_MENU_MS, and once such a wait
// ran out it takes only free blocks for NOTICE_REFUSE_MENU_MS (a burst of writes costs one wait);
// a notice without a block is dropped and logged. Other tasks wait for their block.
constexpr U32 NOTICE_WAIT_MENU_MS = 500;
constexpr U64 NOTICE_REFUSE_MENU_MS = 10000;
// Zero at the start means that no wait has run out yet, so the first shortage may wait.
std::atomic<U64> s_u64MenuNoticeRefuseUntilMs{0};

// If a menu wait runs out at 20000 ms, calls up to 29999 ms pass a wait of 0 and the call at 30000
// ms may wait again. Called without the store lock. It reads L_CLOCK directly, so clocks set
// through H_DATABASE_vSetClocks have no effect on it.
void* s_pvDeferredNoticeBlock(void) {
  if (L_TASK_GetID(0) != TASK_MENUTASK) return H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA));
  const U64 now = L_CLOCK_qwGetTimeInMillis();
  const U32 wait = now < s_u64MenuNoticeRefuseUntilMs.load(std::memory_order_relaxed) ? 0 : NOTICE_WAIT_MENU_MS;
  void* block = H_MEMORY_pvMallocWithin(sizeof(MESSAGE_NEW_DATA), wait);
  // A failure with zero wait does not extend the refusal period. The clock is read again below
  // because the wait itself took time, and the period counts from its end.
  if (block == nullptr && wait != 0)
    s_u64MenuNoticeRefuseUntilMs.store(L_CLOCK_qwGetTimeInMillis() + NOTICE_REFUSE_MENU_MS, std::memory_order_relaxed);
  return block;
}

void DeferredNotices::vFlush(void) {
  for (const DEFERRED_NOTICE& d : m_notices) {
    char text[5];
    log_me("h_database: NO FREE BLOCK for the notice of %s to mailbox %d while the store was locked; "
           "posting it after the lock",
           H_DATABASE_pcIdText(d.id, text), d.mailbox);
    auto* notice = static_cast<MESSAGE_NEW_DATA*>(s_pvDeferredNoticeBlock());
    if (notice != nullptr) {
      s_vPost(notice, d.mailbox, d.id, d.value, d.bValid);
    } else {
      log_me("h_database: the notice of %s to mailbox %d is dropped (no block for the menu task)",
             H_DATABASE_pcIdText(d.id, text), d.mailbox);
    }
  }
  // Clearing the list makes a second flush harmless: it finds nothing to post.
  m_notices.clear();
}

// Posts one notice under the lock: never waits for a block.
void s_vNotice(MBOX mailbox, const DATABASE_ELEMENT& e, DeferredNotices& deferred) {
  // Validity is taken from the flag, which the expiry pass sets, and not from the age as in
  // s_bValid.
  BOOLEAN bValid = e.Condition.bInvalid ? FALSE : TRUE;
  auto* notice = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvMallocNoWait(sizeof(MESSAGE_NEW_DATA)));
  if (notice == nullptr) {
    // The block is not waited for here because tasks that could free one may themselves need the
    // store lock to go on.
    s_u32NoticesDeferred.fetch_add(1, std::memory_order_relaxed);
    deferred.vAdd({mailbox, e.Id, e.dbValue, bValid});
    return;
  }
  s_vPost(notice, mailbox, e.Id, e.dbValue, bValid);
}

// With stamp 100 and timeout 5 the item is valid at 104 and expired at 105. Unsigned subtraction
// keeps this right when the seconds wrap: stamp 0xFFFFFFFE and now 3 give an age of 5.
bool s_bValid(const DATABASE_ELEMENT& e, U32 now) {
  return e.ExtraData.u32TimeOut == DB_NEVER_EXPIRES || static_cast<U32>(now - e.u32AgeStamp) < e.ExtraData.u32TimeOut;
}

bool s_bWants(const REGISTERED_MBOX& r, const DB_CONDITION_FLAGS& c) {
  return (r.Condition.bChanged && c.bChanged) || (r.Condition.bUpdated && c.bUpdated) ||
         (r.Condition.bInvalid && c.bInvalid);
}

// The notification step: every subscriber that wants one of the item's events is told; then
// the changed and updated events are cleared. Mailbox 0 and the excepted mailbox are skipped.
void s_vNotify(DATABASE_ELEMENT& e, MBOX except, DeferredNotices& deferred) {
  for (MAILBOX_LIST_NODE* n = e.pMboxList; n != nullptr; n = n->pNext) {
    const REGISTERED_MBOX& r = n->RegisteredMbox;
    // Mailbox 0 stands for none, so passing 0 as the exception excludes nobody beyond the entries
    // skipped anyway.
    if (r.Mailbox == 0 || r.Mailbox == except) continue;
    // A subscriber gets one notice even if several of its conditions hold at the same time.
    if (s_bWants(r, e.Condition)) s_vNotice(r.Mailbox, e, deferred);
  }
  // bInvalid is left set on purpose: it describes the state of the item until the next accepted
  // write, while the other two are single events. The expiry pass relies on it to report an expiry
  // once.
  e.Condition.bChanged = FALSE;
  e.Condition.bUpdated = FALSE;
}

// The caller must hold the store lock. The node found may have bCreated clear, so readers have to
// check that flag themselves.
DATABASE_LIST_NODE* s_find(FOURCHARID id) {
  for (DATABASE_LIST_NODE* n = s_pDataBase[s_bucket(id)]; n != nullptr; n = n->pNext) {
    if (n->Element.Id == id) return n;
  }
  return nullptr;
}

// A fresh block for a node, taken without the lock: without waiting if possible, else
// waiting (counted and logged).
void* s_takeBlock(U32 size, const char* what) {
  void* block = H_MEMORY_pvMallocNoWait(size);
  if (block != nullptr) return block;
  s_u32BlockWaits.fetch_add(1, std::memory_order_relaxed);
  log_me("h_database: NO FREE BLOCK for %s; waiting without the store lock", what);
  return H_MEMORY_pvMalloc(size);
}

// Fills a taken block as a new item and links it at the tail of its chain (under the lock).
// The node is complete before it becomes reachable.
DATABASE_LIST_NODE* s_link(void* block, FOURCHARID id, const DB_ATTRIBUTES* attributes) {
  auto* node = static_cast<DATABASE_LIST_NODE*>(block);
  // The whole element is assigned from the default, so nothing that an earlier use left in the
  // block survives in the item.
  node->Element = DefaultDatabaseElement;
  node->Element.Id = id;
  node->Element.dbValue = DB_VALUE_U32(0);
  if (attributes != nullptr) node->Element.ExtraData = *attributes;
  node->Element.TimeStamp = s_nowWall();
  node->Element.u32AgeStamp = s_nowAge();
  node->pNext = nullptr;
  U32 bucket = s_bucket(id);
  // Appending at the tail keeps existing links untouched, so an iterator that holds a node of this
  // chain still reaches the new one through pNext.
  if (s_pTail[bucket] == nullptr) {
    s_pDataBase[bucket] = node;
  } else {
    s_pTail[bucket]->pNext = node;
  }
  s_pTail[bucket] = node;
  s_u32Items.fetch_add(1, std::memory_order_relaxed);
  return node;
}

// Runs work(node) under the lock on the item, creating it (with attributes) when missing.
// The block for a new item is taken while the lock is released.
template <typename Work>
void s_withItem(FOURCHARID id, const DB_ATTRIBUTES* attributes, DeferredNotices& deferred, Work work) {
  void* spare = nullptr;
  for (;;) {
    {
      StoreLock lock;
      DATABASE_LIST_NODE* node = s_find(id);
      if (node == nullptr && spare != nullptr) {
        node = s_link(spare, id, attributes);
        spare = nullptr;
      }
      if (node != nullptr) {
        // Leaving the loop also ends the scope of the lock, so the spare block and the deferred
        // notices are dealt with after it is released.
        work(node->Element);
        break;
      }
    }
    spare = s_takeBlock(sizeof(DATABASE_LIST_NODE), "a data-store item");
  }
  if (spare != nullptr) H_MEMORY_vFree(spare);  // somebody else created the item meanwhile
  // The flush may wait for blocks and so has to stay behind the last release of the lock.
  deferred.vFlush();
}

// The write rule. TRUE when the write was accepted.
// The clocks of a write: the monotonic seconds read once, the wall clock only when needed.
struct WRITE_CLOCKS {
  U32 now;
  time_t wall;
  bool bWall;
  WRITE_CLOCKS() : now(s_nowAge()), wall(0), bWall(false) {}
  // The first call fixes the wall time for the life of the object, so writes of one batch that
  // share it get the same time stamp.
  time_t tWall(void) {
    if (!bWall) {
      wall = s_nowWall();
      bWall = true;
    }
    return wall;
  }
};

// An item held at priority 2 and still valid refuses priority 3 and accepts 2 or 1. Once it has
// expired or been deleted it accepts 3 as well, and 3 then becomes the priority that later writers
// are measured against. The caller holds the lock and calls s_vNotify afterwards if the events are
// to be reported.
bool s_bWrite(DATABASE_ELEMENT& e, const DB_DATA_TYPE& v, U32 priority, const DB_ATTRIBUTES* attributes,
              WRITE_CLOCKS& clocks) {
  const U32 now = clocks.now;
  if (e.u32Priority < priority && s_bValid(e, now) && e.bCreated) {
    const DB_ATTRIBUTES& held = e.ExtraData;
    // A refused write can still supply the description of an item that has none, for example one
    // written first by H_DATABASE_bUpdateValue. Value, priority and age stay as they were, so a
    // timeout gained here counts from the last accepted write.
    if (attributes != nullptr && held.DataType == D_UNKNOWN && held.ppcText == nullptr &&
        held.u32TimeOut == DB_NEVER_EXPIRES) {
      e.ExtraData.DataType = attributes->DataType;
      e.ExtraData.ppcText = attributes->ppcText;
      if (attributes->u32TimeOut != 0) e.ExtraData.u32TimeOut = attributes->u32TimeOut;
    }
    return false;
  }
  e.u32Priority = priority;
  e.TimeStamp = clocks.tWall();
  e.u32AgeStamp = now;
  // Set by each accepted write, even one that repeats the value; this is what separates an update
  // from a change.
  e.Condition.bUpdated = TRUE;
  // Becoming valid again counts as a change even when the same value returns, because subscribers
  // may have been told that the item was invalid.
  if (e.Condition.bInvalid) {
    e.Condition.bChanged = TRUE;
    e.Condition.bInvalid = FALSE;
  } else {
    e.Condition.bChanged = s_same(v, e.dbValue) ? FALSE : TRUE;
  }
  e.dbValue = v;
  e.bCreated = TRUE;
  if (attributes != nullptr) {
    e.ExtraData.DataType = attributes->DataType;
    e.ExtraData.ppcText = attributes->ppcText;
    // A timeout of 0 means "keep the one already held" here, while type and text are replaced
    // regardless.
    if (attributes->u32TimeOut != 0) e.ExtraData.u32TimeOut = attributes->u32TimeOut;
  }
  return true;
}

// The result tells whether the store ended up without the wanted value, not whether the write was
// accepted. If 5 is held at priority 1, writing 7 at priority 3 returns TRUE; writing 5 at
// priority 3 is refused too but returns FALSE.
BOOLEAN s_bUpdate(FOURCHARID id, const DB_DATA_TYPE& v, U32 priority, const DB_ATTRIBUTES* attributes, MBOX except) {
  DeferredNotices deferred;
  DB_DATA_TYPE stored{};
  s_withItem(id, attributes, deferred, [&](DATABASE_ELEMENT& e) {
    WRITE_CLOCKS clocks;
    s_bWrite(e, v, priority, attributes, clocks);
    // Runs after a refused write as well. Usually no event is pending then, but events left by
    // H_DATABASE_vReadOrSetDefault are reported at this point.
    s_vNotify(e, except, deferred);
    // Copied while the lock is held, so the comparison below does not see a later write by another
    // task.
    stored = e.dbValue;
  });
  return s_same(stored, v) ? FALSE : TRUE;
}

BOOLEAN s_bUpdateEverything(FOURCHARID id, const DB_DATA_TYPE& v, U32 priority, DATA_TYPE type, DB_TEXT_TABLE text,
                            U32 timeOut) {
  // The structure is copied into the item, but the text table is kept as a pointer, so the table
  // must outlive the item.
  DB_ATTRIBUTES attributes = {type, text, timeOut};
  return s_bUpdate(id, v, priority, &attributes, 0);
}

// Frees the nodes only; the caller has to unlink the list first and keep s_u32Subscriptions right.
void s_vFreeSubscriptions(MAILBOX_LIST_NODE* list) {
  while (list != nullptr) {
    MAILBOX_LIST_NODE* next = list->pNext;
    H_MEMORY_vFree(list);
    list = next;
  }
}

// ---- Unit texts: 27 entries each; the 8-bit languages (0..21) show the English text, the
// 16-bit ones (22..26) the same text as big-endian 16-bit characters.
constexpr U32 FIRST_WIDE_LANGUAGE = 22;
constexpr U8 DEGREE_8BIT = 0xBA;
constexpr U16 DEGREE_16BIT = 0x00B0;

// m_table points into the object's own m_wide, so a copied object would refer to the buffer of the
// original; that is why copying is deleted. The English text is kept by pointer and must live as
// long as the object, which string literals do.
class UnitText {
 public:
  explicit UnitText(const char* english) {
    size_t at = 0;
    // Stopping at four bytes before the end leaves two zero bytes as the wide terminator. The 40
    // bytes thus hold up to 19 characters; "U.S. Gallons" uses 24 bytes.
    for (const char* p = english; *p != '\0' && at + 4 <= m_wide.size(); p++) {
      // The cast to U8 keeps 0xBA from turning negative where char is signed. The degree sign
      // becomes the bytes 00 B0, and "C" becomes 00 43.
      U16 c = static_cast<U8>(*p) == DEGREE_8BIT ? DEGREE_16BIT : static_cast<U8>(*p);
      m_wide[at++] = static_cast<char>(c >> 8);
      m_wide[at++] = static_cast<char>(c & 0xFF);
    }
    for (U32 i = 0; i < DB_LANGUAGE_COUNT; i++) m_table[i] = i < FIRST_WIDE_LANGUAGE ? english : m_wide.data();
  }
  UnitText(const UnitText&) = delete;
  UnitText& operator=(const UnitText&) = delete;
  // A language number out of range falls back to entry 0, the 8-bit English text.
  const char* pcText(U32 language) const { return m_table[language < DB_LANGUAGE_COUNT ? language : 0]; }

 private:
  std::array<char, 40> m_wide{};
  const char* m_table[DB_LANGUAGE_COUNT];
};

const UnitText Empty("");
const UnitText sm("sm");
const UnitText km("km");
const UnitText kts_LC("kts");
const UnitText mph_LC("mph");
const UnitText kph_LC("kph");
const UnitText m("m");
const UnitText ft("ft");
const UnitText fthm("fthm");
const UnitText seconds("seconds");
const UnitText minutes("min");
const UnitText InHg("In.Hg");
const UnitText mmHg("mmHg");
const UnitText mb("mb");
const UnitText Pressure_hPa("hPa");
const UnitText Volume_Gallons("U.S. Gallons");
const UnitText Volume_Liters("Liters");
const UnitText V("V");
// The literal is split because C is also a hexadecimal digit: written in one piece, the escape
// would run on and read \xBAC. The same holds for F below.
const UnitText Degrees_C("\xBA" "C");
const UnitText Degrees_F("\xBA" "F");
const UnitText Degrees_T("\xBA" "t");
const UnitText Degrees_M("\xBA" "m");
const UnitText nm("nm");
const UnitText Degrees("\xBA");
const UnitText PSI("PSI");
const UnitText Mid_kpa("kpa");
const UnitText Gallons_Per_Hour("gal/h");
const UnitText Liters_Per_Hour("L/h");
const UnitText Miles_Per_Gallon("mpg");
const UnitText Km_Per_Liter("km/L");

// Indexed directly by UNIT_TYPE, so the order must follow that enumeration. Too few entries would
// leave null pointers at the end, which H_DATABASE_pcUnitsString would dereference.
const UnitText* const s_unitTexts[NUMBER_OF_UNIT_TYPES] = {
    &Empty,          &Empty,          &sm,           &Empty,         &km,            &kts_LC,
    &mph_LC,         &kph_LC,         &Empty,        &Empty,         &m,             &ft,
    &fthm,           &seconds,        &minutes,      &InHg,          &mmHg,          &mb,
    &Pressure_hPa,   &Volume_Gallons, &Volume_Gallons, &Volume_Liters, &Empty,       &Empty,
    &Empty,          &V,              &Empty,        &Empty,         &Degrees_C,     &Degrees_F,
    &Degrees_T,      &Degrees_M,      &nm,           &nm,            &Degrees,       &PSI,
    &Mid_kpa,        &Gallons_Per_Hour, &Gallons_Per_Hour, &Liters_Per_Hour, &Miles_Per_Gallon,
    &Miles_Per_Gallon, &Km_Per_Liter,
};

}  // namespace

// ---- Table

void H_DATABASE_vInit(void) {
  // Emptying the store frees the nodes that iterators point to, so a walk begun before this call
  // must not be continued after it.
  StoreLock lock;
  for (U32 b = 0; b < BUCKET_COUNT; b++) {
    DATABASE_LIST_NODE* n = s_pDataBase[b];
    while (n != nullptr) {
      DATABASE_LIST_NODE* next = n->pNext;
      // The subscriptions hang on the item and must go before the node that holds the head of
      // their list.
      s_vFreeSubscriptions(n->Element.pMboxList);
      H_MEMORY_vFree(n);
      n = next;
    }
    s_pDataBase[b] = nullptr;
    s_pTail[b] = nullptr;
  }
  // The counts of notices and block waits are totals since the start and are left running.
  s_u32Items.store(0);
  s_u32Subscriptions.store(0);
}

// ---- Writes

BOOLEAN H_DATABASE_bUpdateValue(FOURCHARID FourCharId, DB_DATA_TYPE dbValue, U32 u32Priority) {
  return s_bUpdate(FourCharId, dbValue, u32Priority, nullptr, 0);
}
BOOLEAN H_DATABASE_bUpdateValueU32(FOURCHARID FourCharId, U32 Value, U32 u32Priority) {
  return s_bUpdate(FourCharId, DB_VALUE_U32(Value), u32Priority, nullptr, 0);
}
BOOLEAN H_DATABASE_bUpdateValueS32(FOURCHARID FourCharId, S32 Value, U32 u32Priority) {
  return s_bUpdate(FourCharId, DB_VALUE_S32(Value), u32Priority, nullptr, 0);
}
BOOLEAN H_DATABASE_bUpdateValueFloat(FOURCHARID FourCharId, float Value, U32 u32Priority) {
  return s_bUpdate(FourCharId, DB_VALUE_FLOAT(Value), u32Priority, nullptr, 0);
}
BOOLEAN H_DATABASE_bUpdateValueVoidPointer(FOURCHARID FourCharId, void* Value, U32 u32Priority) {
  return s_bUpdate(FourCharId, DB_VALUE_POINTER(Value), u32Priority, nullptr, 0);
}
// Stored as a full 32-bit word, which H_DATABASE_bFetchBoolean reads back through its low byte.
BOOLEAN H_DATABASE_bUpdateValueBoolean(FOURCHARID FourCharId, BOOLEAN Value, U32 u32Priority) {
  return s_bUpdate(FourCharId, DB_VALUE_U32(Value), u32Priority, nullptr, 0);
}
// Lets a task that subscribes to an item write it without getting a notice of its own write; other
// subscribers are told as usual.
BOOLEAN H_DATABASE_bUpdateValueU32Except(FOURCHARID FourCharId, U32 Value, U32 u32Priority, MBOX exceptThisOne) {
  return s_bUpdate(FourCharId, DB_VALUE_U32(Value), u32Priority, nullptr, exceptThisOne);
}
// Test and write happen under one hold of the lock, so no other task can write in between. A
// missing or deleted item is not created. Unlike the other updates, TRUE here means that the write
// was accepted.
BOOLEAN H_DATABASE_bUpdateValueS32IfStill(FOURCHARID FourCharId, S32 expected, S32 Value, U32 u32Priority) {
  DeferredNotices deferred;
  bool written = false;
  {
    StoreLock lock;
    DATABASE_LIST_NODE* node = s_find(FourCharId);
    if (node != nullptr && node->Element.bCreated && node->Element.dbValue.s32Val == expected) {
      WRITE_CLOCKS clocks;
      // The priority rule still applies: a matching value does not help a weaker writer while the
      // item is valid.
      written = s_bWrite(node->Element, DB_VALUE_S32(Value), u32Priority, nullptr, clocks);
      s_vNotify(node->Element, 0, deferred);
    }
  }
  deferred.vFlush();
  return written ? TRUE : FALSE;
}

BOOLEAN H_DATABASE_bUpdateEverything(FOURCHARID FourCharId, DB_DATA_TYPE dbValue, U32 u32Priority, DATA_TYPE DataType,
                                     DB_TEXT_TABLE pString, U32 u32TimeOut) {
  return s_bUpdateEverything(FourCharId, dbValue, u32Priority, DataType, pString, u32TimeOut);
}
BOOLEAN H_DATABASE_bUpdateEverythingU32(FOURCHARID FourCharId, U32 Value, U32 u32Priority, DATA_TYPE DataType,
                                        DB_TEXT_TABLE pString, U32 u32TimeOut) {
  return s_bUpdateEverything(FourCharId, DB_VALUE_U32(Value), u32Priority, DataType, pString, u32TimeOut);
}
BOOLEAN H_DATABASE_bUpdateEverythingS32(FOURCHARID FourCharId, S32 Value, U32 u32Priority, DATA_TYPE DataType,
                                        DB_TEXT_TABLE pString, U32 u32TimeOut) {
  return s_bUpdateEverything(FourCharId, DB_VALUE_S32(Value), u32Priority, DataType, pString, u32TimeOut);
}
BOOLEAN H_DATABASE_bUpdateEverythingFloat(FOURCHARID FourCharId, float Value, U32 u32Priority, DATA_TYPE DataType,
                                          DB_TEXT_TABLE pString, U32 u32TimeOut) {
  return s_bUpdateEverything(FourCharId, DB_VALUE_FLOAT(Value), u32Priority, DataType, pString, u32TimeOut);
}
BOOLEAN H_DATABASE_bUpdateEverythingVoidPointer(FOURCHARID FourCharId, void* Value, U32 u32Priority,
                                                DATA_TYPE DataType, DB_TEXT_TABLE pString, U32 u32TimeOut) {
  return s_bUpdateEverything(FourCharId, DB_VALUE_POINTER(Value), u32Priority, DataType, pString, u32TimeOut);
}
BOOLEAN H_DATABASE_bUpdateEverythingBoolean(FOURCHARID FourCharId, BOOLEAN Value, U32 u32Priority, DATA_TYPE DataType,
                                            DB_TEXT_TABLE pString, U32 u32TimeOut) {
  return s_bUpdateEverything(FourCharId, DB_VALUE_U32(Value), u32Priority, DataType, pString, u32TimeOut);
}

// Writes in array order under as few lock holds as possible. With three writes of which the second
// is a new item, the first hold stores number 0 and stops at index 1; after a block is taken, the
// second hold links that item and goes on to number 2. Other tasks may get in between the holds,
// so the batch is not atomic.
void H_DATABASE_vUpdateEverythingBatch(const DB_BATCH_WRITE* pWrites, U32 u32Count) {
  if (pWrites == nullptr) return;
  DeferredNotices deferred;
  // If another task creates the item while the lock is released, the block stays here and serves
  // the next new item of the batch.
  void* spare = nullptr;
  U32 u32Done = 0;
  while (u32Done < u32Count) {
    {
      StoreLock lock;
      WRITE_CLOCKS clocks;
      for (; u32Done < u32Count; u32Done++) {
        const DB_BATCH_WRITE& w = pWrites[u32Done];
        DATABASE_LIST_NODE* node = s_find(w.FourCharId);
        if (node == nullptr && spare != nullptr) {
          node = s_link(spare, w.FourCharId, &w.Attributes);
          spare = nullptr;
        }
        if (node == nullptr) break;  // a new item: its block is taken without the lock
        // u32Done has not moved when the loop breaks for a block, so the interrupted write is
        // tried again and not skipped.
        s_bWrite(node->Element, w.dbValue, w.u32Priority, &w.Attributes, clocks);
        s_vNotify(node->Element, 0, deferred);
      }
    }
    if (u32Done < u32Count) spare = s_takeBlock(sizeof(DATABASE_LIST_NODE), "a data-store item");
  }
  if (spare != nullptr) H_MEMORY_vFree(spare);
  // One flush after the last write: a notice without a block must not hold up the remaining
  // writes.
  deferred.vFlush();
}

// dbValue works both ways: it brings the default in and takes the stored value out if the item
// already exists.
void H_DATABASE_vReadOrSetDefault(FOURCHARID FourCharId, DB_DATA_TYPE* dbValue, U32 u32Priority,
                                  const DB_ATTRIBUTES* pExtraData) {
  if (dbValue == nullptr || pExtraData == nullptr) {
    log_me("[%d]%s: missing value or attributes", __LINE__, __func__);
    return;
  }
  DeferredNotices deferred;
  s_withItem(FourCharId, pExtraData, deferred, [&](DATABASE_ELEMENT& e) {
    if (e.bCreated) {
      // An existing item takes over the caller's attributes whole, without a look at its priority;
      // its value and age are untouched.
      e.ExtraData = *pExtraData;
      *dbValue = e.dbValue;
      return;
    }
    // No notice and no clearing: the flags stay for the next update to report.
    WRITE_CLOCKS clocks;
    // This write cannot be refused, because the rule protects only items that have bCreated set.
    s_bWrite(e, *dbValue, u32Priority, pExtraData, clocks);
  });
}

// The node and its subscriptions stay, which keeps iterators usable and lets subscribers hear of
// the item when it is written again. No notice is sent. The next write is accepted whatever its
// priority.
void H_DATABASE_vDeleteEntry(FOURCHARID FourCharId) {
  StoreLock lock;
  DATABASE_LIST_NODE* node = s_find(FourCharId);
  if (node != nullptr && node->Element.bCreated) node->Element.bCreated = FALSE;
}

// ---- Reads

BOOLEAN H_DATABASE_bFetch(FOURCHARID FourChardId, DB_DATA_TYPE* pdbDestination, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra) {
  StoreLock lock;
  DATABASE_LIST_NODE* node = s_find(FourChardId);
  // The destination and the attributes are left untouched for a missing item, so a caller can
  // preset them with defaults.
  if (node == nullptr || !node->Element.bCreated) {
    if (pbValid != nullptr) *pbValid = FALSE;
    return FALSE;
  }
  const DATABASE_ELEMENT& e = node->Element;
  if (pdbDestination != nullptr) *pdbDestination = e.dbValue;
  // An expired item is still returned with TRUE and its last value; pbValid is what tells the
  // caller that it is stale. The age is worked out here, so the answer does not depend on the
  // expiry pass having run.
  if (pbValid != nullptr) *pbValid = s_bValid(e, s_nowAge()) ? TRUE : FALSE;
  if (pExtra != nullptr) *pExtra = e.ExtraData;
  return TRUE;
}

BOOLEAN H_DATABASE_bFetchU32(FOURCHARID FourChardId, U32* pDestination, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra) {
  DB_DATA_TYPE v;
  BOOLEAN found = H_DATABASE_bFetch(FourChardId, &v, pbValid, pExtra);
  // v is set only when the fetch succeeds, so found has to be tested before it is read.
  if (found && pDestination != nullptr) *pDestination = v.u32Val;
  return found;
}

BOOLEAN H_DATABASE_bFetchS32(FOURCHARID FourChardId, S32* pDestination, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra) {
  DB_DATA_TYPE v;
  BOOLEAN found = H_DATABASE_bFetch(FourChardId, &v, pbValid, pExtra);
  if (found && pDestination != nullptr) *pDestination = v.s32Val;
  return found;
}

BOOLEAN H_DATABASE_bFetchFloat(FOURCHARID FourChardId, float* pDestination, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra) {
  DB_DATA_TYPE v;
  BOOLEAN found = H_DATABASE_bFetch(FourChardId, &v, pbValid, pExtra);
  if (found && pDestination != nullptr) *pDestination = v.fVal;
  return found;
}

BOOLEAN H_DATABASE_bFetchVoidPointer(FOURCHARID FourChardId, void** pDestination, BOOLEAN* pbValid,
                                     DB_ATTRIBUTES* pExtra) {
  DB_DATA_TYPE v;
  BOOLEAN found = H_DATABASE_bFetch(FourChardId, &v, pbValid, pExtra);
  // Only the pointer is copied under the lock. What it points to is not protected by the store.
  if (found && pDestination != nullptr) *pDestination = v.vpPointer;
  return found;
}

BOOLEAN H_DATABASE_bFetchBoolean(FOURCHARID FourChardId, BOOLEAN* pDestination, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra) {
  U32 word = 0;
  BOOLEAN found = H_DATABASE_bFetchU32(FourChardId, &word, pbValid, pExtra);
  // Only the low byte decides: a stored 0x100 reads as 0.
  if (found && pDestination != nullptr) *pDestination = static_cast<BOOLEAN>(word & 0xFF);
  return found;
}

// The lock is held for one step, not for the whole walk, so the control structure carries the
// position. The caller must clear __bNotFirst before the first call. Items created meanwhile in a
// bucket already passed are not seen.
BOOLEAN H_DATABASE_bFetchNextBeginningWith(MULTI_FETCH_CONTROL_STRUCTURE* pControl) {
  if (pControl == nullptr) return FALSE;
  if (!pControl->__bNotFirst) {
    if (pControl->cMatch < 'A' || pControl->cMatch > 'Z') return FALSE;
    pControl->__pItem = nullptr;
    pControl->__index = 0;
    pControl->__bNotFirst = TRUE;
    // The letter is copied at the start, so changing cMatch during a walk has no effect on it.
    pControl->__cMatch = pControl->cMatch;
  }
  StoreLock lock;
  DATABASE_LIST_NODE* node = nullptr;
  // The next link is read now rather than stored by the previous call, so a node appended since
  // then is still found.
  if (pControl->__pItem != nullptr) {
    node = static_cast<DATABASE_LIST_NODE*>(pControl->__pItem)->pNext;
  } else if (pControl->__index < BUCKET_COUNT) {
    node = s_pDataBase[pControl->__index];
  }
  U32 now = s_nowAge();
  for (;;) {
    while (node == nullptr) {
      // This chain is done: on to the next bucket; past the last one the walk stays ended.
      if (pControl->__index < BUCKET_COUNT) pControl->__index++;
      pControl->__pItem = nullptr;
      if (pControl->__index >= BUCKET_COUNT) return FALSE;
      node = s_pDataBase[pControl->__index];
    }
    const DATABASE_ELEMENT& e = node->Element;
    // The low byte of an id is its first character, as H_DATABASE_pcIdText prints it.
    if ((e.Id & 0xFF) == pControl->__cMatch && e.bCreated) {
      pControl->id = e.Id;
      pControl->data = e.dbValue;
      pControl->extras = e.ExtraData;
      pControl->bValid = s_bValid(e, now) ? TRUE : FALSE;
      // Remembers the node just returned; the next call goes on behind it. __index already names
      // its bucket.
      pControl->__pItem = node;
      return TRUE;
    }
    node = node->pNext;
  }
}

// ---- Units and formats

DATA_FORMAT H_DATABASE_DataType(DATA_TYPE DataType) {
  switch (DataType) {
    case D_UNKNOWN:
    case D_DATETIME:
    case D_TIME:
    case D_LONG_TIME:
    case D_MAILBOX:
    case D_FCID:
    case D_SAT_DATA:
    case D_FREQUENCY:
    case D_UNSIGNED32:
      return DF_UNSIGNED32;
    case D_UNITS:
      return DF_ENUMERATED;
    case D_POINTER:
      return DF_VOID_POINTER;
    case D_POSITION_LAT_MM:
    case D_POSITION_LON_MM:
    case D_PERCENT:
    case D_SIGNED32:
    case D_ELEVATION_ANGLE:
      return DF_SIGNED32;
    case D_TEMPERATURE:
    case D_SPEED:
    case D_DISTANCE:
    case D_HEADING:
    case D_DEPTH:
    case D_PRESSURE:
    case D_VOLUME:
    case D_PH:
    case D_CONCENTRATION:
    case D_VOLTAGE:
    case D_CURRENT:
    case D_POSITION_LAT:
    case D_POSITION_LON:
    case D_ALTITUDE:
    case D_FLOAT:
    case D_TEMPERATURE_OFFSET:
    case D_FREQUENCY_MHZ:
    case D_FUEL_RATE:
    case D_FUEL_ECON:
      return DF_FLOAT;
    default:
      break;
  }
  log_me("[%d]%s: data type %u has no number format", __LINE__, __func__, static_cast<unsigned>(DataType));
  return DF_ERROR;
}

// Finds the item that holds the unit setting for a quantity and reads it; D_SPEED, for example,
// leads to "SUSP". Types without such an item give U_NONE.
UNIT_TYPE H_DATABASE_CurrentUnits(DATA_TYPE DataType) {
  FOURCHARID unitItem = 0;
  switch (DataType) {
    case D_TEMPERATURE:
    case D_TEMPERATURE_OFFSET:
      unitItem = FCID("SUTE");
      break;
    case D_SPEED:
      unitItem = FCID("SUSP");
      break;
    case D_DISTANCE:
      unitItem = FCID("SUDS");
      break;
    case D_HEADING:
      unitItem = FCID("SUHD");
      break;
    case D_DEPTH:
      unitItem = FCID("YUDP");
      break;
    case D_PRESSURE:
      unitItem = FCID("SUPR");
      break;
    case D_ALTITUDE:
      unitItem = FCID("SUAT");
      break;
    default:
      return U_NONE;
  }
  U32 unit = U_NONE;
  // Validity is not asked for, so an expired setting still counts. The number is not checked
  // against the enumeration; H_DATABASE_pcUnitsString does its own range check.
  if (!H_DATABASE_bFetchU32(unitItem, &unit, nullptr, nullptr)) return U_NONE;
  return static_cast<UNIT_TYPE>(unit);
}

const char* H_DATABASE_pcUnitsString(UNIT_TYPE UnitType, U32 u32Lang) {
  // The cast to U32 turns a negative number into a large one, so a single comparison covers both
  // ends of the table.
  if (static_cast<U32>(UnitType) >= NUMBER_OF_UNIT_TYPES) {
    log_me("[%d]%s: unknown unit %u", __LINE__, __func__, static_cast<unsigned>(UnitType));
    return Empty.pcText(u32Lang);
  }
  return s_unitTexts[UnitType]->pcText(u32Lang);
}

void H_DATABASE_vCheckForValidUnits(FOURCHARID FourCharId, const UNIT_TYPE* pValidUnits, U8 u8NumValidUnitTypes,
                                    UNIT_TYPE defaultUnits) {
  // Other models leave here with the setting untouched, valid or not.
  if (!MODEL_bDomesticModel()) return;
  U32 unit = 0;
  // A missing unit item counts as holding no valid unit.
  if (H_DATABASE_bFetchU32(FourCharId, &unit, nullptr, nullptr) && pValidUnits != nullptr) {
    for (U8 i = 0; i < u8NumValidUnitTypes; i++) {
      if (pValidUnits[i] == unit) return;
    }
  }
  // Reached for a missing item, a null or empty list and a unit not in the list. The write goes
  // through the priority rule like others, so a stronger valid holder keeps its unit.
  H_DATABASE_bUpdateValueU32(FourCharId, defaultUnits, P_NORMAL);
}

// ---- Subscriptions and notices

BOOLEAN H_DATABASE_bRegisterForDataWithConditions(FOURCHARID FourCharId, MBOX Mailbox, BOOLEAN bChanged,
                                                  BOOLEAN bInvalid, BOOLEAN bUpdated) {
  // Taken before the item is looked up because a wait is not allowed under the lock, even though a
  // repeated registration will not need the block.
  auto* spareSubscription = static_cast<MAILBOX_LIST_NODE*>(s_takeBlock(sizeof(MAILBOX_LIST_NODE), "a subscription"));
  DeferredNotices deferred;
  // Subscribing to an item that does not exist yet creates its node without a value, so the first
  // write finds the subscriber in place. The current value is not sent from here.
  s_withItem(FourCharId, nullptr, deferred, [&](DATABASE_ELEMENT& e) {
    // The structure holds the flags in the order changed, updated, invalid, which differs from the
    // order of the parameters.
    DB_CONDITION_FLAGS wanted = {bChanged, bUpdated, bInvalid};
    for (MAILBOX_LIST_NODE* n = e.pMboxList; n != nullptr; n = n->pNext) {
      if (n->RegisteredMbox.Mailbox == Mailbox) {
        // A second registration of the same mailbox replaces its conditions and does not add to
        // them, so a mailbox has one node per item.
        n->RegisteredMbox.Condition = wanted;
        return;
      }
    }
    spareSubscription->RegisteredMbox = {wanted, Mailbox};
    spareSubscription->pNext = e.pMboxList;
    e.pMboxList = spareSubscription;
    spareSubscription = nullptr;
    s_u32Subscriptions.fetch_add(1, std::memory_order_relaxed);
  });
  // Still set when the mailbox was already registered; the block goes back after the lock is
  // released.
  if (spareSubscription != nullptr) H_MEMORY_vFree(spareSubscription);
  return TRUE;
}

void H_DATABASE_vUnregisterMailbox(FOURCHARID FourCharId, MBOX Mailbox) {
  MAILBOX_LIST_NODE* removed = nullptr;
  {
    StoreLock lock;
    DATABASE_LIST_NODE* node = s_find(FourCharId);
    if (node == nullptr) return;
    // link points at the pointer that leads to the current node, so removing the head needs no
    // special case. After a removal it stays in place, because it already leads to the next node.
    MAILBOX_LIST_NODE** link = &node->Element.pMboxList;
    while (*link != nullptr) {
      MAILBOX_LIST_NODE* n = *link;
      if (n->RegisteredMbox.Mailbox == Mailbox) {
        *link = n->pNext;
        // The removed nodes are chained through their own pNext and freed once the lock is
        // released.
        n->pNext = removed;
        removed = n;
        s_u32Subscriptions.fetch_sub(1, std::memory_order_relaxed);
      } else {
        link = &n->pNext;
      }
    }
  }
  s_vFreeSubscriptions(removed);
}

void H_DATABASE_vSendMailboxAllRegisteredItems(MBOX cmMailbox) {
  DeferredNotices deferred;
  if (cmMailbox != 0) {
    StoreLock lock;
    for (U32 b = 0; b < BUCKET_COUNT; b++) {
      for (DATABASE_LIST_NODE* node = s_pDataBase[b]; node != nullptr; node = node->pNext) {
        const DATABASE_ELEMENT& e = node->Element;
        if (!e.bCreated) continue;
        // The subscription's conditions are not consulted and no event flag is cleared: this sends
        // the present state, while pending events remain for s_vNotify.
        for (const MAILBOX_LIST_NODE* n = e.pMboxList; n != nullptr; n = n->pNext) {
          if (n->RegisteredMbox.Mailbox == cmMailbox) {
            s_vNotice(cmMailbox, e, deferred);
            break;
          }
        }
      }
    }
  }
  deferred.vFlush();
}

void H_DATABASE_vSendMailboxAllItemsBeginningWith(U8 cMatch, MBOX cmMailbox) {
  DeferredNotices deferred;
  if (cmMailbox != 0) {
    StoreLock lock;
    for (U32 b = 0; b < BUCKET_COUNT; b++) {
      for (DATABASE_LIST_NODE* node = s_pDataBase[b]; node != nullptr; node = node->pNext) {
        const DATABASE_ELEMENT& e = node->Element;
        // A cMatch of 0 selects all created items. The mailbox need not be subscribed to them.
        if (e.bCreated && (cMatch == 0 || (e.Id & 0xFF) == cMatch)) s_vNotice(cmMailbox, e, deferred);
      }
    }
  }
  deferred.vFlush();
}

// Fetches notice an expiry by age on their own; this pass is what tells the subscribers, so they
// hear of it when it is called.
void H_DATABASE_vSendAllInvalidData(void) {
  DeferredNotices deferred;
  {
    StoreLock lock;
    U32 now = s_nowAge();
    for (U32 b = 0; b < BUCKET_COUNT; b++) {
      for (DATABASE_LIST_NODE* node = s_pDataBase[b]; node != nullptr; node = node->pNext) {
        DATABASE_ELEMENT& e = node->Element;
        // Items already marked invalid are passed over, so an expiry is reported once until an
        // accepted write clears the mark.
        if (!e.bCreated || e.Condition.bInvalid || e.ExtraData.u32TimeOut == DB_NEVER_EXPIRES) continue;
        if (static_cast<U32>(now - e.u32AgeStamp) < e.ExtraData.u32TimeOut) continue;
        // Setting the three flags together reaches a subscriber whichever condition it registered
        // for. s_vNotify then clears the first two and leaves the item marked invalid.
        e.Condition = {TRUE, TRUE, TRUE};
        s_vNotify(e, 0, deferred);
      }
    }
  }
  deferred.vFlush();
}

void H_DATABASE_vRelinquishOwnership(FOURCHARID FourCharId) {
  DeferredNotices deferred;
  bool found = false;
  {
    StoreLock lock;
    DATABASE_LIST_NODE* node = s_find(FourCharId);
    if (node != nullptr && node->Element.bCreated) {
      found = true;
      DATABASE_ELEMENT& e = node->Element;
      e.Condition = {TRUE, TRUE, TRUE};
      // The value itself stays in the item. As bInvalid is now set, the next accepted write is
      // reported as a change even if it repeats that value.
      e.u32Priority = P_UNOWNED;
      s_vNotify(e, 0, deferred);
    }
  }
  deferred.vFlush();
  // A missing item is treated as fatal here, unlike in the other calls. The result is carried out
  // in found so that the error report and the reset run without the store lock.
  if (!found) {
    ERROR_error("./Working/SOURCE/h_database", __LINE__, "Requested ID not found");
    U_RESET_vReset(FALSE, FALSE);
  }
}

// ---- Diagnostics and seams

H_DATABASE_STATISTICS H_DATABASE_GetStatistics(void) {
  // The counters are loaded one after another without the lock, so they may not belong to exactly
  // the same moment.
  return {s_u32Items.load(), s_u32Subscriptions.load(), s_u32NoticesSent.load(), s_u32NoticesDeferred.load(),
          s_u32BlockWaits.load()};
}

// Returns the full number even when the array is too small: with 5 subscribers and max 3, three
// mailboxes are written and 5 is returned. A null array just counts; a missing item gives 0.
U32 H_DATABASE_u32Subscribers(FOURCHARID FourCharId, MBOX* mailboxes, U32 max) {
  StoreLock lock;
  DATABASE_LIST_NODE* node = s_find(FourCharId);
  U32 count = 0;
  for (const MAILBOX_LIST_NODE* n = node != nullptr ? node->Element.pMboxList : nullptr; n != nullptr; n = n->pNext) {
    if (mailboxes != nullptr && count < max) mailboxes[count] = n->RegisteredMbox.Mailbox;
    count++;
  }
  return count;
}

// Stamps already stored are not converted. Swapping the monotonic clock after writes makes their
// ages a difference between two clocks, so set it before the first write.
void H_DATABASE_vSetClocks(U64 (*pfnMonotonicMillis)(void), time_t (*pfnWallSeconds)(void)) {
  s_pfnMonotonic.store(pfnMonotonicMillis != nullptr ? pfnMonotonicMillis : s_defaultMonotonic);
  s_pfnWall.store(pfnWallSeconds != nullptr ? pfnWallSeconds : s_defaultWall);
}

// Reads the id from its low byte up: 0x45545553 gives "SUTE". Bytes outside printable ASCII become
// a question mark, which keeps the text fit for a log line. The result is the caller's own buffer.
const char* H_DATABASE_pcIdText(FOURCHARID FourCharId, char (&text)[5]) {
  for (int i = 0; i < 4; i++) {
    char c = static_cast<char>((FourCharId >> (8 * i)) & 0xFF);
    text[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  text[4] = '\0';
  return text;
}
