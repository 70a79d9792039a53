// The ports database's catalogue, service trees, languages and service data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ports/bp_fixture.h"

namespace {

// Writes a sibling chain as text, depth first: items as "i", groups as "g", children in brackets,
// siblings in chain order. A group 2 holding group 3 holding item 4 gives "g2(g3(i4))", so one
// string compare checks shape and order together.
std::string Dump(const PORTSERV* n) {
  std::string s;
  for (; n != nullptr; n = n->Brothers) {
    s += (n->ServType == 1 ? "i" : "g") + std::to_string(n->ServCode);
    if (n->Children != nullptr) s += "(" + Dump(n->Children) + ")";
    if (n->Brothers != nullptr) s += " ";
  }
  return s;
}

TEST_F(PortsTest, ServiceTreeChainsAndSiblingOrder) {
  TEST_PortsImage img = Catalogue();
  // Each pair is an item code and its data record, 0 for none. The order matters: every new node
  // goes in front of its siblings, so listing 4 before 5 yields "i5 i4", and item 3, listed last,
  // leads the root's children.
  img.sites.push_back(Site(0, 10.0, 10.0, "Harbour", {{4, 0}, {5, 0}, {1, 0}, {3, 0}}));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  PORTSERV nodes[20];
  EXPECT_EQ(bp_GetPortBPServices(&t, 1, nodes, 20), BP_SUCCESS);
  // root -> Marine -> Engines -> Repairs; Outboards joins the existing Engines; newest first.
  EXPECT_EQ(Dump(nodes[0].Children), "i3 g1(i1) g2(g3(i5 i4))");
  // Room for a count and ten (type, code) pairs. The capacity passed to the list calls counts
  // pairs, not SINTs.
  SINT list[1 + 2 * 10] = {};
  EXPECT_EQ(bp_GetPortPrincipalServices(&nodes[0], list, 10), BP_SUCCESS);
  // Three entries in tree order: item 3, group 1, group 2. Type 1 is an item, 0 a group.
  EXPECT_EQ(std::vector<SINT>(list, list + 7), (std::vector<SINT>{3, 1, 3, 0, 1, 0, 2}));
  EXPECT_EQ(bp_GetPortSubServices(&nodes[0], 0, 3, list, 10), BP_SUCCESS);
  EXPECT_EQ(std::vector<SINT>(list, list + 5), (std::vector<SINT>{2, 1, 5, 1, 4}));
  // Group 3 has two children here, so a capacity of one pair is too small.
  EXPECT_EQ(bp_GetPortSubServices(&nodes[0], 0, 3, list, 1), BP_LIST_FULL);
  EXPECT_EQ(bp_GetPortSubServices(&nodes[0], 1, 3, list, 10), BP_NO_PRINCIPAL);  // an item has no children
  EXPECT_EQ(bp_GetPortPrincipalServices(&nodes[0], list, 2), BP_LIST_FULL);
}

TEST_F(PortsTest, ServiceTreeOutOfNodesReusesTheFailedChain) {
  TEST_PortsImage img = Catalogue();
  img.sites.push_back(Site(0, 10.0, 10.0, "Harbour", {{4, 0}, {1, 0}, {3, 0}}));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  PORTSERV nodes[5];
  // Root + Repairs, Engines, Marine = 4; Diesel needs two more and fails; Slipway takes the fifth.
  EXPECT_EQ(bp_GetPortBPServices(&t, 1, nodes, 5), BP_LIST_FULL);
  EXPECT_EQ(Dump(nodes[0].Children), "i3 g2(g3(i4))");
  // The node begun for the failed chain is given back, so the next service gets the last array
  // element. The call still returns BP_LIST_FULL although that later service was placed.
  EXPECT_EQ(nodes[0].Children, &nodes[4]);
}

TEST_F(PortsTest, ServiceTreeRefusesAParentOutsideTheGroups) {
  TEST_PortsImage img = Catalogue();
  // The last field is the parent group. The catalogue has three groups, so 999 names none.
  img.items.push_back({1, 4, 999});  // item 6
  // Item 7 lies just past the six items. The two bad services are left out while item 3, listed
  // between them, still reaches the tree; the error is returned all the same.
  img.sites.push_back(Site(0, 10.0, 10.0, "Harbour", {{6, 0}, {3, 0}, {7, 0}}));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  PORTSERV nodes[20];
  EXPECT_EQ(bp_GetPortBPServices(&t, 1, nodes, 20), BP_INDEX_OUT_OF_RANGE);
  EXPECT_EQ(Dump(nodes[0].Children), "i3");
  SINT parent = 0;
  EXPECT_EQ(bp_GetParentGroup(&t, 1, 7, &parent), BP_INDEX_OUT_OF_RANGE);
}

TEST_F(PortsTest, SupportChecksAndSubServices) {
  TEST_PortsImage img = Catalogue();
  img.sites.push_back(Site(0, 10.0, 10.0, "Harbour", {{4, 0}}));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  // Chart address of the first site's header record, which follows the 12-byte table header.
  const UINT32 header = t.SiteDataTab.BeginOfTabAddr + 12;
  const struct {
    SINT kind, code, supported;
  } cases[] = {{1, 4, 1}, {1, 5, 0}, {0, 3, 1}, {0, 2, 0}, {0, 1, 0}};
  for (const auto& c : cases) {
    // Starts at neither 0 nor 1, so an answer that was not written shows up.
    SINT yes = 9;
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.kind == 1 ? bp_PortSupportItem(&t, header, c.code, &yes) : bp_PortSupportGroup(&t, header, c.code, &yes),
              BP_SUCCESS);
    EXPECT_EQ(yes, c.supported);
  }
  SINT list[1 + 2 * 10] = {};
  // An item is refused from its kind alone: the read counter must not move, not even for a
  // presence check.
  const U64 reads = TEST_CHART_u64Reads();
  EXPECT_EQ(bp_GetAllSubServices(&t, 1, 2, list, 10), BP_ITEM_HAS_NO_SUBS);
  EXPECT_EQ(TEST_CHART_u64Reads(), reads);
  EXPECT_EQ(bp_GetAllSubServices(&t, 0, 2, list, 10), BP_SUCCESS);
  EXPECT_EQ(std::vector<SINT>(list, list + 3), (std::vector<SINT>{1, 0, 3}));
  EXPECT_EQ(bp_GetAllSubServices(&t, 0, 3, list, 10), BP_SUCCESS);
  // The catalogue-wide list runs in ascending code order, 4 then 5, while a site's tree gives the
  // newest first.
  EXPECT_EQ(std::vector<SINT>(list, list + 5), (std::vector<SINT>{2, 1, 4, 1, 5}));
  EXPECT_EQ(bp_GetAllSubServices(&t, 0, 4, list, 10), BP_INDEX_OUT_OF_RANGE);
  EXPECT_EQ(bp_GetAllPrincipalServices(&t, list, 10), BP_SUCCESS);
  // Groups come before items here, unlike the site's own list, which follows the tree.
  EXPECT_EQ(std::vector<SINT>(list, list + 7), (std::vector<SINT>{3, 0, 1, 0, 2, 1, 3}));
  EXPECT_EQ(bp_GetAllPrincipalServices(&t, list, 2), BP_LIST_FULL);
}

