/*
 * Starts the unit as a child process on a board folder and talks to it through files there:
 * commands go into the FIFO host/ctl, answers come back in host/items.log and in menu dumps. A run
 * gets its script either as a file at the start or in pieces through a callback that sees the
 * output so far. TestMarkWaypoint is a state machine on the same channel, advanced by repeated
 * calls to Next(), each of which looks at the latest answer and gives the next lines. The rest
 * picks logs apart and reads pixels from PNG files and test-drawn frames with the same y-up
 * coordinates.
 */
#include "support/unit_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "gfx/raster/g_box.h"
#include "support/service_fixture.h"

std::string TEST_FreshBoard(const std::string& suffix) {
  const char* base = getenv("TOLVIN_BOARD");
  // The suffix extends the folder's name and is no subfolder: "/tmp/b" with "-nav" gives
  // "/tmp/b-nav".
  const std::string board = std::filesystem::absolute(std::string(base != nullptr ? base : "board") + suffix);
  std::filesystem::remove_all(board);
  std::filesystem::create_directories(board);
  return board;
}

bool TEST_InstallBaseMap(const std::string& board) {
  namespace fs = std::filesystem;
  const fs::path from = fs::path(TEST_UnitBinary()).parent_path() / "generated/basemap";
  const fs::path to = fs::path(board) / "usr/tolvin";
  std::error_code ec;
  // Both files are looked for before anything is created, so a build without the map leaves the
  // board as it was. The error_code overloads turn file system errors into a false result instead
  // of an exception.
  if (!fs::exists(from / "yvbmwd.wex", ec) || !fs::exists(from / "VENDOR/CHARTS/world.nv2", ec)) return false;
  fs::create_directories(to, ec);
  if (ec) return false;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  return !ec;
}

ChildResult TEST_RunUnit(const std::string& board, const std::string& script, const std::vector<std::string>& env,
                         int timeoutMs) {
  const std::string file = board + ".script";
  // The temporary stream is destroyed at the end of this statement, so the script is flushed and
  // closed before the unit starts.
  std::ofstream(file) << script;
  std::vector<std::string> all = {"TOLVIN_BOARD=" + board, "TOLVIN_SCRIPT=" + file};
  all.insert(all.end(), env.begin(), env.end());
  return TEST_RunProgram({TEST_UnitBinary()}, all, timeoutMs);
}

const std::vector<std::string>& TEST_SplashTakesKeys(void) {
  static const std::vector<std::string> texts = {"priority for \"key thread\"",
                                                 "T_VIEW_vReplaceMissingView: update CVEW to 1\r"};
  return texts;
}

const std::string& TEST_SimulatorStartScript(void) {
  // The one start script, scripts/simulator.ctl, as scripts/run uses it.
  static const std::string script = TEST_ReadFile(std::string(TOLVIN_SOURCE_DIR) + "/scripts/simulator.ctl");
  return script;
}

std::string TEST_FailedScriptSteps(const std::string& log) {
  std::string failed;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find("host control: await") == std::string::npos && line.find("host control: item set") == std::string::npos &&
        line.find("host control: if") == std::string::npos)
      continue;
    failed += line + "\n";
  }
  return failed;
}

bool TEST_OnlyRacingViewDraws(const std::string& log) {
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) n++;
    return n;
  };
  // With two view changes in the log, six "invalid view" lines pass and seven fail; with no view
  // change a single one fails.
  return count("invalid view") <= 3 * count("update CVEW to");
}

