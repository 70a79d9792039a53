// The rows GPS detection registers: every row of the "Chart", "Setup", "Alarms" and "Nav" tabs
// with its tab, control, item, user level and choices or limits per display unit, read from
// the registrations the navigation task posts (a recording of the menu mailbox); the navigation
// views' hot menus and their track actions; a second detection; saved slider values outside
// the limits of the current unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "chart/sources/u_chart_generic.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "nav/exchange/t_nav_newdata.h"
#include "nav/overlay/t_nav_overlay_views.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_smxmenu.h"
#include "nav/task/t_nav_chartmenu.h"
#include "nav/task/t_nav_gps.h"
#include "nav/task/t_nav_services.h"
#include "ui/info/t_info_layers.h"
#include "chart/task/t_chart.h"
#include "ui/menu/t_menu_open.h"
#include "sonar/history/t_n_history.h"
#include "support/nav_task_doubles.h"
#include "ui/menu/u_menu.h"

namespace {

// Takes the first entry of a text table as its text. A null table and a table whose first entry is
// null both give "-", so a missing text still leaves a visible mark in the row instead of an empty
// field.
std::string s_text(DB_TEXT_TABLE t) { return t != nullptr && t[0] != nullptr ? t[0] : "-"; }

// The names match the unit prefixes written in the expected rows. A unit without its own case,
// U_NONE among them, becomes "other"; that is why the closing row of a limits table shows up as
// "other:..." in the expected details.
std::string s_unit(UNIT_TYPE u) {
  switch (u) {
    case U_METRES: return "m";
    case U_FEET: return "ft";
    case U_FATHOMS: return "fa";
    case U_KPH: return "km/h";
    case U_MPH: return "mph";
    case U_KNOTS: return "kn";
    default: return "other";
  }
}

// "%g" drops trailing zeros, so a limit of 1000 prints as "1000" and a step of 0.25 as "0.25", the
// form the expected rows use.
std::string s_num(float f) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%g", static_cast<double>(f));
  return buffer;
}

// Unpacks the id lowest byte first: for "SNGA" the 'S' comes from bits 0 to 7 and the 'A' from
// bits 24 to 31.
std::string s_id(FOURCHARID id) {
  std::string out;
  for (int i = 0; i < 4; i++) out += static_cast<char>((id >> (8 * i)) & 0xFF);
  return out;
}

// One registered main-menu row as "TAB|TITLE|KIND|ITEM|LEVEL|DETAIL": DETAIL is
// "text=value,..." for a selector, "unit:min..max/step,..." (the table's rows through its
// closing row) for a slider, "text,..." for an action list, "confirm" or "-" for an action.
std::string s_row(const MSG_ADD_MENU_ITEM* m) {
  const MENU_DESCRIPTOR& d = m->descriptor;
  std::string kind, item = "-", detail;
  // The control kind decides which member of the descriptor's parameters is read; a case must not
  // touch the parameters of another kind.
  switch (d.control) {
    case M_SELECTION_BOX: {
      kind = "selector";
      const M_SELECTION_BOX_PARAMETERS& p = d.parameters.selector;
      item = s_id(p.FourCharId);
      for (U32 i = 0; i < p.numberSelections; i++) {
        if (i != 0) detail += ",";
        // A selector without a text list prints "-" for each choice but keeps its value. The cast
        // to S32 makes values print signed, which the time zones rely on: UTC-11 is expected as
        // -660.
        detail += (p.pSelectionList != nullptr ? s_text(p.pSelectionList[i]) : "-") + "=" + std::to_string(static_cast<S32>(p.pSelectionValueArray[i]));
      }
      break;
    }
    case M_SLIDER: {
      kind = "slider";
      const M_SLIDER_PARAMETERS& p = d.parameters.slider;
      item = s_id(p.FourCharId);
      // The limits table carries no length. It is read up to its U_NONE row, with eight rows as
      // the upper bound for the loop.
      for (U32 i = 0; i < 8; i++) {
        const MENU_LIMITS& r = p.pLimits[i];
        if (i != 0) detail += ",";
        detail += s_unit(r.Units) + ":" + s_num(r.fMinimum) + ".." + s_num(r.fMaximum) + "/" + s_num(r.fIncrement);
        // The check stands after the append, so the closing row is part of the detail. A table of
        // metres, feet and U_NONE gives three entries, the last one "other:...".
        if (r.Units == U_NONE) break;
      }
      // The two texts are optional and are added after the limits, as in "other:0..50/1 left Off"
      // for the casting rings. A null pointer adds nothing, not even a "-".
      if (p.pCtrlTextLeft != nullptr) detail += " left " + s_text(p.pCtrlTextLeft);
      if (p.valueStrSuffix != nullptr) detail += " suffix " + s_text(p.valueStrSuffix);
      break;
    }
    case M_ACTION:
      kind = "action";
      detail = d.parameters.action.confirm ? "confirm" : "-";
      break;
    case M_ACTION_LIST: {
      kind = "list";
      const M_ACTION_LIST_PARAMETERS& p = d.parameters.actionList;
      for (U32 i = 0; i < p.numberChoices; i++) detail += (i != 0 ? "," : "") + s_text(p.pActionListChoices[i]);
      break;
    }
    // A control kind without a case of its own is written with its number and an empty detail, so
    // a row that changed its control fails the string comparison and the message shows the number.
    default:
      kind = "control" + std::to_string(d.control);
  }
  // A row registered without a tab gets "-" in the first field. Sub-menu rows look like that in
  // the expectations: "Soundmesh|-|Record|selector|...".
  return s_text(m->pTabName) + "|" + s_text(d.pMenuName) + "|" + kind + "|" + item + "|L" +
         std::to_string(d.menuUserLevel) + "|" + detail;
}

