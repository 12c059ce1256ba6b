#include "whole_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <cerrno>
#include <csignal>
#include <random>
#include <string>
#include <vector>

#include "file_errors.h"
#include "regular_file.h"

namespace quiz::files {
namespace {

// The kernel's own bound on links followed in one path.
constexpr int kMaxLinksFollowed = 40;

// A failure of one step, with the errno that explains it.
struct StepFailed {
  int error;
  bool creating;
};

// The file a target names once every symbolic link in its last part is
// followed, so that saving through a link replaces the file, not the link.
std::filesystem::path FollowLinks(std::filesystem::path target) {
  for (int followed = 0;; ++followed) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, error))) return target;
    if (followed == kMaxLinksFollowed) throw StepFailed{ELOOP, true};
    const std::filesystem::path link = std::filesystem::read_symlink(target, error);
    if (error) throw StepFailed{error.value(), true};
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
}

std::filesystem::path FolderOf(const std::filesystem::path& target) {
  return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// A file name removed when it goes, unless it was kept. A member of its own,
// so that it goes even when the constructor of what holds it fails.
class RemovedUnlessKept {
 public:
  RemovedUnlessKept() = default;
  RemovedUnlessKept(const RemovedUnlessKept&) = delete;
  RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
  ~RemovedUnlessKept() {
    if (!path.empty() && !kept) ::unlink(path.c_str());
  }
  std::filesystem::path path;
  bool kept = false;
};

// A complete, synced copy of the new bytes beside the target, removed unless
// it was renamed over the target.
class Temporary {
 public:
  Temporary(const std::filesystem::path& target, std::string_view bytes) : target_(FollowLinks(target)) {
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) throw StepFailed{errno, true};
    // A pipe or a device would block or swallow the test; a folder is no file.
    if (exists && !S_ISREG(existing.st_mode)) throw StepFailed{S_ISDIR(existing.st_mode) ? EISDIR : EACCES, true};
    Create();
    if (exists && ::fchmod(file_.Get(), existing.st_mode & 07777) != 0) Fail(false);
    Write(bytes);
    if (::fsync(file_.Get()) != 0) Fail(false);
    if (const int error = file_.Close(); error != 0) Fail(false, error);
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() = default;

  void RenameOverTarget() {
    if (::rename(name_.path.c_str(), target_.c_str()) != 0) throw StepFailed{errno, false};
    name_.kept = true;
  }
  std::filesystem::path Folder() const { return FolderOf(target_); }

 private:
  // A new name in the target's folder; created with the usual permission
  // bits (0666 less the umask), like any new file.
  void Create() {
    std::random_device seed;
    std::mt19937 generator(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path path = FolderOf(target_) / (".quiz-save-" + std::to_string(generator()));
      file_ = FileDescriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
      if (file_.IsOpen()) {
        name_.path = path;
        return;
      }
      if (errno != EEXIST) break;
    }
    throw StepFailed{errno, true};
  }

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(file_.Get(), bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      // A write of nothing on a non-empty buffer is a full disk too.
      if (written <= 0) Fail(false, written == 0 ? ENOSPC : errno);
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  [[noreturn]] void Fail(bool creating, int error = errno) { throw StepFailed{error, creating}; }

  std::filesystem::path target_;
  RemovedUnlessKept name_;
  FileDescriptor file_;  // closed before its name is removed
};

void SyncFolder(const std::filesystem::path& folder) {
  FileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.IsOpen() || ::fsync(handle.Get()) != 0) throw StepFailed{errno, false};
}

[[noreturn]] void Report(const StepFailed& failure, const FileToWrite& file) {
  if (failure.creating && !file.createErrorName.empty()) throw TextFileError("Cannot create file ", file.createErrorName);
  throw IoError(IoCodeOf(std::error_code(failure.error, std::generic_category())));
}

}  // namespace

void WriteFilesWhole(std::span<const FileToWrite> files) {
  std::vector<std::unique_ptr<Temporary>> temporaries;
  std::size_t current = 0;
  try {
    for (; current < files.size(); ++current) {
      temporaries.push_back(std::make_unique<Temporary>(files[current].target, files[current].bytes));
    }
    for (current = 0; current < files.size(); ++current) temporaries[current]->RenameOverTarget();
    for (current = 0; current < files.size(); ++current) SyncFolder(temporaries[current]->Folder());
  } catch (const StepFailed& failure) {
    Report(failure, files[current]);
  }
}

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace quiz::files
