#include "setup/settings_back.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "platform/paths.h"
#include "platform/regedit4.h"
#include "setup/mount_table.h"
#include "setup/registry_backup.h"

namespace pendrake {
namespace {

// The largest copy that is read: far more than any settings tree.
constexpr std::size_t kCopyLimit = std::size_t{16} << 20;

// Every key of `tree` at or below `path` ("" for the root), parents first.
void KeysBelow(const RegistryTree& tree, const std::string& path, std::vector<std::string>* keys) {
  keys->push_back(path);
  for (const std::string& name : tree.SubkeyNames(path)) {
    std::string below = path;
    if (!below.empty()) below += '\\';
    below += name;
    KeysBelow(tree, below, keys);
  }
}

// What the settings tree of `tree` holds, one entry a key and one a value,
// in one order and without regard to the case of names, as the registry
// compares them: two trees hold the same when their entries are equal.
std::vector<std::string> Entries(const RegistryTree& tree, const LeadBytes& lead) {
  std::vector<std::string> entries;
  if (!tree.HasKey(kSettingsTreePath)) return entries;
  std::vector<std::string> keys;
  KeysBelow(tree, kSettingsTreePath, &keys);
  for (const std::string& key : keys) {
    const std::string folded = UpperAscii(key, lead);
    entries.push_back(folded);
    for (const RegistryValue& value : tree.Values(key)) {
      std::string entry = folded;
      entry += '\n';
      entry += UpperAscii(value.name, lead);
      entry += '\n';
      entry += std::to_string(value.type);
      entry += '\n';
      entry += value.data;
      entries.push_back(std::move(entry));
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Whether a copy's tree holds the settings tree alone: every other key is
// one above it, without values.
bool OnlySettings(const RegistryTree& tree, const LeadBytes& lead) {
  std::vector<std::string> keys;
  KeysBelow(tree, "", &keys);
  const std::string settings = UpperAscii(kSettingsTreePath, lead);
  for (const std::string& key : keys) {
    const std::string folded = UpperAscii(key, lead);
    const bool below = folded == settings || folded.rfind(settings + "\\", 0) == 0;
    const bool above = folded.empty() || settings.rfind(folded + "\\", 0) == 0;
    if (!below && !(above && tree.Values(key).empty())) return false;
  }
  return true;
}

// This owner's copies in `dir` that no restore has used yet, oldest
// (lowest number) first.
std::vector<std::pair<unsigned, std::string>> ActiveCopies(Platform& platform, Registry& registry,
                                                           const std::string& dir) {
  const std::string first = RegistryBackupName(registry.Owner(), 0);
  const std::string stem = first.substr(0, first.size() - 5);  // up to "0.reg"
  std::unique_ptr<DirectorySearch> search =
      platform.FindFirstFile(PathIn(dir, stem + "*.reg", platform.AnsiLeadBytes()));
  std::vector<std::pair<unsigned, std::string>> copies;
  std::string name;
  while (search && search->Next(&name)) {
    if (name.size() <= stem.size() + 4 || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - 4, 4, ".reg") != 0) {
      continue;
    }
    const std::string digits = name.substr(stem.size(), name.size() - stem.size() - 4);
    if (digits.size() > 9 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    unsigned number = 0;
    for (const char digit : digits) number = number * 10 + static_cast<unsigned>(digit - '0');
    copies.emplace_back(number, name);
  }
  std::sort(copies.begin(), copies.end());
  return copies;
}

// Each of `copies` renamed NAME.restored (or .restored2 and on, never over
// anything), newest first, so that a run stopped on the way still finds
// the oldest and restores from it again: once the tree is back, the next
// install's copies are the ones a later remove uses. Renamed, not deleted:
// they are the user's.
void RetireCopies(Platform& platform, const std::string& dir,
                  const std::vector<std::pair<unsigned, std::string>>& copies,
                  const LeadBytes& lead) {
  for (auto at = copies.rbegin(); at != copies.rend(); ++at) {
    const std::string path = PathIn(dir, at->second, lead);
    for (int number = 1; number <= 9; ++number) {
      std::string retired = path + ".restored";
      if (number > 1) retired += std::to_string(number);
      if (platform.MoveFile(path, retired)) break;
    }
  }
  FilePrimitives& files = platform.Files();
  files.SyncDirectory(files.SystemPath(PathIn(dir, "x", lead)));
}

// Replaces the settings tree with `saved`'s, on disk before it returns.
void WriteTree(Registry& registry, const RegistryTree& saved) {
  registry.DeleteTree(kSettingsTreePath);
  std::vector<RegistryValue> left;
  if (registry.ListValues(kSettingsTreePath, &left) != KeyRead::kMissing) {
    Raise("ERegistryException", std::string("Failed to delete key '\\") + kSettingsTreePath + "'");
  }
  if (saved.HasKey(kSettingsTreePath)) {
    std::vector<std::string> keys;
    KeysBelow(saved, kSettingsTreePath, &keys);
    for (const std::string& key : keys) {
      if (!registry.CreateKey(key)) {
        Raise("ERegistryException", "Failed to create key '\\" + key + "'");
      }
      for (const RegistryValue& value : saved.Values(key)) {
        if (!registry.WriteValue(value)) {
          Raise("ERegistryException", "Failed to set data for '" + value.name + "'");
        }
      }
    }
  }
  if (!registry.Flush()) {
    Raise("ERegistryException", std::string("Failed to flush key '\\") + kSettingsTreePath + "'");
  }
}

}  // namespace

SettingsOutcome PutSettingsBack(Platform& platform, const std::string& install_dir) {
  const LeadBytes lead = platform.AnsiLeadBytes();
  const std::unique_ptr<Registry> registry = platform.OpenRegistry();
  SettingsOutcome outcome;
  const std::optional<std::string> now = RegistryBackupText(*registry, kSettingsTreePath, lead);
  std::optional<RegistryTree> current;
  if (now) current = ParseRegedit4(*now);
  const std::string dir = registry->CopiesDir();
  outcome.unreadable = registry->StoreName();
  if (!current || dir.empty()) return outcome;
  // The copy, read as untrusted: a file at one of our names that does not
  // hold a settings tree alone is none of ours.
  const std::vector<std::pair<unsigned, std::string>> copies =
      ActiveCopies(platform, *registry, dir);
  const std::string copy = copies.empty() ? std::string() : copies.front().second;
  RegistryTree saved;
  if (!copy.empty()) {
    outcome.copy = PathIn(dir, copy, lead);
    outcome.unreadable = outcome.copy;
    const std::optional<std::string> text = platform.ReadSmallFile(outcome.copy, kCopyLimit);
    std::optional<RegistryTree> read;
    if (text) read = ParseRegedit4(*text);
    if (!read || !OnlySettings(*read, lead)) return outcome;
    saved = std::move(*read);
  }
  // The note of a restore under way names the copy it restores from.
  const std::string first = RegistryBackupName(registry->Owner(), 0);
  const std::string note = PathIn(dir, first.substr(0, first.size() - 5) + "restoring", lead);
  const std::string note_text = "pendrake restoring " + (copy.empty() ? "nothing" : copy) + "\r\n";
  const std::optional<std::string> held = platform.ReadSmallFile(note, note_text.size());
  const bool under_way = held && *held == note_text;
  // A note cut short (stopped while it was written, before the tree was
  // touched) is ours, and says nothing: it goes, and the restore starts
  // afresh.
  if (held && !under_way && note_text.compare(0, held->size(), *held) == 0) {
    platform.RemoveFile(note);
  }

  // Only this program's table for the directory is put back, and a
  // restore under way finished. Without a copy to restore from, or with
  // the tree as the copy holds it, nothing of this program's is there.
  const std::vector<std::string> entries = Entries(*current, lead);
  if (!under_way && entries != Entries(MountTableTree(install_dir), lead)) {
    // The note of a restore that was stopped after its copies were renamed
    // names a copy there is no more of: it goes.
    if (held && held->rfind("pendrake restoring ", 0) == 0) platform.RemoveFile(note);
    const bool as_before = entries == Entries(saved, lead);
    // Put back already, by a run stopped before it renamed the copies it
    // used: they are renamed now, so that a later remove uses the next
    // install's.
    if (!copy.empty() && as_before) RetireCopies(platform, dir, copies, lead);
    outcome.how = copy.empty() || as_before ? SettingsBack::kAsBefore : SettingsBack::kChanged;
    return outcome;
  }
  outcome.unreadable = note;
  if (!under_way && !platform.WriteNewFile(note, note_text)) return outcome;
  WriteTree(*registry, saved);
  RetireCopies(platform, dir, copies, lead);
  platform.RemoveFile(note);
  outcome.how = SettingsBack::kPutBack;
  return outcome;
}

}  // namespace pendrake
