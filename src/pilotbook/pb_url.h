// URLs of the pilot-book pages: resolving a reference against a base (RFC 3986 section 5.2,
// with dot-segment removal) and mapping "file:" URLs to unit paths and back. Results are
// allocated with malloc; the caller frees them.
#pragma once

#include "base/types.h"

// The components of a resolved URL that HTParse returns.
constexpr int PARSE_ACCESS = 16;       // scheme
constexpr int PARSE_HOST = 8;          // authority
constexpr int PARSE_PATH = 4;          // path and query
constexpr int PARSE_ANCHOR = 2;        // fragment
constexpr int PARSE_PUNCTUATION = 1;   // ":", "//", "#" with the parts
constexpr int PARSE_ALL = 31;

// aName resolved against relatedName (null: aName alone), reduced to the wanted parts; null
// when aName is null or memory runs out.
char* HTParse(const char* aName, const char* relatedName, int wanted);
// TRUE when the URL begins with a scheme ("file:", "http:" ...).
BOOLEAN HTURL_isAbsolute(const char* url);
// The unit path of url resolved against base: a "file:" URL with an empty or "localhost"
// authority, its path with %XX escapes decoded. Null for any other URL.
char* HTWWWToLocal(const char* url, const char* base);
// The "file:" URL of an absolute unit path ("file://" + the path, characters outside the
// printable ASCII set, blanks, "%" and "#" escaped); null for a relative path.
char* HTLocalToWWW(const char* local);
// TRUE when path, an absolute unit path without dot segments, lies under the root of a card
// slot ("/mnt/mmc0/" or "/mnt/mmc1/").
BOOLEAN PB_URL_bOnCard(const char* path);
