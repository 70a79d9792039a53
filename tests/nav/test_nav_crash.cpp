// Kills at any moment: a child loads the store, makes random changes and acknowledges each once
// its call returned; the parent kills it after 0-50 ms (a quarter of the rounds first stop the
// writer after a write, fsync or rename) and loads the folder again: every acknowledged change is
// there, at most the one in flight besides, and every file is whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <random>
#include <sstream>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "core/store/h_database.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_mark.h"
#include "nav/task/t_nav_mob.h"
#include "nav/task/t_nav_route.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "support/child_process.h"
#include "support/gmsg_testing.h"
#include "support/nav_doubles.h"
#include "support/nav_tick.h"
#include "support/navgen.h"

namespace {

using navgen::Bytes;

std::string s_hex(const Bytes& b) {
  std::string out;
  char two[3];
  for (U8 v : b) {
    std::snprintf(two, sizeof two, "%02x", v);
    out += two;
  }
  return out;
}

Bytes s_unhex(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<U8>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return out;
}

struct Pt {
  S32 x, y;
  bool gap;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y && gap == o.gap; }
};

// What the flash holds, as the store loads it.
struct State {
  std::map<U16, Bytes> wpts, routes, tracks;  // index -> record bytes (track: header)
  std::vector<Pt> journal;
  bool operator==(const State& o) const {
    return wpts == o.wpts && routes == o.routes && tracks == o.tracks && journal == o.journal;
  }
};

TRACK s_current;

std::vector<Pt> s_points(TRACK* t) {
  std::vector<Pt> out;
  U16 it = 0;
  POINT p = {};
  U16 depth = 0;
  for (TRACKPOINT_TYPE type; (type = U_NAV_eScanTrack(t, &it, &p, &depth)) != TRACKPOINT_INVALID;) {
    out.push_back(Pt{p.x, p.y, type == TRACKPOINT_GAP});
  }
  return out;
}

// Starts the store as the unit does and reads back what it holds (the waypoints; the group
// tree's slots are the start's to place: it links every waypoint that no group reaches).
State s_load(void) {
  T_NAV_vInitTracksWaypointsRoutes();
  std::memset(&s_current, 0, sizeof s_current);
  T_NAV_NVRAM_vScanCurrentTrack(&s_current);
  State s;
  for (U16 i = 0; i < 3000; i++) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(i);
    if (w->u8Status == NAV_KIND_FREE || NAV_bIsGroupKind(w->u8Status)) continue;
    Bytes b(28);
    NAV_vWaypointToBytes(w, b.data());
    s.wpts[i] = b;
  }
  for (U16 i = 0; i < 50; i++) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    if (r->nCount != 0 || r->u32DateTime != 0) {
      Bytes b(128);
      NAV_vRouteToBytes(r, b.data());
      s.routes[i] = b;
    }
    const TRACK_HEADER* h = T_NAV_pGetTrackHeader(i);
    if (h->u16Count != 0) {
      Bytes b(60);
      NAV_vTrackHeaderToBytes(h, b.data());
      s.tracks[i] = b;
    }
  }
  s.journal = s_points(&s_current);
  return s;
}

// Every record file whole, with a valid header, before the store looks at the folder.
void s_checkFiles(int round) {
  const std::pair<const char*, size_t> folders[] = {{"wpts", 36}, {"routes", 136}, {"tracks", 131080}, {"rovelos", 3080}};
  for (auto [folder, size] : folders) {
    for (const auto& e : std::filesystem::directory_iterator(NAV_DOUBLES_Root() + "/" + folder)) {
      const std::string name = e.path().filename();
      if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") continue;  // an unfinished save
      const Bytes b = navgen::ReadFile(e.path());
      ASSERT_EQ(b.size(), size) << "round " << round << " " << e.path();
      EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{0x10, 0x42, 0x02, 0x00})) << e.path();
      EXPECT_EQ(std::to_string(b[6] | (b[7] << 8)), name) << e.path();
    }
  }
}

// Rounds of a kill test: NAV_CRASH_ROUNDS asks for more when a run is to prove a mend.
int s_rounds(int normal) {
  const char* env = std::getenv("NAV_CRASH_ROUNDS");
  return env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : normal;
}

int s_pipe = -1;
int s_stopAt = -1;  // the step event at which the writer stops
int s_steps = 0;

void s_say(const std::string& line) {
  std::string text = line + "\n";
  if (::write(s_pipe, text.data(), text.size()) < 0) _exit(9);
}

WAYPOINT s_randomWaypoint(std::mt19937& rng) {
  WAYPOINT w = {};
  w.u8Status = rng() % 4 == 0 ? NAV_KIND_MOB : NAV_KIND_SAVED;
  w.bWpNotShared = rng() % 2;
  w.u8Icon = static_cast<U8>(rng() % 83);
  w.u16Depth = static_cast<U16>(rng());
  w.u32DateTime = 1 + rng() % 1000000;
  w.pt = {static_cast<S32>(rng() % 2000000) - 1000000, static_cast<S32>(rng() % 2000000) - 1000000};
  std::snprintf(w.sName, sizeof w.sName, "N%u", static_cast<unsigned>(rng() % 100000));
  return w;
}

// The points a save of route `slot` as r takes away and that nothing holds after it (no route, no
// group, also through a route it links): the store deletes them with the save. " gone A,B", or
// nothing. The walks look at the routes as the save leaves them (r in place, in memory only).
std::string s_pointsGone(U16 slot, const ROUTE& r) {
  ROUTE* live = T_NAV_pGetRoute(slot);
  const ROUTE old = *live;
  *live = r;
  std::string gone;
  std::set<U16> listed;
  for (U32 p = 0; p < std::min<U32>(old.nCount, 50); p++) {
    const U16 w = old.anWaypoint[p];
    if (w >= 3000 || listed.count(w) != 0) continue;
    const U8 kind = T_NAV_pGetWaypoint(w)->u8Status;
    if (kind != NAV_KIND_SAVED && kind != NAV_KIND_MOB) continue;
    bool held = false;
    for (U32 i = 0; i < 50 && !held; i++) {
      const ROUTE* any = T_NAV_pGetRoute(i);
      if (any->nCount == 0 && any->u32DateTime == 0) continue;
      const U32 n = std::min<U32>(any->nCount, 50);
      held = std::find(any->anWaypoint, any->anWaypoint + n, w) != any->anWaypoint + n;
    }
    if (held || T_NAV_GROUP_DATA_bIsInAnyGroup(w)) continue;
    listed.insert(w);
    gone += (gone.empty() ? " gone " : ",") + std::to_string(w);
  }
  *live = old;
  return gone;
}

