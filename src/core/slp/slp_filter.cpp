// SLP attribute lists and predicates (see slp_filter.h).
#include "core/slp/slp_filter.h"

#include <cctype>

namespace {

// Turns attribute lists into name and value pairs, evaluates search predicates against those pairs
// and writes selected attributes back as text. SLP_FILTER_iMatch runs an Evaluator over the
// predicate: filter handles the parenthesised operators and calls itself for nested terms, while
// item settles a single name=value comparison through the wildcard matcher. The position and the
// bOk flag are shared by the whole recursion, so a syntax error at any depth ends in -1 instead of
// a match result.
std::string s_trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool s_bEqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Recursive-descent predicate evaluation over text[at...]; depth bounded against deep nesting.
struct Evaluator {
  const std::string& text;
  const SLP_ATTRIBUTES& attrs;
  size_t at = 0;
  bool bOk = true;
  int depth = 0;

  void skipSpace() {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  }
  // Leaves at just behind the closing parenthesis of the term. A false return means either no
  // match or a syntax error, and only bOk tells the two apart.
  bool filter() {
    skipSpace();
    // Nesting of 32 levels is accepted and the 33rd clears bOk, which bounds the stack one
    // predicate can use.
    if (at >= text.size() || text[at] != '(' || ++depth > 32) { bOk = false; return false; }
    ++at;
    skipSpace();
    bool result = false;
    if (at < text.size() && (text[at] == '&' || text[at] == '|')) {
      bool bAnd = text[at++] == '&';
      // AND starts from true and OR from false, so the first operand decides. Operands are still
      // evaluated once the result is settled, because at has to move past them.
      result = bAnd;
      int n = 0;
      for (skipSpace(); bOk && at < text.size() && text[at] == '('; skipSpace(), ++n) {
        bool r = filter();
        result = bAnd ? (result && r) : (result || r);
      }
      if (n == 0) bOk = false;
    } else if (at < text.size() && text[at] == '!') {
      ++at;
      result = !filter();
    } else {
      result = item();
    }
    skipSpace();
    if (!bOk || at >= text.size() || text[at] != ')') { bOk = false; return false; }
    ++at;
    --depth;
    return result;
  }
  bool item() {
    size_t close = text.find(')', at);
    size_t eq = text.find('=', at);
    // npos is the largest size_t, so a missing '(' never compares below close.
    if (close == std::string::npos || eq == std::string::npos || eq > close || text.find('(', at) < close) {
      bOk = false;
      return false;
    }
    std::string name = s_trim(text.substr(at, eq - at));
    std::string value = s_trim(text.substr(eq + 1, close - eq - 1));
    at = close;
    if (name.empty()) { bOk = false; return false; }
    // A name may occur more than once: a value that does not fit lets the search go on, and one
    // fitting value is enough.
    for (const auto& [attrName, attrValue] : attrs) {
      if (!s_bEqualNoCase(attrName, name)) continue;
      if (value == "*" || SLP_FILTER_bWildcardMatch(value, attrValue)) return true;
    }
    return false;
  }
};

}  // namespace

BOOLEAN SLP_FILTER_bWildcardMatch(const std::string& pattern, const std::string& text) {
  // Iterative glob with one backtrack point: linear in practice, no recursion.
  size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  // On a mismatch the last star swallows one more character and matching resumes behind it. With
  // "a*c" on "abcbc" the star first takes "b", the pattern runs out at index 3, and the star grows
  // until the final "c" fits.
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && std::tolower(static_cast<unsigned char>(pattern[p])) ==
                                         std::tolower(static_cast<unsigned char>(text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return FALSE;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size() ? TRUE : FALSE;
}

BOOLEAN SLP_FILTER_bParseAttributes(const std::string& list, SLP_ATTRIBUTES* pAttributes) {
  pAttributes->clear();
  size_t at = 0;
  while (at < list.size()) {
    if (list[at] == ',') { ++at; continue; }
    if (list[at] == '(') {
      // Looking for the parenthesis before any comma lets a value hold commas: "(a=1,2),b" gives a
      // with "1,2" and b with an empty value.
      size_t close = list.find(')', at);
      if (close == std::string::npos) return FALSE;
      std::string inner = list.substr(at + 1, close - at - 1);
      size_t eq = inner.find('=');
      if (eq == std::string::npos) return FALSE;
      pAttributes->emplace_back(s_trim(inner.substr(0, eq)), s_trim(inner.substr(eq + 1)));
      at = close + 1;
    } else {
      size_t comma = list.find(',', at);
      if (comma == std::string::npos) comma = list.size();
      std::string keyword = s_trim(list.substr(at, comma - at));
      if (keyword.find_first_of("()=") != std::string::npos) return FALSE;
      if (!keyword.empty()) pAttributes->emplace_back(keyword, std::string());
      at = comma;
    }
    if (at < list.size() && list[at] != ',') return FALSE;
  }
  return TRUE;
}

int SLP_FILTER_iMatch(const std::string& predicate, const SLP_ATTRIBUTES& attributes) {
  if (s_trim(predicate).empty()) return 1;
  Evaluator e{predicate, attributes};
  bool r = e.filter();
  e.skipSpace();
  // Text behind the outer term is an error too: for "(a=b)x" the position stops at 5 of 6, giving
  // -1.
  if (!e.bOk || e.at != predicate.size()) return -1;
  return r ? 1 : 0;
}

std::string SLP_FILTER_SelectAttributes(const SLP_ATTRIBUTES& attributes, const std::string& tagList) {
  std::vector<std::string> tags;
  for (size_t at = 0; at <= tagList.size();) {
    size_t comma = tagList.find(',', at);
    if (comma == std::string::npos) comma = tagList.size();
    std::string tag = s_trim(tagList.substr(at, comma - at));
    if (!tag.empty()) tags.push_back(tag);
    at = comma + 1;
  }
  std::string out;
  for (const auto& [name, value] : attributes) {
    // Without tags everything is wanted. The output keeps the order of the attributes, not of the
    // tags, and an attribute hit by two tags is written once.
    bool bWanted = tags.empty();
    for (const std::string& tag : tags) bWanted = bWanted || SLP_FILTER_bWildcardMatch(tag, name);
    if (!bWanted) continue;
    if (!out.empty()) out += ',';
    out += value.empty() ? name : "(" + name + "=" + value + ")";
  }
  return out;
}
