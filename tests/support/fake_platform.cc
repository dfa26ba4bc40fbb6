/*
 * An in-memory Platform for tests. It holds a map of file entries keyed by the upper-cased
 * resolved path, a RegistryTree, a log of calls and a list of faults. Each recorded primitive
 * first calls Record, which logs the call, counts it per Op and returns true when a fault from
 * Fail or RaiseAt matches that count; the primitive then returns its failure value. FakeFiles,
 * FakeRegistry and FakeSearch work over the same entries and tree. Paths go through Resolve before
 * any lookup, and case folding goes by character under lead_bytes. NextRun clears the log and
 * counts but keeps the files, the registry and the faults.
 */
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "install/install_sequence.h"
#include "platform/child_arguments.h"
#include "platform/directory_search.h"
#include "platform/failure.h"
#include "platform/paths.h"
#include "platform/temporary_names.h"

namespace pendrake {
namespace {

// Names are read by character, as Windows reads them: the second byte of a
// double-byte character is neither a separator nor a letter with a case.
std::string Upper(const LeadBytes& lead, std::string text) {
  // A lead byte makes the loop skip the byte after it, so a trail byte such as 0x5C in "\x95\x5C"
  // is never changed. A lead byte in the last place just ends the loop.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lead.Starts(text[i])) {
      ++i;
      continue;
    }
    // Each byte of a single-byte character goes through std::toupper, read as unsigned so that
    // high bytes are not passed as negative values.
    text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  }
  return text;
}

std::string NamePart(const LeadBytes& lead, const std::string& full) {
  // The name is what follows the last separator found by character; a path with no separator comes
  // back whole.
  return full.substr(AfterLastOf(full, "\\", lead));
}

std::string ParentOf(const LeadBytes& lead, const std::string& full) {
  const std::size_t after = AfterLastOf(full, "\\", lead);
  // With no separator the parent is empty. Otherwise the separator itself is dropped, so
  // "C:\TOOLS\a" gives "C:\TOOLS".
  return after == 0 ? std::string() : full.substr(0, after - 1);
}

// Only a bare "X:" counts as a drive; "C:\" and longer paths do not.
bool IsDrive(const std::string& full) { return full.size() == 2 && full[1] == ':'; }

// The short 8.3 alias Windows gives a name that is not 8.3 itself: up to
// six characters of its base, "~1", and the first three of its extension.
std::optional<std::string> ShortAlias(const LeadBytes& lead, const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  // A name already in 8.3 form has no alias. That means a base of at most eight characters without
  // a dot, space or tilde, and an extension of at most three characters without a space or tilde.
  // A second dot makes the base fail the test.
  if (base.size() <= 8 && extension.size() <= 3 && base.find_first_of(". ~") == std::string::npos &&
      extension.find_first_of(" ~") == std::string::npos) {
    return std::nullopt;
  }
  std::string alias_base;
  for (char c : base) {
    // Spaces and dots are dropped before the six characters are counted. So
    // "registry-before-install.1.reg" has the base "registry-before-install.1" and the alias
    // "REGIST~1.REG".
    if (c != ' ' && c != '.' && alias_base.size() < 6) alias_base += c;
  }
  // Every alias gets "~1", so two long names that share their first six kept characters and their
  // extension have the same alias.
  return Upper(lead, alias_base + "~1" + (extension.empty() ? "" : "." + extension.substr(0, 3)));
}

// Lists names fixed when the search starts. The first Next hands out the entry FindFirstFile
// already found, without recording a call. Each later Next records FindNextFile, and a fault there
// ends the search. Destruction records FindClose.
class FakeSearch : public DirectorySearch {
 public:
  FakeSearch(FakePlatform& platform, std::vector<std::string> names)
      : platform_(platform), names_(std::move(names)) {}
  ~FakeSearch() override { platform_.Record(Op::kFindClose); }
  FakeSearch(const FakeSearch&) = delete;
  FakeSearch& operator=(const FakeSearch&) = delete;

  bool Next(std::string* name) override {
    // Calling Next again after it has returned false is reported as a test failure.
    if (ended_) ADD_FAILURE() << "FindNextFile after the search had ended";
    // The first entry came with the search's start (FindFirstFileA).
    if ((next_ > 0 && platform_.Record(Op::kFindNextFile)) || next_ >= names_.size()) {
      ended_ = true;
      return false;
    }
    *name = names_[next_++];
    return true;
  }

 private:
  FakePlatform& platform_;
  std::vector<std::string> names_;
  std::size_t next_ = 0;
  bool ended_ = false;
};

// A registry object over the fake's tree, with the semantics of the real
// ones: one current key, values only on an existing current key.
class FakeRegistry : public Registry {
 public:
  // Only one registry object may be open at a time; the count lives on the platform, so the
  // platform's destructor can also catch an object left open.
  explicit FakeRegistry(FakePlatform& platform) : platform_(platform) {
    if (++platform_.open_registries > 1) {
      ADD_FAILURE() << "a second registry object while one is open";
    }
  }
  // RegClose is recorded when the object is destroyed, so it is the last registry call of a run
  // even when the run stops on a failure.
  ~FakeRegistry() override {
    --platform_.open_registries;
    platform_.Record(Op::kRegClose);
  }
  FakeRegistry(const FakeRegistry&) = delete;
  FakeRegistry& operator=(const FakeRegistry&) = delete;

  KeyRead ListSubkeys(const std::string& path, std::vector<std::string>* names) override {
    // The fault is checked before existence, so a faulted call returns kFailed even for a missing
    // key; names are set only on kRead.
    if (platform_.Record(Op::kRegListSubkeys, path)) return KeyRead::kFailed;
    if (!platform_.registry.HasKey(path)) return KeyRead::kMissing;
    *names = platform_.registry.SubkeyNames(path);
    return KeyRead::kRead;
  }

