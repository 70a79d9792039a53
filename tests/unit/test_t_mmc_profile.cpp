// The unit profile file: its text written out by hand, the parser's limits, the decisions on
// a card's profile, and the bounded wait for the NVRAM task (a double on its task row).
#include "unit/cards/t_mmc_profile.h"

#include <gtest/gtest.h>

#include <string>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "core/store/h_database.h"
#include "core/service/l_clock.h"
#include "support/card_doubles.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

// A profile text from its lines, CR LF after each.
std::string s_text(const std::vector<std::string>& lines) {
  std::string text;
  // An empty entry still gives a bare CR LF, which the parser's empty-line case relies on.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Builds the 20 lines of a profile. Index 0 and 1 are the headers, 2 to 15 the fourteen items in
// the order of names, and 16 to 19 are P1 to P4. Tests that overwrite a line count on these
// positions: 3 is SEDU, 5 is SEIU and 17 is P2.
std::vector<std::string> s_lines(const std::string& version, U32 sedu, U32 seiu, U32 senu, const std::string& p2) {
  char id[64];
  std::vector<std::string> lines = {"Profile:Ver.1.010", "Ver." + version + ";Dat.Jan 21 2019;Rev.---;Spd.800Mhz"};
  const char* names[] = {"SEDB", "SEDU", "SEIB", "SEIU", "SENB", "SENU", "SETB", "SLNG", "SLNS", "SMDL", "SIMT", "WVER", "RVER", "TVER"};
  U32 values[] = {0x1a, sedu, 0x2b, seiu, 0x3c, senu, 0, 0, 0, 0x1ee, 0, 3, 3, 3};
  for (int i = 0; i < 14; i++) {
    snprintf(id, sizeof id, "%s;0x%08x", names[i], values[i]);
    lines.push_back(id);
  }
  lines.insert(lines.end(), {"P1;Owner", "P2;" + p2, "P3;", "P4;Call 555"});
  return lines;
}

TEST(Profile, ComposedTextByteForByte) {
  // The zeroed structure supplies the terminators that the memcpy calls below leave out, and the
  // empty P2 and P3.
  MMC_PROFILE_DATA profile = {};
  profile.numVerNumX1000 = 1010;
  memcpy(profile.sVersionInfo.version, "1.900", 5);
  memcpy(profile.sVersionInfo.date, "Jan 21 2019", 11);
  memcpy(profile.sVersionInfo.rev, "---", 3);
  memcpy(profile.sVersionInfo.speed, "800Mhz", 6);
  // The values follow the order of the items in the file; 0xffffffff checks that all eight
  // hexadecimal digits survive the round trip.
  U32 values[] = {0x1a, 7, 0x2b, 8, 0x3c, 9, 0, 0, 0, 0x1ee, 0xffffffff, 3, 3, 3};
  memcpy(profile.u32IdVals, values, sizeof values);
  strcpy(profile.PersonalizationData[0], "Owner");
  strcpy(profile.PersonalizationData[3], "Call 555");
  char buffer[T_MMC_PROFILE_FILE_MAX];
  size_t length = T_MMC_uComposeProfile(&profile, buffer);
  const std::string expected =
      "Profile:Ver.1.010\r\n"
      "Ver.1.900;Dat.Jan 21 2019;Rev.---;Spd.800Mhz\r\n"
      "SEDB;0x0000001a\r\nSEDU;0x00000007\r\nSEIB;0x0000002b\r\nSEIU;0x00000008\r\nSENB;0x0000003c\r\n"
      "SENU;0x00000009\r\nSETB;0x00000000\r\nSLNG;0x00000000\r\nSLNS;0x00000000\r\nSMDL;0x000001ee\r\n"
      "SIMT;0xffffffff\r\nWVER;0x00000003\r\nRVER;0x00000003\r\nTVER;0x00000003\r\n"
      "P1;Owner\r\nP2;\r\nP3;\r\nP4;Call 555\r\n";
  // The expected text is spelled out instead of built with s_text, so a mistake in that helper
  // cannot hide one in the composer.
  EXPECT_EQ(std::string(buffer, length), expected);
  MMC_PROFILE_DATA parsed;
  ASSERT_TRUE(T_MMC_bParseProfile(buffer, length, &parsed));
  // parsed starts uninitialised, so equality over the whole structure also requires the parser to
  // clear the unused bytes after each text.
  EXPECT_EQ(memcmp(&parsed, &profile, sizeof parsed), 0);
}

// Each rejected row breaks one rule in an otherwise valid text: field length, line number, item
// form, completeness or total size. The length is passed along, so the parser cannot depend on a
// terminator.
TEST(Profile, ParserLimits) {
  const std::string good = s_text(s_lines("1.900", 7, 8, 9, "Boat"));
  struct Case {
    const char* name;
    std::string text;
    BOOLEAN expected;
  } cases[] = {
      {"valid", good, TRUE},
      {"last line without its line end", good.substr(0, good.size() - 2), TRUE},
      {"version of 39 characters", s_text(s_lines(std::string(39, 'v'), 7, 8, 9, "Boat")), TRUE},
      {"version of 41 characters", s_text(s_lines(std::string(41, 'v'), 7, 8, 9, "Boat")), FALSE},
      {"P5", [&] { auto l = s_lines("1.900", 7, 8, 9, "Boat"); l[17] = "P5;x"; return s_text(l); }(), FALSE},
      {"P0", [&] { auto l = s_lines("1.900", 7, 8, 9, "Boat"); l[16] = "P0;x"; return s_text(l); }(), FALSE},
      {"item without semicolon", [&] { auto l = s_lines("1.900", 7, 8, 9, "Boat"); l[5] = "SEIU 0x1"; return s_text(l); }(), FALSE},
      {"empty line", [&] { auto l = s_lines("1.900", 7, 8, 9, "Boat"); l[3] = ""; return s_text(l); }(), FALSE},
      {"ends before P4", good.substr(0, good.find("P4;")), FALSE},
      {"speed missing", [&] { auto l = s_lines("1.900", 7, 8, 9, "Boat"); l[1] = "Ver.1;Dat.x;Rev.y;"; return s_text(l); }(), FALSE},
      {"513 bytes", good + std::string(513 - good.size(), ' '), FALSE},
      {"empty", "", FALSE},
  };
  for (const Case& c : cases) {
    MMC_PROFILE_DATA parsed;
    EXPECT_EQ(T_MMC_bParseProfile(c.text.data(), c.text.size(), &parsed), c.expected) << c.name;
  }
  // A long personalisation text keeps its first 20 characters; values read as hexadecimal.
  auto lines = s_lines("1.900", 7, 8, 9, std::string(30, 'x'));
  MMC_PROFILE_DATA parsed;
  std::string text = s_text(lines);
  ASSERT_TRUE(T_MMC_bParseProfile(text.data(), text.size(), &parsed));
  // Too long a personal line is shortened, not refused, unlike the 41-character version above.
  EXPECT_EQ(std::string(parsed.PersonalizationData[1]), std::string(20, 'x'));
  EXPECT_EQ(parsed.u32IdVals[9], 0x1eeu);
  EXPECT_EQ(parsed.numVerNumX1000, 1010);
  // Exactly 512 bytes with no terminator after them: nothing beyond is read.
  std::string exact = good + std::string(512 - good.size(), 'z');
  // The vector holds exactly the text, with no NUL behind it, so a memory checker can notice a
  // read past the end.
  std::vector<char> heap(exact.begin(), exact.end());
  EXPECT_TRUE(T_MMC_bParseProfile(heap.data(), heap.size(), &parsed));
}

// A writable card in slot 0 and the NVRAM double with this unit's lines.
class ProfileOnCard : public ::testing::Test {
 protected:
  // The card is mounted and the database filled before the NVRAM double starts, so a profile can
  // be composed as soon as a test body runs.
  void SetUp() override {
    TEST_vServiceInit();
    HOSTFS_vInit();
    SD_SLOTS_vStart();
    HOSTFS_vResetMounts();
    if (SD_SLOTS_bHoldsCard(0)) SD_SLOTS_bRemove(0);
    m_folder = TEST_CardFolder("profile");
    ASSERT_TRUE(SD_SLOTS_bInsert(0, m_folder.c_str(), nullptr));
    ASSERT_EQ(HOSTFS_mount("/dev/mmcblk0p1", "/mnt/mmc0", "msdos", 0, "check=r"), 0);
    const char* ids[] = {"SEDB", "SEDU", "SEIB", "SEIU", "SENB", "SENU", "SETB", "SLNG", "SLNS", "SMDL", "SIMT"};
    U32 values[] = {0x1a, 7, 0x2b, 8, 0x3c, 9, 0, 0, 0, 0x1ee, 0};
    // Pairs value and id by index, from SEDB to SIMT, so this unit has SEDU 7, SEIU 8 and SENU 9.
    // The tests search for exactly these numbers in the composed text.
    for (int i = 0; i < 11; i++) {
      FOURCHARID id = T_MMC_au32ProfileIds[i];
      (void)ids;
      H_DATABASE_bUpdateEverythingU32(id, values[i], P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
    }
    // The four personal lines are joined by 0x03, so this reads Owner, empty, empty, Call 555. The
    // literal is split because C and a are hexadecimal digits and would be drawn into the \x03
    // escape.
    m_nvram.block = std::string("Owner\x03\x03\x03") + "Call 555";
    TEST_StartNvramDouble(&m_nvram);
  }
  void TearDown() override {
    // The double works on m_nvram, a member of this fixture, so it is detached first, before the
    // object goes away.
    TEST_StartNvramDouble(nullptr);
    HOSTFS_umount("/mnt/mmc0");
    SD_SLOTS_bRemove(0);
    HOSTFS_vResetMounts();
  }
  std::string profileFile() { return m_folder + "/profile.txt"; }
  std::string m_folder;
  NvramDouble m_nvram;
};

// The unit numbers on the card decide. With this unit's numbers, or with all three at 0, the
// card's personal lines go to the NVRAM task and the file stays. Another unit's profile is left
// alone and nothing is sent. A file that does not parse is replaced by the unit's own. Write
// protection does not stop the lines from being taken over.
TEST_F(ProfileOnCard, DecisionsOnTheCardsProfile) {
  // The unit's own profile as this build writes it.
  T_MMC_bFillProfileStruct();
  char own[T_MMC_PROFILE_FILE_MAX];
  size_t ownLength = T_MMC_uComposeProfile(T_MMC_pGetProfileData(), own);
  const std::string ownText(own, ownLength);
  // Replaces the first match. A pattern that is not in the text makes replace() throw, so a case
  // cannot silently run on an unedited profile.
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = ownText;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string card;
    BOOLEAN writable;
    const char* expectedWrite;  // block sent to the NVRAM task, or null for none
    bool rewritten;
  } cases[] = {
      {"own profile with an edited P2", edited("P2;\r\n", "P2;Boat\r\n"), TRUE, "Owner\x03" "Boat\x03\x03" "Call 555", false},
      {"blank with lines", edited("SEDU;0x00000007", "SEDU;0x00000000").replace(0, 0, "") , TRUE, nullptr, false},
      {"another unit", edited("SEDU;0x00000007", "SEDU;0x00000005"), TRUE, nullptr, false},
      {"P5 line", edited("P4;", "P5;"), TRUE, nullptr, true},
      {"write-protected, edited P2", edited("P2;\r\n", "P2;Boat\r\n"), FALSE, "Owner\x03" "Boat\x03\x03" "Call 555", false},
  };
  // "blank with lines": SEDU, SEIU and SENU all 0 and the lines taken over.
  cases[1].card = edited("SEDU;0x00000007", "SEDU;0x00000000");
  // 15 is the length of "SEIU;0x00000008": four letters, a semicolon, 0x and eight digits. Old and
  // new text are equally long, so the other lines keep their places.
  cases[1].card.replace(cases[1].card.find("SEIU;0x00000008"), 15, "SEIU;0x00000000");
  cases[1].card.replace(cases[1].card.find("SENU;0x00000009"), 15, "SENU;0x00000000");
  cases[1].card.replace(cases[1].card.find("P3;\r\n"), 5, "P3;Lake\r\n");
  // The block follows the card's lines in order: Owner, an empty P2, Lake, Call 555.
  cases[1].expectedWrite = "Owner\x03\x03Lake\x03" "Call 555";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(TEST_WriteHostFile(profileFile(), c.card));
    {
      // The double records writes on its own task, so the list is touched only under the mutex.
      // Clearing it for each case lets a size of 1 mean one write caused by this card.
      std::lock_guard<std::mutex> lock(m_nvram.mutex);
      m_nvram.written.clear();
    }
    T_MMC_vHandleProfile(0, c.writable);
    std::string after = TEST_ReadHostFile(profileFile());
    std::lock_guard<std::mutex> lock(m_nvram.mutex);
    if (c.expectedWrite != nullptr) {
      // Fatal, because the next line indexes the first entry.
      ASSERT_EQ(m_nvram.written.size(), 1u);
      EXPECT_EQ(m_nvram.written[0], c.expectedWrite);
    } else {
      EXPECT_TRUE(m_nvram.written.empty());
    }
    if (c.rewritten) {
      // Rewriting restores the unit's own text in full, so the P5 line is gone.
      EXPECT_EQ(after, ownText);
    } else {
      EXPECT_EQ(after, c.card);
    }
  }
}

