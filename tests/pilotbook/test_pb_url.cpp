// Resolving page references and mapping "file:" URLs to unit paths.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pilotbook/pb_url.h"

namespace {

// Checks the steps from a page's link to a file: HTParse resolves the reference against the page's
// URL, HTWWWToLocal turns the result into a path, and PB_URL_bOnCard decides whether that path
// lies on a card. The URL functions return heap strings that the caller must free, or null on
// failure. Take copies such a string and frees it, with "<null>" standing for null, so each call
// can be compared in one expression.
std::string Take(char* p) {
  std::string s = p != nullptr ? p : "<null>";
  std::free(p);
  return s;
}

TEST(PageUrl, ResolvesReferencesAgainstTheBase) {
  // The reference examples of RFC 3986 section 5.4 (base http://a/b/c/d;p?q).
  const char* base = "http://a/b/c/d;p?q";
  const char* cases[][2] = {
      {"g:h", "g:h"},           {"g", "http://a/b/c/g"},           {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"}, {"/g", "http://a/g"},               {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"},    {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"}, {"", "http://a/b/c/d;p?q"},      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},   {"..", "http://a/b/"},             {"../g", "http://a/b/g"},
      {"../..", "http://a/"},    {"../../../g", "http://a/g"},      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},   {"g.", "http://a/b/c/g."},         {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"}, {"g/./h", "http://a/b/c/g/h"},    {"g/../h", "http://a/b/c/h"},
      {"g;x=1/../y", "http://a/b/c/y"},
  };
  for (auto& c : cases) EXPECT_EQ(Take(HTParse(c[0], base, PARSE_ALL)), c[1]) << c[0];
  EXPECT_EQ(Take(HTParse("../index.pbp#top", "file:///mnt/mmc0/vendor/charts/pb/ports/7.pbp", PARSE_ALL)),
            "file:///mnt/mmc0/vendor/charts/pb/index.pbp#top");
  // Leaving PARSE_ANCHOR out of the mask drops the part from "#" on.
  EXPECT_EQ(Take(HTParse("x.pbp#top", "file:///mnt/mmc0/a/b.pbp", PARSE_ALL & ~PARSE_ANCHOR)),
            "file:///mnt/mmc0/a/x.pbp");
  EXPECT_EQ(Take(HTParse(nullptr, "file:///a", PARSE_ALL)), "<null>");
}

TEST(PageUrl, FileUrlsAndUnitPaths) {
  EXPECT_EQ(Take(HTWWWToLocal("file:///mnt/mmc0/vendor/charts/pb/index.pbp", nullptr)),
            "/mnt/mmc0/vendor/charts/pb/index.pbp");
  // The host "localhost" means the unit itself, just as an empty host does; another host name
  // gives null.
  EXPECT_EQ(Take(HTWWWToLocal("file://localhost/mnt/mmc1/a%20b.pbp", nullptr)), "/mnt/mmc1/a b.pbp");
  EXPECT_EQ(Take(HTWWWToLocal("2.pbp", "file:///mnt/mmc0/pb/1.pbp")), "/mnt/mmc0/pb/2.pbp");
  EXPECT_EQ(Take(HTWWWToLocal("http://host/x.pbp", nullptr)), "<null>");
  EXPECT_EQ(Take(HTWWWToLocal("file://host/x.pbp", nullptr)), "<null>");
  // A relative reference without a base cannot be placed and gives null.
  EXPECT_EQ(Take(HTWWWToLocal("x.pbp", nullptr)), "<null>");
  // Escaped dots are decoded before the dot segments are resolved, so this URL does leave the
  // card. The card check therefore has to look at the resulting path, not at the URL.
  EXPECT_EQ(Take(HTWWWToLocal("file:///mnt/mmc0/%2e%2e/%2E%2E/usr/x", nullptr)), "/usr/x");
  // The "#" in a file name must be escaped, or it would start an anchor when the URL is read back.
  EXPECT_EQ(Take(HTLocalToWWW("/mnt/mmc0/a b#1.pbp")), "file:///mnt/mmc0/a%20b%231.pbp");
  EXPECT_EQ(Take(HTLocalToWWW("rel/x")), "<null>");
  EXPECT_TRUE(HTURL_isAbsolute("file:///x"));
  // The slash comes before the colon, so there is no scheme; in the next case the scheme would
  // begin with a digit.
  EXPECT_FALSE(HTURL_isAbsolute("./x:y"));
  EXPECT_FALSE(HTURL_isAbsolute("1x:y"));
}

TEST(PageUrl, OnlyPathsUnderACardRoot) {
  EXPECT_TRUE(PB_URL_bOnCard("/mnt/mmc0/vendor/charts/pb/index.pbp"));
  // Letter case does not matter, but the root alone is not enough: there must be a path beneath
  // it.
  EXPECT_TRUE(PB_URL_bOnCard("/MNT/MMC1/x.pbp"));
  EXPECT_FALSE(PB_URL_bOnCard("/mnt/mmc0"));
  EXPECT_FALSE(PB_URL_bOnCard("/mnt/mmc2/x.pbp"));
  EXPECT_FALSE(PB_URL_bOnCard("/usr/tolvin/nvr_entries.dat"));
  EXPECT_FALSE(PB_URL_bOnCard("/mnt/mmc0/../../usr/tolvin/nvr_entries.dat"));
  // A page's link climbing out of the card resolves outside the slot root and is refused.
  char* local = HTWWWToLocal("../../../../usr/tolvin/nvr_entries.dat", "file:///mnt/mmc0/vendor/charts/pb/7.pbp");
  // Four steps up from the page's directory remove pb, charts, vendor and mmc0, which leaves /mnt.
  EXPECT_STREQ(local, "/mnt/usr/tolvin/nvr_entries.dat");
  EXPECT_FALSE(PB_URL_bOnCard(local));
  std::free(local);
}

}  // namespace
