#include "platform/file_placement.h"

#include <algorithm>
#include <vector>

#include "platform/paths.h"
#include "platform/temporary_names.h"

namespace pendrake {
namespace {

// The record's first line: a file at the record's name without it is not
// ours, and is left alone.
const char kRecordHeader[] = "pendrake record\r\n";
// The record's name in the directory it is kept in.
const char kRecordName[] = "pendrake.~pr";

// The first of `names` at which nothing stands; empty when all are taken
// (by a user's files: ours were tidied when the record began).
std::string FreeName(FilePrimitives& files, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (files.Inspect(name) == PlaceEntry::kMissing) return name;
  }
  return std::string();
}

// Puts `temp`, whole and on disk, at `target`'s name.
PlaceResult TakeName(FilePrimitives& files, PlacementRecord& record, const std::string& temp,
                     const std::string& target, IfExists if_exists) {
  const RenameResult renamed = files.Rename(temp, target, if_exists);
  if (renamed == RenameResult::kRenamed) return PlaceResult::kPlaced;
  if (renamed == RenameResult::kInUse) return PlaceResult::kInUse;
  if (renamed == RenameResult::kFailed) return PlaceResult::kFailed;
  // No replacing in one step: with nothing at the name, a plain rename does;
  // otherwise the old file goes aside, the new one takes the name, and only
  // then is the old one removed. At every moment one of them is whole, and
  // after a failure it is the old one, at its name.
  if (files.Rename(temp, target, IfExists::kFail) == RenameResult::kRenamed) {
    return PlaceResult::kPlaced;
  }
  const std::string aside = FreeName(files, AsideNamesFor(target));
  if (aside.empty() || !record.Note(aside, target)) return PlaceResult::kFailed;
  const RenameResult set_aside = files.Rename(target, aside, IfExists::kFail);
  if (set_aside != RenameResult::kRenamed) {
    return set_aside == RenameResult::kInUse ? PlaceResult::kInUse : PlaceResult::kFailed;
  }
  if (files.Rename(temp, target, IfExists::kFail) != RenameResult::kRenamed) {
    files.Rename(aside, target, IfExists::kFail);
    return PlaceResult::kFailed;
  }
  files.Remove(aside);
  return PlaceResult::kPlaced;
}

}  // namespace

std::string FilePrimitives::SystemPath(const std::string& path) const {
  return paths_.slashes_only ? WithSlashes(path, Lead()) : path;
}

bool FilePrimitives::FitsPathLimit(const std::string& path) const {
  return paths_.most_characters == 0 || CharacterCount(path, Lead()) <= paths_.most_characters;
}

bool FilePrimitives::SameName(const std::string& a, const std::string& b) const {
  if (!paths_.names_ignore_case) return a == b;
  return a.size() == b.size() && UpperAscii(a, Lead()) == UpperAscii(b, Lead());
}

const LeadBytes& FilePrimitives::Lead() const {
  static const LeadBytes kNone;
  return paths_.lead != nullptr ? *paths_.lead : kNone;
}

std::string PlacementRecord::PathIn(const std::string& dir) { return dir + "\\" + kRecordName; }

bool PlacementRecord::Begin(const std::string& path, const std::vector<std::string>& targets) {
  ours_.clear();
  lines_.clear();
  targets_ = targets;
  needs_break_ = false;
  // The record of a run that made every name it could: each line once. A
  // larger file is not ours, and is never read whole.
  std::size_t most = 0;
  for (const std::string& target : targets) {
    for (const std::string& name : TemporaryNamesFor(target)) ours_.push_back(name);
    for (const std::string& name : AsideNamesFor(target)) {
      ours_.push_back(std::string(name).append("\t").append(target));
    }
  }
  for (const std::string& line : ours_) most += line.size() + 2;
  // Twice that leaves room for lines a killed run cut short.
  limit_ = 2 * (sizeof kRecordHeader + most);
  // Where the record's own name is beyond the system's limit, no record was
  // ever made, and nothing can be recorded: nothing is made beside a target
  // (Note fails).
  const PlaceEntry entry = files_.FitsPathLimit(path) ? files_.Inspect(path) : PlaceEntry::kMissing;
  if (entry != PlaceEntry::kMissing) {
    const std::optional<std::string> text = files_.ReadWhole(path, limit_);
    // The start of a header alone (an empty file) is a record whose making
    // was cut short; nobody else writes one.
    const std::string header = kRecordHeader;
    if (entry != PlaceEntry::kFile || !text ||
        (text->rfind(header, 0) != 0 && header.rfind(*text, 0) != 0)) {
      return false;
    }
  }
  path_ = path;
  written_ = false;
  // A record that still names a file of ours (one that could not be
  // removed), or that cannot be removed itself, stays, and this run's
  // entries follow it, each line once.
  if (entry != PlaceEntry::kMissing && TidyRecorded() && files_.Remove(path)) {
    files_.SyncDirectory(path);
  }
  kept_ = entry != PlaceEntry::kMissing && files_.Inspect(path) != PlaceEntry::kMissing;
  if (kept_) {
    const std::optional<std::string> text = files_.ReadWhole(path, limit_);
    const std::string header = kRecordHeader;
    if (text && text->size() > header.size()) {
      needs_break_ = text->compare(text->size() - 2, 2, "\r\n") != 0;
      std::size_t start = header.size();
      for (std::size_t end = 0; (end = text->find("\r\n", start)) != std::string::npos;
           start = end + 2) {
        lines_.push_back(text->substr(start, end - start));
      }
    }
  }
  return true;
}

