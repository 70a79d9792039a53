// The group-content index: its answers against the walks' over random sequences of adds,
// removals, edits, deletions, collections and restarts, and damaged chains that are walked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/navmath/nav_records.h"
#include "core/store/h_database.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_group_index.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "support/nav_doubles.h"
#include "support/navgen.h"

U16 T_NAV_GROUP_u16FindEqualWaypoint(const WAYPOINT* pWaypoint);

namespace {

using navgen::Bytes;

class NavGroupIndex : public ::testing::Test {
 protected:
  void SetUp() override { NAV_DOUBLES_vFreshStore(3); }
  void TearDown() override { T_NAV_GROUP_INDEX_vSetEnabled(TRUE); }
};

// A waypoint from a small set of contents, so that equal ones are frequent.
WAYPOINT s_waypoint(std::mt19937& rng) {
  WAYPOINT w = {};
  w.u8Status = rng() % 8 == 0 ? NAV_KIND_MOB : NAV_KIND_SAVED;
  w.bWpNotShared = rng() % 4 == 0 ? 1 : 0;
  w.u8Icon = static_cast<U8>(rng() % 2);
  w.u32DateTime = 1 + rng() % 3;
  w.pt = {static_cast<S32>(rng() % 2) * 100, 200};
  // "A\0X" equals "A" as the card import compares names (up to the terminator), not in a group.
  const char names[4][4] = {"A", "B", "AB", {'A', 0, 'X', 0}};
  std::memcpy(w.sName, names[rng() % 4], 4);
  return w;
}

U16 s_group(U16 parent, const char* name, bool notShared) { return NAV_DOUBLES_u16NewGroup(parent, name, notShared); }

struct Outcome {
  std::vector<U32> answers;  // every result, in order
  std::vector<U8> bank;      // bank 0 and the routes at the end, byte for byte
};

// One random sequence on a fresh store, with the index on or off.
Outcome s_run(U32 seed, bool indexed) {
  NAV_DOUBLES_vFreshStore(3);
  T_NAV_GROUP_INDEX_vSetEnabled(indexed ? TRUE : FALSE);
  std::mt19937 rng(seed);
  Outcome out;
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  std::vector<U16> groups = {root};
  for (const char* name : {"G1", "G2"}) groups.push_back(s_group(root, name, false));
  groups.push_back(s_group(root, "G3", true));
  groups.push_back(s_group(groups[1], "G1", false));  // equal in content to its parent's sibling
  std::vector<U16> items;
  for (U32 i = 0; i < 40; i++) {
    WAYPOINT w = s_waypoint(rng);
    items.push_back(T_NAV_u16WaypointAdd(&w, TRUE, FALSE));
  }
  for (U32 r = 0; r < 3; r++) {
    ROUTE route = {};
    route.nCount = 2;
    route.u32DateTime = 1 + r % 2;
    route.anWaypoint[0] = items[r];
    route.anWaypoint[1] = items[r + 1];
    const U16 n = T_NAV_u16RouteAdd(&route);
    if (n != NAV_NO_INDEX) items.push_back(static_cast<U16>(NAV_LINK_ROUTE_BASE | n));
  }
  for (U16 g : groups) items.push_back(g);
  items.push_back(static_cast<U16>(0x3BB8));  // a waypoint link past the bank
  for (U32 step = 0; step < 700; step++) {
    const U16 group = groups[rng() % groups.size()];
    const U16 item = items[rng() % items.size()];
    switch (rng() % 16) {
      case 0: {
        WAYPOINT w = s_waypoint(rng);
        const U16 slot = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
        out.answers.push_back(slot);
        if (slot == NAV_NO_INDEX) break;
        items.push_back(slot);
        // Often into a slot a deleted waypoint left, which a group may still name.
        out.answers.push_back(T_NAV_GROUP_DATA_bAddLink(group, slot));
        break;
      }
      case 1: case 2: case 3: case 4: case 5: case 6:
        out.answers.push_back(T_NAV_GROUP_DATA_bAddLink(group, item));
        break;
      case 7:
        out.answers.push_back(T_NAV_GROUP_DATA_bRemoveLink(group, item));
        break;
      case 8:
        if (NAV_bIsWaypointLink(item) && T_NAV_TWR_pcSlot(0, item)->u8Status == NAV_KIND_SAVED) {
          WAYPOINT w = s_waypoint(rng);  // an edit that may make it equal to another
          T_NAV_vSaveWaypoint(item, &w, TRUE, FALSE);
        }
        break;
      case 9:
        // A write through a handed-out pointer, as the motor's keep-fix sets an icon.
        if (NAV_bIsWaypointLink(item)) {
          if (WAYPOINT* p = T_NAV_pGetWaypoint(item)) p->u8Icon = static_cast<U8>(rng() % 2);
        }
        break;
      case 10:
        if (NAV_bIsWaypointLink(item)) out.answers.push_back(T_NAV_bDeleteWaypoint(item, TRUE));
        break;
      case 11: {
        WAYPOINT w = s_waypoint(rng);
        out.answers.push_back(T_NAV_GROUP_u16FindEqualWaypoint(&w));
        break;
      }
      case 12: case 13:
        out.answers.push_back(T_NAV_bHasSameContentLinkInTargetGroup(group, item));
        break;
      case 14:
        if (rng() % 8 == 0) T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
        break;
      default:
        if (rng() % 16 == 0) NAV_DOUBLES_vRestart();
        break;
    }
  }
  const U8* bank = reinterpret_cast<const U8*>(T_NAV_TWR_pcSlot(0, 0));
  out.bank.assign(bank, bank + NAV_WAYPOINT_SLOTS * sizeof(WAYPOINT));
  for (U32 r = 0; r < NAV_MAX_ROUTES; r++) {
    const U8* p = reinterpret_cast<const U8*>(T_NAV_pGetRoute(r));
    out.bank.insert(out.bank.end(), p, p + sizeof(ROUTE));
  }
  T_NAV_GROUP_INDEX_vSetEnabled(TRUE);
  return out;
}

TEST_F(NavGroupIndex, AnswersEqualTheWalksOverRandomSequences) {
  for (U32 seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u}) {
    const Outcome walked = s_run(seed, false);
    const Outcome indexed = s_run(seed, true);
    ASSERT_EQ(indexed.answers.size(), walked.answers.size()) << "seed " << seed;
    for (size_t i = 0; i < walked.answers.size(); i++)
      ASSERT_EQ(indexed.answers[i], walked.answers[i]) << "seed " << seed << ", answer " << i;
    EXPECT_TRUE(indexed.bank == walked.bank) << "seed " << seed;
    // The sequences exercised what they are for: refusals and adds both.
    EXPECT_GT(std::count(walked.answers.begin(), walked.answers.end(), 0u), 20) << seed;
    EXPECT_GT(std::count(walked.answers.begin(), walked.answers.end(), 1u), 20) << seed;
  }
}

