// The start-up task's five screens on 1024 x 600 frames (y up): probes of the pixels each
// screen must and must not draw, the arguments it hands to the dialog library (recorded by
// doubles), and the texts it builds. The colour table holds a distinct colour in every entry, so
// a probe tells which entry a pixel was drawn with. Each screen is also drawn with the real
// dialogs and written as a PNG under the build tree for a person to look at.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "board/devices/model.h"
#include "board/util/version.h"
#include "core/store/h_database.h"
#include "unit/startup/t_startup_draw.h"
#include "unit/startup/t_startup_states.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/image/g_image32.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/icons_generated.h"
#include "support/service_fixture.h"
#include "unit/cards/u_movinand.h"
#include "unit/unit_seams.h"
#include "gfx/text/u_wstring.h"

namespace {

constexpr S32 W = 1024;
constexpr S32 H = 600;

// A 1024 x 600 frame over its own pixels.
struct Frame {
  // Each 32-bit word holds two 16-bit pixels, hence half of W * H words. The factor 0x10001 puts
  // the fill into both halves: 0x1234 becomes 0x12341234.
  std::vector<U32> store;
  BITMAP bmp{};
  explicit Frame(COLOR fill = 0x0000) : store(static_cast<size_t>(W) * H / 2, fill * 0x10001u) {
    // The bitmap points into the vector's storage. Moving a Frame keeps that storage, so returning
    // one from a function works; a copied Frame would have a bitmap that still draws into the
    // source's pixels.
    bmp.pBuffer = store.data();
    bmp.pixels_wide = bmp.pixels_wide_full_screen = W;
    bmp.pixels_high = bmp.pixels_high_full_screen = H;
    // Clip limits are inclusive, so right and top are one less than the size.
    bmp.s32ClipLeft = bmp.s32ClipLeft_full_screen = 0;
    bmp.s32ClipRight = bmp.s32ClipRight_full_screen = W - 1;
    bmp.s32ClipBottom = bmp.s32ClipBottom_full_screen = 0;
    bmp.s32ClipTop = bmp.s32ClipTop_full_screen = H - 1;
    bmp.__u32PixelWidthOfBuffer = W;
    bmp.__u32PixelHeightOfBuffer = H;
  }
  const COLOR* pixels() const { return reinterpret_cast<const COLOR*>(store.data()); }
  // Memory starts with the top row while y counts up from the bottom: at(0, 599) is pixel 0 and
  // at(0, 0) is pixel 1024 * 599 = 613376. There is no range check, so the caller must stay inside
  // the frame.
  COLOR at(S32 x, S32 y) const { return pixels()[x + static_cast<size_t>(W) * (H - 1 - y)]; }
  // Pixels of a colour inside the inclusive rectangle.
  int count(COLOR c, S32 x0, S32 y0, S32 x1, S32 y1) const {
    int n = 0;
    // The rectangle is cut to the frame first, so callers may pass one that reaches past an edge.
    for (S32 y = std::max(y0, 0); y <= std::min(y1, H - 1); y++)
      for (S32 x = std::max(x0, 0); x <= std::min(x1, W - 1); x++) n += at(x, y) == c;
    return n;
  }
};

// The bounding box of a colour's pixels in a rectangle; empty when there are none.
struct Box {
  // The start values are inside out, so the first pixel found sets all four sides through min and
  // max. A right side still at -1 means that there was none.
  S32 left = W, right = -1, bottom = H, top = -1;
  bool empty() const { return right < 0; }
};
// Clamps its rectangle like count does. It sees a single exact colour, so it measures text only
// where nothing else in the rectangle uses that table entry.
Box Ink(const Frame& f, COLOR c, S32 x0, S32 y0, S32 x1, S32 y1) {
  Box b;
  for (S32 y = std::max(y0, 0); y <= std::min(y1, H - 1); y++) {
    for (S32 x = std::max(x0, 0); x <= std::min(x1, W - 1); x++) {
      if (f.at(x, y) != c) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.bottom = std::min(b.bottom, y);
      b.top = std::max(b.top, y);
    }
  }
  return b;
}

// Entry e of the test's colour table.
COLOR Entry(U32 e) { return static_cast<COLOR>(0x2000 + e * 37); }

// A screen text as the screens hand it on: 8-bit, or big-endian 16-bit in the 16-bit languages.
std::string Screen(const char* narrow) {
  // "AB" turns into the four bytes 0, 'A', 0, 'B' in a 16-bit language. No 16-bit terminator is
  // added; whoever passes the result on as a C string has to append it.
  if (!U_WSTRING_bIsUnicodeLanguage()) return narrow;
  std::string out;
  for (const char* p = narrow; *p != '\0'; p++) {
    out.push_back('\0');
    out.push_back(*p);
  }
  return out;
}
// The bytes of a screen text up to its terminator.
std::string Bytes(const char* text) {
  // The length comes from the product's own function and is passed explicitly, because the zero
  // high bytes of a 16-bit text would end an ordinary C string at its first byte.
  return std::string(text, U_WSTRING_u32w_strlen(text, FALSE));
}

// ---- Recording doubles

struct BlockCall {
  // The text and the anchor are copied, since the screen may build them in local buffers that are
  // gone when the test looks.
  std::string text;
  const FONT_DEF* font;
  JUSTIFICATION textJustification, boxJustification;
  POINT anchor;
  U32 width;
  COLOR background, foreground;
};
struct DialogCall {
  std::string text;
  const FONT_DEF* font;
  JUSTIFICATION textJustification, boxJustification;
};
// Holds both directions: the vectors collect what the screens passed on, while blockHeight,
// xOrigin, the address, the two flags and the base map fields are the answers that the doubles
// give.
struct Record {
  std::vector<BlockCall> blocks;
  // Returned as the height of every message block. The splash places its letter "B" from this
  // value, so the position expected there depends on it.
  U32 blockHeight = 29;
  std::vector<DialogCall> dialogs;
  std::vector<std::string> alarms;
  std::vector<POINT> arrows;
  std::vector<U32> arrowWidths;
  U32 xOrigin = 0;
  std::string currentAddress;
  BOOLEAN dynamic = FALSE, ready = FALSE;
  const char* baseMapNumber = nullptr;
  U32 baseMapVersion = 0;
};
// The doubles are plain functions without a context argument, so they share this one record. SetUp
// replaces it before each test.
Record rec;

// Records instead of drawing, so no pixel of a message block appears on the frame. The anchor is
// read through its pointer and must not be null.
U32 Block(BITMAP*, const char* text, const FONT_DEF* font, U32, JUSTIFICATION tj, JUSTIFICATION bj, const POINT* anchor,
          U32 width, COLOR bg, COLOR fg) {
  rec.blocks.push_back({Bytes(text), font, tj, bj, *anchor, width, bg, fg});
  return rec.blockHeight;
}
void Dialog(BITMAP*, const char* text, const FONT_DEF* font, const ICON*, const ICON*, JUSTIFICATION tj,
            JUSTIFICATION bj) {
  rec.dialogs.push_back({Bytes(text), font, tj, bj});
}
void Alarm(BITMAP*, const char* text) { rec.alarms.push_back(Bytes(text)); }
void Arrow(BITMAP*, POINT anchor, U32, U32 width, U32) {
  rec.arrows.push_back(anchor);
  rec.arrowWidths.push_back(width);
}
U32 XOrigin(void) { return rec.xOrigin; }
BOOLEAN Dynamic(void) { return rec.dynamic; }
BOOLEAN Ready(void) { return rec.ready; }
// Writes the address in either case and answers FALSE when it is empty.
BOOLEAN Current(char* text) {
  strcpy(text, rec.currentAddress.c_str());
  return rec.currentAddress.empty() ? FALSE : TRUE;
}
const char* BaseMapNumber(void) { return rec.baseMapNumber; }
// Gives the version for the unit's root folder only. A screen asking with another path gets 0, and
// the base map test would then see dashes instead of its number.
U32 BaseMapVersion(const char* path) { return std::string(path) == "/usr/tolvin" ? rec.baseMapVersion : 0; }

// The neighbours' doubles, with the dialog library and menu drawing real.
const UNIT_SEAMS kRealDialogs = [] {
  UNIT_SEAMS seams{};
  seams.T_INFO_u32XOrigin = XOrigin;
  seams.T_ETHERNET_bIsDynamic = Dynamic;
  seams.T_ETHERNET_bIsAddressReady = Ready;
  seams.T_ETHERNET_vGetIPAddress = Current;
  seams.U_CHART_GENERIC_pcGetRavickDataCurrentSoftwareNumber = BaseMapNumber;
  seams.U_CHART_GENERIC_u32GetRavickDataVersionNumber = BaseMapVersion;
  return seams;
}();
// And with the dialogs and the menu's arrow recorded.
const UNIT_SEAMS kDoubles = [] {
  // Starts from the table above, which must therefore be defined earlier in this file. Only the
  // calls for dialogs and for the menu arrow are added.
  UNIT_SEAMS seams = kRealDialogs;
  seams.U_DIALOG_u32DrawMessageBlock = Block;
  seams.U_DIALOG_vDrawDialogAlarm = Alarm;
  seams.U_DIALOG_vDrawDialog = Dialog;
  seams.U_MENU_vDrawControlAction = Arrow;
  return seams;
}();

// The MAC address of the unit's "SMAC" (its last three bytes), as the self-test view shows it.
constexpr U32 UNIT_MAC_TAIL = 0x3C4D5E;

class StartupScreens : public ::testing::Test {
 protected:
  // Runs once for all tests of the fixture; the font engine starts here and is not started again
  // for each test.
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  }