TEST_F(PortsTest, TokensIconsAndIndexes) {
  ASSERT_EQ(Open(Catalogue(), 3), BP_SUCCESS);
  char text[32] = {};
  EXPECT_EQ(bp_GetToken(&t, 1, 2, text, sizeof text), BP_SUCCESS);
  EXPECT_STREQ(text, "Benzin");
  // The size includes the terminator, so four bytes hold three letters.
  char cut[4] = {};
  EXPECT_EQ(bp_GetToken(&t, 0, 1, cut, sizeof cut), BP_SUCCESS);
  EXPECT_STREQ(cut, "Kra");
  // Item codes run from 1 to 5. Zero, one past the end and a huge value must fail before the
  // caller's buffer is touched.
  for (SINT index : {0, 6, 0x7FFFFFFF}) {
    char none[8] = "keep";
    EXPECT_EQ(bp_GetToken(&t, 1, index, none, sizeof none), BP_INDEX_OUT_OF_RANGE);
    EXPECT_STREQ(none, "keep");
  }
  EXPECT_EQ(bp_SetGrphMode(&t, 2), BP_NO_GRAPHIC_MODE);
  ASSERT_EQ(bp_SetGrphMode(&t, 1), BP_SUCCESS);
  U8 data[8] = {};
  BP_ICON icon{0, 0, data, sizeof data};
  EXPECT_EQ(bp_GetIcon(&t, 1, 3, &icon), BP_SUCCESS);  // Slipway: icon code 2
  EXPECT_EQ(icon.Id, 101);
  EXPECT_EQ(icon.Bytes, 4);
  // The item's icon code 2 leads to the icon with Id 101, while bp_GetStandardIcon looks up by the
  // Id itself.
  EXPECT_EQ(std::vector<U8>(data, data + 4), (std::vector<U8>{5, 6, 0, 0}));
  EXPECT_EQ(bp_GetStandardIcon(&t, 100, &icon), BP_SUCCESS);
  EXPECT_EQ(data[3], 4);
  EXPECT_EQ(bp_GetStandardIcon(&t, 102, &icon), BP_NO_STANDARD_ICON);
  SINT modes[3] = {};
  EXPECT_EQ(bp_GetSupportedGrphMode(&t, modes, 2), BP_SUCCESS);
  // A count of one, then the mode code, which is also 1.
  EXPECT_EQ(modes[0], 1);
  EXPECT_EQ(modes[1], 1);
}

