// Seeds of fuzz_ports.
#include "support/ports_fuzz_seeds.h"

#include <sstream>
#include <string>

#include "support/ports_desc.h"
#include "support/ports_writer.h"

namespace {

// As assets/charts/demo_ports.txt.
const char* const DEMO = R"(language 1 "English"
token 1 "Fuel"
token 2 "Diesel"
token 3 "Gasoline"
token 4 "Slipway"
token 5 "Repairs"
token 6 "Tide predictions"
token 7 "Current predictions"
mode 1
group 1 1 0
item 1 2 1
item 2 3 1
item 3 4 0
item 4 5 0
item 5 6 0
item 6 7 0
table 13 5
table 14 6
data 5 0 -
data 6 0 -
site port 25.7110,-80.2300 "Tolvin Harbour" range=6 services=4,3,2,1
site poi 25.7095,-80.2270 "Fishing Pier" range=4
site tide 25.7050,-80.2150 "Tolvin Tide Gauge" range=6 services=5:1
site current 25.7000,-80.2250 "Tolvin Channel Current" range=6 services=6:1
)";

// Every table type: two languages, icons, nested groups, common data, generic data with a
// reference, file names, extended data and other data with their field descriptions, main ports.
const char* const ALL = R"(language 1 "English"
token 1 "Fuel"
token 2 "Diesel"
token 3 "Marine"
token 4 "Engines"
token 5 "Tel."
token 6 "Photos"
token 7 "Depth"
language 3 "Deutsch"
token 1 "Kraftstoff"
token 2 "Diesel"
mode 1
icon 10 01020304
icon 11 0506
mode 2
icon 10 0708
group 1 1 0 icon=1
group 2 3 0
group 3 4 2
item 1 2 1 icon=2
item 2 4 3
item 3 6 0
item 4 5 0
item 5 7 0
table 13 1
table 14 2
table 16 3
common 1 0102030405
common 2 -
data 1 1 0A0B0C0D
data 1 2 0E0F ref=1:1
data 2 1 1112
file 3 "PHOTO1.JPG"
file 3 "PHOTO2.JPG"
site port 25.7110,-80.2300 "Main Harbour" range=10 icon=20,-20 services=1:2,2:1,3:1,3:2
site port 25.7120,-80.2310 "Second Harbour" main=1 services=1:1
site town 25.7200,-80.2400 "Town" range=4
site lake 25.7300,-80.2500 "Lake"
site tide 25.7050,-80.2150 "Tide" services=1:1
site current 25.7000,-80.2250 "Current" services=2:1
site hut -10.5,179.99 "Hut"
site resort -10.5,-179.99 "Resort" main=2
)";

// Turns a description into an image for TEST_PortsBuild. The parser's result, line and reason are
// not passed on, so text that does not parse yields the image as the parser left it.
TEST_PortsImage Parse(const char* text) {
  std::istringstream in(text);
  TEST_PortsImage img;
  int line = 0;
  std::string reason;
  TEST_PortsParse(in, &img, &line, &reason);
  return img;
}

}  // namespace

// Gives three seeds in a fixed order: DEMO, then ALL with extra tables, then that same image with
// bp2 set.
std::vector<std::vector<U8>> TEST_PortsFuzzSeeds(void) {
  std::vector<std::vector<U8>> seeds;
  seeds.push_back(TEST_PortsBuild(Parse(DEMO)));
  // Kept as an image instead of being built at once, because the tables below are appended to it
  // by hand.
  TEST_PortsImage all = Parse(ALL);
  // The kinds portgen does not write: extended data and other data with field descriptions.
  TEST_PortsRecord x;
  // Two groups in one record: 215 with two pairs and 7 with one. TEST_PortsExercise asks for 215
  // by number, so changing it here takes this group out of that query's reach.
  x.groups = {{215, {{1, 100}, {2, 101}}}, {7, {{1, 102}}}};
  // Items 4 and 5 are declared in ALL without a table line, which leaves them free for the two
  // tables added here.
  all.tables.push_back({15, 4, {x}});
  TEST_PortsRecord other;
  other.section = {0x23, 0x00, 5, '5', '5', '5', '0', '1'};
  all.tables.push_back({256, 5, {other}});
  // The description carries the same 256 as the table it describes; change both together.
  all.fields.push_back({256, {2, 1, 7, 0, 0, 1, 0, 5, 0, 0}});
  // Site 0 is "Main Harbour", the first site line of ALL. Record numbers count from 1 and each new
  // table holds one record, so 1 is the only record to name.
  all.sites[0].services.push_back({4, 1});
  all.sites[0].services.push_back({5, 1});
  seeds.push_back(TEST_PortsBuild(all));
  // Set only after the previous seed was pushed, so the two seeds differ in nothing but this flag.
  all.bp2 = true;
  seeds.push_back(TEST_PortsBuild(all));
  return seeds;
}
