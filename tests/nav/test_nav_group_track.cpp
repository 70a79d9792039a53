// The data manager's saved-track and recorded-track forms: the colour row hidden at breadcrumbs,
// the colour tables of each kind, saves of name and appearance, save-as of a track (its
// appearance copied, linked in the shown group; refused with every track slot in use, and
// nothing added when the copy's buffer cannot be had or the source's record cannot be read),
// hiding the cursor's recorded track.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <thread>

#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_edit.h"
#include "nav/manager/t_nav_group_keys.h"
#include "nav/manager/t_nav_group_track.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/motor/t_nav_vectro.h"
#include "support/nav_group_doubles.h"
#include "support/nav_motor_doubles.h"
#include "support/nav_task_doubles.h"
#include "support/nav_seams_table.h"

namespace {

// Fixture for both kinds of form. The tests drive the form through real key messages and judge
// each press by the click recorded in g_navGroup, then read the form's rows or the stored data
// directly.
class NavTrackForms : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    T_NAV_GROUP_vResetEditState();
    // The language has to be English before the strings are refreshed, because the tests compare
    // titles, labels and footers with English text.
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    T_NAV_GROUP_vSetup();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    // The setup's own calls are dropped, so a test that looks for a call finds only what came
    // after the setup.
    g_navGroup.calls.clear();
  }
  // A saved track of this unit with points, its appearance set, linked in the root; its link.
  U16 addTrack(const char* name, BOOLEAN visible, U32 style, U32 colour) {
    auto t = std::make_unique<TRACK>();
    std::memset(t.get(), 0, sizeof(TRACK));
    t->sHeader.u16Count = 3;
    // The header agrees with the deltas written below: they add up to 0 + 10 + 20 = 30 and 3 x 20
    // = 60, and (100, 200) + (30, 60) gives the last point (130, 260).
    t->sHeader.ptFirst = POINT{100, 200};
    t->sHeader.ptLast = POINT{130, 260};
    for (U32 i = 0; i < 3; i++) t->aDelta[i] = TRACK_DELTA_DEPTH_TRIPLE{static_cast<S16>(10 * i), 20, 300};
    const U16 slot = T_NAV_nAddTrack(t.get(), 1700000000, name, FALSE);
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot stand
    // in a helper that returns a link.
    EXPECT_LT(slot, NAV_MAX_TRACKS);
    T_NAV_vSetTrackVisibility(slot, visible);
    T_NAV_bSetTrackStyle(slot, style);
    T_NAV_bSetTrackColor(slot, colour);
    // A saved track's link is the 0x8000 bit, this unit's ID bits and the slot in the low six
    // bits. The tests get the slot back with & 0x3F.
    const U16 link = static_cast<U16>(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | slot);
    T_NAV_GROUP_DATA_bAddLink(root, link);
    return link;
  }
  // A track "SRC" in the shown root and its save-as form open with the new name "NEW": its link;
  // *pListed the root's listed members before.
  U16 openSaveAsNew(U32* pListed) {
    // The track is added before the group is entered, so the count handed back already includes
    // SRC and any growth after it can only come from the copy.
    const U16 link = addTrack("SRC", TRUE, 1, 2);
    EXPECT_TRUE(T_NAV_GROUP_bEnterGroup(root, link));
    *pListed = g_NavGroup.u16ListCount;
    EXPECT_TRUE(T_NAV_GROUP_bSaveAsTrackLink(link));
    POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
    // The name goes straight into the form's buffer, with no typing keys. A missing form is passed
    // over here, so callers must check the window themselves before pressing keys.
    if (w != nullptr) std::strcpy(w->pEditFields[0].value_string, "NEW");
    return link;
  }
  // Sends one key-down and names the click it caused: "bad" for sema 101, "good" for sema 100,
  // "none" without either. If both were recorded, "bad" wins. The call log is cleared first, so a
  // check of g_navGroup after a press sees the calls of that last press only.
  std::string press(U32 key, CURSOR_POSITION dir = CURSOR_ILLEGAL) {
    g_navGroup.calls.clear();
    MSG_KEY_CHANGE m = {};
    m.key = key;
    m.state = KEY_DOWN;
    m.count = 1;
    m.cursor = dir;
    T_NAV_GROUP_bHandleKeys(&m);
    if (g_navGroup.has("sema 101")) return "bad";
    if (g_navGroup.has("sema 100")) return "good";
    return "none";
  }
  std::string down() { return press(KEY_BIT_CURSOR, CURSOR_SOUTH); }
  std::string left() { return press(KEY_BIT_CURSOR, CURSOR_WEST); }
  std::string right() { return press(KEY_BIT_CURSOR, CURSOR_EAST); }
  // A choice row keeps its selected index as a number in the first byte of value_string, not as
  // text, so a style of 2 is the byte 2 and not the character '2'.
  static U8 value(const POPUP_EDIT_WINDOW* w, U32 row) { return static_cast<U8>(w->pEditFields[row].value_string[0]); }
  // The current row of the open form.
  static int current(const POPUP_EDIT_WINDOW* w) {
    // The rows end at the first one without a name. The row with a highlight of 0 or more is the
    // current one, and -1 means that none is.
    for (int i = 0; w->pEditFields[i].name != nullptr; i++)
      if (w->pEditFields[i].highlight >= 0) return i;
    return -1;
  }
  U16 root = 0xFFFF;
};

