// Chart objects: the record and cell-file layouts against bytes written out by hand, the cell
// walk, kinds, names, texts, object-type names, and damaged index nodes and blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "lake_test.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/objects/cl_objects.h"

namespace {

// One grid, id 4: (1000, 2000) to (1256, 2256), 2 x 2 cells of 128 m, 2 m a pixel; a second,
// coarser grid id 9 of one cell for the route shields of coarse scales.
const LakeGrid GRID{4, 1000, 2000, 1256, 2256, 128, 128, 2, 2, 2.0};
const LakeGrid COARSE{9, 1000, 2000, 1256, 2256, 256, 256, 1, 1, 16.0};

class Objects : public LakeTest {
 protected:
  void SetUp() override {
    LakeTest::SetUp();
    card_ = freshCard("objects");
    dir_ = folder(card_);
    write(dir_ + "setup.bin", LAKE_SetupBytes(17, 0, "lk", 'A', "OBJECTS"));
    write(dir_ + "lkgrddef.bin", LAKE_GridDefBytes({COARSE, GRID}));
    char name[13];
    ASSERT_NE(QSVToYvInit(dir_.c_str(), name), 0);
    MinPopulation = 0;
    MaxNamesPerTile = 0x7FFFFFFF;
    WantExtendedText = 1;
  }
  void TearDown() override {
    GetObjectText(nullptr, nullptr);
    QSVToYvClose();
    LakeTest::TearDown();
  }
  // Every object of a kind in the rectangle centre +- radius.
  std::vector<std::string> list(int kind, S32 x, S32 y, double radius, double scale = 2.0) {
    std::vector<std::string> out;
    CL_OBJ_ENUM* e = nullptr;
    if (!QSVBeginEnumObjects(x, y, radius, scale, kind, &e)) return {"no file"};
    CL_OBJECT* o = nullptr;
    while (QSVEnumNextObject(e, &o)) {
      out.push_back(std::to_string(o->type) + " " + std::to_string(o->value) + " " + std::to_string(o->size) + " " +
                    std::to_string(o->number) + " " + std::to_string(o->x) + "," + std::to_string(o->y) + " " +
                    o->text);
      cl_free(o);
    }
    QSVEndEnumObjects(e);
    return out;
  }
  // A card file rewritten under the same name: the read cache forgets the old bytes.
  static void put(const std::string& unitPath, const LakeBytes& bytes) {
    write(unitPath, bytes);
    ClEmptyReadCache();
  }
  static void putText(const std::string& unitPath, const std::string& text) {
    writeText(unitPath, text);
    ClEmptyReadCache();
  }
  std::string card_, dir_;
};

// The position of world (x, y) in a cell of GRID.
int pos(double v, int32_t min) { return LAKE_CellPos(v, min, 128); }

TEST(ObjectLayout, RecordsAndACellFileAgainstHandWrittenBytes) {
  // A point record: id 7, value -5 (bit 15 set), extended flag 1, x 5000, y 2500, text "AB".
  LakeBytes point = {7, 0, 0, 0, 0xFB, 0xFF, 1, 0, 0x88, 0x13, 0xC4, 0x09, 'A', 'B'};
  point.resize(76, 0);
  EXPECT_EQ(LAKE_PointRecord(7, -5, 1, 5000, 2500, "AB"), point);
  // A name record: population 300, lake (2), length 5, x 100, y 200, code "07", "Perch".
  LakeBytes name = {0x2C, 1, 0, 0, 2, 0, 5, 0, 100, 0, 200, 0, '0', '7', 0, 0, 'P', 'e', 'r', 'c', 'h'};
  name.resize(84, 0);
  EXPECT_EQ(LAKE_NameRecord(300, 2, 5, 100, 200, "07", "Perch"), name);
  // A contour-label character: first of its label, '1', x 10, y 20, size 14, angle 900.
  const LakeBytes text = {0, 0, '1', 0, 10, 0, 20, 0, 14, 0, 0x84, 0x03};
  EXPECT_EQ(LAKE_TextRecord(0, '1', 10, 20, 14, 900), text);
  // A cell file of one block (cell 1) with a fan-out of 2: the block at 0, the root node of
  // three pairs at 84 (the unused ones key 0x7FFFFFFF, offset -1), the trailer at 108.
  LakeBytes file = {1, 0, 0, 0, 76, 0, 0, 0};
  file.insert(file.end(), point.begin(), point.end());
  const LakeBytes node = {1,    0,    0,    0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0x7F,
                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF};
  file.insert(file.end(), node.begin(), node.end());
  const LakeBytes trailer = {4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 84, 0, 0, 0, 0, 0, 0, 0};
  file.insert(file.end(), trailer.begin(), trailer.end());
  EXPECT_EQ(LAKE_CellFileBytes(4, {{1, point}}, 2), file);

  // The decoders over the same bytes.
  PointRec p{};
  DecodePointRec(point.data(), &p);
  EXPECT_EQ(p.id, 7);
  EXPECT_EQ(p.type, CL_OBJ_SHIELD);  // bit 15: a route shield, whatever the file
  EXPECT_EQ(p.value, 5);             // the negated value is the shield number
  EXPECT_EQ(p.extended, 1);
  EXPECT_EQ(p.x, 5000);
  EXPECT_EQ(p.y, 2500);
  EXPECT_STREQ(p.text, "AB");
  point[4] = 5;
  point[5] = 0;
  DecodePointRec(point.data(), &p);
  EXPECT_EQ(p.type, CL_OBJ_TEXT);
  point[12] = 0;
  point[6] = 0;
  DecodePointRec(point.data(), &p);
  EXPECT_EQ(p.type, CL_OBJ_SYMBOL);
  NameRec n{};
  DecodeNameRec(name.data(), &n);
  EXPECT_EQ(n.population, 300);
  EXPECT_EQ(n.kind, 2);
  EXPECT_EQ(n.x, 100);
  EXPECT_EQ(n.y, 200);
  EXPECT_STREQ(n.code, "07");
  EXPECT_STREQ(n.text, "Perch");
  TextRec t{};
  DecodeTextRec(text.data(), &t);
  EXPECT_EQ(t.position, 0);
  EXPECT_EQ(t.character, '1');
  EXPECT_EQ(t.x, 10);
  EXPECT_EQ(t.y, 20);
  EXPECT_EQ(t.fontSize, 14);
  EXPECT_EQ(t.angle, 900);
}

TEST(ObjectLayout, TextsAreBoundedAndTerminated) {
  // 64 non-zero inline bytes and a name that fills its 68-byte field with a longer length.
  const std::string inl(64, 'x');
  LakeBytes b = LAKE_PointRecord(1, 3, 0, 0, 0, inl);
  PointRec p{};
  DecodePointRec(b.data(), &p);
  EXPECT_EQ(std::strlen(p.text), 64u);
  const std::string longName(68, 'n');
  b = LAKE_NameRecord(1, 1, 200, 0, 0, "ab", longName);
  NameRec n{};
  DecodeNameRec(b.data(), &n);
  EXPECT_EQ(std::strlen(n.text), 68u);
}

TEST_F(Objects, TheCellWalkMeetsTheRectangle) {
  // Cell 0 holds a symbol at (1064, 2064); cell 3 one at (1192, 2192); cell 1 one near
  // (1250, 2010), which the truncating position arithmetic places at (1249, 2009).
  std::vector<LakeBlock> blocks = {
      {0, LAKE_PointRecord(1, 21, 0, pos(1064, 1000), pos(2064, 2000), "")},
      {1, LAKE_PointRecord(2, 22, 0, pos(1250, 1128), pos(2010, 2000), "")},
      {3, LAKE_PointRecord(3, 23, 0, pos(1192, 1128), pos(2192, 2128), "")},
  };
  put(dir_ + "lkpnts.bin", LAKE_CellFileBytes(4, blocks, 2));
  // Around cell 0 only.
  EXPECT_EQ(list(3, 1064, 2064, 10), (std::vector<std::string>{"3 21 16 1 1064,2064 "}));
  // A rectangle reaching from left of and below the grid starts at its first column and row.
  EXPECT_EQ(list(3, 900, 1900, 200), (std::vector<std::string>{"3 21 16 1 1064,2064 "}));
  // The whole grid, rows upward, each left to right.
  EXPECT_EQ(list(3, 1128, 2128, 200),
            (std::vector<std::string>{"3 21 16 1 1064,2064 ", "3 22 16 1 1249,2009 ", "3 23 16 1 1192,2192 "}));
  // Wholly outside: nothing.
  EXPECT_TRUE(list(3, 5000, 5000, 100).empty());
  EXPECT_TRUE(list(3, 1128, 1500, 100).empty());
}

TEST_F(Objects, KindsTextsAndShields) {
  // A symbol with a long text (flag 2, stays a symbol), a chart text inline, a chart text in
  // text.bin (flag 1), a symbol without text, and a point with bit 15 (a route shield).
  std::vector<LakeBlock> blocks = {{0, {}}};
  for (const LakeBytes& r : {LAKE_PointRecord(10, 31, 2, 1000, 1000, ""), LAKE_PointRecord(11, 0, 0, 2000, 2000, "Pier"),
                             LAKE_PointRecord(12, 0, 1, 3000, 3000, ""), LAKE_PointRecord(13, 32, 0, 4000, 4000, ""),
                             LAKE_PointRecord(14, -77, 0, 5000, 5000, "77")})
    blocks[0].records.insert(blocks[0].records.end(), r.begin(), r.end());
  put(dir_ + "lkpnts.bin", LAKE_CellFileBytes(4, blocks));
  const std::string t10 = "Ramp with a long description", t12 = "Marina";
  put(dir_ + "lktext.bin",
        LAKE_CellFileBytes(0, {{10, LakeBytes(t10.begin(), t10.end())}, {12, LakeBytes(t12.begin(), t12.end())}}));
  EXPECT_EQ(list(3, 1064, 2064, 64), (std::vector<std::string>{"3 31 16 1 1012,2012 " + t10, "3 32 16 1 1051,2051 "}));
  // Kind -3: the same symbols, and text.bin is never opened.
  GetObjectText(nullptr, nullptr);
  const int opens = ClFileStats().numopen;
  EXPECT_EQ(list(-3, 1064, 2064, 64), (std::vector<std::string>{"3 31 16 1 1012,2012 ", "3 32 16 1 1051,2051 "}));
  EXPECT_EQ(ClFileStats().numopen, opens + 1);  // pnts.bin only
  // Kind 4: the inline text and the flag-1 text only.
  EXPECT_EQ(list(4, 1064, 2064, 64), (std::vector<std::string>{"4 0 16 1 1025,2025 Pier", "4 0 16 1 1038,2038 Marina"}));
  // An unknown kind reads as symbols.
  EXPECT_EQ(list(7, 1064, 2064, 64).size(), 2u);
  // Route shields come from the shield file of the grid chosen by scale: 2 -> grid 4, 100 -> grid 9.
  put(dir_ + "lk4S.bin", LAKE_CellFileBytes(4, {{0, LAKE_PointRecord(20, -41, 0, 5000, 5000, "41")}}));
  put(dir_ + "lk9S.bin", LAKE_CellFileBytes(9, {{0, LAKE_PointRecord(21, -5001, 0, 5000, 5000, "I-94")}}));
  EXPECT_EQ(list(13, 1064, 2064, 64, 2.0), (std::vector<std::string>{"13 41 16 1 1064,2064 41"}));
  EXPECT_EQ(list(13, 1128, 2128, 64, 100.0), (std::vector<std::string>{"13 5001 16 1 1128,2128 I-94"}));
}

TEST_F(Objects, NamesByPopulationPerCellAndTheirNumbers) {
  // Cell 0: lakes of 900 ("07"), 300 and 100; cell 3: a lake of 50 and a city of 40.
  LakeBytes c0;
  for (const LakeBytes& r : {LAKE_NameRecord(900, 2, 3, 1000, 1000, "07", "Big"), LAKE_NameRecord(300, 2, 6, 2000, 2000, "12", "Middle"),
                             LAKE_NameRecord(100, 2, 5, 3000, 3000, "xx", "Small")})
    c0.insert(c0.end(), r.begin(), r.end());
  put(dir_ + "lklnames.bin",
        LAKE_CellFileBytes(4, {{0, c0}, {3, LAKE_NameRecord(50, 2, 3, 5000, 5000, "3", "Far")}}));
  put(dir_ + "lkcities.bin", LAKE_CellFileBytes(4, {{3, LAKE_NameRecord(40, 1, 4, 5000, 5000, "", "Town")}}));
  EXPECT_EQ(list(12, 1128, 2128, 200), (std::vector<std::string>{"12 2 900 7 1012,2012 Big", "12 2 300 12 1025,2025 Middle",
                                                                  "12 2 100 0 1038,2038 Small", "12 2 50 3 1192,2192 Far"}));
  EXPECT_EQ(list(11, 1128, 2128, 200), (std::vector<std::string>{"11 1 40 1 1192,2192 Town"}));
  // One name a cell: each cell's most populous.
  MaxNamesPerTile = 1;
  EXPECT_EQ(list(12, 1128, 2128, 200), (std::vector<std::string>{"12 2 900 7 1012,2012 Big", "12 2 50 3 1192,2192 Far"}));
  MaxNamesPerTile = 0x7FFFFFFF;
  // A first name below the least population: the cell gives none.
  MinPopulation = 200;
  EXPECT_EQ(list(12, 1128, 2128, 200), (std::vector<std::string>{"12 2 900 7 1012,2012 Big", "12 2 300 12 1025,2025 Middle"}));
  MinPopulation = 1000;
  EXPECT_TRUE(list(12, 1128, 2128, 200).empty());
}

TEST_F(Objects, TextFileLookupAndObjectTypeNames) {
  const std::string a = "Alpha", b = "Beta";
  put(dir_ + "lktext.bin", LAKE_CellFileBytes(0, {{20, LakeBytes(a.begin(), a.end())}, {30, LakeBytes(b.begin(), b.end())}}));
  PointRec r{};
  r.extended = 1;
  char* text = nullptr;
  for (const auto& [id, want] : std::vector<std::pair<int, std::string>>{{30, "Beta"}, {20, "Alpha"}, {25, ""}, {40, ""}}) {
    r.id = id;
    const int n = GetObjectText(&r, &text);
    EXPECT_EQ(n, static_cast<int>(want.size())) << id;
    if (n > 0) {
      EXPECT_EQ(std::string(text), want);
      cl_free(text);
    }
  }
  // An id below the root's first key fails at the root node: no block header is read.
  GetObjectText(nullptr, nullptr);
  const int reads = ClFileStats().numreads;
  r.id = 5;
  EXPECT_EQ(GetObjectText(&r, &text), 0);
  EXPECT_EQ(ClFileStats().numreads - reads, 2);  // the trailer and the root node
  // Without extended texts wanted, nothing is looked up.
  WantExtendedText = 0;
  r.id = 30;
  EXPECT_EQ(GetObjectText(&r, &text), 0);

  // objlst.txt: the entry of id 12 on the second line, without its line end.
  putText(dir_ + "lkobjlst.txt", "|11,Buoy\r\n|12,Boat ramp\r\n|112,Not this\r\n");
  char dst[64];
  ASSERT_EQ(QSVGetObjectNameFromID(12, dst, sizeof dst), 1);
  EXPECT_STREQ(dst, "Boat ramp");
  EXPECT_EQ(QSVGetObjectNameFromID(13, dst, sizeof dst), 0);
  // Cut to the destination.
  ASSERT_EQ(QSVGetObjectNameFromID(12, dst, 5), 1);
  EXPECT_STREQ(dst, "Boat");
  // A key beyond the first 1024 bytes is not found; an entry without a line end inside them
  // ends at the bytes read.
  putText(dir_ + "lkobjlst.txt", std::string(1100, '#') + "|12,Late\r\n");
  EXPECT_EQ(QSVGetObjectNameFromID(12, dst, sizeof dst), 0);
  putText(dir_ + "lkobjlst.txt", std::string(1000, '#') + "|12," + std::string(200, 'z'));
  ASSERT_EQ(QSVGetObjectNameFromID(12, dst, sizeof dst), 1);
  EXPECT_EQ(std::string(dst), std::string(20, 'z'));
  std::remove(host(dir_ + "lkobjlst.txt").c_str());
  EXPECT_EQ(QSVGetObjectNameFromID(12, dst, sizeof dst), 0);
}

TEST_F(Objects, ChartTextAndNavaidReaders) {
  put(dir_ + "lkpnts.bin", LAKE_CellFileBytes(4, {{0, LAKE_PointRecord(1, 0, 0, 5000, 5000, "Fishing pier")}}));
  CL_OBJ_ENUM* e = nullptr;
  ASSERT_EQ(QSVBeginEnumObjects(1064, 2064, 20, 2, 4, &e), 1);
  CL_OBJECT* o = nullptr;
  ASSERT_EQ(QSVEnumNextObject(e, &o), 1);
  S32 x = 0, y = 0;
  int v = 0;
  char dst[8];
  EXPECT_EQ(QSVGetNavaidData(o, &x, &y, &v), 0);  // a chart text is no navaid
  EXPECT_EQ(QSVGetChartText(o, 3, &x, &y, dst, 7), 0);
  EXPECT_EQ(QSVGetChartText(o, 0, &x, &y, dst, 7), 7);
  EXPECT_STREQ(dst, "Fishing");
  EXPECT_EQ(x, 1064);
  cl_free(o);
  EXPECT_EQ(QSVEnumNextObject(e, &o), 0);
  QSVEndEnumObjects(e);
  EXPECT_EQ(QSVGetHighwayShieldData(), 1);
  EXPECT_EQ(QSVEnumNextObject(nullptr, &o), 0);
}

TEST_F(Objects, DamagedIndexNodesAndBlocksEndTheWalk) {
  const LakeBytes rec = LAKE_PointRecord(1, 21, 0, 5000, 5000, "");
  // A fan-out of 65 would overrun the index block: every key is absent.
  put(dir_ + "lkpnts.bin", LAKE_CellFileBytes(4, {{0, rec}}, 64, 65));
  EXPECT_TRUE(list(3, 1064, 2064, 10).empty());
  // A block length of 0x7FFFFFF0: beyond the file, never allocated.
  const unsigned before = ClHeapUnitsMax();
  put(dir_ + "lkpnts.bin", LAKE_CellFileBytes(4, {{0, rec, 0x7FFFFFF0}}));
  EXPECT_TRUE(list(3, 1064, 2064, 10).empty());
  EXPECT_LT(ClHeapUnitsMax() - before, 64u * 1024u);
  // A length of 77: not a whole number of 76-byte records.
  LakeBytes odd = rec;
  odd.push_back(0);
  put(dir_ + "lkpnts.bin", LAKE_CellFileBytes(4, {{0, odd}}));
  EXPECT_TRUE(list(3, 1064, 2064, 10).empty());
  // A trailer whose grid id no grid carries, and a file shorter than its trailer: no walk.
  put(dir_ + "lkpnts.bin", LAKE_CellFileBytes(5, {{0, rec}}));
  EXPECT_EQ(list(3, 1064, 2064, 10), (std::vector<std::string>{"no file"}));
  put(dir_ + "lkpnts.bin", LakeBytes(12, 0));
  EXPECT_EQ(list(3, 1064, 2064, 10), (std::vector<std::string>{"no file"}));
  // The same card with sound blocks reads both cells again.
  put(dir_ + "lkpnts.bin", LAKE_CellFileBytes(4, {{0, rec}, {3, rec}}));
  EXPECT_EQ(list(3, 1128, 2128, 200).size(), 2u);
}

}  // namespace