[[noreturn]] void s_child(unsigned seed, bool stop) {
  std::mt19937 rng(seed);
  if (stop) {
    s_stopAt = static_cast<int>(rng() % 12);
    const T_NAV_NVRAM_STEP_FN step = [](T_NAV_NVRAM_STEP, const char*) {
      if (s_steps++ == s_stopAt) {
        s_say("S");
        for (;;) ::pause();
      }
    };
    T_NAV_NVRAM_vSetStepObserver(step);
  }
  T_NAV_vInitTracksWaypointsRoutes();
  std::memset(&s_current, 0, sizeof s_current);
  T_NAV_NVRAM_vScanCurrentTrack(&s_current);
  s_say("R");
  static TRACK saved;
  for (int op = 0;; op++) {
    std::vector<U16> used;  // the waypoints (not the group tree's slots)
    for (U16 i = 0; i < 3000; i++) {
      const U8 kind = T_NAV_pGetWaypoint(i)->u8Status;
      if (kind != NAV_KIND_FREE && !NAV_bIsGroupKind(kind)) used.push_back(i);
    }
    const unsigned pick = rng() % 100;
    if (pick < 25 || used.empty()) {
      if (used.size() >= 80) continue;
      WAYPOINT w = s_randomWaypoint(rng);
      Bytes b(28);
      NAV_vWaypointToBytes(&w, b.data());
      s_say("B wadd " + s_hex(b));
      s_say("A " + std::to_string(T_NAV_u16WaypointAdd(&w, FALSE, FALSE)));
    } else if (pick < 40) {
      const U16 slot = used[rng() % used.size()];
      WAYPOINT w = s_randomWaypoint(rng);
      w.bWpNotShared = T_NAV_pGetWaypoint(slot)->bWpNotShared;
      Bytes b(28);
      NAV_vWaypointToBytes(&w, b.data());
      s_say("B wset " + std::to_string(slot) + " " + s_hex(b));
      T_NAV_vSaveWaypoint(slot, &w, FALSE, FALSE);
      s_say("A");
    } else if (pick < 50) {
      const U16 slot = used[rng() % used.size()];
      s_say("B wdel " + std::to_string(slot));
      T_NAV_bDeleteWaypoint(slot, FALSE);
      s_say("A");
    } else if (pick < 62) {
      ROUTE r = {};
      r.nCount = 1 + rng() % 5;
      r.bRtNotShared = rng() % 2;
      r.u32DateTime = 1 + rng() % 1000;
      std::snprintf(r.sName, sizeof r.sName, "ROUTE%u", static_cast<unsigned>(rng() % 1000));
      for (U32 i = 0; i < r.nCount; i++) r.anWaypoint[i] = used[rng() % used.size()];
      Bytes b(128);
      NAV_vRouteToBytes(&r, b.data());
      const bool add = rng() % 2;
      const U16 slot = static_cast<U16>(rng() % 50);
      s_say(add ? "B radd " + s_hex(b) : "B rsave " + std::to_string(slot) + " " + s_hex(b) + s_pointsGone(slot, r));
      if (add) {
        s_say("A " + std::to_string(T_NAV_nAddRoute(&r)));
      } else {
        T_NAV_bSaveRoute(slot, &r, FALSE);
        s_say("A");
      }
    } else if (pick < 70) {
      U32 tracks = 0;
      for (U32 i = 0; i < 50; i++) tracks += T_NAV_pGetTrackHeader(i)->u16Count != 0 ? 1 : 0;
      if (tracks < 4 || rng() % 3 == 0) {
        std::memset(&saved, 0, sizeof saved);
        const int n = 2 + static_cast<int>(rng() % 20);
        for (int i = 0; i < n; i++) U_NAV_vAddTrackPoint(&saved, POINT{i * 10, i * 7}, static_cast<U16>(i), FALSE);
        const std::string name = "T" + std::to_string(rng() % 1000);
        s_say("B tadd " + name);
        s_say("A " + std::to_string(T_NAV_nAddTrack(&saved, 1 + rng() % 1000, name.c_str(), FALSE)));
      } else {
        const U32 track = rng() % 50;
        s_say("B tdel " + std::to_string(track));
        T_NAV_vDeleteTrack(track, FALSE);
        s_say("A");
      }
    } else {
      const POINT last = s_current.sHeader.u16Count ? s_current.sHeader.ptLast : POINT{0, 0};
      const POINT p = {last.x + static_cast<S32>(rng() % 2001) - 1000, last.y + static_cast<S32>(rng() % 2001) - 1000};
      const bool gap = rng() % 6 == 0;
      s_say("B cur " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + (gap ? "1" : "0"));
      NAV_TICK_vAddPoint(&s_current, p, static_cast<U16>(op), gap);
      s_say("A");
    }
  }
}

struct Op {
  std::string kind;
  std::vector<std::string> args;
  std::string result;
  bool acked = false;
};

std::vector<Op> s_parse(const std::string& text, bool* pbStopped) {
  std::vector<Op> ops;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "S") *pbStopped = true;
    if (tag == "B") {
      Op op;
      words >> op.kind;
      for (std::string w; words >> w;) op.args.push_back(w);
      ops.push_back(op);
    } else if (tag == "A" && !ops.empty()) {
      ops.back().acked = true;
      words >> ops.back().result;
    }
  }
  return ops;
}

// What the next start leaves of the routes: a route naming a slot that holds no waypoint is
// deleted (only stored waypoints are route points).
void s_vSweepRoutes(State& s) {
  for (auto it = s.routes.begin(); it != s.routes.end();) {
    const Bytes& b = it->second;
    const U32 count = (b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24) & 0x3FFFFFFFu;
    bool named = count <= 50;
    for (U32 p = 0; named && p < count; p++) named = s.wpts.count(static_cast<U16>(b[28 + 2 * p] | b[29 + 2 * p] << 8)) != 0;
    it = named ? std::next(it) : s.routes.erase(it);
  }
}

