// The data store: the write rule, reading and iteration, units, subscriptions and notices,
// the expiry pass, and the blocks it takes without ever waiting under its lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/store/h_database_batch.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/log_capture.h"
#include "support/thread_state.h"

namespace {

// The clocks the store reads during these tests, atomic because tests call the store from several
// threads. SetUp puts s_monoMillis back to 1000000 but not s_wallSeconds, so a shift of the wall
// clock carries over into later tests.
std::atomic<U64> s_monoMillis{1000000};
std::atomic<time_t> s_wallSeconds{1700000000};
U64 s_mono(void) { return s_monoMillis.load(); }
time_t s_wall(void) { return s_wallSeconds.load(); }

// Mailboxes no task of this program uses: the test drains them itself.
constexpr MBOX BOX_A = M_DUMMY;
constexpr MBOX BOX_B = M_ADC;
constexpr MBOX BOX_C = M_SPEED;

// A copy of what a notice said, kept after its message is gone. `value` is the 32-bit view of the
// data and `raw` all 8 bytes of it, so that a test can also see the upper half.
struct Notice {
  FOURCHARID id;
  U32 value;
  U64 raw;
  BOOLEAN bValid;
};

// An id from text at run time (FCID takes literals).
FOURCHARID s_id(const char* text) {
  // The first character goes into the lowest byte: "HOLD" gives 0x444C4F48, with 'H' (0x48) at the
  // bottom. The cast to U8 comes first so that a character above 0x7F is not sign-extended over
  // the others. The text must have at least four characters.
  return static_cast<FOURCHARID>(static_cast<U8>(text[0])) | static_cast<FOURCHARID>(static_cast<U8>(text[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(text[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(text[3])) << 24;
}

// Empties the mailbox, relying on L_MBOX_Receive to return null once nothing is left, and returns
// the notices in the order received. The fields are copied before H_MEMORY_vDumpMail takes the
// message, so no Notice refers to it. The command and priority of each message are checked on the
// way.
std::vector<Notice> s_drain(MBOX box) {
  std::vector<Notice> notices;
  while (void* message = L_MBOX_Receive(box)) {
    auto* n = static_cast<MESSAGE_NEW_DATA*>(message);
    EXPECT_EQ(n->Header.Cmd, CMD_ID_NEW_DATA);
    EXPECT_EQ(n->Header.msghdr.MsgPriority, DATABASE_PRIORITY);
    notices.push_back({n->FourCharId, n->dbValue.u32Val, n->dbValue.u64Raw, n->bValid});
    H_MEMORY_vDumpMail(message);
  }
  return notices;
}

// Only the first language has a text; the other entries are null. The tests compare the address of
// the table, which the store hands back as it was given, so the table has static storage.
const char* const s_textTable[DB_LANGUAGE_COUNT] = {"Depth"};

// Each test starts with a freshly initialised store, a known monotonic time and empty mailboxes.
// Checks on absolute numbers, such as the 4000 items of the block test, depend on that fresh
// start.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    s_monoMillis = 1000000;
    H_DATABASE_vSetClocks(s_mono, s_wall);
    // Notices left in a mailbox by an earlier test would be counted as this test's own, so the
    // three boxes are emptied before it begins.
    for (MBOX box : {BOX_A, BOX_B, BOX_C}) s_drain(box);
  }
  void TearDown() override {
    for (MBOX box : {BOX_A, BOX_B, BOX_C}) s_drain(box);
    H_DATABASE_vSetClocks(nullptr, nullptr);
  }
  static void advance(U64 millis) { s_monoMillis.fetch_add(millis); }
  // Adds a test failure if the item cannot be read. The start value 0xDEADBEEF then comes back,
  // which stands out in the message of the comparison that follows.
  static U32 value(FOURCHARID id) {
    U32 v = 0xDEADBEEF;
    EXPECT_TRUE(H_DATABASE_bFetchU32(id, &v, nullptr, nullptr));
    return v;
  }
  static BOOLEAN valid(FOURCHARID id) {
    // 2 is neither TRUE nor FALSE, so a fetch that did not write the flag would show. The result
    // of the fetch itself is ignored, as it answers whether the item can be read and not whether
    // it is valid.
    BOOLEAN v = 2;
    H_DATABASE_bFetch(id, nullptr, &v, nullptr);
    return v;
  }
};

// ---- The write rule

TEST_F(Store, StrongerValidHolderRefusesWeakerWriterWithoutNotice) {
  const FOURCHARID id = FCID("HOLD");
  // The return value of an update is easy to misread: FALSE means that the store now holds the
  // value offered, TRUE that the write was refused and another value is held. An accepted write
  // therefore gives FALSE.
  EXPECT_FALSE(H_DATABASE_bUpdateEverythingU32(id, 10, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES));
  // The three conditions are, in order, changed, became invalid and updated. With all of them
  // asked for, the empty mailbox at the end shows that a refused write causes no notice of any
  // kind.
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_A, TRUE, TRUE, TRUE);
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(id, 20, P_NORMAL));   // refused, another value held
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(id, 10, P_NORMAL));  // refused, the same value held
  EXPECT_EQ(value(id), 10u);
  EXPECT_TRUE(s_drain(BOX_A).empty());
}

TEST_F(Store, WeakerWriterWinsOnceTheHolderTimedOut) {
  const FOURCHARID id = FCID("TOUT");
  // The time-out is in seconds and the test clock in milliseconds. At an age of 4999 ms the holder
  // still refuses the weaker writer; at exactly 5000 ms it counts as expired.
  H_DATABASE_bUpdateEverythingU32(id, 10, P_HIGHEST, D_DEPTH, nullptr, 5);
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_A, TRUE, FALSE, FALSE);  // changed only
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_B, FALSE, FALSE, TRUE);  // updated only
  advance(4999);
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(id, 20, P_NORMAL));
  EXPECT_TRUE(s_drain(BOX_A).empty());
  advance(1);  // 5 s old: expired
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(id, 20, P_NORMAL));
  EXPECT_EQ(value(id), 20u);
  // The accepted write is both a change (10 to 20) and an update, so each of the two subscriptions
  // gets one notice.
  for (MBOX box : {BOX_A, BOX_B}) {
    std::vector<Notice> n = s_drain(box);
    ASSERT_EQ(n.size(), 1u) << box;
    EXPECT_EQ(n[0].value, 20u);
    EXPECT_TRUE(n[0].bValid);
  }
  // The item now holds priority 2: a priority 3 writer is refused, a priority 2 writer is not.
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(id, 30, P_SELECTED_GPS_OVERRIDE));
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(id, 30, P_NORMAL));
}

