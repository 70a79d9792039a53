// Aerial-photo charts.
#include "engine/ch2/ap_photo.h"

#include <cmath>
#include <cstring>

#include "engine/ch2/ch2_internal.h"
#include "engine/ch2/ch2_search.h"

namespace {

// Collects top-down photos from an aerial chart's photo list into a caller's array, at most
// AP_PHOTOS per call. Start checks the chart and places the cursor, then ViewWalk or AllWalk goes
// record by record and hands each photo record to ReadPhoto, which fills a slot if the tests pass.
// The caller's section context carries the resume address and running count from one call to the
// next, so it must come back unchanged when restart is 0. Reads beyond a record raise CH2_DAMAGE,
// which the walks turn into an error code.
constexpr UINT16 kHeaderRecord = 16;
constexpr UINT16 kListRecord = 4;
constexpr UINT16 kPhotoRecord = 17;
constexpr UINT16 kGroupRecord = 19;
// Sums what ReadPhoto takes before the item count: 4 skipped, 16 of box, 4 skipped, 8 of
// resolution, 4 skipped, 8 of zoom levels and 8 skipped.
constexpr U32 kPhotoFixed = 52;   // the map header part of a photo record
constexpr U32 kPhotoItem = 16;
// Four box coordinates and the skip address.
constexpr U32 kGroupFields = 4 * 4 + 4;
static_assert(kGroupFields == 20);

// The conditions a photo must meet to take a slot; level is read only when zoom is set.
struct Tests {
  const AP_VIEW_CORNERS* view;   // null: no view test
  bool zoom;
  SINT level;
  bool file;
};

// Reads the photo record at the cursor (its data) into the next slot when it passes the tests.
void ReadPhoto(SINT chartId, RECORDCONTEXT2* r, const Tests& t, AP_SECTIONCONTEXT* section,
               AP_TOPDOWN_INFO_PHOTOS* photos) {
  // Demands the whole fixed part at once, so a short record counts as damage even if the view test
  // would end the read early.
  CH2_vNeed(r, kPhotoFixed);
  CH2_vSkipIn(r, 4);
  // Declarators in one declaration are evaluated left to right, which keeps the reads in file
  // order; function arguments would give no such guarantee.
  const S32 left = CH2_slLongIn(r), bottom = CH2_slLongIn(r), right = CH2_slLongIn(r), top = CH2_slLongIn(r);
  if (t.view) {
    const AP_VIEW_CORNERS& v = *t.view;
    const SINT a = ap_CheckBoundingBoxesInMeters(v.sLowerLeft.ilongitude, v.sLowerLeft.ilatitude, v.sUpperRight.ilongitude,
                                                 v.sUpperRight.ilatitude, left, bottom, right, top);
    // Asked both ways round, so the answer does not depend on which box is passed first.
    const bool meets = a != 0 || ap_CheckBoundingBoxesInMeters(left, bottom, right, top, v.sLowerLeft.ilongitude,
                                                               v.sLowerLeft.ilatitude, v.sUpperRight.ilongitude,
                                                               v.sUpperRight.ilatitude) != 0;
    // Leaving in mid-record is allowed because both walks call ap_NextRecord afterwards.
    if (!meets) return;
  }
  CH2_vSkipIn(r, 4);
  const UINT32 resX = CH2_ulLongIn(r), resY = CH2_ulLongIn(r);
  CH2_vSkipIn(r, 4);
  const S32 upper = CH2_slLongIn(r), lower = CH2_slLongIn(r);
  CH2_vSkipIn(r, 8);
  // The upper level is stored before the lower one, and both ends count: with levels 5 to 8, level
  // 8 passes and 9 does not.
  if (t.zoom && !(lower <= t.level && t.level <= upper)) return;
  // The name lies behind a variable number of items, so they must be stepped over first; 3 items
  // take 48 bytes.
  const UCHAR items = CH2_ucByteIn(r);
  CH2_vSkipIn(r, U64{items} * kPhotoItem);
  const UCHAR length = CH2_ucByteIn(r);
  CH2_vNeed(r, length);
  // The length is one byte, so the longest name, 255 characters, still leaves room for the
  // terminator.
  char name[256];
  for (UCHAR i = 0; i < length; ++i) name[i] = static_cast<char>(CH2_ucByteIn(r));
  name[length] = 0;
  if (t.file && !CH2_bCheckFile(chartId, name)) return;
  // Both walks return once the tenth slot is filled; this bound protects the array from a caller
  // that goes on.
  if (photos->iNoOfPhotos >= AP_PHOTOS) return;
  AP_TOPDOWN_INFO& p = photos->sAp_TopDown_Info[photos->iNoOfPhotos];
  std::memcpy(p.ucFilePath, name, static_cast<size_t>(length) + 1);
  p.sAreaCovered.sLowerLeft = {left, bottom};
  p.sAreaCovered.sUpperRight = {right, top};
  p.usXResolution = resX;
  p.usYResolution = resY;
  // Levels are signed in the file: -2 is stored here as 4294967294, so convert back before
  // comparing.
  p.usLowerRange = static_cast<UINT32>(lower);
  p.usUpperRange = static_cast<UINT32>(upper);
  // This count covers one call, while usNextEntryIndex runs on across calls until a restart.
  ++photos->iNoOfPhotos;
  ++section->usNextEntryIndex;
}

// The start of every walk: the header, the list record behind it, the list or the resume point.
ERRORCODE Start(SINT chartId, SINT restart, AP_SECTIONCONTEXT* section, AP_TOPDOWN_INFO_PHOTOS* photos,
                RECORDCONTEXT2* r) {
  // Cleared before any check, so a failing call leaves no photos from an earlier one.
  photos->iNoOfPhotos = 0;
  const ERRORCODE presence = ap_ChartPresence(chartId);
  if (presence != ENG_SUCCESS) return presence;
  ap_SetRecordContext(r, chartId, 0);
  if (ap_FindRecord(r, kHeaderRecord) == 0) return AP_NO_HEADER;
  if (ap_GetNextRecordTypeAndLength(r) != kListRecord) return AP_ERR_STRUCTURE;
  const UINT32 list = CH2_ulLongIn(r);
  if (restart) {
    ap_SetRecordPointer(r, list);
    section->usNextEntryIndex = 0;
  } else {
    // Used as it stands, so it must come from an earlier walk over the same chart.
    ap_SetRecordPointer(r, section->usNextEntryAddress);
  }
  return ENG_SUCCESS;
}

// Needs a non-null view, since group boxes are tested against it without a check.
ERRORCODE ViewWalk(SINT chartId, SINT restart, const Tests& t, AP_SECTIONCONTEXT* section,
                   AP_TOPDOWN_INFO_PHOTOS* photos) {
  RECORDCONTEXT2 r{};
  try {
    ERRORCODE e = Start(chartId, restart, section, photos, &r);
    if (e != ENG_SUCCESS) return e;
    for (;;) {
      // Taken before the type is read, so a call resumed after the end meets the type-0 record
      // again.
      const UINT32 at = r.sChartContext.Address;
      const UINT16 type = ap_GetRecordTypeAndLength(&r);
      if (type == 0) {
        section->usNextEntryAddress = at;
        // Tests the running count: a last call that adds nothing after AP_MORE still succeeds,
        // with zero photos.
        return section->usNextEntryIndex > 0 ? ENG_SUCCESS : AP_NONE;
      }
      if (type == kGroupRecord) {
        CH2_vNeed(&r, kGroupFields);
        const S32 l = CH2_slLongIn(&r), b = CH2_slLongIn(&r), rt = CH2_slLongIn(&r), tp = CH2_slLongIn(&r);
        const UINT32 skip = CH2_ulLongIn(&r);
        // A skip must lie behind the group, so that every walk moves forward.
        if (skip < r.ulNextRecordAddress) throw CH2_DAMAGE{};
        const AP_VIEW_CORNERS& v = *t.view;
        const SINT c = ap_CheckBoundingBoxesInMeters(v.sLowerLeft.ilongitude, v.sLowerLeft.ilatitude,
                                                     v.sUpperRight.ilongitude, v.sUpperRight.ilatitude, l, b, rt, tp);
        // A group box that misses the view sends the walk to its skip address; otherwise it
        // continues with the record right behind the box.
        ap_SetRecordPointer(&r, c != 0 ? r.ulNextRecordAddress : skip);
        continue;
      }
      if (type != kPhotoRecord) return AP_ERR_STRUCTURE;
      ReadPhoto(chartId, &r, t, section, photos);
      ap_NextRecord(&r);
      // Checked after moving on, so the resume address lies behind the tenth photo and it is not
      // delivered twice.
      if (photos->iNoOfPhotos >= AP_PHOTOS) {
        section->usNextEntryAddress = r.sChartContext.Address;
        return AP_MORE;
      }
    }
  } catch (const CH2_DAMAGE&) {
    return CH2_ERR_DAMAGED;
  }
}

// Unlike ViewWalk, steps over records of other types, group boxes included, and so visits the
// photos inside each group.
ERRORCODE AllWalk(SINT chartId, SINT limit, SINT restart, bool file, AP_SECTIONCONTEXT* section,
                  AP_TOPDOWN_INFO_PHOTOS* photos) {
  RECORDCONTEXT2 r{};
  const Tests t{nullptr, false, 0, file};
  try {
    ERRORCODE e = Start(chartId, restart, section, photos, &r);
    if (e != ENG_SUCCESS) return e;
    for (;;) {
      const UINT32 at = r.sChartContext.Address;
      // The limit counts across calls: with 15, the first call can give 10 photos and AP_MORE, the
      // next 5 and ENG_SUCCESS.
      if (section->usNextEntryIndex >= limit) {
        section->usNextEntryAddress = at;
        return ENG_SUCCESS;
      }
      const UINT16 type = ap_GetRecordTypeAndLength(&r);
      if (type == 0) {
        section->usNextEntryAddress = at;
        return section->usNextEntryIndex > 0 ? ENG_SUCCESS : AP_NONE;
      }
      if (type == kPhotoRecord) ReadPhoto(chartId, &r, t, section, photos);
      ap_NextRecord(&r);
      if (photos->iNoOfPhotos >= AP_PHOTOS) {
        section->usNextEntryAddress = r.sChartContext.Address;
        return AP_MORE;
      }
    }
  } catch (const CH2_DAMAGE&) {
    return CH2_ERR_DAMAGED;
  }
}

}  // namespace