  void SetUp() override {
    // The real table has to be saved before the loop overwrites it; TearDown and the picture test
    // both put it back from this copy.
    COLOR_vFetchColorTableSection(0, COLOR_TABLE_SIZE, m_saved);
    // Entry e gets 0x2000 + e * 37, so entry 35 is 0x250F. Because 37 is odd, two entries cannot
    // get the same colour even where the sum passes 16 bits.
    for (U32 e = 0; e < COLOR_TABLE_SIZE; e++) gCOLOR_pcolColorTable[e] = Entry(e);
    H_DATABASE_vInit();
    // Comes after the database has been set up, since the language is taken from its "SLNG" item.
    SetLanguage(0);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), 494, P_NORMAL);
    rec = Record();
    UNIT_vSetSeams(&kDoubles);
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), UNIT_MAC_TAIL, P_NORMAL);
    // A blank internal flash: no signature in the internal data folder, read afresh.
    std::filesystem::remove(std::filesystem::path(getenv("TOLVIN_BOARD")) / "usr/tolvin/movinand.sig");
    U_MOVINAND_vForgetState();
    // The screens read their state from these variables, so a test can set up a situation without
    // running the task. The values here are the common start: normal run, transducer present,
    // first menu line, full splash, disclaimer showing and no burn-in clock.
    s_eState.store(STATE_NORMAL_RUN);
    s_bTransducerConnected.store(TRUE);
    s_s32MenuLine.store(0);
    s_bDisplayFullSplashScreen.store(TRUE);
    s_eDisclaimerState.store(DISCLAIMER_ACTIVE);
    s_bSystemStarted.store(FALSE);
    s_tBurnInTimerStart.store(0);
    SetPersonal("", 0);
  }

  void TearDown() override {
    // Seams, colours and language are process-wide, so they are put back even when a test ended
    // early on an assertion.
    UNIT_vSetSeams(nullptr);
    COLOR_vSetColorTableSection(0, COLOR_TABLE_SIZE, m_saved);
    SetLanguage(0);
  }

  static void SetLanguage(U32 language) {
    // Two steps are needed: the item is stored first, then the text module takes its current
    // language from it. Changing the item alone would leave the fonts and the text width as they
    // were.
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), language, P_NORMAL);
    U_WSTRING_vUpdateCurrentLanguage();
  }

  static void SetPersonal(const char* bytes, size_t n) {
    // Clearing first and copying at most one byte less than the buffer keeps a terminator in
    // place. A length of 0 also marks the text as not loaded.
    memset(s_personalString, 0, sizeof(s_personalString));
    memcpy(s_personalString, bytes, std::min(n, sizeof(s_personalString) - 1));
    s_bPersonalStringLoaded.store(n != 0 ? TRUE : FALSE);
  }

  COLOR m_saved[COLOR_TABLE_SIZE];
};

// The start-up picture alone, as the reference of the splash.
Frame PictureOnly() {
  // Drawn with the same picture call on a black frame, so comparing with it leaves only what a
  // screen adds to the picture.
  Frame f;
  POINT origin = {0, 0};
  G_IMAGE32_vPut(&f.bmp, &Startup_Picture, &origin);
  return f;
}

// Corners are inclusive and not clamped, so they must lie inside the frame. A rectangle whose
// right side is left of its left side gives 0.
int Differences(const Frame& a, const Frame& b, S32 x0, S32 y0, S32 x1, S32 y1) {
  int n = 0;
  for (S32 y = y0; y <= y1; y++)
    for (S32 x = x0; x <= x1; x++) n += a.at(x, y) != b.at(x, y);
  return n;
}

// ---- Splash

