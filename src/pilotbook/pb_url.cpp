// URLs of the pilot-book pages.

#include "pilotbook/pb_url.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Takes page URLs apart, resolves them against a base and turns "file:" URLs into unit paths and
// back. Split fills the record, Resolve combines two of them with the help of Merge and
// RemoveDotSegments, and the public functions write the result back into text that Dup puts in a
// malloc block. The has flags tell a part that is empty from one that is absent, which decides
// what a reference takes over from its base. No state is kept between calls.
struct URL_PARTS {
  bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
  std::string scheme, authority, path, query, fragment;
};

URL_PARTS Split(const std::string& s) {
  URL_PARTS u;
  size_t i = 0;
  // Scheme: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
  if (!s.empty() && std::isalpha(static_cast<unsigned char>(s[0]))) {
    size_t j = 1;
    while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '+' || s[j] == '-' || s[j] == '.')) ++j;
    if (j < s.size() && s[j] == ':') {
      u.hasScheme = true;
      u.scheme = s.substr(0, j);
      i = j + 1;
    }
  }
  // Here i is at most s.size(), which compare needs because it throws for a start beyond the end.
  // "file:" alone leaves i at the end and has no authority.
  if (s.compare(i, 2, "//") == 0) {
    const size_t end = s.find_first_of("/?#", i + 2);
    u.hasAuthority = true;
    u.authority = s.substr(i + 2, (end == std::string::npos ? s.size() : end) - (i + 2));
    i = end == std::string::npos ? s.size() : end;
  }
  const size_t pathEnd = s.find_first_of("?#", i);
  u.path = s.substr(i, (pathEnd == std::string::npos ? s.size() : pathEnd) - i);
  i = pathEnd == std::string::npos ? s.size() : pathEnd;
  if (i < s.size() && s[i] == '?') {
    const size_t end = s.find('#', i);
    u.hasQuery = true;
    u.query = s.substr(i + 1, (end == std::string::npos ? s.size() : end) - (i + 1));
    i = end == std::string::npos ? s.size() : end;
  }
  if (i < s.size() && s[i] == '#') {
    u.hasFragment = true;
    u.fragment = s.substr(i + 1);
  }
  return u;
}

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string in) {
  std::string out;
  while (!in.empty()) {
    if (in.compare(0, 3, "../") == 0) in.erase(0, 3);
    else if (in.compare(0, 2, "./") == 0) in.erase(0, 2);
    else if (in.compare(0, 3, "/./") == 0) in.erase(0, 2);
    else if (in == "/.") in = "/";
    else if (in.compare(0, 4, "/../") == 0 || in == "/..") {
      in = in.size() == 3 ? std::string("/") : in.substr(3);
      // The last segment written goes with its slash: for "/a/b/../c", out is "/a/b" when "/../c"
      // is met, so out becomes "/a", in becomes "/c" and the result is "/a/c". With out empty
      // there is nothing to cut, so steps above the root stay at the root.
      const size_t cut = out.rfind('/');
      out.erase(cut == std::string::npos ? 0 : cut);
    } else if (in == "." || in == "..") in.clear();
    else {
      // A leading slash belongs to its segment, so the search starts behind it. At least one
      // character moves to out in each pass here, which ends the loop.
      size_t next = in.find('/', in[0] == '/' ? 1 : 0);
      if (next == std::string::npos) next = in.size();
      out += in.substr(0, next);
      in.erase(0, next);
    }
  }
  return out;
}

// RFC 3986 section 5.2.3.
std::string Merge(const URL_PARTS& base, const std::string& ref) {
  if (base.hasAuthority && base.path.empty()) return "/" + ref;
  const size_t cut = base.path.rfind('/');
  // The reference replaces what follows the last slash: "/pb/1.pbp" with "2.pbp" gives
  // "/pb/2.pbp".
  return cut == std::string::npos ? ref : base.path.substr(0, cut + 1) + ref;
}

