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
  const auto listed = static_cast<std::uint64_t>(member.time * kStepsPerSecond + kSteps1601To1970);
  return SameStamp(stamp, FileStamp{member.size, listed});
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  if (a.size != b.size) return false;
  std::int64_t off = static_cast<std::int64_t>(a.written - b.written);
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
                      const std::vector<const InstalledArchive*>& brought) {
  // Every version of a path that an archive gave: the archive's coming one,
  // and the others' that share a file with it.
  std::vector<std::pair<std::string, ListedMember>> versions;
  for (const InstalledArchive* archive : brought) {
    for (const std::string& line : archive->members) {
      std::optional<ListedMember> member = ReadMember(line);
      if (member && !member->directory) versions.emplace_back(Folded(member->path), *member);
    }
  }
  std::sort(versions.begin(), versions.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> again;
  if (!brought.empty()) {
    for (const std::string& line : brought.front()->members) {
      const std::optional<ListedMember> member = ReadMember(line);
      if (member && !member->directory) again.push_back(Folded(member->path));
    }
  }
  std::sort(again.begin(), again.end());
  const auto by_path = [](const std::pair<std::string, ListedMember>& entry,
                          const std::string& key) { return entry.first < key; };
  for (const std::string& line : old.members) {
    const std::optional<ListedMember> member = ReadMember(line);
    if (!member || member->directory) continue;
    const std::string folded = Folded(member->path);
    // A file the archive does not bring again is never written over.
    if (!std::binary_search(again.begin(), again.end(), folded)) continue;
    const std::string path = MemberPath(install_dir, member->path);
    const std::optional<FileStamp> stamp = platform.EntryStamp(path);
    // The earlier version as installed, or emptied, or a version an archive
    // gave (the coming one, which a run stopped after the archive was
    // expanded leaves, or another archive's): none of them is the user's.
    if (!stamp || Unchanged(*stamp, *member) || (stamp->size == 0 && member->size != 0) ||
        !platform.PlainBelow(install_dir, path)) {
      continue;
    }
    bool given = false;
    for (auto at = std::lower_bound(versions.begin(), versions.end(), folded, by_path);
         at != versions.end() && at->first == folded && !given; ++at) {
      given = Unchanged(*stamp, at->second);
    }
    if (given) continue;
    // Renamed, never copied: at every moment the user's version is whole
    // under one of the names. A run stopped before the archive put its own
    // back finds the file missing, and installs the archive again; one
    // stopped while the archive wrote it finds a file that is neither, and
    // keeps that too, under the next free name, rather than lose either.
    FilePrimitives& files = platform.Files();
    std::string kept;
    bool moved = false;
    for (int number = 1; number <= kKeptChangeNames && !moved; ++number) {
      kept = path + kKeptChangeSuffix + (number > 1 ? std::to_string(number) : std::string());
      moved = files.Rename(files.SystemPath(path), files.SystemPath(kept), IfExists::kFail) ==
              RenameResult::kRenamed;
    }
    std::string said = moved ? "Your change to " : "Unable to keep your change to ";
    said += path;
    if (!moved) {
      said += "; ";
      said += name;
      said += " is not installed.";
      console.WriteLine(said);
      return false;
    }
    // On disk before the archive's version takes the name.
    files.SyncDirectory(files.SystemPath(kept));
    said += " is kept as ";
    said += kept;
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
  LeftFiles left;
  std::vector<std::string> keep;
  for (const InstalledArchive* archive : kept) {
    // An archive whose files are not known may hold any of them.
    if (archive->members.empty()) return left;
    for (const std::string& line : archive->members) {
      if (const std::optional<ListedMember> member = ReadMember(line)) {
        keep.push_back(Folded(member->path));
      }
    }
  }
  std::sort(keep.begin(), keep.end());
  std::vector<std::string> directories;
  for (const std::string& line : old.members) {
    const std::optional<ListedMember> member = ReadMember(line);
    if (!member || std::binary_search(keep.begin(), keep.end(), Folded(member->path))) continue;
    const std::string path = MemberPath(install_dir, member->path);
    // Nothing through a link: what it names may be anyone's.
    if (!platform.PlainBelow(install_dir, path)) continue;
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
