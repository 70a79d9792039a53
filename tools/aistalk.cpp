// aistalk [--port PATH] [--gps PATH] [--seconds N] [--dry-run] [--stdin] SCENE: an AIS receiver
// of our own. It reads a scene, moves every vessel along its course, and once a second writes each
// vessel's position report (type 1 for class A, type 18 for class B) and every sixth second
// its static data (type 5 in two fragments with a sequence number, or type 24 parts A and B)
// as "!AIVDM" sentences with CR LF to PATH (a terminal is put into raw mode); with --gps it
// writes "$GPRMC" and "$GPGGA" of the own boat to the GPS port. Every sentence is printed, one
// a line. It ends after --seconds (default: never); --dry-run writes nothing and does not wait
// between seconds. With --stdin, scene lines read from standard input while it runs join the
// scene at the start of the next second (a vessel of an MMSI already there replaces it, so a
// vessel can appear, or turn, when a person or a test says so); a line it cannot read is
// reported on standard error and skipped.
//
// Scene lines ("#" starts a comment):
//   own LAT,LON sog=KN cog=DEG
//   vessel MMSI class=A|B LAT,LON sog=KN cog=DEG [name="…"] [call="…"] [type=N] [dim=A,B,C,D]
//          [dest="…"] [eta=MM-DD,hh:mm] [draught=M] [imo=N]
// Exit 0 at the end, 2 for bad arguments or a scene that cannot be read, 1 when a port
// cannot be opened or written.
#include <fcntl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ais_armour.h"

