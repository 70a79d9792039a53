// The NMEA 2000 views below their entry points: the data dictionary and its conversions, the
// data sources and the fuel values they compute, the view framework, the text and gauge
// widgets, and the gauge and engine views drawn into a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "gfx/image/g_image.h"
#include "gfx/image/g_image32.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "n2k/n2k_data_offset.h"
#include "n2k/views/n2k_engine_views.h"
#include "n2k/views/n2k_gauge_view.h"
#include "n2k/views/n2k_art.h"
#include "n2k/views/n2k_digital_gauge.h"
#include "n2k/views/n2k_digital_wnd.h"
#include "n2k/views/n2k_layouts.h"
#include "n2k/views/n2k_view.h"
#include "nav/store/t_nav_twr.h"
#include "n2k_view_fixture.h"
#include "ui/alarm/t_alarm.h"

namespace {

CNMEA2kData* Dict() { return CNMEA2kData::pGetInstance(); }

// ---- dictionary ------------------------------------------------------------------------------
TEST(N2kDictionary, PropertyRowsWrittenOutByHand) {
  // The expected values are typed out here rather than taken from the table's own source, so an
  // accidental edit of the table shows up. The first column is the index into sNema2KDataProperty,
  // not the data id: row 0 holds id 154 and row 26 holds id 42.
  struct Row {
    U32 row, id, type;
    const char* name;
    const char* unit;
    S32 max, min;
    U32 major, minor, unitType, ratio;
    U64 mask;
  } const rows[] = {
      {0, 154, D_TEMPERATURE, "Temp", "\xBA" "C", 140, -40, 10, 3, U_CELSIUS, U_CELSIUS, 0x3ffffbf7ff3fULL},
      {7, 8, D_DEPTH, "NMEA2K Depth", "m", 0, 0, 0, 0, U_METRES, U_METRES, 0x3ffff0003f00ULL},
      {21, 158, D_PRESSURE, "Baro.", "mBar", 1050, 950, 6, 8, U_HECTOPASCALS, U_INCHESHG, 0x3ffffbf7ff3fULL},
      {26, 42, D_UNKNOWN, "Tach 1", "RPM ", 7000, 0, 7, 2, U_NONE, U_NONE, 0x3ffffbf7ff3fULL},
      {42, 146, D_TIME, "Time", "AM/PM", 0, 0, 0, 0, U_NONE, 43, 0x3ffff0003f00ULL},
      {49, 64, D_VOLUME, "Trip Fuel", "Liters", 1000, 0, 0, 0, U_LITRES, U_LITRES, 0x3ffff0003f00ULL},
  };
  for (const Row& r : rows) {
    const DATA_SOURCE_PROPERTY& p = sNema2KDataProperty[r.row];
    EXPECT_EQ(p.DataId, r.id) << r.row;
    EXPECT_EQ(p.DataType, r.type) << r.row;
    EXPECT_STREQ(p.pName[0], r.name) << r.row;
    EXPECT_STREQ(p.pUnit[0], r.unit) << r.row;
    EXPECT_EQ(p.s32DefaultMax, r.max) << r.row;
    EXPECT_EQ(p.s32DefaultMin, r.min) << r.row;
    EXPECT_EQ(p.u32MajorMark, r.major) << r.row;
    EXPECT_EQ(p.u32MinorMark, r.minor) << r.row;
    EXPECT_EQ(p.UnitType, r.unitType) << r.row;
    EXPECT_EQ(p.fRatio, r.ratio) << r.row;
    EXPECT_EQ(p.u64TORVA10TemplateViewMask, r.mask) << r.row;
  }
  // This row has a null table pointer rather than an empty text, so code that reads pUnit[0] must
  // test pUnit first. That is also why the row is checked apart from the loop, which dereferences
  // pUnit.
  EXPECT_EQ(sNema2KDataProperty[13].pUnit, nullptr);  // engine hours: no unit text table
}

TEST(N2kDictionary, ConversionsAndUnitTexts) {
  N2K_VIEW_TEST_vReset();
  // Each block selects a unit and then converts a value given in the stored unit. Here 20 degrees
  // Celsius becomes 20 * 1.8 + 32 = 68.
  Dict()->vHandleUnitChanged(D_TEMPERATURE, U_FAHRENHEIT);
  EXPECT_NEAR(N2K_VIEW_TEST_fConvert(DI_SEA_TEMPERATURE, 20.0f), 68.0f, 0.01f);
  // The literal is split in two because a hex escape takes in every hex digit after it: "\xBAF"
  // would be read as one escape, F being a hex digit.
  EXPECT_EQ(N2K_VIEW_TEST_Unit(DI_SEA_TEMPERATURE), "\xBA" "F");

  Dict()->vHandleUnitChanged(D_DISTANCE, U_STAT_MILES);
  // Distances come in as kilometres, and short ones switch to the smaller unit. 0.25 km is 250 m,
  // or 820.2 ft, while 2 km gives 2 * 0.621 = 1.242 mi. The same id then reports "ft" and later
  // "mi", so the unit text depends on the last converted value and has to be read after the
  // conversion it belongs to.
  EXPECT_NEAR(N2K_VIEW_TEST_fConvert(DI_DISTANCE_TO_EMPTY, 0.25f), 820.2f, 0.1f);
  EXPECT_EQ(N2K_VIEW_TEST_Unit(DI_DISTANCE_TO_EMPTY), "ft");
  EXPECT_NEAR(N2K_VIEW_TEST_fConvert(DI_DISTANCE_TO_EMPTY, 2.0f), 1.242f, 0.001f);
  EXPECT_EQ(N2K_VIEW_TEST_Unit(DI_DISTANCE_TO_EMPTY), "mi");

  N2K_VIEW_TEST_vU32Item("SUHD", U_DEG_MAGNETIC);
  N2K_VIEW_TEST_vFloatItem("IMGV", 5.0f);
  // The variation of 5 is taken from the true heading and the result wrapped into the circle: 2 -
  // 5 = -3, which becomes 357.
  EXPECT_NEAR(N2K_VIEW_TEST_fConvert(DI_HEADING_TRUE, 2.0f), 357.0f, 0.01f);
  EXPECT_EQ(N2K_VIEW_TEST_Unit(DI_HEADING_TRUE), "\xBA" "M");
  N2K_VIEW_TEST_vFloatItem("IMGV", 400.0f);  // outside -360 .. 360: ignored
  // The refused variation does not leave the earlier 5 in force either: the heading comes out
  // unchanged at 2.
  EXPECT_NEAR(N2K_VIEW_TEST_fConvert(DI_HEADING_TRUE, 2.0f), 2.0f, 0.01f);

  N2K_VIEW_TEST_vU32Item("SUPN", U_PSI);
  // One pressure setting leads to two display units. With PSI chosen, the barometer is shown in
  // inches of mercury (1013 hPa gives about 29.91), while the oil pressure is shown in PSI (400 *
  // 0.145 = 58.0).
  EXPECT_NEAR(N2K_VIEW_TEST_fConvert(DI_BAROMETRIC_PRESSURE, 1013.0f), 29.91f, 0.01f);
  EXPECT_EQ(N2K_VIEW_TEST_Unit(DI_BAROMETRIC_PRESSURE), "In.Hg");
  EXPECT_NEAR(N2K_VIEW_TEST_fConvert(DI_ENGINE0_OIL_PRESSURE, 400.0f), 58.0f, 0.01f);
  EXPECT_EQ(N2K_VIEW_TEST_Unit(DI_ENGINE0_OIL_PRESSURE), "PSI");
  EXPECT_EQ(CNMEA2kData::m_CurrentUnit[DI_ENGINE0_OIL_PRESSURE], U_PSI);

  N2K_VIEW_TEST_vFloatItem("FCTF", 0.5f);
  // The level is made from the stored fraction "FCTF", not from the value passed in, which is 0 in
  // both calls. 0.5 gives 50 percent, and 1.2 is held at 100.
  EXPECT_NEAR(N2K_VIEW_TEST_fConvert(DI_TOTAL_FUEL_LEVEL, 0.0f), 50.0f, 0.01f);
  N2K_VIEW_TEST_vFloatItem("FCTF", 1.2f);
  EXPECT_EQ(N2K_VIEW_TEST_fConvert(DI_TOTAL_FUEL_LEVEL, 0.0f), 100.0f);

  // The speed handler records its unit like the others.
  Dict()->vHandleUnitChanged(D_SPEED, U_KNOTS);
  // The stored speed is in km/h: 10 / 1.852 = 5.3996 knots.
  EXPECT_NEAR(N2K_VIEW_TEST_fConvert(DI_SPEED_THROUGH_WATER, 10.0f), 5.3996f, 0.001f);
  EXPECT_EQ(CNMEA2kData::m_CurrentUnit[DI_SPEED_THROUGH_WATER], U_KNOTS);
}

TEST(N2kDictionary, RangesFollowTheUnitAndInvalidValuesAreRefused) {
  N2K_VIEW_TEST_vReset();
  // Starting both at -1 makes an output that was not written differ from the expected bounds.
  S32 mn = -1, mx = -1;
  Dict()->vHandleUnitChanged(D_PRESSURE, U_PSI);
  ASSERT_TRUE(Dict()->bGetMax(DI_ENGINE0_OIL_PRESSURE, &mx));
  ASSERT_TRUE(Dict()->bGetMin(DI_ENGINE0_OIL_PRESSURE, &mn));
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 80);
  Dict()->vHandleUnitChanged(D_VOLUME, U_USGALLONS);
  // The return value is left unchecked on purpose of the comparison below: what matters is the
  // maximum of 800 that this id keeps after the change to US gallons, against the 20 that the
  // neighbouring id takes on.
  Dict()->bGetMax(DI_FUEL_RATE_GAL_PER_HR1, &mx);
  EXPECT_EQ(mx, 800);  // no row: the range stays
  Dict()->bGetMax(DI_FUEL_RATE_GAL_PER_HR, &mx);
  EXPECT_EQ(mx, 20);

  U32 mask = 0;
  // The call reports failure for view 159 yet still fills the output with a mask of 18 set bits,
  // so a caller that ignores the result gets a usable value and not its own old one.
  EXPECT_FALSE(Dict()->bGetViewMask(159, &mask));
  EXPECT_EQ(mask, 0x3ffffu);
  U32 shift = 0;
  EXPECT_TRUE(Dict()->bGetViewShift(157, &shift));
  EXPECT_EQ(shift, 21u);
  EXPECT_FALSE(Dict()->bGetViewShift(160, &shift));

