#include "board/host/await_verb.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/host/fb_device.h"
#include "board/host/hostctl.h"
#include "core/store/h_database.h"
#include "core/service/log_me.h"
#include "core/service/log_observer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The texts logged so far, one per line, and where the next "await log" starts to look. The
// history keeps at most HISTORY_LIMIT bytes: when it grows past that, its older half goes and
// the search position moves with it.
constexpr size_t HISTORY_LIMIT = 8u << 20;
constexpr U32 MAX_WAIT_MS = 86400000;
constexpr auto POLL_STEP = std::chrono::milliseconds(10);

struct History {
  std::mutex mutex;
  std::condition_variable changed;
  std::string texts;
  size_t searchFrom = 0;
};

History& s_history() {
  static History* history = new History;  // never destroyed: task threads log until _exit
  return *history;
}

void s_vObserve(const char* text) {
  History& h = s_history();
  {
    std::lock_guard<std::mutex> lock(h.mutex);
    if (h.texts.size() > HISTORY_LIMIT) {
      size_t cut = h.texts.find('\n', h.texts.size() / 2);
      cut = cut == std::string::npos ? h.texts.size() : cut + 1;
      h.texts.erase(0, cut);
      h.searchFrom = h.searchFrom > cut ? h.searchFrom - cut : 0;
    }
    h.texts += text;
    h.texts += '\n';
  }
  h.changed.notify_all();
}

// Decimal digits only, within max.
BOOLEAN s_bNumber(const char* word, U32 max, U32* value) {
  if (word == nullptr || word[0] == '\0' || strlen(word) > 10) return FALSE;
  U64 v = 0;
  for (const char* c = word; *c != '\0'; c++) {
    if (*c < '0' || *c > '9') return FALSE;
    v = v * 10 + static_cast<U64>(*c - '0');
  }
  if (v > max) return FALSE;
  *value = static_cast<U32>(v);
  return TRUE;
}

BOOLEAN s_bTimedOut(const char* what, U32 ms, const std::string& detail) {
  log_me("host control: await %s timed out after %u ms: %.160s", what, ms, detail.c_str());
  return FALSE;
}

BOOLEAN s_bAwaitLog(int argc, char* argv[]) {
  U32 ms = 0;
  if (argc < 4 || !s_bNumber(argv[2], MAX_WAIT_MS, &ms)) {
    log_me("host control: await log needs MS and a text");
    return FALSE;
  }
  std::string text = argv[3];
  for (int i = 4; i < argc; i++) text += std::string(" ") + argv[i];
  History& h = s_history();
  std::unique_lock<std::mutex> lock(h.mutex);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // A text is one line of the history: a match never spans two of them.
    size_t at = h.texts.find(text, h.searchFrom);
    while (at != std::string::npos && h.texts.find('\n', at) < at + text.size()) at = h.texts.find(text, at + 1);
    if (at != std::string::npos) {
      size_t end = h.texts.find('\n', at);
      h.searchFrom = end == std::string::npos ? h.texts.size() : end + 1;
      return TRUE;
    }
    if (h.changed.wait_until(lock, deadline) == std::cv_status::timeout && Clock::now() >= deadline) {
      lock.unlock();
      return s_bTimedOut("log", ms, text);
    }
  }
}

// Polls check every POLL_STEP until it holds or ms pass.
template <typename Check>
BOOLEAN s_bPoll(U32 ms, Check check) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (check()) return TRUE;
    if (Clock::now() >= deadline) return FALSE;
    std::this_thread::sleep_for(POLL_STEP);
  }
}

// An item condition "ID OP VALUE" (argv[0..2]); FALSE when a word is bad.
struct ItemCondition {
  FOURCHARID fcid = 0;
  int op = -1;
  U32 value = 0;
};

BOOLEAN s_bParseCondition(char* argv[], ItemCondition* pCondition) {
  static const char* const ops[] = {"=", "!=", "<", "<=", ">", ">="};
  for (int i = 0; i < 6; i++)
    if (strcmp(argv[1], ops[i]) == 0) pCondition->op = i;
  if (strlen(argv[0]) != 4 || pCondition->op < 0 || !s_bNumber(argv[2], 0xFFFFFFFFu, &pCondition->value)) return FALSE;
  for (int i = 0; i < 4; i++) pCondition->fcid |= static_cast<FOURCHARID>(static_cast<U8>(argv[0][i])) << (8 * i);
  return TRUE;
}

