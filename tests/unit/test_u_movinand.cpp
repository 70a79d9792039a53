// The internal-flash script: its parser on scripts written by hand, the state of the signature
// file, and whole runs on a card folder and the internal data folder of the test's board, with
// the take-over's neighbours recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "unit/cards/u_movinand.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "base/layer_id.h"
#include "support/service_fixture.h"
#include "support/ui_canvas.h"
#include "support/wide_text.h"
#include "ui/dialog/u_dialog.h"
#include "support/xmodem_line.h"
#include "unit/unit_seams.h"

namespace fs = std::filesystem;

namespace {

// Checks the internal-flash script at three levels: single lines, whole script texts, and updates
// run on real folders. The parser test adds up the free blocks of pools 1 to 8 before and after
// each script, so a value left unfreed shows as a difference. The run tests write movinand.inf and
// its files to the card folder, call Run, and then look at the internal folder, the progress text
// and s_calls, where the doubles note the take-over. The updater remembers the state it read from
// the signature file, so U_MOVINAND_vForgetState has to come before a fresh reading.
S32 s_freeBlocks(void) {
  S32 total = 0;
  for (U32 pool = 1; pool <= 8; pool++) total += H_MEMORY_s32PoolAvailable(pool);
  return total;
}

TEST(MovinandParse, OneLine) {
  TEST_vServiceInit();
  struct Case {
    const char* line;
    const char* key;
    std::optional<std::string> value;
  };
  // The key must match in full and in case, so "Method", "PROFILE" and "FILES" find nothing. The
  // line splits at its first equals sign, which leaves "=x" from "FILE==x". Blanks around key and
  // value go, those inside a value stay, and a value of blanks alone counts as none.
  const Case cases[] = {
      {"METHOD = copy", "METHOD", "copy"},
      {"Method=COPY", "METHOD", std::nullopt},
      {"PROFILE=card", "FILE", std::nullopt},
      {"FILES=a", "FILE", std::nullopt},
      {"FILE", "FILE", std::nullopt},
      {"FILE =  \t ", "FILE", std::nullopt},
      {"  FILE\t=  charts/a b \t", "FILE", "charts/a b"},
      {"FILE==x", "FILE", "=x"},
      {"SIGNATURE=MOVINAND_SIGNATURE_VELMAP", "SIGNATURE", "MOVINAND_SIGNATURE_VELMAP"},
      {"x=FILE", "FILE", std::nullopt},
  };
  for (const Case& c : cases) {
    char* value = U_MOVINAND_psParseMovinandInfLine(c.line, c.key);
    if (c.value) {
      // Asserted, because building a string from a null pointer is undefined.
      ASSERT_NE(value, nullptr) << c.line;
      EXPECT_EQ(std::string(value), *c.value) << c.line;
      // The value is a block of its own that belongs to the caller.
      H_MEMORY_vFree(value);
    } else {
      EXPECT_EQ(value, nullptr) << c.line;
    }
  }
}

TEST(MovinandParse, Scripts) {
  TEST_vServiceInit();
  std::string nineLines;
  for (int i = 0; i < 9; i++) nineLines += "REM=" + std::to_string(i) + "\n";
  std::string tenLines = nineLines + "REM=9\n";
  // The two settings take 7 + 12 = 19 bytes, so 493 blanks follow. They fill the first 512 bytes
  // exactly, and SIGNATURE begins behind them.
  std::string padding(512 - std::string("FILE=A\nMETHOD=COPY\n").size(), ' ');
  struct Case {
    const char* name;
    std::string text;
    bool bParsed;
    std::string file;
    MOVINAND_METHOD method;
    std::string signature;
  };
  // All three settings must be found within the first ten lines and 512 bytes. Method names match
  // in any case, keys do not; a run of CR and LF counts as one line end, and the first of two
  // equal keys wins. The text with a zero byte is given its length, 31, since a string made from
  // the bare literal would stop at the zero.
  const Case cases[] = {
      {"plain", "FILE=CHARTS\nMETHOD = copy\nSIGNATURE=S1\n", true, "CHARTS", MOVINAND_METHOD_COPY, "S1"},
      {"key case", "FILE=CHARTS\nMethod=COPY\nSIGNATURE=S1\n", false, "", MOVINAND_METHOD_UNDEFINED, ""},
      {"CR and LF runs", "FILE=A\r\n\r\n\rMETHOD=image\r\r\nSIGNATURE=Z", true, "A", MOVINAND_METHOD_IMAGE, "Z"},
      {"compare", "SIGNATURE=Q\nFILE=B\nMETHOD=Compare\n", true, "B", MOVINAND_METHOD_COMPARE, "Q"},
      {"first line counts", "FILE=A\nFILE=B\nMETHOD=COPY\nSIGNATURE=S\nSIGNATURE=T\n", true, "A",
       MOVINAND_METHOD_COPY, "S"},
      {"FILE on line 10", nineLines + "FILE=X\nMETHOD=COPY\nSIGNATURE=S\n", false, "", MOVINAND_METHOD_UNDEFINED,
       ""},
      {"all on lines 8-10", nineLines.substr(0, nineLines.size() - 12) + "FILE=X\nMETHOD=COPY\nSIGNATURE=S\n", true,
       "X", MOVINAND_METHOD_COPY, "S"},
      {"FILE on line 11", tenLines + "FILE=X\n", false, "", MOVINAND_METHOD_UNDEFINED, ""},
      {"past 512 bytes", "FILE=A\nMETHOD=COPY\n" + padding + "\nSIGNATURE=S\n", false, "", MOVINAND_METHOD_UNDEFINED,
       ""},
      {"unknown method", "FILE=A\nMETHOD=MOVE\nSIGNATURE=S\n", false, "", MOVINAND_METHOD_UNDEFINED, ""},
      {"empty value", "FILE=\nMETHOD=COPY\nSIGNATURE=S\n", false, "", MOVINAND_METHOD_UNDEFINED, ""},
      {"no equals", "FILE A\nMETHOD=COPY\nSIGNATURE=S\n", false, "", MOVINAND_METHOD_UNDEFINED, ""},
      {"PROFILE is not FILE", "PROFILE=A\nMETHOD=COPY\nSIGNATURE=S\n", false, "", MOVINAND_METHOD_UNDEFINED, ""},
      {"zero byte ends the text", std::string("FILE=A\nMETHOD=COPY\n\0SIGNATURE=S\n", 31), false, "",
       MOVINAND_METHOD_UNDEFINED, ""},
  };
  for (const Case& c : cases) {
    const S32 before = s_freeBlocks();
    // Goes in uninitialised, so the null pointers expected after a failed parse must have been
    // written by the parser.
    MOVINAND_INF_DATA data;
    BOOLEAN bParsed = U_MOVINAND_bParseMovinandInfText(c.text.data(), static_cast<U32>(c.text.size()), &data);
    ASSERT_EQ(bParsed != FALSE, c.bParsed) << c.name;
    if (c.bParsed) {
      EXPECT_EQ(std::string(data.pFileName), c.file) << c.name;
      EXPECT_EQ(std::string(data.pSignature), c.signature) << c.name;
      EXPECT_EQ(data.eMethod, c.method) << c.name;
      U_MOVINAND_vFreeInfData(&data);
    } else {
      EXPECT_EQ(data.pFileName, nullptr) << c.name;
      EXPECT_EQ(data.pSignature, nullptr) << c.name;
    }
    // Holds for failed scripts too: a FILE value already taken when the signature turns out to be
    // missing must have been given back.
    EXPECT_EQ(s_freeBlocks(), before) << c.name;
  }
}

// What the doubles saw during a run. The layers, whereUsed and control lists grow together, one
// entry for each registered layer. The hour-long sleep is not among the sleeps; it is counted in
// stays.
struct Calls {
  std::vector<LAYER_ID> layers;
  std::vector<LAYER_ID> whereUsed;
  std::vector<FOURCHARID> control;
  std::vector<std::vector<FOURCHARID>> keepAlive;
  std::vector<TASK> terminated;
  std::vector<U32> sleeps;
  int resets = 0;
  int stays = 0;
};
// Lies outside the fixture because the doubles are static functions without access to a test
// object. Tests also empty it between two runs to see the second one alone.
Calls s_calls;

// A board folder of the test's own: the card in slot 0 and the internal data folder.
class MovinandRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    // The variable must be set, as a path cannot be built from null. Two folders below it are
    // deleted and made anew before each test, so it must name a folder whose contents may go.
    board_ = getenv("TOLVIN_BOARD");
    card_ = board_ / "mnt/mmc0";
    internal_ = board_ / "usr/tolvin";
    fs::remove_all(card_);
    fs::remove_all(internal_);
    fs::create_directories(card_);
    fs::create_directories(internal_);
    s_calls = {};
    UNIT_vSetSeams(&s_seams);
    // A state remembered from an earlier test would otherwise answer in place of this test's
    // signature file.
    U_MOVINAND_vForgetState();
  }
  void TearDown() override { UNIT_vSetSeams(nullptr); }

  // The stream is a temporary and closes at the end of its statement, so the bytes are in the file
  // before the next run reads it.
  static void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Gives an empty string for a missing file as well as for an empty one; where that matters, the
  // tests ask fs::exists.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Writes the three settings the parser requires, with CR LF line ends. The file name is taken
  // relative to the root of the card.
  void Script(const std::string& file, const std::string& method, const std::string& signature) {
    Write(card_ / "movinand.inf", "FILE=" + file + "\r\nMETHOD=" + method + "\r\nSIGNATURE=" + signature + "\r\n");
  }

  // Accepts the layer, so the take-over goes on.
  static BOOLEAN RegisterLayer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID whereUsed, U32, FOURCHARID control, BOOLEAN,
                               DB_TEXT_TABLE, DB_TEXT_TABLE, DB_TEXT_TABLE) {
    s_calls.layers.push_back(layer);
    s_calls.whereUsed.push_back(whereUsed);
    s_calls.control.push_back(control);
    return TRUE;
  }
  // The list ends with a zero, which is not copied; the order is kept for the comparison.
  static ERC Shutdown(const FOURCHARID* keep) {
    std::vector<FOURCHARID> list;
    for (; *keep != 0; keep++) list.push_back(*keep);
    s_calls.keepAlive.push_back(list);
    return 0;
  }
  static ERC Terminate(TASK task) {
    s_calls.terminated.push_back(task);
    return 0;
  }
  // The hour-long sleeps of the wait for power-off end the take-over here: the sleep leaves it
  // by an exception that Run() counts.
  struct PowerOffWait {};
  static void Sleep(U32 ms) {
    // Thrown before the push, so the waiting hour never appears in sleeps. Shorter sleeps are
    // noted and return at once.
    if (ms == 3600 * 1000) throw PowerOffWait{};
    s_calls.sleeps.push_back(ms);
  }
  // Returns, unlike a real restart, so the test can go on and look at the result.
  static void Reset(BOOLEAN, BOOLEAN) { s_calls.resets++; }
  // Offers no memory from the chart allocator, so the copies and compares of these tests have to
  // work without it.
  static void* NoPool(void) { return nullptr; }
  // The table is filled once and shared by the tests; members not named here stay null.
  static inline const UNIT_SEAMS s_seams = [] {
    UNIT_SEAMS seams{};
    seams.U_VIEW_bRegisterLayer = RegisterLayer;
    seams.U_SHUTDOWN_vShutdown = Shutdown;
    seams.L_TASK_Terminate = Terminate;
    seams.L_CLOCK_Sleep = Sleep;
    seams.U_RESET_vReset = Reset;
    seams.T_CHART_vpAlloc = NoPool;
    return seams;
  }();
  // One update from the card in the slot: TRUE once the unit was taken over (and waits for its
  // power to go).
  static BOOLEAN Run(U8 slot) {
    try {
      return U_MOVINAND_bUpdateMoviNAND(slot);
    } catch (const PowerOffWait&) {
      // The wait for power-off counts as a take-over. A plain return passes on the updater's own
      // answer, which is FALSE for a script it ignores or skips.
      s_calls.stays++;
      return TRUE;
    }
  }

  // In the texts of the updater these folders appear without the board folder in front: card_ as
  // /mnt/mmc0 and internal_ as /usr/tolvin.
  fs::path board_, card_, internal_;
};