  float f = 0;
  // The invalid mark is an integer bit pattern in the value union, so it has to be recognised
  // before the bits are read as a float. Both forms of bGetValue, the one that converts into a
  // float and the one that works in place, refuse it.
  DB_DATA_TYPE invalid = DB_VALUE_U32(N2K_INVALID_VALUE);
  EXPECT_FALSE(Dict()->bGetValue(DI_DEPTH, invalid, &f));
  EXPECT_FALSE(Dict()->bGetValue(DI_DEPTH, &invalid));
  DB_DATA_TYPE valid = DB_VALUE_FLOAT(3.0f);
  // The value itself is good here; the refusal comes from id 3 having no dictionary entry.
  EXPECT_FALSE(Dict()->bGetValue(3, valid, &f));  // no entry
  char text[N2K_TEXT_SIZE];
  EXPECT_FALSE(Dict()->bGetName(3, text));
  EXPECT_FALSE(Dict()->bGetUnit(DI_POSITION_1, text));  // no unit text
  // The buffer starts uninitialised, so an empty text here means a refused call terminated it. A
  // caller can then draw the buffer without printing leftovers.
  EXPECT_STREQ(text, "");
}

// ---- data sources ----------------------------------------------------------------------------
TEST(N2kDataSource, SlotsAcceptOnlyTheirRange) {
  N2K_VIEW_TEST_vReset();
  CDataSource* p = new CDataSource();
  // Slots run from 0 to 17. The count is the highest slot in use plus one, not the number of slots
  // filled: setting slot 17 alone gives 18.
  EXPECT_TRUE(p->SetSource(DI_DEPTH, 17));
  EXPECT_EQ(p->m_u32SourceCnt, 18u);
  EXPECT_FALSE(p->SetSource(DI_DEPTH, 18));
  EXPECT_FALSE(p->SetSource(static_cast<DATA_ID>(333), 0));
  EXPECT_FALSE(p->SetSource(DI_NULL, 0));
  // The refused calls for slot 0 leave it at DI_NULL, so a rejected id does not end up half
  // stored.
  EXPECT_EQ(p->m_DataId[0], DI_NULL);
  delete p;
}

TEST(N2kDataSource, FuelValuesComputedOrStoredOrInvalid) {
  N2K_VIEW_TEST_vReset();
  CDataSource* p = new CDataSource();
  p->SetSource(DI_TIME_TO_EMPTY, 0);
  p->SetSource(DI_DISTANCE_TO_EMPTY, 1);
  p->SetSource(DI_FUEL_ECONOMY_MPG, 2);
  p->SetSource(DI_TOTAL_FUEL_LEVEL, 3);
  p->SetSource(DI_TOTAL_FUEL_CAPACITY, 4);
  // Inputs for the computed values. Half of a capacity of 200 leaves 100; at a rate of 20 that
  // lasts 5 hours, or 18000 seconds. A speed of 5 m/s is 18 km/h, which covers 90 km in those 5
  // hours, and 18 / 20 gives the economy of 0.9.
  N2K_VIEW_TEST_vFloatItem("FCTF", 0.5f);
  N2K_VIEW_TEST_vFloatItem("FCTC", 200.0f);
  N2K_VIEW_TEST_vFloatItem("FCFR", 20.0f);
  N2K_VIEW_TEST_vFloatItem("ISOG", 5.0f);
  EXPECT_EQ(p->GetData(0).u32Val, 18000u);  // whole seconds, as a device's value is kept
  float fSeconds = 0.0f;
  // GetData hands out the union, where the time sits as an integer, so reading fVal from it would
  // give nonsense. N2K_VIEW_bSlotValue delivers the same seconds as a real float.
  EXPECT_TRUE(N2K_VIEW_bSlotValue(p, 0, &fSeconds));
  EXPECT_EQ(fSeconds, 18000.0f);
  EXPECT_FLOAT_EQ(p->GetData(1).fVal, 90.0f);
  EXPECT_FLOAT_EQ(p->GetData(2).fVal, 0.9f);
  // The level slot itself reads 0 even though half a tank is stored under "FCTF"; as the
  // conversion test above shows, the percentage appears only when the dictionary converts the
  // value.
  EXPECT_EQ(p->GetData(3).fVal, 0.0f);
  // No rate, a negative rate: the device's value when there is one, else invalid.
  for (float rate : {0.0f, -20.0f, std::numeric_limits<float>::quiet_NaN()}) {
    // The three rates reach the refusal in different ways: zero would divide by zero, a negative
    // one would give a negative time, and NaN fails every ordered comparison, so a plain test for
    // rate <= 0 would let it pass.
    N2K_VIEW_TEST_vFloatItem("FCFR", rate);
    EXPECT_EQ(p->GetData(0).u32Val, N2K_INVALID_VALUE) << rate;
  }
  // With a capacity of 0 both the level and the capacity count as unknown, so they read as invalid
  // rather than as an empty tank.
  N2K_VIEW_TEST_vFloatItem("FCTC", 0.0f);
  EXPECT_EQ(p->GetData(3).u32Val, N2K_INVALID_VALUE);
  EXPECT_EQ(p->GetData(4).u32Val, N2K_INVALID_VALUE);
  delete p;
}

// ---- framework -------------------------------------------------------------------------------
class ProbeView : public virtual CView {
 public:
  // CView is a virtual base, so the most derived class constructs it. When DisplayView wraps this
  // class, the id given here is not the one used, and the wrapper has to pass its own.
  explicit ProbeView(U32 id) : CView(id) {}
  void Draw(BITMAP*, int, int) override { ++draws; }
  int draws;  // left to the zero-filled allocation
};

TEST(N2kFramework, DrawCallbackOnlyWhileTheViewExists) {
  N2K_VIEW_TEST_vReset();
  DisplayView<ProbeView>::DrawCallback(nullptr, nullptr);  // before: nothing happens
  auto* view = new DisplayView<ProbeView>(156, FCID("IVNG"));
  EXPECT_EQ(view->draws, 0);  // a field no constructor sets reads 0
  // Shows that the wrapper's id reached the virtual base; the initialiser in ProbeView does not
  // run for it.
  EXPECT_EQ(view->m_u32ViewID, 156u);
  DisplayView<ProbeView>::DrawCallback(nullptr, nullptr);
  EXPECT_EQ(view->draws, 1);
  EXPECT_EQ(CViewMgr::GetInstance()->m_cntDisplayView, 1);
  delete view;
  // The static callback finds its view through s_pInstance. Deleting the view has to clear that
  // pointer, or a callback arriving late would draw through a dangling one.
  EXPECT_EQ(DisplayView<ProbeView>::s_pInstance, nullptr);
  EXPECT_EQ(CViewMgr::GetInstance()->m_cntDisplayView, 0);
  DisplayView<ProbeView>::DrawCallback(nullptr, nullptr);  // after: nothing happens
}

TEST(N2kFramework, ManagerListBounds) {
  N2K_VIEW_TEST_vReset();
  CViewMgr* mgr = CViewMgr::GetInstance();
  CView a(1), b(2), c(3);
  ASSERT_TRUE(mgr->AddDisplayView(&a));
  ASSERT_TRUE(mgr->AddDisplayView(&b));
  ASSERT_TRUE(mgr->AddDisplayView(&c));
  EXPECT_TRUE(mgr->RemoveDisplayView(&a));
  // Removal closes the gap and keeps the order, so b and c move up by one and the freed last entry
  // is cleared to null.
  EXPECT_EQ(mgr->m_DisplayViewList[0], &b);
  EXPECT_EQ(mgr->m_DisplayViewList[1], &c);
  EXPECT_EQ(mgr->m_DisplayViewList[2], nullptr);
  EXPECT_EQ(mgr->m_cntDisplayView, 2);
  // A view that is no longer in the list is refused and the count stays as it is. The loop below
  // then adds this same view again and again, so the list accepts duplicates and its limit of 60
  // counts entries, not distinct views.
  EXPECT_FALSE(mgr->RemoveDisplayView(&a));
  while (mgr->m_cntDisplayView < 60) ASSERT_TRUE(mgr->AddDisplayView(&a));
  EXPECT_FALSE(mgr->AddDisplayView(&b));
  EXPECT_EQ(mgr->m_cntDisplayView, 60);
  // The list still points at a, b and c, which live on this stack frame, so the manager is
  // released before they go out of scope.
  CViewMgr::vReleaseInstance();
}

TEST(N2kFramework, TickRaisesOneAlarmPerLostSourceInTableOrder) {
  N2K_VIEW_TEST_vReset();
  // Storing M_ALARM under "TALR" lets the test collect the alarms from that mailbox. Messages left
  // by earlier tests are drained first, as they would be counted with the new ones. A received
  // message belongs to the receiver, which has to free it.
  H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, P_NORMAL);
  while (void* m = L_MBOX_Receive(M_ALARM)) H_MEMORY_vFree(m);
  CViewMgr::GetInstance()->OnTick();  // nothing lost: nothing raised
  EXPECT_EQ(L_MBOX_Receive(M_ALARM), nullptr);
  // Wind, depth and the first engine fall silent.
  ASSERT_TRUE(N2K_VIEW_TEST_bStoreFloat(DI_APPARENT_WIND_SPEED, 10.0f));
  ASSERT_TRUE(N2K_VIEW_TEST_bStoreFloat(DI_DEPTH, 3.0f));
  ASSERT_TRUE(N2K_VIEW_TEST_bStoreFloat(DI_ENGINE0_RPM, 900.0f));
  // Moves the test clock far enough for the three stored values to count as lost. A source that
  // has never delivered raises nothing, which the first tick showed.
  N2K_TEST_vAdvance(120000);
  CViewMgr::GetInstance()->OnTick();
  std::vector<U32> raised;
  while (void* m = L_MBOX_Receive(M_ALARM)) {
    auto* a = static_cast<ALARM_SET_MESSAGE*>(m);
    EXPECT_EQ(a->header.Cmd, CMD_ID_SET_ALARM);
    raised.push_back(a->Priority);
    H_MEMORY_vFree(m);
  }
  // The values were stored as wind, depth, engine, but the alarms arrive as engine, depth, wind.
  // The order therefore follows the alarm table and not the order of arrival.
  EXPECT_EQ(raised, (std::vector<U32>{DATASOURCE_ALARM_ENGINE, DATASOURCE_ALARM_DEPTH, DATASOURCE_ALARM_WIND}));
  CViewMgr::vReleaseInstance();
}