TEST_F(StartupScreens, SplashOfOtherModelsIsThePictureAlone) {
  // An owner's text is loaded on purpose: these models must not show it. The literal is split
  // because "B" is a hexadecimal digit and would be taken into the escape; the ten bytes are 5 + 1
  // + 4.
  SetPersonal("Owner\x03" "Boat", 10);
  const Frame reference = PictureOnly();
  struct Case {
    const char* what;
    bool model;
    U32 smdl;
    bool language;
  } cases[] = {
      {"domestic model 471", true, 471, true},
      {"model 0", true, 0, true},
      {"unknown model", true, 99999, true},
      {"no SMDL", false, 0, true},
      {"no SLNG", true, 494, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a database set up anew, so the cases without "SMDL" or "SLNG" do not
    // find the item of the case before.
    H_DATABASE_vInit();
    if (c.model) H_DATABASE_bUpdateValueU32(FCID("SMDL"), c.smdl, P_NORMAL);
    if (c.language) H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
    rec.blocks.clear();
    // The fill differs from the reference's black, so zero differences also prove that the picture
    // covers the frame to the last pixel.
    Frame f(0x1234);
    T_STARTUP_vDisplaySplashScreen(&f.bmp, nullptr);
    EXPECT_TRUE(rec.blocks.empty());
    EXPECT_EQ(Differences(f, reference, 0, 0, W - 1, H - 1), 0);
  }
}

TEST_F(StartupScreens, SplashOfTheUnitModelsShowsNameAndMessage) {
  const Frame reference = PictureOnly();
  for (U32 model : {493u, 494u}) {
    SCOPED_TRACE(model);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), model, P_NORMAL);
    rec.blocks.clear();
    Frame f;
    T_STARTUP_vDisplaySplashScreen(&f.bmp, nullptr);
    ASSERT_EQ(rec.blocks.size(), 1u);
    const BlockCall& b = rec.blocks[0];
    EXPECT_EQ(b.text, "Press MENU for Startup Options");
    EXPECT_EQ(b.font, myriad_pro_bold_size17_font_def_ptr);
    EXPECT_EQ(b.textJustification, JUSTIFICATION_CENTER);
    EXPECT_EQ(b.boxJustification, JUSTIFICATION_BOTTOM);
    EXPECT_EQ(b.anchor.x, 0);
    EXPECT_EQ(b.anchor.y, 30);
    EXPECT_EQ(b.width, 1024u);
    EXPECT_EQ(b.background, Entry(237));
    EXPECT_EQ(b.foreground, Entry(35));
    // The model-name picture, centred with its lower edge at y 251, is all that changed.
    const S32 w = Startup_ModelName_icon.nWidth;
    const S32 h = Startup_ModelName_icon.nHeight;
    const S32 left = (W - w) / 2;
    // One tenth of the area is enough as a sign that the name was drawn, since transparent parts
    // of an icon leave the picture as it is. The four checks that follow cover the rest of the
    // screen: below, above, left and right.
    EXPECT_GT(Differences(f, reference, left, 251, left + w - 1, 251 + h - 1), w * h / 10);
    EXPECT_EQ(Differences(f, reference, 0, 0, W - 1, 250), 0);
    EXPECT_EQ(Differences(f, reference, 0, 251 + h, W - 1, H - 1), 0);
    EXPECT_EQ(Differences(f, reference, 0, 251, left - 1, 251 + h - 1), 0);
    EXPECT_EQ(Differences(f, reference, left + w, 251, W - 1, 251 + h - 1), 0);
  }
}

TEST_F(StartupScreens, SplashWithoutTheFullSplashDrawsNoText) {
  SetPersonal("Owner", 5);
  s_bDisplayFullSplashScreen.store(FALSE);
  Frame f;
  T_STARTUP_vDisplaySplashScreen(&f.bmp, nullptr);
  EXPECT_TRUE(rec.blocks.empty());
  // The owner's lines are drawn in this fixed colour, not in a table entry. Its absence from the
  // whole frame shows that they were left out, and also that the picture itself does not contain
  // it.
  EXPECT_EQ(f.count(0xFEC0, 0, 0, W - 1, H - 1), 0);
}

// The bands of rows holding the colour, top band first: {top row, bottom row, left, right}.
struct Band {
  S32 top, bottom, left, right;
};
// Goes down row by row; a row without the colour closes the current band. One band per text line
// therefore needs letters without a gap in their height, such as H, a, b or digits. An "i" would
// count as two bands.
std::vector<Band> Bands(const Frame& f, COLOR c) {
  std::vector<Band> bands;
  bool in = false;
  for (S32 y = H - 1; y >= 0; y--) {
    Box row = Ink(f, c, 0, y, W - 1, y);
    if (row.empty()) {
      in = false;
      continue;
    }
    if (!in) bands.push_back({y, y, row.left, row.right});
    in = true;
    Band& b = bands.back();
    b.bottom = y;
    b.left = std::min(b.left, row.left);
    b.right = std::max(b.right, row.right);
  }
  return bands;
}

TEST_F(StartupScreens, SplashPersonalLines) {
  // Lines are expected to be one font height apart, so the spacing is measured against the font
  // and not against a fixed number.
  const S32 h = static_cast<S32>(G_FONTS_u32GetHeight(myriad_pro_bold_size17_font_def_ptr));
  struct Case {
    const char* what;
    std::string text;
    size_t bands;
  } cases[] = {
      {"one line", "HHHH", 1},
      {"two lines", "HHHHHHHHHHHH\x03HH", 2},
      {"five lines: four drawn", "H1\x03H2\x03H3\x03H4\x03H5", 4},
      {"an empty middle line", "Ha\x03\x03Hb", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetPersonal(c.text.data(), c.text.size());
    Frame f;
    T_STARTUP_vDisplaySplashScreen(&f.bmp, nullptr);
    std::vector<Band> bands = Bands(f, 0xFEC0);
    ASSERT_EQ(bands.size(), c.bands);
    // Each line centred on the screen's middle.
    for (const Band& b : bands) EXPECT_NEAR((b.left + b.right) / 2.0, 511.5, 2.0);
    // The block of lines centred on y 152: the lines' rows lie evenly about it.
    const double middle = (bands.front().top + bands.back().bottom) / 2.0;
    // The bands measure ink, not the full height of the font cells, so the middle may be a few
    // rows off; the tolerance allows six.
    EXPECT_NEAR(middle, 152.0, 6.0);
    for (size_t k = 1; k < bands.size(); k++) {
      // The letters used have no descenders, so the bottom of each band is the base line of its
      // text. The step is one font height, or two across the empty line.
      const S32 step = bands[k - 1].bottom - bands[k].bottom;
      EXPECT_TRUE(step == h || step == 2 * h) << step;
    }
  }
  // The empty middle line keeps its place: the two lines are two font heights apart.
  SetPersonal("Ha\x03\x03Hb", 6);
  Frame f;
  T_STARTUP_vDisplaySplashScreen(&f.bmp, nullptr);
  std::vector<Band> bands = Bands(f, 0xFEC0);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0].bottom - bands[1].bottom, 2 * h);
  // The first line is on top: a wide first line over a narrow second one.
  SetPersonal("HHHHHHHHHHHH\x03HH", 15);
  Frame g;
  T_STARTUP_vDisplaySplashScreen(&g.bmp, nullptr);
  bands = Bands(g, 0xFEC0);
  ASSERT_EQ(bands.size(), 2u);
  // Twelve letters over two are about six times as wide; asking for more than twice leaves ample
  // room and still fails if the order of the lines is reversed.
  EXPECT_GT(bands[0].right - bands[0].left, 2 * (bands[1].right - bands[1].left));
}

TEST_F(StartupScreens, SplashLetterBOnlyOnTheSecondInternationalGroup) {
  struct Case {
    const char* what;
    bool simt2;
    bool drawn;
  } cases[] = {{"494 with SIMT 2", true, true}, {"494", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.simt2) {
      H_DATABASE_bUpdateValueU32(FCID("SIMT"), 2, P_NORMAL);
    } else {
      // Removing the item matters because the preceding case has stored 2 in it.
      H_DATABASE_vDeleteEntry(FCID("SIMT"));
    }
    // Confirms that the item really switched the model group before the drawing is judged;
    // otherwise a missing letter would point to the wrong place.
    ASSERT_EQ(MODEL_bInternationalModel2() != FALSE, c.simt2);
    Frame f;
    T_STARTUP_vDisplaySplashScreen(&f.bmp, nullptr);
    // The message block (a double here) is 29 high at y 30: the "B" stands on y 60.
    const Box b = Ink(f, Entry(35), 900, 40, W - 1, 100);
    if (!c.drawn) {
      EXPECT_TRUE(b.empty());
      continue;
    }
    ASSERT_FALSE(b.empty());
    // The anchor y 30 plus the reported block height 29 plus 1 gives 60.
    EXPECT_EQ(b.bottom, 30 + 29 + 1);
    EXPECT_LE(b.right, 1023);
    EXPECT_GE(b.right, 1018);
    EXPECT_GE(b.left, 1005);
  }
}

