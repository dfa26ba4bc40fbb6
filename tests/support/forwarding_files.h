// File primitives that pass every call to a backend's own, so that a test
// can make one operation fail the way a system makes it fail, over any
// backend: a test class overrides that operation alone.
#ifndef PENDRAKE_TESTS_SUPPORT_FORWARDING_FILES_H_
#define PENDRAKE_TESTS_SUPPORT_FORWARDING_FILES_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_placement.h"

namespace pendrake {

// Every override passes its arguments unchanged to inner_ and returns inner_'s answer. A test
// subclass can override one operation, fail it on its own terms and call ForwardingFiles' version
// to reach the backend whenever it wants the real behaviour.
class ForwardingFiles : public FilePrimitives {
 public:
  // The base is built from inner.Paths(), so any path handling in FilePrimitives itself matches
  // the backend being wrapped.
  explicit ForwardingFiles(FilePrimitives& inner) : FilePrimitives(inner.Paths()), inner_(inner) {}

  PlaceEntry Inspect(const std::string& path) override { return inner_.Inspect(path); }
  bool WriteNewFrom(const std::string& path, const Produce& produce, const std::string& model,
                    const std::function<bool()>& made) override {
    // The made callback is handed on as it is, so when it is called and how its answer counts are
    // decided by the backend.
    return inner_.WriteNewFrom(path, produce, model, made);
  }
  bool CopyNew(const std::string& source, const std::string& path,
               const std::function<bool()>& made) override {
    return inner_.CopyNew(source, path, made);
  }
  WholeResult WriteWholeFrom(const std::string& path, const Produce& produce,
                             const std::string& model) override {
    return inner_.WriteWholeFrom(path, produce, model);
  }
  WholeResult CopyWhole(const std::string& source, const std::string& path) override {
    return inner_.CopyWhole(source, path);
  }
  RenameResult Rename(const std::string& from, const std::string& to, IfExists if_exists) override {
    // The if_exists rule passes through unchanged, so the backend decides whether an existing
    // target is replaced.
    return inner_.Rename(from, to, if_exists);
  }
  bool Remove(const std::string& path) override { return inner_.Remove(path); }
  bool IsLink(const std::string& path) override { return inner_.IsLink(path); }
  bool RemoveEmptyDirectory(const std::string& path) override {
    return inner_.RemoveEmptyDirectory(path);
  }
  void SyncDirectory(const std::string& path) override { inner_.SyncDirectory(path); }
  bool AppendDurably(const std::string& path, const std::string& text) override {
    return inner_.AppendDurably(path, text);
  }
  std::optional<std::string> ReadWhole(const std::string& path, std::size_t limit) override {
    // The limit passes through as well. What happens to a file larger than the limit is the
    // backend's rule.
    return inner_.ReadWhole(path, limit);
  }
  bool ReadPieces(const std::string& path,
                  const std::function<void(std::string_view)>& consume) override {
    // Pieces reach consume in whatever sizes and order the backend reads them.
    return inner_.ReadPieces(path, consume);
  }

 private:
  // The backend is held by reference and not owned, so it must outlive this wrapper.
  FilePrimitives& inner_;
};

}  // namespace pendrake

#endif  // PENDRAKE_TESTS_SUPPORT_FORWARDING_FILES_H_