TEST_F(PortsTest, LanguageListsAndLongNames) {
  TEST_PortsImage img = Catalogue();
  img.languages.push_back({9, std::string(60, 'n'), {"x"}});
  ASSERT_EQ(Open(img), BP_SUCCESS);
  // The extra element and the -7 fill reveal a write past the last name.
  std::vector<SINT> list(1 + 3 * BP_LANGUAGE_ELEMENTS + 1, -7);
  EXPECT_EQ(bp_GetSupportedLanguage(&t, list.data(), 3), BP_SUCCESS);
  EXPECT_EQ(list[0], 3);
  std::vector<std::pair<SINT, std::string>> got;
  size_t at = 1;
  // Entries are packed with varying length: a code, the name with one character per SINT, then a
  // zero. They have to be walked, not indexed.
  for (SINT k = 0; k < list[0]; k++) {
    const SINT code = list[at++];
    std::string name;
    while (list[at] != 0) name += static_cast<char>(list[at++]);
    at++;
    got.emplace_back(code, name);
  }
  // The 60-letter name is cut to 31 characters.
  EXPECT_EQ(got, (std::vector<std::pair<SINT, std::string>>{{1, "English"}, {3, "Deutsch"}, {9, std::string(31, 'n')}}));
  EXPECT_EQ(list[at], -7);
  EXPECT_EQ(bp_GetSupportedLanguage(&t, list.data(), 2), BP_MORE);
  // With room for two of three languages the count tells how many were delivered, and BP_MORE says
  // that others exist.
  EXPECT_EQ(list[0], 2);
  EXPECT_EQ(bp_SetLanguage(&t, 4), BP_NO_LANGUAGE);
}

