// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Opening a test file for reading. Only a regular file is a test file: a
// pipe, device, socket or folder is refused at once, and opening never waits
// for a writer at the other end of a pipe.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace quiz::files {

// A file descriptor, closed when it goes.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int Get() const { return descriptor_; }
  bool IsOpen() const { return descriptor_ >= 0; }
  int Release();
  // Closes now; the errno of a failed close, or 0.
  [[nodiscard]] int Close();

 private:
  int descriptor_ = -1;
};

// The outcome of opening: the file, or why there is none.
struct OpenedForReading {
  FileDescriptor file;
  std::size_t size = 0;     // the size when opened
  int error = 0;            // errno when the open or the look at it failed
  bool notRegular = false;  // it opened, but is no regular file
  bool Ok() const { return file.IsOpen(); }
};

[[nodiscard]] OpenedForReading OpenRegularFileForReading(const std::filesystem::path& path);

// Reads the file from its start into `into` until its end or until limit
// bytes are read. The buffer is sized once from expectedSize (the size seen
// on opening) and grows only if the file turned out longer. Returns 0, or
// the errno of a failed read.
[[nodiscard]] int ReadUpTo(const FileDescriptor& file, std::string& into, std::size_t expectedSize, std::size_t limit);

// Reads up to into.size() bytes from offset on, going on after short reads
// and stopping only at the file's end: the bytes read in `got`. Returns 0,
// or the errno of a failed read. Each read names its offset (pread; on
// Windows ReadFile at an OVERLAPPED offset), so threads may share the file.
[[nodiscard]] int ReadAt(const FileDescriptor& file, std::uint64_t offset, std::span<char> into, std::size_t& got);

// The whole of a regular file into `into`: 0, the errno of a failure, or
// EINVAL for a file that is no regular file (which is never read).
[[nodiscard]] int ReadWholeRegularFile(const std::filesystem::path& path, std::string& into);

// A path walked part by part as the kernel walks it, each folder on the way
// held open (O_PATH) and each part opened in the folder before it, never
// named from the start again: a link is followed by what was opened, and
// whatever is decided about it (whose it is, who may write its folder)
// holds for the folder the walk goes on in, however entries on the way are
// moved meanwhile. Past the first part that cannot be gone into the rest is
// kept as written.
struct WalkedPath {
  FileDescriptor folder;          // the deepest folder reached
  std::vector<std::string> rest;  // the parts below it; the last is the file's name, "." for the folder itself
  // Why rest.front() was not gone into when it is not the name: ENOENT,
  // ENOTDIR for a part that is no folder, or the error of looking it up.
  int stopError = 0;
  std::filesystem::path path;  // the whole path, links followed; as written when there was none
  int error = 0;               // ELOOP for more links than the kernel follows, or a link that could not be read
  // When refused: the first link on the way that another user may have
  // planted (see FollowLinks).
  std::filesystem::path foreignLink;
  bool Ok() const { return error == 0 && foreignLink.empty(); }
};

[[nodiscard]] WalkedPath WalkPath(const std::filesystem::path& path, bool refuseForeignLinks);

// The same walk from a folder already open, named folderPath in messages.
[[nodiscard]] WalkedPath WalkPathFrom(const FileDescriptor& folder, const std::filesystem::path& folderPath,
                                      const std::filesystem::path& relative, bool refuseForeignLinks);

// Whether a link standing in the open folder may have been planted by
// someone else to turn the user's write elsewhere, as the kernel's
// protected_symlinks refuses one in a sticky world-writable folder, but in
// any folder someone besides the user may write: a link that is neither
// the user's own nor root's. The same for any entry a writer would act on.
bool PlantedByAnother(const struct stat& link, int folder);

// A path with every symbolic link on its way followed, as WalkPath walks it,
// so that a file reached through a link is named where it really stands.
struct FollowedPath {
  std::filesystem::path path;  // with no link left in the part that exists
  int error = 0;               // ELOOP for more links than the kernel follows
  // When refused: the first link on the way that another user may have
  // planted; path and error are then as given.
  std::filesystem::path foreignLink;
};

// With refuseForeignLinks, a link PlantedByAnother is refused. Writers
// refuse such links; readers follow them.
FollowedPath FollowLinks(const std::filesystem::path& path, bool refuseForeignLinks);

// Whether the name is a symbolic link (on Windows: any reparse point that
// names another file, a symbolic link or a junction), not followed.
bool IsLink(const std::filesystem::path& path);

// The key a test is read from or written to: when the key's name is a link,
// the file it names (every link followed), so that the question text taken
// is the one beside the real key; any other name as given.
std::filesystem::path RealKeyPath(const std::filesystem::path& key);

// Makes a new folder of this user's alone in the system's temporary folder,
// named `prefix` and a unique ending; 0, or the errno of the failure.
[[nodiscard]] int MakePrivateTemporaryFolder(const std::string& prefix, std::filesystem::path& made);

// The folder a file's name stands in: "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& path);

// Writes all of bytes, going on after short writes; 0, or the errno of the
// failure (ENOSPC for a write that wrote nothing).
[[nodiscard]] int WriteAll(int descriptor, std::string_view bytes);

// The largest single read: small in fuzz builds, so that the readers'
// handling of short reads is reached by small inputs.
#ifdef QUIZ_SMALL_READS
inline constexpr std::size_t kReadChunk = 7;
#else
inline constexpr std::size_t kReadChunk = std::size_t{1} << 20;
#endif

}  // namespace quiz::files
