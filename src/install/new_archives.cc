#include "install/new_archives.h"

namespace pendrake {

NewArchives FindNewArchives(Platform& platform, const std::string& program_dir,
                            const std::string& install_dir) {
  NewArchives found;
  found.NotePath = InstalledNotePath(install_dir, platform.AnsiLeadBytes());
  found.Note = ReadInstalledNote(platform, found.NotePath);
  ArchiveSearch search(platform, program_dir);
  std::string name;
  while (search.Next(&name)) {
    const std::optional<FileStamp> stamp = platform.EntryStamp(program_dir + name);
    // Installed already with the size and time it has now. An archive whose
    // size and time cannot be read is installed again.
    if (stamp && found.Note.Names(name, *stamp)) continue;
    // A further new archive is left for a later run; the search stops.
    if (found.List.Count == MaxArchives) {
      found.More = true;
      break;
    }
    const auto slot = static_cast<std::size_t>(found.List.Count++);
    found.List.Names[slot] = name;
    found.Stamps[slot] = stamp;
  }
  return found;
}

}  // namespace pendrake
