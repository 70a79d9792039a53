// The unit's program on a fresh board folder: the sysfs files the host board creates, the
// backlight the NVRAM task applies at start, and the "paddle" control verb, through a host
// script that waits for the backlight's start and the end of the start-up, then ends the unit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/child_process.h"

namespace {

std::string s_binary(void) {
  const char* bin = getenv("TOLVIN_BIN");
  return bin != nullptr ? bin : "build/tolvin";
}

std::string s_read(const std::string& path, bool* exists = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (exists != nullptr) *exists = static_cast<bool>(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(BoardBasicsRun, FreshBoardGetsSysfsFilesAndFullBacklight) {
  const char* base = getenv("TOLVIN_BOARD");
  std::string board = std::string(base != nullptr ? base : "board") + "-run";
  std::filesystem::remove_all(board);
  std::filesystem::create_directories(board);
  std::string script = board + ".script";
  std::ofstream(script) << "paddle add 7\nawait log 60000 Revision bits\nawait log 60000 run state\nterm\n";

  ChildResult r = TEST_RunProgram({s_binary()}, {"TOLVIN_BOARD=" + board, "TOLVIN_SCRIPT=" + script}, 30000);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("pmp ./Working/SOURCE/h_backlight:350 Revision bits = 0x00000000"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("host control: unknown verb paddle"), std::string::npos);

  bool exists = false;
  EXPECT_EQ(s_read(board + "/sys/module/board_am335x_talvoro/parameters/system_id", &exists), "0");
  EXPECT_TRUE(exists);
  EXPECT_EQ(s_read(board + "/sys/class/backlight/lcd-bl/brightness", &exists), "255");
  EXPECT_TRUE(exists);
  EXPECT_EQ(s_read(board + "/sys/class/backlight/pwm-backlight/brightness", &exists), "100");
  EXPECT_TRUE(exists);
  s_read(board + "/sys/class/pwm/ehrpwm.2:0/run", &exists);
  EXPECT_TRUE(exists);
}

}  // namespace