bool TEST_WriteControl(const std::string& board, const std::string& line) {
  // The unit makes and opens the FIFO once its start script (TOLVIN_SCRIPT) has ended: a write
  // before then finds no FIFO or no reader and is tried again until the reader is there.
  int fd = -1;
  TEST_WaitFor("a reader of the host-control FIFO", [&] {
    fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // A non-blocking open for writing gives ENXIO while nobody reads the FIFO and ENOENT before it
    // exists. Those two are retried for up to 10 s; any other error ends the wait at once and
    // leaves fd negative.
    return fd >= 0 || (errno != ENXIO && errno != ENOENT);
  }, 10000);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

ChildResult TEST_RunUnitDriven(const std::string& board, const std::function<std::string(const std::string&)>& next,
                               const std::vector<std::string>& env, int timeoutMs) {
  std::vector<std::string> all = {"TOLVIN_BOARD=" + board};
  all.insert(all.end(), env.begin(), env.end());
  const std::string fifo = board + "/host/ctl";
  std::string pending;
  // Looked at on every turn of the output collection; no signal is sent (0).
  auto feed = [&](const std::string& out) {
    // pending holds what the FIFO has not taken yet, and next is asked only when it is empty. If
    // 4096 bytes of a 5000-byte piece go in, the remaining 904 are sent on the next turn. Every
    // path returns false, so this callback never ends the run itself.
    if (pending.empty()) pending = next(out);
    if (pending.empty()) return false;
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;  // the reader is not there yet: tried again on the next turn
    const ssize_t n = write(fd, pending.data(), pending.size());
    close(fd);
    if (n > 0) pending.erase(0, static_cast<size_t>(n));
    return false;
  };
  return TEST_RunProgramUntil({TEST_UnitBinary()}, all, feed, 0, timeoutMs);
}

ChildResult TEST_RunUnitAfter(const std::string& board, const std::vector<std::string>& afterTexts,
                              const std::string& script, const std::vector<std::string>& env, int timeoutMs) {
  bool sent = false;
  auto next = [&](const std::string& out) -> std::string {
    // The texts stay in the output once they have appeared, so without this flag the script would
    // be sent again on every later turn.
    if (sent) return "";
    for (const std::string& text : afterTexts) {
      if (out.find(text) == std::string::npos) return "";
    }
    sent = true;
    return script;
  };
  return TEST_RunUnitDriven(board, next, env, timeoutMs);
}

std::string TEST_ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TEST_LastLine(const std::string& text) {
  // For "a\nbc\n\n" the last character that is no line feed is at 3 and the line feed before it at
  // 1, so the result is the two characters from 2, "bc".
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t start = text.rfind('\n', end);
  const size_t from = start == std::string::npos ? 0 : start + 1;
  return text.substr(from, end - from + 1);
}

// Empty fields between two tabs are kept, so positions stay fixed: "a\t\tb" gives three fields. A
// tab at the very end adds none.
std::vector<std::string> TEST_TabFields(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) out.push_back(field);
  return out;
}

COLOR TestPng::at(U32 x, U32 y) const {
  // Rows are stored top first while y counts from the bottom: in an image 600 high, y = 0 is
  // stored row 599. x and y must lie inside the image, as nothing is checked here.
  const U8* p = &px[((height - 1 - y) * width + x) * channels];
  // Keeps the top 5, 6 and 5 bits of red, green and blue: (255, 128, 0) becomes 31, 32 and 0,
  // which is 0xFC00. An alpha byte is ignored.
  return static_cast<COLOR>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
}

U32 TestPng::run(COLOR c, U32 y, U32* pStart) const {
  U32 best = 0, n = 0, start = 0;
  for (U32 x = 0; x < width; x++) {
    n = at(x, y) == c ? n + 1 : 0;
    // Only a longer run replaces the best one, so the leftmost of equal runs wins. A run of 3
    // ending at x = 7 starts at 7 + 1 - 3 = 5. If the colour is absent, both length and start are
    // 0.
    if (n > best) {
      best = n;
      start = x + 1 - n;
    }
  }
  if (pStart != nullptr) *pStart = start;
  return best;
}

TestPng TEST_ReadPng(const std::string& path, bool alpha) {
  TestPng out;
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return out;
  // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  out.channels = alpha ? 4 : 3;
  out.px.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.px.data(), 0, nullptr) == 0) {
    out.px.clear();
    return out;
  }
  // The size is set only after the pixels were read, so a file that fails halfway also leaves
  // width at 0.
  out.width = image.width;
  out.height = image.height;
  return out;
}

// Two 16-bit pixels share one U32, hence half as many words as pixels.
TestFrame::TestFrame(COLOR fill) : store(1024 * 600 / 2, 0) {
  TEST_vBitmapOver(&bmp, &store, 1024, 600);
  POINT origin{0, 0};
  G_BOX_vDrawFilled(&bmp, fill, &origin, 1024, 600);
}

// The copied bitmap still points at the other frame's pixels until pBuffer is set to this frame's
// own store.
TestFrame::TestFrame(const TestFrame& other) : store(other.store), bmp(other.bmp) { bmp.pBuffer = store.data(); }

TestFrame& TestFrame::operator=(const TestFrame& other) {
  store = other.store;
  bmp = other.bmp;
  bmp.pBuffer = store.data();
  return *this;
}

COLOR TestFrame::at(S32 x, S32 y) const { return reinterpret_cast<const COLOR*>(store.data())[(599 - y) * 1024 + x]; }

// Both corners are included: (0, 0) to (9, 9) compares 100 pixels.
U32 TestFrame::differ(const TestFrame& other, S32 x0, S32 y0, S32 x1, S32 y1) const {
  U32 n = 0;
  for (S32 y = y0; y <= y1; y++)
    for (S32 x = x0; x <= x1; x++) n += at(x, y) != other.at(x, y);
  return n;
}