  KeyRead ListValues(const std::string& path, std::vector<RegistryValue>* values) override {
    if (platform_.Record(Op::kRegListValues, path)) return KeyRead::kFailed;
    if (!platform_.registry.HasKey(path)) return KeyRead::kMissing;
    *values = platform_.registry.Values(path);
    return KeyRead::kRead;
  }

  bool DeleteTree(const std::string& path) override {
    if (platform_.Record(Op::kRegDeleteTree, path)) return false;
    // The result is whatever the tree's own deletion reports.
    return platform_.registry.DeleteTree(path);
  }

  bool CreateKey(const std::string& path) override {
    // A fault, a key under refused_keys or a refusal by the tree each fail the call. current_
    // moves only on success, so after a failure it still names the previous key.
    if (platform_.Record(Op::kRegCreateKey, path) || Refused(path) ||
        !platform_.registry.CreateKey(path)) {
      return false;
    }
    current_ = path;
    return true;
  }

  // Recorded by type, as the installer writes them.
  bool WriteValue(const RegistryValue& value) override {
    if (value.type == kRegDword && value.data.size() == 4) {
      std::uint32_t number = 0;
      // The four bytes are read little-endian, data[3] first, so the bytes 78 56 34 12 record the
      // number 305419896.
      for (int i = 3; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(value.data[i]);
      return Set(Op::kRegWriteInteger, value.name + "=" + std::to_string(number), value);
    }
    if (value.type == kRegString) {
      return Set(Op::kRegWriteString, value.name + "=" + value.data, value);
    }
    // Any other type, or a DWORD whose data is not four bytes long, fails the test as well as the
    // write.
    ADD_FAILURE() << "a value of type " << value.type << " written";
    return false;
  }

  // Both come from public fields a test sets; an empty copies directory is what the "no directory
  // for copies" case uses.
  std::vector<std::string> Owner() override { return platform_.registry_owner; }

  std::string CopiesDir() override { return platform_.registry_copies_dir; }

  // Flushing fails only where a fault names it.
  bool Flush() override { return !platform_.Record(Op::kRegFlush); }

 private:
  bool Refused(const std::string& path) const {
    // Keys are compared upper-cased by character. A refused key also refuses every key below it,
    // and the appended "\\" keeps "A\B" from refusing "A\BC".
    const std::string key = Upper(platform_.lead_bytes, path);
    return std::any_of(platform_.refused_keys.begin(), platform_.refused_keys.end(),
                       [&](const std::string& refused) {
                         const std::string top = Upper(platform_.lead_bytes, refused);
                         return key == top || key.rfind(top + "\\", 0) == 0;
                       });
  }

  bool Set(Op op, const std::string& arguments, RegistryValue value) {
    // The write is logged even when no key has been created yet, and in that case it fails.
    if (platform_.Record(op, arguments) || current_.empty()) return false;
    return platform_.registry.SetValue(current_, std::move(value));
  }

  FakePlatform& platform_;
  std::string current_;
};

}  // namespace

// The names used in CallLog and ToString; a value outside the enumerators gives "?".
const char* OpName(Op op) {
  switch (op) {
    case Op::kCommandLine:
      return "CommandLine";
    case Op::kProgramFilePath:
      return "ProgramFilePath";
    case Op::kStdoutIsConsole:
      return "StdoutIsConsole";
    case Op::kReadConsoleLine:
      return "ReadConsoleLine";
    case Op::kOnSharedDrive:
      return "OnSharedDrive";
    case Op::kTakeRunLock:
      return "TakeRunLock";
    case Op::kCreateDirectory:
      return "CreateDirectory";
    case Op::kFindFirstFile:
      return "FindFirstFile";
    case Op::kFindNextFile:
      return "FindNextFile";
    case Op::kFindClose:
      return "FindClose";
    case Op::kFullPath:
      return "FullPath";
    case Op::kToOemText:
      return "ToOemText";
    case Op::kShortPath:
      return "ShortPath";
    case Op::kSameDirectory:
      return "SameDirectory";
    case Op::kFindEntry:
      return "FindEntry";
    case Op::kOpenedFileDate:
      return "OpenedFileDate";
    case Op::kInspect:
      return "Inspect";
    case Op::kWriteNew:
      return "WriteNew";
    case Op::kCopyNew:
      return "CopyNew";
    case Op::kRename:
      return "Rename";
    case Op::kRemoveFile:
      return "RemoveFile";
    case Op::kRemoveDirectory:
      return "RemoveDirectory";
    case Op::kAppendDurably:
      return "AppendDurably";
    case Op::kAppendShared:
      return "AppendShared";
    case Op::kReadWhole:
      return "ReadWhole";
    case Op::kReadPieces:
      return "ReadPieces";
    case Op::kRegOpen:
      return "RegOpen";
    case Op::kRegListSubkeys:
      return "RegListSubkeys";
    case Op::kRegListValues:
      return "RegListValues";
    case Op::kRegDeleteTree:
      return "RegDeleteTree";
    case Op::kRegCreateKey:
      return "RegCreateKey";
    case Op::kRegWriteInteger:
      return "RegWriteInteger";
    case Op::kRegWriteString:
      return "RegWriteString";
    case Op::kRegFlush:
      return "RegFlush";
    case Op::kRegClose:
      return "RegClose";
    case Op::kRunAndWait:
      return "RunAndWait";
  }
  return "?";
}

std::string ToString(const Call& call) {
  // A call without arguments shows its bare name, such as "RegOpen"; otherwise a space and the
  // arguments follow, as in "RegCreateKey <path>".
  return call.arguments.empty() ? OpName(call.op)
                                : std::string(OpName(call.op)) + " " + call.arguments;
}

