// The case-blind comparisons of the navigation edit helpers.
#include "nav/edit/t_nav_edit_draw.h"

namespace {

unsigned s_uFold(char c) {
  const unsigned u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
}

S32 s_s32Compare(const char* s1, const char* s2, U32 u32Length) {
  if (s1 == nullptr || s2 == nullptr) return s1 == s2 ? 0 : (s1 == nullptr ? -1 : 1);
  for (U32 i = 0;; i++) {
    const unsigned a = s_uFold(s1[i]), b = s_uFold(s2[i]);
    if (a != b) return a < b ? -1 : 1;
    if (a == 0 || i + 1 >= u32Length) return 0;
  }
}

}  // namespace

S32 T_NAV_EDIT_s32StrcmpIgnoreCase(const char* s1, const char* s2) { return s_s32Compare(s1, s2, 0xFFFFFFFFu); }

S32 T_NAV_EDIT_s32StrncmpIgnoreCase(const char* s1, const char* s2, U32 u32Length) {
  return s_s32Compare(s1, s2, u32Length);
}
