// The host verb "vectro" (see the header).
#include "accessories/host/vectro_verb.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "accessories/motor/u_vectro.h"
#include "board/host/hostctl.h"
#include "core/service/h_memory.h"
#include "core/service/log_me.h"

namespace {

// Turns one line of words from the host control reader into one call on the motor link's client
// interface. VECTRO_VERB_bRun matches the first word and the word count. s_bNumber and s_bList
// check the operands, and s_pu16Block moves lists into pool memory for the call. The words must
// fit one form exactly, because anything else ends in s_bBad, which logs the line and returns
// FALSE. Numbers follow C notation, so 0x10 is 16 and 010 is 8, and the output is written only on
// success.
bool s_bNumber(const char* p, U32 u32Max, U32* pOut) {
  if (p == nullptr || *p == '\0' || *p == '-' || *p == '+') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = strtoull(p, &end, 0);
  if (errno != 0 || *end != '\0' || v > u32Max) return false;
  *pOut = static_cast<U32>(v);
  return true;
}

// "W,W,.." or "-" into indexes.
bool s_bList(const char* p, std::vector<U16>* pOut) {
  // Cleared first, so that "-" yields an empty list whatever the caller passed in.
  pOut->clear();
  if (strcmp(p, "-") == 0) return true;
  const char* q = p;
  while (*q != '\0') {
    char word[16];
    size_t n = strcspn(q, ",");
    // An empty item, as in "1,,2", is refused here, and so is one of 16 characters or more, which
    // would leave no room for the terminator.
    if (n == 0 || n >= sizeof word) return false;
    memcpy(word, q, n);
    word[n] = '\0';
    U32 v = 0;
    if (!s_bNumber(word, 0xFFFF, &v)) return false;
    pOut->push_back(static_cast<U16>(v));
    q += n;
    if (*q == ',') {
      q++;
      // A comma must be followed by another item, so "4,5," fails while "4,5" gives 4 and 5 in
      // that order. Duplicates are kept.
      if (*q == '\0') return false;
    }
  }
  // The bound lets the caller cast the count to U16 without wrapping.
  return pOut->size() <= 0xFFFF;
}

// A pool block holding the list, or null for an empty one.
U16* s_pu16Block(const std::vector<U16>& v) {
  if (v.empty()) return nullptr;
  // The block is not freed in this file; the pointer goes straight to the client call together
  // with its count.
  auto* p = static_cast<U16*>(H_MEMORY_pvMalloc(static_cast<U32>(v.size() * sizeof(U16))));
  memcpy(p, v.data(), v.size() * sizeof(U16));
  return p;
}

// The loop starts at 1 because the format already holds the verb's name. It returns FALSE so that
// callers can log and leave in one statement.
BOOLEAN s_bBad(int argc, char* argv[]) {
  std::string line;
  for (int i = 1; i < argc; i++) {
    line += ' ';
    line += argv[i];
  }
  log_me("host control: vectro:%s: bad arguments", line.c_str());
  return FALSE;
}

// Accepts null for a, so missing words can be compared without checking argc first.
bool s_bIs(const char* a, const char* b) { return a != nullptr && strcmp(a, b) == 0; }

}  // namespace