// The fake's file system as putting files in place sees it, as strict as
// the backends: exclusive creation, renames that never replace unless told
// to, a file in use that cannot be replaced, paths within MAX_PATH. Each
// primitive is recorded, and fails where a test names it.
class FakePlatform::FakeFiles : public FilePrimitives {
 public:
  // Paths as they are spelled, at most MAX_PATH - 1 characters in the code
  // page a test sets; each primitive checks the full path as well.
  explicit FakeFiles(FakePlatform& platform)
      : FilePrimitives(SystemPaths{false, kMaxPath - 1, &platform.lead_bytes, true}),
        p_(platform) {}

  // A failure is as an entry that cannot be read.
  PlaceEntry Inspect(const std::string& path) override {
    // The fault is checked first, so a faulted Inspect of a missing path gives kUnreadable. A
    // directory is reported before any read-only check.
    if (p_.Record(Op::kInspect, path)) return PlaceEntry::kUnreadable;
    const FakeEntry* entry = p_.Find(path);
    if (entry == nullptr) return PlaceEntry::kMissing;
    if (entry->directory) return PlaceEntry::kDirectory;
    return entry->read_only ? PlaceEntry::kReadOnlyFile : PlaceEntry::kFile;
  }

  // A failure is as a full disk: nothing is made. The file is there, empty,
  // before `produce` is called, as on every system.
  bool WriteNewFrom(const std::string& path, const Produce& produce, const std::string& /*model*/,
                    const std::function<bool()>& made) override {
    // A fault leaves nothing behind; Resolve and MakeEmpty run only after the call has been
    // recorded.
    if (p_.Record(Op::kWriteNew, path)) return false;
    const std::string full = p_.Resolve(path);
    if (!MakeEmpty(full)) return false;
    // `made` runs once the empty file exists and before any content. A false from it removes the
    // file again and fails the call.
    if (made && !made()) {
      p_.entries_.erase(Upper(p_.lead_bytes, full));
      return false;
    }
    std::string bytes;
    // The pieces are gathered in order and stored only once `produce` returns.
    produce([&](std::string_view piece) { bytes.append(piece); });
    // Whatever `produce` did meanwhile (removed the file), it fills what
    // is there now, as a handle would.
    const auto entry = p_.entries_.find(Upper(p_.lead_bytes, full));
    // If `produce` removed the file, the write fails and nothing is stored.
    if (entry == p_.entries_.end()) return false;
    entry->second.contents = bytes;
    return true;
  }

  bool CopyNew(const std::string& source, const std::string& path,
               const std::function<bool()>& made) override {
    if (p_.Record(Op::kCopyNew, source + " -> " + path)) return false;
    const FakeEntry* from = p_.Find(source);
    const std::string full = p_.Resolve(path);
    // A missing or directory source fails the call before anything is made.
    if (from == nullptr || from->directory) return false;
    const FakeEntry copy = *from;  // contents and date; never read-only
    if (!MakeEmpty(full)) return false;
    if (made && !made()) {
      p_.entries_.erase(Upper(p_.lead_bytes, full));
      return false;
    }
    // Only contents and date come from the source; the other fields and the making number are
    // those MakeEmpty gave.
    FakeEntry& entry = p_.entries_[Upper(p_.lead_bytes, full)];
    entry.contents = copy.contents;
    entry.date = copy.date;
    return true;
  }

  // An empty file at the free name `full`, made now; false where the name
  // is taken, its directory is missing or it is too long.
  bool MakeEmpty(const std::string& full) {
    // The name must be free, its parent must be an existing directory, and the full path must fit
    // FitsPathLimit.
    if (p_.Find(full) != nullptr || !p_.ParentIsDirectory(full) || !p_.FitsPathLimit(full)) {
      return false;
    }
    FakeEntry entry{full, false, std::string(), false, kNow};
    // The making number rises by one for each entry made, and FindFirstFile sorts by it when
    // search_in_making_order is set.
    entry.made = ++p_.made_;
    p_.entries_[Upper(p_.lead_bytes, full)] = entry;
    return true;
  }

  // Made at once, as the file takes its name whole; a failure (the same
  // ones as WriteNew's and CopyNew's) leaves the name free.
  WholeResult WriteWholeFrom(const std::string& path, const Produce& produce,
                             const std::string& model) override {
    // Without makes_unnamed_files the answer is kCannot, and nothing is recorded or made.
    if (!p_.makes_unnamed_files) return WholeResult::kCannot;
    return WriteNewFrom(path, produce, model, nullptr) ? WholeResult::kMade : WholeResult::kFailed;
  }

  WholeResult CopyWhole(const std::string& source, const std::string& path) override {
    if (!p_.makes_unnamed_files) return WholeResult::kCannot;
    return CopyNew(source, path, nullptr) ? WholeResult::kMade : WholeResult::kFailed;
  }

  RenameResult Rename(const std::string& from, const std::string& to, IfExists if_exists) override {
    const bool replace = if_exists == IfExists::kReplace;
    // The replace flag is part of the recorded arguments, so a test can tell the two kinds of
    // rename apart in the log.
    if (p_.Record(Op::kRename, from + " -> " + to + (replace ? " (replace)" : ""))) {
      return RenameResult::kFailed;
    }
    const std::string source = p_.Resolve(from);
    const std::string target = p_.Resolve(to);
    const FakeEntry* moved = p_.Find(source);
    const FakeEntry* existing = p_.Find(target);
    // A missing source or a target whose parent is not a directory fails. A source in use gives
    // kInUse before any check of the target.
    if (moved == nullptr || !p_.ParentIsDirectory(target)) return RenameResult::kFailed;
    if (moved->in_use) return RenameResult::kInUse;
    if (existing != nullptr) {
      // An existing target is replaced only when the caller asked for it, when neither side is a
      // directory and when replace_in_one_step is set. Even then, a target in use gives kInUse.
      if (!replace || existing->directory || moved->directory) return RenameResult::kFailed;
      if (!p_.replace_in_one_step) return RenameResult::kCannotReplace;
      if (existing->in_use) return RenameResult::kInUse;
    }
    // refuse_rename is a test's hook, asked with both resolved paths last, once every other check
    // has passed.
    if (p_.refuse_rename(source, target)) return RenameResult::kFailed;
    // The entry under its new name and, for a directory, everything below
    // it; a file it replaces keeps its spelling.
    const std::string new_path = existing != nullptr ? existing->path : target;
    const std::string source_key = Upper(p_.lead_bytes, source);
    std::vector<FakeEntry> renamed;
    for (auto it = p_.entries_.begin(); it != p_.entries_.end();) {
      if (it->first == source_key || it->first.rfind(source_key + "\\", 0) == 0) {
        FakeEntry entry = it->second;
        // Each moved entry keeps the part of its path after the source. "C:\A\x" renamed from
        // "C:\A" to "C:\B" becomes "C:\B\x"; upper-casing keeps lengths, so substr(source.size())
        // lines up.
        entry.path = new_path + entry.path.substr(source.size());
        renamed.push_back(std::move(entry));
        it = p_.entries_.erase(it);
      } else {
        ++it;
      }
    }
    // The entries are re-inserted only after the scan, so the loop never meets an entry under its
    // new name.
    for (FakeEntry& entry : renamed) {
      p_.entries_[Upper(p_.lead_bytes, entry.path)] = std::move(entry);
    }
    return RenameResult::kRenamed;
  }