// ---- widgets ---------------------------------------------------------------------------------
tGAUGE_TEXT Box(FONT_JUSTFIED tj) {
  // A window with its title starting at x 4 and its value right-justified at x 167, which leaves
  // 167 - 4 = 163 pixels for the value. The tests below rely on that width and on the value size
  // 57 from the table.
  tGAUGE_TEXT w{};
  w.u32tfont = 16, w.u32tx = 4, w.u32ty = 517, w.tJustified = tj;
  w.u32ufont = 13, w.u32ux = 167, w.u32uy = 512, w.uJustified = RIGHT_JUSTFIED;
  w.u32dfont = 57, w.u32dx = 167, w.u32dy = 596, w.dJustified = RIGHT_JUSTFIED;
  return w;
}

TEST(N2kWidgets, ValueFittingFollowsTheTextLength) {
  N2K_VIEW_TEST_vReset();
  tGAUGE_TEXT table[1] = {Box(LEFT_JUSTFIED)};
  CDigitalWnd wnd;
  // The window works on the caller's table and does not copy it: fitted sizes are written back to
  // u32dfontreal, where the test reads them. The table must therefore outlive its use by the
  // window.
  wnd.Initiaze(table, 1, nullptr, 0);
  wnd.CalcFontSize(0, "123456.7");
  const U32 fitted = table[0].u32dfontreal;
  EXPECT_LT(fitted, 57u);  // too wide for 163 pixels at 57
  table[0].u32dfontreal = fitted - 3;  // a size no fitting gives (fitting steps by 2 from 57)
  wnd.CalcFontSize(0, "987654.3");     // the same length keeps it
  EXPECT_EQ(table[0].u32dfontreal, fitted - 3);
  wnd.CalcFontSize(0, "1234567.8");  // one character longer: fitted again from 57
  EXPECT_NE(table[0].u32dfontreal, fitted - 3);
  EXPECT_LE(table[0].u32dfontreal, fitted);
  // A centred window's value is never shrunk.
  tGAUGE_TEXT centred[1] = {Box(CENTER_JUSTFIED)};
  // The same window object is pointed at another table; from here on the sizes are written there.
  wnd.Initiaze(centred, 1, nullptr, 0);
  wnd.CalcFontSize(0, "123456789.0");
  EXPECT_EQ(centred[0].u32dfontreal, 57u);
}

// The engine views' windows 2 and 3 are mirrors (title left and unit right of it, or title right
// and unit left): the same value gets the same size in both, fitted to the room between title and
// unit; the mirrored one is not shrunk to nothing.
TEST(N2kWidgets, AMirroredWindowFitsItsValueAsItsTwin) {
  N2K_VIEW_TEST_vReset();
  N2K_LAYOUT_vInit();
  for (tGAUGE_TEXT* table : {sCVorloEngineDynamicTextLayout, CVorloOneEngineTextLayout}) {
    ASSERT_GT(table[3].u32tx, table[3].u32ux);  // the mirror: the unit inside the title
    CDigitalWnd wnd;
    // The one-engine row count serves both tables here, as the test touches only windows 2 and 3.
    wnd.Initiaze(table, N2K_ONE_ENGINE_ROWS, nullptr, 0);
    // The three texts have 2, 5 and 6 characters. A fit is kept while the length stays the same,
    // so differing lengths make sure that each value is really fitted again.
    for (const char* value : {"85", "188.8", "1888.8"}) {
      wnd.CalcFontSize(2, value);
      wnd.CalcFontSize(3, value);
      EXPECT_EQ(table[3].u32dfontreal, table[2].u32dfontreal) << value;
      EXPECT_GE(table[3].u32dfontreal, 20u) << value;
      EXPECT_LE(G_TRUETYPE_u32GetWidthNumWidthFixed(value, table[3].u32dfontreal, 2), table[3].u32tx - table[3].u32ux)
          << value;
    }
    // Going from six characters back to two triggers a new fit, which starts from the table size;
    // the smaller size of the longer value does not stick.
    wnd.CalcFontSize(3, "85");  // a short value keeps the table size
    EXPECT_EQ(table[3].u32dfontreal, table[3].u32dfont);
  }
}

TEST(N2kWidgets, CentredTitlesShrinkOnlyPastFiveCharacters) {
  N2K_VIEW_TEST_vReset();
  tGAUGE_TEXT table[3] = {Box(CENTER_JUSTFIED), Box(CENTER_JUSTFIED), Box(CENTER_JUSTFIED)};
  for (auto& w : table) w.u32tfont = 40;
  CDigitalWnd wnd;
  wnd.Initiaze(table, 3, nullptr, 0);
  // W is among the widest letters, so this shows that the limit goes by the number of characters
  // and not by the drawn width.
  EXPECT_EQ(wnd.u32TitleSize("WWWWW", 1), 40u);  // five characters, however wide
  U32 shrunk = wnd.u32TitleSize("WWWWWW", 1);
  EXPECT_LT(shrunk, 40u);
  EXPECT_LE(G_TRUETYPE_u32GetWidth("WWWWWW", shrunk, 2), 60u);
  // The first and the last window shrink to 60 pixels as well.
  for (U32 i : {0u, 2u}) EXPECT_LE(G_TRUETYPE_u32GetWidth("WWWWWW", wnd.u32TitleSize("WWWWWW", i), 2), 60u) << i;
  // A larger title than the next window's gets 74 pixels.
  table[0].u32tfont = 40;
  // Window 1 is now at 50 beside window 2 at 40, so it meets the condition for the wider limit.
  // With the equal sizes used before, the limit was 60, and the last window has no next one to
  // compare with, so it stays at 60 too.
  table[1].u32tfont = 50;
  table[2].u32tfont = 40;
  U32 wider = wnd.u32TitleSize("WWWWWW", 1);
  EXPECT_GT(G_TRUETYPE_u32GetWidth("WWWWWW", wider, 2), 60u);
  EXPECT_LE(G_TRUETYPE_u32GetWidth("WWWWWW", wider, 2), 74u);
}

// Builds a dial that starts at 340 degrees and runs over sweep degrees. The range takes the
// maximum twice and then the minimum twice, so the displayed and the true bounds start out equal.
GAUGEPROPERTY Dial(S32 mn, S32 mx, float sweep = 220.0f) {
  GAUGEPROPERTY g{};
  g.mark = {340, sweep, 16, 4, 16, 0, -1};
  g.range = {mx, mx, mn, mn};
  return g;
}

TEST(N2kWidgets, AnglesClampAndFullCircleMarksOnce) {
  N2K_VIEW_TEST_vReset();
  GAUGEPROPERTY rows[3] = {Dial(0, 100), Dial(5, 5), Dial(0, 100, 360.0f)};
  CDigitalGauge gauge;
  gauge.Initialize(rows, 3);
  // Angles are not wrapped at 360: the default dial runs from 340 to 340 + 220 = 560. Values
  // outside the range stop at the nearer end, and 50 of 100 lands at 340 + 110 = 450. NaN is sent
  // to the start, since a clamp built on comparisons alone would not catch it.
  EXPECT_EQ(gauge.fValueAngle(0, -50.0f), 340.0f);
  EXPECT_EQ(gauge.fValueAngle(0, 150.0f), 560.0f);
  EXPECT_EQ(gauge.fValueAngle(0, std::numeric_limits<float>::quiet_NaN()), 340.0f);
  EXPECT_FLOAT_EQ(gauge.fValueAngle(0, 50.0f), 450.0f);
  // Equal bounds would mean a division by zero when the value is scaled, so this case has to be
  // settled beforehand.
  EXPECT_EQ(gauge.fValueAngle(1, 50.0f), 340.0f);  // min = max: the start
  BITMAP* frame = G_BUFFERS_pCreateBitmap(1024, 600, nullptr, nullptr);
  gauge.DrawMark(frame, 2);
  gauge.DrawMark(frame, 0);
  U32 full = 0, part = 0;
  // The record holds pairs of gauge row and drawn part, so both dials can be drawn first and
  // counted afterwards. Minor marks and other parts are skipped.
  for (auto& p : N2K_TEST_Seen().gaugeParts) {
    if (p.second != N2K_GAUGE_MAJOR_MARK) continue;
    (p.first == 2 ? full : part)++;
  }
  EXPECT_EQ(full, 4u);  // 0, 90, 180, 270: not 360 again
  // The 220 degree dial has the same four intervals as the full circle but separate ends, so it
  // needs five marks, one more than the circle.
  EXPECT_EQ(part, 5u);
  G_BUFFERS_vFreeBitmap(frame);
}

struct ValueCase {
  DATA_TYPE type;
  U32 id;
  float value;
  const char* text;
};

// Draws one value into window 0 and returns the text that was recorded for it. No bitmap is
// passed, so the formatting is tested apart from the pixels. The record is cleared first because
// the text is read from the front of it. The value is a local copy, so the caller's stays
// untouched even though DrawValue takes a pointer.
std::string DrawnValue(CDigitalWnd& wnd, DATA_TYPE type, U32 id, DB_DATA_TYPE v) {
  N2K_TEST_Seen().texts.clear();
  wnd.DrawValue(nullptr, &v, type, 0, static_cast<DATA_ID>(id));
  return N2K_TEST_Seen().texts[0][N2K_PART_VALUE];
}

TEST(N2kWidgets, ValueTextsByTypeAndNonNumbers) {
  N2K_VIEW_TEST_vReset();
  tGAUGE_TEXT table[1] = {Box(LEFT_JUSTFIED)};
  CDigitalWnd wnd;
  wnd.Initiaze(table, 1, nullptr, 0);
  N2K_VIEW_TEST_vU32Item("SITF", 4);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The rounding differs by type. A heading is cut off, so 359.7 gives 359 and not 360; a depth
  // keeps one decimal; id 161 is rounded to the nearest whole number. Values beyond the range of
  // an unsigned 32-bit integer are held at its ends, since converting such a float directly is
  // undefined in C++. A waypoint index outside the table becomes dashes and is not used for a
  // lookup.
  const ValueCase cases[] = {
      {D_TEMPERATURE, 154, -3.0f, "0"},
      {D_HEADING, 125, 359.7f, "359"},
      {D_DEPTH, 8, 12.345f, "12.3"},
      {D_DEPTH, 8, nan, "---"},
      {D_DEPTH, 8, inf, "---"},
      {D_UNKNOWN, 42, 1e30f, "4294967295"},
      {D_UNKNOWN, 42, -5.0f, "0"},
      {D_UNKNOWN, 161, 1234.6f, "1235"},
      {D_UNKNOWN, DI_NEXT_WAYPOINT_DISPLAY_OF_WPT_NAME, 70000.0f, "---"},
      {D_UNKNOWN, DI_NEXT_WAYPOINT_DISPLAY_OF_WPT_NAME, -1.0f, "---"},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(DrawnValue(wnd, c.type, c.id, DB_VALUE_FLOAT(c.value)), c.text) << c.id << " " << c.value;
  }
  // A waypoint name of all 12 bytes is drawn whole and ends there.
  WAYPOINT* wp = T_NAV_pGetWaypoint(5);
  ASSERT_NE(wp, nullptr);
  std::memcpy(wp->sName, "ABCDEFGHIJKL", 12);
  EXPECT_EQ(DrawnValue(wnd, D_UNKNOWN, DI_NEXT_WAYPOINT_DISPLAY_OF_WPT_NAME, DB_VALUE_FLOAT(5.0f)), "ABCDEFGHIJKL");
}

