// SLP attribute lists and search predicates, as the responder matches them: attribute lists
// "(name=value),(name=value)" (a trailing comma allowed, a bare keyword allowed), predicates
// in the LDAPv3 filter form with "&", "|", "!", "=", the presence test "=*" and "*"
// wildcards inside a value; names and values compare without regard to letter case.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/types.h"

typedef std::vector<std::pair<std::string, std::string>> SLP_ATTRIBUTES;

// FALSE when the list is not of that form.
BOOLEAN SLP_FILTER_bParseAttributes(const std::string& list, SLP_ATTRIBUTES* pAttributes);

// 1 when the attributes satisfy the predicate (an empty predicate is satisfied by all),
// 0 when they do not, -1 when the predicate cannot be parsed.
int SLP_FILTER_iMatch(const std::string& predicate, const SLP_ATTRIBUTES& attributes);

// "*" wildcard match without regard to letter case.
BOOLEAN SLP_FILTER_bWildcardMatch(const std::string& pattern, const std::string& text);

// The attributes named by a comma-separated tag list (all when the list is empty; tags may
// hold "*" wildcards), written back as "(a=b),(c=d)".
std::string SLP_FILTER_SelectAttributes(const SLP_ATTRIBUTES& attributes, const std::string& tagList);