TEST_F(NavGroupIndex, ALinkIntoALongGroupKeepsItsChainIndexed) {
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  const U16 g = s_group(root, "Long", false);
  std::mt19937 rng(7);
  for (U32 i = 0; i < 100; i++) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = i + 1;
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, T_NAV_u16WaypointAdd(&w, TRUE, FALSE)));
  }
  const NAV_GROUP_CHAIN* chain = T_NAV_GROUP_INDEX_pChain(g, NAV_GroupHeaderOf(T_NAV_TWR_pcSlot(0, g & 0xFFF)).u16FirstBodyIndex);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->bodies.size(), 9u);  // 100 links in bodies of 12
  EXPECT_EQ(chain->u32FirstBlank, 100u);
  EXPECT_EQ(chain->u32Keyed, 100u);
}

// A waypoint deleted while a group still names it, its slot taken by a new waypoint: the group's
// place now names the new content, which the equal-content check sees.
TEST_F(NavGroupIndex, ASlotReusedUnderAGroupPlaceIsSeen) {
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  const U16 g = s_group(root, "G", false);
  WAYPOINT first = {};
  first.u8Status = NAV_KIND_SAVED;
  first.u32DateTime = 1;
  std::strncpy(first.sName, "OLD", sizeof first.sName);
  WAYPOINT second = first;
  second.u32DateTime = 2;
  std::strncpy(second.sName, "NEW", sizeof second.sName);
  const U16 x = T_NAV_u16WaypointAdd(&first, TRUE, FALSE);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, x));
  ASSERT_TRUE(T_NAV_bDeleteWaypoint(x, TRUE));
  EXPECT_FALSE(T_NAV_bHasSameContentLinkInTargetGroup(g, x));  // the chain indexed with x free
  ASSERT_EQ(T_NAV_u16WaypointAdd(&second, TRUE, FALSE), x);
  const U16 y = T_NAV_u16WaypointAdd(&second, TRUE, FALSE);
  ASSERT_NE(y, x);
  EXPECT_TRUE(T_NAV_bHasSameContentLinkInTargetGroup(g, y));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(g, y));
}

// A pointer into the tables kept from before the chain was indexed and written through later:
// the place the index names is no longer blank, and the add must not overwrite what is there.
TEST_F(NavGroupIndex, AnAddNeverOverwritesAPlaceFilledUnseen) {
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  const U16 g = s_group(root, "G", false);
  WAYPOINT* kept = T_NAV_TWR_pBank0();
  std::vector<U16> links;
  for (U32 i = 0; i < 3; i++) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = i + 1;
    links.push_back(T_NAV_u16WaypointAdd(&w, TRUE, FALSE));
  }
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, links[0]));
  const U16 firstBody = NAV_GroupHeaderOf(T_NAV_TWR_pcSlot(0, g & 0xFFF)).u16FirstBodyIndex;
  const NAV_GROUP_CHAIN* chain = T_NAV_GROUP_INDEX_pChain(g, firstBody);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->u32FirstBlank, 1u);
  // Place 1 of the first body filled through the kept pointer, unseen by the index.
  GROUP_SLOT body;
  std::memcpy(&body, &kept[NAV_u32GroupSlotOf(firstBody)], sizeof body);
  body.body.u16Item[1] = links[1];
  std::memcpy(&kept[NAV_u32GroupSlotOf(firstBody)], &body, sizeof body);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, links[2]));
  GROUP_SLOT after;
  std::memcpy(&after, T_NAV_TWR_pcSlot(0, NAV_u32GroupSlotOf(firstBody)), sizeof after);
  EXPECT_EQ(after.body.u16Item[0], links[0]);
  EXPECT_EQ(after.body.u16Item[1], links[1]);
  EXPECT_EQ(after.body.u16Item[2], links[2]);
}

