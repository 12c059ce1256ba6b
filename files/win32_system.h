// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the Windows implementations of this folder share (the *_windows.cpp
// files, chosen by files/CMakeLists.txt in place of the POSIX ones): the
// system's handles closed when they go, its errors as the errno values the
// rest of the code reports in Russian, and paths as the UTF-16 the system
// takes, so that a name of any Unicode a teacher types reaches the disk.
// Only those files include this header; nothing else sees <windows.h>.

#include <windows.h>

#include <filesystem>
#include <string>

namespace quiz::files::win32 {

// A handle of the system, closed when it goes.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(other.Release()) {}
  Handle& operator=(Handle&& other) noexcept;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }

  HANDLE Get() const { return handle_; }
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Release();
  void Close();

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The errno that stands for a system error code (GetLastError()).
int ErrnoOf(DWORD error);
// The errno of the last failed call.
int LastErrno();

// The path as the system's calls take it: absolute, with backslashes, and
// with the \\?\ prefix (\\?\UNC\ for \\server\share) that lifts the limit
// of 260 characters.
std::wstring SystemPath(const std::filesystem::path& path);

// A path the system gave back (GetFinalPathNameByHandleW) as a user writes
// it: without the \\?\ prefix, a share as \\server\share.
std::filesystem::path UserPath(std::wstring path);

// What a file is, from an open handle: its attributes and where it lies.
struct FileFacts {
  DWORD attributes = 0;
  DWORD volume = 0;
  ULONGLONG index = 0;
  ULONGLONG size = 0;
  bool Folder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool Same(const FileFacts& other) const { return volume == other.volume && index == other.index; }
};

// 0, or the errno of the failed look.
int FactsOf(HANDLE file, FileFacts& facts);

// Opens with every share mode, so that another program reading, writing or
// renaming the file is never locked out by this one, as on Linux.
// FILE_FLAG_BACKUP_SEMANTICS lets a folder open too, to be judged by its
// attributes; `flags` adds FILE_FLAG_OPEN_REPARSE_POINT for a link itself.
Handle OpenShared(const std::filesystem::path& path, DWORD access, DWORD disposition, DWORD flags = 0);

}  // namespace quiz::files::win32
