// Chart files served from memory through the chart reader's read seam.
#include "support/chart_memory.h"

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

// The hooks share one path: each read goes through Take, which finds the bytes by the context's
// ChartId and moves its Address, so the read position lives in the caller's context and not here.
// Uninstalling drops the charts, the file names and the rule, but the read count runs on, so a
// test compares differences.
std::map<SINT, std::vector<U8>> s_charts;
U64 s_u64Reads = 0;
std::set<std::string> s_files;
std::function<BOOL(const char*)> s_fileRule;

// The bytes of n at the cursor, or the escape; advances the cursor.
const U8* Take(CHARTCONTEXT2* c, U32 n) {
  // Counted before the check, so a read that escapes counts too.
  ++s_u64Reads;
  auto it = s_charts.find(c->ChartId);
  // Summed in 64 bits so that a large Address cannot wrap: 0xFFFFFFFE + 4 stays above the size.
  // The escape leaves Address as it was.
  if (it == s_charts.end() || U64{c->Address} + n > it->second.size()) throw CH2_READ_ESCAPE{c->ChartId, c->Address};
  const U8* p = it->second.data() + c->Address;
  c->Address += n;
  return p;
}

UCHAR ReadByte(CHARTCONTEXT2* c) { return *Take(c, 1); }
UINT16 ReadWord(CHARTCONTEXT2* c) {
  const U8* p = Take(c, 2);
  // Low byte first: 34 12 reads as 0x1234.
  return static_cast<UINT16>(p[0] | p[1] << 8);
}
UINT32 ReadLong(CHARTCONTEXT2* c) {
  const U8* p = Take(c, 4);
  return U32{p[0]} | U32{p[1]} << 8 | U32{p[2]} << 16 | U32{p[3]} << 24;
}
void ReadBlock(void* destination, UINT32 count, CHARTCONTEXT2* c) {
  const U8* p = Take(c, count);
  if (count) std::memcpy(destination, p, count);
}

BOOL CheckFile(SINT, const char* name) {
  // A rule, once set, hides the set of names completely.
  if (s_fileRule) return s_fileRule(name);
  return s_files.count(name) ? TRUE : FALSE;
}

const CH2_READ_HOOKS s_sHooks = {ReadByte, ReadWord, ReadLong, ReadBlock, CheckFile};

}  // namespace

void TEST_CHART_vInstall(void) { CH2_vSetReadHooks(&s_sHooks); }

void TEST_CHART_vUninstall(void) {
  CH2_vSetReadHooks(nullptr);
  s_charts.clear();
  s_files.clear();
  s_fileRule = nullptr;
}

void TEST_CHART_vSetChart(SINT chartId, std::vector<U8> bytes) { s_charts[chartId] = std::move(bytes); }

void TEST_CHART_vRemoveChart(SINT chartId) { s_charts.erase(chartId); }

U64 TEST_CHART_u64Reads(void) { return s_u64Reads; }

void TEST_CHART_vSetFiles(std::set<std::string> names) { s_files = std::move(names); }

void TEST_CHART_vSetFileRule(std::function<BOOL(const char*)> rule) { s_fileRule = std::move(rule); }
