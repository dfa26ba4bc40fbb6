#include "platform/file_placement.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/hex_text.h"
#include "platform/paths.h"
#include "platform/temporary_names.h"

namespace pendrake {
namespace {

// The record's first line: a file at the record's name without it is not
// ours, and is left alone.
const char kRecordHeader[] = "pendrake record\r\n";
// The record's name in the directory it is kept in.
const char kRecordName[] = "pendrake.~pr";
// What a temporary's line says stands at its name, besides a stamp
// (StampOf): about to be made, made and being filled, removed.
const char kNew[] = "new";
const char kMade[] = "made";
const char kGone[] = "gone";
// A stamp's length: 16 digits of size, a space, 16 digits of digest.
const std::size_t kStampLength = 33;

// The size and 64-bit FNV-1a digest of bytes given piece by piece: what
// tells one file's bytes from another's, not a seal against forgery
// (whoever plants a file that matches has it removed, and nothing of anyone
// else's).
class Stamp {
 public:
  void Add(std::string_view piece) {
    size_ += piece.size();
    for (const char byte : piece) {
      digest_ = (digest_ ^ static_cast<unsigned char>(byte)) * 0x100000001b3U;
    }
  }
  std::string Text() const { return Hex64(size_) + ' ' + Hex64(digest_); }