// The state after one more operation (for adds: at the given slot).
void s_apply(State& s, const Op& op, int slot) {
  if (op.kind == "wadd") s.wpts[static_cast<U16>(slot)] = s_unhex(op.args[0]);
  if (op.kind == "wset") {
    Bytes b = s_unhex(op.args[1]);
    if ((b[0] & 0x3F) != NAV_KIND_MOB) b[0] = static_cast<U8>((b[0] & 0xC0) | NAV_KIND_SAVED);
    s.wpts[static_cast<U16>(std::stoi(op.args[0]))] = b;
  }
  if (op.kind == "wdel") s.wpts.erase(static_cast<U16>(std::stoi(op.args[0])));
  if (op.kind == "radd") s.routes[static_cast<U16>(slot)] = s_unhex(op.args[0]);
  if (op.kind == "rsave") {
    s.routes[static_cast<U16>(std::stoi(op.args[0]))] = s_unhex(op.args[1]);
    // The points the save took away that nothing else held go with it.
    if (op.args.size() == 4 && op.args[2] == "gone") {
      std::istringstream list(op.args[3]);
      for (std::string w; std::getline(list, w, ',');) s.wpts.erase(static_cast<U16>(std::stoi(w)));
    }
  }
  if (op.kind == "tdel") s.tracks.erase(static_cast<U16>(std::stoi(op.args[0])));
}

// NAV_CRASH_SEED repeats a run's choices (the moments of the kills still vary).
TEST(NavCrash, EveryAcknowledgedChangeSurvivesAKill) {
  unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  if (const char* env = std::getenv("NAV_CRASH_SEED")) seed = static_cast<unsigned>(std::stoul(env));
  std::printf("seed %u\n", seed);
  NAV_DOUBLES_vFreshStore(3);
  State model = s_load();
  size_t segment = 0;  // points in the journal file since it was last started afresh
  std::mt19937 rng(seed);
  int stoppedRounds = 0, armedRounds = 0, acknowledged = 0;
  for (int round = 0; round < s_rounds(200); round++) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const bool stop = rng() % 4 == 0;
    armedRounds += stop ? 1 : 0;
    const unsigned childSeed = static_cast<unsigned>(rng());
    const int delayMs = static_cast<int>(rng() % 51);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      s_pipe = fds[1];
      s_child(childSeed, stop);
    }
    ::close(fds[1]);
    // Once the child has loaded the store (or at the latest after 20 s), the kill comes after the
    // round's delay: the moment of the kill is what the rounds vary.
    std::string text;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (text.find("R\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd pfd = {fds[0], POLLIN, 0};
      if (::poll(&pfd, 1, 100) <= 0) continue;
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    bool stopped = false;
    std::vector<Op> ops = s_parse(text, &stopped);
    stoppedRounds += stopped ? 1 : 0;
    for (const Op& op : ops) acknowledged += op.acked ? 1 : 0;

    // What must be there: the state before, the acknowledged operations, maybe one more.
    State expected = model;
    size_t expectedSegment = segment;
    const Op* inFlight = nullptr;
    std::vector<Pt> extraPoint;
    for (const Op& op : ops) {
      if (!op.acked) {
        inFlight = &op;
        break;
      }
      const int slot = op.result.empty() ? -1 : std::stoi(op.result);
      if (op.kind == "cur") {
        const bool gap = op.args[2] == "1" && !expected.journal.empty();
        expected.journal.push_back(Pt{std::stoi(op.args[0]), std::stoi(op.args[1]), gap});
        expectedSegment++;
      } else if (op.kind == "tadd") {
        // Taken in order with the deletes: a track added and then deleted in the same round is
        // gone, and its slot may be taken again. The header bytes come from the load below.
        if (slot != 0xFFFF) expected.tracks[static_cast<U16>(slot)] = Bytes();
      } else {
        if ((op.kind == "wadd" || op.kind == "radd") && slot == 0xFFFF) continue;
        s_apply(expected, op, slot);
      }
    }
    s_checkFiles(round);
    State loaded = s_load();
    // A journal file holding one point only (its base record) gives no point.
    std::vector<Pt> journalA = expected.journal, journalB = expected.journal;
    if (expectedSegment == 1) journalA.pop_back();
    if (inFlight != nullptr && inFlight->kind == "cur") {
      const bool gap = inFlight->args[2] == "1" && !journalB.empty();
      journalB.push_back(Pt{std::stoi(inFlight->args[0]), std::stoi(inFlight->args[1]), gap});
    }
    const bool journalOk = loaded.journal == journalA || (inFlight != nullptr && loaded.journal == journalB);
    EXPECT_TRUE(journalOk) << "round " << round << ": journal " << loaded.journal.size() << " points, expected "
                           << journalA.size();
    const State acked = expected;  // the routes as saved, before the start looks at their points
    s_vSweepRoutes(expected);
    // Saved tracks: acknowledged adds are compared by their slots being used.
    for (auto& [index, header] : expected.tracks) {
      if (header.empty() && loaded.tracks.count(index)) header = loaded.tracks[index];
    }
    // Records: equal, or differing only by the operation in flight.
    std::vector<std::string> differences;
    auto compare = [&](const char* what, const std::map<U16, Bytes>& a, const std::map<U16, Bytes>& b) {
      std::map<U16, bool> keys;
      for (auto& [k, v] : a) keys[k] = true;
      for (auto& [k, v] : b) keys[k] = true;
      for (auto& [k, v] : keys) {
        auto ia = a.find(k), ib = b.find(k);
        if (ia == a.end() || ib == b.end() || ia->second != ib->second) differences.push_back(std::string(what) + " " + std::to_string(k));
      }
    };
    compare("wpt", expected.wpts, loaded.wpts);
    compare("route", expected.routes, loaded.routes);
    compare("track", expected.tracks, loaded.tracks);
    if (!differences.empty()) {
      ASSERT_NE(inFlight, nullptr) << "round " << round << ": " << differences[0] << " lost with nothing in flight";
      if (inFlight->kind == "tadd") {
        ASSERT_EQ(differences.size(), 1u) << "round " << round << ": " << differences[0] << ", " << differences[1];
        const int index = std::stoi(differences[0].substr(differences[0].find(' ') + 1));
        EXPECT_EQ(differences[0].rfind("track ", 0), 0u) << "round " << round;
        EXPECT_EQ(expected.tracks.count(static_cast<U16>(index)), 0u) << "round " << round;
      } else {
        // The whole state with the operation in flight: an add at the differing slot of its kind;
        // a waypoint deleted or added takes or gives back the routes naming its slot.
        int index = -1;
        const std::string kind = inFlight->kind == "wadd" ? "wpt " : "route ";
        for (const std::string& d : differences)
          if (d.rfind(kind, 0) == 0) index = std::stoi(d.substr(kind.size()));
        State withOp = acked;
        withOp.tracks = expected.tracks;  // the added tracks' headers as loaded
        s_apply(withOp, *inFlight, index);
        s_vSweepRoutes(withOp);
        EXPECT_TRUE(withOp.wpts == loaded.wpts && withOp.routes == loaded.routes && withOp.tracks == loaded.tracks)
            << "round " << round << ": " << differences[0] << " is not the operation in flight (" << inFlight->kind << ")";
      }
    }
    for (const char* folder : {"wpts", "routes", "tracks", "rovelos"}) {
      for (const auto& e : std::filesystem::directory_iterator(NAV_DOUBLES_Root() + "/" + folder)) {
        EXPECT_NE(e.path().extension(), ".tmp") << "round " << round;
      }
    }
    if (HasFatalFailure() || HasFailure()) {
      std::printf("failed in round %d (seed %u)\n", round, seed);
      return;
    }
    model = loaded;
    segment = loaded.journal.empty() ? 0 : 2;
  }
  std::printf("acknowledged operations: %d, rounds with a writer to stop: %d, stopped before the kill: %d\n",
              acknowledged, armedRounds, stoppedRounds);
  // The rounds did change the store, and writers were stopped at their steps (how many depends
  // on the machine's speed, so only that it happened at all is required).
  EXPECT_GT(acknowledged, 40);
  EXPECT_GT(armedRounds, 20);
  EXPECT_GE(stoppedRounds, 1);
}

