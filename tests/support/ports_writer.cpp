// Writes ports-and-services images from their byte layout.
#include "support/ports_writer.h"

#include <algorithm>
#include <numeric>

#include "support/chart_writer.h"

namespace {

typedef std::vector<U8> Bytes;

// The low n bytes of v go out lowest byte first and higher bits are dropped: 0x1234 with n = 2
// gives 34 12. A value too large for its field is therefore cut without notice.
void Put(Bytes& b, U64 v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<U8>(v >> (8 * i)));
}

// A table under construction: header, records, then its heap.
struct Table {
  U16 type;
  U16 recordSize;
  // Set apart from the records, so it has to be kept equal to records.size() / recordSize; the
  // item-to-table map fills it in only after its entries are written.
  U16 count;
  Bytes records;
  Bytes heap;
  // Offset (from the table start) where the heap begins.
  U32 HeapAt() const { return 12 + static_cast<U32>(records.size()); }
  // The size in the first field covers the 12 header bytes too: two 6-byte records and a 5-byte
  // heap give 12 + 12 + 5 = 29. The placing of the tables in TEST_PortsBuild adds up the same
  // three parts and must stay in step.
  Bytes Finish() const {
    Bytes b;
    Put(b, 12 + records.size() + heap.size(), 4);
    Put(b, type, 2);
    Put(b, 0, 2);
    Put(b, recordSize, 2);
    Put(b, count, 2);
    b.insert(b.end(), records.begin(), records.end());
    b.insert(b.end(), heap.begin(), heap.end());
    return b;
  }
};

// Appends a text with its terminator to the heap; its offset from the table start.
U32 Text(Table& t, const std::string& s) {
  // HeapAt depends on the present length of the records, so they must have their final size before
  // the first text is added. Records added later would push the heap back and leave this offset
  // short.
  const U32 at = t.HeapAt() + static_cast<U32>(t.heap.size());
  t.heap.insert(t.heap.end(), s.begin(), s.end());
  t.heap.push_back(0);
  return at;
}

// Folds only A to Z, whatever the locale; bytes from 0x80 up pass unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsOther(U16 type) { return type >= 256; }

// The sizes must match the entries TEST_PortsBuild composes: 4 is a lone heap offset, 8 a start
// and an end offset, 6 a kind word and an offset.
U16 RecordSizeOf(U16 type) {
  if (type == 15 || type == 16) return 4;
  if (IsOther(type)) return 8;
  return 6;
}

}  // namespace