  bool Remove(const std::string& path) override {
    if (p_.Record(Op::kRemoveFile, path)) return false;
    const FakeEntry* entry = p_.Find(path);
    // A missing file counts as removed; a directory or a file in use cannot be removed.
    if (entry == nullptr) return true;
    if (entry->directory || entry->in_use) return false;
    p_.entries_.erase(Upper(p_.lead_bytes, p_.Resolve(path)));
    return true;
  }

  // The fake has no links.
  bool IsLink(const std::string& /*path*/) override { return false; }

  bool RemoveEmptyDirectory(const std::string& path) override {
    if (p_.Record(Op::kRemoveDirectory, path)) return false;
    const FakeEntry* entry = p_.Find(path);
    // Only an existing directory without children is removed.
    if (entry == nullptr || !entry->directory) return false;
    const std::string full = p_.Resolve(path);
    if (!p_.Children(full).empty()) return false;
    p_.entries_.erase(Upper(p_.lead_bytes, full));
    return true;
  }

  // The fake holds nothing unwritten, so there is nothing to sync.
  void SyncDirectory(const std::string& /*path*/) override {}

  bool AppendDurably(const std::string& path, const std::string& text) override {
    if (p_.Record(Op::kAppendDurably, path)) return false;
    const std::string full = p_.Resolve(path);
    const FakeEntry* entry = p_.Find(full);
    // A missing file is made with the text as its contents, under the same parent and length rules
    // as MakeEmpty.
    if (entry == nullptr) {
      if (!p_.ParentIsDirectory(full) || !p_.FitsPathLimit(full)) return false;
      p_.entries_[Upper(p_.lead_bytes, full)] = FakeEntry{full, false, text, false, kNow};
      p_.entries_[Upper(p_.lead_bytes, full)].made = ++p_.made_;
      return true;
    }
    // A directory or a read-only file cannot be appended to.
    if (entry->directory || entry->read_only) return false;
    p_.entries_[Upper(p_.lead_bytes, full)].contents += text;
    return true;
  }

  // A failure is as a file that cannot be read.
  std::optional<std::string> ReadWhole(const std::string& path, std::size_t limit) override {
    if (p_.Record(Op::kReadWhole, path)) return std::nullopt;
    const FakeEntry* entry = p_.Find(path);
    // Held with no sharing, a file cannot be opened.
    if (entry == nullptr || entry->directory || entry->in_use) return std::nullopt;
    // Contents longer than `limit` fail the read; contents exactly `limit` bytes long are
    // returned.
    if (entry->contents.size() > limit) return std::nullopt;
    return entry->contents;
  }

  // As ReadWhole, in pieces of at most three bytes, as a real read may give.
  bool ReadPieces(const std::string& path,
                  const std::function<void(std::string_view)>& consume) override {
    if (p_.Record(Op::kReadPieces, path)) return false;
    const FakeEntry* entry = p_.Find(path);
    if (entry == nullptr || entry->directory || entry->in_use) return false;
    // `consume` gets pieces of a local copy, so changes it makes to the entries do not alter the
    // pieces still to come. Seven bytes come as 3, 3 and 1, and an empty file calls `consume`
    // never and still succeeds.
    const std::string contents = entry->contents;
    for (std::size_t at = 0; at < contents.size(); at += 3) {
      consume(std::string_view(contents).substr(at, 3));
    }
    return true;
  }

 private:
  FakePlatform& p_;
};

// Every fake starts with drive C:, C:\DIST and C:\PROFILE, the directories the tests put
// distribution files and registry copies in.
FakePlatform::FakePlatform() : Platform(std::make_unique<FakeFiles>(*this)) {
  AddDrive("C:");
  AddDirectory("C:\\DIST");
  AddDirectory("C:\\PROFILE");
}

void FakePlatform::AddDrive(const std::string& drive) {
  // A drive has no parent check and no making number.
  entries_[Upper(lead_bytes, drive)] = FakeEntry{drive, true, "", false, kNow};
}

FakePlatform::~FakePlatform() {
  // A registry object still open when the platform goes is reported as a test failure.
  if (open_registries != 0) ADD_FAILURE() << "a registry object outlived the platform";
}

void FakePlatform::SetCurrentDirectory(const std::string& path) {
  const FakeEntry* entry = Find(path);
  if (entry == nullptr || !entry->directory) {
    ADD_FAILURE() << "no directory " << path << " to make current";
    return;
  }
  // The current directory takes the entry's own spelling, not the argument's.
  current_directory_ = entry->path;
}