// ---------------------------------------------------------------- groups and links
// The child adds linked waypoints, groups, links and unlinks on the real tree and says each
// acknowledged result; the parent kills it and checks that every acknowledged group and link,
// and every waypoint such a link holds, is reached from the root after the next start.
// exitAt >= 0: the child ends itself at that write step (after at most 300 operations), which
// repeats a kill at an exact moment whatever the machine's load.
[[noreturn]] void s_groupChild(unsigned seed, bool stop, int exitAt = -1) {
  std::mt19937 rng(seed);
  if (exitAt >= 0) {
    s_stopAt = exitAt;
    const T_NAV_NVRAM_STEP_FN step = [](T_NAV_NVRAM_STEP, const char*) {
      if (s_steps++ == s_stopAt) _exit(0);
    };
    T_NAV_NVRAM_vSetStepObserver(step);
  } else if (stop) {
    s_stopAt = static_cast<int>(rng() % 12);
    const T_NAV_NVRAM_STEP_FN step = [](T_NAV_NVRAM_STEP, const char*) {
      if (s_steps++ == s_stopAt) {
        s_say("S");
        for (;;) ::pause();
      }
    };
    T_NAV_NVRAM_vSetStepObserver(step);
  }
  T_NAV_vInitTracksWaypointsRoutes();
  s_say("R");
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  for (int op = 0;; op++) {
    if (exitAt >= 0 && op >= 300) _exit(0);
    std::vector<U16> groups = {root}, wpts;
    for (U16 i = 0; i < 3000; i++) {
      const WAYPOINT* w = T_NAV_TWR_pBank0() + i;
      if (w->u8Status == NAV_KIND_GROUP_HEADER && static_cast<U16>(0xC000 + i) != root) groups.push_back(static_cast<U16>(0xC000 + i));
      if (w->u8Status == NAV_KIND_SAVED) wpts.push_back(i);
    }
    const U16 g = groups[rng() % groups.size()];
    const bool gNs = T_NAV_TWR_pBank0()[g & 0xFFF].bWpNotShared;
    const unsigned pick = rng() % 100;
    if (pick < 35 || wpts.empty()) {
      if (wpts.size() >= 60) continue;
      WAYPOINT w = s_randomWaypoint(rng);
      w.u8Status = NAV_KIND_SAVED;
      if (g != root) w.bWpNotShared = gNs;  // items of a group share its half
      s_say("B wpt " + std::to_string(g));
      const U16 slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
      const bool linked = slot != 0xFFFF && T_NAV_GROUP_DATA_bAddLink(g, slot);
      s_say("A " + std::to_string(linked ? slot : 0xFFFF));
    } else if (pick < 50) {
      if (groups.size() >= 20) continue;
      GROUP_HEADER h = {};
      h.u8Status = NAV_KIND_GROUP_HEADER;
      h.bWpNotShared = g == root ? rng() % 2 : gNs;
      h.u32DateTime = 1 + rng() % 100000;
      h.u16ParentIndex = 0xFFFF;
      h.u16FirstBodyIndex = 0xFFFF;
      std::snprintf(h.sName, sizeof h.sName, "G%u", static_cast<unsigned>(rng() % 100000));
      s_say("B group " + std::to_string(g));
      const U16 link = T_NAV_GROUP_DATA_nNewGroup(&h);
      const bool linked = link != 0xFFFF && T_NAV_GROUP_DATA_bAddLink(g, link);
      s_say("A " + std::to_string(linked ? link : 0xFFFF));
    } else if (pick < 80) {
      const U16 w = wpts[rng() % wpts.size()];
      if (g != root && T_NAV_TWR_pBank0()[w].bWpNotShared != gNs) continue;
      s_say("B link " + std::to_string(g) + " " + std::to_string(w));
      s_say(std::string("A ") + (T_NAV_GROUP_DATA_bAddLink(g, w) ? "1" : "0"));
    } else {
      const U16 w = wpts[rng() % wpts.size()];
      s_say("B unlink " + std::to_string(g) + " " + std::to_string(w));
      s_say(std::string("A ") + (T_NAV_GROUP_DATA_bRemoveLink(g, w) ? "1" : "0"));
    }
  }
}

