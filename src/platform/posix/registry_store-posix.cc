// The POSIX backend's HKEY_CURRENT_USER: a REGEDIT4 file.
//
// A registry object reads the store once, under a lock it holds until it is
// released, so that concurrent installers take turns. Each change is then
// appended to the file as a REGEDIT4 section of its own ("[-key]" deletes a
// key with everything below it; a key's section again creates it or sets its
// values), one write each: a change that reports success is in the file, and
// every change before a refused one stays there. On release the store is
// rewritten once, compact, into a new file beside it that is put on disk and
// renamed over it, so that after every run a person finds a plain export.
// A run killed mid-change leaves at most a last section cut short, which the
// next reader leaves out (WholeSections) and the next writer cuts off.
//
// Only a section of ours is ever cut off. A user's store may end without a
// line break (as editors save it), and its last line is then as whole as
// any. So before its first append a writer records, in the lock file, which
// file it appends to and where its appending starts, and puts that record
// on disk; the record is cleared once the store is released. A reader cuts
// an unterminated tail only past a record that names the file: without one
// the text is the user's, read to its last byte. A first append to a text
// that ends without a line break begins with one.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/posix_io.h"
#include "platform/posix/registry_store.h"
#include "platform/regedit4.h"

namespace pendrake {
namespace {

const char kHeader[] = "REGEDIT4\r\n\r\n";
const char kRootKey[] = "[HKEY_CURRENT_USER\\";

// mkdir -p: the store's directory is made on first use.
bool MakeDirectories(const std::string& path) {
  if (path.empty()) return true;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash))) {
    return false;
  }
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The file the store's name stands for: a symbolic link's target, so that
// the link stays a link and the file it names is the one that changes.
std::string ResolvedStore(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved = real;
  free(real);  // NOLINT(cppcoreguidelines-owning-memory): realpath's own allocation
  return resolved;
}

std::string SectionHead(const std::string& path, bool deletion) {
  std::string head = deletion ? "[-" : "[";
  head.append(kRootKey + 1).append(path).append("]\r\n");
  return head;
}

// Where a writer's appending to the store began: which file (device and
// inode) and at what size.
struct AppendRecord {
  dev_t device = 0;
  ino_t inode = 0;
  std::size_t from = 0;
};

std::optional<AppendRecord> ReadAppendRecord(int lock_fd) {
  char text[96];
  const ssize_t size = pread(lock_fd, text, sizeof text - 1, 0);
  if (size <= 0) return std::nullopt;
  text[size] = '\0';
  unsigned long long device = 0;
  unsigned long long inode = 0;
  unsigned long long from = 0;
  // NOLINTNEXTLINE(cert-err34-c): a record that does not read is no record
  if (std::sscanf(text, "appending %llu %llu %llu\n", &device, &inode, &from) != 3) {
    return std::nullopt;
  }
  return AppendRecord{static_cast<dev_t>(device), static_cast<ino_t>(inode),
                      static_cast<std::size_t>(from)};
}

// Records that appending to `file` starts at `from`, on disk before the
// first byte is appended.
bool WriteAppendRecord(int lock_fd, int file, std::size_t from) {
  struct stat info {};
  if (fstat(file, &info) != 0) return false;
  char text[96];
  const int size = std::snprintf(
      text, sizeof text, "appending %llu %llu %llu\n", static_cast<unsigned long long>(info.st_dev),
      static_cast<unsigned long long>(info.st_ino), static_cast<unsigned long long>(from));
  return size > 0 && ftruncate(lock_fd, 0) == 0 &&
         pwrite(lock_fd, text, static_cast<std::size_t>(size), 0) == size && fsync(lock_fd) == 0;
}

// A store file as every reader takes it, writer or not.
struct StoreFile {
  enum State {
    kAbsent,      // an empty hive
    kUnreadable,  // no regular file, or it cannot be read
    kCutHeader,   // the start of a new store's header, its creator killed:
                  // an empty hive, to be begun again
    kText,
  } state = kUnreadable;
  struct stat info {};
  std::size_t size = 0;  // the file's size as read
  std::string text;      // kText: the whole part, a tail cut short left out
};

// Reads the store at `path` (never waiting on a FIFO or a device). A tail
// without a line break is left out only past the record, in the lock file
// `lock_fd`, of a writer's appending to this very file.
StoreFile ReadStoreFile(const std::string& path, int lock_fd) {
  StoreFile file;
  if (lstat(path.c_str(), &file.info) != 0) {
    if (errno == ENOENT) file.state = StoreFile::kAbsent;
    return file;
  }
  std::optional<std::string> text = ReadRegularFile(path);
  if (!text) return file;
  if (text->size() < sizeof kHeader - 1 &&
      std::string_view(kHeader).substr(0, text->size()) == *text) {
    file.state = StoreFile::kCutHeader;
    return file;
  }
  file.state = StoreFile::kText;
  file.size = text->size();
  const std::optional<AppendRecord> record = ReadAppendRecord(lock_fd);
  if (record && record->device == file.info.st_dev && record->inode == file.info.st_ino &&
      record->from <= text->size()) {
    text->resize(WholeSections(*text, record->from));
  }
  file.text = std::move(*text);
  return file;
}

