#include "setup/installed_archives.h"

#include <cstdint>
#include <utility>

#include "archives/contents_list.h"
#include "platform/hex_text.h"
#include "platform/paths.h"

namespace pendrake {
namespace {

const char kHeader[] =
    "; pendrake archives installed here: size, time, name. Delete to reinstall.\r\n";

// The 16 digits at `at`, as Hex64 writes them; the text is compared with
// what Hex64 makes of the number afterwards.
std::uint64_t ReadHex64(const std::string& text, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = at; i < at + 16; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

bool Holdable(const std::string& name) {
  return !name.empty() && name.find_first_of("\r\n") == std::string::npos;
}

// An entry of that name in `archives`, which Windows names without regard
// to case; null when there is none.
const InstalledArchive* Named(const std::vector<InstalledArchive>& archives,
                              const std::string& name) {
  for (const InstalledArchive& archive : archives) {
    if (SameArchiveName(archive.name, name)) return &archive;
  }
  return nullptr;
}

}  // namespace

const InstalledArchive* InstalledNote::Find(const std::string& name) const {
  return Named(archives, name);
}

std::string InstalledNotePath(const std::string& install_dir, const LeadBytes& lead) {
  // A root directory (C:\) or one typed with its separator has it already.
  const bool ends_in_separator =
      !install_dir.empty() && AfterLastOf(install_dir, "\\", lead) == install_dir.size();
  return install_dir + (ends_in_separator ? "" : "\\") + kInstalledNoteName;
}

std::string InstalledNoteText(const std::vector<InstalledArchive>& archives) {
  std::string text = kHeader;
  for (const InstalledArchive& archive : archives) {
    if (!Holdable(archive.name)) continue;
    text += Hex64(archive.stamp.size) + ' ' + Hex64(archive.stamp.written) + ' ' + archive.name +
            "\r\n";
    if (!archive.digest.empty()) text += " sha256 " + archive.digest + "\r\n";
    for (const std::string& member : archive.members) text += " " + member + "\r\n";
  }
  return text;
}

bool ParseInstalledNote(const std::string& text, std::vector<InstalledArchive>* archives) {
  const std::size_t header = sizeof kHeader - 1;
  if (text.compare(0, header, kHeader) != 0) return false;
  std::vector<InstalledArchive> read;
  for (std::size_t at = header; at < text.size();) {
    // "<16 digits> <16 digits> <name>" and CR LF.
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return false;
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    // " sha256 <digest>" and " <member>" belong to the archive above.
    if (!line.empty() && line[0] == ' ') {
      if (read.empty()) return false;
      InstalledArchive& archive = read.back();
      if (line.rfind(" sha256 ", 0) == 0 && archive.digest.empty() && archive.members.empty()) {
        archive.digest = line.substr(8);
        if (archive.digest.size() != 64 ||
            archive.digest.find_first_not_of("0123456789abcdef") != std::string::npos) {
          return false;
        }
      } else if (ReadMember(line.substr(1))) {
        archive.members.push_back(line.substr(1));
      } else {
        return false;
      }
      continue;
    }
    if (line.size() < 35) return false;
    InstalledArchive archive{
        line.substr(34), FileStamp{ReadHex64(line, 0), ReadHex64(line, 17)}, {}, {}};
    if (Named(read, archive.name) != nullptr) return false;
    read.push_back(std::move(archive));
  }
  // Exactly as this program writes it, and nothing else: every digit,
  // space and name as InstalledNoteText makes them from what was read.
  if (InstalledNoteText(read) != text) return false;
  *archives = std::move(read);
  return true;
}

InstalledNote ReadInstalledNote(Platform& platform, const std::string& path) {
  InstalledNote note;
  if (platform.KindOf(path) == EntryKind::kMissing) return note;
  note.state = InstalledNote::State::kForeign;
  const std::optional<std::string> text = platform.ReadSmallFile(path, kInstalledNoteLimit);
  if (!text) return note;
  if (ParseInstalledNote(*text, &note.archives)) {
    note.state = InstalledNote::State::kRead;
  } else if (text->rfind(kHeader, 0) == 0 || std::string(kHeader).rfind(*text, 0) == 0) {
    // Its first line, or the start of it (an empty file): a note of this
    // program's, cut short or damaged.
    note.state = InstalledNote::State::kDamaged;
  }
  return note;
}

bool WriteInstalledNote(Platform& platform, const std::string& path, const InstalledNote& note,
                        const std::vector<InstalledArchive>& installed) {
  if (installed.empty()) return true;
  if (note.state == InstalledNote::State::kForeign) return false;
  // A damaged note names nothing.
  std::vector<InstalledArchive> archives;
  if (note.state == InstalledNote::State::kRead) archives = note.archives;
  for (const InstalledArchive& archive : installed) {
    const InstalledArchive* same = Named(archives, archive.name);
    if (same == nullptr) {
      archives.push_back(InstalledArchive(archive));
    } else {
      archives[static_cast<std::size_t>(same - archives.data())] = archive;
    }
  }
  const std::string text = InstalledNoteText(archives);
  // Never more than a later run reads back.
  if (text.size() > kInstalledNoteLimit) return false;
  // A note that was missing must still be missing: whatever took its name
  // meanwhile is not ours.
  const IfExists if_exists =
      note.state == InstalledNote::State::kMissing ? IfExists::kFail : IfExists::kReplace;
  return platform.PutBytesInPlace(path, text, if_exists) == PlaceResult::kPlaced;
}

}  // namespace pendrake
