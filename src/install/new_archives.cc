#include "install/new_archives.h"

#include "platform/paths.h"
#include "setup/installed_files.h"

namespace pendrake {
namespace {

// The list's entry for the archive `name`; null when it names none.
const ListedArchive* ListedAs(const std::vector<ListedArchive>& contents, const std::string& name) {
  for (const ListedArchive& listed : contents) {
    if (SameArchiveName(listed.name, name)) return &listed;
  }
  return nullptr;
}

// The release kit's list beside the archives into `found`; a file of its
// name that does not read as the kit writes it is said, and names nothing.
void ReadContents(Platform& platform, const std::string& program_dir, NewArchives* found) {
  const std::string path = program_dir + kContentsListName;
  if (platform.KindOf(path) == EntryKind::kMissing) return;
  const std::optional<std::string> text = platform.ReadSmallFile(path, kContentsListLimit);
  std::optional<std::vector<ListedArchive>> contents;
  if (text) contents = ParseContentsList(*text);
  if (!contents) {
    found->Said.push_back(std::string(kContentsListName) +
                          " is not a list the release kit wrote: the archives are known by "
                          "their size and time.");
    return;
  }
  found->Contents = std::move(*contents);
}

}  // namespace

NewArchives FindArchives(Platform& platform, const std::string& program_dir,
                         const RunTargets& targets) {
  const std::string& install_dir = targets.full_dir;
  NewArchives found;
  found.Note = ReadInstalledNote(platform, targets.note);
  ReadContents(platform, program_dir, &found);
  ArchiveSearch search(platform, program_dir);
  std::string name;
  while (search.Next(&name)) {
    const std::optional<FileStamp> stamp = platform.EntryStamp(program_dir + name);
    // The list's word for an archive of the size it gives; an archive of
    // another size is not the one it describes.
    const ListedArchive* listed = stamp ? ListedAs(found.Contents, name) : nullptr;
    if (listed != nullptr && listed->size != stamp->size) {
      found.Said.push_back(name + " is not the archive " + kContentsListName +
                           " describes: its size differs.");
      listed = nullptr;
    }
    // Installed already as it is now (its digest, or else its size and
    // time) and every file it brought still there. An archive whose size
    // and time cannot be read is installed again.
    // A note written before the list came knows the archive by its size
    // and time alone, and the list tells what it brought.
    const InstalledArchive* noted = found.Note.Find(name);
    std::optional<GoneFile> gone;
    if (noted != nullptr &&
        (listed != nullptr && !noted->digest.empty() ? noted->digest == listed->digest
                                                     : stamp && noted->stamp == *stamp)) {
      if (noted->members.empty() && listed != nullptr) {
        InstalledArchive brought{name, *stamp, listed->digest, {}};
        for (const ListedMember& member : listed->members) brought.members.push_back(member.line);
        gone = FirstGoneFile(platform, install_dir, brought);
      } else {
        gone = FirstGoneFile(platform, install_dir, *noted);
      }
      if (!gone) continue;
    }
    // A further new archive is left for a later run; the search stops.
    if (found.List.Count == MaxArchives) {
      found.More = true;
      break;
    }
    if (gone) {
      found.Said.push_back("Installing " + name + " again: " + gone->path +
                           (gone->emptied ? " is empty." : " is missing."));
    }
    const auto slot = static_cast<std::size_t>(found.List.Count++);
    found.List.Names[slot] = name;
    found.Stamps[slot] = stamp;
    found.Listed[slot] = listed != nullptr ? static_cast<int>(listed - found.Contents.data()) : -1;
  }
  return found;
}

}  // namespace pendrake
