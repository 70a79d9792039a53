// The tone task's player, run step by step: buzzer calls and timer requests are recorded, and
// the test delivers the timer's semaphore whenever the task asked for one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "instruments/instruments_seams.h"
#include "instruments/sensors/t_tone.h"
#include "support/service_fixture.h"

namespace {

// Buzzer calls and timer requests share one list, so a test can check their order against each
// other.
std::vector<std::string> g_events;
// The semaphore the task last asked for, 0 when it waits for nothing. One value is enough because
// a new request replaces the earlier one.
SEMA g_pending = static_cast<SEMA>(0);
// Index 0 counts the reports with bComplete false, index 1 those with it true. One sequence played
// to its end adds one to each.
int g_history[2] = {0, 0};

// The fraction is cut off, so the tests can compare plain text such as "tone 1010".
void Start(float f) { g_events.push_back("tone " + std::to_string(static_cast<int>(f))); }
void Stop(void) { g_events.push_back("off"); }
void History(BOOLEAN bComplete) { g_history[bComplete ? 1 : 0]++; }
// SEMA_TIMER_TONE1 marks the end of a sounding pulse; any other semaphore is recorded as the end
// of a silence.
void Requested(U32 ms, SEMA sema) {
  g_events.push_back(std::string(sema == SEMA_TIMER_TONE1 ? "sound " : "quiet ") + std::to_string(ms));
  g_pending = sema;
}
// The task's timer started (once), or a semaphore signalled at once (a request of 0 ms).
TIMER_INFO* StartTimer(TIMER_INFO* slot, U32 ms, U32 recur, SEMA sema) {
  // Each step asks for its own single shot. A repeating timer would signal again after the player
  // had moved on.
  EXPECT_EQ(recur, 0u);
  Requested(ms, sema);
  return slot;
}
// Recorded as a request of 0 ms and delivered later by Run. Calling the task from here would enter
// it again in the middle of a step.
ERC Signal(SEMA sema) {
  Requested(0, sema);
  return lsSUCCESS;
}
// Forgets the pending signal, so Run does not deliver one the task has cancelled. No event is
// recorded for it.
ERC StopTimer(TIMER_INFO*) {
  g_pending = static_cast<SEMA>(0);
  return lsSUCCESS;
}
// Installed by address, so it must outlive each test body; a local in SetUp would be gone before
// the task used it.
INSTRUMENTS_SEAMS s_seams{};

class ToneTask : public ::testing::Test {
 protected:
  // The player is reset and its mailbox emptied before the records are cleared, so that nothing
  // from an earlier test shows up in this one.
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_TONE_vReset();
    Drain();
    g_events.clear();
    g_pending = static_cast<SEMA>(0);
    g_history[0] = g_history[1] = 0;
    s_seams = INSTRUMENTS_SEAMS{};
    s_seams.H_TONE_vStartTone = Start;
    s_seams.H_TONE_vStopTone = Stop;
    s_seams.T_N_HISTORY_vUpdateToneState = History;
    s_seams.L_TIMER_Start = StartTimer;
    s_seams.L_SEMA_Signal = Signal;
    s_seams.L_TIMER_Stop = StopTimer;
    INSTRUMENTS_vSetSeams(&s_seams);
  }
  void TearDown() override {
    INSTRUMENTS_vSetSeams(nullptr);
    T_TONE_vReset();
    Drain();
  }
  // Takes messages until the mailbox returns null, and gives each back to the memory pool.
  static void Drain() {
    while (void* m = L_MBOX_Receive(M_TONE)) H_MEMORY_vDumpMail(m);
  }
  // Starts the task in a mode (saved before the start).
  static void StartIn(U32 mode) {
    // The mode has to be stored before T_TONE_vStart, because the start already decides from it
    // whether to beep. Later changes arrive through NewData.
    H_DATABASE_bUpdateEverythingU32(FCID("STMD"), mode, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_TONE_vStart();
  }
  // Delivers timer signals for at most n steps, or until the task asks for none.
  static void Run(int n = 100) {
    for (int i = 0; i < n && g_pending != 0; i++) {
      const SEMA s = g_pending;
      // Cleared before the call, since the handler may ask for its next signal. Clearing it
      // afterwards would wipe that request and stop the sequence early.
      g_pending = static_cast<SEMA>(0);
      T_TONE_vHandleSemaphore(s);
    }
  }
  // Returns the events since the last call and empties the list, so each check sees only its own
  // step.
  static std::vector<std::string> Take() {
    std::vector<std::string> e = g_events;
    g_events.clear();
    return e;
  }
  // The message carries a pointer to the burst, not its contents, so the tests keep custom bursts
  // in locals that last until the sequence has been run.
  static void Play(U32 id, const TONE_BURST* pBurst, BOOLEAN bAlarm) {
    auto* m = static_cast<MSG_PLAY_TONE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_PLAY_TONE)));
    m->header.Cmd = CMD_ID_PLAY_TONE;
    m->StandardToneID = static_cast<TONE_SEQUENCE>(id);
    m->pCustomTone = pBurst;
    m->bAlarmTone = bAlarm;
    T_TONE_vHandleMessage(m);
  }
  // Hands the task a change notice without writing the database. What a test then fetches under
  // that id was written by the task itself.
  static void NewData(const char (&id)[5], U32 value) {
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = FCID(id);
    m->dbValue = DB_VALUE_U32(value);
    m->bValid = TRUE;
    T_TONE_vHandleMessage(m);
  }
};

