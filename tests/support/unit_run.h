// Running the unit's program the way the end-to-end tests do: a fresh host board folder, a
// host script of control verbs, the program's output and exit status collected; and reading
// back the PNG snapshots it takes, plus full-screen frames the tests draw themselves to compare
// the snapshots with.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/g_types.h"
#include "support/child_process.h"
#include "support/test_bitmap.h"

// The board folder $TOLVIN_BOARD (else "board") with suffix appended, as an absolute path,
// removed with everything in it and created empty.
std::string TEST_FreshBoard(const std::string& suffix);
// Puts the build's built-in base map ("yvbmwd.wex" and its segments) and world chart
// ("VENDOR/CHARTS/world.nv2") into the board's /usr/tolvin/, as scripts/run does (the build
// folder's generated/basemap, beside the unit's program); FALSE when a file is missing or does
// not copy.
bool TEST_InstallBaseMap(const std::string& board);

// Writes script to board + ".script", runs the unit with TOLVIN_BOARD = board, TOLVIN_SCRIPT =
// that file and the extra environment ("NAME=value"), and waits at most timeoutMs.
ChildResult TEST_RunUnit(const std::string& board, const std::string& script,
                         const std::vector<std::string>& env = {}, int timeoutMs = 60000);

// As TEST_RunUnit, but the script goes to the unit's host-control FIFO ("<board>/host/ctl")
// only once the unit's log holds every one of afterTexts (for instance the key layer's start
// and the splash view's), so that the script's first step does not depend on how fast the
// unit starts.
ChildResult TEST_RunUnitAfter(const std::string& board, const std::vector<std::string>& afterTexts,
                              const std::string& script, const std::vector<std::string>& env = {},
                              int timeoutMs = 90000);
// As TEST_RunUnit, with the script written into the host-control FIFO piece by piece while the
// unit runs: next is asked on every turn of the output collection (every 20 ms at most) with
// the unit's output so far and gives the next piece ("" for none yet); a piece the FIFO does not
// take yet (the reader not there) is tried again on the next turn, and next is not asked again
// before it went in whole.
ChildResult TEST_RunUnitDriven(const std::string& board, const std::function<std::string(const std::string&)>& next,
                               const std::vector<std::string>& env = {}, int timeoutMs = 90000);
// The log texts that show the splash on the screen and the key layer reading keys: from then
// on MENU reaches the start-up menu.
const std::vector<std::string>& TEST_SplashTakesKeys(void);
// The lines of host-script steps that did not happen in a unit's log ("host control: await"
// lines, and "item set" or "if" lines refused): empty when every step of the script happened.
std::string TEST_FailedScriptSteps(const std::string& log);

// A sonar view's draw call made in a frame that began before the view moved on logs "invalid
// view" and returns: a race a VIEW press may win, a few times per view change at most. A layer
// drawn in a view it does not belong to logs it in every frame. TRUE when the log holds no more
// of these lines than three per view change ("update CVEW to").
bool TEST_OnlyRacingViewDraws(const std::string& log);

// The host script scripts/simulator.ctl, which brings a unit from its start to the simulator
// waiting for what the unit shows at every step (the run state written to "CCST" before the
// splash ends, EXIT on the disclaimer, EXIT on the quick-setup menu of a first start); it ends
// once the quick set-up is done ("SQCD" 1).
const std::string& TEST_SimulatorStartScript(void);

// Writes line and a line feed into the board's host-control FIFO without waiting for a reader;
// FALSE when the unit does not read it (not started yet, or ended).
bool TEST_WriteControl(const std::string& board, const std::string& line);

// The whole content of a file ("" when it cannot be read).
std::string TEST_ReadFile(const std::string& path);
// The last line of a text that may end in line feeds ("" when it holds none): the newest line
// of a log or a dump.
std::string TEST_LastLine(const std::string& text);
// A line's fields between tabs (the `menu dump` verb's lines).
std::vector<std::string> TEST_TabFields(const std::string& line);

// Marks a waypoint as a person does, step by step from a test's own loop, which sends what
// Next() gives to the unit's host control: MARK, and where MARK opens the "Mark" floating menu
// (a trolling motor was linked, "IPUF" 1 - the simulator links its simulated one - or the cursor
// is active, "ICAC" 1) the highlight moved onto "Waypoint" and RIGHT on it, each key once the
// `menu dump` verb's active line showed what the last one did. Done() once the menu has closed
// (or MARK alone was the whole step); what follows the choice (the waypoint, a note, the icon
// picker) is the test's to await.
class TestMarkWaypoint {
 public:
  explicit TestMarkWaypoint(const std::string& board, int timeoutMs = 60000);
  // The next host-control lines, "" while the unit's answer to the last ones has not come (and
  // once done or failed).
  std::string Next();
  bool Done() const { return step_ == Step::DONE; }
  // Why the mark could not be given ("" while it goes on or when it was given), with the active
  // lines walked.
  const std::string& Failure() const { return failure_; }

 private:
  enum class Step { ASK, ANSWER, MENU, CHOSEN, DONE };
  std::string Fail(const std::string& why);
  std::string Dump();
  const std::string board_, dump_;
  const int timeoutMs_;
  Step step_ = Step::ASK;
  size_t itemsFrom_ = 0;
  long long startMs_ = 0, keyMs_ = 0;
  int moves_ = 0, rights_ = 0;
  bool down_ = false;
  std::string failure_, walked_, previous_;
};
// The same from a test that holds the unit in a TestUnit-like session: send gives lines to the
// unit's host control (without the last line feed, as TEST_WriteControl and TestUnit::Control
// take them; FALSE: not taken, given again); returns the failure ("" when the mark was given).
std::string TEST_MarkWaypoint(const std::string& board, const std::function<bool(const std::string&)>& send,
                              int timeoutMs = 60000);

// An 8-bit PNG read through libpng: RGB (3 channels) or RGBA (4), top row first. width is 0
// when libpng refuses the file.
struct TestPng {
  U32 width = 0, height = 0, channels = 3;
  std::vector<U8> px;
  // The pixel at (x, y) with y up, as RGB565 from the snapshot writer's expansion.
  COLOR at(U32 x, U32 y) const;
  // The longest run of one colour on row y, and where it starts when pStart is given.
  U32 run(COLOR c, U32 y, U32* pStart = nullptr) const;
};
TestPng TEST_ReadPng(const std::string& path, bool alpha = false);

// A full-screen (1024 x 600) frame of the test's own, filled with one colour. Copies draw into
// their own pixels.
struct TestFrame {
  std::vector<U32> store;
  BITMAP bmp{};
  explicit TestFrame(COLOR fill);
  TestFrame(const TestFrame& other);
  TestFrame& operator=(const TestFrame& other);
  COLOR at(S32 x, S32 y) const;
  // Pixels of the rectangle [x0, x1] x [y0, y1] that differ from another frame.
  U32 differ(const TestFrame& other, S32 x0, S32 y0, S32 x1, S32 y1) const;
};