TEST_F(Store, WeakerWriterWinsOverDeletedAndSubscribeOnlyItems) {
  const FOURCHARID deleted = FCID("DELT");
  const FOURCHARID subscribed = FCID("SUBO");
  // Written at P_HIGHEST and then deleted, the entry no longer defends its priority, so even
  // P_DEFAULT_SETTING can write it.
  H_DATABASE_bUpdateValueU32(deleted, 1, P_HIGHEST);
  H_DATABASE_vDeleteEntry(deleted);
  // Registering for an unknown id creates an entry to carry the subscription. Readers do not see
  // it until a first write, and it holds no priority against a writer.
  H_DATABASE_bRegisterForDataWithConditions(subscribed, BOX_A, TRUE, FALSE, FALSE);
  EXPECT_FALSE(H_DATABASE_bFetch(subscribed, nullptr, nullptr, nullptr));  // not yet for readers
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(deleted, 2, P_DEFAULT_SETTING));
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(subscribed, 3, P_DEFAULT_SETTING));
  EXPECT_EQ(value(deleted), 2u);
  EXPECT_EQ(value(subscribed), 3u);
  std::vector<Notice> n = s_drain(BOX_A);
  ASSERT_EQ(n.size(), 1u);  // the first write of a subscribed item is a change
  EXPECT_EQ(n[0].id, subscribed);
}

TEST_F(Store, EqualValueAtEqualPriorityIsAnUpdateButNoChange) {
  const FOURCHARID id = FCID("EQEQ");
  H_DATABASE_bUpdateValueU32(id, 5, P_NORMAL);
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_A, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_B, FALSE, FALSE, TRUE);
  // Equal priority is enough to write. The value stays 5, so the subscriber to changes hears
  // nothing and the subscriber to updates gets one notice.
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(id, 5, P_NORMAL));
  EXPECT_TRUE(s_drain(BOX_A).empty());
  EXPECT_EQ(s_drain(BOX_B).size(), 1u);
}

// A write decided on the value held: made (with its notice) while that value is still there,
// never over a value another writer put in meanwhile, and never on an item that does not exist.
TEST_F(Store, AWriteIfStillHeldLeavesAnotherWritersValue) {
  const FOURCHARID id = FCID("VIEW");
  H_DATABASE_bUpdateValueS32(id, 53, P_NORMAL);
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_A, TRUE, FALSE, FALSE);
  // The arguments after the id are the value expected and the new value. TRUE here means that the
  // write was made, the reverse of the plain update functions, where TRUE means refused.
  EXPECT_TRUE(H_DATABASE_bUpdateValueS32IfStill(id, 53, 1, P_NORMAL));
  EXPECT_EQ(value(id), 1u);
  std::vector<Notice> n = s_drain(BOX_A);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].value, 1u);
  // The item holds 1 by now, not the expected 53, so 7 is not written and nothing is posted.
  EXPECT_FALSE(H_DATABASE_bUpdateValueS32IfStill(id, 53, 7, P_NORMAL));
  EXPECT_EQ(value(id), 1u);
  EXPECT_TRUE(s_drain(BOX_A).empty());
  // The write rule still holds: a stronger valid holder refuses it.
  H_DATABASE_bUpdateValueS32(id, 2, P_HIGHEST);
  // The stronger write just made was a change and posted a notice; it is taken out so that later
  // checks do not see it.
  s_drain(BOX_A);
  // The expected value 2 does match this time, so it is the priority alone that stops the write.
  EXPECT_FALSE(H_DATABASE_bUpdateValueS32IfStill(id, 2, 3, P_NORMAL));
  EXPECT_EQ(value(id), 2u);
  // Neither a missing item nor one only subscribed to is written or created.
  EXPECT_FALSE(H_DATABASE_bUpdateValueS32IfStill(FCID("MISS"), 0, 4, P_NORMAL));
  EXPECT_FALSE(H_DATABASE_bFetch(FCID("MISS"), nullptr, nullptr, nullptr));
  H_DATABASE_bRegisterForDataWithConditions(FCID("SUBS"), BOX_B, TRUE, FALSE, FALSE);
  // 0 is given as the expected value on purpose: an entry that has never been written must not
  // pass for one that holds 0.
  EXPECT_FALSE(H_DATABASE_bUpdateValueS32IfStill(FCID("SUBS"), 0, 4, P_NORMAL));
  EXPECT_FALSE(H_DATABASE_bFetch(FCID("SUBS"), nullptr, nullptr, nullptr));
  EXPECT_TRUE(s_drain(BOX_B).empty());
}

TEST_F(Store, TimeOutZeroKeepsTheOldTimeOutButMakesANewItemInvalid) {
  const FOURCHARID kept = FCID("TOZA");
  const FOURCHARID fresh = FCID("TOZB");
  H_DATABASE_bUpdateEverythingU32(kept, 1, P_NORMAL, D_SPEED, nullptr, 30);
  // A time-out of 0 on an existing item leaves its 30 s in force, while the type and the text
  // table of the same call are taken over.
  EXPECT_FALSE(H_DATABASE_bUpdateEverythingU32(kept, 2, P_NORMAL, D_DEPTH, s_textTable, 0));
  DB_ATTRIBUTES a = {};
  BOOLEAN v = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetch(kept, nullptr, &v, &a));
  EXPECT_TRUE(v);
  EXPECT_EQ(a.u32TimeOut, 30u);
  EXPECT_EQ(a.DataType, D_DEPTH);
  EXPECT_EQ(a.ppcText, s_textTable);

  // A new item has no earlier time-out to keep, so 0 is stored and the item is invalid from the
  // start. It can still be fetched: readable and valid are separate answers.
  H_DATABASE_bUpdateEverythingU32(fresh, 1, P_NORMAL, D_SPEED, nullptr, 0);
  ASSERT_TRUE(H_DATABASE_bFetch(fresh, nullptr, &v, &a));
  EXPECT_FALSE(v);
  EXPECT_EQ(a.u32TimeOut, 0u);
}

TEST_F(Store, RefusedUpdateEverythingInstallsAttributesOnABareItem) {
  const FOURCHARID id = FCID("BARE");
  H_DATABASE_bUpdateValueU32(id, 1, P_HIGHEST);
  // The first write gave a value and no attributes. This one is refused because P_HIGHEST holds
  // the item, hence TRUE, but its type, text and time-out are still installed, so a weak writer
  // can describe an item it may not change.
  EXPECT_TRUE(H_DATABASE_bUpdateEverythingU32(id, 2, P_NORMAL, D_DEPTH, s_textTable, 60));
  DB_ATTRIBUTES a = {};
  ASSERT_TRUE(H_DATABASE_bFetch(id, nullptr, nullptr, &a));
  EXPECT_EQ(value(id), 1u);
  EXPECT_EQ(a.DataType, D_DEPTH);
  EXPECT_EQ(a.ppcText, s_textTable);
  EXPECT_EQ(a.u32TimeOut, 60u);
  // Attributes are installed only on an item that has none.
  EXPECT_TRUE(H_DATABASE_bUpdateEverythingU32(id, 2, P_NORMAL, D_SPEED, nullptr, 5));
  ASSERT_TRUE(H_DATABASE_bFetch(id, nullptr, nullptr, &a));
  EXPECT_EQ(a.DataType, D_DEPTH);
}

