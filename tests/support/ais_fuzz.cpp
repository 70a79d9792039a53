// The body and the seeds of fuzz_ais_vdm.
#include "support/ais_fuzz.h"

#include <cstdlib>
#include <cstring>

#include "engine/ais/ais_manager.h"
#include "engine/ais_pool.h"
#include "support/ais_armour.h"

namespace {

// The search stops at size bytes, so a field without a zero is reported instead of being read past
// its end.
bool s_bTerminated(const UCHAR* p, size_t size) { return std::memchr(p, 0, size) != nullptr; }

// Visits unused slots as well as used ones, so a slot left valid behind NumOfTargets aborts too.
// The count is tested first because the pair search below uses it as an array bound.
void s_vCheck(const AISPOOL& pool) {
  if (pool.NumOfTargets > AIS_POOL_TARGETS) std::abort();
  for (UINT i = 0; i < AIS_POOL_TARGETS; i++) {
    const aisTargetINFO& a = pool.TargetStruct[i].aisInfo;
    const bool bUsed = i < pool.NumOfTargets;
    // A used slot must hold exactly 1 here, while an unused one may hold anything but 1.
    if (bUsed != (a.validTarget == 1)) std::abort();
    // Placed before the skip of unused slots: a slot emptied by a removal must hold terminated
    // texts as well.
    if (!s_bTerminated(a.Name, sizeof a.Name) || !s_bTerminated(a.CallSign, sizeof a.CallSign) ||
        !s_bTerminated(a.Destination, sizeof a.Destination)) {
      std::abort();
    }
    if (!bUsed) continue;
    // Starting at i + 1 compares each pair once.
    for (UINT j = i + 1; j < pool.NumOfTargets; j++) {
      if (pool.TargetStruct[j].aisInfo.MMSI == a.MMSI) std::abort();
    }
  }
}

// A binary message as decoded: complete or not, its fields in range and its payload within the
// joined characters.
void s_vCheckBinary(ERRORCODE e, const ais_manager::aisDataBinary& d) {
  // The returned code and the one stored in the result must agree, on failure as on success.
  if (e != d.eResult) std::abort();
  // Must come before the strlen below, which relies on a zero inside acPayload.
  if (std::memchr(d.acPayload, 0, sizeof d.acPayload) == nullptr) std::abort();
  if (e != ENG_SUCCESS) {
    // A refused sentence may neither claim completeness nor leave a bit count behind.
    if (d.bComplete || d.u32Bits != 0) std::abort();
    return;
  }
  // Fragments count from 1, so number 0 or a number above the count aborts, as does a count above
  // 9.
  if (d.u32FragmentNumber < 1 || d.u32FragmentNumber > d.u32FragmentCount || d.u32FragmentCount > 9) std::abort();
  // A payload character carries six bits, so at most five of them can be padding.
  if (d.u32Channel > 3 || d.u32FillBits > 5) std::abort();
  // Four characters such as "1P0w" allow at most 24 bits. A message still waiting for fragments
  // succeeds with a bit count of 0.
  if (d.u32Bits > 6 * std::strlen(d.acPayload) || (!d.bComplete && d.u32Bits != 0)) std::abort();
}

}  // namespace

// Cuts the input into lines, feeds each to the removal or to the decoders, and checks the pool
// after each line. The pool is static but set up afresh per run, so targets of an earlier input do
// not carry over.
void AIS_FUZZ_vRun(const uint8_t* data, size_t size) {
  static AISPOOL s_pool;
  ais_InitStruct(&s_pool);
  U32 u32Time = 1000;
  size_t start = 0;
  while (start < size) {
    size_t end = start;
    while (end < size && data[end] != '\n') end++;
    std::string line(reinterpret_cast<const char*>(data + start), end - start);
    // Steps over the line end. For a last line without one, start becomes size + 1 and the loop
    // ends; a final line end adds no empty line.
    start = end + 1;
    // The first byte sets the time step, 0 to 96 units, so the input itself controls how far apart
    // sentences arrive: "AIVDM" starts with 65 and adds 65, an empty line adds 1.
    u32Time += line.empty() ? 1u : static_cast<U8>(line[0]) % 97u;
    if (!line.empty() && line[0] == '-') {
      // "-149" gives index 149 and "--1" gives -1, so negative indexes can be reached. A "-" with
      // no number after it gives 0.
      ais_RemoveTarget(&s_pool, std::atoi(line.c_str() + 1));
    } else {
      // The intake reads a terminated text; an embedded zero ends it early.
      U32 count = 0, number = 0;
      // The three entries share count and number; the field decoders below receive the values
      // these calls leave there.
      ais_DecodeVDM(&s_pool, &count, &number, line.data(), &u32Time);
      // The addressed and broadcast binary messages, through the entries and the field decoders.
      ais_DecodeABM(&s_pool, &count, &number, line.data(), &u32Time);
      ais_DecodeBBM(&s_pool, &count, &number, line.data(), &u32Time);
      static ais_manager::AISManager s_manager;
      ais_manager::aisDataABM abm{};
      ais_manager::aisDataBBM bbm{};
      s_vCheckBinary(s_manager.ais_DecodeSentence(line.c_str(), count, number, abm), abm);
      s_vCheckBinary(s_manager.ais_DecodeSentence(line.c_str(), count, number, bbm), bbm);
      // The same text as a full sentence through the checks.
      std::string full = "!" + line + "\r\n";
      // Neither eCode nor the return value is looked at; the call is there to run the checks over
      // arbitrary text.
      enCode_ais eCode = AIS_CODE_NONE;
      ais_MsgCheck(full.data(), &eCode);
    }
    s_vCheck(s_pool);
  }
}