// The group slots, one line each, for a failure message.
std::string s_dump(void) {
  std::string out;
  for (U32 i = 0; i < 3000; i++) {
    const WAYPOINT* w = T_NAV_TWR_pBank0() + i;
    if (w->u8Status < NAV_KIND_GROUP_HEADER) continue;
    Bytes b(28);
    NAV_vWaypointToBytes(w, b.data());
    out += std::to_string(i) + " " + s_hex(b) + "\n";
  }
  return out;
}

// Whether the chain of group g (both chains for the root) holds the item.
bool s_bGroupHolds(U16 g, U16 item) {
  std::vector<U16> starts = {NAV_GroupHeaderOf(T_NAV_TWR_pBank0() + (g & 0xFFF)).u16FirstBodyIndex};
  if (g == T_NAV_GROUP_DATA_nGetRootGroup()) starts.push_back(0xCFFF);
  for (U16 start : starts) {
    std::vector<bool> met(3000, false);
    for (U16 l = start; l != 0xFFFF;) {
      const U32 slot = l == 0xCFFF ? 2999 : (l & 0xFFF);
      if ((l != 0xCFFF && (l & 0xC000) != 0xC000) || slot >= 3000 || met[slot]) break;
      met[slot] = true;
      const GROUP_BODY b = NAV_GroupBodyOf(T_NAV_TWR_pBank0() + slot);
      if (T_NAV_TWR_pBank0()[slot].u8Status != NAV_KIND_GROUP_BODY) break;
      for (U16 i : b.u16Item)
        if (i == item) return true;
      if (b.u16NextIndex == 0xCFFF && start != 0xCFFF) break;
      l = b.u16NextIndex;
    }
  }
  return false;
}

// What the rounds of a group kill test know: every group and link acknowledged and not
// unlinked since.
struct GroupModel {
  std::set<std::pair<U16, U16>> links;  // (group, item)
  std::set<U16> groups;
  int acknowledged = 0;
};

// Takes what a killed child said into the model, loads the folder as the next start does, and
// checks that every acknowledged group and link, and every waypoint such a link holds, is
// reached from the root.
void s_checkGroupRound(GroupModel& m, const std::string& text, int round) {
  bool stopped = false;
  std::set<std::pair<U16, U16>> uncertain;  // the link an unlink in flight may have removed
  for (const Op& op : s_parse(text, &stopped)) {
    const U16 g = static_cast<U16>(std::stoi(op.args[0]));
    const U16 item = op.args.size() > 1 ? static_cast<U16>(std::stoi(op.args[1])) : 0;
    if (!op.acked) {
      if (op.kind == "unlink") uncertain.insert({g, item});
      break;
    }
    m.acknowledged++;
    const int result = std::stoi(op.result);
    if ((op.kind == "wpt" || op.kind == "group") && result != 0xFFFF) m.links.insert({g, static_cast<U16>(result)});
    if (op.kind == "group" && result != 0xFFFF) m.groups.insert(static_cast<U16>(result));
    if (op.kind == "link" && result == 1) m.links.insert({g, item});
    if (op.kind == "unlink" && result == 1) m.links.erase({g, item});
  }
  s_checkFiles(round);
  T_NAV_vInitTracksWaypointsRoutes();
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  ASSERT_NE(root, 0xFFFF) << "round " << round;
  for (U16 g : m.groups) {
    EXPECT_EQ(T_NAV_TWR_pBank0()[g & 0xFFF].u8Status, NAV_KIND_GROUP_HEADER) << "round " << round << " group " << g;
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(g)) << "round " << round << " group " << g;
  }
  for (auto it = m.links.begin(); it != m.links.end();) {
    const auto [g, item] = *it;
    if (uncertain.count(*it) && !s_bGroupHolds(g, item)) {
      it = m.links.erase(it);
      continue;
    }
    EXPECT_TRUE(s_bGroupHolds(g, item)) << "round " << round << ": " << g << " lost " << item << "\n" << s_dump();
    if (item < 0x4000) {
      EXPECT_EQ(T_NAV_TWR_pBank0()[item].u8Status, NAV_KIND_SAVED) << "round " << round << " waypoint " << item;
      EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(item)) << "round " << round << " waypoint " << item;
    }
    ++it;
  }
}

// Reads what the child says until it ends or the deadline passes (then it is killed).
std::string s_readChild(int fd, pid_t pid) {
  std::string text;
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd pfd = {fd, POLLIN, 0};
    if (::poll(&pfd, 1, 100) <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return text;
}

TEST(NavCrash, AcknowledgedGroupsAndLinksSurviveAKill) {
  unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  if (const char* env = std::getenv("NAV_CRASH_SEED")) seed = static_cast<unsigned>(std::stoul(env));
  std::printf("seed %u\n", seed);
  NAV_DOUBLES_vFreshStore(3);
  GroupModel model;
  std::mt19937 rng(seed);
  for (int round = 0; round < s_rounds(100); round++) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const bool stop = rng() % 4 == 0;
    const unsigned childSeed = static_cast<unsigned>(rng());
    const int delayMs = static_cast<int>(rng() % 51);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      s_pipe = fds[1];
      s_groupChild(childSeed, stop);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (text.find("R\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd pfd = {fds[0], POLLIN, 0};
      if (::poll(&pfd, 1, 100) <= 0) continue;
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    s_checkGroupRound(model, text, round);
    if (HasFailure()) {
      std::printf("failed in round %d (seed %u)\n", round, seed);
      return;
    }
  }
  std::printf("acknowledged operations: %d\n", model.acknowledged);
  // How many operations a child finishes before its kill depends on the machine's load.
  EXPECT_GT(model.acknowledged, 10);
}

// The same rounds with the child ending itself at a chosen write step: each round repeats
// exactly from its seed, so a failure names the step that breaks the tree.
TEST(NavCrash, AcknowledgedGroupsAndLinksSurviveAnEndAtAnyWriteStep) {
  unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  if (const char* env = std::getenv("NAV_CRASH_SEED")) seed = static_cast<unsigned>(std::stoul(env));
  std::printf("seed %u\n", seed);
  NAV_DOUBLES_vFreshStore(3);
  GroupModel model;
  std::mt19937 rng(seed);
  for (int round = 0; round < s_rounds(40); round++) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const unsigned childSeed = static_cast<unsigned>(rng());
    const int exitAt = static_cast<int>(rng() % 90);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      s_pipe = fds[1];
      s_groupChild(childSeed, false, exitAt);
    }
    ::close(fds[1]);
    const std::string text = s_readChild(fds[0], pid);
    ::close(fds[0]);
    s_checkGroupRound(model, text, round);
    if (HasFailure()) {
      std::printf("failed in round %d (seed %u, child seed %u, end at step %d)\n", round, seed, childSeed, exitAt);
      return;
    }
  }
  std::printf("acknowledged operations: %d\n", model.acknowledged);
  EXPECT_GT(model.acknowledged, 60);
}