// The good key click at medium pitch: one pulse, its end, then the shortest silence of 1 ms.
const std::vector<std::string> kGoodClick = {"tone 1010", "sound 70", "off", "quiet 1"};

TEST_F(ToneTask, StartUpBeepOnlyInAllSounds) {
  StartIn(TONE_MODE_ALL);
  Run();
  EXPECT_EQ(Take(), (std::vector<std::string>{"tone 1000", "sound 50", "off", "quiet 1"}));
  EXPECT_FALSE(T_TONE_bPlaying());
  // The sequence is reported once at each end, first as not complete and then as complete.
  EXPECT_EQ(g_history[0], 1);
  EXPECT_EQ(g_history[1], 1);
  U32 u = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TTON"), &u, nullptr, nullptr));
  EXPECT_EQ(u, static_cast<U32>(M_TONE));
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("CKCK"), &u, nullptr, nullptr));
  EXPECT_EQ(u, 1u);
  for (U32 mode : {TONE_MODE_ALARMS_ONLY, TONE_MODE_SILENT}) {
    // The database is started afresh, so the mode and defaults stored by the previous start do not
    // carry over.
    H_DATABASE_vInit();
    T_TONE_vReset();
    StartIn(mode);
    Run();
    EXPECT_TRUE(Take().empty()) << mode;
  }
}

TEST_F(ToneTask, TestBurstAtMediumPitch) {
  // Starting silent keeps the start-up beep out of the events; the mode is then opened by a
  // notice. Several tests below begin this way.
  StartIn(TONE_MODE_SILENT);
  NewData("STMD", TONE_MODE_ALL);
  Play(TONE_TEST, nullptr, FALSE);
  Run();
  const std::vector<std::string> burst = {"tone 1575", "sound 100", "off", "quiet 1",   "tone 650",
                                          "sound 200", "off",       "quiet 100", "tone 2500", "sound 100",
                                          "off",       "quiet 1"};
  std::vector<std::string> expected = burst;
  // The 1000 ms gap stands between the two bursts only; after the last one the sequence ends
  // without waiting for it.
  expected.push_back("quiet 1000");
  expected.insert(expected.end(), burst.begin(), burst.end());
  EXPECT_EQ(Take(), expected);
  EXPECT_FALSE(T_TONE_bPlaying());
}

TEST_F(ToneTask, Lengths) {
  // The burst claims seven pulses but has room for five, so the count must be cut to five: 5 * (10
  // + 1) = 55 ms.
  const TONE_BURST seven = {7, 1, {{{1, 1, 1}, 10, 1}, {{1, 1, 1}, 10, 1}, {{1, 1, 1}, 10, 1}, {{1, 1, 1}, 10, 1}, {{1, 1, 1}, 10, 1}}, 0};
  struct Case {
    TONE_SEQUENCE id;
    const TONE_BURST* burst;
    U32 ms;
  } cases[] = {{TONE_TEST, nullptr, 3000},       {TONE_ALARM_ALERT, nullptr, 200}, {TONE_LARGE_FISH, nullptr, 240},
               {TONE_KEYCLICK_BAD, nullptr, 190}, {TONE_USE_CUSTOM, nullptr, 0},    {NUM_STANDARD_TONES, nullptr, 0},
               {TONE_USE_CUSTOM, &seven, 55},     {TONE_START, &seven, 50}};
  // TONE_TEST shows the sum: 100 + 200 + 100 + 100 ms of pulses and silence plus a 1000 ms gap,
  // twice, makes 3000. The gap counts after the last burst too, and the 1 ms silences seen in play
  // do not count. A standard id ignores the burst passed with it, and an unknown id or a missing
  // burst gives 0.
  for (const Case& c : cases) EXPECT_EQ(T_TONE_u32CalculateToneLength(c.id, c.burst), c.ms) << c.id;
}