class StoreRegistry : public Registry {
 public:
  StoreRegistry(const std::string& store_path, int held_lock_fd) {
    if (store_path.empty() || !MakeDirectories(DirectoryOf(store_path))) return;
    // Under the run's own hold of the lock file, a copy of that descriptor:
    // it shares the lock, where a second opening would wait for it forever.
    lock_fd_ =
        FileDescriptor(held_lock_fd >= 0 ? fcntl(held_lock_fd, F_DUPFD_CLOEXEC, 0)
                                         : open(StoreLockPath(store_path).c_str(),
                                                O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!lock_fd_.valid()) return;
    while (flock(lock_fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) {
        lock_fd_.Close();
        return;
      }
    }
    path_ = ResolvedStore(store_path);
    Load();
  }

  ~StoreRegistry() override {
    if (changed_) Release();
    append_fd_.Close();
    lock_fd_.Close();  // releases the lock
  }

  StoreRegistry(const StoreRegistry&) = delete;
  StoreRegistry& operator=(const StoreRegistry&) = delete;

  bool DeleteTree(const std::string& path) override {
    if (!tree_ || path.empty() || !tree_->HasKey(path)) return false;
    if (!Append(SectionHead(path, true) + "\r\n")) return false;
    return tree_->DeleteTree(path);
  }

  bool CreateKey(const std::string& path) override {
    if (!tree_) return false;
    if (!tree_->HasKey(path)) {
      RegistryTree check;
      if (!check.CreateKey(path) || !Append(SectionHead(path, false) + "\r\n")) return false;
      tree_->CreateKey(path);
    }
    current_ = path;
    return true;
  }

  bool WriteInteger(const std::string& name, std::uint32_t value) override {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    return SetValue(RegistryValue{name, kRegDword, bytes});
  }

  bool WriteString(const std::string& name, const std::string& text) override {
    return SetValue(RegistryValue{name, kRegString, text});
  }

  // The store is made compact and put on disk now rather than when the
  // object is released; a later change is appended to that new file.
  bool Flush() override {
    if (!changed_) return tree_.has_value();
    const bool flushed = Release();
    changed_ = false;
    append_fd_.Close();
    if (rewritten_size_) {
      whole_size_ = *rewritten_size_;
      header_cut_ = false;
    }
    size_ = whole_size_;
    return flushed;
  }

 private:
  bool SetValue(RegistryValue value) {
    // A current key that is gone takes no values, as with a deleted key's
    // handle on Windows.
    if (!tree_ || !current_ || !tree_->HasKey(*current_) || !ValidValueName(value.name)) {
      return false;
    }
    if (!Append(SectionHead(*current_, false) + ValueLine(value) + "\r\n")) return false;
    return tree_->SetValue(*current_, std::move(value));
  }

  // The store as it is on disk now: an empty hive when there is none yet;
  // nothing when it is no regular file or its whole sections do not parse.
  void Load() {
    StoreFile file = ReadStoreFile(path_, lock_fd_.get());
    if (file.state == StoreFile::kAbsent) tree_ = RegistryTree();
    if (file.state == StoreFile::kAbsent || file.state == StoreFile::kUnreadable) return;
    // What it is stays: its mode and owner go to every rewrite.
    keep_mode_ = true;
    mode_ = file.info.st_mode & 07777;
    owner_ = file.info.st_uid;
    group_ = file.info.st_gid;
    if (file.state == StoreFile::kCutHeader) {
      header_cut_ = true;
      tree_ = RegistryTree();
      return;
    }
    size_ = file.size;
    exists_ = true;
    whole_size_ = file.text.size();
    break_first_ = !file.text.empty() && file.text.back() != '\n';
    tree_ = ParseRegedit4(std::move(file.text));
  }

  // Appends one section with one write; false, with the file as it was,
  // when it cannot.
  bool Append(std::string section) {
    if (!OpenForAppending()) return false;
    if (break_first_) section.insert(0, "\r\n");
    if (!WriteAll(append_fd_.get(), section.data(), section.size())) {
      // A part may have gone in: the file goes back to its whole sections.
      if (ftruncate(append_fd_.get(), static_cast<off_t>(whole_size_)) != 0) tree_.reset();
      return false;
    }
    whole_size_ += section.size();
    break_first_ = false;
    changed_ = true;
    return true;
  }

  bool OpenForAppending() {
    if (append_fd_.valid()) return true;
    if (!exists_) {
      // A new store starts with its header, appended like a change: a run
      // killed before it is whole leaves a start of it, which reads as an
      // empty store.
      append_fd_ = FileDescriptor(open(
          path_.c_str(),
          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (header_cut_ ? O_TRUNC : O_EXCL),
          0600));
      if (!append_fd_.valid()) return false;
      exists_ = true;
      created_ = true;
      if (!WriteAppendRecord(lock_fd_.get(), append_fd_.get(), 0) || !Append(kHeader)) {
        // Nothing of it stays: the store is as it was, absent.
        append_fd_.Close();
        unlink(path_.c_str());
        exists_ = created_ = false;
        return false;
      }
      return true;
    }
    FileDescriptor fd(open(path_.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) != size_) {
      return false;
    }
    // A section cut short by a killed run is cut off before the next one.
    if ((whole_size_ != size_ && ftruncate(fd.get(), static_cast<off_t>(whole_size_)) != 0) ||
        !WriteAppendRecord(lock_fd_.get(), fd.get(), whole_size_)) {
      return false;
    }
    append_fd_ = std::move(fd);
    size_ = whole_size_;
    return true;
  }

  // Writes the whole store out compact in its place: streamed through a
  // buffer (never all of it in memory), with the store's mode and owner, on
  // disk before it takes the name, and the name on disk after.
  bool RewriteStore() {
    std::size_t size = 0;
    const bool written = WriteBeside(path_, 0600, true, [&](int fd) {
      std::string buffer;
      bool ok = true;
      WriteRegedit4(*tree_, [&](std::string_view piece) {
        size += piece.size();
        buffer.append(piece);
        if (buffer.size() >= 65536) {
          ok = ok && WriteAll(fd, buffer.data(), buffer.size());
          buffer.clear();
        }
      });
      ok = ok && WriteAll(fd, buffer.data(), buffer.size());
      if (keep_mode_) {
        ok = ok && fchmod(fd, mode_) == 0;
        // Run by root over someone else's store, it stays theirs.
        if (ok && owner_ != geteuid()) ok = fchown(fd, owner_, group_) == 0;
      }
      return ok;
    });
    if (!written) return false;
    rewritten_size_ = size;
    return SyncDirectoryOf(path_);
  }

  // The changes are in the file already; now it is made compact and put on
  // disk. If it cannot be rewritten, the appended form is put on disk as it
  // is: it holds the same.
  bool Release() {
    rewritten_size_.reset();
    const bool released =
        (tree_ && RewriteStore()) || (append_fd_.valid() && fsync(append_fd_.get()) == 0 &&
                                      (!created_ || SyncDirectoryOf(path_)));
    // Every section is whole and on disk: nothing is left to cut off.
    if (released && ftruncate(lock_fd_.get(), 0) != 0) return false;
    return released;
  }

  std::string path_;
  FileDescriptor lock_fd_;
  FileDescriptor append_fd_;
  bool exists_ = false;
  bool changed_ = false;
  bool created_ = false;        // by this object
  bool header_cut_ = false;     // the file holds only the start of a header
  bool break_first_ = false;    // the text ends without a line break
  bool keep_mode_ = false;      // the file was there: its mode and owner stay
  std::size_t size_ = 0;        // the file's size as read
  std::size_t whole_size_ = 0;  // up to the end of its last whole section
  mode_t mode_ = 0600;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  std::optional<RegistryTree> tree_;  // nothing: the store cannot be used
  std::optional<std::string> current_;
  std::optional<std::size_t> rewritten_size_;  // of the last compact rewrite
};

}  // namespace