void FakePlatform::AddDirectory(const std::string& path) {
  const std::string full = Resolve(path);
  // A missing parent or a name already taken is reported as a test failure, and nothing is added.
  if (!ParentIsDirectory(full) || Find(full) != nullptr) {
    ADD_FAILURE() << "cannot add directory " << full;
    return;
  }
  entries_[Upper(lead_bytes, full)] = FakeEntry{full, true, "", false, kNow};
  entries_[Upper(lead_bytes, full)].made = ++made_;
}

void FakePlatform::AddFile(const std::string& path, const std::string& contents,
                           std::optional<std::uint32_t> date) {
  const std::string full = Resolve(path);
  const FakeEntry* existing = Find(full);
  // An existing file is replaced whole, with new contents, date, flags and making number; only a
  // directory at the name is refused.
  if (!ParentIsDirectory(full) || (existing != nullptr && existing->directory)) {
    ADD_FAILURE() << "cannot add file " << full;
    return;
  }
  entries_[Upper(lead_bytes, full)] = FakeEntry{full, false, contents, false, date};
  entries_[Upper(lead_bytes, full)].made = ++made_;
}

void FakePlatform::SetReadOnly(const std::string& path) {
  // Lookup reports a missing path as a test failure, so this setter and the ones below change
  // nothing for a path that does not exist.
  if (FakeEntry* entry = Lookup(path)) entry->read_only = true;
}

void FakePlatform::AddInstallFiles(const std::string& dir) {
  for (const char* name : {"install.exe", "tar.exe", "bzip2.exe", "cygwinb19.dll"}) {
    // Each file's contents is its own name, which lets a test tell the files apart.
    AddFile(dir + "\\" + name, name);
  }
}

void FakePlatform::Remove(const std::string& path) {
  // Unlike FakeFiles::Remove this is not recorded and cannot fail; a test uses it to change the
  // fake directly.
  if (Lookup(path) != nullptr) entries_.erase(Upper(lead_bytes, Resolve(path)));
}

void FakePlatform::SetInUse(const std::string& path) {
  if (FakeEntry* entry = Lookup(path)) entry->in_use = true;
}

void FakePlatform::SetDate(const std::string& path, std::optional<std::uint32_t> date) {
  if (FakeEntry* entry = Lookup(path)) entry->date = date;
}

const FakeEntry* FakePlatform::Find(const std::string& path) const {
  // Lookups always resolve the path and fold its case, so any spelling of a path finds the same
  // entry.
  auto found = entries_.find(Upper(lead_bytes, Resolve(path)));
  return found == entries_.end() ? nullptr : &found->second;
}

FakeEntry* FakePlatform::Lookup(const std::string& path) {
  auto found = entries_.find(Upper(lead_bytes, Resolve(path)));
  if (found != entries_.end()) return &found->second;
  ADD_FAILURE() << "no entry " << path;
  return nullptr;
}

std::optional<std::string> FakePlatform::FileContents(const std::string& path) const {
  const FakeEntry* entry = Find(path);
  // A missing path or a directory gives no contents; an empty file gives an empty string.
  if (entry == nullptr || entry->directory) return std::nullopt;
  return entry->contents;
}

std::vector<std::string> FakePlatform::Entries() const {
  std::vector<std::string> paths;
  for (const auto& [key, entry] : entries_) paths.push_back(entry.path);
  return paths;
}

// nth counts calls of `op` from 1, and 0 makes every call of that op fail.
void FakePlatform::Fail(Op op, int nth) { faults_.push_back(Fault{op, nth, false, "", ""}); }

void FakePlatform::RaiseAt(Op op, int nth, std::string class_name, std::string message) {
  faults_.push_back(Fault{op, nth, true, std::move(class_name), std::move(message)});
}

bool FakePlatform::Record(Op op, const std::string& arguments) {
  calls.push_back(Call{op, arguments});
  // The count rises before the faults are checked, so a fault at nth 3 fails the third call of
  // that op.
  const int number = ++call_counts_[op];
  bool fail = false;
  for (const Fault& fault : faults_) {
    if (fault.op != op || (fault.nth != 0 && fault.nth != number)) continue;
    // More than one fault may match one call. A raising fault calls Raise before the failure is
    // returned.
    if (fault.raise) Raise(fault.class_name.c_str(), fault.message);
    fail = true;
  }
  return fail;
}

std::vector<std::string> FakePlatform::CallLog() const {
  std::vector<std::string> log;
  for (const Call& call : calls) log.push_back(ToString(call));
  return log;
}

int FakePlatform::CallCount(Op op) const {
  auto found = call_counts_.find(op);
  return found == call_counts_.end() ? 0 : found->second;
}

// Files, the registry and the faults stay, and the call counts restart, so a fault's nth counts
// again from the new run's first call.
void FakePlatform::NextRun() {
  calls.clear();
  call_counts_.clear();
  stdout_writes.clear();
  stdout_at_read.clear();
  run_lock_held = false;
}

// The transcript is every stdout write joined in order.
std::string FakePlatform::Transcript() const {
  std::string all;
  for (const std::string& bytes : stdout_writes) all += bytes;
  return all;
}