// Since bytes compare as signed, 0xE4 counts as -28 and sorts before 'a' (97). When one name is
// the start of the other, the shorter comes first; equal names give false, as the sort's
// comparison requires.
bool TEST_PortsNameBefore(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const signed char x = static_cast<signed char>(Lower(a[i]));
    const signed char y = static_cast<signed char>(Lower(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// Overwrites bytes already there and does not check the position: at + 1 must lie inside the
// image.
void TEST_PortsPut16(std::vector<U8>& b, size_t at, U32 v) {
  b[at] = static_cast<U8>(v);
  b[at + 1] = static_cast<U8>(v >> 8);
}
void TEST_PortsPut32(std::vector<U8>& b, size_t at, U32 v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<U8>(v >> (8 * i));
}
U32 TEST_PortsGet16(const std::vector<U8>& b, size_t at) { return U32{b[at]} | U32{b[at + 1]} << 8; }
U32 TEST_PortsGet32(const std::vector<U8>& b, size_t at) {
  return U32{b[at]} | U32{b[at + 1]} << 8 | U32{b[at + 2]} << 16 | U32{b[at + 3]} << 24;
}

// Tables are first built on their own, with offsets counted from their own start. Once all sizes
// are known, the directory is laid out and the links from languages to token tables and from modes
// to icon data are patched in, as these count from the image start. Patching changes no size, so
// the computed starts stay valid.
std::vector<U8> TEST_PortsBuild(const TEST_PortsImage& img, TEST_PortsLayout* layout) {
  std::vector<Table> tables;  // in directory order
  // Languages (2) and their token tables (3); at least one token table.
  Table lang{2, 8, static_cast<U16>(img.languages.size()), {}, {}};
  Table modes{4, 6, static_cast<U16>(img.modes.size()), {}, {}};
  std::vector<Table> tokens;
  for (const TEST_PortsLanguage& l : img.languages) {
    Table t{3, 2, static_cast<U16>(l.tokens.size()), {}, {}};
    // Sized before any text is added, so that the offsets are final: with three tokens the heap
    // begins at 12 + 6 = 18, which is the first token's offset.
    t.records.resize(2 * l.tokens.size());
    for (size_t k = 0; k < l.tokens.size(); ++k) {
      const U32 at = Text(t, l.tokens[k]);
      // Token offsets have 16 bits, so a text has to start below 65,536 from the start of its
      // table.
      t.records[2 * k] = static_cast<U8>(at);
      t.records[2 * k + 1] = static_cast<U8>(at >> 8);
    }
    tokens.push_back(t);
  }
  if (tokens.empty()) tokens.push_back(Table{3, 2, 0, {}, {}});
  // Graphic modes (4) and their icon data (5); at least one icon data table.
  std::vector<Table> icons;
  for (const TEST_PortsMode& m : img.modes) {
    // Records of one table share a size, so the longest icon sets it and shorter ones are padded
    // with zeros. Icons of 10 and 16 bytes give records of 2 + 16 = 18, the first with six zeros
    // at its end.
    size_t most = 0;
    for (const auto& i : m.icons) most = std::max(most, i.second.size());
    Table t{5, static_cast<U16>(2 + most), static_cast<U16>(m.icons.size()), {}, {}};
    for (const auto& i : m.icons) {
      Put(t.records, i.first, 2);
      t.records.insert(t.records.end(), i.second.begin(), i.second.end());
      t.records.resize(t.records.size() + most - i.second.size(), 0);
    }
    icons.push_back(t);
  }
  if (icons.empty()) icons.push_back(Table{5, 2, 0, {}, {}});
  // Catalogue (6 groups, 7 items).
  const auto catalogue = [](U16 type, const std::vector<TEST_PortsCatalogue>& v) {
    Table t{type, 6, static_cast<U16>(v.size()), {}, {}};
    for (const TEST_PortsCatalogue& c : v) {
      Put(t.records, c.icon, 2);
      Put(t.records, c.token, 2);
      Put(t.records, c.parent, 2);
    }
    return t;
  };
  Table groups = catalogue(6, img.groups), items = catalogue(7, img.items);

  // Service data tables: record offsets first (sites and references need them).
  std::map<U16, const TEST_PortsDataTable*> byItem;
  // The pointers refer into img.tables, which stays unchanged during the build. If two tables name
  // the same item, the later one decides the record size and the reference type.
  for (const TEST_PortsDataTable& d : img.tables) byItem[d.item] = &d;
  // Record numbers start at 1, and 0 stays 0 for none. Record 3 of a type 13 table lies at 12 + 6
  // * 2 = 24, of a type 15 table at 12 + 4 * 2 = 20. An item without a table counts with 6 bytes,
  // and the number is not checked against the table's record count.
  const auto recordOffset = [&](U16 item, U32 record) -> U32 {
    if (record == 0) return 0;
    auto it = byItem.find(item);
    const U16 size = it == byItem.end() ? 6 : RecordSizeOf(it->second->type);
    return 12 + size * (record - 1);
  };
  std::vector<Table> data;
  std::vector<U16> dataItems;
  for (const TEST_PortsDataTable& d : img.tables) {
    const U16 size = RecordSizeOf(d.type);
    Table t{d.type, size, static_cast<U16>(d.records.size()), {}, {}};
    // Reserves all records now, because HeapAt must already give its final value when the first
    // heap offset is taken.
    t.records.resize(size * d.records.size(), 0);
    // Extended data sections run to the next record's offset; the last to 4 bytes before the end.
    for (size_t r = 0; r < d.records.size(); ++r) {
      const TEST_PortsRecord& rec = d.records[r];
      Bytes entry;
      // Taken before this record adds to the heap, so it marks where the record's own data begins.
      const U32 at = t.HeapAt() + static_cast<U32>(t.heap.size());
      if (d.type == 16) {
        Put(entry, Text(t, rec.fileName), 4);
      } else if (d.type == 15) {
        Put(entry, at, 4);
        // A group takes 6 bytes for its entity count and code, then 6 for each entity: two
        // entities make 18 bytes.
        for (const auto& g : rec.groups) {
          Put(t.heap, g.second.size(), 4);
          Put(t.heap, g.first, 2);
          for (const auto& e : g.second) {
            Put(t.heap, e.first, 2);
            Put(t.heap, e.second, 4);
          }
        }
      } else if (IsOther(d.type)) {
        Put(entry, at, 4);
        t.heap.insert(t.heap.end(), rec.section.begin(), rec.section.end());
        // Measured after the section is added, so it points one past its last byte; an empty
        // section has equal start and end offsets.
        Put(entry, t.HeapAt() + t.heap.size(), 4);
      } else {
        Put(entry, rec.kind, 2);
        Put(entry, at, 4);
        // Type 0 is written when there is no reference or the referenced item has no table. The
        // heap block is the type, the target's offset and the data length, 8 bytes together,
        // followed by the data.
        U16 refType = 0;
        if (rec.refItem != 0) {
          auto it = byItem.find(rec.refItem);
          refType = it == byItem.end() ? 0 : it->second->type;
        }
        Put(t.heap, refType, 2);
        Put(t.heap, recordOffset(rec.refItem, rec.refRecord), 4);
        Put(t.heap, rec.data.size(), 2);
        t.heap.insert(t.heap.end(), rec.data.begin(), rec.data.end());
      }
      std::copy(entry.begin(), entry.end(), t.records.begin() + static_cast<long>(size * r));
    }
    // The end of the last section is counted back from the table's end, so anything added to the
    // heap after these four bytes would be read as part of that section.
    if (d.type == 15) Put(t.heap, 0, 4);
    data.push_back(t);
    dataItems.push_back(d.item);
  }

  // Sites (10): headers, then records; the indexes (8, 9) point back at the headers.
  const size_t n = img.sites.size();
  Table sites{10, 12, static_cast<U16>(n), {}, {}};
  Table geo{8, 12, static_cast<U16>(n), {}, {}};
  Table names{9, 12, static_cast<U16>(n), {}, {}};
  std::vector<size_t> byX(n), byName(n);
  // Index lists are sorted instead of the sites, because a site's code is its place in img.sites
  // and must not move. The stable sort keeps sites with equal x or equal names in code order, so
  // the same input gives the same bytes.
  std::iota(byX.begin(), byX.end(), 0);
  std::iota(byName.begin(), byName.end(), 0);
  std::stable_sort(byX.begin(), byX.end(), [&](size_t a, size_t b) { return img.sites[a].x < img.sites[b].x; });
  std::stable_sort(byName.begin(), byName.end(),
                   [&](size_t a, size_t b) { return TEST_PortsNameBefore(img.sites[a].name, img.sites[b].name); });
  // Takes a code counted from 0: site code 3 is passed as 2 and its header lies at 12 + 24 = 36.
  const auto headerPos = [](size_t code0) { return static_cast<U32>(12 + 12 * code0); };
  std::vector<U32> geoAt(n), nameAt(n);
  for (size_t k = 0; k < n; ++k) {
    const TEST_PortsSite& s = img.sites[byX[k]];
    // Keeps the way back from site to index record for the site headers below. With x values 50,
    // 10, 30 the sorted order is sites 1, 2, 0, so geoAt becomes 36, 12, 24.
    geoAt[byX[k]] = static_cast<U32>(12 + 12 * k);
    Put(geo.records, static_cast<U32>(s.x), 4);
    Put(geo.records, static_cast<U32>(s.y), 4);
    Put(geo.records, headerPos(byX[k]), 4);
  }
  names.records.resize(12 * n);
  for (size_t k = 0; k < n; ++k) {
    const TEST_PortsSite& s = img.sites[byName[k]];
    nameAt[byName[k]] = static_cast<U32>(12 + 12 * k);
    Bytes r;
    Put(r, Text(names, s.name), 4);
    // mainCode counts from 1, hence the minus one; 0 is written as it is for a site without a main
    // port.
    Put(r, s.mainCode == 0 ? 0 : headerPos(s.mainCode - 1), 4);
    Put(r, headerPos(byName[k]), 4);
    std::copy(r.begin(), r.end(), names.records.begin() + static_cast<long>(12 * k));
  }
  sites.records.resize(12 * n);
  // Runs after both indexes, as each header needs the site's places in them. The heap part is 8
  // bytes and 6 for each service, so two services take 20.
  for (size_t c = 0; c < n; ++c) {
    const TEST_PortsSite& s = img.sites[c];
    Bytes h;
    Put(h, sites.HeapAt() + sites.heap.size(), 4);
    Put(h, geoAt[c], 4);
    Put(h, nameAt[c], 4);
    std::copy(h.begin(), h.end(), sites.records.begin() + static_cast<long>(12 * c));
    Put(sites.heap, s.flag, 2);
    Put(sites.heap, static_cast<U16>(s.dx), 2);
    Put(sites.heap, static_cast<U16>(s.dy), 2);
    Put(sites.heap, s.services.size(), 2);
    for (const TEST_PortsService& v : s.services) {
      Put(sites.heap, v.item, 2);
      Put(sites.heap, recordOffset(v.item, v.record), 4);
    }
  }
  sites.heap.resize(sites.heap.size() + 2, 0);  // the service lists end before the table does

  // Item-to-table (11), common data (12).
  Table map{11, 4, 0, {}, {}};
  for (size_t k = 0; k < img.tables.size(); ++k) {
    Put(map.records, img.tables[k].type, 2);
    Put(map.records, img.tables[k].item, 2);
  }
  for (const auto& e : img.itemToTable) {
    Put(map.records, e.first, 2);
    Put(map.records, e.second, 2);
  }
  // Derived from the bytes, since the entries come from two lists: one for each data table, then
  // the extra ones.
  map.count = static_cast<U16>(map.records.size() / 4);
  Table common{12, 8, static_cast<U16>(img.common.size()), {}, {}};
  common.records.resize(8 * img.common.size());
  for (size_t k = 0; k < img.common.size(); ++k) {
    Bytes r;
    Put(r, img.common[k].first, 2);
    Put(r, img.common[k].second.size(), 2);
    Put(r, common.HeapAt() + common.heap.size(), 4);
    common.heap.insert(common.heap.end(), img.common[k].second.begin(), img.common[k].second.end());
    std::copy(r.begin(), r.end(), common.records.begin() + static_cast<long>(8 * k));
  }

  // Field descriptions (17): count n, n codes, n pairs of descriptor offsets, the descriptors.
  Table fields{17, 4, static_cast<U16>(img.fields.size()), {}, {}};
  {
    const U32 f = static_cast<U32>(img.fields.size());
    // The descriptors start behind the header, the codes and the offset pairs: for two types at 12
    // + 8 + 16 = 36. Descriptors of 10 and 6 bytes then get the pairs 36, 46 and 46, 52, each end
    // being the next start.
    U32 at = 12 + 4 * f + 8 * f;
    for (const TEST_PortsFields& d : img.fields) Put(fields.records, d.type, 4);
    for (const TEST_PortsFields& d : img.fields) {
      Put(fields.records, at, 4);
      at += static_cast<U32>(d.descriptors.size());
      Put(fields.records, at, 4);
    }
    for (const TEST_PortsFields& d : img.fields) fields.heap.insert(fields.heap.end(), d.descriptors.begin(), d.descriptors.end());
  }

  // The language table: records (token table offsets patched below), then the names.
  lang.records.resize(8 * img.languages.size(), 0);
  for (size_t k = 0; k < img.languages.size(); ++k) {
    const U32 name = Text(lang, img.languages[k].name);
    // Bytes 2 to 5 of the record stay zero until the token table's place is known.
    lang.records[8 * k] = static_cast<U8>(img.languages[k].code);
    lang.records[8 * k + 1] = static_cast<U8>(img.languages[k].code >> 8);
    lang.records[8 * k + 6] = static_cast<U8>(name);
    lang.records[8 * k + 7] = static_cast<U8>(name >> 8);
  }
  modes.records.resize(6 * img.modes.size(), 0);
  for (size_t k = 0; k < img.modes.size(); ++k) {
    modes.records[6 * k] = static_cast<U8>(img.modes[k].mode);
    modes.records[6 * k + 1] = static_cast<U8>(img.modes[k].mode >> 8);
  }

  // Directory order.
  tables.push_back(lang);
  for (const Table& t : tokens) tables.push_back(t);
  const size_t modesAt = tables.size();
  tables.push_back(modes);
  for (const Table& t : icons) tables.push_back(t);
  tables.push_back(groups);
  tables.push_back(items);
  tables.push_back(geo);
  tables.push_back(names);
  tables.push_back(sites);
  tables.push_back(map);
  if (!img.common.empty()) tables.push_back(common);
  // Noted here because the optional common data table shifts the position of the data tables.
  const size_t dataAt = tables.size();
  for (const Table& t : data) tables.push_back(t);
  if (!img.fields.empty()) tables.push_back(fields);

  const U32 prefix = img.bp2 ? 8 : 0;
  const U32 count = static_cast<U32>(tables.size());
  // The first table follows the directory header and one 4-byte offset per table. The smallest
  // image has ten tables, so its first starts at 52, or at 60 with the prefix.
  U32 at = prefix + 12 + 4 * count;
  std::vector<U32> starts;
  for (const Table& t : tables) {
    starts.push_back(at);
    at += 12 + static_cast<U32>(t.records.size() + t.heap.size());
  }
  for (size_t k = 0; k < img.languages.size(); ++k) {
    const U32 v = starts[1 + k];
    for (int i = 0; i < 4; ++i) tables[0].records[8 * k + 2 + static_cast<size_t>(i)] = static_cast<U8>(v >> (8 * i));
  }
  for (size_t k = 0; k < img.modes.size(); ++k) {
    const U32 v = starts[modesAt + 1 + k];
    for (int i = 0; i < 4; ++i) tables[modesAt].records[6 * k + 2 + static_cast<size_t>(i)] = static_cast<U8>(v >> (8 * i));
  }

  Bytes out;
  if (img.bp2) {
    // The mark is 2 + 2 + 4 bytes long, which must equal the prefix of 8 already counted into
    // every start.
    Put(out, prefix, 2);
    Put(out, 0, 2);
    Put(out, 0x081273ABu, 4);
  }
  Put(out, 0, 8);
  Put(out, 0, 2);
  Put(out, count, 2);
  for (U32 s : starts) Put(out, s, 4);
  for (const Table& t : tables) {
    const Bytes b = t.Finish();
    out.insert(out.end(), b.begin(), b.end());
  }
  if (layout != nullptr) {
    *layout = TEST_PortsLayout{};
    layout->entries = prefix;
    for (size_t k = 0; k < tables.size(); ++k) {
      // emplace keeps the first entry for a type, so later tables of the same type do not replace
      // it. The same holds for items in dataTableAt.
      layout->tableAt.emplace(tables[k].type, starts[k]);
      if (tables[k].type == 3) layout->tokenTables.push_back(starts[k]);
    }
    for (size_t k = 0; k < data.size(); ++k) layout->dataTableAt.emplace(dataItems[k], starts[dataAt + k]);
  }
  return out;
}

std::vector<U8> TEST_PortsChart(const std::vector<U8>& image, U32* imageAt) {
  TEST_ChartWriter w;
  w.start();
  size_t body = 0;
  w.record(6, [](TEST_RecordBody& b) { b.u32(0); }, 0, -1, true, &body);
  w.link(0xFFFFFFFFu);
  const U32 at = static_cast<U32>(w.here());
  // The address is known only after the record and link before the image are written, so the
  // record is given a zero first and overwritten here.
  w.put32(body, at);
  w.bytes.insert(w.bytes.end(), image.begin(), image.end());
  if (imageAt != nullptr) *imageAt = at;
  return w.bytes;
}