// What one emptying of the menu mailbox held, sorted by kind of message. The map keeps one row per
// title, a later one replacing an earlier one, so repeated registrations can be seen in mainOrder
// but not in main.
struct Posted {
  std::map<std::string, std::string> main;  // title -> row, main-menu rows
  std::vector<std::string> mainOrder;       // "TAB|TITLE" of every main registration
  std::vector<std::string> removed;         // "TITLE" of main-menu removals
  std::vector<std::string> hot;             // "+TITLE VIEW SPLIT", "-TITLE VIEW SPLIT"
  std::set<std::string> hotMenus;           // "VIEW SPLIT" declared
  std::vector<std::string> sub;             // "SUBMENU|" + the row of every sub-menu registration
};

// Empties the menu mailbox and sorts its messages into a Posted. Tests call it after a detection
// to get the result, and before one to throw away what their preparation posted. A second call
// with nothing posted in between returns an empty Posted.
Posted s_drain(void) {
  Posted out;
  for (void* p = L_MBOX_Receive(M_MENU); p != nullptr; p = L_MBOX_Receive(M_MENU)) {
    const auto* g = static_cast<const GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      const auto* m = static_cast<const MSG_ADD_MENU_ITEM*>(p);
      // A main-menu row names a tab and neither a sub-menu nor an information menu. A row with a
      // sub-menu name goes to the sub list whether or not it has a tab, and one with none of the
      // three names is a hot menu's.
      if (m->pTabName != nullptr && m->pSubMenuName == nullptr && m->pInfoMenuName == nullptr) {
        out.main[s_text(m->descriptor.pMenuName)] = s_row(m);
        out.mainOrder.push_back(s_text(m->pTabName) + "|" + s_text(m->descriptor.pMenuName));
      } else if (m->pSubMenuName != nullptr) {
        out.sub.push_back(s_text(m->pSubMenuName) + "|" + s_row(m));
      } else if (m->pTabName == nullptr && m->pSubMenuName == nullptr && m->pInfoMenuName == nullptr) {
        out.hot.push_back("+" + s_text(m->descriptor.pMenuName) + " " + std::to_string(m->view) + " " +
                          std::to_string(m->splitType));
      }
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
      const auto* m = static_cast<const MSG_REMOVE_MENU*>(p);
      // A removal has no sub-menu test: a tab name makes it a main-menu removal, and without one
      // it is noted as a hot-menu removal with view and split, in the same form as the additions
      // but with "-" in front.
      if (m->pTabName != nullptr) out.removed.push_back(s_text(m->pMenuName));
      else out.hot.push_back("-" + s_text(m->pMenuName) + " " + std::to_string(m->view) + " " + std::to_string(m->splitType));
    } else if (g->Cmd == CMD_ID_REGISTER_HOT_MENU) {
      const auto* m = static_cast<const MSG_ADD_HOT_MENU*>(p);
      // The declaration's type takes the place that splitType has in the hot rows, so both give
      // keys of the form "VIEW SPLIT".
      out.hotMenus.insert(std::to_string(m->view) + " " + std::to_string(m->type));
    }
    // Each message taken is freed here, including kinds that no branch records. By now the texts
    // have been copied into strings, so the Posted does not depend on the mail.
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

// Sets the transducer selection the "SI Navigation" row depends on. It is written into the sonar
// history's shared copies, which outlive a test, so the fixture saves the entry and puts it back.
void s_vSITransducer(U32 u32Transducer) { T_N_HISTORY_pCopies()->au32TransducerSelect[2] = u32Transducer; }

// Gives each test fresh navigation doubles with the menu mailbox watched and empty, and afterwards
// undoes the two changes tests make to longer-lived state: the transducer selection and the
// stopped track.
class NavGpsMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(4);
    NAV_TASK_DOUBLES_vWatchMenus();
    // Anything posted while the doubles were set up is discarded, so a test's first drain does not
    // mix it with the rows of its own detection.
    s_drain();
    saved = T_N_HISTORY_pCopies()->au32TransducerSelect[2];
  }
  void TearDown() override {
    T_N_HISTORY_pCopies()->au32TransducerSelect[2] = saved;
    // The hot-menu test ends with recording switched off; starting the track here keeps that state
    // from reaching the next test.
    T_NAV_vStartTrack();
  }
  U32 saved = 0;
};

const char* const kOffOn = "Off=0,On=1";
// The detail shared by the three alarm sliders: metres in steps of 10, feet in steps of 25, the
// closing row, and the text "Off" at the left end.
const char* const kAlarm = "m:0..1000/10,ft:0..3000/25,other:0..1000/10 left Off";

