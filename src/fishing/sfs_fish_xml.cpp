// The lake's species knowledge "fish.xml": species, their seasons, the times of day of each
// season, and per time of day up to 8 regular conditions and 16 named depth adjustments.
// Parsed from memory, without network access or external entities. The children of an item that
// was not stored, or was dropped, are discarded with it.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "board/host/hostfs.h"
#include "fishing/sfs_engine.h"

namespace {

// Turns the XML species file into the nested arrays of m_sFishSearchInfo. bParseXmlFile clears the
// record, then vParseFishSearchInfo loads the file and walks the tree downwards through
// parseSeasons, parseTimesOfDay and the two condition parsers. Each level claims a slot in its
// parent's array, raises the parent's counter and hands the slot down as a pointer. A null pointer
// means that the parent was not stored, so the children are still walked but store nothing.
// Species and seasons that end up empty give their slot back after their children were read.
const xmlChar* const FISH_ELEMENT = BAD_CAST "fish";
const xmlChar* const SPECIES_ELEMENT = BAD_CAST "species";
const xmlChar* const SEASON_ELEMENT = BAD_CAST "season";
const xmlChar* const TIME_OF_DAY_ELEMENT = BAD_CAST "time_of_day";
const xmlChar* const CONDITION_ELEMENT = BAD_CAST "condition";
const xmlChar* const STR_ELEMENT = BAD_CAST "str";
const xmlChar* const SEARCH_CONDITION_NONE_ELEMENT = BAD_CAST "none";
const xmlChar* const SEARCH_CONDITION_MESSAGE = BAD_CAST "message";
const xmlChar* const SEARCH_CONDITION_CHANGEINDEPTH = BAD_CAST "changeInDepth";

// The excluded species ("Walleye1" to "Walleye15"), compared ignoring case.
bool bCheckInvalidSpecies(const char* pcName) {
  for (int i = 1; i <= 15; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Walleye%d", i);
    // Whole names are compared, so "walleye7" is excluded while "Walleye" and "Walleye16" are
    // kept.
    if (strcasecmp(pcName, name) == 0) return true;
  }
  return false;
}

// The child lists also hold text nodes, such as the white space between tags, so the node type is
// checked before the name.
bool isElement(xmlNodePtr n, const xmlChar* name) {
  return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, name) == 0;
}

// The node's "name" attribute (xmlFree it), or null.
xmlChar* nameOf(xmlNodePtr n) { return xmlGetProp(n, BAD_CAST "name"); }

size_t length(const xmlChar* s) { return std::strlen(reinterpret_cast<const char*>(s)); }

// Copies at most N - 1 bytes and zeroes the rest, so the result is terminated: a 30-byte array
// takes up to 29 bytes. The callers check the length first and leave out a name that is too long
// instead of storing it cut.
template <size_t N>
void store(char (&dest)[N], const xmlChar* src) {
  const size_t n = strnlen(reinterpret_cast<const char*>(src), N - 1);
  std::memset(dest, 0, N);
  std::memcpy(dest, src, n);
}

// Reads the "str" children of a condition named "none". Each one that is not a message must hold
// twelve comma-separated numbers, minimum and maximum in turn, and becomes one entry of the time
// of day.
void parseRegular(xmlDocPtr doc, xmlNodePtr condition, FISH_INFO_TIME_OF_DAY* pTod) {
  for (xmlNodePtr s = condition->children; s != nullptr; s = s->next) {
    if (!isElement(s, STR_ELEMENT)) continue;
    xmlChar* name = nameOf(s);
    const bool bMessage = name != nullptr && xmlStrcmp(name, SEARCH_CONDITION_MESSAGE) == 0;
    // The attribute is a copy owned by the caller. It is freed as soon as the comparison is done,
    // before either way out of this pass; xmlFree accepts null.
    xmlFree(name);
    if (bMessage) continue;
    xmlChar* text = xmlNodeListGetString(doc, s->children, 1);
    // An element without text yields null and is skipped without a message.
    if (text == nullptr) continue;
    FISH_INFO_SPECIES_SINGLE_SEARCH_INFO c{};
    const int n = std::sscanf(reinterpret_cast<const char*>(text), "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &c.m_minDepth,
                              &c.m_maxDepth, &c.m_minPlaniform, &c.m_maxPlaniform, &c.m_minProfile, &c.m_maxProfile,
                              &c.m_minSlope, &c.m_maxSlope, &c.m_minProximityType, &c.m_maxProximityValue,
                              &c.m_minRegion, &c.m_maxRegion);
    // sscanf returns how many numbers it stored before the first mismatch, so "3,10,0,5" gives 4
    // and the line is reported and dropped whole. Blank text gives a negative result, which is
    // printed as 0.
    if (n != 12) {
      std::printf("condition \"%.40s\" has %d of 12 numbers, not stored\n", reinterpret_cast<const char*>(text),
                  n < 0 ? 0 : n);
    } else if (pTod != nullptr) {
      FISH_INFO_SPECIES_SEARCH_INFO& info = pTod->sSpeciesCondition.sFishSpeciesSearchInfo;
      // The counter is both the number of entries and the next free index. Entries after the
      // eighth are dropped without a message.
      if (info.s32SearchInfo < 8) info.sSearchInfo[info.s32SearchInfo++] = c;
    }
    xmlFree(text);
  }
}

