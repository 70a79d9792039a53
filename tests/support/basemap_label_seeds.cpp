// Seeds of fuzz_basemap_labels, from the descriptions the base-map tests place.
#include "support/basemap_label_seeds.h"

#include <string>

std::vector<FuzzSeed> TEST_BasemapLabelSeeds(void) {
  // Coordinates at both ends of the signed 32-bit range, and lines whose ends lie far apart, to
  // strain the arithmetic on positions.
  const std::string far = "point 0 r 2147483647 -2147483648 Far\nline 1 r -2000000000 5 2000000000 700 Across\n"
                          "contour 2 r -99999 -99999 99999 99999 12.5\nsounding 1 r 1350 768 150.4\n";
  // Includes a label of 300 characters and bytes that are not valid UTF-8.
  const std::string mixed = "style 3 1 18 2 -3 7 1 2 1 FFFF\nstyle 4 9 11 5 127 -128 1 255 1 0\n"
                            "point 3 rlio 700 400 lower case label\npoint 4 rli 700 400 " + std::string(300, 'x') +
                            "\nline 3 r 10 10 1300 700 Caf\xe9 \xff\nicon - ri 0 0 -\npoint 99 r 5 5 Bad\n"
                            "sounding 3 r 100 100 0.4\nsounding 5 r 100 100 7\npoint 0 r0 1 1 None\n";
  std::string crowd;
  // Each label moves 20 right and 12 down, ending at 1180, 708 for the last, so neighbours compete
  // for room.
  for (int i = 0; i < 60; i++) {
    crowd += "point " + std::to_string(i % 3) + " r " + std::to_string(20 * i) + " " + std::to_string(12 * i) + " Label" +
             std::to_string(i) + "\n";
  }
  // The first byte holds the options: 1 is soundings on, 3 adds feet. The zero byte needs the
  // constructor with a length, as a plain literal would end there and yield an empty string. In
  // "feet", 2.31648 / 0.3048 is 7.6 and 6.0838 / 0.3048 is about 19.96.
  return {
      {"overlap", std::string("\x01") + "point 0 r 400 400 First\npoint 1 r 410 405 Second\npoint 1 r 800 400 Apart\n"},
      {"soundings", std::string("\x01") + "sounding 1 r 300 300 12.3\npoint 0 r 300 300 Label\n"
                                           "contour 2 r 600 200 900 200 20\n"},
      {"soundings_off", std::string("\x00", 1) + "sounding 1 r 300 300 12.3\ncontour 2 r 600 200 900 200 20\n"},
      {"feet", std::string("\x03") + "sounding 1 r 400 300 2.31648\ncontour 2 r 10 10 500 300 6.0838\n"},
      {"icons", std::string("\x01") + "point 0 r 480 500 AAAAAAAAAAAAAAAAAA\npoint 0 rli 540 485 BBBB\n"
                                       "point 0 ri 600 485 CCCC\nicon - ri 900 100 -\npoint 0 rlio 300 300 Pier\n"},
      {"outline", std::string("\x01") + "style 1 1 5 0 0 0 0 1 0 001F\nsounding 1 r 400 300 8.5\n"},
      {"upper_right", std::string("\x01") + "style 0 0 2 2 0 0 1 0 0 F800\npoint 0 r 700 400 Mud Bay\n"},
      {"far", std::string("\x01") + far},
      {"mixed", std::string("\x01") + mixed},
      {"crowd", std::string("\x01") + crowd},
  };
}