TEST_F(NavTrackForms, BreadcrumbsHideTheColourRowAndBackShowsItUnchanged) {
  const U16 link = addTrack("T1", TRUE, 2, 5);
  // The low six bits of the link are the slot that the store's getters take.
  const U16 slot = link & 0x3F;
  ASSERT_TRUE(T_NAV_GROUP_bEditTrackLink(link));
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->window.strTitle[0], "Edit Track");
  EXPECT_EQ(w->window.nWidth, 420);
  EXPECT_EQ(w->window.nHeight, 388);
  const char* labels[] = {"Name", "Visibility", "Style", "Color", "Save"};
  for (int i = 0; i < 5; i++) EXPECT_STREQ(w->pEditFields[i].name[0], labels[i]) << i;
  EXPECT_EQ(w->pEditFields[0].type, EDIT_TYPE_CHAR);
  EXPECT_EQ(w->pEditFields[0].string_len, 19);
  EXPECT_STREQ(w->pEditFields[0].value_string, "T1");
  EXPECT_STREQ(w->window.ppStrFooter[1], "3 Trackpoints");
  EXPECT_EQ(std::string(w->window.ppStrFooter[0]).rfind("Created: ", 0), 0u) << w->window.ppStrFooter[0];
  EXPECT_EQ(value(w, 2), 2);
  EXPECT_EQ(value(w, 3), 5);
  // Two steps down from Name pass Visibility and land on Style, row 2.
  down();
  down();
  ASSERT_EQ(current(w), 2);
  // The style starts at 2, so two steps forward go 2 to 3 and then wrap to 0.
  EXPECT_EQ(left(), "good");
  EXPECT_EQ(left(), "good");
  EXPECT_EQ(value(w, 2), 0) << "breadcrumbs";
  EXPECT_TRUE(w->pEditFields[3].bInactive) << "no colour for breadcrumbs";
  // With row 3 inactive, one step down goes from Style (2) straight to Save (4). The step up that
  // follows passes over it as well and returns to Style, where the next RIGHT acts.
  down();
  EXPECT_EQ(current(w), 4) << "the hidden colour row is passed over";
  press(KEY_BIT_CURSOR, CURSOR_NORTH);
  // LEFT steps a value forward, RIGHT back: back from breadcrumbs is the wide line.
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(value(w, 2), 3);
  EXPECT_FALSE(w->pEditFields[3].bInactive);
  EXPECT_EQ(value(w, 3), 5) << "the colour unchanged";
  // The colour stepped back from 0 to 15 (16 colours), saved.
  down();
  // Five steps back take the colour from 5 to 0. The sixth wraps to 15.
  for (int i = 0; i < 5; i++) right();
  EXPECT_EQ(value(w, 3), 0);
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(value(w, 3), 15);
  down();
  // On the Save row RIGHT is not a value step: it saves and closes the form, after which the
  // window pointer is null.
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  EXPECT_EQ(T_NAV_nGetTrackStyle(slot), 3u);
  EXPECT_EQ(T_NAV_nGetTrackColor(slot), 15u);
  EXPECT_TRUE(T_NAV_bGetTrackVisibility(slot));
  EXPECT_EQ(std::string(T_NAV_pGetTrackHeader(slot)->sName), "T1");
}