// Reads a named condition, of which only the "changeInDepth" number is kept. The slot is claimed
// after the loop, so a condition without a readable number uses none.
void parseAdjust(const xmlChar* conditionName, xmlDocPtr doc, xmlNodePtr condition, FISH_INFO_TIME_OF_DAY* pTod) {
  bool bFound = false;
  int change = 0;
  for (xmlNodePtr s = condition->children; s != nullptr; s = s->next) {
    if (!isElement(s, STR_ELEMENT)) continue;
    xmlChar* name = nameOf(s);
    const bool bDepth = name != nullptr && xmlStrcmp(name, SEARCH_CONDITION_CHANGEINDEPTH) == 0;
    xmlFree(name);
    if (!bDepth) continue;
    xmlChar* text = xmlNodeListGetString(doc, s->children, 1);
    int v = 0;
    if (text != nullptr && std::sscanf(reinterpret_cast<const char*>(text), "%d", &v) == 1) {
      // A later readable value replaces an earlier one: with "2" and then "5" the stored change is
      // 5.
      change = v;
      bFound = true;
    }
    xmlFree(text);
  }
  // bFound tells a real change of 0, which is stored, from no number at all.
  if (!bFound || length(conditionName) > 39 || pTod == nullptr) return;
  FISH_INFO_SPECIES_CONDITION& sc = pTod->sSpeciesCondition;
  if (sc.s32SearchInfoOthers >= 16) return;
  FISH_INFO_SPECIES_SEARCH_INFO_OTHERS& o = sc.sOtherInfo[sc.s32SearchInfoOthers++];
  store(o.cSearchInfoName, conditionName);
  o.s32ChangeInDepth = change;
  // Message strings are not read here, so the entry carries none.
  o.cMsg = nullptr;
}

void parseTimesOfDay(xmlDocPtr doc, xmlNodePtr season, FISH_INFO_SEASON* pSeason) {
  for (xmlNodePtr t = season->children; t != nullptr; t = t->next) {
    if (!isElement(t, TIME_OF_DAY_ELEMENT)) continue;
    xmlChar* name = nameOf(t);
    if (name == nullptr) continue;
    // Stays null when the time of day cannot be stored; the condition parsers test for that.
    FISH_INFO_TIME_OF_DAY* pTod = nullptr;
    const size_t n = length(name);
    if (pSeason != nullptr && n >= 1 && n <= 29 && pSeason->s32FishTimeofDay < 23) {
      pTod = &pSeason->sFishTimeofDay[pSeason->s32FishTimeofDay++];
      // The slot may hold old data, and its condition counters must start at 0 before the parsers
      // below use them as indexes.
      std::memset(pTod, 0, sizeof *pTod);
      store(pTod->cFishInfoTimeofDay, name);
    }
    xmlFree(name);
    for (xmlNodePtr c = t->children; c != nullptr; c = c->next) {
      if (!isElement(c, CONDITION_ELEMENT)) continue;
      xmlChar* cname = nameOf(c);
      if (cname == nullptr) continue;
      // The condition's name picks the parser: "none" marks regular conditions, and any other name
      // becomes the name of a depth adjustment.
      if (xmlStrcmp(cname, SEARCH_CONDITION_NONE_ELEMENT) == 0)
        parseRegular(doc, c, pTod);
      else
        parseAdjust(cname, doc, c, pTod);
      xmlFree(cname);
    }
  }
}

// Works like parseTimesOfDay one level up, but a season must also have gained a time of day to
// stay.
void parseSeasons(xmlDocPtr doc, xmlNodePtr species, SINGLE_FISH_INFO* pSpecies) {
  for (xmlNodePtr s = species->children; s != nullptr; s = s->next) {
    if (!isElement(s, SEASON_ELEMENT)) continue;
    xmlChar* name = nameOf(s);
    if (name == nullptr) continue;
    FISH_INFO_SEASON* pSeason = nullptr;
    const size_t n = length(name);
    if (pSpecies != nullptr && n >= 1 && n <= 29 && pSpecies->s32FishSeason < 20) {
      pSeason = &pSpecies->sFishSeason[pSpecies->s32FishSeason++];
      std::memset(pSeason, 0, sizeof *pSeason);
      store(pSeason->cFishInfoSeasonName, name);
    }
    xmlFree(name);
    parseTimesOfDay(doc, s, pSeason);
    // The season was the last one added, so lowering the counter frees exactly its slot. This has
    // to wait until parseTimesOfDay has filled in the count.
    if (pSeason != nullptr && pSeason->s32FishTimeofDay == 0) {
      --pSpecies->s32FishSeason;
      std::memset(pSeason, 0, sizeof *pSeason);
    }
  }
}

}  // namespace