// Each seed is built by filling a message structure, encoding it to bits, cutting these into
// sentences and joining their bodies with line ends. The structures are reused, so a field set for
// one seed still holds in the next unless it is overwritten.
std::vector<FuzzSeed> AIS_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  auto add = [&seeds](const std::string& name, const std::vector<std::string>& sentences) {
    std::string bytes;
    for (const std::string& s : sentences) bytes += AIS_ARMOUR_sBody(s) + "\n";
    seeds.push_back({name, bytes});
  };
  AIS_POSITION_A a;
  a.mmsi = 366123456;
  a.sog = 105;
  // In 1/10000 minute a degree is 600000 units: 15424800 is 25.708 degrees north, and -48133200 is
  // 80.222 degrees west.
  a.lat = 15424800;
  a.lon = -48133200;
  a.cog = 900;
  a.heading = 90;
  a.second = 5;
  add("type1", AIS_ARMOUR_Sentences(AIS_ARMOUR_PositionA(a)));
  a.type = 2;
  a.mmsi = 244650123;
  add("type2", AIS_ARMOUR_Sentences(AIS_ARMOUR_PositionA(a)));
  a.type = 3;
  a.mmsi = 209000001;
  add("type3", AIS_ARMOUR_Sentences(AIS_ARMOUR_PositionA(a)));
  AIS_STATIC_A s;
  s.mmsi = 366123456;
  s.name = "GULF STREAM";
  s.callSign = "WDC1234";
  s.destination = "MIAMI";
  s.month = 7, s.day = 14, s.hour = 18, s.minute = 30;
  s.bow = 100, s.stern = 20, s.port = 10, s.starboard = 12;
  s.draught = 85;
  s.imo = 9074729;
  // The 424 bits need 71 characters of six bits (426, so 2 fill bits). That is more than the 60 a
  // sentence takes by default, hence the two fragments five[0] and five[1] used below.
  const std::vector<std::string> five = AIS_ARMOUR_Sentences(AIS_ARMOUR_StaticA(s), 3, 'B');
  add("type5", five);
  // The second fragment comes too early, then the first, then the second again, so the last two
  // lines form a pair in the right order.
  add("type5_out_of_order", {five[1], five[0], five[1]});
  add("type5_fragment_two_alone", {five[1]});
  AIS_AIRCRAFT p;
  p.mmsi = 111232511;
  p.altitude = 300;
  p.sog = 140;
  add("type9", AIS_ARMOUR_Sentences(AIS_ARMOUR_Aircraft(p)));
  AIS_POSITION_B b;
  b.mmsi = 338000001;
  b.sog = 55;
  b.lat = 15414000;
  b.lon = -48120000;
  b.name = "SEA SPRAY";
  b.shipType = 37;
  b.bow = 9, b.stern = 3, b.port = 2, b.starboard = 2;
  add("type18", AIS_ARMOUR_Sentences(AIS_ARMOUR_PositionB(b)));
  add("type19", AIS_ARMOUR_Sentences(AIS_ARMOUR_ExtendedPositionB(b)));
  // part stays 0 here, which selects the name; the second seed sets it to 1 for type, call sign
  // and dimensions.
  AIS_STATIC_B sb;
  sb.mmsi = 338000001;
  sb.name = "SEA SPRAY";
  add("type24_part_a", AIS_ARMOUR_Sentences(AIS_ARMOUR_StaticB(sb)));
  sb.part = 1;
  sb.callSign = "WDE5678";
  sb.shipType = 37;
  sb.bow = 9, sb.stern = 3, sb.port = 2, sb.starboard = 2;
  add("type24_part_b", AIS_ARMOUR_Sentences(AIS_ARMOUR_StaticB(sb)));
  // Written out by hand, since the encoder offers no type 4; the leading "4" of the payload is the
  // type.
  add("type4_not_decoded", {"!AIVDM,1,1,,A,403OHp0000000000000000000000,0*28"});
  // 28 characters, 168 bits: the length of a position report, with type 1 in the first character.
  const std::string payload = "15M:Ih001sr@iMP>eM81j1Jt0000";
  // The sentences made by AIS_ARMOUR_sSentence carry a matching checksum, so a refusal has to come
  // from the altered field and not from the sum. The three fragments of "5" join to 65 characters,
  // 390 bits, short of the 424 of type 5.
  add("refusals",
      {AIS_ARMOUR_sSentence("AIVDM,0,1,,A," + payload + ",0"), AIS_ARMOUR_sSentence("AIVDM,10,1,,A," + payload + ",0"),
       AIS_ARMOUR_sSentence("AIVDM,1,0,,A," + payload + ",0"), AIS_ARMOUR_sSentence("AIVDM,1,1,,C," + payload + ",0"),
       AIS_ARMOUR_sSentence("AIVDM,1,1,,A," + payload + ","), AIS_ARMOUR_sSentence("AIVDM,1,1,,A," + payload + ",6"),
       AIS_ARMOUR_sSentence("AIVDM,1,1,12,A," + payload + ",0"), AIS_ARMOUR_sSentence("AIVDM,1,1,,A,15M:Ih001s,0"),
       AIS_ARMOUR_sSentence("AIVDM,1,1,,A," + payload + "~,0"), "!AIVDM,1,1,,A," + payload + ",0*0B",
       "!AIVDM,1,1,,A," + payload + ",0", AIS_ARMOUR_sSentence("AIVDM,3,1,1,A," + std::string(40, '5') + ",0"),
       AIS_ARMOUR_sSentence("AIVDM,3,2,1,A," + std::string(24, '5') + ",0"), AIS_ARMOUR_sSentence("AIVDM,3,3,1,A,5,0"),
       AIS_ARMOUR_sSentence("AIVDM,1,1,,A," + std::string(70, '1') + ",0")});
  // Addressed and broadcast binary messages: one and two fragments, fill bits, refusals.
  seeds.push_back({"binary_messages",
                   "AIABM,1,1,0,230123456,1,6,1P0w,2*53\n"
                   "AIBBM,2,1,5,2,8,1P0w,0*43\n"
                   "AIBBM,2,2,5,2,8,w,4*15\n"
                   "AIABM,1,1,0,230123456,1,6,1P0w,2*54\n"
                   "AIBBM,2,2,5,2,8,w,4*15\n"
                   "AIABM,1,1,4,230123456,1,6,1P0w,0*55\n"
                   "AIBBM,3,1,1,0,8," + std::string(63, 'w') + ",0\n"
                   "AIBBM,3,2,1,0,8," + std::string(63, 'w') + ",0\n"
                   "AIBBM,3,3,1,0,8,w,5\n"});
  // Many vessels, then removals.
  std::vector<std::string> many;
  // 160 vessels are more than the pool's 150 places. Because 7919 shares no factor with 1000, the
  // MMSIs are distinct and arrive unsorted: 200000000, 200000919, 200000838 and so on.
  for (U32 i = 0; i < 160; i++) {
    a.type = 1;
    a.mmsi = 200000000u + (i * 7919u) % 1000u;
    for (const std::string& sentence : AIS_ARMOUR_Sentences(AIS_ARMOUR_PositionA(a))) many.push_back(sentence);
  }
  std::string bytes;
  for (const std::string& sentence : many) bytes += AIS_ARMOUR_sBody(sentence) + "\n";
  // First entry, upper limit, middle, beyond the array, negative. Once "-0" has shortened a full
  // pool, 149 is the first index behind the used entries.
  bytes += "-0\n-149\n-75\n-200\n--1\n";
  seeds.push_back({"full_pool_and_removals", bytes});
  return seeds;
}