TEST_F(ToneTask, ClicksDuringAToneAreLostAndRequestsReplaceIt) {
  StartIn(TONE_MODE_SILENT);
  NewData("STMD", TONE_MODE_ALL);
  Play(TONE_ALARM_ALERT, nullptr, TRUE);
  EXPECT_EQ(Take(), (std::vector<std::string>{"tone 2070", "sound 150"}));
  // Click and fish signals are dropped while a sequence plays, not kept for later.
  T_TONE_vHandleSemaphore(SEMA_KEYCLICK_GOOD);
  T_TONE_vHandleSemaphore(SEMA_FISH_ALARM_LARGE);
  EXPECT_TRUE(Take().empty());
  Run();
  EXPECT_EQ(Take(), (std::vector<std::string>{"off", "quiet 50"}));
  // A request while a sequence plays starts the new one from its first pulse.
  Play(TONE_GENERAL_ALERT, nullptr, TRUE);
  // Ends the first pulse, so the next request arrives during the 50 ms silence and the rest of the
  // alert is never played.
  T_TONE_vHandleSemaphore(SEMA_TIMER_TONE1);
  Play(TONE_KEYCLICK_BAD, nullptr, FALSE);
  Run();
  EXPECT_EQ(Take(), (std::vector<std::string>{"tone 2070", "sound 150", "off", "quiet 50", "tone 1010", "sound 70",
                                              "off", "quiet 1", "tone 990", "sound 110", "off", "quiet 1"}));
  // Nothing was queued: silence now.
  EXPECT_FALSE(T_TONE_bPlaying());
  // A click works again once the player is idle, which shows that the dropped signals left nothing
  // behind.
  T_TONE_vHandleSemaphore(SEMA_KEYCLICK_GOOD);
  Run();
  EXPECT_EQ(Take(), kGoodClick);
}

TEST_F(ToneTask, ModesDecideWhatSounds) {
  // What each mode lets through: key clicks, fish alarms, a tone requested as an alarm, and the
  // same tone requested without the alarm flag.
  struct Case {
    U32 mode;
    bool click, fish, alarm, plain;
  } cases[] = {{TONE_MODE_ALL, true, true, true, true},
               {TONE_MODE_ALARMS_ONLY, false, true, true, false},
               {TONE_MODE_SILENT, false, false, false, false}};
  StartIn(TONE_MODE_SILENT);
  for (const Case& c : cases) {
    NewData("STMD", c.mode);
    T_TONE_vHandleSemaphore(SEMA_KEYCLICK_BAD);
    Run();
    EXPECT_EQ(!Take().empty(), c.click) << c.mode;
    T_TONE_vHandleSemaphore(SEMA_FISH_ALARM_SMALL);
    Run();
    EXPECT_EQ(!Take().empty(), c.fish) << c.mode;
    // The same tone id is played twice, here and below; only the bAlarm flag decides whether it
    // sounds in the alarms-only mode.
    Play(TONE_GENERAL_ALERT, nullptr, TRUE);
    Run();
    EXPECT_EQ(!Take().empty(), c.alarm) << c.mode;
    Play(TONE_GENERAL_ALERT, nullptr, FALSE);
    Run();
    EXPECT_EQ(!Take().empty(), c.plain) << c.mode;
  }
  // Key clicks switched off by "CKCK".
  NewData("STMD", TONE_MODE_ALL);
  // The mode allows all sounds here, so silence can only come from this switch.
  NewData("CKCK", FALSE);
  T_TONE_vHandleSemaphore(SEMA_KEYCLICK_GOOD);
  EXPECT_TRUE(Take().empty());
}

