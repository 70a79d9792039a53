/*
 * Lets a test drive the remote task and read back what it did to its neighbours.
 * TEST_BTREMOTE_vInstallDoubles puts s_doubles in place of the accessory seams; the entries write
 * into s_t or answer from settings in the same struct. Input goes the other way: vGeneric, vStatus
 * and vButton build a zeroed block, send it to M_BT_REMOTE and have the task handle its mail on
 * the calling thread, so the results are in s_t when they return. Nothing locks s_t, so it has to
 * be read from the thread that drives the task.
 */
#include "support/btremote_doubles.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "accessories/accessories_seams.h"
#include "base/key_types.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_parse.h"

namespace {

// The table's entries are plain function pointers and can capture nothing, so what they record and
// answer has to live at file scope.
TEST_BTREMOTE s_t;
// Owns the slots handed to the task. Each is its own heap block, so its address stays valid when
// the vector grows.
std::vector<std::unique_ptr<TIMER_INFO>> s_timers;
// Slots taken minus slots given back. A freed slot lowers this number but stays in s_timers, so
// the two can differ.
int s_nAllocated = 0;

// A table goes by its first text; a null table or a null first entry is written as a dash.
std::string T(DB_TEXT_TABLE p) { return p != nullptr && p[0] != nullptr ? p[0] : "-"; }
// Unpacks the characters from the lowest byte up, so 0x44434241 gives ABCD. Zero is written as a
// dash.
std::string Id(FOURCHARID f) {
  char a[5] = {static_cast<char>(f), static_cast<char>(f >> 8), static_cast<char>(f >> 16), static_cast<char>(f >> 24), 0};
  return f == 0 ? "-" : a;
}
void Call(const std::string& s) { s_t.calls.push_back(s); }

// The fields a test looks at are copied out first, because the block is freed here on behalf of
// the receiver that would have owned it. Posts with another command keep just mbox and cmd, the
// rest stays zero. Nothing is queued.
ERC Send(MBOX mbox, void* message, PRIORITY, SEMA) {
  TEST_BT_POST p{};
  p.mbox = mbox;
  const auto* h = static_cast<const GENERIC_MESSAGE*>(message);
  p.cmd = h->Cmd;
  if (h->Cmd == CMD_ID_KEY_CHANGE) {
    const auto* k = static_cast<const MSG_KEY_CHANGE*>(message);
    p.key = k->key;
    p.state = k->state;
    p.cursor = k->cursor;
  } else if (h->Cmd == CMD_ID_BLUETOOTH_REMOTE_TX) {
    const auto* g = static_cast<const MSG_BLUETOOTH_REMOTE_GENERIC*>(message);
    p.type = g->eMsgtype;
    p.value = g->u8Value;
  }
  s_t.posts.push_back(p);
  H_MEMORY_vFree(message);
  return 0;
}

// Keeps one formatted line per call; vsnprintf cuts it after 255 characters.
void Log(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  s_t.logs.push_back(text);
}

// Entries match ACCESSORIES_SEAMS by position alone, so a member added or moved there needs the
// same change here. The clock entry widens now to 64 bits before multiplying, so large values do
// not wrap; the default 1000 gives 1000000. The two radar code checks refuse 0 first, otherwise an
// unset pulseCode or chirpCode would match it.
const ACCESSORIES_SEAMS s_doubles = {
    Send,
    [](SEMA s) -> ERC {
      Call("Signal " + std::to_string(s));
      return 0;
    },
    []() -> TIMER_INFO* {
      // With failTimers set the task gets null, and neither the list nor the count changes.
      if (s_t.failTimers) return nullptr;
      s_timers.push_back(std::make_unique<TIMER_INFO>());
      s_nAllocated++;
      return s_timers.back().get();
    },
    [](TIMER_INFO* slot, U32 start, U32 recur, SEMA sema) -> TIMER_INFO* {
      s_t.timerStarts.push_back({sema, start, recur});
      return slot;
    },
    [](TIMER_INFO*) -> ERC { return 0; },
    [](TIMER_INFO*) -> ERC {
      // The slot is not destroyed here, so a pointer the task still holds stays valid until the
      // next install or remove.
      s_nAllocated--;
      return 0;
    },
    []() -> U64 { return static_cast<U64>(s_t.now) * 1000u; },
    Log,
    [](const char*, int, const char* description) { s_t.fatal = description; },
    [](BOOLEAN, BOOLEAN) {},  // the reset of a fatal error: none here
    []() -> BOOLEAN { return s_t.unicode; },
    [](DB_TEXT_TABLE p, LAYER_ID v, BOOLEAN d, BOOLEAN l, DB_TEXT_TABLE loc) {
      s_t.activations.emplace_back(p, loc);
      Call("Activate " + T(p) + " view=" + std::to_string(v) + " display=" + std::to_string(d) +
           " loop=" + std::to_string(l) + " in=" + T(loc));
    },
    [](DB_TEXT_TABLE p) -> BOOLEAN {
      Call("UnregisterSingle " + T(p));
      return TRUE;
    },
    []() { Call("RemoveSingle"); },
    [](DB_TEXT_TABLE p, char* pc) -> U32 {
      Call("GetSelection " + T(p));
      if (pc != nullptr) {
        // The caller's buffer must hold 80 bytes: it is zeroed whole and at most 79 characters are
        // copied, so the text stays terminated.
        memset(pc, 0, 80);
        memcpy(pc, s_t.selectionText.data(), std::min<size_t>(s_t.selectionText.size(), 79));
      }
      return s_t.selection;
    },
    []() { Call("RemoveMenus"); },
    [](DB_TEXT_TABLE p, FOURCHARID f, U32 n, const DB_TEXT_TABLE* texts, const U32* values, BOOLEAN d,
       BOOLEAN l) -> BOOLEAN {
      std::string s = "Selector " + T(p) + " " + Id(f) + " display=" + std::to_string(d) + " loop=" + std::to_string(l);
      // Both arrays must hold n entries. Choices Off and On with values 0 and 1 add Off=0 On=1 to
      // the line.
      for (U32 i = 0; i < n; i++) s += " " + T(texts[i]) + "=" + std::to_string(values[i]);
      Call(s);
      return TRUE;
    },
    [](DB_TEXT_TABLE p, FOURCHARID f, const MENU_LIMITS* lim, DB_TEXT_TABLE, DB_TEXT_TABLE, DB_TEXT_TABLE, BOOLEAN d,
       BOOLEAN l) -> BOOLEAN {
      char b[64];
      // %g drops trailing zeros, so limits 0.5 and 10 with an increment of 0.5 read 0.5-10/0.5.
      snprintf(b, sizeof(b), " %g-%g/%g", lim->fMinimum, lim->fMaximum, lim->fIncrement);
      Call("Slider " + T(p) + " " + Id(f) + b + " display=" + std::to_string(d) + " loop=" + std::to_string(l));
      return TRUE;
    },
    [](DB_TEXT_TABLE p, const ICON*, FOURCHARID f, const MENU_LIMITS* lim, const MENU_STEP_LEVELS* lev, DB_TEXT_TABLE,
       DB_TEXT_TABLE, DB_TEXT_TABLE, BOOLEAN d, BOOLEAN l) -> BOOLEAN {
      char b[96];
      snprintf(b, sizeof(b), " %g-%g/%g steps %g,%g", lim->fMinimum, lim->fMaximum, lim->fIncrement, lev->fStep1,
               lev->fStep2);
      Call("VarSlider " + T(p) + " " + Id(f) + b + " display=" + std::to_string(d) + " loop=" + std::to_string(l));
      return TRUE;
    },
    [](DB_TEXT_TABLE p, DB_TEXT_TABLE tab, MENU_PRIORITY prio, const DB_TEXT_TABLE*, const DB_TEXT_TABLE*,
       const ICON* const*, U32, MENU_USER_LEVEL) -> BOOLEAN {
      Call("MainSubMenu " + T(p) + " in=" + T(tab) + " prio=" + std::to_string(prio));
      return TRUE;
    },
    [](DB_TEXT_TABLE p, DB_TEXT_TABLE sub, const ICON*, MENU_PRIORITY prio, const DB_TEXT_TABLE*, const DB_TEXT_TABLE*,
       const ICON* const*, U32, MENU_USER_LEVEL) -> BOOLEAN {
      Call("SubMenu " + T(p) + " in=" + T(sub) + " prio=" + std::to_string(prio));
      return TRUE;
    },
    [](DB_TEXT_TABLE p, DB_TEXT_TABLE sub, const ICON*, MENU_PRIORITY prio, U32 ctx, GET_CHECK_FUNC, SET_CHECK_FUNC,
       MENU_USER_LEVEL) -> BOOLEAN {
      Call("CheckBox " + T(p) + " in=" + T(sub) + " prio=" + std::to_string(prio) + " ctx=" + std::to_string(ctx));
      return TRUE;
    },
    [](DB_TEXT_TABLE p, DB_TEXT_TABLE sub, const ICON*, MENU_PRIORITY prio, MENU_FUNCTION, BOOLEAN,
       MENU_USER_LEVEL) -> BOOLEAN {
      Call("Action " + T(p) + " in=" + T(sub) + " prio=" + std::to_string(prio));
      return TRUE;
    },
    [](DB_TEXT_TABLE p, DB_TEXT_TABLE tab) -> BOOLEAN {
      Call("UnregisterMain " + T(p) + " in=" + T(tab));
      return TRUE;
    },
    [](DB_TEXT_TABLE sub, DB_TEXT_TABLE p) -> BOOLEAN {
      // This seam gets the parent first and the item second, the reverse of the one above; the
      // line still names the item first, so both read alike.
      Call("UnregisterSub " + T(p) + " in=" + T(sub));
      return TRUE;
    },
    [](DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID where, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
       DB_TEXT_TABLE) -> BOOLEAN {
      Call("RegisterLayer " + std::to_string(layer) + " where=" + std::to_string(where));
      return TRUE;
    },
    [](LAYER_ID layer) -> BOOLEAN {
      Call("UnRegisterLayer " + std::to_string(layer));
      return TRUE;
    },
    []() -> SPLIT_WINDOW_TYPE { return s_t.split; },
    [](MBOX m, U32 keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) -> BOOLEAN {
      char b[48];
      // The key mask is written in hexadecimal: bits 3 and 4 together read 0x18.
      snprintf(b, sizeof(b), "RegisterKeys %d 0x%X", static_cast<int>(m), keys);
      Call(b);
      return TRUE;
    },
    [](MBOX m, U32 keys) -> BOOLEAN {
      char b[48];
      snprintf(b, sizeof(b), "UnregisterKeys %d 0x%X", static_cast<int>(m), keys);
      Call(b);
      return TRUE;
    },
    []() { Call("ToggleRecording"); },
    []() { Call("HandleMark"); },
    []() -> BOOLEAN {
      Call("InitCircle");
      return s_t.circleOk;
    },
    []() -> BOOLEAN { return s_t.composite; },
    []() { Call("Deploy"); },
    []() { Call("Retract"); },
    []() { Call("RadarStop"); },
    []() { Call("RadarStart"); },
    []() { Call("RadarTimed"); },
    [](U32 code) -> BOOLEAN { return code != 0 && code == s_t.pulseCode; },
    [](U32 code) -> BOOLEAN { return code != 0 && code == s_t.chirpCode; },
    []() -> BOOLEAN { return s_t.shoalcraft; },
    []() -> BOOLEAN { return s_t.ravick; },
    []() { Call("Declutter"); },
    // the on-screen motor remote's calls: the real ones
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    // the trolling-motor link's calls: the real ones
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

TEST_BTREMOTE& TEST_BTREMOTE_State(void) { return s_t; }

// Resets the settings as well as the records, so a test changes now, unicode and the like after
// this call. Slots from an earlier install are destroyed, so the task must no longer hold any.
void TEST_BTREMOTE_vInstallDoubles(void) {
  s_t = TEST_BTREMOTE{};
  s_timers.clear();
  s_nAllocated = 0;
  ACCESSORIES_vSetSeams(&s_doubles);
}

// The seams go out before the slots are destroyed. s_t is left alone, so its records can still be
// read afterwards.
void TEST_BTREMOTE_vRemoveDoubles(void) {
  ACCESSORIES_vSetSeams(nullptr);
  s_timers.clear();
}

// Meant for use between the steps of one test: the settings, fatal and the timer count keep their
// values.
void TEST_BTREMOTE_vClear(void) {
  s_t.calls.clear();
  s_t.posts.clear();
  s_t.timerStarts.clear();
  s_t.logs.clear();
  s_t.activations.clear();
}

// rfind at position 0 matches only the start of a line, so SubMenu does not count MainSubMenu
// lines. Longer numbers do match: Signal 1 also counts Signal 12.
int TEST_BTREMOTE_nCount(const std::string& prefix) {
  int n = 0;
  for (const std::string& s : s_t.calls) n += s.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

bool TEST_BTREMOTE_bCalled(const std::string& prefix) { return TEST_BTREMOTE_nCount(prefix) > 0; }

int TEST_BTREMOTE_nTimersAllocated(void) { return s_nAllocated; }

void TEST_BTREMOTE_vDrain(void) {
  while (void* m = L_MBOX_Receive(M_BT_REMOTE)) T_BTREMOTE_vHandleMessage(m);
}

namespace {
// Sends through the mailbox service and not through the Send double, which would record and free
// the block before the task saw it.
void s_vPostAndDrain(void* m) {
  L_MBOX_Send(M_BT_REMOTE, m, NORMAL_PRIORITY, 0);
  TEST_BTREMOTE_vDrain();
}
}  // namespace

void TEST_BTREMOTE_vGeneric(U32 u32Type, U8 u8Value) {
  auto* m = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(H_MEMORY_pvCalloc(1, sizeof(MSG_BLUETOOTH_REMOTE_GENERIC)));
  m->header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
  m->eMsgtype = static_cast<REMOTE_MSG_TYPE>(u32Type);
  m->u8Value = u8Value;
  s_vPostAndDrain(m);
}

void TEST_BTREMOTE_vStatus(const char* pcText, S32 s32Type) {
  auto* m = static_cast<MSG_BLUETOOTH_REMOTE_STATUS*>(H_MEMORY_pvCalloc(1, sizeof(MSG_BLUETOOTH_REMOTE_STATUS)));
  m->header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
  m->eMsgtype = BLUETOOTH_TYPE_STATUS;
  m->eStatusType = s32Type;
  // The block came zeroed, so a shorter text is followed by zeros. Eight characters are copied
  // without a terminator.
  memcpy(m->au8Status, pcText, std::min<size_t>(strlen(pcText), 8));
  s_vPostAndDrain(m);
}

// Neither key nor state is checked here, so a test can also send values outside their usual range.
void TEST_BTREMOTE_vButton(S32 s32Key, S32 s32State, U32 u32Ms) {
  auto* m = static_cast<MSG_BLUETOOTH_REMOTE_BUTTON*>(H_MEMORY_pvCalloc(1, sizeof(MSG_BLUETOOTH_REMOTE_BUTTON)));
  m->header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
  m->eMsgtype = BLUETOOTH_TYPE_BUTTON;
  m->eRemoteKey = s32Key;
  m->eRemoteKeyState = s32State;
  m->u32Timestamp = u32Ms;
  s_vPostAndDrain(m);
}