// Dates, times of day and running times come in from the gateway and the simulation as whole
// unsigned seconds and are stored so; the value read for a slot (as the views read it, through
// the dictionary) draws those seconds, not the integer's bits taken as a float.
TEST(N2kWidgets, SecondsAreDrawnAsTheIntakeStoresThem) {
  N2K_VIEW_TEST_vReset();
  tGAUGE_TEXT table[1] = {Box(LEFT_JUSTFIED)};
  CDigitalWnd wnd;
  wnd.Initiaze(table, 1, nullptr, 0);
  // With 4 stored here the clock runs over 24 hours, so 13:05 is drawn as it is; the next test
  // stores 3 and gets 1:30 for 13:30.
  N2K_VIEW_TEST_vU32Item("SITF", 4);
  struct SecondsCase {
    DATA_TYPE type;
    U32 id;
    U32 seconds;
    U32 dateFormat;
    const char* text;
  };
  // The date format 0 puts the month first, 1 the day and 2 the year. A time of day drops whole
  // days: the case with 86399 seconds added to a date shows 23:59. Running times do not wrap, so
  // 1234 hours stay 1234. Id 67 shows hours and minutes, 7380 = 2 * 3600 + 3 * 60 giving 2:03,
  // while id 66 adds the seconds, 3725 giving 1:02:05.
  const SecondsCase cases[] = {
      {D_DATETIME, 147, 1797206400u, 0, "12/14/26"},           // 14 Dec 2026 00:00
      {D_DATETIME, 147, 1797206400u + 86399u, 1, "14/12/26"},  // its last second, day first
      {D_DATETIME, 147, 1797206400u, 2, "26/12/14"},
      {D_DATETIME, 147, 86400u * 365, 0, "01/01/71"},
      {D_DATETIME, 147, 983404800u, 0, "03/01/ 1"},   // 1 Mar 2001: the year is "%2d"
      {D_DATETIME, 147, 0x80000000u, 0, "01/19/38"},  // bits of a float NaN: still a date
      {D_TIME, 146, 7 * 3600 + 5 * 60, 0, "7:05"},
      {D_TIME, 146, 1797206400u + 23 * 3600 + 59 * 60 + 59, 0, "23:59"},
      {D_TIME, 149, 13 * 3600 + 5 * 60, 0, "13:05"},
      {D_LONG_TIME, 67, 7380, 0, "2:03"},
      {D_LONG_TIME, 66, 3725, 0, "1:02:05"},
      {D_LONG_TIME, 67, 1234u * 3600 + 59, 0, "1234:00"},
  };
  for (const SecondsCase& c : cases) {
    N2K_VIEW_TEST_vU32Item("SIDF", c.dateFormat);
    DB_DATA_TYPE v = DB_VALUE_U32(c.seconds);  // a record of the store as fetched
    // This form works in place and must leave the integer as it is. If it changed the value into a
    // float, the text drawn from v would differ from the one drawn from the raw seconds below.
    ASSERT_TRUE(Dict()->bGetValue(c.id, &v)) << c.id;
    EXPECT_EQ(DrawnValue(wnd, c.type, c.id, v), c.text) << c.id << " " << c.seconds;
    EXPECT_EQ(DrawnValue(wnd, c.type, c.id, DB_VALUE_U32(c.seconds)), c.text) << c.id << " " << c.seconds;
    // A gauge's fill or pointer reads the same seconds as a number.
    float f = 0.0f;
    ASSERT_TRUE(Dict()->bGetValue(c.id, DB_VALUE_U32(c.seconds), &f)) << c.id;
    // A float cannot hold every integer of this size exactly, so the expected value goes through
    // the same cast and loses the same low bits.
    EXPECT_EQ(f, static_cast<float>(c.seconds)) << c.id << " " << c.seconds;
  }
  // The loop leaves the format of its last case behind; this puts the item back to month first.
  N2K_VIEW_TEST_vU32Item("SIDF", 0);
}

TEST(N2kWidgets, TwelveHourClockAndItsNoonRedraw) {
  N2K_VIEW_TEST_vReset();
  tGAUGE_TEXT table[1] = {Box(LEFT_JUSTFIED)};
  CDigitalWnd wnd;
  wnd.Initiaze(table, 1, nullptr, 0);
  N2K_VIEW_TEST_vU32Item("SITF", 3);
  // The counter runs on across tests, so the checks compare against its value at the start and not
  // against zero.
  const U32 before = N2K_WND_u32NoonRedraws();
  // In this format the first hour after midnight is written as 0 and not as 12, while the half
  // hour after noon below is written 12:30.
  EXPECT_EQ(DrawnValue(wnd, D_TIME, 149, DB_VALUE_U32(30 * 60)), "0:30");
  EXPECT_EQ(DrawnValue(wnd, D_TIME, 149, DB_VALUE_U32(11 * 3600)), "11:00");
  EXPECT_EQ(N2K_WND_u32NoonRedraws(), before);
  EXPECT_EQ(DrawnValue(wnd, D_TIME, 149, DB_VALUE_U32(12 * 3600 + 30 * 60)), "12:30");
  // The extra redraw comes once, on the step from 11:00 to 12:30. The first draw of the day and
  // the later step to 13:30 add none.
  EXPECT_EQ(N2K_WND_u32NoonRedraws(), before + 1);
  EXPECT_EQ(DrawnValue(wnd, D_TIME, 149, DB_VALUE_U32(13 * 3600 + 30 * 60)), "1:30");
  EXPECT_EQ(N2K_WND_u32NoonRedraws(), before + 1);
}

TEST(N2kWidgets, CopyBitmapBoundsAndRows) {
  N2K_VIEW_TEST_vReset();
  tGAUGE_TEXT table[1] = {Box(LEFT_JUSTFIED)};
  CDigitalWnd wnd;
  wnd.Initiaze(table, 1, nullptr, 0);
  // The off-screen bitmap is a static member shared by the windows, and Initiaze has to have
  // created it before the test can write into it.
  ASSERT_NE(CDigitalWnd::pScreenBitmap, nullptr);
  COLOR* src = reinterpret_cast<COLOR*>(CDigitalWnd::pScreenBitmap->pBuffer);
  for (U32 i = 0; i < 1024u * 600u; ++i) src[i] = 0x1234;
  BITMAP* dest = G_BUFFERS_pCreateBitmap(1024, 600, nullptr, nullptr);
  COLOR* d = reinterpret_cast<COLOR*>(dest->pBuffer);
  for (U32 i = 0; i < 1024u * 600u; ++i) d[i] = 0;
  // 1024 * 601 is 615424 pixels, one row more than the buffers hold. The request is dropped as a
  // whole and not cut down to fit, so even the bottom row stays 0.
  wnd.CopyBitmap(dest, 1024, 601);  // more than 614400 pixels: nothing
  EXPECT_EQ(d[1024 * 599], 0);
  wnd.CopyBitmap(dest, 1024, 105);  // the lowest 105 rows only
  EXPECT_EQ(d[1024 * 599], 0x1234);
  // Rows are stored from the top, so the lowest 105 of 600 start at row 600 - 105 = 495. Row 494
  // just above must stay untouched.
  EXPECT_EQ(d[1024 * 495], 0x1234);
  EXPECT_EQ(d[1024 * 494], 0);
  G_BUFFERS_vFreeBitmap(dest);
}

// ---- the further draw forms against small approved pictures --------------------------------------
// A region of the frame (bottom-left corner x0, y0; w x h pixels) as text, top row first, one
// character per cell x cell pixels: '#' where any pixel of the cell is drawn, '.' elsewhere.
std::string Picture(BITMAP* f, S32 x0, S32 y0, S32 w, S32 h, S32 cell) {
  // Turns pixels into cells by walking y from the bottom, while the buffer starts at the top; (599
  // - y) converts between the two. The outer loop counts down so that the top line is written
  // first. Cells are counted by integer division, so w and h should be multiples of cell, or the
  // remainder is left out.
  const COLOR* px = reinterpret_cast<const COLOR*>(f->pBuffer);
  std::string out;
  for (S32 cy = h / cell - 1; cy >= 0; cy--) {
    for (S32 cx = 0; cx < w / cell; cx++) {
      bool any = false;
      for (S32 y = y0 + cy * cell; y < y0 + (cy + 1) * cell; y++)
        for (S32 x = x0 + cx * cell; x < x0 + (cx + 1) * cell; x++) any = any || px[(599 - y) * 1024 + x] != 0;
      out += any ? '#' : '.';
    }
    out += '\n';
  }
  return out;
}

struct FormCase {
  // The name is also the key into kApprovedForms, so a new case needs a picture under exactly the
  // same name; a missing key makes at() throw.
  const char* name;
  std::function<void(BITMAP*)> draw;
  S32 x0, y0, w, h, cell;
};

