/*
 * Builds the starting inputs of the fuzz targets and writes them out as files. TEST_FuzzTargets
 * lists the target names, TEST_FuzzSeeds turns one name into its seeds, and TEST_iWriteFuzzSeeds
 * stores those in a folder, one file per seed. Seeds come from the builders below or from the
 * support headers. Several builders run the program's own encoders and then cut or alter the
 * result, so that inputs start close to the valid form. A new target needs its name in the list
 * and a branch in the lookup. A seed's name becomes its file name, so names must differ within a
 * target.
 */
#include "support/xp_describe_walk.h"
#include "support/fuzz_seeds.h"
#include "support/image_fuzz.h"
#include "support/terrain_fuzz.h"
#include "support/n2k_datagrams.h"
#include "support/radar_fuzz.h"
#include "support/nav_tables_fuzz.h"
#include "support/nav_overlay_fuzz.h"
#include "support/nav_smx_blit_fuzz.h"
#include "support/nav_tick_fuzz.h"

#include "support/ping_process_fuzz_seeds.h"
#include "support/livemap_fuzz_seeds.h"
#include "support/livemap_sources_fuzz.h"
#include "support/sonar_dsp_fuzz_seeds.h"
#include "support/sonar_fuzz_seeds.h"
#include "support/sonar_playback_fuzz.h"
#include "support/sonar_net_fuzz.h"
#include "support/nav_share_fuzz.h"
#include "support/inlinetest_fuzz.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <utility>

#include "board/util/base64.h"
#include "board/navmath/u_nav_position.h"
#include "board/navmath/u_nav_track.h"
#include "core/net/gmsg.h"
#include "support/gmsg_samples.h"
#include "support/nmea_fuzz.h"
#include "support/ais_fuzz.h"
#include "support/instrument_fuzz.h"
#include "support/card_fuzz_seeds.h"
#include "support/nav_exchange_fuzz.h"
#include "support/nav_fuzz_seeds.h"
#include "support/png_fuzz_seeds.h"
#include "support/chart_fuzz_seeds.h"
#include "support/chart_card_seeds.h"
#include "support/sfs_fuzz.h"
#include "support/pilotbook_fuzz.h"
#include "support/basemap_label_seeds.h"
#include "support/chart_select_cards.h"
#include "support/chart_info_fuzz.h"
#include "support/wex_fuzz_seeds.h"
#include "support/lake_follow_fuzz.h"
#include "support/lake_fuzz.h"
#include "support/pos_script_fixtures.h"
#include "support/software_in_seeds.h"
#include "support/history_fuzz.h"
#include "support/sonar_cursor_fuzz.h"
#include "support/sonar_zoom_inset_fuzz.h"
#include "support/sonar_sweep_fuzz.h"
#include "support/sweep_keys_fuzz.h"
#include "support/nav_route_fuzz.h"
#include "support/nav_motor_fuzz.h"
#include "support/vectro_fuzz.h"
#include "support/vectro_navdata_fuzz.h"
#include "support/brask_fuzz.h"
#include "support/accessory_fuzz.h"
#include "support/btremote_fuzz.h"
#include "support/net_update_fuzz.h"
#include "support/ports_fuzz_seeds.h"
#include "support/tide_fuzz.h"
#include "support/tide_tables_fuzz.h"
#include "board/util/u_rle.h"
#include "core/service/h_memory.h"
#include "gfx/icons_generated.h"
#include "gfx/image/u_rle_nibble.h"

namespace {

// A literal with its zero bytes kept (all but the terminator).
template <size_t N>
std::string s_bytes(const char (&text)[N]) {
  // The length is passed because a string made from a bare pointer would end at the first zero
  // byte. N counts the literal's terminator, hence N - 1.
  return std::string(text, N - 1);
}

// Unit paths: plain ones, every way of climbing with "..", doubled and trailing slashes, bytes
// that are not text, and lengths around PATH_MAX.
std::vector<FuzzSeed> s_hostfsSeeds(void) {
  // The two long paths lie on either side of the limit. With "/tmp/" in front this name gives
  // PATH_MAX - 195 characters. A slash and 300 more characters bring the second path to PATH_MAX +
  // 106.
  std::string longName(PATH_MAX - 200, 'a');
  std::string climb;
  // Three hundred steps up make 900 characters, far more levels than a scratch folder is deep,
  // while the text itself stays short.
  for (int i = 0; i < 300; i++) climb += "../";
  return {
      {"unit-path", "/usr/tolvin/x"},
      {"climb-root", "/../../etc/passwd"},
      {"climb-relative", "x/../../.."},
      {"dots-and-slashes", "//mnt/mmc0/./CHARTS//../a.bin/"},
      {"device", "/dev/fb0"},
      {"binary", s_bytes("\xff\x01/..\x7f/\n\t/.../.")},
      {"near-path-max", "/tmp/" + longName},
      {"over-path-max", "/tmp/" + longName + "/" + longName.substr(0, 300)},
      {"long-climb", climb + "tmp/x"},
  };
}

// Host-control lines: the verbs and their grammar, comments, blanks, junk, a line over the
// reader's limit and one with more words than a line may have.
std::vector<FuzzSeed> s_hostctlSeeds(void) {
  std::string manyWords;
  // Eighty words of one letter take 160 characters, so this seed is about the number of words. The
  // over-long seed has 1,105 characters in two words and is about the length.
  for (int i = 0; i < 80; i++) manyWords += "w ";
  return {
      {"wait", "wait 10"},
      {"term", "term"},
      {"comment-after-words", "  key down MENU # press it\r"},
      {"sd-insert", "sd insert 0 /tmp/card ro"},
      {"comment-in-word", "snap a#b.png"},
      {"blanks-only", " \t\r\v\f\n"},
      {"junk", s_bytes("\x01\xfe wait\x00 9\n next")},
      {"over-long", "wait " + std::string(1100, '7')},
      {"many-words", manyWords},
  };
}

// Track records written by the track operations themselves (with operations after some of
// them): a one-point header alone, a short track with a gap, the antimeridian and a long step,
// and a ring that has turned over with gaps in it; and one header that no operation writes.
std::vector<FuzzSeed> s_trackRecordSeeds(void) {
  auto record = [](const std::vector<std::pair<POINT, bool>>& points, const std::string& ops) {
    // The track lives on the heap and is value-initialised, so the first point is added to a
    // zeroed track. The pair's second member marks a point that follows a gap.
    auto track = std::make_unique<TRACK>();
    for (const auto& point : points) U_NAV_vAddTrackPoint(track.get(), point.first, 5, point.second ? TRUE : FALSE);
    std::string bytes(TRACK_RECORD_BYTES, '\0');
    U_NAV_vTrackToBytes(track.get(), reinterpret_cast<U8*>(bytes.data()));
    // The operations follow directly after the fixed TRACK_RECORD_BYTES of the record, so the
    // record must keep its full length for a reader to find them.
    return bytes + ops;
  };
  // One operation: kind (0 append, 1 append a gap point, 2 cut back, 3 gap test and walk),
  // x and y little-endian, depth.
  auto op = [](U8 kind, S32 x, S32 y) {
    // An operation is always 10 bytes: the kind, two 4-byte coordinates and the closing 7. For
    // example op(2, 925, 410) is 02, 9D 03 00 00, 9A 01 00 00, 07.
    std::string bytes(1, static_cast<char>(kind));
    for (S32 value : {x, y}) {
      // Going through U32 makes the shifts work on the plain bit pattern of a negative number:
      // -5000 is 0xFFFFEC78 and is written as 78 EC FF FF.
      for (int i = 0; i < 4; i++) bytes += static_cast<char>(static_cast<U32>(value) >> (8 * i));
    }
    return bytes + '\x07';
  };
  std::vector<std::pair<POINT, bool>> turned;
  // x runs from -1000000 to 199960 in steps of 40, and y climbs from 0 to 11970 and drops back
  // every 400 points. Each thousandth point is a gap point, 30 in all, and the last point (199960,
  // 11970) is one of them. The cut-back operation of this seed aims 20 units beside that last
  // point, so changing the formula means changing the operation too.
  for (S32 i = 0; i < 30000; i++) turned.push_back({POINT{-1000000 + 40 * i, (i % 400) * 30}, i % 1000 == 999});
  return {
      {"one-point-header", record({{POINT{1000, 2000}, false}}, "").substr(0, TRACK_HEADER_BYTES)},
      {"short-with-gap",
       record({{POINT{0, 0}, false}, {POINT{100, 0}, false}, {POINT{900, 400}, true}, {POINT{950, 420}, false}},
              op(2, 925, 410) + op(0, 40000, 0) + op(3, 1, 0))},
      {"antimeridian-long-step",
       record({{POINT{20038000, -5000}, false}, {POINT{-20038000, -5000}, false}, {POINT{-19900000, 80000}, false}},
              op(2, -20038250, -5000) + op(1, 20000000, 15500000))},
      {"turned-ring-with-gaps", record(turned, op(0, 210000, 0) + op(2, 199980, 11970) + op(3, 0, 0))},
      // A header not written by the operations: its newest point has the largest x a S32 holds,
      // so any step from it leaves the type's range.
      {"last-point-at-type-limit",
       s_bytes("\x3f\xff\xff\xff\x00\xff\xff\xff\x00\x2d\xff\x7f\x04\x00\x00\xff\xff\xff\xff\x7f\x0b\x00\x00\x00"
               "\xd0\x07\x00\x00\xe8\x13\x00\x00\x00")},
  };
}


// Settings files as the board hands them over: two little-endian bytes giving the length of
// "nvr_statbit.dat", its bytes, then "nvr_entries.dat". Hand-made from the layout (value of
// slot n at byte 4 n; bit n % 32 of little-endian word n / 32 set when slot n holds a value):
// a written S001, a map shorter and one longer than 5,836 bytes, an entries file cut in the
// middle of a slot, bits far beyond the entries file, a map of all ones and an empty input.
std::vector<FuzzSeed> s_nvramLoadSeeds(void) {
  auto input = [](const std::string& statbit, const std::string& entries) {
    std::string bytes;
    // Two bytes hold the length, so a map must stay below 65,536 bytes. The full map of 5,836
    // bytes (0x16CC) is announced as CC 16, the long one of 6,036 (0x1794) as 94 17.
    bytes += static_cast<char>(statbit.size() & 0xFF);
    bytes += static_cast<char>(statbit.size() >> 8);
    return bytes + statbit + entries;
  };
  auto word = [](uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; i++) bytes += static_cast<char>(value >> (8 * i));
    return bytes;
  };
  // 5,836 bytes are 1,459 words of 32 bits, enough for slots 0 to 46,687.
  std::string fullMap(5836, '\0');
  fullMap[0] = '\x0A';                           // slots 1 and 3
  // Word 1457 starts at slot 1457 x 32 = 46,624, and the top bit of its last byte is bit 31, which
  // gives 46,655. The cast is needed because 0x80 does not fit a signed char.
  fullMap[4 * 1457 + 3] = static_cast<char>(0x80);  // slot 46,655 ("SZZZ")
  // Byte 5832 opens word 1458, so its bits 0 to 2 are slots 46,656 to 46,658, directly after the
  // slot above.
  fullMap[5832] = '\x07';                         // "NVER", "CREV", "FFST"
  std::string longMap = fullMap + std::string(200, static_cast<char>(0xFF));
  // In the first seed bit 1 is set and slot 1 holds 5, while slot 0 is 0 and unmarked. In the
  // second, 0x26 marks slots 1, 2 and 5 over 10 bytes of entries: slot 1 holds 7, slot 2 has two
  // of its four bytes, and slot 5 lies wholly past the end. In the all-ones seed every slot is
  // marked but 64 bytes hold just 16 of them.
  return {
      {"s001", input(word(2), word(0) + word(5))},
      {"short-map-cut-slot", input(word(0x26), word(9) + word(7) + std::string("\x01\x02", 2))},
      {"full-map-short-entries", input(fullMap, word(0) + word(11) + word(0) + word(33))},
      {"long-map", input(longMap, word(1) + word(2) + word(3) + word(4))},
      {"all-ones", input(std::string(5836, static_cast<char>(0xFF)), std::string(64, '\x5A'))},
      {"empty", input("", "")},
  };
}