TEST_F(PortsTest, ServiceDataRecordsAndOffsets) {
  TEST_PortsImage img = Catalogue();
  TEST_PortsRecord a;
  a.kind = 7;
  a.data = {1, 2, 3, 4, 5};
  TEST_PortsRecord b;
  b.kind = 8;
  b.data = std::vector<U8>(4000, 0xAB);
  b.refItem = 1;
  b.refRecord = 1;
  img.tables.push_back({13, 1, {a, b}});
  // Item 1 uses record 2 of its table; item 3 is listed without data.
  img.sites.push_back(Site(0x220, 10.0, 10.0, "Gauge", {{1, 2}, {3, 0}}));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  // The filter set on opening admits ports, and this site is a tide station, so it has to be
  // widened first.
  bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
  UINT32 offset = 99;
  EXPECT_EQ(bp_CheckPortDataService(&t, 1, 2, &offset), BP_SUCCESS);  // not listed
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(bp_CheckPortDataService(&t, 1, 3, &offset), BP_NO_DATA);  // listed with offset 0
  ASSERT_EQ(bp_CheckPortDataService(&t, 1, 1, &offset), BP_SUCCESS);
  // Header 12 plus one 6-byte record: 12 + 6 * 1 = 18.
  EXPECT_EQ(offset, 18u);
  UINT32 kind = 0, length = 0, ref = 0;
  SINT refType = 0;
  EXPECT_EQ(bp_GetPortServiceDataInfo(&t, 1, offset, &kind, &length, &refType, &ref), BP_SUCCESS);
  EXPECT_EQ(kind, 8u);
  EXPECT_EQ(length, 4000u);
  EXPECT_EQ(refType, 13);
  // The reference names item 1, record 1: table type 13 and record offset 12.
  EXPECT_EQ(ref, 12u);
  // One byte before the first record, the end of the two records (24), and a value that would wrap
  // if a length were added.
  for (UINT32 bad : {11u, 12u + 6u * 2u, 0xFFFFFFF0u}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(bp_GetPortServiceDataInfo(&t, 1, bad, &kind, &length, &refType, &ref), BP_ERR_OFFSET);
  }
  // A block longer than the buffer: never more than it holds.
  struct {
    UC_BUFFER buf;
    U8 guard[64];
  } out;
  std::memset(&out, 0x5A, sizeof out);
  SINT got = 0;
  EXPECT_EQ(bp_GetPortServiceData(&t, 1, offset, &got, &out.buf, 4000), BP_SUCCESS);
  // The returned length is that of the full block, not of the part that fitted; the buffer's Count
  // gives the copied bytes.
  EXPECT_EQ(got, 4000);
  EXPECT_EQ(out.buf.Count, BP_UC_BUFFER_BYTES);
  EXPECT_EQ(out.buf.Buff[BP_UC_BUFFER_BYTES - 1], 0xAB);
  for (U8 g : out.guard) EXPECT_EQ(g, 0x5A);
  SINT from = 3;
  EXPECT_EQ(bp_GetPortServiceDataOffset(&t, 1, 12, &from, &out.buf, 10), BP_SUCCESS);
  // The start position moves on by the bytes delivered, 3 + 2 = 5, so a caller can continue from
  // it. Asking for ten yields only the two that remain.
  EXPECT_EQ(from, 5);
  EXPECT_EQ(out.buf.Count, 2);
  EXPECT_EQ(out.buf.Buff[0], 4);
  SINT item = 0;
  EXPECT_EQ(bp_GetItemId(&t, 13, &item), BP_SUCCESS);
  EXPECT_EQ(item, 1);
  EXPECT_EQ(bp_GetItemId(&t, 14, &item), BP_TYPE_NOT_LISTED);
  UINT32 address = 0;
  EXPECT_EQ(bp_GetServiceTableAddr(&t, 1, &address), BP_SUCCESS);
  EXPECT_EQ(address, t.TideStationDataTab.BeginOfTabAddr);
  EXPECT_EQ(bp_GetServiceTableAddr(&t, 2, &address), BP_ERR_NOT_FOUND);
}

TEST_F(PortsTest, CommonData) {
  TEST_PortsImage img = Catalogue();
  img.common = {{5, {1, 2, 3}}, {6, {9, 8, 7, 6}}};
  img.itemToTable.push_back({12, 0});
  ASSERT_EQ(Open(img), BP_SUCCESS);
  UC_BUFFER out{};
  EXPECT_EQ(bp_GetCommonData(&t, 6, &out, 100), BP_SUCCESS);
  EXPECT_EQ(out.Count, 4);
  EXPECT_EQ(out.Buff[3], 6);
  // Start 1 and length 2 select the bytes 8 and 7.
  EXPECT_EQ(bp_GetnCommonData(&t, 6, 1, 2, &out), BP_SUCCESS);
  EXPECT_EQ(out.Count, 2);
  EXPECT_EQ(out.Buff[0], 8);
  EXPECT_EQ(bp_GetCommonData(&t, 7, &out, 100), BP_ERR_NOT_FOUND);
}