TEST_F(Store, ReadOrSetDefaultLeavesFlagsThatTheNextUpdateReports) {
  const FOURCHARID id = FCID("DFLT");
  // The subscription is made first, so the default lands on an entry that already has a listener.
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_A, TRUE, FALSE, FALSE);
  DB_ATTRIBUTES attributes = {D_DEPTH, s_textTable, DB_NEVER_EXPIRES};
  DB_DATA_TYPE v = DB_VALUE_U32(7);
  // Setting a default posts nothing by itself. It only marks the item as changed, and that mark
  // waits for the next update call.
  H_DATABASE_vReadOrSetDefault(id, &v, P_DEFAULT_SETTING, &attributes);
  EXPECT_TRUE(s_drain(BOX_A).empty());
  EXPECT_EQ(value(id), 7u);
  // A weaker writer is refused, yet the flags the default left are reported now, once.
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(id, 8, P_UNOWNED));
  std::vector<Notice> n = s_drain(BOX_A);
  ASSERT_EQ(n.size(), 1u);
  // The notice carries the 7 that the store holds and not the refused 8.
  EXPECT_EQ(n[0].value, 7u);
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(id, 8, P_UNOWNED));
  EXPECT_TRUE(s_drain(BOX_A).empty());
}

TEST_F(Store, ReadOrSetDefaultKeepsAnExistingValueAndTakesTheAttributes) {
  const FOURCHARID id = FCID("DFL2");
  H_DATABASE_bUpdateValueU32(id, 3, P_NORMAL);
  DB_ATTRIBUTES attributes = {D_SPEED, s_textTable, 90};
  // The value argument works both ways: it brings the default 9 in and takes the value held, 3,
  // back out. The item came from a plain value write and had no attributes, so it takes the ones
  // offered here.
  DB_DATA_TYPE v = DB_VALUE_U32(9);
  H_DATABASE_vReadOrSetDefault(id, &v, P_DEFAULT_SETTING, &attributes);
  EXPECT_EQ(v.u32Val, 3u);
  EXPECT_EQ(value(id), 3u);
  DB_ATTRIBUTES a = {};
  H_DATABASE_bFetch(id, nullptr, nullptr, &a);
  EXPECT_EQ(a.DataType, D_SPEED);
  EXPECT_EQ(a.u32TimeOut, 90u);
}

TEST_F(Store, FetchOfADeletedItemLeavesTheValueUntouched) {
  const FOURCHARID id = FCID("GONE");
  H_DATABASE_bUpdateValueU32(id, 4, P_NORMAL);
  H_DATABASE_vDeleteEntry(id);
  U32 v = 0x1234;
  // Set to TRUE beforehand because a failed fetch does write this one output: validity becomes
  // FALSE, while the value and the attributes keep what the caller had in them.
  BOOLEAN isValid = TRUE;
  DB_ATTRIBUTES a = {D_FLOAT, nullptr, 77};
  EXPECT_FALSE(H_DATABASE_bFetchU32(id, &v, &isValid, &a));
  EXPECT_EQ(v, 0x1234u);
  EXPECT_FALSE(isValid);
  EXPECT_EQ(a.u32TimeOut, 77u);
  H_DATABASE_vDeleteEntry(FCID("NONE"));  // unknown: ignored
  // 9 is no normal BOOLEAN, so finding it again shows that the typed form leaves its output alone
  // as well.
  BOOLEAN b = 9;
  EXPECT_FALSE(H_DATABASE_bFetchBoolean(id, &b, nullptr, nullptr));
  EXPECT_EQ(b, 9);
}

TEST_F(Store, TypedFormsAndTheUpperHalfOfAValue) {
  const FOURCHARID id = FCID("TYPE");
  // The lower half of this pointer is 5 and the upper half 0x12, chosen so that a comparison of
  // the lower 32 bits alone would miss the change made next.
  void* pointer = reinterpret_cast<void*>(static_cast<uintptr_t>(0x0000001200000005ull));
  H_DATABASE_bUpdateValueVoidPointer(id, pointer, P_NORMAL);
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_A, TRUE, FALSE, FALSE);
  // A 32-bit write of 5 clears the upper half: all 8 bytes differ from the pointer, so it is a change.
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(id, 5, P_NORMAL));
  std::vector<Notice> n = s_drain(BOX_A);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].raw, 5u);
  H_DATABASE_bUpdateValueS32(id, -2, P_NORMAL);
  S32 s = 0;
  EXPECT_TRUE(H_DATABASE_bFetchS32(id, &s, nullptr, nullptr));
  EXPECT_EQ(s, -2);
  // 1.5 has an exact binary form, so the value read back can be compared with plain equality.
  H_DATABASE_bUpdateValueFloat(id, 1.5f, P_NORMAL);
  float f = 0;
  EXPECT_TRUE(H_DATABASE_bFetchFloat(id, &f, nullptr, nullptr));
  EXPECT_EQ(f, 1.5f);
  // 0x1FF does not fit in a byte: the Boolean form keeps 0xFF of it and does not turn a nonzero
  // value into 1.
  H_DATABASE_bUpdateValueU32(id, 0x1FF, P_NORMAL);
  BOOLEAN b = 0;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(id, &b, nullptr, nullptr));
  EXPECT_EQ(b, 0xFF);  // the low byte
}

TEST_F(Store, AgesFollowTheMonotonicClockNotTheWallClock) {
  const FOURCHARID id = FCID("IAGE");
  // The wall clock is moved by -10 s and then +3600 s, far more than the 60 s time-out, so an age
  // taken from it would expire the item. Only the advances of 59999 ms and 1 ms, 60 s together,
  // may do that.
  H_DATABASE_bUpdateEverythingU32(id, 1, P_INTERNAL_GPS, D_UNKNOWN, nullptr, 60);
  s_wallSeconds.fetch_sub(10);  // the date set from a fix, 10 s back
  EXPECT_TRUE(valid(id));
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(id, 2, P_DEFAULT_SETTING));  // still held
  s_wallSeconds.fetch_add(3600);  // and an hour forward
  EXPECT_TRUE(valid(id));
  advance(59999);
  EXPECT_TRUE(valid(id));
  advance(1);
  EXPECT_FALSE(valid(id));
}

// ---- Iteration, units and formats

TEST_F(Store, IterationByFirstLetter) {
  const std::set<FOURCHARID> tasks = {FCID("TNVR"), FCID("TTAR"), FCID("TDSP"), FCID("TKBD")};
  for (FOURCHARID id : tasks) H_DATABASE_bUpdateEverythingU32(id, 14, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  // The items made from here on must not turn up in the walk over 'T': another first letter, a
  // lower-case one, a deleted item and one that is only subscribed to.
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 494, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("tlow"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("TDEL"), 1, P_NORMAL);
  H_DATABASE_vDeleteEntry(FCID("TDEL"));
  H_DATABASE_bRegisterForDataWithConditions(FCID("TSUB"), BOX_A, TRUE, FALSE, FALSE);

  // A match letter outside 'A' to 'Z' ends the walk before it starts, and __bNotFirst stays unset.
  // '[' is the character right after 'Z', and 't' finds nothing although "tlow" exists.
  for (U8 letter : {U8{'t'}, U8{'7'}, U8{'['}, U8{0}}) {
    MULTI_FETCH_CONTROL_STRUCTURE walk = {};
    walk.cMatch = letter;
    EXPECT_FALSE(H_DATABASE_bFetchNextBeginningWith(&walk)) << int(letter);
    EXPECT_FALSE(walk.__bNotFirst);
  }
  // The structure carries the position of the walk from call to call, so it has to be zeroed, and
  // given its letter, before the first call.
  MULTI_FETCH_CONTROL_STRUCTURE walk = {};
  walk.cMatch = 'T';
  // A multiset keeps duplicates. Comparing the set of ids proves that none is missing or extra,
  // and comparing the sizes proves that none came twice.
  std::multiset<FOURCHARID> seen;
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    seen.insert(walk.id);
    EXPECT_EQ(walk.data.u32Val, 14u);
    EXPECT_EQ(walk.extras.DataType, D_MAILBOX);
    EXPECT_TRUE(walk.bValid);
  }
  EXPECT_EQ(std::set<FOURCHARID>(seen.begin(), seen.end()), tasks);
  EXPECT_EQ(seen.size(), tasks.size());
  // A finished walk stays finished; asking again must not start it over.
  EXPECT_FALSE(H_DATABASE_bFetchNextBeginningWith(&walk));
  EXPECT_FALSE(H_DATABASE_bFetchNextBeginningWith(&walk));
}