// ---- Start-up menu

// The menu's width for the row texts in the regular face.
S32 MenuWidth(const FONT_DEF* font) {
  // Works out the expected width independently of the screen. For a widest row text of 101 pixels
  // it is 101 * 3 / 2 + 72 = 223, as the division drops the half; the result is limited to the
  // screen width.
  U32 widest = 0;
  for (const char* t : {"Normal", "Simulator", "System Status"}) {
    std::string text = Screen(t);
    text.append(2, '\0');  // a 16-bit text ends in two zero bytes
    widest = std::max(widest, G_STRING_u32GetWidth(font, text.c_str()));
  }
  return std::min<S32>(static_cast<S32>(widest * 3 / 2 + 72), W);
}

TEST_F(StartupScreens, MenuHighlightSitsOnTheMenuLine) {
  const S32 menuWidth = MenuWidth(myriad_pro_size17_font_def_ptr);
  // The lower edges of the three rows, 54 apart. Adding 27 probes the middle of a row, and adding
  // 53 its topmost line.
  const S32 rows[3] = {306, 252, 198};
  for (S32 line = 0; line < 3; line++) {
    SCOPED_TRACE(line);
    s_s32MenuLine.store(line);
    rec.arrows.clear();
    Frame f;
    T_STARTUP_vDisplayStartupMenu(&f.bmp, nullptr);
    for (S32 row = 0; row < 3; row++) {
      const S32 y = rows[row] + 27;
      // Each probe must match the highlight colour exactly when its row is the chosen one. That
      // checks both ends and both edges of the lit row and, at the same time, that the other two
      // stay unlit.
      const bool lit = row == line;
      EXPECT_EQ(f.at(378, y) == Entry(241), lit) << "row " << row;
      EXPECT_EQ(f.at(378 + menuWidth - 1, y) == Entry(241), lit) << "row " << row;
      EXPECT_EQ(f.at(378 + 2, rows[row]) == Entry(241), lit) << "row " << row;
      EXPECT_EQ(f.at(378 + 2, rows[row] + 53) == Entry(241), lit) << "row " << row;
    }
    ASSERT_EQ(rec.arrows.size(), 1u);
    // The arrow is recorded and not drawn, so its anchor is checked to lie within the 54 lines of
    // the chosen row.
    EXPECT_GE(rec.arrows[0].y, rows[line]);
    EXPECT_LT(rec.arrows[0].y, rows[line] + 54);
    EXPECT_EQ(rec.arrows[0].x, 378);
    EXPECT_LE(rec.arrowWidths[0], static_cast<U32>(menuWidth));
  }
}

TEST_F(StartupScreens, MenuFixedPlacesAndTitleBoxWidth) {
  for (U32 language : {0u, 26u}) {
    SCOPED_TRACE(language);
    SetLanguage(language);
    // Language 26 uses 16-bit texts and another typeface. The places stay fixed and only the width
    // follows the font, so the expected width is measured with the matching one.
    const FONT_DEF* font = language == 26 ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
    const S32 menuWidth = MenuWidth(font);
    Frame f;
    T_STARTUP_vDisplayStartupMenu(&f.bmp, nullptr);
    // The title box's black outline at x 378 and 378 + width - 1, 40 rows from y 360.
    EXPECT_EQ(f.at(378, 380), Entry(32));
    EXPECT_EQ(f.at(378 + menuWidth - 1, 380), Entry(32));
    EXPECT_EQ(f.at(378 + menuWidth, 380), Entry(239));
    EXPECT_EQ(f.at(377, 380), Entry(239));
    EXPECT_EQ(f.at(400, 360), Entry(32));
    EXPECT_EQ(f.at(400, 399), Entry(32));
    EXPECT_EQ(f.at(400, 400), Entry(239));
    // "Start-Up Options" in the box; the prompt starting at x 384 on the line y 93.
    EXPECT_FALSE(Ink(f, Entry(35), 379, 361, 378 + menuWidth - 2, 398).empty());
    const Box prompt = Ink(f, Entry(35), 0, 80, W - 1, 120);
    ASSERT_FALSE(prompt.empty());
    EXPECT_GE(prompt.left, 384);
    EXPECT_LE(prompt.left, 387);
    EXPECT_GE(prompt.bottom, 86);  // the descender of the "g"
    EXPECT_LE(prompt.bottom, 93);
    // The row texts 10 in from the row's left and 32 above its base: "Normal" on y 338.
    const Box normal = Ink(f, Entry(35), 379, 307, 378 + menuWidth - 30, 359);
    ASSERT_FALSE(normal.empty());
    // The text starts at 378 + 10 = 388; up to three pixels more are allowed for the blank space
    // at the left of the first letter.
    EXPECT_GE(normal.left, 388);
    EXPECT_LE(normal.left, 391);
    EXPECT_GE(normal.bottom, 306 + 32 - 5);
    EXPECT_LE(normal.bottom, 306 + 32);
    // The cursor-key picture with its lower-left corner at (295, 63).
    const Frame empty;
    int drawn = 0;
    for (S32 y = 63; y < 63 + Startup_CursorKey_icon.nHeight; y++)
      for (S32 x = 295; x < 295 + Startup_CursorKey_icon.nWidth; x++) drawn += f.at(x, y) != Entry(239);
    // Half of the area is asked for because the icon may leave pixels untouched. The two probes
    // after it lie one pixel outside its left and lower edge and must still show the background.
    EXPECT_GT(drawn, Startup_CursorKey_icon.nWidth * Startup_CursorKey_icon.nHeight / 2);
    EXPECT_EQ(f.at(294, 63 + Startup_CursorKey_icon.nHeight / 2), Entry(239));
    EXPECT_EQ(f.at(295 + Startup_CursorKey_icon.nWidth / 2, 62), Entry(239));
  }
}

