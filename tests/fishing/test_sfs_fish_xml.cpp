// The species knowledge file of a fishing-area lake.

#include <gtest/gtest.h>

#include <string>

#include "fishing/sfs_engine.h"
#include "support/sfs_engine_fixture.h"

namespace {

// Writes the text to the file behind /tmp/fish.xml and has the one engine instance parse it. The
// call is expected to return true even for text that is not XML, so a bad file shows only in the
// counts. The result is a reference into what the engine holds, not a copy; the tests finish with
// one result before they parse the next.
const SFS_FISH_SEARCH_INFO& parse(const std::string& xml) {
  SFSCARD_vWriteFile(SFS_TEST_HostPath("/tmp/fish.xml"), xml);
  CFishSearch* e = CFishSearch::instance();
  EXPECT_TRUE(e->bParseXmlFile("/tmp/fish.xml"));
  return *e->pGetSearchCondition();
}

// An empty body gives a time of day without conditions, which is still enough for its season and
// species to be kept.
std::string tod(const std::string& name, const std::string& body = "") {
  return "<time_of_day name=\"" + name + "\">" + body + "</time_of_day>";
}
std::string season(const std::string& name, const std::string& body) {
  return "<season name=\"" + name + "\">" + body + "</season>";
}
std::string species(const std::string& name, const std::string& body) {
  return "<species name=\"" + name + "\">" + body + "</species>";
}
std::string fish(const std::string& body) { return "<?xml version=\"1.0\"?><fish>" + body + "</fish>"; }
std::string regular(const std::string& text, const std::string& name = "r") {
  return "<str name=\"" + name + "\">" + text + "</str>";
}
// The condition named "none" carries the regular searches of twelve numbers; conditions with other
// names carry a change in depth.
std::string none(const std::string& body) { return "<condition name=\"none\">" + body + "</condition>"; }

using SfsFishXml = SfsEngineTest;

TEST_F(SfsFishXml, ReadsTheGeneratorsFile) {
  const SFS_FISH_SEARCH_INFO& i = parse(SFSCARD_DefaultFishXml());
  ASSERT_EQ(i.s32MaxFishInfo, 2);
  EXPECT_STREQ(i.sFishInfo[0].cFishSpeciesName, "Largemouth Bass");
  ASSERT_EQ(i.sFishInfo[0].s32FishSeason, 1);
  const FISH_INFO_SEASON& s = i.sFishInfo[0].sFishSeason[0];
  EXPECT_STREQ(s.cFishInfoSeasonName, "Summer");
  ASSERT_EQ(s.s32FishTimeofDay, 2);
  const FISH_INFO_SPECIES_CONDITION& c = s.sFishTimeofDay[0].sSpeciesCondition;
  ASSERT_EQ(c.sFishSpeciesSearchInfo.s32SearchInfo, 2);  // "message" adds nothing
  const FISH_INFO_SPECIES_SINGLE_SEARCH_INFO& r = c.sFishSpeciesSearchInfo.sSearchInfo[0];
  // The fields stand in the order of the twelve numbers in the text. The ninth and tenth are not a
  // low and a high bound like the other pairs, so 6 before 3 is valid.
  const int got[12] = {r.m_minDepth, r.m_maxDepth, r.m_minPlaniform, r.m_maxPlaniform, r.m_minProfile, r.m_maxProfile,
                       r.m_minSlope, r.m_maxSlope, r.m_minProximityType, r.m_maxProximityValue, r.m_minRegion,
                       r.m_maxRegion};
  const int want[12] = {4, 12, 1, 5, 1, 5, 1, 5, 6, 3, 0, 9};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(got[k], want[k]) << k;
  ASSERT_EQ(c.s32SearchInfoOthers, 1);
  EXPECT_STREQ(c.sOtherInfo[0].cSearchInfoName, "Cold Front");
  EXPECT_EQ(c.sOtherInfo[0].s32ChangeInDepth, 5);
  EXPECT_EQ(c.sOtherInfo[0].cMsg, nullptr);
}

TEST_F(SfsFishXml, ExcludedAndEmptySpeciesAreDroppedWithTheirChildren) {
  // One season with one time of day and one regular search, complete enough for a species to be
  // kept.
  const std::string good = season("S", tod("T", none(regular("1,2,3,4,5,6,7,8,9,10,11,12"))));
  // "Walleye7" in any case is read and dropped; the next species takes its slot with only its
  // own seasons.
  const SFS_FISH_SEARCH_INFO& a =
      parse(fish(species("wALLeye7", good + good) + species("Perch", season("Own", tod("T"))) +
                 species("Bare", season("NoTimes", "")) + species("Pike", good)));
  // Four species are read and two stay: "wALLeye7" is excluded and "Bare" has a season without a
  // time of day. Had the two seasons of the excluded one leaked, Perch would hold three.
  ASSERT_EQ(a.s32MaxFishInfo, 2);
  EXPECT_STREQ(a.sFishInfo[0].cFishSpeciesName, "Perch");
  ASSERT_EQ(a.sFishInfo[0].s32FishSeason, 1);
  EXPECT_STREQ(a.sFishInfo[0].sFishSeason[0].cFishInfoSeasonName, "Own");
  EXPECT_STREQ(a.sFishInfo[1].cFishSpeciesName, "Pike");
  EXPECT_EQ(a.sFishInfo[1].s32FishSeason, 1);
  // The dropped species' slot was emptied.
  EXPECT_STREQ(a.sFishInfo[2].cFishSpeciesName, "");
  EXPECT_EQ(a.sFishInfo[2].s32FishSeason, 0);
}

TEST_F(SfsFishXml, LimitsOfEachLevelDiscardTheChildrenOfWhatWasNotStored) {
  std::string body;
  // Sixteen species for fifteen slots, each season numbered like its species, so a season that
  // lands in the wrong slot can be told by its name.
  for (int i = 1; i <= 16; ++i)
    body += species("Species" + std::to_string(i), season("Season" + std::to_string(i), tod("T")));
  const SFS_FISH_SEARCH_INFO& a = parse(fish(body));
  ASSERT_EQ(a.s32MaxFishInfo, 15);
  ASSERT_EQ(a.sFishInfo[14].s32FishSeason, 1);  // not joined by the 16th species' season
  EXPECT_STREQ(a.sFishInfo[14].sFishSeason[0].cFishInfoSeasonName, "Season15");

  std::string seasons;
  // Twenty-one seasons for twenty slots. A time of day that outlived its discarded season would
  // join the twentieth, which would then hold two, T20 and T21.
  for (int i = 1; i <= 21; ++i) seasons += season("S" + std::to_string(i), tod("T" + std::to_string(i)));
  const SFS_FISH_SEARCH_INFO& b = parse(fish(species("Bass", seasons)));
  ASSERT_EQ(b.sFishInfo[0].s32FishSeason, 20);
  const FISH_INFO_SEASON& last = b.sFishInfo[0].sFishSeason[19];
  ASSERT_EQ(last.s32FishTimeofDay, 1);  // the 21st season's time of day is discarded
  EXPECT_STREQ(last.sFishTimeofDay[0].cFishInfoTimeofDay, "T20");

  // Names of the wrong length are not stored, nor their children.
  const SFS_FISH_SEARCH_INFO& c = parse(fish(species(std::string(50, 'x'), season("S", tod("T"))) +
                                             species("Ok", season(std::string(30, 's'), tod("T")) + season("S", tod("T")))));
  // The species name of 50 characters and the season name of 30 are both refused, so "Ok" is the
  // only species and holds only its own season "S".
  ASSERT_EQ(c.s32MaxFishInfo, 1);
  EXPECT_STREQ(c.sFishInfo[0].cFishSpeciesName, "Ok");
  EXPECT_EQ(c.sFishInfo[0].s32FishSeason, 1);
}

TEST_F(SfsFishXml, Conditions) {
  std::string nine;
  // The first number of each text is its place in the list, so the minimum depth tells which
  // search landed in a slot: slot 7 must hold 8, and the ninth finds no room.
  for (int i = 1; i <= 9; ++i) nine += regular(std::to_string(i) + ",2,3,4,5,6,7,8,9,10,11,12");
  const std::string body =
      none(nine + regular("4,12,1,5") + regular("1,2,3,4,5,6,7,8,9,10,11,x")) +
      "<condition name=\"Front\"><str name=\"changeInDepth\">3</str><str name=\"changeInDepth\">-7</str></condition>"
      "<condition name=\"NoChange\"><str name=\"other\">3</str></condition>"
      "<condition name=\"" + std::string(40, 'n') + "\"><str name=\"changeInDepth\">3</str></condition>"
      "<condition>" + regular("1,2,3,4,5,6,7,8,9,10,11,12") + "</condition>";
  const SFS_FISH_SEARCH_INFO& a = parse(fish(species("Bass", season("S", tod("T", body)))));
  const FISH_INFO_SPECIES_CONDITION& c = a.sFishInfo[0].sFishSeason[0].sFishTimeofDay[0].sSpeciesCondition;
  ASSERT_EQ(c.sFishSpeciesSearchInfo.s32SearchInfo, 8);  // the first eight; short texts not stored
  EXPECT_EQ(c.sFishSpeciesSearchInfo.sSearchInfo[7].m_minDepth, 8);
  // Only "Front" counts here: "NoChange" has no changeInDepth, the next has a name of forty
  // characters and the last has no name.
  ASSERT_EQ(c.s32SearchInfoOthers, 1);
  EXPECT_STREQ(c.sOtherInfo[0].cSearchInfoName, "Front");
  // "Front" gives changeInDepth twice, 3 and then -7: the later value replaces the earlier one,
  // and the sign is kept.
  EXPECT_EQ(c.sOtherInfo[0].s32ChangeInDepth, -7);
}

TEST_F(SfsFishXml, BadFilesGiveNoSpecies) {
  const char* files[] = {"<fish><species name=\"A\">", "<lake><species name=\"A\"/></lake>", "", "not xml at all",
                         "<?xml version=\"1.0\"?><!DOCTYPE fish [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                         "<fish><species name=\"&x;\"><season name=\"S\"><time_of_day name=\"T\"/></season></species></fish>"};
  for (const char* f : files) {
    const SFS_FISH_SEARCH_INFO& a = parse(f);
    // Only the last file, whose species name is an external entity, may leave a species behind.
    // Its name must then not hold the text of the file the entity points to, for which "root" is
    // the mark.
    if (a.s32MaxFishInfo == 1) {
      EXPECT_EQ(std::string(a.sFishInfo[0].cFishSpeciesName).find("root"), std::string::npos) << f;
    } else {
      EXPECT_EQ(a.s32MaxFishInfo, 0) << f;
    }
  }
  CFishSearch* e = CFishSearch::instance();
  // A missing file counts as a lake without species: the call still returns true and the count is
  // zero.
  EXPECT_TRUE(e->bParseXmlFile("/tmp/missing.xml"));
  EXPECT_EQ(e->pGetSearchCondition()->s32MaxFishInfo, 0);
}

TEST_F(SfsFishXml, ALakeWithABrokenFileStillLoads) {
  SFSCARD_LAKE lake = bowl("broken", 20, 20);
  // The text ends inside a tag, so it cannot be parsed. The species are optional to a lake: it
  // must load all the same, with none listed.
  lake.fishXml = "<fish><species";
  ASSERT_TRUE(load(lake));
  EXPECT_TRUE(Sfs_IsLakeLoaded());
  EXPECT_EQ(pGetSearchCondition()->s32MaxFishInfo, 0);
}

}  // namespace
