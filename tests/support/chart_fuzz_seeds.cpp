// Seeds of fuzz_chart_reader.
#include "support/chart_fuzz_seeds.h"

#include <string>

#include "support/chart_writer.h"

namespace {

// File positions that records near the start must name although the parts they point at are
// written later. One pass of Chart fills a set and the next pass reads it, so a set of zeros with
// no chains is the normal starting state, not an error.
struct Offsets {
  U32 header = 0, layers = 0, fullList = 0, areaList = 0, groupEnd = 0, layerGroupEnd = 0;
  // The text list of each language, in the order of the language record: index 0 for "en", 1 for
  // "de".
  U32 text[2] = {0, 0};
  // Positions of the coordinate chains in the order Chart writes them: 0 the chain of mixed steps,
  // 1 the closed square, 2 the stairs. Empty until a first pass has run.
  std::vector<U32> chains;
};

// Turns pairs of chain index and flag bits into reference words, the flags in the top bits and the
// chain's position below them. An index not yet known gives position 0 but still one word, so a
// feature record has the same length in both passes and the positions found in the first stay
// right in the second.
std::vector<U32> Refs(const Offsets& o, std::initializer_list<std::pair<size_t, U32>> list) {
  std::vector<U32> refs;
  for (const auto& r : list) refs.push_back(r.second | (r.first < o.chains.size() ? o.chains[r.first] : 0));
  return refs;
}

// One chart of one map (100 km square, 1000 x 1000 grid units) whose start record has the
// given type (the view of the walk); feature records with the given size code (-1 smallest).
std::vector<U8> Chart(U8 startType, int code, const Offsets& known, Offsets* found) {
  // Everything is appended in file order, and each position is taken from here() just before the
  // part it names. The known positions go into the records, the new ones into found; the bytes are
  // consistent only when both agree, which is why ChartSeed calls this twice.
  TEST_ChartWriter w;
  // The size code is fixed at 1 here, whatever the other records use: a 2-byte word and a 2-byte
  // length put the mark at bytes 4 to 7, where the aerial seed overwrites it.
  w.record(startType, [](TEST_RecordBody& b) { b.u32(0x081273ABu); }, 0, 1);
  w.record(4, [&](TEST_RecordBody& b) { b.u32(known.header); }, 0, code);
  // Per language two letters, a byte for the character width (0 for 8-bit, 1 for 16-bit texts, as
  // AttributeChart uses them) and the position of its text list.
  w.record(5, [&](TEST_RecordBody& b) {
    b.u8('e').u8('n').u8(0).u32(known.text[0]);
    b.u8('d').u8('e').u8(1).u32(known.text[1]);
  }, 0, code);
  w.record(6, [](TEST_RecordBody& b) { b.u32(0x100).u32(0x200).u16(7); }, 0, code);
  w.record(9, [](TEST_RecordBody& b) { b.u8(1).u8(2); }, 0, code, false);   // deleted
  // A link takes 7 bytes (2 for the word, 1 for the length, 4 for the target), so here() + 7 is
  // the record right behind it. Followed or skipped, the walk arrives at the same place.
  w.link(static_cast<U32>(w.here() + 7), false);                          // a link with bit 15 clear
  w.link(0xFFFFFFFFu);

  found->header = static_cast<U32>(w.here());
  TEST_MapHeader h;
  // 100000 m over 1000 grid units makes one unit 100 m. Area and line features below are in grid
  // units, point features in metres: grid 500 and 50000 m are both the middle of the map.
  h.right = 100000;
  h.top = 100000;
  h.resolutionX = 1000;
  h.resolutionY = 1000;
  h.firstLayer = known.layers;
  w.mapHeader(h);

  found->layers = static_cast<U32>(w.here());
  // A group box in front of the layers: a rectangle in metres and the position behind its last
  // member, so that a reader can jump over the whole group when its view misses the box. Here the
  // box is the whole map.
  w.record(19, [&](TEST_RecordBody& b) { b.s32(0).s32(0).s32(100000).s32(100000).u32(known.layerGroupEnd); }, 0, code);
  // Two layers share code 38 but differ in unit and range (100 to 150 and 200 to 250). The first
  // three point at the same short area list, and only the last leads to the list with all the
  // feature kinds, so that list is written once.
  const struct {
    U8 code;
    U16 unit;
    S32 lower;
    bool full;
  } layers[] = {{38, 0, 100, false}, {38, 1, 200, false}, {37, 2, 0, false}, {60, 0, 0, true}};
  // The unit travels in the high byte of the record's flag argument, not in the body: unit 2
  // becomes 0x0200.
  for (const auto& l : layers)
    w.record(18, [&](TEST_RecordBody& b) {
      b.u8(l.code).u16(1).u32(l.full ? known.fullList : known.areaList).u32(0).s32(l.lower).s32(l.lower + 50);
      b.u8(42).u32(0x3).u32(0x0);
    }, static_cast<U16>(l.unit << 8), code);
  found->layerGroupEnd = static_cast<U32>(w.here());
  w.link(0xFFFFFFFFu);

  found->areaList = static_cast<U32>(w.here());
  w.record(32, [&](TEST_RecordBody& b) {
    // The byte after the class holds the zoom levels, lowest in the high half and highest in the
    // low half: 0x0F is levels 0 to 15, and 0x1E further down is 1 to 14. The box is that of the
    // square chain the reference names.
    b.u16(10).u16(10).u16(20).u16(20).u8(42).u8(0x0F).attributes({}).references(Refs(known, {{1, 0x80000000u}}));
  }, 0, code);
  w.link(0xFFFFFFFFu);

  found->fullList = static_cast<U32>(w.here());
  // The same group record among features has its box in 16-bit grid units instead of 32-bit
  // metres. It holds one feature, whose largest coordinates, 522 and 227, stay inside the 600.
  w.record(19, [&](TEST_RecordBody& b) { b.u16(0).u16(0).u16(600).u16(600).u32(known.groupEnd); }, 0, code);
  w.record(24, [&](TEST_RecordBody& b) {
    b.u16(100).u16(99).u16(522).u16(227).u8(30).u8(0x0F).attributes({1, 2}).references(Refs(known, {{0, 0x80000000u}}));
  }, 0x4000, code);
  // Taken after the single member, so jumping over the group lands on the next area and not at the
  // end of the list.
  found->groupEnd = static_cast<U32>(w.here());
  w.record(32, [&](TEST_RecordBody& b) {
    b.u16(10).u16(10).u16(90).u16(90).u8(71).u8(0x1E).attributes({});
    b.references(Refs(known, {{1, 0x80000000u}, {2, 0xC0000000u}}));
  }, 0, code);
  // This kind repeats its block of levels, attributes and two reference lists, with no count
  // written before the blocks. The first covers levels 0 to 15 with an empty second list, the
  // other (0x78) levels 7 and 8 with both lists filled.
  w.record(25, [&](TEST_RecordBody& b) {
    b.u16(10).u16(10).u16(90).u16(90).u8(42);
    b.u8(0x0F).attributes({}).references(Refs(known, {{1, 0x80000000u}})).references({});
    b.u8(0x78).attributes({9}).references(Refs(known, {{1, 0x80000000u}})).references(Refs(known, {{0, 0x80000000u}}));
  }, 0, code);
  w.record(26, [&](TEST_RecordBody& b) {
    b.u16(10).u16(10).u16(90).u16(90).u8(42).u8(0x0F);
    b.attributes({}).references(Refs(known, {{1, 0x80000000u}})).references(Refs(known, {{1, 0x80000000u}}));
  }, 0, code);
  w.record(33, [&](TEST_RecordBody& b) {
    b.u16(0).u16(0).u16(600).u16(600).u8(43);
    // Three references in one feature, the middle one without the top bit, so that both states of
    // the flag occur within a single list.
    b.u8(0x0F).attributes({}).references(Refs(known, {{0, 0x80000000u}, {1, 0}, {2, 0x80000000u}}));
  }, 0, code);
  w.record(34, [&](TEST_RecordBody& b) {
    b.u16(0).u16(0).u16(600).u16(600).u8(43).u8(0x29);
    b.attributes({}).references(Refs(known, {{2, 0x80000000u}}));
  }, 0, code);
  // The same point twice, first marked deleted and then valid: a reader that ignores the mark
  // reports two points at the middle of the map instead of one.
  w.record(40, [](TEST_RecordBody& b) { b.u8(17).u8(0x0F).attributes({}).s32(50000).s32(50000); }, 0, code, false);
  w.record(40, [](TEST_RecordBody& b) { b.u8(17).u8(0x0F).attributes({}).s32(50000).s32(50000); }, 0, code);
  // Several points in one record: a corner and an extent in metres, then for each member its
  // class, attributes and 16-bit offset from the corner. The first member sits on the corner, the
  // last on the far end: 40000 + 20000 = 60000.
  w.record(41, [](TEST_RecordBody& b) {
    b.s32(40000).s32(40000).u16(20000).u16(20000).u8(0x0F);
    b.u8(7).attributes({}).u16(0).u16(0);
    b.u8(8).attributes({3}).u16(10000).u16(100);
    b.u8(9).attributes({}).u16(20000).u16(20000);
  }, 0, code);
  // Here the class is given once for all members, and each member brings only its attributes and
  // offset, unlike the record above where the class is repeated.
  w.record(42, [](TEST_RecordBody& b) {
    b.s32(45000).s32(45000).u16(100).u16(100).u8(17).u8(0x0F);
    b.attributes({}).u16(1).u16(2);
    b.attributes({}).u16(3).u16(4);
  }, 0, code);
  w.record(44, [](TEST_RecordBody& b) { b.u8(75).u8(0x0F).attributes({}).u16(0x4005).s32(51000).s32(49000); }, 0, code);
  // A 16-bit word and an offset for each of three members. The last offset, 3000 and 10, equals
  // the extent, so the final member lies on the edge of the box at 52000, 50010.
  w.record(45, [](TEST_RecordBody& b) {
    b.s32(49000).s32(50000).u16(3000).u16(10).u8(129).u8(0x0F).attributes({});
    b.u16(0x2001).u16(0).u16(0);
    b.u16(0x4005).u16(1000).u16(5);
    b.u16(0xC003).u16(3000).u16(10);
  }, 0, code);
  w.record(54, [](TEST_RecordBody& b) { b.u8(200).attributes({}).u8(1).u32(100).u8(2).u32(200).u8(3).u32(300); }, 0, code);
  w.record(50, [](TEST_RecordBody& b) { b.u8(0); }, 0, code);
  w.link(0xFFFFFFFFu);

  // The number ranges do not overlap: 0 to 4 and 5 to 9 for the first language, 10 to 14 and 15 to
  // 19 for the second. The record of type 7 between the two text records makes a search pass over
  // something that is no text.
  for (int lang = 0; lang < 2; ++lang) {
    found->text[lang] = static_cast<U32>(w.here());
    w.record(48, [&](TEST_RecordBody& b) { b.u16(10 * lang).u16(10 * lang + 4).u8(0); }, 0, code);
    w.record(7, [](TEST_RecordBody& b) { b.u8(0); }, 0, code);
    w.record(48, [&](TEST_RecordBody& b) { b.u16(10 * lang + 5).u16(10 * lang + 9).u8(0); }, 0, code);
    w.link(0xFFFFFFFFu);
  }

  // The chains are appended below, so an Offsets used before must be emptied first or its old
  // positions would keep the low indices.
  found->chains.clear();
  // The steps differ in size and direction: small on both axes (1, 2), long on one axis (100 and
  // 300), and vertical ones of 127 and -128, the two ends of a signed byte.
  std::vector<std::pair<S32, S32>> every = {{100, 100}, {101, 102}, {99, 107}, {199, 107}, {219, 100},
                                            {222, 227}, {522, 227}, {515, 227}, {515, 99}};
  std::vector<std::pair<S32, S32>> square = {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 10}};
  std::vector<std::pair<S32, S32>> stairs;
  // 70 points whose y alternates between 300 and 301 while x grows by one, giving 69 short steps:
  // a long chain of tiny moves.
  for (int i = 0; i < 70; ++i) stairs.emplace_back(200 + i, 300 + (i & 1));
  // The order here fixes the indices that the Refs calls use. Reordering would attach features to
  // chains that do not fit their boxes.
  for (const auto* chain : {&every, &square, &stairs}) {
    found->chains.push_back(static_cast<U32>(w.here()));
    const std::vector<U8> bytes = TEST_EncodeChain(*chain);
    w.bytes.insert(w.bytes.end(), bytes.begin(), bytes.end());
  }
  return w.bytes;
}