TEST_F(Store, IterationVisitsEveryItemOfManyBucketsOnce) {
  std::set<FOURCHARID> made;
  // The second and third characters count i in base 40, which gives 1600 combinations, so the 1500
  // ids are distinct and the last character is 'A' throughout. For example, i = 1499 gives 19 and
  // 37, that is "QCUA".
  for (U32 i = 0; i < 1500; i++) {
    char id[5] = {'Q', static_cast<char>('0' + i % 40), static_cast<char>('0' + (i / 40) % 40),
                  static_cast<char>('A' + i / 1600), 0};
    FOURCHARID fcid = s_id(id);
    made.insert(fcid);
    H_DATABASE_bUpdateValueU32(fcid, i, P_NORMAL);
  }
  MULTI_FETCH_CONTROL_STRUCTURE walk = {};
  walk.cMatch = 'Q';
  std::multiset<FOURCHARID> seen;
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) seen.insert(walk.id);
  EXPECT_EQ(seen.size(), made.size());
  EXPECT_EQ(std::set<FOURCHARID>(seen.begin(), seen.end()), made);
}

TEST_F(Store, CurrentUnitsReadTheUnitItemOfTheKind) {
  struct Case {
    DATA_TYPE type;
    const char* item;
  } cases[] = {{D_TEMPERATURE, "SUTE"}, {D_TEMPERATURE_OFFSET, "SUTE"}, {D_SPEED, "SUSP"}, {D_DISTANCE, "SUDS"},
               {D_HEADING, "SUHD"},     {D_DEPTH, "YUDP"},              {D_PRESSURE, "SUPR"}, {D_ALTITUDE, "SUAT"}};
  for (const Case& c : cases) {
    EXPECT_EQ(H_DATABASE_CurrentUnits(c.type), U_NONE) << c.item;  // no unit item yet
  }
  // The unit goes up by one for each case, so a kind that read some other kind's item would return
  // the wrong number. The two temperature kinds share "SUTE", which is simply written again.
  U32 unit = U_MPS;
  for (const Case& c : cases) {
    FOURCHARID id = s_id(c.item);
    H_DATABASE_bUpdateValueU32(id, unit, P_NORMAL);
    EXPECT_EQ(H_DATABASE_CurrentUnits(c.type), static_cast<UNIT_TYPE>(unit)) << c.item;
    unit++;
  }
  H_DATABASE_bUpdateValueU32(FCID("YUDP"), U_FEET, P_NORMAL);
  EXPECT_EQ(H_DATABASE_CurrentUnits(D_DEPTH), U_FEET);
  // These kinds have no unit item, and NUMBER_OF_DATA_TYPES is not a kind at all. Both must end in
  // U_NONE, even now that unit items exist.
  for (DATA_TYPE t : {D_MAILBOX, D_UNKNOWN, D_UNITS, D_VOLUME, D_FUEL_RATE, NUMBER_OF_DATA_TYPES}) {
    EXPECT_EQ(H_DATABASE_CurrentUnits(t), U_NONE) << t;
  }
}