// ---------------------------------------------------------------- kill points of one operation
// Each operation of the table runs once to its end on a fixed store, counting its write steps
// (every write, fsync, rename and delete); then, round after round, a child runs it again on the
// same store and ends itself right after step N, N over all steps of the operation. The next
// start shows the store as it was before the operation or as it is after it, never in between,
// and navdump of the folder says the same; no temporary file or change list is left.
U16 s_g1 = 0, s_g2 = 0, s_g3 = 0;  // the fixture's groups: g3 inside g1, g1 the default group
U16 s_w1 = 0, s_w2 = 0;           // waypoints of g1

WAYPOINT s_namedWaypoint(const char* name, S32 x, U8 status = NAV_KIND_SAVED) {
  WAYPOINT w = {};
  w.u8Status = status;
  w.u32DateTime = 1000 + static_cast<U32>(x % 1000);
  w.pt = {x, -x};
  std::snprintf(w.sName, sizeof w.sName, "%s", name);
  return w;
}

U16 s_newGroup(const char* name, U16 parent) {
  GROUP_HEADER h = {};
  h.u8Status = NAV_KIND_GROUP_HEADER;
  h.u32DateTime = 77;
  h.u16ParentIndex = 0xFFFF;
  h.u16FirstBodyIndex = 0xFFFF;
  std::snprintf(h.sName, sizeof h.sName, "%s", name);
  const U16 link = T_NAV_GROUP_DATA_nNewGroup(&h);
  EXPECT_TRUE(link != 0xFFFF && T_NAV_GROUP_DATA_bAddLink(parent, link)) << name;
  return link;
}

U16 s_linkedWaypoint(const char* name, S32 x, U16 group) {
  WAYPOINT w = s_namedWaypoint(name, x);
  const U16 slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  EXPECT_TRUE(slot != 0xFFFF && T_NAV_GROUP_DATA_bAddLink(group, slot)) << name;
  return slot;
}

// The operations, as the unit's code does them (the data manager's move and delete are one
// change each, as it makes them).
void s_opMark(void) {
  // The GPS gives the date: a mark dated 0 would not be a whole record.
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1797200000u, P_NORMAL);
  POINT at = {500000, 600000};
  T_NAV_vHandleNamedMarkWithoutUpdatingPos("MARK1", 3, &at, nullptr);
}
void s_opRouteSave(void) {
  // The boat's start, a temporary point that the save makes permanent, and two saved waypoints.
  WAYPOINT t = s_namedWaypoint("TMP", 700000, NAV_KIND_TEMPORARY);
  const U16 temporary = T_NAV_u16WaypointAdd(&t, FALSE, FALSE);
  ROUTE* r = T_NAV_pCurrentRoute();
  *r = ROUTE{};
  r->nCount = 4;
  r->anWaypoint[0] = s_w1;
  r->anWaypoint[1] = temporary;
  r->anWaypoint[2] = s_w1;
  r->anWaypoint[3] = s_w2;
  T_NAV_vSaveCurrentRoute();
}
void s_opGroupMove(void) {
  const T_NAV_NVRAM_CHANGE change;
  T_NAV_GROUP_DATA_bAddLink(s_g2, s_g3);
  T_NAV_GROUP_DATA_bRemoveLink(s_g1, s_g3);
}
void s_opDelete(void) {
  const T_NAV_NVRAM_CHANGE change;
  T_NAV_GROUP_DATA_bRemoveLink(s_g1, s_g3);
  T_NAV_GROUP_DATA_bDeleteGroup(s_g3);
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
}

struct KillOp {
  const char* name = "";
  void (*run)(void) = nullptr;
  int steps = 0;
  Bytes before, after;
  std::string dumpBefore, dumpAfter;
  int seenBefore = 0, seenAfter = 0;
};

// What a start shows: every slot of bank 0, every route and saved-track header, the default group.
Bytes s_tables(void) {
  Bytes out;
  for (U32 i = 0; i < 3000; i++) {
    Bytes b(28);
    NAV_vWaypointToBytes(T_NAV_TWR_pBank0() + i, b.data());
    if (b[0] == 0) std::fill(b.begin(), b.end(), 0);  // a free slot keeps old bytes in memory
    out.insert(out.end(), b.begin(), b.end());
  }
  for (U32 i = 0; i < 50; i++) {
    Bytes r(128), h(60);
    NAV_vRouteToBytes(T_NAV_pGetRoute(i), r.data());
    NAV_vTrackHeaderToBytes(T_NAV_pGetTrackHeader(i), h.data());
    out.insert(out.end(), r.begin(), r.end());
    out.insert(out.end(), h.begin(), h.end());
  }
  const U16 d = T_NAV_GROUP_DATA_nGetDefaultGroup();
  out.push_back(static_cast<U8>(d));
  out.push_back(static_cast<U8>(d >> 8));
  return out;
}

// Every file under the store's folder, by name, with its bytes: what navdump reads.
std::string s_folderBytes(void) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(NAV_DOUBLES_Root())) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::string out;
  for (const std::filesystem::path& f : files) {
    const Bytes b = navgen::ReadFile(f);
    out += std::filesystem::relative(f, NAV_DOUBLES_Root()).string() + '\0' + std::to_string(b.size()) + '\0';
    out.append(b.begin(), b.end());
  }
  return out;
}

// What navdump prints for the store's folder. Its answer is a function of the folder's files, so
// a folder byte for byte like one dumped before has that dump: the kill rounds mostly leave one
// of a few states, and each start of the sanitized tool costs seconds.
std::string s_navdump(void) {
  static std::map<std::string, std::string> s_dumps;
  const std::string key = s_folderBytes();
  if (const auto known = s_dumps.find(key); known != s_dumps.end()) return known->second;
  const char* bin = std::getenv("TOLVIN_BIN");
  const std::string tool = std::filesystem::path(bin == nullptr ? "tolvin" : bin).parent_path() / "tools" / "navdump";
  ChildResult r = TEST_RunProgram({tool, NAV_DOUBLES_Root()}, {}, 60000);
  EXPECT_EQ(r.status, 0) << r.err;
  if (r.status == 0) s_dumps[key] = r.out;
  return r.out;
}

