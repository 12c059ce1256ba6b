// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of files/regular_file.h that are the same on every system: the
// descriptor, reading and writing through it, and names of folders. The C
// library gives read, write and close on Windows too.
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/regular_file.h"

namespace quiz::files {

namespace fs = std::filesystem;

fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    static_cast<void>(Close());  // a descriptor given up for another: nothing waits for its close
    descriptor_ = other.Release();
  }
  return *this;
}

// A close that matters is made by Close() and looked at; this one is for
// descriptors only read or already synced.
FileDescriptor::~FileDescriptor() { static_cast<void>(Close()); }

int FileDescriptor::Release() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  return descriptor;
}

int FileDescriptor::Close() {
  if (descriptor_ < 0) return 0;
  const int result = ::close(Release());
  return result == 0 ? 0 : errno;
}

int ReadUpTo(const FileDescriptor& file, std::string& into, std::size_t expectedSize, std::size_t limit) {
  // One byte more than expected, so that the end is seen without growing.
  into.resize(std::min(limit, expectedSize + 1));
  std::size_t filled = 0;
  while (filled < limit) {
    if (filled == into.size()) into.resize(std::min(limit, filled * 2));
    const std::size_t wanted = std::min(kReadChunk, into.size() - filled);
    const ssize_t got = ::read(file.Get(), into.data() + filled, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      into.resize(filled);
      return error;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  into.resize(filled);
  return 0;
}

int ReadWholeRegularFile(const std::filesystem::path& path, std::string& into) {
  OpenedForReading opened = OpenRegularFileForReading(path);
  if (opened.notRegular) return EINVAL;
  if (!opened.Ok()) return opened.error;
  return ReadUpTo(opened.file, into, opened.size, std::string::npos);
}

int WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of nothing on a non-empty buffer is a full disk too.
    if (written <= 0) return written == 0 ? ENOSPC : errno;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace quiz::files