TEST_F(MovinandRun, AFolderCopyFillsTheInternalFolderAndACompareAgreesWithIt) {
  // 2097229 bytes, an odd length, so a copy in blocks of an even size ends with a partly filled
  // one.
  std::vector<U8> big = TEST_XMODEM_Pattern(2 * 1024 * 1024 + 77, 1);
  Write(card_ / "IMG/charts.bin", std::string(big.begin(), big.end()));
  Write(card_ / "IMG/sub/deeper/names.txt", "lake\n");
  Write(card_ / "IMG/empty.dat", "");
  // A shorter file of the same name, which the copy has to replace entirely.
  Write(internal_ / "charts.bin", "old");
  Script("IMG", "copy", "MOVINAND_SIGNATURE_VELMAP v2");

  EXPECT_TRUE(Run(0));
  EXPECT_EQ(Read(internal_ / "charts.bin"), std::string(big.begin(), big.end()));
  EXPECT_EQ(Read(internal_ / "sub/deeper/names.txt"), "lake\n");
  // Asked by existence, since Read would return the same empty string if the file were missing.
  EXPECT_TRUE(fs::exists(internal_ / "empty.dat"));
  EXPECT_EQ(Read(internal_ / "movinand.sig"), "MOVINAND_SIGNATURE_VELMAP v2");
  EXPECT_STREQ(U_MOVINAND_pcResultText(), "Directory /mnt/mmc0/IMG was copied successfully");
  EXPECT_STREQ(U_MOVINAND_pcProgressText(), "DONE: Directory /mnt/mmc0/IMG was copied successfully");
  // The take-over and the end of a COPY.
  EXPECT_EQ(s_calls.layers, std::vector<LAYER_ID>{COLOR_TEST9_PRIORITY});
  EXPECT_EQ(s_calls.whereUsed, std::vector<LAYER_ID>{USED_BY_NONE});
  EXPECT_EQ(s_calls.control, std::vector<FOURCHARID>{FCID("SVL9")});
  EXPECT_EQ(s_calls.keepAlive, (std::vector<std::vector<FOURCHARID>>{{FCID("TMMC"), FCID("TVUE"), FCID("TDSP")}}));
  EXPECT_EQ(s_calls.terminated, std::vector<TASK>{TASK_CHARTTASK});
  EXPECT_EQ(s_calls.sleeps, (std::vector<U32>{1000, 10000}));
  EXPECT_EQ(s_calls.resets, 1);
  // Both start at 0, so the 90 and 12 below can only have come from the database.
  U32 view = 0, state = 0;
  BOOLEAN valid;
  H_DATABASE_bFetchU32(FCID("CVEW"), &view, &valid, nullptr);
  H_DATABASE_bFetchU32(FCID("CCST"), &state, &valid, nullptr);
  EXPECT_EQ(view, 90u);
  EXPECT_EQ(state, 12u);

  // The same signature again: the COPY is skipped, a COMPARE runs and agrees.
  s_calls = {};
  // A COPY whose signature is already installed is not run again: the result is FALSE and no layer
  // is registered.
  EXPECT_FALSE(Run(0));
  EXPECT_TRUE(s_calls.layers.empty());
  Script("IMG", "COMPARE", "MOVINAND_SIGNATURE_VELMAP v2");
  // The internal folder now also holds movinand.sig, which the card folder lacks. The compare
  // still agrees, so an extra internal file is no mismatch.
  EXPECT_TRUE(Run(0));
  EXPECT_STREQ(U_MOVINAND_pcProgressText(), "DONE: Directory /mnt/mmc0/IMG was compared successfully");
  EXPECT_EQ(s_calls.resets, 0);
  // A COMPARE does not reset the unit; it ends in the wait for power-off.
  EXPECT_EQ(s_calls.stays, 1);

  // A changed byte in the internal copy is found.
  big[1500000] ^= 0x55;
  // The length is unchanged, so only comparing the contents can find the difference, well past the
  // first megabyte.
  Write(internal_ / "charts.bin", std::string(big.begin(), big.end()));
  EXPECT_TRUE(Run(0));
  EXPECT_STREQ(U_MOVINAND_pcProgressText(), "ERROR: File data mismatch on compare charts.bin");
}

