#include "board/host/item_verb.h"

#include <cstdio>
#include <cstring>

#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "core/service/l_clock.h"
#include "core/service/log_me.h"

namespace {

BOOLEAN s_bVerbItem(int argc, char* argv[]) {
  if (argc < 2) {
    log_me("host control: item needs at least one item id");
    return FALSE;
  }
  std::string lines;
  for (int i = 1; i < argc; i++) {
    if (strlen(argv[i]) != 4) {
      log_me("host control: item: \"%.32s\" is not a four-character id", argv[i]);
      continue;
    }
    lines += ITEM_VERB_sDescribe(argv[i], lm_gettime(nullptr));
    lines += '\n';
  }
  if (lines.empty()) return FALSE;
  FILE* log = HOSTFS_fopen("/host/items.log", "a");
  if (log == nullptr) {
    log_me("host control: item: cannot open host/items.log");
    return FALSE;
  }
  fputs(lines.c_str(), log);
  fclose(log);
  return TRUE;
}

}  // namespace

std::string ITEM_VERB_sDescribe(const char* id, S64 millis) {
  FOURCHARID fcid = 0;
  for (int i = 0; i < 4; i++) fcid |= static_cast<FOURCHARID>(static_cast<U8>(id[i])) << (8 * i);
  char text[96];
  DB_DATA_TYPE value;
  value.u64Raw = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetch(fcid, &value, &bValid, nullptr)) {
    snprintf(text, sizeof text, "%lld %.4s missing", static_cast<long long>(millis), id);
  } else {
    snprintf(text, sizeof text, "%lld %.4s %s %u %.6g", static_cast<long long>(millis), id,
             bValid ? "valid" : "expired", static_cast<unsigned>(value.u32Val), static_cast<double>(value.fVal));
  }
  return text;
}

void ITEM_VERB_vStart(void) { HOSTCTL_vRegisterVerb("item", s_bVerbItem); }