void s_restore(const std::string& fixture) {
  std::filesystem::remove_all(NAV_DOUBLES_Root());
  std::filesystem::copy(fixture, NAV_DOUBLES_Root(), std::filesystem::copy_options::recursive);
}

// Runs op in a child on the store as the folder holds it; the child ends itself right after
// write step stopAt (-1: never) and says how many steps it made. The parent then starts the
// store from the folder.
int s_runChild(void (*op)(void), int stopAt) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    s_pipe = fds[1];
    T_NAV_vInitTracksWaypointsRoutes();
    s_steps = 0;
    s_stopAt = stopAt;
    const T_NAV_NVRAM_STEP_FN step = [](T_NAV_NVRAM_STEP, const char*) {
      if (s_steps++ == s_stopAt) _exit(0);
    };
    T_NAV_NVRAM_vSetStepObserver(step);
    op();
    s_say("K " + std::to_string(s_steps));
    _exit(0);
  }
  ::close(fds[1]);
  const std::string text = s_readChild(fds[0], pid);
  ::close(fds[0]);
  T_NAV_vInitTracksWaypointsRoutes();
  const size_t at = text.find("K ");
  return at == std::string::npos ? -1 : std::stoi(text.substr(at + 2));
}

TEST(NavCrash, AKillAtAnyWriteOfAnOperationLeavesItUndoneOrDone) {
  NAV_DOUBLES_vFreshStore(3);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  ASSERT_NE(root, 0xFFFF);
  s_g1 = s_newGroup("G1", root);
  s_g2 = s_newGroup("G2", root);
  s_g3 = s_newGroup("G3", s_g1);
  s_w1 = s_linkedWaypoint("W1", 1000, s_g1);
  s_w2 = s_linkedWaypoint("W2", 2000, s_g1);
  for (int i = 0; i < 14; i++) s_linkedWaypoint(("G3W" + std::to_string(i)).c_str(), 3000 + 100 * i, s_g3);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(s_g1));
  NAV_DOUBLES_vRestart();
  const std::string fixture = NAV_DOUBLES_Root() + ".fixture";
  std::filesystem::remove_all(fixture);
  std::filesystem::copy(NAV_DOUBLES_Root(), fixture, std::filesystem::copy_options::recursive);

  std::vector<KillOp> ops(4);
  ops[0].name = "mark", ops[0].run = s_opMark;
  ops[1].name = "route save", ops[1].run = s_opRouteSave;
  ops[2].name = "group move", ops[2].run = s_opGroupMove;
  ops[3].name = "delete", ops[3].run = s_opDelete;
  s_restore(fixture);
  T_NAV_vInitTracksWaypointsRoutes();
  const Bytes before = s_tables();
  const std::string dumpBefore = s_navdump();
  for (KillOp& op : ops) {
    s_restore(fixture);
    op.steps = s_runChild(op.run, -1);
    op.before = before;
    op.dumpBefore = dumpBefore;
    op.after = s_tables();
    op.dumpAfter = s_navdump();
    // Each changes the store, in more than one write, so a kill can fall between two of them.
    ASSERT_GT(op.steps, 2) << op.name;
    ASSERT_NE(op.after, op.before) << op.name;
  }
  // Every write step of every operation, once each.
  int round = 0;
  for (KillOp& op : ops) for (int stopAt = 0; stopAt < op.steps; stopAt++, round++) {
    s_restore(fixture);
    s_runChild(op.run, stopAt);
    const Bytes now = s_tables();
    const bool isBefore = now == op.before, isAfter = now == op.after;
    EXPECT_TRUE(isBefore || isAfter) << "round " << round << ": " << op.name << " ended after step " << stopAt << " of "
                                     << op.steps << " shows neither the store before it nor after it";
    const std::string dump = s_navdump();
    EXPECT_EQ(dump, isAfter ? op.dumpAfter : op.dumpBefore) << "round " << round << ": " << op.name << " step " << stopAt;
    // The last step finishes the operation.
    if (stopAt == op.steps - 1) {
      EXPECT_TRUE(isAfter) << op.name;
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(NAV_DOUBLES_Root())) {
      EXPECT_NE(e.path().extension(), ".tmp") << "round " << round << " " << e.path();
      EXPECT_NE(e.path().filename(), "nav.change") << "round " << round;
    }
    op.seenBefore += isBefore ? 1 : 0;
    op.seenAfter += isAfter ? 1 : 0;
    if (HasFailure()) {
      std::printf("failed in round %d\n", round);
      return;
    }
  }
  for (const KillOp& op : ops) std::printf("%s: %d steps, %d kills before, %d after\n", op.name, op.steps, op.seenBefore, op.seenAfter);
}