// A body at slot s: next link and items, written in memory and to its file.
void s_body(U32 slot, U16 next, std::vector<U16> items) {
  Bytes b = {NAV_KIND_GROUP_BODY, 0};
  navgen::Put16(b, next);
  items.resize(12, 0xFFFF);
  for (U16 i : items) navgen::Put16(b, i);
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  NAV_vWaypointFromBytes(b.data(), &bank[slot]);
  T_NAV_NVRAM_vSaveWaypoint(&bank[slot], static_cast<U16>(slot), TRUE);
}
void s_first(U16 group, U16 first) {
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  GROUP_SLOT slot;
  std::memcpy(&slot, &bank[group & 0xFFF], sizeof slot);
  slot.header.u16FirstBodyIndex = first;
  T_NAV_bSetGroupSlot(group, &slot);
}

// Every (group, link) pair's equal-content answer with the index and without.
void s_vSameAnswers(const std::vector<U16>& groups, const std::vector<U16>& links, const char* what) {
  for (U16 g : groups) {
    for (U16 l : links) {
      T_NAV_GROUP_INDEX_vSetEnabled(FALSE);
      const BOOLEAN walked = T_NAV_bHasSameContentLinkInTargetGroup(g, l);
      T_NAV_GROUP_INDEX_vSetEnabled(TRUE);
      EXPECT_EQ(T_NAV_bHasSameContentLinkInTargetGroup(g, l), walked) << what << ": group " << std::hex << g << ", link " << l;
    }
  }
}

TEST_F(NavGroupIndex, DamagedChainsAreWalkedAndAStoreWithThemLoads) {
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.u32DateTime = 3;
  std::strncpy(w.sName, "X", sizeof w.sName);
  const U16 a = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  const U16 b = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);  // equal in content to a
  const U16 cycle = s_group(root, "Cycle", false), wild = s_group(root, "Wild", false), huge = s_group(root, "Huge", false);
  // A chain that runs back into itself; one whose next link and items lie outside every table.
  s_body(1500, 0xC000 + 1501, {a});
  s_body(1501, 0xC000 + 1500, {});
  s_first(cycle, 0xC000 + 1500);
  s_body(1502, 0xCBB8, {0x3BB8, 0x8832, 0xDFFF, 0x4C40});
  s_first(wild, 0xC000 + 1502);
  // 760 bodies in a row: more than a walk may follow.
  for (U32 i = 0; i < 760; i++) s_body(1600 + i, i + 1 < 760 ? static_cast<U16>(0xC000 + 1601 + i) : 0xFFFF, {});
  s_first(huge, 0xC000 + 1600);
  EXPECT_EQ(T_NAV_GROUP_INDEX_pChain(cycle, 0xC000 + 1500), nullptr);
  EXPECT_EQ(T_NAV_GROUP_INDEX_pChain(wild, 0xC000 + 1502), nullptr);
  EXPECT_EQ(T_NAV_GROUP_INDEX_pChain(huge, 0xC000 + 1600), nullptr);
  const std::vector<U16> groups = {root, cycle, wild, huge}, links = {a, b, cycle, 0x3BB8, 0x8832};
  s_vSameAnswers(groups, links, "damaged");
  // A link into each: refused or placed as the walk does (the cycle's blank place; the long
  // chain's 751st body is never reached).
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(cycle, b) == FALSE);  // an equal waypoint is reached
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(huge, a));
  EXPECT_EQ(NAV_GroupBodyOf(T_NAV_TWR_pcSlot(0, 1600)).u16Item[0], a);

  NAV_DOUBLES_vRestart();
  ASSERT_NE(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_NO_INDEX);
  s_vSameAnswers(groups, links, "after the load");
  for (U16 g : groups) {
    if (T_NAV_TWR_pcSlot(0, g & 0xFFF)->u8Status != NAV_KIND_GROUP_HEADER) continue;
    const NAV_GROUP_CHAIN* chain = T_NAV_GROUP_INDEX_pChain(g, NAV_GroupHeaderOf(T_NAV_TWR_pcSlot(0, g & 0xFFF)).u16FirstBodyIndex);
    if (chain == nullptr) continue;
    EXPECT_LE(chain->bodies.size(), NAV_GROUP_VISIT_MAX);
    EXPECT_LE(chain->u32Keyed, 12 * chain->bodies.size());
    EXPECT_LE(chain->keys.size(), 2 * 64 + 4 * 12 * chain->bodies.size());
  }
}

}  // namespace