// These forward unchanged to the chart record cursor, so a change there also changes the photo
// walks.
void ap_SetRecordContext(RECORDCONTEXT2* c, SINT chartId, UINT32 address) { SetRecordContext(c, chartId, address); }
void ap_SetRecordPointer(RECORDCONTEXT2* c, UINT32 address) { SetRecordPointer(c, address); }
void ap_SetRecordReadingType(RECORDCONTEXT2* c, SINT type) { SetRecordReadingType(c, type); }
void ap_MoveRecordPointer(RECORDCONTEXT2* c, UINT32 n) { MoveRecordPointer(c, n); }
void ap_NextRecord(RECORDCONTEXT2* c) { NextRecord(c); }
UINT16 ap_GetRecordTypeAndLength(RECORDCONTEXT2* c) { return GetRecordTypeAndLength(c); }
UINT16 ap_GetNextRecordTypeAndLength(RECORDCONTEXT2* c) { return GetNextRecordTypeAndLength(c); }
UINT16 ap_FindRecord(RECORDCONTEXT2* c, UINT16 type) { return FindRecord(c, type); }
BOOL ap_IsEndOfRecord(const RECORDCONTEXT2* c) { return IsEndOfRecord(c); }
BOOL ap_IsRecordDeleted(const RECORDCONTEXT2* c) { return IsRecordDeleted(c); }
SINT ap_CheckBoundingBoxesInMeters(S32 l1, S32 b1, S32 r1, S32 t1, S32 l2, S32 b2, S32 r2, S32 t2) {
  return ch2_CheckBoundingBoxesInMeters(l1, b1, r1, t1, l2, b2, r2, t2);
}