std::string FakePlatform::Resolve(const std::string& path) const {
  // "/" separates as "\" does; turned by character, so that the second
  // byte of a double-byte character stays as it is.
  std::string p = path;
  // Slashes become backslashes by character, so a trail byte is never taken for a separator.
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (lead_bytes.Starts(p[i])) {
      ++i;
    } else if (p[i] == '/') {
      p[i] = '\\';
    }
  }
  std::string full;
  if (p.size() >= 2 && p[1] == ':') {
    if (p.size() >= 3 && p[2] == '\\') {
      // Only "X:\..." is taken as it stands. "X:rest" is joined to the current directory whatever
      // the letter, so a bare "C:" names the current directory.
      full = p;
    } else {
      full = current_directory_ + "\\" + p.substr(2);  // drive-relative, same drive
    }
  } else if (!p.empty() && p[0] == '\\') {
    // A path that starts at a root takes the current directory's drive.
    full = current_directory_.substr(0, 2) + p;
  } else {
    full = current_directory_ + "\\" + p;
  }
  // parts always ends with the component being built; each separator, and the end of the string,
  // closes it.
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i <= full.size(); ++i) {
    if (i == full.size() || full[i] == '\\') {
      const std::string part = parts.back();
      parts.pop_back();
      if (part == "..") {
        // ".." never removes the first component, the drive, so "C:\.." gives "C:".
        if (parts.size() > 1) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      parts.emplace_back();
      continue;
    }
    parts.back() += full[i];
    // A lead byte brings its trail byte into the same component, even when the trail byte is 0x5C.
    if (lead_bytes.Starts(full[i]) && i + 1 < full.size()) parts.back() += full[++i];
  }
  // The empty component opened after the last separator is dropped.
  parts.pop_back();
  // As Windows forms a full path: a component's single closing period goes,
  // and the last component, where no separator follows it, loses every
  // closing period and space ("C:\TOOLS." is C:\TOOLS).
  for (std::string& part : parts) {
    // A component that ends in a period not preceded by another period loses it: "a." gives "a",
    // while ".." and "a.." keep theirs.
    if (part.size() >= 2 && part.back() == '.' && part[part.size() - 2] != '.') part.pop_back();
  }
  // This applies only past the drive, and only when the path did not end in a separator.
  if (parts.size() > 1 && !full.empty() && full.back() != '\\') {
    std::string& last = parts.back();
    while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.pop_back();
  }
  std::string resolved;
  for (const std::string& part : parts) resolved += (resolved.empty() ? "" : "\\") + part;
  return resolved;
}

bool FakePlatform::ParentIsDirectory(const std::string& full) const {
  // A drive has no parent. Otherwise the parent is looked up by its key directly, because `full`
  // is already resolved.
  if (IsDrive(full)) return false;
  auto parent = entries_.find(Upper(lead_bytes, ParentOf(lead_bytes, full)));
  return parent != entries_.end() && parent->second.directory;
}

std::vector<const FakeEntry*> FakePlatform::Children(const std::string& full) const {
  std::vector<const FakeEntry*> children;
  const std::string key = Upper(lead_bytes, full);
  for (const auto& [path, entry] : entries_) {
    // Only direct children count; the entry itself is excluded by comparing keys.
    if (path != key && ParentOf(lead_bytes, path) == key) children.push_back(&entry);
  }
  return children;
}

std::string FakePlatform::CommandLine() {
  // These queries are recorded, but a fault cannot change their answers.
  Record(Op::kCommandLine);
  return command_line;
}

std::string FakePlatform::ProgramFilePath() {
  Record(Op::kProgramFilePath);
  return program_file_path;
}

bool FakePlatform::StdoutIsConsole() {
  Record(Op::kStdoutIsConsole);
  return is_console;
}

bool FakePlatform::WriteStdout(const std::string& bytes) {
  // Output is not part of the call record: tests read it from stdout_writes.
  stdout_writes.push_back(bytes);
  return true;
}

void FakePlatform::ReadConsoleLine() {
  Record(Op::kReadConsoleLine);
  // The output so far is kept, so a test can check what was shown when the prompt came.
  stdout_at_read = Transcript();
}

// The same offset for any address, so the failure reports a test expects do not depend on where
// the code lies.
std::uint32_t FakePlatform::CodeOffset(const void* /*code_address*/) { return kCodeOffset; }

// The process is not ended: the exception carries the status out, to RunToItsEnd or to the test.
void FakePlatform::EndProcess(int status) { throw ProcessEnded{status}; }

namespace {

// Outside a run, a failure ends the test's own call instead of the process.
void ThrowFailureRaised(const char* class_name, const std::string& message,
                        const void* /*address*/) {
  throw FailureRaised{class_name, message};
}

// A namespace-scope constant, so SetFailureEnd runs during static initialization, before any test
// starts.
const FailureEnd kTestsFailureEnd = SetFailureEnd(ThrowFailureRaised);

}  // namespace

// The status is either what RunInstall returns or the one EndProcess threw.
int RunToItsEnd(Platform& platform) {
  try {
    return RunInstall(platform);
  } catch (const ProcessEnded& ended) {
    // The run's own end of a failure stays set where the process would
    // have ended.
    SetFailureEnd(ThrowFailureRaised);
    return ended.status;
  }
}

bool FakePlatform::OnSharedDrive(const std::string& path) {
  // A fault makes the path count as not shared.
  if (Record(Op::kOnSharedDrive, path)) return false;
  const std::string full = Resolve(path);
  for (const std::string& drive : shared_drives) {
    const std::string root = Upper(lead_bytes, drive);
    const std::string key = Upper(lead_bytes, full);
    // A path is on a shared drive when it equals the drive's root or lies below it, compared
    // upper-cased by character.
    if (key == root || key.rfind(root + "\\", 0) == 0) return true;
  }
  return false;
}

RunLock FakePlatform::TakeRunLock(std::uint32_t wait_milliseconds) {
  if (Record(Op::kTakeRunLock,
             wait_milliseconds == 0 ? "try" : "wait " + std::to_string(wait_milliseconds))) {
    return RunLock::kFailed;
  }
  // A busy lock is refused when the caller does not wait, or when run_lock_hung says the other run
  // never ends. A wait otherwise succeeds, as if the other run had finished.
  if (run_lock_busy && (wait_milliseconds == 0 || run_lock_hung)) return RunLock::kBusy;
  run_lock_busy = false;  // the other run has ended
  // NextRun clears this flag, so each run must take the lock again.
  run_lock_held = true;
  return RunLock::kTaken;
}

bool FakePlatform::CreateDirectory(const std::string& path) {
  if (Record(Op::kCreateDirectory, path)) return false;
  const std::string full = Resolve(path);
  // The name must be free and its parent must be a directory.
  if (Find(full) != nullptr || !ParentIsDirectory(full)) return false;
  entries_[Upper(lead_bytes, full)] = FakeEntry{full, true, "", false, kNow};
  return true;
}

