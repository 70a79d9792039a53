/*
 * Builds short demonstration scripts, both well-formed and with missing or unknown arguments, and
 * hands them out by name or as fuzz seeds. One list feeds both uses, so a script added to it
 * reaches the lookup and the seeds together. The list is built anew on each call and no state is
 * kept.
 */
#include "support/pos_script_fixtures.h"

#include "ui/keys/t_keyboard_pos.h"

std::string TEST_POS_Script(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The names serve as lookup keys and as seed names, so they should stay unique; in the lookup a
// second script of the same name would never be found.
std::vector<POS_FIXTURE> TEST_POS_Fixtures(void) {
  return {
      {"loop", TEST_POS_Script({"CHAPTER x", "VIEW sonar VIEW", "WAIT 5", "ENDCHAPTER"})},
      {"wait_fraction", TEST_POS_Script({"CHAPTER x", "WAIT 2.55", "ENDCHAPTER"})},
      {"wait_missing", TEST_POS_Script({"CHAPTER x", "WAIT", "ENDCHAPTER"})},
      {"key_right", TEST_POS_Script({"CHAPTER x", "key cursor_right", "ENDCHAPTER"})},
      {"key_banana", TEST_POS_Script({"CHAPTER x", "KEY banana", "ENDCHAPTER"})},
      {"set_hex", TEST_POS_Script({"CHAPTER x", "SET SSPL 0x12", "ENDCHAPTER"})},
      {"set_octal", TEST_POS_Script({"CHAPTER x", "SET SSPL 012", "ENDCHAPTER"})},
      {"set_missing", TEST_POS_Script({"CHAPTER x", "SET SSPL", "ENDCHAPTER"})},
      {"balloon_no_title", TEST_POS_Script({"CHAPTER x", "BALLOON 100 200 300 2", "text", "ENDBALLOON", "ENDCHAPTER"})},
      {"balloon_no_x", TEST_POS_Script({"CHAPTER x", "BALLOON", "ENDBALLOON", "ENDCHAPTER"})},
      {"balloon", TEST_POS_Script({"CHAPTER x", "BALLOON 100 200 300 2 \"Title\" 40 50", "[BULLET] first",
                                   "second [HSPACE 20]x", "ENDBALLOON", "WAIT 1", "ENDCHAPTER"})},
      {"photo_missing", TEST_POS_Script({"CHAPTER x", "PHOTO nothing.png", "ENDCHAPTER"})},
      {"select_chapter",
       TEST_POS_Script({"CHAPTER x", "SELECTCHAPTER DEFAULT 2 ICE 3", "WAIT 9", "SUBCHAPTER 2", "WAIT 2",
                        "SUBCHAPTER 3", "WAIT 3", "ENDCHAPTER"})},
      {"select_none", TEST_POS_Script({"CHAPTER x", "SELECTCHAPTER ICE 3", "ENDCHAPTER"})},
      {"more_info",
       TEST_POS_Script({"CHAPTER BASE", "MOREINFO DEEP", "WAIT 1", "ENDMOREINFO", "WAIT 2", "ENDCHAPTER",
                        "CHAPTER DEEP", "// passed over when entered", "WAIT 7", "WAIT 8", "ENDCHAPTER"})},
  };
}

std::string TEST_POS_Fixture(const std::string& name) {
  // The temporary list lives until the loop ends, and the text is returned as a copy, so nothing
  // refers to the list afterwards.
  for (const POS_FIXTURE& f : TEST_POS_Fixtures()) {
    if (f.name == name) return f.text;
  }
  return "";
}

std::vector<FuzzSeed> TEST_PosScriptSeeds(void) {
  std::vector<FuzzSeed> seeds;
  U32 size = 0;
  const char* builtin = T_KEYBOARD_POS_pcBuiltinScript(0, &size);
  // Built from pointer and size, so the seed's length does not depend on a terminator.
  seeds.push_back({"builtin_en", std::string(builtin, size)});
  for (const POS_FIXTURE& f : TEST_POS_Fixtures()) seeds.push_back({f.name, f.text});
  return seeds;
}
