// SPDX-License-Identifier: GPL-3.0-or-later
// journal/store_system.h on Windows (store_system_posix.cpp is Linux's).
// What Windows gives differs from Linux in two places, said here where the
// store's promises rest on them:
// - A folder cannot be synced: a rename is made to last a power cut by
//   MOVEFILE_WRITE_THROUGH, which returns once it is on the disk, and the
//   file renamed was flushed (FlushFileBuffers) before; SyncFolder does
//   nothing.
// - Who may write the store's folders is not looked at: the store is below
//   %LOCALAPPDATA%, in the user's profile, which Windows makes for the user
//   alone (and SYSTEM and the administrators). A profile moved where others
//   may write is not refused, as Linux refuses such a folder.
#include <windows.h>
// After windows.h, whose types they use.
#include <fcntl.h>
#include <io.h>
#include <shlobj.h>

#include <cerrno>
#include <cstdlib>

#include "files/win32_system.h"
#include "journal/journal_file.h"
#include "journal/pending_store.h"
#include "journal/store_system.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using files::FileDescriptor;
namespace win32 = files::win32;

// A handle as a descriptor of the C library, which closes the handle with it.
FileDescriptor AsDescriptor(win32::Handle handle) {
  const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.Get()), _O_RDWR | _O_BINARY);
  if (descriptor >= 0) static_cast<void>(handle.Release());
  return FileDescriptor(descriptor);
}

// Whether the name still leads to the file held open.
bool SameFile(HANDLE held, const fs::path& path) {
  const win32::Handle named = win32::OpenShared(path, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  win32::FileFacts heldFacts, namedFacts;
  return named.IsOpen() && win32::FactsOf(held, heldFacts) == 0 && win32::FactsOf(named.Get(), namedFacts) == 0 &&
         heldFacts.Same(namedFacts);
}

[[nodiscard]] int WriteAllTo(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), wanted, &written, nullptr)) return win32::LastErrno();
    if (written == 0) return ENOSPC;
    bytes.remove_prefix(written);
  }
  return 0;
}

[[nodiscard]] int WriteFlushedFile(const fs::path& file, std::string_view bytes, bool reuse) {
  const win32::Handle out(::CreateFileW(win32::SystemPath(file).c_str(), GENERIC_WRITE, 0, nullptr,
                                        reuse ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out.IsOpen()) return win32::LastErrno();
  if (const int error = WriteAllTo(out.Get(), bytes)) return error;
  return ::FlushFileBuffers(out.Get()) ? 0 : win32::LastErrno();
}

}  // namespace

Lock TakeLock(const fs::path& path, bool create, Wait wait, LockMode mode) {
  for (int tries = 0; tries < 100; ++tries) {
    win32::Handle file(::CreateFileW(win32::SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) return {{}, false, win32::LastErrno()};
    const DWORD how = (mode == LockMode::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) |
                      (wait == Wait::kNo ? LOCKFILE_FAIL_IMMEDIATELY : 0);
    OVERLAPPED whole{};
    if (!::LockFileEx(file.Get(), how, 0, MAXDWORD, MAXDWORD, &whole)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return {{}, true, 0};
      return {{}, false, win32::ErrnoOf(error)};
    }
    // Closing the handle lets go of the lock.
    if (SameFile(file.Get(), path)) return {AsDescriptor(std::move(file)), false, 0};
    if (!create) return {{}, false, ENOENT};
  }
  return {{}, true, 0};
}

int PlaceWhole(const fs::path& temporary, const fs::path& into, std::string_view bytes, bool reuseTemporary) {
  const std::wstring from = win32::SystemPath(temporary);
  int error = WriteFlushedFile(temporary, bytes, reuseTemporary);
  if (error == 0 && !::MoveFileExW(from.c_str(), win32::SystemPath(into).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = win32::LastErrno();
  }
  if (error != 0) ::DeleteFileW(from.c_str());
  return error;
}

bool MoveEntry(const fs::path& from, const fs::path& to) {
  return ::MoveFileExW(win32::SystemPath(from).c_str(), win32::SystemPath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveEntry(const fs::path& path) { return ::DeleteFileW(win32::SystemPath(path).c_str()) != 0; }

void SyncFolder(const fs::path& /*folder: see the top of this file*/) {}

std::optional<std::string> StoreProblem(const fs::path& /*root: see the top of this file*/) { return std::nullopt; }

std::uint64_t ThisUser() { return 0; }

fs::path ThisProgram() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) return fs::path(name.substr(0, length));
    name.resize(name.size() * 2);
  }
}

const char* const kLocalJournalFolderAsWritten = "%LOCALAPPDATA%\\training-exam\\journal";
const char* const kLocalFolderVariables = "LOCALAPPDATA";

// The user's own local application data: as the environment names it (so
// that a test may name another), else as the system keeps it.
fs::path LocalJournalFolder() {
  const wchar_t* data = ::_wgetenv(L"LOCALAPPDATA");
  fs::path base;
  if (data != nullptr && *data != L'\0') {
    base = data;
  } else if (PWSTR known = nullptr; ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known) == S_OK) {
    base = known;
    ::CoTaskMemFree(known);
  } else {
    return {};
  }
  return base.is_absolute() ? base / "training-exam" / "journal" : fs::path();
}

// No earlier version kept records on Windows.
void PendingStore::AdoptEarlierPending() const {}

}  // namespace quiz::journal