TEST_F(ToneTask, PitchSettingCorrectedAndPreviewed) {
  StartIn(TONE_MODE_ALL);
  Run();
  Take();
  U32 u = 0;
  // The setting runs from 1 to 3. A value below is raised to 1 and one above, like 7, lowered to
  // 3, and the result is written back to the database.
  NewData("STON", 0);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("STON"), &u, nullptr, nullptr));
  EXPECT_EQ(u, 1u);
  EXPECT_TRUE(Take().empty());  // the corrected value's own notice previews
  NewData("STON", 7);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("STON"), &u, nullptr, nullptr));
  EXPECT_EQ(u, 3u);
  // Written at priority 2: a weaker writer cannot change it back.
  H_DATABASE_bUpdateValueU32(FCID("STON"), 2, P_SELECTED_GPS_OVERRIDE);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("STON"), &u, nullptr, nullptr));
  EXPECT_EQ(u, 3u);
  // Delivers the notice of the corrected value by hand; only now does the new pitch take effect
  // and the preview play.
  NewData("STON", 3);
  std::vector<std::string> e = Take();
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e[0], "tone 875");  // the test burst at low pitch
  Run();
  Take();
  // The same value again is no change, so there is no second preview.
  NewData("STON", 3);
  EXPECT_TRUE(Take().empty());
  T_TONE_vHandleSemaphore(SEMA_KEYCLICK_GOOD);
  // The good click at low pitch: 800 here, against 1010 at medium.
  EXPECT_EQ(Take()[0], "tone 800");
}

TEST_F(ToneTask, FishBurstsRepeatsAndPulseCounts) {
  StartIn(TONE_MODE_SILENT);
  NewData("STMD", TONE_MODE_ALL);
  T_TONE_vHandleSemaphore(SEMA_FISH_ALARM_MEDIUM);
  Run();
  const std::vector<std::string> medium = Take();
  T_TONE_vHandleSemaphore(SEMA_FISH_ALARM_SMALL);
  Run();
  EXPECT_EQ(medium, Take());
  // "quiet 0" is the gap between the two bursts. With no time to wait, the task signals itself at
  // once, so bursts and repeats still pass through the same steps.
  EXPECT_EQ(medium, (std::vector<std::string>{"tone 1390", "sound 40", "off", "quiet 20", "quiet 0", "tone 1390",
                                              "sound 40", "off", "quiet 20"}));

  // A repeat count of -1 never runs out; only another request ends the sequence. The middle value
  // of the three pitches is the medium one, so it sounds at 200.
  const TONE_BURST forever = {1, -1, {{{100, 200, 300}, 5, 5}}, 7};
  Play(TONE_USE_CUSTOM, &forever, FALSE);
  Run(300);  // 100 rounds of pulse end, silence after it, silence between bursts
  EXPECT_TRUE(T_TONE_bPlaying());
  int pulses = 0;
  for (const std::string& s : Take()) pulses += s == "tone 200";
  // Play starts the first pulse before any signal. Each round then takes three signals, so 300
  // signals start 100 more pulses: 1 + 100 = 101.
  EXPECT_EQ(pulses, 101);
  // The 101st pulse is still sounding here. The new tone takes over directly, with no "off"
  // recorded before it.
  Play(TONE_KEYCLICK_GOOD, nullptr, FALSE);
  Run();
  EXPECT_EQ(Take(), kGoodClick);

  const TONE_BURST seven = {7, 1, {{{11, 11, 11}, 1, 0}, {{12, 12, 12}, 1, 0}, {{13, 13, 13}, 1, 0}, {{14, 14, 14}, 1, 0}, {{15, 15, 15}, 1, 0}}, 0};
  Play(TONE_USE_CUSTOM, &seven, FALSE);
  Run();
  int tones = 0;
  // Matches only at position 0, so it counts events that begin with "tone ".
  for (const std::string& s : Take()) tones += s.rfind("tone ", 0) == 0;
  EXPECT_EQ(tones, 5);
  EXPECT_EQ(T_TONE_u32CalculateToneLength(TONE_USE_CUSTOM, &seven), 5u);
}

TEST_F(ToneTask, RequestWithoutBurstEndsTheSequence) {
  StartIn(TONE_MODE_ALL);
  // The start-up beep is already sounding, since no timer signal has been delivered yet.
  EXPECT_TRUE(T_TONE_bPlaying());
  Take();
  // With no burst to play, the request still ends the current sequence. The tone is switched off
  // and the timer stopped, so no late signal reaches the idle player.
  Play(TONE_USE_CUSTOM, nullptr, FALSE);
  EXPECT_FALSE(T_TONE_bPlaying());
  EXPECT_EQ(Take(), (std::vector<std::string>{"off"}));
  EXPECT_EQ(g_pending, 0);
}

}  // namespace