URL_PARTS Resolve(const URL_PARTS& r, const URL_PARTS& base) {
  URL_PARTS t;
  if (r.hasScheme) {
    t = r;
    t.path = RemoveDotSegments(r.path);
  } else {
    if (r.hasAuthority) {
      t.hasAuthority = true;
      t.authority = r.authority;
      t.path = RemoveDotSegments(r.path);
      t.hasQuery = r.hasQuery;
      t.query = r.query;
    } else {
      // A reference such as "#x" stays on the base page: the path is kept as it stands, and so is
      // the base's query unless the reference brings its own.
      if (r.path.empty()) {
        t.path = base.path;
        t.hasQuery = r.hasQuery || base.hasQuery;
        t.query = r.hasQuery ? r.query : base.query;
      } else {
        t.path = RemoveDotSegments(r.path[0] == '/' ? r.path : Merge(base, r.path));
        t.hasQuery = r.hasQuery;
        t.query = r.query;
      }
      t.hasAuthority = base.hasAuthority;
      t.authority = base.authority;
    }
    t.hasScheme = base.hasScheme;
    t.scheme = base.scheme;
  }
  t.hasFragment = r.hasFragment;
  t.fragment = r.fragment;
  return t;
}

// The block comes from malloc, so it is released with std::free and not with the pool's
// H_MEMORY_vFree.
char* Dup(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (p != nullptr) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

char* HTParse(const char* aName, const char* relatedName, int wanted) {
  if (aName == nullptr) return nullptr;
  URL_PARTS t = Split(aName);
  if (relatedName != nullptr) t = Resolve(t, Split(relatedName));
  else t.path = t.hasScheme || t.hasAuthority ? RemoveDotSegments(t.path) : t.path;
  const bool punct = (wanted & PARSE_PUNCTUATION) != 0;
  std::string out;
  if ((wanted & PARSE_ACCESS) && t.hasScheme) out += t.scheme + (punct ? ":" : "");
  if ((wanted & PARSE_HOST) && t.hasAuthority) out += (punct ? "//" : "") + t.authority;
  if (wanted & PARSE_PATH) {
    out += t.path;
    // The "?" is written even without PARSE_PUNCTUATION; otherwise path and query would run
    // together.
    if (t.hasQuery) out += "?" + t.query;
  }
  if ((wanted & PARSE_ANCHOR) && t.hasFragment) out += (punct ? "#" : "") + t.fragment;
  return Dup(out);
}

BOOLEAN HTURL_isAbsolute(const char* url) { return url != nullptr && Split(url).hasScheme; }

char* HTWWWToLocal(const char* url, const char* base) {
  if (url == nullptr) return nullptr;
  URL_PARTS t = Split(url);
  // With no base, a relative reference ends up without a scheme and is refused by the next test.
  t = base != nullptr ? Resolve(t, Split(base)) : Resolve(t, URL_PARTS{});
  if (!t.hasScheme || strcasecmp(t.scheme.c_str(), "file") != 0) return nullptr;
  if (t.hasAuthority && !t.authority.empty() && strcasecmp(t.authority.c_str(), "localhost") != 0) return nullptr;
  if (t.path.empty() || t.path[0] != '/') return nullptr;
  std::string out;
  for (size_t i = 0; i < t.path.size(); ++i) {
    // Both digits must be there: "%20" gives 2 * 16 + 0 = 32, a blank, while "%2" at the end or
    // "%zz" is copied unchanged.
    if (t.path[i] == '%' && i + 2 < t.path.size()) {
      const int a = Hex(t.path[i + 1]);
      const int b = Hex(t.path[i + 2]);
      if (a >= 0 && b >= 0 && (a | b) != 0) {  // %00 stays as it is
        out += static_cast<char>(a * 16 + b);
        i += 2;
        continue;
      }
    }
    out += t.path[i];
  }
  // Decoding can bring up new dot segments, so they are removed again: "/mnt/%2e%2e/x" becomes
  // "/x".
  return Dup(RemoveDotSegments(out));
}

char* HTLocalToWWW(const char* local) {
  if (local == nullptr || local[0] != '/') return nullptr;
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (const char* p = local; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // "%" is escaped so that HTWWWToLocal gives back the same bytes, "#" and "?" because they
    // would end the path.
    if (c <= 0x20 || c >= 0x7F || c == '%' || c == '#' || c == '?') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return Dup(out);
}

BOOLEAN PB_URL_bOnCard(const char* path) {
  if (path == nullptr) return FALSE;
  // The ten characters include the closing slash, so "/mnt/mmc01/x" does not match. Letter case is
  // ignored here; T_HTML_bLoadPage compares the root once more with case.
  if (strncasecmp(path, "/mnt/mmc0/", 10) != 0 && strncasecmp(path, "/mnt/mmc1/", 10) != 0) return FALSE;
  const std::string p(path);
  return RemoveDotSegments(p) == p && p.find("/../") == std::string::npos && p.find("/./") == std::string::npos;
}