// The approved pictures: drawn by this test with TOLVIN_APPROVE_PICTURES set, looked at, and
// pasted here.
const std::map<std::string, std::string> kApprovedForms = {
      {"float value",
       "........................................\n"
       ".............#..........................\n"
       "..#####...#######.......................\n"
       "..#####...#######.......................\n"
       "..#####...##..###.....##................\n"
       "....###.......###....#####..............\n"
       "....###......####....#####..............\n"
       "....###.....####......####..............\n"
       "....###....#####......####..............\n"
       "....###...#####.......####..............\n"
       "..#######.#######.##.#####..............\n"
       "..#######.#######.##.#####..............\n"
       "......................##................\n"
       "........................................\n"
       "........................................\n"
       "........................................\n"},
      {"whole value",
       "........................................\n"
       ".............#..........................\n"
       ".....####.#######.......................\n"
       "....#####.#######.......................\n"
       "...######.##..###.......................\n"
       "...######.....###.......................\n"
       "..#######....####.......................\n"
       "..#######...####........................\n"
       "..########.#####........................\n"
       "..#############.........................\n"
       "..###############.......................\n"
       ".....####.#######.......................\n"
       "........................................\n"
       "........................................\n"
       "........................................\n"
       "........................................\n"},
      {"proportional value",
       "........................................\n"
       "............###.........................\n"
       ".....####...###.....#####...............\n"
       "....#####...###.....#####...............\n"
       "....#####...######..#####...............\n"
       "....######..#######...###...............\n"
       "...#######..#######...###...............\n"
       "...###.###..###.####..###...............\n"
       "...########.###.####..###...............\n"
       "..#########.###.####..###...............\n"
       "..#########.#######.#######.............\n"
       "..###...###########.#######.............\n"
       "...............###......................\n"
       "........................................\n"
       "........................................\n"
       "........................................\n"},
      {"constant text",
       "........................................\n"
       "......#.................................\n"
       "...#######..##############..............\n"
       "..#########.##############..............\n"
       "..####.####.##############..............\n"
       "..###...##########.######...............\n"
       "..###...##################..............\n"
       "..###...##################..............\n"
       "..###...#######....###..................\n"
       "..####.####.###....###..................\n"
       "..#########.###....###..................\n"
       "...#######..###....###..................\n"
       ".....###................................\n"
       "........................................\n"
       "........................................\n"
       "........................................\n"},
      {"rotated pointer",
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....##..............\n"
       "....###.............\n"
       ".....##.............\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"},
      {"rotated marks",
       "......................\n"
       "..........##..........\n"
       "........####.#........\n"
       "....#.########.#.##...\n"
       "...###.#......#####...\n"
       "....##..........##....\n"
       "...##............##...\n"
       "....#............#....\n"
       "..###.............##..\n"
       "...#..............#...\n"
       ".###..............###.\n"
       ".###..................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"},
      {"counted marks",
       "......................\n"
       "..........##..........\n"
       ".....##...##...##.....\n"
       "......##..##..##......\n"
       "......##......##......\n"
       "..#...............##..\n"
       "..###............###..\n"
       "...##............#....\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"
       "......................\n"},
      {"float pointer with marks and numbers",
       "..............................\n"
       "..............................\n"
       "..............................\n"
       "..............................\n"
       "..............................\n"
       "..............................\n"
       "..............................\n"
       "..............................\n"
       "..............................\n"
       "..............................\n"
       "..............................\n"
       "..............................\n"
       "..............................\n"
       "....##.####..........##.......\n"
       "....#######...##.....#####....\n"
       "....#######..###.....##.......\n"
       "....#######..##......##.......\n"
       "..............................\n"
       "..............................\n"
       "..............................\n"
       ".............####.............\n"
       ".......##....####....##.......\n"
       ".......##...#####.....#.......\n"
       "............#####.............\n"
       "...............#..............\n"
       "...............#..............\n"
       "..............................\n"
       "..............................\n"
       "..............................\n"
       "..............................\n"},
      {"pointer off its centre",
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "..........#.........\n"
       "..........#.........\n"
       "..........#.........\n"
       "..........#.........\n"
       "....................\n"
       "....................\n"},
};

TEST(N2kWidgets, FurtherDrawFormsMatchTheirApprovedPictures) {
  N2K_VIEW_TEST_vReset();
  const N2K_ART& art = N2K_ART_Get();
  tGAUGE_TEXT table[1] = {Box(LEFT_JUSTFIED)};
  table[0].u32dx = 100, table[0].u32dy = 500, table[0].u32dfont = 20, table[0].dColor = 0xFFFF;
  table[0].dJustified = LEFT_JUSTFIED;
  CDigitalWnd wnd;
  wnd.Initiaze(table, 1, nullptr, 0);
  GAUGEPROPERTY dial = Dial(0, 100, 180.0f);
  // Replaces the marks that Dial set: this dial starts at 180 degrees and sweeps 180, so the value
  // 75 used below lies three quarters of the way along and 50 lies in the middle.
  dial.mark = {180, 180.0f, 4, 2, 4, 0, -1};
  dial.radius.CirclePoint = {300, 300};
  dial.radius.u32TextRadius = 28;
  dial.text.u32FontSize = 10;
  dial.pointer.Image32Pointer = &art.CVorlo_sgauge_Major_tick;
  dial.pointer.Image32Major = &art.CVorlo_sgauge_Major_tick;
  dial.pointer.Image32Minor = &art.CVorlo_sgauge_Minor_tick;
  dial.moreinfo.s32MajorTickRadius = 40;
  dial.moreinfo.s32MinorTickRadius = 40;
  // The dial is copied into the array here, so its fields must be complete before this line; later
  // changes to dial would not reach the gauge.
  GAUGEPROPERTY rows[1] = {dial};
  CDigitalGauge gauge;
  gauge.Initialize(rows, 1);
  MARK mark = {{300, 300}, 30, 30, 90, TRUE, 45, 15};
  const POINT at = {300, 300};
  const FormCase cases[] = {
      {"float value", [&](BITMAP* f) { wnd.DrawValue(f, 12.34f, 0u); }, 96, 92, 80, 32, 2},
      {"whole value", [&](BITMAP* f) { wnd.DrawValue(f, 42u, 0u); }, 96, 92, 80, 32, 2},
      {"proportional value", [&](BITMAP* f) { wnd.DrawValue(f, "Ab1", 0u, 0u, TRUE); }, 96, 92, 80, 32, 2},
      {"constant text", [&](BITMAP* f) { wnd.DrawValue(f, "OFF", 0u); }, 96, 92, 80, 32, 2},
      {"rotated pointer", [&](BITMAP* f) { wnd.DrawRotatedPointer(f, &art.CVorlo_sgauge_Major_tick, &at, 20, 45); },
       260, 260, 80, 80, 4},
      {"rotated marks", [&](BITMAP* f) {
         wnd.DrawRotatedMark(f, &art.CVorlo_sgauge_Major_tick, &art.CVorlo_sgauge_Minor_tick, &mark);
       }, 256, 256, 88, 88, 4},
      {"counted marks", [&](BITMAP* f) { wnd.DrawRotatedCntMark(f, &art.CVorlo_sgauge_Major_tick, &mark, 30, 2, 0); },
       256, 256, 88, 88, 4},
      {"float pointer with marks and numbers", [&](BITMAP* f) { gauge.DrawFloatPointer(f, 0, 75.0f); },
       240, 240, 120, 120, 4},
      {"pointer off its centre", [&](BITMAP* f) { gauge.DrawOnlyFloatPointer(f, &art.CVorlo_sgauge_Major_tick, 20, 0, 50.0f); },
       260, 260, 80, 80, 4},
  };
  BITMAP* frame = G_BUFFERS_pCreateBitmap(1024, 600, nullptr, nullptr);
  // With the variable set, the test prints each picture and checks nothing, so a run in this mode
  // says nothing about whether the drawing is right.
  const bool approve = std::getenv("TOLVIN_APPROVE_PICTURES") != nullptr;
  for (const FormCase& c : cases) {
    // Picture takes any nonzero pixel as drawn, so the frame goes back to zero before each case.
    std::memset(frame->pBuffer, 0, 1024u * 600u * sizeof(COLOR));
    // Drops the fitted size left by the previous case. Without this a value of the same length
    // could keep that size, and the pictures would depend on the order of the cases.
    table[0].u32dfontreal = 0;
    c.draw(frame);
    const std::string got = Picture(frame, c.x0, c.y0, c.w, c.h, c.cell);
    if (approve) {
      std::printf("== %s\n%s", c.name, got.c_str());
      continue;
    }
    // Guards the approval itself: an empty picture pasted in by mistake would otherwise match an
    // empty drawing.
    EXPECT_NE(got.find('#'), std::string::npos) << c.name << ": nothing drawn";
    EXPECT_EQ(got, kApprovedForms.at(c.name)) << c.name << "\n" << got;
  }
  G_BUFFERS_vFreeBitmap(frame);
}

// ---- gauge and engine views ------------------------------------------------------------------
BITMAP* Frame() {
  // One frame serves the view tests and is neither cleared nor freed between them, so those tests
  // look at the recorded parts and texts and not at its pixels.
  static BITMAP* frame = G_BUFFERS_pCreateBitmap(1024, 600, nullptr, nullptr);
  return frame;
}

TEST(N2kViews, GaugeViewWithoutValues) {
  N2K_VIEW_TEST_vReset();
  // The views write ranges into shared layout tables when a source is set, so the tables are
  // filled anew before a view is built.
  N2K_LAYOUT_vInit();
  CVorloNMEA2KGaugeView view(156);
  view.SetSource(DI_SPEED_THROUGH_WATER, 1);
  view.SetSource(DI_COURSE_OVER_GROUND_TRUE, 6);
  N2K_TEST_Seen().clear();
  view.Draw(Frame(), 0, 0);
  // A reference to the one shared record, so clearing it through seen also empties what the next
  // Draw writes to.
  auto& seen = N2K_TEST_Seen();
  EXPECT_TRUE(seen.angles[1][N2K_GAUGE_FILL].empty());  // no fill
  EXPECT_EQ(seen.angles[1][N2K_GAUGE_MAJOR_MARK].size(), 5u);  // ticks still drawn
  ASSERT_EQ(seen.angles[6][N2K_GAUGE_POINTER].size(), 1u);
  // Without a value the compass card is still drawn, turned as for heading 0, while a dial leaves
  // its fill out and keeps the ticks.
  EXPECT_EQ(seen.angles[6][N2K_GAUGE_POINTER][0], 90.0f);  // the card as for 0
  EXPECT_EQ(seen.texts[1][N2K_PART_VALUE], "---");
  // With a value the dial fills to its angle.
  ASSERT_TRUE(N2K_VIEW_TEST_bStoreFloat(DI_SPEED_THROUGH_WATER, 100.0f));
  seen.clear();
  view.Draw(Frame(), 0, 0);
  ASSERT_EQ(seen.angles[1][N2K_GAUGE_FILL].size(), 1u);
  // 110 is half of the 220 degree sweep, so a speed of 100 stands in the middle of the dial's
  // range, and the fill ends at 450, past 360.
  EXPECT_FLOAT_EQ(seen.angles[1][N2K_GAUGE_FILL][0], 340.0f + 110.0f);
}

