// SPDX-License-Identifier: GPL-3.0-or-later
// journal/writer_file.h on Windows (writer_file_posix.cpp is Linux's); what
// it cannot do as Linux does is said in the header. Each file is opened
// written through (FILE_FLAG_WRITE_THROUGH) and flushed (FlushFileBuffers)
// before its records count as written.
#include <windows.h>
// After windows.h, whose types they use.
#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "files/file_errors.h"
#include "files/printable_text.h"
#include "files/win32_system.h"
#include "journal/pending_store.h"
#include "journal/store_system.h"
#include "journal/writer_file.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using files::FileDescriptor;
namespace win32 = files::win32;

std::string Reason(int error) { return files::RussianErrorText(error); }

HANDLE HandleOf(const FileDescriptor& file) { return reinterpret_cast<HANDLE>(::_get_osfhandle(file.Get())); }

// Opens the writer's file in the folder as `disposition` says, a folder or
// a link in its place opened as itself, so that it is told for what it is.
OpenedJournal OpenIn(const OpenedFolder& folder, const std::string& name, DWORD disposition, const LeftAs& left,
                     bool cutShort) {
  OpenedJournal opened;
  win32::Handle file(::CreateFileW(
      win32::SystemPath(folder.path / NamePart(name)).c_str(), GENERIC_READ | GENERIC_WRITE,
      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
      nullptr));
  if (!file.IsOpen()) {
    opened.error = win32::LastErrno();
    return opened;
  }
  BY_HANDLE_FILE_INFORMATION facts{};
  if (!::GetFileInformationByHandle(file.Get(), &facts)) {
    opened.error = win32::LastErrno();
    return opened;
  }
  if ((facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    opened.odd = "на месте файла журнала стоит символьная ссылка";
    return opened;
  }
  if ((facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    opened.odd = "на месте файла журнала стоит папка";
    return opened;
  }
  const FileLook look{true, facts.nNumberOfLinks, ThisUser(),
                      (static_cast<std::uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow};
  if ((opened.odd = OddFile(look, left, cutShort)) != nullptr) return opened;
  const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), _O_RDWR | _O_BINARY);
  if (descriptor < 0) {
    opened.error = EMFILE;
    return opened;
  }
  static_cast<void>(file.Release());
  opened.file = FileDescriptor(descriptor);
  return opened;
}

[[nodiscard]] int WriteAllAt(HANDLE file, std::string_view bytes, std::uint64_t at) {
  while (!bytes.empty()) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), wanted, &written, &where)) return win32::LastErrno();
    if (written == 0) return ENOSPC;
    bytes.remove_prefix(written);
    at += written;
  }
  return 0;
}

}  // namespace

OpenedFolder OpenJournalFolder(const fs::path& folder) {
  const fs::path absolute = AbsolutePath(folder);
  // Opened to be looked at: Wine's shares answer no GetFileAttributesW.
  const win32::Handle opened = win32::OpenShared(absolute, 0, OPEN_EXISTING);
  win32::FileFacts facts;
  if (!opened.IsOpen()) return {{}, {}, Reason(win32::LastErrno())};
  if (const int error = win32::FactsOf(opened.Get(), facts)) return {{}, {}, Reason(error)};
  if (!facts.Folder()) return {{}, {}, "«" + files::PrintableText(Utf8Of(absolute)) + "» — это не папка"};
  return {{}, absolute, std::nullopt};
}

OpenedJournal OpenWriterFile(const OpenedFolder& folder, const std::string& name, const LeftAs& left, bool cutShort) {
  OpenedJournal opened = OpenIn(folder, name, OPEN_EXISTING, left, cutShort);
  // Gone after the writer wrote it (moved away, deleted): a new writer
  // starts a new file rather than one of the same name beside the old.
  if (opened.error == ENOENT && left.known && left.size > 0) opened.odd = "файл журнала этого писателя исчез";
  if (opened.error == EACCES && opened.odd == nullptr)
    opened.odd = "файл журнала на месте этого писателя чужой: нет доступа к нему";
  return opened;
}

OpenedJournal MakeWriterFile(const OpenedFolder& folder, const std::string& name) {
  OpenedJournal opened = OpenIn(folder, name, CREATE_NEW, {}, false);
  if (opened.error == EEXIST) opened.odd = "на месте нового файла журнала уже что-то стоит";
  return opened;
}

int SizeAndOwner(const FileDescriptor& file, std::uint64_t& size, std::uint64_t& owner) {
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(HandleOf(file), &length)) return win32::LastErrno();
  size = static_cast<std::uint64_t>(length.QuadPart);
  owner = ThisUser();
  return 0;
}

bool CutFile(const FileDescriptor& file, std::uint64_t length) {
  LARGE_INTEGER cut{};
  cut.QuadPart = static_cast<LONGLONG>(length);
  return ::SetFilePointerEx(HandleOf(file), cut, nullptr, FILE_BEGIN) && ::SetEndOfFile(HandleOf(file));
}

int WriteFileAt(const FileDescriptor& file, std::string_view bytes, std::uint64_t at) {
  return WriteAllAt(HandleOf(file), bytes, at);
}

int SyncFile(const FileDescriptor& file) { return ::FlushFileBuffers(HandleOf(file)) ? 0 : win32::LastErrno(); }

}  // namespace quiz::journal
