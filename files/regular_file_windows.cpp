// SPDX-License-Identifier: GPL-3.0-or-later
// files/regular_file.h on Windows (regular_file.cpp is the POSIX one). The
// walk by open folders (WalkPath, PlantedByAnother) has no Windows form:
// a handle to a folder cannot be the start of a path as a descriptor is.
// Links are reparse points: symbolic links and junctions are followed to
// the file they name, as on Linux. A link another user planted is not
// looked for: Windows lets only administrators (or a machine in developer
// mode) make symbolic links, and a junction needs write access to the
// folder it stands in.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "files/regular_file.h"
#include "files/win32_system.h"

namespace quiz::files {
namespace {

namespace fs = std::filesystem;

// Whether the entry is a reparse point, not followed; false when it is not there.
bool IsReparsePoint(const std::wstring& systemPath) {
  const DWORD attributes = ::GetFileAttributesW(systemPath.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The ends of the parts of a path in the system's form, past its root
// (C:\ or \\server\share), the last the whole path's.
std::vector<std::size_t> PartEnds(const std::wstring& systemPath) {
  const bool share = systemPath.starts_with(L"\\\\?\\UNC\\");
  std::size_t end = share ? systemPath.find(L'\\', systemPath.find(L'\\', 8) + 1) : systemPath.find(L'\\', 4);
  std::vector<std::size_t> ends;
  while (end != std::wstring::npos && end + 1 < systemPath.size()) {
    end = systemPath.find(L'\\', end + 1);
    ends.push_back(end == std::wstring::npos ? systemPath.size() : end);
  }
  return ends;
}

bool HasLinkOnTheWay(const std::wstring& systemPath) {
  for (const std::size_t end : PartEnds(systemPath)) {
    if (IsReparsePoint(systemPath.substr(0, end))) return true;
  }
  return false;
}

// The real path of an existing file or folder, every link followed.
int FinalPath(const fs::path& path, fs::path& real) {
  const win32::Handle opened = win32::OpenShared(path, 0, OPEN_EXISTING);
  if (!opened.IsOpen()) return win32::LastErrno();
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(opened.Get(), text.data(), static_cast<DWORD>(text.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return win32::LastErrno();
    if (length < text.size()) {
      text.resize(length);
      break;
    }
    text.resize(length + 1);
  }
  real = win32::UserPath(std::move(text));
  return 0;
}

// Whether the nearest part of the path that exists, above its last name, is a file.
bool UnderAFile(const fs::path& path) {
  std::error_code error;
  for (fs::path above = path.parent_path(); !above.empty(); above = above.parent_path()) {
    const fs::file_status status = fs::status(above, error);
    if (fs::exists(status)) return !fs::is_directory(status);
    if (above == above.parent_path()) break;
  }
  return false;
}

}  // namespace

OpenedForReading OpenRegularFileForReading(const fs::path& path) {
  OpenedForReading opened;
  win32::Handle file = win32::OpenShared(path, GENERIC_READ, OPEN_EXISTING);
  if (!file.IsOpen()) {
    opened.error = win32::LastErrno();
    // Windows says only that the path is not found where a part of it is a
    // file; Linux's ENOTDIR tells the teacher which.
    if (opened.error == ENOENT && UnderAFile(path)) opened.error = ENOTDIR;
    return opened;
  }
  // A folder, a console, a pipe or a device such as NUL is no test file.
  win32::FileFacts facts;
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
    opened.notRegular = true;
    return opened;
  }
  if (const int error = win32::FactsOf(file.Get(), facts); error != 0) {
    opened.error = error;
    return opened;
  }
  if (facts.Folder()) {
    opened.notRegular = true;
    return opened;
  }
  const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) {
    opened.error = EMFILE;
    return opened;
  }
  file.Release();  // the descriptor owns it now
  opened.size = static_cast<std::size_t>(facts.size);
  opened.file = FileDescriptor(descriptor);
  return opened;
}

bool IsLink(const fs::path& path) { return IsReparsePoint(win32::SystemPath(path)); }

// The part of the path that exists is followed; the rest is kept as written.
FollowedPath FollowLinks(const fs::path& path, bool /*refuseForeignLinks: see the top of this file*/) {
  const std::wstring whole = win32::SystemPath(path);
  if (!HasLinkOnTheWay(whole)) return {path, 0, {}};
  std::size_t existing = whole.size();
  for (const std::size_t end : PartEnds(whole)) {
    if (::GetFileAttributesW(whole.substr(0, end).c_str()) == INVALID_FILE_ATTRIBUTES) break;
    existing = end;
  }
  fs::path real;
  if (const int failed = FinalPath(win32::UserPath(whole.substr(0, existing)), real); failed != 0) {
    return {path, failed, {}};
  }
  return {existing == whole.size() ? real : real / whole.substr(existing + 1), 0, {}};
}

fs::path RealKeyPath(const fs::path& key) {
  if (!IsLink(key)) return key;
  const FollowedPath followed = FollowLinks(key, false);
  return followed.error == 0 ? followed.path : key;
}

int ReadAt(const FileDescriptor& file, std::uint64_t offset, std::span<char> into, std::size_t& got) {
  got = 0;
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.Get()));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  while (got < into.size()) {
    const auto wanted = static_cast<DWORD>(std::min(kReadChunk, into.size() - got));
    const std::uint64_t at = offset + got;
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD read = 0;
    if (!::ReadFile(handle, into.data() + got, wanted, &read, &place)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return win32::LastErrno();
    }
    if (read == 0) break;
    got += read;
  }
  return 0;
}

// %TEMP% is the user's own on Windows; CreateDirectoryW makes a folder only
// where none is, so a name taken is tried again with the next ending.
int MakePrivateTemporaryFolder(const std::string& prefix, fs::path& made) {
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  if (error) return error.value();
  const ULONGLONG start = ::GetTickCount64() ^ (ULONGLONG{::GetCurrentProcessId()} << 32);
  for (ULONGLONG attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = temporary / (prefix + std::to_string(start + attempt));
    if (::CreateDirectoryW(win32::SystemPath(folder).c_str(), nullptr)) {
      made = folder;
      return 0;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return win32::LastErrno();
  }
  return EEXIST;
}

}  // namespace quiz::files
