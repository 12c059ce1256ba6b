// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/win32_system.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace quiz::files::win32 {

// The handle held so far is closed before the new one is taken, so assigning over an open file
// doesn't leak it. Without the self check, Close would shut the very handle that is to be kept.
Handle& Handle::operator=(Handle&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.Release();
  }
  return *this;
}

HANDLE Handle::Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

// Release empties the member before CloseHandle runs, so a second Close finds nothing open and no
// handle is closed twice.
void Handle::Close() {
  if (IsOpen()) ::CloseHandle(Release());
}

// ERROR_DISK_QUOTA_EXCEEDED, which mingw's headers do not name.
constexpr DWORD kQuotaExceeded = 1295;

// Callers choose their message by some of these values: Inspect turns EACCES into NoWriteAccess,
// while a sharing violation is EBUSY and stays a System failure.
int ErrnoOf(DWORD error) {
  struct Pair {
    DWORD system;
    int errorNumber;
  };
  static constexpr Pair kPairs[] = {
      {ERROR_FILE_NOT_FOUND, ENOENT},
      {ERROR_PATH_NOT_FOUND, ENOENT},
      {ERROR_INVALID_DRIVE, ENOENT},
      {ERROR_BAD_NETPATH, ENOENT},
      {ERROR_BAD_NET_NAME, ENOENT},
      {ERROR_DIRECTORY, ENOTDIR},
      {ERROR_ACCESS_DENIED, EACCES},
      {ERROR_PRIVILEGE_NOT_HELD, EPERM},
      {ERROR_WRITE_PROTECT, EROFS},
      {ERROR_SHARING_VIOLATION, EBUSY},
      {ERROR_LOCK_VIOLATION, EBUSY},
      {ERROR_DISK_FULL, ENOSPC},
      {ERROR_HANDLE_DISK_FULL, ENOSPC},
      {kQuotaExceeded, EDQUOT},
      {ERROR_FILE_EXISTS, EEXIST},
      {ERROR_ALREADY_EXISTS, EEXIST},
      {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
      {ERROR_NOT_SAME_DEVICE, EXDEV},
      {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
      {ERROR_INVALID_NAME, EINVAL},
      {ERROR_INVALID_PARAMETER, EINVAL},
      {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
      {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
      {ERROR_OUTOFMEMORY, ENOMEM},
      {ERROR_NOT_SUPPORTED, EOPNOTSUPP},
      {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
      {ERROR_NETNAME_DELETED, ECONNRESET},
      {ERROR_UNEXP_NET_ERR, ECONNRESET},
      {ERROR_SEM_TIMEOUT, ETIMEDOUT},
      {ERROR_NO_UNICODE_TRANSLATION, EILSEQ},
      {ERROR_BROKEN_PIPE, EPIPE},
      {ERROR_INVALID_HANDLE, EBADF},
      {ERROR_NOT_READY, ENODEV},
  };
  for (const Pair& pair : kPairs) {
    if (pair.system == error) return pair.errorNumber;
  }
  // A code not in the table still counts as a failure, never as 0.
  return EIO;
}

// Call this straight after the failed call, since a later system call may overwrite the thread's
// last error.
int LastErrno() { return ErrnoOf(::GetLastError()); }

std::wstring SystemPath(const std::filesystem::path& path) {
  std::wstring given = path.wstring();
  std::replace(given.begin(), given.end(), L'/', L'\\');
  // A path already prefixed must leave here, or the share test below would match its two leading
  // backslashes.
  if (given.starts_with(L"\\\\?\\")) return given;
  // A share is absolute as it stands; the C++ library would take its
  // server for a folder of the current drive.
  if (given.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + given.substr(2);
  std::error_code ignored;
  std::filesystem::path whole = std::filesystem::absolute(given, ignored).lexically_normal();
  return L"\\\\?\\" + whole.make_preferred().wstring();
}

std::filesystem::path UserPath(std::wstring path) {
  // The longer prefix is tested first because the shorter one matches it too: \\?\UNC\server\share
  // becomes \\server\share.
  if (path.starts_with(L"\\\\?\\UNC\\")) return std::filesystem::path(L"\\\\" + path.substr(8));
  if (path.starts_with(L"\\\\?\\")) return std::filesystem::path(path.substr(4));
  return std::filesystem::path(std::move(path));
}

int FactsOf(HANDLE file, FileFacts& facts) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(file, &information)) return LastErrno();
  facts.attributes = information.dwFileAttributes;
  facts.volume = information.dwVolumeSerialNumber;
  // Each high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  facts.index = (ULONGLONG{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  facts.size = (ULONGLONG{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  return 0;
}

// Sharing everything keeps this handle from blocking other programs' reads, writes or renames.
// Backup semantics lets a folder be opened too.
Handle OpenShared(const std::filesystem::path& path, DWORD access, DWORD disposition, DWORD flags) {
  return Handle(::CreateFileW(SystemPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, disposition, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

}  // namespace quiz::files::win32