// The rows as written out from the table of the chart, set-up, alarm and navigation items.
const std::map<std::string, std::string> kRows = {
    {"Auto Zoom", std::string("Chart|Auto Zoom|selector|SAZM|L2|") + kOffOn},
    {"Auto Range", std::string("Chart|Auto Range|selector|SARS|L2|") + kOffOn},
    {"Vessel Offset", std::string("Chart|Vessel Offset|selector|SVOS|L2|") + kOffOn},
    {"Offset Speed", "Chart|Offset Speed|slider|SNOS|L2|km/h:8..95/1,mph:5..60/1,kn:5..50/1,other:1..10/1"},
    {"Local Time Zone",
     "Setup|Local Time Zone|selector|SLTZ|L1|UTC-11=-660,HST (UTC-10)=-600,AKST (UTC-9)=-540,PST (UTC-8)=-480,"
     "MST (UTC-7)=-420,CST (UTC-6)=-360,EST (UTC-5)=-300,AST (UTC-4)=-240,NST (UTC-3:30)=-210,UTC-3=-180,"
     "UTC-2=-120,UTC-1=-60,GMT (UTC)=0,CET (UTC+1)=60,EET (UTC+2)=120,MSK (UTC+3)=180,UTC+3:30=210,UTC+4=240,"
     "UTC+4:30=270,UTC+5=300,UTC+5:30=330,UTC+5:45=345,UTC+6=360,UTC+6:30=390,UTC+7=420,AWST (UTC+8)=480,"
     "UTC+9=540,ACST (UTC+9:30)=570,AEST (UTC+10)=600,UTC+11=660,NFT (UTC+11:30)=690,NZST (UTC+12)=720,"
     "CHAST (UTC+12:45)=765,UTC+13=780,UTC+14=840"},
    {"Date Format", "Setup|Date Format|selector|SIDF|L2|mm/dd/yy=0,dd.mm.yy=1,yy.mm.dd=2"},
    {"Time Format", "Setup|Time Format|selector|SITF|L2|12-Hour=3,24-Hour=4"},
    {"Daylight Saving Time", std::string("Setup|Daylight Saving Time|selector|SDST|L1|") + kOffOn},
    {"Position Format", "Setup|Position Format|selector|SIPF|L2|dd.ddddd\xBA=5,dd\xBAmm.mmm'=6,dd\xBAmm'ss\"=7"},
    {"Off Course Alarm", std::string("Alarms|Off Course Alarm|slider|SNAO|L1|") + kAlarm},
    {"Arrival Alarm", std::string("Alarms|Arrival Alarm|slider|SNAA|L1|") + kAlarm},
    {"Drift Alarm", std::string("Alarms|Drift Alarm|slider|CNDA|L1|") + kAlarm},
    {"Saved Tracks Defaults", "Nav|Saved Tracks Defaults|action|-|L1|-"},
    {"Waypoints, Routes, Tracks", "Nav|Waypoints, Routes, Tracks|action|-|L1|-"},
    {"Waypoint Settings", "Nav|Waypoint Settings|action|-|L1|-"},
    {"Current Track", "Nav|Current Track|list|-|L1|Save,Clear,Appearance,Stop Tracking"},
    {"SI Navigation", std::string("Nav|SI Navigation|selector|SSIN|L2|") + kOffOn},
    {"Course Projection Line",
     "Nav|Course Projection Line|selector|SCCP|L2|Hidden=0,Standard=1,Single Vector=2,COG/SOG=3"},
    {"Trolling Grid Rotation", "Nav|Trolling Grid Rotation|slider|SNGA|L2|other:0..89/1 suffix \xBA"},
    {"Continuous Navigation Mode", std::string("Nav|Continuous Navigation Mode|selector|SNCM|L2|") + kOffOn},
    {"Casting Rings", "Nav|Casting Rings|slider|SNCR|L2|m:0..50/1,ft:0..150/1,other:0..50/1 left Off"},
    {"North Up Indicator", std::string("Chart|North Up Indicator|selector|SNUP|L2|") + kOffOn},
    {"Chart Orientation", "Chart|Chart Orientation|selector|SCOR|L1|North-Up=0,Head-Up=1,Course-Up=2"},
    {"North Reference", "Chart|North Reference|selector|SUHD|L2|True=30,Magnetic=31"},
    {"Trackpoint Interval",
     "Nav|Trackpoint Interval|selector|SNTI|L2|1 second=1,5 seconds=5,10 seconds=10,15 seconds=15,30 seconds=30,"
     "60 seconds=60"},
    {"Track Min Distance", "Nav|Track Min Distance|slider|SNTD|L2|m:1..100/1,ft:1..300/1,other:1..100/1"},
    {"Waypoint Proximity Flags", "Nav|Waypoint Proximity Flags|selector|SNWP|L2|Hidden=0,Visible=1"},
    {"Waypoint Decluttering", std::string("Nav|Waypoint Decluttering|selector|SNWD|L2|") + kOffOn},
};

// Looks up each expected row by title and compares it as one string. Registered rows that are
// missing from kRows do not fail this test, so a new row has to be added to the table to be
// covered.
TEST_F(NavGpsMenus, EveryRowOfTheTabsWithItsItemKindLevelAndLimits) {
  // kRows contains "SI Navigation", which is registered for some transducers only; 5 is one of
  // them. With 4, for example, the row would be reported as not registered.
  s_vSITransducer(5);
  T_NAV_vHandleGPSDetected();
  const Posted posted = s_drain();
  for (const auto& [title, row] : kRows) {
    const auto it = posted.main.find(title);
    if (it == posted.main.end()) {
      // A missing title is recorded as a failure and the loop goes on, so one run lists all
      // missing and differing rows.
      ADD_FAILURE() << "not registered: " << title;
      continue;
    }
    EXPECT_EQ(it->second, row);
  }
}

// Changes the transducer between detections without resetting anything else. Each detection has to
// post either the row or its removal: transducer 5 gives the row and no removal, transducer 4 the
// removal and no row. The removal matters because an earlier case may have left the row in the
// menu.
TEST_F(NavGpsMenus, SINavigationOnlyForTheTransducersThatSteerByTheirPicture) {
  struct Case {
    U32 transducer;
    bool offered;
  };
  const Case cases[] = {{4, false}, {5, true}, {3, true}, {34, true}, {0, false}, {16, false}};
  for (const Case& c : cases) {
    s_vSITransducer(c.transducer);
    T_NAV_vHandleGPSDetected();
    const Posted posted = s_drain();
    EXPECT_EQ(posted.main.count("SI Navigation") != 0, c.offered) << "transducer " << c.transducer;
    const bool removed = std::find(posted.removed.begin(), posted.removed.end(), "SI Navigation") != posted.removed.end();
    EXPECT_EQ(removed, !c.offered) << "transducer " << c.transducer;
  }
}