TEST_F(Store, UnitTexts) {
  // The degree texts are split after \xBA because C and F are hex digits: in one joined literal
  // they would be read as part of the escape.
  struct Case {
    UNIT_TYPE unit;
    const char* text;
  } cases[] = {
      {U_NONE, ""},           {U_MPS, ""},           {U_STAT_MILES, "sm"},       {U_NAUT_MILES, ""},
      {U_KM, "km"},           {U_KNOTS, "kts"},      {U_MPH, "mph"},             {U_KPH, "kph"},
      {U_METRES, "m"},        {U_FEET, "ft"},        {U_FATHOMS, "fthm"},        {U_SECONDS, "seconds"},
      {U_MINUTES, "min"},     {U_INCHESHG, "In.Hg"}, {U_MMHG, "mmHg"},           {U_MILLIBAR, "mb"},
      {U_HECTOPASCALS, "hPa"}, {U_USGALLONS, "U.S. Gallons"}, {U_UKGALLONS, "U.S. Gallons"}, {U_LITRES, "Liters"},
      {U_VOLTS, "V"},         {U_AMPERES, ""},       {U_CELSIUS, "\xBA" "C"},    {U_FAHRENHEIT, "\xBA" "F"},
      {U_DEG_TRUE, "\xBA" "t"}, {U_DEG_MAGNETIC, "\xBA" "m"}, {U_NAUT_MILES_FT, "nm"}, {U_NAUT_MILES_M, "nm"},
      {U_DEG_GEOMETRIC, "\xBA"}, {U_PSI, "PSI"},     {U_KPA, "kpa"},             {U_USGAL_PER_HR, "gal/h"},
      {U_UKGAL_PER_HR, "gal/h"}, {U_LITERS_PER_HR, "L/h"}, {U_US_MPG, "mpg"},    {U_UK_MPG, "mpg"},
      {U_KM_PER_LITER, "km/L"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(H_DATABASE_pcUnitsString(c.unit, 0), c.text) << c.unit;
    EXPECT_STREQ(H_DATABASE_pcUnitsString(c.unit, 21), c.text) << c.unit;  // falls back to English
  }
  // The 16-bit languages get the same text as big-endian 16-bit characters.
  const char* wide = H_DATABASE_pcUnitsString(U_CELSIUS, 26);
  // The 16-bit text is not just the 8-bit one with zero bytes put in: the degree sign is 0xBA in
  // the narrow form and 0x00B0 here. The terminator is a 16-bit zero too, and since the first byte
  // is already 0 the texts are compared with memcmp.
  const U8 expected[] = {0x00, 0xB0, 0x00, 'C', 0x00, 0x00};
  EXPECT_EQ(memcmp(wide, expected, sizeof expected), 0);
  EXPECT_EQ(memcmp(H_DATABASE_pcUnitsString(U_KM, 22), "\0k\0m\0\0", 6), 0);
  LogCapture log;
  // The count of unit types is the first number past the last unit. It gives an empty string and
  // not null, and the log names it as 43.
  EXPECT_STREQ(H_DATABASE_pcUnitsString(NUMBER_OF_UNIT_TYPES, 0), "");
  EXPECT_NE(log.text().find("unknown unit 43"), std::string::npos);
}

TEST_F(Store, NumberFormatsOfTheDataTypes) {
  struct Case {
    DATA_TYPE type;
    DATA_FORMAT format;
  } cases[] = {
      {D_UNKNOWN, DF_UNSIGNED32}, {D_MAILBOX, DF_UNSIGNED32},   {D_FREQUENCY, DF_UNSIGNED32},
      {D_UNSIGNED32, DF_UNSIGNED32}, {D_UNITS, DF_ENUMERATED}, {D_POINTER, DF_VOID_POINTER},
      {D_PERCENT, DF_SIGNED32},   {D_ELEVATION_ANGLE, DF_SIGNED32}, {D_DEPTH, DF_FLOAT},
      {D_FUEL_ECON, DF_FLOAT},    {D_POSITION_LAT, DF_FLOAT},  {D_FREQUENCY_MHZ, DF_FLOAT},
  };
  for (const Case& c : cases) EXPECT_EQ(H_DATABASE_DataType(c.type), c.format) << c.type;
  LogCapture log;
  // These kinds have no single number format and give DF_ERROR. The list is held as U32 so that
  // bare numbers can stand beside the enumerators.
  for (U32 t : {U32{D_POSITION}, U32{D_WAYPOINT}, U32{D_FIXED_POINT}, U32{38}, U32{1000}}) {
    EXPECT_EQ(H_DATABASE_DataType(static_cast<DATA_TYPE>(t)), DF_ERROR) << t;
  }
  EXPECT_NE(log.text().find("data type 18 has no number format"), std::string::npos);
}

TEST_F(Store, ValidUnitsAreCheckedOnDomesticModelsOnly) {
  const FOURCHARID id = FCID("SUDS");
  const UNIT_TYPE valid[] = {U_NAUT_MILES, U_STAT_MILES};
  H_DATABASE_bUpdateValueU32(id, U_KM, P_NORMAL);
  H_DATABASE_vCheckForValidUnits(id, valid, 2, U_STAT_MILES);  // "SMDL" missing: model 494
  EXPECT_EQ(value(id), U32{U_KM});
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 471, P_NORMAL);  // domestic
  // U_KM is not among the two units allowed, so the fallback U_STAT_MILES replaces it. In the
  // earlier call, without a model item, the same U_KM was left alone.
  H_DATABASE_vCheckForValidUnits(id, valid, 2, U_STAT_MILES);
  EXPECT_EQ(value(id), U32{U_STAT_MILES});
  // Now the held unit is in the list, and the check has to leave it as it is and not write the
  // fallback.
  H_DATABASE_bUpdateValueU32(id, U_NAUT_MILES, P_NORMAL);
  H_DATABASE_vCheckForValidUnits(id, valid, 2, U_STAT_MILES);
  EXPECT_EQ(value(id), U32{U_NAUT_MILES});
  H_DATABASE_vCheckForValidUnits(id, nullptr, 0, U_KM);  // an empty list always writes
  EXPECT_EQ(value(id), U32{U_KM});
  H_DATABASE_vCheckForValidUnits(FCID("SUNO"), valid, 2, U_STAT_MILES);  // missing item
  EXPECT_EQ(value(FCID("SUNO")), U32{U_STAT_MILES});
}

// ---- Subscriptions and notices

TEST_F(Store, ChangedOnlyTellsTheFirstOfRepeatedEqualWrites) {
  const FOURCHARID id = FCID("CHG1");
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_A, TRUE, FALSE, FALSE);
  // Only the first of the four writes is a change, as the entry had no value before it. The other
  // three are accepted but find 9 already there.
  for (int i = 0; i < 4; i++) H_DATABASE_bUpdateValueU32(id, 9, P_NORMAL);
  std::vector<Notice> n = s_drain(BOX_A);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].id, id);
  EXPECT_EQ(n[0].value, 9u);
  EXPECT_TRUE(n[0].bValid);
}

TEST_F(Store, UpdatedOnlyTellsEveryAcceptedWriteAndNoRefusedOne) {
  const FOURCHARID id = FCID("UPD1");
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_A, FALSE, FALSE, TRUE);
  // The accepted writes are 1, 1 and 2, which makes three notices. A repeated equal value counts
  // as an update, so the second 1 is told too.
  H_DATABASE_bUpdateValueU32(id, 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(id, 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(id, 2, P_NORMAL);
  H_DATABASE_bUpdateValueU32(id, 3, P_DEFAULT_SETTING);  // refused
  std::vector<Notice> n = s_drain(BOX_A);
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[0].value, 1u);
  EXPECT_EQ(n[1].value, 1u);
  EXPECT_EQ(n[2].value, 2u);  // a posted notice keeps the value it was sent with
}

TEST_F(Store, RegisteringAgainReplacesTheConditions) {
  const FOURCHARID id = FCID("REG2");
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_A, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_A, FALSE, FALSE, TRUE);
  // A null array with size 0 just asks for the number. It is 1 because a mailbox has one
  // subscription per id, which a new registration overwrites. Two notices for two equal writes
  // then show that the newer conditions are in force.
  EXPECT_EQ(H_DATABASE_u32Subscribers(id, nullptr, 0), 1u);
  H_DATABASE_bUpdateValueU32(id, 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(id, 1, P_NORMAL);  // no change, but an update
  EXPECT_EQ(s_drain(BOX_A).size(), 2u);
}

TEST_F(Store, NewestSubscriptionFirstAndMailboxZeroNeverTold) {
  const FOURCHARID id = FCID("ORDR");
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_A, TRUE, TRUE, TRUE);
  // Mailbox 0 can be registered and is listed among the subscribers, but nothing is posted to it.
  // Hence three subscribers and only two more notices in the statistics.
  H_DATABASE_bRegisterForDataWithConditions(id, 0, TRUE, TRUE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_B, TRUE, TRUE, TRUE);
  MBOX order[4] = {};
  ASSERT_EQ(H_DATABASE_u32Subscribers(id, order, 4), 3u);
  EXPECT_EQ(order[0], BOX_B);
  EXPECT_EQ(order[1], 0);
  EXPECT_EQ(order[2], BOX_A);
  U32 sent = H_DATABASE_GetStatistics().u32NoticesSent;
  H_DATABASE_bUpdateValueU32(id, 1, P_NORMAL);
  EXPECT_EQ(H_DATABASE_GetStatistics().u32NoticesSent, sent + 2);
  EXPECT_EQ(s_drain(BOX_A).size(), 1u);
  EXPECT_EQ(s_drain(BOX_B).size(), 1u);
}

TEST_F(Store, UpdateExceptSkipsItsOwnMailbox) {
  const FOURCHARID id = FCID("EXCP");
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_A, TRUE, FALSE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_B, TRUE, FALSE, TRUE);
  // The last argument names the mailbox to leave out, so a task can write an item it also
  // subscribes to without hearing its own write. The other subscriber is told as usual.
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32Except(id, 4, P_NORMAL, BOX_A));
  EXPECT_TRUE(s_drain(BOX_A).empty());
  EXPECT_EQ(s_drain(BOX_B).size(), 1u);
}