// SEDU and SEIU are 0 but SENU is 1, so the card is neither this unit's nor fully blank. Unlike
// the all-zero case above, which leaves the file alone, the file gets this unit's numbers while
// the edited P2 is kept.
TEST_F(ProfileOnCard, BlankProfileWithSenuOneIsRewritten) {
  T_MMC_bFillProfileStruct();
  char own[T_MMC_PROFILE_FILE_MAX];
  std::string card(own, T_MMC_uComposeProfile(T_MMC_pGetProfileData(), own));
  card.replace(card.find("SEDU;0x00000007"), 15, "SEDU;0x00000000");
  card.replace(card.find("SEIU;0x00000008"), 15, "SEIU;0x00000000");
  card.replace(card.find("SENU;0x00000009"), 15, "SENU;0x00000001");
  card.replace(card.find("P2;\r\n"), 5, "P2;Boat\r\n");
  ASSERT_TRUE(TEST_WriteHostFile(profileFile(), card));
  T_MMC_vHandleProfile(0, TRUE);
  std::string after = TEST_ReadHostFile(profileFile());
  EXPECT_NE(after.find("SEDU;0x00000007\r\n"), std::string::npos);  // this unit's values
  EXPECT_NE(after.find("P2;Boat\r\n"), std::string::npos);          // with the lines taken over
}