namespace {

constexpr double MINUTES_PER_DEGREE = 60.0;
constexpr double RAW_PER_DEGREE = 600000.0;  // 1/10000 minute
constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;

struct Boat {
  double lat = 0.0, lon = 0.0, sog = 0.0, cog = 0.0;
};

struct Vessel {
  Boat boat;
  unsigned mmsi = 0;
  bool classB = false;
  std::string name, call, dest;
  unsigned type = 0, bow = 0, stern = 0, port = 0, starboard = 0, imo = 0, draught = 0;
  unsigned etaMonth = 0, etaDay = 0, etaHour = 24, etaMinute = 60;
  bool announce = true;  // its static data goes out in its first second, then every sixth
};

struct Scene {
  Boat own;
  bool hasOwn = false;
  std::vector<Vessel> vessels;
};

// Splits a line into words; double quotes keep blanks inside a word (and are removed).
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else if (!quoted && c == '#') {
      break;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

bool Number(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return *end == '\0' && std::isfinite(*value);
}

bool Whole(const std::string& text, unsigned max, unsigned* value) {
  double d = 0.0;
  if (!Number(text, &d) || d < 0 || d > max || d != std::floor(d)) return false;
  *value = static_cast<unsigned>(d);
  return true;
}

bool Position(const std::string& text, Boat* boat) {
  const size_t comma = text.find(',');
  return comma != std::string::npos && Number(text.substr(0, comma), &boat->lat) &&
         Number(text.substr(comma + 1), &boat->lon) && std::fabs(boat->lat) <= 80.0 && std::fabs(boat->lon) <= 180.0;
}

bool Motion(const std::string& key, const std::string& value, Boat* boat) {
  if (key == "sog") return Number(value, &boat->sog) && boat->sog >= 0.0 && boat->sog < 102.3;
  if (key == "cog") return Number(value, &boat->cog) && boat->cog >= 0.0 && boat->cog < 360.0;
  return false;
}

bool Option(const std::string& key, const std::string& value, Vessel* v) {
  if (Motion(key, value, &v->boat)) return true;
  if (key == "class") {
    if (value != "A" && value != "B") return false;
    v->classB = value == "B";
    return true;
  }
  if (key == "name") return (v->name = value).size() <= 20;
  if (key == "call") return (v->call = value).size() <= 7;
  if (key == "dest") return (v->dest = value).size() <= 20;
  if (key == "type") return Whole(value, 255, &v->type);
  if (key == "imo") return Whole(value, 999999999, &v->imo);
  if (key == "draught") {
    double d = 0.0;
    if (!Number(value, &d) || d < 0.0 || d > 25.5) return false;
    v->draught = static_cast<unsigned>(std::lround(d * 10.0));
    return true;
  }
  if (key == "dim") {
    unsigned a = 0, b = 0, c = 0, d = 0;
    char extra = 0;
    if (std::sscanf(value.c_str(), "%u,%u,%u,%u%c", &a, &b, &c, &d, &extra) != 4 || a > 511 || b > 511 || c > 63 || d > 63) {
      return false;
    }
    v->bow = a, v->stern = b, v->port = c, v->starboard = d;
    return true;
  }
  if (key == "eta") {
    unsigned mo = 0, da = 0, h = 0, mi = 0;
    char extra = 0;
    if (std::sscanf(value.c_str(), "%u-%u,%u:%u%c", &mo, &da, &h, &mi, &extra) != 4 || mo > 15 || da > 31 || h > 31 ||
        mi > 63) {
      return false;
    }
    v->etaMonth = mo, v->etaDay = da, v->etaHour = h, v->etaMinute = mi;
    return true;
  }
  return false;
}

// One scene line into the scene; blank and comment lines are taken as they are.
bool SceneLine(const std::string& line, Scene* scene) {
  const std::vector<std::string> w = Words(line);
  if (w.empty()) return true;
  if (w[0] == "own" && w.size() >= 2) {
    Boat own;
    bool ok = Position(w[1], &own);
    for (size_t i = 2; ok && i < w.size(); i++) {
      const size_t eq = w[i].find('=');
      ok = eq != std::string::npos && Motion(w[i].substr(0, eq), w[i].substr(eq + 1), &own);
    }
    if (!ok) return false;
    scene->own = own;
    scene->hasOwn = true;
    return true;
  }
  if (w[0] != "vessel" || w.size() < 3) return false;
  Vessel v;
  bool ok = Whole(w[1], 999999999, &v.mmsi);
  for (size_t i = 2; ok && i < w.size(); i++) {
    const size_t eq = w[i].find('=');
    ok = eq == std::string::npos ? Position(w[i], &v.boat) : Option(w[i].substr(0, eq), w[i].substr(eq + 1), &v);
  }
  if (!ok) return false;
  for (Vessel& old : scene->vessels) {
    if (old.mmsi == v.mmsi) {
      old = v;
      return true;
    }
  }
  scene->vessels.push_back(v);
  return true;
}

bool ReadScene(const char* path, Scene* scene) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "aistalk: cannot read %s\n", path);
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    if (!SceneLine(line, scene)) {
      std::fprintf(stderr, "aistalk: %s line %d: cannot read \"%s\"\n", path, number, line.c_str());
      return false;
    }
  }
  return true;
}

// Scene lines from standard input (non-blocking): the complete lines read so far join the scene.
// FALSE once the input has ended.
bool ReadMore(std::string* pending, Scene* scene) {
  char buffer[4096];
  bool open = true;
  for (;;) {
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n > 0) {
      pending->append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    open = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    break;
  }
  if (!open && !pending->empty() && pending->back() != '\n') pending->push_back('\n');
  for (size_t end = pending->find('\n'); end != std::string::npos; end = pending->find('\n')) {
    const std::string line = pending->substr(0, end);
    pending->erase(0, end + 1);
    if (!SceneLine(line, scene)) std::fprintf(stderr, "aistalk: standard input: cannot read \"%s\"\n", line.c_str());
  }
  return open;
}

// One second along the course (a rhumb line, close enough over a second).
void Move(Boat* b) {
  const double nm = b->sog / 3600.0;
  b->lat += nm * std::cos(b->cog * DEGREES_TO_RADIANS) / MINUTES_PER_DEGREE;
  b->lon += nm * std::sin(b->cog * DEGREES_TO_RADIANS) / (MINUTES_PER_DEGREE * std::cos(b->lat * DEGREES_TO_RADIANS));
}

