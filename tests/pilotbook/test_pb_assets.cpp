// The sample card's pages: each parses and lays out without error, each port page's comment
// finds its line, and every link leads to a page of the card.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "pilotbook/htk_drw.h"
#include "pilotbook/htk_srch.h"
#include "support/chart_render.h"

namespace {

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SamplePages, LayOutAndLinkWithinTheCard) {
  TEST_RENDER_vSetupEngine();
  ASSERT_EQ(htk_initToolKit(STANDARD_WRAP), HTK_OK);
  const std::filesystem::path dir = std::filesystem::path(TOLVIN_SOURCE_DIR) / "assets/pilotbook";
  const struct { const char* file; const char* port; } pages[] = {
      {"index.pbp", nullptr}, {"1.pbp", "North Harbour"}, {"2.pbp", "Seal Bay Marina"}, {"3.pbp", "South Point Anchorage"}};
  std::unique_ptr<HTML_PAGE_INFO> page(new HTML_PAGE_INFO{});
  for (const auto& p : pages) {
    const std::string html = Read(dir / p.file);
    ASSERT_FALSE(html.empty()) << p.file;
    htk_initHtml_Page_Info(page.get());
    const std::string url = std::string("file:///mnt/mmc0/vendor/charts/pb/") + p.file;
    ASSERT_TRUE(ht_parseBytes(url.c_str(), html.data(), html.size(), 0, &page->htcontext)) << p.file;
    const PIXELDIM win{512, 489};
    ASSERT_EQ(htk_layoutPage(&win, page.get()), HTK_OK) << p.file;
    EXPECT_GT(page->displayinfo.num_display_elements, 3) << p.file;
    EXPECT_GT(page->displayinfo.num_hyper_links, 0) << p.file;
    if (p.port != nullptr) {
      PIXELPOS pos;
      EXPECT_EQ(htk_getCommentPos(page.get(), HTML_START, p.port, &pos), HTK_OK) << p.file;
    }
    for (int i = 0; i < page->displayinfo.num_hyper_links; ++i) {
      const HYPER_LINK& l = page->displayinfo.hyper_links[i];
      const std::string target(reinterpret_cast<char*>(l.link), static_cast<size_t>(l.len));
      EXPECT_TRUE(std::filesystem::exists(dir / target)) << p.file << " -> " << target;
    }
  }
  ht_resetHTContext(&page->htcontext);
}

}  // namespace