 private:
  std::uint64_t size_ = 0;
  std::uint64_t digest_ = 0xcbf29ce484222325U;
};

// A record line's fields: the name it makes, the target (empty for a
// temporary) and what stands at the name; `fields` counts them.
struct RecordLine {
  std::string made;
  std::string target;
  std::string state;
  int fields = 0;
};

RecordLine SplitLine(const std::string& line) {
  RecordLine split;
  std::size_t start = 0;
  for (std::string* field : {&split.made, &split.target, &split.state}) {
    const std::size_t tab = line.find('\t', start);
    *field = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    ++split.fields;
    if (tab == std::string::npos) return split;
    start = tab + 1;
  }
  split.fields = 4;  // more fields than any line of ours has
  return split;
}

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
  // The old file's bytes are recorded, so that only they are ever taken
  // back from the aside name. Where this way is taken (Windows 9x, which
  // keeps no file security), a file that cannot be read is held open by a
  // program.
  const std::optional<std::string> stamp = PlacementRecord::StampOf(files, target);
  if (!stamp) return PlaceResult::kInUse;
  const std::string aside = FreeName(files, AsideNamesFor(target));
  if (aside.empty() || !record.NoteAside(aside, target, *stamp)) return PlaceResult::kFailed;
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
  size_ = 0;
  gone_room_ = 0;
  // The record of a run that made every name it could, each with every
  // line it may write about it; a larger file is not ours, and is never
  // read whole.
  std::size_t most = sizeof kRecordHeader;
  for (const std::string& target : targets) {
    for (const std::string& name : TemporaryNamesFor(target)) {
      ours_.push_back(name + "\t");
      gone_room_ =
          std::max(gone_room_, sizeof "\tcut short\r\n" + name.size() + sizeof "\t\tgone\r\n");
      // about to be made, made, whole, removed
      most += 4 * (name.size() + 2 + kStampLength + 2);
    }
    for (const std::string& name : AsideNamesFor(target)) {
      ours_.push_back(std::string(name).append("\t").append(target));
      most += name.size() + 1 + target.size() + 1 + kStampLength + 2;
    }
  }
  // Twice that leaves room for runs that find the record kept (a file it
  // names could not be removed), and for lines a killed run cut short.
  limit_ = 2 * most;
  // Where the record's own name is beyond the system's limit, no record was
  // ever made, and nothing can be recorded: nothing is made beside a target
  // (NoteNew fails).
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
  Unlist();
  next_begun_ = begun_;
  begun_ = this;
  // A record that still names a file of ours (one that could not be
  // removed), or that cannot be removed itself, stays, and this run's
  // lines follow it.
  if (entry != PlaceEntry::kMissing && TidyRecorded() && files_.Remove(path)) {
    files_.SyncDirectory(path);
  }
  kept_ = entry != PlaceEntry::kMissing && files_.Inspect(path) != PlaceEntry::kMissing;
  if (kept_) {
    const std::optional<std::string> text = files_.ReadWhole(path, limit_);
    const std::string header = kRecordHeader;
    // One that cannot be read again takes no lines: none would follow a
    // header.
    size_ = text ? text->size() : limit_;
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
  const std::string pair = made + "\t" + target;
  return std::any_of(ours_.begin(), ours_.end(),
                     [&](const std::string& ours) { return files_.SameName(ours, pair); });
}

std::optional<std::string> PlacementRecord::StampOf(FilePrimitives& files,
                                                    const std::string& path) {
  Stamp stamp;
  if (!files.ReadPieces(path, [&](std::string_view piece) { stamp.Add(piece); })) {
    return std::nullopt;
  }
  return stamp.Text();
}

bool PlacementRecord::HoldsWhatIsRecorded(const std::string& made, const std::string& state) {
  // About to be made: a kill before any byte was written leaves an empty
  // file at most.
  if (state == kNew) return files_.ReadWhole(made, 0).has_value();
  // Made by this program and being filled when the run stopped: never
  // renamed, for a file is whole and recorded so before it takes its name.
  if (state == kMade) return true;
  const std::optional<std::string> stamp = StampOf(files_, made);
  return stamp && *stamp == state;
}

bool PlacementRecord::TidyRecorded() {
  const std::optional<std::string> text = files_.ReadWhole(path_, limit_);
  if (!text) return files_.Inspect(path_) == PlaceEntry::kMissing;
  const std::string header = kRecordHeader;
  return text->rfind(header, 0) != 0 || Tidy(text->substr(header.size()));
}

bool PlacementRecord::Tidy(const std::string& text) {
  // The last line about each name holds: a name may be used again by a
  // later run while the record stays.
  std::vector<RecordLine> latest;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    // A last line without its line break was cut short while it was written:
    // what it would have said never happened.
    if (end == std::string::npos) break;
    RecordLine line = SplitLine(text.substr(start, end - start));
    start = end + 2;
    // Only lines of ours, about one of our names: whoever wrote any other,
    // what it names is left as it is.
    if (line.fields != 3 || !IsOurs(line.made, line.target)) continue;
    const bool temporary = line.target.empty();
    if (line.state.size() != kStampLength &&
        !(temporary && (line.state == kNew || line.state == kMade || line.state == kGone))) {
      continue;
    }
    const auto same = std::find_if(latest.begin(), latest.end(), [&](const RecordLine& seen) {
      return files_.SameName(seen.made, line.made);
    });
    if (same != latest.end()) {
      *same = std::move(line);
    } else {
      latest.push_back(std::move(line));
    }
  }
  bool all_gone = true;
  for (const RecordLine& line : latest) {
    // Only a plain file holding what the line says is ours.
    if (line.state == kGone || files_.Inspect(line.made) != PlaceEntry::kFile ||
        !HoldsWhatIsRecorded(line.made, line.state)) {
      continue;
    }
    // A temporary goes; an old file set aside goes back to its name, or
    // goes where a new file has the name. Where anything else stands there,
    // or what stands cannot be told, it stays, and so does the record.
    const PlaceEntry target = line.target.empty() ? PlaceEntry::kFile : files_.Inspect(line.target);
    if (target == PlaceEntry::kMissing) {
      files_.Rename(line.made, line.target, IfExists::kFail);
    } else if (target == PlaceEntry::kFile || target == PlaceEntry::kReadOnlyFile) {
      files_.Remove(line.made);
    }
    all_gone = all_gone && files_.Inspect(line.made) == PlaceEntry::kMissing;
  }
  return all_gone;
}

PlacementRecord* PlacementRecord::begun_ = nullptr;

void PlacementRecord::EndAll() {
  while (begun_ != nullptr) begun_->End();
}

void PlacementRecord::Unlist() {
  for (PlacementRecord** link = &begun_; *link != nullptr; link = &(*link)->next_begun_) {
    if (*link == this) {
      *link = next_begun_;
      next_begun_ = nullptr;
      return;
    }
  }
}

void PlacementRecord::End() {
  Unlist();
  if (path_.empty()) return;
  if (!kept_) {
    path_.clear();
    return;
  }
  // Whatever this run could not remove stays recorded for the next.
  if (TidyRecorded()) files_.Remove(path_);
  path_.clear();
}

bool PlacementRecord::NoteNew(const std::string& temp) { return Write(temp, "", kNew); }

bool PlacementRecord::NoteMade(const std::string& temp) { return Write(temp, "", kMade); }

bool PlacementRecord::NoteWhole(const std::string& temp, const std::string& stamp) {
  return Write(temp, "", stamp);
}

bool PlacementRecord::NoteGone(const std::string& temp) { return Write(temp, "", kGone); }

bool PlacementRecord::NoteAside(const std::string& aside, const std::string& target,
                                const std::string& stamp) {
  return !target.empty() && Write(aside, target, stamp);
}

bool PlacementRecord::Write(const std::string& made, const std::string& target,
                            const std::string& state) {
  if (path_.empty()) return true;
  // Nothing is made that a later run would not know for ours. Our names
  // hold no tab or line break, by which the lines and fields are split.
  if (!IsOurs(made, target)) return false;
  for (const std::string* text : {&made, &target}) {
    if (text->find_first_of("\t\r\n") != std::string::npos) return false;
  }
  const std::string entry = made + "\t" + target + "\t" + state;
  const auto last = std::find_if(lines_.rbegin(), lines_.rend(), [&](const std::string& line) {
    return files_.SameName(SplitLine(line).made, made);
  });
  if (last != lines_.rend() && *last == entry) return true;
  std::string line = entry + "\r\n";
  // A line cut short says what never happened, but could read as a line of
  // ours once a line break ends it: it is ended with a field that no line
  // of ours has.
  if (needs_break_) line = "\tcut short\r\n" + line;
  // A record that holds less than its header (none yet, or one cut short
  // in it) gets the rest of the header first.
  const std::string header = kRecordHeader;
  if (size_ < header.size()) line = header.substr(size_) + entry + "\r\n";
  // Never more than a record of ours may hold, which the next run reads;
  // room is kept for the line that says a temporary is gone, so that no
  // line says one is there after it went.
  const std::size_t room = state == kGone ? 0 : gone_room_;
  if (size_ + line.size() + room > limit_) return false;
  kept_ = true;
  if (!files_.AppendDurably(path_, line)) {
    // What reached the record is not known: it is read again, and a line
    // cut short is ended by the next one. One that cannot be read takes no
    // more lines.
    const std::optional<std::string> text = files_.ReadWhole(path_, limit_);
    size_ = text ? text->size() : limit_;
    needs_break_ =
        text && text->size() > header.size() && text->compare(text->size() - 2, 2, "\r\n") != 0;
    return false;
  }
  needs_break_ = false;
  size_ += line.size();
  lines_.push_back(entry);
  return true;
}

bool PlacementRecord::Places(const std::string& target) const {
  return path_.empty() ||
         std::any_of(targets_.begin(), targets_.end(),
                     [&](const std::string& ours) { return files_.SameName(ours, target); });
}

PlaceResult PutInPlace(FilePrimitives& files, PlacementRecord& record, const std::string& target,
                       IfExists if_exists, const MakeFile& make,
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
  // The record says, on disk, what stands at the temporary at every moment:
  // about to be made, then made, then whole with these bytes, before it
  // takes the target's name. A file there is ours only by what it holds.
  const std::string temp = FreeName(files, TemporaryNamesFor(target));
  if (temp.empty() || !record.NoteNew(temp)) return PlaceResult::kFailed;
  bool made = false;
  if (!make(temp, [&] { return made = record.NoteMade(temp); })) {
    // Nothing of the failed make's is left, as its name says once it is
    // free.
    if (made && files.Remove(temp)) record.NoteGone(temp);
    return PlaceResult::kFailed;
  }
  // What the file holds, read back from it.
  const std::optional<std::string> stamp = PlacementRecord::StampOf(files, temp);
  const bool whole = stamp && record.NoteWhole(temp, *stamp);
  const PlaceResult taken =
      whole ? TakeName(files, record, temp, target, if_exists) : PlaceResult::kFailed;
  if (taken == PlaceResult::kPlaced) {
    // The new name on disk too, before the next name is given.
    files.SyncDirectory(target);
    return taken;
  }
  // A file recorded whole is known by its bytes; one recorded as being
  // filled is recorded as removed once it is.
  if (files.Remove(temp) && !whole) record.NoteGone(temp);
  return taken;
}

}  // namespace pendrake
