/*
 * Reads paths one character at a time under a code page's lead bytes, so each helper tests or
 * changes only a character's first byte, and a trail byte that looks like "\" or a letter is
 * passed over. DirectoryPart and FileNamePart both split at AfterLastOf.
 */
#include "platform/paths.h"

namespace pendrake {
namespace {

// Calls `visit` with the position of each character's first byte. A lead
// byte at the very end has no second byte and counts as one character.
template <typename Visit>
void ForEachCharacter(const std::string& text, const LeadBytes& lead, Visit visit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    visit(i);
    // Where 0x81 is a lead byte, the pair 0x81 0x5C is one character, and its 0x5C, the backslash
    // byte, is never taken for a separator.
    if (lead.Starts(text[i]) && i + 1 < text.size()) ++i;
  }
}

bool IsOneOf(char c, const char* characters) {
  for (; *characters != '\0'; ++characters) {
    if (*characters == c) return true;
  }
  return false;
}

}  // namespace

std::size_t AfterLastOf(const std::string& path, const char* delimiters, const LeadBytes& lead) {
  std::size_t after = 0;
  ForEachCharacter(path, lead, [&](std::size_t i) {
    // The last delimiter wins: "C:\A\b.txt" gives 5, so DirectoryPart is "C:\A\" and FileNamePart
    // is "b.txt".
    if (IsOneOf(path[i], delimiters)) after = i + 1;
  });
  return after;
}

bool HoldsAnyOf(const std::string& text, const char* characters, const LeadBytes& lead) {
  bool found = false;
  ForEachCharacter(text, lead,
                   [&](std::size_t i) { found = found || IsOneOf(text[i], characters); });
  return found;
}

std::string UpperAscii(std::string text, const LeadBytes& lead) {
  ForEachCharacter(text, lead, [&](std::size_t i) {
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
  });
  return text;
}

std::size_t CharacterCount(const std::string& text, const LeadBytes& lead) {
  std::size_t count = 0;
  ForEachCharacter(text, lead, [&](std::size_t) { ++count; });
  return count;
}

std::string DirectoryPart(const std::string& path, const LeadBytes& lead) {
  return path.substr(0, AfterLastOf(path, "\\/:", lead));
}

std::string FileNamePart(const std::string& path, const LeadBytes& lead) {
  return path.substr(AfterLastOf(path, "\\/:", lead));
}

std::string WithSlashes(std::string path, const LeadBytes& lead) {
  ForEachCharacter(path, lead, [&](std::size_t i) {
    if (path[i] == '\\') path[i] = '/';
  });
  return path;
}

bool IsDrivePath(const std::string& path) {
  const char letter = path.empty() ? '\0' : path[0];
  const bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  // The size is checked before path[1] and path[2] are read, so "C:" gives false without reading
  // past its end.
  return path.size() >= 3 && is_letter && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

}  // namespace pendrake
