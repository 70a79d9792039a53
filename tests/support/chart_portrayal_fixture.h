// Small chart maps for the portrayal tests, written record by record with the chart writer:
// one map of 1000 x 1000 grid units over Mercator 0..100000 m, layers with their limits and
// unit, and features with attributes given by code (stored in the class's list order, the
// layer's presence masks the union of its features'). A map context over it where one grid
// unit is one chart-view pixel (view origin 0).
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/ch2/ch2_feature.h"
#include "engine/gr/gr_context.h"
#include "engine/pl/pl_frame.h"

struct TEST_PlFeature {
  TEST_PlFeature(U8 type_ = 32, U8 cls_ = 0, U8 zoom_ = 0x0F, std::map<int, std::vector<U8>> attributes_ = {},
                 std::vector<std::vector<std::pair<S32, S32>>> rings_ = {}, std::vector<bool> hidden_ = {}, S32 x_ = 0,
                 S32 y_ = 0)
      : type(type_), cls(cls_), zoom(zoom_), attributes(std::move(attributes_)), rings(std::move(rings_)),
        hidden(std::move(hidden_)), x(x_), y(y_) {}
  U8 type = 32;              // 24 line, 32 area, 40 point
  U8 cls = 0;
  U8 zoom = 0x0F;            // min and max zoom level nibbles
  std::map<int, std::vector<U8>> attributes;   // by attribute code: the stored bytes
  std::vector<std::vector<std::pair<S32, S32>>> rings;   // grid units
  std::vector<bool> hidden;  // per ring: the reference's hidden bit
  S32 x = 0, y = 0;          // points: metres
  bool damagedReferences = false;   // a reference count that runs past the record
  bool grouped = false;      // points: the group flag (the structure's group continues)
  int valueWord = -1;        // points: a sounding's stored value word (type 44), -1 none
};

struct TEST_PlLayer {
  TEST_PlLayer(U8 code_ = 0, U8 unit_ = 0, S32 lower_ = 0, S32 upper_ = 0)
      : code(code_), unit(unit_), lower(lower_), upper(upper_) {}
  U8 code = 0;
  U8 unit = 0;               // 0 metres, 1 feet, 2 fathoms (depth-carrying codes)
  S32 lower = 0, upper = 0;  // tenths of the unit
  std::vector<TEST_PlFeature> features;
};

// Serves the map as chart 0 (the memory hooks must be installed) and answers its header.
MAPHEADER2 TEST_PL_WriteMap(const std::vector<TEST_PlLayer>& layers);
// The bytes of such a file; with a map directory (a type-4 record and the map header record)
// when asked, so that the map directory loader finds the map. header receives the map header as
// a map context holds it.
std::vector<U8> TEST_PL_MapBytes(const std::vector<TEST_PlLayer>& layers, bool directory, MAPHEADER2* header);
// A map context on the header: screen scaling 14 (a grid unit per pixel), chart view origin 0,
// the given bitmap size, zoom level and range; every layer on and counted.
std::unique_ptr<MAPCONTEXT2> TEST_PL_Map(const MAPHEADER2& header, SINT width, SINT height, SINT zoomLevel = 3,
                                         FLOAT range = 1.0);

// Attribute value bytes by storage kind.
inline std::vector<U8> TEST_PL_Enum(U8 v) { return {v}; }
inline std::vector<U8> TEST_PL_List(std::vector<U8> v) {
  v.insert(v.begin(), static_cast<U8>(v.size()));
  return v;
}
// A value of storage letter M (signed 32 bits, little-endian) already multiplied by its scale.
inline std::vector<U8> TEST_PL_Long(S32 v) {
  const U32 u = static_cast<U32>(v);
  return {U8(u), U8(u >> 8), U8(u >> 16), U8(u >> 24)};
}
// A closed square ring of grid units.
std::vector<std::pair<S32, S32>> TEST_PL_Square(S32 x0, S32 y0, S32 x1, S32 y1);

// The portrayal tests' common start: a palette of distinct entries (0x1000 + index) in palette,
// the symbol and pattern tables installed (FALSE when they are not), an unrotated context and
// settings in metres without a contour, US presentation, day, detailed, creek beds on and
// seabed nature off.
bool TEST_PL_bDefaultSetup(U16 (&palette)[256], GP_ROTCONTEXT* pRot, PLT_CONSTDBASE* pSettings);
