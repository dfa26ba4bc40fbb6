/*
 * Sets up the fake fleet share and runs install and remove against it. The constructor makes N: a
 * shared drive holding the distribution and installs a run hook that stands in for tar.exe. Ship
 * records an archive's members and rewrites CONTENTS.LST. Logon and Remove each start a fresh run
 * and empty expanded. The hook finds the named archive without regard to case and writes its
 * members under C:\TOOLS.
 */
#include "support/share.h"

#include "install/install_sequence.h"
#include "platform/paths.h"
#include "remove/remove_sequence.h"

namespace pendrake {

Share::Share() {
  platform.AddDrive("N:");
  platform.shared_drives = {"N:"};
  platform.AddDirectory("N:\\DIST");
  platform.AddInstallFiles("N:\\DIST");
  platform.SetCurrentDirectory("N:\\DIST");
  platform.program_file_path = "N:\\DIST\\install.exe";
  platform.run = [this](const std::string&, const std::string& command_line) {
    // The archive name is the text right after "-xf", up to the next space. If no space follows,
    // npos minus from reaches past the end and substr takes the rest of the line.
    const std::size_t from = command_line.find("-xf") + 3;
    const std::string name = command_line.substr(from, command_line.find(' ', from) - from);
    expanded.push_back(name);
    // The archive as Windows finds it, whatever the case of its name.
    std::vector<Member> members;
    // Every shipped archive is compared. If several match, the last in map order wins; if none
    // does, members stays empty and nothing is written.
    for (const auto& [shipped, its_members] : shipped_) {
      if (UpperAscii(shipped, LeadBytes()) == UpperAscii(name, LeadBytes())) members = its_members;
    }
    for (const Member& member : members) {
      std::string path = "C:\\TOOLS\\" + member.path;
      // Member paths use '/', while the fake's paths use '\'.
      for (char& c : path) c = c == '/' ? '\\' : c;
      if (member.size < 0) {
        // A directory is added only when nothing exists at that path yet, so expanding an archive
        // a second time leaves existing directories alone.
        if (platform.Find(path) == nullptr) platform.AddDirectory(path);
      } else {
        platform.AddFile(path, std::string(static_cast<std::size_t>(member.size), 'x'), kDate);
      }
    }
    // Every run reports success with exit code 0, whatever it expanded.
    return ProcessResult{true, 0};
  };
}

void Share::Ship(const std::string& name, char version, const std::vector<Member>& members) {
  shipped_[name] = members;
  // The 64 copies of the version character form the digest field, so versions differ only there.
  // The 10 is the same size as the archive file written below.
  std::string listed = "archive 10 " + std::string(64, version) + " " + name + "\r\n";
  for (const Member& member : members) {
    // A directory line has "d -" and a trailing slash; a file line carries its size.
    listed += member.size < 0 ? "d - " + member.time + " " + member.path + "/\r\n"
                              : "f " + std::to_string(member.size) + " " + member.time + " " +
                                    member.path + "\r\n";
  }
  lists_[name] = listed;
  std::string list = "; pendrake Release 4\r\n";
  // The whole list is rebuilt from lists_ in name order each time. Shipping a name again replaces
  // its entry rather than adding a second one.
  for (const auto& entry : lists_) list += entry.second;
  platform.AddFile("N:\\DIST\\CONTENTS.LST", list);
  // The archive is 10 bytes of the version character, dated kNow.
  platform.AddFile("N:\\DIST\\" + name, std::string(10, version), FakePlatform::kNow);
}

int Share::Logon() {
  // expanded is cleared, so after the run it names only the archives this install expanded.
  platform.NextRun();
  expanded.clear();
  platform.program_file_path = "N:\\DIST\\install.exe";
  platform.command_line = "install C:\\TOOLS";
  return RunInstall(platform);
}

int Share::Remove(const std::string& command_line) {
  platform.NextRun();
  expanded.clear();
  platform.program_file_path = "N:\\DIST\\remove.exe";
  platform.command_line = command_line;
  return RunRemove(platform);
}

}  // namespace pendrake