// The pass over zeros serves only to find the positions; the second writes them in. This works
// because positions are fixed 4-byte fields, so no record changes its length between the passes.
std::string ChartSeed(U8 startType, int code) {
  Offsets first, second, third;
  Chart(startType, code, first, &second);
  const std::vector<U8> bytes = Chart(startType, code, second, &third);
  return std::string(bytes.begin(), bytes.end());
}

// A chart with attributes of every readable storage letter and texts in an 8-bit and a 16-bit
// language: a depth area (uniqid, DRVAL1, DRVAL2), a beacon (uniqid, BCNSHP, COLOUR, OBJNAM,
// PERSTA twice, the repeated list entry) and an annotation (in a point layer) with a display control over three
// zoom levels (full, repeat, full) and sourid.
std::vector<U8> AttributeChart(const U32* known, U32* found) {
  // The order of the positions in both arrays: 0 header, 1 layers, 2 area features, 3 chain, 4 and
  // 5 the two text lists, 6 point features. The writes to found below must keep to it.
  const U32 header = known[0], layers = known[1], features = known[2], chain = known[3], en = known[4], de = known[5],
            points = known[6];
  TEST_ChartWriter w;
  w.start();
  w.record(4, [&](TEST_RecordBody& b) { b.u32(header); });
  w.record(5, [&](TEST_RecordBody& b) { b.u8('e').u8('n').u8(0).u32(en).u8('d').u8('e').u8(1).u32(de); });
  w.link(0xFFFFFFFFu);
  found[0] = static_cast<U32>(w.here());
  TEST_MapHeader h;
  h.right = 100000;
  h.top = 100000;
  h.resolutionX = 1000;
  h.resolutionY = 1000;
  h.firstLayer = layers;
  w.mapHeader(h);
  found[1] = static_cast<U32>(w.here());
  w.record(18, [&](TEST_RecordBody& b) {
    b.u8(38).u16(0).u32(features).u32(0).s32(0).s32(100);
    // A mask tells which attributes the features of a class store; the values themselves carry no
    // names. 0xE0000000 sets three bits, for the three values of the depth area, so mask and
    // attribute bytes must be changed together.
    b.u8(41).u32(0xE0000000u).u32(0);
  }, 0x0100);
  w.record(18, [&](TEST_RecordBody& b) {
    b.u8(64).u16(0).u32(points).u32(0).s32(0).s32(0);
    b.u8(8).u32(0xE0038000u).u32(0);
    b.u8(201).u32(0x18000000u).u32(0);
  });
  w.link(0xFFFFFFFFu);
  found[2] = static_cast<U32>(w.here());
  w.record(32, [&](TEST_RecordBody& b) {
    b.u16(10).u16(10).u16(900).u16(900).u8(41).u8(0x0F);
    // Twelve bytes for the three mask bits: 32-bit values with the low byte first, 7, 125 and
    // 0x7FFFFFFF, the last being the largest a signed field can hold.
    b.attributes({7, 0, 0, 0, 0x7D, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}).references({0x80000000u | chain});
  });
  w.link(0xFFFFFFFFu);
  found[6] = static_cast<U32>(w.here());
  w.record(40, [](TEST_RecordBody& b) {
    b.u8(8).u8(0x0F).attributes({8, 0, 0, 0, 2, 2, 1, 3, 10, 0, 2, 'a', 'b', 254}).s32(50000).s32(50000);
  });
  w.record(40, [](TEST_RecordBody& b) {
    // Levels 0x24 are 2 to 4, the three zoom levels that the display control in these bytes
    // describes.
    b.u8(201).u8(0x24).attributes({0xA5, 0x34, 0x12, 0xFE, 0x03, 0xFF, 0x10, 0xFF, 0x3F, 0x01, 0x80, 0x39, 0x30});
    b.s32(20000).s32(30000);
  });
  w.link(0xFFFFFFFFu);
  found[3] = static_cast<U32>(w.here());
  const auto c = TEST_EncodeChain({{10, 10}, {900, 10}, {900, 900}, {10, 900}, {10, 10}});
  w.bytes.insert(w.bytes.end(), c.begin(), c.end());
  found[4] = static_cast<U32>(w.here());
  // A range of numbers, 9 to 12, then each text with its number, length and bytes. Numbers 10 and
  // 11 lie in the range but have no entry, so a search cannot conclude from the range alone that a
  // text exists.
  w.record(48, [](TEST_RecordBody& b) {
    b.u16(9).u16(12).u16(9).u16(4).bytes({'N', 'i', 'n', 'e'}).u16(12).u16(6).bytes({'T', 'w', 'e', 'l', 'v', 'e'});
  });
  w.record(48, [](TEST_RecordBody& b) { b.u16(20).u16(20).u16(20).u16(3).bytes({'T', 'w', 'o'}); });
  w.link(0xFFFFFFFFu);
  found[5] = static_cast<U32>(w.here());
  // The length counts bytes, not characters: the four letters take two bytes each, low byte first,
  // hence 8.
  w.record(48, [](TEST_RecordBody& b) { b.u16(9).u16(9).u16(9).u16(8).bytes({'N', 0, 'e', 0, 'u', 0, 'n', 0}); });
  w.link(0xFFFFFFFFu);
  // The last two bytes place the searches: the middle of the map.
  w.bytes.push_back(128);
  w.bytes.push_back(128);
  return w.bytes;
}