// The service data tables as the writer lays them out, against bytes written out by hand.
TEST(PortsLayout, ServiceDataTablesByHand) {
  TEST_PortsImage img = PortsTest::Catalogue();
  TEST_PortsRecord a, b, f1, f2, x, o;
  a.kind = 7;
  a.data = {1, 2};
  b.kind = 8;
  b.data = {3};
  b.refItem = 1;
  b.refRecord = 1;
  f1.fileName = "AB";
  f2.fileName = "C";
  x.groups = {{215, {{1, 0x11223344u}}}};
  o.section = {0xAA, 0xBB};
  img.tables = {{13, 1, {a, b}}, {16, 2, {f1, f2}}, {15, 3, {x}}, {256, 4, {o}}};
  img.fields = {{256, {2, 1, 7, 0, 0}}};
  img.common = {{5, {9, 8}}};
  TEST_PortsLayout layout;
  const std::vector<U8> image = TEST_PortsBuild(img, &layout);
  // A table's first four bytes hold its whole length, header included, so they are enough to cut
  // it out of the image.
  const auto slice = [&](U32 at) {
    const U32 length = TEST_PortsGet32(image, at);
    return std::vector<U8>(image.begin() + at, image.begin() + at + length);
  };
  // Length 12 + 2 * 6 + 10 + 9 = 43. Each block is a 2-byte reference type, a 4-byte reference
  // offset, a 2-byte length and the data, so the second block starts at 24 + 10 = 34.
  const std::vector<U8> tide = {43, 0, 0, 0, 13, 0, 0, 0, 6, 0, 2, 0,     // header
                                7, 0, 24, 0, 0, 0, 8, 0, 34, 0, 0, 0,     // records: kind, block
                                0, 0, 0, 0, 0, 0, 2, 0, 1, 2,             // no reference, 2 bytes
                                13, 0, 12, 0, 0, 0, 1, 0, 3};             // record 1 of table 13
  EXPECT_EQ(slice(layout.dataTableAt[1]), tide);
  // Each record is only the offset of a terminated name: 12 + 2 * 4 = 20 for "AB", then 23 for
  // "C".
  const std::vector<U8> files = {25, 0, 0, 0, 16, 0, 0, 0, 4, 0, 2, 0, 20, 0, 0, 0, 23, 0, 0, 0, 'A', 'B', 0, 'C', 0};
  EXPECT_EQ(slice(layout.dataTableAt[2]), files);
  const std::vector<U8> extended = {32, 0, 0, 0, 15, 0, 0, 0, 4, 0, 1, 0, 16, 0, 0, 0,  // one section at 16
                                    1, 0, 0, 0, 215, 0, 1, 0, 0x44, 0x33, 0x22, 0x11,  // one entity
                                    0, 0, 0, 0};                                      // the last section's end
  EXPECT_EQ(slice(layout.dataTableAt[3]), extended);
  // Type 256 has 8-byte records giving the start and end of a section, here 20 and 22; the end is
  // exclusive.
  const std::vector<U8> other = {22, 0, 0, 0, 0, 1, 0, 0, 8, 0, 1, 0, 20, 0, 0, 0, 22, 0, 0, 0, 0xAA, 0xBB};
  EXPECT_EQ(slice(layout.dataTableAt[4]), other);
  const std::vector<U8> fields = {29, 0, 0, 0, 17, 0, 0, 0, 4, 0, 1, 0,  // count 1 at byte 10
                                  0, 1, 0, 0,                            // item code 256
                                  24, 0, 0, 0, 29, 0, 0, 0,              // its pair at 12 + 4n
                                  2, 1, 7, 0, 0};
  EXPECT_EQ(slice(layout.tableAt[17]), fields);
  const std::vector<U8> common = {22, 0, 0, 0, 12, 0, 0, 0, 8, 0, 1, 0, 5, 0, 2, 0, 20, 0, 0, 0, 9, 8};
  EXPECT_EQ(slice(layout.tableAt[12]), common);
  // Pairs of table type and item code, in the order the tables were described.
  const std::vector<U8> map = {28, 0, 0, 0, 11, 0, 0, 0, 4, 0, 4, 0, 13, 0, 1, 0, 16, 0, 2, 0, 15, 0, 3, 0, 0, 1, 4, 0};
  EXPECT_EQ(slice(layout.tableAt[11]), map);
}

}  // namespace
