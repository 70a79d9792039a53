// Pages through the HTML reader into the page model.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "page_file.h"
#include "pilotbook/htmlr.h"
#include "pilotbook/pb_html.h"

namespace {

// Feeds HTML text through ht_parseBytes and checks the entries the reader leaves in the page
// model. A Page does everything in its constructor: it prepares the context, parses the whole
// string in blocks of the given size and keeps the result in ok, after which the tests only read.
// Kinds turns the entry list into short strings so that a whole page can be compared at once. The
// last two tests work without Page: one reads files by URL, the other calls the Latin-1 conversion
// directly.
struct Page {
  std::unique_ptr<HT_CONTEXT> ctx{new HT_CONTEXT};
  BOOLEAN ok = FALSE;
  explicit Page(const std::string& html, size_t block = 0) {
    ht_initHTContext(ctx.get());
    ok = ht_parseBytes("file:///mnt/mmc0/vendor/charts/pb/1.pbp", html.data(), html.size(), block, ctx.get());
  }
  ~Page() { ht_resetHTContext(ctx.get()); }
  int Count() const { return ctx->tag_list.last_tag; }
  DISPLAY_FORMAT Format(int i) const { return ctx->tag_list.tag_data[i].tag_num; }
  std::string Text(int i) const {
    const HT_VALUE& v = ctx->tag_list.tag_data[i].tag_value.text_data;
    return v.value != nullptr ? std::string(v.value, static_cast<size_t>(v.len)) : "<null>";
  }
  // One line per element: "br", "text:<text>", or the format word.
  std::vector<std::string> Kinds() const {
    std::vector<std::string> out;
    for (int i = 0; i < Count(); ++i) {
      const DISPLAY_FORMAT f = Format(i);
      // Breaks and comments are recognised by their whole format word. Pictures are displayable as
      // well, so the text case has to exclude them before their own case is reached.
      if (f == 0x600000) out.push_back("br");
      else if (ht_isDisplayableElement(f) && !ht_isImageElement(f)) out.push_back("text:" + Text(i));
      else if (ht_isImageElement(f)) out.push_back("img");
      else if (f == 0x240000) out.push_back("comment:" + Text(i));
      else out.push_back("other");
    }
    return out;
  }
};

using Kinds = std::vector<std::string>;

TEST(HtmlReader, EventStream) {
  struct Case {
    const char* html;
    Kinds want;
  };
  // References join the text around them: the third case gives one piece, with 233 as the byte E9
  // and U+263A, which Latin-1 lacks, as a question mark. An unknown element such as blink leaves
  // no entry, yet its end tag still separates the text before it from the text after it.
  const Case cases[] = {
      {"<body>a<br>b</body>", {"text:a", "br", "text:b"}},
      {"<body>a<img src=x.bmp>b</body>", {"text:a", "img", "text:b"}},
      {"<body>&amp;&#233;&#x263A;</body>", {"text:&\xE9?"}},
      {"<body>x<!-- Port of Call -->y</body>", {"text:x", "comment: Port of Call ", "text:y"}},
      {"<body><blink>a</blink>b</body>", {"text:a", "text:b"}},
      {"<body><pre>a\nb</pre></body>", {"text:a", "br", "text:b"}},
  };
  for (const Case& c : cases) {
    Page p(c.html);
    EXPECT_TRUE(p.ok) << c.html;
    EXPECT_EQ(p.Kinds(), c.want) << c.html;
  }
}

TEST(HtmlReader, PreformattedPiecesCarryTheBit) {
  Page p("<body><pre>a\nb</pre></body>");
  // The middle entry is the break made from the newline, so the texts are 0 and 2.
  ASSERT_EQ(p.Count(), 3);
  EXPECT_TRUE(ht_isPreFormattedText(p.Format(0)));
  EXPECT_TRUE(ht_isPreFormattedText(p.Format(2)));
}

TEST(HtmlReader, TextSplitByBlocksArrivesAsOnePiece) {
  const std::string text = "Harbour entrance between the two breakwaters, depth 4.5 m at chart datum";
  // A block of one byte splits the text, and the tags too, at every character, while 4096 holds
  // the page in one go. The entries must not depend on where the cuts fall.
  for (size_t block : {size_t{1}, size_t{3}, size_t{7}, size_t{4096}}) {
    Page p("<html><body>" + text + "</body></html>", block);
    EXPECT_EQ(p.Kinds(), Kinds{"text:" + text}) << block;
  }
}

TEST(HtmlReader, Latin1BytesAndAttributes) {
  Page p("<body><p align=CENTER>K\xF8ge<p>Havn<a href=\"S\xF8nder.pbp\">x</a></body>");
  ASSERT_GE(p.Count(), 6);
  // P CENTER: two breaks, centred text; the parser closes the first P before the second.
  EXPECT_EQ(p.Text(2), "K\xF8ge");
  // Centring belongs to the first paragraph alone; the second, without the attribute, is back at
  // 0x80000000.
  EXPECT_EQ(ht_getFontAlignment(p.Format(2)), 0xC0000000u);
  EXPECT_EQ(p.Text(5), "Havn");
  EXPECT_EQ(ht_getFontAlignment(p.Format(5)), 0x80000000u);
  ht_gotoFirstElement(p.ctx.get());
  // Stops at the first entry with a link, or at the end of the list when stepping fails.
  while (ht_getCurrentElementHLink(p.ctx.get()) == nullptr && ht_gotoNextElement(p.ctx.get())) {
  }
  // Ten characters, because the letter F8 stays a single Latin-1 byte; in UTF-8 it would take two.
  ASSERT_EQ(ht_getCurrentElementHLinkLen(p.ctx.get()), 10);
  EXPECT_EQ(std::string(ht_getCurrentElementHLink(p.ctx.get()), 10), "S\xF8nder.pbp");
}

TEST(HtmlReader, TitleHeadingsAndFonts) {
  Page p("<html><head><title>Ports</title></head><body><h1>North</h1><font size=2>small</font>"
         "<b>bold</b> plain</body></html>");
  ASSERT_GE(p.Count(), 1);
  EXPECT_EQ(p.Format(0), 0x4200000u);
  bool sawNorth = false, sawSmall = false;
  // The texts are found by content, since the heading adds entries of its own around them.
  for (int i = 0; i < p.Count(); ++i) {
    if (p.Text(i) == "North") {
      sawNorth = true;
      EXPECT_EQ(ht_getFontLevel(p.Format(i)), 6);
    }
    if (p.Text(i) == "small") {
      sawSmall = true;
      EXPECT_EQ(ht_getFontLevel(p.Format(i)), 2);
    }
  }
  // The level checks sit inside the loop and would be skipped silently if the text were missing,
  // so the flags make sure that both were seen.
  EXPECT_TRUE(sawNorth);
  EXPECT_TRUE(sawSmall);
  EXPECT_EQ(p.Text(p.Count() - 1), " plain");
  EXPECT_TRUE(ht_isFontBold(p.Format(p.Count() - 2)));
}

TEST(HtmlReader, ManyBreaksStopAtTheList) {
  std::string html = "<body>";
  for (int i = 0; i < 2500; ++i) html += "<br>";
  Page p(html + "</body>");
  EXPECT_EQ(p.Count(), 2000);
}

TEST(HtmlReader, PageFilesThroughTheHooks) {
  ASSERT_FALSE(WriteUnitFile("/mnt/mmc0/vendor/charts/pb/2.pbp", "<body>Quay<br>Slip</body>").empty());
  HT_CONTEXT* ctx = new HT_CONTEXT;
  ht_initHTContext(ctx);
  EXPECT_TRUE(ht_parseFile("file:///mnt/mmc0/vendor/charts/pb/2.pbp", ctx));
  // Two texts and the break between them.
  EXPECT_EQ(ctx->tag_list.last_tag, 3);
  EXPECT_STREQ(ht_getCurrentURL(ctx), "file:///mnt/mmc0/vendor/charts/pb/2.pbp");
  ht_resetHTContext(ctx);
  // A missing file and a URL that is not a "file:" URL both return false with an empty list.
  EXPECT_FALSE(ht_parseFile("file:///mnt/mmc0/vendor/charts/pb/none.pbp", ctx));
  EXPECT_EQ(ctx->tag_list.last_tag, 0);
  EXPECT_FALSE(ht_parseFile("http://example.org/x.pbp", ctx));
  EXPECT_EQ(ctx->tag_list.last_tag, 0);
  // A page outside the card slots is never read, even when it is there.
  ASSERT_FALSE(WriteUnitFile("/usr/tolvin/nvr_entries.dat", "<body>secret</body>").empty());
  EXPECT_FALSE(ht_parseFile("file:///mnt/mmc0/vendor/charts/pb/../../../../usr/tolvin/nvr_entries.dat", ctx));
  EXPECT_EQ(ctx->tag_list.last_tag, 0);
  ht_resetHTContext(ctx);
  delete ctx;
}

TEST(HtmlReader, Latin1OfUtf8) {
  char out[16];
  const unsigned char in[] = {'a', 0xC3, 0xA9, 0xE2, 0x98, 0xBA, 0xC3, 'b', 0xFF};
  // The six characters are "a", E9 for C3 A9, one question mark for the three byte sequence, one
  // for the C3 that lacks its second byte, "b", and one for FF. The broken sequence does not
  // swallow the "b" after it.
  EXPECT_EQ(PB_HTML_u32ToLatin1(in, sizeof in, out, sizeof out), 6u);
  EXPECT_STREQ(out, "a\xE9??b?");
  // Room for three bytes holds two characters and the terminator, and the count returned leaves
  // the terminator out.
  EXPECT_EQ(PB_HTML_u32ToLatin1(in, sizeof in, out, 3), 2u);
}

}  // namespace