ERRORCODE ap_ChartPresence(SINT chartId) {
  CHARTCONTEXT2 c{chartId, 4, 0};
  return CH2_ulReadLong(&c) == CH2_AERIAL_MARK ? ENG_SUCCESS : AP_NOT_AERIAL;
}

ERRORCODE ap_ChartInfo(SINT chartId, AP_CHARTINFO* info) {
  const ERRORCODE presence = ap_ChartPresence(chartId);
  if (presence != ENG_SUCCESS) return presence;
  RECORDCONTEXT2 r{};
  ap_SetRecordContext(&r, chartId, 0);
  if (ap_FindRecord(&r, kHeaderRecord) == 0) return AP_NO_HEADER;
  // The reads below take 124 bytes, the 4 skipped ones included, so this length covers them all.
  if (r.ulNextRecordAddress - r.sChartContext.Address < AP_HEADER_LENGTH) return AP_ERR_HEADER_SHORT;
  // Also terminates both names, as the loops fill only 8 of their 9 characters.
  std::memset(info, 0, sizeof *info);
  CH2_vSkipIn(&r, 4);
  auto words = [&](UINT16* w, int n) {
    for (int i = 0; i < n; ++i) w[i] = CH2_usWordIn(&r);
  };
  auto longs = [&](UINT32* l, int n) {
    for (int i = 0; i < n; ++i) l[i] = CH2_ulLongIn(&r);
  };
  // Read field by field because the struct has padding that the file layout lacks.
  info->ucField1 = CH2_ucByteIn(&r);
  info->usField2 = CH2_usWordIn(&r);
  info->ulField3 = CH2_ulLongIn(&r);
  words(info->ausField4, 7);
  for (int i = 0; i < 8; ++i) info->acName1[i] = static_cast<char>(CH2_ucByteIn(&r));
  for (int i = 0; i < 8; ++i) info->acName2[i] = static_cast<char>(CH2_ucByteIn(&r));
  longs(info->aulField5, 4);
  words(info->ausField6, 11);
  info->ucField7 = CH2_ucByteIn(&r);
  info->usField8 = CH2_usWordIn(&r);
  info->usField9 = CH2_usWordIn(&r);
  info->ucField10 = CH2_ucByteIn(&r);
  info->ucField11 = CH2_ucByteIn(&r);
  info->usField12 = CH2_usWordIn(&r);
  longs(info->aulField13, 7);
  info->usField14 = CH2_usWordIn(&r);
  info->ulField15 = CH2_ulLongIn(&r);
  info->usField16 = CH2_usWordIn(&r);
  return ENG_SUCCESS;
}

