// chartdump [--map M] [--no-vectors] [--language CODE] CARD: loads the map directory of a chart
// file and walks every map (or map M) with ch2_GetLayer and ch2_GetFeature (flags 0); line and
// area chains are read with ch2_GetVector in grid units (chart view origin 0, scaling 0); each
// feature's attributes with ch2_GetAttribute; the texts of every language with
// ch2_GetResourceText (texts of attributes in the language CODE, by default the first). One
// line per item:
//
//   file SIZE mark 0xHHHHHHHH
//   language L CODE unicode U records N
//   text L ID "TEXT"                       (16-bit texts as UTF-8)
//   map M code C type T left X bottom Y right X top Y res NX NY maxscale S layers N depths D1 D2 D3 D4
//   layer M CODE type T unit U limits LOWER UPPER depthno K
//   feature M CODE K record R class C zoom ZMIN ZMAX group G [point X Y] [value V]
//   vector M CODE K PART hidden H X,Y X,Y ...
//   attr M CODE K ACODE ACRONYM type T VALUE [unit U]
//        VALUE: 1 N "TEXT" (the enumeration text); 2 N,N,... "TEXT","TEXT",...; 3, 5, 6 an
//        integer; 4 %g; 7 "TEXT"; 8 ID "TEXT" (the resource text); 9 levels N; the unknown
//        and not-available values print unknown and n/a
//
// chartdump --find point|line|area LAT LON [--map M] [--max D] [--valflag V] CARD runs
// ch2_FindPoint, ch2_FindLine or ch2_FindArea at the position (degrees) over all layers without
// a view filter, one screen pixel per grid unit (zoom 14, screen origin 0), with fMaxDistance D
// (default 0, no limit) and usVALFLAG V (default 2, all points), on map M or the first map whose
// extent holds the position; one line per result in the order handed out, then the result:
//
//   found class C record R distance D uniqid U      (U "-" without attribute 191)
//   end 0xHHHHHHHH
//
// chartdump --describe point|line|area LAT LON [--map M] [--max D] [--lang N] [--units m|ft|fm]
// CARD runs the same search as a chart-information query: xp_Init (language N, default 0; the
// chart's texts; depth unit 1, 2, 3 for m, ft, fm), the object list emptied, every found feature
// loaded (points of classes 136 and 201 and areas of class 82 left out), then per description:
//
//   descr I class C master M slaves S light L fog F top T valid V entries N
//   text I 0xHHHHHHHH "SENTENCE"          (the sentence's result; Latin-1 printed as UTF-8)
//   count N
//   end 0xHHHHHHHH                        (the last search result)
//
// chartdump --symbols [--range R] [--int] [--oldeyes] [--night] [--units m|ft|fm] [--map M] CARD answers the symbol
// of every feature of every point layer through plr_ProcessPointLayer (object information off,
// an identity transform, the map view's range R, default 1; US unless --int; day unless
// --night), with the layer walk of the plain dump; slot and index 255 mean no symbol:
//
//   symbol M CODE K class C slot S index N pivot PX PY label "TEXT"
//   end 0xHHHHHHHH
//
// The navaid and light group buffers are emptied at the start of each layer, as the layer pass
// keeps them. The soundings of layer 140 answer their conversion instead, from the layer's
// chart unit into the display unit of --units m|ft|fm (default m); T is "-" when no tenth is
// shown, D 1 for a drying height:
//
//   sounding M K value V whole W tenth T drying D
//
// On an aerial-photo file (mark 0x1103EF70) it walks the photos instead, ten per call: all
// photos (ap_GetAllTopDownHandles, limit 65,535), or with --view WEST SOUTH EAST NORTH those
// meeting the view (ap_GetTopdownPhotosInfoInView; with --range NM those at the range's zoom
// level, ap_GetBestTopdownPhotosInfoInView); --files DIR takes the InDevice variants, a photo's
// file counting as present when DIR/NAME exists. Restart 1, then 0 while 0x1004000D:
//
//   file SIZE mark 0x1103EF70
//   photo N "NAME" left X bottom Y right X top Y levels LOWER UPPER
//   batch B photos N result 0xHHHHHHHH
//   end 0xHHHHHHHH
//
// The file is served from memory through the reader's read seam. An engine error ends with
// its "end" line and "chartdump: CARD: error 0x..." on standard error, a read past the end of
// the file with "chartdump: CARD: read escaped at offset N"; both exit 1. Bad arguments: 2.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/latin1_text.h"
#include "engine/xp/xp.h"
#include "engine/ch2/ap_photo.h"
#include "engine/ch2/ch2_attribute.h"
#include "engine/ch2/ch2_directory.h"
#include "engine/ch2/ch2_feature.h"
#include "engine/ch2/ch2_mapview.h"
#include "engine/ch2/ch2_record.h"
#include "engine/ch2/ch2_search.h"
#include "engine/ch2/ch2_text.h"
#include "engine/ch2/ch2_vector.h"
#include "engine/pl/pl_navaid.h"
#include "engine/pl/pl_point.h"
#include "support/chart_memory.h"