TEST_F(Store, ExpiryPassReportsATimedOutItemOnce) {
  const FOURCHARID id = FCID("EXP5");
  H_DATABASE_bUpdateEverythingU32(id, 42, P_NORMAL, D_DEPTH, nullptr, 5);
  H_DATABASE_bUpdateEverythingU32(FCID("EXPN"), 1, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_A, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_B, FALSE, FALSE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_C, FALSE, TRUE, FALSE);
  // The item that never expires reports to the same mailbox, so a notice sent for it by mistake
  // would spoil the count of one per mailbox.
  H_DATABASE_bRegisterForDataWithConditions(FCID("EXPN"), BOX_C, FALSE, TRUE, FALSE);
  advance(4999);
  H_DATABASE_vSendAllInvalidData();
  for (MBOX box : {BOX_A, BOX_B, BOX_C}) EXPECT_TRUE(s_drain(box).empty()) << box;
  advance(2000);  // within one 2 s poll period after the time-out
  H_DATABASE_vSendAllInvalidData();
  // Expiry is told to a subscriber whichever single condition it asked for, with the old value 42
  // and bValid FALSE.
  for (MBOX box : {BOX_A, BOX_B, BOX_C}) {
    std::vector<Notice> n = s_drain(box);
    ASSERT_EQ(n.size(), 1u) << box;
    EXPECT_EQ(n[0].id, id);
    EXPECT_EQ(n[0].value, 42u);
    EXPECT_FALSE(n[0].bValid);
  }
  // The item is still expired, but the pass has already reported it, and a second pass stays
  // silent.
  advance(10000);
  H_DATABASE_vSendAllInvalidData();
  for (MBOX box : {BOX_A, BOX_B, BOX_C}) EXPECT_TRUE(s_drain(box).empty()) << box;
  // The next write is valid and a change, even with the same value.
  H_DATABASE_bUpdateValueU32(id, 42, P_NORMAL);
  std::vector<Notice> n = s_drain(BOX_A);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_TRUE(n[0].bValid);
  EXPECT_TRUE(s_drain(BOX_C).empty());
}