// The item is valid and its low 32 bits compare so.
bool s_bHolds(const ItemCondition& c) {
  DB_DATA_TYPE data;
  data.u64Raw = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetch(c.fcid, &data, &bValid, nullptr) || !bValid) return false;
  const U32 v = data.u32Val;
  switch (c.op) {
    case 0: return v == c.value;
    case 1: return v != c.value;
    case 2: return v < c.value;
    case 3: return v <= c.value;
    case 4: return v > c.value;
    default: return v >= c.value;
  }
}

BOOLEAN s_bAwaitItem(int argc, char* argv[]) {
  U32 ms = 0;
  ItemCondition condition;
  if (argc != 6 || !s_bParseCondition(&argv[2], &condition) || !s_bNumber(argv[5], MAX_WAIT_MS, &ms)) {
    log_me("host control: await item needs ID OP VALUE MS");
    return FALSE;
  }
  if (s_bPoll(ms, [&] { return s_bHolds(condition); })) return TRUE;
  return s_bTimedOut("item", ms, std::string(argv[2]) + " " + argv[3] + " " + argv[4]);
}

// "if item ID OP VALUE LINE...": LINE (the rest of the words, joined by one blank) runs as a
// host-control line when the item condition holds now, and is skipped silently otherwise.
BOOLEAN s_bVerbIf(int argc, char* argv[]) {
  ItemCondition condition;
  if (argc < 6 || strcmp(argv[1], "item") != 0 || !s_bParseCondition(&argv[2], &condition)) {
    log_me("host control: if needs item ID OP VALUE and a line");
    return FALSE;
  }
  if (!s_bHolds(condition)) return FALSE;
  std::string line = argv[5];
  for (int i = 6; i < argc; i++) line += std::string(" ") + argv[i];
  return HOSTCTL_bExecuteLine(line.c_str());
}

BOOLEAN s_bAwaitPixel(int argc, char* argv[]) {
  U32 x = 0, y = 0, ms = 0;
  const char* colour = argc == 6 ? argv[4] : "";
  const BOOLEAN bDifferent = colour[0] == '!';
  if (bDifferent) colour++;
  char* end = nullptr;
  const unsigned long rgb = strncmp(colour, "0x", 2) == 0 && strlen(colour) == 6 ? strtoul(colour + 2, &end, 16) : 0;
  if (argc != 6 || !s_bNumber(argv[2], FB_DEVICE_WIDTH - 1, &x) || !s_bNumber(argv[3], FB_DEVICE_PAGE_LINES - 1, &y) ||
      end == nullptr || *end != '\0' || !s_bNumber(argv[5], MAX_WAIT_MS, &ms)) {
    log_me("host control: await pixel needs X Y [!]0xHHHH MS within the screen");
    return FALSE;
  }
  std::vector<U16> page(static_cast<size_t>(FB_DEVICE_WIDTH) * FB_DEVICE_PAGE_LINES);
  const BOOLEAN met = s_bPoll(ms, [&] {
    if (!FB_DEVICE_bCopyScannedPage(page.data())) return false;
    // Row 0 of the page is the top line; y counts up from the bottom, as the bitmaps do.
    const bool same = page[static_cast<size_t>(FB_DEVICE_PAGE_LINES - 1 - y) * FB_DEVICE_WIDTH + x] == rgb;
    return bDifferent ? !same : same;
  });
  if (met) return TRUE;
  return s_bTimedOut("pixel", ms, std::string(argv[2]) + " " + argv[3] + " " + argv[4]);
}

BOOLEAN s_bVerbAwait(int argc, char* argv[]) {
  if (argc >= 2 && strcmp(argv[1], "log") == 0) return s_bAwaitLog(argc, argv);
  if (argc >= 2 && strcmp(argv[1], "item") == 0) return s_bAwaitItem(argc, argv);
  if (argc >= 2 && strcmp(argv[1], "pixel") == 0) return s_bAwaitPixel(argc, argv);
  log_me("host control: await needs log, item or pixel");
  return FALSE;
}

}  // namespace

void AWAIT_VERB_vStart(void) {
  s_history();
  LOG_vSetObserver(s_vObserve);
  HOSTCTL_vRegisterVerb("await", s_bVerbAwait);
  HOSTCTL_vRegisterVerb("if", s_bVerbIf);
}

void AWAIT_VERB_vReset(void) {
  History& h = s_history();
  std::lock_guard<std::mutex> lock(h.mutex);
  h.texts.clear();
  h.searchFrom = 0;
}
