// Seeds of fuzz_xp_describe (see xp_describe_walk.h): navaid groups of every master/slave rule
// and of the single rules' edges, lists of 20 colours, floats of each unit, values beyond the
// tables, and a layer of 130 rocks.
#include <iterator>
#include <map>

#include "engine/ch2/ch2_tables.h"

#include "support/chart_portrayal_fixture.h"
#include "support/xp_describe_walk.h"

std::vector<FuzzSeed> TEST_XpDescribeSeeds(void) {
  // Attributes the class does not have are left out.
  auto point = [](U8 cls, std::map<int, std::vector<U8>> attributes, S32 x, bool grouped) {
    for (auto it = attributes.begin(); it != attributes.end();)
      it = ch2_PositionOfAttributeInList(cls, it->first) < 0 ? attributes.erase(it) : std::next(it);
    TEST_PlFeature f{40, cls, 0x0F, std::move(attributes), {}, {}, x, 50000};
    f.grouped = grouped;
    return f;
  };
  auto word = [](int v) { return std::vector<U8>{U8(v), U8(v >> 8)}; };
  auto list = TEST_PL_List;
  auto en = TEST_PL_Enum;
  // Features of one class in one layer store the same attributes.
  auto light = [&](U8 character, std::vector<U8> colours, int period, int range, S32 x, bool grouped) {
    return point(71, {{101, en(character)}, {72, list(colours)}, {128, word(period * 100)}, {142, word(range * 10)}}, x,
                 grouped);
  };
  auto fog = [&](U8 kind, S32 x, bool grouped) { return point(56, {{26, en(kind)}}, x, grouped); };
  auto top = [&](U8 shape, std::vector<U8> colours, S32 x, bool grouped) {
    return point(143, {{135, en(shape)}, {72, list(colours)}}, x, grouped);
  };
  TEST_PlLayer buoys{88}, beacons{88}, marks{88}, others{124}, depths{38}, contours{37};
  // Every master/slave rule: buoy + light + fog + topmark; + light + topmark; + fog + topmark;
  // + light + fog; + light; + fog; + topmark; alone; a second light; a poiwrk.
  S32 x = 10000;
  auto buoy = [&](U8 cls, bool grouped) {
    return point(cls, {{72, list({3, 4})}, {2, en(2)}, {11, en(1)}}, x, grouped);
  };
  buoys.features = {buoy(14, true), light(2, {1}, 5, 12, x, true), fog(3, x, true), top(1, {2}, x, false)};
  x += 1000;
  buoys.features.insert(buoys.features.end(), {buoy(13, true), light(25, {1, 3}, 4, 0, x, true), top(5, {4}, x, false)});
  x += 1000;
  buoys.features.insert(buoys.features.end(), {buoy(11, true), fog(50, x, true), top(40, {14}, x, false)});
  x += 1000;
  buoys.features.insert(buoys.features.end(), {buoy(15, true), light(1, {3}, 0, 3, x, true), fog(10, x, false)});
  x += 1000;
  buoys.features.insert(buoys.features.end(), {buoy(16, true), light(200, {200, 1}, 10, 0, x, false)});
  x += 1000;
  buoys.features.insert(buoys.features.end(), {buoy(12, true), fog(1, x, false), buoy(14, true), top(32, {13}, x, false)});
  x += 1000;
  buoys.features.insert(buoys.features.end(),
                        {buoy(14, true), light(2, {1}, 5, 12, x, true), light(2, {3}, 5, 12, x, true),
                         point(213, {}, x, false), buoy(14, false)});
  beacons.features = {point(7, {{72, list({2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3})}, {1, en(9)}, {11, en(4)}}, 30000, true),
                      top(13, {1, 2}, 30000, false),
                      point(5, {{72, list({})}, {1, en(3)}, {11, en(5)}}, 31000, false),
                      point(40, {{72, list({1, 3})}, {1, en(2)}, {11, en(2)}}, 32000, false)};
  marks.features = {point(76, {{36, en(3)}, {89, en(33)}}, 40000, false), point(17, {{146, word(120)}, {92, word(300)}}, 41000, false)};
  others.features = {point(154, {{151, en(4)}}, 50000, false), point(154, {{151, en(9)}}, 51000, false),
                     point(96, {{42, en(6)}, {143, word(1250)}, {151, en(3)}}, 52000, false),
                     point(159, {{70, en(2)}, {143, word(500)}, {151, en(255)}}, 53000, false)};
  depths.features = {TEST_PlFeature{32, 41, 0x0F, {{82, word(100)}, {83, word(200)}, {84, en(1)}},
                                    {TEST_PL_Square(100, 100, 900, 900)}}};
  contours.features = {TEST_PlFeature{24, 42, 0x0F, {{138, word(100)}, {84, en(2)}}, {{{100, 500}, {900, 500}}}}};
  std::vector<FuzzSeed> seeds;
  MAPHEADER2 header{};
  const std::vector<U8> chart =
      TEST_PL_MapBytes({buoys, beacons, marks, others, depths, contours}, true, &header);
  const std::string bytes(chart.begin(), chart.end());
  // The last byte chooses the depth unit: the chart as written ends in metres, then feet and
  // fathoms by an added byte.
  seeds.push_back({"navaids-rules", bytes});
  seeds.push_back({"navaids-feet", bytes + std::string(1, '\x02')});
  seeds.push_back({"navaids-fathoms", bytes + std::string(1, '\x03')});
  // A list of 100 descriptions and more: 130 rocks in one layer.
  TEST_PlLayer many{124};
  for (int k = 0; k < 130; ++k) many.features.push_back(point(154, {{151, en(U8(k % 7))}}, 1000 + 500 * k, false));
  const std::vector<U8> full = TEST_PL_MapBytes({many}, true, &header);
  seeds.push_back({"rocks-130", std::string(full.begin(), full.end())});
  return seeds;
}