TEST_F(Store, ReplayToAMailbox) {
  H_DATABASE_vSendMailboxAllRegisteredItems(BOX_A);
  EXPECT_TRUE(s_drain(BOX_A).empty());
  H_DATABASE_bUpdateValueU32(FCID("RPL1"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("RPL2"), 2, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("RPL3"), 3, P_NORMAL);
  H_DATABASE_vDeleteEntry(FCID("RPL3"));
  H_DATABASE_vSendMailboxAllRegisteredItems(BOX_A);  // subscribes to nothing
  EXPECT_TRUE(s_drain(BOX_A).empty());
  // Three states are compared: RPL1 is live, RPL3 was deleted, and RPL4 exists only through this
  // registration.
  for (const char* id : {"RPL1", "RPL3", "RPL4"}) {
    H_DATABASE_bRegisterForDataWithConditions(s_id(id), BOX_A, TRUE, FALSE, FALSE);
  }
  H_DATABASE_vSendMailboxAllRegisteredItems(BOX_A);
  std::vector<Notice> n = s_drain(BOX_A);
  ASSERT_EQ(n.size(), 1u);  // not the deleted one, not the never-written one
  EXPECT_EQ(n[0].id, FCID("RPL1"));
  EXPECT_EQ(n[0].value, 1u);

  // The replay by letter does not look at subscriptions: BOX_B has registered for nothing and
  // still gets the two readable items, RPL1 and RPL2.
  H_DATABASE_vSendMailboxAllItemsBeginningWith('R', BOX_B);
  EXPECT_EQ(s_drain(BOX_B).size(), 2u);
  // Letter 0 stands for every letter here, unlike in H_DATABASE_bFetchNextBeginningWith, where it
  // matches nothing.
  H_DATABASE_vSendMailboxAllItemsBeginningWith(0, BOX_B);
  EXPECT_EQ(s_drain(BOX_B).size(), 2u);
}

TEST_F(Store, ReplayWalksTakeTheStoreLock) {
  H_DATABASE_bUpdateValueU32(FCID("RPLK"), 1, P_NORMAL);
  H_DATABASE_bRegisterForDataWithConditions(FCID("RPLK"), BOX_A, TRUE, FALSE, FALSE);
  s_drain(BOX_A);
  // The first round tests the replay of registered items and the second the replay by letter, each
  // against a store locked by another thread.
  for (int walk = 0; walk < 2; walk++) {
    std::atomic<bool> locked{false}, release{false}, done{false};
    std::thread holder([&] {
      L_MUTEX_LockWait(RES_DATABASE);
      locked = true;
      while (!release) std::this_thread::yield();
      L_MUTEX_Unlock(RES_DATABASE);
    });
    // The replay may start only once the lock is known to be held; otherwise it could finish first
    // and never meet it.
    ASSERT_TRUE(TEST_WaitFor([&] { return locked.load(); }));
    std::thread replay([&] {
      TEST_vNameThread("replay");
      if (walk == 0) {
        H_DATABASE_vSendMailboxAllRegisteredItems(BOX_A);
      } else {
        H_DATABASE_vSendMailboxAllItemsBeginningWith('R', BOX_A);
      }
      done = true;
    });
    // `done` being false would also fit a thread that has not got going yet. Seeing the named
    // thread asleep shows that it has reached a wait.
    EXPECT_TRUE(TEST_WaitFor([] { return TEST_bThreadAsleep("replay"); })) << walk;
    EXPECT_FALSE(done) << walk;  // waits while another thread holds the store
    // The release has to come before the joins: the replay cannot end without the lock, and the
    // holder spins until it is told to let go.
    release = true;
    replay.join();
    holder.join();
    EXPECT_EQ(s_drain(BOX_A).size(), 1u) << walk;
  }
}

TEST_F(Store, UnregisterWorksOnItemsThatDoNotExist) {
  const FOURCHARID never = FCID("NEVR");
  const FOURCHARID deleted = FCID("DELU");
  H_DATABASE_bRegisterForDataWithConditions(never, BOX_A, TRUE, TRUE, TRUE);
  H_DATABASE_vUnregisterMailbox(never, BOX_A);
  H_DATABASE_bUpdateValueU32(deleted, 1, P_NORMAL);
  H_DATABASE_bRegisterForDataWithConditions(deleted, BOX_A, TRUE, TRUE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(deleted, BOX_B, TRUE, TRUE, TRUE);
  // Deleting an item does not remove its subscriptions. BOX_A therefore has to be unregistered
  // from the deleted item, and BOX_B still hears of the write that brings the item back.
  H_DATABASE_vDeleteEntry(deleted);
  H_DATABASE_vUnregisterMailbox(deleted, BOX_A);
  H_DATABASE_bUpdateValueU32(never, 2, P_NORMAL);
  H_DATABASE_bUpdateValueU32(deleted, 2, P_NORMAL);
  EXPECT_TRUE(s_drain(BOX_A).empty());
  EXPECT_EQ(s_drain(BOX_B).size(), 1u);  // only the mailbox named was removed
  EXPECT_EQ(H_DATABASE_u32Subscribers(never, nullptr, 0), 0u);
}

TEST_F(Store, RelinquishedItemIsReportedInvalidAndUnowned) {
  const FOURCHARID id = FCID("RELQ");
  H_DATABASE_bUpdateEverythingU32(id, 6, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_A, FALSE, TRUE, FALSE);
  // The notice says invalid although the item never expires and a fetch still calls it valid:
  // giving up ownership is announced as a loss of validity, but it changes only the priority held.
  H_DATABASE_vRelinquishOwnership(id);
  std::vector<Notice> n = s_drain(BOX_A);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_FALSE(n[0].bValid);
  EXPECT_EQ(n[0].value, 6u);
  EXPECT_TRUE(valid(id));  // the clock rule still holds
  // Accepted although the item was written at P_HIGHEST, which shows that the old priority no
  // longer protects it.
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(id, 7, P_DEFAULT_SETTING));
}

TEST(StoreEnds, RelinquishingAnUnknownItemIsFatal) {
  // The error ends the process with status 10, so it happens in a child. This test does not use
  // the fixture, and the child has to start the services and the store itself.
  ChildResult r = TEST_RunInChild([] {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    H_DATABASE_vRelinquishOwnership(FCID("NOPE"));
  });
  EXPECT_EQ(r.status, 10);
  EXPECT_NE(r.out.find("error: Requested ID not found in ./Working/SOURCE/h_database at "), std::string::npos) << r.out;
}

// ---- Blocks: nothing waits under the store lock

TEST_F(Store, FourThousandItemsAndTwoThousandSubscriptionsNeverWait) {
  // The notice and wait counters are compared as differences from this point, while the numbers of
  // items and subscriptions can be checked directly because the store began empty.
  H_DATABASE_STATISTICS before = H_DATABASE_GetStatistics();
  std::vector<FOURCHARID> ids;
  for (U32 i = 0; i < 4000; i++) {
    // Two letters and a digit give 26 * 26 * 10 = 6760 combinations, enough for 4000 distinct ids.
    // The last one, i = 3999, gives 21, 23 and 5, that is "VX5X".
    char id[5] = {static_cast<char>('A' + i % 26), static_cast<char>('A' + (i / 26) % 26),
                  static_cast<char>('0' + (i / 676) % 10), 'X', 0};
    ids.push_back(s_id(id));
    H_DATABASE_bUpdateValueU32(ids.back(), i, P_NORMAL);
  }
  for (U32 i = 0; i < 2000; i++) H_DATABASE_bRegisterForDataWithConditions(ids[2 * i], BOX_A, TRUE, FALSE, FALSE);
  // Every second item is subscribed and rewritten. The new values start at 100000, above any first
  // value, so each write is a change and posts exactly one notice.
  for (U32 i = 0; i < 2000; i++) H_DATABASE_bUpdateValueU32(ids[2 * i], 100000 + i, P_NORMAL);
  H_DATABASE_STATISTICS after = H_DATABASE_GetStatistics();
  EXPECT_EQ(after.u32Items, 4000u);
  EXPECT_EQ(after.u32Subscriptions, 2000u);
  EXPECT_EQ(after.u32NoticesSent - before.u32NoticesSent, 2000u);
  // No write had to wait for a block and no notice was put off, although the 2000 notices are all
  // still lying undrained in the mailbox at this point.
  EXPECT_EQ(after.u32BlockWaits, before.u32BlockWaits);
  EXPECT_EQ(after.u32NoticesDeferred, before.u32NoticesDeferred);
  EXPECT_GT(H_MEMORY_s32PoolAvailable(2), 0);
  EXPECT_EQ(s_drain(BOX_A).size(), 2000u);
  // The step of 397 is odd, so the sample takes rewritten and untouched items in turn: item 397
  // still holds 397, and item 794 holds 100000 + 397 = 100397.
  for (U32 i = 0; i < 4000; i += 397) EXPECT_EQ(value(ids[i]), i % 2 == 0 ? 100000 + i / 2 : i) << i;
}

// A batch leaves the store as the same writes made one by one: values, refusals, attributes,
// items it creates (two, so that a block is taken twice), an item written twice, and the
// notices in their order.
TEST_F(Store, ABatchWritesAsTheSameWritesOneByOne) {
  struct Step {
    // Exactly four characters without a terminator, which is why the steps spell the names out
    // letter by letter: a string literal would need a fifth element.
    char acName[4];
    U32 value;
    U32 priority;
    DATA_TYPE type;
    U32 timeOut;
  };
  const Step steps[] = {
      {{'H', 'E', 'L', 'D'}, 7, P_NORMAL, D_DEPTH, 4},            // refused: a stronger holder
      {{'N', 'E', 'W', '1'}, 1, P_NORMAL, D_SPEED, 4},            // created
      {{'S', 'U', 'B', 'S'}, 2, P_NORMAL, D_UNKNOWN, 4},          // a change
      {{'N', 'E', 'W', '2'}, 3, P_HIGHEST, D_HEADING, DB_NEVER_EXPIRES},  // created
      {{'S', 'U', 'B', 'S'}, 2, P_NORMAL, D_UNKNOWN, 4},          // an update, no change
      {{'S', 'U', 'B', 'S'}, 5, P_NORMAL, D_UNKNOWN, 4},          // a change again
  };
  // Replaces the first letter with the prefix, so each step has two separate items: "HELD" becomes
  // "AELD" for the single writes and "BELD" for the batch.
  const auto id = [](char prefix, const char (&name)[4]) {
    const char text[5] = {prefix, name[1], name[2], name[3], 0};
    return s_id(text);
  };
  // Both sets get the same starting state, with the set under 'A' reporting to BOX_A and the one
  // under 'B' to BOX_B, so that the notices can be compared side by side afterwards.
  for (char prefix : {'A', 'B'}) {
    H_DATABASE_bUpdateEverythingU32(id(prefix, steps[0].acName), 9, P_HIGHEST, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateValueU32(id(prefix, steps[2].acName), 1, P_NORMAL);
    H_DATABASE_bRegisterForDataWithConditions(id(prefix, steps[2].acName), prefix == 'A' ? BOX_A : BOX_B, TRUE, TRUE,
                                              TRUE);
    H_DATABASE_bRegisterForDataWithConditions(id(prefix, steps[1].acName), prefix == 'A' ? BOX_A : BOX_B, TRUE, FALSE,
                                              FALSE);
  }
  for (const Step& step : steps) {
    H_DATABASE_bUpdateEverythingU32(id('A', step.acName), step.value, step.priority, step.type, nullptr, step.timeOut);
  }
  std::vector<DB_BATCH_WRITE> batch;
  for (const Step& step : steps) {
    batch.push_back({id('B', step.acName), DB_VALUE_U32(step.value), step.priority, {step.type, nullptr, step.timeOut}});
  }
  H_DATABASE_vUpdateEverythingBatch(batch.data(), static_cast<U32>(batch.size()));
  H_DATABASE_vUpdateEverythingBatch(nullptr, 3);  // nothing to write

  for (const Step& step : steps) {
    DB_DATA_TYPE one{}, both{};
    DB_ATTRIBUTES oneExtra{}, bothExtra{};
    // The two flags start out different, so the comparison fails if neither fetch writes them.
    BOOLEAN bOneValid = 2, bBothValid = 3;
    ASSERT_TRUE(H_DATABASE_bFetch(id('A', step.acName), &one, &bOneValid, &oneExtra));
    ASSERT_TRUE(H_DATABASE_bFetch(id('B', step.acName), &both, &bBothValid, &bothExtra));
    EXPECT_EQ(both.u64Raw, one.u64Raw) << step.acName[0];
    EXPECT_EQ(bBothValid, bOneValid);
    EXPECT_EQ(bothExtra.DataType, oneExtra.DataType);
    EXPECT_EQ(bothExtra.u32TimeOut, oneExtra.u32TimeOut);
  }
  EXPECT_EQ(value(FCID("BELD")), 9u);
  EXPECT_EQ(value(FCID("BUBS")), 5u);
  const std::vector<Notice> singles = s_drain(BOX_A);
  const std::vector<Notice> batched = s_drain(BOX_B);
  ASSERT_EQ(singles.size(), 4u);  // NEW1 changed; SUBS changed, updated, changed
  ASSERT_EQ(batched.size(), singles.size());
  for (size_t i = 0; i < singles.size(); i++) {
    // The mask removes the lowest byte, which holds the first character, the one place where the
    // two sets of ids differ by design.
    EXPECT_EQ(batched[i].id & 0xFFFFFF00u, singles[i].id & 0xFFFFFF00u) << i;
    EXPECT_EQ(batched[i].value, singles[i].value) << i;
    EXPECT_EQ(batched[i].bValid, singles[i].bValid) << i;
  }
}

// Takes every block that could hold a notice; gives them back when it ends.
class EmptyPools {
 public:
  EmptyPools() {
    while (void* p = H_MEMORY_pvMallocNoWait(sizeof(MESSAGE_NEW_DATA))) m_taken.push_back(p);
  }
  ~EmptyPools() {
    for (void* p : m_taken) H_MEMORY_vFree(p);
  }
  // Gives back the first block taken: one of the smallest pool that holds a notice, which is
  // the pool a waiting allocation waits on.
  void vGiveOneBack() {
    H_MEMORY_vFree(m_taken.front());
    // Taken out of the list as well, or the destructor would free the same block a second time.
    m_taken.erase(m_taken.begin());
  }

 private:
  std::vector<void*> m_taken;
};

TEST_F(Store, ANoticeWithoutABlockIsPostedAfterTheLockNotDropped) {
  const FOURCHARID id = FCID("DEFR");
  // The item has to exist before the pools are emptied. The later write then needs a block only
  // for its notice, which is the case under test.
  H_DATABASE_bUpdateValueU32(id, 1, P_NORMAL);
  H_DATABASE_bRegisterForDataWithConditions(id, BOX_A, TRUE, FALSE, FALSE);
  H_DATABASE_bUpdateValueU32(FCID("OTHR"), 4, P_NORMAL);
  LogCapture log;
  U32 deferred = H_DATABASE_GetStatistics().u32NoticesDeferred;
  {
    EmptyPools pools;
    // The write runs in a thread of its own because it does not return until a block comes free,
    // and this thread is the one that frees it.
    std::thread writer([id] { H_DATABASE_bUpdateValueU32(id, 2, P_NORMAL); });
    ASSERT_TRUE(TEST_WaitFor([&] { return H_DATABASE_GetStatistics().u32NoticesDeferred == deferred + 1; }));
    // The writer now waits for a block, but not under the lock: the store answers.
    EXPECT_EQ(value(id), 2u);
    // Nobody subscribes to this item and it already exists, so the write needs no block and gets
    // through with the pools empty.
    H_DATABASE_bUpdateValueU32(FCID("OTHR"), 5, P_NORMAL);
    EXPECT_TRUE(s_drain(BOX_A).empty());
    pools.vGiveOneBack();
    writer.join();
  }
  std::vector<Notice> n = s_drain(BOX_A);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].value, 2u);
  // The log names the item by its four characters and the mailbox by its number; 3 is the number
  // of BOX_A.
  EXPECT_NE(log.text().find("NO FREE BLOCK for the notice of DEFR to mailbox 3"), std::string::npos) << log.text();
}