bool PlacementRecord::IsOurs(const std::string& made, const std::string& target) const {
  // A killed run may have spelled the install directory in another case,
  // which on Windows names the same files.
  const std::string line = target.empty() ? made : made + "\t" + target;
  return std::any_of(ours_.begin(), ours_.end(),
                     [&](const std::string& ours) { return files_.SameName(ours, line); });
}

bool PlacementRecord::TidyRecorded() {
  const std::optional<std::string> text = files_.ReadWhole(path_, limit_);
  if (!text) return files_.Inspect(path_) == PlaceEntry::kMissing;
  const std::string header = kRecordHeader;
  return text->rfind(header, 0) != 0 || Tidy(text->substr(header.size()));
}

bool PlacementRecord::Tidy(const std::string& text) {
  bool all_gone = true;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    // A last line without its line break was cut short while it was written:
    // its file was never made, and its name may be only the start of one.
    if (end == std::string::npos) break;
    const std::string line = text.substr(start, end - start);
    start = end + 2;
    const std::size_t tab = line.find('\t');
    const std::string made = line.substr(0, tab);
    const std::string target = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    // Only a plain file at one of our names is acted on: whoever wrote any
    // other line, what it names is left as it is.
    if (!IsOurs(made, target) || files_.Inspect(made) != PlaceEntry::kFile) continue;
    // A temporary goes; an old file set aside goes back to its name, unless
    // a new one has it.
    if (!target.empty() && files_.Inspect(target) == PlaceEntry::kMissing) {
      files_.Rename(made, target, IfExists::kFail);
    } else {
      files_.Remove(made);
    }
    all_gone = all_gone && files_.Inspect(made) == PlaceEntry::kMissing;
  }
  return all_gone;
}

void PlacementRecord::End() {
  if (path_.empty()) return;
  if (!kept_) {
    path_.clear();
    return;
  }
  // Whatever this run could not remove stays recorded for the next.
  if (TidyRecorded()) files_.Remove(path_);
  path_.clear();
}

bool PlacementRecord::Note(const std::string& path, const std::string& target) {
  if (path_.empty()) return true;
  // Nothing is made that a later run would not know for ours. Our names
  // hold no tab or line break, by which the lines and fields are split.
  if (!IsOurs(path, target)) return false;
  for (const std::string* text : {&path, &target}) {
    if (text->find_first_of("\t\r\n") != std::string::npos) return false;
  }
  const std::string entry = path + (target.empty() ? "" : "\t" + target);
  if (std::any_of(lines_.begin(), lines_.end(),
                  [&](const std::string& line) { return files_.SameName(line, entry); })) {
    return true;
  }
  std::string line = entry + "\r\n";
  // A line cut short names a file that was never made, but could read as
  // one of our names once a line break ends it: it is ended with a field
  // that no name of ours has.
  if (needs_break_) line = "\tcut short\r\n" + line;
  // Once this run has written to the record, the record is there: only the
  // first entry asks whether it must begin with the header.
  if (!written_ && files_.Inspect(path_) == PlaceEntry::kMissing) {
    line = kRecordHeader + entry + "\r\n";
  }
  kept_ = true;
  if (!files_.AppendDurably(path_, line)) return false;
  written_ = true;
  needs_break_ = false;
  lines_.push_back(entry);
  return true;
}

bool PlacementRecord::Places(const std::string& target) const {
  return path_.empty() ||
         std::any_of(targets_.begin(), targets_.end(),
                     [&](const std::string& ours) { return files_.SameName(ours, target); });
}

PlaceResult PutInPlace(FilePrimitives& files, PlacementRecord& record, const std::string& target,
                       IfExists if_exists, const std::function<bool(const std::string& path)>& make,
                       const std::function<WholeResult(const std::string& path)>& make_whole) {
  if (!files.FitsPathLimit(target)) return PlaceResult::kFailed;
  const PlaceEntry existing = files.Inspect(target);
  if (existing == PlaceEntry::kReadOnlyFile) return PlaceResult::kKeptReadOnly;
  if (existing != PlaceEntry::kMissing && existing != PlaceEntry::kFile) {
    return PlaceResult::kFailed;
  }
  if (if_exists == IfExists::kFail && existing != PlaceEntry::kMissing) return PlaceResult::kFailed;
  // A free name takes the new file once it is whole, with nothing made
  // beside it that a record would have to name.
  if (existing == PlaceEntry::kMissing && make_whole && record.Places(target)) {
    const WholeResult made = make_whole(target);
    if (made == WholeResult::kMade) {
      files.SyncDirectory(target);
      return PlaceResult::kPlaced;
    }
    if (made == WholeResult::kFailed) return PlaceResult::kFailed;
  }
  const std::string temp = FreeName(files, TemporaryNamesFor(target));
  if (temp.empty() || !record.Note(temp)) return PlaceResult::kFailed;
  if (!make(temp)) {
    files.Remove(temp);
    return PlaceResult::kFailed;
  }
  const PlaceResult taken = TakeName(files, record, temp, target, if_exists);
  if (taken != PlaceResult::kPlaced) {
    files.Remove(temp);
    return taken;
  }
  // The new name on disk too, before the next name is given.
  files.SyncDirectory(target);
  return PlaceResult::kPlaced;
}

}  // namespace pendrake