// The live-chart rows: "Soundmesh" in "Yv Chart" holding "Record" (how a person switches
// "CSMX"), "Soundmesh" and "Save Location".
TEST_F(NavGpsMenus, LiveChartRowsUnderYvChart) {
  T_NAV_vHandleGPSDetected();
  const Posted posted = s_drain();
  const auto soundmesh = std::find(posted.mainOrder.begin(), posted.mainOrder.end(), "Yv Chart|Soundmesh");
  // This has to stop the test: the iterator is the base for the range built below.
  ASSERT_NE(soundmesh, posted.mainOrder.end());
  // The five sliders follow it in table order.
  const std::vector<std::string> sliders = {"Yv Chart|Depth Colors", "Yv Chart|Depth Highlight",
                                            "Yv Chart|Depth Highlight Range (+/-)", "Yv Chart|Water Level Offset",
                                            "Yv Chart|Shallow Water Highlight"};
  // Six entries are needed counting "Soundmesh" itself, because the range below runs from
  // soundmesh + 1 up to soundmesh + 6; with fewer it would read past the end of the vector.
  ASSERT_GE(posted.mainOrder.end() - soundmesh, 6);
  EXPECT_EQ(std::vector<std::string>(soundmesh + 1, soundmesh + 6), sliders);
  EXPECT_EQ(posted.main.at("Water Level Offset"),
            "Yv Chart|Water Level Offset|slider|SCLO|L1|m:-60..10/0.25,ft:-200..30/1,fa:-33..5/1,other:-20..10/1");
  std::string rows;
  // The sub-menu rows are joined into one text with a newline after each. An expected string that
  // ends in a newline therefore has to match its row to the end, while the one for "Save Location"
  // stops after the level and leaves the choices open.
  for (const std::string& r : posted.sub) rows += r + "\n";
  for (const char* row : {"Soundmesh|-|Record|selector|CSMX|L1|Off=0,On=1\n",
                          "Soundmesh|-|Soundmesh|selector|SACH|L1|Hidden=0,Visible=1\n",
                          "Soundmesh|-|Bottom Layer|selector|SABL|L1|Hidden=0,Visible=1\n",
                          "Soundmesh|-|Soundmesh Color Bar|selector|SACB|L1|Off=0,Soundmesh=1,Bottom Type=2\n",
                          "Soundmesh Options|-|Depth Colors|selector|SACD|L1|Off=0,On=1\n",
                          "Soundmesh Options|-|Contour Colors|selector|SAC4|L1|Black=1,Gray=2,Blue=3,Color By Depth=4\n",
                          "Soundmesh|-|Save Location|selector|SACS|L1|"}) {
    EXPECT_NE(rows.find(row), std::string::npos) << row << "\n" << rows;
  }
  // In table order: the options before "Record", "Record" before the colour bar and the save location.
  EXPECT_LT(rows.find("|Contour Colors|"), rows.find("|Record|"));
  EXPECT_LT(rows.find("|Record|"), rows.find("|Soundmesh Color Bar|"));
  EXPECT_LT(rows.find("|Soundmesh Color Bar|"), rows.find("|Save Location|"));
}