TEST_F(NavTrackForms, OnlyThisUnitsSavedTracksOpenTheForms) {
  const U16 link = addTrack("T1", TRUE, 2, 5);
  // The same slot under another unit. Adding 0x40 flips the lowest bit of the 0x17C0 mask, so the
  // unit bits differ from this unit's whatever its ID is, even when the sum carries out of the
  // mask.
  const U16 other = static_cast<U16>((link & ~0x17C0) | ((T_NAV_GROUP_DATA_u16Getu7UnitID() + 0x40) & 0x17C0));
  // In turn: another unit's track, the slot after the only track added, slot 50 with no track
  // added to it, a value without the 0x8000 bit, and 0xFFFF.
  for (U16 l : {other, static_cast<U16>(link + 1), static_cast<U16>(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | 50),
                U16{2}, U16{0xFFFF}}) {
    SCOPED_TRACE(l);
    g_navGroup.calls.clear();
    EXPECT_FALSE(T_NAV_GROUP_bEditTrackLink(l));
    EXPECT_FALSE(T_NAV_GROUP_bSaveAsTrackLink(l));
    EXPECT_TRUE(g_navGroup.has("sema 101"));
    EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  }
}

TEST_F(NavTrackForms, SaveAsCopiesAHiddenWideRedTrackIntoTheShownGroup) {
  const U16 link = addTrack("RED", FALSE, 3, 1);
  // The group is entered first because the copy is linked into whichever group is shown at the
  // time of the save.
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, link));
  ASSERT_TRUE(T_NAV_GROUP_bSaveAsTrackLink(link));
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->window.strTitle[0], "Save as Track");
  EXPECT_EQ(w->window.nWidth, 420);
  EXPECT_EQ(w->window.nHeight, 148);
  EXPECT_STREQ(w->pEditFields[0].value_string, "RED");
  EXPECT_STREQ(w->pEditFields[1].name[0], "Save");
  // One step down reaches Save, row 1. The refused save leaves the form open on that row, so the
  // second RIGHT below saves again without moving.
  down();
  EXPECT_EQ(right(), "bad") << "the same name";
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), w);
  // The two trailing blanks check that the name is trimmed before it is stored.
  std::strcpy(w->pEditFields[0].value_string, "RED2  ");
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  U16 copy = 0xFFFF;
  // The copy is the track link in the list that is not the source. The loop is bound by the
  // capacity of the ID array as well as by the count, so it cannot read past the array.
  for (U32 i = 0; i < g_NavGroup.u16ListCount && i < NAV_GROUP_LIST_MAX; i++) {
    const U16 id = g_NavGroup.u16ListIDs[i];
    if (NAV_bIsTrackLink(id) && id != link) copy = id;
  }
  ASSERT_NE(copy, 0xFFFF) << "the copy is listed in the shown group";
  const U16 slot = copy & 0x3F;
  EXPECT_EQ(std::string(T_NAV_pGetTrackHeader(slot)->sName), "RED2") << "trailing blanks gone";
  EXPECT_EQ(T_NAV_pGetTrackHeader(slot)->u16Count, 3);
  EXPECT_FALSE(T_NAV_bGetTrackVisibility(slot));
  EXPECT_EQ(T_NAV_nGetTrackStyle(slot), 3u);
  EXPECT_EQ(T_NAV_nGetTrackColor(slot), 1u);
  EXPECT_EQ(std::string(T_NAV_pGetTrackHeader(link & 0x3F)->sName), "RED") << "the source stays";
  // The log still holds the calls of the saving press, since no key was pressed after it.
  EXPECT_TRUE(g_navGroup.has("free")) << "the copy's buffer given back";
}