TEST(N2kViews, SetSourceBoundsAndRanges) {
  N2K_VIEW_TEST_vReset();
  N2K_LAYOUT_vInit();
  CVorloNMEA2KGaugeView gauge(156);
  CVorloNMEA2KEngineView two(158);
  CVorloNMEA2KOneEngineView one(157);
  gauge.SetSource(DI_ENGINE0_OIL_PRESSURE, 2);
  const GAUGEPROPERTYRANGE before = sGaugeVorloLayout[2].range;
  // Each index is the first one past its view: 14 slots in the gauge view, 9 in the two-engine
  // view and 8 in the one-engine view.
  EXPECT_FALSE(gauge.SetSource(DI_DEPTH, 14));
  EXPECT_FALSE(two.SetSource(DI_DEPTH, 9));
  EXPECT_FALSE(one.SetSource(DI_DEPTH, 8));
  EXPECT_FALSE(gauge.SetSource(static_cast<DATA_ID>(333), 2));
  // The range is read from the shared table after the refused calls; a call that fails must not
  // have rewritten the dial's bounds on the way.
  EXPECT_EQ(sGaugeVorloLayout[2].range.s32MaxTrueValue, before.s32MaxTrueValue);
  EXPECT_EQ(before.s32MaxTrueValue, 400);
  // An id the dictionary has no bounds for: range 0 to 0.
  EXPECT_TRUE(gauge.SetSource(static_cast<DATA_ID>(3), 2));
  // Id 3 is accepted because it lies in the range of ids, unlike 333, although the dictionary has
  // no entry for it. Both bounds then become 0, which the gauge handles by drawing at its start
  // angle.
  EXPECT_EQ(sGaugeVorloLayout[2].range.s32MinTrueValue, 0);
  EXPECT_EQ(sGaugeVorloLayout[2].range.s32MaxTrueValue, 0);
  // A unit change rescales the dials; the tachometers stay 0 to 7.
  two.SetSource(DI_ENGINE0_OIL_PRESSURE, 4);
  Dict()->vHandleUnitChanged(D_PRESSURE, U_PSI);
  // The order matters: the dictionary has to know the new unit before the view asks it for the
  // bounds again. The oil pressure dial then goes from a maximum of 400 to 80.
  two.vAdjustDIRange();
  EXPECT_EQ(sEngineViewLayout[4].range.s32MaxTrueValue, 80);
  EXPECT_EQ(sEngineViewLayout[7].range.s32MaxTrueValue, 7);
  EXPECT_EQ(sEngineViewLayout[8].range.s32MinTrueValue, 0);
}

TEST(N2kViews, EngineBarLabelsAndLamps) {
  N2K_VIEW_TEST_vReset();
  N2K_LAYOUT_vInit();
  CVorloNMEA2KEngineView two(158);
  two.SetSource(DI_TANK_FUEL0_LEVEL, 0);
  two.SetSource(DI_ENGINE0_TEMPERATURE, 1);
  two.SetSource(DI_ENGINE0_RPM, 7);
  two.SetSource(DI_ENGINE1_RPM, 8);
  // The two warnings are stored in different types, one as an unsigned integer and one as a float,
  // and both must light their lamps.
  ASSERT_TRUE(N2K_VIEW_TEST_bStore(DI_CHECK_ENGINE, 1, D_UNSIGNED32));
  ASSERT_TRUE(N2K_VIEW_TEST_bStoreFloat(DI_ENGINE_OVER_TEMPERATORE, 1.0f));
  ASSERT_TRUE(N2K_VIEW_TEST_bStoreFloat(DI_ENGINE0_RPM, 3500.0f));
  N2K_TEST_Seen().clear();
  two.Draw(Frame(), 0, 0);
  auto& seen = N2K_TEST_Seen();
  const char* fuel[] = {"E", "1/4", "1/2", "3/4", "F"};
  const char* temp[] = {"100", "150", "200", "250", "300"};
  for (U32 k = 0; k < 5; ++k) {
    // The fixed texts are numbered through both bars, so 0 to 4 belong to the fuel bar and 5 to 9
    // to the temperature bar.
    EXPECT_EQ(seen.texts[k][N2K_PART_FIXED], fuel[k]) << k;
    EXPECT_EQ(seen.texts[5 + k][N2K_PART_FIXED], temp[k]) << k;
  }
  EXPECT_EQ(seen.lamps, (std::vector<std::pair<std::string, bool>>{{"check", true}, {"temp", true}}));
  ASSERT_EQ(seen.angles[7][N2K_GAUGE_POINTER].size(), 1u);
  // The tachometer counts in thousands from 0 to 7. 3500 becomes 3.5, half of the range, so the
  // pointer stands at 16 + 0.5 * 148 = 90 degrees.
  EXPECT_FLOAT_EQ(seen.angles[7][N2K_GAUGE_POINTER][0], 16.0f + 0.5f * 148.0f);
  EXPECT_TRUE(seen.angles[8][N2K_GAUGE_POINTER].empty());  // no starboard value
  EXPECT_EQ(seen.texts[7][N2K_PART_TITLE], "Tach");
  CVorloNMEA2KOneEngineView one(157);
  seen.clear();
  one.Draw(Frame(), 0, 0);
  // The over-temperature value is still in the store, yet this view reports just the one lamp.
  EXPECT_EQ(seen.lamps, (std::vector<std::pair<std::string, bool>>{{"check", true}}));
}

// ---- the round parts and the texts of the gauge and engine views stand apart -----------------
// A table of the three views: their art composed as the views draw it (background, overlay, the
// fills and bars full, the lamps lit), and their windows drawn with a value in every slot.
constexpr int kW = 1024, kH = 600;
constexpr int kGap = 8;  // the least gap between two round parts

// A round part as the layout test examines it. seedAbove says where the search for its face
// starts: 0 at the centre, 115 or 119 that many pixels above it. A negative value marks a
// tachometer, whose face is not searched and whose mask stays empty.
struct RoundPart {
  const char* name;
  const GAUGEPROPERTY* row;  // its centre
  double seedAbove;          // a point of its face this far above the centre (on a dial's band)
  bool onScreen;             // not placed by its row to reach past the screen or under the strip
  const IMAGE32* fill;       // its fill, placed as the gauge draws it (or none)
};
struct PlacedImage {
  const IMAGE32* image;
  POINT lowerLeft;  // bottom-left coordinates
};
// Ties together what the two layout tests need for one view. The pointers lead into the art and
// the layout tables, which must stay in place while a test runs. The number of slots also tells
// the views apart, as only the two-engine view has nine.
struct ViewLayout {
  const char* name;
  N2K_ART_GROUP group;
  // Creates a new view that the caller owns and has to delete.
  std::function<CView*()> make;
  std::vector<U32> slots;  // the data id of each slot, as the views' defaults
  const IMAGE* background;
  const IMAGE32* overlay;
  std::vector<RoundPart> parts;
  std::vector<PlacedImage> moving;  // bars full and lamps lit
};

// Pixels of the screen, row 0 at the top.
struct Mask {
  std::vector<unsigned char> on = std::vector<unsigned char>(kW * kH, 0);
  // A position off the screen counts as not set, so the scans around a pixel need no bounds checks
  // of their own. It also makes the screen's border count as the edge of a face.
  bool at(int x, int yTop) const { return x >= 0 && x < kW && yTop >= 0 && yTop < kH && on[yTop * kW + x] != 0; }
};

const COLOR* Pixels(BITMAP* b) { return reinterpret_cast<const COLOR*>(b->pBuffer); }
void Clear(BITMAP* b) { std::memset(b->pBuffer, 0, sizeof(COLOR) * kW * kH); }
// Only adds pixels, so several drawings can be gathered in one mask.
void AddDrawn(BITMAP* b, Mask& m) {
  for (int i = 0; i < kW * kH; i++)
    if (Pixels(b)[i] != 0) m.on[i] = 1;
}
// The row gives the circle's centre from the top of the screen, while the image call wants the
// lower-left corner from the bottom. The fill's top edge lies one radius above the centre. For a
// centre at (300, 200) and a fill 240 wide and 150 high, r is 120, so x is 180 and y is 400 + 120
// - 150 = 370.
POINT FillCorner(const GAUGEPROPERTY& row, const IMAGE32& fill) {
  const S32 r = fill.s32Width / 2;
  return {row.radius.CirclePoint.x - r, (kH - row.radius.CirclePoint.y) + r - fill.s32Height};
}

// The ink box of a text as a window put it: drawn alone, its lit pixels (top-left rows).
struct InkBox {
  int x0, y0, x1, y1;  // inclusive, rows from the top
  bool empty() const { return x1 < x0; }
};
// Measures a text by drawing it alone into a scratch bitmap with the same size and anchor, then
// looking for lit pixels. This gives the real ink and not the advance widths, which include empty
// space. The fixed flag has to match the way the window drew the text, as digits of equal width
// end up in other places.
InkBox Ink(const std::string& text, POINT anchor, U32 size, bool fixed) {
  static BITMAP* scratch = G_BUFFERS_pCreateBitmap(kW, kH, nullptr, nullptr);
  Clear(scratch);
  POINT at = anchor;
  if (fixed) G_TRUETYPE_vPutNumWidthFixed(scratch, text.c_str(), &at, 0xFFFF, size, 2);
  else G_TRUETYPE_vPut(scratch, text.c_str(), &at, 0xFFFF, size, 2);
  // Starts inside out, so the first lit pixel sets all four sides, and a text without ink leaves
  // the box empty.
  InkBox b{kW, kH, -1, -1};
  for (int i = 0; i < kW * kH; i++) {
    if (Pixels(scratch)[i] == 0) continue;
    const int x = i % kW, y = i / kW;
    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
  }
  return b;
}
struct Placed {
  U32 window, part;
  std::string text;
  InkBox ink;
};
// s_vPlace is a plain function without a context argument, so the list it fills has to be
// reachable from outside the test body.
std::vector<Placed>& Placements() {
  static std::vector<Placed> v;
  return v;
}
void s_vPlace(U32 window, U32 part, const char* text, POINT anchor, U32 size, BOOLEAN fixed) {
  Placements().push_back({window, part, text, Ink(text, anchor, size, fixed != FALSE)});
}
// Part numbers past the five names are shown as "fixed text", which keeps the index inside the
// array.
std::string Name(const Placed& p) {
  static const char* parts[] = {"title", "unit", "value", "fixed text", "bar label"};
  return std::string(parts[p.part < 5 ? p.part : 3]) + " " + std::to_string(p.window) + " \"" + p.text + "\"";
}