// The options' colour rows (icon selectors: values only, no texts), the shoreline reference
// only while a slot holds a blank charting card, in table order; and the "Soundmesh" hot action
// of every chart view, which opens the right pane's own menu in the right pane of the chart
// beside chart views.
TEST_F(NavGpsMenus, LiveChartColourRowsShorelineReferenceAndTheChartViewsHotAction) {
  // The second pass changes the same slot from 2 to 0, so the test also shows that the shoreline
  // row disappears from the next detection once the card is gone.
  for (const S32 s32Card : {2, 0}) {
    MESSAGE_NEW_DATA notice = {};
    notice.Header.Cmd = CMD_ID_NEW_DATA;
    notice.FourCharId = FCID("CSL1");
    notice.dbValue = DB_VALUE_S32(s32Card);
    notice.bValid = TRUE;
    // The card notice goes straight into the handler, so the navigation task's copy of the slot is
    // up to date before the detection. The drain after it drops whatever the notice itself caused
    // to be posted.
    T_NAV_vHandleNewData(&notice);
    s_drain();
    T_NAV_vHandleGPSDetected();
    std::vector<std::string> sub;
    std::map<std::string, MENU_FUNCTION> hot;  // "VIEW SPLIT" -> action of "Soundmesh"
    // The mailbox is emptied by hand because s_drain keeps texts only, and this test needs the
    // action's function pointer. As there, each message has to be freed after use.
    for (void* p = L_MBOX_Receive(M_MENU); p != nullptr; p = L_MBOX_Receive(M_MENU)) {
      const auto* m = static_cast<const MSG_ADD_MENU_ITEM*>(p);
      // The command is compared first in both conditions, so the menu fields are read only from
      // messages that really are menu registrations.
      if (m->header.Cmd == CMD_ID_REGISTER_MENU_ITEM && m->pSubMenuName != nullptr)
        sub.push_back(s_text(m->pSubMenuName) + "|" + s_row(m));
      if (m->header.Cmd == CMD_ID_REGISTER_MENU_ITEM && m->pTabName == nullptr && m->pSubMenuName == nullptr &&
          m->pInfoMenuName == nullptr && s_text(m->descriptor.pMenuName) == "Soundmesh") {
        EXPECT_EQ(m->descriptor.control, M_ACTION);
        EXPECT_FALSE(m->descriptor.parameters.action.confirm);
        EXPECT_EQ(m->descriptor.menuPriority, MENU_SOUNDMESH_LIVE);
        // Keyed by view and split, so a view registered twice would count once in the size check
        // below.
        hot[std::to_string(m->view) + " " + std::to_string(m->splitType)] = m->descriptor.parameters.action.pt2Function;
      }
      H_MEMORY_vDumpMail(p);
    }
    // Gives the position of the first sub-menu row with this title, or -1. The bars around the
    // title make it a whole-field match: "Depth Colors" cannot match inside a longer title. Both
    // returns are long because a lambda without a declared return type needs them to agree.
    const auto at = [&](const std::string& title) {
      for (size_t i = 0; i < sub.size(); i++)
        if (sub[i].find("|" + title + "|") != std::string::npos) return static_cast<long>(i);
      return -1L;
    };
    // Icon selectors have no text list, so s_row writes "-" for each choice and just the values
    // after the equals signs carry information.
    const std::vector<std::string> colours = {
        "Soundmesh Options|-|Color Palette|selector|SAC1|L1|-=1,-=2,-=3,-=6,-=8,-=9,-=10,-=11,-=31,-=32,-=33,-=34",
        "Soundmesh Options|-|Highlight Color|selector|SAC2|L1|-=1,-=2",
        "Soundmesh Options|-|Shallow Color|selector|SAC3|L1|-=1,-=2"};
    const long first = at("Color Palette");
    ASSERT_GE(first, 0);
    // Guards the three-row range built from first; without it a short list would make the
    // iterators run past the end.
    ASSERT_LE(static_cast<size_t>(first + 3), sub.size());
    EXPECT_EQ(std::vector<std::string>(sub.begin() + first, sub.begin() + first + 3), colours);
    EXPECT_LT(at("Depth Colors"), first);
    EXPECT_LT(first, at("Contour Lines"));
    if (s32Card == 2) {
      ASSERT_GE(at("Shoreline Reference"), 0);
      // The position was asserted to be at least 0 just before, since a -1 used as an index here
      // would read outside the vector.
      EXPECT_EQ(sub[at("Shoreline Reference")], "Soundmesh Options|-|Shoreline Reference|selector|SACR|L1|Off=0,On=1");
      EXPECT_LT(at("Contour Colors"), at("Shoreline Reference"));
      EXPECT_LT(at("Shoreline Reference"), at("Record"));
    } else {
      EXPECT_EQ(at("Shoreline Reference"), -1) << "no blank charting card";
    }
    // The size check and the loop work together: the loop finds each listed view, and the equal
    // count rules out a registration for a view outside the list.
    ASSERT_EQ(hot.size(), static_cast<size_t>(NAV_CHART_VIEW_COUNT));
    for (const VIEW_AND_SPLIT& row : s_aChartViews) {
      // The right pane's own function is expected when both hold: the split is the right window
      // and the view is one of the two chart-beside-chart views. The left pane of the same views
      // gets the general function.
      const bool right = row.eSplit == SPLIT_RIGHT_WINDOW && (row.eView == CHART_PLUS_CHART_VIEW_PRIORITY ||
                                                              row.eView == CHART_PLUS_CHART_ICE_VIEW_PRIORITY);
      // operator[] inserts a null function for a view that was not registered, which then differs
      // from the expected one and is reported with its view and split.
      EXPECT_EQ(hot[std::to_string(row.eView) + " " + std::to_string(row.eSplit)],
                right ? T_NAV_vRegisterSMXRighChartFloatingMenus : T_NAV_vRegisterSMXFloatingMenus)
          << row.eView << " " << row.eSplit;
    }
  }
}

// A second detection sends each row once again under the same text tables (the menu task keeps
// one row per table), and no second tab.
TEST_F(NavGpsMenus, ASecondDetectionRegistersEachRowOnceAndNoSecondTab) {
  T_NAV_vHandleGPSDetected();
  const Posted first = s_drain();
  const size_t tabs = g_navTask.count("tab ");
  // "Nav", "Chart" and "Yv Chart" come with their tab icons (no blank squares in the strip).
  for (const char* tab : {"tab 4 icon", "tab 5 icon", "tab 6 icon"}) EXPECT_EQ(g_navTask.count(tab), 1u) << tab;
  // Taking the three icon tabs away from the count of all tab calls has to leave 0: the detection
  // made no tab call besides those three.
  EXPECT_EQ(g_navTask.count("tab ") - g_navTask.count("tab 4 icon") - g_navTask.count("tab 5 icon") -
                g_navTask.count("tab 6 icon"),
            0u);
  T_NAV_vHandleGPSDetected();
  const Posted second = s_drain();
  // The log is not cleared between the two detections, so an unchanged count means the second one
  // made no tab call.
  EXPECT_EQ(g_navTask.count("tab "), tabs);
  EXPECT_EQ(first.main, second.main);
  for (const Posted* p : {&first, &second}) {
    // A set drops duplicates, so equal sizes mean no "TAB|TITLE" came twice. The check is made for
    // each detection on its own, as the second is meant to repeat the rows of the first.
    std::set<std::string> unique(p->mainOrder.begin(), p->mainOrder.end());
    EXPECT_EQ(unique.size(), p->mainOrder.size()) << "a row registered twice in one detection";
  }
}