// Nibble-run-length codes written by the compressor, each preceded by the number of values it
// stands for (two bytes, little-endian): icon rows with long runs, runs of the marker value, a
// run longer than 128, and two icons of the set decoded and coded again.
std::vector<FuzzSeed> s_rleNibbleSeeds(void) {
  auto coded = [](const std::vector<U8>& input) {
    std::vector<U8> out(input.size() + 1, 0);
    int n = U_RLE_NIBBLE_nCompress(input.data(), out.data(), static_cast<int>(input.size()));
    // A byte holds two values, so the count is twice the input length: the 18 bytes of the ring
    // give 36 and the prefix 24 00. The prefix has 16 bits, which limits an input to 32,767 bytes.
    size_t values = 2 * input.size();
    std::string bytes;
    bytes += static_cast<char>(values & 0xFF);
    bytes += static_cast<char>(values >> 8);
    // When the compressor reports no output or a failure, the seed is the count alone.
    return bytes + std::string(out.begin(), out.begin() + (n > 0 ? n : 0));
  };
  auto icon = [&](const ICON& source) {
    NIBBLE_RLE_STATE state;
    U_RLE_NIBBLE_vInit(&state, static_cast<const U8*>(source.pBitmap));
    // The size is rounded up, so an icon with an odd number of pixels still has a byte for its
    // last value.
    std::vector<U8> bytes((static_cast<size_t>(source.nWidth) * source.nHeight + 1) / 2, 0);
    for (size_t i = 0; i < 2 * bytes.size(); i++) {
      U8 v = U_RLE_NIBBLE_u8GetNext(&state);
      // The first value of each pair goes into the high nibble: 3 followed by 10 gives 0x3A. The
      // bytes start at 0, so the two halves can be joined with OR.
      bytes[i / 2] |= static_cast<U8>(i % 2 == 0 ? v << 4 : v);
    }
    return coded(bytes);
  };
  std::vector<U8> ring = {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x00, 0x33, 0x33, 0x00, 0x33,
                          0x33, 0x33, 0x33, 0x33, 0x33, 0x33};
  std::vector<U8> markerRuns = {0x00};
  // Four bytes of v x 0x11 are eight equal nibbles, so each value from 1 to 15 gets a run of 8.
  // The bytes around them add a run of 2 zeros in front, and 5 zeros and a single 15 behind. That
  // makes 64 bytes or 128 values.
  for (int v = 1; v < 16; v++) markerRuns.insert(markerRuns.end(), 4, static_cast<U8>(v * 0x11));
  markerRuns.insert(markerRuns.end(), {0x00, 0x00, 0x0F});
  // 65 zero bytes are 130 zero values, two more than 128. The byte 0x12 then adds the single
  // values 1 and 2, so that the long run is followed by something.
  std::vector<U8> longRun(65, 0x00);
  longRun.push_back(0x12);
  return {
      {"ring", coded(ring)},
      {"eight-zero-bytes", coded(std::vector<U8>(8, 0x00))},
      {"marker-runs", coded(markerRuns)},
      {"run-over-128", coded(longRun)},
      {"icon-viewtab", icon(ViewTab_icon)},
      {"icon-recording", icon(Review_Recording_icon)},
  };
}

// Base64 texts written by the encoder: the standard examples, every byte value, the two
// characters beyond the letters and digits, and one code cut short by a character.
std::vector<FuzzSeed> s_base64Seeds(void) {
  auto encoded = [](const std::string& bytes) {
    char* text = BASE64_pcEncode(reinterpret_cast<const U8*>(bytes.data()), static_cast<int>(bytes.size()));
    std::string result = text != nullptr ? text : "";
    // The encoder's text belongs to the caller. It is copied into the string first and then given
    // back to the memory service it came from. A null result becomes an empty seed.
    if (text != nullptr) H_MEMORY_vFree(text);
    return result;
  };
  std::string everyByte;
  for (int i = 0; i < 256; i++) everyByte += static_cast<char>(i);
  std::string foobar = encoded("foobar");
  // In the standard alphabet "foobar" is "Zm9vYmFy", and the cut seed keeps "Zm9vYmF", 7
  // characters where a whole code has a multiple of 4. The bytes FB FF BF FB EF split into the
  // six-bit groups 62, 63, 62, 63, 62, 62 and 60, so their code is "+/+/++8=".
  return {
      {"f", encoded("f")},
      {"fo", encoded("fo")},
      {"foo", encoded("foo")},
      {"foobar", foobar},
      {"every-byte", encoded(everyByte)},
      {"plus-slash", encoded(std::string("\xfb\xff\xbf\xfb\xef", 5))},
      {"cut-short", foobar.substr(0, foobar.size() - 1)},
  };
}