SINT ap_ZoomLevelOfRange(FLOAT range) {
  // Written as a negation so that NaN is caught too.
  if (!(range > 0)) return -1000;
  // Range 1 gives 3 and range 8 gives 6; the added half moves the steps between powers of two, so
  // 1.41 gives 3 and 1.42 gives 4.
  const double level = std::floor(3.5 + std::log2(range));
  // Clamped before the cast, because converting an infinite value to an integer is undefined.
  return level > 1000 ? 1000 : level < -1000 ? -1000 : static_cast<SINT>(level);
}

// The level is worked out anew on each call, so a continued walk needs the same range and view to
// stay consistent.
ERRORCODE ap_GetBestTopdownPhotosInfoInView(SINT chartId, SINT restart, FLOAT range, const AP_VIEW_CORNERS* view,
                                            AP_SECTIONCONTEXT* section, AP_TOPDOWN_INFO_PHOTOS* photos) {
  return ViewWalk(chartId, restart, Tests{view, true, ap_ZoomLevelOfRange(range), false}, section, photos);
}

ERRORCODE ap_GetBestTopdownPhotosInfoInViewInDevice(SINT chartId, SINT restart, FLOAT range,
                                                    const AP_VIEW_CORNERS* view, AP_SECTIONCONTEXT* section,
                                                    AP_TOPDOWN_INFO_PHOTOS* photos) {
  return ViewWalk(chartId, restart, Tests{view, true, ap_ZoomLevelOfRange(range), true}, section, photos);
}

ERRORCODE ap_GetTopdownPhotosInfoInView(SINT chartId, SINT restart, const AP_VIEW_CORNERS* view,
                                        AP_SECTIONCONTEXT* section, AP_TOPDOWN_INFO_PHOTOS* photos) {
  return ViewWalk(chartId, restart, Tests{view, false, 0, false}, section, photos);
}

ERRORCODE ap_GetTopdownPhotosInfoInViewInDevice(SINT chartId, SINT restart, const AP_VIEW_CORNERS* view,
                                                AP_SECTIONCONTEXT* section, AP_TOPDOWN_INFO_PHOTOS* photos) {
  return ViewWalk(chartId, restart, Tests{view, false, 0, true}, section, photos);
}

ERRORCODE ap_GetAllTopDownHandles(SINT chartId, SINT limit, SINT restart, AP_SECTIONCONTEXT* section,
                                  AP_TOPDOWN_INFO_PHOTOS* photos) {
  return AllWalk(chartId, limit, restart, false, section, photos);
}

// The limit counts only photos that pass the file check.
ERRORCODE ap_GetTopDownHandlesInDevice(SINT chartId, SINT limit, SINT restart, AP_SECTIONCONTEXT* section,
                                       AP_TOPDOWN_INFO_PHOTOS* photos) {
  return AllWalk(chartId, limit, restart, true, section, photos);
}
