// Demonstration scripts for the player's tests and the fuzz seeds of fuzz_pos_script, written
// here line by line from the script language (one command per line, LF line ends).
#pragma once

#include <string>
#include <vector>

#include "support/fuzz_seeds.h"

struct POS_FIXTURE {
  std::string name;
  std::string text;
};

// Joins lines with LF after each.
std::string TEST_POS_Script(const std::vector<std::string>& lines);
// The fixture scripts of the player's tests (also the fuzz seeds besides the built-in script).
std::vector<POS_FIXTURE> TEST_POS_Fixtures(void);
// One fixture by name (empty text when unknown).
std::string TEST_POS_Fixture(const std::string& name);
// Seeds of fuzz_pos_script: the built-in English script and every fixture script.
std::vector<FuzzSeed> TEST_PosScriptSeeds(void);