TEST_F(NavTrackForms, SaveAsWithEveryTrackSlotInUseIsRefusedAndTheFormStays) {
  U16 first = 0xFFFF;
  // Every slot is filled, track i being named "T" and its number. The check at the end relies on
  // slots being handed out in ascending order from 0.
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) {
    const U16 l = addTrack(("T" + std::to_string(i)).c_str(), TRUE, 1, 2);
    if (i == 0) first = l;
  }
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, first));
  const U32 listed = g_NavGroup.u16ListCount;
  ASSERT_TRUE(T_NAV_GROUP_bSaveAsTrackLink(first));
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  std::strcpy(w->pEditFields[0].value_string, "NEW");
  down();
  EXPECT_EQ(right(), "bad");
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), w) << "the form stays";
  // The log covers just the saving press, so the refusal came before a buffer was asked for.
  EXPECT_FALSE(g_navGroup.has("malloc 131072")) << "nothing copied";
  EXPECT_EQ(g_NavGroup.u16ListCount, listed);
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) EXPECT_EQ(std::string(T_NAV_pGetTrackHeader(i)->sName), "T" + std::to_string(i));
}

TEST_F(NavTrackForms, ACopyWhoseBufferCannotBeHadAddsNothing) {
  U32 listed = 0;
  openSaveAsNew(&listed);
  ASSERT_NE(T_NAV_GROUP_pEditWindow(), nullptr);
  // Set only after the form is open, so that the allocation that fails is the one made by the
  // save.
  g_navGroup.mallocFails = true;
  down();
  right();
  EXPECT_TRUE(g_navGroup.has("malloc 131072"));
  // No buffer was obtained, so there must be none to give back.
  EXPECT_FALSE(g_navGroup.has("free"));
  EXPECT_EQ(g_NavGroup.u16ListCount, listed);
  U32 used = 0;
  // A header with a point count of 0 is an empty slot, so this adds up the slots in use. Only SRC
  // may remain.
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) used += T_NAV_pGetTrackHeader(i)->u16Count != 0;
  EXPECT_EQ(used, 1u) << "nothing added";
  // The navigation data is free again: another thread takes it at once.
  bool taken = false;
  // Tried from a second thread because a lock left held by this one might be granted to it again
  // if it is recursive, which would prove nothing. The thread unlocks what it took, and the join
  // comes before the result is read.
  std::thread([&] {
    taken = L_MUTEX_LockTime(RES_NAV_DATA, 1) == 0;
    if (taken) L_MUTEX_Unlock(RES_NAV_DATA);
  }).join();
  EXPECT_TRUE(taken);
}

TEST_F(NavTrackForms, ASourceWhoseRecordCannotBeReadAddsNothingAndLinksNothing) {
  U32 listed = 0;
  const U16 link = openSaveAsNew(&listed);
  ASSERT_NE(T_NAV_GROUP_pEditWindow(), nullptr);
  std::vector<TRACK_HEADER> headers;
  // Copies of all the headers, taken before the record is deleted, so the comparison at the end
  // also shows that the source's own header was left as it was.
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) headers.push_back(*T_NAV_pGetTrackHeader(i));
  T_NAV_NVRAM_vDeleteTrack(link & 0x3F, TRUE);  // the header stays listed, its record is gone
  down();
  right();
  EXPECT_TRUE(g_navGroup.has("malloc 131072"));
  EXPECT_TRUE(g_navGroup.has("free")) << "the copy's buffer given back";
  EXPECT_EQ(g_NavGroup.u16ListCount, listed);
  // Entering the group again lists its members anew, so a link that was stored but not yet shown
  // would raise the count here.
  ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, link));
  EXPECT_EQ(g_NavGroup.u16ListCount, listed) << "no link to an empty slot";
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++)
    EXPECT_EQ(std::memcmp(T_NAV_pGetTrackHeader(i), &headers[i], sizeof headers[i]), 0) << "no empty track named NEW in " << i;
}