std::vector<ViewLayout> Layouts() {
  const N2K_ART& g = N2K_ART_Get(N2K_ART_GAUGE);
  const N2K_ART& e = N2K_ART_Get(N2K_ART_ENGINE);
  // Image positions are lower-left corners, so the lamp's height turns a top edge at 394 into 394
  // - lamp. In the one-engine view, (65 - lamp) / 2 centres the lamp within 65 pixels that start
  // at 322.
  const S32 lamp = e.CVorlo_eng_cel.s32Height;
  return {
      {"gauge view",
       N2K_ART_GAUGE,
       [] { return static_cast<CView*>(new CVorloNMEA2KGaugeView(156)); },
       {155, 2, 1, 154, 163, 161, 123, 125, 8, 146, 147, 132, 133, 129},
       &g.TORVA10_G_background,
       &g.ZZ_TORVA10_gauge_merge,
       {{"upper left dial", &sGaugeVorloLayout[1], 119, true, &g.CVorlo_sgaugefill},
        {"upper right dial", &sGaugeVorloLayout[2], 119, true, &g.CVorlo_sgaugefill},
        {"lower left dial", &sGaugeVorloLayout[4], 119, true, &g.CVorlo_sgaugefill},
        {"lower right dial", &sGaugeVorloLayout[5], 119, true, &g.CVorlo_sgaugefill},
        // The compass cards' centres and tick radius put their lower part under the data-box
        // strip, which the view draws back over them.
        {"left compass card", &sGaugeVorloLayout[6], 0, false, nullptr},
        {"right compass card", &sGaugeVorloLayout[7], 0, false, nullptr}},
       // The bars carry their labels inside them: their frames are the lines here.
       {}},
      {"two-engine view",
       N2K_ART_ENGINE,
       [] { return static_cast<CView*>(new CVorloNMEA2KEngineView(158)); },
       {47, 155, 95, 96, 2, 123, 1, 42, 43},
       &e.TORVA10_eng_background,
       &e.TORVA10_2eng_bezel,
       {{"left dial", &sEngineViewLayout[4], 115, true, &e.CVorlo_ENGgaugefill},
        {"right dial", &sEngineViewLayout[6], 115, true, &e.CVorlo_ENGgaugefill},
        // The compass card's centre and tick radius reach past the screen's bottom edge.
        {"compass card", &sEngineViewLayout[5], 0, false, nullptr},
        {"port tachometer", &sEngineViewLayout[7], -1, false, &e.CVorlo_eng_portfill},
        {"starboard tachometer", &sEngineViewLayout[8], -1, false, &e.CVorlo_eng_starfill}},
       {{&e.CVorlo_eng_Lbgfill, {116, 305}},
        {&e.CVorlo_eng_Rbgfill, {702, 305}},
        {&e.CVorlo_eng_cel, {465, 394 - lamp}},
        {&e.CVorlo_eng_cel, {526, 394 - lamp}}}},
      {"one-engine view",
       N2K_ART_ENGINE,
       [] { return static_cast<CView*>(new CVorloNMEA2KOneEngineView(157)); },
       {47, 155, 95, 75, 2, 123, 1, 42},
       &e.TORVA10_eng_background,
       &e.TORVA10_1eng_bezel,
       {{"left dial", &sOneEngineViewLayout[4], 115, true, &e.CVorlo_ENGgaugefill},
        {"right dial", &sOneEngineViewLayout[6], 115, true, &e.CVorlo_ENGgaugefill},
        {"compass card", &sOneEngineViewLayout[5], 0, false, nullptr},
        {"tachometer", &sOneEngineViewLayout[7], -1, false, &e.CVorlo_eng_1engfill}},
       {{&e.CVorlo_eng_Lbgfill, {116, 305}},
        {&e.CVorlo_eng_Rbgfill, {702, 305}},
        {&e.CVorlo_eng_cel, {602, 322 + (65 - lamp) / 2}}}},
  };
}

// The faces of the round parts (the background's face pixels reached from a point of each, the
// overlay's rims over them) stay a gap of kGap apart; the dials whose rows leave room stay whole
// on the screen; each dial's full fill lies on its own face; and the overlay's other lines (bar
// frames, the bezel, lamp frames) keep off every face.
TEST(N2kViewLayouts, RoundPartsStandApartAndOnTheScreen) {
  N2K_VIEW_TEST_vReset();
  BITMAP* frame = G_BUFFERS_pCreateBitmap(kW, kH, nullptr, nullptr);
  auto at = [&](int x, int yTop) { return Pixels(frame)[yTop * kW + x]; };
  const POINT origin = {0, 0};
  for (const ViewLayout& v : Layouts()) {
    SCOPED_TRACE(v.name);
    Clear(frame);
    G_IMAGE_vPut(frame, v.background, &origin);
    std::vector<Mask> faces;
    for (const RoundPart& p : v.parts) {
      Mask m;
      // The empty mask is still pushed so that faces[k] keeps matching v.parts[k] in the checks
      // below.
      if (p.seedAbove < 0) {  // a tachometer: its fill only
        faces.push_back(m);
        continue;
      }
      const POINT c = p.row->radius.CirclePoint;
      const int sx = c.x, sy = c.y - static_cast<int>(p.seedAbove);
      // The face is found by a flood fill from the seed over neighbours of exactly the same
      // colour. It uses its own stack instead of recursion, because a face has thousands of
      // pixels. A pixel is marked when it is pushed, so it is not pushed twice.
      const COLOR face = at(sx, sy);
      std::vector<int> stack = {sy * kW + sx};
      m.on[stack.back()] = 1;
      while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int x = i % kW, y = i / kW;
        const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto& n : next) {
          if (n[0] < 0 || n[0] >= kW || n[1] < 0 || n[1] >= kH || m.at(n[0], n[1]) || at(n[0], n[1]) != face) continue;
          m.on[n[1] * kW + n[0]] = 1;
          stack.push_back(n[1] * kW + n[0]);
        }
      }
      int count = 0, top = kH, bottom = -1, left = kW, right = -1;
      for (int i = 0; i < kW * kH; i++) {
        if (!m.on[i]) continue;
        count++;
        top = std::min(top, i / kW), bottom = std::max(bottom, i / kW);
        left = std::min(left, i % kW), right = std::max(right, i % kW);
      }
      // The two bounds catch a search that went wrong. A seed that hits a line or a tick finds
      // only a few pixels, and a face without a closed outline spreads over the background; either
      // would make the later checks meaningless.
      EXPECT_GT(count, 5000) << p.name << ": no face found";
      EXPECT_LT(count, 80000) << p.name << ": its face runs into the background";
      if (p.onScreen) {
        EXPECT_GT(top, 0) << p.name << " cut by the screen's top edge";
        EXPECT_LT(bottom, kH - 1) << p.name << " cut by the screen's bottom edge";
        EXPECT_GT(left, 0) << p.name;
        EXPECT_LT(right, kW - 1) << p.name;
        // The gauge view draws its data boxes over the lowest 105 rows, so there a dial also has
        // to end above row 495.
        if (v.group == N2K_ART_GAUGE) {
          EXPECT_LT(bottom, kH - 105) << p.name << " under the data-box strip";
        }
      }
      faces.push_back(m);
    }
    // A gap of kGap between any two faces: no pixel of one within kGap columns and rows of another.
    for (size_t a = 0; a < faces.size(); a++)
      for (size_t b = a + 1; b < faces.size(); b++) {
        // Looks at a square of kGap pixels to each side around every pixel of the first face and
        // stops at the first hit, since one is enough to fail. The empty masks of the tachometers
        // cannot produce a hit.
        int near = 0;
        for (int i = 0; i < kW * kH && near == 0; i++) {
          if (!faces[a].on[i]) continue;
          const int x = i % kW, y = i / kW;
          for (int dy = -kGap; dy <= kGap && near == 0; dy++)
            for (int dx = -kGap; dx <= kGap; dx++)
              if (faces[b].at(x + dx, y + dy)) {
                near++;
                break;
              }
        }
        EXPECT_EQ(near, 0) << v.parts[a].name << " and " << v.parts[b].name << " closer than " << kGap << " pixels";
      }
    // Each dial's full fill on its own face.
    for (size_t k = 0; k < v.parts.size(); k++) {
      const RoundPart& p = v.parts[k];
      if (p.fill == nullptr || p.seedAbove < 0) continue;
      Clear(frame);
      const POINT corner = FillCorner(*p.row, *p.fill);
      G_IMAGE32_vPut(frame, p.fill, &corner);
      int drawn = 0, off = 0;
      for (int i = 0; i < kW * kH; i++) {
        if (Pixels(frame)[i] == 0) continue;
        drawn++;
        off += faces[k].on[i] ? 0 : 1;
      }
      // An image that drew nothing would have no pixel off the face and pass the next check, so a
      // minimum amount of ink is required.
      EXPECT_GT(drawn, 1000) << p.name;
      EXPECT_EQ(off, 0) << p.name << ": its fill leaves its face";
    }
    // The overlay: over a face only as its outer rim (within 5 pixels of its edge), else off
    // every face by 2 pixels.
    Clear(frame);
    G_IMAGE32_vPut(frame, v.overlay, &origin);
    int crossing = 0, touching = 0;
    for (int i = 0; i < kW * kH; i++) {
      if (Pixels(frame)[i] == 0) continue;
      const int x = i % kW, y = i / kW;
      bool own = false;
      for (size_t k = 0; k < faces.size() && !own; k++) {
        if (!faces[k].on[i]) continue;
        own = true;
        const POINT c = v.parts[k].row->radius.CirclePoint;
        // A pixel of the overlay on a face is taken as rim when some place within 5 pixels lies
        // off that face. Otherwise it counts as crossing, but only within 95 pixels of the centre,
        // which leaves the marks near a card's rim out of the count.
        bool edge = false;
        for (int dy = -5; dy <= 5 && !edge; dy++)
          for (int dx = -5; dx <= 5; dx++)
            if (!faces[k].at(x + dx, y + dy)) {
              edge = true;
              break;
            }
        // The compass cards' lubber marks hang inside their rims.
        if (!edge && std::hypot(x - c.x, y - c.y) < 95.0) crossing++;
      }
      // Pixels on a face have been judged above; what remains are the lines beside the faces,
      // which must keep their distance.
      if (own) continue;
      for (const Mask& m : faces)
        for (int dy = -2; dy <= 2; dy++)
          for (int dx = -2; dx <= 2; dx++) touching += m.at(x + dx, y + dy) ? 1 : 0;
    }
    EXPECT_EQ(crossing, 0) << "the overlay runs across a face";
    EXPECT_EQ(touching, 0) << "a line of the overlay touches a face";
  }
  G_BUFFERS_vFreeBitmap(frame);
}