S32 Raw(double degrees) { return static_cast<S32>(std::lround(degrees * RAW_PER_DEGREE)); }
U32 Tenths(double v) { return static_cast<U32>(std::lround(v * 10.0)); }

std::vector<std::string> PositionReport(const Vessel& v, unsigned second) {
  const U32 heading = static_cast<U32>(std::lround(v.boat.cog)) % 360u;
  if (v.classB) {
    AIS_POSITION_B b;
    b.mmsi = v.mmsi;
    b.sog = Tenths(v.boat.sog);
    b.accuracy = 1;
    b.lat = Raw(v.boat.lat);
    b.lon = Raw(v.boat.lon);
    b.cog = Tenths(v.boat.cog) % 3600u;
    b.heading = heading;
    b.second = second;
    return AIS_ARMOUR_Sentences(AIS_ARMOUR_PositionB(b), -1, 'B');
  }
  AIS_POSITION_A a;
  a.mmsi = v.mmsi;
  a.status = 0;  // under way using engine
  a.sog = Tenths(v.boat.sog);
  a.accuracy = 1;
  a.lat = Raw(v.boat.lat);
  a.lon = Raw(v.boat.lon);
  a.cog = Tenths(v.boat.cog) % 3600u;
  a.heading = heading;
  a.second = second;
  return AIS_ARMOUR_Sentences(AIS_ARMOUR_PositionA(a), -1, 'A');
}

std::vector<std::string> StaticData(const Vessel& v, int sequence) {
  if (v.classB) {
    AIS_STATIC_B b;
    b.mmsi = v.mmsi;
    b.part = 0;
    b.name = v.name;
    std::vector<std::string> out = AIS_ARMOUR_Sentences(AIS_ARMOUR_StaticB(b), -1, 'B');
    b.part = 1;
    b.shipType = v.type;
    b.callSign = v.call;
    b.bow = v.bow, b.stern = v.stern, b.port = v.port, b.starboard = v.starboard;
    for (const std::string& s : AIS_ARMOUR_Sentences(AIS_ARMOUR_StaticB(b), -1, 'B')) out.push_back(s);
    return out;
  }
  AIS_STATIC_A s;
  s.mmsi = v.mmsi;
  s.imo = v.imo;
  s.callSign = v.call;
  s.name = v.name;
  s.shipType = v.type;
  s.bow = v.bow, s.stern = v.stern, s.port = v.port, s.starboard = v.starboard;
  s.device = 1;  // GPS
  s.month = v.etaMonth, s.day = v.etaDay, s.hour = v.etaHour, s.minute = v.etaMinute;
  s.draught = v.draught;
  s.destination = v.dest;
  return AIS_ARMOUR_Sentences(AIS_ARMOUR_StaticA(s), sequence, 'A');
}

// ddmm.mmmm,N or dddmm.mmmm,E
std::string Angle(double degrees, bool longitude) {
  const char hemisphere = longitude ? (degrees < 0 ? 'W' : 'E') : (degrees < 0 ? 'S' : 'N');
  const double a = std::fabs(degrees);
  int whole = static_cast<int>(a);
  double minutes = (a - whole) * 60.0;
  if (std::lround(minutes * 10000.0) >= 600000) {
    whole++;
    minutes = 0.0;
  }
  char text[32];
  std::snprintf(text, sizeof text, longitude ? "%03d%07.4f,%c" : "%02d%07.4f,%c", whole, minutes, hemisphere);
  return text;
}

std::string Nmea(const std::string& body) { return "$" + body + "*" + AIS_ARMOUR_sChecksum(body); }