// ---- Recorded tracks.
class NavRoveloForm : public NavTrackForms {
 protected:
  // Adds a visible recorded track with two points and style 1. It returns the bare slot, not a
  // link as addTrack does; the tests form the link themselves by adding 0x4C00.
  U16 addRovelo(const char* name, U32 colour) {
    auto r = std::make_unique<ROVELO>();
    std::memset(r.get(), 0, sizeof(ROVELO));
    r->tHeader.nCount = 2;
    r->tHeader.u32DateTime = 1700000000;
    std::strncpy(r->tHeader.sName, name, sizeof r->tHeader.sName);
    r->aTrackPoints[0] = POINT{10, 10};
    r->aTrackPoints[1] = POINT{40, 50};
    const U16 slot = T_NAV_u16RoveloAdd(r.get());
    EXPECT_LT(slot, NAV_MAX_ROVELOS);
    T_NAV_vSetRoveloVisibility(slot, TRUE);
    T_NAV_bSetRoveloStyle(slot, 1);
    T_NAV_bSetRoveloColor(slot, colour);
    return slot;
  }
};

TEST_F(NavRoveloForm, SeventeenColoursAndHidingTheCursorsTrackClearsIt) {
  const U16 slot = addRovelo("ROV", 0);
  // The cursor's recorded track is set to this slot before the form opens, so that saving it as
  // hidden has something to clear.
  H_DATABASE_bUpdateValueU32(FCID("ICIT"), slot, 2);
  ASSERT_TRUE(T_NAV_GROUP_bEditRoveloLink(static_cast<U16>(0x4C00 | slot)));
  EXPECT_TRUE(g_navGroup.has("sema 100"));
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->window.strTitle[0], "Edit Rovelo");
  EXPECT_EQ(w->window.nWidth, 410);
  EXPECT_EQ(w->window.nHeight, 388);
  EXPECT_EQ(w->pEditFields[0].string_len, 11);
  EXPECT_STREQ(w->pEditFields[0].value_string, "ROV");
  EXPECT_STREQ(w->window.ppStrFooter[1], "2 Rovelo Points");
  EXPECT_EQ(w->u32Index, 0x4C00u | slot);
  down();
  EXPECT_EQ(left(), "good");
  EXPECT_EQ(value(w, 1), 0) << "hidden";
  down();
  EXPECT_EQ(left(), "good");
  EXPECT_EQ(value(w, 2), 0) << "thin";
  EXPECT_FALSE(w->pEditFields[3].bInactive) << "a recorded track's colour stays at every style";
  down();
  // The colour starts at 0, and one step back wraps to 16, the last of 17. On a saved track the
  // same step gives 15.
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(value(w, 3), 16) << "17 colours";
  down();
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  EXPECT_FALSE(T_NAV_bGetRoveloVisibility(slot));
  EXPECT_EQ(T_NAV_nGetRoveloStyle(slot), 0u);
  EXPECT_EQ(T_NAV_nGetRoveloColor(slot), 16u);
  // Starts at 0, so a fetch that stored nothing would fail the check against 0xFFFF.
  U32 cursor = 0;
  H_DATABASE_bFetchU32(FCID("ICIT"), &cursor, nullptr, nullptr);
  EXPECT_EQ(cursor, 0xFFFFu) << "the cursor's recorded track is cleared";
  // Other links: the bad click and no form.
  for (U16 l : {U16{0x4C00 | 50}, U16{0x4E00}, U16{0x8001}}) {
    g_navGroup.calls.clear();
    EXPECT_FALSE(T_NAV_GROUP_bEditRoveloLink(l)) << l;
    EXPECT_TRUE(g_navGroup.has("sema 101"));
  }
}