TEST_F(ProfileOnCard, OversizedFileIsReplacedOnAWritableCard) {
  // One byte over the 512-byte limit, so the content is never accepted as a profile.
  ASSERT_TRUE(TEST_WriteHostFile(profileFile(), std::string(513, 'A')));
  T_MMC_vHandleProfile(0, TRUE);
  std::string after = TEST_ReadHostFile(profileFile());
  // rfind with position 0 can only match at the start, so this checks how the new file begins.
  EXPECT_EQ(after.rfind("Profile:Ver.1.010\r\n", 0), 0u);
  // Two header lines, fourteen items and four personal lines make 20.
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 20);
}

TEST_F(ProfileOnCard, SilentNvramTaskIsWaitedForAtMostFiveSeconds) {
  // Capturing has to begin before the call, or the message about the missing answer would be
  // missed.
  LogCapture log;
  m_nvram.neverAnswer = true;
  U64 start = L_CLOCK_qwGetTimeInTicks();
  T_MMC_bFillProfileStruct();
  U64 waited = L_CLOCK_qwGetTimeInTicks() - start;
  // Waiting at least the full limit shows that the call did not give up early.
  EXPECT_GE(waited, T_MMC_NVRAM_WAIT_MS);
  EXPECT_EQ(log.count("no answer from the NVRAM task"), 1u);
  // With no answer the personal lines must be empty, not left over from an earlier fill.
  for (U32 line = 0; line < T_MMC_PROFILE_LINES; line++) EXPECT_STREQ(T_MMC_pGetProfileData()->PersonalizationData[line], "");
}

TEST_F(ProfileOnCard, LateAnswerDoesNotEndALaterWait) {
  // The answer comes about half a second after the five-second wait ends, when the second request
  // may already be waiting.
  m_nvram.answerDelayMs = 5500;  // after the first wait has given up
  T_MMC_bFillProfileStruct();
  EXPECT_STREQ(T_MMC_pGetProfileData()->PersonalizationData[0], "");
  // The next request is answered at once once the double is prompt again; the late answer to
  // the first one must not be taken for it.
  m_nvram.answerDelayMs = 0;
  // A different text tells the two answers apart: taking the late one for the second request would
  // not give "Second".
  m_nvram.block = std::string("Second\x03\x03\x03");
  T_MMC_bFillProfileStruct();
  EXPECT_STREQ(T_MMC_pGetProfileData()->PersonalizationData[0], "Second");
  // Waits until both requests have been answered, so the late reply is not still pending when
  // TearDown detaches the double.
  EXPECT_TRUE(TEST_WaitFor([&] { return m_nvram.answered.load() >= 2; }, 10000));
}

}  // namespace