// Every text a view draws (titles, units, values with a value in every slot, the bar labels)
// lies on the screen, covers no line of the art (the overlay's rims, caps, bezel, lamp frames and
// divider, the data-box strip's lines, the fills and bars drawn full, the lamps lit) and no other
// text; the two engine speeds of the two-engine view stand either side of the divider between
// them, four digits each.
TEST(N2kViewLayouts, TextsCoverNoLineOfTheArtAndNoOtherText) {
  N2K_VIEW_TEST_vReset();
  N2K_LAYOUT_vInit();
  BITMAP* frame = G_BUFFERS_pCreateBitmap(kW, kH, nullptr, nullptr);
  const POINT origin = {0, 0};
  // From here each text a window places is reported to s_vPlace, which measures it at once. The
  // observer is shared by the windows, so it is removed again at the end of the test.
  CDigitalWnd::vSetPlaceObserver(s_vPlace);
  for (const ViewLayout& v : Layouts()) {
    SCOPED_TRACE(v.name);
    // The art's lines.
    Mask art;
    Clear(frame);
    G_IMAGE32_vPut(frame, v.overlay, &origin);
    for (const RoundPart& p : v.parts) {
      if (p.fill == nullptr) continue;
      const POINT corner = FillCorner(*p.row, *p.fill);
      G_IMAGE32_vPut(frame, p.fill, &corner);
    }
    for (const PlacedImage& m : v.moving) G_IMAGE32_vPut(frame, m.image, &m.lowerLeft);
    // Overlay, fills and moving parts were drawn into one frame, so this mask holds every line
    // that a text must keep clear of when all the bars are full and the lamps lit.
    AddDrawn(frame, art);
    if (v.group == N2K_ART_GAUGE) {
      // The data-box strip comes back over the overlay and the fills: its lines only there.
      std::fill(art.on.begin() + (kH - 105) * kW, art.on.end(), 0);
      Clear(frame);
      G_IMAGE32_vPut(frame, &N2K_ART_Get(N2K_ART_GAUGE).TORVA10_G_databox, &origin);
      // The strip has a dark fill that texts may lie on, so a nonzero pixel is not enough here.
      // The six bits from bit 5 up give a level from 0 to 63, and a level above 12 counts as a
      // line.
      for (int i = 0; i < kW * kH; i++)
        if (((Pixels(frame)[i] >> 5) & 0x3F) > 12) art.on[i] = 1;  // the strip's lines, not its dark fill
    }
    // A value in every slot: wide numbers, engine speeds of four digits, lamps lit.
    std::unique_ptr<CView> view(v.make());
    for (U32 k = 0; k < v.slots.size(); k++) {
      view->SetSource(static_cast<DATA_ID>(v.slots[k]), k);
      // The engine speeds get four equal wide digits, the worst case for the room beside the
      // divider; the other slots get a value with a decimal.
      const float value = v.slots[k] == DI_ENGINE0_RPM || v.slots[k] == DI_ENGINE1_RPM ? 8888.0f : 188.8f;
      N2K_VIEW_TEST_bStoreFloat(v.slots[k], value);  // an id the intake does not store shows dashes
    }
    ASSERT_TRUE(N2K_VIEW_TEST_bStore(DI_CHECK_ENGINE, 1, D_UNSIGNED32));
    ASSERT_TRUE(N2K_VIEW_TEST_bStoreFloat(DI_ENGINE_OVER_TEMPERATORE, 1.0f));
    // Requests the static part as well, so that titles and units are placed in the same frame as
    // the values and can be compared with them.
    view->vSetRedrawStaticPart();
    // Emptied right before Draw so that the list holds this view's texts alone; the copy taken
    // afterwards then stays fixed during the checks.
    Placements().clear();
    view->Draw(frame, 0, 0);
    const std::vector<Placed> texts = Placements();
    // Without this a view that drew next to nothing would pass, as there would be no texts to
    // collide.
    ASSERT_GE(texts.size(), v.slots.size()) << "too few texts drawn";
    for (size_t a = 0; a < texts.size(); a++) {
      const Placed& t = texts[a];
      if (t.ink.empty()) continue;
      EXPECT_GE(t.ink.x0, 0) << Name(t);
      EXPECT_LT(t.ink.x1, kW) << Name(t);
      EXPECT_GE(t.ink.y0, 0) << Name(t);
      EXPECT_LT(t.ink.y1, kH) << Name(t);
      int covered = 0;
      for (int y = std::max(t.ink.y0, 0); y <= std::min(t.ink.y1, kH - 1); y++)
        for (int x = std::max(t.ink.x0, 0); x <= std::min(t.ink.x1, kW - 1); x++) covered += art.at(x, y) ? 1 : 0;
      EXPECT_EQ(covered, 0) << Name(t) << " (" << t.ink.x0 << "," << t.ink.y0 << ")-(" << t.ink.x1 << "," << t.ink.y1
                            << ") over a line of the art";
      for (size_t b = a + 1; b < texts.size(); b++) {
        const Placed& u = texts[b];
        if (u.ink.empty()) continue;
        // Two boxes are apart when one ends before the other begins on at least one axis. The
        // bounds are inclusive, so boxes ending at 99 and starting at 100 share no pixel and pass.
        const bool apart = t.ink.x1 < u.ink.x0 || u.ink.x1 < t.ink.x0 || t.ink.y1 < u.ink.y0 || u.ink.y1 < t.ink.y0;
        EXPECT_TRUE(apart) << Name(t) << " and " << Name(u) << " cover each other";
      }
    }
    // Nine slots identify the two-engine view, the one with two engine speeds, in windows 7 and 8.
    if (v.slots.size() == 9) {
      const Placed* port = nullptr;
      const Placed* star = nullptr;
      for (const Placed& t : texts) {
        if (t.part != N2K_PART_VALUE) continue;
        if (t.window == 7) port = &t;
        if (t.window == 8) star = &t;
      }
      ASSERT_NE(port, nullptr);
      ASSERT_NE(star, nullptr);
      // Confirms that the full four digits were drawn; dashes or a shorter text could keep clear
      // of the divider without proving anything.
      EXPECT_EQ(port->text, "8888");
      EXPECT_EQ(star->text, "8888");
      EXPECT_LT(port->ink.x1, 511) << "the port speed reaches the divider";
      EXPECT_GT(star->ink.x0, 512) << "the starboard speed reaches the divider";
      // The two limits above mean something only if the divider really stands in columns 511 and
      // 512, so it is looked up in the art at row 290.
      EXPECT_TRUE(art.at(511, 290) && art.at(512, 290)) << "no divider between the engine speeds";
    }
  }
  CDigitalWnd::vSetPlaceObserver(nullptr);
  G_BUFFERS_vFreeBitmap(frame);
}

// The engine views' moving parts drawn full, each where its view puts it (the tachometer fills
// on their gauge rows' centres as the dial draws them, the side bars at their corners, the small
// dials' fills) and the bezel over them: no pixel is covered by two of them.
TEST(N2kEngineViews, FullFillsBarsAndBezelCoverNoPixelOfEachOther) {
  N2K_VIEW_TEST_vReset();
  const N2K_ART& art = N2K_ART_Get(N2K_ART_ENGINE);
  constexpr int kW = 1024, kH = 600;
  BITMAP* frame = G_BUFFERS_pCreateBitmap(kW, kH, nullptr, nullptr);
  const COLOR* px = reinterpret_cast<const COLOR*>(frame->pBuffer);
  struct Part {
    const char* name;
    const IMAGE32* image;
    const GAUGEPROPERTY* row;  // placed on this row's centre as a fill, else at corner
    POINT corner;
  };
  // Two ways of placing a part: onRow leaves the corner unused and takes the position from the
  // gauge row, atCorner leaves the row null and uses the given lower-left corner.
  auto onRow = [](const char* n, const IMAGE32* i, const GAUGEPROPERTY* r) { return Part{n, i, r, {0, 0}}; };
  auto atCorner = [](const char* n, const IMAGE32* i, S32 x, S32 y) { return Part{n, i, nullptr, {x, y}}; };
  struct View {
    const char* name;
    std::vector<Part> parts;
  };
  const View views[] = {
      {"two-engine",
       {onRow("port tachometer", &art.CVorlo_eng_portfill, &sEngineViewLayout[7]),
        onRow("starboard tachometer", &art.CVorlo_eng_starfill, &sEngineViewLayout[8]),
        onRow("left dial", &art.CVorlo_ENGgaugefill, &sEngineViewLayout[4]),
        onRow("right dial", &art.CVorlo_ENGgaugefill, &sEngineViewLayout[6]),
        atCorner("left bar", &art.CVorlo_eng_Lbgfill, 116, 305), atCorner("right bar", &art.CVorlo_eng_Rbgfill, 702, 305),
        atCorner("bezel", &art.TORVA10_2eng_bezel, 0, 0)}},
      {"one-engine",
       {onRow("tachometer", &art.CVorlo_eng_1engfill, &sOneEngineViewLayout[7]),
        onRow("left dial", &art.CVorlo_ENGgaugefill, &sOneEngineViewLayout[4]),
        onRow("right dial", &art.CVorlo_ENGgaugefill, &sOneEngineViewLayout[6]),
        atCorner("left bar", &art.CVorlo_eng_Lbgfill, 116, 305), atCorner("right bar", &art.CVorlo_eng_Rbgfill, 702, 305),
        atCorner("bezel", &art.TORVA10_1eng_bezel, 0, 0)}},
  };
  for (const View& v : views) {
    // Remembers for each pixel the index of the first part that drew it, or -1. The parts are
    // taken one after another, so each is compared with those before it, and the bezel, which
    // comes last, with all the others.
    std::vector<int> owner(kW * kH, -1);
    for (size_t k = 0; k < v.parts.size(); k++) {
      const Part& p = v.parts[k];
      POINT lowerLeft = p.corner;
      if (p.row != nullptr) {
        const S32 r = p.image->s32Width / 2;
        // Lower-left corner of a fill from its row's centre, worked out as in FillCorner, with the
        // top edge one radius above the centre.
        lowerLeft = {p.row->radius.CirclePoint.x - r, (kH - p.row->radius.CirclePoint.y) + r - p.image->s32Height};
      }
      // Each part is drawn into an empty frame, so the lit pixels are its own and the overlap can
      // be counted per pair.
      std::memset(frame->pBuffer, 0, sizeof(COLOR) * kW * kH);
      G_IMAGE32_vPut(frame, p.image, &lowerLeft);
      int drawn = 0, shared = 0;
      std::string with;
      for (int i = 0; i < kW * kH; i++) {
        if (px[i] == 0) continue;
        drawn++;
        if (owner[i] >= 0) {
          // Keeps the name of the first part it runs into for the message; further shared pixels
          // are merely counted, and their owner stays the earlier part.
          if (shared++ == 0) with = v.parts[owner[i]].name;
        } else {
          owner[i] = static_cast<int>(k);
        }
      }
      // Rules out a pass by a part that was not drawn, since an empty image shares no pixel with
      // the others.
      EXPECT_GT(drawn, 500) << v.name << ", " << p.name;
      EXPECT_EQ(shared, 0) << v.name << ": the " << p.name << " covers pixels of the " << with;
    }
  }
  G_BUFFERS_vFreeBitmap(frame);
}

}  // namespace
