// The sample card's pages: each parses and lays out without error, each port page's comment
// finds its line, every link leads to a page of the card, and every picture a page names is on
// the cards the build writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "pilotbook/htk_drw.h"
#include "pilotbook/htk_srch.h"
#include "pilotbook/htmlr.h"
#include "support/chart_render.h"

namespace {

// Runs the pages in the source tree through the chain of parsing and layout, then compares the
// resulting displayinfo with the files on disk. The engine and the toolkit are set up first, and
// one HTML_PAGE_INFO serves for all pages, initialised anew before each parse and reset once at
// the end. Read returns a file's bytes, or an empty string if it cannot be opened, so a missing
// file shows up in the size checks. Le takes numbers out of the BMP headers for the picture test.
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
    // The index page has no port comment to look for, so its entry holds a null name and skips the
    // search.
    if (p.port != nullptr) {
      PIXELPOS pos;
      EXPECT_EQ(htk_getCommentPos(page.get(), HTML_START, p.port, &pos), HTK_OK) << p.file;
    }
    for (int i = 0; i < page->displayinfo.num_hyper_links; ++i) {
      const HYPER_LINK& l = page->displayinfo.hyper_links[i];
      // The link carries its own length, so the string is built from that. The target is looked up
      // as written, which means a link with an anchor or a full URL would fail here.
      const std::string target(reinterpret_cast<char*>(l.link), static_cast<size_t>(l.len));
      EXPECT_TRUE(std::filesystem::exists(dir / target)) << p.file << " -> " << target;
    }
  }
  ht_resetHTContext(&page->htcontext);
}

// Reads a little-endian number by starting at its highest byte: the bytes 36 00 give 0, then 0 <<
// 8 | 0x36 = 54. The cast to unsigned char keeps bytes from 0x80 up from being sign extended.
// Nothing checks the range, so the caller must know that the bytes are there.
U32 Le(const std::string& bytes, size_t at, int count) {
  U32 v = 0;
  for (int i = count - 1; i >= 0; i--) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

// Every picture a page names lies beside the pages on the sample card and on the demonstration
// card, as a whole uncompressed BMP of the size the page gives it.
TEST(SamplePages, PicturesTheyNameAreOnTheCards) {
  TEST_RENDER_vSetupEngine();
  ASSERT_EQ(htk_initToolKit(STANDARD_WRAP), HTK_OK);
  const std::filesystem::path dir = std::filesystem::path(TOLVIN_SOURCE_DIR) / "assets/pilotbook";
  // These directories are written by the build, so the card images must exist before the test
  // runs.
  const std::filesystem::path cards[] = {std::filesystem::path(TOLVIN_BUILD_DIR) / "cards/sample/VENDOR/CHARTS/PB",
                                         std::filesystem::path(TOLVIN_BUILD_DIR) / "cards/demo/VENDOR/CHARTS/PB"};
  std::unique_ptr<HTML_PAGE_INFO> page(new HTML_PAGE_INFO{});
  int pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".pbp") continue;
    const std::string html = Read(entry.path());
    htk_initHtml_Page_Info(page.get());
    const std::string url = "file:///mnt/mmc0/vendor/charts/pb/" + entry.path().filename().string();
    ASSERT_TRUE(ht_parseBytes(url.c_str(), html.data(), html.size(), 0, &page->htcontext)) << url;
    const PIXELDIM win{512, 489};
    ASSERT_EQ(htk_layoutPage(&win, page.get()), HTK_OK) << url;
    for (int i = 0; i < page->displayinfo.num_display_elements; ++i) {
      const DISPLAY_ELEMENT& d = page->displayinfo.display_elements[i];
      if (!ht_isImageElement(d.dformat)) continue;
      // For a picture the text pointer of the element leads to an IMAGE_ELEMENT, so the cast holds
      // only after the check above.
      const IMAGE_ELEMENT* image = static_cast<const IMAGE_ELEMENT*>(d.limits.text);
      ASSERT_NE(image, nullptr) << url;
      ASSERT_GT(image->src.len, 0) << url;
      const std::string src(reinterpret_cast<const char*>(image->src.text), static_cast<size_t>(image->src.len));
      pictures++;
      for (const auto& card : cards) {
        const std::string bmp = Read(card / src);
        // A BMP starts with a 14 byte file header and a 40 byte info header. Stopping here if they
        // are not complete keeps the Le calls below inside the string.
        ASSERT_GE(bmp.size(), 54u) << card / src;
        EXPECT_EQ(bmp.substr(0, 2), "BM") << card / src;
        EXPECT_EQ(Le(bmp, 2, 4), bmp.size()) << card / src;
        // Width and height in the file must equal the size the layout gave the element.
        EXPECT_EQ(Le(bmp, 18, 4), static_cast<U32>(d.dimension.pw)) << card / src;
        EXPECT_EQ(Le(bmp, 22, 4), static_cast<U32>(d.dimension.ph)) << card / src;
        EXPECT_EQ(Le(bmp, 28, 2), 24u) << card / src;
        EXPECT_EQ(Le(bmp, 30, 4), 0u) << card / src;  // uncompressed
        // Rows of 24 bit pixels are padded to a multiple of four bytes: a width of 10 needs 30
        // bytes and takes (30 + 3) / 4 * 4 = 32.
        const U32 stride = (3 * Le(bmp, 18, 4) + 3) / 4 * 4;
        // The pixel offset plus all rows must end exactly at the end of the file, so both a cut
        // picture and trailing bytes fail.
        EXPECT_EQ(Le(bmp, 10, 4) + stride * Le(bmp, 22, 4), bmp.size()) << card / src;
      }
    }
  }
  // Without this the test would pass if no page named a picture.
  EXPECT_GT(pictures, 0);
  ht_resetHTContext(&page->htcontext);
}

}  // namespace