// Every navigation view's hot menu is declared; the track actions come with it while the
// current track is recorded, and not while it is off.
TEST_F(NavGpsMenus, TheNavigationViewsHotMenusHaveTheTrackActionsOnlyWhileRecording) {
  for (const bool recording : {true, false}) {
    if (recording) T_NAV_vStartTrack();
    else T_NAV_vStopTrack();
    // Starting or stopping the track may post menu changes of its own; they are dropped so that
    // the counts below come from the detection alone.
    s_drain();
    T_NAV_vHandleGPSDetected();
    const Posted posted = s_drain();
    size_t clear = 0, save = 0;
    for (const std::string& h : posted.hot) {
      // rfind with position 0 can match at the start only, so this is a prefix test. The view and
      // split that follow the title are left out of the comparison.
      if (h.rfind("+Clear Current Track ", 0) == 0) clear++;
      if (h.rfind("+Save Current Track ", 0) == 0) save++;
    }
    // Compared with the number of declared hot menus, so each action has to come once per menu
    // while recording: 19 of each, and 0 of each when recording is off.
    EXPECT_EQ(clear, recording ? posted.hotMenus.size() : 0u) << (recording ? "recording" : "not recording");
    EXPECT_EQ(save, recording ? posted.hotMenus.size() : 0u);
    EXPECT_EQ(posted.hotMenus.size(), 19u);
    EXPECT_EQ(posted.hotMenus.count(std::to_string(CHART_VIEW_PRIORITY) + " 1"), 1u);
  }
}