// The first pass, over zeros, finds the positions; the second writes with them and finds them
// again; the bytes of the third are kept. Two arrays take turns as input and output.
std::string AttributeSeed() {
  U32 a[7] = {}, b[7] = {};
  AttributeChart(a, b);
  AttributeChart(b, a);
  const std::vector<U8> bytes = AttributeChart(a, b);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<FuzzSeed> TEST_ChartReaderSeeds(void) {
  std::vector<FuzzSeed> seeds = {
      {"chart-smallest-no-tests", ChartSeed(1, -1)},
      {"chart-smallest-view-power-14", ChartSeed(60, -1)},
      {"chart-size-0-all-tests-power-14", ChartSeed(62, 0)},
      {"chart-size-1-view-power-13", ChartSeed(56, 1)},
      {"chart-size-2-zoom-power-12", ChartSeed(55, 2)},
      {"chart-size-3-all-tests-power-10", ChartSeed(46, 3)},
  };
  std::string aerial = ChartSeed(1, -1);
  // The four bytes of the mark, low byte first, become 0x1103EF70, the mark PhotoFile starts with:
  // a file that announces photos but goes on with chart records.
  aerial[4] = 0x70, aerial[5] = 0xEF, aerial[6] = 0x03, aerial[7] = 0x11;
  seeds.push_back({"aerial-mark", aerial});
  // The cut keeps the records near the start, whose positions of the texts and chains now point
  // past the end of the data.
  seeds.push_back({"cut-in-the-features", ChartSeed(1, -1).substr(0, 300)});
  TEST_ChartWriter loop;
  loop.start();
  // The start record takes 8 bytes, so this link stands at 8 and names itself. Following it
  // without a limit would never end.
  loop.link(8);
  seeds.push_back({"self-link", std::string(loop.bytes.begin(), loop.bytes.end())});
  seeds.push_back({"attributes-and-texts", AttributeSeed()});
  return seeds;
}

namespace {

// An aerial-photo file: header, list record, twelve photos (three inside a group box), the end;
// the last byte answers the file test of the fuzz target.
std::vector<U8> PhotoFile(U32 list, U32 groupEnd, U32* foundList, U32* foundGroupEnd, U8 answer) {
  TEST_ChartWriter w;
  w.start(0x1103EF70u);
  // 130 bytes with the values 0 to 129, so each byte shows its own index.
  w.record(16, [](TEST_RecordBody& b) {
    for (U32 i = 0; i < 130; ++i) b.u8(i);
  });
  w.record(4, [&](TEST_RecordBody& b) { b.u32(list); });
  *foundList = static_cast<U32>(w.here());
  // Photos 900 m wide at every 1000 m, leaving gaps of 100 m: the last runs from 8000 to 8900. The
  // two arguments with i % 4 cycle through 10 to 13 and 0 to 3.
  for (int i = 0; i < 9; ++i)
    w.photo(1000 * i, 0, 1000 * i + 900, 900, 1024, 1024, 10 + i % 4, i % 4, "P" + std::to_string(i) + ".JPG");
  // The box is far from the first nine photos, so a view there can skip the group. Its three
  // photos share one rectangle and differ only in name.
  w.record(19, [&](TEST_RecordBody& b) { b.s32(50000).s32(50000).s32(60000).s32(60000).u32(groupEnd); });
  for (int i = 0; i < 3; ++i) w.photo(50000, 50000, 51000, 51000, 512, 512, 15, 0, "G" + std::to_string(i) + ".JPG");
  *foundGroupEnd = static_cast<U32>(w.here());
  w.link(0xFFFFFFFFu);
  w.bytes.push_back(answer);
  return w.bytes;
}

std::string PhotoSeed(U8 answer) {
  U32 list = 0, end = 0;
  // The positions are passed by value as well as by address, so the second call below may
  // overwrite the variables it takes its input from.
  PhotoFile(0, 0, &list, &end, answer);
  const std::vector<U8> bytes = PhotoFile(list, end, &list, &end, answer);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<FuzzSeed> TEST_ChartPhotoSeeds(void) {
  std::vector<FuzzSeed> seeds = {{"photos-all-files", PhotoSeed(0xFF)}, {"photos-some-files", PhotoSeed(0x5A)}};
  std::string shortHeader = PhotoSeed(0xFF);
  // The start record fills bytes 0 to 7 and the header's word 8 and 9, so byte 10 is the low byte
  // of its length. With 129 instead of 130 the header is one byte short and the next record is
  // looked for one byte early.
  shortHeader[10] = static_cast<char>(129);   // the header's 2-byte length
  seeds.push_back({"photos-header-129", shortHeader});
  // The answer byte at the end is lost with the cut, so the target takes its answer from whatever
  // photo data byte is now last.
  seeds.push_back({"photos-cut", PhotoSeed(0xFF).substr(0, 400)});
  std::string chart = PhotoSeed(0xFF);
  // The opposite of the aerial seed: the chart mark 0x081273AB, low byte first, in front of photo
  // records.
  chart[4] = static_cast<char>(0xAB), chart[5] = 0x73, chart[6] = 0x12, chart[7] = 0x08;
  seeds.push_back({"photos-chart-mark", chart});
  return seeds;
}

// Seeds of fuzz_chart_portrayal: a control header before a chart: a small bay with every kind of
// layer the portrayal rules read, under several settings, and the reader's seeds.
#include "support/chart_portrayal_fixture.h"
#include "support/chart_portrayal_input.h"

std::vector<FuzzSeed> TEST_ChartPortrayalSeeds(void) {
  auto square = TEST_PL_Square;
  std::vector<TEST_PlLayer> bay;
  TEST_PlLayer shallow{38, 0, 0, 20}, deep{38, 0, 20, 50}, land{62}, coast{61}, contours{37}, roads{121},
      restricted{118}, lake{58}, obstructions{92}, services{128};
  shallow.features.push_back(TEST_PlFeature{32, 41, 0x0F, {}, {square(380, 400, 500, 600)}});
  // The second ring lies inside the first. This area starts at grid 500, where the shallow one
  // ends, and its range starts at 20, where the other's ends.
  deep.features.push_back(TEST_PlFeature{32, 41, 0x0F, {}, {square(500, 400, 620, 600), square(540, 450, 560, 470)}});
  deep.features.push_back(TEST_PlFeature{32, 46, 0x0F, {}, {square(560, 500, 600, 540)}});
  land.features.push_back(TEST_PlFeature{32, 74, 0x0F, {}, {square(380, 400, 420, 600)}});
  land.features.push_back(TEST_PlFeature{32, 77, 0x0F, {{37, TEST_PL_List({2, 12})}}, {square(390, 420, 410, 440)}});
  // The line runs along the right edge of the land area, x = 420, as a coast does.
  coast.features.push_back(TEST_PlFeature{24, 29, 0x0F, {}, {{{420, 400}, {420, 600}}}});
  // One contour with a value of 20, placed on the border of the two depth areas, and below it one
  // without any attribute, so a rule must also cope with the value being absent.
  contours.features.push_back(TEST_PlFeature{24, 42, 0x0F, {{138, TEST_PL_Long(20)}}, {{{500, 400}, {500, 600}}}});
  contours.features.push_back(TEST_PlFeature{24, 42, 0x0F, {}, {{{510, 400}, {510, 600}}}});
  roads.features.push_back(TEST_PlFeature{24, 208, 0x0F, {{158, TEST_PL_Enum(1)}}, {{{385, 410}, {415, 590}}}});
  // A list of twelve entries that holds four values three times over, so it is both long and full
  // of duplicates.
  restricted.features.push_back(
      TEST_PlFeature{32, 120, 0x0F, {{120, TEST_PL_List({1, 3, 7, 11, 1, 3, 7, 11, 1, 3, 7, 11})}}, {square(450, 450, 480, 480)}});
  lake.features.push_back(TEST_PlFeature{32, 70, 0x0F, {{131, TEST_PL_List({5})}}, {square(395, 500, 405, 520)}});
  for (int k = 0; k < 3; ++k) obstructions.features.push_back(TEST_PlFeature{40, 96, 0x0F, {}, {}, {}, 45000 + 500 * k, 50000});
  services.features.push_back(TEST_PlFeature{40, 100, 0x0F, {}, {}, {}, 52000, 52000});
  bay = {shallow, deep, land, coast, contours, roads, restricted, lake, obstructions, services};
  MAPHEADER2 header{};
  const std::vector<U8> chart = TEST_PL_MapBytes(bay, true, &header);
  std::vector<FuzzSeed> seeds = {
      {"bay-detailed", TEST_PortrayalInput(TEST_PortrayalControl{14, 0, 1, 0, {}, {}}, chart)},
      {"bay-user-lists-night-safety", TEST_PortrayalInput(TEST_PortrayalControl{14, 0, 2 | 4 | 32, 3, {0, 5, 7, 15, 200},
                                                                                {62, 61, 38, 37, 92, 0}}, chart)},
      {"bay-rotated-oldeyes-int-feet", TEST_PortrayalInput(TEST_PortrayalControl{15, 32, 1 | 8 | 16 | 64, 10, {}, {}}, chart)},
      {"bay-standard-fathoms-far", TEST_PortrayalInput(TEST_PortrayalControl{20, 200, 0 | 128, 255, {}, {}}, chart)},
  };
  // Navaid groups (a buoy with topmark and sector lights; a group of 31 members that ends its
  // layer), every chooser's attributes, and soundings of every unit, under US and INT with and
  // without old eyes.
  auto point = [](U8 cls, std::map<int, std::vector<U8>> attributes, S32 x, bool grouped = false) {
    TEST_PlFeature f{40, cls, 0x0F, std::move(attributes), {}, {}, x, 50000};
    f.grouped = grouped;
    return f;
  };
  // Hundredths of a degree in two bytes, low byte first: 90 degrees is 9000, 0x2328, stored as
  // 0x28, 0x23. The largest used, 345 degrees, gives 34500 and still fits 16 bits.
  auto bearing = [](int degrees) { return std::vector<U8>{U8(degrees * 100), U8((degrees * 100) >> 8)}; };
  // Features of one class in one layer store the same attributes (the layer's mask is their union).
  auto light = [&](U8 colour, U8 litvis, U8 catlit, int s1, int s2, U8 range, S32 x, bool grouped) {
    // The range is stored in tenths with the high byte fixed at zero: 15 gives 150. More than 25
    // would not fit the low byte and would wrap.
    return point(71, {{72, TEST_PL_List({colour})}, {102, TEST_PL_List({litvis})}, {35, TEST_PL_List({catlit})},
                      {122, bearing(s1)}, {123, bearing(s2)}, {142, {U8(range * 10), 0}}}, x, grouped);
  };
  TEST_PlLayer navaids{88}, annotations{16}, control{28}, landmarks{64}, seabed{84}, ports{104}, rocks{124},
      shore{136}, calling{148}, wrecks{176}, photos{184}, portServices{188};
  // Members of a group share a position, and the flag is set on all but the last: three features
  // with it, then the light without it closes the group. The two light sectors, 0 to 90 and 60 to
  // 120 degrees, overlap.
  navaids.features.push_back(point(14, {{72, TEST_PL_List({4})}, {2, TEST_PL_Enum(2)}}, 48000, true));
  navaids.features.push_back(point(143, {{135, TEST_PL_Enum(13)}, {72, TEST_PL_List({2})}}, 48000, true));
  navaids.features.push_back(light(3, 1, 1, 0, 90, 6, 48000, true));
  navaids.features.push_back(light(4, 3, 1, 60, 120, 6, 48000, false));
  navaids.features.push_back(point(11, {{72, TEST_PL_List({2, 6})}, {2, TEST_PL_Enum(1)}, {11, TEST_PL_Enum(1)}}, 49000));
  navaids.features.push_back(point(5, {{72, TEST_PL_List({2, 6, 2})}, {1, TEST_PL_Enum(5)}, {11, TEST_PL_Enum(2)}}, 49500));
  // Start and end bearing are equal here, the case of a light that has no sector to draw.
  navaids.features.push_back(light(1, 1, 8, 0, 0, 15, 50000, false));
  // 31 lights in overlapping sectors of 45 degrees, the last from 300 to 345, with a further point
  // after lights 0, 10, 20 and 30. All 35 features carry the group flag, so only the end of the
  // layer closes the group.
  for (int k = 0; k < 31; ++k) {
    navaids.features.push_back(light(k % 2 ? 3 : 4, 1, 1, k * 10, k * 10 + 45, 3, 51000, true));
    if (k % 10 == 0) navaids.features.push_back(point(16, {{72, TEST_PL_List({6})}, {2, TEST_PL_Enum(5)}}, 51000, true));
  }
  annotations.features.push_back(point(201, {{109, {20, 0}}, {199, TEST_PL_Enum(1)}}, 50000));
  control.features.push_back(point(35, {{19, TEST_PL_Enum(1)}}, 50000));
  landmarks.features.push_back(point(76, {{36, TEST_PL_List({17})}, {89, TEST_PL_List({30})}}, 50000));
  landmarks.features.push_back(point(19, {{89, TEST_PL_List({26})}}, 50500));
  seabed.features.push_back(point(126, {{108, TEST_PL_List({4, 1})}}, 50000));
  seabed.features.push_back(point(158, {}, 50500));
  ports.features.push_back(point(94, {{39, TEST_PL_Enum(7)}, {2, TEST_PL_Enum(2)}, {72, TEST_PL_List({3})}}, 50000));
  rocks.features.push_back(point(154, {{151, TEST_PL_Enum(3)}}, 50000));
  rocks.features.push_back(point(154, {{151, TEST_PL_Enum(5)}}, 50500));
  shore.features.push_back(point(131, {{62, TEST_PL_Enum(12)}}, 50000));
  calling.features.push_back(point(117, {{110, {0x9C, 0x8C}}, {136, TEST_PL_Enum(3)}, {74, {21, 0}}}, 50000));
  calling.features.push_back(point(117, {{110, {0x20, 0x4E}}, {136, TEST_PL_Enum(4)}, {74, {22, 0}}}, 50500));
  wrecks.features.push_back(point(159, {{70, TEST_PL_Enum(2)}}, 50000));
  wrecks.features.push_back(point(213, {}, 50500));
  photos.features.push_back(point(215, {{110, {0xD0, 0x07}}}, 50000));
  portServices.features.push_back(point(214, {{204, TEST_PL_Enum(53)}}, 50000));
  // The navaids last: the group of 31 ends the walk.
  std::vector<TEST_PlLayer> marks = {annotations, control, landmarks, seabed, ports, rocks, shore, calling,
                                     wrecks, photos, portServices};
  for (U8 unit : {U8(0), U8(3), U8(4)}) {
    TEST_PlLayer soundings{140, unit};
    // The value words run from no bit set to all 16 set, and each unit gets the same ones, so the
    // units can be compared.
    for (int word : {0, 123, 0x1FFF, 0x7FFF, 0xE000 | 0x1FFF, 0x8000 | 42, 0xFFFF}) {
      // The count of soundings already in the layer spaces them 400 m apart, the first at 48000
      // and the seventh at 50400, so that none lies on another.
      TEST_PlFeature f = point(136, {}, 48000 + 400 * static_cast<S32>(soundings.features.size()));
      f.valueWord = word;
      soundings.features.push_back(f);
    }
    marks.push_back(soundings);
  }
  marks.push_back(navaids);
  MAPHEADER2 marksHeader{};
  const std::vector<U8> marksChart = TEST_PL_MapBytes(marks, true, &marksHeader);
  // The same chart bytes follow each of the four controls, so differences between these seeds come
  // from the settings alone.
  seeds.push_back({"marks-us", TEST_PortrayalInput(TEST_PortrayalControl{14, 0, 1, 0, {}, {}}, marksChart)});
  seeds.push_back({"marks-int-oldeyes", TEST_PortrayalInput(TEST_PortrayalControl{14, 0, 1 | 8 | 16, 0, {}, {}}, marksChart)});
  seeds.push_back({"marks-int-rotated-feet", TEST_PortrayalInput(TEST_PortrayalControl{15, 40, 1 | 16 | 64, 0, {}, {}}, marksChart)});
  seeds.push_back({"marks-us-oldeyes-fathoms", TEST_PortrayalInput(TEST_PortrayalControl{14, 0, 1 | 8 | 128, 0, {}, {}}, marksChart)});
  // The reader's seeds, the damaged ones included, also go through the portrayal behind one fixed
  // control. The prefix keeps their names distinct from the others.
  for (const FuzzSeed& s : TEST_ChartReaderSeeds()) {
    seeds.push_back({"reader-" + s.name, TEST_PortrayalInput(TEST_PortrayalControl{14, 0, 1, 2, {}, {}},
                                                             std::vector<U8>(s.bytes.begin(), s.bytes.end()))});
  }
  return seeds;
}