std::unique_ptr<DirectorySearch> FakePlatform::FindFirstFile(const std::string& pattern) {
  if (Record(Op::kFindFirstFile, pattern)) return nullptr;
  std::string p = pattern;
  std::replace(p.begin(), p.end(), '/', '\\');
  const std::size_t last = p.rfind('\\');
  // The pattern is split at its last separator; without one, the search lists the current
  // directory.
  const std::string directory = last == std::string::npos ? "." : p.substr(0, last + 1);
  const std::string wildcard = last == std::string::npos ? p : p.substr(last + 1);
  const FakeEntry* listed = Find(directory);
  // A missing directory, or a file named as one, gives no search, as does no match at all further
  // down.
  if (listed == nullptr || !listed->directory) return nullptr;

  std::vector<std::string> names;
  // Every directory but a drive's root holds "." and "..".
  if (!IsDrive(listed->path)) {
    for (const char* dots : {".", ".."}) {
      // "." and ".." are listed only when the wildcard matches them; a drive's root has neither.
      if (MatchesWildcard(wildcard, dots)) names.emplace_back(dots);
    }
  }
  std::vector<const FakeEntry*> children = Children(listed->path);
  // In making order the children are sorted by making number, after "." and ".."; otherwise every
  // name is sorted with SearchesBefore at the end.
  if (search_in_making_order) {
    std::sort(children.begin(), children.end(),
              [](const FakeEntry* a, const FakeEntry* b) { return a->made < b->made; });
  }
  for (const FakeEntry* child : children) {
    const std::string name = NamePart(lead_bytes, child->path);
    const std::optional<std::string> alias =
        short_name_aliases ? ShortAlias(lead_bytes, name) : std::nullopt;
    // With short_name_aliases set, a child is also found through its alias but listed by its long
    // name. "REGIST~1.*" finds "registry-before-install.1.reg".
    if (MatchesWildcard(wildcard, name) || (alias && MatchesWildcard(wildcard, *alias))) {
      names.push_back(name);
    }
  }
  if (names.empty()) return nullptr;
  if (!search_in_making_order) std::sort(names.begin(), names.end(), SearchesBefore);
  return std::make_unique<FakeSearch>(*this, names);
}

std::string FakePlatform::FullPath(const std::string& path) {
  // A fault gives an empty path.
  if (Record(Op::kFullPath, path)) return std::string();
  if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
      (path[1] == '\\' || path[1] == '/')) {
    return path;  // UNC, or a device path, taken as it is
  }
  // Separators, "." and ".." and closing periods as Windows forms them; a
  // root keeps its separator, and so does a path typed with one.
  const std::string full = Resolve(path);
  // A drive's root keeps its separator: "C:\" resolves to "C:" and comes back as "C:\".
  if (IsDrive(full)) return full + "\\";
  const bool separator_last = !path.empty() && (path.back() == '\\' || path.back() == '/');
  // A trailing separator the caller typed is kept: "C:\TOOLS\" stays as it is, while "C:\TOOLS."
  // gives "C:\TOOLS".
  return separator_last ? full + "\\" : full;
}

std::optional<std::string> FakePlatform::Oem437(const std::string& ansi) {
  static const std::map<unsigned char, unsigned char> kTable = {
      {0xE9, 0x82}, {0xFC, 0x81}, {0xE4, 0x84}, {0xF6, 0x94},
      {0xDF, 0xE1}, {0xC4, 0x8E}, {0xD6, 0x99}};
  std::string oem;
  for (char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes below 0x80 pass unchanged.
    if (byte < 0x80) {
      oem += c;
      continue;
    }
    auto found = kTable.find(byte);
    // Only the high bytes in the table convert; any other makes the whole text fail to convert.
    if (found == kTable.end()) return std::nullopt;
    oem += static_cast<char>(found->second);
  }
  return oem;
}

std::optional<std::string> FakePlatform::ToOemText(const std::string& text) {
  if (Record(Op::kToOemText, text)) return std::nullopt;
  // In the double-byte code pages the console's code page is the ANSI one.
  if (lead_bytes.bytes.any()) return text;
  return Oem437(text);
}

std::string FakePlatform::ShortPath(const std::string& path) {
  if (Record(Op::kShortPath, path)) return std::string();
  auto found = short_paths.find(path);
  // The lookup uses the path exactly as spelled. An entry that no longer exists, or a path without
  // a mapping, gives an empty string.
  return found == short_paths.end() || Find(path) == nullptr ? std::string() : found->second;
}

bool FakePlatform::SameDirectory(const std::string& a, const std::string& b) {
  if (Record(Op::kSameDirectory, a + " " + b)) return false;
  // A short 8.3 form names the directory whose long form has it.
  const auto entry = [&](const std::string& path) {
    for (const auto& [long_form, short_form] : short_paths) {
      // A path that resolves to a listed short form stands for the entry of its long form; any
      // other path is looked up itself.
      if (Upper(lead_bytes, Resolve(short_form)) == Upper(lead_bytes, Resolve(path))) {
        return Find(long_form);
      }
    }
    return Find(path);
  };
  const FakeEntry* first = entry(a);
  // Both paths must reach the same entry, and it must be a directory.
  return first != nullptr && first->directory && first == entry(b);
}

// Found by a search also when a running program holds it.
std::optional<FoundEntry> FakePlatform::FindEntry(const std::string& path) {
  if (Record(Op::kFindEntry, path)) return std::nullopt;
  const FakeEntry* entry = Find(path);
  // A directory is never found; a file in use is found, because nothing here checks in_use.
  if (entry == nullptr || entry->directory) return std::nullopt;
  // The file system's own time, in 100-nanosecond steps as Windows gives
  // it, from the date (the fake's clock is UTC).
  return FoundEntry{FileStamp{entry->contents.size(), WriteTimeOf(entry->date.value_or(0))},
                    entry->date};
}