// The map offset's action follows the stored offset, and neither is offered off the chart
// cards' own source.
TEST_F(NavGpsMenus, MapOffsetActionByTheStoredOffsetAndTheChartSource) {
  struct Case {
    const char* what;
    bool vendor;
    S32 top, side;
    const char* offered;  // "" for none
  };
  const Case cases[] = {
      {"no offset", true, 0, 0, "Set Map Offset"},
      {"an offset up", true, 120, 0, "Clear Map Offset"},
      {"an offset aside", true, 0, -40, "Clear Map Offset"},
      {"the base map as source", false, 120, 0, ""},
  };
  for (const Case& c : cases) {
    if (c.vendor) U_CHART_GENERIC_vSetChartSourceVendor();
    else U_CHART_GENERIC_vResetForTest();  // the built-in base map
    // Both halves of the offset are written for each case, since a value left from the case before
    // would change which action is offered.
    H_DATABASE_bUpdateEverythingS32(FCID("SCOT"), c.top, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID("SCON"), c.side, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_NAV_vHandleGPSDetected();
    const Posted posted = s_drain();
    for (const char* action : {"Set Map Offset", "Clear Map Offset"}) {
      // For each action the detection must post either the row or its removal. With an offset of
      // 120 up, "Clear Map Offset" is registered and "Set Map Offset" removed; with the base map
      // as source the offered name is empty and both are removed.
      const bool offered = std::string(action) == c.offered;
      EXPECT_EQ(posted.main.count(action), offered ? 1u : 0u) << c.what << ": " << action;
      const bool removed = std::find(posted.removed.begin(), posted.removed.end(), action) != posted.removed.end();
      EXPECT_EQ(removed, !offered) << c.what << ": " << action;
      if (offered) {
        EXPECT_EQ(posted.main.at(action), std::string("Chart|") + action + "|action|-|L2|confirm") << c.what;
      }
    }
  }
  // The last case leaves the built-in base map as the chart source, which is not part of the
  // fixture's state to restore, so the vendor source is set again here.
  U_CHART_GENERIC_vSetChartSourceVendor();
}

// The lake-chart cards' layer rows of "Yv Chart", and what going off the cards closes.
U32 s_u32Records = 0;

TEST_F(NavGpsMenus, LakeChartLayerRowsFollowTheCardsAndTheirRecords) {
  // The lambda captures nothing and reads s_u32Records at each call, so a case changes the record
  // count by assigning the variable, without installing the function again.
  T_NAV_CHARTMENU_vSetLayerRecordCount([] { return s_u32Records; });
  struct Case {
    const char* what;
    U32 source, records;
    S32 slot0, slot1, base;
    bool layers;  // "Base Layer", "Overlay Options" and the hot "Overlay Options"
  };
  // The layer rows need the lake-chart source and more than one layer to choose from. Two records
  // are enough with a card in one slot; with one record, the case with cards in both slots gets
  // the rows and the case with one card does not. With source 0 even two records give nothing.
  const Case cases[] = {
      {"two layer records", 1, 2, 1, -1, 0, true},
      {"one record, a blank card in one slot", 1, 1, 2, -1, 0, false},
      {"one record, cards in both slots", 1, 1, 2, 2, -1, true},
      {"off the lake-chart cards", 0, 2, 1, 1, 0, false},
  };
  for (const Case& c : cases) {
    s_u32Records = c.records;
    // The card types as the chart task publishes them.
    H_DATABASE_bUpdateEverythingS32(FCID("CSL0"), c.slot0, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID("CSL1"), c.slot1, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("IPCS"), c.source, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID("SCB1"), c.base, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    // 7 is beyond the record counts used here (1 and 2), so in the cases with layers the detection
    // has to turn it into -1, which is checked at the end of the loop.
    H_DATABASE_bUpdateEverythingS32(FCID("CLMO"), 7, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_NAV_vHandleGPSDetected();
    const Posted posted = s_drain();
    EXPECT_EQ(posted.main.count("Base Layer"), c.layers ? 1u : 0u) << c.what;
    EXPECT_EQ(posted.main.count("Overlay Options"), c.layers ? 1u : 0u) << c.what;
    // The reset row needs a stored base layer as well: the third case has the layer rows but a
    // base of -1, so no reset is expected.
    EXPECT_EQ(posted.main.count("Base/Overlay Reset"), c.layers && c.base >= 0 ? 1u : 0u) << c.what;
    // The contour row follows the source alone: it is expected in the second case too, where the
    // layer rows are absent.
    EXPECT_EQ(posted.main.count("Contour Lines"), c.source == 1 ? 1u : 0u) << c.what;
    const std::string hot = "+Overlay Options " + std::to_string(CHART_PLUS_CHART_VIEW_PRIORITY) + " 3";
    const bool hotAdded = std::find(posted.hot.begin(), posted.hot.end(), hot) != posted.hot.end();
    EXPECT_EQ(hotAdded, c.layers) << c.what;
    const bool hotRemoved = std::find(posted.hot.begin(), posted.hot.end(),
                                      "-Overlay Options " + std::to_string(CHART_PLUS_CHART_VIEW_PRIORITY) + " 3") !=
                            posted.hot.end();
    // As with the main-menu rows, a detection that does not add the hot action has to post its
    // removal.
    EXPECT_EQ(hotRemoved, !c.layers) << c.what;
    if (c.layers) {
      EXPECT_EQ(posted.main.at("Base Layer"), "Yv Chart|Base Layer|action|-|L1|-") << c.what;
      // An overlay beyond the records is no overlay.
      S32 overlay = 0;
      ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("CLMO"), &overlay, nullptr, nullptr));
      EXPECT_EQ(overlay, -1) << c.what;
    }
  }
  // The count function is installed globally; taking it out keeps later tests from using this one.
  T_NAV_CHARTMENU_vSetLayerRecordCount(nullptr);
}

// Going off the lake-chart cards closes the menus only while the main menu shows "Yv Chart".
TEST_F(NavGpsMenus, LeavingTheLakeChartCardsClosesTheMenusOnlyOnTheirTab) {
  // The cards' source is set to 0 first, so each detection below sees the chart as being off the
  // lake-chart cards and what differs between the cases is the open menu.
  H_DATABASE_bUpdateEverythingU32(FCID("IPCS"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  struct Case {
    const char* what;
    U32 menu;
    int tab;
    bool closed;
  };
  // The second case differs from the first in the tab, the third in the menu: the quick set-up
  // menu stays open although the active tab is the same, while the hot menu is closed.
  const Case cases[] = {{"main menu on Yv Chart", MAIN_MENU, Yv_CARTOGRAPHY_TAB_PRIORITY, true},
                        {"main menu on another tab", MAIN_MENU, CHART_TAB_PRIORITY, false},
                        {"the quick set-up menu", QUICK_SETUP_MENU, Yv_CARTOGRAPHY_TAB_PRIORITY, false},
                        {"a hot menu", EVIVERE_MENU, Yv_CARTOGRAPHY_TAB_PRIORITY, true}};
  T_NAV_vHandleGPSDetected();  // the tabs' texts are the task's
  s_drain();
  for (const Case& c : cases) {
    {
      // The menu's tables and active state are written under its lock. The inner block releases it
      // before the detection runs.
      MenuResourceLock lock;
      s_mainMenuTabs[Yv_CARTOGRAPHY_TAB_PRIORITY].pTabTitle = T_NAV_GPS_pYvChartTab();
      s_mainMenuTabs[CHART_TAB_PRIORITY].pTabTitle = T_NAV_GPS_pChartTab();
      s_activeMenu = static_cast<ACTIVE_MENU>(c.menu);
      s_activeTab = c.tab;
    }
    H_DATABASE_bUpdateEverythingU32(FCID("CMNU"), c.menu, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    // Cleared after the menu state is prepared, so the count below holds the closings of this one
    // detection and not those of the case before.
    g_navTask.calls.clear();
    T_NAV_vHandleGPSDetected();
    s_drain();
    EXPECT_EQ(g_navTask.count("removemenus"), c.closed ? 1u : 0u) << c.what;
  }
  // Puts the menu state back to no menu and no titles, under the lock again, because these
  // variables outlive the test and the titles point to the navigation task's texts.
  MenuResourceLock lock;
  s_activeMenu = NO_MENU;
  s_mainMenuTabs[Yv_CARTOGRAPHY_TAB_PRIORITY].pTabTitle = nullptr;
  s_mainMenuTabs[CHART_TAB_PRIORITY].pTabTitle = nullptr;
}

// The information layers of the chart views, in order with the removals between, each with
// its draw function, view and user word (alpha 0x33 as 3355443), no display item.
TEST_F(NavGpsMenus, InformationLayersOfTheChartViewsInOrder) {
  g_navTask.layers.clear();
  T_NAV_vHandleGPSDetected();
  s_drain();
  DRAW_FUNCTION* const track = T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView;
  DRAW_FUNCTION* const big = T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews;
  struct Row {
    bool registered;
    int layer, view;
    U32 user;
    DRAW_FUNCTION* pfn;
  };
  // The position in the list is part of the expectation. Layers 227, 237 and 234 are first removed
  // and registered later, so exchanging a removal with its registration fails even though the same
  // calls are made.
  const std::vector<Row> expected = {
      {true, 225, 58, 3355443, track}, {true, 226, 59, 3355443, track}, {false, 227, 0, 0, nullptr},
      {false, 237, 0, 0, nullptr},     {false, 229, 0, 0, nullptr},     {true, 227, 40, 0, track},
      {true, 237, 52, 3355443, track}, {true, 230, 53, 3355443, track}, {true, 231, 44, 0, big},
      {true, 232, 47, 0, track},       {true, 233, 61, 3355443, track}, {false, 234, 0, 0, nullptr},
      {true, 234, 46, 0, track},       {true, 235, 55, 0, track},
  };
  std::vector<NavTaskLog::Layer> seen;
  // Layers outside 225 to 237 are left out, so registrations for other layers may come in between
  // without disturbing the order compared here.
  for (const NavTaskLog::Layer& l : g_navTask.layers)
    if (l.layer >= 225 && l.layer <= 237) seen.push_back(l);
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); i++) {
    const Row& e = expected[i];
    EXPECT_EQ(seen[i].registered, e.registered) << i;
    EXPECT_EQ(static_cast<int>(seen[i].layer), e.layer) << i;
    // For a removal just the kind and the layer number are compared; the remaining fields of the
    // expected row are placeholders.
    if (!e.registered) continue;
    EXPECT_EQ(static_cast<int>(seen[i].where), e.view) << i;
    EXPECT_EQ(seen[i].user, e.user) << i;
    EXPECT_EQ(seen[i].user & 0xFF, e.user == 0 ? 0u : 0x33u) << i;
    EXPECT_EQ(seen[i].control, 0u) << i;
    EXPECT_EQ(seen[i].pfnDraw, e.pfn) << i;
  }
}

// A saved setting outside the slider's limits in the current unit comes back to the nearest
// limit when the row is registered; a value inside is left alone.
TEST_F(NavGpsMenus, SavedSliderValuesOutsideTheUnitsLimitsAreClamped) {
  // One saved value and the value expected after registration, both in the display unit. A null
  // unitItem means the setting has no unit to choose, so no unit is written for it.
  struct Case {
    const char* id;
    DATA_TYPE type;
    const char* unitItem;
    UNIT_TYPE unit;
    double shown;     // the saved value in the display unit
    double expected;  // after registration, in the display unit
  };
  // Covers values above, below and inside the limits, per unit: 151 ft for the casting rings
  // becomes 150, 2 km/h for the offset speed becomes 8, and 30 mph stays 30. A saved NaN, which
  // compares false with both limits, is expected to become the lower limit 0.
  const Case cases[] = {
      {"SNGA", D_FLOAT, nullptr, U_NONE, 120, 89},
      {"SNGA", D_FLOAT, nullptr, U_NONE, -3, 0},
      {"SNGA", D_FLOAT, nullptr, U_NONE, 45, 45},
      {"SNCR", D_DISTANCE, "SUDS", U_METRES, 80, 50},
      {"SNCR", D_DISTANCE, "SUDS", U_FEET, 151, 150},
      {"SNOS", D_SPEED, "SUSP", U_KNOTS, 70, 50},
      {"SNOS", D_SPEED, "SUSP", U_KPH, 2, 8},
      {"SNOS", D_SPEED, "SUSP", U_MPH, 30, 30},
      {"SNAO", D_DISTANCE, "SUDS", U_FEET, 5000, 3000},
      {"SNTD", D_DISTANCE, "SUDS", U_METRES, 0, 1},
      {"SNGA", D_FLOAT, nullptr, U_NONE, std::nan(""), 0},
  };
  for (const Case& c : cases) {
    if (c.unitItem != nullptr)
      H_DATABASE_bUpdateEverythingU32(T_NAV_fcid(c.unitItem), c.unit, P_NORMAL, D_UNITS, nullptr, DB_NEVER_EXPIRES);
    // The database holds internal units, so the shown value is converted before it is stored. NaN
    // skips the conversion and is stored as it is.
    const double stored = std::isnan(c.shown) ? c.shown : dConvertToInternal(c.shown, c.type, c.unit);
    H_DATABASE_bUpdateEverythingFloat(T_NAV_fcid(c.id), static_cast<float>(stored), P_NORMAL, c.type, nullptr,
                                      DB_NEVER_EXPIRES);
    T_NAV_vHandleGPSDetected();
    s_drain();
    float after = -1;
    ASSERT_TRUE(H_DATABASE_bFetchFloat(T_NAV_fcid(c.id), &after, nullptr, nullptr));
    // The value goes through a float and two unit conversions, so it is compared with a small
    // tolerance instead of exactly.
    EXPECT_NEAR(dConvertFromInternal(after, c.type, c.unit), c.expected, 0.01) << c.id << " " << c.shown;
  }
}

}  // namespace

// A chart view named before the detection: the view keys the view change took stay with the
// navigation task over the detection (which claims only Go To and Mark, once), and go back
// once when the view task replaces the view.
TEST_F(NavGpsMenus, TheChartViewKeysTakenBeforeTheDetectionOutlastIt) {
  // Returns the key claims and releases logged since the last call. The mailbox is handled first,
  // because a database change reaches the navigation task as a message and its key calls are made
  // while that is processed; the log is then cleared so each step is judged alone.
  const auto keyCalls = [] {
    T_NAV_vDrainMailbox();
    std::vector<std::string> out;
    for (const std::string& c : g_navTask.calls)
      if (c.rfind("keys 16 ", 0) == 0 || c.rfind("unkeys 16 ", 0) == 0) out.push_back(c);
    g_navTask.calls.clear();
    return out;
  };
  // The split is set before the view, and the calls it causes are dropped, so the next check sees
  // the keys taken for the view change alone.
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_FULL_WINDOW, 2);
  keyCalls();
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, 2);
  EXPECT_EQ(keyCalls(), (std::vector<std::string>{"keys 16 96 3", "keys 16 512 2", "keys 16 16 3", "unkeys 16 8"}));
  // The first detection adds two claims and the second expects an empty list. Neither may release
  // or repeat the keys the view change took, and the registered mark has to stay set through both.
  for (const std::vector<std::string>& expected :
       {std::vector<std::string>{"keys 16 256 2", "keys 16 128 3"}, std::vector<std::string>{}}) {
    T_NAV_vHandleGPSDetected();
    s_drain();
    EXPECT_EQ(keyCalls(), expected);
    EXPECT_TRUE(T_NAV_NEWDATA_Copies().bKeysRegistered);
  }
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), 21, 2);
  // The release names the view's keys in one mask: 96 + 512 + 16 = 624. The 256 and 128 claimed by
  // the detection are not in it, so those stay with the navigation task when the view is left.
  EXPECT_EQ(keyCalls(), (std::vector<std::string>{"unkeys 16 624", "unkeys 16 8"}));
  EXPECT_FALSE(T_NAV_NEWDATA_Copies().bKeysRegistered);
}
