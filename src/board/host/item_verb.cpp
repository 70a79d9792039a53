/*
 * Registers a host-control verb that reads or writes data-store items by four-character id. The
 * handler passes "set" to a routine that checks the words, then the item's existence, then the
 * store's answer. Otherwise it gathers one line per id and appends them to the log together. Both
 * ways pack the id text into the store's key alike.
 */
#include "board/host/item_verb.h"

#include <cstdio>
#include <cstring>

#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "core/service/l_clock.h"
#include "core/service/log_me.h"

namespace {

FOURCHARID s_fcid(const char* id) {
  FOURCHARID fcid = 0;
  // The first character lands in the lowest byte: "CCST" gives 0x54534343. The U8 cast keeps bytes
  // from 0x80 up from sign-extending over the others.
  for (int i = 0; i < 4; i++) fcid |= static_cast<FOURCHARID>(static_cast<U8>(id[i])) << (8 * i);
  return fcid;
}

// Decimal digits only, 0..4,294,967,295.
BOOLEAN s_bU32(const char* word, U32* pValue) {
  // Ten digits at most keep the sum below 10^10, far inside U64, so the range check can wait until
  // after the loop.
  if (word == nullptr || word[0] == '\0' || strlen(word) > 10) return FALSE;
  U64 value = 0;
  for (const char* c = word; *c != '\0'; c++) {
    if (*c < '0' || *c > '9') return FALSE;
    value = value * 10 + static_cast<U64>(*c - '0');
  }
  if (value > 0xFFFFFFFFull) return FALSE;
  *pValue = static_cast<U32>(value);
  return TRUE;
}

// "item set ID VALUE": the existing item written at normal priority, as a task writes it.
BOOLEAN s_bSetItem(int argc, char* argv[]) {
  U32 value = 0;
  if (argc != 4 || strlen(argv[2]) != 4 || !s_bU32(argv[3], &value)) {
    log_me("host control: item set needs ID (four characters) and VALUE (decimal, 0..4294967295)");
    return FALSE;
  }
  const FOURCHARID fcid = s_fcid(argv[2]);
  if (!H_DATABASE_bFetch(fcid, nullptr, nullptr, nullptr)) {
    log_me("host control: item set: no item %.4s", argv[2]);
    return FALSE;
  }
  // A true result is handled as the refusal here, the reverse of the fetch above.
  if (H_DATABASE_bUpdateValueU32(fcid, value, P_NORMAL)) {
    log_me("host control: item set: %.4s refused %u (held at a higher priority)", argv[2], static_cast<unsigned>(value));
    return FALSE;
  }
  return TRUE;
}

BOOLEAN s_bVerbItem(int argc, char* argv[]) {
  // "set" has three characters, so it cannot hide a valid item id.
  if (argc >= 2 && strcmp(argv[1], "set") == 0) return s_bSetItem(argc, argv);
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
  // With no usable id the log is not even opened; one good id among bad ones still succeeds.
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
  const FOURCHARID fcid = s_fcid(id);
  char text[96];
  DB_DATA_TYPE value;
  value.u64Raw = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetch(fcid, &value, &bValid, nullptr)) {
    snprintf(text, sizeof text, "%lld %.4s missing", static_cast<long long>(millis), id);
  } else {
    // An expired item still prints its value.
    snprintf(text, sizeof text, "%lld %.4s %s %u %.6g", static_cast<long long>(millis), id,
             bValid ? "valid" : "expired", static_cast<unsigned>(value.u32Val), static_cast<double>(value.fVal));
  }
  return text;
}

void ITEM_VERB_vStart(void) { HOSTCTL_vRegisterVerb("item", s_bVerbItem); }