// Missing operands become null, which s_bIs and s_bNumber both reject. Each branch tests the word
// count before its operands, and a failed test falls through to the next form.
BOOLEAN VECTRO_VERB_bRun(int argc, char* argv[]) {
  if (argc < 2) return s_bBad(argc, argv);
  const char* v = argv[1];
  const char* a2 = argc > 2 ? argv[2] : nullptr;
  const char* a3 = argc > 3 ? argv[3] : nullptr;
  const char* a4 = argc > 4 ? argv[4] : nullptr;
  U32 n = 0, m = 0;
  if (s_bIs(v, "goto") && (argc == 3 || (argc == 4 && s_bIs(a3, "hold"))) && s_bNumber(a2, 0xFFFF, &n)) {
    U_VECTRO_vGotoWaypoint(n, argc == 4 ? TRUE : FALSE);
  } else if (s_bIs(v, "track") && (argc == 3 || (argc == 4 && s_bIs(a3, "start"))) && s_bNumber(a2, 0xFFFF, &n)) {
    U_VECTRO_vFollowRovelo(n, argc == 4 ? TRUE : FALSE);
  } else if (s_bIs(v, "route") && argc >= 3 && argc <= 5 && s_bNumber(a2, 0xFFFF, &n)) {
    // "start" is the last word in both longer forms, so its position depends on argc. With three
    // words a4 is null and this is false.
    const bool bStart = s_bIs(argc == 4 ? a3 : a4, "start");
    if (argc == 3) {
      U_VECTRO_vFollowRoute(n, FALSE);
    } else if (argc == 4 && bStart) {
      U_VECTRO_vFollowRoute(n, TRUE);
    } else if (s_bNumber(a3, 0xFFFF, &m) && (argc == 4 || bStart)) {
      U_VECTRO_vFollowRouteFromPt(n, m, argc == 5 ? TRUE : FALSE);
    } else {
      return s_bBad(argc, argv);
    }
  } else if (s_bIs(v, "backtrack") && argc == 3 && s_bNumber(a2, 0xFFFF, &n)) {
    U_VECTRO_vFollowBackTrack(static_cast<U16>(n));
  } else if (s_bIs(v, "skip") && argc == 2) {
    U_VECTRO_vSkipNextRoutePt();
  } else if (s_bIs(v, "reverse") && argc == 2) {
    U_VECTRO_vReverseRoute();
  } else if (s_bIs(v, "stop") && argc == 2) {
    U_VECTRO_vStopGoto();
  } else if (s_bIs(v, "record") && argc == 3 && (s_bIs(a2, "on") || s_bIs(a2, "off"))) {
    U_VECTRO_vRecord(s_bIs(a2, "on") ? TRUE : FALSE);
  } else if (s_bIs(v, "autopilot") && argc == 3 && s_bNumber(a2, 359, &n)) {
    U_VECTRO_vAdjustAutoPilot(n);
  } else if ((s_bIs(v, "export") || s_bIs(v, "delete")) && argc == 4) {
    std::vector<U16> w, t;
    // Both lists are parsed before a block is allocated, so a bad second list leaves nothing
    // behind. "export - 4,5" passes a count of 0 with null, then a count of 2 with its block.
    if (!s_bList(a2, &w) || !s_bList(a3, &t)) return s_bBad(argc, argv);
    U16* pw = s_pu16Block(w);
    U16* pt = s_pu16Block(t);
    if (s_bIs(v, "export")) {
      U_VECTRO_vExportToVectro(static_cast<U16>(w.size()), pw, static_cast<U16>(t.size()), pt);
    } else {
      U_VECTRO_vDeleteWptsRovelos(static_cast<U32>(w.size()), pw, static_cast<U32>(t.size()), pt);
    }
  } else if (s_bIs(v, "erase") && argc == 2) {
    U_VECTRO_vDeleteAllTWR();
  } else if (s_bIs(v, "steer") && argc == 3 && s_bIs(a2, "left")) {
    U_VECTRO_vSendSteerLeft();
  } else if (s_bIs(v, "steer") && argc == 3 && s_bIs(a2, "right")) {
    U_VECTRO_vSendSteerRight();
  } else if (s_bIs(v, "steer") && argc == 3 && s_bIs(a2, "stop")) {
    U_VECTRO_vSendSteerStop();
  } else if (s_bIs(v, "trim") && argc == 3 && s_bIs(a2, "up")) {
    U_VECTRO_vSendTrimUp();
  } else if (s_bIs(v, "trim") && argc == 3 && s_bIs(a2, "down")) {
    U_VECTRO_vSendTrimDown();
  } else if (s_bIs(v, "trim") && argc == 3 && s_bIs(a2, "stop")) {
    U_VECTRO_vSendTrimStop();
  } else if (s_bIs(v, "jog") && argc == 3 && s_bIs(a2, "forward")) {
    U_VECTRO_vSendJogForward();
  } else if (s_bIs(v, "jog") && argc == 3 && s_bIs(a2, "back")) {
    U_VECTRO_vSendJogBack();
  } else if (s_bIs(v, "jog") && argc == 3 && s_bIs(a2, "left")) {
    U_VECTRO_vSendJogLeft();
  } else if (s_bIs(v, "jog") && argc == 3 && s_bIs(a2, "right")) {
    U_VECTRO_vSendJogRight();
  } else if (s_bIs(v, "bypass") && argc == 2) {
    U_VECTRO_vSendHighSpeedBypassSetting();
  } else if (s_bIs(v, "stow") && argc == 2) {
    U_VECTRO_vStowMotor();
  } else if (s_bIs(v, "deploy") && argc == 2) {
    U_VECTRO_vDeployMotor();
  } else if (s_bIs(v, "pause") && argc == 2) {
    U_VECTRO_vPauseMotor();
  } else if (s_bIs(v, "query") && argc == 3 && (s_bIs(a2, "controller") || s_bIs(a2, "remote") || s_bIs(a2, "both"))) {
    // Each flag is switched off by naming the other target: "controller" gives TRUE, FALSE,
    // "remote" gives FALSE, TRUE, and "both" gives TRUE, TRUE.
    U_VECTRO_vQuerySoftwareVersions(s_bIs(a2, "remote") ? FALSE : TRUE, s_bIs(a2, "controller") ? FALSE : TRUE);
  } else if (s_bIs(v, "update") && argc == 4 && s_bNumber(a2, 0xFFFFFFFF, &n) && s_bNumber(a3, 0xFFFF, &m)) {
    U_VECTRO_bRequestSwUpdate(n, m);
  } else if (s_bIs(v, "cmd") && (argc == 3 || argc == 4) && s_bNumber(a2, QZ_CMD_LAST_CMD_ID, &n)) {
    if (argc == 3) {
      U_VECTRO_vSendCommandNoParam(n);
    } else if (s_bNumber(a3, 0xFFFFFFFF, &m)) {
      U_VECTRO_vSendCommandOneParam(n, m);
    } else {
      return s_bBad(argc, argv);
    }
  } else {
    return s_bBad(argc, argv);
  }
  // TRUE means that the words were accepted and the call was made, not that the motor carried it
  // out.
  return TRUE;
}

void VECTRO_VERB_vStart(void) { HOSTCTL_vRegisterVerb("vectro", VECTRO_VERB_bRun); }