std::string RegistryStorePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config != nullptr && config[0] != '\0') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return std::string();
    base = std::string(home) + "/.config";
  }
  return base + "/pendrake/HKEY_CURRENT_USER.reg";
}

std::optional<RegistryTree> ReadRegistryStore(const std::string& store_path) {
  const FileDescriptor lock_fd(
      open(StoreLockPath(store_path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  StoreFile file = ReadStoreFile(ResolvedStore(store_path), lock_fd.get());
  switch (file.state) {
    case StoreFile::kAbsent:
    case StoreFile::kCutHeader:
      return RegistryTree();
    case StoreFile::kUnreadable:
      return std::nullopt;
    case StoreFile::kText:
      break;
  }
  return ParseRegedit4(std::move(file.text));
}

std::string StoreLockPath(const std::string& store_path) { return store_path + ".lock"; }

FileDescriptor LockStore(const std::string& store_path, bool wait, bool* busy) {
  *busy = false;
  if (store_path.empty() || !MakeDirectories(DirectoryOf(store_path))) return FileDescriptor();
  FileDescriptor fd(
      open(StoreLockPath(store_path).c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600));
  if (!fd.valid()) return fd;
  while (flock(fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    if (errno == EINTR) continue;
    *busy = errno == EWOULDBLOCK;
    return FileDescriptor();
  }
  return fd;
}

std::unique_ptr<Registry> OpenRegistryStore(const std::string& store_path, int held_lock_fd) {
  return std::make_unique<StoreRegistry>(store_path, held_lock_fd);
}

}  // namespace pendrake
