// What is built from the backends' primitives, written once for all of them.
#include "platform/platform.h"

namespace pendrake {

// A device or a FIFO counts as a file, as GetFileAttributesA answers for
// one; what cannot be read counts as nothing.
EntryKind Platform::KindOf(const std::string& path) {
  FilePrimitives& files = Files();
  switch (files.Inspect(files.SystemPath(path))) {
    case PlaceEntry::kFile:
    case PlaceEntry::kReadOnlyFile:
    case PlaceEntry::kOther:
      return EntryKind::kFile;
    case PlaceEntry::kDirectory:
      return EntryKind::kDirectory;
    case PlaceEntry::kMissing:
    case PlaceEntry::kUnreadable:
      break;
  }
  return EntryKind::kMissing;
}

std::optional<std::uint32_t> Platform::EntryDate(const std::string& path) {
  const std::optional<FoundEntry> entry = FindEntry(path);
  return entry ? entry->date : std::nullopt;
}

std::optional<FileStamp> Platform::EntryStamp(const std::string& path) {
  const std::optional<FoundEntry> entry = FindEntry(path);
  if (!entry) return std::nullopt;
  return entry->stamp;
}

std::optional<std::string> Platform::ReadSmallFile(const std::string& path, std::size_t limit) {
  FilePrimitives& files = Files();
  return files.ReadWhole(files.SystemPath(path), limit);
}

// The names are the bare ones a directory search gave, used as they are:
// where a name may hold a "\" (POSIX), it is no separator there.
bool Platform::MoveFile(const std::string& from, const std::string& to) {
  return Files().Rename(from, to, IfExists::kFail) == RenameResult::kRenamed;
}

bool Platform::PlainBelow(const std::string& dir, const std::string& path) {
  if (path.compare(0, dir.size(), dir) != 0) return false;
  FilePrimitives& files = Files();
  // Each part from the one after `dir` to the last. Only the part after
  // `dir` is read byte by byte: the names below it are ASCII.
  std::size_t at = dir.size();
  while (at < path.size()) {
    const std::size_t next = path.find_first_of("\\/", at + 1);
    const std::size_t end = next == std::string::npos ? path.size() : next;
    if (end > at + 1 && files.IsLink(files.SystemPath(path.substr(0, end)))) return false;
    at = end;
  }
  return true;
}

// A name taken away reaches the disk before the next is given: the note
// that forgets an old file never stands on disk while the file still does.
bool Platform::RemoveFile(const std::string& path) {
  FilePrimitives& files = Files();
  const std::string system_path = files.SystemPath(path);
  if (!files.Remove(system_path)) return false;
  files.SyncDirectory(system_path);
  return true;
}

bool Platform::RemoveEmptyDirectory(const std::string& path) {
  FilePrimitives& files = Files();
  const std::string system_path = files.SystemPath(path);
  if (!files.RemoveEmptyDirectory(system_path)) return false;
  files.SyncDirectory(system_path);
  return true;
}

PlaceResult Platform::PutBytesInPlace(const std::string& path, const std::string& bytes,
                                      IfExists if_exists) {
  FilePrimitives& files = Files();
  const auto produce = [&](const std::function<void(std::string_view)>& write) { write(bytes); };
  return PutInPlace(
      files, Record(), files.SystemPath(path), if_exists,
      [&](const std::string& temp, const std::function<bool()>& made) {
        return files.WriteNewFrom(temp, produce, std::string(), made);
      },
      [&](const std::string& free) { return files.WriteWholeFrom(free, produce, std::string()); });
}

bool Platform::WriteNewFile(const std::string& path, const std::string& bytes) {
  FilePrimitives& files = Files();
  const std::string target = files.SystemPath(path);
  if (!files.FitsPathLimit(target) || files.Inspect(target) != PlaceEntry::kMissing) return false;
  const auto produce = [&](const std::function<void(std::string_view)>& write) { write(bytes); };
  const WholeResult whole = files.WriteWholeFrom(target, produce, std::string());
  if (whole == WholeResult::kFailed) return false;
  if (whole == WholeResult::kCannot && !files.WriteNew(target, bytes, std::string())) return false;
  files.SyncDirectory(target);
  return true;
}

PlaceResult Platform::CopyFile(const std::string& source, const std::string& destination,
                               IfExists if_exists) {
  FilePrimitives& files = Files();
  const std::string from = files.SystemPath(source);
  return PutInPlace(
      files, Record(), files.SystemPath(destination), if_exists,
      [&](const std::string& temp, const std::function<bool()>& made) {
        return files.CopyNew(from, temp, made);
      },
      [&](const std::string& free) { return files.CopyWhole(from, free); });
}

PlacementRecord& Platform::Record() {
  if (!record_) record_ = std::make_unique<PlacementRecord>(Files());
  return *record_;
}

bool Registry::WriteInteger(const std::string& name, std::uint32_t value) {
  return WriteValue(DwordValue(name, value));
}

bool Registry::WriteString(const std::string& name, const std::string& text) {
  return WriteValue(RegistryValue{name, kRegString, text});
}

bool RunRecord::Begin(const std::string& dir, const std::vector<std::string>& targets) {
  FilePrimitives& files = platform_.Files();
  std::vector<std::string> placed;
  placed.reserve(targets.size());
  for (const std::string& target : targets) placed.push_back(files.SystemPath(target));
  begun_ = platform_.Record().Begin(files.SystemPath(PlacementRecord::PathIn(dir)), placed);
  return begun_;
}

void RunRecord::End() {
  if (!begun_) return;
  begun_ = false;
  platform_.Record().End();
}

}  // namespace pendrake