std::vector<std::string> Gps(const Boat& own, time_t now) {
  struct tm t = {};
  gmtime_r(&now, &t);
  char hms[48], date[48], motion[64];
  std::snprintf(hms, sizeof hms, "%02d%02d%02d.00", t.tm_hour, t.tm_min, t.tm_sec);
  std::snprintf(date, sizeof date, "%02d%02d%02d", t.tm_mday, t.tm_mon + 1, t.tm_year % 100);
  std::snprintf(motion, sizeof motion, "%.1f,%.1f", own.sog, own.cog);
  const std::string lat = Angle(own.lat, false), lon = Angle(own.lon, true);
  return {Nmea(std::string("GPRMC,") + hms + ",A," + lat + "," + lon + "," + motion + "," + date + ",,,A"),
          Nmea(std::string("GPGGA,") + hms + "," + lat + "," + lon + ",1,08,1.0,2.0,M,-30.0,M,,")};
}

int OpenPort(const char* path) {
  const int fd = open(path, O_WRONLY | O_NOCTTY);
  if (fd < 0) {
    std::fprintf(stderr, "aistalk: cannot open %s: %s\n", path, std::strerror(errno));
    return -1;
  }
  struct termios tio;
  if (isatty(fd) && tcgetattr(fd, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
  }
  return fd;
}

bool Send(int fd, const std::vector<std::string>& sentences) {
  for (const std::string& s : sentences) {
    std::printf("%s\n", s.c_str());
    if (fd < 0) continue;
    const std::string line = s + "\r\n";
    size_t done = 0;
    while (done < line.size()) {
      const ssize_t n = write(fd, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        std::fprintf(stderr, "aistalk: write: %s\n", std::strerror(errno));
        return false;
      }
      done += static_cast<size_t>(n);
    }
  }
  std::fflush(stdout);
  return true;
}

int Usage(void) {
  std::fprintf(stderr, "usage: aistalk [--port PATH] [--gps PATH] [--seconds N] [--dry-run] [--stdin] SCENE\n");
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* portPath = nullptr;
  const char* gpsPath = nullptr;
  const char* scenePath = nullptr;
  long seconds = -1;
  bool dryRun = false, more = false;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      portPath = argv[++i];
    } else if (arg == "--gps" && i + 1 < argc) {
      gpsPath = argv[++i];
    } else if (arg == "--seconds" && i + 1 < argc) {
      char* end = nullptr;
      seconds = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || seconds < 0) return Usage();
    } else if (arg == "--dry-run") {
      dryRun = true;
    } else if (arg == "--stdin") {
      more = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage();
    } else if (scenePath == nullptr) {
      scenePath = argv[i];
    } else {
      return Usage();
    }
  }
  if (scenePath == nullptr) return Usage();
  Scene scene;
  if (!ReadScene(scenePath, &scene)) return 2;
  const int port = dryRun || portPath == nullptr ? -1 : OpenPort(portPath);
  const int gps = dryRun || gpsPath == nullptr ? -1 : OpenPort(gpsPath);
  if ((!dryRun && portPath != nullptr && port < 0) || (!dryRun && gpsPath != nullptr && gps < 0)) return 1;

  if (more && fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "aistalk: standard input: %s\n", std::strerror(errno));
    return 1;
  }
  std::string pending;

  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  const time_t start = time(nullptr);
  int sequence = 0;
  for (long t = 0; seconds < 0 || t < seconds; t++) {
    const time_t now = dryRun ? start + t : time(nullptr);
    const unsigned second = static_cast<unsigned>(now % 60);
    if (more) more = ReadMore(&pending, &scene);
    if (gpsPath != nullptr && scene.hasOwn && !Send(gps, Gps(scene.own, now))) return 1;
    for (const Vessel& v : scene.vessels) {
      if (!Send(port, PositionReport(v, second))) return 1;
    }
    for (Vessel& v : scene.vessels) {
      if (t % 6 != 0 && !v.announce) continue;
      v.announce = false;
      if (!Send(port, StaticData(v, sequence))) return 1;
      sequence = (sequence + 1) % 10;
    }
    Move(&scene.own);
    for (Vessel& v : scene.vessels) Move(&v.boat);
    if (!dryRun) {
      next.tv_sec += 1;
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
      }
    }
  }
  if (port >= 0) close(port);
  if (gps >= 0) close(gps);
  return 0;
}