TEST_F(MovinandRun, ACompareReportsMissingAndDifferentFiles) {
  Write(card_ / "IMG/a.txt", "a");
  Write(internal_ / "movinand.sig", "SIG");
  Script("IMG", "COMPARE", "SIG");
  EXPECT_TRUE(Run(0));
  // The compare texts name the file alone, while a failed copy names the full target path.
  EXPECT_STREQ(U_MOVINAND_pcProgressText(), "ERROR: Open file failed on compare a.txt");

  Write(internal_ / "a.txt", "a");
  Write(card_ / "IMG/movinand.sig", "SIG");  // compared as a file of the tree too
  Write(internal_ / "movinand.sig", "SIG");
  EXPECT_TRUE(Run(0));
  EXPECT_STREQ(U_MOVINAND_pcProgressText(), "DONE: Directory /mnt/mmc0/IMG was compared successfully");

  // The first byte still agrees with the card, and only the length, 2 against 1, gives the file
  // away.
  Write(internal_ / "a.txt", "ab");
  EXPECT_TRUE(Run(0));
  EXPECT_STREQ(U_MOVINAND_pcProgressText(), "ERROR: File size mismatch on compare a.txt");
}

TEST_F(MovinandRun, ACopyThatCannotWriteAFileFailsAndWritesNoSignature) {
  Write(card_ / "IMG/a.txt", "a");
  Write(card_ / "IMG/b.txt", "b");
  // Where b.txt must go there is a folder: even a privileged process cannot write it.
  fs::create_directories(internal_ / "b.txt");
  Script("IMG", "COPY", "NEW");
  EXPECT_TRUE(Run(0));
  EXPECT_STREQ(U_MOVINAND_pcProgressText(), "ERROR: Copy failed on /usr/tolvin/b.txt");
  // With no signature installed, the same script is not skipped as already done on a later run.
  EXPECT_FALSE(fs::exists(internal_ / "movinand.sig"));
  EXPECT_EQ(s_calls.resets, 1);  // a COPY resets whatever its outcome
}