std::uint64_t FakePlatform::WriteTimeOf(std::uint32_t date) {
  // 0 means no date, and gives no time.
  if (date == 0) return 0;
  // The date is packed as year since 1980, month, day, hour, minute and seconds/2, from the
  // highest bits to the lowest.
  const int year = 1980 + static_cast<int>(date >> 25);
  const int month = static_cast<int>((date >> 21) & 15);
  const int day = static_cast<int>((date >> 16) & 31);
  const std::uint64_t seconds_of_day =
      ((date >> 11) & 31) * 3600 + ((date >> 5) & 63) * 60 + (date & 31) * 2;
  // Days since 1601-01-01, counted from March so that a leap day ends its
  // year.
  const int y = year - (month <= 2 ? 1 : 0) - 1600;
  // Months are counted from March, with January and February as months 10 and 11 of the year
  // before, so (153*m+2)/5 gives the days since 1 March.
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  // For 1980-01-01, y is 379 and day_of_year is 306, so days is 138335 + 94 - 3 + 0 + 306 - 306 =
  // 138426, the count of days from 1601-01-01.
  const int days = y * 365 + y / 4 - y / 100 + y / 400 + day_of_year - 306;
  return (static_cast<std::uint64_t>(days) * 86400 + seconds_of_day) * 10000000;
}

std::optional<std::uint32_t> FakePlatform::OpenedFileDate(const std::string& path) {
  if (Record(Op::kOpenedFileDate, path)) return std::nullopt;
  const FakeEntry* entry = Find(path);
  if (entry == nullptr || entry->directory) return std::nullopt;  // no handle to a directory
  // A directory or a file in use gives no date, and so does a file stored without one.
  if (entry->in_use) return std::nullopt;  // held with no sharing: it cannot be opened
  return entry->date;
}

UtcTime FakePlatform::NowUtc() { return now_utc; }

std::optional<std::string> FakePlatform::EnvironmentValue(const std::string& name) {
  // A name that is not set gives nullopt, which differs from a name set to empty.
  const auto found = environment.find(name);
  if (found == environment.end()) return std::nullopt;
  return found->second;
}

std::string FakePlatform::ComputerName() { return computer_name; }
std::string FakePlatform::UserName() { return user_name; }

// As Windows appends: a file is made when missing where its parent is, a
// directory or a read-only file cannot be written, and a file held by
// another machine's append is waited for in vain.
SharedAppend FakePlatform::AppendShared(const std::string& path, std::uint32_t /*wait*/,
                                        const ComposeAppend& compose) {
  if (Record(Op::kAppendShared, path)) return SharedAppend::kFailed;
  const std::string full = Resolve(path);
  // held_shared_files is checked against the resolved spelling exactly, without case folding.
  if (held_shared_files.count(full) != 0) return SharedAppend::kBusy;
  const FakeEntry* entry = Find(full);
  if (entry == nullptr) {
    // A missing file is made empty first, under the same rules as MakeEmpty, and it stays even if
    // `compose` refuses.
    if (!ParentIsDirectory(full) || !FitsPathLimit(full)) return SharedAppend::kFailed;
    entries_[Upper(lead_bytes, full)] = FakeEntry{full, false, "", false, kNow};
    entries_[Upper(lead_bytes, full)].made = ++made_;
    entry = Find(full);
  }
  // A file in use cannot be appended to here either.
  if (entry->directory || entry->read_only || entry->in_use) return SharedAppend::kFailed;
  std::string& contents = entries_[Upper(lead_bytes, full)].contents;
  const std::optional<std::string> text =
      compose(contents.substr(0, kSharedHeadBytes), contents.empty() || contents.back() == '\n');
  // A refusal from `compose` appends nothing.
  if (!text) return SharedAppend::kRefused;
  contents += *text;
  return SharedAppend::kAppended;
}

LeadBytes FakePlatform::Cp932LeadBytes() {
  LeadBytes lead;
  for (int byte = 0x81; byte <= 0xFC; ++byte) {
    // Lead bytes are 0x81 to 0x9F and 0xE0 to 0xFC; every other byte stands alone.
    if (byte <= 0x9F || byte >= 0xE0) lead.bytes[static_cast<std::size_t>(byte)] = true;
  }
  return lead;
}

bool FakePlatform::FitsPathLimit(const std::string& full) const {
  // Characters are counted rather than bytes, and the path must stay below kMaxPath.
  return CharacterCount(full, lead_bytes) < kMaxPath;
}

std::unique_ptr<Registry> FakePlatform::OpenRegistry() {
  // Opening is recorded but never fails.
  Record(Op::kRegOpen);
  return std::make_unique<FakeRegistry>(*this);
}

ProcessResult FakePlatform::RunAndWait(const std::string& application,
                                       const std::string& command_line_text) {
  // A fault gives a default ProcessResult, as does a missing program or a directory.
  if (Record(Op::kRunAndWait, application + " | " + command_line_text)) return ProcessResult{};
  // A bare name is looked for in the current directory only.
  const FakeEntry* program = Find(application);
  if (program == nullptr || program->directory) return ProcessResult{};
  // A program whose contents are not kProbeProgram is passed to the test's `run` callable.
  if (program->contents != kProbeProgram) return run(application, command_line_text);

  const std::vector<std::string> argv = SplitChildCommandLine(command_line_text);
  std::string listed;
  for (std::size_t i = 1; i < argv.size(); ++i) listed += argv[i] + "\n";
  // The arguments after argv[0] go one per line into probe-args.txt in the current directory,
  // replacing what an earlier probe wrote there.
  AddFile("probe-args.txt", listed);
  const auto status =
      argv.size() > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1].c_str(), nullptr, 10)) : 0;
  return ProcessResult{true, status};
}

}  // namespace pendrake