TEST_F(Store, ANewItemWaitsForItsBlockWithoutTheLock) {
  U32 waits = H_DATABASE_GetStatistics().u32BlockWaits;
  EmptyPools pools;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    H_DATABASE_bUpdateValueU32(FCID("LATE"), 3, P_NORMAL);
    done = true;
  });
  // The counter shows that the writer has come to its wait. Checking earlier could find the item
  // missing simply because the thread had not started.
  ASSERT_TRUE(TEST_WaitFor([&] { return H_DATABASE_GetStatistics().u32BlockWaits == waits + 1; }));
  EXPECT_FALSE(H_DATABASE_bFetch(FCID("LATE"), nullptr, nullptr, nullptr));  // the lock is free
  EXPECT_FALSE(done);
  // One block is enough: nobody subscribes to "LATE", so the write needs a block for the item and
  // none for a notice.
  pools.vGiveOneBack();
  writer.join();
  EXPECT_EQ(value(FCID("LATE")), 3u);
}

TEST_F(Store, ConcurrentWritersReadersAndSubscribers) {
  constexpr int THREADS = 4;
  constexpr U32 WRITES = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; t++) {
    threads.emplace_back([t] {
      char name[5] = {'C', static_cast<char>('0' + t), 'X', 'X', 0};
      // Each thread has an item of its own, "C0XX" to "C3XX", that no other thread writes, so what
      // it reads back must be what it has just written.
      FOURCHARID own = s_id(name);
      for (U32 i = 1; i <= WRITES; i++) {
        H_DATABASE_bUpdateValueU32(own, i, P_NORMAL);
        // All threads write this item at the same priority, so none is refused. Whichever finishes
        // last, its final write is 500, and that makes the end value predictable.
        H_DATABASE_bUpdateValueU32(FCID("CSHR"), i, P_NORMAL);
        U32 v = 0;
        H_DATABASE_bFetchU32(own, &v, nullptr, nullptr);
        EXPECT_EQ(v, i);
        // Ten times per thread, subscribing, unsubscribing, a walk over all 'C' items and an
        // expiry pass are mixed in with the other threads' writes. The walk's results are not
        // checked, since those items are changing meanwhile.
        if (i % 50 == 0) {
          H_DATABASE_bRegisterForDataWithConditions(own, BOX_C, FALSE, FALSE, TRUE);
          H_DATABASE_vUnregisterMailbox(own, BOX_C);
          MULTI_FETCH_CONTROL_STRUCTURE walk = {};
          walk.cMatch = 'C';
          while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
          }
          H_DATABASE_vSendAllInvalidData();
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < THREADS; t++) {
    char name[5] = {'C', static_cast<char>('0' + t), 'X', 'X', 0};
    EXPECT_EQ(value(s_id(name)), WRITES);
  }
  EXPECT_EQ(value(FCID("CSHR")), WRITES);
  s_drain(BOX_C);
}

}  // namespace
