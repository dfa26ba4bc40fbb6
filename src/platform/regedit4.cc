#include "platform/regedit4.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/regedit4_line.h"

namespace pendrake {
namespace {

const char kRoot[] = "HKEY_CURRENT_USER";

// Key and value names compare without regard to the case of ASCII letters,
// as the C locale's toupper sees them; a table keeps it quick.
struct UpperTable {
  unsigned char map[256] = {};
  UpperTable() {
    for (int i = 0; i < 256; ++i) {
      map[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i);
    }
  }
};
const UpperTable kUpper;

int Upper(char c) { return kUpper.map[static_cast<unsigned char>(c)]; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Sets a value among a key's values, replacing one of the same name.
void SetAmong(std::vector<RegistryValue>* values, RegistryValue value) {
  for (RegistryValue& existing : *values) {
    if (SameName(existing.name, value.name)) {
      existing.type = value.type;
      existing.data = std::move(value.data);
      return;
    }
  }
  values->push_back(std::move(value));
}

bool IsValidKeyPath(std::string_view path) {
  if (path.empty()) return true;
  if (path.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  if (path.front() == '\\' || path.back() == '\\') return false;
  return path.find("\\\\") == std::string_view::npos;
}

// How long the parent's path is: up to the last "\\"; 0 for a top key.
std::size_t ParentSize(std::string_view path) {
  const std::size_t last = path.rfind('\\');
  return last == std::string_view::npos ? 0 : last;
}

// Where two texts first differ as bytes, from `from` on; the shorter one's
// size when one is the start of the other. Eight bytes at a time: keys of a
// store share long beginnings ("Software\\Vendor\\...").
std::size_t FirstDifference(std::string_view a, std::string_view b, std::size_t from) {
  const std::size_t size = std::min(a.size(), b.size());
  std::size_t i = from;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  while (i < size && a[i] == b[i]) ++i;
  return i;
}

bool IsBelow(std::string_view path, std::string_view top) {
  return path.size() > top.size() && path[top.size()] == '\\' &&
         SameName(path.substr(0, top.size()), top);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted text starting at line[*at] == '"'; leaves *at after the quote.
bool QuotedText(std::string_view line, std::size_t* at, std::string* text) {
  std::size_t i = *at + 1;
  text->clear();
  for (;;) {
    const std::size_t stop = line.find_first_of("\"\\", i);
    if (stop == std::string_view::npos) return false;
    text->append(line.data() + i, stop - i);
    i = stop;
    if (line[i] == '"') break;
    if (i + 1 >= line.size() || (line[i + 1] != '\\' && line[i + 1] != '"')) return false;
    *text += line[i + 1];
    i += 2;
  }
  *at = i + 1;
  return true;
}

// "xx,xx,...", possibly empty.
bool HexList(std::string_view text, std::string* bytes) {
  bytes->clear();
  if (text.empty()) return true;
  std::size_t i = 0;
  for (;;) {
    if (i + 2 > text.size()) return false;
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    *bytes += static_cast<char>(high << 4 | low);
    i += 2;
    if (i == text.size()) return true;
    if (text[i] != ',') return false;
    ++i;
  }
}

// Walks a text line by line, without its line ends.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  bool Next(std::string_view* line) {
    if (pos_ >= text_.size()) return false;
    start_ = pos_;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    *line = text_.substr(pos_, end - pos_);
    pos_ = std::min(end + 1, text_.size());
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    return true;
  }
  /// Where the line last given starts, and where the next one does.
  std::size_t start() const { return start_; }
  std::size_t next() const { return pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t start_ = 0;
};

// One value line (and the lines a hex list goes on over).
bool ReadValue(std::string_view line, Lines* lines, RegistryValue* value) {
  std::size_t at = 0;
  if (line[0] == '@') {
    value->name.clear();
    at = 1;
  } else if (line[0] != '"' || !QuotedText(line, &at, &value->name)) {
    return false;
  }
  if (at >= line.size() || line[at] != '=') return false;
  ++at;
  if (at < line.size() && line[at] == '"') {
    value->type = kRegString;
    return QuotedText(line, &at, &value->data) && at == line.size();
  }
  const std::string_view rest = line.substr(at);
  if (rest.substr(0, 6) == "dword:") {
    const std::string_view digits = rest.substr(6);
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t number = 0;
    for (char c : digits) {
      const int digit = HexDigit(c);
      if (digit < 0) return false;
      number = number << 4 | static_cast<std::uint32_t>(digit);
    }
    value->type = kRegDword;
    value->data.clear();
    for (int i = 0; i < 4; ++i) value->data += static_cast<char>(number >> (8 * i) & 0xFF);
    return true;
  }
  // hex: and hex(type): lists may go on over lines ending in a backslash.
  std::string data(rest);
  while (!data.empty() && data.back() == '\\') {
    data.pop_back();
    std::string_view next;
    if (lines == nullptr || !lines->Next(&next)) return false;
    const std::size_t first = next.find_first_not_of(" \t");
    if (first != std::string_view::npos) data.append(next.substr(first));
  }
  std::size_t list = 0;
  if (data.compare(0, 4, "hex:") == 0) {
    value->type = kRegBinary;
    list = 4;
  } else if (data.compare(0, 4, "hex(") == 0) {
    const std::size_t close = data.find("):", 4);
    if (close == std::string::npos || close == 4 || close > 12) return false;
    std::uint32_t type = 0;
    for (std::size_t i = 4; i < close; ++i) {
      const int digit = HexDigit(data[i]);
      if (digit < 0) return false;
      type = type << 4 | static_cast<std::uint32_t>(digit);
    }
    value->type = type;
    list = close + 2;
  } else {
    return false;
  }
  if (!HexList(std::string_view(data).substr(list), &value->data)) return false;
  if (value->type == kRegString && !value->data.empty() && value->data.back() == '\0') {
    value->data.pop_back();
  }
  return true;
}

// "HKEY_CURRENT_USER[\\path]]", a section head after its "[" or "[-": the
// path, or nothing.
std::optional<std::string_view> HeadPath(std::string_view inner) {
  if (inner.empty() || inner.back() != ']') return std::nullopt;
  inner.remove_suffix(1);
  const std::size_t root = sizeof kRoot - 1;
  if (inner.substr(0, root) != kRoot) return std::nullopt;
  if (inner.size() == root) return std::string_view();
  if (inner[root] != '\\') return std::nullopt;
  const std::string_view path = inner.substr(root + 1);
  if (path.empty() || !IsValidKeyPath(path)) return std::nullopt;
  return path;
}

}  // namespace

bool KeyPathBefore(std::string_view a, std::string_view b) {
  // Equal bytes sit at the same place in both paths, separators included,
  // so only where the bytes differ does the order have to be worked out: a
  // component that ends there (the path ends, or a "\\" comes) sorts first,
  // otherwise the upper-cased letters decide, and equal ones go on.
  std::size_t i = 0;
  for (;;) {
    i = FirstDifference(a, b, i);
    const bool a_ends = i == a.size() || a[i] == '\\';
    const bool b_ends = i == b.size() || b[i] == '\\';
    if (a_ends || b_ends) {
      if (a_ends && b_ends) return i == a.size() && i != b.size();  // only at the very end
      return a_ends;
    }
    if (Upper(a[i]) != Upper(b[i])) return Upper(a[i]) < Upper(b[i]);
    ++i;
  }
}

// Reads a REGEDIT4 text into a tree that keeps the text: a key's path and,
// while they are as ValueLine writes them, its value lines stay where they
// are in it.
class Regedit4Reader {
 public:
  static std::optional<RegistryTree> Read(std::string text) {
    if (text.size() >= UINT32_MAX) return std::nullopt;
    RegistryTree tree;
    tree.text_ = std::move(text);
    const std::string_view all(tree.text_);
    Lines lines(all);
    std::string_view line;
    if (!lines.Next(&line) || line != "REGEDIT4") return std::nullopt;
    // The key the lines below a section head belong to; none before the
    // first head and after a deletion.
    const std::size_t kNone = std::string::npos;
    std::size_t key = kNone;
    std::vector<std::string> names;  // of the values in the key's lines
    while (lines.Next(&line)) {
      if (line.empty() || line.front() == ';') continue;
      if (line.front() == '[') {
        const bool deletion = line.size() > 1 && line[1] == '-';
        const std::optional<std::string_view> path = HeadPath(line.substr(deletion ? 2 : 1));
        if (!path) return std::nullopt;
        const auto at = static_cast<std::uint32_t>(path->data() - all.data());
        const auto size = static_cast<std::uint32_t>(path->size());
        key = kNone;
        if (deletion) {
          if (path->empty()) return std::nullopt;  // the root is never deleted
          tree.DeleteTree(std::string(*path));
          continue;
        }
        const std::size_t existing = tree.Find(*path);
        if (existing < tree.keys_.size()) {
          tree.ValuesOf(tree.keys_[existing]);  // set again: taken apart
          key = existing;
        } else {
          key = tree.Insert(at, size);
          tree.keys_[key].lines_at = static_cast<std::uint32_t>(lines.next());
        }
        names.clear();
        continue;
      }
      RegistryValue value;
      if (key == kNone || !ReadValue(line, &lines, &value) || !ValidValueName(value.name)) {
        return std::nullopt;
      }
      RegistryTree::Key& entry = tree.keys_[key];
      const std::size_t end = entry.lines_at + entry.lines_size;
      // The line stays in the text while the key's lines are one run of
      // lines written as ValueLine writes them, each name once.
      const bool kept = entry.values == 0 && lines.start() == end &&
                        all.substr(lines.start(), lines.next() - lines.start()) ==
                            ValueLine(value, LeadBytes()) &&
                        std::none_of(names.begin(), names.end(), [&](const std::string& name) {
                          return SameName(name, value.name);
                        });
      if (kept) {
        entry.lines_size = static_cast<std::uint32_t>(lines.next() - entry.lines_at);
        names.push_back(value.name);
      } else {
        SetAmong(&tree.ValuesOf(entry), std::move(value));
      }
    }
    return tree;
  }
};

RegistryTree::RegistryTree() { keys_.push_back(Key{}); }

std::size_t RegistryTree::LowerBound(std::string_view path) const {
  auto found = std::lower_bound(keys_.begin(), keys_.end(), path,
                                [this](const Key& key, std::string_view wanted) {
                                  return KeyPathBefore(PathOf(key), wanted);
                                });
  return static_cast<std::size_t>(found - keys_.begin());
}

std::size_t RegistryTree::Find(std::string_view path) const {
  // Read in order, the key wanted is the last one or after it.
  const std::string_view last = PathOf(keys_.back());
  if (KeyPathBefore(last, path)) return keys_.size();
  if (!KeyPathBefore(path, last)) return keys_.size() - 1;
  const std::size_t at = LowerBound(path);
  if (at < keys_.size() && !KeyPathBefore(path, PathOf(keys_[at]))) return at;
  return keys_.size();
}

std::size_t RegistryTree::Insert(std::uint32_t path_at, std::uint32_t path_size) {
  const std::string_view path = std::string_view(text_).substr(path_at, path_size);
  // The keys above it first, nearest first, until one is there. Every key
  // above the last one is there: read in order, that answers most often.
  const std::size_t parent_size = ParentSize(path);
  if (parent_size > 0) {
    const std::string_view parent = path.substr(0, parent_size);
    if (!IsBelow(PathOf(keys_.back()), parent) && Find(parent) == keys_.size()) {
      Insert(path_at, static_cast<std::uint32_t>(parent_size));
    }
  }
  Key key;
  key.path_at = path_at;
  key.path_size = path_size;
  if (KeyPathBefore(PathOf(keys_.back()), path)) {
    keys_.push_back(key);
    return keys_.size() - 1;
  }
  const std::size_t at = LowerBound(path);
  keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(at), key);
  return at;
}

std::vector<RegistryValue>& RegistryTree::ValuesOf(const Key& key) const {
  if (key.values == 0) {
    std::vector<RegistryValue> values;
    Lines lines(std::string_view(text_).substr(key.lines_at, key.lines_size));
    std::string_view line;
    while (lines.Next(&line)) {
      RegistryValue value;
      ReadValue(line, nullptr, &value);  // read once already: it reads
      values.push_back(std::move(value));
    }
    values_.push_back(std::move(values));
    key.values = static_cast<std::uint32_t>(values_.size());
  }
  return values_[key.values - 1];
}

bool RegistryTree::HasKey(const std::string& path) const { return Find(path) < keys_.size(); }

bool RegistryTree::CreateKey(const std::string& path) {
  if (!IsValidKeyPath(path)) return false;
  if (Find(path) < keys_.size()) return true;
  if (text_.size() + path.size() >= UINT32_MAX) return false;
  const auto at = static_cast<std::uint32_t>(text_.size());
  text_ += path;
  keys_[Insert(at, static_cast<std::uint32_t>(path.size()))].lines_at = at;
  return true;
}

bool RegistryTree::DeleteTree(const std::string& path) {
  const std::size_t top = Find(path);
  if (path.empty() || top == keys_.size()) return false;
  const std::string_view stored = PathOf(keys_[top]);
  std::size_t end = top + 1;
  while (end < keys_.size() && IsBelow(PathOf(keys_[end]), stored)) ++end;
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(top),
              keys_.begin() + static_cast<std::ptrdiff_t>(end));
  return true;
}

bool RegistryTree::SetValue(const std::string& key, RegistryValue value) {
  const std::size_t found = Find(key);
  if (found == keys_.size() || !ValidValueName(value.name)) return false;
  SetAmong(&ValuesOf(keys_[found]), std::move(value));
  return true;
}

std::vector<RegistryValue> RegistryTree::Values(const std::string& path) const {
  const std::size_t found = Find(path);
  if (found == keys_.size()) return {};
  return ValuesOf(keys_[found]);
}

std::vector<std::string> RegistryTree::SubkeyNames(const std::string& path) const {
  std::vector<std::string> names;
  const std::size_t found = Find(path);
  if (found == keys_.size()) return names;
  // The keys below one follow it, before any key that is not below it.
  const std::string_view top = PathOf(keys_[found]);
  const std::size_t skip = top.empty() ? 0 : top.size() + 1;
  for (std::size_t i = found + 1; i < keys_.size(); ++i) {
    const std::string_view below = PathOf(keys_[i]);
    if (!top.empty() && !IsBelow(below, top)) break;
    const std::string_view name = below.substr(skip);
    if (name.find('\\') == std::string_view::npos) names.emplace_back(name);
  }
  return names;
}

bool RegistryTree::operator==(const RegistryTree& other) const {
  if (keys_.size() != other.keys_.size()) return false;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (PathOf(keys_[i]) != other.PathOf(other.keys_[i]) ||
        ValuesOf(keys_[i]) != other.ValuesOf(other.keys_[i])) {
      return false;
    }
  }
  return true;
}

std::optional<RegistryTree> ParseRegedit4(std::string text) {
  return Regedit4Reader::Read(std::move(text));
}

bool ValidValueName(const std::string& name) {
  return name.find_first_of(std::string("\n\0", 2)) == std::string::npos;
}

void WriteRegedit4(const RegistryTree& tree, const std::function<void(std::string_view)>& sink) {
  sink("REGEDIT4\r\n\r\n");
  std::string section;
  for (const RegistryTree::Key& key : tree.keys_) {
    const std::string_view path = tree.PathOf(key);
    if (path.empty() && key.lines_size == 0 && (key.values == 0 || tree.ValuesOf(key).empty())) {
      continue;  // the root, with nothing to say
    }
    section.assign("[").append(kRoot);
    if (!path.empty()) section.append("\\").append(path);
    section.append("]\r\n");
    if (key.values == 0) {
      section.append(std::string_view(tree.text_).substr(key.lines_at, key.lines_size));
    } else {
      for (const RegistryValue& value : tree.ValuesOf(key)) {
        section.append(ValueLine(value, LeadBytes()));
      }
    }
    section.append("\r\n");
    sink(section);
  }
}

}  // namespace pendrake
