/*
 * Matches names against wildcards and orders entries without regard to letter case, upper-casing
 * each byte through the C library's toupper; names that tie once upper-cased fall back to their
 * raw bytes, so the order is total.
 */
#include "platform/directory_search.h"

#include <algorithm>
#include <cctype>

namespace pendrake {
namespace {

int UpperByte(char c) { return std::toupper(static_cast<unsigned char>(c)); }

bool UpperLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return UpperByte(x) < UpperByte(y); });
}

}  // namespace

bool MatchesWildcard(const std::string& pattern_text, const std::string& name_text) {
  const char* pattern = pattern_text.c_str();
  const char* name = name_text.c_str();
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      // The last star and where its run began are kept; on a mismatch the star takes one more
      // character, e.g. "*.txt" against "a.txt" first fails at 'a', then matches with the star
      // taking "a".
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern != '\0' && UpperByte(*pattern) == UpperByte(*name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

bool SearchesBefore(const std::string& a, const std::string& b) {
  if (UpperLess(a, b)) return true;
  if (UpperLess(b, a)) return false;
  // "A" and "a" tie upper-cased; the bytes put "A" first.
  return a < b;
}

}  // namespace pendrake