// Here the form is opened by slot and not by link, with no group shown: the current group stays
// 0xFFFF. The form must then set up its own keys and layer, and give them up when it closes.
TEST_F(NavRoveloForm, TheNavigationTasksEditTakesItsOwnKeysAndLayer) {
  const U16 slot = addRovelo("CUR", 3);
  T_NAV_GROUP_vEditSelectedRovelo_Setup(slot, FALSE);
  EXPECT_TRUE(g_navGroup.has("keys 65519 2 0 0 3 6"));
  EXPECT_TRUE(g_navGroup.has("layer 286 -1 on"));
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_ROVELO_SETTINGS);
  EXPECT_EQ(g_NavGroup.u16CurrentGroupID, 0xFFFF);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(value(w, 3), 3);
  // Four steps from Name to Save, as all the rows between are active: 1, 2, 3, 4.
  for (int i = 0; i < 4; i++) down();
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  // The log was cleared by the last press, so the layer was given back by the save itself and not
  // earlier.
  EXPECT_TRUE(g_navGroup.has("unlayer 286")) << "closed with its keys and layer given back";
}

// A recorded track the trolling motor navigates (an equal copy handed over by the motor) is not
// edited: the note, the bad click, no form.
TEST(NavRoveloInUse, ARecordedTrackTheMotorFollowsIsNotEdited) {
  NAV_GROUP_DOUBLES_vFresh();
  T_NAV_GROUP_vResetEditState();
  T_NAV_VECTRO_vReset();
  NAV_TASK_DOUBLES_vFresh(3);
  NAV_MOTOR_DOUBLES_vInstall();
  const std::vector<POINT> pts = {{100, 100}, {200, 300}};
  // The record is written straight into slot 3, which fixes the slot number that the checks below
  // and the link 0x4C03 depend on.
  ROVELO* stored = T_NAV_TWR_pRoveloSlot(3);
  std::memset(stored, 0, sizeof *stored);
  std::strncpy(stored->tHeader.sName, "RV0003", sizeof stored->tHeader.sName);
  stored->tHeader.nCount = 2;
  stored->tHeader.u32Visible = 1;
  stored->tHeader.u32DateTime = 1000;
  for (size_t i = 0; i < pts.size(); i++) stored->aTrackPoints[i] = pts[i];
  // The motor's copy has the same points and name as the stored record, which is what lets it be
  // matched to slot 3.
  ROVELO* nav = NAV_MOTOR_pNewRovelo(pts);
  std::strncpy(nav->tHeader.sName, "RV0003", sizeof nav->tHeader.sName);
  // Both values are 100, the coordinates of the track's first point.
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 100, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 100, 2);
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_NAV_STARTED, NAV_MOTOR_pStartMsg(nav, TRUE, 0, ROVELO_TYPE_REGULAR));
  // Must hold before the edit is tried: without navigation under way, a refusal below would not
  // show that use by the motor caused it.
  ASSERT_TRUE(T_NAV_VECTRO_bIsRoveloUnderNavigation(3));
  NAV_TASK_DOUBLES_Alarms();
  g_navGroup.calls.clear();
  g_navTask.calls.clear();
  EXPECT_FALSE(T_NAV_GROUP_bEditRoveloLink(0x4C03));
  // The click goes to the task's doubles, installed last in the area's table.
  EXPECT_GE(g_navTask.count("sema 101"), 1u);
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  bool noted = false;
  // The note is searched for as part of each alarm's text, so other alarms or added text around it
  // do not matter.
  for (const std::string& a : NAV_TASK_DOUBLES_Alarms())
    noted = noted || a.find("The selected data is in use and cannot be edited") != std::string::npos;
  EXPECT_TRUE(noted);
  // The motor's state and the seams are global and no fixture restores them, so they are put back
  // here for the tests that run afterwards.
  T_NAV_VECTRO_vReset();
  TEST_NAV_vResetSeams();
}

}  // namespace