TEST_F(MovinandRun, RawImagesAreNotSupportedAndNoImageDataMoves) {
  Write(card_ / "image.bin", "raw image bytes");
  struct Case {
    const char* method;
    const char* file;
    const char* signature;  // the installed signature is "SIG"
    const char* result;
  };
  // Each row passes the signature test of its method, so the result comes from the file: a COPY
  // needs a signature other than "SIG", the COMPARE and IMAGE rows use "SIG" itself. In the last
  // row the path leads to the internal folder, which SetUp has created, yet it is reported as not
  // found.
  const Case cases[] = {
      {"COPY", "image.bin", "OTHER", "ERROR: Raw MoviNAND image /mnt/mmc0/image.bin not supported"},
      {"COMPARE", "image.bin", "SIG", "ERROR: Raw MoviNAND image /mnt/mmc0/image.bin not supported"},
      {"IMAGE", "new.img", "SIG", "ERROR: Raw MoviNAND image /mnt/mmc0/new.img not supported"},
      {"COPY", "missing", "OTHER", "ERROR: Couldn't find image/directory /mnt/mmc0/missing for copy"},
      {"COMPARE", "missing", "SIG", "ERROR: Couldn't find image/directory /mnt/mmc0/missing for compare"},
      {"COPY", "../../usr/tolvin", "OTHER",
       "ERROR: Couldn't find image/directory /mnt/mmc0/../../usr/tolvin for copy"},
  };
  for (const Case& c : cases) {
    Write(internal_ / "movinand.sig", "SIG");
    Script(c.file, c.method, c.signature);
    // TRUE even though the update fails, because the unit is taken over before the error is shown.
    EXPECT_TRUE(Run(0)) << c.method << " " << c.file;
    EXPECT_STREQ(U_MOVINAND_pcProgressText(), c.result);
    // The failed COPY rows carry "OTHER", which must not replace the installed signature.
    EXPECT_EQ(Read(internal_ / "movinand.sig"), "SIG");
  }
  EXPECT_FALSE(fs::exists(card_ / "new.img"));
  EXPECT_FALSE(fs::exists(internal_ / "image.bin"));
  EXPECT_EQ(Read(card_ / "image.bin"), "raw image bytes");
}

