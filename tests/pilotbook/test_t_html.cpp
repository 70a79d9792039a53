// The browser's client calls: URLs made for a slot, and the URL rule of a page load.

#include <gtest/gtest.h>

#include <string>

#include "core/service/h_memory.h"
#include "pilotbook/t_html.h"

namespace {

// Checks how a URL is built from access, host, slot and path, and how a URL is rewritten before a
// page load. Made URLs come back as heap strings that the caller frees; the load rule writes into
// the caller's buffer, which the cases reuse in turn.
TEST(BrowserUrls, MadeForASlot) {
  struct Case { const char* access; const char* host; S32 device; const char* path; const char* want; };
  const Case cases[] = {
      {"file", nullptr, 2, "vendor/charts/pb/index.pbp", "file:///mnt/mmc0/vendor/charts/pb/index.pbp"},
      {"file", nullptr, 3, "vendor/charts/pb/7.pbp", "file:///mnt/mmc1/vendor/charts/pb/7.pbp"},
      {"file", "localhost", 9, "x.pbp", "file://localhostx.pbp"},
      {nullptr, nullptr, 2, nullptr, "/mnt/mmc0/"},
  };
  for (const Case& c : cases) {
    char* url = T_HTML_psMakeURL(c.access, c.host, c.device, c.path);
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, c.want);
    H_MEMORY_vFree(url);
  }
  EXPECT_EQ(T_HTML_psMakeURL("file", nullptr, 2, std::string(500, 'p').c_str()), nullptr);
}

TEST(BrowserUrls, LoadRule) {
  char out[T_HTML_URL_SIZE];
  ASSERT_TRUE(T_HTML_bNormaliseURL("file:///mnt/mmc0/vendor/charts/pb/Ports/Page.HTML#x", out, sizeof out));
  EXPECT_STREQ(out, "file:///mnt/mmc0/vendor/charts/pb/ports/page.pbp");
  // A fragment goes away together with an .html ending, as above, but stays after .pbp, lowered to
  // #fuel.
  ASSERT_TRUE(T_HTML_bNormaliseURL("./8.pbp#Fuel", out, sizeof out));
  EXPECT_STREQ(out, "./8.pbp#fuel");
  ASSERT_TRUE(T_HTML_bNormaliseURL("a.htm.htm", out, sizeof out));
  EXPECT_STREQ(out, "a.pbp");
  // A refusal also empties the buffer, so "a.pbp" from the case before does not linger.
  EXPECT_FALSE(T_HTML_bNormaliseURL(std::string(512, 'u').c_str(), out, sizeof out));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(T_HTML_bNormaliseURL(nullptr, out, sizeof out));
}

}  // namespace
