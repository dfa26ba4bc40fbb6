#include "archives/contents_list.h"

#include <string_view>
#include <utility>

namespace pendrake {
namespace {

// A decimal number as the kit writes one: digits alone, no leading zero
// but in "0", and within 64 bits.
std::optional<std::uint64_t> Decimal(std::string_view text) {
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The number of `count` digits at `at` in `text`; -1 where one is no digit.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// "YYYY-MM-DD HH:MM:SS" (UTC) in seconds since 1970, for a time a DOS date
// can hold (1980 to 2107) that the calendar has.
std::optional<std::int64_t> UtcTime(std::string_view text) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const int year = Digits(text, 0, 4);
  const int month = Digits(text, 5, 2);
  const int day = Digits(text, 8, 2);
  const int hour = Digits(text, 11, 2);
  const int minute = Digits(text, 14, 2);
  const int second = Digits(text, 17, 2);
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 ||
      day > kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0) || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  // Days since 1970-01-01 of a date in the proleptic Gregorian calendar,
  // counted from March so that a leap day ends its year.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = y / 400;
  const int year_of_era = y - era * 400;
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + day_of_era - 719468;
  return days * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
}

// Whether `part`, one part of a path, names a device wherever it stands on
// Windows: what comes before its first dot, blanks at its end dropped, in
// any case.
bool IsDeviceName(std::string_view part) {
  std::string stem(part.substr(0, part.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices) {
    if (stem == device) return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

// Whether `path` stays below the install directory and names a file
// Windows makes there: printable ASCII, relative, under "pendrake", every
// part a plain name.
bool SafePath(std::string_view path) {
  for (const char c : path) {
    if (c < ' ' || c > '~' || std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos) {
      return false;
    }
  }
  if (path != "pendrake" && path.compare(0, 9, "pendrake/") != 0) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    // A part ending in a dot (".", ".." among them) or a blank is one that
    // Windows shortens to another name.
    if (part.empty() || part.back() == '.' || part.back() == ' ' || IsDeviceName(part)) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

// The archive line's fields after "archive ": SIZE DIGEST NAME.
bool ReadArchiveLine(std::string_view rest, ListedArchive* archive) {
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) return false;
  const std::optional<std::uint64_t> size = Decimal(rest.substr(0, space));
  rest.remove_prefix(space + 1);
  if (!size || rest.size() < 66 || rest[64] != ' ') return false;
  for (std::size_t i = 0; i < 64; ++i) {
    const char c = rest[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // A bare name of an archive, as the kit ships only "*.bz2".
  const std::string_view name = rest.substr(65);
  if (name.size() < 5 || !SameArchiveName(std::string(name.substr(name.size() - 4)), ".bz2")) {
    return false;
  }
  for (const char c : name) {
    if (c < ' ' || c > '~' || c == '/' || c == '\\' || c == ':') return false;
  }
  archive->size = *size;
  archive->digest = std::string(rest.substr(0, 64));
  archive->name = std::string(name);
  return true;
}

// A member line: "f SIZE DAY TIME PATH" or "d - DAY TIME PATH/".
bool ReadMemberLine(std::string_view line, ListedMember* member) {
  if (line.size() < 4 || (line[0] != 'f' && line[0] != 'd') || line[1] != ' ') return false;
  member->directory = line[0] == 'd';
  line.remove_prefix(2);
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  const std::string_view size = line.substr(0, space);
  if (member->directory) {
    if (size != "-") return false;
    member->size = 0;
  } else {
    const std::optional<std::uint64_t> bytes = Decimal(size);
    if (!bytes) return false;
    member->size = *bytes;
  }
  line.remove_prefix(space + 1);
  if (line.size() < 21 || line[19] != ' ') return false;
  const std::optional<std::int64_t> time = UtcTime(line.substr(0, 19));
  if (!time) return false;
  member->time = *time;
  std::string_view path = line.substr(20);
  if (member->directory) {
    if (path.empty() || path.back() != '/') return false;
    path.remove_suffix(1);
  }
  if (!SafePath(path)) return false;
  member->path = std::string(path);
  return true;
}

}  // namespace

bool SameArchiveName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::optional<ListedMember> ReadMember(const std::string& line) {
  ListedMember member;
  if (line.find_first_of("\r\n") != std::string::npos || !ReadMemberLine(line, &member)) {
    return std::nullopt;
  }
  member.line = line;
  return member;
}

std::optional<std::vector<ListedArchive>> ParseContentsList(const std::string& text) {
  std::vector<ListedArchive> archives;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return std::nullopt;
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 2;
    if (line.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
    if (!line.empty() && line[0] == ';') continue;
    if (line.compare(0, 8, "archive ") == 0) {
      ListedArchive archive;
      if (!ReadArchiveLine(line.substr(8), &archive)) return std::nullopt;
      for (const ListedArchive& listed : archives) {
        if (SameArchiveName(listed.name, archive.name)) return std::nullopt;
      }
      archives.push_back(std::move(archive));
      continue;
    }
    ListedMember member;
    if (archives.empty() || !ReadMemberLine(line, &member)) return std::nullopt;
    member.line = std::string(line);
    archives.back().members.push_back(std::move(member));
  }
  if (archives.empty()) return std::nullopt;
  return archives;
}

}  // namespace pendrake