// Adds to m_sFishSearchInfo without clearing it, so bParseXmlFile zeroes the record first. A file
// that is missing, empty, too large or not well formed adds nothing.
void CFishSearch::vParseFishSearchInfo(const char* docname) {
  FILE* f = HOSTFS_fopen(docname, "r");
  if (f == nullptr) return;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::rewind(f);
  if (n <= 0 || n > SFS_FILE_LIMIT) {
    std::fclose(f);
    return;
  }
  std::vector<char> text(static_cast<size_t>(n));
  const size_t got = std::fread(text.data(), 1, text.size(), f);
  std::fclose(f);
  // Only the bytes really read are parsed. The parser's own messages are switched off, and the
  // failure is reported below.
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(got), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) {
    std::printf("%s not parsed\n", docname);
    return;
  }
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (root != nullptr && xmlStrcmp(root->name, FISH_ELEMENT) == 0) {
    SFS_FISH_SEARCH_INFO& info = m_sFishSearchInfo;
    for (xmlNodePtr sp = root->children; sp != nullptr; sp = sp->next) {
      if (!isElement(sp, SPECIES_ELEMENT)) continue;
      xmlChar* name = nameOf(sp);
      if (name == nullptr) continue;
      SINGLE_FISH_INFO* pSpecies = nullptr;
      const size_t len = length(name);
      // The slot is claimed before the checks that may drop the species, so when 15 species are
      // stored a further one is not even tried.
      if (len >= 1 && len <= 49 && info.s32MaxFishInfo < 15) {
        pSpecies = &info.sFishInfo[info.s32MaxFishInfo++];
        std::memset(pSpecies, 0, sizeof *pSpecies);
        store(pSpecies->cFishSpeciesName, name);
      }
      parseSeasons(doc, sp, pSpecies);
      // An excluded species, or one without a stored season, is undone here. It is still the last
      // entry, so the next species reuses its slot.
      if (pSpecies != nullptr &&
          (bCheckInvalidSpecies(reinterpret_cast<const char*>(name)) || pSpecies->s32FishSeason == 0)) {
        --info.s32MaxFishInfo;
        std::memset(pSpecies, 0, sizeof *pSpecies);
      }
      // Freed only now because the exclusion check above still reads the name.
      xmlFree(name);
    }
  }
  xmlFreeDoc(doc);
}

// The result is TRUE whether or not the file could be read. A failed read shows as a record with
// no species.
BOOLEAN CFishSearch::bParseXmlFile(const char* pGpxFilename) {
  std::memset(&m_sFishSearchInfo, 0, sizeof m_sFishSearchInfo);
  vParseFishSearchInfo(pGpxFilename);
  return TRUE;
}

// Prints the stored tree in file order, using the counters as bounds, so dropped items do not
// appear.
void CFishSearch::vPrintSearchInfo() const {
  const SFS_FISH_SEARCH_INFO& info = m_sFishSearchInfo;
  for (int i = 0; i < info.s32MaxFishInfo; ++i) {
    const SINGLE_FISH_INFO& sp = info.sFishInfo[i];
    std::printf("SpeciesName %s\n", sp.cFishSpeciesName);
    for (int j = 0; j < sp.s32FishSeason; ++j) {
      const FISH_INFO_SEASON& se = sp.sFishSeason[j];
      std::printf("SeasonName %s\n", se.cFishInfoSeasonName);
      for (int k = 0; k < se.s32FishTimeofDay; ++k) {
        const FISH_INFO_TIME_OF_DAY& t = se.sFishTimeofDay[k];
        std::printf("TimeofDay %s\n", t.cFishInfoTimeofDay);
        const FISH_INFO_SPECIES_SEARCH_INFO& r = t.sSpeciesCondition.sFishSpeciesSearchInfo;
        for (int n = 0; n < r.s32SearchInfo; ++n) {
          const FISH_INFO_SPECIES_SINGLE_SEARCH_INFO& c = r.sSearchInfo[n];
          std::printf("regural condition %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d\n", c.m_minDepth, c.m_maxDepth,
                      c.m_minPlaniform, c.m_maxPlaniform, c.m_minProfile, c.m_maxProfile, c.m_minSlope, c.m_maxSlope,
                      c.m_minProximityType, c.m_maxProximityValue, c.m_minRegion, c.m_maxRegion);
        }
        for (int n = 0; n < t.sSpeciesCondition.s32SearchInfoOthers; ++n) {
          std::printf("other info name %s\n", t.sSpeciesCondition.sOtherInfo[n].cSearchInfoName);
          std::printf("other info adjust depth %d\n", t.sSpeciesCondition.sOtherInfo[n].s32ChangeInDepth);
        }
      }
    }
  }
}