// Byte run-length codes written by the encoder, each preceded by the output capacity (two
// bytes, little-endian): runs around the one-byte and two-byte counts, the longest run and one
// more, every byte value once, runs of the marker itself, and two cut variants (a capacity one
// short, a code without its last byte).
std::vector<FuzzSeed> s_rleSeeds(void) {
  auto coded = [](const std::string& bytes, unsigned int capacity, size_t cut) {
    std::string out(bytes.size() * 2 + 1, '\0');
    int n = U_RLE_Compress(reinterpret_cast<const unsigned char*>(bytes.data()), reinterpret_cast<unsigned char*>(out.data()),
                           static_cast<unsigned int>(bytes.size()));
    // The code is trimmed to what the encoder wrote, less the bytes to cut. If it wrote no more
    // than that, nothing is left and the seed is just the capacity.
    out.resize(n > static_cast<int>(cut) ? static_cast<size_t>(n) - cut : 0);
    std::string seed;
    // The capacity is independent of the real output size, which lets one seed announce less room
    // than its code needs. It is stored in 16 bits: 32769 is 0x8001 and becomes 01 80.
    seed += static_cast<char>(capacity & 0xFF);
    seed += static_cast<char>((capacity >> 8) & 0xFF);
    return seed + out;
  };
  // The parts add up to 2 + 4 + 1 + 128 + 129 + 3 + 6 = 273 bytes, so the capacity is 11 01, and
  // 10 01 in the seed that is one short. Neighbouring runs use different letters, otherwise they
  // would merge and the lengths would be lost.
  std::string runs =
      "ab" + std::string(4, 'c') + "d" + std::string(128, 'e') + std::string(129, 'f') + "ggg" + std::string(6, 'h');
  std::string everyByte;
  for (int i = 0; i < 256; i++) everyByte += static_cast<char>(i);
  // Every value but 0 twelve times, 0 ten times in runs of 1 to 4: 0 is the marker.
  std::string markerRuns;
  // Twelve of each against ten zeros keeps 0 the rarest byte. Changing either number can move the
  // marker to another value.
  for (int i = 1; i < 256; i++) markerRuns += std::string(12, static_cast<char>(i));
  // The byte after each group of zeros keeps the groups apart. Without it the four groups would
  // become one run of 10.
  for (int run = 1; run <= 4; run++) markerRuns += std::string(static_cast<size_t>(run), '\0') + static_cast<char>(run);
  return {
      {"runs", coded(runs, static_cast<unsigned int>(runs.size()), 0)},
      {"longest-run-and-one", coded(std::string(32769, 'a'), 32769, 0)},
      {"every-byte", coded(everyByte, 256, 0)},
      {"marker-runs", coded(markerRuns, static_cast<unsigned int>(markerRuns.size()), 0)},
      {"capacity-one-short", coded(runs, static_cast<unsigned int>(runs.size() - 1), 0)},
      {"cut-code", coded(runs, static_cast<unsigned int>(runs.size()), 1)},
  };
}


// Packed bodies for fuzz_datatype_deserialize, each behind the byte that chooses its sample
// descriptor: one value of every sample packed by the serializer, then bodies made malformed
// by hand (cut, counts beyond the bytes, a NULL inside a pointer array, a negative buffer
// size, a text without its NUL, an unknown record version).
std::string s_packed(void* value, const G_DATA_TYPE* type) {
  // The serializer starts with no buffer and sizes of 0, so it has to provide the storage through
  // these variables. The caller owns that storage afterwards.
  void* out = nullptr;
  int remaining = 0, size = 0;
  int n = type->pfSerialize(value, &out, &remaining, &size, type);
  // The return value is the number of bytes packed. Zero or less gives an empty body, and the
  // buffer is given back in either case.
  std::string bytes = n > 0 ? std::string(static_cast<char*>(out), static_cast<size_t>(n)) : std::string();
  H_MEMORY_vFree(out);
  return bytes;
}