// In a 16-bit language the progress screen shows the 8-bit progress text in its 16-bit form.
TEST_F(MovinandRun, TheProgressScreenShowsTheTextInTheLanguagesForm) {
  // The fonts with the 16-bit face (a model that has it).
  H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), 494, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // Follows the SMDL update above, because the model decides which fonts are set up.
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  Write(card_ / "image.bin", "raw image bytes");
  Write(internal_ / "movinand.sig", "SIG");
  Script("image.bin", "COMPARE", "SIG");
  // The run is needed for its error text, which stays behind as the progress text to be drawn.
  EXPECT_TRUE(Run(0));
  // A 16-bit text ends in a zero of two bytes, which are added here by hand.
  const std::string wide = TEST_WideText(U_MOVINAND_pcProgressText()) + std::string(2, '\0');
  const TEST_LANGUAGE chinese(LANGUAGE_SIMPLIFIED_CHINESE);
  TestScreen shown;
  U_MOVINAND_vDrawProgressScreen(&shown.bmp, nullptr);
  TestScreen expected(1024, 600, shown.get(0, 0));  // the screen's background
  U_DIALOG_vDrawDialog(&expected.bmp, wide.c_str(), arialuni_size17_font_def_ptr, nullptr, nullptr,
                       JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER);
  // Guards the comparison: two blank screens would be equal as well.
  EXPECT_GT(expected.drawn().w, 0);
  EXPECT_TRUE(shown.store == expected.store);
}