namespace {

long long s_nowMs(void) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TestMarkWaypoint::TestMarkWaypoint(const std::string& board, int timeoutMs)
    : board_(board), dump_(board + "/mark-menu.txt"), timeoutMs_(timeoutMs) {}

// Failure ends in DONE just as success does, so a caller must look at Failure() after Done(). The
// empty string lets Next() return this call directly.
std::string TestMarkWaypoint::Fail(const std::string& why) {
  failure_ = why + (walked_.empty() ? std::string() : "; the menus walked:\n" + walked_);
  step_ = Step::DONE;
  return "";
}

std::string TestMarkWaypoint::Dump() {
  // The old dump is removed before a new one is asked for, so the file's existence means that the
  // unit has answered the latest request.
  unlink(dump_.c_str());
  return "menu dump " + dump_ + "\n";
}

std::string TestMarkWaypoint::Next() {
  const long long now = s_nowMs();
  // The time limit counts from the first call, where ASK sets startMs_, and not from construction.
  if (step_ != Step::ASK && step_ != Step::DONE && now - startMs_ > timeoutMs_)
    return Fail("no waypoint marked within " + std::to_string(timeoutMs_) + " ms");
  switch (step_) {
    case Step::ASK:
      // The log's present length is kept so that answers to earlier questions are not taken for
      // these.
      itemsFrom_ = TEST_ReadFile(board_ + "/host/items.log").size();
      startMs_ = now;
      step_ = Step::ANSWER;
      return "item IPUF ICAC\n";
    case Step::ANSWER: {
      // Both answers after the question: "valid 1 ..." opens the menu, anything else does not.
      const std::string items = TEST_ReadFile(board_ + "/host/items.log");
      if (items.size() <= itemsFrom_) return "";
      std::istringstream in(items.substr(itemsFrom_));
      std::string line;
      int answers = 0;
      bool menu = false;
      while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string ms, id, state, value;
        if (!(l >> ms >> id >> state) || (id != "IPUF" && id != "ICAC")) continue;
        answers++;
        // A line such as "1200 IPUF valid 1" sets menu; one item with value 1 is enough, and later
        // lines cannot clear it.
        menu = menu || (state == "valid" && (l >> value) && value == "1");
      }
      if (answers < 2) return "";
      if (!menu) {
        step_ = Step::DONE;
        return "key tap MARK\n";
      }
      step_ = Step::MENU;
      keyMs_ = now;
      previous_.clear();
      return "key tap MARK\n" + Dump();
    }
    case Step::MENU:
    case Step::CHOSEN: {
      if (access(dump_.c_str(), F_OK) != 0) return "";
      const std::string active = TEST_LastLine(TEST_ReadFile(dump_));
      // A row is noted only when it differs from the last one noted, so repeated dumps do not fill
      // the failure text.
      if (walked_.empty() || TEST_LastLine(walked_) != active) walked_ += active + "\n";
      const std::vector<std::string> f = TEST_TabFields(active);
      const bool mark = f.size() >= 4 && f[0] == "active" && f[1] == "floating" && f[2] == "Mark";
      if (step_ == Step::CHOSEN) {
        // Once RIGHT was sent, the Mark menu no longer being active is taken as the sign that the
        // choice went through.
        if (!mark) {
          step_ = Step::DONE;
          return "";
        }
        // A sideways key the menu did not take (it takes none for a moment after a move):
        // RIGHT again once the menu has shown the same row for 3 s, at most twice more.
        if (now - keyMs_ > 3000 && rights_ < 3) {
          rights_++;
          keyMs_ = now;
          return "key tap RIGHT\n" + Dump();
        }
        return Dump();
      }
      if (!mark) return Dump();  // MARK not handled yet
      if (f[3] == "Waypoint") {
        step_ = Step::CHOSEN;
        rights_ = 1;
        keyMs_ = now;
        return "key tap RIGHT\n" + Dump();
      }
      // "Waypoint" is the menu's first row: UP onto it (DOWN when no row is highlighted), each
      // step once the last one showed, again after 3 s without a change.
      if (active == previous_ && now - keyMs_ < 3000) return Dump();
      // Twelve moves are allowed; needing a thirteenth fails, which keeps a menu without that row
      // from being walked until the time limit.
      if (++moves_ > 12) return Fail("\"Waypoint\" never highlighted in the Mark menu");
      previous_ = active;
      keyMs_ = now;
      return std::string("key tap ") + (f[3] == "-" ? "DOWN" : "UP") + "\n" + Dump();
    }
    case Step::DONE:
      return "";
  }
  return "";
}

std::string TEST_MarkWaypoint(const std::string& board, const std::function<bool(const std::string&)>& send,
                              int timeoutMs) {
  TestMarkWaypoint mark(board, timeoutMs);
  std::string unsent;
  TEST_WaitFor(
      [&] {
        // Next() advances its state when it hands out lines, so it is not asked again until send
        // has taken the last ones.
        if (unsent.empty()) unsent = mark.Next();
        // send takes lines as TEST_WriteControl does: it adds the last line feed itself.
        if (!unsent.empty() && send(unsent.substr(0, unsent.size() - 1))) unsent.clear();
        return mark.Done();
      },
      timeoutMs + 10000);
  if (!mark.Done()) return "no waypoint marked: the unit took no host-control lines";
  return mark.Failure();
}