namespace {

constexpr SINT kMaxMaps = 256;

struct EngineError {
  ERRORCODE code;
};

ERRORCODE Check(ERRORCODE e) {
  if (ENG_bIsError(e)) throw EngineError{e};
  return e;
}

// The resource texts of the chart, with the language chosen for attribute texts; null when
// the chart has no language directory.
std::unique_ptr<RESOURCECONTEXT2> s_psTexts;

// Stored text bytes to UTF-8: 16-bit characters little-endian, 8-bit characters as Latin-1.
std::string Utf8(const UCHAR* b, UINT16 n, bool wide) {
  std::string out;
  for (UINT16 i = 0; i < n; ++i) {
    const U32 c = wide ? static_cast<U32>(b[2 * i] | b[2 * i + 1] << 8) : b[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The text of an id in the selected language, "" when there is none.
std::string Text(UINT16 id) {
  if (!s_psTexts) return "";
  static UCHAR buffer[65536];
  UINT16 length = 65535;
  if (ch2_GetResourceText(id, s_psTexts.get(), buffer, &length) != ENG_SUCCESS) return "";
  const auto& l = s_psTexts->sLanguageDirectory.sLanglist[s_psTexts->usCurrentlySelectedLanguage];
  return Utf8(buffer, length, l.ucUnicodeIndicator == 1);
}

std::string Quote(const char* s) { return std::string("\"") + (s ? s : "") + "\""; }

std::string AttributeValue(const ATTRIBUTEINFO2& a, ERRORCODE e) {
  if (e == CH2_VALUE_UNKNOWN) return "unknown";
  if (e == CH2_VALUE_NOT_AVAILABLE) return "n/a";
  const ATTRIBUTEVALUE2& v = a.uAttributeValue;
  char number[64];
  switch (a.ucAttributeType) {
    case CH2_ATTR_ENUM:
      return std::to_string(v.UnSignedChar) + " " + Quote(ch2_GetAttributeEnumText(a.usAttributeCode, v.UnSignedChar));
    case CH2_ATTR_LIST: {
      std::string n, t;
      for (UINT32 i = 0; i < v.String.ulCount; ++i) {
        n += (i ? "," : "") + std::to_string(v.String.aucBytes[i]);
        t += (i ? "," : "") + Quote(ch2_GetAttributeEnumText(a.usAttributeCode, v.String.aucBytes[i]));
      }
      return n + " " + t;
    }
    case CH2_ATTR_WORD:
    case CH2_ATTR_UNSIGNED: return std::to_string(v.UnSignedInteger);
    case CH2_ATTR_SIGNED: return std::to_string(v.SignedInteger);
    case CH2_ATTR_FLOAT:
      snprintf(number, sizeof number, "%g", v.Float);
      return number;
    case CH2_ATTR_STRING: return Quote(reinterpret_cast<const char*>(v.String.aucBytes));
    case CH2_ATTR_TEXT_ID: return std::to_string(v.UnSignedInteger) + " " + Quote(Text(static_cast<UINT16>(v.UnSignedInteger)).c_str());
    case CH2_ATTR_DISPLAY: return "levels " + std::to_string(v.DisplayControl.ulCount);
    default: return "?";
  }
}

void Attributes(MAPCONTEXT2* map, FEATURECONTEXT2* feature, SINT m, UCHAR code, SINT k) {
  if (feature->usLengthOfAttributeData == 0) return;
  ATTRIBUTEINFO2 a{};
  for (SINT restart = 1;; restart = 0) {
    const ERRORCODE e = Check(ch2_GetAttribute(map, feature, &a, restart));
    if (e == CH2_NO_MORE_ATTRIBUTES || e == CH2_NO_ATTRIBUTES) return;
    std::string unit;
    if (a.ucUnitOfMeasure) unit = " unit " + std::to_string(a.ucUnitOfMeasure);
    printf("attr %d %u %d %u %s type %u %s%s\n", m, code, k, a.usAttributeCode,
           ch2_GetAttributeTextDescription(a.usAttributeCode), a.ucAttributeType, AttributeValue(a, e).c_str(),
           unit.c_str());
  }
}

// The languages and every text of each, walked record by record and read by id.
void Languages(const std::string& choice) {
  auto res = std::make_unique<RESOURCECONTEXT2>();
  SINT count = 0;
  const ERRORCODE e = ch2_LoadLanguageDirectory(0, res.get(), &count);
  if (e == CH2_ERR_NO_LANGUAGE_DIRECTORY || e == CH2_NO_CHART) return;
  Check(e);
  for (SINT l = 0; l < count; ++l) {
    const LANGUAGEDIRECTORYITEM2& item = res->sLanguageDirectory.sLanglist[l];
    res->usCurrentlySelectedLanguage = static_cast<UINT16>(l);
    Check(ch2_LoadTextResourceTable(res.get()));
    printf("language %d %c%c unicode %u records %d\n", l, item.cLanguage[0], item.cLanguage[1], item.ucUnicodeIndicator,
           res->sTextResourceTable.iNumOfEntries);
    s_psTexts = std::move(res);
    RECORDCONTEXT2 r{};
    SetRecordContext(&r, 0, item.ulAddressOfTheResourceTable);
    for (UINT16 type = GetRecordTypeAndLength(&r); type != 0; type = GetNextRecordTypeAndLength(&r)) {
      if (type != 48) continue;
      if (r.ulNextRecordAddress - r.sChartContext.Address < 4) throw EngineError{CH2_ERR_DAMAGED};
      MoveRecordPointer(&r, 4);
      while (r.ulNextRecordAddress - r.sChartContext.Address >= 4) {
        const UINT16 id = CH2_usReadWord(&r.sChartContext);
        const UINT16 length = CH2_usReadWord(&r.sChartContext);
        if (r.ulNextRecordAddress - r.sChartContext.Address < length) throw EngineError{CH2_ERR_DAMAGED};
        MoveRecordPointer(&r, length);
        printf("text %d %u \"%s\"\n", l, id, Text(id).c_str());
      }
    }
    res = std::move(s_psTexts);
  }
  // The language of attribute texts.
  res->usCurrentlySelectedLanguage = 0;
  if (!choice.empty()) {
    const UCHAR code[2] = {static_cast<UCHAR>(choice[0]), static_cast<UCHAR>(choice[1])};
    if (choice.size() != 2 || ch2_SetLanguage(code, res.get()) != ENG_SUCCESS) throw EngineError{CH2_NO_LANGUAGE};
  }
  Check(ch2_LoadTextResourceTable(res.get()));
  s_psTexts = std::move(res);
}

bool IsPoint(UINT16 type) { return type == 40 || type == 41 || type == 42 || type == 44 || type == 45; }
bool IsChained(UINT16 type) { return type == 24 || type == 25 || type == 26 || type == 32 || type == 33 || type == 34; }

void Vectors(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* feature, SINT m, SINT k) {
  VECTORCONTEXT2 v{};
  MAPDATA2 buffer{};
  std::string points;
  bool skipFirst = false, started = false;
  BOOL hidden = FALSE;
  SINT part = 0;
  for (;;) {
    const ERRORCODE e = Check(ch2_GetVector(map, layer, feature, &v, &buffer));
    if (!started && buffer.iCount > 0) {
      hidden = v.bIsHiddenLine;
      started = true;
    }
    for (SINT i = skipFirst ? 2 : 0; i + 1 < buffer.iCount; i += 2)
      points += " " + std::to_string(buffer.iBuf[i]) + "," + std::to_string(buffer.iBuf[i + 1]);
    skipFirst = e == CH2_BUFFER_FULL;
    if (e == CH2_BUFFER_FULL || e == CH2_CHAIN_CONTINUES) continue;
    if (started) {
      printf("vector %d %d %d %d hidden %d%s\n", m, layer->sLayerInformation.ucLayerCode, k, part, hidden ? 1 : 0,
             points.c_str());
      ++part;
    }
    points.clear();
    started = false;
    if (layer->usCurrentState != LAYERSTATE_BUFFER_RETURNED2) return;
  }
}

ERRORCODE WalkMap(const MAPHEADER2& header, SINT m, bool vectors) {
  auto map = std::make_unique<MAPCONTEXT2>();
  ch2_ClearMapHeader(map.get());
  ch2_ClearMapZoom(map.get());
  ch2_ClearMapView(map.get());
  ch2_ClearChartView(map.get());
  ch2_SetAllLayersOn(map.get());
  ch2_SetMapHeader(map.get(), &header);
  // The whole world as the metre view, so that every group of a layer list is entered.
  map->sMapView.sLeftBottomInMM = {-CH2_MAX_X, -CH2_MAX_Y};
  map->sMapView.sRightTopInMM = {CH2_MAX_X, CH2_MAX_Y};
  Check(ch2_CountLayers(map.get()));
  printf("map %d code %u type %d left %d bottom %d right %d top %d res %d %d maxscale %d layers %u depths %d %d %d %d\n",
         m, header.usMapCode, header.usMapType, header.slLeftInMercatorMeters, header.slBottomInMercatorMeters,
         header.slRightInMercatorMeters, header.slTopInMercatorMeters, header.slResolutionX >> 14,
         header.slResolutionY >> 14, header.iMaxScale, map->usNumberOfLayers, map->slDepthValuesList[0],
         map->slDepthValuesList[1], map->slDepthValuesList[2], map->slDepthValuesList[3]);
  auto layer = std::make_unique<LAYERCONTEXT2>();
  FEATURECONTEXT2 feature{};
  ERRORCODE e;
  for (SINT restart = 1; (e = Check(ch2_GetLayer(map.get(), layer.get(), restart))) == ENG_SUCCESS; restart = 0) {
    const MAPLAYER2& info = layer->sLayerInformation;
    printf("layer %d %u type %u unit %u limits %d %d depthno %u\n", m, info.ucLayerCode,
           ch2_GetLayerTypeFromLayerCode(info.ucLayerCode), layer->ucUnitOfMeasure, info.slLimitLower,
           info.slLimitUpper, layer->iCurrentDepthLayerNumber);
    SINT k = 0;
    while (Check(ch2_GetFeature(map.get(), layer.get(), &feature, 0)) == ENG_SUCCESS) {
      const FEATUREINFO2& f = feature.sFeatureRecordInfo;
      std::string extra;
      if (IsPoint(feature.usRecordTypeOfFeature))
        extra = " point " + std::to_string(f.lLongitudeCoordinates) + " " + std::to_string(f.lLatitudeCoordinates);
      if (feature.usRecordTypeOfFeature == 44 || feature.usRecordTypeOfFeature == 45) {
        char value[32];
        snprintf(value, sizeof value, " value %g", f.fValue);
        extra += value;
      }
      printf("feature %d %u %d record %u class %u zoom %d %d group %d%s\n", m, info.ucLayerCode, k,
             feature.usRecordTypeOfFeature, f.ucS57Type, f.cMinZoomLevel, f.cMaxZoomLevel, f.bGroupFlag ? 1 : 0,
             extra.c_str());
      Attributes(map.get(), &feature, m, info.ucLayerCode, k);
      if (vectors && IsChained(feature.usRecordTypeOfFeature)) Vectors(map.get(), layer.get(), &feature, m, k);
      ++k;
    }
  }
  return e;
}

struct FindRequest {
  std::string kind;   // point, line or area; empty: no search
  double lat = 0, lon = 0, max = 0;
  long valflag = 2;
  bool describe = false;   // the found features through the object list, then their sentences
  long language = 0;
  U32 depthUnit = 1;
  RESOURCECONTEXT2* resources = nullptr;
};

// The descriptions of the object list and their sentences.
void Describe(const XP_OBJSLIST_CONTEXT& list) {
  const XP_OBJSLIST_INFO& info = list.sObjsInfo;
  for (S32 i = 0; i < info.iMaxLines && i < XP_MAX_DESCRIPTIONS; ++i) {
    const XP_OBJ_DESCR& d = info.sObjDescr[i];
    const XP_MASTER_RELATION_INFO& r = d.sMasterRelationInfo;
    printf("descr %d class %u master %u slaves %u light %u fog %u top %u valid %u entries %d\n", i,
           d.iMaxLines > 0 ? d.uiObjCode[0] : 0u, r.isMaster, r.ucNoofSlaves, r.isLightPresent, r.isFogSignalPresent,
           r.isTopMarkPresent, info.sPointLayerData[i].isValidGroup, d.iMaxLines);
    char text[XP_TEXT_SIZE] = {};
    BOOL abbreviation = TRUE;
    const ERRORCODE e = xp_GetNaturalLanguageString(&d, text, &abbreviation);
    text[XP_TEXT_SIZE - 1] = 0;
    printf("text %d 0x%08X \"%s\"\n", i, e, LATIN1_sToUtf8(text).c_str());
  }
  printf("count %d\n", info.iMaxLines);
}

// Runs one search on map m (or the first map holding the position); returns its last result.
ERRORCODE Find(const FindRequest& q, const std::vector<MAPHEADER2>& headers, SINT count, long onlyMap) {
  const POSITION p{q.lat, q.lon};
  POINT at{};
  Check(nv_DegrToMeter(&p, &at));
  SINT m = static_cast<SINT>(onlyMap);
  if (m < 0) {
    for (SINT i = 0; i < count && m < 0; ++i)
      if (ch2_CheckPointAgainstRectInMeter(at.x, at.y, headers[i].slLeftInMercatorMeters, headers[i].slBottomInMercatorMeters,
                                           headers[i].slRightInMercatorMeters, headers[i].slTopInMercatorMeters) == 0)
        m = i;
    if (m < 0) return CH2_NO_MORE_FEATURES;
  }
  auto map = std::make_unique<MAPCONTEXT2>();
  ch2_ClearMapZoom(map.get());
  ch2_ClearMapView(map.get());
  ch2_ClearChartView(map.get());
  ch2_SetAllLayersOn(map.get());
  ch2_SetMapHeader(map.get(), &headers[m]);
  map->sMapZoom.iScaling = CH2_MAX_OVZ;
  map->sMapView.sPointScreenOrg = {0, 0};
  map->sChartView.iScaling = 0;
  map->sChartView.ulViewOrigX = map->sChartView.ulViewOrigY = 0;
  auto search = std::make_unique<SEARCHCONTEXT2>();
  search->sCriteria.lLongitudeCoordinates = at.x;
  search->sCriteria.lLatitudeCoordinates = at.y;
  search->sCriteria.fMaxDistance = q.max;
  search->sCriteria.usVALFLAG = static_cast<UINT16>(q.valflag);
  ERRORCODE e;
  FEATURECONTEXT2 f{};
  std::unique_ptr<XP_OBJSLIST_CONTEXT> list;
  if (q.describe) {
    list = std::make_unique<XP_OBJSLIST_CONTEXT>();
    xp_Init(static_cast<S32>(q.language), q.resources, nullptr, nullptr, q.depthUnit);
    xp_reset_objectinfo_list(list.get());
  }
  for (SINT restart = 1;; restart = 0) {
    if (q.kind == "point")
      e = ch2_FindPoint(map.get(), 0, &f, search.get(), restart, 0, 1);
    else if (q.kind == "line")
      e = ch2_FindLine(map.get(), 0, &f, search.get(), restart, 0, 1, 0);
    else
      e = ch2_FindArea(map.get(), 0, &f, search.get(), restart, 0, 1, 0);
    Check(e);
    if (e != ENG_SUCCESS) {
      if (list) Describe(*list);
      return e;
    }
    if (list) {
      // Soundings and annotations among the points and the coverage among the areas are left
      // out, as the chart-information window leaves them out.
      const UCHAR code = f.sFeatureRecordInfo.ucS57Type;
      if ((q.kind == "point" && (code == 136 || code == 201)) || (q.kind == "area" && code == 82)) continue;
      list->sFeatureCtx = f;
      xp_load_object_info(map.get(), list.get(), q.kind == "point" ? 1 : q.kind == "line" ? 2 : 3);
      continue;
    }
    ATTRIBUTEINFO2 a{};
    const std::string id = ch2_GetSpecificAttribute(map.get(), &f, &a, 191) == ENG_SUCCESS
                               ? std::to_string(a.uAttributeValue.UnSignedInteger)
                               : "-";
    const SINT i = search->iNearestIdx - 1;
    printf("found class %u record %u distance %g uniqid %s\n", f.sFeatureRecordInfo.ucS57Type, f.usRecordTypeOfFeature,
           i >= 0 && i < CH2_NEAREST ? search->fDistanceTable[i] : 0.0, id.c_str());
  }
}

struct PhotoRequest {
  bool view = false;
  double west = 0, south = 0, east = 0, north = 0, range = 0;
  std::string files;   // empty: no file test
};

std::string s_photoFolder;

BOOL FileInFolder(SINT, const char* name) {
  struct stat st;
  return stat((s_photoFolder + "/" + name).c_str(), &st) == 0 ? TRUE : FALSE;
}

// The photo walks of an aerial-photo file; returns the last result.
ERRORCODE Photos(const PhotoRequest& q) {
  AP_VIEW_CORNERS view{};
  if (q.view) {
    const POSITION lb{q.south, q.west}, rt{q.north, q.east};
    POINT a{}, b{};
    Check(nv_DegrToMeter(&lb, &a));
    Check(nv_DegrToMeter(&rt, &b));
    view = {{a.x, a.y}, {b.x, b.y}};
  }
  auto photos = std::make_unique<AP_TOPDOWN_INFO_PHOTOS>();
  AP_SECTIONCONTEXT section{};
  const bool files = !q.files.empty();
  ERRORCODE e = 0;
  SINT n = 0;
  for (SINT batch = 0;; ++batch) {
    const SINT restart = batch == 0 ? 1 : 0;
    if (!q.view)
      e = files ? ap_GetTopDownHandlesInDevice(0, 65535, restart, &section, photos.get())
                : ap_GetAllTopDownHandles(0, 65535, restart, &section, photos.get());
    else if (q.range > 0)
      e = files ? ap_GetBestTopdownPhotosInfoInViewInDevice(0, restart, q.range, &view, &section, photos.get())
                : ap_GetBestTopdownPhotosInfoInView(0, restart, q.range, &view, &section, photos.get());
    else
      e = files ? ap_GetTopdownPhotosInfoInViewInDevice(0, restart, &view, &section, photos.get())
                : ap_GetTopdownPhotosInfoInView(0, restart, &view, &section, photos.get());
    for (SINT i = 0; i < photos->iNoOfPhotos && i < AP_PHOTOS; ++i) {
      const AP_TOPDOWN_INFO& p = photos->sAp_TopDown_Info[i];
      printf("photo %d \"%s\" left %d bottom %d right %d top %d levels %d %d\n", n++,
             reinterpret_cast<const char*>(p.ucFilePath), p.sAreaCovered.sLowerLeft.ilongitude,
             p.sAreaCovered.sLowerLeft.ilatitude, p.sAreaCovered.sUpperRight.ilongitude,
             p.sAreaCovered.sUpperRight.ilatitude, static_cast<S32>(p.usLowerRange), static_cast<S32>(p.usUpperRange));
    }
    printf("batch %d photos %u result 0x%08X\n", batch, photos->iNoOfPhotos, e);
    if (e != AP_MORE) break;
  }
  Check(e);
  return e;
}

struct SymbolRequest {
  bool on = false;
  double range = 1.0;
  bool international = false, oldEyes = false, night = false;
  SINT displayUnit = 0;   // 0 metres, 1 feet, 2 fathoms
  bool units = false;
};

// The symbols of the point layers of one map.
ERRORCODE Symbols(const MAPHEADER2& header, SINT m, const SymbolRequest& q, void* resources) {
  auto map = std::make_unique<MAPCONTEXT2>();
  ch2_ClearMapHeader(map.get());
  ch2_ClearMapZoom(map.get());
  ch2_ClearMapView(map.get());
  ch2_ClearChartView(map.get());
  ch2_SetAllLayersOn(map.get());
  ch2_SetMapHeader(map.get(), &header);
  map->sMapView.sLeftBottomInMM = {-CH2_MAX_X, -CH2_MAX_Y};
  map->sMapView.sRightTopInMM = {CH2_MAX_X, CH2_MAX_Y};
  map->sMapView.fRange = q.range;
  Check(ch2_CountLayers(map.get()));
  GP_ROTCONTEXT rot;
  gr_ResetRotationContext(&rot);
  POINT origin{0, 0};
  PLTK_WINDOWINFO info;
  pltr_InitWL(&info, nullptr, &rot, &origin, &origin);
  PLT_CONSTDBASE settings{};
  settings.DepthUnit = PL_METERS;
  settings.ucDepthContour = 255;
  settings.pRotateInfo = &rot;
  settings.LightSectorsOn = PL_TOGGLE_ON;
  settings.OldEyesOn = q.oldEyes ? PL_TOGGLE_ON : PL_TOGGLE_OFF;
  settings.PresentationType = q.international ? PL_TOGGLE_INT : PL_TOGGLE_US;
  settings.PortogueseSeabedAreaOn = PL_TOGGLE_ON;
  settings.DispMode = q.night ? PL_DISPMODE_NIGHT : PL_DISPMODE_DAY;
  settings.ChartDetail = PL_DETAILED;
  auto navaids = std::make_unique<NAVAID_GROUPDATA>();
  auto lights = std::make_unique<LIGHT_GROUPDATA>();
  auto out = std::make_unique<POINT_SYMBOL_DATA>();
  LAYERCONTEXT2 layer{};
  ERRORCODE e = ENG_SUCCESS;
  for (SINT restart = 1;; restart = 0) {
    e = Check(ch2_GetLayer(map.get(), &layer, restart));
    if (e != ENG_SUCCESS) return e;
    const UCHAR code = layer.sLayerInformation.ucLayerCode;
    if (ch2_GetLayerTypeFromLayerCode(code) != 0) continue;
    pl_ClearNavaidGroupData(navaids.get());
    pl_ClearLightGroupData(lights.get());
    const SINT chartUnit = layer.ucUnitOfMeasure == 3 ? 1 : layer.ucUnitOfMeasure == 4 ? 2 : 0;
    const SINT category = static_cast<SINT>(layer.sLayerInformation.ulAddressOfSpatialDataRecordOrCategoryOfAnnotation);
    FEATURECONTEXT2 f{};
    for (SINT k = 0;; ++k) {
      if (Check(ch2_GetFeature(map.get(), &layer, &f, 0)) != ENG_SUCCESS) break;
      if (code == 140) {
        SINT whole = 0, tenths = 0;
        UCHAR flags = 0;
        ConvertSpotSoundings(f.sFeatureRecordInfo.fValue, chartUnit, q.displayUnit, &whole, &tenths, &flags);
        const std::string tenth = (flags & 1) ? std::string("-") : std::to_string(tenths);
        printf("sounding %d %d value %g whole %d tenth %s drying %d\n", m, k, f.sFeatureRecordInfo.fValue, whole,
               tenth.c_str(), (flags & 2) ? 1 : 0);
        continue;
      }
      Check(plr_ProcessPointLayer(&info, &settings, map.get(), resources, &f, code, FALSE, out.get(), navaids.get(),
                                  lights.get(), category));
      printf("symbol %d %u %d class %u slot %u index %u pivot %d %d label \"%s\"\n", m, code, k,
             f.sFeatureRecordInfo.ucS57Type, out->sBitmap.type, out->sBitmap.ndx, out->sPivotPos.px, out->sPivotPos.py,
             reinterpret_cast<const char*>(out->ucText));
    }
  }
}

int Usage() {
  fprintf(stderr, "usage: chartdump [--map M] [--no-vectors] [--language CODE] CARD\n"
                  "       chartdump --find point|line|area LAT LON [--map M] [--max D] [--valflag V] CARD\n"
                  "       chartdump --describe point|line|area LAT LON [--map M] [--max D] [--lang N] [--units m|ft|fm] CARD\n"
                  "       chartdump --symbols [--range R] [--int] [--oldeyes] [--night] [--units m|ft|fm] [--map M] CARD\n"
                  "       chartdump [--view WEST SOUTH EAST NORTH [--range NM]] [--files DIR] PHOTO-CARD\n");
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  long onlyMap = -1;
  bool vectors = true;
  std::string card, language;
  FindRequest find;
  PhotoRequest photo;
  SymbolRequest symbols;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--symbols") {
      symbols.on = true;
    } else if (a == "--int") {
      symbols.international = true;
    } else if (a == "--oldeyes") {
      symbols.oldEyes = true;
    } else if (a == "--night") {
      symbols.night = true;
    } else if (a == "--units" && i + 1 < argc) {
      const std::string u = argv[++i];
      if (u != "m" && u != "ft" && u != "fm") return Usage();
      symbols.displayUnit = u == "ft" ? 1 : u == "fm" ? 2 : 0;
      symbols.units = true;
    } else if (a == "--no-vectors") {
      vectors = false;
    } else if ((a == "--find" || a == "--describe") && i + 3 < argc) {
      find.describe = a == "--describe";
      find.kind = argv[++i];
      if (find.kind != "point" && find.kind != "line" && find.kind != "area") return Usage();
      char* end1 = nullptr;
      char* end2 = nullptr;
      find.lat = std::strtod(argv[++i], &end1);
      find.lon = std::strtod(argv[++i], &end2);
      if (*end1 != '\0' || *end2 != '\0') return Usage();
    } else if (a == "--view" && i + 4 < argc) {
      photo.view = true;
      double* v[4] = {&photo.west, &photo.south, &photo.east, &photo.north};
      for (double* p : v) {
        char* end = nullptr;
        *p = std::strtod(argv[++i], &end);
        if (*end != '\0') return Usage();
      }
    } else if (a == "--range" && i + 1 < argc) {
      char* end = nullptr;
      photo.range = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(photo.range > 0)) return Usage();
      symbols.range = photo.range;
    } else if (a == "--files" && i + 1 < argc) {
      photo.files = argv[++i];
    } else if (a == "--max" && i + 1 < argc) {
      char* end = nullptr;
      find.max = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(find.max >= 0)) return Usage();
    } else if (a == "--valflag" && i + 1 < argc) {
      char* end = nullptr;
      find.valflag = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || find.valflag < 0 || find.valflag > 65535) return Usage();
    } else if (a == "--lang" && i + 1 < argc) {
      char* end = nullptr;
      find.language = std::strtol(argv[++i], &end, 10);
      if (*end != '\0') return Usage();
    } else if (a == "--language" && i + 1 < argc) {
      language = argv[++i];
    } else if (a == "--map" && i + 1 < argc) {
      char* end = nullptr;
      onlyMap = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || onlyMap < 0) return Usage();
    } else if (!a.empty() && a[0] != '-' && card.empty()) {
      card = a;
    } else {
      return Usage();
    }
  }
  if (card.empty()) return Usage();
  if ((symbols.international || symbols.oldEyes || symbols.night || (symbols.units && !find.describe)) && !symbols.on)
    return Usage();
  find.depthUnit = static_cast<U32>(symbols.displayUnit + 1);
  if (symbols.on && (!find.kind.empty() || photo.view || !photo.files.empty())) return Usage();
  std::ifstream in(card, std::ios::binary);
  if (!in) {
    fprintf(stderr, "chartdump: %s: cannot read\n", card.c_str());
    return 1;
  }
  std::vector<U8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t size = bytes.size();
  TEST_CHART_vInstall();
  TEST_CHART_vSetChart(0, std::move(bytes));
  try {
    CHARTCONTEXT2 c{0, 4, 0};
    const UINT32 mark = size >= 8 ? CH2_ulReadLong(&c) : 0;
    if (mark == CH2_AERIAL_MARK && find.kind.empty() && !symbols.on) {
      printf("file %zu mark 0x%08X\n", size, mark);
      if (!photo.files.empty()) {
        // The memory hooks answer the file test from the folder.
        s_photoFolder = photo.files;
        TEST_CHART_vSetFileRule([](const char* name) { return FileInFolder(0, name); });
      }
      Photos(photo);
      return 0;
    }
    c.Address = 4;
    if (find.kind.empty() && !symbols.on) printf("file %zu mark 0x%08X\n", size, CH2_ulReadLong(&c));
    if (find.kind.empty() && !symbols.on) Languages(language);
    std::vector<MAPHEADER2> headers(kMaxMaps);
    MAPDIRECTORY2 dir{0, kMaxMaps, headers.data()};
    ch2_ClearMapDirectory(&dir);
    const CHARTCONFIG2 config{0, FALSE, 0};
    SINT count = 0;
    ERRORCODE e = Check(ch2_LoadMapDirectory(&config, &dir, &count));
    if (onlyMap >= count) {
      fprintf(stderr, "chartdump: %s: no map %ld\n", card.c_str(), onlyMap);
      return 2;
    }
    if (symbols.on) {
      // The chart's texts for the labels, when it has any.
      auto texts = std::make_unique<RESOURCECONTEXT2>();
      SINT languages = 0;
      void* resources = nullptr;
      if (ch2_LoadLanguageDirectory(0, texts.get(), &languages) == ENG_SUCCESS && languages > 0 &&
          ch2_LoadTextResourceTable(texts.get()) == ENG_SUCCESS)
        resources = texts.get();
      for (SINT m = 0; m < count; ++m)
        if (onlyMap < 0 || onlyMap == m) e = Symbols(headers[m], m, symbols, resources);
    } else if (!find.kind.empty()) {
      // The chart's texts for the names, when it has any.
      auto texts = std::make_unique<RESOURCECONTEXT2>();
      SINT languages = 0;
      if (find.describe && ch2_LoadLanguageDirectory(0, texts.get(), &languages) == ENG_SUCCESS && languages > 0 &&
          ch2_LoadTextResourceTable(texts.get()) == ENG_SUCCESS)
        find.resources = texts.get();
      e = Find(find, headers, count, onlyMap);
    }
    else
      for (SINT m = 0; m < count; ++m)
        if (onlyMap < 0 || onlyMap == m) e = WalkMap(headers[m], m, vectors);
    printf("end 0x%08X\n", e);
  } catch (const EngineError& e) {
    printf("end 0x%08X\n", e.code);
    fflush(stdout);
    fprintf(stderr, "chartdump: %s: error 0x%X\n", card.c_str(), e.code);
    return 1;
  } catch (const CH2_READ_ESCAPE& e) {
    fflush(stdout);
    fprintf(stderr, "chartdump: %s: read escaped at offset %u\n", card.c_str(), e.ulAddress);
    return 1;
  }
  return 0;
}