TEST_F(StartupScreens, MenuTransducerWarning) {
  struct Case {
    const char* what;
    BOOLEAN connected;
    bool ssts;
    U32 value;
    bool shown;
  } cases[] = {
      {"transducer connected", TRUE, false, 0, false},
      {"no transducer, no SSTS", FALSE, false, 0, true},
      {"no transducer, SSTS 5", FALSE, true, 5, true},
      {"no transducer, ice transducer 27", FALSE, true, 27, false},
      {"connected and 27", TRUE, true, 27, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_bTransducerConnected.store(c.connected);
    if (c.ssts) {
      H_DATABASE_bUpdateValueU32(FCID("SSTS"), c.value, P_NORMAL);
    } else {
      // Without this, a value stored by an earlier case would remain and the case without "SSTS"
      // would not be tested.
      H_DATABASE_vDeleteEntry(FCID("SSTS"));
    }
    Frame f;
    T_STARTUP_vDisplayStartupMenu(&f.bmp, nullptr);
    // The whole frame is searched, so in the cases without a warning no pixel of this colour is
    // allowed anywhere. Only the flag FALSE together with a value other than 27 shows it.
    const Box warning = Ink(f, Entry(36), 0, 0, W - 1, H - 1);
    EXPECT_EQ(!warning.empty(), c.shown);
    if (c.shown) {
      EXPECT_GE(warning.left, 378);
      EXPECT_LE(warning.left, 381);
      EXPECT_GE(warning.bottom, 488);
      EXPECT_LE(warning.bottom, 493);
    }
  }
}

TEST_F(StartupScreens, MenuPromptFollowsTheWindowsClipBottom) {
  WINDOW_SPECIFICATION spec{};
  // The last member is the window's bottom, 40. The prompt has to move up by that amount, from the
  // line y 93 to 133, and the search area is shifted accordingly.
  spec.drawWindow = {0, 599, 1023, 40};
  Frame f;
  T_STARTUP_vDisplayStartupMenu(&f.bmp, &spec);
  const Box prompt = Ink(f, Entry(35), 384, 120, 700, 160);
  ASSERT_FALSE(prompt.empty());
  EXPECT_GE(prompt.bottom, 40 + 86);
  EXPECT_LE(prompt.bottom, 40 + 93);
}

// ---- Disclaimer

TEST_F(StartupScreens, DisclaimerWidthsFontsAndFrames) {
  struct Case {
    U32 language;
    // Both widths follow from the inset: the heading loses four times the inset and the paragraph
    // six times. An inset of 10 gives 984 and 964, an inset of 20 gives 944 and 904.
    U32 heading, paragraph;
    S32 inset;
    const FONT_DEF *bold26, *regular17, *bold19;
  } cases[] = {
      {0, 984, 964, 10, myriad_pro_bold_size26_font_def_ptr, myriad_pro_size17_font_def_ptr,
       myriad_pro_bold_size19_font_def_ptr},
      {26, 944, 904, 20, arialuni_size26_font_def_ptr, arialuni_size17_font_def_ptr, arialuni_size19_font_def_ptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    SetLanguage(c.language);
    rec.blocks.clear();
    Frame f;
    T_STARTUP_vDisplayDisclaimer(&f.bmp, nullptr);
    // The order of the calls is fixed: heading, first paragraph, second paragraph, prompt. The
    // indexes below rely on it, so the count is asserted first.
    ASSERT_EQ(rec.blocks.size(), 4u);
    const BlockCall& warning = rec.blocks[0];
    EXPECT_EQ(warning.text, Screen("WARNING"));
    EXPECT_EQ(warning.font, c.bold26);
    EXPECT_EQ(warning.width, c.heading);
    EXPECT_EQ(warning.anchor.y, 440);
    for (const BlockCall& b : rec.blocks) {
      EXPECT_EQ(b.textJustification, JUSTIFICATION_CENTER);
      // Blocks are centred by their own width: 984 starts at x 20 and 964 at x 30.
      EXPECT_EQ(b.anchor.x, static_cast<S32>((1024 - b.width) / 2));
    }
    EXPECT_EQ(rec.blocks[1].font, c.regular17);
    EXPECT_EQ(rec.blocks[1].width, c.paragraph);
    EXPECT_EQ(rec.blocks[1].anchor.y, 345);
    EXPECT_EQ(rec.blocks[2].font, c.regular17);
    EXPECT_EQ(rec.blocks[2].width, c.paragraph);
    EXPECT_EQ(rec.blocks[2].anchor.y, 244);
    EXPECT_EQ(rec.blocks[2].boxJustification, JUSTIFICATION_TOP);
    EXPECT_EQ(rec.blocks[3].text, Screen("Press EXIT to continue"));
    EXPECT_EQ(rec.blocks[3].font, c.bold19);
    EXPECT_EQ(rec.blocks[3].width, c.heading);
    EXPECT_EQ(rec.blocks[3].anchor.y, 30);
    // The outer frame at the bitmap's edge, the inner one inset by 10 or 20.
    EXPECT_EQ(f.at(0, 300), Entry(241));
    EXPECT_EQ(f.at(c.inset, 300), Entry(236));
    EXPECT_EQ(f.at(W - 1 - c.inset, 300), Entry(236));
    EXPECT_EQ(f.at(512, c.inset), Entry(236));
    // One pixel outside the inner frame the background must show, so the two frames do not touch.
    EXPECT_EQ(f.at(c.inset - 1, 300), Entry(238));
  }
}

TEST_F(StartupScreens, DisclaimerParagraphsByModelAndLanguage) {
  struct Case {
    const char* what;
    U32 model;
    U32 language;
    // Only the beginning of a paragraph is compared; an empty first text means that the loop skips
    // that check. The Japanese start holds two 16-bit characters and is built with an explicit
    // length of four bytes.
    std::string first, second;
  } cases[] = {
      {"domestic model", 471, 0, "This unit is an aid", "The skipper"},
      {"international model", 494, 0, "Electronic charts", "The skipper"},
      {"Japanese", 494, 22, "", std::string("\x67\x2C\x6A\x5F", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), c.model, P_NORMAL);
    SetLanguage(c.language);
    rec.blocks.clear();
    Frame f;
    T_STARTUP_vDisplayDisclaimer(&f.bmp, nullptr);
    ASSERT_EQ(rec.blocks.size(), 4u);
    if (!c.first.empty()) {
      EXPECT_EQ(rec.blocks[1].text.substr(0, c.first.size()), c.first);
    }
    EXPECT_EQ(rec.blocks[2].text.substr(0, c.second.size()), c.second);
  }
  // In Japanese the first paragraph is the English entry widened.
  EXPECT_EQ(rec.blocks[1].text.substr(0, 10), Screen("Elect"));
}

TEST_F(StartupScreens, FinishedDisclaimerIsBackgroundOnly) {
  s_eDisclaimerState.store(DISCLAIMER_FINISHED);
  Frame f;
  T_STARTUP_vDisplayDisclaimer(&f.bmp, nullptr);
  EXPECT_TRUE(rec.blocks.empty());
  // Every pixel of the frame has to be the background entry, so neither frame may be drawn any
  // more.
  EXPECT_EQ(f.count(Entry(238), 0, 0, W - 1, H - 1), W * H);
}

TEST_F(StartupScreens, PersonalTextSplit) {
  struct Case {
    const char* what;
    std::string text;
    // A separator always opens a new line, even when nothing follows it: "end" plus separator
    // gives "end" and an empty line. Lines beyond the fourth are dropped, not joined to it.
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", "", {}},
      {"one line", "Ada", {"Ada"}},
      {"empty middle line", "a\x03\x03" "b", {"a", "", "b"}},
      {"five lines", "1\x03" "2\x03" "3\x03" "4\x03" "5", {"1", "2", "3", "4"}},
      {"separator at the end", "end\x03", {"end", ""}},
      {"separator alone", "\x03", {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_STARTUP_PERSONAL_LINE lines[T_STARTUP_PERSONAL_MAX_LINES];
    const U32 n = T_STARTUP_u32SplitPersonalText(c.text.c_str(), T_STARTUP_PERSONAL_BYTES, lines);
    ASSERT_EQ(n, c.lines.size());
    // Only the first n entries are read, since the array is not initialised. A line is a start
    // pointer and a length into the source text, without a terminator of its own.
    for (U32 k = 0; k < n; k++) EXPECT_EQ(std::string(lines[k].pcStart, lines[k].u32Length), c.lines[k]);
  }
  // 252 bytes without a terminator (the allocation ends there, so a read past it is caught): a
  // line is cut at 240 characters, and nothing past the 252 bytes is read.
  std::unique_ptr<char[]> block(new char[T_STARTUP_PERSONAL_BYTES]);
  memset(block.get(), 'x', T_STARTUP_PERSONAL_BYTES);
  T_STARTUP_PERSONAL_LINE lines[T_STARTUP_PERSONAL_MAX_LINES];
  ASSERT_EQ(T_STARTUP_u32SplitPersonalText(block.get(), T_STARTUP_PERSONAL_BYTES, lines), 1u);
  EXPECT_EQ(lines[0].u32Length, 240u);
  block[100] = 0x03;
  ASSERT_EQ(T_STARTUP_u32SplitPersonalText(block.get(), T_STARTUP_PERSONAL_BYTES, lines), 2u);
  EXPECT_EQ(lines[0].u32Length, 100u);
  // The separator at index 100 takes one byte itself: 252 - 101 = 151.
  EXPECT_EQ(lines[1].u32Length, 151u);
  for (int i : {10, 20, 30, 40, 50}) block[i] = 0x03;
  // With separators at 10, 20, 30, 40, 50 and 100 the text has seven lines, of which four are
  // returned.
  EXPECT_EQ(T_STARTUP_u32SplitPersonalText(block.get(), T_STARTUP_PERSONAL_BYTES, lines), 4u);
}

// ---- "Transducer not connected"

TEST_F(StartupScreens, BurnInText) {
  struct Case {
    const char* flash;
    BOOLEAN clock;
    // 3725 is 1 * 3600 + 2 * 60 + 5 and shows as 01:02:05. The display stops at 99:59:59, which is
    // 359999 seconds, and a negative time, as after the clock was set back, shows as zero.
    S64 seconds;
    std::string expected;
  } cases[] = {
      {"MoviNAND Blank", TRUE, 3725, "Burn-In MoviNAND Blank 01:02:05 "},
      {"Velmap Complete", TRUE, 0, "Burn-In Velmap Complete 00:00:00 "},
      {"MoviNAND Blank", TRUE, 359999, "Burn-In MoviNAND Blank 99:59:59 "},
      {"MoviNAND Blank", TRUE, 100 * 3600 + 61, "Burn-In MoviNAND Blank 99:59:59 "},
      {"MoviNAND Blank", TRUE, std::numeric_limits<S64>::max(), "Burn-In MoviNAND Blank 99:59:59 "},
      {"MoviNAND Blank", TRUE, -5, "Burn-In MoviNAND Blank 00:00:00 "},
      {"MoviNAND Blank", FALSE, 3725, "Burn-In MoviNAND Blank"},
      {"", TRUE, 61, "Burn-In  00:01:01 "},
      {nullptr, FALSE, 0, "Burn-In "},
  };
  for (const Case& c : cases) {
    char text[T_STARTUP_BURN_IN_TEXT_BYTES];
    T_STARTUP_vFormatBurnInText(text, c.flash, c.clock, c.seconds);
    EXPECT_EQ(std::string(text), c.expected);
  }
  // A long flash-state text is cut at 55 characters.
  const std::string longFlash(200, 'x');
  char text[T_STARTUP_BURN_IN_TEXT_BYTES];
  T_STARTUP_vFormatBurnInText(text, longFlash.c_str(), TRUE, 3725);
  // "Burn-In " takes 8 characters and leaves 47 for the flash text, so the time no longer fits and
  // is dropped without an error.
  EXPECT_EQ(strlen(text), 55u);
  EXPECT_EQ(std::string(text), "Burn-In " + std::string(47, 'x'));
}

TEST_F(StartupScreens, TransducerLayerOutsideBurnInIsTheAlarm) {
  // SetUp left the transducer marked as connected, yet the alarm is drawn in both states: the
  // layer does not look at that flag, so whether it appears is decided where it is registered.
  for (SYSTEM_STATE state : {STATE_POINT_OF_SALE, STATE_NORMAL_RUN}) {
    s_eState.store(state);
    rec.alarms.clear();
    Frame f;
    T_STARTUP_vDrawTransducerNotDetected(&f.bmp, nullptr);
    ASSERT_EQ(rec.alarms.size(), 1u);
    EXPECT_EQ(rec.alarms[0], "Transducer not connected");
    EXPECT_TRUE(rec.dialogs.empty());
  }
}

TEST_F(StartupScreens, TransducerLayerInBurnIn) {
  s_eState.store(STATE_BURN_IN);
  struct Case {
    U32 language;
    BOOLEAN started;
    // A start time of 0 means "not started", and the text then ends after the flash state. Whether
    // the system has started changes only the placement of the box.
    S64 elapsed;  // seconds since the burn-in clock started; -1: it has not started
    std::string text;
    JUSTIFICATION box;
    const FONT_DEF* font;
  } cases[] = {
      {0, FALSE, 3725, "Burn-In MoviNAND Blank 01:02:05 ", JUSTIFICATION_SCREEN_CENTER,
       myriad_pro_bold_size19_font_def_ptr},
      {0, TRUE, 100 * 3600, "Burn-In MoviNAND Blank 99:59:59 ", JUSTIFICATION_CENTER,
       myriad_pro_bold_size19_font_def_ptr},
      {0, FALSE, -1, "Burn-In MoviNAND Blank", JUSTIFICATION_SCREEN_CENTER, myriad_pro_bold_size19_font_def_ptr},
      {26, FALSE, 3725, "Burn-In MoviNAND Blank 01:02:05 ", JUSTIFICATION_SCREEN_CENTER,
       arialuni_size19_font_def_ptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetLanguage(c.language);
    s_bSystemStarted.store(c.started);
    // The clock is the wall clock: a frame drawn in the second its start was set in.
    for (;;) {
      // If the second changes between setting the start and finishing the frame, the text could
      // show one second more. Such a pass is thrown away and repeated, with the recorded dialogs
      // cleared so that exactly one remains.
      const time_t now = time(nullptr);
      s_tBurnInTimerStart.store(c.elapsed < 0 ? 0 : now - static_cast<time_t>(c.elapsed));
      rec.dialogs.clear();
      Frame f;
      T_STARTUP_vDrawTransducerNotDetected(&f.bmp, nullptr);
      if (time(nullptr) == now) break;
    }
    ASSERT_EQ(rec.dialogs.size(), 1u);
    EXPECT_EQ(rec.dialogs[0].text, Screen(c.text.c_str()));
    EXPECT_EQ(rec.dialogs[0].font, c.font);
    EXPECT_EQ(rec.dialogs[0].textJustification, JUSTIFICATION_CENTER);
    EXPECT_EQ(rec.dialogs[0].boxJustification, c.box);
    EXPECT_TRUE(rec.alarms.empty());
  }
}

// ---- Self-test view

std::vector<std::string> Values() {
  // Builds all nine rows at every call, so a test can change an item and read the row again. The
  // index is the row number: 1 address, 3 voltage, 6 model, 7 serial number.
  T_STARTUP_SELF_TEST_ROW rows[T_STARTUP_SELF_TEST_ROWS];
  T_STARTUP_vBuildSelfTestRows(rows);
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(Bytes(r.acValue));
  return out;
}

TEST_F(StartupScreens, SelfTestLabelsAndFixedValues) {
  H_DATABASE_bUpdateValueU32(FCID("SAGE"), 7300, P_NORMAL);
  T_STARTUP_SELF_TEST_ROW rows[T_STARTUP_SELF_TEST_ROWS];
  T_STARTUP_vBuildSelfTestRows(rows);
  const char* labels[] = {"MAC Address",      "IP Address", "Total Time",    "Voltage",  "Skerrymoor Basemap",
                          "Software Version", "Model",      "Serial Number", "Self Test"};
  for (int k = 0; k < T_STARTUP_SELF_TEST_ROWS; k++) EXPECT_EQ(Bytes(rows[k].acLabel), labels[k]) << k;
  // The last three pairs are the bytes of UNIT_MAC_TAIL, highest first: 3c, 4d, 5e.
  EXPECT_EQ(Bytes(rows[0].acValue), "02:54:4c:3c:4d:5e");
  // 7300 seconds are a little over two hours; only whole hours are shown, 7300 / 3600 = 2.
  EXPECT_EQ(Bytes(rows[2].acValue), "2 hrs");
  const char* version = reinterpret_cast<const char*>(VERSION_pversion_infoGetCurrentVersion()->version);
  EXPECT_EQ(Bytes(rows[5].acValue), Bytes(version));
  EXPECT_EQ(Bytes(rows[6].acValue), MODEL_pcFetchModelText(494));
  EXPECT_EQ(Bytes(rows[8].acValue), "Passed");
}

TEST_F(StartupScreens, SelfTestIpAddress) {
  struct Case {
    const char* what;
    BOOLEAN dynamic, ready;
    bool sipa;
    std::string current, expected;
  } cases[] = {
      {"static, no SIPA", FALSE, FALSE, false, "", "-----"},
      {"static", FALSE, FALSE, true, "", "192.168.001.010"},
      {"static while an address is ready: the saved one", FALSE, TRUE, true, "10.0.0.7", "192.168.001.010"},
      {"dynamic, not ready", TRUE, FALSE, true, "10.0.0.7", "-----"},
      {"dynamic and ready", TRUE, TRUE, true, "10.0.0.7", "10.0.0.7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rec.dynamic = c.dynamic;
    rec.ready = c.ready;
    rec.currentAddress = c.current;
    if (c.sipa) {
      // The item holds one byte per part, highest first, and each part is shown with three digits,
      // so 0x0A becomes "010". A dynamic address is shown as the network task delivers it, without
      // padding.
      H_DATABASE_bUpdateValueU32(FCID("SIPA"), 0xC0A8010A, P_NORMAL);
    } else {
      H_DATABASE_vDeleteEntry(FCID("SIPA"));
    }
    // A unit with a dynamic address does not fall back to the saved one while it waits; it shows
    // dashes.
    EXPECT_EQ(Values()[1], c.expected);
  }
}

TEST_F(StartupScreens, SelfTestSerialNumber) {
  // The value that unprogrammed header items carry. One such part is enough to turn the whole
  // serial number into dashes.
  constexpr U32 NONE = 0xFFFFFFFFu;
  struct Case {
    const char* what;
    bool sedu;
    U32 date, index, number;
    // The three parts are joined with leading zeros: 12, 3 and 4567 become 00012, 03 and 4567.
    std::string expected;
  } cases[] = {
      {"serialised", true, 12, 3, 4567, "00012034567"},
      {"no SEDU", false, 12, 3, 4567, "-----"},
      {"unserialised", true, NONE, NONE, NONE, "-----"},
      {"SEDU unset", true, NONE, 3, 4567, "-----"},
      {"SEIU unset", true, 12, NONE, 4567, "-----"},
      {"SENU unset", true, 12, 3, NONE, "-----"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.sedu) {
      H_DATABASE_bUpdateValueU32(FCID("SEDU"), c.date, P_NORMAL);
    } else {
      H_DATABASE_vDeleteEntry(FCID("SEDU"));
    }
    H_DATABASE_bUpdateValueU32(FCID("SEIU"), c.index, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SENU"), c.number, P_NORMAL);
    EXPECT_EQ(Values()[7], c.expected);
  }
}

TEST_F(StartupScreens, SelfTestVoltageAndModel) {
  struct Volts {
    bool present;
    // One decimal is shown, so 12.34 gives "12.3 V". A huge finite value is refused like an
    // infinite one or one that is not a number, and the row shows dashes.
    float value;
    std::string expected;
  } volts[] = {
      {true, 12.34f, "12.3 V"},
      {true, 3.4e38f, "-----"},
      {true, std::numeric_limits<float>::quiet_NaN(), "-----"},
      {true, -std::numeric_limits<float>::infinity(), "-----"},
      {false, 0.0f, "-----"},
  };
  for (const Volts& v : volts) {
    SCOPED_TRACE(v.value);
    if (v.present) {
      H_DATABASE_bUpdateValueFloat(FCID("IVLT"), v.value, P_NORMAL);
    } else {
      H_DATABASE_vDeleteEntry(FCID("IVLT"));
    }
    EXPECT_EQ(Values()[3], v.expected);
  }
  struct Model {
    bool present;
    U32 id;
    // An unknown model number gives five blanks, while a missing item gives five dashes, so the
    // two conditions can be told apart on the screen.
    std::string expected;
  } models[] = {{true, 493, MODEL_pcFetchModelText(493)}, {true, 4711, "     "}, {false, 0, "-----"}};
  for (const Model& m : models) {
    SCOPED_TRACE(m.id);
    if (m.present) {
      H_DATABASE_bUpdateValueU32(FCID("SMDL"), m.id, P_NORMAL);
    } else {
      H_DATABASE_vDeleteEntry(FCID("SMDL"));
    }
    EXPECT_EQ(Values()[6], m.expected);
  }
}

TEST_F(StartupScreens, SelfTestBaseMap) {
  // The record keeps just the pointer to this text, so the string must live until the rows have
  // been built. The value row keeps 63 of its 300 characters.
  const std::string longNumber(300, '7');
  struct Case {
    U32 version;
    const char* number;
    // The version joins the label only when there is a number to show: version 1 with an empty
    // number leaves the label plain and the value as dashes.
    std::string label, value;
  } cases[] = {
      {0, nullptr, "Skerrymoor Basemap", "----"},
      {1, "", "Skerrymoor Basemap", "----"},
      {2, "B1234", "Skerrymoor Basemap 2 ", "B1234"},
      {17, longNumber.c_str(), "Skerrymoor Basemap 17 ", std::string(63, '7')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    rec.baseMapVersion = c.version;
    rec.baseMapNumber = c.number;
    T_STARTUP_SELF_TEST_ROW rows[T_STARTUP_SELF_TEST_ROWS];
    T_STARTUP_vBuildSelfTestRows(rows);
    EXPECT_EQ(Bytes(rows[4].acLabel), c.label);
    EXPECT_EQ(Bytes(rows[4].acValue), c.value);
  }
}

TEST_F(StartupScreens, SelfTestRowsInASixteenBitLanguage) {
  SetLanguage(26);
  H_DATABASE_bUpdateValueU32(FCID("SAGE"), 7300, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("IVLT"), 12.34f, P_NORMAL);
  T_STARTUP_SELF_TEST_ROW rows[T_STARTUP_SELF_TEST_ROWS];
  T_STARTUP_vBuildSelfTestRows(rows);
  EXPECT_EQ(Bytes(rows[0].acLabel), Screen("MAC Address"));
  // Placeholders and formatted numbers are widened as well, not just the labels; an 8-bit text
  // left in a row would be read as pairs of bytes.
  EXPECT_EQ(Bytes(rows[1].acValue), Screen("-----"));
  EXPECT_EQ(Bytes(rows[2].acValue), Screen("2 hrs"));
  EXPECT_EQ(Bytes(rows[3].acValue), Screen("12.3 V"));
  EXPECT_EQ(Bytes(rows[8].acValue), Screen("Passed"));
}

TEST_F(StartupScreens, SelfTestViewLayout) {
  H_DATABASE_bUpdateValueU32(FCID("SAGE"), 7300, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("IVLT"), 12.34f, P_NORMAL);
  for (U32 origin : {0u, 160u}) {
    SCOPED_TRACE(origin);
    rec.xOrigin = origin;
    const S32 x0 = static_cast<S32>(origin);
    Frame f;
    T_STARTUP_vDrawSelfTestView(&f.bmp, nullptr);
    // The panel's frame from the x origin to the right edge, the 40-row title bar at the top.
    EXPECT_EQ(f.at(x0, 300), Entry(32));
    EXPECT_EQ(f.at(W - 1, 300), Entry(32));
    EXPECT_EQ(f.at(x0 + 5, 580), Entry(238));
    EXPECT_EQ(f.at(x0 + 5, 560), Entry(238));
    // The title bar covers y 560 to 599. The probes at 560 and 558 lie on either side of its lower
    // edge.
    EXPECT_NE(f.at(x0 + 5, 558), Entry(238));
    const Box title = Ink(f, Entry(35), x0, 560, W - 1, H - 1);
    ASSERT_FALSE(title.empty());
    // The title is centred in the panel and not on the screen: with the origin at 160 its middle
    // is 160 + 864 / 2 = 592.
    EXPECT_NEAR((title.left + title.right) / 2.0, x0 + (W - x0) / 2.0, 3.0);
    if (origin != 0) {
      EXPECT_EQ(f.at(x0 - 1, 300), Entry(237));
    }
    // Nine rows 58 apart from y 41: labels from x origin + 28, values ending at x 996.
    for (int k = 0; k < T_STARTUP_SELF_TEST_ROWS; k++) {
      // Row 0 is at the bottom: k = 0 gives y 41 and k = 8 gives 41 + 464 = 505, the "Self Test"
      // row whose leader line is probed after the loop.
      const S32 y = 41 + 58 * k;
      SCOPED_TRACE(k);
      const Box label = Ink(f, Entry(35), x0, y - 6, x0 + 300, y + 20);
      ASSERT_FALSE(label.empty());
      EXPECT_GE(label.left, x0 + 28);
      EXPECT_LE(label.left, x0 + 31);
      const Box value = Ink(f, Entry(35), 700, y - 6, W - 1, y + 20);
      // Rows whose items are missing show dashes, so each of the nine must have some ink at the
      // right.
      ASSERT_FALSE(value.empty());
      EXPECT_LE(value.right, 996);
      EXPECT_GE(value.right, 992);
      EXPECT_GE(value.bottom, y - 5);
    }
    // The leader line between the "Self Test" label and "Passed".
    EXPECT_GT(f.count(Entry(236), x0 + 200, 505, 900, 505), 10);
  }
}

// ---- Pictures for people

void WritePng(const Frame& f, const std::string& name) {
  std::filesystem::create_directories(TOLVIN_STARTUP_SCREENS_DIR);
  std::vector<U8> rgb(static_cast<size_t>(W) * H * 3);
  for (S32 r = 0; r < H; r++) {
    for (S32 x = 0; x < W; x++) {
      // A PNG starts with its top row while y counts upwards, so row 0 reads y 599.
      const COLOR c = f.at(x, H - 1 - r);
      U8* p = &rgb[(static_cast<size_t>(r) * W + x) * 3];
      // A pixel has 5 bits of red, 6 of green and 5 of blue. The shifts move them to the top of a
      // byte and leave the low bits 0, so full white comes out as 248, 252, 248.
      p[0] = static_cast<U8>((c >> 11) << 3);
      p[1] = static_cast<U8>(((c >> 5) & 63) << 2);
      p[2] = static_cast<U8>((c & 31) << 3);
    }
  }
  png_image image;
  // The library's simplified interface requires the structure to be zeroed before the version and
  // the other fields are set.
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = W;
  image.height = H;
  image.format = PNG_FORMAT_RGB;
  const std::string path = std::string(TOLVIN_STARTUP_SCREENS_DIR) + "/" + name;
  // A row stride of 0 means tightly packed rows. The assertion leaves only this helper, so the
  // calling test goes on with its other pictures.
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr), 0) << path;
  EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
}

TEST_F(StartupScreens, EveryScreenAsAPictureWithTheRealDialogs) {
  // SetUp has filled the table with probe colours; the saved one goes back in so that the pictures
  // show the colours of the unit. From here on, expectations use m_saved instead of Entry.
  COLOR_vSetColorTableSection(0, COLOR_TABLE_SIZE, m_saved);
  // The dialogs now draw for real, while the answers of the neighbours still come from the record.
  UNIT_vSetSeams(&kRealDialogs);
  const char personal[] = "Skipper Ada Lovelace\x03" "Boat \"Analytical\"\x03" "+44 1234 567890";
  // The terminator of the array is not part of the text and is left out of the length.
  SetPersonal(personal, sizeof(personal) - 1);
  H_DATABASE_bUpdateValueU32(FCID("SAGE"), 7300, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("IVLT"), 12.34f, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SEDU"), 12, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SEIU"), 3, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SENU"), 4567, P_NORMAL);
  rec.baseMapNumber = "2.40.118";
  rec.baseMapVersion = 3;

  Frame splash;
  T_STARTUP_vDisplaySplashScreen(&splash.bmp, nullptr);
  // The real message block: the dialog body across the bottom band, the text centred in it.
  EXPECT_EQ(splash.at(3, 32), m_saved[237]);
  const Box press = Ink(splash, m_saved[35], 0, 30, W - 1, 58);
  ASSERT_FALSE(press.empty());
  EXPECT_NEAR((press.left + press.right) / 2.0, 511.5, 3.0);
  WritePng(splash, "splash.png");

  s_bTransducerConnected.store(FALSE);
  // With the transducer flag cleared and the second line chosen, one picture shows both the
  // warning and a moved highlight.
  s_s32MenuLine.store(1);
  Frame menu;
  T_STARTUP_vDisplayStartupMenu(&menu.bmp, nullptr);
  WritePng(menu, "startup_menu.png");

  Frame disclaimer;
  T_STARTUP_vDisplayDisclaimer(&disclaimer.bmp, nullptr);
  WritePng(disclaimer, "disclaimer.png");

  s_eState.store(STATE_POINT_OF_SALE);
  Frame alarm;
  T_STARTUP_vDrawTransducerNotDetected(&alarm.bmp, nullptr);
  WritePng(alarm, "transducer_not_connected.png");

  s_eState.store(STATE_BURN_IN);
  // The clock is moved back by 3725 seconds, so the picture shows about 01:02:05. No expectation
  // depends on the exact second here.
  s_tBurnInTimerStart.store(time(nullptr) - 3725);
  Frame burnIn;
  T_STARTUP_vDrawTransducerNotDetected(&burnIn.bmp, nullptr);
  WritePng(burnIn, "burn_in.png");

  Frame selfTest;
  T_STARTUP_vDrawSelfTestView(&selfTest.bmp, nullptr);
  WritePng(selfTest, "self_test.png");
}

}  // namespace