// A record whole on flash that no group links (left by a reset between a record and its link):
// the start links it into the group its header names, or the default group, with one log line
// each; a half-written ".tmp" is still deleted.
TEST(NavCrash, AnUnlinkedRecordIsLinkedAtStartAndAHalfSaveDeleted) {
  NAV_DOUBLES_vFreshStore(3);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  const U16 g1 = s_newGroup("G1", root);
  const U16 g2 = s_newGroup("G2", root);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(g1));
  // Records saved without their link, as an older build left them.
  WAYPOINT w = s_namedWaypoint("LOST", 4242);
  const U16 lost = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  GROUP_HEADER h = {};
  h.u8Status = NAV_KIND_GROUP_HEADER;
  h.u32DateTime = 5;
  h.u16ParentIndex = g2;
  h.u16FirstBodyIndex = 0xFFFF;
  std::snprintf(h.sName, sizeof h.sName, "CHILD");
  const U16 child = T_NAV_GROUP_DATA_nNewGroup(&h);
  ROUTE r = {};
  r.nCount = 1;
  r.u32DateTime = 9;
  r.anWaypoint[0] = lost;
  std::snprintf(r.sName, sizeof r.sName, "R");
  const U16 route = T_NAV_nAddRoute(&r);
  WAYPOINT dateless = s_namedWaypoint("NODATE", 99);
  const U16 undated = T_NAV_u16WaypointAdd(&dateless, FALSE, FALSE);
  dateless.u32DateTime = 0;  // as an older build saved a waypoint made without a clock
  T_NAV_vSaveWaypoint(undated, &dateless, FALSE, FALSE);
  ASSERT_NE(lost, 0xFFFF);
  ASSERT_NE(child, 0xFFFF);
  ASSERT_NE(route, 0xFFFF);
  const std::string half = NAV_DOUBLES_Root() + "/wpts/" + std::to_string(lost + 1) + ".tmp";
  navgen::WriteFile(half, Bytes{0x10, 0x42, 0x02});
  {
    TEST_LogCapture log;
    NAV_DOUBLES_vRestart();
    EXPECT_EQ(log.count("was in no group, linked into group"), 2u) << log.all();
    EXPECT_EQ(log.count("group " + std::to_string(child & 0xFFF) + " was in no group, linked into group " +
                        std::to_string(g2 & 0xFFF)), 1u) << log.all();
  }
  // The group goes to the parent its header names; the route (and the waypoint it holds) to the
  // default group; the waypoint is then reached through the route, so it is not linked twice.
  EXPECT_TRUE(s_bGroupHolds(g2, child));
  EXPECT_TRUE(s_bGroupHolds(g1, static_cast<U16>(0x8800 | route)));
  EXPECT_FALSE(s_bGroupHolds(g1, lost));
  EXPECT_EQ(T_NAV_pGetWaypoint(lost)->u8Status, NAV_KIND_SAVED);
  EXPECT_EQ(T_NAV_pGetRoute(route)->nCount, 1u);
  // A waypoint without a date is no whole record: the collector removes it as before.
  EXPECT_EQ(T_NAV_pGetWaypoint(undated)->u8Status, NAV_KIND_FREE);
  EXPECT_FALSE(std::filesystem::exists(half));
  // Once linked, a later start has nothing more to link.
  const Bytes first = s_tables();
  NAV_DOUBLES_vRestart();
  EXPECT_EQ(s_tables(), first);
}


// A waypoint or route made before the clock is valid (no GPS time yet) is dated with the first
// second, not 0: a record dated 0 is no whole record, so the start-up collection would delete the
// mark the user was told was created. Each operation on a fresh store without "IDTM", then a
// start: what it made is all still there, dated 1 on flash.
void s_opMarkWithoutClock(void) {
  POINT at = {510000, 610000};
  T_NAV_vHandleNamedMarkWithoutUpdatingPos("EARLY", 3, &at, nullptr);
}
void s_opRouteSaveWithoutClock(void) {
  WAYPOINT t = s_namedWaypoint("TMP", 710000, NAV_KIND_TEMPORARY);
  t.u32DateTime = 0;  // the route code makes its points without a date
  const U16 temporary = T_NAV_u16WaypointAdd(&t, FALSE, FALSE);
  ROUTE* r = T_NAV_pCurrentRoute();
  *r = ROUTE{};
  r->nCount = 3;
  r->anWaypoint[0] = s_w1;
  r->anWaypoint[1] = temporary;
  r->anWaypoint[2] = s_w1;
  T_NAV_vSaveCurrentRoute();
}

TEST(NavCrash, WhatIsMadeBeforeTheClockIsValidSurvivesTheNextStart) {
  const struct {
    const char* name;
    void (*run)(void);
    U8 kind;    // of the waypoint it makes
    U32 routes; // routes it saves
  } cases[] = {
      {"mark", s_opMarkWithoutClock, NAV_KIND_SAVED, 0},
      {"man overboard", T_NAV_vCreateMOBWaypoint, NAV_KIND_MOB, 0},
      {"route save", s_opRouteSaveWithoutClock, NAV_KIND_SAVED, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NAV_DOUBLES_vFreshStore(3);
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    ASSERT_NE(root, 0xFFFF);
    s_g1 = s_newGroup("G1", root);
    s_w1 = s_linkedWaypoint("W1", 1000, s_g1);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(s_g1));
    NAV_DOUBLES_vRestart();
    H_DATABASE_vDeleteEntry(FCID("IDTM"));  // no GPS time yet
    const Bytes before = s_tables();
    c.run();
    // What the operation made: new waypoint slots and new routes.
    std::vector<U32> made, routes;
    for (U32 i = 0; i < 3000; i++) {
      const WAYPOINT* w = T_NAV_TWR_pBank0() + i;
      if (w->u8Status == c.kind && before[28 * i] == 0) made.push_back(i);
    }
    for (U32 i = 0; i < 50; i++) {
      const ROUTE* r = T_NAV_pGetRoute(i);
      if (r->nCount != 0 || r->u32DateTime != 0) routes.push_back(i);
    }
    ASSERT_EQ(made.size(), 1u);
    ASSERT_EQ(routes.size(), c.routes);
    const WAYPOINT kept = T_NAV_TWR_pBank0()[made[0]];
    EXPECT_EQ(kept.u32DateTime, 1u);
    // On flash (the file header, then the 28-byte record): the date field, record bytes 4-7,
    // little-endian, holds 1.
    const Bytes file = navgen::ReadFile(NAV_DOUBLES_Root() + "/wpts/" + std::to_string(made[0]));
    ASSERT_GE(file.size(), 28u);
    EXPECT_EQ(Bytes(file.end() - 28 + 4, file.end() - 28 + 8), (Bytes{0x01, 0x00, 0x00, 0x00}));
    for (U32 i : routes) EXPECT_EQ(T_NAV_pGetRoute(i)->u32DateTime, 1u);
    const Bytes after = s_tables();

    // The next start (load and collection) keeps all of it.
    NAV_DOUBLES_vRestart();
    EXPECT_EQ(T_NAV_TWR_pBank0()[made[0]].u8Status, c.kind);
    EXPECT_EQ(std::memcmp(T_NAV_TWR_pBank0()[made[0]].sName, kept.sName, sizeof kept.sName), 0);
    for (U32 i : routes) EXPECT_EQ(T_NAV_pGetRoute(i)->nCount, 2u);
    EXPECT_EQ(s_tables(), after);
  }
}

}  // namespace