TEST_F(MovinandRun, NoScriptOrABadOneIsIgnored) {
  EXPECT_FALSE(Run(0));
  Write(card_ / "movinand.inf", "FILE=A\nMETHOD=COPY\n");
  EXPECT_FALSE(Run(0));
  Script("A", "IMAGE", "SIG");  // IMAGE needs the signature installed
  EXPECT_FALSE(Run(0));
  // An ignored script leaves the unit alone: no progress layer and no shutdown of the other tasks.
  EXPECT_TRUE(s_calls.layers.empty());
  EXPECT_TRUE(s_calls.keepAlive.empty());
}

TEST_F(MovinandRun, TheStateComesFromTheSignatureFileOnce) {
  struct Case {
    std::optional<std::string> signature;
    MOVINAND_STATE state;
    const char* text;
  };
  // The file only has to begin with a known signature, so " and more" or a line end does no harm,
  // while one missing letter makes it incomplete. An empty file is incomplete too; only a missing
  // one is blank.
  const Case cases[] = {
      {"MOVINAND_SIGNATURE_VELMAP and more", MOVINAND_STATE_VELMAP, "Velmap Complete"},
      {"MOVINAND_SIGNATURE_KVDMAP", MOVINAND_STATE_CORVALE, "Corvale Complete"},
      {"MOVINAND_SIGNATURE_NVBMAP\n", MOVINAND_STATE_NVB, "NVB Complete"},
      {"MOVINAND_SIGNATURE_NVBMA", MOVINAND_STATE_INCOMPLETE, "MoviNAND Incomplete"},
      {"", MOVINAND_STATE_INCOMPLETE, "MoviNAND Incomplete"},
      {std::nullopt, MOVINAND_STATE_BLANK, "MoviNAND Blank"},
  };
  for (const Case& c : cases) {
    // Removes the file of the case before, so the last case, which writes none, really finds none.
    fs::remove(internal_ / "movinand.sig");
    if (c.signature) Write(internal_ / "movinand.sig", *c.signature);
    U_MOVINAND_vForgetState();
    EXPECT_EQ(U_MOVINAND_eGetMovinandState(0), c.state) << c.text;
    EXPECT_STREQ(U_MOVINAND_pcGetMovinandStateText(c.state), c.text);
  }
  // A value without a text of its own falls back to the blank text.
  EXPECT_STREQ(U_MOVINAND_pcGetMovinandStateText(static_cast<MOVINAND_STATE>(9)), "MoviNAND Blank");
  // Cached: another device id and another file give the first answer.
  Write(internal_ / "movinand.sig", "MOVINAND_SIGNATURE_VELMAP");
  U_MOVINAND_vForgetState();
  EXPECT_EQ(U_MOVINAND_eGetMovinandState(0), MOVINAND_STATE_VELMAP);
  fs::remove(internal_ / "movinand.sig");
  EXPECT_EQ(U_MOVINAND_eGetMovinandState(3), MOVINAND_STATE_VELMAP);
}

}  // namespace
