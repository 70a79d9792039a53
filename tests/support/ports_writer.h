// Writes ports-and-services images from their byte layout (the layout is described in
// src/engine/ports/bp.h): the directory, languages with their token tables, graphic modes with
// their icon data, the group and item catalogue, the sites with their position and name indexes
// (sorted as the readers expect), the item-to-table map, common data, and the service data tables
// (generic data records, external file names, extended entity lists, other-data sections with
// their field descriptions). Used by the tests, tools/portgen and the fuzz seeds; the layout is
// pinned against bytes written out by hand in tests/engine/ports.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/types.h"

struct TEST_PortsLanguage {
  U16 code = 1;
  std::string name;
  std::vector<std::string> tokens;  // token t is tokens[t - 1]
};

struct TEST_PortsMode {
  U16 mode = 1;
  std::vector<std::pair<U16, std::vector<U8>>> icons;  // icon id, data
};

struct TEST_PortsCatalogue {
  U16 icon = 0, token = 0, parent = 0;
};

// A service of a site: the item and the 1-based record of the item's service table (0: none).
struct TEST_PortsService {
  U16 item = 0;
  U32 record = 0;
};

struct TEST_PortsSite {
  U16 flag = 0;        // class bits and range exponent
  S32 x = 0, y = 0;    // Mercator metres
  S16 dx = 0, dy = 0;  // icon offsets
  std::string name;
  U32 mainCode = 0;    // 0: no main port
  std::vector<TEST_PortsService> services;
};

// One record of a service data table, by the table's kind.
struct TEST_PortsRecord {
  // Generic (types 13, 14 and others below 256 but 15, 16): kind word and data block.
  U16 kind = 0;
  std::vector<U8> data;
  U16 refItem = 0;     // reference: a record of another item's table (0: none)
  U32 refRecord = 0;
  // External file names (16): the name.
  std::string fileName;
  // Extended data (15): the groups {code, entities {file index, unique id}}.
  std::vector<std::pair<U16, std::vector<std::pair<U16, U32>>>> groups;
  // Other data (256 and up): the section's bytes.
  std::vector<U8> section;
};

// A table of service data: its type, the item whose services point into it, its records.
struct TEST_PortsDataTable {
  U16 type = 13;
  U16 item = 0;
  std::vector<TEST_PortsRecord> records;
};

// The field descriptions of one other-data table type: descriptor bytes as they lie on the card.
struct TEST_PortsFields {
  U32 type = 256;
  std::vector<U8> descriptors;
};

struct TEST_PortsImage {
  std::vector<TEST_PortsLanguage> languages;
  std::vector<TEST_PortsMode> modes;
  std::vector<TEST_PortsCatalogue> groups, items;
  std::vector<TEST_PortsSite> sites;
  std::vector<std::pair<U16, U16>> itemToTable;  // extra entries {type, item} beyond the tables'
  std::vector<std::pair<U16, std::vector<U8>>> common;
  std::vector<TEST_PortsDataTable> tables;
  std::vector<TEST_PortsFields> fields;
  bool bp2 = false;          // the separate-file form: prefix with the mark before the directory
};

// Where the writer put things (offsets from the image start).
struct TEST_PortsLayout {
  U32 directory = 0;                  // D (the image start)
  U32 entries = 0;                    // the directory header (D + prefix)
  std::map<U32, U32> tableAt;         // first table of each type
  std::vector<U32> tokenTables;       // per language
  std::map<U16, U32> dataTableAt;     // service data table by item
};

// The image bytes; its directory at byte 0, every offset relative to it.
std::vector<U8> TEST_PortsBuild(const TEST_PortsImage& image, TEST_PortsLayout* layout = nullptr);

// The name index order: ASCII letters folded to lower case, bytes compared as signed 8-bit.
bool TEST_PortsNameBefore(const std::string& a, const std::string& b);

// Little-endian helpers for tests that patch images.
void TEST_PortsPut16(std::vector<U8>& b, size_t at, U32 v);
void TEST_PortsPut32(std::vector<U8>& b, size_t at, U32 v);
U32 TEST_PortsGet16(const std::vector<U8>& b, size_t at);
U32 TEST_PortsGet32(const std::vector<U8>& b, size_t at);

// A chart file holding the image (start record with the presence mark, the blue-pages record
// naming the image's address, the image); *imageAt receives that address.
std::vector<U8> TEST_PortsChart(const std::vector<U8>& image, U32* imageAt = nullptr);
