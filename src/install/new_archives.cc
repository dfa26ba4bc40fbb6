#include "install/new_archives.h"

namespace pendrake {
namespace {

// The list's entry for the archive `name`, which Windows names without
// regard to case; null when it names none.
const ListedArchive* ListedAs(const std::vector<ListedArchive>& contents, const std::string& name) {
  for (const ListedArchive& listed : contents) {
    if (listed.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      char a = listed.name[i];
      char b = name[i];
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
      same = a == b;
    }
    if (same) return &listed;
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

NewArchives FindNewArchives(Platform& platform, const std::string& program_dir,
                            const std::string& install_dir) {
  NewArchives found;
  found.NotePath = InstalledNotePath(install_dir, platform.AnsiLeadBytes());
  found.Note = ReadInstalledNote(platform, found.NotePath);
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
    // Installed already as it is now: its digest, or else its size and
    // time. An archive whose size and time cannot be read is installed
    // again.
    if (listed != nullptr ? found.Note.NamesDigest(name, listed->digest)
                          : stamp && found.Note.Names(name, *stamp)) {
      continue;
    }
    // A further new archive is left for a later run; the search stops.
    if (found.List.Count == MaxArchives) {
      found.More = true;
      break;
    }
    const auto slot = static_cast<std::size_t>(found.List.Count++);
    found.List.Names[slot] = name;
    found.Stamps[slot] = stamp;
    found.Listed[slot] = listed != nullptr ? static_cast<int>(listed - found.Contents.data()) : -1;
  }
  return found;
}

}  // namespace pendrake