std::string s_le32(uint32_t value) {
  std::string bytes;
  // 300000 is 0x000493E0 and becomes E0 93 04 00. The type is unsigned, so a caller writes -1 as
  // 0xFFFFFFFF.
  for (int i = 0; i < 4; i++) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string s_sampleIndex(const G_DATA_TYPE* type) {
  for (unsigned i = 0; i < gmsg_samples::SAMPLE_TYPE_COUNT; i++) {
    // The descriptor is found by its address, not by its name, and its position in the table is
    // the selecting byte. The index has one byte, so the table can have at most 256 rows.
    if (gmsg_samples::SAMPLE_TYPES[i].type == type) return std::string(1, static_cast<char>(i));
  }
  // A descriptor that is not in the table gets index 0, the same as the first row, so a body
  // passed on with it would be read as the wrong type.
  return std::string(1, '\0');
}

// One packed value of every sample descriptor.
std::vector<std::pair<const G_DATA_TYPE*, std::string>> s_sampleBodies(void) {
  using namespace gmsg_samples;
  std::vector<std::pair<const G_DATA_TYPE*, std::string>> bodies;
  // The value is packed during this call, so the locals below need to live no longer than the
  // call. The list that is returned holds bytes and descriptor addresses, with no pointer to a
  // local value.
  auto add = [&bodies](const G_DATA_TYPE* type, void* value) { bodies.push_back({type, s_packed(value, type)}); };
  U32 word = 0x12345678;
  add(&DT_UNSIGNED32, &word);
  double real = 3.5;
  add(&DT_DOUBLE, &real);
  char text[] = "abc";
  add(&DT_STRING, text);
  U32 wide[] = {'a', 'b', 0};
  // Wide text is an array of 32-bit characters and ends with a zero element, as the narrow text
  // above ends with its NUL.
  add(&DT_WSTRING, wide);
  char bytes[] = "xyz";
  // The size of 3 leaves out the literal's terminator: a buffer carries its length and needs no
  // end mark.
  C_BUFFER buffer = {3, bytes};
  add(&DT_BUFFER, &buffer);
  U64 big = 0x1122334455667788ull;
  U64* pointer = &big;
  // A pointer descriptor is given the address of the pointer variable, not the pointer, so there
  // is one more level here than for a plain value. The text list and the pointer to THREE below
  // are passed in the same way.
  add(&DT_PTR_TO_UNSIGNED64, &pointer);
  GMSG_STATUS status = {3, SAMPLE_ID_FIRST, 7};
  add(&DT_GMSG_STATUS, &status);
  GMSG_ADDRESS address;
  GMSG_vMakeSocketAddress(&address, 0x0100007F, 50752);
  add(&DT_GMSG_ADDRESS, &address);
  THREE three[2] = {{1, 2, 3}, {4, 5, 6}};
  add(&DT_SAMPLE_THREE, &three[0]);
  U32 numbers[3] = {7, 8, 9};
  C_DYNAMIC_ARRAY array = {3, numbers};
  add(&DT_SAMPLE_U32_ARRAY, &array);
  C_DYNAMIC_ARRAY threes = {2, three};
  add(&DT_SAMPLE_THREE_ARRAY, &threes);
  char one[] = "one", two[] = "two";
  // The list has no count, so the null pointer at its end is what stops a walk over it.
  char* texts[] = {one, two, nullptr};
  char** textList = texts;
  add(&DT_SAMPLE_TEXTS, &textList);
  U16 fixed[4] = {1, 2, 3, 4};
  add(&DT_SAMPLE_U16_FIXED4, fixed);
  THREE* pThree = &three[1];
  add(&DT_SAMPLE_PTR_THREE, &pThree);
  RICH rich = {};
  rich.u8 = 0x81;
  rich.s16 = -2;
  rich.f = 1.5f;
  rich.d = -0.25;
  rich.flag = 1;
  rich.kind = 2;
  // The record shares the values packed above instead of owning copies. That works because they
  // are still alive and unchanged when it is packed.
  rich.pThree = &three[0];
  rich.buffer = buffer;
  rich.numbers = threes;
  rich.ppTexts = texts;
  memcpy(rich.fixed, fixed, sizeof fixed);
  // Five bytes take in the terminator of the four letters.
  memcpy(rich.opaque, "opaq", 5);
  // This is a bare number and not the address of an object, so it must not be dereferenced.
  rich.pvCookie = reinterpret_cast<void*>(0x12345678);
  add(&DT_SAMPLE_RICH, &rich);
  NAMED named = {42, "nam"};
  add(&DT_SAMPLE_NAMED, &named);
  return bodies;
}

std::vector<FuzzSeed> s_datatypeSeeds(void) {
  using namespace gmsg_samples;
  std::vector<FuzzSeed> seeds;
  for (const auto& body : s_sampleBodies()) {
    // Skipping 3 characters drops the "DT_" in front of the type name, so DT_SAMPLE_RICH becomes
    // "value-SAMPLE_RICH". The search below depends on that exact spelling.
    seeds.push_back({std::string("value-") + (body.first->pTypeId + 3), s_sampleIndex(body.first) + body.second});
  }
  // The bytes are copied because the later push_back calls may move the list's elements. The last
  // body is a fallback in case no name matches.
  std::string rich = seeds.back().bytes;
  for (const FuzzSeed& seed : seeds) {
    if (seed.name == "value-SAMPLE_RICH") rich = seed.bytes;
  }
  seeds.push_back({"cut-rich", rich.substr(0, rich.size() / 2)});
  // The count promises 300,000 elements and the body supplies one.
  seeds.push_back({"array-count-beyond-bytes", s_sampleIndex(&DT_SAMPLE_U32_ARRAY) + s_le32(300000) + s_le32(1)});
  // The largest positive 32-bit count times the size of a three-field element goes past 32 bits,
  // so a size calculated in that width would wrap to a smaller number.
  seeds.push_back({"array-count-overflow", s_sampleIndex(&DT_SAMPLE_THREE_ARRAY) + s_le32(0x7FFFFFFF)});
  // The count is 2. The first entry is the pointer marker with the text "a", and the second is a 0
  // where a marker would stand, which packs a null pointer before the promised end of the list.
  seeds.push_back({"null-inside-texts", s_sampleIndex(&DT_SAMPLE_TEXTS) + s_le32(2) + s_le32(DATATYPE_POINTER_MARKER) +
                                          std::string("a\0", 2) + s_le32(0)});
  // Read as a signed size this is -1, and no bytes follow it.
  seeds.push_back({"negative-buffer", s_sampleIndex(&DT_BUFFER) + s_le32(0xFFFFFFFF)});
  seeds.push_back({"text-without-nul", s_sampleIndex(&DT_STRING) + "abc"});
  // The body starts with version 2, followed by the number 42 and the text "x" with its NUL. The
  // string is given a length of 2 so that the NUL is kept.
  seeds.push_back({"unknown-version", s_sampleIndex(&DT_SAMPLE_NAMED) + s_le32(2) + s_le32(42) + std::string("x\0", 2)});
  return seeds;
}

// Whole messages for fuzz_gmsg_receive, composed by the message layer and written out with
// its header writer: a request, a plain message and a reply for rows of the handler table,
// the status reply that matches the pending request, a message without its body, ids without
// a row, a datagram's id; then a wrong signature, a size beyond the bytes and a cut header.
std::string s_wireMessage(U32 id, U32 flags, const G_DATA_TYPE* type, void* body, U64 replyToken) {
  GMSG_ADDRESS source, destination;
  GMSG_vMakeSocketAddress(&source, 0x0100007F, 50816);
  GMSG_vMakeSocketAddress(&destination, 0x0100007F, 50752);
  GMSG_INFO info;
  // When composing fails the result is an empty text and nothing has to be freed. After success
  // the message is owned here until GMSG_bFree.
  if (!GMSG_bCompose(&info, &source, &destination, static_cast<GMSG_ID_TYPE>(id), type, body, 5, replyToken, flags,
                     FALSE, 0)) {
    return "";
  }
  // The token is written into the composed header so that the wire bytes carry exactly the
  // caller's value, whatever composing left there.
  info.pMsgHeader->__u64ReplyToken = replyToken;
  U8 wire[GMSG_HEADER_SIZE];
  GMSG_vHeaderToWire(info.pMsgHeader, wire);
  std::string bytes(reinterpret_cast<char*>(wire), sizeof wire);
  // A message composed without a body has no raw bytes and ends after its header. Otherwise the
  // size in the header decides how many bytes are appended, so the two agree in these seeds.
  if (info.pRawMsg != nullptr) bytes.append(static_cast<char*>(info.pRawMsg), info.pMsgHeader->u32MsgSize);
  GMSG_bFree(&info);
  return bytes;
}

std::vector<FuzzSeed> s_gmsgReceiveSeeds(void) {
  using namespace gmsg_samples;
  std::vector<FuzzSeed> seeds;
  // Rows of the handler table follow the sample table, so a row's id is the first id plus the
  // descriptor's index. The cast to U8 keeps an index above 127 from turning negative where char
  // is signed.
  auto rowId = [](const G_DATA_TYPE* type) { return SAMPLE_ID_FIRST + static_cast<U8>(s_sampleIndex(type)[0]); };
  for (const auto& body : s_sampleBodies()) {
    // The body bytes as packed, behind a header for the descriptor's row.
    std::string message = s_wireMessage(rowId(body.first), 0, nullptr, nullptr, GMSG_NO_REPLY_TOKEN);
    std::string size = s_le32(static_cast<U32>(body.second.size()));
    // Bytes 12 to 15 of the header are the body size. The message was composed without a body, so
    // the size of the appended bytes has to be put in by hand. This relies on composing having
    // succeeded: replacing at position 12 of an empty string throws.
    message.replace(12, 4, size);
    seeds.push_back({std::string("row-") + (body.first->pTypeId + 3), message + body.second});
  }
  THREE three = {1, 2, 3};
  seeds.push_back({"request", s_wireMessage(rowId(&DT_SAMPLE_THREE), GMSG_FLAG_REQUEST, &DT_SAMPLE_THREE, &three, 0)});
  // The status names the row of the request it answers, and the token passed below is that of the
  // pending request. Both have to fit for the reply to match.
  GMSG_STATUS status = {3, rowId(&DT_SAMPLE_THREE), 5};
  seeds.push_back({"matching-status", s_wireMessage(GMSG_ID_STATUS, GMSG_FLAG_REPLY, &DT_GMSG_STATUS, &status,
                                                    SAMPLE_PENDING_TOKEN)});
  seeds.push_back({"matching-reply", s_wireMessage(rowId(&DT_SAMPLE_THREE), GMSG_FLAG_REPLY, &DT_SAMPLE_THREE, &three,
                                                   SAMPLE_PENDING_TOKEN)});
  seeds.push_back({"no-body-for-a-record", s_wireMessage(rowId(&DT_SAMPLE_RICH), GMSG_FLAG_REQUEST, nullptr, nullptr, 0)});
  seeds.push_back({"no-row", s_wireMessage(GMSG_ID(SERVICE_CLASS_Yv_NAV, 9), GMSG_FLAG_REQUEST, nullptr, nullptr, 0)});
  seeds.push_back({"class-beyond-table", s_wireMessage(0x1F0001, 0, nullptr, nullptr, GMSG_NO_REPLY_TOKEN)});
  seeds.push_back({"datagram-id", s_wireMessage(GMSG_ID_RADAR_RECEIVE_DATA, 0, &DT_SAMPLE_THREE, &three, 0)});
  // Seven seeds were added after the loop, from "request" to "datagram-id", so the seventh from
  // the end is the request. Another seed added between them needs a new number here.
  std::string request = seeds[seeds.size() - 7].bytes;
  // The signature is the first 4 bytes. Everything after it is left as it was, so this is the one
  // difference from the good request.
  seeds.push_back({"wrong-signature", "GMSX" + request.substr(4)});
  std::string beyond = request;
  // The size field counts the body alone. Writing the length of the whole message into it
  // announces one header length more than the bytes that follow.
  beyond.replace(12, 4, s_le32(static_cast<U32>(request.size())));
  seeds.push_back({"size-beyond-bytes", beyond});
  seeds.push_back({"cut-header", request.substr(0, 40)});
  return seeds;
}

// Position texts: the first byte picks the coordinate (bit 0: latitude) and the form (bit 1:
// 16-bit); texts written by the formatter in the three formats, and hand-written ones.
std::vector<FuzzSeed> s_navPositionSeeds(void) {
  std::vector<FuzzSeed> seeds;
  const struct {
    const char* name;
    DATA_TYPE type;
    double value;
    NAV_FORMAT_ENUM format;
  } formatted[] = {{"lat-dd-mm-mmm", D_POSITION_LAT, 45.5, F_DD_MM_MMM},
                   {"lon-dd-ddddd", D_POSITION_LON, -122.25, F_DD_DDDDD},
                   {"lat-dd-mm-ss", D_POSITION_LAT, -12.504166, F_DD_MM_SS}};
  for (const auto& f : formatted) {
    // The buffer is cleared for each text, so it reads as an empty string if the formatter writes
    // nothing.
    char text[64] = {};
    U_NAV_vFormatPosition(f.type, f.value, text, f.format, 0, IPS_SPACE);
    // The selector is built as a one-character string because for a longitude it is a zero byte,
    // which a literal converted to a string would lose.
    seeds.push_back({f.name, std::string(1, f.type == D_POSITION_LAT ? '\x01' : '\x00') + text});
  }
  seeds.push_back({"no-degree-sign", std::string("\x01N 12")});
  // The literal is split after \xBA because a hex escape takes in every hex digit that follows,
  // and "30" would become part of it.
  seeds.push_back({"no-blank", std::string("\x01S12\xBA" "30'")});
  // The degrees carry 21 leading zeros before the 12, so the number is long in characters but
  // small in value.
  seeds.push_back({"long-number", std::string("\x01N 00000000000000000000012\xBA" "30'15\"")});
  // The selector 3 sets both bits: latitude and 16-bit text. The explicit length keeps the zero
  // bytes in between, and 18 takes in the literal's own terminator as the last byte.
  seeds.push_back({"sixteen-bit", std::string("\x03\x00S\x30\x00\x00" "1\x00" "2\x00\xBA\x00" "3\x00" "0\x00'", 18)});
  return seeds;
}

// SLP datagrams of every kind the responder and the searcher read, written out by hand from
// the SLPv2 byte layout (numbers big-endian, texts after a 2-byte length), and broken ones.
std::string s_slpStr(const std::string& text) {
  // The length goes high byte first, so "en" becomes 00 02 65 6E. An empty text is the two bytes
  // 00 00, which is how an unused field is written.
  return std::string{static_cast<char>(text.size() >> 8), static_cast<char>(text.size() & 0xFF)} + text;
}
std::string s_slpMessage(unsigned fn, unsigned flags, const std::string& body) {
  // The 16 bytes are the 12 written below and the 4 of the language tag "en" with its length.
  // Another tag would need another number here.
  size_t len = 16 + body.size();
  // The fixed part is version 2, the function number, the length in 3 bytes, the flags in 2, an
  // extension offset of 0 in 3 bytes and the transaction id 0x1234. The braces list single
  // characters, so zeros are kept.
  std::string h{2, static_cast<char>(fn), static_cast<char>(len >> 16), static_cast<char>(len >> 8 & 0xFF),
                static_cast<char>(len & 0xFF), static_cast<char>(flags >> 8), static_cast<char>(flags & 0xFF),
                0, 0, 0, 0x12, 0x34};
  return h + s_slpStr("en") + body;
}
std::vector<FuzzSeed> s_slpDatagramSeeds(void) {
  const std::string url = "service:client.quellwave://127.0.0.2:49152/base";
  const std::string none = s_slpStr("");
  // A URL entry is a reserved byte, a lifetime of 0xFFFF, the URL with its length and a count of 0
  // authentication blocks.
  std::string entry = std::string{0, '\xFF', '\xFF'} + s_slpStr(url) + std::string(1, '\0');
  std::vector<FuzzSeed> seeds;
  // The fields of a service request are the previous responders, the service type, the scopes, the
  // predicate and the security parameter index. The first and the last are empty here. Flag 0x2000
  // marks a request sent by multicast.
  seeds.push_back({"srvrqst", s_slpMessage(1, 0x2000, none + s_slpStr("service:client.quellwave") + s_slpStr("DEFAULT") +
                                                          s_slpStr("(instance=base)") + none)});
  seeds.push_back({"srvrqst-filter", s_slpMessage(1, 0, s_slpStr("127.0.0.3") + s_slpStr("service:client.quellwave") +
                                                            s_slpStr("DEFAULT") +
                                                            s_slpStr("(&(|(port=4*)(!(queue=*)))(instance=b*e))") + none)});
  // The first two zeros are the error code and the next two bytes the number of entries, which
  // agrees with the two that follow.
  seeds.push_back({"srvrply", s_slpMessage(2, 0, std::string{0, 0, 0, 2} + entry + entry)});
  seeds.push_back({"attrrqst", s_slpMessage(6, 0, none + s_slpStr(url) + s_slpStr("DEFAULT") + s_slpStr("port,queue") + none)});
  seeds.push_back({"attrrply", s_slpMessage(7, 0, std::string{0, 0} + s_slpStr("(port=49152),(queue=navq)") + std::string(1, '\0'))});
  seeds.push_back({"srvtyperqst", s_slpMessage(9, 0, none + s_slpStr("quellwave") + s_slpStr("DEFAULT"))});
  // A naming authority length of 0xFFFF asks for the types of all authorities, and no text follows
  // it.
  seeds.push_back({"srvtyperqst-all", s_slpMessage(9, 0, none + std::string{'\xFF', '\xFF'} + s_slpStr("DEFAULT"))});
  seeds.push_back({"srvtyperply", s_slpMessage(10, 0, std::string{0, 0} + s_slpStr("service:client.quellwave,service:gpsStream.quellwave"))});
  std::string wrongLength = seeds[0].bytes;
  // Byte 4 is the lowest byte of the 3-byte length. The first seed is 16 + 56 = 72 bytes long, so
  // the header now says 73.
  wrongLength[4] = static_cast<char>(wrongLength[4] + 1);
  seeds.push_back({"wrong-length", wrongLength});
  // The reply announces 65,535 entries and carries one.
  seeds.push_back({"count-beyond", s_slpMessage(2, 0, std::string{0, 0, '\xFF', '\xFF'} + entry)});
  return seeds;
}


// Attribute lists of two units as their discovery finds them (one per line), and lists a peer
// could send instead: no address, a bad port, a MAC that is no MAC, names too long, a list cut
// short, empty lines.
std::vector<FuzzSeed> s_netDirectorySeeds(void) {
  const std::string helm =
      "(service=client),(instance=base),(address=10.231.1.1),(port=49152),(unitname=HELM),"
      "(modelstring=TORVA 215 DI G INT),(unitmodel=70),(m2=94),(macaddress=02:54:4c:57:10:5a)";
  const std::string bow =
      "(service=client),(instance=base),(address=10.231.1.2),(port=49152),(unitname=BOW),"
      "(modelstring=TORVA 215 DI G INT),(unitmodel=70),(m2=94),(macaddress=02:54:4c:57:10:e1)";
  const std::string helmNav =
      "(service=navigation),(instance=base),(address=10.231.1.1),(port=50816),(unitname=HELM),"
      "(modelstring=TORVA 215 DI G INT),(unitmodel=70),(m2=94),(macaddress=02:54:4c:57:10:5a)";
  const std::string gps =
      "(service=gpsStream),(instance=aux),(address=10.231.1.2),(port=50560),(unitname=BOW),(modelstring=X),"
      "(unitmodel=12),(macaddress=02:54:4c:57:10:e1),(type=1),(fix=5)";
  const std::string sonar =
      "(service=sonar2DStream),(instance=base),(address=10.231.1.2),(port=50688),(unitname=BOW),(modelstring=X),"
      "(unitmodel=70),(m2=94),(transducer=26),(transducer-beams=15),(macaddress=02:54:4c:57:10:e1),"
      "(supported-beams=4294967295),(multicastaddress=239.0.1.2)";
  // Source reports: '#', kind, model, column 3, column 4, id (3 bytes), action, name.
  auto report = [](U8 kind, U8 model, U8 col3, U8 col4, U32 id, U8 action, const std::string& name) {
    std::string r = "#";
    // The id goes high byte first: 0x5710E1 becomes 57 10 E1, the last three bytes of the MAC
    // address of the unit BOW above. With the mark and the action that makes 9 bytes before the
    // name.
    for (U8 b : {kind, model, col3, col4, static_cast<U8>(id >> 16), static_cast<U8>(id >> 8), static_cast<U8>(id), action}) {
      r += static_cast<char>(b);
    }
    return r + name + "\n";
  };
  std::string gatewayText = "12,34,56";
  // This is the same byte that ends a report, so the text has line breaks inside it and the report
  // holds more than one. Adding it as a separate character also keeps it apart from the digit that
  // starts the last part.
  gatewayText += static_cast<char>(0x0A);
  gatewayText += "ModelX";
  gatewayText += static_cast<char>(0x0A);
  gatewayText += "7NameY";
  return {
      {"sources", report(0, 94, 20, 1, 0x000B0B, 2, "BOW") + report(0, 94, 26, 7, 0x000B0B, 0, "BOW") +
                      report(0, 94, 20, 1, 0x000AF7, 1, "AFT") + report(4, 94, 1, 0, 0x000B0B, 2, "BOW") +
                      report(5, 101, 1, 1, 0x0C0C0C, 2, "Vectro") + report(2, 94, 26, 0x30, 0x5710E1, 6, "") +
                      report(0, 94, 20, 1, 0x000B0B, 10, "BOW")},
      {"gateway-texts", report(5, 255, 129, 3, 3, 2, gatewayText) + report(5, 255, 129, 3, 3, 0, gatewayText) +
                            report(5, 255, 129, 4, 4, 0, "one\nline") + report(5, 255, 0, 4, 4, 0, gatewayText) +
                            report(5, 255, 129, 5, 5, 0, std::string(70, 'x'))},
      {"two-units", helm + "\n" + helmNav + "\n" + bow + "\n" + gps + "\n" + sonar},
      {"bad-peers", "(service=client),(instance=base),(port=49152)\n"
                    "(service=client),(instance=base),(address=10.231.1.9),(port=99999999999)\n"
                    "(service=client),(instance=base),(address=300.1.2.3),(port=-1),(macaddress=zz:zz)\n"
                    "(service=client),(instance=base),(address=10.231.1.8),(unitname=" + std::string(600, 'N') + ")\n"
                    "(service=client),(instance=base),(address=10.231\n\n(service=client),(instance=base),(address="},
      {"peer-streams", [] {
         const std::string unit = "(address=10.231.2.3),(unitname=AFT),(unitmodel=70),(m2=88),(macaddress=02:54:4c:00:00:21)";
         return "(service=sonarChirpStream),(instance=base),(port=50688)," + unit +
                ",(transducer=10),(transducer-beams=24592),(multicastaddress=239.5.2.3)\n"
                "(service=sonar2DStream),(instance=base),(port=50688)," + unit + ",(transducer=1),(transducer-beams=16)\n"
                "(service=sonarDIChirpStream),(instance=base),(port=50688)," + unit +
                ",(transducer=26),(transducer-beams=8208),(multicastaddress=239.6.2.3)\n"
                "(service=sonarSIChirpStream),(instance=base),(port=50688)," + unit +
                ",(transducer=16),(transducer-beams=16),(multicastaddress=239.7.2.3)\n"
                "(service=sonarSIStream),(instance=base),(port=50688)," + unit +
                ",(transducer=12),(transducer-beams=16),(multicastaddress=239.5.1.2x)\n"
                "(service=sonar360Stream),(instance=base),(port=50688)," + unit +
                ",(transducer=20),(transducer-beams=16),(multicastaddress=239.255.255.2555)\n"
                "(service=gpsStream),(instance=base),(port=50560)," + unit + ",(type=0),(fix=5)\n"
                "(service=gpsStream),(instance=aux),(port=50560)," + unit + ",(type=1),(fix=4)\n"
                "(service=temperatureStream),(instance=base),(port=50624)," + unit + ",(source=0)\n"
                "(service=temperatureStream),(instance=aux),(port=50624)," + unit + ",(source=4294967296)\n"
                "(service=navigation),(instance=base),(port=50816)," + unit + "\n"
                "(service=radarMaster),(instance=base),(multicastaddress=239.7.2.3),(unitState=Normal)," + unit + "\n"
                "(service=sonarChirpStream),(instance=base),(port=50688),(address=10.231.2.4),(unitmodel=24),"
                "(macaddress=02:54:4c:00:00:22),(transducer=1),(transducer-beams=16),(multicastaddress=10.0.0.1)\n";
       }()},
      {"many-peers", [] {
         std::string all;
         // Twelve units differ in the last part of their address and of their MAC. Adding 10 keeps
         // that MAC part at two digits, from 11 to 22, so each address stays well formed.
         for (int i = 1; i <= 12; i++) {
           all += "(service=client),(instance=base),(address=10.231.2." + std::to_string(i) +
                  "),(port=49152),(macaddress=02:54:4c:00:00:" + std::to_string(10 + i) + ")\n";
         }
         return all;
       }()},
  };
}

// Stream datagrams: a slot byte (bit 0 raw, bit 1 series), then datagrams as a two-byte
// little-endian length and the bytes.
std::vector<FuzzSeed> s_sudpReceiveSeeds(void) {
  auto le32 = [](std::string& out, U32 v) {
    for (int i = 0; i < 4; i++) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto datagram = [](const std::string& bytes) {
    // The prefix gives the real size of the datagram, so an empty one is just 00 00 and the next
    // can still be found.
    std::string out;
    out += static_cast<char>(bytes.size() & 0xFF);
    out += static_cast<char>((bytes.size() >> 8) & 0xFF);
    return out + bytes;
  };
  // A packet is four little-endian words, 16 bytes, and is then padded to 1040, which leaves 1024
  // bytes of data. The length is that of the whole series, not of the part.
  auto packet = [&](U32 seq, U32 part, U32 total, U32 length, size_t size = 1040) {
    std::string p;
    le32(p, seq);
    le32(p, part);
    le32(p, total);
    le32(p, length);
    while (p.size() < size) p += static_cast<char>('a' + (p.size() + part) % 26);
    // This shortens a packet whose requested size is below the 16 header bytes. The sizes used
    // here, 1039 to 1041, are already exact.
    p.resize(size);
    return datagram(p);
  };
  // The slot byte 3 chooses raw and series, 2 series without raw, and 1 raw without series.
  std::string inOrder = "\x03", reordered = "\x02", interleaved = "\x03", hostile = "\x03", single = "\x01";
  // 2,500 bytes need three parts: two full ones make 2,048, and 452 bytes of the third count.
  for (U32 part = 0; part < 3; part++) inOrder += packet(1, part, 3, 2500);
  // Part 1 arrives after part 2 and then a second time, so the series sees both a late part and a
  // repeated one.
  for (U32 part : {0u, 2u, 1u, 1u}) reordered += packet(2, part, 3, 3000);
  for (U32 part = 0; part < 2; part++) {
    // The two series alternate, 3 then 4 for each part, so the second starts before the first is
    // complete.
    interleaved += packet(3, part, 2, 2000);
    interleaved += packet(4, part, 2, 1500);
  }
  // 0x400001 parts of 1024 bytes come to 2^32 + 1024, which wraps to 1024 in 32 bits. The others
  // are all ones in total and length, 1,025 bytes in a single part, part 5 of 2, packets one byte
  // short and one byte long, and a series of 1,367 parts with just its first part sent.
  hostile += packet(5, 0, 0x400001, 2048) + packet(5, 1, 0x400001, 2048) + packet(6, 0, 0xFFFFFFFF, 0xFFFFFFFF) +
             packet(7, 0, 1, 1025) + packet(8, 0, 2, 2000) + packet(8, 5, 2, 2000) + packet(9, 0, 1, 10, 1039) +
             packet(9, 0, 1, 10, 1041) + packet(10, 0, 1367, 1367 * 1024);
  // The sizes are 5, 1040, 1500 and 0 bytes. The second is as long as a series packet, but its
  // header bytes are all 'x'.
  single += datagram("hello") + datagram(std::string(1040, 'x')) + datagram(std::string(1500, 'y')) + datagram("");
  return {{"series-in-order", inOrder}, {"series-reordered", reordered}, {"series-interleaved", interleaved},
          {"hostile-headers", hostile}, {"single-datagrams", single}};
}

}  // namespace

std::vector<std::string> TEST_FuzzTargets(void) {
  // A name has to be spelled as in TEST_FuzzSeeds, where an unknown one gives an empty list. The
  // order has no effect on the lookup.
  return {"fuzz_hostfs_resolve", "fuzz_hostctl_line", "fuzz_track_record", "fuzz_nvram_load",
          "fuzz_rle_nibble_decode", "fuzz_base64_decode", "fuzz_rle_decode",
          "fuzz_datatype_deserialize", "fuzz_gmsg_receive", "fuzz_nav_position", "fuzz_slp_datagram", "fuzz_profile_parse", "fuzz_sd_events",
          "fuzz_bin_trailer", "fuzz_movinand_inf", "fuzz_xmodem_receive", "fuzz_png_reader", "fuzz_pos_script",
          "fuzz_chart_reader", "fuzz_nmea_receive", "fuzz_uart_receive",
          "fuzz_nav_flash_scan", "fuzz_nav_change", "fuzz_nav_journal", "fuzz_net_directory",
          "fuzz_frontend_block", "fuzz_chart_photos", "fuzz_image_read", "fuzz_tpg_file",
          "fuzz_nmea_sentence", "fuzz_nav_group_tree", "fuzz_nav_manager", "fuzz_nav_tree_ops", "fuzz_nav_forms", "fuzz_nav_edit_dialogs", "fuzz_nav_sync_record", "fuzz_sudp_receive", "fuzz_sonar_column",
          "fuzz_ping_settings", "fuzz_depth_chain", "fuzz_ping_process", "fuzz_synthsim_replay", "fuzz_chart_portrayal",
          "fuzz_nav_tick", "fuzz_nav_motor", "fuzz_motor_link", "fuzz_motor_navdata", "fuzz_btremote", "fuzz_sonar_settings", "fuzz_sonar_cursor", "fuzz_sonar_zoom_inset",
          "fuzz_brask_json", "fuzz_brask_message", "fuzz_accessory_download",
          "fuzz_sonar_sweep_keys", "fuzz_sonar_sweep", "fuzz_wex_tiles", "fuzz_wex_fill", "fuzz_wex_render", "fuzz_wex_query",
          "fuzz_nav_exchange_item", "fuzz_nav_import", "fuzz_nav_pclink_receive", "fuzz_nav_peer_slice",
          "fuzz_nav_tables", "fuzz_nav_overlay", "fuzz_nav_smx_blit", "fuzz_nav_route_update", "fuzz_pcc_receive", "fuzz_instrument_net", "fuzz_inlinetest_receive", "fuzz_sonar_data_block", "fuzz_icmp_reply", "fuzz_chart_card", "fuzz_eth_updater", "fuzz_net_survey",
          "fuzz_sonar_playback",
          "fuzz_ping_stream", "fuzz_sonar_gmsg", "fuzz_nav_gmsg",
          "fuzz_basemap_labels", "fuzz_card_texts",
          "fuzz_chart_info_lines", "fuzz_ais_vdm", "fuzz_ports", "fuzz_tide_station", "fuzz_wex_file", "fuzz_n2k_datagram", "fuzz_n2k_values", "fuzz_sfs_lake",
          "fuzz_zru_logs", "fuzz_lake_card", "fuzz_lake_follow", "fuzz_radar_frames", "fuzz_radar_playback", "fuzz_chirp_datagrams", "fuzz_pilotbook_page",
          "fuzz_social_tiles", "fuzz_blank_card",
          "fuzz_pilotbook_url", "fuzz_terrain_files", "fuzz_terrain_queries", "fuzz_xp_describe", "fuzz_tide_tables",
          "fuzz_nav_multiselect", "fuzz_nav_edit_records"};
}

// The names are compared in full, so the order of the branches does not matter. Each call builds
// the seeds anew and the caller owns them.
std::vector<FuzzSeed> TEST_FuzzSeeds(const std::string& target) {
  if (target == "fuzz_hostfs_resolve") return s_hostfsSeeds();
  if (target == "fuzz_wex_file") return TEST_WexFileSeeds();
  if (target == "fuzz_wex_tiles") return TEST_WexTilesSeeds();
  if (target == "fuzz_wex_fill") return TEST_WexFillSeeds();
  if (target == "fuzz_wex_render") return TEST_WexRenderSeeds();
  if (target == "fuzz_wex_query") return TEST_WexQuerySeeds();
  if (target == "fuzz_lake_card") return TEST_LakeCardSeeds();
  if (target == "fuzz_lake_follow") return TEST_LakeFollowSeeds();
  if (target == "fuzz_hostctl_line") return s_hostctlSeeds();
  if (target == "fuzz_track_record") return s_trackRecordSeeds();
  if (target == "fuzz_nvram_load") return s_nvramLoadSeeds();
  if (target == "fuzz_rle_nibble_decode") return s_rleNibbleSeeds();
  if (target == "fuzz_base64_decode") return s_base64Seeds();
  if (target == "fuzz_rle_decode") return s_rleSeeds();
  if (target == "fuzz_datatype_deserialize") return s_datatypeSeeds();
  if (target == "fuzz_gmsg_receive") return s_gmsgReceiveSeeds();
  if (target == "fuzz_nav_position") return s_navPositionSeeds();
  if (target == "fuzz_slp_datagram") return s_slpDatagramSeeds();
  if (target == "fuzz_profile_parse") return TEST_ProfileParseSeeds();
  if (target == "fuzz_sd_events") return TEST_SdEventSeeds();
  if (target == "fuzz_bin_trailer") return TEST_BinTrailerSeeds();
  if (target == "fuzz_movinand_inf") return TEST_MovinandInfSeeds();
  if (target == "fuzz_xmodem_receive") return TEST_XmodemReceiveSeeds();
  if (target == "fuzz_png_reader") return TEST_PngReaderSeeds();
  if (target == "fuzz_pos_script") return TEST_PosScriptSeeds();
  if (target == "fuzz_chart_reader") return TEST_ChartReaderSeeds();
  if (target == "fuzz_chart_photos") return TEST_ChartPhotoSeeds();
  // The folder name is joined to the macro by the compiler, so TOLVIN_FUZZ_CORPUS must be defined
  // as a string literal.
  if (target == "fuzz_image_read") return TEST_ImageReadSeeds(TOLVIN_FUZZ_CORPUS "/fuzz_jp2_decompress");
  if (target == "fuzz_tpg_file") return TEST_TpgFileSeeds();
  if (target == "fuzz_terrain_files") return TEST_TerrainFileSeeds();
  if (target == "fuzz_terrain_queries") return TEST_TerrainQuerySeeds();
  if (target == "fuzz_chart_portrayal") return TEST_ChartPortrayalSeeds();
  if (target == "fuzz_xp_describe") return TEST_XpDescribeSeeds();
  if (target == "fuzz_nmea_receive") return NMEA_FUZZ_ReceiveSeeds();
  if (target == "fuzz_uart_receive") return NMEA_FUZZ_UartReceiveSeeds();
  if (target == "fuzz_nav_flash_scan") return TEST_NavFlashScanSeeds();
  if (target == "fuzz_nav_change") return TEST_NavChangeSeeds();
  if (target == "fuzz_nav_journal") return TEST_NavJournalSeeds();
  if (target == "fuzz_net_directory") return s_netDirectorySeeds();
  if (target == "fuzz_frontend_block") return TEST_FrontendBlockSeeds();
  if (target == "fuzz_nmea_sentence") return NMEA_FUZZ_SentenceSeeds();
  if (target == "fuzz_ais_vdm") return AIS_FUZZ_Seeds();
  if (target == "fuzz_nav_group_tree") return TEST_NavGroupTreeSeeds();
  if (target == "fuzz_nav_manager") return TEST_NavManagerSeeds();
  if (target == "fuzz_nav_tree_ops") return TEST_NavTreeOpsSeeds();
  if (target == "fuzz_nav_multiselect") return TEST_NavMultiSelectSeeds();
  if (target == "fuzz_nav_forms") return TEST_NavFormsSeeds();
  if (target == "fuzz_nav_edit_dialogs") return TEST_NavEditDialogsSeeds();
  if (target == "fuzz_nav_edit_records") return TEST_NavEditRecordsSeeds();
  if (target == "fuzz_nav_sync_record") return TEST_NavSyncRecordSeeds();
  if (target == "fuzz_nav_exchange_item") return NAV_EXCHANGE_FUZZ_ItemSeeds();
  if (target == "fuzz_nav_import") return NAV_EXCHANGE_FUZZ_ImportSeeds();
  if (target == "fuzz_nav_pclink_receive") return NAV_EXCHANGE_FUZZ_PcLinkSeeds();
  if (target == "fuzz_nav_peer_slice") return NAV_EXCHANGE_FUZZ_PeerSliceSeeds();
  if (target == "fuzz_sudp_receive") return s_sudpReceiveSeeds();
  if (target == "fuzz_sonar_column") return TEST_SonarColumnSeeds();
  if (target == "fuzz_ping_settings") return TEST_PingSettingsSeeds();
  if (target == "fuzz_depth_chain") return TEST_DepthChainSeeds();
  if (target == "fuzz_ping_process") return TEST_PingProcessSeeds();
  if (target == "fuzz_synthsim_replay") return TEST_SynthsimReplaySeeds();
  if (target == "fuzz_nav_tick") return NAV_TICK_FUZZ_Seeds();
  if (target == "fuzz_nav_motor") return NAV_MOTOR_FUZZ_Seeds();
  if (target == "fuzz_motor_link") {
    std::vector<FuzzSeed> seeds = VECTRO_FUZZ_Seeds();
    // The second list is a temporary that lives until the loop ends, so its seeds can be moved
    // out. Both lists end up in one folder, so a name used in both would leave one file.
    for (FuzzSeed& s : VECTRO_FUZZ_SimSeeds()) seeds.push_back(std::move(s));
    return seeds;
  }
  if (target == "fuzz_motor_navdata") return VECTRO_NAVDATA_FUZZ_Seeds();
  if (target == "fuzz_brask_json") return BRASK_FUZZ_JsonSeeds();
  if (target == "fuzz_brask_message") return BRASK_FUZZ_MessageSeeds();
  if (target == "fuzz_accessory_download") return ACC_FUZZ_Seeds();
  if (target == "fuzz_btremote") return BTREMOTE_FUZZ_Seeds();
  if (target == "fuzz_sonar_settings") return HISTORY_FUZZ_SettingsSeeds();
  if (target == "fuzz_sonar_cursor") return SONAR_CURSOR_FUZZ_Seeds();
  if (target == "fuzz_sonar_zoom_inset") return SONAR_ZOOM_INSET_FUZZ_Seeds();
  if (target == "fuzz_sonar_sweep") return SONAR_SWEEP_FUZZ_Seeds();
  if (target == "fuzz_sonar_sweep_keys") return SWEEP_KEYS_FUZZ_Seeds();
  if (target == "fuzz_nav_tables") return NAV_TABLES_FUZZ_Seeds();
  if (target == "fuzz_nav_overlay") return NAV_OVERLAY_FUZZ_Seeds();
  if (target == "fuzz_nav_smx_blit") return NAV_SMX_BLIT_FUZZ_Seeds();
  if (target == "fuzz_nav_route_update") return NAV_ROUTE_FUZZ_Seeds();
  if (target == "fuzz_pcc_receive") return PCC_FUZZ_Seeds();
  if (target == "fuzz_instrument_net") return INSTRUMENT_NET_FUZZ_Seeds();
  if (target == "fuzz_inlinetest_receive") return INLINETEST_FUZZ_ReceiveSeeds();
  if (target == "fuzz_sonar_data_block") return INLINETEST_FUZZ_SonarBlockSeeds();
  if (target == "fuzz_icmp_reply") return INLINETEST_FUZZ_IcmpSeeds();
  if (target == "fuzz_chart_card") return TEST_ChartCardSeeds();
  if (target == "fuzz_basemap_labels") return TEST_BasemapLabelSeeds();
  if (target == "fuzz_card_texts") return TEST_CardTextSeeds();
  if (target == "fuzz_chart_info_lines") return CHART_INFO_FUZZ_Seeds();
  if (target == "fuzz_ports") {
    std::vector<FuzzSeed> seeds;
    const char* const names[] = {"demo", "every-table", "ports-file"};
    const std::vector<std::vector<U8>> images = TEST_PortsFuzzSeeds();
    // Names and images are paired by position. The limit of 3 is the number of names, so a further
    // image is left out until it gets a name here.
    for (size_t i = 0; i < images.size() && i < 3; i++)
      seeds.push_back({names[i], std::string(images[i].begin(), images[i].end())});
    return seeds;
  }
  if (target == "fuzz_tide_tables") {
    std::vector<FuzzSeed> seeds;
    const char* const names[] = {"reference-and-subordinate", "hydraulic-late", "two-components",
                                 "low-water-missing", "admiralty-kinds"};
    const std::vector<std::vector<U8>> inputs = TEST_TideTablesFuzzSeeds();
    // Five names go with the first inputs by position, and the limit must grow with the list of
    // names.
    for (size_t i = 0; i < inputs.size() && i < 5; i++)
      seeds.push_back({names[i], std::string(inputs[i].begin(), inputs[i].end())});
    std::vector<std::string> admiraltyNames;
    // This call fills the names along with the inputs. The loop indexes the names without a check,
    // so there must be at least one for each input.
    const std::vector<std::vector<U8>> admiralty = TEST_TideTablesAdmiraltySeeds(&admiraltyNames);
    for (size_t i = 0; i < admiralty.size(); i++)
      seeds.push_back({admiraltyNames[i], std::string(admiralty[i].begin(), admiralty[i].end())});
    return seeds;
  }
  if (target == "fuzz_tide_station") {
    std::vector<FuzzSeed> seeds;
    const char* const names[] = {"gauge", "admiralty-standard", "admiralty-seasonal", "admiralty-secondary",
                                 "secondary-feet", "long-block"};
    const std::vector<std::vector<U8>> inputs = TEST_TideFuzzSeeds();
    // The six names are matched by position as well, so reordering the inputs would put seeds
    // under the wrong names.
    for (size_t i = 0; i < inputs.size() && i < 6; i++)
      seeds.push_back({names[i], std::string(inputs[i].begin(), inputs[i].end())});
    return seeds;
  }
  if (target == "fuzz_n2k_datagram") return N2K_TEST_FuzzSeeds();
  if (target == "fuzz_n2k_values") return N2K_TEST_ValueFuzzSeeds();
  if (target == "fuzz_sfs_lake") return SFS_FUZZ_Seeds();
  if (target == "fuzz_radar_frames") return RADAR_FUZZ_FrameSeeds();
  if (target == "fuzz_radar_playback") return RADAR_FUZZ_PlaybackSeeds();
  if (target == "fuzz_chirp_datagrams") return RADAR_FUZZ_ChirpSeeds();
  if (target == "fuzz_pilotbook_page") return PB_FUZZ_PageSeeds();
  if (target == "fuzz_pilotbook_url") return PB_FUZZ_UrlSeeds();
  if (target == "fuzz_eth_updater") return NET_UPDATE_FUZZ_EthUpdaterSeeds();
  if (target == "fuzz_net_survey") return NET_UPDATE_FUZZ_NetSurveySeeds();
  if (target == "fuzz_sonar_playback") return SONAR_PLAYBACK_FUZZ_Seeds();
  if (target == "fuzz_ping_stream") return SONAR_NET_FUZZ_StreamSeeds();
  if (target == "fuzz_sonar_gmsg") return SONAR_NET_FUZZ_GmsgSeeds();
  if (target == "fuzz_nav_gmsg") return NAV_SHARE_FUZZ_Seeds();
  if (target == "fuzz_zru_logs") return LIVEMAP_FUZZ_Seeds();
  if (target == "fuzz_social_tiles") return LIVEMAP_FUZZ_SocialSeeds();
  if (target == "fuzz_blank_card") return LIVEMAP_FUZZ_BlankCardSeeds();
  // An unknown name is not an error here. The empty list tells the caller.
  return {};
}

int TEST_iWriteFuzzSeeds(const std::string& target, const std::string& folder) {
  std::vector<FuzzSeed> seeds = TEST_FuzzSeeds(target);
  // This comes before any folder is made, so a misspelled target leaves nothing on the disk.
  if (seeds.empty()) return -1;
  // The search starts at 1 to pass over a leading slash: "/tmp/a/b" gives "/tmp", "/tmp/a" and
  // "/tmp/a/b" in turn. After the last slash the search finds nothing, and the prefix is then the
  // whole folder.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string prefix = folder.substr(0, slash);
    // A folder that is already there is fine, so seeds can be written again to the same place.
    // Another failure ends the work with -1.
    if (!prefix.empty() && mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    // The loop has to end here, before its step would add 1 to npos and start over at the
    // beginning of the text.
    if (slash == std::string::npos) break;
  }
  for (const FuzzSeed& seed : seeds) {
    std::string path = folder + "/" + seed.name;
    // Binary mode writes the bytes unchanged, and an existing file of the same name is emptied
    // first. Files of earlier seeds stay in the folder when a later one fails.
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return -1;
    bool written = fwrite(seed.bytes.data(), 1, seed.bytes.size(), file) == seed.bytes.size();
    // fclose is called first in the condition, so the file is closed even after a short write. Its
    // result counts too, because buffered bytes may reach the disk, or fail to, only at this
    // point.
    if (fclose(file) != 0 || !written) return -1;
  }
  return static_cast<int>(seeds.size());
}
