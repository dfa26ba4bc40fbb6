#include "setup/installed_files.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/paths.h"

namespace pendrake {
namespace {

// 100-nanosecond steps in a second, and from 1601 to 1970.
constexpr std::int64_t kStepsPerSecond = 10000000;
constexpr std::int64_t kSteps1601To1970 = 11644473600 * kStepsPerSecond;

// A member path as Windows compares names: its ASCII letters, which are
// all its characters, in upper case.
std::string Folded(const std::string& path) { return UpperAscii(path, LeadBytes()); }

}  // namespace

std::string MemberPath(const std::string& install_dir, const std::string& member_path) {
  std::string path = install_dir;
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  for (const char c : member_path) path += c == '/' ? '\\' : c;
  return path;
}

bool Unchanged(const FileStamp& stamp, const ListedMember& member) {
  if (stamp.size != member.size) return false;
  const std::int64_t listed = member.time * kStepsPerSecond + kSteps1601To1970;
  std::int64_t off = static_cast<std::int64_t>(stamp.written) - listed;
  if (off < 0) off = -off;
  // FAT keeps local time, which Windows turns into UTC with the daylight
  // saving time in force now: after the clocks change, every file there
  // is an hour off.
  constexpr std::int64_t kHour = 3600 * kStepsPerSecond;
  if (off > kHour / 2) off -= kHour;
  if (off < 0) off = -off;
  return off < 2 * kStepsPerSecond;
}

std::optional<GoneFile> FirstGoneFile(Platform& platform, const std::string& install_dir,
                                      const InstalledArchive& archive) {
  for (const std::string& line : archive.members) {
    const std::optional<ListedMember> member = ReadMember(line);
    if (!member || member->directory) continue;
    const std::string path = MemberPath(install_dir, member->path);
    const std::optional<FileStamp> stamp = platform.EntryStamp(path);
    if (stamp) {
      if (stamp->size == 0 && member->size != 0) return GoneFile{path, true};
      continue;
    }
    // No file: a directory or a device in its place is the user's, and a
    // name that cannot be read is no sign of anything.
    FilePrimitives& files = platform.Files();
    if (files.Inspect(files.SystemPath(path)) == PlaceEntry::kMissing) return GoneFile{path, false};
  }
  return std::nullopt;
}

bool KeepChangedFiles(Console& console, Platform& platform, const std::string& install_dir,
                      const std::string& name, const InstalledArchive& old,
                      const std::vector<ListedMember>& brought) {
  std::vector<std::pair<std::string, const ListedMember*>> again;
  for (const ListedMember& member : brought) {
    if (!member.directory) again.emplace_back(Folded(member.path), &member);
  }
  std::sort(again.begin(), again.end());
  for (const std::string& line : old.members) {
    const std::optional<ListedMember> member = ReadMember(line);
    if (!member || member->directory) continue;
    const std::string folded = Folded(member->path);
    const auto at = std::lower_bound(again.begin(), again.end(), folded,
                                     [](const std::pair<std::string, const ListedMember*>& entry,
                                        const std::string& key) { return entry.first < key; });
    if (at == again.end() || at->first != folded) continue;
    const std::string path = MemberPath(install_dir, member->path);
    const std::optional<FileStamp> stamp = platform.EntryStamp(path);
    // The earlier version as installed, or emptied, or the archive's own
    // version, which a run stopped after the archive was expanded leaves:
    // none of them is the user's.
    if (!stamp || Unchanged(*stamp, *member) || (stamp->size == 0 && member->size != 0) ||
        Unchanged(*stamp, *at->second)) {
      continue;
    }
    const std::string kept = path + kKeptChangeSuffix;
    // Renamed, never copied: at every moment the user's version is whole
    // under one of the two names. A run stopped before the archive put its
    // own back finds the file missing, and installs the archive again.
    FilePrimitives& files = platform.Files();
    const bool moved = platform.MoveFile(path, kept);
    std::string said = moved ? "Your change to " : "Unable to keep your change to ";
    said += path;
    said += moved ? " is kept as " : " as ";
    said += kept;
    if (!moved) {
      const bool taken = files.Inspect(files.SystemPath(kept)) != PlaceEntry::kMissing;
      said += taken ? ", which is there already; " : "; ";
      said += name;
      said += " is not installed.";
      console.WriteLine(said);
      return false;
    }
    // On disk before the archive's version takes the name.
    files.SyncDirectory(files.SystemPath(kept));
    said += ": ";
    said += name;
    said += " puts its own back.";
    console.WriteLine(said);
  }
  return true;
}

LeftFiles RemoveLeftFiles(Platform& platform, const std::string& install_dir,
                          const InstalledArchive& old,
                          const std::vector<const InstalledArchive*>& kept) {
  std::vector<std::string> keep;
  for (const InstalledArchive* archive : kept) {
    for (const std::string& line : archive->members) {
      if (const std::optional<ListedMember> member = ReadMember(line)) {
        keep.push_back(Folded(member->path));
      }
    }
  }
  std::sort(keep.begin(), keep.end());
  LeftFiles left;
  std::vector<std::string> directories;
  for (const std::string& line : old.members) {
    const std::optional<ListedMember> member = ReadMember(line);
    if (!member || std::binary_search(keep.begin(), keep.end(), Folded(member->path))) continue;
    const std::string path = MemberPath(install_dir, member->path);
    if (member->directory) {
      directories.push_back(path);
      continue;
    }
    // Only a file, as it was installed: a directory, a device or nothing at
    // its name is left as it is.
    const std::optional<FileStamp> stamp = platform.EntryStamp(path);
    if (!stamp) continue;
    if (!Unchanged(*stamp, *member)) {
      left.changed.push_back(path);
    } else if (!platform.RemoveFile(path)) {
      left.unremoved.push_back(path);
    }
  }
  // A directory's members follow it in the list: the deepest go first.
  for (auto at = directories.rbegin(); at != directories.rend(); ++at) {
    platform.RemoveEmptyDirectory(*at);
  }
  return left;
}

}  // namespace pendrake
